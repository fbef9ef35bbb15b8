/*
 * Finds routes over the marker graph with an A* search. Nodes match markers index for index, and a
 * binary heap holds the open ones keyed by cost so far plus estimate. Search checks its budget,
 * seeds the heap, expands nodes until the goal is taken or the heap runs dry, then turns the
 * parent chain round to lead toward the goal. The resulting route lives in the nodes themselves,
 * so a later search may overwrite it.
 */
#include "ai/nav/Router.h"

#include <cfloat>
#include <cmath>

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "Core/ServiceTrace.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/RouteMarker.h"

CRouter* g_pRouter = nullptr;

namespace router {
constexpr uint8_t kOpen = 0x01;
constexpr uint8_t kClosed = 0x02;
constexpr uint8_t kSearchBits = 0x3F;
constexpr float kCostScale = 0.00001f;
}  // namespace router

CRouter::CRouter(uint32_t count) : m_count(count)
{
    MEM_OWNER("CRouter", "CRouter::CRouter");
    m_nodes.reset(new CRouteNode[count > 0 ? count : 1]);
    // One entry per node is enough, because a node that is already open is reordered and not
    // inserted again.
    m_heap.reset(new HeapEntry[count > 0 ? count : 1]);
    for (uint32_t i = 0; i < count; ++i) m_nodes[i].marker = static_cast<uint16_t>(i);
}

CRouter::~CRouter()
{
    MEM_OWNER("CRouter", "CRouter::~CRouter");
    m_nodes.reset();
    m_heap.reset();
}

void CRouter::SetPlayerInstance(int32_t viewport, CEnvInstance* instance)
{
    if (viewport >= 0 && viewport < 5) m_playerInstances[viewport] = instance;
}

void SetRouterPlayerInstance(int32_t viewport, CEnvInstance* instance)
{
    ServiceTrace("CRouter::SetPlayerInstance %d %s", viewport, instance != nullptr ? "instance" : "none");
    if (g_pRouter != nullptr) g_pRouter->SetPlayerInstance(viewport, instance);
}

// Searches share one budget for as long as the game clock shows the same value; a new value starts
// the count afresh.
int CRouter::CanSearch()
{
    const uint32_t now = GameMilliseconds();
    if (now != m_lastTick) {
        m_searches = 0;
        m_lastTick = now;
    }
    return m_searches < m_limit ? 1 : 0;
}

// Serves as both the estimate to the goal and the cost of a step. Only b's cost factor counts, so
// direction matters: 500 units into a marker with factor 1.3 cost 500 * 0.00001 * 1.3 = 0.0065.
float CRouter::H(const CMarkerManager& markers, uint32_t a, uint32_t b) const
{
    const FVEC3 d = Vec3Sub(markers.GetMarkerPosition(a), markers.GetMarkerPosition(b));
    return Vec3Length(d) * router::kCostScale * markers.GetMarker(b)->costFactor;
}

// Resets a node on its first use in the current search, which saves clearing the whole array each
// time. The starting cost of FLT_MAX lets any ordinary cost beat it.
CRouteNode& CRouter::Touch(uint32_t index)
{
    CRouteNode& node = m_nodes[index];
    if (node.stamp != m_stamp) {
        node.stamp = m_stamp;
        node.flags &= static_cast<uint8_t>(~router::kSearchBits);
        node.g = FLT_MAX;
        node.heapIndex = -1;
    }
    return node;
}

void CRouter::SiftUp(uint32_t at)
{
    // The moving entry is held aside while larger parents slide down, then written once. From slot
    // 5 it is compared with slot 2, then slot 0. Each shifted node's heapIndex must follow, or
    // Reorder would change the wrong entry.
    const HeapEntry moving = m_heap[at];
    while (at > 0) {
        const uint32_t up = (at - 1) / 2;
        if (!Before(moving, m_heap[up])) break;
        m_heap[at] = m_heap[up];
        m_nodes[m_heap[at].node].heapIndex = static_cast<int32_t>(at);
        at = up;
    }
    m_heap[at] = moving;
    m_nodes[moving.node].heapIndex = static_cast<int32_t>(at);
}

void CRouter::SiftDown(uint32_t at)
{
    const HeapEntry moving = m_heap[at];
    for (;;) {
        uint32_t child = 2 * at + 1;
        if (child >= m_open) break;
        // Picks whichever child comes first, so the heap order holds for both after the swap; the
        // children of slot 2 are 5 and 6.
        if (child + 1 < m_open && Before(m_heap[child + 1], m_heap[child])) ++child;
        if (!Before(m_heap[child], moving)) break;
        m_heap[at] = m_heap[child];
        m_nodes[m_heap[at].node].heapIndex = static_cast<int32_t>(at);
        at = child;
    }
    m_heap[at] = moving;
    m_nodes[moving.node].heapIndex = static_cast<int32_t>(at);
}

void CRouter::Insert(CRouteNode* node)
{
    node->flags = static_cast<uint8_t>((node->flags | router::kOpen) & ~router::kClosed);
    m_heap[m_open] = HeapEntry{node->g + node->h, ++m_inserts, node->marker};
    SiftUp(m_open++);
}

void CRouter::Reorder(CRouteNode* node)
{
    // Only a fall in g brings a node here, so it can only move up.
    const uint32_t at = static_cast<uint32_t>(node->heapIndex);
    m_heap[at].f = node->g + node->h;
    SiftUp(at);
}

// The heap must not be empty. The last entry fills the gap at the top and sinks to its place.
CRouteNode* CRouter::TakeFirst()
{
    CRouteNode* const first = &m_nodes[m_heap[0].node];
    first->heapIndex = -1;
    if (--m_open > 0) {
        m_heap[0] = m_heap[m_open];
        SiftDown(0);
    }
    return first;
}

int32_t CRouter::Search(uint32_t start, uint32_t goal, int32_t mode, const CMarkerManager* markersIn)
{
    // A refused search leaves the earlier m_result in place, so the status has to be looked at
    // first.
    if (!CanSearch()) {
        m_status = ROUTE_BUSY;
        return m_status;
    }
    // Counted before the indices are checked, so a search with a bad start or goal also uses up
    // budget.
    ++m_searches;
    RecordAIQuery(AIQUERY_ROUTER_SEARCH, FVEC3{}, FVEC3{}, start, goal, mode);
    const CMarkerManager* markersPtr = markersIn != nullptr ? markersIn : g_pMarkerManager;
    // A start or goal outside the table (0xFFFF from an unfinished scan) has no route.
    if (markersPtr == nullptr || start >= m_count || goal >= m_count || start >= markersPtr->GetCount() ||
        goal >= markersPtr->GetCount()) {
        m_result = nullptr;
        m_status = ROUTE_NONE;
        return m_status;
    }
    const CMarkerManager& markers = *markersPtr;
    if (start == goal) {
        m_result = &m_nodes[start];
        // The node may still carry a parent from an earlier search.
        m_result->parent = nullptr;
        m_status = ROUTE_FOUND;
        return m_status;
    }
    if (++m_stamp == 0) {
        // After four thousand million searches the stamps start again from a clean array.
        for (uint32_t i = 0; i < m_count; ++i) m_nodes[i].stamp = 0;
        m_stamp = 1;
    }
    m_open = 0;
    m_inserts = 0;
    // Mode 1 opens the start marker itself. Other modes open the neighbours its passable links
    // lead to, so a route then normally begins one step on.
    if (mode == 1) {
        CRouteNode& s = Touch(start);
        s.g = 0.0f;
        s.h = H(markers, start, goal);
        s.parent = nullptr;
        Insert(&s);
    } else {
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = markers.GetLinkNeighbour(start, slot);
            if (n == kNoMarker || n >= m_count || !Passes(start, slot)) continue;
            CRouteNode& node = Touch(n);
            // A second link to one neighbour seeds it once.
            if ((node.flags & router::kOpen) != 0) continue;
            node.g = H(markers, n, start);
            node.h = H(markers, n, goal);
            node.parent = nullptr;
            Insert(&node);
        }
    }
    CRouteNode* result = nullptr;
    CRouteNode* best = nullptr;
    while (m_open > 0) {
        CRouteNode* const chosen = TakeFirst();
        chosen->flags &= static_cast<uint8_t>(~(router::kOpen | router::kClosed));
        const uint32_t marker = chosen->marker;
        if (marker == goal) {
            result = chosen;
            break;
        }
        // Remembers the expanded node with the lowest estimate to the goal, which becomes the end
        // of a partial route if the goal is never reached.
        if (best == nullptr || chosen->h < best->h) best = chosen;
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = markers.GetLinkNeighbour(marker, slot);
            if (n == kNoMarker || n >= m_count || !Passes(marker, slot)) continue;
            CRouteNode& next = Touch(n);
            const float cost = chosen->g + H(markers, marker, n);
            if (chosen->parent == &next) continue;
            if (!(cost < next.g)) continue;
            if ((next.flags & router::kSearchBits) == 0) {
                next.g = cost;
                next.h = H(markers, n, goal);
                next.parent = chosen;
                Insert(&next);
            } else if ((next.flags & router::kOpen) != 0) {
                next.g = cost;
                next.parent = chosen;
                Reorder(&next);
            } else {
                // A closed node reached more cheaply is opened again. Its h still holds, as it
                // depends only on the node and the goal.
                next.g = cost;
                next.parent = chosen;
                Insert(&next);
            }
        }
        chosen->flags |= router::kClosed;
    }
    // Reaching the goal can leave entries in the heap. Dropping the count is enough, since the
    // next search resets nodes through Touch.
    m_open = 0;
    if (result != nullptr) m_status = ROUTE_FOUND;
    else if (best != nullptr) m_status = ROUTE_PARTIAL, result = best;
    else m_status = ROUTE_NONE;
    m_result = nullptr;
    if (result == nullptr) return m_status;

    // Reverse the chain so that each node names the next toward the goal, leaving out interior
    // nodes that lie on a straight run with both neighbours (equal x or equal z).
    CRouteNode* following = nullptr;  // the node visited just before, nearer the goal
    CRouteNode* keptAfter = nullptr;  // the last node kept, which the next kept node points to
    for (CRouteNode* node = result; node != nullptr;) {
        // Read first, because the link is overwritten below.
        CRouteNode* parent = node->parent;
        bool drop = false;
        if (following != nullptr && parent != nullptr) {
            const FVEC3& a = markers.GetMarkerPosition(following->marker);
            const FVEC3& b = markers.GetMarkerPosition(node->marker);
            const FVEC3& c = markers.GetMarkerPosition(parent->marker);
            // With x equal to 10 throughout and z at 0, 20 and 40, the middle node is dropped.
            // Diagonal runs keep all their nodes, and both ends stay because they lack one of the
            // neighbours.
            drop = (a.x == b.x && b.x == c.x) || (a.z == b.z && b.z == c.z);
        }
        if (!drop) {
            // For a chain G, B, A from the goal back, G gets null, B gets G and A gets B, leaving
            // A as the head.
            node->parent = keptAfter;
            keptAfter = node;
        }
        following = node;
        node = parent;
    }
    m_result = keptAfter;
    return m_status;
}
