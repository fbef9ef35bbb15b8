/*
 * Keeps a unit's route as marker indices, the point it is steering to, and two resumable searches
 * for the nearest marker. RequestScan names the target and which ends still need a marker,
 * ScanForNearestMarker is then called until it returns 1, and SetRoute copies the router's path
 * into the buffer. Advance steps through the entries, with SteerToMarker turning each into a
 * steering point. An entry of kRouteToPoint means walk to the destination, so m_destination must
 * be set before steering is worked out. Route status, scan phase and the nearest-marker flag share
 * the bits of m_flags.
 */
#include "ai/nav/MoveInfo.h"

#include <cfloat>
#include <cmath>

#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "world/Environment.h"

uint32_t g_routesCut = 0;

namespace moveinfo {
constexpr float kSpread = 0.6f;
constexpr float kScanValidDistance = 50.0f;
// The distance limits ending in Sq are squared: 490000 is 700 * 700, and 300 is about 17.3 units.
constexpr float kSightRangeSq = 490000.0f;
constexpr float kCloseEnoughSq = 300.0f;
constexpr float kEyeHeight = 33.0f;
constexpr float kSameSpot = 0.1f;
constexpr uint32_t kSightMask = 0x800;
}  // namespace moveinfo

// scanPoint and startPoint keep their old values, since scanPoint is read only once complete is
// set again. The surface is dropped, so a caller that needs it must put it back.
void CRouteScan::Reset()
{
    complete = 0;
    nearest = 0xFFFF;
    nearestDistanceSq = 1e14f;
    nearestVisible = 0xFFFF;
    visibleDistanceSq = 1e14f;
    cursor = 0;
    surface = nullptr;
}

CMoveInfo::CMoveInfo() { Reset(); }

CMoveInfo::~CMoveInfo()
{
    MEM_OWNER("CMoveInfo", "CMoveInfo::~CMoveInfo");
    m_route.reset();
}

int CMoveInfo::AllocMemory()
{
    if (m_route == nullptr) {
        MEM_OWNER("CMoveInfo", "CMoveInfo::AllocMemory");
        // Filled with kRouteToPoint, so an entry not yet written reads as a walk to the
        // destination. Later calls keep the buffer and its contents.
        m_route.reset(new uint16_t[kRouteEntries]);
        for (uint32_t i = 0; i < kRouteEntries; ++i) m_route[i] = kRouteToPoint;
    }
    return m_route != nullptr ? 1 : 0;
}

void CMoveInfo::Reset()
{
    m_position = 0;
    m_length = 0;
    m_progressCount = 0;
    for (uint16_t& w : m_progressWords) w = 0;
    for (float& d : m_bestDistances) d = 0.0f;
    for (uint32_t& m : m_progressMarks) m = 0;
    m_progressEnabled = 1;
    // Clears route status, scan phase, the aimed bit and the nearest-marker flag together. The
    // route buffer stays allocated, and the steering point and destination keep their values.
    m_flags = 0;
    m_sourceMarker = 0;
    m_goalMarker = 0;
    m_lastVisited = 0;
    m_sourceScan.Reset();
    m_destinationScan.Reset();
}

void CMoveInfo::ResetProgress()
{
    m_progressCount = 0;
    m_progressMarks[0] = 0;
    m_progressWords[0] = 0;
    m_bestDistances[0] = FLT_MAX;
    m_bestDistances[1] = FLT_MAX;
}

void CMoveInfo::SetDirectRoute(const FVEC3& point)
{
    m_position = 0;
    // Length 0 with a route status set is how a direct route is told apart: IsOnLastLeg answers 1,
    // GetCurrentMarker 0xFFFF, and the next Advance finishes it.
    m_length = 0;
    if (m_route != nullptr) m_route[0] = kRouteToPoint;
    SetRouteStatus(MOVE_HAS_ROUTE);
    m_steering = point;
    m_destination = point;
}

void CMoveInfo::ClearRoute()
{
    // The steering point is left as it was, but GetWaypoint answers null once the status says
    // there is no route.
    m_position = 0;
    m_length = 0;
    SetRouteStatus(MOVE_HAS_NO_ROUTE);
}

int CMoveInfo::SetRoute(const FVEC3& start, const FVEC3& end, uint32_t flags, const CRouter* routerIn)
{
    const CRouter* router = routerIn != nullptr ? routerIn : g_pRouter;
    AllocMemory();
    // Drawn once per route, so the unit keeps to the same side of the marker in each quadtree leaf
    // it crosses.
    m_randomOffset = FVEC3{RandFloatRange(-1.0f, 1.0f), 0.0f, RandFloatRange(-1.0f, 1.0f)};
    uint32_t n = 0;
    if ((flags & ROUTEF_FROM_START) != 0) {
        m_route[n++] = kRouteToPoint;
        m_steering = start;
    }
    // Room for the path's markers: the buffer less the start entry and the trailing walk on.
    const bool trailing = (flags & (ROUTEF_NO_END_ENTRY | ROUTEF_END_AT_MARKER)) == 0;
    uint32_t pathLength = 0;
    for (const CRouteNode* node = router != nullptr ? router->GetPath() : nullptr; node != nullptr; node = node->parent)
        ++pathLength;
    // With a start entry and a walk-on entry, room is 498. A path of 498 fills the buffer as 1 +
    // 498 + 1; a path of 499 counts as cut, and giving up the walk-on entry lets its 499 markers
    // fit after the start entry.
    const uint32_t room = kRouteEntries - n - (trailing ? 1 : 0);
    const int cut = pathLength > room ? 1 : 0;
    // A cut route keeps what fits (dropping the walk-on entry) and ends at its last marker.
    const uint32_t keep = cut ? kRouteEntries - n : pathLength;
    uint16_t last = kRouteToPoint;
    uint32_t copied = 0;
    CMarkerManager* markers = g_pMarkerManager;
    // With no router the path is empty, and by default the route becomes a lone walk-on entry to
    // end.
    for (const CRouteNode* node = router != nullptr ? router->GetPath() : nullptr; node != nullptr && copied < keep;
         node = node->parent, ++copied) {
        CRouteMarker* marker = markers != nullptr ? markers->GetMarker(node->marker) : nullptr;
        // Setting a route changes the shared markers: those kept from the path that are quadtree
        // or congestion markers have their cost raised, unless ROUTEF_NO_COST is given.
        if ((flags & ROUTEF_NO_COST) == 0 && marker != nullptr && (marker->flags & (RMF_QUADTREE | RMF_CONGESTION)) != 0)
            marker->AddCost(markers->GetCostRaise());
        m_route[n++] = node->marker;
        last = node->marker;
    }
    if (trailing && !cut) m_route[n++] = kRouteToPoint;
    m_position = 0;
    m_length = n;
    SetRouteStatus(MOVE_HAS_ROUTE);
    const bool endAtMarker = (flags & ROUTEF_END_AT_MARKER) != 0 || cut;
    m_destination = end;
    // The destination moves to the last kept marker, so a cut route does not send the unit
    // straight to the far end. If that marker is unknown, end stands.
    if (endAtMarker && markers != nullptr && markers->GetMarker(last) != nullptr)
        m_destination = markers->GetMarkerPosition(last);
    // Comes after the destination is set, since SteerToMarker may fall back on it. A route from
    // the start is already steering to start, and its first entry would wrongly resolve to the
    // destination.
    if ((flags & ROUTEF_FROM_START) == 0) SteerToMarker(Entry(0));
    if (cut) ++g_routesCut;
    return cut;
}

void CMoveInfo::SteerToMarker(uint16_t entry)
{
    const CMarkerManager* markers = g_pMarkerManager;
    const CRouteMarker* marker = markers != nullptr && entry != kRouteToPoint ? markers->GetMarker(entry) : nullptr;
    if (marker == nullptr) {
        m_steering = m_destination;
        return;
    }
    m_steering = marker->position;
    if ((marker->flags & RMF_QUADTREE) == 0) return;
    if (const QuadNode* leaf = NavLeafAt(marker->position)) {
        // A leaf with half 100 gives a spread of 60; a random offset of 0.5 in x and -1 in z then
        // shifts the point by +30 and -60. Height is unchanged.
        const float spread = leaf->half * moveinfo::kSpread;
        m_steering.x += spread * m_randomOffset.x;
        m_steering.z += spread * m_randomOffset.z;
    }
}

// On a route of three entries the first two calls steer to entries 1 and 2 and return 0; the third
// clears the route and returns 1. The visited marker is read before the position moves on.
int CMoveInfo::Advance(int recordVisited)
{
    if (recordVisited) m_lastVisited = Entry(m_position);
    ++m_position;
    if (m_position < m_length) {
        SteerToMarker(Entry(m_position));
        return 0;
    }
    SetRouteStatus(MOVE_HAS_NO_ROUTE);
    m_length = 0;
    m_position = 0;
    return 1;
}

void CMoveInfo::CutRoute(uint32_t length)
{
    if (length >= m_length) return;
    m_length = length;
    // The unit had reached the part cut away, as with position 3 and a cut to 3. The status is
    // left alone, so a set route goes on as a direct one; a new destination must be set before
    // this call to be steered to.
    if (m_position >= m_length) {
        m_position = 0;
        m_length = 0;
        m_steering = m_destination;
    }
}

void CMoveInfo::SetCurrentIndex(int index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_length) return;
    m_position = static_cast<uint32_t>(index);
    SteerToMarker(Entry(m_position));
}

FVEC3 CMoveInfo::GetRoutePoint(uint32_t index) const
{
    if (m_length == 0) return m_destination;
    const uint16_t entry = Entry(index);
    // The entry being walked to answers with the steering point, which includes the random spread;
    // other markers answer with their plain position.
    if (index < m_length && entry == Entry(m_position)) return m_steering;
    if (entry == kRouteToPoint || g_pMarkerManager == nullptr || g_pMarkerManager->GetMarker(entry) == nullptr)
        return m_destination;
    return g_pMarkerManager->GetMarkerPosition(entry);
}

int CMoveInfo::GetNextRoutePoint(FVEC3* out) const
{
    if (m_position + 1 >= m_length) return 0;
    if (out != nullptr) *out = GetRoutePoint(m_position + 1);
    return 1;
}

const FVEC3* CMoveInfo::GetNextPoint() const
{
    if (RouteStatus() == MOVE_HAS_NO_ROUTE || !GetNextRoutePoint(&m_nextPoint)) return nullptr;
    // The pointer is to a member that the next call overwrites, so copy the point to keep it.
    return &m_nextPoint;
}

// Finds the first occurrence of the marker. A following walk-on entry comes back as 65535, which
// the wider return type keeps distinct from -1 for none.
int32_t CMoveInfo::GetMarkerAfter(uint16_t marker) const
{
    if (m_length < 2) return -1;
    for (uint32_t i = 0; i + 1 < m_length; ++i)
        if (Entry(i) == marker) return Entry(i + 1);
    return -1;
}

uint16_t CMoveInfo::GetMarkerBefore(uint16_t marker) const
{
    if (m_length < 2) return 0xFFFF;
    for (uint32_t i = 1; i < m_length; ++i)
        if (Entry(i) == marker) return Entry(i - 1);
    return 0xFFFF;
}

int CMoveInfo::IsOnLastLeg() const
{
    // Only MOVE_HAS_ROUTE counts, so a unit whose status is MOVE_FOLLOWING_ROUTE gets 0 even on
    // its final entry.
    return RouteStatus() == MOVE_HAS_ROUTE && (m_length == 0 || m_position + 1 >= m_length) ? 1 : 0;
}

void CMoveInfo::SetNearestMarker(uint16_t marker, const FVEC3& position)
{
    m_nearest = marker;
    m_flags |= MOVEF_NEAREST_VALID;
    const CMarkerManager* markers = g_pMarkerManager;
    // A marker missing from the table is still stored, with the largest float as its distance.
    m_nearestDistance = markers != nullptr && markers->GetMarker(marker) != nullptr
                            ? Vec3Length(Vec3Sub(position, markers->GetMarkerPosition(marker)))
                            : FLT_MAX;
}

void CMoveInfo::ClearNearestMarker()
{
    m_nearest = 0;
    m_flags = static_cast<uint8_t>(m_flags & ~MOVEF_NEAREST_VALID);
    m_nearestDistance = FLT_MAX;
}

void CMoveInfo::UpdateNearestMarker(const FVEC3& position)
{
    const CMarkerManager* markers = g_pMarkerManager;
    // An index left from another level's table is ignored.
    if (markers == nullptr || markers->GetMarker(m_nearest) == nullptr) return;
    uint16_t best = m_nearest;
    float bestSq = Vec3LengthSq(Vec3Sub(position, markers->GetMarkerPosition(best)));
    // Looks one link outward from the current nearest marker, so a call moves it by one link at
    // most and a unit that jumped far needs a full scan. Squared distances are compared and one
    // root is taken at the end.
    for (const CRouteLink& link : markers->GetMarker(m_nearest)->links) {
        if (link.neighbour == kNoMarker || markers->GetMarker(link.neighbour) == nullptr) continue;
        const float d = Vec3LengthSq(Vec3Sub(position, markers->GetMarkerPosition(link.neighbour)));
        if (d < bestSq) best = link.neighbour, bestSq = d;
    }
    m_nearest = best;
    m_nearestDistance = std::sqrt(bestSq);
}

void CMoveInfo::RequestScan(const FVEC3& target, uint16_t startMarker, uint16_t goalMarker)
{
    m_destination = target;
    m_sourceMarker = startMarker;
    m_goalMarker = goalMarker;
    // 0xFFFF marks an end whose marker must be searched for. With start 12 and goal 0xFFFF, only
    // the destination scan is reset and the phase goes straight to 2.
    if (startMarker == 0xFFFF) m_sourceScan.Reset();
    if (goalMarker == 0xFFFF) {
        m_destinationScan.Reset();
        // Set after the reset, which would clear it.
        m_destinationScan.surface =
            g_pEnvironment != nullptr ? g_pEnvironment->FindSurfaceInstanceAt(target, nullptr) : nullptr;
    }
    SetScanPhase(startMarker == 0xFFFF ? 1 : 2);
}

// Returns 1 when the result is ready and 0 when the caller must call again; the cursor carries the
// place between calls. A null instance gives 0 even for a finished scan.
int CMoveInfo::ScanForNearestMarker(CEnvInstance* instance, const FVEC3& position, uint32_t budget, int which)
{
    CRouteScan& scan = Scan(which);
    // The destination scan starts from the ground under the destination; with none there (a
    // target in the air or off the world's surfaces) it starts from the caller's instance.
    if (which == 1 && scan.surface != nullptr) instance = scan.surface;
    if (instance == nullptr) return 0;
    if (scan.complete) {
        // A finished scan is reused until the position has moved more than 50 units from where it
        // was made. Height is left out here, though IsScanValid counts it.
        const float dx = scan.scanPoint.x - position.x, dz = scan.scanPoint.z - position.z;
        if (std::sqrt(dx * dx + dz * dz) > moveinfo::kScanValidDistance) {
            // Kept over the reset, so the repeated destination scan still starts from the same
            // ground.
            CEnvInstance* surface = scan.surface;
            scan.Reset();
            scan.surface = surface;
        }
    }
    if (scan.complete) return 1;
    scan.scanPoint = position;
    if (budget == 0) return 0;
    CMarkerManager* markers = g_pMarkerManager;
    const uint32_t count = markers != nullptr ? markers->GetCount() : 0;
    bool done = count == 0 || scan.cursor >= count;
    // The markers this call looks at, for whoever records the AI's queries (on every way out).
    uint32_t visited = 0;
    // Its destructor makes the record at whichever return is taken. The count is held by
    // reference, so it is the final one, while first is copied before the cursor moves.
    struct StepRecord {
        const FVEC3& point;
        const uint32_t first;
        const uint32_t& visited;
        ~StepRecord()
        {
            if (visited > 0) RecordAIQuery(AIQUERY_MARKER_SCAN, point, point, first, visited);
        }
    } const stepRecord{scan.scanPoint, scan.cursor, visited};
    for (uint32_t examined = 0; !done && examined < budget; ++examined) {
        ++visited;
        if (scan.cursor == 0) scan.startPoint = position;
        const uint16_t index = scan.cursor;
        const CRouteMarker& marker = *markers->GetMarker(index);
        bool ended = false;
        if ((marker.flags & RMF_ISOLATED) == 0) {
            const float d = Vec3LengthSq(Vec3Sub(marker.position, scan.scanPoint));
            if (d < scan.nearestDistanceSq) scan.nearestDistanceSq = d, scan.nearest = index;
            if (d < moveinfo::kSightRangeSq && d < scan.visibleDistanceSq) {
                // The cursor has not moved yet, so a refused sight test leaves this marker to be
                // tried again by the next call.
                if (!markers->TakeSightTest()) return 0;
                const FVEC3 from{scan.scanPoint.x, scan.scanPoint.y + moveinfo::kEyeHeight, scan.scanPoint.z};
                const FVEC3 to{marker.position.x, marker.position.y + moveinfo::kEyeHeight, marker.position.z};
                // Points within 0.1 on each axis count as visible without casting a ray between
                // them.
                bool visible = std::fabs(from.x - to.x) <= moveinfo::kSameSpot && std::fabs(from.y - to.y) <= moveinfo::kSameSpot &&
                               std::fabs(from.z - to.z) <= moveinfo::kSameSpot;
                if (!visible && g_pEnvironment != nullptr) {
                    RecordAIRay(instance, from, to, moveinfo::kSightMask);
                    visible = g_pEnvironment->CastRay(instance, from, to, moveinfo::kSightMask, nullptr, nullptr, nullptr) == 1;
                }
                if (visible) {
                    scan.nearestVisible = index;
                    scan.visibleDistanceSq = d;
                    // A visible marker within about 17.3 units ends the whole scan, so nearest
                    // then covers only the markers looked at so far.
                    if (d < moveinfo::kCloseEnoughSq) done = true;
                }
                // A sight test ends this call whether or not the marker was visible, so a call
                // makes one at most, however large its budget.
                ended = true;
            }
        }
        ++scan.cursor;
        if (scan.cursor >= count) done = true;
        if (ended && !done) return 0;
    }
    if (!done) return 0;
    scan.cursor = 0;
    scan.complete = 1;
    // With no marker in sight the plain nearest stands in. Both stay 0xFFFF when the table is
    // empty or all its markers are isolated, and the scan still counts as complete.
    if (scan.nearestVisible == 0xFFFF) scan.nearestVisible = scan.nearest, scan.visibleDistanceSq = scan.nearestDistanceSq;
    // Only the unit's own scan sets its nearest marker; the destination's result is read through
    // GetScanResult.
    if (which == 0 && scan.nearestVisible != 0xFFFF) SetNearestMarker(scan.nearestVisible, position);
    return 1;
}

uint16_t CMoveInfo::GetScanResult(int which, int visibleOnly) const
{
    const CRouteScan& scan = GetScan(which);
    if (!scan.complete) return 0xFFFF;
    return visibleOnly ? scan.nearestVisible : scan.nearest;
}

int CMoveInfo::IsScanValid(int which, const FVEC3* position) const
{
    const CRouteScan& scan = GetScan(which);
    if (!scan.complete) return 0;
    // Without a position, being complete is enough.
    if (position == nullptr) return 1;
    return Vec3Length(Vec3Sub(scan.scanPoint, *position)) <= moveinfo::kScanValidDistance ? 1 : 0;
}
