// "Switches.txt" from a readable list, for owenv switches build, and the list printed back from
// the kinds the game read, for owenv switches dump. One kind a line:
//   switchkind NAME OFFMODEL ONMODEL [move X Y Z] [turn X Y Z] [seconds S]
// The file holds one kind a line, its ten columns separated by commas: the kind name, the off and
// on model names ("NONE" for none), the position offset, the rotation offset in degrees and the
// time of the movement in seconds.
#pragma once

#include "tools/owenv/EnvRecords.h"
#include "world/SwitchStats.h"

#include <sstream>
#include <string>
#include <vector>

namespace switchkindstext {

inline const envrecords::KindSpec& KindSpec() {
    static const envrecords::KindSpec spec = {
        "switchkind",
        {{"name", "n", ""}, {"off", "n", ""}, {"on", "n", ""}},
        {{"move", "fff", "0 0 0"}, {"turn", "fff", "0 0 0"}, {"seconds", "f", "1"}}};
    return spec;
}

// The model names' room in the game's rows, less the terminating zero.
constexpr size_t kOffModelLength = 34;
constexpr size_t kOnModelLength = 44;

// Reads the list; false with ERROR naming the line when it cannot be read or a name cannot stand
// in the file (a comma or an apostrophe ends a column; a model name longer than its room).
inline bool Parse(const std::string& text, std::vector<envrecords::Record>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        auto next = [&words](std::string& token) { return static_cast<bool>(words >> token); };
        std::string first;
        if (!next(first)) continue;
        envrecords::Record r;
        if (first != "switchkind") {
            error = "unknown item \"" + first + "\"";
        } else if (envrecords::ReadRecord(KindSpec(), next, r, error)) {
            for (const char* key : {"name", "off", "on"}) {
                if (r.One(key).find_first_of(",'") != std::string::npos)
                    error = std::string(key) + " \"" + r.One(key) + "\" holds a comma or an apostrophe";
            }
            if (r.One("off").size() > kOffModelLength) error = "off model \"" + r.One("off") + "\" is longer than 34";
            if (r.One("on").size() > kOnModelLength) error = "on model \"" + r.One("on") + "\" is longer than 44";
            if (error.empty()) {
                out.push_back(r);
                continue;
            }
        }
        error = "line " + std::to_string(number) + ": " + error;
        return false;
    }
    return true;
}

inline std::string Write(const std::vector<envrecords::Record>& kinds) {
    std::string out;
    for (const envrecords::Record& r : kinds) {
        out += r.One("name") + "," + r.One("off") + "," + r.One("on");
        for (const char* key : {"move", "turn", "seconds"})
            for (const std::string& v : r.Get(key)) out += "," + v;
        out += "\n";
    }
    return out;
}

// A kind as the game read it, in the list's form (the duration back in seconds).
inline envrecords::Record FromStats(const SwitchStats& kind) {
    envrecords::Record r;
    r.spec = &KindSpec();
    r.Set("name", {kind.kindName});
    r.Set("off", {kind.offModel});
    r.Set("on", {kind.onModel});
    const FVEC3& m = kind.positionOffset;
    const FVEC3& t = kind.rotationOffset;
    using envrecords::FloatText;
    r.Set("move", {FloatText(m.x), FloatText(m.y), FloatText(m.z)});
    r.Set("turn", {FloatText(t.x), FloatText(t.y), FloatText(t.z)});
    r.Set("seconds", {FloatText(static_cast<float>(kind.duration / 1000.0))});
    return r;
}

}  // namespace switchkindstext
