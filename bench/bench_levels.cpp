// bench_levels [NAME]: a level's recorded play-through (tests/replay/NAME.input, default
// Level01_arrival) replayed in-process by the game's own loop on the null devices at the fixed
// 33 ms step, started at the stage its "# stage" line names. Prints milliseconds per in-game frame
// for the whole frame and for the level's code (LevelUpdate and LevelOnEvent with the rows they
// call), measured in the same run, and the level's share of the frame. One play-through a run:
// the game starts once per process. Levels with a timed copy (Level10, Level14, Level16, Level17)
// run from it and print, when they unload (before the frame's lines), the median and worst level
// update of each part they time: Level14's scroller with its riders' tests and its carriage
// re-seating, Level16's zone streaming, Level17's crowd stages, Level10's camp population.
#include <cstdio>
#include <string>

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
    PrintWorstFrames(t, 6);
}

}  // namespace

int main(int argc, char** argv) { return recordingreplay::Run("bench_levels", argc, argv, "Level01_arrival", Report, true); }
