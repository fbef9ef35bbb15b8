// The player soldier's strafe state, read from its local player's strafe controls each frame.
#include "objects/HLOGrunt.h"
#include "objects/MovementStates.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace strafe {
constexpr int32_t kStrafeLeft = 9;
constexpr int32_t kStrafeRight = 10;
constexpr int32_t kPeekActivate = 53;
constexpr int32_t kNoStrafeAnim = 491;
constexpr uint32_t kStrangleHold = 0x10;
// The soldier cannot take its player's control now: not under a player, the game not in play,
// the player's control suspended, or riding or boarding a vehicle.
bool PlayerControlBlocked(const CHLOGrunt& soldier, const CLocalPlayer& player)
{
    return soldier.IsInState(1) == 0 || g_interfaceMode != IM_PLAY || player.controlSuspended != 0 ||
           soldier.Vehicle != nullptr || soldier.BoardingVehicle != nullptr;
}
}  // namespace strafe

void CHLOGrunt::StopStrafe() { StrafeSide = 2; }

void CHLOGrunt::UpdateStrafe()
{
    const int32_t index = LocalPlayerOf(this);
    const CLocalPlayer* player = index >= 0 && index < kMaxLocalPlayers ? &g_localPlayers[index] : nullptr;
    bool left = false, right = false;
    if (player != nullptr) {
        const bool pad = (player->controllerFlags & CONTROLLER_PAD) != 0;
        if (pad || (player->GetControlState(strafe::kPeekActivate) & CONTROL_HELD) == 0) {
            left = (player->GetControlState(strafe::kStrafeLeft) & CONTROL_HELD) != 0;
            right = (player->GetControlState(strafe::kStrafeRight) & CONTROL_HELD) != 0;
        }
    }
    // The fast strafe: above walking, only once the soldier was strafing already.
    // (The fast-strafe bit is the second flags word's bit 0x8, which the strafe animation reads.)
    if (MoveMode <= 2 || StrafeSide == 2) GruntFlags2 &= ~GRUNTF2_NOAIM;
    else GruntFlags2 |= GRUNTF2_NOAIM;
    if (player != nullptr) {
        const bool noStrafeAnim = StateRow().StrafeAnims[0] == strafe::kNoStrafeAnim;
        const bool held = IsInState(2) != 0;
        const bool both = left && right;
        const bool carrying = CarriedObject != nullptr;
        const bool strangling = (GruntFlags & strafe::kStrangleHold) != 0;
        const bool blocked = strafe::PlayerControlBlocked(*this, *player);
        if (noStrafeAnim || blocked || held || both || carrying || strangling) {
            StrafeSide = 2;
            return;
        }
    }
    StrafeSide = left ? 0 : (right ? 1 : 2);
}
