/*
 * Keeps flock records in a singly linked list that owns them, and logs each startle with a pointer
 * to its record and a copy of the point.
 */
#include "objects/BoidsStandIn.h"

#include <algorithm>

#include "Core/ServiceTrace.h"

std::vector<BoidStartle> g_boidStartles;

namespace boidsstandin {
CBoidBox* g_list = nullptr;
}

CBoidBox* putBoidsIntoRegion(int regionId, unsigned count) {
    auto* box = new CBoidBox;
    box->RegionId = regionId;
    // A count of 3 is stored as 10, while 25 stays 25.
    box->BoidCount = std::max(count, 10u);
    box->Next = boidsstandin::g_list;
    boidsstandin::g_list = box;
    TraceStandInCall("objects", "putBoidsIntoRegion %d %u", regionId, count);
    return box;
}

CBoidBox* findBoidBox(int regionId) {
    for (CBoidBox* box = boidsstandin::g_list; box != nullptr; box = box->Next)
        if (box->RegionId == regionId) return box;
    return nullptr;
}

CBoidBox* getBoidBoxList() { return boidsstandin::g_list; }

void startleBoidBox(CBoidBox* box, const FVEC3* point) {
    if (box == nullptr || point == nullptr) return;
    g_boidStartles.push_back({box, *point});
    box->State = 1;
    TraceStandInCall("objects", "startleBoidBox %d", box->RegionId);
}

void boidManagerShutDown() {
    while (CBoidBox* box = boidsstandin::g_list) {
        boidsstandin::g_list = box->Next;
        delete box;
    }
    // The startles point at the flocks just deleted, so they must go in the same call.
    g_boidStartles.clear();
}
