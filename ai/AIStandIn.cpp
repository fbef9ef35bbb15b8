#include "ai/AIStandIn.h"

#include "Core/ServiceTrace.h"
#include "objects/HLO.h"
#include "objects/Unit.h"

void AIBrainEndCheckId(CHLO* unit) { TraceStandInCall("ai", "CAIBrain::EndCheckId %d", CHLO::IdOf(unit)); }

// The region update of a unit that has moved (the region under it and its last position inside a
// flagged region) belongs to the AI's region tracking, which is not built yet.
void CHLOUnit::UpdateRegion() { TraceStandInCall("ai", "CHLOUnit::UpdateRegion unit %d", ID); }
