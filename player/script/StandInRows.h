// Stand-in rows: every row of GameFuncs that no issue has built yet is bound to a stand-in of its
// exact prototype. A stand-in traces its call ("script rows" in the service trace, a "standin"
// line in the event log), answers the row's failure value from the row list and reports once per
// run: "script operation Name (row N) is a stand-in". Building a row replaces its stand-in in the
// game's table (player/script/GameFuncs.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/script/LevelContract.h"

// Every row of the table becomes its stand-in.
void FillStandInRows(GameFuncs& table);
// 1 when the table's row is the row's stand-in.
int32_t IsStandInRow(const GameFuncs& table, int32_t row);
// The stand-in rows called so far, in the order of their first call.
const std::vector<int32_t>& StandInRowsCalled();
// "SoundLoadMusicBank (row 2), ..." of the rows called so far; empty when none.
std::string StandInRowsInUse();
// Forgets the calls and reports, so that a test sees each row report again.
void ResetStandInRowReports();
