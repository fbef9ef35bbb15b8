// The calling thread's processor time in seconds: what a benchmark's two halves are set against
// each other on, since other processes on a busy machine do not lengthen it.
#pragma once

#include <time.h>

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
