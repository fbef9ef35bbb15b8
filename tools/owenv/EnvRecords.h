// The readable records of an environment description that follow the instances: one record a
// line, a kind word, the kind's positional values, then KEY VALUES pairs in any order. Each kind
// has a table of its keys with their value forms and defaults, so a record needs to name only
// what differs from the defaults, and a dump can print a record back in the same form.
//
// A value form is a string of letters: 'i' an integer (hexadecimal allowed, kept decimal), 'f' a
// number, 'n' a name. A form starting with '#' is a list: a count, then count groups of the
// letters that follow.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace envrecords {

struct FieldSpec {
    const char* key;
    const char* form;
    const char* defaults;  // blank-separated; a list's default is empty
};

struct KindSpec {
    const char* kind;
    std::vector<FieldSpec> positional;
    std::vector<FieldSpec> fields;
};

// The record kinds, in the order the file holds their sections.
inline const std::vector<KindSpec>& Kinds() {
    static const std::vector<KindSpec> kinds = {
        {"hlo",
         {{"model", "n", ""}, {"parent", "n", ""}, {"object", "n", ""}, {"identifier", "i", ""}},
         {{"list", "n", "plain"},             // unique, plain or shared
          {"second", "n", "NONE"},            // the second model name of a unique record
          {"flags", "i", "0"},                {"render", "i", "0"},
          {"texture", "n", "NOTEXTURE"},      {"at", "fff", "0 0 0"},
          {"turn", "fff", "0 0 0"},           {"player", "i", "0"},
          {"priority", "i", "0"},             {"variant", "i", "0"},
          {"stat", "n", "NONE"},              {"stattype", "i", "0"},
          {"startwaypoint", "i", "0"},        {"active", "i", "0"},
          {"flag8", "i", "0"},                {"inactive", "i", "0"},
          {"collidable", "i", "0"},           {"flag200", "i", "1"},
          {"damageable", "i", "1"},           {"flag20", "i", "0"},
          {"overrides", "fffff", "-1000 -1000 -1000 -1000 -1000"},
          {"override8", "f", "-1000"},        {"statvalues", "iiiiiiii", "0 0 0 0 0 0 0 0"},
          {"linked", "n", "NONE"},            {"kindword", "n", "NONE"},
          {"triggers", "#n", ""},             {"extranames", "#n", ""},
          {"option", "i", "0"},               {"optionvalues", "ffffff", "0 0 0 0 0 0"},
          {"option40", "if", "0 0"},          {"path", "i", "0"},
          {"pathvalues", "ffffffff", "0 0 0 0 0 0 0 0"},
          {"optiontail", "ii", "0 0"},        {"indexflags", "#i", ""},
          {"overrides67", "ff", "-1000 -1000"},
          {"items", "#nii", ""},              {"extravalue", "i", "-1"},
          {"extrascales", "ff", "1 1"},       {"vehicle", "ffffffi", "0 100 -400 0 100 100 1"},
          {"copylights", "i", "1"},           {"lights", "#i", ""},
          {"attach", "#nin", ""},             {"rinfo", "i", "0"},
          {"entries", "#nfn", ""},            {"effect", "i", "-1"}}},
        // A link of a game object's model to an instance (from version 76).
        {"hlolink", {{"child", "n", ""}, {"parent", "n", ""}, {"mode", "i", ""}}, {}},
        {"light",
         {{"type", "n", ""}, {"slot", "i", ""}, {"name", "n", ""}},
         {{"flags", "i", "0"},           {"ambient", "ffff", "0 0 0 1"},
          {"diffuse", "ffff", "1 1 1 1"}, {"angles", "fff", "0 0 0"},
          {"at", "fff", "0 0 0"},        {"cone", "ff", "30 60"},
          {"range", "f", "2000"},        {"times", "ff", "0 0"},
          {"attach", "n", "NONE"},       {"glowswitch", "i", "0"},
          {"glow", "f", "0"},            {"sprite", "n", "NONE"},
          {"attenuation", "fff", "1 0 0"}, {"projected", "n", "NOTEXTURE"}}},
        {"node", {{"at", "fff", ""}}, {}},
        {"sound",
         {{"sample", "n", ""}},
         {{"second", "n", "NONE"},   {"at", "fff", "0 0 0"},       {"positional", "i", "1"},
          {"value", "f", "0"},       {"distances", "fff", "100 1000 1"},
          {"delays", "ii", "0 0"},   {"enabled", "i", "1"}}},
        {"waypoints", {{"capacity", "i", ""}}, {}},
        {"waypoint",
         {{"name", "n", ""}},
         {{"at", "fff", "0 0 0"}, {"direction", "fff", "0 0 0"}, {"wait", "i", "0"}, {"next", "i", "-1"},
          {"branch", "ii", "-1 0"},  // alternative and percentage
          {"modes", "ii", "-1 -1"}}},
        {"navigation", {{"factor", "f", ""}}, {{"alternative", "i", "0"}}},
        {"marker",
         {{"at", "fff", ""}},
         {{"flags", "i", "0"},
          {"neighbours", "iiiii", "-1 -1 -1 -1 -1"},
          {"weights", "fffff", "1 1 1 1 1"},
          {"kinds", "iiiii", "0 0 0 0 0"},
          {"costs", "fffff", "20000 20000 20000 20000 20000"},
          {"name", "n", "NONE"},
          {"second", "n", "NONE"}}},
        {"region",
         {{"name", "n", ""}, {"kind", "i", ""}},
         {{"turn", "fff", "0 0 0"}, {"at", "fff", "0 0 0"}, {"min", "fff", "0 0 0"}, {"max", "fff", "0 0 0"},
          {"sphere", "ffff", "0 0 0 0"}}},
        {"switch",
         {{"name", "n", ""}, {"parent", "n", ""}, {"kind", "n", ""}, {"region", "n", ""}},
         {{"at", "fff", "0 0 0"}, {"turn", "fff", "0 0 0"}, {"objects", "ii", "-1 -1"}, {"value", "i", "-1"}}},
        {"sky",
         {},
         {{"back", "ffff", "0 0 0 1"},  {"fog", "ff", "3000 10000"},   {"fog2", "ff", "3000 10000"},
          {"start", "f", "10"},         {"dimming", "i", "1"},         {"gaps", "ff", "10 20"},
          {"changes", "ff", "4 10"},    {"strengths", "ff", "0.5 1"},  {"glare", "ff", "25 0.6"}}},
        {"skylayer",
         {{"layer", "i", ""}, {"texture", "n", ""}},
         {{"repeat", "f", "1"}, {"value", "i", "0"}, {"colour", "ffff", "1 1 1 1"}, {"scroll", "fff", "0 0 0"},
          {"curve", "f", "0"}, {"height", "f", "0"}, {"flags", "i", "0"}}},
        {"skycolour", {{"group", "i", ""}, {"key", "i", ""}, {"colour", "ffff", ""}}, {}},
        {"glazier", {{"capacity", "i", ""}}, {}},
        {"pane",
         {},
         {{"colour", "ffff", "0.5 1 1 1"},  // alpha, red, green, blue
          {"specular", "fff", "1 1 1"},      {"power", "f", "16"},
          {"splits", "ii", "0 2"},           // reserved, split count
          {"floors", "ff", "0 0"},          {"speeds", "ff", "0 0"},
          {"thickness", "f", "2"},          {"points", "#fff", ""},
          {"lights", "#i", ""},             {"reflection", "fn", "0.5 NOTEXTURE"},
          {"flags", "i", "0"},              {"attached", "n", "NONE"}}},
        {"emitter",
         {{"name", "n", ""}, {"kind", "i", ""}},
         {{"delay", "f", "0"},             {"at", "fff", "0 0 0"},
          {"from", "fff", "0 0 0"},        {"to", "fff", "0 0 0"},
          {"size", "f", "1"},              {"endsize", "ff", "1 1"},
          {"growth", "f", "0"},            {"region", "n", "NONE"},
          {"life", "ff", "1 1"},           {"active", "f", "0"},
          {"interval", "ff", "0.2 0.2"},   {"instance", "n", "-NULL_OBJECT-"},
          {"flags", "i", "0"},             {"colour", "ffff", "1 1 1 1"}}},
        {"shrubkind", {{"object", "n", ""}}, {{"distance", "f", "3000"}}},
        {"shrublist", {}, {}},
        {"shrub",
         {{"at", "fff", ""}},
         {{"flags", "i", "0"}, {"turn", "fff", "0 0 0"}, {"scale", "f", "1"}, {"kind", "i", "0"}}},
        {"tracer", {{"at", "fff", ""}}, {}},
        {"textureanimation", {{"values", "ffffiiiiff", ""}}, {}},
        {"named", {{"number", "i", ""}, {"name", "n", ""}}, {}},
        // The camera section after the environment's own (CAMFREE, CAMTARGPOS, CAMTARGOBJ or
        // CAMCHASEOBJ): a path is its mode, start waypoint, delay, offset and speed; the dolly its
        // delay, direction, start, end and duration; the zoom its delay, field of view, start,
        // target and duration; the shake its delay, amplitude and duration.
        {"camera",
         {{"keyword", "n", ""}, {"name", "n", ""}},
         {{"flags", "i", "0"},            {"zone", "n", "UNDEFINED"},
          {"at", "fff", "0 0 0"},         {"angles", "fff", "0 0 0"},
          {"target", "fff", "0 0 0"},     {"object", "n", "UNDEFINED"},
          {"objectid", "i", "-1"},        {"second", "n", "UNDEFINED"},
          {"look", "fff", "0 0 0"},       {"chase", "fff", "0 0 0"},
          {"path", "iifff", "0 -1 0 0 0"}, {"targetpath", "iifff", "0 -1 0 0 0"},
          {"rail", "#i", ""},             {"railradius", "f", "0"},
          {"dolly", "fffffff", "0 0 0 0 0 0 0"},
          {"zoom", "fffff", "0 70 0 0 0"}, {"shake", "fff", "0 0 0"},
          {"switch", "f", "0"},           {"regions", "#i", ""},
          {"hold", "f", "0"}}},
        // A movie script the level loads (the movie list after the cameras).
        {"movie", {{"file", "n", ""}}, {}},
    };
    return kinds;
}

inline const KindSpec* FindKind(const std::string& kind) {
    for (const KindSpec& k : Kinds())
        if (kind == k.kind) return &k;
    return nullptr;
}

inline std::vector<std::string> SplitWords(const char* text) {
    std::vector<std::string> out;
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!word.empty()) out.push_back(word);
            word.clear();
            if (*c == '\0') break;
        } else {
            word += *c;
        }
    }
    return out;
}

struct Record {
    const KindSpec* spec = nullptr;
    std::map<std::string, std::vector<std::string>> values;  // only what the description set

    // The values of KEY: the record's own or the kind's defaults (a list holds its count first).
    std::vector<std::string> Get(const std::string& key) const {
        const auto found = values.find(key);
        if (found != values.end()) return found->second;
        for (const auto* fields : {&spec->positional, &spec->fields}) {
            for (const FieldSpec& f : *fields) {
                if (key != f.key) continue;
                if (f.form[0] == '#') return {"0"};
                return SplitWords(f.defaults);
            }
        }
        return {};
    }
    std::string One(const std::string& key, size_t index = 0) const {
        const std::vector<std::string> v = Get(key);
        return index < v.size() ? v[index] : std::string();
    }
    long Int(const std::string& key, size_t index = 0) const {
        return std::strtol(One(key, index).c_str(), nullptr, 10);
    }
    bool Is(const char* kind) const { return std::strcmp(spec->kind, kind) == 0; }
    void Set(const std::string& key, std::vector<std::string> v) { values[key] = std::move(v); }
};

// ---- Numbers as text ----

// The shortest text that reads back as the same float, so values printed by a dump write the
// same file again.
inline std::string FloatText(float value) {
    char text[32];
    for (int precision = 6; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

inline std::string IntText(long long value) { return std::to_string(value); }

// ---- Reading one record's values ----

inline bool IsNumberText(const std::string& text, bool integer) {
    if (text.empty()) return false;
    char* end = nullptr;
    if (integer) {
        (void)std::strtoll(text.c_str(), &end, 0);
    } else {
        (void)std::strtod(text.c_str(), &end);
    }
    return end != nullptr && *end == '\0';
}

// NEXT hands out the line's tokens; false at the end of the line.
template <typename Next>
bool ReadForm(Next& next, const FieldSpec& f, std::vector<std::string>& out, std::string& error) {
    out.clear();
    auto one = [&](char type, std::string& value) {
        if (!next(value)) {
            error = std::string(f.key) + " is missing";
            return false;
        }
        if (type == 'n') return true;
        if (!IsNumberText(value, type == 'i')) {
            error = std::string(f.key) + " \"" + value + "\" is no number";
            return false;
        }
        // Integers may be written in hexadecimal; the file holds them in decimal. A value
        // above the signed range (a flag word) keeps its bits.
        if (type == 'i') value = IntText(static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(value.c_str(), nullptr, 0))));
        return true;
    };
    const char* form = f.form;
    if (form[0] != '#') {
        for (; *form != '\0'; ++form) {
            std::string value;
            if (!one(*form, value)) return false;
            out.push_back(value);
        }
        return true;
    }
    std::string count;
    if (!one('i', count)) return false;
    const long n = std::strtol(count.c_str(), nullptr, 10);
    if (n < 0 || n > 4096) {
        error = std::string(f.key) + " count " + count + " is out of range";
        return false;
    }
    out.push_back(count);
    const std::string group = form + 1;
    for (long i = 0; i < n; ++i) {
        for (char type : group) {
            std::string value;
            if (!one(type, value)) return false;
            out.push_back(value);
        }
    }
    return true;
}

template <typename Next>
bool ReadRecord(const KindSpec& spec, Next& next, Record& out, std::string& error) {
    out = Record{};
    out.spec = &spec;
    for (const FieldSpec& f : spec.positional) {
        std::vector<std::string> v;
        if (!ReadForm(next, f, v, error)) return false;
        out.values[f.key] = v;
    }
    for (std::string key; next(key);) {
        const FieldSpec* field = nullptr;
        for (const FieldSpec& f : spec.fields)
            if (key == f.key) field = &f;
        if (field == nullptr) {
            error = "unknown " + std::string(spec.kind) + " key \"" + key + "\"";
            return false;
        }
        std::vector<std::string> v;
        if (!ReadForm(next, *field, v, error)) return false;
        out.values[field->key] = v;
    }
    return true;
}

// A list of one record a line ('#' starts a comment) whose kinds are among KINDS. CHECK sees
// each record with the ones before it and may refuse it with a message. False with ERROR
// naming the line.
template <typename Check>
bool ParseList(const std::string& text, const std::vector<KindSpec>& kinds, Check check, std::vector<Record>& out,
               std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line.substr(0, line.find('#')));
        auto next = [&words](std::string& token) { return static_cast<bool>(words >> token); };
        std::string first;
        if (!next(first)) continue;
        const KindSpec* kind = nullptr;
        for (const KindSpec& k : kinds)
            if (first == k.kind) kind = &k;
        Record r;
        error.clear();
        if (kind == nullptr) {
            error = "unknown item \"" + first + "\"";
        } else if (ReadRecord(*kind, next, r, error)) {
            error = check(r, out);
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

// ---- Printing a record (the dump) ----

inline std::string Join(const std::vector<std::string>& values) {
    std::string out;
    for (const std::string& v : values) out += (out.empty() ? "" : " ") + v;
    return out;
}

// The record's line: its positional values, then the keys whose values differ from the defaults.
inline std::string RecordLine(const Record& r) {
    std::string line = r.spec->kind;
    for (const FieldSpec& f : r.spec->positional) line += " " + Join(r.Get(f.key));
    for (const FieldSpec& f : r.spec->fields) {
        const auto found = r.values.find(f.key);
        if (found == r.values.end()) continue;
        const std::vector<std::string> defaults =
            f.form[0] == '#' ? std::vector<std::string>{"0"} : SplitWords(f.defaults);
        if (found->second == defaults) continue;
        line += std::string(" ") + f.key + " " + Join(found->second);
    }
    return line + "\n";
}

inline Record Make(const char* kind) {
    Record r;
    r.spec = FindKind(kind);
    return r;
}

}  // namespace envrecords
