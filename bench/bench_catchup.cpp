// The chase levels' pursuer catch-up pass (levels/frame CatchUpPursuers) over sixteen pursuing
// vehicles, against a plain loop over the same sixteen positions (the distance test alone), in one
// run. The script table's rows answer from a small world here: positions from an array, the game's
// field-of-view test for facing and its view-cone test for on screen, a world box for "inside", and
// a wall line for the ray, so each pursuer takes every test and is placed (noted, not moved, so every pass does the
// same work). The goal: the pass within twenty
// times the plain loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "Core/FastTrig.h"
#include "levels/frame/CatchUpPursuers.h"
#include "objects/ViewTests.h"
#include "player/script/LevelContract.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptEventLog.h"

GameFuncs* Game = nullptr;

namespace {

constexpr int kPursuers = 16;
constexpr int32_t kDriver = 44;
constexpr int32_t kChased = 0;
constexpr float kDegrees = 3.14159265f / 180.0f;

struct Place {
    float at[3];
    float turn;
};
Place g_places[kPursuers + 1];  // the chased vehicle last
uint32_t g_random = 1;

Place* PlaceOf(int32_t hlo) {
    if (hlo == kChased) return &g_places[kPursuers];
    return hlo >= 100 && hlo < 100 + kPursuers ? &g_places[hlo - 100] : nullptr;
}

float* GetPosition(float* out, int32_t hlo) {
    if (const Place* p = PlaceOf(hlo)) {
        out[0] = p->at[0];
        out[1] = p->at[1];
        out[2] = p->at[2];
    }
    return out;
}
float* GetRotation(float* out, int32_t hlo) {
    out[0] = 0.0f;
    out[1] = PlaceOf(hlo) != nullptr ? PlaceOf(hlo)->turn : 0.0f;
    out[2] = 0.0f;
    return out;
}
// The facing and on-screen rows answer with the game's own sight tests (the field of view from the
// facer's yaw; the view cone from a camera behind the chased vehicle, level, looking along its
// heading), so their cost here is the game's.
int32_t IsFacing(int32_t a, int32_t b, float angle) {
    const Place* pa = PlaceOf(a);
    const Place* pb = PlaceOf(b);
    if (pa == nullptr || pb == nullptr) return 0;
    const FVEC3 eye{pa->at[0], pa->at[1], pa->at[2]};
    const FVEC3 target{pb->at[0], pb->at[1], pb->at[2]};
    return isInFieldOfView(&eye, pa->turn, &target, angle);
}
int32_t OnScreen(int32_t unit, float angle) {
    const Place* p = PlaceOf(unit);
    if (p == nullptr) return 0;
    const Place& chased = g_places[kPursuers];
    const FVEC3 camera{chased.at[0], chased.at[1], chased.at[2] - 300.0f};
    const FVEC3 looking{0.0f, chased.turn, 0.0f};
    const FVEC3 target{p->at[0], p->at[1], p->at[2]};
    return isInViewCone(&camera, &target, &looking, angle, angle);
}
float Random(float lo, float hi) {
    g_random = g_random * 1103515245u + 12345u;
    return lo + (hi - lo) * static_cast<float>((g_random >> 8) & 0xFFFF) / 65535.0f;
}
void AnglesToDirection(const float* angles, float* out) {
    out[0] = std::sin(angles[1] * kDegrees);
    out[1] = 0.0f;
    out[2] = std::cos(angles[1] * kDegrees);
}
int32_t Inside(const float* p) { return std::fabs(p[0]) < 20000.0f && std::fabs(p[2]) < 20000.0f ? 1 : 0; }
// A wall across the road far ahead.
int32_t RayHit(const float* from, const float* to, float* out) {
    constexpr float kWall = 15000.0f;
    if ((from[2] - kWall) * (to[2] - kWall) > 0.0f || to[2] == from[2]) return 0;
    const float t = (kWall - from[2]) / (to[2] - from[2]);
    out[0] = from[0] + t * (to[0] - from[0]);
    out[1] = from[1];
    out[2] = kWall;
    return 1;
}
// The place is taken down, not made: the pursuers stay far behind, so every pass runs every test.
float g_placed[3];
int g_placedCount = 0;
void PlaceAt(int32_t vehicle, const float* position, const float*, int32_t) {
    if (PlaceOf(vehicle) == nullptr) return;
    g_placed[0] = position[0];
    g_placed[1] = position[1];
    g_placed[2] = position[2];
    ++g_placedCount;
}

// Pursuers strung out far behind the chased vehicle, none faced or on screen. The sight tests'
// sine table is built as the game builds it at start-up (without it they fall back on the
// runtime's sine and cosine, which the game never does).
void SetUp() {
    if (TrigTableSize() == 0) CoreInitTrigLookupTable(0x8000);
    for (int i = 0; i < kPursuers; ++i) g_places[i] = Place{{static_cast<float>(i * 40 - 320), 0.0f, -3000.0f - 150.0f * i}, 0.0f};
    g_places[kPursuers] = Place{{0.0f, 0.0f, 0.0f}, 0.0f};
}

GameFuncs MakeTable() {
    GameFuncs t{};
    t.GruntGetVehicle = [](int32_t unit) -> int32_t { return unit == kDriver ? kChased : -1; };
    t.GruntIsDriving = [](int32_t unit, int32_t vehicle) -> int32_t { return unit == kDriver && vehicle == kChased ? 1 : 0; };
    t.HLOGetPosition = &GetPosition;
    t.HLOGetRotation = &GetRotation;
    t.HLOIsActive = [](int32_t hlo) -> int32_t { return PlaceOf(hlo) != nullptr ? 1 : 0; };
    t.VehicleHasActiveDriver = [](int32_t vehicle) -> int32_t { return PlaceOf(vehicle) != nullptr ? 1 : 0; };
    t.UnitIsFacing = &IsFacing;
    t.UnitOnScreen = &OnScreen;
    t.RandomFloat = &Random;
    t.ScriptAnglesToDirection = &AnglesToDirection;
    t.WorldPointInside = &Inside;
    t.WorldRayHit = &RayHit;
    t.VehiclePlaceAt = &PlaceAt;
    return t;
}

const int32_t kList[kPursuers] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115};
const CatchUpRules kRules{kDriver, true, 1500.0f, 500.0f, 1000.0f, 1000.0f, 300.0f};

// The pass over the sixteen, repeated, through the given table.
void RunPasses(benchmark::State& state, GameFuncs table) {
    Game = &table;
    SetUp();
    g_placedCount = 0;
    for (auto _ : state) {
        CatchUpPursuers(kList, kPursuers, kRules);
        benchmark::DoNotOptimize(g_placed);
    }
    state.counters["placed per pass"] = static_cast<double>(g_placedCount) / static_cast<double>(state.iterations());
    Game = nullptr;
}

void BM_CatchUpPursuers(benchmark::State& state) { RunPasses(state, MakeTable()); }
BENCHMARK(BM_CatchUpPursuers);

// What the pass's time goes to, each part in the same run: the pass with rows that answer at once
// (its own work: the row calls through the table and the crowding sweep), the two sight rows alone
// (facing and on screen for the sixteen), and the direction row alone (a sine and cosine per spot).
void BM_PassWithInstantRows(benchmark::State& state) {
    GameFuncs table = MakeTable();
    table.UnitIsFacing = [](int32_t, int32_t, float) -> int32_t { return 0; };
    table.UnitOnScreen = [](int32_t, float) -> int32_t { return 0; };
    table.ScriptAnglesToDirection = [](const float*, float* out) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = -1.0f;
    };
    RunPasses(state, table);
}
BENCHMARK(BM_PassWithInstantRows);

// Every row answering at once from the bench's arrays (positions, the random draws, inside, no
// wall, placing noted): the pass's own work alone, the row calls through the table and the
// crowding sweep.
GameFuncs InstantTable() {
    GameFuncs table = MakeTable();
    table.UnitIsFacing = [](int32_t, int32_t, float) -> int32_t { return 0; };
    table.UnitOnScreen = [](int32_t, float) -> int32_t { return 0; };
    table.RandomFloat = [](float lo, float) -> float { return lo; };
    table.ScriptAnglesToDirection = [](const float*, float* out) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = -1.0f;
    };
    table.WorldPointInside = [](const float*) -> int32_t { return 1; };
    table.WorldRayHit = [](const float*, const float*, float*) -> int32_t { return 0; };
    return table;
}

void BM_PassWithEveryRowInstant(benchmark::State& state) { RunPasses(state, InstantTable()); }
BENCHMARK(BM_PassWithEveryRowInstant);

// The row calls the pass makes for sixteen placed pursuers, in its order, through the same table
// with every row answering at once, and nothing else: the least any pass that asks the rows the
// way the levels must (one call a row through the game's table) can cost.
void BM_RowCallsAlone(benchmark::State& state) {
    GameFuncs table = InstantTable();
    Game = &table;
    SetUp();
    for (auto _ : state) {
        float origin[3], heading[3], ahead[3], position[3], direction[3];
        const int32_t vehicle = Game->GruntGetVehicle(kDriver);
        int32_t answers = Game->GruntIsDriving(kDriver, vehicle);
        Game->HLOGetPosition(origin, vehicle);
        Game->HLOGetRotation(heading, vehicle);
        for (int32_t j = 0; j < kPursuers; ++j) Game->HLOGetPosition(position, kList[j]);
        Game->ScriptAnglesToDirection(heading, ahead);
        for (int32_t i = 0; i < kPursuers; ++i) {
            const int32_t v = kList[i];
            answers += Game->HLOIsActive(v) + Game->VehicleHasActiveDriver(v);
            answers += Game->UnitIsFacing(vehicle, v, 135.0f) + Game->UnitOnScreen(v, 135.0f);
            const float angles[3] = {0.0f, Game->RandomFloat(-45.0f, 45.0f), 0.0f};
            Game->ScriptAnglesToDirection(angles, direction);
            const float spot[3] = {origin[0] + Game->RandomFloat(500.0f, 1000.0f), origin[1], origin[2]};
            answers += Game->WorldPointInside(spot);
            float hit[3];
            answers += Game->WorldRayHit(spot, ahead, hit);
            Game->VehiclePlaceAt(v, spot, heading, 1);
            Game->HLOGetPosition(position, v);
        }
        benchmark::DoNotOptimize(answers);
        benchmark::DoNotOptimize(position);
    }
    Game = nullptr;
}
BENCHMARK(BM_RowCallsAlone);

// The game's own table as a level module gets it, against its row bodies: the same rows the
// pass asks for sixteen pursuers, with no level loaded (each body answers at once: no object, no
// camera, no quad tree), so the time is the dispatch alone. Arg 0 calls the bodies, 1 the table
// the levels call (each row through the event log's wrapper, the log off).
void BM_GameTableDispatch(benchmark::State& state) {
    GameFuncs* wrapped = GetGameFuncs();
    const GameFuncs* table = state.range(0) == 0 ? &RowBodies(*wrapped) : wrapped;
    for (auto _ : state) {
        int32_t answers = 0;
        float position[3] = {0.0f, 0.0f, 0.0f}, hit[3];
        for (int32_t i = 0; i < kPursuers; ++i) {
            const int32_t v = kList[i];
            answers += table->HLOIsActive(v) + table->VehicleHasActiveDriver(v);
            answers += table->UnitIsFacing(kChased, v, 135.0f) + table->UnitOnScreen(v, 135.0f);
            position[0] += table->RandomFloat(-45.0f, 45.0f) + table->RandomFloat(500.0f, 1000.0f);
            answers += table->WorldPointInside(position) + table->WorldRayHit(position, position, hit);
            table->HLOGetPosition(position, v);
        }
        benchmark::DoNotOptimize(answers);
        benchmark::DoNotOptimize(position);
    }
}
BENCHMARK(BM_GameTableDispatch)->Arg(0)->Arg(1);

void BM_SightRowsAlone(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        int32_t seen = 0;
        for (int32_t i = 0; i < kPursuers; ++i) seen += IsFacing(kChased, kList[i], 135.0f) + OnScreen(kList[i], 135.0f);
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_SightRowsAlone);

void BM_DirectionRowAlone(benchmark::State& state) {
    float angles[3] = {0.0f, 190.0f, 0.0f};
    float out[3];
    for (auto _ : state) {
        for (int i = 0; i < kPursuers + 1; ++i) {
            angles[1] = 150.0f + 4.0f * static_cast<float>(i);
            benchmark::DoNotOptimize(angles);
            AnglesToDirection(angles, out);
            benchmark::DoNotOptimize(out);
        }
    }
}
BENCHMARK(BM_DirectionRowAlone);

// The same sixteen positions, only their distance to the chased vehicle tested.
void BM_PlainLoopOverTheSamePositions(benchmark::State& state) {
    SetUp();
    for (auto _ : state) {
        int far = 0;
        const Place& chased = g_places[kPursuers];
        for (int i = 0; i < kPursuers; ++i) {
            const float dx = g_places[i].at[0] - chased.at[0];
            const float dy = g_places[i].at[1] - chased.at[1];
            const float dz = g_places[i].at[2] - chased.at[2];
            far += dx * dx + dy * dy + dz * dz > kRules.farther * kRules.farther ? 1 : 0;
        }
        benchmark::DoNotOptimize(far);
    }
}
BENCHMARK(BM_PlainLoopOverTheSamePositions);

}  // namespace

BENCHMARK_MAIN();
