// The frame clocks and the frame-rate meter on a counter the test moves by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "Core/Clock.h"
#include "Core/FrameRateTimer.h"
#include "platform/os/Os.h"

namespace {

constexpr int64_t kFrequency = 10'000'000;
constexpr int64_t kTicksPerMs = kFrequency / 1000;

class FakeTimeSource : public CTimeSource {
public:
    int64_t ReadCounter() override { ++reads; return counter; }
    int64_t Frequency() override { return frequency; }
    uint32_t ReadMilliseconds() override { return milliseconds; }
    void Yield() override { ++yields; counter += yieldStep; }

    void AddMs(int64_t ms) { counter += ms * kTicksPerMs; }

    int64_t counter = 5'000'000'000;
    int64_t frequency = kFrequency;
    uint32_t milliseconds = 1;
    int64_t yieldStep = kTicksPerMs;
    int reads = 0;
    int yields = 0;
};

class ClockTest : public testing::Test {
protected:
    FakeTimeSource time;
    CClock clock{&time};

    void Frame(int64_t ms)
    {
        time.AddMs(ms);
        clock.Tick();
    }
};

TEST_F(ClockTest, AfterResetOneSixtiethAndZeroTime)
{
    Frame(100);
    clock.Reset();
    EXPECT_EQ(std::bit_cast<uint32_t>(clock.GetFrameTime()), 0x3C888889u);
    EXPECT_EQ(clock.GetMilliseconds(), 0u);
    EXPECT_EQ(clock.GetFrameCounter(), 0u);
    EXPECT_EQ(clock.GetFrameTicks(), kFrequency / 60);
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.0f);
}

TEST_F(ClockTest, TicksWithinOneCounterValueOnlyCountFrames)
{
    Frame(16);
    uint32_t ms = clock.GetMilliseconds();
    float frame = clock.GetFrameTime();
    clock.Tick();
    clock.Tick();
    EXPECT_EQ(clock.GetMilliseconds(), ms);
    EXPECT_EQ(clock.GetFrameTime(), frame);
    EXPECT_EQ(clock.GetFrameCounter(), 3u);
}

TEST_F(ClockTest, LongFramesAreCappedAfterScaling)
{
    struct Case { float scale; int64_t frameMs; uint32_t addedMs; float frameTime; };
    const Case cases[] = {
        {1.0f, 2000, 500, 0.5f}, {2.0f, 2000, 500, 0.5f}, {0.5f, 40, 20, 0.02f},
        {0.5f, 2000, 500, 0.5f}, {2.0f, 100, 200, 0.2f},  {1.0f, 16, 16, 0.016f},
    };
    for (const Case& c : cases) {
        clock.Reset();
        clock.SetTimeScale(c.scale);
        Frame(c.frameMs);
        EXPECT_EQ(clock.GetMilliseconds(), c.addedMs) << c.scale << " x " << c.frameMs;
        EXPECT_FLOAT_EQ(clock.GetFrameTime(), c.frameTime);
        EXPECT_FLOAT_EQ(clock.GetFrameMs(), static_cast<float>(c.addedMs));
    }
}

TEST_F(ClockTest, TimeNeverRunsBackwards)
{
    Frame(10);
    clock.SetTimeScale(-1.0f);
    Frame(10);
    EXPECT_EQ(clock.GetMilliseconds(), 10u);
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
}

TEST_F(ClockTest, StopAndRestart)
{
    Frame(20);
    clock.SetRunning(0);
    EXPECT_EQ(clock.IsRunning(), 0);
    Frame(30);
    EXPECT_EQ(clock.GetFrameTime(), 0.0f);
    EXPECT_EQ(clock.GetMilliseconds(), 20u);
    Frame(10'000);  // a long pause
    clock.SetRunning(1);
    EXPECT_FLOAT_EQ(clock.GetFrameTime(), 0.02f);  // the reading from before the stop
    Frame(16);
    EXPECT_EQ(clock.GetMilliseconds(), 36u);  // no jump over the pause
}

TEST_F(ClockTest, PhaseAndCycle)
{
    clock.SetAccumulatedTicks(12'345 * kTicksPerMs);
    EXPECT_EQ(clock.GetMilliseconds(), 12'345u);
    EXPECT_FLOAT_EQ(clock.GetCycle(1000), 0.345f);
    EXPECT_EQ(clock.GetPhase(1000, 360), 124u);
    EXPECT_EQ(clock.GetPhase(0, 360), 0u);

    // Times whose tick count times 1000 would pass 64 bits still give their milliseconds
    // (kept modulo 2^32, as the clock's 32-bit total always was).
    const int64_t huge = 0x10FF'FFFF'FFFF'FFFFll;
    clock.SetAccumulatedTicks(huge);
    EXPECT_EQ(clock.GetMilliseconds(), static_cast<uint32_t>(huge / kTicksPerMs));
}

TEST_F(ClockTest, FixedStepsAndMinimumFrameTime)
{
    // A fixed step right after a reset starts from the reset, not from counter 0.
    clock.AdvanceMs(40);
    EXPECT_EQ(clock.GetMilliseconds(), 40u);
    clock.AdvanceMs(40);
    EXPECT_EQ(clock.GetMilliseconds(), 80u);

    // A minimum frame time never holds the frame back: the step takes the counter as it is.
    clock.Reset();
    time.AddMs(5);
    int readsBefore = time.reads;
    clock.Tick(60);
    EXPECT_EQ(clock.GetMilliseconds(), 5u);
    EXPECT_EQ(time.reads - readsBefore, 1);
}

TEST_F(ClockTest, WaitYieldsUntilTheTimeHasPassed)
{
    int64_t before = time.counter;
    clock.Wait(20);
    EXPECT_GE(time.counter - before, 20 * kTicksPerMs);
    EXPECT_EQ(time.yields, 20);
}

// A headless run steps the machine's counter once a frame: a clock on it has nothing to wait for,
// and 60 frames are one second of game time however fast they ran.
TEST(SteppedClockTest, WaitReturnsAtOnceAndSixtyFramesAreOneSecond)
{
    plat::SetFixedStepTime(true);
    CClock clock;
    clock.Wait(500);
    EXPECT_EQ(clock.GetMilliseconds(), 0u);
    for (int frame = 0; frame < 60; ++frame) {
        plat::StepFixedTime();
        clock.Tick();
    }
    EXPECT_EQ(clock.GetMilliseconds(), 1000u);
    EXPECT_EQ(clock.GetFrameCounter(), 60u);
    plat::SetFixedStepTime(false);
}

TEST(FrameRateTimerTest, SmoothsTowardTheMeasuredRate)
{
    FakeTimeSource time;
    CFrameRateTimer timer(&time);
    timer.Init(30.0f);
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 30.0f);
    EXPECT_EQ(timer.GetTicks(), kFrequency / 30);

    timer.Update();  // the counter has not moved: nothing changes
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 30.0f);

    for (int i = 0; i < 100; ++i) {
        time.AddMs(25);
        timer.Update();
    }
    EXPECT_NEAR(timer.GetFramesPerSecond(), 40.0f, 1e-3f);
    EXPECT_NEAR(timer.GetSecondsPerFrame(), 0.025f, 1e-6f);
    float previous = timer.GetFramesPerSecond();
    time.AddMs(2000);
    timer.Update();
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 0.25f * 0.5f + 0.75f * previous);
    EXPECT_EQ(timer.GetTicks(), 2000 * kTicksPerMs);

    for (int i = 0; i < 50; ++i) {
        time.AddMs(5000);
        timer.Update();
    }
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 1.0f);  // never below one
    timer.Init(0.0f);  // ignored
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 1.0f);
}

TEST(FrameRateTimerTest, MillisecondsWithoutACounter)
{
    FakeTimeSource time;
    time.frequency = 0;
    time.milliseconds = 0xFFFFFFF0u;  // about to wrap
    CFrameRateTimer timer(&time);
    timer.Init(30.0f);
    EXPECT_EQ(timer.GetTicks(), 1000 / 30);
    time.milliseconds += 0x20;  // wraps past zero: 32 ms later
    timer.Update();
    EXPECT_EQ(timer.GetTicks(), 32);
    EXPECT_FLOAT_EQ(timer.GetFramesPerSecond(), 0.25f * (1000.0f / 32.0f) + 0.75f * 30.0f);
}

}  // namespace
