// How the watch and check behaviours judge a soldier: the conduct test (`CHLOGrunt::CheckOffence`,
// the soldier's own conspicuousness update: crawling, kneeling, sneaking, a camera peeking out, a
// raised weapon other than the fist, or the level's answer 1 to event 78), the judgement of a
// suspect by an observer (`CHLOUnit::JudgeTarget`, the soldier's conspicuousness check: a
// friendly-looking soldier who pushed a door open by hand less than 2000 ms ago gives cause), and
// the identity check's region test (`CHLOGrunt::CheckIdRegions`). His papers-shown word is read
// through objects/SoldierPapers.
#pragma once

#include <cstdint>

class CHLO;
class CHLOUnit;
struct _REGION;

// 1 when the soldier's conduct gives cause; raises its offence level on the way.
int CheckOffence(CHLO* soldier);
// 1 when the suspect gives the observer cause: cause at offence level 1 for a soldier the
// observer takes for a friend who pushed a door open by hand less than 2000 ms ago, else the
// offence test.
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

