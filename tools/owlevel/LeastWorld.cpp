#include "tools/owlevel/LeastWorld.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>

namespace leastworld {

using levelneeds::Need;
using levelneeds::NeedKind;

namespace {

bool ReadFloat(const std::string& word, float* out) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value) || std::fabs(value) > 1.0e6f) return false;
    *out = value;
    return true;
}

bool ReadInt(const std::string& word, int64_t least, int64_t most, int64_t* out) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end != '\0' || errno != 0 || value < least || value > most) return false;
    *out = value;
    return true;
}

// The kinds a layout line may place: objects of the world, and the markers and volumes.
bool PlaceableKind(const std::string& word, NeedKind* kind) {
    static const std::pair<const char*, NeedKind> kKinds[] = {
        {"unit", NeedKind::UNIT},     {"item", NeedKind::ITEM},         {"vehicle", NeedKind::VEHICLE},
        {"object", NeedKind::OBJECT}, {"door", NeedKind::DOOR},         {"ladder", NeedKind::LADDER},
        {"seat", NeedKind::SEAT},     {"clock", NeedKind::CLOCK},       {"waypoint", NeedKind::WAYPOINT},
        {"spawn", NeedKind::SPAWN},   {"region", NeedKind::REGION},     {"light", NeedKind::LIGHT},
        {"camera", NeedKind::CAMERA}, {"envsound", NeedKind::ENVSOUND},
    };
    for (const auto& entry : kKinds) {
        if (word == entry.first) {
            *kind = entry.second;
            return true;
        }
    }
    return false;
}

bool IsObject(NeedKind kind) {
    return kind == NeedKind::UNIT || kind == NeedKind::ITEM || kind == NeedKind::VEHICLE || kind == NeedKind::OBJECT ||
           kind == NeedKind::DOOR || kind == NeedKind::LADDER || kind == NeedKind::CLOCK;
}

// Waypoints, spawn points and seats share the waypoint section: a spawn point and a seat are
// waypoints (a seat's waypoint gives where and which way its sitter sits).
bool IsWaypoint(NeedKind kind) {
    return kind == NeedKind::WAYPOINT || kind == NeedKind::SPAWN || kind == NeedKind::SEAT;
}

// What a layout line's id is numbered among: objects, waypoints, regions or lights.
int NumberingOf(NeedKind kind) {
    if (IsObject(kind)) return 0;
    if (IsWaypoint(kind)) return 1;
    if (kind == NeedKind::REGION) return 2;
    return kind == NeedKind::LIGHT ? 3 : 4;
}

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string Vec(const float* v) { return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]); }

struct ObjectStyle {
    const char* model;
    const char* stat;
    int statType;
    const char* statValues;  // "" for none
};

// The demo kit's vehicle of a needs list's vehicle kind (a lorry for a kind it lacks).
ObjectStyle VehicleStyleOf(const std::string& kind) {
    static const struct {
        const char* kind;
        const char* row;
    } kRows[] = {{"car", "DemoCar"},         {"truck", "DemoTruck"}, {"trolley", "DemoTrolley"},
                 {"bike", "DemoBike"},       {"motorbike", "DemoBike"}, {"sidecar", "DemoSidecar"},
                 {"tank", "DemoTank"},       {"halftrack", "DemoHalfTrack"}, {"train", "DemoTrain"},
                 {"plane", "DemoPlane"},     {"heli", "PatrolHeli"}};
    for (const auto& row : kRows) {
        if (kind == row.kind) return {row.row, row.row, 2, ""};
    }
    return {"DemoTruck", "DemoTruck", 2, ""};
}

// The demo kit's model and statistics row for each kind of object (a unit by its role).
ObjectStyle StyleOf(const Need& need) {
    switch (need.kind) {
    case NeedKind::UNIT:
        if (need.name == "player") return {"Figure", "Agent", 1, "4 4 0 0 0 0 0 0"};
        if (need.name == "dog") return {"Dog", "GuardDog", 23, "2 3 3 1 -1 2 0 0"};
        if (need.name == "civilian") return {"Figure", "Civilian", 1, "2 3 0 0 0 0 0 0"};
        return {"Figure", "Guard", 1, "2 3 0 0 0 0 0 0"};
    case NeedKind::VEHICLE: return VehicleStyleOf(need.name);
    case NeedKind::ITEM: return {"Item", "Food", 30, ""};
    case NeedKind::DOOR: return {"Door", "DoorB", 15, ""};
    case NeedKind::LADDER: return {"Ladder", "Crate", 4, ""};
    case NeedKind::SEAT: return {"Crate", "Crate", 4, ""};
    case NeedKind::CLOCK: return {"Clock", "Clock", 4, ""};
    default: return {"Crate", "Crate", 4, ""};
    }
}

// The demo figure's motion an animation file of this name is made from: walks walk, sitters sit,
// a surrender surrenders, the rest stand (the figure's idle, which ends, so "finished" comes).
const char* MotionFor(const std::string& file) {
    std::string name;
    for (char c : file) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name.find("sleep") != std::string::npos) return "Sleep";
    if (name.find("walk") != std::string::npos || name.find("patrol") != std::string::npos) return "Walk";
    if (name.find("sat_") != std::string::npos || name.find("sit") != std::string::npos) return "SitDown";
    if (name.find("surrender") != std::string::npos) return "Surrender";
    if (name.find("fall_from") != std::string::npos) return "Death";
    if (name.find("talk") != std::string::npos || name.find("barter") != std::string::npos) return "Wave";
    return "Idle";
}

// owevo's description of a box 60 across whose parts are child nodes by name, each a small panel
// in front of it; one rest key for each node.
std::string PartsModel(const std::string& model, const std::vector<std::string>& parts) {
    std::ostringstream text;
    text << "# " << model << ", written by owlevel world: a box with the level's named parts.\n";
    text << "node " << model << " \"" << model << "\"\ntype 4\ngeometry 3\nindex 0\ntexture Wood\n";
    for (size_t i = 0; i <= parts.size(); ++i) text << "key 0 0 " << i << " 1 1 1 0 0 0 1\n";
    text << "vertex -30 0 -30 0 1\nvertex 30 0 -30 1 1\nvertex 30 60 -30 1 0\nvertex -30 60 -30 0 0\n"
            "vertex -30 0 30 0 1\nvertex 30 0 30 1 1\nvertex 30 60 30 1 0\nvertex -30 60 30 0 0\n"
            "face 4 5 6 1\nface 4 6 7 1\nface 0 2 1 1\nface 0 3 2 1\nface 0 1 5 1\nface 0 5 4 1\n"
            "face 3 7 6 1\nface 3 6 2 1\nface 0 4 7 1\nface 0 7 3 1\nface 1 2 6 1\nface 1 6 5 1\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        text << "node \"" << parts[i] << "\"\ntype 4\ngeometry 3\nindex " << i + 1 << "\nparent \"" << model
             << "\"\ntexture Metal\nvertex -10 30 31 0 1\nvertex 10 30 31 1 1\nvertex 10 50 31 1 0\n"
             << "vertex -10 50 31 0 0\nface 0 1 2 2\nface 0 2 3 2\nface 0 2 1 2\nface 0 3 2 2\n";
    }
    return text.str();
}

// A unit's side by its role: the player on side 0; soldiers and dogs on side 1, the side every
// level leaves hostile to the player's (the alarm turns side 1 on him, the split view watches
// side 1); civilians and prisoners on side 2, which the level starts make friendly to both.
int DefaultSide(const Need& need) {
    if (need.kind != NeedKind::UNIT) return 0;
    if (need.name == "player") return 0;
    if (need.name == "civilian") return 2;
    return 1;
}

}  // namespace

namespace {

// "crew VEHICLE UNIT SEAT": both entries in the list, the seat one of the eight and not taken
// twice, the unit in one vehicle only. An empty answer when the line is good, else why not.
std::string ReadCrewLine(const std::vector<std::string>& w, const levelneeds::Needs& needs, Layout* layout) {
    CrewSeat c;
    int64_t seat = 0;
    if (w.size() != 4 || !ReadInt(w[1], 0, 0x7FFFFFFF, &c.vehicle) || !ReadInt(w[2], 0, 0x7FFFFFFF, &c.unit) ||
        !ReadInt(w[3], 0, 7, &seat)) {
        return "crew: expected VEHICLE UNIT SEAT (seat 0 to 7)";
    }
    c.seat = static_cast<int>(seat);
    const Need* vehicle = levelneeds::FindNeed(needs, NeedKind::VEHICLE, c.vehicle);
    if (!vehicle) return "crew: vehicle " + w[1] + " is not in the needs list";
    // The game gives a flying vehicle no seats: a unit put in one would stand where it is placed.
    if (vehicle->name == "plane" || vehicle->name == "heli")
        return "crew: vehicle " + w[1] + " is a " + vehicle->name + ", which flies with no crew";
    if (!levelneeds::FindNeed(needs, NeedKind::UNIT, c.unit)) return "crew: unit " + w[2] + " is not in the needs list";
    // The world makes its objects in the list's order, and a vehicle finds its crew when it is made.
    for (const Need& need : needs.entries) {
        if (need.kind == NeedKind::UNIT && need.id == c.unit) break;
        if (need.kind == NeedKind::VEHICLE && need.id == c.vehicle)
            return "crew: unit " + w[2] + " must come before vehicle " + w[1] + " in the needs list";
    }
    for (const CrewSeat& other : layout->crew) {
        if (other.unit == c.unit) return "crew: unit " + w[2] + " is seated twice";
        if (other.vehicle == c.vehicle && other.seat == c.seat) return "crew: seat " + w[3] + " of vehicle " + w[1] + " is taken";
    }
    layout->crew.push_back(c);
    return "";
}

// The environment words of a vehicle's crew, body and view: its rigid-body flag, the units seated
// in it ("items N NAME ID SEAT ...", each unit by its object name and id), and an all-zero camera
// record, which makes the game take the view from the vehicle's statistics row. (Without one the
// environment's old-file default stands: a camera 100 over the model's top and 400 behind its
// centre, which sits on the roof of any vehicle longer than 8 metres and shows little of it.)
std::string VehicleWords(const Layout& layout, const Placed& placed, int64_t vehicle) {
    std::ostringstream words;
    if (placed.physics) words << " flags 2097152";
    words << " vehicle 0 0 0 0 0 0 1";
    int count = 0;
    std::ostringstream seats;
    for (const CrewSeat& c : layout.crew) {
        if (c.vehicle != vehicle) continue;
        ++count;
        seats << " unit" << c.unit << " " << c.unit << " " << c.seat;
    }
    if (count > 0) words << " items " << count << seats.str();
    return words.str();
}

}  // namespace

Layout ReadLayout(const std::string& text, const std::string& fileName, const levelneeds::Needs& needs) {
    Layout layout;
    std::set<std::pair<int, int64_t>> seen;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream in(raw);
        std::vector<std::string> w;
        for (std::string word; in >> word;) w.push_back(word);
        if (w.empty()) continue;
        auto fail = [&](const std::string& why) {
            layout.errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + why);
        };
        // Reads "at X Y Z" style groups of floats after index i.
        auto floats = [&](size_t i, int count, float* out) {
            if (i + static_cast<size_t>(count) >= w.size() + 1) return false;
            for (int k = 0; k < count; ++k) {
                if (i + static_cast<size_t>(k) >= w.size() || !ReadFloat(w[i + static_cast<size_t>(k)], &out[k])) return false;
            }
            return true;
        };
        if (w[0] == "ground") {
            if (w.size() != 2 && !(w.size() == 6 && w[2] == "at" && floats(3, 3, layout.groundAt))) {
                fail("ground: expected MODEL [at X Y Z]");
                continue;
            }
            layout.ground = w[1];
            continue;
        }
        if (w[0] == "building") {
            Building b;
            // A last word "climb" makes the building a climb box the player's ACTION climbs.
            size_t words = w.size();
            if (words > 7 && w[words - 1] == "climb") {
                b.climb = true;
                --words;
            }
            // Optional "turn Y" (about the vertical) then "tilt X" (about east-west: a ramp).
            bool good = words >= 7 && w[3] == "at" && floats(4, 3, b.at);
            size_t next = 7;
            if (good && next + 1 < words && w[next] == "turn") {
                good = floats(next + 1, 1, &b.turn);
                next += 2;
            }
            if (good && next + 1 < words && w[next] == "tilt") {
                good = floats(next + 1, 1, &b.tilt);
                next += 2;
            }
            if (!good || next != words) {
                fail("building: expected NAME MODEL at X Y Z [turn Y] [tilt X] [climb]");
                continue;
            }
            b.name = w[1];
            b.model = w[2];
            layout.buildings.push_back(b);
            continue;
        }
        if (w[0] == "sky") {
            const bool good = w.size() == 13 && w[1] == "ambient" && floats(2, 3, layout.skyAmbient) &&
                              w[5] == "diffuse" && floats(6, 3, layout.skyDiffuse) && w[9] == "fog" &&
                              floats(10, 3, layout.skyFog);
            const float* colours[] = {layout.skyAmbient, layout.skyDiffuse, layout.skyFog};
            bool inRange = good;
            for (const float* colour : colours) {
                for (int k = 0; k < 3 && inRange; ++k) inRange = colour[k] >= 0.0f && colour[k] <= 1.0f;
            }
            if (!good || !inRange) {
                fail("sky: expected ambient R G B diffuse R G B fog R G B, each 0..1");
                continue;
            }
            layout.skyGiven = true;
            continue;
        }
        if (w[0] == "store") {
            if (!((w.size() == 4 || (w.size() == 6 && w[4] == "floor" && floats(5, 1, &layout.storeFloor))) && w[1] == "at" &&
                  floats(2, 2, layout.store))) {
                fail("store: expected at X Z [floor Y]");
            }
            continue;
        }
        if (w[0] == "shown") {
            bool kindFound = false;
            NeedKind kind = NeedKind::UNIT;
            for (int k = 0; k <= static_cast<int>(NeedKind::FILE) && w.size() >= 3; ++k) {
                if (w[1] == levelneeds::NeedKindName(static_cast<NeedKind>(k))) {
                    kind = static_cast<NeedKind>(k);
                    kindFound = true;
                }
            }
            if (!kindFound) {
                fail("shown: expected KIND ID...");
                continue;
            }
            for (size_t i = 2; i < w.size(); ++i) {
                int64_t id = 0;
                if (!ReadInt(w[i], 0, 0xFFFFFFFFll, &id)) {
                    fail("shown: \"" + w[i] + "\" is not an id");
                } else if (!levelneeds::FindNeed(needs, kind, id)) {
                    fail("shown " + w[1] + " " + w[i] + " is not in the needs list");
                } else {
                    layout.shown.emplace_back(kind, id);
                }
            }
            continue;
        }
        if (w[0] == "text") {
            int64_t id = 0;
            if (w.size() < 3 || !ReadInt(w[1], 0, 0xFFFFFFFFll, &id)) {
                fail("text: expected HASH WORDS...");
                continue;
            }
            if (!levelneeds::FindNeed(needs, NeedKind::TEXT, id)) {
                fail("text " + w[1] + " is not in the needs list");
                continue;
            }
            std::string words;
            for (size_t i = 2; i < w.size(); ++i) words += (i > 2 ? " " : "") + w[i];
            layout.texts[id] = words;
            continue;
        }
        if (w[0] == "marker") {
            // A route marker's place (markers are numbered apart from the other entries).
            int64_t id = 0;
            float at[3] = {0, 0, 0};
            if (w.size() != 6 || !ReadInt(w[1], 0, 0xFFFD, &id) || w[2] != "at" || !floats(3, 3, at)) {
                fail("marker: expected ID at X Y Z");
                continue;
            }
            bool routed = false;
            for (const Need& need : needs.entries) {
                routed = routed || (need.kind == NeedKind::ROUTE && (need.id == id || need.second == id));
            }
            if (!routed) {
                fail("marker " + w[1] + " is in no route of the needs list");
            } else if (!layout.markers.emplace(id, std::array<float, 3>{at[0], at[1], at[2]}).second) {
                fail("marker " + w[1] + " is placed twice");
            }
            continue;
        }
        if (w[0] == "navwall") {
            std::array<float, 4> line{};
            if (w.size() != 5 || !floats(1, 4, line.data())) {
                fail("navwall: expected X0 Z0 X1 Z1");
                continue;
            }
            layout.navWalls.push_back(line);
            continue;
        }
        if (w[0] == "crew") {
            const std::string why = ReadCrewLine(w, needs, &layout);
            if (!why.empty()) fail(why);
            continue;
        }
        if (w[0] == "movie") {
            Placed m;
            m.kind = NeedKind::MOVIE;
            m.line = lineNumber;
            // NAME at X Y Z, then "place UNIT WAYPOINT" as often as the cut-scene moves a unit.
            bool good = w.size() >= 6 && (w.size() - 6) % 3 == 0 && w[2] == "at" && floats(3, 3, m.at);
            for (size_t i = 6; good && i < w.size(); i += 3) {
                int64_t unit = 0, waypoint = 0;
                good = w[i] == "place" && ReadInt(w[i + 1], 0, 0x7FFFFFFF, &unit) &&
                       ReadInt(w[i + 2], 0, 0x7FFFFFFF, &waypoint);
                if (good) m.places.emplace_back(unit, waypoint);
            }
            if (!good) {
                fail("movie: expected NAME at X Y Z [place UNIT WAYPOINT]...");
            } else if (!levelneeds::FindNeed(needs, NeedKind::MOVIE, 0, w[1])) {
                fail("movie " + w[1] + " is not in the needs list");
            } else {
                for (const auto& [unit, waypoint] : m.places) {
                    if (!levelneeds::FindNeed(needs, NeedKind::UNIT, unit)) {
                        fail("movie " + w[1] + ": unit " + std::to_string(unit) + " is not in the needs list");
                        good = false;
                    } else if (!levelneeds::FindNeed(needs, NeedKind::WAYPOINT, waypoint)) {
                        fail("movie " + w[1] + ": waypoint " + std::to_string(waypoint) + " is not in the needs list");
                        good = false;
                    }
                }
                m.name = w[1];
                if (good) layout.placed.push_back(m);
            }
            continue;
        }
        Placed p;
        if (!PlaceableKind(w[0], &p.kind)) {
            fail("unknown word \"" + w[0] + "\"");
            continue;
        }
        p.line = lineNumber;
        if (w.size() < 6 || !ReadInt(w[1], 0, 0x7FFFFFFF, &p.id) || w[2] != "at" || !floats(3, 3, p.at)) {
            fail(w[0] + ": expected ID at X Y Z");
            continue;
        }
        // An object line may name what the list holds as another object kind's id only when it is
        // the same id; the kind must match the list's.
        const Need* need = levelneeds::FindNeed(needs, p.kind, p.id);
        if (!need) {
            fail(w[0] + " " + w[1] + " is not in the needs list");
            continue;
        }
        bool good = true;
        for (size_t i = 6; i < w.size() && good; i += 2) {
            const std::string& key = w[i];
            if (i + 1 >= w.size()) {
                fail(w[0] + " " + w[1] + ": \"" + key + "\" has no value");
                good = false;
                break;
            }
            const std::string& value = w[i + 1];
            int64_t number = 0;
            if (key == "turn") {
                good = ReadFloat(value, &p.turn);
            } else if (key == "stat" && IsObject(p.kind)) {
                p.stat = value;
            } else if (key == "stattype" && IsObject(p.kind)) {
                // A row of another table than the kind's: an item that is a weapon (5), an
                // object that is a building (3).
                good = ReadInt(value, 1, 32, &number);
                p.statType = static_cast<int>(number);
            } else if (key == "model" && p.kind == NeedKind::OBJECT) {
                p.model = value;
            } else if (key == "side" && IsObject(p.kind)) {
                good = ReadInt(value, 0, 7, &number);
                p.side = static_cast<int>(number);
            } else if (key == "active" && IsObject(p.kind)) {
                good = ReadInt(value, 0, 1, &number);
                p.active = static_cast<int>(number);
            } else if (key == "waypoint" && IsObject(p.kind)) {
                good = ReadInt(value, -1, 0x7FFF, &number);
                p.waypoint = static_cast<int>(number);
                p.waypointGiven = true;
            } else if (key == "path" && p.kind == NeedKind::UNIT) {
                good = ReadInt(value, 0, 3, &number);
                p.path = static_cast<int>(number);
            } else if (key == "physics" && p.kind == NeedKind::VEHICLE) {
                good = ReadInt(value, 0, 1, &number);
                p.physics = number == 1;
            } else if (key == "obstacle" && p.kind == NeedKind::OBJECT) {
                good = ReadInt(value, 0, 1, &number);
                p.obstacle = number == 1;
            } else if (key == "next" && IsWaypoint(p.kind)) {
                good = ReadInt(value, -1, 0x7FFF, &number);
                p.next = static_cast<int>(number);
            } else if (key == "wait" && IsWaypoint(p.kind)) {
                good = ReadInt(value, 0, 600000, &number);
                p.wait = static_cast<int>(number);
            } else if (key == "size" && p.kind == NeedKind::REGION) {
                good = floats(i + 1, 3, p.size) && p.size[0] > 0 && p.size[1] > 0 && p.size[2] > 0;
                i += 2;
            } else if (key == "range" && p.kind == NeedKind::LIGHT) {
                good = ReadFloat(value, &p.range) && p.range > 0;
            } else {
                fail(w[0] + " " + w[1] + ": unknown word \"" + key + "\"");
                good = false;
                break;
            }
            if (!good) fail(w[0] + " " + w[1] + ": bad " + key);
        }
        if (!good) continue;
        if (!seen.insert({NumberingOf(p.kind), p.id}).second) {
            fail(w[0] + " " + w[1] + " is placed twice");
            continue;
        }
        layout.placed.push_back(p);
    }
    return layout;
}

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// How much of a bank's name is the level's name when the bank is the level's own ("Level01.sbk",
// "Level01Speech.sbk"), else 0. A level named by a letter also spells its banks with a zero
// ("Level0ASpeech.sbk" for LevelA).
size_t OwnBankPrefix(const std::string& bank, const std::string& name) {
    if (bank.size() <= 4 || bank.compare(bank.size() - 4, 4, ".sbk") != 0) return 0;
    if (StartsWith(bank, name)) return name.size();
    const bool lettered = name.size() == 6 && StartsWith(name, "Level") && name[5] >= 'A' && name[5] <= 'Z';
    if (lettered && StartsWith(bank, std::string("Level0") + name[5])) return 7;
    return 0;
}

std::string Lower(const std::string& text) {
    std::string lower;
    for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

bool IsBank(const std::string& file) { return file.size() > 4 && Lower(file.substr(file.size() - 4)) == ".sbk"; }

// The sample an environment sound plays, by its number.
std::string EnvSoundSample(const std::string& name, int64_t id) { return name + "_env_" + std::to_string(id); }

// The highest environment sound the list names when the layout places any, else -1: a level
// whose layout places none keeps a world without environment sounds.
int64_t LastEnvSound(const levelneeds::Needs& needs, const Layout& layout) {
    const bool placed = std::any_of(layout.placed.begin(), layout.placed.end(),
                                    [](const Placed& p) { return p.kind == NeedKind::ENVSOUND; });
    int64_t last = -1;
    for (const Need& need : needs.entries) {
        if (placed && need.kind == NeedKind::ENVSOUND) last = std::max(last, need.id);
    }
    return last;
}

// The level's sound description (see World::sound).
std::string SoundDescription(const std::string& name, const levelneeds::Needs& needs,
                             const std::vector<std::string>& base,
                             const std::map<std::string, std::vector<std::string>>& baseBanks,
                             int64_t lastEnvSound) {
    static const char* const kTunes[] = {"C5,E5,G5,C6", "A4,C5,E5", "E4,C4,A3"};
    std::ostringstream sound;
    sound << "# " << name << "'s sounds, written by owlevel world (all synthesised).\n";
    sound << "cache file=" << name << ".sch\n";
    for (const std::string& line : base) sound << line << "\n";
    // The environment sounds' samples: a low hum each, a little higher for each number.
    for (int64_t id = 0; id <= lastEnvSound; ++id) {
        sound << "  sample name=Sounds\\" << EnvSoundSample(name, id) << ".wav idform=env recipe=tone freq=" << 110 + id % 100
              << " length=1 wave=triangle amp=0.2 release=0.05\n";
    }
    std::vector<std::string> banks;
    for (const Need& need : needs.entries) {
        const size_t prefix = OwnBankPrefix(need.name, name);
        const bool ownBank = (need.kind == NeedKind::SOUND || need.kind == NeedKind::FILE) && prefix > 0;
        if (ownBank && std::find(banks.begin(), banks.end(), need.name) == banks.end()) banks.push_back(need.name);
        if (need.kind != NeedKind::SOUND || !ownBank) continue;
        const std::string sample = name + "_" + need.name.substr(prefix, need.name.size() - prefix - 4) + "_" +
                                   std::to_string(need.id);
        if (need.seconds > 0.0f) {
            // A speech line: a soft tone of the line's length, its pitch from its id.
            sound << "  sample name=" << sample << " recipe=tone freq=" << 180 + need.id % 200 << " length="
                  << Number(need.seconds) << " wave=triangle amp=0.25 release=0.05\n";
        } else if (need.id >= 23 && need.id <= 25) {
            sound << "  sample name=" << sample << " recipe=tune notes=" << kTunes[need.id - 23]
                  << " note=0.25 amp=0.3\n";
        } else {
            sound << "  sample name=" << sample << " recipe=click length=0.05 freq=" << 800 + need.id % 2000
                  << " amp=0.5\n";
        }
    }
    // Banks shared between levels (a tool's, a weapon's, a vehicle's): a click for each event the
    // list names, over the events of the base description's bank of that name.
    std::vector<std::string> shared;
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::SOUND && need.kind != NeedKind::FILE) continue;
        if (!IsBank(need.name) || OwnBankPrefix(need.name, name) > 0) continue;
        if (std::find(shared.begin(), shared.end(), need.name) == shared.end()) shared.push_back(need.name);
        if (need.kind != NeedKind::SOUND) continue;
        sound << "  sample name=" << name << "_" << need.name.substr(0, need.name.size() - 4) << "_" << need.id
              << " recipe=click length=0.05 freq=" << 800 + need.id % 2000 << " amp=0.5\n";
    }
    sound << "end\n";
    for (const std::string& bank : shared) {
        sound << "\nsbk file=" << bank << "\n";
        std::vector<int64_t> ids;
        for (const Need& need : needs.entries) {
            if (need.kind != NeedKind::SOUND || need.name != bank) continue;
            ids.push_back(need.id);
            sound << "  event id=" << need.id << " sample=" << name << "_" << bank.substr(0, bank.size() - 4) << "_"
                  << need.id << "\n";
        }
        const auto kept = baseBanks.find(Lower(bank));
        if (kept != baseBanks.end()) {
            for (const std::string& line : kept->second) {
                long long id = -1;
                if (std::sscanf(line.c_str(), " event id=%lld", &id) == 1 &&
                    std::find(ids.begin(), ids.end(), id) == ids.end()) {
                    sound << line << "\n";
                }
            }
        }
        sound << "end\n";
    }
    auto hasEvents = [&](const std::string& bank) {
        return std::any_of(needs.entries.begin(), needs.entries.end(),
                           [&](const Need& need) { return need.kind == NeedKind::SOUND && need.name == bank; });
    };
    auto isMusic = [](const std::string& bank) {
        return bank.size() > 9 && bank.compare(bank.size() - 9, 9, "Music.sbk") == 0;
    };
    for (const std::string& bank : banks) {
        sound << "\nsbk file=" << bank << "\n";
        // A music bank the list names only as a file (the one the shell loads by the module's name)
        // is the same as the level's other music bank.
        std::string source = bank;
        if (isMusic(bank) && !hasEvents(bank)) {
            for (const std::string& other : banks) {
                if (other != bank && isMusic(other) && hasEvents(other)) source = other;
            }
        }
        for (const Need& need : needs.entries) {
            if (need.kind != NeedKind::SOUND || need.name != source) continue;
            const size_t prefix = OwnBankPrefix(source, name);
            sound << "  event id=" << need.id << " sample=" << name << "_" << source.substr(prefix, source.size() - prefix - 4)
                  << "_" << need.id << "\n";
        }
        sound << "end\n";
    }
    return sound.str();
}

// The lights an object at `at` lists: the sun, then the layout's lamps nearest to it whose light
// reaches it (all the nearest when `anyDistance`, for the ground under the whole level), as many
// as an instance holds; "" when the layout places no lamp (the sun alone lights everything).
std::string LightList(const Layout& layout, const float* at, bool anyDistance) {
    constexpr size_t kMostLamps = 7;  // an instance lists at most eight lights, the sun among them
    std::vector<std::pair<float, int64_t>> near;
    for (const Placed& p : layout.placed) {
        if (p.kind != NeedKind::LIGHT) continue;
        const float d = std::hypot(p.at[0] - at[0], p.at[1] - at[1], p.at[2] - at[2]);
        if (anyDistance || d <= p.range) near.push_back({d, p.id});
    }
    if (near.empty()) return "";
    std::sort(near.begin(), near.end());
    if (near.size() > kMostLamps) near.resize(kMostLamps);
    std::string list = " lights " + std::to_string(near.size() + 1) + " 0";
    for (const auto& lamp : near) list += " " + std::to_string(lamp.second);
    return list;
}

}  // namespace

World MakeWorld(const std::string& name, const levelneeds::Needs& needs, const Layout& layout,
                const std::vector<std::string>& soundBase,
                const std::map<std::string, std::vector<std::string>>& soundBaseBanks,
                const std::vector<std::string>& setFiles) {
    World world;
    std::ostringstream env;
    env << "# " << name << "'s least world, written by owlevel world from its needs list and layout.\n";
    env << "title \"" << name << "\"\ntotal 40\nflags 0\n\n";
    env << "instance Camp " << layout.ground << " at " << Vec(layout.groundAt) << " type 5 shrubs 0"
        << LightList(layout, layout.groundAt, true) << "\n";
    for (const Building& b : layout.buildings) {
        env << "instance " << b.name << " " << b.model << " at " << Vec(b.at) << " turn " << Number(b.tilt) << " "
            << Number(b.turn)
            << " 0 parent Camp" << (b.climb ? " flags 0x40000000" : "") << LightList(layout, b.at, false) << "\n";
    }

    // Where each needs entry stands: its layout line, else the next place of the store area, a
    // grid of 200-unit cells walled off from the level.
    int parkedCount = 0;
    auto place = [&](const Need& need) -> Placed {
        for (const Placed& p : layout.placed) {
            if (need.kind == NeedKind::MOVIE) {
                if (p.kind == NeedKind::MOVIE && p.name == need.name) return p;
            } else if (p.kind != NeedKind::MOVIE && NumberingOf(p.kind) == NumberingOf(need.kind) && p.id == need.id) {
                return p;
            }
        }
        Placed p;
        p.kind = need.kind;
        p.id = need.id;
        p.at[0] = layout.store[0] + 200.0f * static_cast<float>(parkedCount % 20);
        p.at[1] = layout.storeFloor;
        p.at[2] = layout.store[1] + 200.0f * static_cast<float>(parkedCount / 20);
        p.line = 0;
        ++parkedCount;
        const bool shown = std::find(layout.shown.begin(), layout.shown.end(), std::make_pair(need.kind, need.id)) !=
                           layout.shown.end();
        world.parked.push_back(levelneeds::FormatNeed(need) + (shown ? " shown" : ""));
        world.parkedList += world.parked.back() + "\n";
        return p;
    };

    // The objects the list names parts of wear the level's parts model (a clock's hands are its
    // own model's).
    std::vector<std::string> partNames;
    std::set<int64_t> partObjects;
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::PART || levelneeds::FindNeed(needs, NeedKind::CLOCK, need.id)) continue;
        partObjects.insert(need.id);
        if (std::find(partNames.begin(), partNames.end(), need.name) == partNames.end()) partNames.push_back(need.name);
    }
    if (!partNames.empty()) {
        world.partsModel = name + "Parts";
        world.partsModelText = PartsModel(world.partsModel, partNames);
    }

    env << "\n# ---- Game objects ----\n";
    for (const Need& need : needs.entries) {
        if (!IsObject(need.kind)) continue;
        const Placed p = place(need);
        ObjectStyle style = StyleOf(need);
        if (need.kind == NeedKind::OBJECT && partObjects.count(need.id)) style.model = world.partsModel.c_str();
        if (!p.model.empty()) style.model = p.model.c_str();
        const std::string stat = p.stat.empty() ? style.stat : p.stat;
        // A vehicle's model is its statistics row's (the layout may pick another of the kit's).
        const std::string model = need.kind == NeedKind::VEHICLE ? stat : style.model;
        env << "hlo " << model << " Camp " << levelneeds::NeedKindName(need.kind) << need.id << " " << need.id << " at "
            << Vec(p.at) << " turn 0 " << Number(p.turn) << " 0";
        if (need.kind == NeedKind::UNIT) {
            env << " player " << (p.side >= 0 ? p.side : DefaultSide(need)) << " priority 1";
        } else if (p.side >= 0) {
            env << " player " << p.side;
        }
        env << " stat " << stat << " stattype " << (p.statType >= 0 ? p.statType : style.statType);
        // A vehicle drives to its start waypoint by itself; "waypoint -1" in its layout line keeps it
        // standing (without one it takes the environment's default). One with its rigid body would
        // drive there even without a driver: it stands unless its line names a waypoint.
        if (need.kind == NeedKind::UNIT || (need.kind == NeedKind::VEHICLE && (p.waypointGiven || p.physics)))
            env << " startwaypoint " << p.waypoint;
        if (style.statValues[0]) env << " statvalues " << style.statValues;
        // The creation record's route kind rides on option bit 0x100.
        if (p.path >= 0) env << " option 256 path " << p.path;
        if (need.kind == NeedKind::VEHICLE) env << VehicleWords(layout, p, need.id);
        // The riders' obstacle test (a ray along the passing landscape) meets only instances marked
        // not solid for spheres (0x40), which also lets walkers pass through them.
        if (p.obstacle) env << " flags 64";
        env << " active " << (p.active >= 0 ? p.active : 1) << "\n";
    }

    env << "\n# ---- Lights: the sun, then the level's lamps ----\n";
    // Every light names the effect sheet's glow sprite, glowing or not: a light record without a
    // name reads as "NONE", which the game reports as an unknown sprite.
    env << "light DLGT 0 Sun ambient 0.25 0.25 0.3 1 diffuse 1 0.95 0.85 1 angles -50 30 0 at 0 3000 0 sprite IMAGE_GLOW\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::LIGHT) continue;
        const Placed p = place(need);
        env << "light PLGT " << need.id << " Light" << need.id << " diffuse 1 0.9 0.7 1 at " << Vec(p.at)
            << " range " << Number(p.range);
        // A lamp the layout places glows while it is on; its light fades to a half at its range.
        if (p.line > 0) env << " flags 0x10 glow 12";
        env << " sprite IMAGE_GLOW";
        if (p.line > 0) env << " attenuation 1 1 0";
        env << "\n";
    }

    // Waypoints are numbered by their place in the section: every number up to the highest the
    // level names is written, those it does not name parked with no next.
    int64_t lastWaypoint = -1;
    for (const Need& need : needs.entries) {
        if (IsWaypoint(need.kind)) lastWaypoint = std::max(lastWaypoint, need.id);
    }
    if (lastWaypoint >= 0) {
        env << "\n# ---- Waypoints 0 to " << lastWaypoint << " ----\n";
        env << "waypoints " << lastWaypoint + 1 << "\n";
        for (int64_t id = 0; id <= lastWaypoint; ++id) {
            const Need* need = levelneeds::FindNeed(needs, NeedKind::WAYPOINT, id);
            if (!need) need = levelneeds::FindNeed(needs, NeedKind::SPAWN, id);
            if (!need) need = levelneeds::FindNeed(needs, NeedKind::SEAT, id);
            Placed p;
            if (need) {
                p = place(*need);
            } else {
                p.at[0] = layout.store[0] - 400.0f;
                p.at[2] = layout.store[1] + 20.0f * static_cast<float>(id);
            }
            env << "waypoint \"W" << id << "\" at " << Vec(p.at) << " direction 0 " << Number(p.turn) << " 0 wait "
                << p.wait << " next " << p.next << " modes 0 0\n";
        }
    }
    env << "navigation 15 alternative 0\n";

    // Regions likewise by their place; the unnamed ones are small boxes in the store area.
    int64_t lastRegion = -1;
    for (const Need& need : needs.entries) {
        if (need.kind == NeedKind::REGION) lastRegion = std::max(lastRegion, need.id);
    }
    if (lastRegion >= 0) env << "\n# ---- Regions 0 to " << lastRegion << " ----\n";
    for (int64_t id = 0; id <= lastRegion; ++id) {
        const Need* need = levelneeds::FindNeed(needs, NeedKind::REGION, id);
        Placed p;
        if (need) {
            p = place(*need);
        } else {
            p.at[0] = layout.store[0] - 800.0f;
            p.at[2] = layout.store[1] + 20.0f * static_cast<float>(id);
            p.size[0] = p.size[1] = p.size[2] = 10.0f;
        }
        const float half[3] = {p.size[0] * 0.5f, p.size[1] * 0.5f, p.size[2] * 0.5f};
        const float low[3] = {-half[0], -half[1], -half[2]};
        env << "region R" << id << " 0 at " << Vec(p.at) << " min " << Vec(low) << " max " << Vec(half) << "\n";
    }

    // Environment sounds by their number: every one up to the highest the list names, a hum at
    // its place (those the layout does not place in the store area),
    // all switched off until the level turns them on.
    const int64_t lastEnvSound = LastEnvSound(needs, layout);
    if (lastEnvSound >= 0) env << "\n# ---- Environment sounds 0 to " << lastEnvSound << " ----\n";
    for (int64_t id = 0; id <= lastEnvSound; ++id) {
        Placed p;
        p.at[0] = layout.store[0] - 1200.0f;
        p.at[2] = layout.store[1] + 20.0f * static_cast<float>(id);
        for (const Placed& placed : layout.placed) {
            if (placed.kind == NeedKind::ENVSOUND && placed.id == id) p = placed;
        }
        env << "sound \"Sounds\\" << EnvSoundSample(name, id) << ".wav\" second none at " << Vec(p.at)
            << " positional 1 value 0 distances 300 2500 0.6 delays 0 0 enabled 0\n";
    }
    env << "\nsky fog 3000 11000 fog2 2000 9000 start 9.5\n";
    if (layout.skyGiven) {
        // The sky's first three colour groups (the sun's ambient light, its diffuse light, the
        // fog) at its four hours alike.
        const float* groups[] = {layout.skyAmbient, layout.skyDiffuse, layout.skyFog};
        for (int g = 0; g < 3; ++g) {
            for (int k = 0; k < 4; ++k) env << "skycolour " << g + 1 << " " << k << " " << Vec(groups[g]) << " 1\n";
        }
    }

    // Cameras by their place too: the level's looking down on their places, the others on the
    // store area.
    int64_t lastCamera = -1;
    for (const Need& need : needs.entries) {
        if (need.kind == NeedKind::CAMERA) lastCamera = std::max(lastCamera, need.id);
    }
    // The cameras are owcam build's description (its section goes into the environment with
    // owenv build --cameras).
    std::ostringstream cameras;
    cameras << "# " << name << "'s cameras, written by owlevel world: free cameras looking down on their places.\n";
    for (int64_t id = 0; id <= lastCamera; ++id) {
        const Need* need = levelneeds::FindNeed(needs, NeedKind::CAMERA, id);
        Placed p;
        if (need) {
            p = place(*need);
        } else {
            p.at[0] = layout.store[0];
            p.at[2] = layout.store[1];
        }
        cameras << "camera CAMFREE C" << id << "\nzone Camp\nposition " << Number(p.at[0]) << " "
                << Number(p.at[1] + 400.0f) << " " << Number(p.at[2] - 600.0f) << "\nangles 30 " << Number(p.turn)
                << " 0\n";
    }
    world.cameras = cameras.str();

    env << "\n# ---- Cut-scenes ----\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::MOVIE) continue;
        const Placed p = place(need);
        env << "movie " << need.name << ".txt\n";
        std::ostringstream movie;
        // The level start blacks the screen out for a movie it plays (flags 0x1), so a level-start
        // movie fades it up again first.
        movie << "# " << need.name << ", written by owlevel world: three seconds over its anchor.\n";
        movie << "movie " << need.name << "\nflags 15\nsoundbank Interface.sbk\ncamera NO_CAMERA\nposition "
              << Vec(p.at) << "\n\nscene Main\ntrack Screen\n"
              << (need.start ? "event ME_FADESCREENUP 0 0.5 0 0.5 0\n" : "") << "event ME_ENABLELETTERBOX 0 0 0\n";
        for (const auto& [unit, waypoint] : p.places) {
            movie << "event ME_SETPOSITIONROTATION 0 0 0 unit" << unit << " W" << waypoint << "\n";
        }
        movie
              << "event ME_ACTIVATESCENE 3 0 0 Finished\n\nscene Finished\ntrack End\n"
              << "event ME_DISABLELETTERBOX 0 0 0\nevent ME_RESTOREGAMECAMERA 0 0 0\nevent ME_MOVIEFINISH 0 0 0\n\n"
              << "trigger Go TTYPE_MANUAL 0\nbind Main Go\n";
        if (need.start) movie << "trigger LevelStart TTYPE_LEVEL_START 0\nbind Main LevelStart\n";
        world.movies[need.name] = movie.str();
    }
    world.env = env.str();

    std::ostringstream anims;
    anims << "# " << name << "'s animation files, written by owlevel world: copies of the demo figure's motions.\n";
    // The list's files, then the files of the animation sets the module binds (each file once:
    // the catalogue finds names in any case).
    std::set<std::string> written;
    auto alias = [&](std::string file) {
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.resize(dot);
        std::string key;
        for (char c : file) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!written.insert(key).second) return;
        anims << "alias " << file << " " << MotionFor(file) << "\n";
    };
    for (const Need& need : needs.entries) {
        if (need.kind == NeedKind::ANIM) alias(need.name);
    }
    if (!setFiles.empty()) anims << "# The files of the animation sets the level binds.\n";
    for (const std::string& file : setFiles) alias(file);
    world.anims = anims.str();

    // The route links the level cuts or joins, over the navigation the world's geometry gives:
    // each marker at its layout place, else in the store area.
    std::ostringstream routes;
    routes << "; " << name << "'s route links, written by owlevel world (owenv nav make --overlay).\n";
    for (const auto& [marker, at] : layout.markers) {
        routes << "marker " << marker << " " << Number(at[0]) << " " << Number(at[1]) << " " << Number(at[2]) << "\n";
    }
    for (const std::array<float, 4>& line : layout.navWalls) {
        routes << "wall " << Number(line[0]) << " " << Number(line[1]) << " " << Number(line[2]) << " "
               << Number(line[3]) << "\n";
    }
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::ROUTE) continue;
        routes << "link " << need.id << " " << need.second;
        for (const int64_t marker : {need.id, need.second}) {
            const auto placed = layout.markers.find(marker);
            if (placed != layout.markers.end()) {
                routes << " " << Number(placed->second[0]) << " " << Number(placed->second[1]) << " "
                       << Number(placed->second[2]);
            } else {
                routes << " " << Number(layout.store[0]) << " 0 " << Number(layout.store[1]);
            }
        }
        routes << "\n";
    }
    world.routes = routes.str();

    int objects = static_cast<int>(layout.buildings.size()) + 1, units = 0;
    for (const Need& need : needs.entries) {
        if (IsObject(need.kind) || need.kind == NeedKind::SEAT) ++objects;
        if (need.kind == NeedKind::UNIT || need.kind == NeedKind::CLOCK || need.kind == NeedKind::DOOR) ++units;
    }
    // The demo's sizes hold its yard of some forty objects; each object takes a few instances
    // (its model's nodes, what it carries) and matrices.
    const int instances = std::max(400, objects * 8 + 200);
    const int matrices = std::max(256, objects * 4 + 128);
    std::ostringstream pools;
    pools << "# " << name << "'s pool sizes, written by owlevel world for " << objects << " objects (" << units
          << " animated).\n40\nEnvInstances " << instances << "\nAnimInstances " << std::max(10, units + 16)
          << "\nEnvObjects 64\nVertexBuffer 64\nVBufferObject 64\nMatrices " << matrices << "\nInstanceMatrices "
          << matrices << "\n";
    world.pools = pools.str();

    for (const Need& need : needs.entries) {
        std::string lower;
        for (char c : need.name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (need.kind != NeedKind::FILE || !StartsWith(lower, "maps_") || lower.size() < 9 ||
            lower.compare(lower.size() - 4, 4, ".img") != 0) {
            continue;
        }
        world.mapSheet = need.name;
        world.mapPage = need.name.substr(0, need.name.size() - 4) + "_plan";
        world.mapList = "# " + name + "'s map sheet, drawn by owlevel world: one plan of the whole page.\nversion 2\npage " +
                        world.mapPage + "\nsprite 0 0 0 " + std::to_string(kMapPageSize) + " " +
                        std::to_string(kMapPageSize) + " 0 0 PLAN\n";
        world.mapPixels = DrawMapPlan(layout, needs);
        break;
    }
    world.sound = SoundDescription(name, needs, soundBase, soundBaseBanks, LastEnvSound(needs, layout));

    std::ostringstream strings;
    strings << "# " << name << "'s texts, written by owlevel world.\nheader 1\nlanguage 0 English\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::TEXT) continue;
        char id[16];
        std::snprintf(id, sizeof id, "0x%08llX", static_cast<unsigned long long>(need.id));
        const auto text = layout.texts.find(need.id);
        strings << "\nstring TEXT_" << (id + 2) << " " << id << "\nEnglish: "
                << (text != layout.texts.end() ? text->second : std::string("Objective ") + id) << "\n";
    }
    world.strings = strings.str();
    return world;
}

std::vector<uint8_t> DrawMapPlan(const Layout& layout, const levelneeds::Needs& needs) {
    const int size = kMapPageSize;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    // The extent: every building and placed entry with a margin, square so that the plan keeps
    // its proportions.
    float low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
    auto grow = [&](float x, float z, float reach) {
        low[0] = std::min(low[0], x - reach);
        low[1] = std::min(low[1], z - reach);
        high[0] = std::max(high[0], x + reach);
        high[1] = std::max(high[1], z + reach);
    };
    for (const Building& b : layout.buildings) grow(b.at[0], b.at[2], 200.0f);
    for (const Placed& p : layout.placed) {
        if (p.kind == NeedKind::MOVIE) continue;
        grow(p.at[0], p.at[2], p.kind == NeedKind::REGION ? std::max(p.size[0], p.size[2]) / 2 : 50.0f);
    }
    if (low[0] > high[0]) grow(0.0f, 0.0f, 1000.0f);
    const float span = std::max(high[0] - low[0], high[1] - low[1]) * 1.1f;
    const float centre[2] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2};
    const float scale = static_cast<float>(size) / span;
    auto column = [&](float x) { return static_cast<int>(std::floor((x - centre[0]) * scale + size / 2.0f)); };
    auto row = [&](float z) { return static_cast<int>(std::floor((centre[1] - z) * scale + size / 2.0f)); };
    auto put = [&](int x, int y, uint32_t rgb) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        uint8_t* pixel = &pixels[(static_cast<size_t>(y) * size + x) * 4];
        pixel[0] = static_cast<uint8_t>(rgb >> 16);
        pixel[1] = static_cast<uint8_t>(rgb >> 8);
        pixel[2] = static_cast<uint8_t>(rgb);
        pixel[3] = 255;
    };
    auto box = [&](float x, float z, float w, float d, uint32_t rgb, bool filled) {
        const int x0 = column(x - w / 2), x1 = column(x + w / 2), y0 = row(z + d / 2), y1 = row(z - d / 2);
        for (int y = y0; y <= y1; ++y) {
            for (int c = x0; c <= x1; ++c) {
                if (filled || y == y0 || y == y1 || c == x0 || c == x1) put(c, y, rgb);
            }
        }
    };
    auto disc = [&](float x, float z, int radius, uint32_t rgb) {
        const int cx = column(x), cy = row(z);
        for (int y = -radius; y <= radius; ++y) {
            for (int c = -radius; c <= radius; ++c) {
                if (c * c + y * y <= radius * radius) put(cx + c, cy + y, rgb);
            }
        }
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) put(x, y, 0x5A8A46);  // the ground
    }
    for (const Building& b : layout.buildings) box(b.at[0], b.at[2], 300.0f, 200.0f, 0x7A4A32, true);
    for (const Placed& p : layout.placed) {
        if (p.kind == NeedKind::REGION) box(p.at[0], p.at[2], p.size[0], p.size[2], 0x3C64C8, false);
    }
    for (const Placed& p : layout.placed) {
        switch (p.kind) {
        case NeedKind::DOOR: box(p.at[0], p.at[2], 80.0f, 80.0f, 0xC8A050, true); break;
        case NeedKind::LADDER: box(p.at[0], p.at[2], 40.0f, 120.0f, 0xE0E0E0, true); break;
        case NeedKind::OBJECT:
        case NeedKind::VEHICLE:
        case NeedKind::CLOCK: disc(p.at[0], p.at[2], 2, 0x404040); break;
        default: break;
        }
    }
    for (const Placed& p : layout.placed) {
        if (p.kind != NeedKind::UNIT) continue;
        const Need* need = levelneeds::FindNeed(needs, NeedKind::UNIT, p.id);
        if (need && need->name == "player") disc(p.at[0], p.at[2], 4, 0xF0D020);
    }
    return pixels;
}

}  // namespace leastworld
