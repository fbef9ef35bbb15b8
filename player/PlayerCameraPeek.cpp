// The peeks (lean left or right, rise, look back), the view through a closed door's keyhole and
// the first-person head view with its smoothed head position.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "media/anim/AnimInstance.h"
#include "media/camera/CameraManager.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/FrameRender.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

namespace playerpeek {

// Once the peek offset is zero, peek mode is still held until more than this time has passed since
// peekTime.
constexpr uint32_t kReleaseDelayMs = 500;
constexpr float kPeekSide = 120.00000763f;
constexpr float kPeekUp = 100.0f;
constexpr float kKeyholeDistance = 25.0f;
constexpr float kKeyholePitch = 40.0f;
constexpr float kKeyholeYaw = 60.0f;
constexpr int32_t kHeadJoint = 21;
constexpr float kContactReach = 20.0f;
constexpr float kGunnerSightLift = 20.0f;

// Movement rules and upper-body states of the peek poses.
constexpr int32_t kRuleProneEnd = 329;
constexpr int32_t kRuleProneLeft = 328;
constexpr int32_t kRuleProneRight = 327;
constexpr int32_t kUpperPeekUpProne = 31;
constexpr int32_t kUpperPeekUp = 30;
constexpr int32_t kUpperPeekLeft = 29;
constexpr int32_t kUpperPeekRight = 28;

float Clamp1(float v) { return std::clamp(v, -1.0f, 1.0f); }

CHLOGrunt* SoldierOf(CHLO* object) { return AsGrunt(object); }

bool IsProne(const CHLOGrunt* soldier) { return soldier->StateRow().Posture == POSTURE_PRONE; }

}  // namespace playerpeek

// Reverses the hold on the controls that goes with the keyhole view. It writes to local player 0,
// whichever camera calls it.
void CPlayerCamera::LeaveKeyholeView() {
    SetMode(PLAYER_CAMERA_FOLLOW);
    g_keyholeView = 0;
    g_localPlayers[0].contextActionAllowed = 1;
    g_localPlayers[0].controlSuspended = 0;
}

// Returns 0 only when a look back is refused. An up, left or right peek sets its offset and peek
// mode even when the soldier cannot take the pose; peekLeans records whether he does. Without a
// target, or with peeking disabled, the case work is skipped and only the closing assignments run,
// after any keyhole view has been left.
int CPlayerCamera::SetPeek(int32_t s) {
    using namespace playerpeek;
    FVEC3 offset;
    int result = 1;
    if (s != PEEK_NONE && mode == PLAYER_CAMERA_KEYHOLE) LeaveKeyholeView();
    CHLOGrunt* const soldier = SoldierOf(target);
    if (target != nullptr && peekEnabled == 1) {
        const uint32_t now = GameMilliseconds();
        switch (s) {
        case PEEK_NONE:
            if (peekState == PEEK_BACK) {
                if (g_pCameraManager) g_pCameraManager->ResetViewportBlend(viewport);
                // FollowOnFoot would otherwise keep the look-back offsets for an idle soldier.
                reAnchor = 1;
            }
            if (g_pCameraManager) g_pCameraManager->ClearViewportOverride(viewport);
            if (mode == PLAYER_CAMERA_KEYHOLE) {
                LeaveKeyholeView();
            } else if (mode == PLAYER_CAMERA_PEEK) {
                // Leaving a peek takes repeated calls. The first drops the offset and stamps the
                // time; later ones find it zero and wait. With the offset dropped at 1000, a call
                // at 1500 still waits and one at 1501 returns to the follow view.
                if (peekOffset.x != 0.0f || peekOffset.y != 0.0f || peekOffset.z != 0.0f) {
                    // The offset becomes zero below; the constraint's smoothing brings the camera back.
                    peekOffset = FVEC3{};
                    SetMode(PLAYER_CAMERA_PEEK);
                    peekTime = now;
                } else if (now > peekTime + kReleaseDelayMs) {
                    SetMode(PLAYER_CAMERA_FOLLOW);
                    g_keyholeView = 0;
                    g_localPlayers[0].contextActionAllowed = 1;
                }
            }
            peekLeans = 0;
            // peekState becomes PEEK_NONE at the end of the first release, so repeated calls do
            // not reset the pose or the controls again.
            if (peekState != PEEK_NONE) {
                g_localPlayers[0].controlSuspended = 0;
                if (soldier != nullptr) {
                    soldier->SetUpperBodyState(0);
                    if (IsProne(soldier) && (peekState == PEEK_LEFT || peekState == PEEK_RIGHT)) {
                        soldier->RequestAction(kRuleProneEnd);
                    }
                }
            }
            break;
        case PEEK_UP:
        case PEEK_LEFT:
        case PEEK_RIGHT:
            // Repeating the current peek renews the offset and the mode but neither restarts
            // peekTime nor requests the action again.
            if (peekState != s) {
                peekTime = now;
                peekLeans = soldier != nullptr && soldier->CanPeek(s) ? 1 : 0;
                // peekLeans is 1 only for a non-null soldier, which is what allows the unchecked
                // uses below.
                if (peekLeans) {
                    if (IsProne(soldier)) {
                        const int32_t rule = s == PEEK_UP ? kRuleProneEnd : (s == PEEK_LEFT ? kRuleProneLeft : kRuleProneRight);
                        soldier->RequestAction(rule);
                        if (s == PEEK_UP) soldier->SetUpperBodyState(kUpperPeekUpProne);
                    } else if (!soldier->IsOnLadder()) {
                        soldier->SetUpperBodyState(s == PEEK_UP ? kUpperPeekUp
                                                        : (s == PEEK_LEFT ? kUpperPeekLeft : kUpperPeekRight));
                    }
                }
            }
            offset = s == PEEK_UP ? FVEC3{0.0f, kPeekUp, 0.0f}
                                  : FVEC3{s == PEEK_LEFT ? -kPeekSide : kPeekSide, 0.0f, 0.0f};
            peekOffset = offset;
            SetMode(PLAYER_CAMERA_PEEK);
            break;
        case PEEK_BACK:
            result = soldier != nullptr ? soldier->CanPeek(PEEK_BACK) : 0;
            if (result) {
                peekLeans = 1;
                if (g_pCameraManager) g_pCameraManager->ResetViewportBlend(viewport);
                reAnchor = 1;
            } else {
                // Falling back to the current state makes the assignment below leave peekState as
                // it was after a refusal.
                s = peekState;
            }
            break;
        default:
            break;
        }
    }
    peekState = s;
    peekOffset = offset;
    return result;
}

void CPlayerCamera::SetPeekEnabled(int32_t on) {
    // The release must come before the flag changes, because SetPeek does its clean-up only while
    // peekEnabled is 1.
    if (on == 0) SetPeek(PEEK_NONE);
    peekEnabled = on;
}

// The ID is kept beside the pointer so that UpdateKeyholeView can notice a deleted door without
// reading through the pointer. A call while already in keyhole mode changes the door but keeps the
// timer and the placement state.
void CPlayerCamera::StartKeyholeView(CHLO* door) {
    keyholeDoor = door;
    keyholeDoorId = door != nullptr ? door->ID : -1;
    if (mode != PLAYER_CAMERA_KEYHOLE) {
        keyholeTime = 0.0f;
        keyholeReady = 0;
        SetMode(PLAYER_CAMERA_KEYHOLE);
    }
    g_localPlayers[0].contextActionAllowed = 0;
    g_localPlayers[0].contextActionKind = 0;
}

// Works in two phases across calls: the first with elapsed time places the camera and sets
// keyholeReady, and later ones only turn it with the player's input. Nothing advances while the
// game clock is stopped.
void CPlayerCamera::UpdateKeyholeView() {
    using namespace playerpeek;
    if (g_pGameClock == nullptr || !g_pGameClock->IsRunning()) return;
    CCameraManager* const manager = g_pCameraManager;
    // A door deleted while looked through ends the view.
    if (keyholeDoor != nullptr && g_pHLOManager != nullptr && g_pHLOManager->GetHLO(keyholeDoorId) != keyholeDoor) {
        keyholeDoor = nullptr;
        g_keyholeView = 0;
        LeaveKeyholeView();
        return;
    }
    // Without a door the view stays as it is.
    if (keyholeDoor == nullptr) return;
    // Something that is no door stands open.
    const CHLODoor* const door = CHLODoor::AsDoor(keyholeDoor);
    if (door == nullptr || !door->IsClosed() || door->IsMoving()) {
        if (peekState != PEEK_NONE) {
            g_keyholeView = 0;
            SetPeek(PEEK_NONE);
        }
        return;
    }
    // The timer is still zero before the first step, so this records the camera's position before
    // it is moved to the door.
    if (keyholeTime == 0.0f && manager != nullptr) keyholeStartPosition = manager->GetCameraPosition(camera);
    keyholeTime += GameFrameTime();
    if (keyholeTime <= 0.0f) return;
    FVEC3 a = door->ClosedRotation;
    if (keyholeReady == 0) {
        if (target == nullptr) return;
        g_keyholeView = 1;
        FVEC3 d;
        AnglesToDirection(a, d);
        // Dropping y keeps the camera at the keyhole's own height, offset only horizontally.
        d = FVEC3{d.x * kKeyholeDistance, 0.0f, d.z * kKeyholeDistance};
        const FVEC3 k = door->GetKeyholePoint();
        FVEC3 soldierPosition;
        target->GetPosition(&soldierPosition);
        FVEC3 c = door->IsBehind(target, 1) ? Vec3Sub(k, d) : Vec3Add(k, d);
        // A negative product means that c falls short of the soldier along d, so the other side is
        // taken and the view turned round. With d at (0, 0, 25), the keyhole at z 0 and the
        // soldier at z 100, either first choice is negative, and c ends at z -25.
        if (Vec3Dot(Vec3Sub(c, soldierPosition), d) < 0.0f) {
            c = Vec3Sub(k, d);
            a.y -= 180.0f;
            keyholeFlipped = 1;
        } else {
            keyholeFlipped = 0;
        }
        if (manager != nullptr) {
            CEnvInstance* root = target->Instance != nullptr ? target->Instance->GetRoot() : nullptr;
            // The camera jumps to c, so its zone is worked out as a move there from the soldier's
            // position; without an environment the soldier's root serves instead.
            CEnvInstance* zone = g_pEnvironment != nullptr ? g_pEnvironment->GetZoneAfterMove(root, soldierPosition, c) : root;
            if (zone != nullptr) manager->SetCameraZone(zone, camera);
            manager->SetCameraPosition(c, camera);
            manager->SetCameraAngles(a, camera);
        }
        keyholeReady = 1;
        return;
    }
    const CLocalPlayer& player = g_localPlayers[0];
    const float turn = Clamp1(player.turn);
    const float pitch = Clamp1(player.aimPitch);
    // Input is clamped to -1 to 1, which limits the view to 40 degrees of pitch and 60 of yaw: a
    // turn of 0.5 adds 30 degrees.
    a.x += kKeyholePitch * pitch;
    a.y += kKeyholeYaw * turn;
    keyholeLook[0] = turn;
    keyholeLook[1] = pitch;
    // The angles start from ClosedRotation on each call, so the half turn chosen at placement has
    // to be applied again.
    if (keyholeFlipped) a.y += 180.0f;
    if (manager != nullptr) manager->SetCameraAngles(a, camera);
    if (!door->IsClosed()) {
        g_keyholeView = 0;
        SetPeek(PEEK_NONE);
    }
}

void CPlayerCamera::UpdateHeadView() {
    // The player's own soldier is aimed by the local player's head-view aim; another side's
    // soldier (a camera watching him) looks where he faces.
    if (target == nullptr || target->Type != HLOT_SOLDIER || !target->IsOtherSide()) return;
    FVEC3 rotation;
    target->GetRotation(&rotation);
    if (g_pCameraManager != nullptr) g_pCameraManager->SetCameraAngles(rotation, camera);
}

// Callback form of HeadPosition: the context is the camera's address as an integer, and zero
// leaves out untouched.
void CPlayerCamera::HeadPositionSource(FVEC3& out, intptr_t context) {
    if (context != 0) reinterpret_cast<CPlayerCamera*>(context)->HeadPosition(out);
}

// Each call may add a sample to headHistory and so advance the average; GetSmoothedHeadPosition
// reads the same history without changing it. A target that is no soldier, or a history without
// capacity, yields the plain object position.
void CPlayerCamera::HeadPosition(FVEC3& out) {
    using namespace playerpeek;
    out = FVEC3{};
    if (target == nullptr) return;
    target->GetPosition(&out);
    CHLOGrunt* const soldier = SoldierOf(target);
    if (soldier == nullptr) return;
    int32_t seat = 0;
    if (soldier->Vehicle != nullptr && soldier->Vehicle->GetCrewRole(soldier, &seat) == kCrewRoleGunner) {
        const int32_t gun = soldier->Vehicle->GetGunForRole(seat, nullptr);
        // A gunner's view comes from the sight and bypasses the history, which keeps its earlier
        // samples meanwhile.
        if (soldier->Vehicle->GetWeaponSightPoint(gun, &out)) out.y += kGunnerSightLift;
        return;
    }
    CFVEC3History& history = headHistory;
    if (history.m_count <= 0) return;
    // An idle soldier adds no samples, so the view holds still. An empty history still takes one,
    // which keeps the division below from being by zero.
    if (!(soldier->IsIdle() && history.m_filled > 0)) {
        FVEC3 h = out;
        if (!soldier->GetJointPosition(kHeadJoint, &h)) h = out;
        // Moves the sample along ObstacleDirection by the missing distance: an obstacle at 5
        // shifts it by 15.
        if (soldier->ObstacleDistance < kContactReach) {
            h = Vec3Add(h, Vec3Scale(soldier->ObstacleDirection, kContactReach - soldier->ObstacleDistance));
        }
        // The history is a ring: with m_count 4 the position runs 0, 1, 2, 3, 0, and once it is
        // full each new sample replaces the oldest.
        history.m_entries[history.m_position] = h;
        history.m_position = (history.m_position + 1) % history.m_count;
        if (history.m_filled < history.m_count) ++history.m_filled;
    }
    FVEC3 sum;
    for (int i = 0; i < history.m_filled; ++i) sum = Vec3Add(sum, history.m_entries[i]);
    out = Vec3Scale(sum, 1.0f / static_cast<float>(history.m_filled));
    // Added after averaging, so the lift is not stored in the samples and follows a change of
    // posture at once.
    if (IsProne(soldier)) out.y += g_proneEyeLift;
}

void CPlayerCamera::GetSmoothedHeadPosition(FVEC3& out) const {
    using namespace playerpeek;
    out = FVEC3{};
    if (target == nullptr) return;
    target->GetPosition(&out);
    const CHLOGrunt* const soldier = AsGrunt(target);
    if (soldier == nullptr) return;
    const CFVEC3History& history = headHistory;
    if (history.m_filled > 0) {
        FVEC3 sum;
        for (int i = 0; i < history.m_filled; ++i) sum = Vec3Add(sum, history.m_entries[i]);
        out = Vec3Scale(sum, 1.0f / static_cast<float>(history.m_filled));
    } else {
        soldier->GetJointPosition(kHeadJoint, &out);
    }
    if (IsProne(soldier)) out.y += g_proneEyeLift;
}
