// The world's per-level managers made for a tool or a test run that has no game systems: the
// waypoint, region, switch, emitter and gun managers, installed as the globals while the object
// lives and the previous globals put back after.
#pragma once

#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/RegionManager.h"
#include "world/SwitchManager.h"
#include "world/WaypointManager.h"

class CScratchWorldManagers {
public:
    CScratchWorldManagers();
    ~CScratchWorldManagers();
    CScratchWorldManagers(const CScratchWorldManagers&) = delete;
    CScratchWorldManagers& operator=(const CScratchWorldManagers&) = delete;

    CWaypointManager waypoints;
    CRegionManager regions;
    CSwitchManager switches;
    CEmitterManager emitters;
    CAATracerManager guns;

private:
    CWaypointManager* m_savedWaypoints;
    CRegionManager* m_savedRegions;
    CSwitchManager* m_savedSwitches;
    CEmitterManager* m_savedEmitters;
    CAATracerManager* m_savedGuns;
};
