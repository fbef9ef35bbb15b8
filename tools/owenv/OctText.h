// ".OCT" files from a text listing and back to text, for owenv and its tests.
//
// The listing, one item a line ('#' starts a comment):
//   header HEX            the header word (default 2E4F4354)
//   zone [COUNT]          starts a zone; COUNT is written as its node count instead of the
//                         number of node lines (for damaged files)
//   node HALF X Y Z [child INDEX | offset BYTES] [word W]
//                         a node record; child INDEX names the first of its eight children by
//                         node number (written as INDEX x 24), offset writes BYTES as given
//   leaf [I ...]          the leaf data of the next node in pre-order: a count and indices
//   leafcount N [I ...]   a leaf whose count is written as N whatever follows
//   cut BYTES             the file ends after BYTES bytes
// Zones are written in the order listed, each as its node count, its nodes, then its leaves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/OcTree.h"
#include "world/Zone.h"

namespace octtext {

struct TextZone {
    bool countGiven = false;
    uint32_t count = 0;
    ByteWriter nodes;
    ByteWriter leaves;
    uint32_t nodeCount = 0;
};

// False with a message naming the line when the listing cannot be read.
inline bool Write(const std::string& source, std::vector<uint8_t>& out, std::string& error) {
    std::istringstream lines(source);
    std::string line;
    uint32_t header = 0x2e4f4354u;
    std::vector<TextZone> zones;
    long cut = -1;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "header") {
            if (!(words >> std::hex >> header)) return fail("header needs a hexadecimal word");
        } else if (word == "zone") {
            zones.emplace_back();
            uint32_t count = 0;
            if (words >> count) {
                zones.back().countGiven = true;
                zones.back().count = count;
            }
        } else if (word == "node") {
            if (zones.empty()) return fail("node before any zone");
            float half = 0, x = 0, y = 0, z = 0;
            if (!(words >> half >> x >> y >> z)) return fail("node needs HALF X Y Z");
            uint32_t offset = 0, leafWord = 0;
            std::string key;
            while (words >> key) {
                uint32_t value = 0;
                if (!(words >> value)) return fail(key + " needs a number");
                if (key == "child") offset = value * 24u;
                else if (key == "offset") offset = value;
                else if (key == "word") leafWord = value;
                else return fail("unknown node field " + key);
            }
            TextZone& zone = zones.back();
            zone.nodes.U32(leafWord);
            zone.nodes.U32(offset);
            zone.nodes.F32(half);
            zone.nodes.F32(x);
            zone.nodes.F32(y);
            zone.nodes.F32(z);
            ++zone.nodeCount;
        } else if (word == "leaf" || word == "leafcount") {
            if (zones.empty()) return fail(word + " before any zone");
            uint32_t given = 0;
            if (word == "leafcount" && !(words >> given)) return fail("leafcount needs N");
            std::vector<uint32_t> indices;
            uint32_t index = 0;
            while (words >> index) indices.push_back(index);
            if (!words.eof()) return fail("leaf indices must be numbers");
            zones.back().leaves.U32(word == "leafcount" ? given : static_cast<uint32_t>(indices.size()));
            for (uint32_t i : indices) zones.back().leaves.U32(i);
        } else if (word == "cut") {
            if (!(words >> cut) || cut < 0) return fail("cut needs a byte count");
        } else {
            return fail("unknown item " + word);
        }
    }
    ByteWriter w;
    w.U32(header);
    for (const TextZone& zone : zones) {
        w.U32(zone.countGiven ? zone.count : zone.nodeCount);
        const auto& nodes = zone.nodes.Buffer();
        const auto& leaves = zone.leaves.Buffer();
        w.Bytes(nodes.data(), nodes.size());
        w.Bytes(leaves.data(), leaves.size());
    }
    out = w.Buffer();
    if (cut >= 0 && static_cast<size_t>(cut) < out.size()) out.resize(static_cast<size_t>(cut));
    return true;
}

inline void DumpSink(const char* line, void* user) {
    std::string& out = *static_cast<std::string*>(user);
    out += std::string("refused: ") + line;
    if (out.back() != '\n') out += '\n';
}

// Each zone's nodes (centre, half size, child offset, leaf count and indices) until the bytes
// end or a zone is refused (the report is printed). With an environment the leaf indices are
// named by its world's own list, as the level start reads them.
inline std::string Dump(const uint8_t* data, size_t size, const CEnvironment* environment) {
    std::string text;
    std::vector<const CEnvInstance*> list;
    if (environment != nullptr) {
        for (const CEnvInstance* i = environment->GetWorldInstances(); i != nullptr; i = i->nextInstance) list.push_back(i);
    }
    ByteReader reader(data, size);
    const uint32_t header = reader.U32();
    char line[256];
    if (reader.Failed()) return "no header\n";
    std::snprintf(line, sizeof line, "header 0x%08X\n", header);
    text += line;
    std::string reports;
    SetDebugMessageSink(DumpSink, &reports);
    for (int zoneNumber = 0; reader.Remaining() > 0; ++zoneNumber) {
        CZone zone;
        const size_t at = reader.Position();
        if (ReadZoneOcTree(zone, reader, ("record " + std::to_string(zoneNumber)).c_str()) == 0) break;
        std::snprintf(line, sizeof line, "zone %d at offset %zu: %u nodes, box %g %g %g .. %g %g %g\n", zoneNumber, at,
                      zone.octreeNodeCount, zone.boxMinimum.x, zone.boxMinimum.y, zone.boxMinimum.z, zone.boxMaximum.x,
                      zone.boxMaximum.y, zone.boxMaximum.z);
        text += line;
        for (uint32_t n = 0; n < zone.octreeNodeCount; ++n) {
            const COcTree& node = zone.octree[n];
            const uint32_t offset =
                node.children != nullptr ? static_cast<uint32_t>(node.children - zone.octree) * 24u : 0u;
            const COcTreeLeaf* leaf = node.GetLeaf();
            std::snprintf(line, sizeof line, "  node %u centre %g %g %g half %g child offset %u leaves %u", n, node.centre.x,
                          node.centre.y, node.centre.z, node.halfSize, offset, leaf != nullptr ? leaf->count : 0u);
            text += line;
            for (uint32_t i = 0; leaf != nullptr && i < leaf->count; ++i) {
                const uint32_t index = leaf->indices[i];
                if (index < list.size()) {
                    std::snprintf(line, sizeof line, " %u=%s", index, list[index]->GetName().c_str());
                } else {
                    std::snprintf(line, sizeof line, environment != nullptr ? " %u=none" : " %u", index);
                }
                text += line;
            }
            text += "\n";
        }
        zone.RemoveOcTree();
    }
    SetDebugMessageSink(nullptr, nullptr);
    return text + reports;
}

}  // namespace octtext
