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
    for (uint32_t i = 0; i < count; ++i) m_nodes[i].marker = static_cast<uint16_t>(i);
}

CRouter::~CRouter() { MEM_OWNER("CRouter", "CRouter::~CRouter"); m_nodes.reset(); }

void CRouter::SetPlayerInstance(int32_t viewport, CEnvInstance* instance)
{
    if (viewport >= 0 && viewport < 5) m_playerInstances[viewport] = instance;
}

void SetRouterPlayerInstance(int32_t viewport, CEnvInstance* instance)
{
    ServiceTrace("CRouter::SetPlayerInstance %d %s", viewport, instance != nullptr ? "instance" : "none");
    if (g_pRouter != nullptr) g_pRouter->SetPlayerInstance(viewport, instance);
}

int CRouter::CanSearch()
{
    const uint32_t now = GameMilliseconds();
    if (now != m_lastTick) {
        m_searches = 0;
        m_lastTick = now;
    }
    return m_searches < m_limit ? 1 : 0;
}

float CRouter::H(const CMarkerManager& markers, uint32_t a, uint32_t b) const
{
    const FVEC3 d = Vec3Sub(markers.GetMarkerPosition(a), markers.GetMarkerPosition(b));
    return Vec3Length(d) * router::kCostScale * markers.GetMarker(b)->costFactor;
}

void CRouter::Insert(CRouteNode* node)
{
    node->next = m_open;
    m_open = node;
    node->flags = static_cast<uint8_t>((node->flags | router::kOpen) & ~router::kClosed);
}

int32_t CRouter::Search(uint32_t start, uint32_t goal, int32_t mode, const CMarkerManager* markersIn)
{
    if (!CanSearch()) {
        m_status = ROUTE_BUSY;
        return m_status;
    }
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
        m_result->parent = nullptr;
        m_status = ROUTE_FOUND;
        return m_status;
    }
    for (uint32_t i = 0; i < m_count; ++i) {
        m_nodes[i].flags &= static_cast<uint8_t>(~router::kSearchBits);
        m_nodes[i].g = FLT_MAX;
    }
    m_open = nullptr;
    if (mode == 1) {
        CRouteNode& s = m_nodes[start];
        s.g = 0.0f;
        s.h = H(markers, start, goal);
        s.parent = nullptr;
        Insert(&s);
    } else {
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = markers.GetLinkNeighbour(start, slot);
            if (n == kNoMarker || n >= m_count || !Passes(start, slot)) continue;
            CRouteNode& node = m_nodes[n];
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
    while (m_open != nullptr) {
        CRouteNode* chosenPrev = nullptr;
        CRouteNode* chosen = m_open;
        for (CRouteNode *prev = m_open, *n = m_open->next; n != nullptr; prev = n, n = n->next) {
            if (n->g + n->h < chosen->g + chosen->h) chosen = n, chosenPrev = prev;
        }
        // The head is the last inserted: later entries replace it only when strictly cheaper, so
        // ties go to the most recent insert.
        if (chosenPrev == nullptr) m_open = chosen->next;
        else chosenPrev->next = chosen->next;
        chosen->next = nullptr;
        chosen->flags &= static_cast<uint8_t>(~(router::kOpen | router::kClosed));
        const uint32_t marker = chosen->marker;
        if (marker == goal) {
            result = chosen;
            break;
        }
        if (best == nullptr || chosen->h < best->h) best = chosen;
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t n = markers.GetLinkNeighbour(marker, slot);
            if (n == kNoMarker || n >= m_count || !Passes(marker, slot)) continue;
            CRouteNode& next = m_nodes[n];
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
            } else {
                next.g = cost;
                next.parent = chosen;
                Insert(&next);
            }
        }
        chosen->flags |= router::kClosed;
    }
    m_open = nullptr;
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
        CRouteNode* parent = node->parent;
        bool drop = false;
        if (following != nullptr && parent != nullptr) {
            const FVEC3& a = markers.GetMarkerPosition(following->marker);
            const FVEC3& b = markers.GetMarkerPosition(node->marker);
            const FVEC3& c = markers.GetMarkerPosition(parent->marker);
            drop = (a.x == b.x && b.x == c.x) || (a.z == b.z && b.z == c.z);
        }
        if (!drop) {
            node->parent = keptAfter;
            keptAfter = node;
        }
        following = node;
        node = parent;
    }
    m_result = keptAfter;
    return m_status;
}
