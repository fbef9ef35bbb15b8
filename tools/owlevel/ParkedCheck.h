// The parked entries of a level's least world held against its play: an entry the layout leaves
// in the store area must be neither one the level's kept recordings show a script row acting on
// nor one the layout names as shown to the player, unless the allow-list names it with a reason. An
// entry the level switches off before any other row names it, and that no row switches on again
// nor the AI moves, stays out of play: the rows that name it (a waypoint, a route) are listed apart.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace parkedcheck {

struct Result {
    size_t parked = 0;
    std::vector<std::string> failures;  // "unit 258 shown", "object 110: acted on in LevelA.events"
    std::vector<std::string> allowed;   // "unit 258 (REASON)"
    // Named by the logs' rows only while switched off: out of play, so no failure.
    std::vector<std::string> keptOff;   // "unit 199 (switched off before ..., in Level13.events)"
    std::vector<std::string> errors;    // unreadable files, malformed lines
};

// parkedFile: owlevel world's NAME.parked.txt; logsDir: the kept recordings (NAME.input with its
// "# stage NAME.dll" line beside NAME.events), "" for none; allowFile: lines "LEVEL KIND ID
// REASON...", "" for none.
Result CheckParked(const std::string& level, const std::string& parkedFile, const std::string& logsDir,
                   const std::string& allowFile);

}  // namespace parkedcheck
