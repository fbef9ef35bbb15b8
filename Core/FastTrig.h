// Table sine and cosine for per-frame code. The table holds n entries per degree; a lookup reads
// the nearest lower entry without interpolation, so the error is at most one table step (about
// 0.045 degrees with the engine root's size). Before the table is built, and for angles too
// large to index exactly (beyond about 13,000 radians), the runtime's functions answer instead.
#pragma once

#include <cstdint>

// Builds the table for a resolution of at most 65536: n = resolution / 1440 entries per degree
// (32768 gives 22). 1 on success; 0 for a resolution above 65536 or below 1440, or when the
// table cannot be allocated. A table built earlier is replaced.
int CoreInitTrigLookupTable(uint32_t resolution);
void CoreShutdownTrigLookupTable();
namespace trig_detail {

// Positions (in table entries) beyond this take the runtime path: a float still holds every
// whole number up to here, which the wrap below relies on.
constexpr float kIndexLimit = 16777216.0f;

extern const float* g_sineTable;
extern int32_t g_count;
extern int32_t g_quarter;
extern float g_entriesPerRadian;
extern float g_inverseCount;

float RuntimeSin(float radians);
float RuntimeCos(float radians);

// The entry at trunc(radians x entries per radian) + offset, wrapped into the table. Inline,
// because the point of the table is to be cheaper than a call into the runtime.
inline bool Lookup(float radians, int32_t offset, float& value)
{
    if (!g_sineTable) return false;
    float position = radians * g_entriesPerRadian;
    if (!(position > -kIndexLimit && position < kIndexLimit)) return false;
    int32_t index = static_cast<int32_t>(position) + offset;
    // Whole turns off by a multiply; the estimate is at most one turn out, fixed by one step.
    int32_t turns = static_cast<int32_t>(static_cast<float>(index) * g_inverseCount);
    index -= turns * g_count;
    if (index < 0) {
        index += g_count;
    } else if (index >= g_count) {
        index -= g_count;
    }
    value = g_sineTable[index];
    return true;
}

}  // namespace trig_detail

// Entries in the table (360 x n), 0 when none is built.
inline uint32_t TrigTableSize() { return static_cast<uint32_t>(trig_detail::g_count); }

inline float FastSin(float radians)
{
    float value;
    return trig_detail::Lookup(radians, 0, value) ? value : trig_detail::RuntimeSin(radians);
}

inline float FastCos(float radians)
{
    float value;
    return trig_detail::Lookup(radians, trig_detail::g_quarter, value) ? value : trig_detail::RuntimeCos(radians);
}
