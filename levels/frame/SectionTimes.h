// The thread's processor time in a few named parts of a level's code, for the level benchmark.
// Each part's time is charged to the level update it ran in (or, from an event, the last update
// begun), and when the module unloads it prints, for each part, in how many updates it ran and the
// median and worst of those. Only the benchmark's copies of the level modules (built with
// OSTWICK_SECTION_TIMES, in bin/levels-timed) keep the times; in the game's modules SectionTimer
// and SectionUpdateBegins are empty and cost nothing.
#pragma once

#include <cstdint>
#include <cstdio>

#ifdef OSTWICK_SECTION_TIMES

namespace sectiontimes {

constexpr int kParts = 4;
constexpr int32_t kUpdates = 1 << 15;  // a recording's updates; later ones are not kept

// The thread's processor clock read straight from the C library (a level sees no system header):
// on a busy shared machine the wall clock also counts the turns other processes held the
// processor, which lengthens a rare part's few updates and not the others.
struct Clock {
    int64_t seconds;
    long nanoseconds;
};
extern "C" int SectionClockRead(int clock, Clock* now) __asm__("clock_gettime");

inline int64_t Now() {
    Clock now{0, 0};
    SectionClockRead(3, &now);  // CLOCK_THREAD_CPUTIME_ID
    return now.seconds * 1000000000 + now.nanoseconds;
}

inline const char* names[kParts] = {};
inline int64_t partNs[kParts][kUpdates] = {};
inline int32_t update = -1;  // the last update begun
inline int64_t sorted[kUpdates] = {};
inline bool reported = false;

inline void Sort(int64_t* values, int32_t count) {
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        for (int32_t i = gap; i < count; ++i) {
            const int64_t v = values[i];
            int32_t j = i;
            for (; j >= gap && values[j - gap] > v; j -= gap) values[j] = values[j - gap];
            values[j] = v;
        }
    }
}

inline void Report() {
    if (reported || update < 0) return;
    reported = true;
    const int32_t updates = update + 1 < kUpdates ? update + 1 : kUpdates;
    for (int part = 0; part < kParts; ++part) {
        if (!names[part]) continue;
        int32_t ran = 0;
        int32_t worstAt = 0;
        for (int32_t u = 0; u < updates; ++u) {
            if (partNs[part][u] <= 0) continue;
            sorted[ran++] = partNs[part][u];
            if (partNs[part][u] > partNs[part][worstAt]) worstAt = u;
        }
        if (ran == 0) {
            std::printf("  part %-14s ran in 0 of %d level updates\n", names[part], updates);
            continue;
        }
        Sort(sorted, ran);
        const double median = static_cast<double>(sorted[ran / 2]) / 1e6;
        const double worst = static_cast<double>(partNs[part][worstAt]) / 1e6;
        std::printf("  part %-14s ran in %d of %d level updates: median %8.4f ms, worst %8.4f ms (update %d), "
                    "worst/median %.1f\n",
                    names[part], ran, updates, median, worst, worstAt, median > 0.0 ? worst / median : 0.0);
        // A part that runs rarely names its updates (the in-game frames of the same numbers in the
        // benchmark's lines), so that their whole frames can be set against the median.
        if (ran <= 8) {
            std::printf("       in updates");
            for (int32_t u = 0; u < updates; ++u) {
                if (partNs[part][u] > 0) std::printf(" %d (%.4f ms)", u, static_cast<double>(partNs[part][u]) / 1e6);
            }
            std::printf("\n");
        }
    }
}

// Each file of the module gets one; the first to run at unload prints.
__attribute__((destructor)) static void ReportAtUnload() { Report(); }

}  // namespace sectiontimes

// Times its scope as the part numbered part (0..3), named name.
class SectionTimer {
public:
    SectionTimer(int part, const char* name) : m_part(part), m_start(sectiontimes::Now()) {
        sectiontimes::names[part] = name;
    }
    ~SectionTimer() {
        const int32_t u = sectiontimes::update < 0 ? 0 : sectiontimes::update;
        // One nanosecond more, so that a run too short for the clock still counts as a run.
        if (u < sectiontimes::kUpdates) sectiontimes::partNs[m_part][u] += sectiontimes::Now() - m_start + 1;
    }
    SectionTimer(const SectionTimer&) = delete;
    SectionTimer& operator=(const SectionTimer&) = delete;

private:
    int m_part;
    int64_t m_start;
};

// At the start of each LevelUpdate.
inline void SectionUpdateBegins() { ++sectiontimes::update; }

#else

class SectionTimer {
public:
    constexpr SectionTimer(int, const char*) {}
    ~SectionTimer() {}  // not trivial, so an unused scope draws no warning
};
inline void SectionUpdateBegins() {}

#endif
