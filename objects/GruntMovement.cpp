// The soldier's movement states: entering a state, the rules that lead from one to the next,
// starting the state's body animation, the player's forward input and turning towards a heading.
#include <cmath>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/StanceAnims.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "world/EnvInstance.h"

namespace gruntmovement {

constexpr float kBlendRate = 3.0f;
constexpr float kTurnBlendRate = 9.0f;
constexpr float kFastBlendRate = 6.0f;
constexpr float kInStepOffset = 2.0f;
constexpr float kSneakSpeedFactor = 1.3f;

// Play modes 3 and 4 become the two looping layer modes and any other becomes 0. Mode 2 does not
// get this far from StartMovementStateAnim, which returns before the call.
int32_t LayerMode(int32_t playMode)
{
    switch (playMode) {
    case 3: return kAnimLoopHold;
    case 4: return kAnimLoopForever;
    default: return 0;
    }
}

// Brings an angle into -180..180, so a difference of two headings gives the shorter way round: 350
// becomes -10 and -270 becomes 90. Both 180 and -180 stay as they are.
float WrapDegrees(float angle)
{
    angle = std::fmod(angle, 360.0f);
    if (angle > 180.0f) angle -= 360.0f;
    if (angle < -180.0f) angle += 360.0f;
    return angle;
}

}  // namespace gruntmovement

const MovementStateInfo& CHLOGrunt::StateRow() const { return MovementStateRow(MovementState); }

void CHLOGrunt::SetMovementState(int32_t state)
{
    // A state outside the table, from a script or a save, stands the soldier up.
    if (state < 0 || state >= kMovementStateCount) state = 2;
    // Cleared even when the state is entered again; StartMovementStateAnim sets it once the
    // state's animation is dealt with.
    UnitStateFlags &= ~UNITF_ANIMSTARTED;
    if (state != MovementState) {
        TraceStateChange("movement", state);
        // What a dead player's body does is part of the game's story: it must lie still.
        if (Life <= 0.0f && IsLocallyControlled() != 0) EventLogLine("player", "unit %d dead in state %d", ID, state);
    }
    MovementState = state;
    const MovementStateInfo& row = StateRow();
    // Computed afresh from the row on each entry, so the sneaking factor below cannot build up
    // over repeated entries.
    Speed = row.Speed * SpeedScale;
    if (PostureClass == POSTURECLASS_SNEAKING) Speed *= gruntmovement::kSneakSpeedFactor;
    MovementStateTime = GameMilliseconds();
    if (row.FullBody == 1) {
        UpperBodyState = 0;
        SetUpperBodyState(0);
    }
    // Side 2 means no strafing. Without this reset StartMovementStateAnim could take its strafe
    // branch and ask for a clip the row doesn't have.
    if (row.StrafeAnims[0] == kNoAnimSlot) {
        StrafeSide = 2;
        UnitStateFlags &= ~(UNITF_STRAFING | UNITF_STRAFELEFT);
    }
    if (state == kStateDead && IsOtherSide() && Instance != nullptr) Instance->flags &= ~0x2u;
}

// Returns 1 when the rule leads somewhere from the current state, and 0 with nothing changed when
// it doesn't or no rule set is loaded. It starts no animation; that is left to the caller.
int CHLOGrunt::RequestAction(int32_t rule)
{
    const int next = MovementStateRules != nullptr ? MovementStateRules->NextState(rule, MovementState) : -1;
    if (next < 0) return 0;
    SetMovementState(next);
    return 1;
}

void CHLOGrunt::StartMovementStateAnim(int32_t state, int force)
{
    using namespace gruntmovement;
    const MovementStateInfo& row = MovementStateRow(state);
    float blendRate = state == 5 || state == 6 ? kTurnBlendRate : kBlendRate;
    int32_t mode = 0;
    int inStep = 0;
    // Clips of one non-zero blend group follow each other in step: the new one starts at an offset
    // instead of its beginning. Group 0 never matches.
    if (row.BlendGroup != 0 && row.BlendGroup == LastBlendGroup) inStep = 1;
    LastBlendGroup = row.BlendGroup;

    int blendIn = 0;
    int32_t index = row.AnimIndex;
    const int32_t player = LocalPlayerOf(this);
    const bool strafeCase = player >= 0 && g_interfaceMode == IM_PLAY && GetControlAxis(player).freeLook == 0 &&
                            Vehicle == nullptr && CarriedObject == nullptr && StrafeSide != 2;
    if (strafeCase) {
        mode = kAnimLoopForever;
        blendRate = kFastBlendRate;
        const bool left = StrafeSide == 0;
        if ((GruntFlags2 & GRUNTF2_NOAIM) != 0) {
            // The clips come from the row of the state passed in, but the posture test below reads
            // the current MovementState.
            index = row.StrafeAnims[left ? 2 : 3];
        } else if (StateRow().Posture == POSTURE_UPRIGHT && ShouldAim()) {
            index = row.StrafeAnims[left ? 4 : 5];
        } else {
            index = row.StrafeAnims[left ? 0 : 1];
        }
        blendIn = 1;
        if (left) UnitStateFlags |= UNITF_STRAFELEFT;
        else UnitStateFlags &= ~UNITF_STRAFELEFT;
        UnitStateFlags |= UNITF_STRAFING;
    } else {
        // Coming out of a strafe blends whatever the row says. The flag is therefore cleared only
        // after this test.
        blendIn = (UnitStateFlags & UNITF_STRAFING) != 0 ? 1 : row.BlendIn;
        UnitStateFlags &= ~UNITF_STRAFELEFT;
        // Play mode 2 leaves the layer's present clip running and counts as started.
        // UNITF_STRAFING survives this return, so a later start still blends out of the strafe.
        if (row.PlayMode == 2) {
            UnitStateFlags |= UNITF_ANIMSTARTED;
            return;
        }
        mode = LayerMode(row.PlayMode);
        UnitStateFlags &= ~UNITF_STRAFING;
    }

    int changed = 0;
    CAnim* anim = GetAnimation(row.AnimSource, index, &changed);
    CAnimInstance* instance = GetAnimInstance();
    CAnim* current = instance != nullptr ? instance->GetLayerAnim(0) : nullptr;
    // A changed lookup that gives a different clip must be played, so it sets force, which also
    // switches blending on in the play calls below.
    if (changed != 0 && anim != current) {
        force = 1;
        if (row.BlendGroup != 0) inStep = 1;
    }
    if (state == 223) blendRate = kFastBlendRate;
    if (instance != nullptr && anim != nullptr && anim == current) {
        // The clip is already on the layer in the same mode, or a one-off is asked for while the
        // layer's value is not negative: let it run on instead of restarting it.
        const int32_t layerMode = instance->layers[0].loops;
        if ((layerMode == mode || (layerMode >= 0 && mode == 0)) && force == 0) {
            UnitStateFlags |= UNITF_ANIMSTARTED;
            return;
        }
        blendIn = 0;
    }
    // Good for one start only. A forced start still blends, since force is or-ed in below.
    if ((GruntFlags2 & GRUNTF2_HARDCUT) != 0) {
        blendIn = 0;
        GruntFlags2 &= ~GRUNTF2_HARDCUT;
    }
    if ((GruntFlags & GRUNTF_DRAGGING) != 0) {
        const int32_t s = MovementState;
        if (s == 15 || s == 16 || s == 23 || s == 24 || s == 83 || s == 86 || s == 87) blendIn = 0;
        else blendRate = kFastBlendRate;
    }
    LastAnimSource = row.AnimSource;
    LastAnimIndex = index;
    LastAnim = anim;
    if (instance != nullptr) {
        if (inStep != 0) {
            // An in-step start blends twice as fast, for example at 6 instead of the usual 3.
            instance->PlayAnimFrom(0, anim, mode, kInStepOffset, blendIn | force, blendRate * 2.0f);
        } else {
            instance->PlayAnim(0, anim, mode, blendIn | force, blendRate);
        }
    }
    ++AnimStarts;
    UnitStateFlags |= UNITF_ANIMSTARTED;
}

void CHLOGrunt::ApplyMoveInput()
{
    const int32_t player = LocalPlayerOf(this);
    const LocalPlayerAxes axes = GetControlAxis(player);
    // A soldier holding a pushable walks it along its track; anything else carried keeps it still.
    const bool strafeConditions = player >= 0 && g_interfaceMode == IM_PLAY && axes.freeLook == 0 &&
                                  Vehicle == nullptr && (CarriedObject == nullptr || PushedFeature() != nullptr);
    MoveInputAmount = 0.0f;
    // No forward input: the turn ends and the stride stops.
    const auto stop = [this] {
        // The order matters: RULE_STOP is looked up from the state that ending the turn may have
        // led to.
        RequestAction(RULE_STOP_TURNING);
        CurrentSpeed = 0.0f;
        RequestAction(RULE_STOP);
    };
    // His player's control ended with his death: held keys no longer drive the body.
    if (Life <= 0.0f) {
        stop();
        return;
    }
    if (!strafeConditions) {
        if (!IsInState(2)) RequestAction(RULE_STAND_FREE);
        return;
    }
    // Locked input leaves the state as it was, with MoveInputAmount already zeroed above.
    if (axes.inputLocked == 1) return;
    const float forward = axes.controlMode == 1 ? axes.analogueForward : axes.stickForward;
    MoveInputAmount = std::fabs(forward);
    if (forward < 0.0f)
        RequestAction(RULE_BACKWARDS);
    else if (forward > 0.0f)
        RequestAction(RULE_FORWARDS);
    else
        stop();
}

// Turns rotation by at most one frame's step and returns 0 while there is more to do, 1 when the
// heading is reached or there is no rotation. From 350 to a target of 10 the difference is -340,
// wrapped to 20, so he turns right.
int CHLOGrunt::TurnTowardsYaw(FVEC3* rotation, const FVEC3& target, int fast)
{
    if (rotation == nullptr) return 1;
    const float rate = GetTurnRate();
    const float d = gruntmovement::WrapDegrees(target.y - rotation->y);
    if (std::fabs(d) <= 1.0f) {
        RequestAction(RULE_STOP_TURNING);
        return 1;
    }
    const int32_t rule = d < 0.0f ? RULE_TURN_LEFT : RULE_TURN_RIGHT;
    // Between 1 and 1.7 degrees the body still turns, but no turning state is requested for so
    // small a correction.
    if (std::fabs(d) > 1.7f && RequestAction(rule)) StartMovementStateAnim(MovementState, 0);
    // Read after the request, which may have changed the state. Limit 0 allows both directions, 1
    // only left and 2 only right.
    const int32_t limit = StateRow().TurnLimit;
    const bool mayTurn = limit == 0 || limit == (d < 0.0f ? 1 : 2);
    if (mayTurn) {
        float step = rate * GameFrameTime();
        if (fast == 1 || (PrimaryTarget == nullptr && FollowTarget != nullptr)) step *= 2.0f;
        // The last step is cut to the remaining difference so the turn can't overshoot: with a
        // step of 9, a difference of 20 goes 9, 9, and the last 2 degrees follow next. The sum
        // isn't wrapped and may pass 360, which WrapDegrees absorbs on the next call.
        rotation->y += std::fabs(d) <= step ? d : (d < 0.0f ? -step : step);
    }
    return 0;
}
