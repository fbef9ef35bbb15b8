// Writes the navigation files from readable lists, independently of the game's readers:
// route markers (".rmd") and the quad tree (".qtd"). Shared by owenv and the tests.
//
// rmd source, one item per line (';' starts a comment):
//   version N                    write the header form (0xFFFFFFFF, N, count); without it the
//                                file starts with the count and holds 80-byte records
//   count N                      write N as the count whatever the markers listed
//   marker X Y Z [flags F] [island I] [cost C] [cost2 C]
//                                cost: the record's cost factor (default 1); cost2: the extra
//                                float of version 1 and later (default: cost)
//   link N [kind K] [weight W] [value V]   the next link slot of the last marker (up to five)
// qtd source:
//   node FLAGS MARKER CHILD X Z HALF       CHILD: the number of the first of four child nodes,
//                                          written as its byte offset (CHILD x 20), or - for a leaf;
//                                          @N writes the raw offset N
//   count N / markers N / blocked N        the node count written (default: the nodes listed),
//                                          and the two trailing counts
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"

namespace navtext {

struct Link {
    uint32_t neighbour = 0xFFFF;
    uint32_t kind = 0;
    float weight = 1.0f;
    float value = 20000.0f;
};

struct Marker {
    float x = 0, y = 0, z = 0;
    uint32_t island = 0;
    uint32_t flags = 0;
    float cost = 1.0f;
    float cost2 = 1.0f;
    bool cost2Set = false;
    std::vector<Link> links;
};

struct MarkerFile {
    bool header = false;
    uint32_t version = 0;
    bool countSet = false;
    uint32_t count = 0;
    std::vector<Marker> markers;
};

inline std::vector<uint8_t> WriteRmd(const MarkerFile& file) {
    ByteWriter out;
    const uint32_t count = file.countSet ? file.count : static_cast<uint32_t>(file.markers.size());
    if (file.header) {
        out.U32(0xFFFFFFFFu);
        out.U32(file.version);
    }
    out.U32(count);
    for (const Marker& m : file.markers) {
        out.F32(m.x);
        out.F32(m.y);
        out.F32(m.z);
        for (size_t slot = 0; slot < 5; ++slot) {
            const Link link = slot < m.links.size() ? m.links[slot] : Link{};
            out.U16(static_cast<uint16_t>(link.neighbour));
            out.U16(static_cast<uint16_t>(link.kind));
            out.F32(link.weight);
            out.F32(link.value);
        }
        out.U16(static_cast<uint16_t>(m.island));
        out.U16(static_cast<uint16_t>(m.flags));
        out.F32(m.cost);
        if (file.header && file.version >= 1) out.F32(m.cost2Set ? m.cost2 : m.cost);
    }
    return out.Buffer();
}

inline float ParseFloat(const std::string& word) {
    if (word == "nan") return __builtin_nanf("");
    return std::strtof(word.c_str(), nullptr);
}

inline uint32_t ParseUint(const std::string& word) {
    return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 0));
}

inline bool ParseRmd(const std::string& text, MarkerFile& file, std::string& error) {
    file = MarkerFile{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t c = line.find(';'); c != std::string::npos) line.erase(c);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        std::string a, b, c;
        if (key == "version") {
            if (!(words >> a)) return fail("version needs a number");
            file.header = true;
            file.version = ParseUint(a);
        } else if (key == "count") {
            if (!(words >> a)) return fail("count needs a number");
            file.countSet = true;
            file.count = ParseUint(a);
        } else if (key == "marker") {
            Marker m;
            if (!(words >> a >> b >> c)) return fail("marker needs X Y Z");
            m.x = ParseFloat(a), m.y = ParseFloat(b), m.z = ParseFloat(c);
            std::string field, value;
            while (words >> field >> value) {
                if (field == "flags") m.flags = ParseUint(value);
                else if (field == "island") m.island = ParseUint(value);
                else if (field == "cost") m.cost = ParseFloat(value);
                else if (field == "cost2") m.cost2 = ParseFloat(value), m.cost2Set = true;
                else return fail("unknown marker field " + field);
            }
            file.markers.push_back(m);
        } else if (key == "link") {
            if (file.markers.empty()) return fail("link before any marker");
            if (file.markers.back().links.size() >= 5) return fail("a marker has five links at most");
            Link link;
            if (!(words >> a)) return fail("link needs a neighbour");
            link.neighbour = a == "-" ? 0xFFFF : ParseUint(a);
            std::string field, value;
            while (words >> field >> value) {
                if (field == "kind") link.kind = ParseUint(value);
                else if (field == "weight") link.weight = ParseFloat(value);
                else if (field == "value") link.value = ParseFloat(value);
                else return fail("unknown link field " + field);
            }
            file.markers.back().links.push_back(link);
        } else {
            return fail("unknown item " + key);
        }
    }
    return true;
}

struct Node {
    uint32_t flags = 0;
    uint32_t marker = 0;
    uint32_t offset = 0;
    float x = 0, z = 0, half = 0;
};

struct TreeFile {
    bool countSet = false;
    uint32_t count = 0;
    uint32_t markers = 0;
    uint32_t blocked = 0;
    std::vector<Node> nodes;
};

inline std::vector<uint8_t> WriteQtd(const TreeFile& file) {
    ByteWriter out;
    out.U32(file.countSet ? file.count : static_cast<uint32_t>(file.nodes.size()));
    for (const Node& n : file.nodes) {
        out.U16(static_cast<uint16_t>(n.flags));
        out.U16(static_cast<uint16_t>(n.marker));
        out.U32(n.offset);
        out.F32(n.x);
        out.F32(n.z);
        out.F32(n.half);
    }
    out.U32(file.markers);
    out.U32(file.blocked);
    return out.Buffer();
}

inline bool ParseQtd(const std::string& text, TreeFile& file, std::string& error) {
    file = TreeFile{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t c = line.find(';'); c != std::string::npos) line.erase(c);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        std::string a;
        if (key == "node") {
            std::string flags, marker, child, x, z, half;
            if (!(words >> flags >> marker >> child >> x >> z >> half))
                return fail("node needs FLAGS MARKER CHILD X Z HALF");
            Node n;
            n.flags = ParseUint(flags);
            n.marker = ParseUint(marker);
            if (child == "-") n.offset = 0;
            else if (child[0] == '@') n.offset = ParseUint(child.substr(1));
            else n.offset = ParseUint(child) * 20u;
            n.x = ParseFloat(x), n.z = ParseFloat(z), n.half = ParseFloat(half);
            file.nodes.push_back(n);
        } else if (key == "count" || key == "markers" || key == "blocked") {
            if (!(words >> a)) return fail(key + " needs a number");
            const uint32_t v = ParseUint(a);
            if (key == "count") file.countSet = true, file.count = v;
            else if (key == "markers") file.markers = v;
            else file.blocked = v;
        } else {
            return fail("unknown item " + key);
        }
    }
    return true;
}

// A level's own marker number at a place of its layout: the built marker nearest the place.
struct NumberedPlace {
    uint32_t number = 0;
    float x = 0, y = 0, z = 0;
};

// Renumbers the built markers so that each place's number names the marker nearest it (the level's
// script links and cuts markers by those numbers). Each place takes the nearest marker no earlier
// place took, swapping numbers with the marker that held its number; the links and the tree's
// leaves follow. A place whose number is past the built markers, or taken by an earlier place, is
// left alone and counted into `skipped`.
inline void NumberMarkersAtPlaces(const std::vector<NumberedPlace>& places, MarkerFile& markers, TreeFile& tree,
                                  int& skipped) {
    const uint32_t count = static_cast<uint32_t>(markers.markers.size());
    std::vector<uint32_t> order(count);  // order[number] = the built marker now given that number
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    std::vector<bool> taken(count, false);
    for (const NumberedPlace& place : places) {
        if (place.number >= count || taken[place.number]) {
            ++skipped;
            continue;
        }
        uint32_t best = place.number;
        float bestDistance = -1.0f;
        for (uint32_t n = 0; n < count; ++n) {
            if (taken[n]) continue;
            const Marker& m = markers.markers[order[n]];
            const float dx = m.x - place.x, dy = m.y - place.y, dz = m.z - place.z;
            const float distance = dx * dx + dy * dy + dz * dz;
            if (bestDistance < 0.0f || distance < bestDistance) best = n, bestDistance = distance;
        }
        std::swap(order[best], order[place.number]);
        taken[place.number] = true;
    }
    std::vector<uint32_t> numberOf(count);
    for (uint32_t n = 0; n < count; ++n) numberOf[order[n]] = n;
    const auto renumber = [&](uint32_t& marker) {
        if (marker < count) marker = numberOf[marker];
    };
    std::vector<Marker> renumbered(count);
    for (uint32_t n = 0; n < count; ++n) {
        renumbered[n] = markers.markers[order[n]];
        for (Link& link : renumbered[n].links) renumber(link.neighbour);
    }
    markers.markers = std::move(renumbered);
    for (Node& node : tree.nodes) {
        if (node.offset == 0) renumber(node.marker);
    }
}

}  // namespace navtext
