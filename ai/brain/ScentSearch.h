// The hunt for a scent over the trace-mark table: a pass over the table, a batch of entries per
// call, that keeps the nearest mark a unit can see and may follow (footprints and blood of units
// hostile to it, the disguised player's left out), and the walk along a trail of marks from one
// to the next. The search behaviour hunts with it, and so does a guard dog on alert without a
// target.
#pragma once

#include <cstdint>

class CHLOUnit;
struct TraceMark;

namespace scent {

constexpr int32_t kNoMark = 1024;
constexpr int32_t kBatch = 50;

// A pass over the table: the next entry to look at and the best mark so far. A cursor at 0 or
// below starts a new pass.
struct Pass {
    int32_t cursor = 0;
    int32_t best = kNoMark;
};

// A trail being followed: the mark to go to next, by index and the generation it had when taken,
// and the steps taken (a trail is never walked more than the table's size).
struct Trail {
    int32_t mark = -1;
    uint32_t generation = 0;
    int32_t steps = 0;
};

// Whether the unit would take the mark: a footprint or blood mark of a maker hostile to it, not
// the player's soldier in a uniform of class above 2, seen from the unit's head. Its squared
// distance from the head when it would.
bool IsCandidate(const CHLOUnit& unit, int32_t index, float* distanceSq);
// -1 while the pass goes on; at its end the nearest candidate's index, or kNoMark, and the pass
// starts again.
int32_t FindScentMark(const CHLOUnit& unit, Pass& pass);

// Takes the mark at index as the trail's next; false when there is no such mark.
bool StartTrail(Trail& trail, int32_t index);
// The trail's next mark while it still is the mark taken (not freed or laid anew since), else
// null.
const TraceMark* CurrentMark(const Trail& trail);
// Moves the trail on to the mark's successor; false at the trail's end (the trail is left empty).
bool Advance(Trail& trail);

// A unit's hunt along scents: the pass that finds a trail, the trail followed, and the mark where
// the last trail ended (a pass that finds that same mark again has nothing new to follow).
struct Hunt {
    Pass pass;
    Trail trail;
    Trail ended;
};

// One step of the hunt, for a unit free to move: without a trail a part of the pass, and at its
// end the nearest mark taken and walked to; on a trail, once the unit has got to the mark (or its
// walk is over) on to the next mark. A mark freed or laid anew since it was taken ends the trail.
// 1 while the unit follows a trail.
int HuntStep(CHLOUnit& unit, Hunt& hunt);
// Gives up the trail (a target takes over, or the unit may not hunt now).
void DropTrail(CHLOUnit& unit, Hunt& hunt);

}  // namespace scent
