/*
 * Lays, chains, expires and follows marks inside the fixed table without allocating. AddTraceMark
 * asks FindTraceSlot for an entry and for the maker's latest mark, renews and fills the entry,
 * then links the earlier mark forward to it. Renewing raises the generation, which makes older
 * links fail the check in NextOnTrail, and a sweep then clears them.
 */
#include "objects/TraceMarks.h"

#include "Core/Clock.h"
#include "objects/HLO.h"

TraceMarkTable* g_pTraceMarks = nullptr;

namespace tracemarks {

constexpr float kChainDistance = 350.0f;
constexpr float kSurfaceChainDistance = 700.0f;

// The entry is free or taken anew: links made to it before no longer hold.
void Renew(TraceMark& mark)
{
    mark.Kind = TRACE_FREE;
    mark.NextMark = nullptr;
    ++mark.Generation;
}

void ClearStaleLinks(TraceMarkTable* table)
{
    // Goes through the whole table, so callers run it once after their renewals.
    for (TraceMark& mark : table->marks) {
        if (mark.NextMark != nullptr && mark.NextMark->Generation != mark.NextGeneration) mark.NextMark = nullptr;
    }
}

}  // namespace tracemarks

float TraceChainDistance(int32_t kind)
{
    return kind == TRACE_SURFACE ? tracemarks::kSurfaceChainDistance : tracemarks::kChainDistance;
}

void FindTraceSlot(TraceMarkTable* table, const CHLO* unit, int32_t kind, TraceMark** slot, TraceMark** previous)
{
    TraceMark* free = nullptr;
    TraceMark* latest = nullptr;
    for (TraceMark& mark : table->marks) {
        if (mark.Kind == TRACE_FREE) {
            if (free == nullptr) free = &mark;
        } else if (mark.Kind == kind && mark.Maker == unit) {
            // The latest expiry stands for the newest mark, which holds while marks of one kind
            // share a lifetime.
            if (latest == nullptr || mark.ExpiryTime > latest->ExpiryTime) latest = &mark;
        }
    }
    if (free == nullptr) {
        // A full table: the mark nearest its end goes, never the one the new mark will follow.
        for (TraceMark& mark : table->marks) {
            if (&mark == latest) continue;
            if (free == nullptr || mark.ExpiryTime < free->ExpiryTime) free = &mark;
        }
    }
    if (slot != nullptr) *slot = free;
    if (previous != nullptr) *previous = latest;
}

TraceMark* AddTraceMark(TraceMarkTable* table, CHLO* unit, uint32_t value, int32_t kind, uint32_t lifetimeMs)
{
    // A mark of the free kind would be taken for an empty entry.
    if (table == nullptr || unit == nullptr || kind == TRACE_FREE) return nullptr;
    TraceMark* slot = nullptr;
    TraceMark* previous = nullptr;
    FindTraceSlot(table, unit, kind, &slot, &previous);
    if (slot == nullptr) return nullptr;
    // Has to be read before Renew, which sets the kind to free.
    const bool reused = slot->Kind != TRACE_FREE;
    tracemarks::Renew(*slot);
    if (reused) tracemarks::ClearStaleLinks(table);
    slot->Kind = kind;
    slot->ExpiryTime = GameMilliseconds() + lifetimeMs;
    slot->Maker = unit;
    unit->GetPosition(&slot->Position);
    slot->Value = value;
    // Footprints 350 apart are joined, while at 351 a new trail begins.
    if (previous != nullptr && previous != slot &&
        Vec3Length(Vec3Sub(slot->Position, previous->Position)) <= TraceChainDistance(kind)) {
        previous->NextMark = slot;
        // Taken after Renew; the earlier number would make the link stale at once.
        previous->NextGeneration = slot->Generation;
    }
    return slot;
}

void ExpireTraceMarks(TraceMarkTable* table, uint32_t now)
{
    if (table == nullptr) return;
    bool freed = false;
    for (TraceMark& mark : table->marks) {
        // A mark expiring at 30000 still stands at 30000 and goes at 30001.
        if (mark.Kind != TRACE_FREE && mark.ExpiryTime < now) {
            tracemarks::Renew(mark);
            freed = true;
        }
    }
    if (freed) tracemarks::ClearStaleLinks(table);
}

void ClearTraceMarks(TraceMarkTable* table)
{
    if (table == nullptr) return;
    // Links and generations are reset together, so no sweep is needed.
    for (TraceMark& mark : table->marks) mark = TraceMark{};
}

const TraceMark* NextOnTrail(const TraceMark* mark)
{
    if (mark == nullptr || mark->NextMark == nullptr) return nullptr;
    return mark->NextMark->Generation == mark->NextGeneration ? mark->NextMark : nullptr;
}
