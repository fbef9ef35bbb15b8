// Clocks. The high-resolution counter ticks at a fixed 10 MHz so that clock values kept in save
// files mean the same on every machine. In fixed-step time the counter is not the machine's: it
// moves by one step each time a frame begins (a 60th of a second, or the milliseconds that
// OSTWICK_FIXED_STEP names), so that a run's frame number means the same game time however fast
// the machine runs it.
#include "platform/os/Os.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace plat {

namespace {

timespec Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now;
}

int64_t MachineCounter() {
    const timespec now = Now(CLOCK_MONOTONIC);
    return static_cast<int64_t>(now.tv_sec) * kPerformanceFrequency + now.tv_nsec / 100;
}

// Where a stepped program's counter starts: the same on every machine.
constexpr int64_t kFixedStepStart = kPerformanceFrequency;

// The counter never runs backwards across a switch between the two kinds of time: the fixed
// counter starts where the machine's stood, and the machine's counter is read with the offset
// that continues from where the fixed one stopped.
std::atomic<bool> g_fixedStep{false};
std::atomic<int64_t> g_fixedStart{0};
std::atomic<int64_t> g_fixedSteps{0};
std::atomic<int64_t> g_machineOffset{0};
// The counter ticks of one step: a 60th of a second unless a step in milliseconds was chosen.
std::atomic<int64_t> g_stepTicks{kPerformanceFrequency / kFixedStepsPerSecond};

int64_t FixedCounter() {
    const int64_t ticks = g_stepTicks.load();
    // A 60th of a second is not a whole number of ticks: those steps count from the start.
    if (ticks == kPerformanceFrequency / kFixedStepsPerSecond) {
        return g_fixedStart.load() + g_fixedSteps.load() * kPerformanceFrequency / kFixedStepsPerSecond;
    }
    return g_fixedStart.load() + g_fixedSteps.load() * ticks;
}

}  // namespace

void SetFixedStepTime(bool on) {
    if (on == g_fixedStep.load()) return;
    if (on) {
        g_fixedStart = MachineCounter() + g_machineOffset.load();
        g_fixedSteps = 0;
        g_fixedStep = true;
    } else {
        const int64_t stopped = FixedCounter();
        g_fixedStep = false;
        const int64_t machine = MachineCounter();
        if (stopped > machine + g_machineOffset.load()) g_machineOffset = stopped - machine;
    }
}

void ChooseProgramTime() {
    // Unset: a headless run steps a 60th of a second a frame, a window run reads the machine. A
    // number of milliseconds steps any run by that much; anything else is reported and the
    // machine's clock is used.
    const std::string text = EnvText("OSTWICK_FIXED_STEP");
    bool fixed = IsHeadless();
    if (!text.empty()) {
        char* end = nullptr;
        errno = 0;
        const long ms = std::strtol(text.c_str(), &end, 10);
        if (end == text.c_str() || *end != 0 || errno != 0 || ms <= 0 || ms > 60000) {
            std::fprintf(stderr, "Ostwick: OSTWICK_FIXED_STEP=%s is not a step in milliseconds (1 to 60000): "
                                 "the machine's clock is used\n", text.c_str());
            fixed = false;
        } else {
            fixed = true;
            g_stepTicks = static_cast<int64_t>(ms) * (kPerformanceFrequency / 1000);
        }
    }
    if (!fixed) return;
    SetFixedStepTime(true);
    // Before any clock exists, so the whole run counts from the same start on every machine.
    g_fixedStart = kFixedStepStart;
}

bool FixedStepTime() { return g_fixedStep.load(); }

void StepFixedTime() {
    if (g_fixedStep.load()) ++g_fixedSteps;
}

int64_t QueryPerformanceCounter() {
    if (g_fixedStep.load()) return FixedCounter();
    return MachineCounter() + g_machineOffset.load();
}

int64_t QueryPerformanceFrequency() {
    return kPerformanceFrequency;
}

uint32_t GetTickCount() {
    return static_cast<uint32_t>(static_cast<uint64_t>(QueryPerformanceCounter()) / (kPerformanceFrequency / 1000));
}

SystemTime GetSystemTime() {
    const timespec now = Now(CLOCK_REALTIME);
    std::tm parts{};
    gmtime_r(&now.tv_sec, &parts);
    SystemTime time{};
    time.year = parts.tm_year + 1900;
    time.month = parts.tm_mon + 1;
    time.dayOfWeek = parts.tm_wday;
    time.day = parts.tm_mday;
    time.hour = parts.tm_hour;
    time.minute = parts.tm_min;
    // A leap second is shown as the last ordinary one, as the original clock never shows 60.
    time.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    time.milliseconds = static_cast<int>(now.tv_nsec / 1'000'000);
    return time;
}

void Sleep(uint32_t milliseconds) {
    // Nothing paces a stepped clock: waiting would only slow the run down.
    if (g_fixedStep.load()) return;
    timespec remaining{};
    remaining.tv_sec = milliseconds / 1000u;
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1'000'000L;
    // A signal must not cut the wait short.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace plat
