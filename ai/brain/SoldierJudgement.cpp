#include "ai/brain/SoldierJudgement.h"

#include "Core/Clock.h"
#include "Core/ServiceTrace.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/SoldierPapers.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/RegionManager.h"

namespace soldierjudgement {

constexpr int32_t kRegionRestrictionWord = 0;
constexpr int32_t kRegionItemCheckWord = 2;
constexpr uint32_t kDoorCauseMs = 2000;
constexpr int32_t kCrawlOffence = 3;
constexpr int32_t kKneelOffence = 4;
constexpr int32_t kCloseActionOffence = 5;
constexpr int32_t kPeekOffence = 5;

bool IsSoldier(const CHLO* object) { return object != nullptr && object->Type == HLOT_SOLDIER; }

// The offence level is the soldier's conspicuousness: raising it marks it for the next shout.
void RaiseOffence(CHLO* soldier, int32_t level)
{
    if (CHLOGrunt* grunt = AsGrunt(soldier)) grunt->RaiseConspicuousness(level);
}

// The camera of a local player who controls the soldier peeks up, left or right.
bool PeeksOut(const CHLO* soldier)
{
    for (const CLocalPlayer& player : g_localPlayers) {
        if (player.controlledUnit != soldier || player.camera == nullptr) continue;
        const int32_t peek = player.camera->peekState;
        if (peek == PEEK_UP || peek == PEEK_LEFT || peek == PEEK_RIGHT) return true;
    }
    return false;
}

// A door the soldier pushes open by hand stamps his conspicuous time (0: none yet).
uint32_t DoorUseTime(const CHLO* soldier)
{
    const CHLOGrunt* grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->ConspicuousTime : 0;
}

}  // namespace soldierjudgement

int CheckOffence(CHLO* soldier)
{
    using namespace soldierjudgement;
    if (!IsSoldier(soldier) || !soldier->IsUnit()) return 0;
    const CHLOUnit& unit = *static_cast<const CHLOUnit*>(soldier);
    const CHLOGrunt* grunt = AsGrunt(soldier);
    if (unit.MoveMode == MOVE_CRAWL) {
        RaiseOffence(soldier, kCrawlOffence);
        return 1;
    }
    if (unit.MoveMode == MOVE_KNEEL) {
        RaiseOffence(soldier, kKneelOffence);
        return 1;
    }
    // A close action under way: a strangle held or broken off.
    if (grunt != nullptr && grunt->IsStrangling() != 0) {
        RaiseOffence(soldier, kCloseActionOffence);
        return 1;
    }
    if (PeeksOut(soldier)) {
        RaiseOffence(soldier, kPeekOffence);
        return 1;
    }
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(AsInventory(unit.GetCurrentItem()));
    if (weaponClass >= 0 && weaponClass != WEAPON_FIST) return 1;
    if (AskLevel(EvOffenceQuery::code, {soldier->ID}) == 1) {
        RaiseOffence(soldier, 1);
        return 1;
    }
    return 0;
}

int JudgeTarget(CHLO* suspect, const CHLOUnit& observer)
{
    using namespace soldierjudgement;
    if (suspect == nullptr) return 0;
    const bool friendly = !suspect->IsUnit() || CHLOUnit::IsFriendlyTo(static_cast<const CHLOUnit*>(suspect), &observer) != 0;
    if (!friendly) {
        const uint32_t door = DoorUseTime(suspect);
        if (door != 0 && GameMilliseconds() - door < kDoorCauseMs) {
            RaiseOffence(suspect, 1);
            return 1;
        }
    }
    return CheckOffence(suspect);
}

int32_t RegionRestriction(const _REGION* region)
{
    return region != nullptr ? static_cast<int32_t>(region->scriptWords[soldierjudgement::kRegionRestrictionWord]) : 0;
}

int32_t RegionItemCheck(const _REGION* region)
{
    return region != nullptr ? static_cast<int32_t>(region->scriptWords[soldierjudgement::kRegionItemCheckWord]) : 0;
}

int32_t CheckIdRegions(CHLO* soldier, const void* checker, PapersTest accepts, const _REGION* const* regions, int32_t count,
                       const _REGION** found)
{
    if (found != nullptr) *found = nullptr;
    if (soldier == nullptr || regions == nullptr || count <= 0 || g_pRegionManager == nullptr) return 0;
    FVEC3 p;
    soldier->GetPosition(&p);
    int32_t answer = 0;
    for (int32_t i = 0; i < g_pRegionManager->GetCount(); ++i) {
        const _REGION* region = g_pRegionManager->GetRegion(i);
        bool listed = false;
        for (int32_t k = 0; k < count && !listed; ++k) listed = regions[k] == region;
        if (!listed || RegionRestriction(region) <= 0 || IsPointInRegion(region, p) == 0) continue;
        if (found != nullptr) *found = region;
        if (RegionItemCheck(region) != 0) {
            const bool shown = GetPapersShown(soldier) == kPapersShown && accepts != nullptr && accepts(checker, GetShownItem(soldier)) != 0;
            if (!shown) return 3;
        }
        answer = RegionRestriction(region) > CHLOGrunt::GetUniformClass(soldier) ? 1 : 2;
    }
    return answer;
}

