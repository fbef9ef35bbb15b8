// The soldier's upper-body layer: starting a state of the arms (animation layer 1), the upper-body
// rules applied on request or tested every frame, and the rule queries other code asks.
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "media/sound/Sound.h"
#include "world/NoiseEventManager.h"
#include "objects/UpperBodyStates.h"
#include "objects/WeaponStats.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"

namespace gruntupperbody {

constexpr float kBlendRate = 3.0f;
constexpr int32_t kLastAutomaticRule = 37;
constexpr int32_t kRuleRaise = 189;
constexpr int32_t kEventDiscarded = 31;
constexpr float kRunMode = 3;
constexpr float kThrowStartSpeed = 500.0f;
constexpr int32_t kReloadSound = 2;
constexpr float kReloadSoundRange = 500.0f;
constexpr uint32_t kReloadNoise = 4000;

// Only play kinds from 3 up and other unlisted values reach this, since SetUpperBodyState handles
// 0 to 2 itself. Kinds 3 and 4 loop; the rest play with mode 0.
int32_t LayerMode(int32_t kind)
{
    switch (kind) {
    case 3: return kAnimLoopHold;
    case 4: return kAnimLoopForever;
    default: return 0;
    }
}

}  // namespace gruntupperbody

// Enters a state from its table row: the row's play kind decides what happens to animation layer
// 1, then the state is stored and the head or aim posture adjusted. Entering the state already
// held is not refused: its animation is requested again, and only the trace is left out.
void CHLOGrunt::SetUpperBodyState(int32_t state)
{
    using namespace gruntupperbody;
    // Scripts reach this with any number: one outside the table changes nothing.
    if (state < 0 || state >= kUpperBodyStateCount) {
        DebugMessage("soldier %d: upper-body state %d refused (states 0 to %d)", ID, state, kUpperBodyStateCount - 1);
        return;
    }
    const UpperBodyStateInfo& row = UpperBodyStateTable[state];
    CAnimInstance* anim = GetAnimInstance();
    switch (row.PlayKind) {
    case 0:
    case 1: {
        // Both kinds empty the layer by playing a null animation. Kind 0 takes the blend from the
        // row; kind 1 uses 1 once the soldier is constructed and 0 before that.
        const int blend = row.PlayKind == 0 ? row.BlendIn : ((GruntFlags2 & GRUNTF2_CONSTRUCTED) != 0 ? 1 : 0);
        if (anim != nullptr) anim->PlayAnim(1, nullptr, 0, blend, kBlendRate);
        break;
    }
    // The layer keeps whatever it is playing; only the state number and the aim handling below
    // change.
    case 2: break;
    default: {
        CAnim* layerAnim = GetAnimation(row.AnimSource, row.AnimIndex, nullptr);
        if (anim != nullptr) anim->PlayAnim(1, layerAnim, LayerMode(row.PlayKind), row.BlendIn, kBlendRate);
        break;
    }
    }
    // Asked before UpperBodyState is overwritten, because the code below needs to know whether the
    // soldier was aiming in the state he leaves.
    const bool wasAiming = IsInState(19) != 0;
    if (state != UpperBodyState) TraceStateChange("upper-body", state);
    UpperBodyState = state;
    // A state with an aim pose turns the wanted head rotation to zero and returns early, so the
    // aim posture is not reset.
    if (row.AimPose != 0) {
        const FVEC3 centre{};
        SetDesiredHeadRotation(&centre);
        return;
    }
    if (wasAiming) {
        const WeaponStat* weapon = GetHeldWeaponStat();
        // This query runs after the change and so sees the new state. Leaving aim resets the
        // posture unless the soldier is in state 18 with a weapon of class 14.
        if (!(IsInState(18) && weapon != nullptr && weapon->weaponClass == 14)) ResetAimPosture();
    }
}

// Returns 1 when the rule table gave a next state and it was requested, even if that is the
// current one. A full-body movement state owns the arms, so every event is turned down with 0
// while it lasts.
int CHLOGrunt::ApplyUpperBodyRule(int32_t event)
{
    if (StateRow().FullBody == 1 || UpperBodyStateRules == nullptr) return 0;
    const int next = UpperBodyStateRules->NextState(event, UpperBodyState);
    if (next < 0) return 0;
    SetUpperBodyState(next);
    return 1;
}

// The held weapon's reload is heard: its bank's reload sound and a noise of the weapon's radius.
void CHLOGrunt::PlayReloadSoundAndNoise()
{
    using namespace gruntupperbody;
    CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if (weapon == nullptr) return;
    FVEC3 at;
    GetPosition(&at);
    if (g_pSoundManager != nullptr)
        g_pSoundManager->PlaySound3D(weapon->SoundBank, kReloadSound, &at, kReloadSoundRange, 0, 7);
    const WeaponStat* stat = weapon->GetWeaponStat();
    NoiseEventRequest noise;
    noise.x = at.x, noise.y = at.y, noise.z = at.z;
    noise.duration = kReloadNoise;
    noise.radius = stat != nullptr ? stat->noiseRadius : 0.0f;
    noise.source = this;
    noise.kind = 0;
    MakeNoise(noise);
}

// Asks the table only; the movement state is not changed.
int CHLOGrunt::MovementRuleAllows(int32_t event) const
{
    return MovementStateRules != nullptr && MovementStateRules->NextState(event, MovementState) >= 0 ? 1 : 0;
}

// The two sides are tested with different events, 129 for this soldier and 128 for the other, so
// swapping caller and argument can change the answer.
int CHLOGrunt::PairRulesAllow(const CHLOGrunt* other) const
{
    return other != nullptr && MovementRuleAllows(129) && other->MovementRuleAllows(128) ? 1 : 0;
}

// Tests rules 0 to 37 in rising order against the current state. A rule that fires changes the
// state at once, so later rules in the same pass are judged from the new state and several may
// fire in one call. The weapon, aim wish, local control and animation are read once before the
// loop.
void CHLOGrunt::UpdateAutomaticUpperBodyRules()
{
    using namespace gruntupperbody;
    if (StateRow().FullBody == 1 || UpperBodyStateRules == nullptr) return;
    const WeaponStat* weapon = GetHeldWeaponStat();
    const bool raised = ShouldAim() != 0;
    const bool local = IsLocallyControlled() != 0;
    CAnimInstance* anim = GetAnimInstance();
    for (int32_t rule = 0; rule <= kLastAutomaticRule; ++rule) {
        // A rule without a transition from the current state is dropped before its case runs, so
        // the side effects below, such as sounds, reloads and level events, happen only in states
        // that list the rule.
        if (UpperBodyStateRules->NextState(rule, UpperBodyState) < 0) continue;
        bool fires = false;
        switch (rule) {
        case 0: fires = !raised; break;
        case 1: {
            // Rule 1 means the arm animation has finished; a soldier without an animation instance
            // counts as finished at once.
            fires = anim == nullptr || anim->IsLayerPlaying(1) == 0;
            if (!fires) break;
            const int32_t u = UpperBodyState;
            // With a weapon in hand, state 9 goes straight to state 0 and the table's transition
            // is skipped. Without one, the table decides.
            if (u == 9 && weapon != nullptr) {
                SetUpperBodyState(0);
                fires = false;
            } else if (u == 10 || u == 11 || u == 38) {
                // The reload has played: the held weapon's magazine is filled.
                CHLOWeapon* held = AsWeapon(CurrentItem);
                CHLOWeapon::Reload(held);
                ReloadTime = 0;
                if (held != nullptr && local)
                    EventLogLine("weapon", "%d reloaded %s: %u left, %u fired", static_cast<int>(ID), held->StatName(),
                                 held->quantity, held->shotsFired);
            } else if (u == 23 || u == 24) {
                TellLevel(kEventDiscarded, {ID, IdOf(GetCurrentItem())});
            } else if (u == 27) {
                if (const int32_t p = LocalPlayerOf(this); p >= 0 && g_localPlayers[p].camera != nullptr)
                    g_localPlayers[p].camera->SetMode(PLAYER_CAMERA_HEAD);
                // The camera switch replaces the transition, so the soldier stays in state 27.
                fires = false;
            }
            break;
        }
        case 3:
        case 5: {
            const bool held = (GruntFlags2 & GRUNTF2_AIMHELD) != 0;
            // Rules 3 and 5 share the wish to aim and split on the held flag, so at most one of
            // them passes for the same flag value.
            fires = raised && (rule == 3 ? !held : held);
            if (fires) RequestAction(kRuleRaise);
            break;
        }
        case 7: {
            // The thrower winds up: the held thrown weapon's trigger, its interval over and the
            // throw allowed at the target.
            CHLOWeapon* thrown = AsWeapon(CurrentItem);
            fires = thrown != nullptr && CHLOInventory::IsThrownWeapon(thrown) != 0 && thrown->triggerPressed != 0 &&
                    thrown->IsFireIntervalOver(this) != 0 && CanUseWeaponOn(PrimaryTarget) != 0;
            if (fires) GrenadeThrowVelocity = kThrowStartSpeed;
            break;
        }
        case 8: fires = weapon != nullptr && CurrentItem->triggerPressed == 0; break;
        case 10:
            fires = ReloadTestHolds() != 0;
            // This is heard as the reload starts; the magazine is filled later, under rule 1, when
            // the animation has ended.
            if (fires) PlayReloadSoundAndNoise();
            break;
        case 11: {
            const int32_t s = MovementState;
            fires = s != 2 && s != 3 && s != 53 && StateRow().Posture != POSTURE_PRONE &&
                    MeleeStrikeWanted(kAttackStyleFront);
            break;
        }
        case 14:
        case 15: {
            // The radio is in use while its holder, under local control, holds it to his ear.
            const bool radio = local && CurrentItem != nullptr && CurrentItem->Stat != nullptr &&
                               CurrentItem->Stat->type == STAT_RADIO && CurrentItem->triggerPressed != 0;
            // The two rules are opposites: 14 enters radio use and 15 leaves it. A soldier not
            // under local control always meets 15.
            fires = rule == 14 ? radio : !radio;
            break;
        }
        case 16:
            fires = weapon != nullptr && weapon->weaponClass == WEAPON_ANTI_TANK &&
                    CHLOInventory::GetQuantity(CurrentItem) == 0;
            break;
        case 17: fires = StateRow().Posture == POSTURE_PRONE; break;
        case 18: fires = StateRow().Posture == POSTURE_CROUCHED; break;
        case 19: fires = StateRow().Posture == POSTURE_UPRIGHT; break;
        case 21: fires = MoveMode == kRunMode && MoveInputAmount != 0.0f; break;
        case 31:
        case 32: {
            const bool parcel = CurrentItem != nullptr && CurrentItem->Stat != nullptr &&
                                CurrentItem->Stat->type == STAT_BIGPARCEL;
            // Same pairing as the radio: 31 fires while the big parcel is in hand, 32 whenever it
            // is not, empty hands included.
            fires = rule == 31 ? parcel : !parcel;
            break;
        }
        case 34: fires = local && IsInState(18) != 0; break;
        default: break;
        }
        // Full body is tested again because a case above may have acted on the soldier since the
        // check at the top.
        if (!fires || StateRow().FullBody == 1) continue;
        // The lookup is repeated so that the transition starts from the state held now, after the
        // case's own calls.
        const int next = UpperBodyStateRules->NextState(rule, UpperBodyState);
        if (next >= 0) SetUpperBodyState(next);
    }
}
