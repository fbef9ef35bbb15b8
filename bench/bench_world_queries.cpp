// The world queries on two walled rooms joined by a doorway, each cluttered with 200 crates:
// seeded segments that start inside the rooms cast through the zones (octree cells and portals)
// against the same segments cast through the whole instance list, and a sphere of radius 30
// swept by motions of up to 300 through the zones against a plain loop that sweeps it against
// every instance's object. Each pair runs in one benchmark and reports both times per query and
// their ratio (list time / zoned time). The same two pairs run on the demo level's world (three
// rooms, a corridor and the yard, as the build makes it in bin/data) with segments and motions
// that start inside its rooms and yard.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Collision.h"
#include "platform/os/Os.h"
#include "tests/unit/DemoWorldSupport.h"
#include "tests/unit/QueryWorldSupport.h"
#include "tools/owenv/LevelWorld.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace {

constexpr int kCratesPerRoom = 200;
constexpr int kQueries = 1000;

struct BenchWorld {
    queryworld::ObjectMaker maker;
    std::unique_ptr<CEnvironment> env;
    queryworld::TwoRooms rooms;
    std::vector<FVEC3> starts;
    std::vector<FVEC3> ends;
    std::vector<FVEC3> motions;
    uint32_t seed = 1;

    float Next(float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + (hi - lo) * static_cast<float>((seed >> 16) & 0x7fff) / 32767.0f;
    }

    BenchWorld() {
        env = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr);
        g_pEnvironment = env.get();
        rooms = queryworld::BuildTwoRooms(*env, maker);
        queryworld::ClutterAndZone(*env, maker, rooms, kCratesPerRoom, [&](float lo, float hi) { return Next(lo, hi); });
        for (int i = 0; i < kQueries; ++i) {
            const FVEC3 start{Next(-980.0f, 980.0f), Next(10.0f, 390.0f), Next(-480.0f, 480.0f)};
            starts.push_back(start);
            ends.push_back(Vec3Add(start, FVEC3{Next(-600.0f, 600.0f), Next(-200.0f, 200.0f), Next(-600.0f, 600.0f)}));
            FVEC3 motion{Next(-1.0f, 1.0f), Next(-0.5f, 0.5f), Next(-1.0f, 1.0f)};
            motions.push_back(Vec3Scale(Vec3Normalize(motion), Next(10.0f, 300.0f)));
        }
    }
    ~BenchWorld() {
        env.reset();
        g_pEnvironment = nullptr;
    }
    CEnvInstance* ZoneOf(const FVEC3& p) const { return p.x < 0.0f ? rooms.roomA : rooms.roomB; }
};

BenchWorld& World() {
    static BenchWorld world;
    return world;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Times the zoned and the plain form over the same queries in each iteration and reports both
// per query and their ratio.
template <class Zoned, class Plain>
void Compare(benchmark::State& state, Zoned zonedQuery, Plain plainQuery) {
    double zoned = 0.0, plain = 0.0;
    int64_t queries = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(zonedQuery(i));
        zoned += Seconds(t);
        t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(plainQuery(i));
        plain += Seconds(t);
        queries += kQueries;
    }
    state.counters["zoned_us"] = zoned * 1e6 / static_cast<double>(queries);
    state.counters["list_us"] = plain * 1e6 / static_cast<double>(queries);
    state.counters["ratio"] = zoned > 0.0 ? plain / zoned : 0.0;
}

void BM_CastRayZonedAgainstWholeList(benchmark::State& state) {
    BenchWorld& w = World();
    _HITINFO hit;
    Compare(
        state,
        [&](int i) { return w.env->CastRayThroughZones(w.ZoneOf(w.starts[i]), w.starts[i], w.ends[i], hit, 0x800, nullptr); },
        [&](int i) { return w.env->CastRayAllInstances(w.starts[i], w.ends[i], hit, 0); });
}
BENCHMARK(BM_CastRayZonedAgainstWholeList)->Unit(benchmark::kMillisecond);

// The same sphere swept against every instance's object, nearest contact kept.
int SweepEveryInstance(CEnvironment& env, const BSPHERE& sphere, const FVEC3& motion, float& nearest) {
    int found = 0;
    nearest = 1e8f;
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (i->object == nullptr || i->object->collisionTree == nullptr) continue;
        BSPHERE local;
        FVEC3 localMotion;
        i->inverseMatrix.TransformPoint(sphere.centre, local.centre);
        i->inverseMatrix.TransformNormal(motion, localMotion);
        local.radius = sphere.radius / i->scale.x;
        SphereSweep sweep;
        sweep.Set(local, localMotion);
        FBSPSweepQuery(i->object->collisionTree, sweep, 0);
        if (sweep.hit && sweep.hitDistance * i->scale.x < nearest) {
            nearest = sweep.hitDistance * i->scale.x;
            found = 1;
        }
    }
    return found;
}

void BM_SweepSphereZonedAgainstEveryInstance(benchmark::State& state) {
    BenchWorld& w = World();
    _HITINFO hit;
    float nearest = 0.0f;
    Compare(
        state,
        [&](int i) { return w.env->SweepSphere(w.ZoneOf(w.starts[i]), BSPHERE{w.starts[i], 30.0f}, w.motions[i], hit, 0); },
        [&](int i) { return SweepEveryInstance(*w.env, BSPHERE{w.starts[i], 30.0f}, w.motions[i], nearest); });
}
BENCHMARK(BM_SweepSphereZonedAgainstEveryInstance)->Unit(benchmark::kMillisecond);

// The demo level's world loaded as the level start loads it, with its ".OCT"; the queries start
// in its rooms, corridor and yard (a fifth each), clear of the solids there.
struct DemoWorld {
    std::unique_ptr<CLevelWorld> world;
    CEnvironment* env = nullptr;
    demoworld::QuerySet q;

    DemoWorld() {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.OCT")) return;
        const std::filesystem::path folder = std::filesystem::current_path();
        world = std::make_unique<CLevelWorld>();
        if (world->Load(data.c_str(), "Demo") == 1 && world->GetEnvironment().LoadOcTrees() == 1) {
            env = &world->GetEnvironment();
            env->SetZoneMode(1);
            q = demoworld::MakeQueries(*env, kQueries, 2, 600.0f, 200.0f);
        } else {
            world.reset();
        }
        std::filesystem::current_path(folder);
    }
};

DemoWorld& Demo() {
    static DemoWorld world;
    return world;
}

void BM_DemoCastRayZonedAgainstWholeList(benchmark::State& state) {
    DemoWorld& w = Demo();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    _HITINFO hit;
    Compare(
        state, [&](int i) { return w.env->CastRayThroughZones(w.q.zones[i], w.q.starts[i], w.q.ends[i], hit, 0x800, nullptr); },
        [&](int i) { return w.env->CastRayAllInstances(w.q.starts[i], w.q.ends[i], hit, 0); });
}
BENCHMARK(BM_DemoCastRayZonedAgainstWholeList)->Unit(benchmark::kMillisecond);

void BM_DemoSweepSphereZonedAgainstEveryInstance(benchmark::State& state) {
    DemoWorld& w = Demo();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    _HITINFO hit;
    float nearest = 0.0f;
    Compare(
        state, [&](int i) { return w.env->SweepSphere(w.q.zones[i], BSPHERE{w.q.starts[i], 30.0f}, w.q.motions[i], hit, 0); },
        [&](int i) { return SweepEveryInstance(*w.env, BSPHERE{w.q.starts[i], 30.0f}, w.q.motions[i], nearest); });
}
BENCHMARK(BM_DemoSweepSphereZonedAgainstEveryInstance)->Unit(benchmark::kMillisecond);

constexpr float kDropReach = 400.0f;
constexpr uint32_t kAnimalGroundQuery = 0x2800;

// The collision polygons of a zone's placed instances (the zone root and what it holds) that the
// mask leaves, as world-space triangles (fans of its polygons) with the world normal of the face
// they were made from: what a zoned cast from inside the zone chooses among, for a plain loop
// that drops a vertical segment on all of them.
struct WorldTriangle {
    FVEC3 a, b, c;
    float normalY;
    const CEnvInstance* instance;
};

std::vector<WorldTriangle> ZoneTriangles(CEnvironment& env, CEnvInstance* zoneRoot, uint32_t ignoreMask) {
    std::vector<WorldTriangle> out;
    for (CEnvInstance* i = env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
        if (zoneRoot != nullptr && i->GetRoot() != zoneRoot) continue;
        // The placed world only: the game objects' instances (the dogs' own among them) move.
        if (i->object == nullptr || i->object->collisionTree == nullptr || (i->flags & (INSTF_RUNTIME | INSTF_HIDDEN)) != 0) continue;
        auto addList = [&](FBSPPolygon list, const FVEC3& normal) {
            FVEC3 worldNormal;
            i->LocalToWorldVector(i->object, normal, worldNormal);
            for (FBSPPolygon p = list; p; p = NextPolygon(p)) {
                // Surfaces the query's flags pass through (the rooms' roofs for the animals).
                if (PolygonIgnored(p, ignoreMask)) continue;
                const int n = p.VertexCount();
                FVEC3 first, previous;
                i->LocalToWorldPoint(i->object, p.Vertex(0), first);
                i->LocalToWorldPoint(i->object, p.Vertex(1), previous);
                for (int k = 2; k < n; ++k) {
                    FVEC3 next;
                    i->LocalToWorldPoint(i->object, p.Vertex(k), next);
                    out.push_back(WorldTriangle{first, previous, next, worldNormal.y, i});
                    previous = next;
                }
            }
        };
        i->object->collisionTree->ForEachNode([&](const FBSPNode& node) {
            const FVEC3 normal = node.Plane().normal;
            addList(node.SameFacing(), normal);
            addList(node.OppositeFacing(), Vec3Scale(normal, -1.0f));
        });
    }
    return out;
}

// The highest point where the vertical segment from top down to bottom meets an upward-facing
// triangle (a face seen from behind is passed through, as the world's casts do): its height, or
// bottom when it meets none. The plain program's answer, every triangle tested.
float DropOnEveryTriangle(const std::vector<WorldTriangle>& triangles, float x, float top, float bottom, float z,
                          const CEnvInstance** hitInstance = nullptr) {
    float best = bottom;
    for (const WorldTriangle& t : triangles) {
        if (t.normalY <= 0.0f) continue;
        // The point lies in the triangle's x-z shadow when the three edge signs agree.
        const float e0 = (t.b.x - t.a.x) * (z - t.a.z) - (t.b.z - t.a.z) * (x - t.a.x);
        const float e1 = (t.c.x - t.b.x) * (z - t.b.z) - (t.c.z - t.b.z) * (x - t.b.x);
        const float e2 = (t.a.x - t.c.x) * (z - t.c.z) - (t.a.z - t.c.z) * (x - t.c.x);
        const bool inside = (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
        if (!inside) continue;
        const float area = e0 + e1 + e2;
        if (area == 0.0f) continue;  // seen edge on from above
        const float y = (e1 * t.a.y + e2 * t.b.y + e0 * t.c.y) / area;
        if (y <= top && y > best) {
            best = y;
            if (hitInstance != nullptr) *hitInstance = t.instance;
        }
    }
    return best;
}

// A dog's ground check: a segment from 400 above to 400 below a point on the ground, through the
// zones from the zone it stands in, with the animals' query flags; the plain loop drops the same
// segment on every triangle of the level. What the zoned cast answers is checked against the
// plain loop over the triangles of the zone it walks (a roof over another zone is not its ground).
struct DropPlace {
    FVEC3 at;
    CEnvInstance* zone = nullptr;
    const std::vector<WorldTriangle>* zoneTriangles = nullptr;
};

float ZonedDrop(CEnvironment& env, const DropPlace& place, _HITINFO& hit) {
    const FVEC3 top{place.at.x, place.at.y + kDropReach, place.at.z};
    const FVEC3 bottom{place.at.x, place.at.y - kDropReach, place.at.z};
    if (env.CastRayThroughZones(place.zone, top, bottom, hit, kAnimalGroundQuery, nullptr) == 0) return bottom.y;
    return hit.GetWorldPoint().y;
}

float PlainDrop(const std::vector<WorldTriangle>& triangles, const DropPlace& place,
                const CEnvInstance** hitInstance = nullptr) {
    return DropOnEveryTriangle(triangles, place.at.x, place.at.y + kDropReach, place.at.y - kDropReach, place.at.z,
                               hitInstance);
}

struct DropScene {
    std::map<const CEnvInstance*, std::vector<WorldTriangle>> zoneTriangles;
    std::vector<WorldTriangle> all;
    std::vector<DropPlace> animals;     // the yard dog's three points at its four guard facings, the kennel's
    std::vector<DropPlace> everywhere;  // a grid over the rooms, the corridor and the yard
    bool ready = false;
};

DropScene& Drops() {
    static DropScene scene;
    static bool made = false;
    if (made) return scene;
    made = true;
    DemoWorld& w = Demo();
    if (w.env == nullptr) return scene;
    scene.all = ZoneTriangles(*w.env, nullptr, kAnimalGroundQuery);
    auto place = [&](const FVEC3& at, CEnvInstance* zone) {
        std::vector<WorldTriangle>& triangles = scene.zoneTriangles[zone];
        if (triangles.empty()) triangles = ZoneTriangles(*w.env, zone, kAnimalGroundQuery);
        return DropPlace{at, zone, &triangles};
    };
    CEnvInstance* yard = w.env->FindInstance("Yard");
    CEnvInstance* roomC = w.env->FindInstance("RoomC");
    if (yard == nullptr || roomC == nullptr) return scene;
    // The yard dog stands at (-520, 5, -430) and turns between its guard pattern's four facings;
    // the level's second dog starts in its kennel in room C (waypoint D0, facing -120).
    auto addDog = [&](const FVEC3& at, float yaw, CEnvInstance* zone) {
        const float r = yaw * 3.14159265f / 180.0f;
        for (const float along : {50.0f, 0.0f, -50.0f}) {
            scene.animals.push_back(place(FVEC3{at.x + std::sin(r) * along, at.y, at.z + std::cos(r) * along}, zone));
        }
    };
    for (const float yaw : {270.0f, 0.0f, 90.0f, 180.0f}) addDog(FVEC3{-520.0f, 5.0f, -430.0f}, yaw, yard);
    addDog(FVEC3{70.0f, 0.0f, 1040.0f}, -119.74f, roomC);
    for (const demoworld::QueryArea& area : demoworld::kQueryAreas) {
        CEnvInstance* zone = w.env->FindInstance(area.zone);
        if (zone == nullptr) return scene;
        // Off the 5-unit lattice the world is laid out on, so that no place falls on an edge.
        for (float x = area.lo.x + 2.0f; x <= area.hi.x; x += 50.0f) {
            for (float z = area.lo.z + 2.0f; z <= area.hi.z; z += 50.0f) {
                scene.everywhere.push_back(place(FVEC3{x, area.lo.y, z}, zone));
            }
        }
    }
    scene.ready = true;
    return scene;
}

std::string NameOf(const CEnvInstance* instance) {
    return instance != nullptr ? std::string(instance->GetName().c_str()) : std::string("nothing");
}

// Fails the run when the zoned cast and the plain loop found different ground: the ratio means
// something only when both did the same work.
bool SameGround(benchmark::State& state, CEnvironment& env, const std::vector<DropPlace>& places) {
    _HITINFO hit;
    for (const DropPlace& p : places) {
        const float zoned = ZonedDrop(env, p, hit);
        const CEnvInstance* plainHit = nullptr;
        const float plain = PlainDrop(*p.zoneTriangles, p, &plainHit);
        if (std::fabs(zoned - plain) > 0.01f) {
            state.SkipWithError(("the zoned drop and the plain loop disagree at (" + std::to_string(p.at.x) + ", " +
                                 std::to_string(p.at.z) + "): " + std::to_string(zoned) + " on " + NameOf(hit.instance) +
                                 " against " + std::to_string(plain) + " on " + NameOf(plainHit))
                                    .c_str());
            return false;
        }
    }
    return true;
}

void BM_DemoVerticalRayAtAnimalsAgainstEveryTriangle(benchmark::State& state) {
    DemoWorld& w = Demo();
    DropScene& scene = Drops();
    if (w.env == nullptr || !scene.ready) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    if (!SameGround(state, *w.env, scene.animals)) return;
    _HITINFO hit;
    double zoned = 0.0, plain = 0.0;
    int64_t queries = 0;
    for (auto _ : state) {
        for (int round = 0; round < 20; ++round) {
            Clock::time_point t = Clock::now();
            for (const DropPlace& p : scene.animals) benchmark::DoNotOptimize(ZonedDrop(*w.env, p, hit));
            zoned += Seconds(t);
            t = Clock::now();
            for (const DropPlace& p : scene.animals) benchmark::DoNotOptimize(PlainDrop(scene.all, p));
            plain += Seconds(t);
            queries += static_cast<int64_t>(scene.animals.size());
        }
    }
    state.counters["triangles"] = static_cast<double>(scene.all.size());
    state.counters["zoned_us"] = zoned * 1e6 / static_cast<double>(queries);
    state.counters["plain_us"] = plain * 1e6 / static_cast<double>(queries);
    state.counters["ratio"] = zoned > 0.0 ? plain / zoned : 0.0;
}
BENCHMARK(BM_DemoVerticalRayAtAnimalsAgainstEveryTriangle)->Unit(benchmark::kMillisecond);

// The same drop on a grid every 50 units over the rooms, the corridor and the yard: each place's
// fastest zoned and plain times over the run, and the worst place's ratio (the goal: never below
// 1, the zoned cast never slower than the plain loop).
void BM_DemoVerticalRayEverywhereAgainstEveryTriangle(benchmark::State& state) {
    DemoWorld& w = Demo();
    DropScene& scene = Drops();
    if (w.env == nullptr || !scene.ready) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    if (!SameGround(state, *w.env, scene.everywhere)) return;
    _HITINFO hit;
    const size_t n = scene.everywhere.size();
    std::vector<double> zonedBest(n, 1e9), plainBest(n, 1e9);
    double zoned = 0.0, plain = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const DropPlace& p = scene.everywhere[i];
            Clock::time_point t = Clock::now();
            for (int k = 0; k < 4; ++k) benchmark::DoNotOptimize(ZonedDrop(*w.env, p, hit));
            const double z = Seconds(t) / 4.0;
            t = Clock::now();
            benchmark::DoNotOptimize(PlainDrop(scene.all, p));
            const double b = Seconds(t);
            zoned += z;
            plain += b;
            zonedBest[i] = std::min(zonedBest[i], z);
            plainBest[i] = std::min(plainBest[i], b);
        }
    }
    size_t worst = 0;
    for (size_t i = 1; i < n; ++i) {
        if (plainBest[i] / zonedBest[i] < plainBest[worst] / zonedBest[worst]) worst = i;
    }
    state.counters["places"] = static_cast<double>(n);
    state.counters["ratio"] = zoned > 0.0 ? plain / zoned : 0.0;
    state.counters["worst_ratio"] = plainBest[worst] / zonedBest[worst];
    state.counters["worst_x"] = scene.everywhere[worst].at.x;
    state.counters["worst_z"] = scene.everywhere[worst].at.z;
    state.counters["worst_zoned_us"] = zonedBest[worst] * 1e6;
}
BENCHMARK(BM_DemoVerticalRayEverywhereAgainstEveryTriangle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
