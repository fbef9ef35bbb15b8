// The AI part of a frame of 50 units on the demo level, started headless as owhlo starts it: 40
// guards of the "Guard", "Chase Guard", "Soldier", "Officer", "Suspicious Officer" and "Ferret"
// rows on the yard's patrol and at posts about it (the officers check papers at room C's door and
// the chicken run), 6 units of the "Dog" row and 4 of the "Civilian Bystander" row (all in the demo figure),
// after 300 warm-up frames with the AI on. The game runs its own frames; the AI part of each is
// the time spent in the calls the game marks as the AI's (ai/AIPartScope.h): the detection
// monitor's update (the units' turns: brain, perception, senses), the collectives' and the route
// markers' updates, and the AI steps of each unit's own update (recognition, alertness, route
// following, stuck time, movement-mode choice, aiming with its target-joint sight tests). Every
// world and route query asked inside them is recorded with its arguments (router searches, clear
// lines, blocked points, nearest markers, marker-scan steps, sight rays and ground probes). The
// second case replays, alone, the recorded queries frame by frame. The goal: the first at most 3
// times the second (the replay prints the ratio), both on the thread's processor time.
// The AI part is some 450 short calls a frame, too short for the thread's processor clock (a
// system call of 250-900 ns, which also leaves the AI code it brackets running on cold caches):
// they are timed by the processor's cycle counter, and only frames the thread ran through
// without being switched out (its processor time equal to the frame's span) are set against
// their replay. Milliseconds per frame are the benchmark's times (the AI part less what its own
// clock reads cost, measured at the start); rays, sight-cache hits, searches and timed calls per
// frame are counters. A third case gives the share of the whole
// frame that the units' own world queries (the soldiers' movement sweeps, the animals' ground
// rays) take. The null device keeps no record of the frames.
// The player stands in the yard among them. In the calm case he cannot be targeted (nobody may
// spot him, so the guards keep their patrols and posts); in the alarm case he is their target, and
// his life is topped up between frames so that the fight lasts the whole run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "bench/ThreadSeconds.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "ai/AIBrain.h"
#include "ai/AIPartScope.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/DetectionMonitor.h"
#include "ai/perception/PerceptionSupport.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/QueryRecorder.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/HLOAnimal.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "platform/gfx/NullGfxDevice.h"
#include "platform/os/Os.h"
#include "tools/owhlo/HeadlessLevel.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/WaypointManager.h"

namespace {

void QuietReports(const char*, void*) {}

constexpr int kGuards = 40;
constexpr int kDogs = 6;
constexpr int kCivilians = 4;
constexpr int kWarmUpFrames = 300;

struct AIScene {
    owhlo::CHeadlessLevel level;
    std::vector<CHLOGrunt*> units;
    CHLOUnit* player = nullptr;
    bool ready = false;

    CHLOGrunt* Make(int i, const char* row, const FVEC3& at, int32_t waypoint) {
        HLODefLease def;
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "Figure", "model name");
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, "Guard", "stat name");
        def->StatType = STAT_HUMAN;
        def->Player = 1;
        def->ID = 300 + i;
        def->Priority = 1;
        def->Flags = HLOF_ACTIVE;
        def->Position = at;
        def->StartWaypoint = waypoint;
        def->KindParam(HLOKP_AITYPE).i = getUnitAITypeFromName(row);
        CHLOGrunt* s = AsGrunt(g_pHLOManager->CreateHLO(*def));
        if (s == nullptr) return nullptr;
        s->Activate(1);
        s->SetCanMove(1);
        s->CreateCarriedItems();
        // The route buffer a level start gives every unit it places (these are made after it).
        s->MoveInfo.AllocMemory();
        return s;
    }

    AIScene() {
        SetDebugMessageSink(&QuietReports, nullptr);
        // The null device keeps no record of the frames' calls: the benchmark times the game.
        plat::KeepNullTraceInMemory(false);
        // As owhlo runs a level: the platform's counter moves only when stepped, so nothing the
        // frames read (a null sound buffer's play cursor, and with it when a unit's line ends)
        // follows the machine's clock, and two runs ask the same queries.
        plat::SetFixedStepTime(true);
        const std::string data = plat::ProgramDirectory() + "/data";
        const std::string levels = plat::ProgramDirectory() + "/levels";
        if (!level.StartGame(data, levels) || !level.StartLevel("Demo", 1) || g_pHLOManager == nullptr) return;
        const char* guardRows[] = {"Guard", "Chase Guard", "Soldier", "Officer", "Suspicious Officer", "Ferret"};
        for (int i = 0; i < kGuards + kDogs + kCivilians; ++i) {
            const char* row = i < kGuards ? guardRows[i % 6] : i < kGuards + kDogs ? "Dog" : "Civilian Bystander";
            // Patrollers start along the loop's west leg; the rest keep posts in a grid in the yard.
            const bool patrols = i < kGuards && i % 2 == 0;
            const FVEC3 at = patrols ? FVEC3{-320.0f - 60.0f * static_cast<float>(i / 4), 0.0f,
                                             -735.0f + 90.0f * static_cast<float>(i % 4)}
                                     : FVEC3{-700.0f + 140.0f * static_cast<float>(i % 10), 0.0f,
                                             -300.0f + 150.0f * static_cast<float>(i / 10)};
            CHLOGrunt* s = Make(i, row, at, patrols ? 0 : -1);
            if (s == nullptr) return;
            if (auto* check = dynamic_cast<CBehaviourCheckId*>(s->Brain->GetBehaviour(BEHAVIOUR_CHECKID))) {
                for (const char* region : {"DoorCSphere", "ChickenRun"})
                    check->AddRegion(g_pRegionManager != nullptr ? g_pRegionManager->FindRegionByName(region) : nullptr, nullptr);
                check->AddItemKind(CalcHash("Papers"));
            }
            units.push_back(s);
        }
        for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next)
            if (hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->IsLocallyControlled()) player = static_cast<CHLOUnit*>(hlo);
        if (player == nullptr) return;
        Calm();
        for (int i = 0; i < kWarmUpFrames; ++i) level.Frame();
        // After the warm-up frames the device must still hold no record of them.
        const plat::NullGfxDevice* device = plat::LastNullDevice();
        ready = g_pDetectionMonitor != nullptr && units.size() == kGuards + kDogs + kCivilians && player->Life > 0.0f &&
                (device == nullptr || device->TraceLines().empty());
    }

    // Nobody may take the player for a target (perception passes him over).
    void Calm() { player->UnitStateFlags |= UNITF_NOTTARGETABLE; }
    // The player may be targeted again and stays alive through the frame.
    void Exposed() {
        player->UnitStateFlags &= ~UNITF_NOTTARGETABLE;
        player->Life = player->MaxLife > 0.0f ? player->MaxLife : 100.0f;
    }
};

AIScene& Scene() {
    static AIScene scene;
    return scene;
}

AIScene* ReadyScene(benchmark::State& state) {
    AIScene& scene = Scene();
    if (scene.ready) return &scene;
    state.SkipWithError("the demo level or its figure is not built");
    return nullptr;
}

// The queries of the AI part, frame by frame, per case: every frame the thread ran through
// undisturbed is kept, so that the replay times exactly the frames whose AI part is set against
// it (a few megabytes at most).
constexpr int kMeasuredFrames = 3000;
struct RecordedQueries {
    std::vector<std::vector<AIQueryRecord>> frames;
    uint64_t rays = 0, searches = 0, cacheHits = 0, scopes = 0, worldCasts = 0;
    // The AI part's time over those frames (the clock's own cost taken off), for the replay's ratio.
    double aiSeconds = 0.0;
    // Frames run, and those the thread was switched out in (not kept).
    uint64_t framesRun = 0, disturbed = 0;
};
RecordedQueries g_recorded[2];

// The processor's cycle counter where there is one (a few nanoseconds a read), else the steady
// clock's nanoseconds.
uint64_t Cycles() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
#endif
}

// The cycle counter's rate, against the steady clock over a tenth of a second.
double CyclesPerSecond() {
    static const double rate = [] {
        const auto start = std::chrono::steady_clock::now();
        const uint64_t first = Cycles();
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(100)) {
        }
        const uint64_t last = Cycles();
        return static_cast<double>(last - first) / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return rate;
}

// Times the AI part of a frame on the cycle counter: every call the game marks as the AI's, a nest
// of them once, and records the queries asked inside them (the recorder's own appends fall inside
// the time). Within a frame the thread ran through undisturbed, cycles are its processor time.
class AIPartClock final : public IAIPartTiming {
public:
    CAIQueryRecorder recorder;
    uint64_t cycles = 0;
    uint64_t scopes = 0, cacheHits = 0, worldCasts = 0;

    AIPartClock() { recorder.records.reserve(4096); }
    void Enter() override {
        if (m_depth++ != 0) return;
        ++scopes;
        m_hitsBefore = perception::g_perceptionStats.sightCacheHits;
        m_castsBefore = g_pEnvironment != nullptr ? g_pEnvironment->GetRayCastCount() : 0;
        g_pAIQueryRecorder = &recorder;
        m_start = Cycles();
    }
    void Leave() override {
        if (--m_depth != 0) return;
        cycles += Cycles() - m_start;
        g_pAIQueryRecorder = nullptr;
        cacheHits += perception::g_perceptionStats.sightCacheHits - m_hitsBefore;
        if (g_pEnvironment != nullptr) worldCasts += g_pEnvironment->GetRayCastCount() - m_castsBefore;
    }
    void NewFrame() {
        recorder.Clear();
        cycles = 0;
        scopes = cacheHits = worldCasts = 0;
    }

private:
    int m_depth = 0;
    uint32_t m_hitsBefore = 0, m_castsBefore = 0;
    uint64_t m_start = 0;
};

// What one empty timed call adds to the AI part (the clock reads and the recorder's switch that
// fall inside the time), the least of a few runs: it is taken off each timed call.
double ClockCostPerCall() {
    static const double cost = [] {
        constexpr int kCalls = 20000;
        double least = 1e9;
        for (int run = 0; run < 5; ++run) {
            AIPartClock clock;
            for (int i = 0; i < kCalls; ++i) {
                clock.Enter();
                clock.Leave();
            }
            least = std::min(least, static_cast<double>(clock.cycles) / CyclesPerSecond() * 1e9 / kCalls);
        }
        return least;
    }();
    return cost;
}

void PerFrameCounters(benchmark::State& state, const RecordedQueries& r) {
    const double frames = r.frames.empty() ? 1.0 : static_cast<double>(r.frames.size());
    state.counters["rays/frame"] = static_cast<double>(r.rays) / frames;
    state.counters["searches/frame"] = static_cast<double>(r.searches) / frames;
    state.counters["cache hits/frame"] = static_cast<double>(r.cacheHits) / frames;
}

// A frame whose span on the cycle counter exceeds the thread's processor time over it by more than
// this was switched out (another process ran in it): its AI part's cycles hold that wait.
constexpr double kSwitchedOutSeconds = 20e-6;

// Runs the game's frames; the time of each is its AI part. `prepare` runs before each frame,
// untimed. Only frames the thread ran through undisturbed count towards the replay's ratio; a
// disturbed frame's time is its cycles scaled by its share of processor time.
template <typename Prepare>
void RunAIPart(benchmark::State& state, AIScene& scene, RecordedQueries& into, Prepare prepare) {
    const double clockCost = ClockCostPerCall();
    const double cyclesPerSecond = CyclesPerSecond();
    AIPartClock clock;
    into = RecordedQueries{};
    double rawSeconds = 0.0;
    for (auto _ : state) {
        prepare();
        clock.NewFrame();
        const double threadStart = ThreadSeconds();
        const uint64_t frameStart = Cycles();
        g_pAIPartTiming = &clock;
        scene.level.Frame();
        g_pAIPartTiming = nullptr;
        const double span = static_cast<double>(Cycles() - frameStart) / cyclesPerSecond;
        const double ran = ThreadSeconds() - threadStart;
        ++into.framesRun;
        const double raw = static_cast<double>(clock.cycles) / cyclesPerSecond;
        rawSeconds += raw;
        const double part = std::max(0.0, raw - static_cast<double>(clock.scopes) * clockCost * 1e-9);
        if (span - ran > kSwitchedOutSeconds) {
            ++into.disturbed;
            state.SetIterationTime(span > 0.0 ? part * std::min(1.0, ran / span) : part);
            continue;
        }
        state.SetIterationTime(part);
        into.aiSeconds += part;
        into.rays += clock.recorder.rays;
        into.searches += clock.recorder.searches;
        into.cacheHits += clock.cacheHits;
        into.scopes += clock.scopes;
        into.worldCasts += clock.worldCasts;
        into.frames.emplace_back(clock.recorder.records.begin(), clock.recorder.records.end());
    }
    PerFrameCounters(state, into);
    const double frames = into.frames.empty() ? 1.0 : static_cast<double>(into.frames.size());
    state.counters["timed calls/frame"] = static_cast<double>(into.scopes) / frames;
    state.counters["clock ns/call"] = clockCost;
    // The environment's own count of the casts made inside the AI part: a zoned ray counts one for
    // the root zone and one for its start zone, so twice the recorded rays means none went
    // unrecorded.
    state.counters["world casts/frame"] = static_cast<double>(into.worldCasts) / frames;
    state.counters["raw ms/frame"] = rawSeconds * 1e3 / static_cast<double>(std::max<uint64_t>(1, into.framesRun));
    state.counters["units"] = static_cast<double>(scene.units.size());
    state.counters["undisturbed frames"] = static_cast<double>(into.frames.size());
    // Too few undisturbed frames to set against their replay: no ratio from them.
    if (into.frames.size() * 10 < into.framesRun) {
        into.frames.clear();
        state.SkipWithError("the thread was switched out in more than nine frames of ten");
    }
}

void BM_AIPartOfTheFrame(benchmark::State& state) {
    AIScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    RunAIPart(state, *scene, g_recorded[0], [] {});
    int moving = 0;
    for (const CHLOGrunt* s : scene->units) moving += s->Action == FOLLOW_ROUTE || s->Action == FOLLOW_WAYPOINTS ? 1 : 0;
    state.counters["moving"] = static_cast<double>(moving);
}
BENCHMARK(BM_AIPartOfTheFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);

// Replays the queries the AI part of case 0 (calm) or 1 (alarm) asked, one recorded frame per
// iteration, in their order and with their arguments.
void BM_WorldAndRouteQueriesAlone(benchmark::State& state) {
    AIScene* scene = ReadyScene(state);
    const RecordedQueries& recorded = g_recorded[state.range(0)];
    if (scene == nullptr || recorded.frames.empty()) {
        if (scene != nullptr) state.SkipWithError("the AI case before it recorded no frames");
        return;
    }
    size_t frame = 0, queries = 0;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        const std::vector<AIQueryRecord>& asked = recorded.frames[frame];
        for (const AIQueryRecord& q : asked) benchmark::DoNotOptimize(ReplayAIQuery(q));
        queries += asked.size();
        frame = (frame + 1) % recorded.frames.size();
    }
    const double replaySeconds = ThreadSeconds() - start;
    // An empty baseline would make any AI part look slow: no ratio without queries to replay.
    if (queries == 0 || replaySeconds <= 0.0) {
        state.SkipWithError("the AI case before it asked no world or route query");
        return;
    }
    state.counters["queries/frame"] =
        state.iterations() > 0 ? static_cast<double>(queries) / static_cast<double>(state.iterations()) : 0.0;
    PerFrameCounters(state, recorded);
    // Both on the same clock over the same frames: the AI part's time per frame over the replay's.
    const double frames = static_cast<double>(recorded.frames.size());
    state.counters["ai_over_replay"] = (recorded.aiSeconds / frames) / (replaySeconds / static_cast<double>(state.iterations()));
}
// One pass over the recorded frames: the replay's per-frame time covers the same frames.
BENCHMARK(BM_WorldAndRouteQueriesAlone)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

void NoLanding(void*, float) {}

// The units' own world queries of a frame, asked again alone right after it: each soldier's
// movement sweep on a copy of his probe (as the frame left it: facing, speed, steering) and each
// animal's three ground rays with its own probe's sweep, the animal's pitch and probe put back.
// True when the unit's probe moved.
bool AskAgainAlone(CHLO* hlo) {
    if (CHLOGrunt* s = AsGrunt(hlo); s != nullptr) {
        if (s->Instance == nullptr || s->Probe.zone == nullptr) return false;
        CMovementProbe probe = s->Probe;
        benchmark::DoNotOptimize(probe.Move(s->Instance, &NoLanding, nullptr, 0x71, nullptr));
        return probe.position.x != s->Probe.position.x || probe.position.z != s->Probe.position.z;
    }
    CHLOAnimal* a = CHLOAnimal::AsAnimal(hlo);
    if (a == nullptr || a->Instance == nullptr) return false;
    const float pitch = a->GroundPitch, roll = a->GroundRoll;
    const int32_t onGround = a->Probe.onGround;
    a->UpdateGroundPitch();
    a->GroundPitch = pitch;
    a->GroundRoll = roll;
    a->Probe.onGround = onGround;
    CMovementProbe probe = a->Probe;
    const int own = a->Instance->SetCollidable(0, 1);
    benchmark::DoNotOptimize(probe.Move(a->Instance, nullptr, nullptr, 0x10, nullptr));
    a->Instance->SetCollidable(own, 1);
    return probe.position.x != a->Probe.position.x || probe.position.z != a->Probe.position.z;
}

// The queries of every active unit of one type, on every side.
int UnitWorldQueries(int type) {
    int moved = 0;
    for (int side = 0; side < g_pHLOManager->GetPlayerCount(); ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, type); hlo != nullptr; hlo = hlo->Next) moved += AskAgainAlone(hlo) ? 1 : 0;
    }
    return moved;
}

// The share of the whole frame (the game's own, headless, calm) that the units' world queries
// take: each iteration times a frame, then those queries alone. The goal: under 15 %.
void BM_UnitWorldQueriesShareOfTheFrame(benchmark::State& state) {
    AIScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    double frameSeconds = 0.0, sweepSeconds = 0.0, animalSeconds = 0.0;
    int64_t moved = 0;
    for (auto _ : state) {
        double t = ThreadSeconds();
        scene->level.Frame();
        frameSeconds += ThreadSeconds() - t;
        t = ThreadSeconds();
        moved += UnitWorldQueries(HLOT_SOLDIER);
        sweepSeconds += ThreadSeconds() - t;
        t = ThreadSeconds();
        moved += UnitWorldQueries(HLOT_ANIMAL);
        animalSeconds += ThreadSeconds() - t;
    }
    const double querySeconds = sweepSeconds + animalSeconds;
    if (moved == 0 || frameSeconds <= 0.0) {
        state.SkipWithError("no unit moved: the frames timed standing units");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frameSeconds * 1e3 / n;
    state.counters["soldiers_ms"] = sweepSeconds * 1e3 / n;
    state.counters["animals_ms"] = animalSeconds * 1e3 / n;
    state.counters["moved/frame"] = static_cast<double>(moved) / n;
    state.counters["share"] = querySeconds / frameSeconds;
}
BENCHMARK(BM_UnitWorldQueriesShareOfTheFrame)->Unit(benchmark::kMillisecond)->Iterations(1000);

// The alarm case: the alarm at level 1 and every unit against one of the player side's units, in
// groups by target: half of them with the target in sight (attacking), half remembering it with
// their search window open (searching). The records are renewed before each frame, untimed.
void Alarm(AIScene& scene) {
    scene.Exposed();
    std::vector<CHLOUnit*> targets;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next)
        if (hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->Life > 0.0f) targets.push_back(static_cast<CHLOUnit*>(hlo));
    if (targets.empty()) return;
    g_pDetectionMonitor->RaiseAlarm(1);
    const uint32_t now = GameMilliseconds();
    for (size_t i = 0; i < scene.units.size(); ++i) {
        CHLOGrunt* s = scene.units[i];
        CHLOUnit* target = targets[i % targets.size()];
        if (i % 2 == 0) {
            s->AddSeenTarget(target, 1);
            s->PrimaryTarget = target;
        } else {
            s->PrimaryTarget = nullptr;
            s->RememberAttacker(target, 20000, 1);
            OpenSearchWindow(*s, now + 60000);
        }
        if (g_pCollectiveManager != nullptr) g_pCollectiveManager->UpdateMembership(s);
    }
}

void BM_AIPartOfTheFrameAlarmed(benchmark::State& state) {
    AIScene* scene = ReadyScene(state);
    if (scene == nullptr) return;
    RunAIPart(state, *scene, g_recorded[1], [scene] { Alarm(*scene); });
    int attacking = 0, searching = 0;
    for (const CHLOGrunt* s : scene->units) {
        attacking += s->GetCurrentBehaviourType() == BEHAVIOUR_ATTACK ? 1 : 0;
        searching += s->GetCurrentBehaviourType() == BEHAVIOUR_SEARCH ? 1 : 0;
    }
    state.counters["attacking"] = static_cast<double>(attacking);
    state.counters["searching"] = static_cast<double>(searching);
}
BENCHMARK(BM_AIPartOfTheFrameAlarmed)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kMeasuredFrames);
// The queries the alarmed frames asked, replayed alone.
BENCHMARK(BM_WorldAndRouteQueriesAlone)->Name("BM_WorldAndRouteQueriesAloneAlarmed")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(kMeasuredFrames);

}  // namespace

BENCHMARK_MAIN();
