// Moves pursuing vehicles that have fallen far behind the player's vehicle, out of sight, to a free
// spot behind it. Shared by the chase levels; each passes its own distances.
#pragma once

#include <cstdint>

struct CatchUpRules {
    int32_t driver;        // the unit whose vehicle is chased
    bool faceFromVehicle;  // the facing test asks the driver's vehicle (else the driver)
    float farther;         // only pursuers farther than this are moved
    float spreadMin;       // the new spot lies this far behind, drawn between min and max
    float spreadMax;
    float clearance;       // a wall nearer than this ahead of the spot drops it
    float separation;      // another listed vehicle nearer than this drops it
};

// One pass over the list (count slots; -1 marks a free slot). Row answers decide everything; ids
// that name nothing fail the rows' tests and are left alone.
void CatchUpPursuers(const int32_t* pursuers, int32_t count, const CatchUpRules& rules);
