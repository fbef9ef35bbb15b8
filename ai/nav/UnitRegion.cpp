#include "objects/Unit.h"

// The region update of a unit that has moved. Nothing in the game reads a unit's region or its
// last position inside a flagged region yet (the identity checks test the regions against the
// soldier's position themselves), so the update keeps nothing.
void CHLOUnit::UpdateRegion() {}
