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
    // True when the counter moves only when stepped (between frames), so waiting on it is void.
    virtual bool IsStepped() { return false; }
};

// The platform's counter, shared by every clock that is given no source of its own.
CTimeSource& SystemTimeSource();

// A 10 MHz counter moved by hand: tools and benchmarks that run stepped time (no waiting) and
// the tests that step it.
class CHandTimeSource final : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}
    bool IsStepped() override { return true; }
    void StepMilliseconds(int64_t milliseconds) { counter += milliseconds * 10'000; }

    int64_t counter = 1'000'000;
};
