// The birds' per-frame update (updateBoids) over 200 birds in four flocks of 50 chasing ten
// attraction points each, against a plain loop over plain arrays doing the same cohesion,
// alignment, separation and attraction arithmetic, speed limit and step in the same run: the goal
// is at most 1.5 times the plain loop. Both are quadratic in the birds, as the flocking rule is.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "objects/Boid.h"
#include "world/EnvInstance.h"

namespace {

// Times one flocking step for 200 birds twice, through updateBoids on linked CBoid objects and
// through a loop over vectors. Scene builds the object side and installs its clock as the global
// one for its lifetime, so only one Scene may exist at a time. The start positions, attraction
// points, first velocity and 20 ms step are the same on both sides and must change together. The
// plain loop's birds carry on from where the last pass left them, so later passes work on other
// distances than the first.
constexpr int kFlocks = 4;
constexpr int kPerFlock = 50;
constexpr int kPoints = 10;
constexpr int kBirds = kFlocks * kPerFlock;

FVEC3 Start(int i) {
    const float a = static_cast<float>(i) * 0.37f;
    return FVEC3{std::cos(a) * 300.0f + static_cast<float>(i % 7) * 11.0f, 1000.0f + static_cast<float>(i % 5) * 9.0f,
                 std::sin(a) * 300.0f};
}

struct Scene {
    // clock takes the address of time, and the birds are given pointers to boxes and instances, so
    // the order of these members matters: what is pointed at is built first and destroyed last.
    CHandTimeSource time;
    CClock clock{&time};
    CBoidBox boxes[kFlocks];
    std::vector<std::unique_ptr<CEnvInstance>> instances;
    std::vector<std::unique_ptr<CBoid>> birds;

    Scene() {
        g_pGameClock = &clock;
        clock.AdvanceMs(20);
        for (int f = 0; f < kFlocks; ++f) {
            boxes[f].AttractorCount = kPoints;
            boxes[f].Attractors = new BoidAttractor[kPoints];
            for (int p = 0; p < kPoints; ++p) {
                boxes[f].Attractors[p].Position = FVEC3{static_cast<float>(p) * 40.0f, 1100.0f, static_cast<float>(f) * 50.0f};
                // The plain loop's points stay where they are, so these must too: the time is 16
                // short of 2^32, against a clock advanced by 20 ms.
                boxes[f].Attractors[p].RetargetTime = 0xFFFFFFF0u;
            }
        }
        for (int i = 0; i < kBirds; ++i) {
            instances.push_back(std::make_unique<CEnvInstance>());
            instances.back()->SetPosition(Start(i), 1);
            // Fifty consecutive birds share a box: bird 49 gets boxes[0], bird 50 boxes[1]. With i
            // % kPoints below, each point is chased by five birds of its flock.
            birds.push_back(std::make_unique<CBoid>(i + 1, instances.back().get(), &boxes[i / kPerFlock]));
            birds.back()->AttractorIndex = i % kPoints;
            birds.back()->Velocity = FVEC3{1, 0, 0};
        }
        for (int i = 0; i + 1 < kBirds; ++i) birds[static_cast<size_t>(i)]->Next = birds[static_cast<size_t>(i) + 1].get();
    }
    ~Scene() {
        // The instances belong to their own vector, so each bird lets go of its one before it is
        // destroyed. The birds go while the global clock is still set.
        for (auto& bird : birds) bird->Instance = nullptr;
        birds.clear();
        g_pGameClock = nullptr;
    }
};

void BM_UpdateBoids(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        updateBoids(scene.birds.front().get());
        benchmark::DoNotOptimize(scene.birds.back()->Velocity);
    }
    state.SetItemsProcessed(state.iterations() * kBirds);
}
BENCHMARK(BM_UpdateBoids);

// The same rule over plain arrays: group by flock and point, positions and speeds kept in place.
void BM_PlainFlockingLoop(benchmark::State& state) {
    std::vector<FVEC3> position(kBirds), velocity(kBirds, FVEC3{1, 0, 0});
    std::vector<int> flock(kBirds), point(kBirds);
    std::vector<FVEC3> points(kFlocks * kPoints);
    for (int i = 0; i < kBirds; ++i) {
        position[static_cast<size_t>(i)] = Start(i);
        flock[static_cast<size_t>(i)] = i / kPerFlock;
        point[static_cast<size_t>(i)] = i % kPoints;
    }
    for (int f = 0; f < kFlocks; ++f)
        for (int p = 0; p < kPoints; ++p)
            points[static_cast<size_t>(f * kPoints + p)] = FVEC3{static_cast<float>(p) * 40.0f, 1100.0f, static_cast<float>(f) * 50.0f};
    const float dt = 0.02f;
    for (auto _ : state) {
        for (size_t i = 0; i < static_cast<size_t>(kBirds); ++i) {
            FVEC3 sumP{}, sumV{}, push{};
            int n = 0;
            for (size_t j = 0; j < static_cast<size_t>(kBirds); ++j) {
                // Five birds share each flock and point, so n ends at 4, though the scan still
                // visits all 200.
                if (j == i || flock[j] != flock[i] || point[j] != point[i]) continue;
                ++n;
                sumP = Vec3Add(sumP, position[j]);
                sumV = Vec3Add(sumV, velocity[j]);
                const FVEC3 away = Vec3Sub(position[i], position[j]);
                // Compares squares to spare a root: neighbours closer than 60 units push, each by
                // its whole offset.
                if (Vec3Dot(away, away) < 3600.0f) push = Vec3Add(push, away);
            }
            FVEC3 v = velocity[i];
            if (n > 0) {
                const float share = 1.0f / static_cast<float>(n);
                // Each v on the right is still the old velocity. A group centre 200 units away
                // adds 1 to the speed towards it, while push goes in unscaled.
                v = Vec3Add(v, Vec3Add(Vec3Scale(Vec3Sub(Vec3Scale(sumP, share), position[i]), 0.005f),
                                       Vec3Add(Vec3Scale(Vec3Sub(Vec3Scale(sumV, share), v), 0.005f), push)));
            }
            v = Vec3Add(v, Vec3Scale(Vec3Sub(points[static_cast<size_t>(flock[i] * kPoints + point[i])], position[i]), 0.003f));
            const float speed = std::sqrt(Vec3Dot(v, v));
            // The division is reached only above 1000, so a bird at rest never divides by zero. At
            // the cap a step covers 20 units.
            if (speed > 1000.0f) v = Vec3Scale(v, 1000.0f / speed);
            velocity[i] = v;
            // Written in place, so birds handled later in this pass already see bird i moved.
            position[i] = Vec3Add(position[i], Vec3Scale(v, dt));
        }
        benchmark::DoNotOptimize(position.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBirds);
}
BENCHMARK(BM_PlainFlockingLoop);

}  // namespace

BENCHMARK_MAIN();
