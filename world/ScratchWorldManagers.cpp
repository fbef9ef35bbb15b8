/*
 * Copies five global manager pointers, then points the globals at this object's own members. The
 * copies are made in the initialiser list, before the body overwrites the globals.
 */
#include "world/ScratchWorldManagers.h"

CScratchWorldManagers::CScratchWorldManagers()
    : m_savedWaypoints(g_pWaypointManager),
      m_savedRegions(g_pRegionManager),
      m_savedSwitches(g_pSwitchManager),
      m_savedEmitters(g_pEmitterManager),
      m_savedGuns(g_pAATracerManager)
{
    g_pWaypointManager = &waypoints;
    g_pRegionManager = &regions;
    g_pSwitchManager = &switches;
    g_pEmitterManager = &emitters;
    g_pAATracerManager = &guns;
}

// Objects whose lives overlap must end in reverse order of creation, or a global is left pointing
// into a destroyed one.
CScratchWorldManagers::~CScratchWorldManagers()
{
    g_pWaypointManager = m_savedWaypoints;
    g_pRegionManager = m_savedRegions;
    g_pSwitchManager = m_savedSwitches;
    g_pEmitterManager = m_savedEmitters;
    g_pAATracerManager = m_savedGuns;
}
