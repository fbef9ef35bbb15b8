// Height-map files (".hmp") through the level load's own entry (the environment's height-map
// load over its world box), then every answer of a kept map: heights and cell points in and
// around the grid, and segment walks across it, along each axis, vertical, and from far away.
#include "FuzzSupport.h"

#include "world/Environment.h"
#include "world/HeightMap.h"

#include <memory>

namespace fuzzheightmap {

void FuzzHeightMapQueries(const CHeightMap& map) {
    const FVEC3 lo = map.boxMinimum;
    const float wx = static_cast<float>(map.cellsX) * 100.0f;
    const float wz = static_cast<float>(map.cellsZ) * 100.0f;
    const FVEC3 points[] = {{lo.x, 0, lo.z},
                            {lo.x + wx * 0.5f, 50, lo.z + wz * 0.5f},
                            {lo.x + wx, 0, lo.z + wz},
                            {lo.x - 150, 0, lo.z - 50},
                            {lo.x + wx * 0.3f, -1e30f, lo.z + wz * 0.7f},
                            {1e30f, 1e30f, -1e30f}};
    FVEC3 out;
    for (const FVEC3& a : points) {
        map.GetHeight(a);
        map.GetCellPoint(out, a);
        for (const FVEC3& b : points) {
            map.IntersectSegment(out, a, b);
            map.ClipToOpenGround(out, a, b);
        }
    }
}

}  // namespace fuzzheightmap

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    auto environment = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr);
    CEnvironment* saved = g_pEnvironment;
    g_pEnvironment = environment.get();
    environment->SetLevelName("Fuzz");
    fuzz::WriteFile("Fuzz.hmp", data, size);
    if (environment->LoadHeightMap() != 0) fuzzheightmap::FuzzHeightMapQueries(*environment->GetHeightMap());
    environment.reset();
    g_pEnvironment = saved;
    return 0;
}
