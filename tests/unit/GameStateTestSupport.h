// Helpers of the game-state tests: game and real clocks on a counter the test moves, installed as
// the program's clocks while a test runs, and a catcher for the message reporter.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/TimeSource.h"

namespace gamestate {

class HandTimeSource : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}

    int64_t counter = 1'000'000;
};

// Both program clocks on one hand-moved counter. Step() moves it and ticks both, in steps of at
// most 400 ms since a clock counts no more than half a second per frame.
class TestClocks {
public:
    TestClocks() : game(&source), real(&source) {
        savedGame_ = g_pGameClock;
        savedReal_ = g_pRealClock;
        g_pGameClock = &game;
        g_pRealClock = &real;
    }
    ~TestClocks() {
        g_pGameClock = savedGame_;
        g_pRealClock = savedReal_;
    }
    TestClocks(const TestClocks&) = delete;
    TestClocks& operator=(const TestClocks&) = delete;

    void Step(uint32_t ms) {
        while (ms > 0) {
            const uint32_t part = ms > 400 ? 400 : ms;
            source.counter += int64_t{part} * 10'000;
            game.Tick();
            real.Tick();
            ms -= part;
        }
    }
    // Moves the clocks to a game time of at least the given milliseconds.
    void StepTo(uint32_t gameMs) {
        if (game.GetMilliseconds() < gameMs) Step(gameMs - game.GetMilliseconds());
    }

    HandTimeSource source;
    CClock game;
    CClock real;

private:
    CClock* savedGame_;
    CClock* savedReal_;
};

class ReportCatcher {
public:
    ReportCatcher() { SetDebugMessageSink(&Take, this); }
    ~ReportCatcher() { SetDebugMessageSink(nullptr, nullptr); }
    ReportCatcher(const ReportCatcher&) = delete;
    ReportCatcher& operator=(const ReportCatcher&) = delete;

    bool Contains(const std::string& part) const {
        for (const std::string& line : lines) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    static void Take(const char* line, void* user) { static_cast<ReportCatcher*>(user)->lines.push_back(line); }
};

}  // namespace gamestate
