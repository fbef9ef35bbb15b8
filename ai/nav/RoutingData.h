// The level's navigation data at level start: the quad tree, the route markers and the router,
// read from the ".qtd" and ".rmd" files beside the level's environment file or built from the
// world, and a minimal set for a level without routing. Freed at level shut-down.
#pragma once

#include <cstdint>

class CEnvironment;
class CRouter;
class CTextDisplayFont;
class CWaypointManager;

// 1 when the tree, the markers and the router were all read and made; 0 with nothing left.
int loadInRoutingData(const char* environmentPath);
CRouter* constructRoutingData(CEnvironment& environment);
CRouter* constructNoRoutingData(CEnvironment& environment);
void buildRouteMarkersForGame(CEnvironment& environment);

// The level start's routing step: nothing with keepWorld, else the minimal set for a level
// without routing, the files, or a build; the result goes to the debugger output.
void StartLevelRouting(CEnvironment& environment, int keepWorld);
// Removes the tree, the router and the markers.
void FreeRoutingData();
// Once per in-game frame: the markers' cost decay and sight-test budget.
void UpdateRouteMarkers();
// The route display of a viewport: markers as crosses, links as lines, waypoints labelled.
void DrawRouteMarkers(int32_t viewport);
// A waypoint's label: its mode 0..2 as "P", "C", "S" and its second mode 0..3 as "P", "C", "S",
// "X" ("-" for any other value).
void WaypointModeLabel(int32_t mode, int32_t secondMode, char16_t out[3]);
// Prints every waypoint's label above it in the world; the labels printed.
int DrawWaypointLabels(CTextDisplayFont* text, const CWaypointManager* waypoints);
