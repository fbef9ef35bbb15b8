// The harness's check of a level's needs list: every id and name the level handed a row during
// a harness run, by the row's argument kind, must be listed in levels/<Name>/needs.txt, so that the
// data made from the list holds everything the script can ask for. A level's tests adopt it with
// one line in their fixture's destructor:
//
//     ~Level01() { ExpectNeedsListed(*this); }
#pragma once

#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"

// Adds a test failure for each id the harness's level was handed that its list lacks (and for a
// list that does not read cleanly).
void ExpectNeedsListed(CLevelHarness& harness);

// The same check as messages ("row UnitRequestAction: unit 239"), for the check's own tests.
std::vector<std::string> UnlistedNeeds(CLevelHarness& harness, const std::string& needsPath);
