// A level's needs list (levels/<Name>/needs.txt): every id and name the level's script hands the
// game, one entry a line, so that the level's data can be made and checked to hold them all.
//
//     # a comment; blank lines are skipped
//     unit 187 player            (player, soldier, dog or civilian)
//     item 138
//     vehicle 12 truck
//     object 218                 (pushable, feature, building, switch model)
//     door 221 / ladder 216 / waypoint 22 / region 49 / seat 26 / spawn 57
//     light 48 / emitter 3 / envsound 2 / camera 30
//     clock 5                    (a feature with the clock's two hand parts)
//     part 5 CLOCK_HOURHAND      (a named part of object 5)
//     route 12 13                (a route-marker link the level cuts or joins)
//     movie L01_Talk_SBO [start] (start: played when the level starts)
//     text 0x969DA598
//     sound Level01Speech.sbk 808 [line 2.5]   (line: a speech line of that many seconds)
//     anim Shovel_Snow.prs / kan FaceTalkDefault.kan / file OW_Level01.env
//
// Ids are decimal (text hashes also 0x hexadecimal); names are single words. A line with an
// unknown kind, a malformed id, a missing or extra word, or an entry listed twice is reported
// with its line number; the other lines are still read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace levelneeds {

enum class NeedKind {
    UNIT, ITEM, VEHICLE, OBJECT, DOOR, LADDER, WAYPOINT, REGION, SEAT, SPAWN, LIGHT, EMITTER,
    ENVSOUND, CAMERA, CLOCK, PART, ROUTE, MOVIE, TEXT, SOUND, ANIM, KAN, FILE,
};

// The kind's word in the list ("unit", "envsound", ...).
const char* NeedKindName(NeedKind kind);

struct Need {
    NeedKind kind = NeedKind::UNIT;
    int64_t id = 0;       // the id; a text's hash; a sound's id; a route's first marker
    int64_t second = 0;   // a route's second marker
    std::string name;     // a unit's role, a vehicle's kind, a part's name, a movie's, a sound's
                          // bank, an animation's or a file's name
    bool start = false;   // a movie played at the level's start
    float seconds = 0.0f; // a speech line's length (0: not a speech line)
    int line = 0;         // of the list, for messages
};

struct Needs {
    std::vector<Need> entries;
    std::vector<std::string> errors;  // "needs.txt:12: unknown kind \"foo\""
};

// Reads the list's text; errors name the file by `fileName`.
Needs ReadNeeds(const std::string& text, const std::string& fileName);
// Reads the file (an error when it cannot be read).
Needs ReadNeedsFile(const std::string& path);

// The entry of that kind and id (for a named kind: that name, and for a sound that bank too;
// bank "" matches any), or null.
const Need* FindNeed(const Needs& needs, NeedKind kind, int64_t id, const std::string& name = "");

// One line of the list for the entry, as it would be written.
std::string FormatNeed(const Need& need);

}  // namespace levelneeds
