// Writers of the surface-property file (".spl") and the surface decal file (".sdl"), written
// from the tables of the format, with the readable sources the environment tool builds them
// from. Shared by the tool and the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace surfacefile {

// Turns hand-written line-based sources into surface and decal records, and those records into the
// text of the two file formats. Parsing and writing are separate steps that meet only in the plain
// structs: a parser fills the caller's container, and a writer returns the whole file as one
// string without touching the disk. The parsers return false and set a message at the first
// problem, leaving what was read before it in the container. Output is split by spaces, so names
// must be single words, which reading them with >> ensures.
struct DebrisVariant {
    std::string sprite;
    int32_t colour = 0;
};

// The variants and the debris numbers below them reach the file only when flags has 0x400;
// otherwise the writer drops them.
struct Surface {
    std::string name;
    uint32_t words[5] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // [0] the colour
    float floatValue = 0.5f;
    int32_t intValue = 0;   // the second property word
    uint32_t flags = 0;     // the first property word (0x400: debris follows)
    std::string soundBank = "None";
    int32_t values[10] = {};
    std::vector<DebrisVariant> variants;
    int32_t debrisFlags = 0, maxCount = 0, minCount = 0;
    float fastSpeed = 0, slowSpeed = 0, maxSize = 0, minSize = 0;
};

// The version 5 text: a tag word and the version, the count, then one record per surface.
inline std::string WriteSurfaceFile(const std::vector<Surface>& surfaces) {
    std::string out = "SURFACES 5\n" + std::to_string(surfaces.size()) + "\n";
    char line[512];
    for (const Surface& s : surfaces) {
        const bool debris = (s.flags & 0x400) != 0;
        // Six hex words follow the name: a constant zero, then the five stored ones, so words[0]
        // lands in the second column.
        std::snprintf(line, sizeof line, "%s %08x %08x %08x %08x %08x %08x %f %d %u %s", s.name.c_str(), 0u, s.words[0],
                      s.words[1], s.words[2], s.words[3], s.words[4], static_cast<double>(s.floatValue), s.intValue,
                      s.flags, s.soundBank.c_str());
        out += line;
        for (int32_t v : s.values) out += " " + std::to_string(v);
        if (debris) {
            // The count goes first because the number of variants differs per surface, while the
            // seven values after them are fixed.
            out += " " + std::to_string(s.variants.size());
            for (const DebrisVariant& v : s.variants) out += " " + v.sprite + " " + std::to_string(v.colour);
            std::snprintf(line, sizeof line, " %d %d %d %f %f %f %f", s.debrisFlags, s.maxCount, s.minCount,
                          static_cast<double>(s.fastSpeed), static_cast<double>(s.slowSpeed),
                          static_cast<double>(s.maxSize), static_cast<double>(s.minSize));
            out += line;
        }
        out += "\n";
    }
    return out;
}

// Base 0 lets the source use decimal, 0x hex or leading-zero octal. A minus sign wraps, so "-1"
// gives 0xFFFFFFFF, which the int item casts back to -1. Text that is no number gives 0 rather
// than an error.
inline uint32_t Number(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0)); }

// The readable source: 'surface NAME', then items of that surface (see owenv's usage).
inline bool ParseSurfaces(const std::string& source, std::vector<Surface>& surfaces, std::string& error) {
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it.
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        auto fail = [&](const char* what) {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        if (key == "surface") {
            // Appends to whatever the caller passed in; the vector isn't cleared first.
            surfaces.emplace_back();
            if (!(words >> surfaces.back().name)) return fail("a surface needs a name");
            continue;
        }
        if (surfaces.empty()) return fail("an item before the first surface");
        // Holds for this line only: the next surface line may reallocate the vector.
        Surface& s = surfaces.back();
        std::string a;
        bool ok = true;
        if (key == "colour") {
            ok = static_cast<bool>(words >> a);
            s.words[0] = Number(a);
        } else if (key == "words") {
            // Starts at 1 because words[0] belongs to the colour item.
            for (int i = 1; i < 5 && ok; ++i) {
                ok = static_cast<bool>(words >> a);
                s.words[i] = Number(a);
            }
        } else if (key == "float") {
            ok = static_cast<bool>(words >> s.floatValue);
        } else if (key == "int") {
            ok = static_cast<bool>(words >> a);
            s.intValue = static_cast<int32_t>(Number(a));
        } else if (key == "flags") {
            ok = static_cast<bool>(words >> a);
            s.flags = Number(a);
        } else if (key == "sound") {
            ok = static_cast<bool>(words >> s.soundBank);
        } else if (key == "values") {
            // All ten values are required; after the first bad one, ok stops further reads.
            for (int32_t& v : s.values) ok = ok && static_cast<bool>(words >> v);
        } else if (key == "debris") {
            ok = static_cast<bool>(words >> s.debrisFlags >> s.maxCount >> s.minCount >> s.fastSpeed >> s.slowSpeed >>
                                   s.maxSize >> s.minSize);
            // OR keeps the bits an earlier flags item set, while a flags item replaces the whole
            // word.
            s.flags |= 0x400;
        } else if (key == "variant") {
            DebrisVariant v;
            ok = static_cast<bool>(words >> v.sprite >> v.colour);
            s.variants.push_back(v);
        } else {
            return fail("unknown item");
        }
        if (!ok) return fail("missing or bad value");
    }
    if (surfaces.empty()) {
        error = "no surface";
        return false;
    }
    return true;
}

// Each inner list must hold exactly kinds pairs, since the file gives that count once in its
// header and none per row.
struct DecalTable {
    int32_t kinds = 0;
    std::vector<std::vector<std::pair<std::string, float>>> surfaces;
};

// A first number (not used), the surface count and the kinds per surface, then per surface the
// kinds' texture names and sizes.
inline std::string WriteDecalFile(const DecalTable& table) {
    // Two surfaces with three kinds give the header "0 2 3".
    std::string out = "0 " + std::to_string(table.surfaces.size()) + " " + std::to_string(table.kinds) + "\n";
    char pair[160];
    for (const auto& kinds : table.surfaces) {
        for (const auto& [texture, size] : kinds) {
            std::snprintf(pair, sizeof pair, "%s %f ", texture.c_str(), static_cast<double>(size));
            out += pair;
        }
        out += "\n";
    }
    return out;
}

// The kinds line has to precede the surfaces, whose pairs are checked against it as they are read.
inline bool ParseDecals(const std::string& source, DecalTable& table, std::string& error) {
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "kinds") {
            if (!(words >> table.kinds) || table.kinds < 1) {
                error = "line " + std::to_string(number) + ": kinds needs a positive count";
                return false;
            }
        } else if (key == "surface") {
            std::string name;
            // The name is read only to step past it; a row is known by its position in the table.
            words >> name;
            std::vector<std::pair<std::string, float>> kinds;
            std::string texture;
            float size = 0;
            while (words >> texture >> size) kinds.emplace_back(texture, size);
            // The loop above ends at the first pair that doesn't parse, so with kinds 2 the line
            // "surface s a 1 b x" yields one pair and is refused here.
            if (static_cast<int32_t>(kinds.size()) != table.kinds) {
                error = "line " + std::to_string(number) + ": each surface needs 'kinds' texture and size pairs";
                return false;
            }
            table.surfaces.push_back(kinds);
        } else {
            error = "line " + std::to_string(number) + ": unknown item";
            return false;
        }
    }
    if (table.kinds < 1 || table.surfaces.empty()) {
        error = "kinds and at least one surface are needed";
        return false;
    }
    return true;
}

}  // namespace surfacefile
