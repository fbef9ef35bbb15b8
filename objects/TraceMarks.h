// The marks soldiers of the local side leave where they step on flagged surfaces (footprints,
// blood trails, marks of a third surface flag), chained into trails per maker and kind, which the
// guard dogs search and follow. One fixed table of 1024 entries lives for the game's whole run.
// A mark's link to the next one is kept only while that entry is not freed or reused: each entry
// has a generation number, and a link remembers the generation it was made to.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CHLO;

constexpr int kTraceMarkCount = 1024;

enum TraceMarkKind : int32_t {
    TRACE_FREE = 0,
    TRACE_FOOTPRINT = 1,  // surface flag 0x10, 30000 ms
    TRACE_BLOOD = 2,      // surface flag 0x800, 60000 ms
    TRACE_SURFACE = 3,    // surface flag 0x1000, 60000 ms
};

struct TraceMark {
    CHLO* Maker = nullptr;        // in memory only
    int32_t Kind = TRACE_FREE;
    uint32_t ExpiryTime = 0;      // game-clock ms
    FVEC3 Position;
    uint32_t Value = 0;           // the ground element under the step
    TraceMark* NextMark = nullptr;
    uint32_t NextGeneration = 0;  // the generation NextMark had when linked
    uint32_t Generation = 0;      // raised whenever the entry is freed or reused
};

struct TraceMarkTable {
    TraceMark marks[kTraceMarkCount];
};

// Null outside the game's lifetime.
extern TraceMarkTable* g_pTraceMarks;

// Gap within which a new mark joins its maker's previous mark of the kind.
float TraceChainDistance(int32_t kind);
// The slot to fill (the first free entry; with none, the entry with the earliest expiry that is
// not the maker's previous mark of the kind) and the maker's previous mark of the kind (latest
// expiry), each null when there is none.
void FindTraceSlot(TraceMarkTable* table, const CHLO* unit, int32_t kind, TraceMark** slot, TraceMark** previous);
// Lays a mark at the unit's position; nothing without a table or a maker. The mark laid, or null.
TraceMark* AddTraceMark(TraceMarkTable* table, CHLO* unit, uint32_t value, int32_t kind, uint32_t lifetimeMs);
// Frees every mark whose expiry is before now and clears every link to it.
void ExpireTraceMarks(TraceMarkTable* table, uint32_t now);
void ClearTraceMarks(TraceMarkTable* table);
// The next mark along a trail, or null (at the end, or when the linked entry has been freed or
// reused since).
const TraceMark* NextOnTrail(const TraceMark* mark);
