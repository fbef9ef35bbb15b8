// The waypoint section at the version the first byte picks (the second picks a restart), then
// a queue followed along the route.
#include "FuzzSupport.h"

#include "world/WaypointManager.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int version = input.Byte() % 100;
    const int keep = input.Byte() & 1;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    CWaypointManager waypoints;
    const char* cursor = text.c_str();
    waypoints.Read(&cursor, text.c_str() + text.size(), version, 0);
    cursor = text.c_str();
    waypoints.Read(&cursor, text.c_str() + text.size(), version, keep);
    _WAYPOINTQUEUE queue;
    waypoints.InitWaypointQueue(0, queue);
    FVEC3 at;
    for (int i = 0; i < 8; ++i) {
        waypoints.FollowWaypointQueue(queue, at);
        waypoints.AdvanceWaypointQueue(queue);
    }
    for (int32_t i = -1; i <= waypoints.GetCount(); ++i) waypoints.GetNextWaypoint(i);
    return 0;
}
