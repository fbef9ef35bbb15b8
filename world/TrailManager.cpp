/*
 * Runs a fixed pool of trails that pass from free to live to ending and back to free. Allocate
 * must have carved the array before AddTrail can hand out a slot. From then on Update moves the
 * fade index of ending trails, and Render has BuildRibbon turn what is left of a ring into a
 * linked chain for the order table. The ring head, point count and fade index are shared by all
 * these steps, and the state bits in the flags decide which of them touch a slot. Save and Restore
 * carry the same fields as fixed-size records.
 */
#include "world/TrailManager.h"

#include <algorithm>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/CarveObjects.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "render/Colour.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "world/ParticleKind.h"
#include "world/WorldRenderStats.h"

CTrailManager* g_pTrailManager = nullptr;

namespace trail_manager {

// Lower bound of a random ring length: draws of 0 to 15 all become 16, before any doubling for a
// long trail.
constexpr uint32_t kShortestRandomLength = 16;

// The trail's colour for this viewport: lit by the ambient colour, or as night vision shows it.
void viewColour(const CTrail& t, const CColour& ambient, int nightVision, float& red, float& green, float& blue)
{
    red = t.red;
    green = t.green;
    blue = t.blue;
    // Being lit takes precedence: a lit trail gets the ambient colour even when night vision is
    // on.
    if (t.flags & CTrail::FLAG_LIT) {
        red *= ambient.red;
        green *= ambient.green;
        blue *= ambient.blue;
    } else if (nightVision) {
        if (t.flags & CTrail::FLAG_BRIGHT) {
            // A bright trail turns its total brightness into green first and lets the excess
            // whiten it: 0.6, 0.5, 0.4 sums to 1.5 and gives 0.5, 1.0, 0.5. Above 2 it is plain
            // white.
            const float sum = red + green + blue;
            if (sum > 2.0f) {
                red = green = blue = 1.0f;
            } else if (sum > 1.0f) {
                red = blue = sum - 1.0f;
                green = 1.0f;
            } else {
                green = sum;
            }
        } else {
            // An unlit trail that isn't bright keeps its green part and loses the rest.
            red = blue = 0.0f;
        }
    }
}

}  // namespace trail_manager

CTrailManager::CTrailManager(uint32_t capacity, const CClock* clock) : m_clock(clock), m_capacity(capacity) {}

uint32_t CTrailManager::NowMs() const { return m_clock != nullptr ? m_clock->GetMilliseconds() : 0; }
uint32_t CTrailManager::FrameCounter() const { return m_clock != nullptr ? m_clock->GetFrameCounter() : 0; }

bool CTrailManager::Allocate(CLinearBuffer* arena)
{
    m_trails = CarveObjects<CTrail>(arena, m_capacity);
    if (m_trails == nullptr) {
        DebugMessage("Trails: no room for %u trails in the global heap", m_capacity);
        return false;
    }
    ClearAll();
    return true;
}

// Only the state bits change; points, colours and counts stay in the slots until AddTrail or
// Restore overwrites them. The cursor goes back to 0 even when there is no array.
void CTrailManager::ClearAll()
{
    m_cursor = 0;
    if (m_trails == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) m_trails[i].SetState(CTrail::STATE_FREE);
}

// Searches from the slot after the one last handed out and wraps once round the pool, so a slot
// that was just freed tends to be reused late. The cursor moves only on success.
CTrail* CTrailManager::AddTrail(uint8_t type, float red, float green, float blue, float alpha, const FVEC3* firstPoint)
{
    if (m_trails == nullptr || m_capacity == 0) return nullptr;
    CTrail* trail = nullptr;
    uint32_t slot = m_cursor % m_capacity;
    for (uint32_t step = 0; step < m_capacity; ++step, slot = (slot + 1) % m_capacity) {
        if (m_trails[slot].IsFree()) {
            trail = &m_trails[slot];
            break;
        }
    }
    if (trail == nullptr) return nullptr;

    trail->count = 0;
    if (firstPoint != nullptr) {
        trail->points[0] = *firstPoint;
        trail->count = 1;
    }
    // Shifts the type above the two state bits and marks the trail live in one write. Type 5 gives
    // 5 x 4 + 1 = 0x15: live, a point every other frame, random length. This must come before the
    // length is chosen, which reads these flags.
    trail->flags = static_cast<uint8_t>(type * 4 + CTrail::STATE_LIVE);
    trail->red = red;
    trail->green = green;
    trail->blue = blue;
    trail->alpha = alpha;
    // The first three bounds start hugely positive and the last three hugely negative, the usual
    // inside-out start of a minimum and maximum box.
    for (int i = 0; i < 3; ++i) {
        trail->bounds[i] = CTrail::kBoundsStart;
        trail->bounds[i + 3] = -CTrail::kBoundsStart;
    }
    trail->fadeIndex = 0;
    trail->nextFadeTime = 0;
    trail->width = 100.0f;
    m_cursor = (slot + 1) % m_capacity;

    uint32_t length = kDefaultLength;
    // Without this flag the length is 32, or 64 when the trail is long.
    if (trail->flags & CTrail::FLAG_RANDOM_LENGTH)
        length = std::max(static_cast<uint32_t>(RandIntBelow(CTrail::kMaxPoints)), trail_manager::kShortestRandomLength);
    if (trail->flags & CTrail::FLAG_LONG) length *= 2;
    // The ring holds 64 points; a long random trail could ask for up to 126.
    trail->length = static_cast<uint8_t>(std::min<uint32_t>(length, CTrail::kMaxPoints));
    trail->head = 0;
    // AddPoint compares this with the current time to refuse a second point in the starting
    // millisecond.
    trail->creationTime = NowMs();
    return trail;
}

void CTrailManager::Update()
{
    if (m_trails == nullptr) return;
    const float frameTime = m_clock != nullptr ? m_clock->GetFrameTime() : 0.0f;
    // Truncated to a byte; the clamp keeps the conversion defined for any frame time.
    int step = static_cast<int>(std::clamp(frameTime * kFadePointsPerSecond, 0.0f, 1.0e6f)) & 0xFF;
    // At least one point fades per step, so short frames still make progress: 0.004 s x 128 is
    // 0.512, which truncates to 0 and becomes 1. A frame of 0.016 s gives 2.
    if (step == 0) step = 1;
    const uint32_t now = NowMs();
    for (uint32_t i = 0; i < m_capacity; ++i) {
        CTrail& t = m_trails[i];
        // End sets nextFadeTime to 0 so that the first step needn't wait for an interval. After
        // that, the strict comparison lets a trail step again 10 ms later at the earliest.
        if (t.State() != CTrail::STATE_ENDING || now <= t.nextFadeTime) continue;
        t.nextFadeTime = now + kFadeIntervalMs;
        // In int: head + count - 1 is at most 126, so the fade always gets there.
        const int fade = t.fadeIndex + step;
        // Reaching the newest point frees the slot. With head 5 and count 32 the newest running
        // index is 36, so a fade of 36 or more ends the trail.
        if (fade >= t.head + t.count - 1) {
            t.SetState(CTrail::STATE_FREE);
        } else {
            t.fadeIndex = static_cast<uint8_t>(fade);
        }
    }
}

// Not purely a reader: it may also correct the trail's fade index, and that correction lasts even
// if the heap then has no room.
RibbonPoint* CTrailManager::BuildRibbon(CTrail& t, COrderTableHeap& heap, const CColour& ambient, int nightVision)
{
    if (t.count < 2) return nullptr;
    // Number of points between the fade index and the head end of the ring, the newest included.
    int n = t.head + t.count - t.fadeIndex;
    // Once the ring is full, the head moves on while the fade index of a live trail stays behind.
    // With head 5, count 32 and fade index 0, n would be 37, so the fade index is pulled up to 5
    // and n becomes 32.
    if (n > t.count || n < 0) {
        t.fadeIndex = t.head;
        n = t.count;
    }
    if (n <= 2) return nullptr;
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    trail_manager::viewColour(t, ambient, nightVision, red, green, blue);
    // One block for the whole ribbon, so it is queued complete or not at all.
    void* memory = heap.Alloc(sizeof(RibbonPoint) * static_cast<size_t>(n), alignof(RibbonPoint));
    if (memory == nullptr) return nullptr;

    uint32_t drawBits = 0;
    if (t.flags & CTrail::FLAG_BRIGHT) drawBits |= RibbonPoint::ADDITIVE;
    if (t.flags & CTrail::FLAG_DRAW_BIT1) drawBits |= RibbonPoint::FAR_PLANE;
    RibbonPoint* previous = nullptr;
    int running = t.fadeIndex;
    for (int k = 1; k <= n; ++k) {
        // Taking the count as modulus matches the ring length: a full ring has both equal, and a
        // ring still filling has head 0 and indices below the count.
        const int slot = running % t.count;
        // Runs up to exactly 1 at the newest point: with n = 4 the shares are 0.25, 0.5, 0.75 and
        // 1. Both alpha and width scale with it.
        const float share = static_cast<float>(k) / static_cast<float>(n);
        RibbonPoint* e = new (static_cast<RibbonPoint*>(memory) + (k - 1)) RibbonPoint();
        e->kind = ORDER_RIBBON;
        e->colour = PackParticleColour(red, green, blue, share * t.alpha);
        e->position = t.points[slot];
        e->width = share * t.width;
        e->flags = drawBits;
        // Links run from newer to older, so the last element built is the start of the chain.
        e->nextPoint = previous;
        previous = e;
        running = slot + 1;
    }
    return previous;
}

void CTrailManager::Render(COrderTable& table, COrderTableHeap& heap, const CRenderCamera& camera,
                           const CColour& ambient, int nightVision)
{
    if (m_trails == nullptr) return;
    for (uint32_t i = 0; i < m_capacity; ++i) {
        CTrail& t = m_trails[i];
        // Ending trails are drawn as well as live ones; only free slots and those without a
        // segment are passed over.
        if (t.IsFree() || t.count < 2) continue;
        if (camera.IsBehind(t.points[0]) && camera.IsBehind(t.points[t.count - 1])) continue;
        RibbonPoint* newest = BuildRibbon(t, heap, ambient, nightVision);
        if (newest != nullptr) {
            table.InsertRibbon(newest);
            ++g_WorldRenderStats.trailsQueued;
        }
    }
}

// Accepts a pointer by its range in the pool only, so a free trail has an index too.
int32_t CTrailManager::IndexOf(const CTrail* trail) const
{
    if (trail == nullptr || m_trails == nullptr || trail < m_trails || trail >= m_trails + m_capacity) return -1;
    return static_cast<int32_t>(trail - m_trails);
}

// Writes a record for each of the count slots, even past the pool's end, so the block length
// depends on count alone. A record is 4 bytes of flags and padding, 768 of points, 4 of ring
// indices and 52 of the rest: 828. Changing a field means changing kRecordSize and Restore with
// it.
bool CTrailManager::Save(ByteWriter& out, uint32_t count) const
{
    for (uint32_t i = 0; i < count; ++i) {
        const CTrail* t = m_trails != nullptr && i < m_capacity ? &m_trails[i] : nullptr;
        if (t == nullptr || t->IsFree()) {
            // Only the state is kept; the rest is zeros so equal states save equally.
            out.U8(CTrail::STATE_FREE);
            out.Zeros(kRecordSize - 1);
            continue;
        }
        out.U8(t->flags);
        out.Zeros(3);
        for (const FVEC3& p : t->points) {
            out.F32(p.x);
            out.F32(p.y);
            out.F32(p.z);
        }
        out.U8(t->count);
        out.U8(t->length);
        out.U8(t->fadeIndex);
        out.U8(t->head);
        out.U32(t->nextFadeTime);
        for (float b : t->bounds) out.F32(b);
        out.F32(t->red);
        out.F32(t->green);
        out.F32(t->blue);
        out.F32(t->alpha);
        out.F32(t->width);
        out.U32(t->creationTime);
    }
    // Write errors are looked at once, after the last record.
    return out.Ok();
}

void CTrailManager::Restore(ByteReader& in, uint32_t count)
{
    ClearAll();
    const size_t start = in.Position();
    const uint32_t restored = m_trails != nullptr ? std::min(count, m_capacity) : 0;
    for (uint32_t i = 0; i < restored && in.Ok(); ++i) {
        // Each record is sought from the block's start, because a free or rejected one leaves the
        // reader partway through it.
        if (!in.Seek(start + i * kRecordSize)) break;
        const uint8_t flags = in.U8();
        const uint8_t state = flags & CTrail::STATE_MASK;
        if (state == CTrail::STATE_NONE || state == CTrail::STATE_FREE) continue;
        in.Skip(3);
        // Read into a local first, so that a cut-off or rejected record leaves the pool's slot
        // free.
        CTrail scratch;
        for (FVEC3& p : scratch.points) {
            p.x = in.F32();
            p.y = in.F32();
            p.z = in.F32();
        }
        scratch.count = in.U8();
        scratch.length = in.U8();
        scratch.fadeIndex = in.U8();
        scratch.head = in.U8();
        scratch.nextFadeTime = in.U32();
        for (float& b : scratch.bounds) b = in.F32();
        scratch.red = in.F32();
        scratch.green = in.F32();
        scratch.blue = in.F32();
        scratch.alpha = in.F32();
        scratch.width = in.F32();
        scratch.creationTime = in.U32();
        if (!in.Ok()) break;
        // These limits guard the ring arithmetic: a zero length would divide by zero just below,
        // and one above 64 would index past the points.
        if (scratch.length == 0 || scratch.length > CTrail::kMaxPoints || scratch.count > scratch.length) {
            DebugMessage("Trails: saved trail %u has length %u and %u points; it stays free", i, scratch.length,
                         scratch.count);
            continue;
        }
        // Saves whose running head grew past the length name the same slots once both running
        // indices are reduced by the same multiple of the length.
        const uint32_t shift = (scratch.head / scratch.length) * scratch.length;
        // With length 32, head 70 and fade index 66, the shift is 64, giving head 6 and fade index
        // 2: the same slots, and still 4 apart.
        scratch.head = static_cast<uint8_t>(scratch.head - shift);
        scratch.fadeIndex = static_cast<uint8_t>(scratch.fadeIndex >= shift ? scratch.fadeIndex - shift : 0);
        scratch.flags = flags;
        m_trails[i] = scratch;
    }
    // The chain moves on by the whole block whatever this pool could hold.
    if (!in.Seek(start + static_cast<size_t>(count) * kRecordSize))
        DebugMessage("Trails: the save ends inside the trail block");
}
