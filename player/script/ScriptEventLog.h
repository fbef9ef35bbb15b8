// The event log's lines for the script rows: "<frame> script <row> <arguments> -> <answer>" for the
// rows that tell a level's story (music, the mission's end and objectives, cut-scenes, speech and
// speech queues, messages and hints, the player's unit, vehicles' sounds muted, objects switched
// on and off (when that changes them), units killed, routed or put at a waypoint), and "<frame>
// missing <row> <kind> <id>" the first time in a run that a row is handed an id that names nothing
// of its kind (ids below 0 are the levels' "none"). Only while the log is being written; per-frame
// queries stay out, but for the few whose answer steers a level (whether a soldier is engaged),
// which are written when their answer for the same arguments changes.
#pragma once

#include <cstdint>

#include "player/script/GameFuncRows.h"

// Points every row of the table but the variadic ones at a body that writes these lines around
// the row's own body in `bodies` (which must outlive the table).
void WrapRowsForEventLog(GameFuncs& table, const GameFuncs& bodies);
// The bodies behind a wrapped table, or the table itself.
const GameFuncs& RowBodies(const GameFuncs& table);

// Whether the row's calls are written as script lines.
bool IsStoryRow(int32_t row);
// 1 when the id names something of its kind in the running level, 0 when it names nothing, -1
// when nothing of the game can tell yet.
int32_t ScriptIdKnown(RowArgKind kind, int32_t id);
// Forgets which missing ids and which answers were written (tests).
void ResetMissingIdReports();
