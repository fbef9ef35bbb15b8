// One frame of 40 soldiers walking the demo's patrol: the demo level started headless (as owhlo
// starts it) with 40 guards in the demo figure walking from Y0 towards Y1 in a column (put back
// at the start, untimed, every 100 frames), each with its rifle in hand. The first case is their
// own frame (their Process, the movement step with its probe sweep included); the second is the
// same 40 movement-probe sweeps alone, on copies of their probes walking east, in the same run.
// The goal: the first at most 3 times the second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"

namespace {

void QuietReports(const char*, void*) {}

constexpr int kSoldiers = 40;

struct SoldierScene {
    owhlo::CHeadlessLevel level;
    std::vector<CHLOGrunt*> soldiers;
    std::vector<FVEC3> starts;
    bool ready = false;

    // Back to the column's places, walking towards Y1 again.
    void Restart() {
        for (size_t i = 0; i < soldiers.size(); ++i) {
            CHLOGrunt* s = soldiers[i];
            s->SetPosition(&starts[i], 0);
            const FVEC3 east{0.0f, 90.0f, 0.0f};
            s->SetRotation(&east);
            s->SetAction(1, HOLD_POSITION);
            s->SetWaypoint(1);
            s->SetAction(0, FOLLOW_WAYPOINTS);
        }
        for (int i = 0; i < 25; ++i) level.Frame();
    }

    SoldierScene() {
        SetDebugMessageSink(&QuietReports, nullptr);
        const std::string data = plat::ProgramDirectory() + "/data";
        const std::string levels = plat::ProgramDirectory() + "/levels";
        if (!level.StartGame(data, levels) || !level.StartLevel("Demo", 1) || g_pHLOManager == nullptr) return;
        for (int i = 0; i < kSoldiers; ++i) {
            HLODefLease def;
            _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "Figure", "model name");
            _HLODEF::CopyName(def->StatName, sizeof def->StatName, "Guard", "stat name");
            def->StatType = STAT_HUMAN;
            def->Player = 1;
            def->ID = 200 + i;
            def->Priority = 1;
            def->Flags = HLOF_ACTIVE;
            // Four abreast, 90 apart, ten deep, west of Y0.
            def->Position = FVEC3{-320.0f - 90.0f * static_cast<float>(i / 4), 0.0f, -735.0f + 90.0f * static_cast<float>(i % 4)};
            CHLOGrunt* s = AsGrunt(g_pHLOManager->CreateHLO(*def));
            if (s == nullptr) return;
            s->Activate(1);
            // Armed as the level start arms its own: the fist, the guard's rifle, grenade and uniform.
            s->CreateCarriedItems();
            // The player's soldier starts beside the column: seen, he would alarm it into running
            // and stopping, and the frame would no longer be one of walking soldiers.
            s->PerceptionOff = 1;
            soldiers.push_back(s);
            starts.push_back(def->Position);
        }
        Restart();
        ready = soldiers.size() == kSoldiers;
    }
};

SoldierScene& Scene() {
    static SoldierScene scene;
    return scene;
}

SoldierScene* ReadyScene(benchmark::State& state) {
    SoldierScene& scene = Scene();
    if (scene.ready) return &scene;
    state.SkipWithError("the demo level or its figure is not built");
    return nullptr;
}

void NoLanding(void*, float) {}

void BM_SoldiersFrame(benchmark::State& state) {
    SoldierScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    int frames = 0;
    // How many walk, counted (untimed) before each return to the start: the mean is the figure.
    int walking = 0;
    int counts = 0;
    for (auto _ : state) {
        // Every 100 frames (2 s of walking) the column goes back to its start, untimed.
        if (++frames % 100 == 0) {
            state.PauseTiming();
            for (const CHLOGrunt* s : scene->soldiers) walking += s->MovementState == 9 ? 1 : 0;
            ++counts;
            scene->Restart();
            state.ResumeTiming();
        }
        g_pGameClock->AdvanceMs(20);
        for (CHLOGrunt* s : scene->soldiers) s->Process();
    }
    state.counters["soldiers"] = static_cast<double>(scene->soldiers.size());
    state.counters["walking"] = counts > 0 ? static_cast<double>(walking) / counts : 0.0;
}
BENCHMARK(BM_SoldiersFrame)->Unit(benchmark::kMicrosecond);

void BM_ProbeSweepsAlone(benchmark::State& state) {
    SoldierScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    // The soldiers' probes as a walking column's steps leave them (back at the start, whatever ran
    // before), swept on copies so that the scene stays.
    scene->Restart();
    std::vector<CMovementProbe> probes;
    for (CHLOGrunt* s : scene->soldiers) probes.push_back(s->Probe);
    for (auto _ : state) {
        g_pGameClock->AdvanceMs(20);
        for (size_t i = 0; i < probes.size(); ++i) {
            CMovementProbe probe = probes[i];
            probe.facing = FVEC3{1.0f, 0.0f, 0.0f};  // east, at the walk's speed, as they walk
            probe.speed = 130.0f;
            benchmark::DoNotOptimize(probe.Move(scene->soldiers[i]->Instance, &NoLanding, nullptr, 0x71, nullptr));
        }
    }
    state.counters["soldiers"] = static_cast<double>(probes.size());
}
BENCHMARK(BM_ProbeSweepsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
