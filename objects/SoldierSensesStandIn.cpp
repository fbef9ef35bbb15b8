#include "objects/SoldierSensesStandIn.h"

#include <unordered_map>

#include "Core/Clock.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/Unit.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "world/RegionManager.h"

namespace soldiersenses {

struct Words {
    int32_t papers = 0;
    int32_t shownItem = -1;
    int32_t searchCursor = 0;
    int32_t offence = 0;
    uint32_t doorTime = 0;
};

// By soldier identifier: identifiers are unique within a level, and the table empties with it.
std::unordered_map<int32_t, Words> s_words;

constexpr int32_t kRegionRestrictionWord = 0;
constexpr int32_t kRegionItemCheckWord = 2;
constexpr uint32_t kDoorCauseMs = 2000;
constexpr int32_t kCrawlOffence = 3;
constexpr int32_t kKneelOffence = 4;

Words* Find(const CHLO* soldier)
{
    if (soldier == nullptr) return nullptr;
    auto it = s_words.find(soldier->ID);
    return it != s_words.end() ? &it->second : nullptr;
}

Words* Make(const CHLO* soldier) { return soldier != nullptr ? &s_words[soldier->ID] : nullptr; }

bool IsSoldier(const CHLO* object) { return object != nullptr && object->Type == HLOT_SOLDIER; }

}  // namespace soldiersenses

int32_t GetOffenceLevel(const CHLO* soldier)
{
    const soldiersenses::Words* w = soldiersenses::Find(soldier);
    return w != nullptr ? w->offence : 0;
}

void RaiseOffenceLevel(CHLO* soldier, int32_t level)
{
    if (!soldiersenses::IsSoldier(soldier)) return;
    soldiersenses::Words* w = soldiersenses::Make(soldier);
    if (level > w->offence) w->offence = level;
}

void NoteDoorOperated(CHLO* soldier, uint32_t time)
{
    if (soldiersenses::IsSoldier(soldier)) soldiersenses::Make(soldier)->doorTime = time;
}

int CheckOffence(CHLO* soldier)
{
    using namespace soldiersenses;
    if (!IsSoldier(soldier) || !soldier->IsUnit()) return 0;
    ReportPendingOperation("CHLOGrunt::CheckOffence close actions and the camera's peek", "soldier senses");
    const CHLOUnit& unit = *static_cast<const CHLOUnit*>(soldier);
    if (unit.MoveMode == MOVE_CRAWL) {
        RaiseOffenceLevel(soldier, kCrawlOffence);
        return 1;
    }
    if (unit.MoveMode == MOVE_KNEEL) {
        RaiseOffenceLevel(soldier, kKneelOffence);
        return 1;
    }
    const int32_t weaponClass = CHLOInventory::WeaponClassOf(AsInventory(unit.GetCurrentItem()));
    if (weaponClass >= 0 && weaponClass != WEAPON_FIST) return 1;
    if (AskLevel(EvOffenceQuery::code, {soldier->ID}) == 1) {
        RaiseOffenceLevel(soldier, 1);
        return 1;
    }
    return 0;
}

int JudgeTarget(CHLO* suspect, const CHLOUnit& observer)
{
    using namespace soldiersenses;
    if (suspect == nullptr) return 0;
    const bool friendly = !suspect->IsUnit() || CHLOUnit::IsFriendlyTo(static_cast<const CHLOUnit*>(suspect), &observer) != 0;
    if (!friendly) {
        const Words* w = Find(suspect);
        if (w != nullptr && w->doorTime != 0 && GameMilliseconds() - w->doorTime < kDoorCauseMs) {
            RaiseOffenceLevel(suspect, 1);
            return 1;
        }
    }
    return CheckOffence(suspect);
}

int32_t RegionRestriction(const _REGION* region)
{
    return region != nullptr ? static_cast<int32_t>(region->scriptWords[soldiersenses::kRegionRestrictionWord]) : 0;
}

int32_t RegionItemCheck(const _REGION* region)
{
    return region != nullptr ? static_cast<int32_t>(region->scriptWords[soldiersenses::kRegionItemCheckWord]) : 0;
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

int32_t GetPapersShown(const CHLO* soldier)
{
    const soldiersenses::Words* w = soldiersenses::Find(soldier);
    return w != nullptr ? w->papers : 0;
}

void SetPapersShown(CHLO* soldier, int32_t word)
{
    if (soldiersenses::IsSoldier(soldier)) soldiersenses::Make(soldier)->papers = word;
}

CHLO* GetShownItem(const CHLO* soldier)
{
    const soldiersenses::Words* w = soldiersenses::Find(soldier);
    if (w == nullptr || w->shownItem < 0 || g_pHLOManager == nullptr) return nullptr;
    return g_pHLOManager->GetHLO(w->shownItem);
}

void ShowPapers(CHLO* soldier, CHLO* item)
{
    if (!soldiersenses::IsSoldier(soldier) || item == nullptr) return;
    soldiersenses::Words* w = soldiersenses::Make(soldier);
    w->papers = kPapersShown;
    w->shownItem = item->ID;
}

int32_t GetItemSearchCursor(const CHLO* soldier)
{
    const soldiersenses::Words* w = soldiersenses::Find(soldier);
    return w != nullptr ? w->searchCursor : 0;
}

void SetItemSearchCursor(CHLO* soldier, int32_t slot)
{
    if (soldiersenses::IsSoldier(soldier)) soldiersenses::Make(soldier)->searchCursor = slot;
}

void ResetSoldierSenses() { soldiersenses::s_words.clear(); }
