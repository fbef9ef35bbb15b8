// The harness's check of a level's needs list: every id and name the level handed a row during
// a harness run, by the row's argument kind, must be listed in levels/<Name>/needs.txt, so that the
// data made from the list holds everything the script can ask for. A level's tests adopt it with
// one line in their fixture's destructor:
//
//     ~Level01() { ExpectNeedsListed(*this); }
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"
#include "tools/owlevel/LeastWorld.h"

// Adds a test failure for each id the harness's level was handed that its list lacks (and for a
// list that does not read cleanly).
void ExpectNeedsListed(CLevelHarness& harness);

// The same check as messages ("row UnitRequestAction: unit 239"), for the check's own tests.
std::vector<std::string> UnlistedNeeds(CLevelHarness& harness, const std::string& needsPath);

// A shipped level's least-world layout (data/levels/<Name>/layout.txt) read against its needs list,
// both from the source folder; a missing file or a layout error fails the calling test.
leastworld::Layout ShippedLayout(const std::string& level);

// The layout's entry placed for a waypoint (or spawn point) or for another kind's id; null when the
// entry is parked in the store.
const leastworld::Placed* FindPlaced(const leastworld::Layout& layout, bool waypoint, int64_t id);
