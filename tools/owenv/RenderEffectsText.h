// A render-effects file (".rfx") from a readable list, for owenv rfx build. One block a line:
//   include FILE                                  another effects file, read at its place
//   grass OBJECT [scale LO HI] [rate LO HI]       grass sway on the object's instances
//   bump OBJECT [texture T]                       a normal map
//   reflect OBJECT [factor F] [map M] [texture T] a reflection map (M: CUBE_MAP or ENV_MAP)
//   detail OBJECT [mode M] [blend F] [start S] [range R] [uv U] [u U] [v V] [texture T]
//   material NAME [the keys of the block above]   an entry of the block before it: a bump,
//                                                 reflect or detail block with entries is
//                                                 written in its "{ ... }" form
//   glazier [factor F] [map M] [texture T]        the glass panes' default reflection
//   reserved                                      the keyword that reads nothing further
// The file ends with its end word. Detail modes are the shader-mode names (SHADERMODE_...);
// the blend factor is written for the blend mode only, the scales only when given.
#pragma once

#include "tools/owenv/EnvRecords.h"
#include "world/RenderEffectsRead.h"

#include <sstream>
#include <string>
#include <vector>

namespace rendereffectstext {

using envrecords::FieldSpec;
using envrecords::KindSpec;
using envrecords::Record;

inline const std::vector<FieldSpec>& EntryFields() {
    static const std::vector<FieldSpec> fields = {
        {"scale", "ff", "1 1"},     {"rate", "ff", "1 1"},
        {"texture", "n", "NONE"},   {"factor", "f", "0.5"},
        {"map", "n", "CUBE_MAP"},   {"mode", "n", "SHADERMODE_DETAILMODULATE"},
        {"blend", "f", "0.5"},      {"start", "i", "0"},
        {"range", "i", "0"},        {"uv", "f", "1"},
        {"u", "f", "1"},            {"v", "f", "1"}};
    return fields;
}

inline const std::vector<KindSpec>& Kinds() {
    static const std::vector<KindSpec> kinds = {
        {"include", {{"file", "n", ""}}, {}},
        {"grass", {{"object", "n", ""}}, EntryFields()},
        {"bump", {{"object", "n", ""}}, EntryFields()},
        {"reflect", {{"object", "n", ""}}, EntryFields()},
        {"detail", {{"object", "n", ""}}, EntryFields()},
        {"material", {{"name", "n", ""}}, EntryFields()},
        {"glazier", {}, EntryFields()},
        {"reserved", {}, {}},
    };
    return kinds;
}

// Reads the list; false with ERROR naming the line.
inline bool Parse(const std::string& text, std::vector<Record>& out, std::string& error) {
    auto check = [](const Record& r, const std::vector<Record>& before) -> std::string {
        if (!r.Is("material")) return std::string();
        const bool block = !before.empty() && (before.back().Is("bump") || before.back().Is("reflect") ||
                                               before.back().Is("detail") || before.back().Is("material"));
        return block ? std::string() : "a material entry follows no bump, reflect or detail block";
    };
    return envrecords::ParseList(text, Kinds(), check, out, error);
}

// The values of one bump, reflect or detail entry (after its object or material name).
inline void EntryValues(std::ostringstream& out, const char* block, const Record& r) {
    const std::string kind = block;
    if (kind == "bump") {
        out << " NORMAL_MAP " << r.One("texture");
    } else if (kind == "reflect" || kind == "glazier") {
        out << " BLEND_FACTOR " << r.One("factor") << ' ' << r.One("map") << ' ' << r.One("texture");
    } else if (kind == "detail") {
        out << " DETAIL_MODE " << r.One("mode");
        if (r.One("mode") == "SHADERMODE_DETAILBLEND") out << " BLEND_FACTOR " << r.One("blend");
        out << " BLEND_START " << r.One("start") << " BLEND_RANGE " << r.One("range");
        if (r.values.count("uv") != 0) out << " UV_SCALE " << r.One("uv");
        if (r.values.count("u") != 0) out << " U_SCALE " << r.One("u");
        if (r.values.count("v") != 0) out << " V_SCALE " << r.One("v");
        out << " DETAIL_MAP " << r.One("texture");
    }
}

inline std::string Write(const std::vector<Record>& records) {
    std::ostringstream out;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.Is("include")) {
            out << "#INCLUDE " << r.One("file") << '\n';
        } else if (r.Is("grass")) {
            out << "REFX_PERTERB_GRASS " << r.One("object") << " RANDOM_SCALE " << r.One("scale", 0) << ' '
                << r.One("scale", 1) << " RANDOM_RATE " << r.One("rate", 0) << ' ' << r.One("rate", 1) << '\n';
        } else if (r.Is("glazier")) {
            out << "REFX_DEFAULT_GLAZIER_REFLECT";
            EntryValues(out, "glazier", r);
            out << '\n';
        } else if (r.Is("reserved")) {
            out << "REFX_DOT3_BUMP_REFLECT\n";
        } else if (!r.Is("material")) {
            const char* keyword = r.Is("bump") ? "REFX_DOT3_BUMP" : r.Is("reflect") ? "REFX_REFLECT" : "REFX_DETAIL";
            out << keyword << ' ' << r.One("object");
            if (i + 1 < records.size() && records[i + 1].Is("material")) {
                out << " {\n";
                for (; i + 1 < records.size() && records[i + 1].Is("material"); ++i) {
                    out << "    MATERIAL " << records[i + 1].One("name");
                    EntryValues(out, r.spec->kind, records[i + 1]);
                    out << '\n';
                }
                out << "}\n";
            } else {
                EntryValues(out, r.spec->kind, r);
                out << '\n';
            }
        }
    }
    out << "REFX_END\n";
    return out.str();
}

// Collects what the game's reader reads of one file (not what its includes hold) as the list's
// records, so that owenv rfx dump prints a file in rfx build's form. Set Take as the reader's
// hook while the file is read.
class ReadCollector {
public:
    static void Take(const RenderEffectsRead& entry, void* self) { static_cast<ReadCollector*>(self)->Add(entry); }
    const std::vector<Record>& Records() const { return m_records; }

private:
    static Record Make(const char* kind) {
        Record r;
        for (const envrecords::KindSpec& k : Kinds())
            if (std::string(k.kind) == kind) r.spec = &k;
        return r;
    }
    void Add(const RenderEffectsRead& e) {
        if (e.depth != 1) return;
        const std::string block = e.block;
        const bool material = e.material[0] != '\0';
        Record r = Make(material ? "material" : e.block);
        if (r.spec == nullptr) return;
        auto number = [](float value) { return envrecords::FloatText(value); };
        if (material) {
            r.Set("name", {e.material});
        } else if (block == "include") {
            r.Set("file", {e.object});
        } else if (block != "glazier" && block != "reserved") {
            r.Set("object", {e.object});
        }
        if (!e.opensBlock) {
            if (block == "grass") {
                r.Set("scale", {number(e.scale[0]), number(e.scale[1])});
                r.Set("rate", {number(e.rate[0]), number(e.rate[1])});
            } else if (block == "reflect" || block == "glazier") {
                r.Set("factor", {number(e.factor)});
                r.Set("map", {e.map});
            } else if (block == "detail") {
                r.Set("mode", {e.mode});
                r.Set("blend", {number(e.factor)});
                r.Set("start", {envrecords::IntText(e.start)});
                r.Set("range", {envrecords::IntText(e.range)});
                // A scale is written back only where the file gave it.
                if ((e.scalesGiven & 0x1) != 0) r.Set("uv", {number((e.scalesGiven & 0x4) != 0 ? e.uScale : e.vScale)});
                if ((e.scalesGiven & 0x2) != 0) r.Set("u", {number(e.uScale)});
                if ((e.scalesGiven & 0x4) != 0) r.Set("v", {number(e.vScale)});
            }
            if (e.texture[0] != '\0') r.Set("texture", {e.texture});
        }
        m_records.push_back(r);
    }

    std::vector<Record> m_records;
};

}  // namespace rendereffectstext
