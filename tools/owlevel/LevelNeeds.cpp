/*
 * Reads a level's needs list, one entry a line, into typed entries, and writes an entry back as a
 * line of the same form. ReadNeedsFile loads the text and hands it to ReadNeeds, which splits each
 * line into words, picks the kind from a table, checks the word count and the values, and drops
 * repeats by key. A bad line adds an error and reading goes on, so a result can hold both entries
 * and errors, and a caller has to look at both. FindNeed then searches the entries by the same
 * notion of identity that the keys use.
 */
#include "LevelNeeds.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace levelneeds {

namespace {

struct KindSpec {
    NeedKind kind;
    const char* word;
};

// Read both ways: ReadNeeds goes from word to kind, NeedKindName from kind to word. A kind without
// a row here can't be read from a list and formats with an empty word. The words match
// case-sensitively, so "Unit" is an unknown kind.
const KindSpec kKinds[] = {
    {NeedKind::UNIT, "unit"},         {NeedKind::ITEM, "item"},         {NeedKind::VEHICLE, "vehicle"},
    {NeedKind::OBJECT, "object"},     {NeedKind::DOOR, "door"},         {NeedKind::LADDER, "ladder"},
    {NeedKind::WAYPOINT, "waypoint"}, {NeedKind::REGION, "region"},     {NeedKind::SEAT, "seat"},
    {NeedKind::SPAWN, "spawn"},       {NeedKind::LIGHT, "light"},       {NeedKind::EMITTER, "emitter"},
    {NeedKind::ENVSOUND, "envsound"}, {NeedKind::CAMERA, "camera"},     {NeedKind::CLOCK, "clock"},
    {NeedKind::PART, "part"},         {NeedKind::ROUTE, "route"},       {NeedKind::MOVIE, "movie"},
    {NeedKind::TEXT, "text"},         {NeedKind::SOUND, "sound"},       {NeedKind::ANIM, "anim"},
    {NeedKind::KAN, "kan"},           {NeedKind::FILE, "file"},
};

// The roles a unit line may give. The error text in ReadNeeds spells them out again, so a change
// here has to be made there too.
const char* const kRoles[] = {"player", "soldier", "dog", "civilian"};

// Folds ASCII letters only, whatever the locale; other bytes pass unchanged.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// A whole decimal number in [0, most], or with `hex` also 0x followed by hexadecimal digits.
bool ReadId(const std::string& word, bool hex, int64_t most, int64_t* out) {
    // strtoull itself takes a sign and would turn "-1" into a huge unsigned value, so signs are
    // refused first, here and again after a 0x prefix.
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    const bool isHex = hex && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const char* start = word.c_str() + (isHex ? 2 : 0);
    if (*start == '\0' || *start == '-' || *start == '+' || *start == ' ') return false;
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old value would make a good
    // number fail.
    errno = 0;
    const unsigned long long value = std::strtoull(start, &end, isHex ? 16 : 10);
    if (errno != 0 || *end != '\0' || value > static_cast<unsigned long long>(most)) return false;
    *out = static_cast<int64_t>(value);
    return true;
}

// Accepts a length above 0 and up to 600 seconds. *out is written only on success, so the caller's
// default survives a refusal.
bool ReadSeconds(const std::string& word, float* out) {
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(value) || value <= 0.0f || value > 600.0f) return false;
    *out = value;
    return true;
}

// The kinds identified by name alone; their lines carry no id.
bool NamedKind(NeedKind kind) {
    return kind == NeedKind::MOVIE || kind == NeedKind::ANIM || kind == NeedKind::KAN || kind == NeedKind::FILE;
}

// What makes two entries the same entry: a unit's role and a movie's start mark do not.
using NeedKey = std::tuple<int, int64_t, int64_t, std::string>;
// "unit 5 soldier" and "unit 5 dog" share a key, so the second is a repeat. Sounds and parts keep
// the name, so one id may appear under two names. A route's ids are ordered: 3 4 and 4 3 are
// different entries.
NeedKey KeyOf(const Need& need) {
    const bool keepsName = NamedKind(need.kind) || need.kind == NeedKind::PART || need.kind == NeedKind::SOUND;
    return {static_cast<int>(need.kind), need.id, need.second, keepsName ? Lower(need.name) : std::string()};
}

// Ids stop at the largest signed 32-bit value, while a text hash may use all 32 bits, which is why
// ids are held as int64_t.
constexpr int64_t kIdMost = 0x7FFFFFFF;
constexpr int64_t kHashMost = 0xFFFFFFFF;

}  // namespace

const char* NeedKindName(NeedKind kind) {
    for (const KindSpec& spec : kKinds) {
        if (spec.kind == kind) return spec.word;
    }
    return "";
}

Needs ReadNeeds(const std::string& text, const std::string& fileName) {
    Needs needs;
    std::set<NeedKey> seen;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        // The cut falls at the first '#' even inside a word: "file a#b" reads as "file a".
        const size_t hash = raw.find('#');
        if (hash != std::string::npos) raw.resize(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        // Only records the error; each caller must also skip the line, by continue or by clearing
        // `good`.
        auto fail = [&](const std::string& why) {
            needs.errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + why);
        };
        const KindSpec* spec = nullptr;
        for (const KindSpec& candidate : kKinds) {
            if (w[0] == candidate.word) spec = &candidate;
        }
        if (!spec) {
            fail("unknown kind \"" + w[0] + "\"");
            continue;
        }
        Need need;
        need.kind = spec->kind;
        need.line = lineNumber;
        const std::string kindWord = spec->word;
        // Both limits count the kind word. "route 3 4 5" has four words against a most of 3, so
        // w[3], the "5", is named as the extra one.
        size_t most = 2;  // words the line may hold
        size_t least = 2;
        bool good = true;
        switch (need.kind) {
        case NeedKind::UNIT:
        case NeedKind::VEHICLE:
        case NeedKind::PART:
        case NeedKind::ROUTE: least = most = 3; break;
        case NeedKind::MOVIE: most = 3; break;
        case NeedKind::SOUND: least = 3; most = 5; break;
        default: break;
        }
        if (w.size() < least || w.size() > most) {
            fail(kindWord + (w.size() < least ? ": missing word" : ": extra word \"" + w[most] + "\""));
            continue;
        }
        switch (need.kind) {
        case NeedKind::MOVIE:
        case NeedKind::ANIM:
        case NeedKind::KAN:
        case NeedKind::FILE:
            need.name = w[1];
            if (need.kind == NeedKind::MOVIE && w.size() == 3) {
                if (w[2] != "start") {
                    fail("movie: unknown word \"" + w[2] + "\" (only \"start\")");
                    good = false;
                }
                need.start = true;
            }
            break;
        case NeedKind::SOUND:
            need.name = w[1];
            if (!ReadId(w[2], false, kIdMost, &need.id)) {
                fail("sound: malformed id \"" + w[2] + "\"");
                good = false;
            } else if (w.size() >= 4) {
                // A bare "line" keeps this length; a fifth word replaces it.
                need.seconds = 1.5f;
                if (w[3] != "line") {
                    fail("sound: unknown word \"" + w[3] + "\" (only \"line\")");
                    good = false;
                } else if (w.size() == 5 && !ReadSeconds(w[4], &need.seconds)) {
                    fail("sound: malformed line length \"" + w[4] + "\"");
                    good = false;
                }
            }
            break;
        default:
            // Only a text's id may be hexadecimal, so "text 0x10" and "text 16" give the same
            // entry.
            if (!ReadId(w[1], need.kind == NeedKind::TEXT, need.kind == NeedKind::TEXT ? kHashMost : kIdMost,
                        &need.id)) {
                fail(kindWord + ": malformed id \"" + w[1] + "\"");
                good = false;
                break;
            }
            if (need.kind == NeedKind::ROUTE && !ReadId(w[2], false, kIdMost, &need.second)) {
                fail("route: malformed id \"" + w[2] + "\"");
                good = false;
            } else if (need.kind == NeedKind::UNIT) {
                need.name = w[2];
                bool known = false;
                for (const char* role : kRoles) known = known || need.name == role;
                if (!known) {
                    fail("unit: unknown role \"" + need.name + "\" (player, soldier, dog or civilian)");
                    good = false;
                }
            } else if (need.kind == NeedKind::VEHICLE || need.kind == NeedKind::PART) {
                need.name = w[2];
            }
            break;
        }
        if (!good) continue;
        // Keys are stored only for lines that passed every check, so a malformed line doesn't
        // block a later good one. The first of two repeats is kept.
        if (!seen.insert(KeyOf(need)).second) {
            fail("listed twice: " + FormatNeed(need));
            continue;
        }
        needs.entries.push_back(need);
    }
    return needs;
}

// An unreadable file gives no entries and one error without a line number. Binary mode leaves any
// carriage returns in, and the word splitting drops them as white space.
Needs ReadNeedsFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Needs needs;
        needs.errors.push_back(path + ": cannot be read");
        return needs;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return ReadNeeds(text.str(), path);
}

// Named kinds ignore `id`, and the other kinds ignore `name`, except sounds and parts, where an
// empty name takes the first entry with that id. The pointer aims into needs.entries, so it lasts
// only while that vector is alive and unchanged. Returns null when nothing matches.
const Need* FindNeed(const Needs& needs, NeedKind kind, int64_t id, const std::string& name) {
    const std::string lowered = Lower(name);
    for (const Need& need : needs.entries) {
        if (need.kind != kind) continue;
        if (NamedKind(kind)) {
            if (Lower(need.name) == lowered) return &need;
        } else if (need.id == id) {
            if (kind == NeedKind::SOUND || kind == NeedKind::PART) {
                if (lowered.empty() || Lower(need.name) == lowered) return &need;
            } else {
                return &need;
            }
        }
    }
    return nullptr;
}

std::string FormatNeed(const Need& need) {
    std::string text = NeedKindName(need.kind);
    char number[32];
    switch (need.kind) {
    case NeedKind::MOVIE: return text + " " + need.name + (need.start ? " start" : "");
    case NeedKind::ANIM:
    case NeedKind::KAN:
    case NeedKind::FILE: return text + " " + need.name;
    case NeedKind::SOUND:
        text += " " + need.name + " " + std::to_string(need.id);
        if (need.seconds > 0.0f) {
            std::snprintf(number, sizeof number, " line %g", static_cast<double>(need.seconds));
            text += number;
        }
        return text;
    case NeedKind::TEXT:
        std::snprintf(number, sizeof number, " 0x%08llX", static_cast<unsigned long long>(need.id));
        return text + number;
    case NeedKind::ROUTE: return text + " " + std::to_string(need.id) + " " + std::to_string(need.second);
    default: break;
    }
    // The remaining kinds are an id, followed by the role or name if the entry has one.
    text += " " + std::to_string(need.id);
    if (!need.name.empty()) text += " " + need.name;
    return text;
}

}  // namespace levelneeds
