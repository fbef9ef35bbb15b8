#include "tools/owlevel/LeastWorld.h"

#include <algorithm>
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
        {"camera", NeedKind::CAMERA},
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

// The demo kit's vehicle of a needs list's vehicle kind (its model and its statistics row share
// the name); a kind the kit lacks drives as the truck.
ObjectStyle VehicleStyleOf(const std::string& kind) {
    static const std::pair<const char*, const char*> kVehicles[] = {
        {"train", "DemoTrain"}, {"car", "DemoCar"},          {"truck", "DemoTruck"}, {"bike", "DemoBike"},
        {"motorbike", "DemoBike"}, {"tank", "DemoTank"},     {"halftrack", "DemoHalfTrack"},
        {"trolley", "DemoTrolley"}, {"plane", "DemoPlane"}, {"taxiplane", "DemoTaxiPlane"}};
    for (const auto& [name, model] : kVehicles) {
        if (kind == name) return {model, model, 2, ""};
    }
    return {"DemoTruck", "DemoTruck", 2, ""};
}

// The demo kit's model and statistics row for each kind of object (a unit by its role).
ObjectStyle StyleOf(const Need& need) {
    switch (need.kind) {
    case NeedKind::UNIT:
        if (need.name == "player") return {"Figure", "Player", 1, "4 4 0 0 0 0 0 0"};
        if (need.name == "dog") return {"Dog", "GuardDog", 23, "2 3 3 1 -1 2 0 0"};
        if (need.name == "civilian") return {"Figure", "Civilian", 1, "2 3 0 0 0 0 0 0"};
        return {"Figure", "Guard", 1, "2 3 0 0 0 0 0 0"};
    case NeedKind::ITEM: return {"Item", "Food", 30, ""};
    case NeedKind::VEHICLE: return VehicleStyleOf(need.name);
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
    if (name.find("walk") != std::string::npos || name.find("patrol") != std::string::npos) return "Walk";
    if (name.find("sat_") != std::string::npos || name.find("sit") != std::string::npos) return "SitDown";
    if (name.find("surrender") != std::string::npos) return "Surrender";
    if (name.find("talk") != std::string::npos || name.find("barter") != std::string::npos) return "Wave";
    return "Idle";
}

int DefaultSide(const Need& need) {
    if (need.kind != NeedKind::UNIT) return 0;
    if (need.name == "player") return 0;
    if (need.name == "civilian") return 1;
    return 2;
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
            if (w.size() < 7 || w[3] != "at" || !floats(4, 3, b.at) ||
                !(w.size() == 7 || (w.size() == 9 && w[7] == "turn" && floats(8, 1, &b.turn)))) {
                fail("building: expected NAME MODEL at X Y Z [turn Y]");
                continue;
            }
            b.name = w[1];
            b.model = w[2];
            layout.buildings.push_back(b);
            continue;
        }
        if (w[0] == "store") {
            if (w.size() != 4 || w[1] != "at" || !floats(2, 2, layout.store)) fail("store: expected at X Z");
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
        if (w[0] == "movie") {
            Placed m;
            m.kind = NeedKind::MOVIE;
            m.line = lineNumber;
            if (w.size() != 6 || w[2] != "at" || !floats(3, 3, m.at)) {
                fail("movie: expected NAME at X Y Z");
            } else if (!levelneeds::FindNeed(needs, NeedKind::MOVIE, 0, w[1])) {
                fail("movie " + w[1] + " is not in the needs list");
            } else {
                m.name = w[1];
                layout.placed.push_back(m);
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
            } else if (key == "side" && IsObject(p.kind)) {
                good = ReadInt(value, 0, 7, &number);
                p.side = static_cast<int>(number);
            } else if (key == "active" && IsObject(p.kind)) {
                good = ReadInt(value, 0, 1, &number);
                p.active = static_cast<int>(number);
            } else if (key == "waypoint" && IsObject(p.kind)) {
                good = ReadInt(value, -1, 0x7FFF, &number);
                p.waypoint = static_cast<int>(number);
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

// The level's sound description (see World::sound).
std::string SoundDescription(const std::string& name, const levelneeds::Needs& needs,
                             const std::vector<std::string>& base) {
    static const char* const kTunes[] = {"C5,E5,G5,C6", "A4,C5,E5", "E4,C4,A3"};
    std::ostringstream sound;
    sound << "# " << name << "'s sounds, written by owlevel world (all synthesised).\n";
    sound << "cache file=" << name << ".sch\n";
    for (const std::string& line : base) sound << line << "\n";
    std::vector<std::string> banks;
    for (const Need& need : needs.entries) {
        const bool ownBank = (need.kind == NeedKind::SOUND || need.kind == NeedKind::FILE) && StartsWith(need.name, name) &&
                             need.name.size() > 4 && need.name.compare(need.name.size() - 4, 4, ".sbk") == 0;
        if (ownBank && std::find(banks.begin(), banks.end(), need.name) == banks.end()) banks.push_back(need.name);
        if (need.kind != NeedKind::SOUND || !ownBank) continue;
        const std::string sample = name + "_" + need.name.substr(name.size(), need.name.size() - name.size() - 4) + "_" +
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
    sound << "end\n";
    for (const std::string& bank : banks) {
        sound << "\nsbk file=" << bank << "\n";
        for (const Need& need : needs.entries) {
            if (need.kind != NeedKind::SOUND || need.name != bank) continue;
            sound << "  event id=" << need.id << " sample=" << name << "_"
                  << bank.substr(name.size(), bank.size() - name.size() - 4) << "_" << need.id << "\n";
        }
        sound << "end\n";
    }
    return sound.str();
}

}  // namespace

World MakeWorld(const std::string& name, const levelneeds::Needs& needs, const Layout& layout,
                const std::vector<std::string>& soundBase) {
    World world;
    std::ostringstream env;
    env << "# " << name << "'s least world, written by owlevel world from its needs list and layout.\n";
    env << "title \"" << name << "\"\ntotal 40\nflags 0\n\n";
    env << "instance Camp " << layout.ground << " at " << Vec(layout.groundAt) << " type 5 shrubs 0\n";
    for (const Building& b : layout.buildings) {
        env << "instance " << b.name << " " << b.model << " at " << Vec(b.at) << " turn 0 " << Number(b.turn)
            << " 0 parent Camp\n";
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
        p.at[1] = 0.0f;
        p.at[2] = layout.store[1] + 200.0f * static_cast<float>(parkedCount / 20);
        p.line = 0;
        ++parkedCount;
        world.parked.push_back(levelneeds::FormatNeed(need));
        return p;
    };

    env << "\n# ---- Game objects ----\n";
    for (const Need& need : needs.entries) {
        if (!IsObject(need.kind)) continue;
        const Placed p = place(need);
        const ObjectStyle style = StyleOf(need);
        const std::string stat = p.stat.empty() ? style.stat : p.stat;
        // A vehicle's model is its statistics row's (the layout may pick another of the kit's).
        const std::string model = need.kind == NeedKind::VEHICLE ? stat : style.model;
        env << "hlo " << model << " Camp " << levelneeds::NeedKindName(need.kind) << need.id << " " << need.id << " at "
            << Vec(p.at) << " turn 0 " << Number(p.turn) << " 0";
        if (need.kind == NeedKind::UNIT) {
            env << " player " << (p.side >= 0 ? p.side : DefaultSide(need)) << " priority 1";
        }
        if (need.kind == NeedKind::VEHICLE) env << " flags 2097152";
        env << " stat " << stat << " stattype " << style.statType;
        // A vehicle drives to its start waypoint by itself: none unless the layout names one.
        if (need.kind == NeedKind::UNIT || need.kind == NeedKind::VEHICLE) env << " startwaypoint " << p.waypoint;
        if (style.statValues[0]) env << " statvalues " << style.statValues;
        env << " active " << (p.active >= 0 ? p.active : 1) << "\n";
    }

    env << "\n# ---- Lights: the sun, then the level's lamps ----\n";
    env << "light DLGT 0 Sun ambient 0.25 0.25 0.3 1 diffuse 1 0.95 0.85 1 angles -50 30 0 at 0 3000 0\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::LIGHT) continue;
        const Placed p = place(need);
        env << "light PLGT " << need.id << " Light" << need.id << " diffuse 1 0.9 0.7 1 at " << Vec(p.at)
            << " range " << Number(p.range) << "\n";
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
    env << "\nsky fog 3000 11000 fog2 2000 9000 start 9.5\n";

    // Cameras by their place too: the level's looking down on their places, the others on the
    // store area.
    int64_t lastCamera = -1;
    for (const Need& need : needs.entries) {
        if (need.kind == NeedKind::CAMERA) lastCamera = std::max(lastCamera, need.id);
    }
    if (lastCamera >= 0) env << "\n# ---- Cameras 0 to " << lastCamera << " ----\n";
    for (int64_t id = 0; id <= lastCamera; ++id) {
        const Need* need = levelneeds::FindNeed(needs, NeedKind::CAMERA, id);
        Placed p;
        if (need) {
            p = place(*need);
        } else {
            p.at[0] = layout.store[0];
            p.at[2] = layout.store[1];
        }
        env << "camera CAMFREE C" << id << " zone Camp at " << Number(p.at[0]) << " " << Number(p.at[1] + 400.0f)
            << " " << Number(p.at[2] - 600.0f) << " angles 30 " << Number(p.turn) << " 0\n";
    }

    env << "\n# ---- Cut-scenes ----\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::MOVIE) continue;
        const Placed p = place(need);
        env << "movie " << need.name << ".txt\n";
        std::ostringstream movie;
        movie << "# " << need.name << ", written by owlevel world: three seconds over its anchor.\n";
        movie << "movie " << need.name << "\nflags 15\nsoundbank Interface.sbk\ncamera NO_CAMERA\nposition "
              << Vec(p.at) << "\n\nscene Main\ntrack Screen\nevent ME_ENABLELETTERBOX 0 0 0\n"
              << "event ME_ACTIVATESCENE 3 0 0 Finished\n\nscene Finished\ntrack End\n"
              << "event ME_DISABLELETTERBOX 0 0 0\nevent ME_RESTOREGAMECAMERA 0 0 0\nevent ME_MOVIEFINISH 0 0 0\n\n"
              << "trigger Go TTYPE_MANUAL 0\nbind Main Go\n";
        if (need.start) movie << "trigger LevelStart TTYPE_LEVEL_START 0\nbind Main LevelStart\n";
        world.movies[need.name] = movie.str();
    }
    world.env = env.str();

    std::ostringstream anims;
    anims << "# " << name << "'s animation files, written by owlevel world: copies of the demo figure's motions.\n";
    for (const Need& need : needs.entries) {
        if (need.kind != NeedKind::ANIM) continue;
        std::string file = need.name;
        const size_t dot = file.rfind('.');
        if (dot != std::string::npos) file.resize(dot);
        anims << "alias " << file << " " << MotionFor(file) << "\n";
    }
    world.anims = anims.str();
    world.sound = SoundDescription(name, needs, soundBase);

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

}  // namespace leastworld
