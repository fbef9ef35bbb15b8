/*
 * Ties each viewport's player camera to one camera of the camera manager and switches that camera
 * between its views. SetMode is the hub: it records the mode, readies the manager's camera and
 * ends in Process, which hands over to the update of the current view. WatchObject and
 * FollowSoldierAgain store their data first and then call SetMode, because the set-up reads it at
 * once. The manager holds raw pointers to the player camera and its frame holder, so the
 * destructor withdraws them before the memory goes.
 */
#include "player/PlayerCamera.h"

#include "Core/Angles.h"
#include "Core/EventLog.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "media/camera/CameraRecord.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

CPlayerCamera* g_pViewportCameras[kViewportCameraCount] = {};
float g_proneEyeLift = 4.0f;

namespace playercamera {

// From 80 up at z 160 to 50 up at z -55 the line of sight runs 215 along z and drops 30, a
// downward tilt of about 8 degrees before the constraint changes it.
constexpr FVEC3 kSoldierViewPosition{0.0f, 80.0f, 160.0f};
constexpr FVEC3 kSoldierViewLookAt{0.0f, 50.0f, -55.0f};
constexpr float kTargetLift = 50.0f;

// Brings a jointed instance's pose and joint matrices up to date.
void RefreshJointed(CEnvInstance* instance) {
    // The flag test guards the cast below: only an instance marked as animated is treated as a
    // CAnimInstance.
    if (instance == nullptr || (instance->stateFlags & INSTS_ANIMATED) == 0) return;
    static_cast<CAnimInstance*>(instance)->EvaluateSkeleton(1);
}

bool IsJointed(const CEnvInstance* instance) {
    return instance != nullptr && (instance->stateFlags & INSTS_ANIMATED) != 0;
}

// A soldier still climbing on does not count, since BoardingVehicle is not looked at.
bool RidesMotorbike(const CHLO* object) {
    const CHLOGrunt* const soldier = AsGrunt(object);
    return soldier != nullptr && soldier->Vehicle != nullptr && soldier->Vehicle->IsMotorbike() != 0;
}

}  // namespace playercamera

CPlayerCamera* GetViewportCamera(int32_t viewport) {
    if (viewport < 0 || viewport >= kViewportCameraCount) return nullptr;
    return g_pViewportCameras[viewport];
}

void DeleteViewportCameras() {
    // The loop variable is a reference, so the null is written into the table itself; a second
    // call then finds nothing to delete.
    for (CPlayerCamera*& camera : g_pViewportCameras) {
        MEM_OWNER("PlayerCamera", "DeleteViewportCameras");
        delete camera;
        camera = nullptr;
    }
    g_localPlayers[0].camera = nullptr;
}

CPlayerCamera::CPlayerCamera(int32_t viewportIndex) : viewport(viewportIndex) {
    viewFrame.Identity();
    viewRecords[0] = PlayerViewRecord{1, FVEC3{-20.0f, 100.0f, 200.0f}, FVEC3{-20.0f, 50.0f, 1000.0f}};
    viewRecords[1] = PlayerViewRecord{1, playercamera::kSoldierViewPosition, playercamera::kSoldierViewLookAt};
    groundContact.Init();
    MEM_OWNER("PlayerCamera", "CPlayerCamera");
    // SetChaseFrame writes through this pointer without a test, so it has to exist for the whole
    // life of the camera.
    m_frameHolder = new CEnvInstance();
    m_frameHolder->worldMatrix.Identity();
    SetPeek(PEEK_NONE);
}

CPlayerCamera::~CPlayerCamera() {
    // The manager must not keep the callbacks or the frame of a camera that is gone.
    if (g_pCameraManager != nullptr && camera >= 0 && g_pCameraManager->GetCamera(camera) != nullptr) {
        const CameraRecord* record = g_pCameraManager->GetCamera(camera);
        // Each registration is withdrawn only while it still points to this player camera; one
        // made since by another owner stays.
        if (record->chaseUser == reinterpret_cast<intptr_t>(this)) g_pCameraManager->SetChaseCallback(nullptr, 0, camera);
        if (record->orientationObject == m_frameHolder) g_pCameraManager->SetChaseFrameObject(nullptr, camera);
        for (int32_t i = 0; i < record->lookSourceCount; ++i) {
            if (record->lookSources[i].user == reinterpret_cast<intptr_t>(this)) {
                g_pCameraManager->ClearLookSources(camera);
                break;
            }
        }
    }
    delete m_frameHolder;
}

void CPlayerCamera::SetMode(int32_t newMode) {
    previousMode = mode;
    mode = newMode;
    smoothingReset = 1;
    placedByScript = 0;
    EventLogLine("camera", "viewport %d mode %d", viewport, newMode);
    CCameraManager* const manager = g_pCameraManager;
    if (manager != nullptr) manager->ClearViewportOverride(viewport);
    bool commonTail = false;
    switch (newMode) {
    case PLAYER_CAMERA_FOLLOW:
        reAnchor = 1;
        if (manager) manager->SetChaseObject(target != nullptr ? target->Instance : nullptr, camera);
        commonTail = true;
        break;
    case PLAYER_CAMERA_HEAD:
        // Samples left from an earlier stay in the head view would drag the smoothed position
        // toward an old place.
        EmptyHeadHistory();
        if (manager) {
            manager->MakeFree(camera);
            manager->ResetViewportBlend(viewport);
            manager->AddLookSource(&CPlayerCamera::HeadPositionSource, 1.0f, reinterpret_cast<intptr_t>(this), camera);
        }
        break;
    case PLAYER_CAMERA_FREE:
        // The mode is already FREE here, so SetTarget returns before its chase set-up and does not
        // call Process from inside this switch.
        SetTarget(nullptr);
        if (manager) {
            manager->MakeFree(camera);
            manager->ResetViewportBlend(viewport);
            manager->ClearLookSources(camera);
        }
        break;
    case PLAYER_CAMERA_KEYHOLE:
        if (manager) {
            const CameraRecord* record = manager->GetCamera(camera);
            if (record != nullptr && (record->flags & CAMF_SHAKING) != 0) {
                // Amplitude and duration are read before StopShake ends the shake; shakeSuspended
                // keeps them for the next mode other than the keyhole.
                suspendedShakeAmplitude = manager->GetShakeAmplitude(camera);
                suspendedShakeDecay = manager->GetShakeDuration(camera);
                shakeSuspended = 1;
                manager->StopShake(camera);
            }
            manager->MakeFree(camera);
        }
        commonTail = true;
        break;
    case PLAYER_CAMERA_WATCH:
        if (manager) manager->SetTargetObject(watchedObject != nullptr ? watchedObject->Instance : nullptr, camera);
        commonTail = true;
        break;
    default:
        break;
    }
    if (commonTail && manager) {
        manager->ResetViewportBlend(viewport);
        manager->ClearLookSources(camera);
    }
    // The flag drops as the shake resumes, so one suspended shake is restarted once, whichever
    // mode follows the keyhole.
    if (newMode != PLAYER_CAMERA_KEYHOLE && shakeSuspended == 1) {
        shakeSuspended = 0;
        if (manager) manager->StartShakeUntimed(suspendedShakeAmplitude, static_cast<float>(suspendedShakeDecay), camera);
    }
    Process();
}

void CPlayerCamera::SetTarget(CHLO* object) {
    // Compared before target is overwritten. The same object given again keeps its ground contact,
    // smoothing and head history, yet the follow mode below still attaches the chase camera anew.
    if (object != target) {
        slew = 0.0f;
        reAnchor = 1;
        groundContact.Clear();
        if (mode == PLAYER_CAMERA_HEAD) EmptyHeadHistory();
        smoothingReset = 1;
    }
    target = object;
    CCameraManager* const manager = g_pCameraManager;
    if (manager == nullptr) return;
    manager->SetHalfLookOffset(playercamera::RidesMotorbike(object) ? 1 : 0, camera);
    if (mode != PLAYER_CAMERA_FOLLOW) return;
    CEnvInstance* const instance = object != nullptr ? object->Instance : nullptr;
    manager->SetChaseObject(instance, camera);
    manager->ResetViewportBlend(viewport);
    if (playercamera::IsJointed(instance)) {
        // The pose is brought up to date before the position is read, so the camera is not placed
        // from a stale one.
        playercamera::RefreshJointed(instance);
        FVEC3 position;
        instance->GetPosition(position);
        position.y += playercamera::kTargetLift;
        manager->SetCameraPosition(position, camera);
        manager->SetSnap();
    }
    Process();
}

void CPlayerCamera::Process() {
    switch (mode) {
    case PLAYER_CAMERA_FOLLOW:
    // The peek is a variation of the follow view, so both modes share one update.
    case PLAYER_CAMERA_PEEK: UpdateFollowView(); break;
    case PLAYER_CAMERA_HEAD: UpdateHeadView(); break;
    case PLAYER_CAMERA_KEYHOLE: UpdateKeyholeView(); break;
    default: break;
    }
}

void CPlayerCamera::PlaceFixed(const FVEC3& position, const FVEC3& lookAt) {
    CCameraManager* const manager = g_pCameraManager;
    CEnvInstance* zoneRoot = nullptr;
    FVEC3 from = position;
    if (manager != nullptr) {
        // Position and zone are taken before SetMode, which releases the camera from what it
        // follows. The zone search starts at the followed object's root, or at the camera's own
        // zone when it follows nothing.
        from = manager->GetCameraPosition(camera);
        CEnvInstance* followed = manager->GetCameraTargetObject(camera);
        if (followed == nullptr) followed = manager->GetCameraZone(camera);
        zoneRoot = followed != nullptr ? followed->GetRoot() : nullptr;
    }
    CEnvInstance* zone = g_pEnvironment != nullptr ? g_pEnvironment->GetZoneAfterMove(zoneRoot, from, position) : nullptr;
    SetMode(PLAYER_CAMERA_FREE);
    // Must come after SetMode, which zeroes this mark.
    placedByScript = 1;
    if (manager == nullptr) return;
    // With no zone found, the camera keeps the one it had.
    if (zone != nullptr) manager->SetCameraZone(zone, camera);
    manager->SetCameraPosition(position, camera);
    FVEC3 angles;
    AnglesBetweenPoints(lookAt, position, angles);
    manager->SetCameraAngles(angles, camera);
}

void CPlayerCamera::SetViewRecord(int32_t index, const FVEC3& positionOffset, const FVEC3& lookAtOffset,
                                  int32_t smoothing) {
    if (index < 0 || index > 1) return;
    viewRecords[index] = PlayerViewRecord{smoothing, positionOffset, lookAtOffset};
    // Record 1 is the soldier's view; the elevation averages gathered under its old offsets must
    // not blend into the new ones.
    if (index == 1) smoothingReset = 1;
}

void CPlayerCamera::FollowSoldierAgain() {
    SetViewRecord(1, playercamera::kSoldierViewPosition, playercamera::kSoldierViewLookAt, 1);
    SetMode(PLAYER_CAMERA_FOLLOW);
}

void CPlayerCamera::WatchObject(CHLO* object) {
    watchedObject = object;
    SetMode(PLAYER_CAMERA_WATCH);
}

void CPlayerCamera::EmptyHeadHistory() {
    // Only the counters are reset; the stored samples stay until new ones overwrite them.
    headHistory.m_filled = 0;
    headHistory.m_position = 0;
}

void CPlayerCamera::SetChaseFrame(const _MATRIX* frame) {
    if (g_pCameraManager == nullptr) return;
    if (frame == nullptr) {
        g_pCameraManager->SetChaseFrameObject(nullptr, camera);
        return;
    }
    // The matrix is copied, so the caller's frame need not outlive the call; the manager keeps a
    // pointer to the holder instead.
    m_frameHolder->worldMatrix = *frame;
    g_pCameraManager->SetChaseFrameObject(m_frameHolder, camera);
}
