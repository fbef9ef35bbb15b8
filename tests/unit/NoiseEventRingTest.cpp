// The noise ring's count of live records, which ends a listener's walk after the last live one:
// through random posts (louder ones passing over quieter live ones, blasts taking a full ring's
// record), retirements as the clock runs and clears, it always equals the live records the ring
// holds.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/TimeSource.h"
#include "world/NoiseEventManager.h"

namespace {

uint32_t LiveRecords(const CNoiseEventManager& ring)
{
    uint32_t live = 0;
    for (uint32_t i = 0; i < ring.GetCapacity(); ++i) live += ring.GetEvent(i)->state == NOISE_LIVE ? 1 : 0;
    return live;
}

TEST(NoiseEventRingTest, TheLiveCountFollowsEveryPostRetirementAndClear)
{
    CHandTimeSource time;
    CClock clock(&time);
    CClock* const savedClock = g_pGameClock;
    g_pGameClock = &clock;
    clock.AdvanceMs(1000);
    CLinearBuffer heap(4096, "noise");
    CNoiseEventManager ring(8);
    ASSERT_EQ(ring.Create(&heap), 1);
    EXPECT_EQ(ring.GetLiveCount(), 0u);

    std::mt19937 random(1234);
    int refused = 0, retired = 0;
    for (int step = 0; step < 5000; ++step) {
        const uint32_t roll = random() % 100;
        if (roll < 60) {
            NoiseEventRequest request;
            request.kind = static_cast<int32_t>(random() % 4);  // 3 is a blast
            request.duration = random() % 600;
            request.radius = 500.0f;
            refused += ring.AddEvent(request) == 0 ? 1 : 0;
        } else if (roll < 98) {
            clock.AdvanceMs(random() % 200);
            const uint32_t before = LiveRecords(ring);
            ring.Update();
            retired += LiveRecords(ring) < before ? 1 : 0;
        } else {
            ring.Clear();
        }
        ASSERT_EQ(ring.GetLiveCount(), LiveRecords(ring)) << "step " << step;
    }
    // The run went through full rings and retirements, not only posts into free records.
    EXPECT_GT(refused, 0);
    EXPECT_GT(retired, 0);
    ring.Release();
    EXPECT_EQ(ring.GetLiveCount(), 0u);
    g_pGameClock = savedClock;
}

}  // namespace
