// Clocks. The high-resolution counter ticks at a fixed 10 MHz so that clock values kept in save
// files mean the same on every machine.
#include "platform/os/Os.h"

#include <cerrno>
#include <ctime>

namespace plat {

namespace {

timespec Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now;
}

}  // namespace

int64_t QueryPerformanceCounter() {
    const timespec now = Now(CLOCK_MONOTONIC);
    return static_cast<int64_t>(now.tv_sec) * kPerformanceFrequency + now.tv_nsec / 100;
}

int64_t QueryPerformanceFrequency() {
    return kPerformanceFrequency;
}

uint32_t GetTickCount() {
    const timespec now = Now(CLOCK_MONOTONIC);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1'000'000u;
    return static_cast<uint32_t>(ms);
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
    timespec remaining{};
    remaining.tv_sec = milliseconds / 1000u;
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1'000'000L;
    // A signal must not cut the wait short.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

}  // namespace plat
