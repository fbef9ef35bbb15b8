// Unit-target rows that are built: the detection monitor's script flag, which the movie events
// read.
#include "player/script/ScriptRows.h"

#include "player/GameScriptOperations.h"

void script::DetectionMonitorSetFlag() { g_scriptGameWords.detectionMonitor = 1; }
void script::DetectionMonitorClearFlag() { g_scriptGameWords.detectionMonitor = 0; }
