// Stand-in for the identity-check behaviour's end as the level scripts ask it (until the
// behaviour issue that builds the check): each call is written to the service trace.
#pragma once

class CHLO;

// A unit's brain ends its identity check: the check-ID behaviour's state word is cleared and the
// idle behaviour restarts the unit's patrol.
void AIBrainEndCheckId(CHLO* unit);
