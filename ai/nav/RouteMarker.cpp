/*
 * Stores the markers of the navigation graph, and edits, searches and loads them. Markers sit in
 * one array and name each other by 16-bit index; a slot holding kNoMarker is empty, so the lookup
 * that finds a link also finds a free slot. Parsing checks the sizes and the finiteness of
 * positions and cost factors, while link targets are checked by Validate. Update lets raised cost
 * factors sink back to 1 over time and renews the allowance that TakeSightTest hands out.
 */
#include "ai/nav/RouteMarker.h"

#include <cmath>
#include <new>

#include "ai/AIPartScope.h"
#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/QueryRecorder.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

CMarkerManager* g_pMarkerManager = nullptr;

namespace routemarker {
constexpr uint32_t kDecayPerFrame = 100;
// A squared distance: the square of 1e6.
constexpr float kFarthestSq = 1e12f;
constexpr uint32_t kDropMask = 0x800;
constexpr float kAboveGround = 41.0f;
// 12 bytes of position, five links of 12 bytes each, then 8 bytes for island, flags and cost
// factor.
constexpr size_t kRecordSize = 80;
}  // namespace routemarker

void CRouteMarker::SetLink(int slot, uint16_t neighbour)
{
    // Starting from a default link clears the kind, weight and value left by the slot's former
    // neighbour. The slot number is not checked.
    links[slot] = CRouteLink{};
    links[slot].neighbour = neighbour;
}

// Empties the first slot that names the neighbour; a duplicate link further on stays.
int CRouteMarker::RemoveLink(uint16_t neighbour)
{
    const uint16_t slot = GetLinkIndex(neighbour);
    if (slot == kNoMarker) return 0;
    links[slot] = CRouteLink{};
    return 1;
}

// Asked for kNoMarker, this gives the first empty slot. The same value as a result means not
// found, which cannot be confused with a slot because those run from 0 to 4.
uint16_t CRouteMarker::GetLinkIndex(uint16_t neighbour) const
{
    for (int slot = 0; slot < kMarkerLinks; ++slot)
        if (links[slot].neighbour == neighbour) return static_cast<uint16_t>(slot);
    return kNoMarker;
}

int CRouteMarker::CountLinks() const
{
    int count = 0;
    for (const CRouteLink& link : links) count += link.neighbour != kNoMarker ? 1 : 0;
    return count;
}

CMarkerManager::CMarkerManager() = default;

CMarkerManager::CMarkerManager(uint32_t count) { makeMarkers(count); }

// Returns 0 for a count of zero just as for a failed allocation, so the parser skips the call when
// the file has no markers.
int CMarkerManager::makeMarkers(uint32_t count)
{
    MEM_OWNER("CMarkerManager", "CMarkerManager::makeMarkers");
    CRouteMarker* markers = count > 0 ? new (std::nothrow) CRouteMarker[count] : nullptr;
    if (markers == nullptr) {
        m_markers.reset();
        return 0;
    }
    m_markers.reset(markers);
    m_count = count;
    // Update indexes the array with this cursor unchecked, so it must not keep a position from a
    // larger table.
    m_decayCursor = 0;
    return 1;
}

CRouteMarker* CMarkerManager::SetMarkerPosition(uint32_t index, const FVEC3& position)
{
    CRouteMarker* marker = GetMarker(index);
    if (marker != nullptr) marker->position = position;
    return marker;
}

int CMarkerManager::IsLinked(uint16_t a, uint16_t b) const
{
    const CRouteMarker* marker = GetMarker(a);
    // Without the test on b, asking about kNoMarker would match an empty slot and report a link.
    return marker != nullptr && marker->GetLinkIndex(b) != kNoMarker && b != kNoMarker ? 1 : 0;
}

int CMarkerManager::AddLinkWithKind(uint16_t a, uint16_t b, int32_t kind)
{
    CRouteMarker* marker = GetMarker(a);
    if (marker == nullptr) return 0;
    const uint16_t slot = marker->GetLinkIndex(kNoMarker);
    if (slot == kNoMarker) return 0;
    marker->SetLink(slot, b);
    // This sets the kind on every slot of a that leads to b, so an older duplicate link changes
    // too.
    if (kind != -1) SetLinkKind(a, b, static_cast<uint16_t>(kind), 0);
    return 1;
}

int CMarkerManager::RemoveLink(uint16_t a, uint16_t b)
{
    CRouteMarker* marker = GetMarker(a);
    return marker != nullptr && b != kNoMarker ? marker->RemoveLink(b) : 0;
}

int CMarkerManager::AddLink(uint16_t a, uint16_t b, float weight)
{
    CRouteMarker* marker = GetMarker(a);
    if (marker == nullptr || b == kNoMarker || b >= m_count || b == a) return 0;
    if (marker->GetLinkIndex(b) != kNoMarker) return 0;
    const uint16_t slot = marker->GetLinkIndex(kNoMarker);
    if (slot == kNoMarker) return 0;
    marker->SetLink(slot, b);
    marker->links[slot].weight = weight;
    return 1;
}

void CMarkerManager::SetLinkWeight(uint16_t a, uint16_t b, float weight, int both)
{
    if (CRouteMarker* marker = GetMarker(a)) {
        for (CRouteLink& link : marker->links)
            if (link.neighbour == b) link.weight = weight;
    }
    // The second call passes 0 for both, so the recursion stops after one step.
    if (both) SetLinkWeight(b, a, weight, 0);
}

void CMarkerManager::SetLinkKind(uint16_t a, uint16_t b, uint16_t kind, int both)
{
    if (CRouteMarker* marker = GetMarker(a)) {
        for (CRouteLink& link : marker->links)
            if (link.neighbour == b) link.kind = kind;
    }
    if (both) SetLinkKind(b, a, kind, 0);
}

// The first marker is accepted at any distance, so unlike FindNearest this has no range limit.
uint16_t CMarkerManager::FindNearestIndex(const FVEC3& position) const
{
    RecordAIQuery(AIQUERY_NEAREST_MARKER, position, position);
    uint16_t best = 0;
    float bestSq = 0.0f;
    for (uint32_t i = 0; i < m_count; ++i) {
        const float d = Vec3LengthSq(Vec3Sub(m_markers[i].position, position));
        if (i == 0 || d < bestSq) best = static_cast<uint16_t>(i), bestSq = d;
    }
    return best;
}

CRouteMarker* CMarkerManager::FindNearest(const FVEC3& position, uint16_t* outIndex)
{
    CRouteMarker* best = nullptr;
    uint16_t bestIndex = kNoMarker;
    float bestSq = routemarker::kFarthestSq;
    for (uint32_t i = 0; i < m_count; ++i) {
        const float d = Vec3LengthSq(Vec3Sub(m_markers[i].position, position));
        if (d < bestSq) bestSq = d, best = &m_markers[i], bestIndex = static_cast<uint16_t>(i);
    }
    if (outIndex != nullptr) *outIndex = bestIndex;
    return best;
}

void CMarkerManager::Update()
{
    const CAIPartScope aiPart;
    m_sightTests = 0;
    if (m_count == 0) return;
    // Each visited marker loses one frame's share. With 250 markers and 100 visits a frame, a
    // marker's turn comes every two or three frames, so cost fades more slowly in large tables.
    const float decay = GameFrameTime() * m_decayRate;
    const uint32_t visits = m_count < routemarker::kDecayPerFrame ? m_count : routemarker::kDecayPerFrame;
    for (uint32_t n = 0; n < visits; ++n) {
        CRouteMarker& marker = m_markers[m_decayCursor];
        if (marker.costFactor != 1.0f) {
            marker.costFactor -= decay;
            // With a decay of 0.5, a factor of 1.3 falls to 0.8 and is held at 1. A factor that
            // starts below 1 is lifted to 1 in the same way.
            if (marker.costFactor < 1.0f) marker.costFactor = 1.0f;
        }
        m_decayCursor = (m_decayCursor + 1) % m_count;
    }
}

// Takes one test from the shared allowance. After three successes it returns 0 until Update resets
// the counter.
int CMarkerManager::TakeSightTest()
{
    if (m_sightTests >= kSightTestsPerFrame) return 0;
    ++m_sightTests;
    return 1;
}

int CMarkerManager::Validate()
{
    // All links are checked before any flag changes, so a rejected table is left as it was.
    for (uint32_t i = 0; i < m_count; ++i) {
        for (const CRouteLink& link : m_markers[i].links) {
            if (link.neighbour == kNoMarker) continue;
            if (link.neighbour == i || link.neighbour >= m_count) return 0;
        }
    }
    for (uint32_t i = 0; i < m_count; ++i)
        if (m_markers[i].CountLinks() == 0) m_markers[i].SetIsolated(1);
    return 1;
}

// For each link between two quad-tree markers whose leaves lie close together, tries to add the
// link back. AddLink refuses one that exists already or a marker with no free slot, so links added
// during the loop do no harm when they are met later.
void CMarkerManager::AddReverseLinks()
{
    constexpr float kRootTwo = 1.41421356f;
    const CQuadTree* tree = g_pQuadTree;
    if (tree == nullptr) return;
    for (uint32_t a = 0; a < m_count; ++a) {
        if ((m_markers[a].flags & RMF_QUADTREE) == 0) continue;
        const QuadNode* leafA = tree->GetLeafAt(m_markers[a].position);
        if (leafA == nullptr) continue;
        for (int slot = 0; slot < kMarkerLinks; ++slot) {
            const uint16_t b = m_markers[a].links[slot].neighbour;
            if (b == kNoMarker || b >= m_count || (m_markers[b].flags & RMF_QUADTREE) == 0) continue;
            const QuadNode* leafB = tree->GetLeafAt(m_markers[b].position);
            if (leafB == nullptr) continue;
            // Half sizes 10 and 30 give a limit of about 56.6. Centres 40 apart on x and 20 on z
            // are 44.7 apart and pass; 60 apart on one axis fails.
            const float dx = leafA->centreX - leafB->centreX;
            const float dz = leafA->centreZ - leafB->centreZ;
            if (std::sqrt(dx * dx + dz * dz) <= kRootTwo * (leafA->half + leafB->half))
                AddLink(b, static_cast<uint16_t>(a), 1.0f);
        }
    }
}

void CMarkerManager::DropToGround(CEnvironment& environment)
{
    const FVEC3& lo = environment.GetWorldMin();
    const FVEC3& hi = environment.GetWorldMax();
    for (uint32_t i = 0; i < m_count; ++i) {
        FVEC3& p = m_markers[i].position;
        _HITINFO hit;
        // Used when the ray hits nothing: the marker then ends up 41 above the top of the world. A
        // hit at height 100 puts it at 141.
        float height = hi.y;
        if (environment.CastRayAllInstances(FVEC3{p.x, hi.y, p.z}, FVEC3{p.x, lo.y, p.z}, hit,
                                            routemarker::kDropMask) != 0)
            height = hit.GetWorldPoint().y;
        p.y = height + routemarker::kAboveGround;
    }
}

std::unique_ptr<CMarkerManager> ParseRouteMarkers(const uint8_t* data, size_t size, std::string* reason)
{
    auto fail = [&](const char* why) {
        if (reason != nullptr) *reason = why;
        return std::unique_ptr<CMarkerManager>();
    };
    ByteReader reader(data, size);
    uint32_t version = 0;
    uint32_t count = reader.U32();
    // This value cannot be a count, so it announces a version and the real count. Any other first
    // word is itself the count, with version 0.
    if (count == 0xFFFFFFFFu) {
        version = reader.U32();
        count = reader.U32();
    }
    if (!reader.Ok()) return fail("the header is cut short");
    // Indices are 16 bits wide and 0xFFFF means no marker, so the highest usable index is 65534.
    if (count > kMaxMarkers) return fail("more markers than 65535");
    const size_t record = routemarker::kRecordSize + (version >= 1 ? 4 : 0);
    if (!reader.CanRead(count, record)) return fail("the marker records do not fit in the file");
    MEM_OWNER("CMarkerManager", "loadRouteMarkers");
    auto manager = std::make_unique<CMarkerManager>();
    if (count > 0 && !manager->makeMarkers(count)) return fail("no memory for the markers");
    for (uint32_t i = 0; i < count; ++i) {
        CRouteMarker& m = *manager->GetMarker(i);
        m.position.x = reader.F32();
        m.position.y = reader.F32();
        m.position.z = reader.F32();
        for (CRouteLink& link : m.links) {
            link.neighbour = reader.U16();
            link.kind = reader.U16();
            link.weight = reader.F32();
            link.value = reader.F32();
        }
        m.island = reader.U16();
        m.flags = reader.U16();
        m.costFactor = reader.F32();
        // Later versions store a second factor that replaces the first. Both must be read to keep
        // the reader in step with the 84-byte record.
        if (version >= 1) m.costFactor = reader.F32();
        if (!std::isfinite(m.position.x) || !std::isfinite(m.position.y) || !std::isfinite(m.position.z))
            return fail("a marker position is not finite");
        if (!std::isfinite(m.costFactor)) return fail("a cost factor is not finite");
    }
    if (!reader.Ok()) return fail("the file ends early");
    return manager;
}

std::unique_ptr<CMarkerManager> loadRouteMarkers(const char* path, std::string* reason)
{
    char* block = nullptr;
    uint32_t length = 0;
    if (!FileExists(path) || !loadFile(path, &block, &length, nullptr)) {
        if (reason != nullptr) *reason = std::string("cannot open ") + path;
        return nullptr;
    }
    // Frees the file block on return, whether parsing succeeds or not; the markers hold copies of
    // its values.
    std::unique_ptr<char[]> owned(block);
    return ParseRouteMarkers(reinterpret_cast<const uint8_t*>(block), length, reason);
}
