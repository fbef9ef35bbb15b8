// The router: an A* search over the route markers, rationed to three searches per millisecond of
// the game clock. An unreachable goal still gives the partial path that ends at the expanded
// marker nearest the goal. The open set takes out the node of the smallest g + h, the one put in
// last among equals (as an unsorted list scanned from its head would); it is a binary heap, so a
// search costs its reached nodes' logarithm rather than the open set's length at every step. The
// node array and the heap are preallocated, so a search allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

class CMarkerManager;
class CEnvInstance;

// Router answers.
constexpr int32_t ROUTE_FOUND = 0;
constexpr int32_t ROUTE_PARTIAL = 1;
constexpr int32_t ROUTE_BUSY = 2;
constexpr int32_t ROUTE_NONE = 3;

// Whether a link (marker, slot 0..4) may be used: 1 yes.
using RouteLinkFilter = int32_t (*)(int32_t marker, int32_t slot);

struct CRouteNode {
    uint16_t marker = 0;
    uint8_t flags = 0;
    float g = 0.0f;
    float h = 0.0f;
    CRouteNode* parent = nullptr;
    // Its place in the open set's heap while open (the heap holds its order keys).
    int32_t heapIndex = -1;
    // The search that last touched the node: an older stamp reads as untouched (g unreached,
    // search bits clear), so a search resets only the nodes it reaches.
    uint32_t stamp = 0;
};

class CRouter {
public:
    explicit CRouter(uint32_t count);
    ~CRouter();
    CRouter(const CRouter&) = delete;
    CRouter& operator=(const CRouter&) = delete;

    void SetLinkFilter(RouteLinkFilter filter) { m_filter = filter; }
    RouteLinkFilter GetLinkFilter() const { return m_filter; }
    int CanSearch();
    // Over the marker manager given (the level's when null).
    int32_t Search(uint32_t start, uint32_t goal, int32_t mode, const CMarkerManager* markers = nullptr);
    const CRouteNode* GetPath() const { return m_result; }
    int32_t GetStatus() const { return m_status; }
    uint32_t GetNodeCount() const { return m_count; }
    uint32_t GetSearchesThisTick() const { return m_searches; }
    // Lets the next search run whatever this tick has spent (a replay that times searches alone).
    void ResetSearchBudget() { m_searches = 0; }

    // The player's instance per viewport; stored for the viewport step, not read by the search.
    void SetPlayerInstance(int32_t viewport, CEnvInstance* instance);

private:
    float H(const CMarkerManager& markers, uint32_t a, uint32_t b) const;
    bool Passes(uint32_t marker, int slot) const { return m_filter == nullptr || m_filter(static_cast<int32_t>(marker), slot) == 1; }
    // The node as this search sees it: reset on its first touch.
    CRouteNode& Touch(uint32_t index);
    // Into the open set (a new insert), or re-placed after its sum fell while it stayed open.
    void Insert(CRouteNode* node);
    void Reorder(CRouteNode* node);
    CRouteNode* TakeFirst();
    // A heap entry carries its node's order keys, so that sifting reads only the heap: g + h as
    // last set, and when the node last went into the set (a later insert wins among equal sums).
    struct HeapEntry {
        float f;
        uint32_t inserted;
        uint32_t node;
    };
    static bool Before(const HeapEntry& a, const HeapEntry& b) {
        return a.f < b.f || (a.f == b.f && a.inserted > b.inserted);
    }
    void SiftUp(uint32_t at);
    void SiftDown(uint32_t at);

    std::unique_ptr<CRouteNode[]> m_nodes;
    // The open set: a binary heap of the open nodes in the order above.
    std::unique_ptr<HeapEntry[]> m_heap;
    uint32_t m_open = 0;
    uint32_t m_stamp = 0;
    uint32_t m_inserts = 0;
    int32_t m_status = 0;
    CRouteNode* m_result = nullptr;
    uint32_t m_count = 0;
    uint32_t m_lastTick = 0xFFFFFFFFu;
    uint32_t m_searches = 0;
    uint32_t m_limit = 3;
    RouteLinkFilter m_filter = nullptr;
    CEnvInstance* m_playerInstances[5] = {};
};

extern CRouter* g_pRouter;

// The shell's viewport step hands the router the viewport's player instance.
void SetRouterPlayerInstance(int32_t viewport, CEnvInstance* instance);
