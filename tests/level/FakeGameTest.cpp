// The fake game's rows that send events from inside themselves, as the game's do, and the switch
// that stops them; the level timers the clock passes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/level/LevelHarness.h"

namespace {

// The table runs twice, with the switch on and then off, and every case builds its own level, so
// no state passes from one call to the next.
TEST(FakeGameTest, RowsSendTheirEventsSynchronouslyUnlessSwitchedOff) {
    struct Case {
        const char* name;
        std::function<void(GameFuncs&)> call;
        // The event lines expected, in the order they must appear; their number is checked as
        // well, so an additional event fails the case.
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"door lock", [](GameFuncs& g) { g.DoorLock(5); }, {"event 23 (5, 4, -1)"}},
        {"door unlock", [](GameFuncs& g) { g.DoorUnlock(5); }, {"event 23 (5, 5, -1)"}},
        {"drop", [](GameFuncs& g) { g.GruntDropItemByKey(3, 9); }, {"event 44 (3, 9, 0)", "event 4 (3, 9)"}},
        {"stop pushing", [](GameFuncs& g) { g.GruntStopPushing(3, 218); }, {"event 71 (218)"}},
        {"kill", [](GameFuncs& g) { g.UnitKill(3); }, {"event 1 (3, -1)"}},
        {"vehicle", [](GameFuncs& g) { g.VehicleDestroy(8); }, {"event 8 (8)"}},
        {"building", [](GameFuncs& g) { g.BuildingDestroy(9); }, {"event 82 (9, -1)"}},
        {"apply value", [](GameFuncs& g) { g.UnitApplyValue(3, 10.0f); }, {"event 13 (3)"}},
    };
    for (const bool send : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (send ? "" : " switched off"));
            // Level01 allows every drop (event 44), so the drop goes ahead (event 4).
            CLevelHarness level("Level01", CLevelHarness::LevelFolder());
            ASSERT_TRUE(level.Start());
            level.World().inventory[3] = {9};
            level.Game().sendEventsFromRows = send;
            // Drops what Start logged, so that the events counted below come from the call alone.
            level.ClearLog();
            c.call(level.Game().Table());
            int events = 0;
            // rfind with position 0 can match only at the start of the line, so this counts lines
            // that begin with "event ".
            for (const std::string& line : level.Lines()) events += line.rfind("event ", 0) == 0 ? 1 : 0;
            if (send) {
                std::vector<std::string> patterns(c.events.begin(), c.events.end());
                const std::vector<std::string> lines = level.Lines();
                size_t next = 0;
                // next moves on when a line equals the pattern it points at, and other lines are
                // passed over: for "drop" it goes 0, 1, 2. The bound is tested first because next
                // equals patterns.size() once all are found.
                for (const std::string& line : lines) next += next < patterns.size() && line == patterns[next] ? 1 : 0;
                EXPECT_EQ(next, patterns.size()) << level.Dump();
                EXPECT_EQ(events, static_cast<int>(c.events.size()));
            } else {
                EXPECT_EQ(events, 0) << level.Dump();
            }
        }
    }
}

TEST(FakeGameTest, LevelTimersFireAsTheClockPassesThem) {
    CLevelHarness level("FrameTest", CLevelHarness::TestModuleFolder());
    ASSERT_TRUE(level.Start());
    level.Game().Table().LevelTimerStart(1, 0.0f, 1000, 0);
    // Timer 2 must be silent at 1000 on the clock and have fired by 1600, which fits 500 + 1000 =
    // 1500.
    level.Game().Table().LevelTimerStart(2, 500.0f, 1000, 0);
    level.ClearLog();
    level.Game().AdvanceClock(999);
    EXPECT_TRUE(level.Never("event 24*"));
    level.Game().AdvanceClock(1);
    EXPECT_TRUE(level.InOrder({"event 24 (1)"}));
    EXPECT_TRUE(level.Never("event 24 (2)"));
    level.Game().AdvanceClock(600);
    EXPECT_TRUE(level.InOrder({"event 24 (1)", "event 24 (2)"}));
    level.Game().AdvanceClock(5000);
    EXPECT_EQ(level.Count("event 24*"), 2);  // each fires once
}

}  // namespace
