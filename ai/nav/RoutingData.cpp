#include "ai/nav/RoutingData.h"

#include <cstring>
#include <string>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "world/Environment.h"

namespace routingdata {

void DeleteMarkers()
{
    MEM_OWNER("CMarkerManager", "FreeRoutingData");
    delete g_pMarkerManager;
    g_pMarkerManager = nullptr;
}

void DeleteRouter()
{
    MEM_OWNER("CRouter", "FreeRoutingData");
    delete g_pRouter;
    g_pRouter = nullptr;
}

// Replaces the global router. The count must cover every marker index, since the router allocates
// its search nodes once, at construction.
CRouter* MakeRouter(uint32_t count)
{
    DeleteRouter();
    MEM_OWNER("CRouter", "loadInRoutingData");
    g_pRouter = new CRouter(count);
    return g_pRouter;
}

// Any node marker outside the marker table: the pair does not belong together.
bool MarkersMatch(const CQuadTree& tree, uint32_t markerCount)
{
    for (const QuadNode& node : tree.Nodes()) {
        // Valid indices run from 0 to markerCount - 1: with 4 markers a cell naming 3 passes and
        // one naming 4 fails.
        if (node.marker >= markerCount) return false;
    }
    return true;
}

}  // namespace routingdata

int loadInRoutingData(const char* environmentPath)
{
    char path[256];
    std::snprintf(path, sizeof path, "%s", environmentPath != nullptr ? environmentPath : "");
    std::string reason;
    auto refuse = [&](const std::string& why) {
        RemoveQuadTree(g_pQuadTree);
        routingdata::DeleteMarkers();
        // An empty reason drops the data without a message.
        if (!why.empty()) DebugMessage("navigation files of %s refused: %s; building", environmentPath, why.c_str());
        return 0;
    };
    if (!ChangeExtension(path, sizeof path, ".qtd")) return 0;
    // A missing tree file is no refusal: nothing is reported, and the caller goes on to build.
    if (!FileExists(path)) return 0;
    if (!loadQuadTree(path, &reason)) return refuse(reason);
    if (!ChangeExtension(path, sizeof path, ".rmd")) return refuse("the path is too long");
    routingdata::DeleteMarkers();
    std::unique_ptr<CMarkerManager> markers = loadRouteMarkers(path, &reason);
    if (!markers) return refuse(reason);
    if (!markers->Validate()) return refuse("a marker links to itself or to a marker that does not exist");
    if (!routingdata::MarkersMatch(*g_pQuadTree, markers->GetCount()))
        return refuse("a cell names a marker the marker file does not hold");
    // Ownership passes to the global only after every check; until then a refusal lets the
    // unique_ptr free the loaded markers.
    g_pMarkerManager = markers.release();
    g_pMarkerManager->AddReverseLinks();
    routingdata::MakeRouter(g_pMarkerManager->GetCount());
    return 1;
}

void buildRouteMarkersForGame(CEnvironment& environment)
{
    routingdata::DeleteMarkers();
    const uint32_t count = g_pQuadTree != nullptr ? g_pQuadTree->markerCount : 0;
    MEM_OWNER("CMarkerManager", "buildRouteMarkersForGame");
    g_pMarkerManager = new CMarkerManager(count);
    // Without a tree the manager stays in place with zero markers, so the global is still not
    // null.
    if (g_pQuadTree == nullptr) return;
    g_pQuadTree->CreateLeafMarkers(*g_pMarkerManager);
    g_pQuadTree->AssignNearestMarkers(*g_pMarkerManager);
    g_pMarkerManager->AddReverseLinks();
    g_pMarkerManager->DropToGround(environment);
}

CRouter* constructRoutingData(CEnvironment& environment)
{
    // The tree comes first because the marker build takes its marker count and its leaves from it.
    const uint32_t count = buildQuadTree(environment);
    buildRouteMarkersForGame(environment);
    return routingdata::MakeRouter(count);
}

CRouter* constructNoRoutingData(CEnvironment& environment)
{
    RemoveQuadTree(g_pQuadTree);
    MEM_OWNER("CQuadTree", "constructNoRoutingData");
    auto* tree = new CQuadTree;
    float unit = environment.GetNavigationFactor();
    // Written as a negated test so that a NaN factor, like zero or a negative one, also falls back
    // to the default.
    if (!(unit > 0.0f)) unit = kDefaultUnitSize;
    tree->unitSize = unit;
    const FVEC3& lo = environment.GetWorldMin();
    const FVEC3& hi = environment.GetWorldMax();
    const float hx = (hi.x - lo.x) * 0.5f;
    const float hz = (hi.z - lo.z) * 0.5f;
    QuadNode root;
    root.flags = QTF_WALKABLE | QTF_OWNSMARKER;
    root.marker = 0;
    // The root has a single half size for both axes, so the longer one decides: x from -1000 to
    // 3000 and z from 0 to 1000 give hx 2000 and hz 500, and 2000 is passed on.
    root.half = QuadTreeRootHalf(unit, hx > hz ? hx : hz);
    root.centreX = lo.x + hx;
    root.centreZ = lo.z + hz;
    tree->MutableNodes().push_back(root);
    tree->markerCount = 1;
    tree->nextMarker = 1;
    tree->SetBoundsFromRoot();
    g_pQuadTree = tree;
    routingdata::DeleteMarkers();
    MEM_OWNER("CMarkerManager", "constructNoRoutingData");
    g_pMarkerManager = new CMarkerManager(1);
    // The sole marker sits at the root's centre at height 0; unlike built markers it is not
    // dropped to the ground.
    g_pMarkerManager->SetMarkerPosition(0, FVEC3{root.centreX, 0.0f, root.centreZ});
    return routingdata::MakeRouter(1);
}

void StartLevelRouting(CEnvironment& environment, int keepWorld)
{
    // Keeping the world counts only if all three objects exist; with one missing, the whole set is
    // made again.
    if (keepWorld && g_pQuadTree != nullptr && g_pMarkerManager != nullptr && g_pRouter != nullptr) return;
    if (environment.HasNoRouting()) {
        constructNoRoutingData(environment);
        DebugMessage("routing data: none for this level (one cell, one marker)");
        return;
    }
    const LevelFileName envPath = environment.MakeLevelFileName("env");
    if (loadInRoutingData(envPath.c_str())) {
        DebugMessage("routing data loaded: %u cells, %u markers", static_cast<unsigned>(g_pQuadTree->Nodes().size()),
                     g_pMarkerManager->GetCount());
        return;
    }
    constructRoutingData(environment);
    DebugMessage("routing data built: %u cells, %u blocked, %u markers",
                 static_cast<unsigned>(g_pQuadTree->Nodes().size()), g_pQuadTree->blockedLeaves,
                 g_pMarkerManager->GetCount());
}

void FreeRoutingData()
{
    ServiceTrace("CRouter::Free");
    RemoveQuadTree(g_pQuadTree);
    routingdata::DeleteRouter();
    routingdata::DeleteMarkers();
}

void UpdateRouteMarkers()
{
    if (g_pMarkerManager != nullptr) g_pMarkerManager->Update();
}
