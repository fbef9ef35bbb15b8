// Stand-in for the unit's alarm call (`CHLOUnit::ShoutAlarm`, a unit operation the soldiers' own
// issue builds with its per-offence lines) until that is written: the base unit's form only. The
// unit's own alarm call (sound 3 of its bank) at most once per 2000 ms, an alarm noise (flags 2) at
// the target's position and level event 52. The soldier's lines by offence level and its silence
// while strangling are not here; the call is reported pending once per load.
#pragma once

#include <cstdint>

class CHLO;
class CHLOUnit;

// Speech 0xFFFF: the unit's own alarm call. Answers 1 when the unit called out.
int ShoutAlarm(CHLOUnit& unit, CHLO* target, int32_t speech);
// Forgets every unit's last call (a new level).
void ResetShoutAlarms();
