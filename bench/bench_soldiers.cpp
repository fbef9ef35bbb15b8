// One frame of 40 soldiers walking the demo's patrol: the demo level started headless (as owhlo
// starts it) with 40 guards in the demo figure walking from Y0 towards Y1 in a column (put back
// at the start, untimed, every 100 frames), each with its rifle in hand. Each iteration times their
// own frame (their Process, the movement step with its probe sweep included), then the same 40
// movement-probe sweeps alone, on copies of their probes walking east. The goal: the frame at
// most 3 times the sweeps; the ratio is printed (each the thread's processor time, which other
// processes on a busy machine do not lengthen). The case fails rather than time soldiers that
// stand: the game clock must step (a pause, a film or the player's death would stop it) and the
// soldiers and probes must move. The player is kept out of the fight (untargetable, his life
// topped up) so that no guard of the level shoots him dead and ends the run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/ThreadSeconds.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "platform/gfx/NullGfxDevice.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"

namespace {

void QuietReports(const char*, void*) {}

constexpr int kSoldiers = 40;

struct SoldierScene {
    owhlo::CHeadlessLevel level;
    std::vector<CHLOGrunt*> soldiers;
    std::vector<FVEC3> starts;
    CHLOUnit* player = nullptr;
    bool ready = false;

    // Nobody may take the player for a target, and he stays alive.
    void KeepPlayerOut() {
        if (player == nullptr) return;
        player->UnitStateFlags |= UNITF_NOTTARGETABLE;
        player->Life = player->MaxLife > 0.0f ? player->MaxLife : 100.0f;
    }
    // Steps the game clock by one 20 ms frame; false when it stood still.
    static bool StepClock() {
        if (g_pGameClock == nullptr || g_pGameClock->IsRunning() == 0) return false;
        g_pGameClock->AdvanceMs(20);
        return g_pGameClock->GetFrameTime() > 0.0f;
    }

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
        KeepPlayerOut();
        for (int i = 0; i < 25; ++i) level.Frame();
    }

    SoldierScene() {
        SetDebugMessageSink(&QuietReports, nullptr);
        // The null device keeps no record of its calls: the frames time the soldiers, not it.
        plat::KeepNullTraceInMemory(false);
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
        for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next)
            if (hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->IsLocallyControlled()) player = static_cast<CHLOUnit*>(hlo);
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

// The 40 movement-probe sweeps alone, on copies of the soldiers' probes as the frame left them,
// walking east at the walk's speed; how many moved.
int SweepCopies(const SoldierScene& scene) {
    int moved = 0;
    for (CHLOGrunt* s : scene.soldiers) {
        CMovementProbe probe = s->Probe;
        probe.facing = FVEC3{1.0f, 0.0f, 0.0f};
        probe.speed = 130.0f;
        benchmark::DoNotOptimize(probe.Move(s->Instance, &NoLanding, nullptr, 0x71, nullptr));
        moved += probe.position.x != s->Probe.position.x ? 1 : 0;
    }
    return moved;
}

// Each iteration is one frame of the column followed by the same number of sweeps alone, so that
// both halves of the ratio see the machine as it was at that moment.
void BM_SoldiersFrameAgainstSweepsAlone(benchmark::State& state) {
    SoldierScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    scene->Restart();
    int frames = 0;
    // How many walk, counted (untimed) before each return to the start: the mean is the figure.
    int walking = 0;
    int counts = 0;
    int64_t moved = 0;
    double frameSeconds = 0.0, sweepSeconds = 0.0;
    for (auto _ : state) {
        // Every 100 frames (2 s of walking) the column goes back to its start, untimed.
        if (++frames % 100 == 0) {
            state.PauseTiming();
            int away = 0;
            for (size_t i = 0; i < scene->soldiers.size(); ++i) {
                const CHLOGrunt* s = scene->soldiers[i];
                walking += s->MovementState == 9 ? 1 : 0;
                FVEC3 at{};
                s->GetPosition(&at);
                away += Vec3Length(Vec3Sub(at, scene->starts[i])) > 1.0f ? 1 : 0;
            }
            ++counts;
            if (away == 0) {
                state.SkipWithError("no soldier of the column moved in 100 frames");
                return;
            }
            scene->Restart();
            state.ResumeTiming();
        }
        double t = ThreadSeconds();
        if (!SoldierScene::StepClock()) {
            state.SkipWithError("the game clock stood still: the soldiers would not move");
            return;
        }
        for (CHLOGrunt* s : scene->soldiers) s->Process();
        frameSeconds += ThreadSeconds() - t;
        t = ThreadSeconds();
        moved += SweepCopies(*scene);
        sweepSeconds += ThreadSeconds() - t;
    }
    if (moved == 0 || sweepSeconds <= 0.0) {
        state.SkipWithError("no probe moved in the sweeps alone");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["soldiers"] = static_cast<double>(scene->soldiers.size());
    state.counters["walking"] = counts > 0 ? static_cast<double>(walking) / counts : 0.0;
    state.counters["swept/frame"] = static_cast<double>(moved) / n;
    state.counters["frame_us"] = frameSeconds * 1e6 / n;
    state.counters["sweeps_us"] = sweepSeconds * 1e6 / n;
    state.counters["ratio"] = frameSeconds / sweepSeconds;
}
BENCHMARK(BM_SoldiersFrameAgainstSweepsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
