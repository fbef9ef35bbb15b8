#include "ai/AIStandIn.h"

#include "Core/ServiceTrace.h"
#include "objects/HLO.h"

void AIBrainEndCheckId(CHLO* unit) { TraceStandInCall("ai", "CAIBrain::EndCheckId %d", CHLO::IdOf(unit)); }
