// Stand-in for the bird flocks (the flock records, putBoidsIntoRegion, findBoidBox and
// startleBoidBox) until the flocks are built: a flock here is only its record, kept in one list
// with the newest first; no birds are made and a startle is only recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"

class CBoidBox {
public:
    int32_t State = 1;
    int32_t RegionId = -1;
    uint32_t BoidCount = 0;
    CBoidBox* Next = nullptr;
};

// Makes a flock of at least 10 birds in the region, put at the head of the list.
CBoidBox* putBoidsIntoRegion(int regionId, unsigned count);
// The first flock in the list put in that region, or null.
CBoidBox* findBoidBox(int regionId);
CBoidBox* getBoidBoxList();
// Launches the flock from the point; its state becomes 1.
void startleBoidBox(CBoidBox* box, const FVEC3* point);
// Frees every flock (the level's shut-down).
void boidManagerShutDown();

// What the stand-in was asked: the startles, in order.
struct BoidStartle {
    const CBoidBox* box;
    FVEC3 point;
};
extern std::vector<BoidStartle> g_boidStartles;
