/*
 * Builds and frees the sine table that the inline lookups read, and supplies the runtime functions
 * they fall back on. The table covers one full turn; its pointer and the values derived from its
 * size are set together and cleared together.
 */
#include "Core/FastTrig.h"

#include "Core/MemTrack.h"

#include <cmath>
#include <new>

namespace trig_detail {

const float* g_sineTable = nullptr;
int32_t g_count = 0;
int32_t g_quarter = 0;
float g_entriesPerRadian = 0.0f;
float g_inverseCount = 0.0f;

float RuntimeSin(float radians) { return std::sin(radians); }
float RuntimeCos(float radians) { return std::cos(radians); }

}  // namespace trig_detail

namespace {

constexpr double kTwoPiDouble = 6.28318530717958647692;
float* g_ownedTable = nullptr;

}  // namespace

int CoreInitTrigLookupTable(uint32_t resolution)
{
    if (resolution > 0x10000u) return 0;
    int32_t perDegree = static_cast<int32_t>(resolution / 1440u);
    if (perDegree == 0) return 0;
    // A rejected resolution leaves the old table in use, but a failed allocation below leaves
    // none.
    CoreShutdownTrigLookupTable();

    int32_t count = 360 * perDegree;
    MEM_OWNER("FastTrig", "CoreInitTrigLookupTable");
    float* table = new (std::nothrow) float[count];
    if (!table) return 0;
    double step = kTwoPiDouble / count;
    for (int32_t i = 0; i < count; ++i) table[i] = static_cast<float>(std::sin(i * step));

    g_ownedTable = table;
    trig_detail::g_sineTable = table;
    trig_detail::g_count = count;
    // Cosine is sine a quarter turn on: resolution 2880 gives 2 entries per degree, 720 in all and
    // a quarter of 180.
    trig_detail::g_quarter = 90 * perDegree;
    trig_detail::g_entriesPerRadian = static_cast<float>(count / kTwoPiDouble);
    trig_detail::g_inverseCount = 1.0f / static_cast<float>(count);
    return 1;
}

void CoreShutdownTrigLookupTable()
{
    trig_detail::g_sineTable = nullptr;
    trig_detail::g_count = 0;
    trig_detail::g_quarter = 0;
    trig_detail::g_entriesPerRadian = 0.0f;
    trig_detail::g_inverseCount = 0.0f;
    delete[] g_ownedTable;
    g_ownedTable = nullptr;
}
