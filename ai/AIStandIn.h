// Stand-in for the identity-check behaviour's end as the level scripts ask it (until the
// behaviour issue that builds the check), and for the unit's region update
// (`CHLOUnit::UpdateRegion`, declared in objects/Unit.h) that the soldier's perception step calls
// until the AI's region tracking is built: each call is written to the service trace.
#pragma once

class CHLO;

// A unit's brain ends its identity check: the check-ID behaviour's state word is cleared and the
// idle behaviour restarts the unit's patrol.
void AIBrainEndCheckId(CHLO* unit);
