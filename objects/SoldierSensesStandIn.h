// Stand-in for the soldier senses that the watch and check behaviours read, until the soldier
// issue that builds them: the offence test (`CHLOGrunt::CheckOffence`), the judgement of a suspect
// (`CHLOUnit::JudgeTarget`), the region check of an identity check (`CHLOGrunt::CheckIdRegions`),
// the papers-shown word with the item shown, and the item-search cursor. The words live in a
// table by soldier here instead of on the soldier record; the offence level a test raises is
// kept beside them. The rules are the soldier's own as far as this build knows them: the
// camera's peek and a soldier's close actions are not seen yet (reported pending once).
#pragma once

#include <cstdint>

class CHLO;
class CHLOUnit;
struct _REGION;

// Papers-shown words: 0 none, 1 asked, 2 shown.
constexpr int32_t kPapersAsked = 1;
constexpr int32_t kPapersShown = 2;

// 1 when the soldier's conduct gives cause (crawling, kneeling, a drawn weapon other than the
// fist, or the level's answer 1 to event 78); raises its offence level on the way.
int CheckOffence(CHLO* soldier);
// 1 when the suspect gives the observer cause: the offence test, and for a known enemy that
// operated a door less than 2000 ms ago, cause at offence level 1.
int JudgeTarget(CHLO* suspect, const CHLOUnit& observer);
// The identity check's region test of a soldier against the listed regions: 0 none, 1 a region
// whose restriction exceeds the soldier's clearance, 2 one it does not, 3 an item-check region
// without accepted papers. `accepts` answers whether a shown item counts as papers.
using PapersTest = int (*)(const void* checker, const CHLO* item);
int32_t CheckIdRegions(CHLO* soldier, const void* checker, PapersTest accepts, const _REGION* const* regions, int32_t count,
                       const _REGION** found);
// A region's restriction level and item-check flag (its script words 0 and 2).
int32_t RegionRestriction(const _REGION* region);
int32_t RegionItemCheck(const _REGION* region);

int32_t GetPapersShown(const CHLO* soldier);
void SetPapersShown(CHLO* soldier, int32_t word);
// The item shown with the papers (null for none).
CHLO* GetShownItem(const CHLO* soldier);
// The soldier shows an item: the word becomes 2 (a null item shows nothing and leaves the word).
void ShowPapers(CHLO* soldier, CHLO* item);
int32_t GetItemSearchCursor(const CHLO* soldier);
void SetItemSearchCursor(CHLO* soldier, int32_t slot);
// The highest offence level raised on the soldier since the last reset.
int32_t GetOffenceLevel(const CHLO* soldier);
void RaiseOffenceLevel(CHLO* soldier, int32_t level);
// The last time the soldier operated a door (0: never), as the door step records it.
void NoteDoorOperated(CHLO* soldier, uint32_t time);
// A new level forgets every soldier's words.
void ResetSoldierSenses();
