// bench_timedemo [NAME]: the timedemo. A recorded play-through (tests/replay/NAME.input, default
// demo_keyboard, the demo level under keyboard and mouse) replayed in-process by the game's own loop on
// the null devices at the fixed 33 ms step. Prints milliseconds per in-game frame for the whole
// frame and for the player and script share, measured in the same run: the local players with
// their unit control and context actions, the key map, the player cameras with their constraint,
// the weapon sight, and the level's LevelUpdate and LevelOnEvent with the rows they call. Goal:
// that share stays below 10 % of the frame.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/RecordingReplay.h"

namespace {

void Report(const std::string&, const std::string&, const LevelCallTimes& t) {
    using namespace recordingreplay;
    const double frames = t.frames;
    const double frameMs = Ms(t.frameNs) / frames;
    const double playerMs = Ms(t.playerNs) / frames;
    const double levelMs = Ms(t.updateNs + t.eventNs) / frames;
    std::printf("  frame          %8.4f ms per frame\n", frameMs);
    std::printf("  player         %8.4f ms per frame (local players, key map, player cameras, sight)\n", playerMs);
    std::printf("  level script   %8.4f ms per frame (LevelUpdate, LevelOnEvent and their rows)\n", levelMs);
    std::printf("  player+script  %8.2f %% of the frame (goal: below 10 %%)\n", 100.0 * (playerMs + levelMs) / frameMs);
    std::vector<int64_t> share(t.framePlayerNs.size());
    for (size_t i = 0; i < share.size() && i < t.frameLevelNs.size(); ++i) share[i] = t.framePlayerNs[i] + t.frameLevelNs[i];
    PrintSpread(t.frameTimesNs, "frame");
    PrintSpread(share, "player+script");
}

}  // namespace

int main(int argc, char** argv) { return recordingreplay::Run("bench_timedemo", argc, argv, "demo_keyboard", Report); }
