// The ".env" sections that the world's subsystems read (sky, glass, emitters, shrubbery) for the
// tests, written by owenv build's writer (tools/owenv/EnvSectionText.h) from records filled here,
// so that the tests and the tool share one writer of the sections' field tables.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/owenv/EnvSectionText.h"
#include "world/EmitterManager.h"
#include "world/Glass.h"

namespace envwrite {

using envrecords::Record;

// Makes a record of the given kind and sets one field per pair. A value is a single string that
// SplitWords breaks into the field's words, so a field of several numbers is written as "1 2 3",
// and any quotes a value needs must already be in it.
inline Record Filled(const char* kind, const std::vector<std::pair<const char*, std::string>>& values) {
    Record r = envrecords::Make(kind);
    for (const auto& [key, text] : values) r.Set(key, envrecords::SplitWords(text.c_str()));
    return r;
}

// Builds one "sky" record, two "skylayer" records and 28 "skycolour" records (7 groups by 4 keys),
// then lets the writer lay them out for version v. Only the fog range and the first layer's
// texture vary. The start time of 8.5 is what the whole-file test expects back from version 33 on.
inline std::string SkyText(int v, float fogNear, float fogFar, const std::string& layer1 = "Clouds") {
    std::vector<Record> records;
    records.push_back(Filled("sky", {{"fog", envrecords::FloatText(fogNear) + " " + envrecords::FloatText(fogFar)},
                                     {"fog2", "100 200"},
                                     {"start", "8.5"},
                                     {"dimming", "0"},
                                     {"gaps", "5 6"},
                                     {"changes", "1 2"},
                                     {"strengths", "0.2 0.4"},
                                     {"glare", "30 0.8"}}));
    for (int layer = 1; layer <= 2; ++layer) {
        records.push_back(Filled("skylayer", {{"layer", std::to_string(layer)},
                                              {"texture", layer == 1 ? layer1 : std::string("UNDEFINED_2")},
                                              {"repeat", "2"},
                                              {"value", "3"},
                                              {"scroll", "1 2 3"},
                                              {"curve", "0.5"},
                                              {"height", "100"},
                                              {"flags", "4"}}));
    }
    // Group g (1..7) at key k (0..3) holds ((g - 1) / 10, k / 10, 0.5, 1); versions 33 and 34
    // read four colours of groups 1 and 2 that the game replaces.
    for (int g = 1; g <= 7; ++g) {
        for (int k = 0; k < 4; ++k) {
            // The 0.9 grey cannot come from the formula, whose red is 0 for group 1 and 0.1 for
            // group 2, so a reader that wrongly kept these colours would show. For example, group
            // 2 at key 3 is 0.9 0.9 0.9 at version 34 but 0.1 0.3 0.5 at version 35.
            const bool replaced = v < 35 && g <= 2;
            const std::string colour = replaced ? "0.9 0.9 0.9 1"
                                                : envrecords::FloatText(static_cast<float>((g - 1) * 0.1)) + " " +
                                                      envrecords::FloatText(static_cast<float>(k * 0.1)) + " 0.5 1";
            records.push_back(Filled("skycolour", {{"group", std::to_string(g)}, {"key", std::to_string(k)}, {"colour", colour}}));
        }
    }
    envsectiontext::Out out;
    envsectiontext::Sky(out, records, v);
    return out.Text();
}

// The parts of a pane that tests vary; PaneRecord fixes the rest. An empty attached name is
// written as "NONE".
struct PaneSpec {
    int vertices = 4;
    std::string reflection = "NOTEXTURE";
    int flags = 0;
    std::string attached;
    // False makes GlassText remove this pane's end word after the writer has run, since the writer
    // itself closes each pane.
    bool closed = true;
};

// Puts the vertices evenly on a circle of radius 100 in the plane z = 0, after a leading count.
// Four vertices give (100, 0), (0, 100), (-100, 0) and (0, -100), up to rounding. With 0 vertices
// the loop does not run, so nothing is divided by zero and only the count is written.
inline Record PaneRecord(const PaneSpec& p) {
    std::string points = std::to_string(p.vertices);
    for (int i = 0; i < p.vertices; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(p.vertices);
        // The longest text, " -100.000000 -100.000000 0", is 26 characters, well within the
        // buffer.
        char xy[64];  // the text scanner reads no exponents
        std::snprintf(xy, sizeof xy, " %f %f 0", static_cast<double>(100.0f * std::cos(a)),
                      static_cast<double>(100.0f * std::sin(a)));
        points += xy;
    }
    return Filled("pane", {{"colour", "0.5 0.8 0.9 1.0"},
                           {"specular", "1 1 1"},
                           {"power", "16"},
                           {"splits", "0 2"},
                           {"floors", "-100 -50"},
                           {"speeds", "30 40"},
                           {"thickness", "2"},
                           {"points", points},
                           {"lights", "1 0"},
                           {"reflection", "0.7 " + p.reflection},
                           {"flags", std::to_string(p.flags)},
                           {"attached", p.attached.empty() ? std::string("NONE") : p.attached}});
}

// The capacity is written as given and not derived from the number of panes, so a test can ask for
// more panes than it announces.
inline std::string GlassText(const std::vector<PaneSpec>& panes, int v, int capacity = 20) {
    std::vector<Record> records = {Filled("glazier", {{"capacity", std::to_string(capacity)}})};
    for (const PaneSpec& p : panes) records.push_back(PaneRecord(p));
    envsectiontext::Out out;
    envsectiontext::Glass(out, records, v);
    std::string text = out.Text();
    // A pane left open: its end word taken away.
    for (size_t i = 0, at = 0; i < panes.size(); ++i) {
        // The word searched for is 8 characters with its leading space. After an erase the
        // following text has moved up to `at`, so the search goes on from there; after a kept word
        // it must step over those 8 characters or it would find the same pane again. This counts
        // on one end word per pane, in the order of the specs.
        at = text.find(" </PANE>", at);
        if (!panes[i].closed) {
            text.erase(at, 8);
        } else {
            at += 8;
        }
    }
    return text;
}

// The parts of an emitter that tests vary. The name is given without quotes, which EmitterText
// adds, and the one interval fills both words of its field.
struct EmitterSpec {
    std::string instance = "-NULL_OBJECT-";
    int kind = 3;
    int flags = EMITF_ACTIVE;
    float interval = 0.1f;
    std::string name = "smoke";
};

inline std::string EmitterText(const std::vector<EmitterSpec>& emitters, int v) {
    std::vector<Record> records;
    for (const EmitterSpec& e : emitters) {
        const std::string interval = envrecords::FloatText(e.interval);
        records.push_back(Filled("emitter", {{"name", "\"" + e.name + "\""},
                                             {"kind", std::to_string(e.kind)},
                                             {"delay", "0.5"},
                                             {"at", "1 2 3"},
                                             {"from", "0 10 0"},
                                             {"to", "1 20 1"},
                                             {"size", "4"},
                                             {"endsize", "8 12"},
                                             {"growth", "2.5"},
                                             {"life", "1 2"},
                                             {"active", "6"},
                                             {"interval", interval + " " + interval},
                                             {"instance", e.instance},
                                             {"flags", std::to_string(e.flags)},
                                             {"colour", "0.5 0.5 0.5 1"}}));
    }
    envsectiontext::Out out;
    envsectiontext::Emitters(out, records, v);
    return out.Text();
}

// Shrubs lit and not swaying (before version 56 every shrub sways), numbered from 1 along x.
inline std::string ShrubText(int v, const std::vector<int>& lists, int kind = 0) {
    // A single shrub kind is written whatever `kind` the shrubs name.
    std::vector<Record> records = {Filled("shrubkind", {{"object", "Tuft"}, {"distance", "3000"}})};
    int id = 1;
    // The id runs on across the lists: {2, 3} puts shrubs at x = 1 and 2 in the first list and at
    // 3, 4 and 5 in the second. A count of 0 still writes a list record, with no shrubs under it.
    for (int n : lists) {
        records.push_back(envrecords::Make("shrublist"));
        for (int i = 0; i < n; ++i, ++id) {
            records.push_back(Filled("shrub", {{"at", std::to_string(id) + " 0 0"},
                                               {"flags", "1073741824"},
                                               {"turn", "10 20 30"},
                                               {"scale", "1.5"},
                                               {"kind", std::to_string(kind)}}));
        }
    }
    envsectiontext::Out out;
    envsectiontext::Garden(out, records, v);
    return out.Text();
}

}  // namespace envwrite
