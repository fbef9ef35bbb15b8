// Where the clocks read time from. The game uses the platform's 10 MHz performance counter;
// tests hand the clocks a source they step by hand.
#pragma once

#include <cstdint>

class CTimeSource {
public:
    virtual ~CTimeSource() = default;
    // The counter now, in ticks.
    virtual int64_t ReadCounter() = 0;
    // Ticks per second; 0 or less means the machine has no such counter.
    virtual int64_t Frequency() = 0;
    // Milliseconds since an arbitrary start, for when there is no counter.
    virtual uint32_t ReadMilliseconds() = 0;
    // Gives up the rest of the time slice while a clock waits (Sleep(0)).
    virtual void Yield() = 0;
};

// The platform's counter, shared by every clock that is given no source of its own.
CTimeSource& SystemTimeSource();

// A 10 MHz counter that moves only when its owner sets it: for clocks stepped by AdvanceMs in
// headless runs, tools and tests.
class CManualTimeSource : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}

    int64_t counter = 0;
};
