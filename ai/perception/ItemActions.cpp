// Small soldier operations of the player's context actions, the level script and the soldier's
// action code: picking a guard's pocket, planting a charge, reloading, disarming a held charge
// and whether the head view must be left while the soldier moves.
#include <cmath>
#include <cstring>

#include "ai/DetectionMonitor.h"
#include "Core/Clock.h"
#include "Core/Locale.h"
#include "ai/perception/PerceptionSupport.h"
#include "media/anim/RuleSet.h"
#include "media/sound/Sound.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "shell/GameSystem.h"
#include "shell/screens/GuiSetup.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"

namespace itemactions {

constexpr uint32_t kSkillPickpocket = 0x2;
constexpr int32_t kClassFist = 14;
constexpr int32_t kClassC4 = 6;
constexpr float kPocketReach = 100.0f;
constexpr int32_t kActionPickpocket = 141;
constexpr int32_t kStatePicking1 = 154;
constexpr int32_t kStatePicking2 = 155;
constexpr int32_t kEventPlanted = 25;
constexpr int32_t kActionPlanted = 48;
constexpr int32_t kUpperReload = 10;
constexpr int32_t kActionReload = 76;
constexpr int32_t kReloadSound = 2;
constexpr float kReloadSoundRange = 500.0f;
constexpr uint32_t kReloadNoise = 4000;
constexpr float kHeadViewAxis = 0.2f;
constexpr float kHeadViewHeight = 40.0f;
constexpr int32_t kHeadViewStates[] = {7, 25, 26, 27, 28, 30, 40};

bool Picking(const CHLOGrunt* s) { return s->MovementState == kStatePicking1 || s->MovementState == kStatePicking2; }

int32_t BitsOf(float f)
{
    // The level event carries integers, and a cast would cut off the fraction. Copying the bits
    // keeps the whole float: 1.0 travels as 1065353216. The receiver has to turn them back the
    // same way.
    int32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The four reload conditions on the held item.
CHLOWeapon* ReloadableWeapon(const CHLOGrunt* s)
{
    CHLOWeapon* weapon = AsWeapon(s->CurrentItem);
    // No shot fired since the last reload means there is nothing to refill.
    if (weapon == nullptr || weapon->shotsFired == 0) return nullptr;
    const uint32_t perMagazine = static_cast<uint32_t>(weapon->RoundsPerMagazine());
    // A reload needs a full magazine's worth of rounds or some loose ones. With 30 to a magazine,
    // 12 rounds and none loose give null.
    return weapon->quantity >= perMagazine || weapon->looseRounds > 0 ? weapon : nullptr;
}

}  // namespace itemactions

// Returns the first soldier who passes all the tests, in order of side and then of list, not the
// nearest. It also has a side effect: without a victim, a theft under way is cancelled.
CHLOGrunt* CHLOGrunt::FindPickpocketVictim()
{
    using namespace itemactions;
    // 1.
    CHLOInventory* held = CurrentItem;
    const bool able = (Skills & kSkillPickpocket) != 0 && CHLOInventory::WeaponClassOf(held) == kClassFist &&
                      held->IsReady(this) != 0;
    CHLOGrunt* found = nullptr;
    if (able && g_pHLOManager != nullptr) {
        // 2.
        FVEC3 P;
        // Without a head joint the soldier's own position serves as the eye; the victim's point
        // below falls back the same way.
        if (!GetJointPosition(kUnitHeadJoint, &P)) GetPosition(&P);
        FVEC3 rotation;
        GetRotation(&rotation);
        const float Y = rotation.y;
        // 3.
        for (int side = 0; side < kHLOPlayers && found == nullptr; ++side) {
            for (CHLO* o = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); o != nullptr; o = o->Next) {
                CHLOGrunt* V = AsGrunt(o);
                if (V == nullptr || V->Life <= 0.0f || V == this || V->Probe.zone != Probe.zone) continue;
                FVEC3 Q;
                if (!V->GetJointPosition(20, &Q)) V->GetPosition(&Q);
                if (!isWithinRange(&P, &Q, kPocketReach)) continue;
                if (!isInFieldOfView(&P, Y, &Q, GetFieldOfView())) continue;
                if (!perception::RayReaches(this, V, Probe.zone, P, Q, 0)) continue;
                // While the theft runs the rule may refuse a fresh start, so the two picking
                // states are accepted too. Otherwise the victim would be lost and the action
                // cancelled midway.
                if (!MovementRuleAllows(kActionPickpocket) && !Picking(this)) continue;
                FVEC3 view;
                V->GetViewAngles(&view);
                V->GetViewDirection(&view);
                // The test the other way round: a victim who has the thief's eye point in his
                // field of view cannot be robbed.
                if (isInFieldOfView(&Q, view.y, &P, V->GetFieldOfView())) continue;
                if (V->PocketItem == nullptr) continue;
                found = V;
                break;
            }
        }
    }
    // 4. The victim walked off or turned about: the timed action stops.
    if (found == nullptr && Picking(this)) g_localPlayers[0].CancelAction();
    return found;
}

void CHLOGrunt::StealItem(CHLOGrunt* victim)
{
    if (victim == nullptr || victim->PocketItem == nullptr) return;
    // Kept in a local because the victim's own pointer may change while the item is handed over.
    CHLOInventory* item = victim->PocketItem;
    // Taken from the victim before it is given to the thief, so the item is not in both
    // inventories at once.
    victim->RemoveItem(item, 0);
    AddItem(item, this, 0);
    const InventoryStat* stat = item->GetInventoryStat();
    if (g_pLocale != nullptr) AddScreenMessage(g_pLocale->GetString(stat != nullptr ? stat->nameHash : 0));
    AILogLine("pickpocket %d %d item %d", static_cast<int>(ID), static_cast<int>(victim->ID), static_cast<int>(item->ID));
    for (int32_t i = 0; i < kGruntItemSlots; ++i) {
        // One free slot is enough to clear the pocket, and so is a missing slot array. After that
        // FindPickpocketVictim passes this soldier over.
        if (victim->Items == nullptr || victim->Items[i] == nullptr) {
            victim->PocketItem = nullptr;
            break;
        }
    }
}

// Meant to be called repeatedly while the soldier plants. The flag bit and PlantStartTime carry
// the progress from one call to the next, and the call that finds the time elapsed does all the
// work.
void CHLOGrunt::UpdatePlantExplosive()
{
    using namespace itemactions;
    const uint32_t now = GameMilliseconds();
    constexpr uint32_t kPlanting = 0x40;
    // 1. The first call only starts the clock.
    if ((UnitStateFlags & kPlanting) == 0) {
        UnitStateFlags |= kPlanting;
        PlantStartTime = now;
        g_localPlayers[0].actionCompleteShown = 0;
        return;
    }
    // 2.
    CHLOInventory* held = CurrentItem;
    const InventoryStat* stat = held != nullptr ? held->GetInventoryStat() : nullptr;
    const float time = ApplyExperienceModifier(3, stat != nullptr ? stat->useTime : 0.0f);
    // An unusable time counts as 0. The comparison is strict: started at 5000 with a time of 3000,
    // the charge is still waiting at 8000 and is planted at 8001.
    if (!(static_cast<float>(PlantStartTime) + (std::isfinite(time) ? time : 0.0f) < static_cast<float>(now))) return;
    // 3.
    FVEC3 at;
    GetPosition(&at);
    // Told before the item is dropped, while the soldier still holds it.
    TellLevel(kEventPlanted, {ID, CHLO::IdOf(held), BitsOf(at.x), BitsOf(at.y), BitsOf(at.z)});
    AILogLine("plant %d item %d", static_cast<int>(ID), static_cast<int>(CHLO::IdOf(held)));
    // 4.
    if (held != nullptr) DropItem(held, this, 0);
    if (Items != nullptr) {
        for (int32_t i = 0; i < kGruntItemSlots; ++i) {
            // The first detonator in slot order is taken in hand, now that the charge has left it.
            // Without one nothing further is selected.
            if (Items[i] != nullptr && Items[i]->Stat != nullptr && Items[i]->Stat->type == STAT_C4_DETONATOR) {
                SelectItem(Items[i], 0);
                break;
            }
        }
    }
    RequestAction(kActionPlanted);
    // 5.
    UnitStateFlags &= ~kPlanting;
    g_localPlayers[0].actionCompleteShown = 1;
}

int CHLOGrunt::CanReload() const
{
    using namespace itemactions;
    if (ReloadableWeapon(this) == nullptr) return 0;
    // An upper body reload needs a state that does not claim the full body, and a rule leading on
    // from the current upper body state; a negative next state means there is none.
    const bool upper = StateRow().FullBody != 1 && UpperBodyStateRules != nullptr &&
                       UpperBodyStateRules->NextState(kUpperReload, UpperBodyState) >= 0;
    return upper || MovementRuleAllows(kActionReload) ? 1 : 0;
}

int CHLOGrunt::StartReload()
{
    using namespace itemactions;
    CHLOWeapon* weapon = ReloadableWeapon(this);
    if (weapon == nullptr) return 0;
    // The upper body is tried first and the full action is requested when that fails. If both
    // refuse, no sound or noise is made and the caller gets 0.
    if (ApplyUpperBodyRule(kUpperReload) == 0 && RequestAction(kActionReload) == 0) return 0;
    PlayReloadSoundAndNoise();
    AILogLine("reload %d", static_cast<int>(ID));
    return 1;
}

// Reloads once the magazine is spent. The rounds carried count whole magazines (a second gun picked
// up adds its own), so a spent magazine may leave the count well above 0.
void CHLOGrunt::UpdateReload()
{
    const CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if (weapon == nullptr) return;
    const int32_t magazine = weapon->RoundsPerMagazine();
    // The test for 0 matters: with an empty magazine size, no shots at all would already count as
    // spent. With 30 to a magazine, 29 shots wait and 30 start the reload.
    if (magazine <= 0 || weapon->shotsFired < static_cast<uint32_t>(magazine) || CanReload() == 0) return;
    StartReload();
}

void CHLOGrunt::DisarmHeldCharge()
{
    CHLOWeapon* weapon = AsWeapon(CurrentItem);
    if (weapon == nullptr || CHLOInventory::WeaponClassOf(weapon) != itemactions::kClassC4) return;
    // The charge's armed word and its timer word.
    weapon->usedFlag = 0;
    // Both words are cleared together, so that no timer value remains on a charge that is no
    // longer armed.
    weapon->clearedWord = 0;
}

int CHLOGrunt::MustLeaveHeadView() const
{
    using namespace itemactions;
    if (IsInState(4) != 0 || IsInState(5) != 0) return 1;
    const bool onFoot = Vehicle == nullptr;
    // Being off the ground counts from a height above 40, so a small step or bump does not end the
    // view. None of this applies in a vehicle.
    if (onFoot && (Speed > 0.0f || Probe.velocity.z > 0.0f ||
                   (Probe.onGround == 0 && Probe.heightAboveGround > kHeadViewHeight)))
        return 1;
    // These states end the view in a vehicle as well as on foot.
    for (const int32_t state : kHeadViewStates)
        if (MovementState == state) return 1;
    if (onFoot) {
        const CLocalPlayer& player = g_localPlayers[0];
        // The stick has a dead zone: a reading of 0.15 leaves the view alone, 0.25 in either
        // direction ends it. The input is that of local player 0, whichever soldier is asked.
        if (player.forward < -kHeadViewAxis || player.forward > kHeadViewAxis || player.strafe < -kHeadViewAxis ||
            player.strafe > kHeadViewAxis)
            return 1;
    }
    return 0;
}
