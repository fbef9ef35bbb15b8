// Seeded queries into the demo level's world (bin/data/Demo.env), shared by its tests and the
// world-query benchmark: segment starts spread evenly over its rooms, corridor and yard (with the
// zone each starts in), clear of the solids there, their ends, and sweep motions.
#pragma once

#include "Core/Vector.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"

#include <cstdint>
#include <vector>

namespace demoworld {

// Where queries start: inside each zone, a few units off its walls and floor (the yard's ground
// lies within 40 of y 0).
struct QueryArea {
    const char* zone;
    FVEC3 lo, hi;
};
inline const QueryArea kQueryAreas[] = {
    {"RoomA", {-295, 5, -2795}, {295, 295, -2205}}, {"Corridor", {-95, 5, -2195}, {95, 295, -1405}},
    {"RoomB", {-195, 5, -1395}, {195, 295, -1005}}, {"Yard", {-995, 45, -985}, {995, 400, 985}},
    {"RoomC", {-295, 5, 1005}, {295, 295, 1595}},
};

struct QuerySet {
    std::vector<FVEC3> starts, ends, motions;
    std::vector<CEnvInstance*> zones;
};

// True when p lies outside every placed instance's world box grown by 2 (zone roots, the rooms'
// shells, do not count).
inline bool ClearOfSolids(CEnvironment& env, const FVEC3& p) {
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->object == nullptr || i->parent == nullptr) continue;
        FVEC3 lo, hi;
        i->GetWorldBox(lo, hi);
        if (p.x > lo.x - 2 && p.x < hi.x + 2 && p.y > lo.y - 2 && p.y < hi.y + 2 && p.z > lo.z - 2 && p.z < hi.z + 2)
            return false;
    }
    return true;
}

// COUNT queries from SEED: segments reaching up to REACH across and RISE up or down, motions of
// 10 to 300 units.
inline QuerySet MakeQueries(CEnvironment& env, int count, uint32_t seed, float reach, float rise) {
    auto next = [&seed](float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    };
    QuerySet set;
    const int areas = static_cast<int>(sizeof kQueryAreas / sizeof kQueryAreas[0]);
    for (int n = 0; n < count; ++n) {
        const QueryArea& area = kQueryAreas[n % areas];
        FVEC3 start;
        do {
            start = FVEC3{next(area.lo.x, area.hi.x), next(area.lo.y, area.hi.y), next(area.lo.z, area.hi.z)};
        } while (!ClearOfSolids(env, start));
        set.starts.push_back(start);
        set.zones.push_back(env.FindInstance(area.zone));
        set.ends.push_back(Vec3Add(start, FVEC3{next(-reach, reach), next(-rise, rise), next(-reach, reach)}));
        const FVEC3 direction{next(-1.0f, 1.0f), next(-0.5f, 0.5f), next(-1.0f, 1.0f)};
        set.motions.push_back(Vec3Scale(Vec3Normalize(direction), next(10.0f, 300.0f)));
    }
    return set;
}

}  // namespace demoworld
