/*
 * Keeps three words per soldier in a table keyed by the soldier's ID. Reads look an entry up
 * without creating it and answer 0 when there is none; writes check the object's type first and
 * create the entry on demand. ResetSoldierSenses must run before IDs are used again, or a new
 * soldier would inherit the old words.
 */
#include "objects/SoldierSensesStandIn.h"

#include <unordered_map>

#include "objects/HLO.h"
#include "objects/HLOFactory.h"

namespace soldiersenses {

struct Words {
    int32_t searchCursor = 0;
    int32_t offence = 0;
    uint32_t doorTime = 0;
};

// By soldier identifier: identifiers are unique within a level, and the table empties with it.
std::unordered_map<int32_t, Words> s_words;


Words* Find(const CHLO* soldier)
{
    if (soldier == nullptr) return nullptr;
    auto it = s_words.find(soldier->ID);
    return it != s_words.end() ? &it->second : nullptr;
}

// A first use adds an entry of zeros. Null comes back only for a null soldier, so callers that
// passed IsSoldier can dereference at once.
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
    // The level only rises: with 3 stored, a call with 2 leaves 3.
    if (level > w->offence) w->offence = level;
}

uint32_t GetDoorOperatedTime(const CHLO* soldier)
{
    const soldiersenses::Words* w = soldiersenses::Find(soldier);
    return w != nullptr ? w->doorTime : 0;
}

void NoteDoorOperated(CHLO* soldier, uint32_t time)
{
    if (soldiersenses::IsSoldier(soldier)) soldiersenses::Make(soldier)->doorTime = time;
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
