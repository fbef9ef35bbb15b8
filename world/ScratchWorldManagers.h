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
    CScratchWorldManagers()
        : m_savedWaypoints(g_pWaypointManager),
          m_savedRegions(g_pRegionManager),
          m_savedSwitches(g_pSwitchManager),
          m_savedEmitters(g_pEmitterManager),
          m_savedGuns(g_pAATracerManager) {
        g_pWaypointManager = &waypoints;
        g_pRegionManager = &regions;
        g_pSwitchManager = &switches;
        g_pEmitterManager = &emitters;
        g_pAATracerManager = &guns;
    }
    ~CScratchWorldManagers() {
        g_pWaypointManager = m_savedWaypoints;
        g_pRegionManager = m_savedRegions;
        g_pSwitchManager = m_savedSwitches;
        g_pEmitterManager = m_savedEmitters;
        g_pAATracerManager = m_savedGuns;
    }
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
