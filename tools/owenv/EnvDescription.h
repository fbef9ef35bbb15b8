// A level's ".env" text written at any version 0..99 from one readable description, for owenv
// build and its tests. The writer follows the file's field tables and version gates on its own;
// it shares nothing with the game's reader.
//
// The description, one item a line ('#' starts a comment, a double-quoted name may hold blanks):
//   title NAME                   the loading title (version 45 on)
//   total N                      the loading-bar total (46 on)
//   flags N                      the environment flags (48 on)
//   instance NAME OBJECT [KEY VALUES]...
//       keyword W       the record's keyword (INST; ANMI and VAMI take a trailing value)
//       flags N         instance flags (10 on); 0x400000 writes the damage block,
//                       0x800000 the effect index, 0x1000000 the render-info block
//       render N        render flags (89 on)        kind N        instance kind (1 on)
//       parent P        parent instance: before 76 in the record, from 76 in the parent-link
//                       section with the link mode
//       link M          the link mode (0, 1 or 2; 76 on)
//       type N          object type hint            texture T     override texture (49 on)
//       at X Y Z        position                    turn X Y Z    rotation in degrees
//       scale X Y Z     scale (37 on)               pair A B      render pair (67 on)
//       damage HEALTH PIECES DEBRIS BLAST RADIUS LIGHT OFF ON   (51 on; the last three 59 on)
//       lights N ID...  active light identifiers    shrubs N      shrub list (52 on)
//       effect N        effect index (64 on)
//       rinfo FLAGS N (TEXTURE VALUE REPLACEMENT)...   the render-info block's entries
//       trailing X      the ANMI animation name or VAMI speed
//   portal NAME ID OWNER TARGET A B C D N (X Y Z)... [sphere X Y Z R LIMITED] [expand E]
//          [pairs N (WATCHED CONTROLLED)...]
//                               a portal: plane, points, visibility sphere (7 on), expand
//                               flag (74 on), light pairs (77 on)
//   sections                     the rest of the description is written as it stands after the
//                                portals: the sections that follow them, in the file's order
//                                and at the version being written
// or, in place of a verbatim "sections" block, the records of EnvRecords.h (game objects,
// lights, sounds, waypoints, markers, regions, switches, sky, glass, emitters, shrubs, tracers
// and the rest, each kind in its file order, then the cameras and the movie list), written by
// EnvSectionText.h, and then
//   tail                         the rest of the description is written as it stands after the
//                                sections (owenv dump leaves the camera section and the movie
//                                list there, as the file holds them)
// Values are kept as written (integers turned decimal), so a description written back gives
// the same text.
#pragma once

#include "tools/owenv/EnvRecords.h"
#include "tools/owenv/EnvSectionText.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace envdesc {

struct Damage {
    std::string health = "100", pieces = "0", debris = "\"\"", blast = "0", radius = "0";
    std::string light = "255", soundOff = "-1", soundOn = "-1";
};

struct RenderEntry {
    std::string texture, value, replacement;
};

struct Instance {
    std::string keyword = "INST";
    std::string name, object;
    std::string flags = "0", renderFlags = "0", kind = "0";
    std::string parent = "Root", linkMode = "0";
    std::string typeHint = "0", texture = "NOTEXTURE";
    std::string position[3] = {"0", "0", "0"}, rotation[3] = {"0", "0", "0"}, scale[3] = {"1", "1", "1"};
    std::string pair[2] = {"0", "0"};
    Damage damage;
    std::vector<std::string> lights;
    std::string shrubs = "-1", effect = "-1";
    std::string renderInfoFlags = "0";
    std::vector<RenderEntry> renderEntries;
    std::string trailing = "0";
};

struct Portal {
    std::string name, id = "-1", owner, target;
    std::string plane[4] = {"0", "0", "0", "0"};
    std::vector<std::string> points;  // three coordinates a point
    std::string sphere[4] = {"0", "0", "0", "0"}, limited = "0", expand = "1";
    std::vector<std::string> pairs;  // two light numbers a pair
};

struct Description {
    std::string title = "\"\"", total = "0", flags = "0";
    std::vector<Instance> instances;
    std::vector<Portal> portals;
    std::vector<envrecords::Record> records;
    bool verbatim = false;  // "sections": the text after the portals stands as written
    std::string sections;   // the verbatim sections, or the tail after the written ones
    // A camera section built apart (owcam build, at the version written), written in place of
    // the one the camera records make; none when empty.
    std::string cameraSection;
};

// ---- Reading the description ----

class Tokens {
public:
    explicit Tokens(const std::string& line) : m_line(line) {}
    bool Next(std::string& out) {
        while (m_at < m_line.size() && (m_line[m_at] == ' ' || m_line[m_at] == '\t' || m_line[m_at] == '\r')) ++m_at;
        if (m_at >= m_line.size() || m_line[m_at] == '#') return false;
        const size_t start = m_at;
        if (m_line[m_at] == '"') {
            const size_t close = m_line.find('"', m_at + 1);
            m_at = close == std::string::npos ? m_line.size() : close + 1;
        } else {
            while (m_at < m_line.size() && m_line[m_at] != ' ' && m_line[m_at] != '\t' && m_line[m_at] != '\r') ++m_at;
        }
        out = m_line.substr(start, m_at - start);
        return true;
    }

private:
    const std::string& m_line;
    size_t m_at = 0;
};

inline bool IsNumber(const std::string& text, bool integer) { return envrecords::IsNumberText(text, integer); }

class Parser {
public:
    Parser(Tokens& tokens, std::string& error) : m_tokens(tokens), m_error(error) {}
    bool Name(std::string& out, const char* what) {
        if (m_tokens.Next(out)) return true;
        return Fail(std::string(what) + " is missing");
    }
    bool Number(std::string& out, const char* what, bool integer) {
        if (!m_tokens.Next(out)) return Fail(std::string(what) + " is missing");
        if (!IsNumber(out, integer)) return Fail(std::string(what) + " \"" + out + "\" is no number");
        return true;
    }
    // Integers may be written in hexadecimal; the file holds them in decimal.
    bool Int(std::string& out, const char* what) {
        if (!Number(out, what, true)) return false;
        out = std::to_string(std::strtoll(out.c_str(), nullptr, 0));
        return true;
    }
    bool Float(std::string& out, const char* what) { return Number(out, what, false); }
    bool Floats(std::string* out, int count, const char* what) {
        for (int i = 0; i < count; ++i)
            if (!Float(out[i], what)) return false;
        return true;
    }
    enum class Item { Name, Int, Float };
    // A count followed by COUNT groups of PER items.
    bool List(std::vector<std::string>& out, int per, const char* what, Item item) {
        std::string count;
        if (!Int(count, what)) return false;
        const long n = std::strtol(count.c_str(), nullptr, 0);
        if (n < 0 || n > 4096) return Fail(std::string(what) + " count " + count + " is out of range");
        out.clear();
        for (long i = 0; i < n * per; ++i) {
            std::string value;
            const bool ok = item == Item::Name  ? Name(value, what)
                            : item == Item::Int ? Int(value, what)
                                                : Float(value, what);
            if (!ok) return false;
            out.push_back(value);
        }
        return true;
    }
    bool Fail(const std::string& message) {
        m_error = message;
        return false;
    }
    bool Next(std::string& out) { return m_tokens.Next(out); }

private:
    Tokens& m_tokens;
    std::string& m_error;
};

inline bool ParseInstance(Parser& p, Instance& s) {
    if (!p.Name(s.name, "instance name") || !p.Name(s.object, "object name")) return false;
    for (std::string key; p.Next(key);) {
        bool ok = true;
        if (key == "keyword") ok = p.Name(s.keyword, "keyword");
        else if (key == "flags") ok = p.Int(s.flags, "flags");
        else if (key == "render") ok = p.Int(s.renderFlags, "render flags");
        else if (key == "kind") ok = p.Int(s.kind, "kind");
        else if (key == "parent") ok = p.Name(s.parent, "parent");
        else if (key == "link") ok = p.Int(s.linkMode, "link mode");
        else if (key == "type") ok = p.Int(s.typeHint, "type hint");
        else if (key == "texture") ok = p.Name(s.texture, "texture");
        else if (key == "at") ok = p.Floats(s.position, 3, "position");
        else if (key == "turn") ok = p.Floats(s.rotation, 3, "rotation");
        else if (key == "scale") ok = p.Floats(s.scale, 3, "scale");
        else if (key == "pair") ok = p.Int(s.pair[0], "render pair") && p.Int(s.pair[1], "render pair");
        else if (key == "damage") {
            Damage& d = s.damage;
            ok = p.Float(d.health, "health") && p.Int(d.pieces, "pieces") && p.Name(d.debris, "debris") &&
                 p.Float(d.blast, "blast damage") && p.Float(d.radius, "blast radius") && p.Int(d.light, "light") &&
                 p.Int(d.soundOff, "sound off") && p.Int(d.soundOn, "sound on");
        } else if (key == "lights") ok = p.List(s.lights, 1, "lights", Parser::Item::Int);
        else if (key == "shrubs") ok = p.Int(s.shrubs, "shrub list");
        else if (key == "effect") ok = p.Int(s.effect, "effect index");
        else if (key == "rinfo") {
            std::vector<std::string> entries;
            ok = p.Int(s.renderInfoFlags, "render-info flags") && p.List(entries, 3, "render-info entries", Parser::Item::Name);
            s.renderEntries.clear();
            for (size_t i = 0; ok && i + 2 < entries.size(); i += 3) {
                if (!IsNumber(entries[i + 1], false)) return p.Fail("render-info value \"" + entries[i + 1] + "\" is no number");
                s.renderEntries.push_back({entries[i], entries[i + 1], entries[i + 2]});
            }
        } else if (key == "trailing") ok = p.Name(s.trailing, "trailing value");
        else return p.Fail("unknown instance key \"" + key + "\"");
        if (!ok) return false;
    }
    return true;
}

inline bool ParsePortal(Parser& p, Portal& s) {
    if (!p.Name(s.name, "portal name") || !p.Int(s.id, "portal id") || !p.Name(s.owner, "portal owner") ||
        !p.Name(s.target, "portal target") || !p.Floats(s.plane, 4, "portal plane") ||
        !p.List(s.points, 3, "portal points", Parser::Item::Float))
        return false;
    for (std::string key; p.Next(key);) {
        bool ok = true;
        if (key == "sphere") ok = p.Floats(s.sphere, 4, "visibility sphere") && p.Int(s.limited, "distance limit");
        else if (key == "expand") ok = p.Int(s.expand, "expand flag");
        else if (key == "pairs") ok = p.List(s.pairs, 2, "light pairs", Parser::Item::Int);
        else return p.Fail("unknown portal key \"" + key + "\"");
        if (!ok) return false;
    }
    return true;
}

// Reads a description; false with ERROR naming the line when it cannot be read.
inline bool Parse(const std::string& text, Description& out, std::string& error) {
    out = Description{};
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        Tokens tokens(line);
        Parser p(tokens, error);
        std::string word, extra;
        if (!tokens.Next(word)) continue;
        bool ok = true;
        if (word == "title") ok = p.Name(out.title, "title");
        else if (word == "total") ok = p.Int(out.total, "total");
        else if (word == "flags") ok = p.Int(out.flags, "flags");
        else if (word == "instance") {
            out.instances.emplace_back();
            ok = ParseInstance(p, out.instances.back());
        } else if (word == "portal") {
            out.portals.emplace_back();
            ok = ParsePortal(p, out.portals.back());
        } else if (word == "sections" || word == "tail") {
            std::ostringstream rest;
            rest << in.rdbuf();
            out.sections = rest.str();
            out.verbatim = word == "sections";
            for (const envrecords::Record& r : out.records) {
                if (out.verbatim && !r.Is("hlo") && !r.Is("hlolink")) {
                    error = "line " + std::to_string(number) + ": a verbatim sections block follows a " + r.spec->kind +
                            " record";
                    return false;
                }
            }
            return true;
        } else if (const envrecords::KindSpec* kind = envrecords::FindKind(word)) {
            out.records.emplace_back();
            auto next = [&tokens](std::string& token) { return tokens.Next(token); };
            ok = envrecords::ReadRecord(*kind, next, out.records.back(), error);
        } else {
            ok = p.Fail("unknown item \"" + word + "\"");
        }
        if (ok && (word == "title" || word == "total" || word == "flags") && tokens.Next(extra))
            ok = p.Fail("\"" + extra + "\" follows " + word);
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

// ---- Writing the ".env" text ----

inline void PutAll(std::ostringstream& out, const std::string* values, int count) {
    for (int i = 0; i < count; ++i) out << ' ' << values[i];
}

inline bool HasFlag(const std::string& flags, unsigned long bit) {
    return (std::strtoul(flags.c_str(), nullptr, 0) & bit) != 0;
}

inline std::string InstanceRecord(const Instance& s, int v) {
    std::ostringstream out;
    out << s.keyword;
    if (v >= 10) out << ' ' << s.flags;
    if (v >= 89) out << ' ' << s.renderFlags;
    if (v >= 1) out << ' ' << s.kind;
    out << ' ' << s.name;
    if (v < 76) out << ' ' << s.parent;
    out << ' ' << s.typeHint << ' ' << s.object;
    if (v >= 49) out << ' ' << s.texture;
    PutAll(out, s.position, 3);
    PutAll(out, s.rotation, 3);
    if (v >= 37) PutAll(out, s.scale, 3);
    if (v >= 67) PutAll(out, s.pair, 2);
    if (v >= 51 && HasFlag(s.flags, 0x400000)) {
        const Damage& d = s.damage;
        out << ' ' << d.health << ' ' << d.pieces << ' ' << d.debris << ' ' << d.blast << ' ' << d.radius;
        if (v >= 59) out << ' ' << d.light << ' ' << d.soundOff << ' ' << d.soundOn;
    }
    if (v >= 86) out << " 0";
    out << ' ' << s.lights.size();
    for (const std::string& light : s.lights) out << ' ' << light;
    if (v >= 52) out << ' ' << s.shrubs;
    if (v >= 64 && HasFlag(s.flags, 0x800000)) out << ' ' << s.effect;
    // Flags exist from version 10, so the render-info block does too.
    if (v >= 10 && HasFlag(s.flags, 0x1000000)) {
        out << " RINFO " << s.renderInfoFlags;
        if (HasFlag(s.renderInfoFlags, 0x1)) {
            out << " ENTRIES " << s.renderEntries.size();
            for (const RenderEntry& e : s.renderEntries) out << ' ' << e.texture << ' ' << e.value << ' ' << e.replacement;
        }
        if (HasFlag(s.renderInfoFlags, 0x2)) out << ' ' << s.effect;
    }
    if (s.keyword == "ANMI" || s.keyword == "VAMI") out << ' ' << s.trailing;
    out << '\n';
    return out.str();
}

inline std::string PortalRecord(const Portal& p, int v) {
    std::ostringstream out;
    out << "PORTAL " << p.name;
    if (v >= 42) out << ' ' << p.id;
    out << ' ' << p.owner << ' ' << p.target << " 0 0";
    PutAll(out, p.plane, 4);
    out << ' ' << p.points.size() / 3;
    for (const std::string& c : p.points) out << ' ' << c;
    if (v >= 7) {
        PutAll(out, p.sphere, 4);
        out << ' ' << p.limited;
    }
    if (v >= 74) out << ' ' << p.expand;
    if (v >= 77) {
        out << ' ' << p.pairs.size() / 2;
        for (const std::string& n : p.pairs) out << ' ' << n;
    }
    out << '\n';
    return out.str();
}

// The ".env" text of the description at version V (0..99).
inline std::string Write(const Description& d, int v) {
    std::ostringstream out;
    out << "Version " << v << '\n';
    if (v >= 45) out << d.title << '\n';
    if (v >= 46) out << d.total << '\n';
    if (v >= 48) out << d.flags << '\n';
    for (const Instance& i : d.instances) out << InstanceRecord(i, v);
    out << "ENDI\n";
    const auto hlo = [&d, v](const char* list) { return envsectiontext::HLOList(d.records, list, v); };
    // Each list's first word is read ahead: a link record's is the child's name, a game-object
    // or portal record's its own keyword, an empty list's its end word.
    if (v >= 76) {
        for (const Instance& i : d.instances)
            if (i.parent != "Root") out << i.name << ' ' << i.parent << ' ' << i.linkMode << '\n';
        out << "ENDPCLINKS\n";
        if (v >= 96) out << hlo("unique") << "HLOUX\n";
    }
    out << hlo("plain") << "HLOX\n";
    if (v >= 87) out << hlo("shared") << "HLOSX\n";
    if (v >= 76) {
        for (const envrecords::Record* l : envsectiontext::OfKind(d.records, "hlolink"))
            out << l->One("child") << ' ' << l->One("parent") << ' ' << l->One("mode") << '\n';
        out << "ENDPCLINKS\n";
    }
    for (const Portal& p : d.portals) out << PortalRecord(p, v);
    out << "ENDP\n";
    if (!d.verbatim) {
        out << envsectiontext::Sections(d.records, v, std::strtoul(d.flags.c_str(), nullptr, 0));
        out << envsectiontext::CamerasAndMovies(d.records, v, d.cameraSection.empty() ? nullptr : &d.cameraSection);
    }
    out << d.sections;
    return out.str();
}

}  // namespace envdesc
