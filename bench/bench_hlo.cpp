// The HLO manager's per-frame update over 2000 active objects spread over 4 players and 16 types
// (a trivial Process each), against a plain loop calling the same virtual on the same objects held
// in a vector: the goal is at most 1.3 times the plain loop (the interleaved case prints the
// ratio). Also the update in a frame whose lists
// changed, and the identifier look-up through the array against the linear search, on the same
// identifiers.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/ThreadSeconds.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"

namespace {

constexpr int kObjects = 2000;

class CountingObject : public CHLO {
public:
    CountingObject(int32_t type, uint8_t player, int32_t id) : CHLO(type, player, id) { Flags |= HLOF_ACTIVE; }
    void Process() override { ++ticks; }
    uint32_t ticks = 0;
};

CHLO* MakeCountingObject(_HLODEF* def) {
    return new CountingObject(def->Type, static_cast<uint8_t>(def->Player), def->ID);
}

struct Objects {
    CHLOManager manager{kHLOPlayers, kHLOTypes};
    std::vector<CHLO*> all;

    explicit Objects(int count) {
        manager.SetFactory(&MakeCountingObject);
        for (int i = 0; i < count; ++i) {
            _HLODEF* def = manager.TakeRecord();
            def->ID = i + 1;
            def->Player = static_cast<uint8_t>(i % kHLOPlayers);
            def->Type = (i / kHLOPlayers) % kHLOTypes;
            manager.CreateHLO(*def);
            manager.GiveRecord(def);
        }
        // The vector holds them in the order the update walks them, so that both loops touch
        // memory alike and the difference is the manager's own work.
        manager.ForEach(-1, [this](CHLO* hlo) {
            all.push_back(hlo);
            return 0;
        }, 0);
    }
    ~Objects() { manager.PurgeHLOs(); }
};

Objects& Shared() {
    static Objects objects(kObjects);
    return objects;
}

// The array serves identifiers up to 1000: the look-ups run over 1000 objects numbered 1 to 1000.
Objects& Numbered() {
    static Objects objects(static_cast<int>(CHLOManager::kLookupLimit));
    return objects;
}

void BM_ManagerUpdate(benchmark::State& state) {
    Objects& objects = Shared();
    for (auto _ : state) objects.manager.Update();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The update after one object was switched off and on again: the lists changed, so the update
// rebuilds its walk order first.
void BM_ManagerUpdateAfterAChange(benchmark::State& state) {
    Objects& objects = Shared();
    CHLO* toggled = objects.all[kObjects / 2];
    for (auto _ : state) {
        objects.manager.Deactivate(toggled);
        objects.manager.Activate(toggled);
        objects.manager.Update();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_PlainLoop(benchmark::State& state) {
    Objects& objects = Shared();
    for (auto _ : state) {
        for (CHLO* hlo : objects.all) hlo->Process();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// The goal's ratio in one run: each iteration times a batch of updates, then a batch of plain
// loops, on the thread's processor time, so that both halves see the machine as it was at that
// moment. Fails when the update did not run every object.
void BM_ManagerUpdateAgainstPlainLoop(benchmark::State& state) {
    Objects& objects = Shared();
    constexpr int kBatch = 50;
    const CountingObject* probe = static_cast<const CountingObject*>(objects.all.front());
    double update = 0.0, plain = 0.0;
    for (auto _ : state) {
        const uint32_t before = probe->ticks;
        double t = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) objects.manager.Update();
        update += ThreadSeconds() - t;
        if (probe->ticks != before + kBatch) {
            state.SkipWithError("the update did not process every object");
            return;
        }
        t = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            for (CHLO* hlo : objects.all) hlo->Process();
            benchmark::ClobberMemory();
        }
        plain += ThreadSeconds() - t;
    }
    const double n = static_cast<double>(state.iterations()) * kBatch;
    state.counters["update_us"] = update * 1e6 / n;
    state.counters["plain_us"] = plain * 1e6 / n;
    state.counters["ratio"] = plain > 0.0 ? update / plain : 0.0;
}

void BM_GetHLOThroughTheArray(benchmark::State& state) {
    Objects& objects = Numbered();
    if (objects.manager.BuildIDLookupArray() != 1) state.SkipWithError("no look-up array");
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(objects.manager.GetHLO(id));
        id = id % 1000 + 1;
    }
}

void BM_GetHLOByTheSearch(benchmark::State& state) {
    Objects& objects = Numbered();
    int32_t id = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(objects.manager.FindHLO(id));
        id = id % 1000 + 1;
    }
}

}  // namespace

BENCHMARK(BM_ManagerUpdate);
BENCHMARK(BM_ManagerUpdateAfterAChange);
BENCHMARK(BM_PlainLoop);
BENCHMARK(BM_ManagerUpdateAgainstPlainLoop);
BENCHMARK(BM_GetHLOThroughTheArray);
BENCHMARK(BM_GetHLOByTheSearch);
BENCHMARK_MAIN();
