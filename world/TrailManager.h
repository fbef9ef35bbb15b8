// The world's trail pool: a fixed number of ribbons carved from the global heap at each level
// load. Projectiles, tracer rounds, sparks and flying debris start one, feed it points and end
// it; ended trails fade from their tail at 128 points a second and go back to the pool.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"
#include "world/Trail.h"

class ByteReader;
class ByteWriter;
class CClock;
class CColour;
class CLinearBuffer;
class COrderTable;
class COrderTableHeap;
class CRenderCamera;
struct RibbonPoint;

class CTrailManager {
public:
    static constexpr uint32_t kDefaultCapacity = 32;
    static constexpr uint32_t kDefaultLength = 32;
    static constexpr uint32_t kFadeIntervalMs = 9;
    static constexpr float kFadePointsPerSecond = 128.0f;

    CTrailManager(uint32_t capacity, const CClock* clock);
    CTrailManager(const CTrailManager&) = delete;
    CTrailManager& operator=(const CTrailManager&) = delete;

    // Takes the trails from the arena and frees them all; false when the arena lacks room, and
    // then every operation is a no-op (AddTrail answers null).
    bool Allocate(CLinearBuffer* arena);
    // Drops the array without releasing it: the arena is reset by the level's end.
    void ForgetTrails() { m_trails = nullptr; }
    void ClearAll();

    // A live trail of the type (flag bits 2-7 = type x 4), or null when every trail is in use.
    CTrail* AddTrail(uint8_t type, float red, float green, float blue, float alpha, const FVEC3* firstPoint);
    // The fade step of one game frame.
    void Update();

    // Draws every trail of two or more points in front of the camera into the order table as a
    // ribbon; a trail is skipped for the frame when the heap is full. Lit trails are multiplied
    // by the ambient colour; unlit ones change colour in a night-vision viewport.
    void Render(COrderTable& table, COrderTableHeap& heap, const CRenderCamera& camera, const CColour& ambient,
                int nightVision);
    // The ribbon of one trail from its oldest drawn point (thin and clear) to its newest (full
    // width and alpha), each element linked to the one before; the newest is returned. Null when
    // it draws nothing (two points or fewer left to draw) or the heap is full.
    static RibbonPoint* BuildRibbon(CTrail& trail, COrderTableHeap& heap, const CColour& ambient, int nightVision);

    int32_t IndexOf(const CTrail* trail) const;
    CTrail* Trail(uint32_t index) const { return m_trails != nullptr && index < m_capacity ? &m_trails[index] : nullptr; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetCursor() const { return m_cursor; }
    uint32_t CountInUse() const {
        uint32_t n = 0;
        for (uint32_t i = 0; m_trails != nullptr && i < m_capacity; ++i) n += m_trails[i].IsFree() ? 0u : 1u;
        return n;
    }
    uint32_t NowMs() const;
    uint32_t FrameCounter() const;

    // The save block: count records of kRecordSize bytes. A free trail (or a slot beyond the pool)
    // is its state byte and zeros. Restore clears the pool, restores min(count, capacity) records
    // and always moves the reader on by count records; a record whose length, count or state is
    // out of range leaves its trail free, with a report.
    static constexpr size_t kRecordSize = 828;
    bool Save(ByteWriter& out, uint32_t count) const;
    void Restore(ByteReader& in, uint32_t count);

private:
    const CClock* m_clock = nullptr;
    CTrail* m_trails = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_cursor = 0;
};

// The world's trail pool; null before start-up and after shut-down.
extern CTrailManager* g_pTrailManager;
