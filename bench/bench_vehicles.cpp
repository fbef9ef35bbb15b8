// One frame of the demo level's vehicles with their physics: the demo level started headless
// (as owhlo starts it), its ten vehicles woken, the car and the truck driving the proving
// ground's loop and the others standing. The first case is the vehicles' own frame (their
// Process) and the dynamics step together; the second is the dynamics step alone on the same
// scene in the same run. The goal: the first at most 1.5 times the second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "dynamics/DynamicsManager.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "world/WaypointManager.h"

namespace {

void QuietReports(const char*, void*) {}

struct VehicleScene {
    owhlo::CHeadlessLevel level;
    std::vector<CHLOVehicle*> vehicles;
    bool ready = false;

    VehicleScene() {
        SetDebugMessageSink(&QuietReports, nullptr);
        const std::string data = plat::ProgramDirectory() + "/data";
        const std::string levels = plat::ProgramDirectory() + "/levels";
        if (!level.StartGame(data, levels) || !level.StartLevel("Demo", 1) || g_pHLOManager == nullptr) return;
        for (const char* name : {"YardCar", "YardTruck", "YardBike", "YardTank", "YardTrolley", "YardTaxiPlane",
                                 "YardHalfTrack", "YardHeli", "YardTrain", "YardPlane"}) {
            auto* v = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase(name)));
            if (v == nullptr) continue;
            v->Activate(1);
            vehicles.push_back(v);
        }
        for (CHLOVehicle* v : vehicles) {
            if (v->GetPropulsion() != PROP_WHEELS && v->GetPropulsion() != PROP_TRUCK) continue;
            v->SetWaypoint(9);
            v->StartMoveTo(g_pWaypointManager->GetPosition(9));
            v->DestinationKind = 1;
            v->VehicleAction = VA_FOLLOW_WAYPOINTS;
        }
        for (int i = 0; i < 25; ++i) level.Frame();
        ready = !vehicles.empty() && g_pDynamicsManager != nullptr;
    }
};

VehicleScene& Scene() {
    static VehicleScene scene;
    return scene;
}

// The scene, or null (the benchmark skipped) when the demo level or its vehicles are not built.
VehicleScene* ReadyScene(benchmark::State& state) {
    VehicleScene& scene = Scene();
    if (scene.ready) return &scene;
    state.SkipWithError("the demo level or its vehicles are not built");
    return nullptr;
}

void BM_VehiclesFrameAndStep(benchmark::State& state) {
    VehicleScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    for (auto _ : state) {
        g_pGameClock->AdvanceMs(20);
        for (CHLOVehicle* v : scene->vehicles) v->Process();
        g_pDynamicsManager->Step();
    }
    state.counters["vehicles"] = static_cast<double>(scene->vehicles.size());
}
BENCHMARK(BM_VehiclesFrameAndStep)->Unit(benchmark::kMicrosecond);

void BM_DynamicsStepAlone(benchmark::State& state) {
    if (ReadyScene(state) == nullptr) return;
    for (auto _ : state) {
        g_pGameClock->AdvanceMs(20);
        g_pDynamicsManager->Step();
    }
}
BENCHMARK(BM_DynamicsStepAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
