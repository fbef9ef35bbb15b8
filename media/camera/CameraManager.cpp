/*
 * Keeps an array of cameras and, for each viewport, the index of the camera it shows, with -1 for
 * none. Allocate makes the slots, AddCamera claims one and SetActiveCamera puts it in a viewport.
 * Update goes through the cameras in index order: each may first switch itself in or out by the
 * player's position, and an active one then moves according to its kind. ApplyViewportCamera
 * passes the result to the render camera. Callers' indices are tested by Checked, which reports a
 * bad one, and the setters then do nothing.
 */
#include "media/camera/CameraManager.h"

#include <cstring>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "render/RenderCamera.h"
#include "render/RenderContext.h"
#include "render/ScreenEffects.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/RegionManager.h"

CCameraManager* g_pCameraManager = nullptr;

namespace camera_manager_file {
// This table is separate from m_active: SetActiveCamera does not write it, so it holds just what
// SetViewportCameraId stored.
int32_t g_viewportCameraTable[CCameraManager::kViewports] = {0, 0, 0, 0};
}  // namespace camera_manager_file

int32_t GetViewportCameraId(int32_t n)
{
    if (n < 0 || n >= CCameraManager::kViewports) {
        DebugMessage("GetViewportCameraId: viewport %d out of range\n", n);
        return 0;
    }
    return camera_manager_file::g_viewportCameraTable[n];
}

void SetViewportCameraId(int32_t n, int32_t camera)
{
    if (n < 0 || n >= CCameraManager::kViewports) {
        DebugMessage("SetViewportCameraId: viewport %d out of range\n", n);
        return;
    }
    camera_manager_file::g_viewportCameraTable[n] = camera;
}

CCameraManager::CCameraManager(CRenderContext* context) : m_context(context) { Reset(); }

CCameraManager::~CCameraManager() { Purge(); }

// Returns the clock used before, so that a caller can put it back later.
CClock* CCameraManager::SetClock(CClock* clock)
{
    CClock* previous = m_clock;
    m_clock = clock;
    return previous;
}

// Without a clock, time stands at 0 and the frame time is 0.
uint32_t CCameraManager::Now() const { return m_clock ? m_clock->GetMilliseconds() : 0; }
float CCameraManager::FrameTime() const { return m_clock ? m_clock->GetFrameTime() : 0.0f; }

void CCameraManager::SetScreenNoise(bool on) const
{
    if (g_pScreenEffects) g_pScreenEffects->SetNoise(on ? 1 : 0);
}

void CCameraManager::Reset()
{
    // UpdateCamera does no automatic switching while there is no player instance.
    m_playerInstance = nullptr;
    Purge();
    for (int32_t v = 0; v < kViewports; ++v) {
        m_active[v] = -1;
        m_playerSlot[v] = -1;
        ResetViewportBlend(v);
        m_override[v] = -1;
    }
    m_appliedCamera = -1;
    m_appliedViewport = -1;
    m_snap = 0;
    m_autoSwitch = 1;
    m_orientationOffset = FVEC3{};
    m_lastRegion = -1;
}

void CCameraManager::Purge()
{
    m_cameras.reset();
    m_count = 0;
}

// Replaces the whole array, so pointers from GetCamera and indices from AddCamera are void
// afterwards. A count of 0 or less leaves no cameras.
void CCameraManager::Allocate(int32_t count)
{
    Purge();
    if (count <= 0) return;
    m_cameras = std::make_unique<CameraRecord[]>(static_cast<size_t>(count));
    m_count = count;
}

// Discards all cameras and makes room for exactly one, which takes slot 0. AutoSwitch relies on
// that number: it lets a camera enter by region or distance only while camera 0 is shown in
// viewport 0.
int32_t CCameraManager::CreateDefaultCamera()
{
    Allocate(1);
    const int32_t camera = AddCamera("DEFAULT_CAM");
    m_cameras[camera].flags |= CAMF_DEFAULT;
    SetActiveCamera(0, camera);
    return camera;
}

void CCameraManager::SetDefaultCamera(int32_t camera)
{
    // Adds the flag to this camera without taking it from another.
    if (CameraRecord* record = Checked(camera, "SetDefaultCamera")) record->flags |= CAMF_DEFAULT;
}

// Tests the range only; a slot that no camera has claimed passes. The caller's name goes into the
// report.
CameraRecord* CCameraManager::Checked(int32_t camera, const char* caller)
{
    if (camera < 0 || camera >= m_count) {
        DebugMessage("CCameraManager::%s: camera %d out of range (%d cameras)\n", caller, camera, m_count);
        return nullptr;
    }
    return &m_cameras[camera];
}

const CameraRecord* CCameraManager::Checked(int32_t camera, const char* caller) const
{
    // The cast lets both versions share one range test, and the called version changes nothing
    // itself.
    return const_cast<CCameraManager*>(this)->Checked(camera, caller);
}

bool CCameraManager::CheckViewport(int32_t viewport, const char* caller) const
{
    if (viewport < 0 || viewport >= kViewports) {
        DebugMessage("CCameraManager::%s: viewport %d out of range\n", caller, viewport);
        return false;
    }
    return true;
}

// Unlike Checked, this gives null for a bad index without a report, so it can be used to probe.
const CameraRecord* CCameraManager::GetCamera(int32_t camera) const
{
    return camera >= 0 && camera < m_count ? &m_cameras[camera] : nullptr;
}

int32_t CCameraManager::AddCamera(const char* name)
{
    for (int32_t i = 0; i < m_count; ++i) {
        CameraRecord& record = m_cameras[i];
        // Flags of 0 mark a free slot. The array does not grow, so -1 comes back when all slots
        // are taken.
        if (record.flags != 0) continue;
        // The whole record is replaced so that nothing of an earlier camera in the slot survives.
        record = CameraRecord{};
        record.nameHash = CalcHashNoCase(name ? name : "");
        record.flags = CAMF_INUSE | CAMF_COLLIDE | CAMF_CHASE_SMOOTH;
        return i;
    }
    return -1;
}

int32_t CCameraManager::FindCamera(uint32_t nameHash) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if ((m_cameras[i].flags & CAMF_INUSE) && m_cameras[i].nameHash == nameHash) return i;
    }
    return -1;
}

int32_t CCameraManager::GetCameraViewport(int32_t camera) const
{
    // An empty viewport holds -1, so without this test a camera of -1 would match the first empty
    // one.
    if (camera < 0) return -1;
    for (int32_t v = 0; v < kViewports; ++v) {
        if (m_active[v] == camera) return v;
    }
    return -1;
}

// Showing the same camera again restarts its activation time but leaves previousCamera as it is. A
// once-only camera that has been used is refused without a report.
void CCameraManager::SetActiveCamera(int32_t viewport, int32_t camera)
{
    if (!CheckViewport(viewport, "SetActiveCamera")) return;
    CameraRecord* record = Checked(camera, "SetActiveCamera");
    if (!record) return;
    if ((record->flags & CAMF_ONCE_ONLY) && (record->flags & CAMF_USED)) return;
    record->flags |= CAMF_USED;
    // Kept in milliseconds; AutoSwitch compares the time since then with holdTime.
    record->activationTime = static_cast<float>(Now());
    const int32_t current = m_active[viewport];
    if (current != camera && current >= 0) {
        // AutoSwitch returns to this camera when the new one gives up the viewport.
        record->previousCamera = current;
        Deactivate(viewport, current);
    }
    m_active[viewport] = camera;
    // A chase camera gets its eye and look points here, before its first update. The viewport
    // already holds the camera at this point, so GetCameraViewport finds it during the
    // computation.
    if (record->kind == CAMKIND_CHASEOBJ) {
        FVEC3 eye = record->position.point;
        FVEC3 look = record->target.point;
        ComputeChase(camera, 1, eye, look);
        record->position.point = eye;
        record->target.point = look;
    }
    ResetViewportBlend(viewport);
    record->flags |= CAMF_ACTIVE;
    // Dropping the override makes GetCameraPosition report the camera's own point again.
    m_override[viewport] = -1;
}

void CCameraManager::Deactivate(int32_t viewport, int32_t camera)
{
    if (!CheckViewport(viewport, "Deactivate")) return;
    CameraRecord* record = Checked(camera, "Deactivate");
    // The viewport is emptied even when the camera index turns out to be bad.
    m_active[viewport] = -1;
    if (record) record->flags &= ~CAMF_ACTIVE;
}

int32_t CCameraManager::GetActiveCamera(int32_t viewport) const
{
    return viewport >= 0 && viewport < kViewports ? m_active[viewport] : -1;
}

void CCameraManager::ResetViewports()
{
    for (int32_t v = 0; v < kViewports; ++v) {
        m_active[v] = -1;
        m_playerSlot[v] = -1;
    }
}

void CCameraManager::ClearViewportOverride(int32_t viewport)
{
    if (CheckViewport(viewport, "ClearViewportOverride")) m_override[viewport] = -1;
}

void CCameraManager::Update()
{
    // A switch made by one camera is seen by later ones in the same pass. If camera 2 hands over
    // to camera 3, camera 3 moves in this update; if it hands back to camera 0, that one moves in
    // the next.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_cameras[i].flags & (CAMF_INUSE | CAMF_ACTIVE)) UpdateCamera(i);
    }
}

namespace camera_manager_file {
// Leaves out the square root, so results must be compared with squared distances.
float DistanceSquared(const FVEC3& a, const FVEC3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Whether the point is in one of the camera's regions; the region found last is tried first.
bool PlayerInRegions(const CameraRecord& record, const FVEC3& point, int32_t& lastRegion)
{
    if (!g_pRegionManager) return false;
    for (int32_t i = 0; i < record.regionCount; ++i) {
        // The remembered region is shared by all cameras, so it counts only if this camera lists
        // it too.
        if (record.regions[i] == lastRegion && IsPointInRegion(g_pRegionManager->GetRegion(lastRegion), point)) {
            return true;
        }
    }
    for (int32_t i = 0; i < record.regionCount; ++i) {
        if (IsPointInRegion(g_pRegionManager->GetRegion(record.regions[i]), point)) {
            lastRegion = record.regions[i];
            return true;
        }
    }
    return false;
}
}  // namespace camera_manager_file

// Lets a shown camera decide whether to leave and a hidden one whether to enter. The camera index
// must be valid and the player instance set; UpdateCamera tests both before the call.
void CCameraManager::AutoSwitch(int32_t camera)
{
    CameraRecord& record = m_cameras[camera];
    FVEC3 player;
    m_playerInstance->GetPlacedPosition(player);
    const float distance2 = record.switchDistance * record.switchDistance;
    const int32_t viewport = GetCameraViewport(camera);
    if (viewport >= 0 && (record.flags & CAMF_ACTIVE)) {
        const int32_t slot = m_playerSlot[viewport];
        // A slot of -1 asks for no particular camera. When it names another one, this camera steps
        // back to its predecessor, and the named camera takes the viewport in its own turn through
        // the loop below.
        bool leave = slot >= 0 && slot != camera;
        if (!leave && (record.flags & CAMF_RETURN_AFTER_HOLD)) {
            // With activation at 5000 and a hold time of 2000, the camera leaves at the first
            // update after 7000.
            leave = static_cast<float>(Now()) - record.activationTime > record.holdTime;
        }
        if (!leave && (record.flags & CAMF_SWITCH_REGIONS)) {
            leave = !camera_manager_file::PlayerInRegions(record, player, m_lastRegion);
        }
        if (!leave && (record.flags & CAMF_SWITCH_DISTANCE)) {
            // Leaving needs a distance above the limit, while entering accepts one equal to it, so
            // a player standing exactly on the limit does not make the camera flip. A
            // switchDistance of 10 is compared as 100.
            leave = camera_manager_file::DistanceSquared(player, record.position.point) > distance2;
        }
        if (leave) {
            SetActiveCamera(viewport, record.previousCamera);
            if (record.flags & CAMF_SCREEN_NOISE) SetScreenNoise(false);
        }
        return;
    }
    for (int32_t v = 0; v < kViewports; ++v) {
        if (m_playerSlot[v] == camera) {
            SetActiveCamera(v, camera);
            if (record.flags & CAMF_SCREEN_NOISE) SetScreenNoise(true);
            return;
        }
    }
    if ((record.flags & CAMF_ONCE_ONLY) && (record.flags & CAMF_USED)) return;
    // Entry by region or distance is possible only from camera 0 in viewport 0 with no slot
    // request there, so one such camera cannot take the view directly from another.
    if (m_active[0] != 0 || m_playerSlot[0] != -1) return;
    bool enter = false;
    // Regions take precedence for entering: a camera with both flags ignores distance here, though
    // either test can make it leave.
    if (record.flags & CAMF_SWITCH_REGIONS) {
        enter = camera_manager_file::PlayerInRegions(record, player, m_lastRegion);
    } else if (record.flags & CAMF_SWITCH_DISTANCE) {
        enter = camera_manager_file::DistanceSquared(player, record.position.point) <= distance2;
    }
    if (enter) {
        SetActiveCamera(0, camera);
        if (record.flags & CAMF_SCREEN_NOISE) SetScreenNoise(true);
    }
}

void CCameraManager::UpdateCamera(int32_t camera)
{
    if (!Checked(camera, "UpdateCamera")) return;
    if (m_playerInstance && m_autoSwitch) AutoSwitch(camera);
    CameraRecord& record = m_cameras[camera];
    // Tested after AutoSwitch, which may just have switched this camera on or off.
    if (!(record.flags & CAMF_ACTIVE)) return;
    // Path, dolly and shake work in turn on this copy. MoveCamera then receives the difference
    // from the stored point: a stored x of 10 and a result of 12 give a step of 2.
    FVEC3 position = record.position.point;
    switch (record.kind) {
    case CAMKIND_FREE:
    case CAMKIND_TARGPOS:
        UpdatePositionPath(record, position);
        if (record.kind == CAMKIND_TARGPOS) {
            if (record.flags & CAMF_TARGPATH_SPLINE) FollowPathSpline(record.target);
            else if (record.flags & CAMF_TARGPATH_LINEAR) FollowPathLinear(record.target);
        }
        UpdateDolly(record, position);
        UpdateShake(record, position);
        UpdateFovZoom(record);
        MoveCamera(FVEC3{position.x - record.position.point.x, position.y - record.position.point.y,
                         position.z - record.position.point.z},
                   camera);
        // The angles are worked out after the move, so they fit the new position. The limit is a
        // squared distance, about 0.32 units; nearer than that the direction is poorly defined and
        // the old angles stay.
        if (record.kind == CAMKIND_TARGPOS &&
            camera_manager_file::DistanceSquared(record.target.point, record.position.point) > 0.1f) {
            AnglesBetweenPoints(record.target.point, record.position.point, record.angles);
        }
        break;
    case CAMKIND_TARGOBJ:
        UpdateTargetObject(camera);
        break;
    // Every kind not named above is handled as a chase camera.
    default:
        UpdateChase(camera);
        break;
    }
}

void CCameraManager::ResetAll()
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_cameras[i].flags & CAMF_INUSE) ResetCamera(i);
    }
    ResetViewportBlend(0);
}

void CCameraManager::ResetViewportBlend(int32_t viewport)
{
    if (!CheckViewport(viewport, "ResetViewportBlend")) return;
    // Both rings are marked as not initialised and start again at entry 0, so a change of camera
    // does not carry on from the old view's entries.
    m_eyeRings[viewport].initialised = 0;
    m_eyeRings[viewport].next = 0;
    m_lookRings[viewport].initialised = 0;
    m_lookRings[viewport].next = 0;
}

void CCameraManager::SetViewportSmoothing(int32_t viewport, int32_t on)
{
    if (CheckViewport(viewport, "SetViewportSmoothing")) m_smoothing[viewport] = on;
}

void CCameraManager::ResetCamera(int32_t camera)
{
    CameraRecord* record = Checked(camera, "ResetCamera");
    if (!record) return;
    // Goes back to the point last given to SetCameraPosition, undoing movement made since.
    record->position.point = record->basePosition;
    record->zoomStartTime = 0;
    record->shakeStart = 0;
    // A chase camera is done here; its path and dolly state is left untouched.
    if (record->kind == CAMKIND_CHASEOBJ) return;
    // The spline flags are removed, so UpdateCamera stops following a target spline. Linear path
    // flags stay, with progress back at 0.
    record->flags &= ~(CAMF_POSPATH_SPLINE | CAMF_TARGPATH_SPLINE);
    record->position.startTime = 0;
    record->position.progress = 0.0f;
    record->position.mode &= ~(CPATH_FINISHED | CPATH_ELAPSED);
    record->dollyStartTime = 0;
    if (record->kind == CAMKIND_TARGPOS) {
        record->target.startTime = 0;
        record->target.progress = 0.0f;
        record->target.mode &= ~(CPATH_FINISHED | CPATH_ELAPSED);
    }
}

void CCameraManager::SetCameraPosition(const FVEC3& position, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetCameraPosition")) {
        // The base is stored too, so that ResetCamera returns to this point and not to an older
        // one.
        record->basePosition = position;
        record->position.point = position;
    }
}

void CCameraManager::SetCameraZone(CEnvInstance* instance, int32_t camera)
{
    // The root of the instance is stored as the zone, not the instance itself; ApplyCamera passes
    // it to the environment as the view instance.
    if (CameraRecord* record = Checked(camera, "SetCameraZone")) record->zone = instance ? instance->GetRoot() : nullptr;
}

void CCameraManager::SetCameraAngles(const FVEC3& angles, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetCameraAngles")) record->angles = angles;
}

void CCameraManager::MakeFree(int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "MakeFree")) {
        record->kind = CAMKIND_FREE;
        // Motion flags are cleared because they belong to what the camera was doing before it
        // became free.
        record->flags &= ~CAMF_MOTION;
    }
}

// Makes the camera look at a fixed point. The angles do not change here; UpdateCamera works them
// out once the camera is active.
void CCameraManager::SetTargetPosition(const FVEC3& position, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetPosition")) {
        record->kind = CAMKIND_TARGPOS;
        record->target.point = position;
        record->flags = (record->flags & ~CAMF_MOTION) | CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::SetCameraFov(float degrees, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetCameraFov")) record->fov = degrees;
}

float CCameraManager::GetCameraFov(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetCameraFov");
    return record ? record->fov : 0.0f;
}

FVEC3 CCameraManager::GetCameraPosition(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetCameraPosition");
    if (!record) return FVEC3{};
    for (int32_t v = 0; v < kViewports; ++v) {
        // While a viewport showing this camera has an override, that position is returned.
        // ApplyCamera uses this method, so the drawn view follows the override while the record
        // keeps its own point.
        if (m_active[v] == camera && m_override[v] != -1) return m_overridePosition[v];
    }
    return record->position.point;
}

FVEC3 CCameraManager::GetCameraAngles(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetCameraAngles");
    return record ? record->angles : FVEC3{};
}

CEnvInstance* CCameraManager::GetCameraZone(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetCameraZone");
    return record ? record->zone : nullptr;
}

FVEC3 CCameraManager::GetTargetPosition(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetTargetPosition");
    return record ? record->target.point : FVEC3{};
}

// Adds to the current angles and wraps each axis on its own, so repeated turns do not let the
// values grow without limit.
void CCameraManager::RotateCamera(const FVEC3& delta, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "RotateCamera")) {
        record->angles.x = WrapAngle(record->angles.x + delta.x);
        record->angles.y = WrapAngle(record->angles.y + delta.y);
        record->angles.z = WrapAngle(record->angles.z + delta.z);
    }
}

float CCameraManager::GetShakeAmplitude(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetShakeAmplitude");
    return record ? record->shakeAmplitude : 0.0f;
}

uint32_t CCameraManager::GetShakeDuration(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetShakeDuration");
    return record ? record->shakeDuration : 0;
}

// The caller's name is passed on so that a range report shows the public method and not this
// helper.
void CCameraManager::SetFlag(uint32_t flag, int32_t on, int32_t camera, const char* caller)
{
    if (CameraRecord* record = Checked(camera, caller)) {
        if (on) record->flags |= flag;
        else record->flags &= ~flag;
    }
}

void CCameraManager::SetHalfLookOffset(int32_t on, int32_t camera) { SetFlag(CAMF_HALF_LOOK, on, camera, "SetHalfLookOffset"); }

void CCameraManager::ApplyViewportCamera(int32_t viewport)
{
    // An empty viewport is normal and returns without a report, leaving the applied camera as it
    // was.
    if (!CheckViewport(viewport, "ApplyViewportCamera") || m_active[viewport] < 0) return;
    ApplyCamera(m_active[viewport]);
    m_appliedViewport = viewport;
}

void CCameraManager::ApplyCamera(int32_t camera)
{
    const CameraRecord* record = Checked(camera, "ApplyCamera");
    if (!record) return;
    m_appliedCamera = camera;
    if (g_pEnvironment) g_pEnvironment->SetViewInstance(record->zone);
    // The world's context is made anew at every environment reset, so it is looked up each time.
    CRenderContext* context = ContextOrWorld(m_context);
    // Without a render camera the method ends here, but the applied camera and the environment's
    // view instance have already been set.
    CRenderCamera* renderCamera = context ? context->camera : nullptr;
    if (!renderCamera) return;
    renderCamera->SetProjection(record->fov, CRenderCamera::SharedNear(), renderCamera->GetFarDistance());
    renderCamera->SetView(GetCameraPosition(camera), record->angles);
    // The frustum depends on projection and view, so it is updated after both are set.
    renderCamera->UpdateFrustum();
    renderCamera->ApplyProjectionMatrix();
    renderCamera->ApplyViewMatrix();
}

void CCameraManager::SetTargetObject(CEnvInstance* instance, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetTargetObject")) {
        record->kind = CAMKIND_TARGOBJ;
        record->targetObject = instance;
        // Gives the target point a start value from the object. A null instance leaves the old
        // point in place.
        if (instance) instance->GetPosition(record->target.point);
        record->flags = (record->flags & ~CAMF_MOTION) | CAMF_SHAKE_RETURN;
    }
}

void CCameraManager::SetChaseObject(CEnvInstance* instance, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetChaseObject")) {
        record->kind = CAMKIND_CHASEOBJ;
        record->targetObject = instance;
        record->zone = instance ? instance->GetRoot() : nullptr;
        // Both offsets go back to these defaults on each call, so SetChaseOffset and SetLookOffset
        // must come after this method to have an effect.
        record->chaseOffset = FVEC3{0.0f, 150.0f, 300.0f};
        record->lookOffset = FVEC3{0.0f, 50.0f, 0.0f};
        record->flags &= ~CAMF_MOTION;
    }
}

CEnvInstance* CCameraManager::GetCameraTargetObject(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetCameraTargetObject");
    // Target and chase cameras share the targetObject field, so the kind decides which of the two
    // getters returns it.
    return record && record->kind == CAMKIND_TARGOBJ ? record->targetObject : nullptr;
}

CEnvInstance* CCameraManager::GetChaseObject(int32_t camera) const
{
    const CameraRecord* record = Checked(camera, "GetChaseObject");
    return record && record->kind == CAMKIND_CHASEOBJ ? record->targetObject : nullptr;
}

void CCameraManager::SetLookOffset(const FVEC3& offset, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetLookOffset")) record->lookOffset = offset;
}

void CCameraManager::SetChaseOffset(const FVEC3& offset, int32_t camera)
{
    if (CameraRecord* record = Checked(camera, "SetChaseOffset")) record->chaseOffset = offset;
}

void CCameraManager::ClearLookSources(int32_t camera)
{
    // Only the count is cleared; AddLookSource then fills the array from the start again.
    if (CameraRecord* record = Checked(camera, "ClearLookSources")) record->lookSourceCount = 0;
}

// Returns 1 when the source was stored, and 0 for a bad camera or a full array. The weight is
// stored as given, and the user value is kept beside the callback.
int32_t CCameraManager::AddLookSource(CameraPointCallback callback, float weight, intptr_t user, int32_t camera)
{
    CameraRecord* record = Checked(camera, "AddLookSource");
    if (!record || record->lookSourceCount >= CameraRecord::kMaxLookSources) return 0;
    record->lookSources[record->lookSourceCount++] = CameraLookSource{callback, user, weight};
    return 1;
}
