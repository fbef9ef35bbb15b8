/*
 * Answers questions about a soldier for the guards' behaviours: whether his conduct gives cause,
 * and how he stands towards the restricted regions he is in. The conduct tests pass straight to
 * the soldier's own rules and give 0 for an object that is no soldier. The region tests read a
 * region's script words, and a null region reads as 0.
 */
#include "ai/brain/SoldierJudgement.h"

#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/SoldierPapers.h"
#include "objects/Unit.h"
#include "world/RegionManager.h"

namespace soldierjudgement {

constexpr int32_t kRegionRestrictionWord = 0;
constexpr int32_t kRegionItemCheckWord = 2;

}  // namespace soldierjudgement

// The conduct test and the judgement are the soldier's own conspicuousness rules, so that a
// watching guard and the soldier's perception raise the same offence level.
int CheckOffence(CHLO* soldier)
{
    CHLOGrunt* grunt = AsGrunt(soldier);
    return grunt != nullptr ? grunt->UpdateConspicuousness() : 0;
}

int JudgeTarget(CHLO* suspect, const CHLOUnit& observer)
{
    CHLOGrunt* grunt = AsGrunt(suspect);
    return grunt != nullptr ? grunt->CheckConspicuousness(&observer) : 0;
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
        // A restriction of 0 or less drops a region even when its item check is set. A null region
        // reads as 0 and so is dropped before the point test.
        if (!listed || RegionRestriction(region) <= 0 || IsPointInRegion(region, p) == 0) continue;
        if (found != nullptr) *found = region;
        if (RegionItemCheck(region) != 0) {
            const bool shown = GetPapersShown(soldier) == kPapersShown && accepts != nullptr && accepts(checker, GetShownItem(soldier)) != 0;
            if (!shown) return 3;
        }
        // A later region overwrites the answer of an earlier one, in the manager's order and not
        // the list's. For uniform class 1, restriction 2 gives 1 and restriction 1 gives 2.
        answer = RegionRestriction(region) > CHLOGrunt::GetUniformClass(soldier) ? 1 : 2;
    }
    return answer;
}

