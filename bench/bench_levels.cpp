// bench_levels [NAME]: a level's recorded play-through (tests/replay/NAME.input, default
// Level01_arrival) replayed in-process by the game's own loop on the null devices at the fixed
// 33 ms step, started at the stage its "# stage" line names. Prints milliseconds per in-game frame
// for the whole frame and for the level's code (LevelUpdate and LevelOnEvent with the rows they
// call), measured in the same run, and the level's share of the frame. One play-through a run:
// the game starts once per process. Levels with a timed copy (Level10, Level14, Level16, Level17)
// run from it and print, when they unload (before the frame's lines), the median and worst level
// update of each part they time: Level14's scroller with its riders' tests and its carriage
// re-seating, Level16's zone streaming, Level17's crowd stages, Level10's camp population. The
// first frame is set against the median, the frames after it are spread apart, and the frames
// BENCH_FRAMES names (in-game frame numbers, a rare part's updates) are printed each.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/RecordingReplay.h"

namespace {

void Report(const std::string&, const std::string&, const LevelCallTimes& t) {
    using namespace recordingreplay;
    const double frames = t.frames;
    const double frameMs = Ms(t.frameNs) / frames;
    const double updateMs = Ms(t.updateNs) / frames;
    const double eventMs = Ms(t.eventNs) / frames;
    std::printf("  frame        %8.4f ms per frame\n", frameMs);
    std::printf("  LevelUpdate  %8.4f ms per frame (%d calls)\n", updateMs, t.updates);
    std::printf("  LevelOnEvent %8.4f ms per frame (%d events outside LevelUpdate)\n", eventMs, t.events);
    std::printf("  level share  %8.2f %% of the frame (goal: under 5 %%)\n", 100.0 * (updateMs + eventMs) / frameMs);
    // The median and the worst frame, whole and the level's part, with the frame the worst was.
    PrintSpread(t.frameTimesNs, "frame");
    PrintSpread(t.frameLevelNs, "level");
    // The first in-game frame runs the level's first update (its start: a zone's placing, the
    // first music) together with the game's own first-frame work (the physics meshes of the world
    // built, every unit's first sight); it is set against the median of the whole run, and the
    // spread of the frames after it is given apart.
    if (t.frameTimesNs.size() > 1) {
        const double median = Ms(Median(t.frameTimesNs));
        const double first = Ms(t.frameTimesNs[0]);
        std::printf("  first frame  whole %8.4f ms (%.1f x the median), level %8.4f ms\n", first,
                    median > 0.0 ? first / median : 0.0, t.frameLevelNs.empty() ? 0.0 : Ms(t.frameLevelNs[0]));
        PrintSpread(std::vector<int64_t>(t.frameTimesNs.begin() + 1, t.frameTimesNs.end()), "frame after", 1);
    }
    PrintWorstFrames(t, 6);
    // The in-game frames the run was asked about (BENCH_FRAMES="0 1401 ...": a rare part's
    // updates), each whole and the level's part against the median.
    if (const char* asked = std::getenv("BENCH_FRAMES")) {
        const double median = Ms(Median(t.frameTimesNs));
        for (char* end = nullptr;; asked = end) {
            const long frame = std::strtol(asked, &end, 10);
            if (end == asked) break;
            if (frame < 0 || static_cast<size_t>(frame) >= t.frameTimesNs.size()) continue;
            const double whole = Ms(t.frameTimesNs[static_cast<size_t>(frame)]);
            std::printf("  in-game frame %5ld: whole %8.4f ms (%.1f x the median), level %8.4f ms\n", frame, whole,
                        median > 0.0 ? whole / median : 0.0, Ms(t.frameLevelNs[static_cast<size_t>(frame)]));
        }
    }
}

}  // namespace

int main(int argc, char** argv) { return recordingreplay::Run("bench_levels", argc, argv, "Level01_arrival", Report, true); }
