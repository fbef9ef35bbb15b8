// The level's cameras: the placed cameras read from the camera section of the environment text,
// the cameras that cut-scenes, scripts and the player cameras drive, and the active camera of
// each of up to four viewports, applied to the render camera each frame. Cameras are addressed
// by index; every request checks its index against the camera count (a bad one is reported and
// ignored, getters answer zero values). Reached through g_pCameraManager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/camera/CameraRecord.h"

class CClock;
class CEnvInstance;
class CRenderContext;

class CCameraManager {
public:
    static constexpr int32_t kViewports = 4;
    static constexpr int32_t kSectionCountWithoutHeader = 128;  // records made below version 84
    static constexpr int32_t kViewportCameras = 3;               // the "VIEWPORTVIEW" cameras

    explicit CCameraManager(CRenderContext* context);
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CClock* SetClock(CClock* clock);
    void Reset();
    void Purge();
    int32_t CreateDefaultCamera();
    void SetDefaultCamera(int32_t camera);

    // Reads the camera section at the cursor (text ends at its terminating zero) with the file
    // version. Returns 1.
    int Read(const char** cursor, int32_t version);
    // The same for a section held as its own text (the environment reader keeps it so).
    int ReadSection(const char* text, int32_t version) {
        const char* cursor = text ? text : "";
        return Read(&cursor, version);
    }

    int32_t AddCamera(const char* name);
    int32_t FindCamera(uint32_t nameHash) const;
    int32_t GetCameraViewport(int32_t camera) const;
    int32_t GetCameraCount() const { return m_count; }
    // The record, or null for an index outside the array.
    const CameraRecord* GetCamera(int32_t camera) const;

    void SetActiveCamera(int32_t viewport, int32_t camera);
    void Deactivate(int32_t viewport, int32_t camera);
    int32_t GetActiveCamera(int32_t viewport) const;
    void SetPlayerCamera(int32_t viewport, int32_t camera) {
        if (!CheckViewport(viewport, "SetPlayerCamera")) return;
        if (camera != -1 && !Checked(camera, "SetPlayerCamera")) return;
        m_playerSlot[viewport] = camera;
    }
    int32_t GetPlayerCamera(int32_t viewport) const {
        return viewport >= 0 && viewport < kViewports ? m_playerSlot[viewport] : -1;
    }
    void ResetViewports();
    // Clears the viewport's eye and look smoothing rings so that their next sample fills them.
    void ResetViewportBlend(int32_t viewport);
    // Off by default: chase smoothing then only feeds the rings.
    void SetViewportSmoothing(int32_t viewport, int32_t on);
    // The chase camera's eye and look point (smoothed through viewport 0's rings when asked).
    void ComputeChase(int32_t camera, int32_t smooth, FVEC3& eye, FVEC3& lookPoint);
    void SetChaseCallback(CameraChaseCallback callback, intptr_t user, int32_t camera);
    void SetChaseFrameObject(CEnvInstance* instance, int32_t camera);
    void SetSnap() { m_snap = 1; }

    // Poses the render camera for the viewport's active camera (nothing when it has none).
    void ApplyViewportCamera(int32_t viewport);
    void ApplyCamera(int32_t camera);
    int32_t GetAppliedCamera() const { return m_appliedCamera; }

    void Update();
    void UpdateCamera(int32_t camera);
    void ResetAll();
    void ResetCamera(int32_t camera);

    // The player instance feeds automatic switching, target-is-player cameras and the rail;
    // nothing in the game sets it yet.
    void SetPlayerInstance(CEnvInstance* instance) { m_playerInstance = instance; }
    CEnvInstance* GetPlayerInstance() const { return m_playerInstance; }
    // The position override, one per viewport: while it is on, the position of the viewport's
    // active camera reads as the override position. Activating a camera on the viewport, a chase
    // step of its camera and ClearViewportOverride turn it off.
    void SetPositionOverride(int32_t viewport, int32_t on, const FVEC3& position) {
        if (!CheckViewport(viewport, "SetPositionOverride")) return;
        m_override[viewport] = on ? 1 : -1;
        m_overridePosition[viewport] = position;
    }
    void ClearViewportOverride(int32_t viewport);
    int32_t GetViewportOverride(int32_t viewport) const {
        return viewport >= 0 && viewport < kViewports ? m_override[viewport] : -1;
    }
    void SetAutoSwitching(int32_t on) { m_autoSwitch = on; }

    // Setters and getters.
    void SetCameraPosition(const FVEC3& position, int32_t camera);
    void SetCameraZone(CEnvInstance* instance, int32_t camera);
    void SetCameraAngles(const FVEC3& angles, int32_t camera);
    void MakeFree(int32_t camera);
    void SetTargetPosition(const FVEC3& position, int32_t camera);
    void SetCameraFov(float degrees, int32_t camera);
    float GetCameraFov(int32_t camera) const;
    FVEC3 GetCameraPosition(int32_t camera) const;
    FVEC3 GetCameraAngles(int32_t camera) const;
    CEnvInstance* GetCameraZone(int32_t camera) const;
    FVEC3 GetTargetPosition(int32_t camera) const;
    void RotateCamera(const FVEC3& delta, int32_t camera);
    void SetTargetObject(CEnvInstance* instance, int32_t camera);
    void SetChaseObject(CEnvInstance* instance, int32_t camera);
    // The instance a target-object camera looks at, or the one a chase camera chases; else null.
    CEnvInstance* GetCameraTargetObject(int32_t camera) const;
    CEnvInstance* GetChaseObject(int32_t camera) const;
    void SetLookOffset(const FVEC3& offset, int32_t camera);
    void SetChaseOffset(const FVEC3& offset, int32_t camera);
    void ClearLookSources(int32_t camera);
    // 1, or 0 when all eight are used.
    int32_t AddLookSource(CameraPointCallback callback, float weight, intptr_t user, int32_t camera);
    void SetCollide(int32_t on, int32_t camera) { SetFlag(CAMF_COLLIDE, on, camera, "SetCollide"); }
    void SetHalfLookOffset(int32_t on, int32_t camera);

    // Paths along a waypoint chain (spline or linear) or an array of points (linear).
    void StartPositionPath(int32_t startWaypoint, uint32_t mode, int32_t camera);
    void StartPositionPathLinear(int32_t startWaypoint, uint32_t mode, int32_t camera);
    void StartPositionPathPoints(const FVEC3* points, int32_t count, uint32_t mode, int32_t camera);
    void SetPositionPathSpeed(float speed, int32_t camera);
    void SetPositionPathDuration(float ms, int32_t camera);
    void SetPositionPathDelay(float ms, int32_t camera);
    void SetPositionPathOffset(float ms, int32_t camera);
    void StartTargetPath(int32_t startWaypoint, uint32_t mode, int32_t camera);
    void StartTargetPathLinear(int32_t startWaypoint, uint32_t mode, int32_t camera);
    void StartTargetPathPoints(const FVEC3* points, int32_t count, uint32_t mode, int32_t camera);
    void SetTargetPathSpeed(float speed, int32_t camera);
    void SetTargetPathDuration(float ms, int32_t camera);
    void SetTargetPathDelay(float ms, int32_t camera);
    void SetTargetPathOffset(float ms, int32_t camera);

    void StartDolly(float start, float end, float delay, float duration, const FVEC3& direction, int32_t camera);
    void StartFovZoom(float start, float target, float delay, float duration, int32_t camera);
    void StartShake(float amplitude, float delay, float duration, int32_t camera);
    void StartShakeUntimed(float amplitude, float delay, int32_t camera);
    // An untimed slow sway of the position instead of the jitter.
    void StartSway(float amplitude, float delay, int32_t camera);
    void SetShakeAmplitude(float amplitude, int32_t camera);
    void StopShake(int32_t camera);
    // Every frame of a live blast: cameras within five radii that are not shaking yet start a
    // short shake; nothing for a long blast (flag 0x80).
    void ShakeFromBlast(const FVEC3& position, float radius, uint32_t blastFlags);
    float GetShakeAmplitude(int32_t camera) const;
    uint32_t GetShakeDuration(int32_t camera) const;
    void MoveCamera(const FVEC3& delta, int32_t camera);
    // Turns the from-camera into a target-position camera that travels, over the duration (ms),
    // from its own position, target point and field of view to those of the to-camera. Viewport 0
    // shows the from-camera afterwards.
    void BlendToCamera(int32_t fromCamera, int32_t toCamera, float duration);

    // The saved-game block: GetSaveSize bytes; each returns the end of the block.
    static constexpr size_t kSaveSize = 740;
    static size_t GetSaveSize() { return kSaveSize; }
    uint8_t* Save(uint8_t* buffer) const;
    const uint8_t* Load(const uint8_t* buffer);

    // Segment count of a path, and its point i (false when the path has no such point).
    static int32_t PathSegmentCount(const CameraPath& path);
    static bool GetPathPoint(const CameraPath& path, int32_t index, FVEC3& out);

private:
    CameraRecord* Checked(int32_t camera, const char* caller);
    const CameraRecord* Checked(int32_t camera, const char* caller) const;
    bool CheckViewport(int32_t viewport, const char* caller) const;
    void Allocate(int32_t count);
    void SetFlag(uint32_t flag, int32_t on, int32_t camera, const char* caller);
    void ReadRecord(const char** cursor, int32_t version, const char* keyword);
    void AutoSwitch(int32_t camera);
    void StartChainPath(CameraPath& path, int32_t startWaypoint, uint32_t mode);
    void StartPointsPath(CameraPath& path, const FVEC3* points, int32_t count, uint32_t mode);
    void FollowPathSpline(CameraPath& path);
    void FollowPathLinear(CameraPath& path);
    void AdvancePath(CameraPath& path);
    static void KeepPathInRange(CameraPath& path);
    void UpdatePositionPath(CameraRecord& record, FVEC3& position);
    void UpdateDolly(CameraRecord& record, FVEC3& position);
    void UpdateFovZoom(CameraRecord& record);
    void UpdateShake(CameraRecord& record, FVEC3& position);
    void UpdateSway(CameraRecord& record, FVEC3& position);
    uint32_t Now() const;
    float FrameTime() const;
    void SetScreenNoise(bool on) const;

    struct SmoothRing {
        int32_t initialised = 0;
        int32_t next = 0;
        FVEC3 slots[6];
    };
    static FVEC3 SmoothSample(SmoothRing& ring, const FVEC3& point);
    bool LookSourceAverage(const CameraRecord& record, FVEC3& out) const;
    void UpdateTargetObject(int32_t camera);
    void UpdateChase(int32_t camera);
    bool FollowRail(CameraRecord& record, FVEC3& position);

    CClock* m_clock = nullptr;
    int32_t m_count = 0;
    std::unique_ptr<CameraRecord[]> m_cameras;
    int32_t m_autoSwitch = 1;
    int32_t m_active[kViewports] = {-1, -1, -1, -1};
    int32_t m_playerSlot[kViewports] = {-1, -1, -1, -1};
    CRenderContext* m_context = nullptr;
    CEnvInstance* m_playerInstance = nullptr;
    // -1: no override for the viewport.
    int32_t m_override[kViewports] = {-1, -1, -1, -1};
    FVEC3 m_overridePosition[kViewports];
    FVEC3 m_orientationOffset;
    int32_t m_snap = 0;
    int32_t m_smoothing[kViewports] = {0, 0, 0, 0};
    SmoothRing m_eyeRings[kViewports];
    SmoothRing m_lookRings[kViewports];
    int32_t m_lastRegion = -1;
    int32_t m_appliedCamera = -1;
    int32_t m_appliedViewport = -1;
    // The blend's two-point position and target paths (the paths point into them).
    FVEC3 m_blendPositions[2];
    FVEC3 m_blendTargets[2];
};

// The camera each viewport starts with: entry 0 the player view, entries 1-3 "VIEWPORTVIEW".
int32_t GetViewportCameraId(int32_t n);
void SetViewportCameraId(int32_t n, int32_t camera);

extern CCameraManager* g_pCameraManager;
