// owstats' reading of a data folder's statistics tables through the game's own loaders, the dump
// of every record as the game holds it, and the authors' checks.
#pragma once

#include <string>
#include <vector>

namespace statsdump {

struct LoadResult {
    std::vector<std::string> counts;   // "<file> <records>" per table read, in loading order
    std::vector<std::string> reports;  // every report the loaders made
    std::string failedTable;           // the file whose loader failed; empty when none did
};

// Runs the loaders over the folder's tables in the game's order (the switch kinds through their
// own reader), as the shell's table loop does: a missing file is skipped, a failing loader ends
// the load. File names are found without regard to case.
LoadResult LoadFolder(const std::string& folder);

// Every record of the loaded tables (or of the one named), field by field, links by name.
std::string Dump(const std::string& onlyTable);

// The authors' warnings over the loaded tables: an experience level of a human or animal that
// "ExMods.txt" gives no row (its modified values would all be 0), and a model name for which
// the folder holds no model file.
std::vector<std::string> Warnings(const std::string& folder);

}  // namespace statsdump
