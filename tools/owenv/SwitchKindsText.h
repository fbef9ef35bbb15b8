// "Switches.txt" from a readable list, for owenv switches build, and the list printed back from
// the kinds the game read, for owenv switches dump. One kind a line:
//   switchkind NAME OFFMODEL ONMODEL [move X Y Z] [turn X Y Z] [seconds S]
// The file holds one kind a line, its ten columns separated by commas: the kind name, the off and
// on model names ("NONE" for none), the position offset, the rotation offset in degrees and the
// time of the movement in seconds.
#pragma once

#include "tools/owenv/EnvRecords.h"
#include "world/SwitchStats.h"

#include <string>
#include <vector>

namespace switchkindstext {

inline const std::vector<envrecords::KindSpec>& Kinds() {
    static const std::vector<envrecords::KindSpec> kinds = {
        {"switchkind",
         {{"name", "n", ""}, {"off", "n", ""}, {"on", "n", ""}},
         {{"move", "fff", "0 0 0"}, {"turn", "fff", "0 0 0"}, {"seconds", "f", "1"}}}};
    return kinds;
}
inline const envrecords::KindSpec& KindSpec() { return Kinds().front(); }

// The model names' room in the game's rows, less the terminating zero.
constexpr size_t kOffModelLength = 34;
constexpr size_t kOnModelLength = 44;

// Reads the list; false with ERROR naming the line when it cannot be read or a name cannot stand
// in the file (a comma or an apostrophe ends a column; a model name longer than its room).
inline bool Parse(const std::string& text, std::vector<envrecords::Record>& out, std::string& error) {
    auto check = [](const envrecords::Record& r, const std::vector<envrecords::Record>&) -> std::string {
        for (const char* key : {"name", "off", "on"}) {
            if (r.One(key).find_first_of(",'") != std::string::npos)
                return std::string(key) + " \"" + r.One(key) + "\" holds a comma or an apostrophe";
        }
        if (r.One("off").size() > kOffModelLength) return "off model \"" + r.One("off") + "\" is longer than 34";
        if (r.One("on").size() > kOnModelLength) return "on model \"" + r.One("on") + "\" is longer than 44";
        return std::string();
    };
    return envrecords::ParseList(text, Kinds(), check, out, error);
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
