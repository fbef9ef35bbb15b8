// The navigation layer on the demo level's built data: the quad tree's leaf walks (IsClearLine,
// FindBlockedPoint) against sampling each segment every quarter unit with IsWalkable; the router
// against a textbook A* with a binary heap over the same marker graph, on the demo and on square
// grids of 1,600, 14,400 and 65,025 markers;
// loading the demo's ".qtd" and ".rmd" against building the data from the world. Each reports
// both times per query and their ratio (plain / ours).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "bench/ThreadSeconds.h"
#include "Core/CrtRandom.h"
#include "Core/Files.h"
#include "Core/TimeSource.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "ai/nav/RoutingData.h"
#include "platform/os/Os.h"
#include "render/SurfaceManager.h"
#include "tools/owenv/LevelWorld.h"
#include "world/Environment.h"

namespace {

constexpr int kQueries = 10000;
// Both halves on the thread's processor clock: on a busy machine the wall clock also counts the
// turns other processes held the processor, in one half and not the other.
struct Clock {
    using time_point = double;
    static double now() { return ThreadSeconds(); }
};
double Seconds(Clock::time_point from) { return ThreadSeconds() - from; }

// Seeded values in [0, 1).
struct Seeded {
    uint32_t state = 12345;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

struct NavWorld {
    std::unique_ptr<CLevelWorld> world;
    std::unique_ptr<CSurfaceManager> surfaces;
    CEnvironment* env = nullptr;
    std::vector<FVEC3> from, to;
    std::vector<uint16_t> starts, goals;
    CHandTimeSource time;
    CClock clock{&time};

    NavWorld() {
        const std::string data = plat::ProgramDirectory() + "/data";
        if (!std::filesystem::exists(data + "/Demo.qtd")) return;
        world = std::make_unique<CLevelWorld>();
        if (world->Load(data.c_str(), "Demo") != 1 || world->GetEnvironment().LoadOcTrees() != 1) {
            world.reset();
            return;
        }
        env = &world->GetEnvironment();
        env->BuildZoneList();
        env->ComputeWorldBox();
        env->SetZoneMode(1);
        // The surfaces' groups tell the build walls from floors.
        surfaces = std::make_unique<CSurfaceManager>();
        char* text = nullptr;
        uint32_t length = 0;
        if (loadFile("Default.spl", &text, &length, nullptr)) {
            const std::string terminated(text, length);
            delete[] text;
            const char* cursor = terminated.c_str();
            surfaces->Read(&cursor);
            surfaces->ArrayFromList(1);
        }
        SetSurfaceManager(surfaces.get());
        g_pGameClock = &clock;
        constructRoutingData(*env);
        // Segments over the demo's yard, rooms and vehicle yard.
        Seeded r;
        for (int i = 0; i < kQueries; ++i) {
            from.push_back(FVEC3{-1000 + 4000 * r.Next(), 0, -3000 + 4800 * r.Next()});
            to.push_back(FVEC3{-1000 + 4000 * r.Next(), 0, -3000 + 4800 * r.Next()});
            const uint32_t count = g_pMarkerManager->GetCount();
            starts.push_back(static_cast<uint16_t>(r.Next() * static_cast<float>(count)));
            goals.push_back(static_cast<uint16_t>(r.Next() * static_cast<float>(count)));
        }
    }
};

NavWorld& World() {
    static NavWorld world;
    return world;
}

template <class Ours, class Plain>
void Compare(benchmark::State& state, Ours ours, Plain plain) {
    double a = 0.0, b = 0.0;
    int64_t queries = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(ours(i));
        a += Seconds(t);
        t = Clock::now();
        for (int i = 0; i < kQueries; ++i) benchmark::DoNotOptimize(plain(i));
        b += Seconds(t);
        queries += kQueries;
    }
    state.counters["ours_us"] = a * 1e6 / static_cast<double>(queries);
    state.counters["plain_us"] = b * 1e6 / static_cast<double>(queries);
    state.counters["ratio"] = a > 0.0 ? b / a : 0.0;
}

// The plain walk: every quarter unit along the segment must be walkable.
int SampledClear(const CQuadTree& tree, const FVEC3& a, const FVEC3& b) {
    const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    const int steps = static_cast<int>(length / 0.25f);
    for (int s = 0; s <= steps; ++s) {
        const float t = steps > 0 ? static_cast<float>(s) / static_cast<float>(steps) : 0.0f;
        if (!tree.IsWalkable(FVEC3{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t})) return 0;
    }
    return 1;
}

// The plain search for the first blocked sample along the segment.
int SampledBlockedPoint(const CQuadTree& tree, const FVEC3& a, const FVEC3& b, QuadPoint* out) {
    if (!tree.IsWalkable(a)) return 0;
    const float length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
    const int steps = static_cast<int>(length / 0.25f);
    for (int s = 1; s <= steps; ++s) {
        const float t = static_cast<float>(s) / static_cast<float>(steps);
        const FVEC3 p{a.x + (b.x - a.x) * t, 0, a.z + (b.z - a.z) * t};
        if (!tree.IsWalkable(p)) {
            *out = QuadPoint{p.x, p.z};
            return 1;
        }
    }
    *out = QuadPoint{b.x, b.z};
    return 1;
}

void BM_ClearLineLeafWalkAgainstSampling(benchmark::State& state) {
    NavWorld& w = World();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    const CQuadTree& tree = *g_pQuadTree;
    Compare(state, [&](int i) { return tree.IsClearLine(w.from[i], w.to[i]); },
            [&](int i) { return SampledClear(tree, w.from[i], w.to[i]); });
}
BENCHMARK(BM_ClearLineLeafWalkAgainstSampling)->Unit(benchmark::kMillisecond);

void BM_BlockedPointLeafWalkAgainstSampling(benchmark::State& state) {
    NavWorld& w = World();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    const CQuadTree& tree = *g_pQuadTree;
    QuadPoint out;
    Compare(state, [&](int i) { return tree.FindBlockedPoint(QuadPoint{w.from[i].x, w.from[i].z}, QuadPoint{w.to[i].x, w.to[i].z}, &out); },
            [&](int i) { return SampledBlockedPoint(tree, w.from[i], w.to[i], &out); });
}
BENCHMARK(BM_BlockedPointLeafWalkAgainstSampling)->Unit(benchmark::kMillisecond);

// A textbook A*: a binary heap of (f, node) with stale entries skipped, the same costs as the
// router (distance x 0.00001 x the entered marker's cost factor), mode 1.
struct HeapAStar {
    std::vector<float> g;
    std::vector<uint8_t> closed;
    std::vector<uint16_t> parent;
    int Search(const CMarkerManager& m, uint16_t start, uint16_t goal) {
        const uint32_t n = m.GetCount();
        g.assign(n, 3.4028235e38f);
        closed.assign(n, 0);
        parent.assign(n, 0xFFFF);
        auto h = [&](uint32_t a, uint32_t b) {
            return Vec3Length(Vec3Sub(m.GetMarkerPosition(a), m.GetMarkerPosition(b))) * 0.00001f * m.GetMarker(b)->costFactor;
        };
        using Entry = std::pair<float, uint16_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        g[start] = 0.0f;
        open.push({h(start, goal), start});
        while (!open.empty()) {
            const uint16_t node = open.top().second;
            open.pop();
            if (closed[node]) continue;
            if (node == goal) return 0;
            closed[node] = 1;
            for (int slot = 0; slot < kMarkerLinks; ++slot) {
                const uint16_t next = m.GetLinkNeighbour(node, slot);
                if (next == kNoMarker || closed[next]) continue;
                const float cost = g[node] + h(node, next);
                if (cost < g[next]) {
                    g[next] = cost;
                    parent[next] = node;
                    open.push({cost + h(next, goal), next});
                }
            }
        }
        return 1;
    }
};

void BM_RouterAgainstHeapAStar(benchmark::State& state) {
    NavWorld& w = World();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    HeapAStar heap;
    CRouter& router = *g_pRouter;
    const CMarkerManager& markers = *g_pMarkerManager;
    // The router's budget counts per game-clock millisecond: the clock moves on before each
    // search, in both forms alike.
    Compare(state,
            [&](int i) {
                w.clock.AdvanceMs(1);
                return router.Search(w.starts[i], w.goals[i], 1, &markers);
            },
            [&](int i) {
                w.clock.AdvanceMs(1);
                return heap.Search(markers, w.starts[i], w.goals[i]);
            });
}
BENCHMARK(BM_RouterAgainstHeapAStar)->Unit(benchmark::kMillisecond);

// Square grids of markers 100 apart, each linked to its four neighbours, with every tenth marker's
// cost raised: the router's search time against the heap A*'s as the graph grows to the file
// format's size (the side's square: 1,600, 14,400 and 65,025 markers).
struct GridGraph {
    CMarkerManager markers;
    std::vector<uint16_t> starts, goals;
    explicit GridGraph(uint32_t side, int queries) : markers(side * side) {
        const uint32_t count = side * side;
        for (uint32_t i = 0; i < count; ++i) {
            markers.SetMarkerPosition(i, FVEC3{100.0f * static_cast<float>(i % side), 0, 100.0f * static_cast<float>(i / side)});
            if (i % 10 == 0) markers.GetMarker(i)->costFactor = 3.0f;
            const auto link = [&](uint32_t to) { markers.AddLinkWithKind(static_cast<uint16_t>(i), static_cast<uint16_t>(to), -1); };
            if (i % side + 1 < side) link(i + 1);
            if (i % side > 0) link(i - 1);
            if (i + side < count) link(i + side);
            if (i >= side) link(i - side);
        }
        Seeded r;
        for (int q = 0; q < queries; ++q) {
            starts.push_back(static_cast<uint16_t>(r.Next() * static_cast<float>(count)));
            goals.push_back(static_cast<uint16_t>(r.Next() * static_cast<float>(count)));
        }
    }
};

void BM_RouterAgainstHeapAStarOnGrids(benchmark::State& state) {
    const uint32_t side = static_cast<uint32_t>(state.range(0));
    // Fewer searches on the larger grids: each crosses much of it.
    const int queries = side <= 40 ? 2000 : (side <= 120 ? 200 : 40);
    GridGraph grid(side, queries);
    CHandTimeSource time;
    CClock clock(&time);
    CClock* const saved = g_pGameClock;
    g_pGameClock = &clock;
    CRouter router(grid.markers.GetCount());
    HeapAStar heap;
    double a = 0.0, b = 0.0;
    int64_t searches = 0, routed = 0, found = 0;
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        for (int i = 0; i < queries; ++i) {
            clock.AdvanceMs(1);
            routed += router.Search(grid.starts[i], grid.goals[i], 1, &grid.markers) == ROUTE_FOUND ? 1 : 0;
        }
        a += Seconds(t);
        t = Clock::now();
        for (int i = 0; i < queries; ++i) found += heap.Search(grid.markers, grid.starts[i], grid.goals[i]) == 0 ? 1 : 0;
        b += Seconds(t);
        searches += queries;
    }
    g_pGameClock = saved;
    // A search turned away (its budget spent) or ended early would look fast: both must have
    // found every route the other found.
    if (routed != found || found == 0) {
        state.SkipWithError("the router and the heap A* did not find the same number of routes");
        return;
    }
    state.counters["markers"] = static_cast<double>(grid.markers.GetCount());
    state.counters["ours_us"] = a * 1e6 / static_cast<double>(searches);
    state.counters["plain_us"] = b * 1e6 / static_cast<double>(searches);
    state.counters["ours_over_plain"] = b > 0.0 ? a / b : 0.0;
}
BENCHMARK(BM_RouterAgainstHeapAStarOnGrids)->Arg(40)->Arg(120)->Arg(255)->Unit(benchmark::kMillisecond);

void BM_LoadAgainstBuild(benchmark::State& state) {
    NavWorld& w = World();
    if (w.env == nullptr) {
        state.SkipWithError("the demo level is not built (target demo_level)");
        return;
    }
    double load = 0.0, build = 0.0;
    int64_t rounds = 0;
    for (auto _ : state) {
        FreeRoutingData();
        Clock::time_point t = Clock::now();
        benchmark::DoNotOptimize(loadInRoutingData("Demo.env"));
        load += Seconds(t);
        FreeRoutingData();
        t = Clock::now();
        benchmark::DoNotOptimize(constructRoutingData(*w.env));
        build += Seconds(t);
        ++rounds;
    }
    state.counters["load_ms"] = load * 1e3 / static_cast<double>(rounds);
    state.counters["build_ms"] = build * 1e3 / static_cast<double>(rounds);
    state.counters["ratio"] = load > 0.0 ? build / load : 0.0;
}
BENCHMARK(BM_LoadAgainstBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
