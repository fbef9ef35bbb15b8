// owdyn: writes the vehicle data files (".dyn") of every kind and version from a readable
// description, and prints a file as the game's reader parses it.
//
// The token orders below are written from the format's order lines, apart from the game's reader.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Core/MemTrack.h"
#include "dynamics/DynamicDataManager.h"
#include "ScenarioRunner.h"

namespace {

// Indexed by the kind number, so the order here must match the DYN_ constants. If DYN_KIND_COUNT
// grows without a new name, the last entry is null and DynKindFromName would hand it to strcmp.
const char* const kDynKindNames[DYN_KIND_COUNT] = {"car",   "bike",  "halftrack",     "train", "tank",
                                                    "heli",  "plane", "drivableplane", "simple"};

const char* DynKindName(int kind) { return kind >= 0 && kind < DYN_KIND_COUNT ? kDynKindNames[kind] : "?"; }

// The kind of a name ("car", "bike", ...), or -1.
int DynKindFromName(const char* name) {
    // The match is exact and case-sensitive, so "Car" gives -1.
    for (int kind = 0; kind < DYN_KIND_COUNT; ++kind) {
        if (std::strcmp(name, kDynKindNames[kind]) == 0) {
            return kind;
        }
    }
    return -1;
}

// The most wheels (or parts) a record of the kind holds; 0 when it has none.
int MaxWheels(int kind) {
    // CellNames uses this as the number of wheel slots to name. It has to agree with the cell
    // layout: a car's wheels start at cell 31 and its part count is cell 109, which leaves 78
    // cells, or 13 for each of 6 wheels.
    switch (kind) {
    case DYN_CAR: return 6;
    case DYN_BIKE: return 4;
    case DYN_HALFTRACK:
    case DYN_TRAIN:
    case DYN_TANK: return 22;
    case DYN_DRIVABLEPLANE: return 4;
    default: return 0;
    }
}

// The part counterpart of MaxWheels. For drivableplane the parts fill cells 73 to 92, two of ten
// cells each, and the propeller follows at 93.
int MaxParts(int kind) {
    switch (kind) {
    case DYN_CAR:
    case DYN_TANK: return 4;
    case DYN_DRIVABLEPLANE: return 2;
    default: return 0;
    }
}

// One item of an order: "name=cell:type" with an optional version rule "@N" (from N on) or "<N"
// (before N). Types: f, f3, f5 (floats), i, s (a token), q (a quoted string), Q (quoted from
// version 1), g (a wheel-contact group of five, the middle three from version 5), d (a dropped
// float, "dN" for N of them), W:kind (wheel count and wheels), P:kind (part count and parts),
// and s?N (a string written when the model flags have bit N).
struct Item {
    std::string name;
    // -1 marks an item that goes into the file but has no cell in the record, as the "old" floats
    // do. CellNames skips such items.
    int cell = -1;
    std::string type;
    // The item is written when from <= version < before. The defaults admit versions 0 to 999, so
    // an item without a rule is in each of those.
    int from = 0;
    int before = 1000;
};

// Takes each word apart from its end: first the version rule, then the type, then the cell, and
// what is left is the name. "ridden=1:f@2" gives name "ridden", cell 1, type "f", from 2.
// "old:d2<5" gives name "old", no cell, type "d2", before 5. A word must have a colon, and the
// caller's tables see to that.
std::vector<Item> ParseOrder(const char* order) {
    std::vector<Item> items;
    std::istringstream in(order);
    std::string word;
    while (in >> word) {
        Item item;
        size_t rule = word.find_first_of("@<", word.find(':'));
        if (rule != std::string::npos) {
            const int version = std::atoi(word.c_str() + rule + 1);
            (word[rule] == '@' ? item.from : item.before) = version;
            // Cuts the rule off once its number is read, so that the type compares cleanly: "f@2"
            // would match no branch in Writer::Items.
            word.resize(rule);
        }
        const size_t colon = word.find(':');
        item.type = word.substr(colon + 1);
        std::string head = word.substr(0, colon);
        const size_t equals = head.find('=');
        if (equals != std::string::npos) {
            item.cell = std::atoi(head.c_str() + equals + 1);
            head.resize(equals);
        }
        item.name = head;
        items.push_back(item);
    }
    return items;
}

// The sequence of words is the token order in the file, while the number after "=" is the cell
// where the reader keeps the value. The two are independent: drivableplane writes speed first, yet
// it lives in cell 96. Moving a word changes the files written; changing a cell number changes
// only the names Dump prints.
const char* KindOrder(int kind) {
    switch (kind) {
    case DYN_TANK:
        // The parts need version 7. Below that, neither the part count nor any part block of the
        // description is written.
        return "speed=0:f ridden=1:f@2 length=2:f mass=3:f inertiaBox=4:f3 centreOfMass=7:f3 hullSize=10:f3 "
               "hullOffset=13:f3 trackA=16:s trackB=18:s cycleLength=20:f wheels=21:W:tank@0 parts=308:P:tank@7";
    case DYN_HALFTRACK:
        // Here steeringLock has cell 22, between the wheel count at 21 and the first wheel,
        // although its token comes after all the wheels. That is why WheelBase gives 23 for this
        // kind and not 22.
        return "speed=0:f ridden=1:f@2 length=2:f mass=3:f inertiaBox=4:f3 centreOfMass=7:f3 hullSize=10:f3 "
               "hullOffset=13:f3 trackA=16:s trackB=18:s cycleLength=20:f wheels=21:W:halftrack@0 old:d2<5 "
               "steeringLock=22:f";
    case DYN_TRAIN:
        // The several "old" items may share a name because they are never looked up; they only put
        // zeros in the file. Before version 5 the d9 and d3 together give twelve zeros in a row.
        // modelFlags must stay ahead of animA and animB, since its value decides whether those two
        // are written.
        return "speed=0:f ridden=1:f@2 old:d1<5 length=2:f mass=3:f inertiaBox=4:f3 centreOfMass=7:f3 "
               "hullSize=10:f3 hullOffset=13:f3 groundSlip=22:f@5 groundSoftness=23:f@5 old:d9<5 old:d3<5 "
               "wheels=24:W:train@0 modelFlags=16:i@6 animA=17:s?1 animB=19:s?2 animCycle=21:f";
    case DYN_DRIVABLEPLANE:
        return "speed=96:f ridden=97:f mass=0:f inertiaBox=1:f3 centreOfMass=4:f3 boxASize=7:f3 boxAOffset=10:f3 "
               "wheels=19:W:drivableplane@0 boxBSize=13:f3 boxBOffset=16:f3 propeller=93:i propellerAxis=94:i "
               "propellerNode=95:q parts=72:P:drivableplane@0";
    case DYN_CAR:
        return "speed=0:f ridden=1:f@2 steeringLock=2:f partHeight=3:f mass=4:f inertiaBox=5:f3 centreOfMass=8:f3 "
               "collisionSize=11:f3 collisionOffset=14:f3 suspension=17:f5 groundSlip=22:f softnessA=23:f spare=24:f "
               "softnessB=25:f drivingFriction=28:f@5 friction=29:f@5 length=26:f old:d1<5 wheelMass=27:f "
               "wheels=30:W:car@0 parts=109:P:car@0";
    case DYN_BIKE:
        // Each "g" group spans five cells, so wheelSetA fills 17 to 21, wheelSetB 22 to 26, and
        // the wheel count follows at 27.
        return "speed=0:f ridden=1:f@2 steeringLock=2:f spare=3:f mass=4:f inertiaBox=5:f3 centreOfMass=8:f3 "
               "collisionSize=11:f3 collisionOffset=14:f3 old:d5<5 wheelSetA=17:g wheelSetB=22:g old:d3<5 "
               "wheels=27:W:bike@0 handlebarModel=80:s handlebarPivot=82:f3 rake=81:f";
    case DYN_HELI:
        return "maxSpeed=0:f maxClimb=1:f maxBank=2:f maxPitch=3:f mainRotorAxis=4:i mainRotorNode=5:Q "
               "tailRotorAxis=6:i tailRotorNode=7:Q";
    case DYN_PLANE:
        return "maxSpeed=0:f maxClimb=1:f maxClimbAttitude=2:f maxBank=3:f propeller=4:i@4 propellerAxis=5:i@4 "
               "propellerNode=6:q@4";
    case DYN_SIMPLE:
        return "mass=0:f friction=1:f@5 inertiaBox=2:f3 centreOfMass=5:f3 maxTilt=8:f shape=9:i sphereRadius=10:f "
               "sphereOffset=11:f3 boxSize=14:f3 boxOffset=17:f3 effects=20:i@3";
    default:
        return "";
    }
}

// Takes the text after "W:" in a kind's order. Cells are relative to the wheel's own first cell.
// The last order serves tank, halftrack, car and bike; train drops a float where the others have
// tuning, and drivableplane has no cell 1.
const char* WheelOrder(const std::string& kind) {
    if (kind == "train") {
        return "flags=0:i radius=1:f old:d1<5 tuningInt=3:i position=4:f3 sphereRadius=7:f sphereOffset=8:f3 model=11:s";
    }
    if (kind == "drivableplane") {
        return "flags=0:i radius=2:f tuningInt=3:i position=4:f3 sphereRadius=7:f sphereOffset=8:f3 model=11:s";
    }
    return "flags=0:i radius=1:f tuning=2:f tuningInt=3:i position=4:f3 sphereRadius=7:f sphereOffset=8:f3 model=11:s";
}

// Like WheelOrder, with cells relative to the part. A car's part has three angles, the others an
// opening range about an axis, so their model cells and their sizes differ.
const char* PartOrder(const std::string& kind) {
    if (kind == "car") {
        return "position=0:f3 angles=3:f3 model=6:s";
    }
    return "position=0:f3 openAngle=3:f closedAngle=4:f axis=5:f3 model=8:s";
}

// The absolute cell of wheel 0, which is one past the wheel count for each kind but the halftrack.
// Keep it in step with the "wheels=" cell in KindOrder.
int WheelBase(int kind) {
    switch (kind) {
    case DYN_TANK: return 22;
    case DYN_HALFTRACK: return 23;
    case DYN_TRAIN: return 25;
    case DYN_DRIVABLEPLANE: return 20;
    case DYN_CAR: return 31;
    case DYN_BIKE: return 28;
    default: return -1;
    }
}

// The absolute cell of part 0, one past the cell given by "parts=" in KindOrder.
int PartBase(int kind) {
    switch (kind) {
    case DYN_TANK: return 309;
    case DYN_DRIVABLEPLANE: return 73;
    case DYN_CAR: return 110;
    default: return -1;
    }
}

using Fields = std::map<std::string, std::vector<std::string>>;

// The parsed source of one file. Values stay as text, so that a token reaches the output the way
// it was typed unless PlainNumber has to expand it.
struct Description {
    int kind = -1;
    int version = 0;
    Fields fields;
    // In the order of the blocks in the description, which is also the order they are written in.
    std::vector<Fields> wheels;
    std::vector<Fields> parts;
};

bool ReadDescription(const char* path, Description& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "owdyn: cannot read %s\n", path);
        return false;
    }
    std::string line;
    // Where the next field line is stored: the record itself, or the wheel or part block that is
    // open. A field given twice in the same place keeps its last value.
    Fields* target = &out.fields;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const size_t hash = line.find('#');
        // A line with a quote anywhere is left whole, because the "#" may belong to the quoted
        // name. A comment therefore can't follow a quoted value on its line.
        if (hash != std::string::npos && line.find('"') == std::string::npos) {
            line.resize(hash);
        }
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) {
            continue;
        }
        std::vector<std::string> values;
        std::string rest;
        std::getline(words, rest);
        // From the first quote to the end of the line is one value, quotes and inner spaces
        // included.
        const size_t quote = rest.find('"');
        if (quote != std::string::npos) {
            values.push_back(rest.substr(quote));  // a quoted value is written as it stands
        } else {
            std::istringstream items(rest);
            std::string value;
            while (items >> value) {
                values.push_back(value);
            }
        }
        if (key == "kind") {
            out.kind = values.empty() ? -1 : DynKindFromName(values[0].c_str());
            if (out.kind < 0) {
                std::fprintf(stderr, "owdyn: %s:%d: unknown kind\n", path, lineNumber);
                return false;
            }
        } else if (key == "version") {
            // Without a version line, or with text that isn't a number, the version is 0.
            out.version = values.empty() ? 0 : std::atoi(values[0].c_str());
        } else if (key == "wheel") {
            out.wheels.emplace_back();
            // The pointer must be taken again after each emplace_back, since the vector may move
            // its elements when it grows. A "wheel" line also closes an open block by itself, so
            // "end" matters only before further fields of the record.
            target = &out.wheels.back();
        } else if (key == "part") {
            out.parts.emplace_back();
            target = &out.parts.back();
        } else if (key == "end") {
            target = &out.fields;
        } else {
            (*target)[key] = values;
        }
    }
    // Checked at the end because the kind line may stand anywhere in the description.
    if (out.kind < 0) {
        std::fprintf(stderr, "owdyn: %s: no kind line\n", path);
        return false;
    }
    return true;
}

// The game reads numbers without an exponent: a float written "1e35" in the description goes
// into the file in plain digits, so that the file holds the value the description meant and the
// game's checks judge that value. Anything else is written as it stands.
std::string PlainNumber(const std::string& token) {
    if (token.find_first_of("eE") == std::string::npos) {
        return token;
    }
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // Falls back to the original text when the token isn't wholly a number, such as "1e5x", or is
    // too large for a double, such as "1e400", where strtod gives infinity.
    if (end == token.c_str() || *end != '\0' || !std::isfinite(value)) {
        return token;
    }
    // Nine significant digits below 1; the game's reader counts at most 37 fraction digits.
    const double magnitude = std::fabs(value);
    // A number below 1 needs more decimals the smaller it is. For 1.5e-3 the logarithm floors to
    // -3, so 12 decimals are printed, "0.001500000000", and the trimming below leaves "0.0015".
    int decimals = 0;
    if (magnitude > 0.0 && magnitude < 1.0) {
        decimals = std::min(37, 9 - static_cast<int>(std::floor(std::log10(magnitude))));
    }
    // Room for the longest result: the largest double has 309 digits before the point and is
    // printed with no decimals.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string plain = text;
    // Zeros are trimmed only behind a decimal point; otherwise "1000" would shrink to "1". A value
    // too small for 37 decimals prints as all zeros, trims to "0." and ends as "0".
    if (plain.find('.') != std::string::npos) {
        plain.erase(plain.find_last_not_of('0') + 1);
        if (plain.back() == '.') {
            plain.pop_back();
        }
    }
    return plain;
}

// Collects the tokens of one file in memory, each followed by a space. The version is fixed at
// construction, and each item's rule is judged against it.
class Writer {
public:
    explicit Writer(int version) : m_version(version) {}
    void Token(const std::string& token) { m_text << token << ' '; }
    // Writes exactly count tokens whatever the description holds: missing values become the filler
    // and surplus ones are dropped. The format has no field names, so one token too few would
    // shift everything after it. With a count of 3, "1 2" is written as "1 2 0". Only values
    // marked as numbers go through PlainNumber.
    void Values(const Fields& fields, const std::string& name, size_t count, const char* empty, bool number = false) {
        const auto found = fields.find(name);
        for (size_t i = 0; i < count; ++i) {
            if (found != fields.end() && i < found->second.size()) {
                Token(number ? PlainNumber(found->second[i]) : found->second[i]);
            } else {
                Token(empty);
            }
        }
    }
    // Walks the order once and writes what the version has. For a wheel or part list it calls
    // itself with the block's own order and fields; those orders hold no lists, so it goes one
    // level deep.
    void Items(const std::vector<Item>& items, const Fields& fields, const Description& d) {
        // Both bits are set to begin with, so that versions before 6, which have no modelFlags
        // token, still write both animation strings of a train.
        int modelFlags = 3;
        for (const Item& item : items) {
            if (m_version < item.from || m_version >= item.before) {
                continue;
            }
            const std::string& t = item.type;
            if (t == "f" || t == "i") {
                Values(fields, item.name, 1, "0", t == "f");
                if (item.name == "modelFlags") {
                    const auto found = fields.find("modelFlags");
                    // The flags follow the token just written: a missing modelFlags wrote 0, so it
                    // also counts as 0 here and both strings are left out.
                    modelFlags = found != fields.end() && !found->second.empty() ? std::atoi(found->second[0].c_str()) : 0;
                }
            } else if (t == "f3" || t == "f5") {
                Values(fields, item.name, t == "f3" ? 3 : 5, "0", true);
            } else if (t == "s" || t == "q") {
                // An empty string still needs a token to hold its place: a pair of quotes for the
                // quoted type, a dash for the plain one.
                Values(fields, item.name, 1, t == "q" ? "\"\"" : "-");
            } else if (t == "Q") {
                Values(fields, item.name, 1, m_version != 0 ? "\"\"" : "-");
            } else if (t.rfind("s?", 0) == 0) {
                // With its bit clear the string leaves no trace in the file, not even a dash.
                if ((modelFlags & std::atoi(t.c_str() + 2)) != 0) {
                    Values(fields, item.name, 1, "-");
                }
            } else if (t == "g") {
                const auto found = fields.find(item.name);
                std::vector<std::string> v = found != fields.end() ? found->second : std::vector<std::string>{};
                // Pads a short group to five values and cuts a longer one, so the fixed indexes
                // below are valid. From "1 2 3 4 5", version 4 writes "1 5" and version 5 writes
                // all five.
                v.resize(5, "0");
                Token(PlainNumber(v[0]));
                if (m_version >= 5) {
                    Token(PlainNumber(v[1]));
                    Token(PlainNumber(v[2]));
                    Token(PlainNumber(v[3]));
                }
                Token(PlainNumber(v[4]));
            } else if (t[0] == 'd') {
                // A bare "d" stands for one float, "d9" for nine. The description has no say in
                // their value.
                const int count = t.size() > 1 ? std::atoi(t.c_str() + 1) : 1;
                for (int i = 0; i < count; ++i) {
                    Token("0");
                }
            } else if (t.rfind("W:", 0) == 0) {
                // The count is taken from the blocks themselves, so it can't disagree with the
                // number of wheels that follow.
                Token(std::to_string(d.wheels.size()));
                const std::vector<Item> wheel = ParseOrder(WheelOrder(t.substr(2)));
                for (const Fields& w : d.wheels) {
                    Items(wheel, w, d);
                }
            } else if (t.rfind("P:", 0) == 0) {
                Token(std::to_string(d.parts.size()));
                const std::vector<Item> part = ParseOrder(PartOrder(t.substr(2)));
                for (const Fields& p : d.parts) {
                    Items(part, p, d);
                }
            }
        }
    }
    std::string Text() const { return m_text.str(); }

private:
    int m_version;
    std::ostringstream m_text;
};

// The description is read in full before the output is opened, so a refused one leaves an existing
// output file untouched.
int Build(const char* source, const char* output) {
    Description d;
    if (!ReadDescription(source, d)) {
        return 1;
    }
    Writer writer(d.version);
    // The header is the version, then the kind number, the same order in which Dump scans it.
    writer.Token(std::to_string(d.version));
    writer.Token(std::to_string(d.kind));
    writer.Items(ParseOrder(KindOrder(d.kind)), d.fields, d);
    std::ofstream out(output, std::ios::binary);
    out << writer.Text() << '\n';
    // Also catches an output that couldn't be opened, because writing to such a stream leaves it
    // failed.
    if (!out) {
        std::fprintf(stderr, "owdyn: cannot write %s\n", output);
        return 1;
    }
    return 0;
}

// The meaning of each cell, from the same order tables.
std::map<int, std::string> CellNames(int kind) {
    std::map<int, std::string> names;
    // Names the cells of one order, shifted by base. Version rules are ignored, since a cell keeps
    // its meaning in every version. A string gets a name only on its first cell.
    auto add = [&names](const std::vector<Item>& items, int base, const std::string& prefix) {
        for (const Item& item : items) {
            if (item.cell < 0) {
                continue;
            }
            const int width = item.type == "f3" ? 3 : item.type == "f5" || item.type == "g" ? 5 : 1;
            for (int i = 0; i < width; ++i) {
                names[base + item.cell + i] = prefix + item.name + (width > 1 ? "[" + std::to_string(i) + "]" : "");
            }
        }
    };
    const std::vector<Item> items = ParseOrder(KindOrder(kind));
    add(items, 0, "");
    for (const Item& item : items) {
        if (item.type.rfind("W:", 0) == 0) {
            // Replaces the plain "wheels" that the pass above gave this cell.
            names[item.cell] = "wheel count";
            const std::vector<Item> wheel = ParseOrder(WheelOrder(item.type.substr(2)));
            // Names every slot the record has room for, not just the wheels a file fills, because
            // this function knows only the kind.
            for (int w = 0; w < MaxWheels(kind); ++w) {
                // For wheel 2 of a car, at 13 cells a wheel, the base is 31 + 26 = 57, so its
                // position, cells 4 to 6 of the wheel, is named at 61 to 63.
                add(wheel, WheelBase(kind) + kDynWheelCells * w, "wheel" + std::to_string(w) + ".");
            }
        } else if (item.type.rfind("P:", 0) == 0) {
            names[item.cell] = "part count";
            const std::vector<Item> part = ParseOrder(PartOrder(item.type.substr(2)));
            // A car's part has its own order, and so its own stride.
            const int cells = kind == DYN_CAR ? kDynCarPartCells : kDynPartCells;
            for (int p = 0; p < MaxParts(kind); ++p) {
                add(part, PartBase(kind) + cells * p, "part" + std::to_string(p) + ".");
            }
        }
    }
    return names;
}

// The file is parsed as the kind given on the command line. The kind number in its header is only
// printed beside it, so that a mismatch can be seen.
int Dump(const char* path, int kind) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "owdyn: cannot read %s\n", path);
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    // Both stay 0 when the file doesn't begin with numbers; the dump still goes on to the reader
    // for its verdict.
    int version = 0, number = 0;
    std::sscanf(bytes.c_str(), "%d %d", &version, &number);
    std::printf("file %s\nkind %s (read as), kind number in file %d, version %d\n", path, DynKindName(kind), number,
                version);
    // Filled during the parse and printed after the cells, also for a refused record, where the
    // reports are the only detail shown.
    std::vector<std::string> reports;
    MEM_OWNER("owdyn", "Dump");
    // A null record means refusal; it decides the cell listing, the verdict line and the exit
    // status.
    const std::unique_ptr<CDynDataRecord> record = CDynamicDataManager::ParseText(kind, bytes.c_str(), path, &reports);
    const std::map<int, std::string> names = CellNames(kind);
    if (record != nullptr) {
        for (int cell = 0; cell < record->CellCount(); ++cell) {
            const auto name = names.find(cell);
            // A cell that no order names is still printed, with its name left blank.
            const char* meaning = name != names.end() ? name->second.c_str() : "";
            // The cell's type picks the accessor that matches it. Types not listed print nothing,
            // so the cell numbers in the output may have gaps.
            switch (record->Type(cell)) {
            case CDynDataRecord::CELL_FLOAT: std::printf("%4d  %-24s float  %g\n", cell, meaning, static_cast<double>(record->F(cell))); break;
            case CDynDataRecord::CELL_INT: std::printf("%4d  %-24s int    %d\n", cell, meaning, record->I(cell)); break;
            case CDynDataRecord::CELL_STRING: std::printf("%4d  %-24s string \"%s\"\n", cell, meaning, record->S(cell)); break;
            case CDynDataRecord::CELL_SLOT: std::printf("%4d  %-24s slot\n", cell, meaning); break;
            default: break;
            }
        }
    }
    for (const std::string& report : reports) {
        std::printf("report: %s\n", report.c_str());
    }
    std::printf("verdict: %s\n", record != nullptr ? "accepted" : "refused");
    return record != nullptr ? 0 : 1;
}

// The stream is a parameter so that requested help goes to stdout and a usage error to stderr,
// apart from any output being piped.
void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: owdyn build SRC -o OUT\n"
        "       owdyn dump FILE --kind KIND\n"
        "       owdyn run SCENARIO [--data DIR]\n"
        "\n"
        "build  writes a \".dyn\" file from a description: a 'kind' line (car, bike, halftrack, train,\n"
        "       tank, heli, plane, drivableplane, simple), a 'version' line, one 'field value...' line per\n"
        "       field, and 'wheel' ... 'end' and 'part' ... 'end' blocks. Tokens go in the kind's order for\n"
        "       that version; what the version lacks is left out; a missing field writes 0.\n"
        "dump   prints the header and every cell as the game's reader parses the file, its reports and\n"
        "       whether the record is accepted.\n"
        "run    steps a scenario headless on flat ground: 'frame MS', 'print MS', 'run MS', 'ground Y',\n"
        "       'object NAME DYN X Y Z [AX AY AZ]' (DYN.dyn from --data, default .), and timed commands\n"
        "       'at MS push NAME FX FY FZ [OX OY OZ]', 'at MS freeze NAME', 'at MS unfreeze NAME'; prints\n"
        "       position, tilt, speed, sleep, flags and the step's contacts per object.\n"
        "       'car NAME DYN X Y Z YAW' makes a car; its timed commands: throttle T, steer S, ride 0|1,\n"
        "       open X Y Z (nearest part), close INDEX, place X Y Z AX AY AZ, wreck, save (a\n"
        "       save-and-restore round trip). A car's line prints position, rotation,\n"
        "       speed, wheel spin, steering position, flags and the time since it was grounded.\n"
        "       'bike NAME DYN X Y Z YAW' makes a motorbike; its timed commands: throttle T, steer S KEEP,\n"
        "       ride 0|1, rider 0|1, wheelie 0|1, swerve SIDE, low 0|1,\n"
        "       kick SIDE (0 stops), sweep MASK, place X Y Z AX AY AZ, wreck, save. A bike's line prints\n"
        "       position, rotation, speed, body speed, wheel spin, steering, lean, the flags by name and\n"
        "       the time since it was grounded.\n"
        "       'world LEVEL ZONE' (first) steps the scenario in a level's world read from the data\n"
        "       folder above --data, instead of the flat ground; placed objects go under the zone root.\n"
        "       'watch INSTANCE' (after it) prints every blow the world instance's damage handler is\n"
        "       told: the time, the impact, who struck it, its health left and whether it broke.\n"
        "       Every number of a line is checked: it must be there where the line needs it, finite and\n"
        "       within the line's range (a frame of 1 to 1000 ms, a run of at most an hour, places and\n"
        "       sizes within 1000000, command values within 10000000); the first that is not refuses\n"
        "       the file with its line number (exit 1) and nothing runs.\n"
        "       'soldier NAME X Y Z' stands a soldier there, ready to become a rag-doll; its timed\n"
        "       commands: takefree VX VY VZ (a free rag-doll), take VX VY VZ (evicting the least recently\n"
        "       used), force / headforce FX FY FZ, handback 0|1 (with the pose), release. Its\n"
        "       line prints body 0's position, the heading, on-ground, at-rest, root-axis-down, the flags\n"
        "       and the contacts.\n"
        "\n"
        "Exit status: 0 on success, 1 on a failure or a refused record, 2 on bad usage.\n",
        to);
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments are matched by position, and argc is tested first so that no missing argument is
    // touched. A command with too few arguments or a misplaced option falls through to the usage
    // text and status 2.
    if (argc >= 5 && std::strcmp(argv[1], "build") == 0 && std::strcmp(argv[3], "-o") == 0) {
        return Build(argv[2], argv[4]);
    }
    if (argc >= 5 && std::strcmp(argv[1], "dump") == 0 && std::strcmp(argv[3], "--kind") == 0) {
        const int kind = DynKindFromName(argv[4]);
        if (kind < 0) {
            std::fprintf(stderr, "owdyn: unknown kind '%s'\n\n", argv[4]);
            PrintUsage(stderr);
            return 2;
        }
        return Dump(argv[2], kind);
    }
    if (argc >= 3 && std::strcmp(argv[1], "run") == 0) {
        const char* data = ".";
        // The current folder is kept unless "--data" and a folder directly follow the scenario.
        if (argc >= 5 && std::strcmp(argv[3], "--data") == 0) {
            data = argv[4];
        }
        return RunScenario(argv[2], data);
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    PrintUsage(stderr);
    return 2;
}
