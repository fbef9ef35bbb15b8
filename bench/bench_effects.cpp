// One update of a full particle ring of 250 live particles of mixed kinds (ballistic, wandering,
// animated, fading, growing, flames) against a plain loop over a plain array doing the same
// motion, fade and growth arithmetic for the same particles; and the ring's draw pass into an
// order table. Prints the ratio of the update to the plain loop (goal: within 2 times).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/FastTrig.h"
#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "world/ParticleManager.h"

namespace {

constexpr uint32_t kRing = CParticleManager::kDefaultCapacity;
// Refill picks a kind by i % 10 and a motion flag by i % 3, so any 30 particles in a row pair
// every kind with every motion: slots 0 and 10 are both PT_ALPHA_SMOKE, but the first is made
// ballistic and the second wandering.
const uint32_t kMixedKinds[] = {PT_ALPHA_SMOKE, PT_DUST_SWIRL, PT_FLAME, PT_EXPLOSION, PT_LEAF,
                                PT_SPENTCARTRIDGE, PT_FEATHER, PT_GUN_SMOKE, PT_FIRE_MOTE, PT_SPLASH};

// A ring full of live particles spread in front of a camera. The clock stands still between
// updates, so that every update steps the same frame and nothing ages out.
struct EffectsBench {
    EffectsBench()
        : arena(kRing * sizeof(CParticle) + 256, "bench effects"),
          clock(&source),
          ring(g_particleKinds, kRing * sizeof(CParticle), &clock)
    {
        SeedRandomTables(5);
        clock.AdvanceMs(1000);
        // The short advance comes last, so that the benchmarks step a frame of 16 ms and not one
        // of a whole second.
        clock.AdvanceMs(16);
        g_pParticleManager = &ring;
        ring.Allocate(&arena);
        Refill();
    }
    // Puts the ring back to a full set of fresh particles. Each benchmark calls it first, because
    // they share one ring and an earlier one may have moved its particles. The random sequence
    // runs on between calls, so two fills differ in their values but not in their mix.
    void Refill()
    {
        ring.Reset();
        for (uint32_t i = 0; i < kRing; ++i) {
            const FVEC3 at{RandFloatRange(-500.0f, 500.0f), RandFloatRange(0.0f, 300.0f), RandFloatRange(100.0f, 3000.0f)};
            CParticle* p = ring.AddParticle(at, kMixedKinds[i % (sizeof kMixedKinds / sizeof kMixedKinds[0])]);
            if (p == nullptr) continue;
            p->direction = FVEC3{RandFloatRange(-50.0f, 50.0f), RandFloatRange(0.0f, 80.0f), RandFloatRange(-50.0f, 50.0f)};
            // The flags are added to whatever AddParticle set for the kind. Particles with i % 3
            // == 2 get neither of the two below.
            p->flags |= CParticle::FLAG_MOVING;
            if (i % 3 == 0) p->flags |= CParticle::FLAG_BALLISTIC;
            if (i % 3 == 1) p->flags |= CParticle::FLAG_WANDERING;
            // The end size is always above the start size, so there is growth to compute: a size
            // of 20 ends at 70.
            p->SetEndSize(p->size * 3.0f + 10.0f);
            p->SetLifetime(10000);
            p->ComputeGrowthRate();
            p->flags |= CParticle::FLAG_FADING;
            p->fadeFactor = 1.0f;
            p->alpha = 1.0f;
        }
    }

    // The order of these members matters: the clock is built from the source's address and the
    // ring from the clock's. Destruction runs backwards, so the ring goes before the arena it was
    // allocated from.
    CHandTimeSource source;
    CLinearBuffer arena;
    CClock clock;
    CParticleManager ring;
};

EffectsBench& Bench()
{
    static EffectsBench bench;
    return bench;
}

void BM_RingUpdate(benchmark::State& state)
{
    EffectsBench& b = Bench();
    b.Refill();
    for (auto _ : state) {
        b.ring.Update();
        // The item count below assumes a full ring, so the ring is refilled, off the clock, once
        // fewer than half its particles live (at 124 of 250).
        if (b.ring.GetLiveCount() < kRing / 2) {
            state.PauseTiming();
            b.Refill();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kRing);
}
BENCHMARK(BM_RingUpdate);

// The same particles as plain values: motion, wander, gravity, fade and growth.
struct PlainParticle {
    // A particle moves by direction times speed. Refill leaves direction at any length; only the
    // ballistic step makes it a unit vector.
    FVEC3 position, direction;
    float speed, size, endSize, growthRate, alpha, fadeFactor;
    uint32_t colour, birthTime, lifetime, flags;
};

// Copies the freshly filled ring once and then steps only the copies, so the ring's own
// bookkeeping stays out of the timing. The frame time and the current time are read once, as the
// clock doesn't move.
void BM_PlainLoop(benchmark::State& state)
{
    EffectsBench& b = Bench();
    b.Refill();
    std::vector<PlainParticle> plain;
    for (uint32_t i = 0; i < kRing; ++i) {
        const CParticle& p = *b.ring.Particle(i);
        plain.push_back(PlainParticle{p.position, p.direction, p.speed, p.size, p.endSize, p.growthRate, p.alpha,
                                      p.fadeFactor, p.colour, p.birthTime, p.lifetime, p.flags});
    }
    const float dt = b.clock.GetFrameTime();
    const uint32_t now = b.clock.GetMilliseconds();
    for (auto _ : state) {
        for (PlainParticle& p : plain) {
            // Gravity acts on the whole velocity, which is then split again into length and unit
            // direction. With direction (0, 10, 0), speed 2 and a dt of 0.016, y goes from 20 to
            // 20 - 15.696 = 4.304, giving speed 4.304 and direction (0, 1, 0). At zero speed the
            // old direction stays, which avoids a division by zero.
            if (p.flags & CParticle::FLAG_BALLISTIC) {
                FVEC3 velocity = Vec3Scale(p.direction, p.speed);
                velocity.y -= 981.0f * dt;
                p.speed = Vec3Length(velocity);
                if (p.speed > 0.0f) p.direction = Vec3Scale(velocity, 1.0f / p.speed);
            } else if (p.flags & CParticle::FLAG_WANDERING) {
                // Each axis drifts by its own random sine, at most 30 * 0.016 = 0.48 a step, and
                // is held within its limits.
                p.direction.x = std::clamp(p.direction.x + 30.0f * dt * FastSin(RandFloat(6.2831853f)), -70.0f, 70.0f);
                p.direction.y = std::clamp(p.direction.y + 30.0f * dt * FastSin(RandFloat(6.2831853f)), -100.0f, 100.0f);
                p.direction.z = std::clamp(p.direction.z + 30.0f * dt * FastSin(RandFloat(6.2831853f)), -70.0f, 70.0f);
            }
            p.position = Vec3Add(p.position, Vec3Scale(p.direction, p.speed * dt));
            // Age is the share of the lifetime used up, so the lifetime must not be zero. At 2500
            // of 10000 ms the age is 0.25, and with both factors at 1 the fade is 0.75 and the top
            // byte of the colour becomes 191. The lower 24 bits stay as they are.
            const float age = static_cast<float>(now - p.birthTime) / static_cast<float>(p.lifetime);
            const float f = std::clamp(p.fadeFactor * (1.0f - age), 0.0f, 1.0f);
            p.colour = (p.colour & 0x00FFFFFFu) | static_cast<uint32_t>(f * p.alpha * 255.0f) << 24;
            p.size = std::min(p.size + p.growthRate * dt, p.endSize);
        }
        benchmark::DoNotOptimize(plain.data());
    }
    state.SetItemsProcessed(state.iterations() * kRing);
}
BENCHMARK(BM_PlainLoop);

void BM_RingDraw(benchmark::State& state)
{
    EffectsBench& b = Bench();
    b.Refill();
    CRenderCamera camera;
    camera.SetProjection(70.0f, 8.0f, 10000.0f);
    camera.SetView(FVEC3{0, 100, -200}, FVEC3{0, 0, 0});
    camera.SetFarDistance(10000.0f);
    camera.UpdateFrustum();
    CLights lights(16, 0);
    COrderTable table(1000, nullptr, &camera, &lights);
    COrderTableHeap heap(COrderTableHeap::kWorldEntries);
    table.AllocBuckets(nullptr);
    heap.AllocPool(nullptr);
    ParticleDrawView view;
    view.camera = &camera;
    view.table = &table;
    view.heap = &heap;
    view.lights = &lights;
    for (auto _ : state) {
        // Emptied before each pass so that entries from earlier iterations don't pile up. This
        // small cost is part of the timing.
        table.Clear();
        heap.Reset();
        b.ring.Render(view);
    }
    state.SetItemsProcessed(state.iterations() * kRing);
}
BENCHMARK(BM_RingDraw);

// Prints the runs as usual and keeps each one's time per iteration for the ratio.
class EffectsRatioReporter : public benchmark::ConsoleReporter {
public:
    // The time is kept under the function's name, so a later report of the same benchmark replaces
    // the earlier one. It is in the benchmark's own time unit: the two compared must use the same
    // unit for the ratio to hold. Failed runs are left out.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) timePerIteration[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
    }
    std::map<std::string, double> timePerIteration;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EffectsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.timePerIteration;
    // Either time can be missing after a failure or when a filter picks other benchmarks. The
    // counts are tested first because operator[] would insert a zero.
    if (t.count("BM_RingUpdate") != 0 && t.count("BM_PlainLoop") != 0 && t["BM_PlainLoop"] > 0.0) {
        const double r = t["BM_RingUpdate"] / t["BM_PlainLoop"];
        std::printf("BM_RingUpdate / BM_PlainLoop = %.2f (goal at most 2.0)%s\n", r, r <= 2.0 ? "" : "  ABOVE GOAL");
    }
    // The ring is a function-local static that is destroyed only after main returns, so the global
    // pointer to it is cleared first.
    g_pParticleManager = nullptr;
    benchmark::Shutdown();
    return 0;
}
