// The ".env" text of the game-object records and of the sections that follow the portals, written
// from the description's records at a version 0..99 with every version gate of the file's field
// tables. Shares nothing with the game's readers.
#pragma once

#include "Core/Hash.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "tools/moviewriter/MovieListWriter.h"
#include "tools/owenv/EnvRecords.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace envsectiontext {

using envrecords::Record;

// Builds the text one line at a time. Line opens a line with its leading text, and the other calls
// add values to it, each with a blank in front. They return the object, so one record's fields can
// be chained in file order. Line("ENVSOUND") followed by a value gives "ENVSOUND value", while
// Line("") followed by a value gives just "value".
class Out {
public:
    // The values of KEY, blank-separated (a list with its count first).
    Out& operator()(const Record& r, const char* key) {
        // A key that the record's kind does not know yields an empty vector, so nothing is written
        // and no error is raised. Everything after it on the line then moves one place forward,
        // which makes the spelling of KEY matter.
        for (const std::string& v : r.Get(key)) Put(v);
        return *this;
    }
    // Values FIRST .. FIRST + COUNT - 1 of KEY.
    Out& Part(const Record& r, const char* key, size_t first, size_t count) {
        const std::vector<std::string> v = r.Get(key);
        // An index past the end is written as "0", so the line keeps its count of values even when
        // the record holds fewer.
        for (size_t i = first; i < first + count; ++i) Put(i < v.size() ? v[i] : std::string("0"));
        return *this;
    }
    Out& Word(const std::string& word) {
        Put(word);
        return *this;
    }
    // A label token and the values of KEY (the sky's grammar).
    Out& Labelled(const char* label, const Record& r, const char* key) {
        Word(label);
        return (*this)(r, key);
    }
    void Line(const std::string& first) {
        // The line break goes in front of the next line, not behind the current one, so values can
        // still be added until Line or Text is called.
        if (m_started) m_text << '\n';
        m_text << first;
        m_started = true;
        m_fresh = first.empty();
    }
    std::string Text() {
        // Closes the last line, then empties the buffer so the object can start again. With no
        // line begun, the result is an empty string and not a lone line break.
        if (m_started) m_text << '\n';
        m_started = false;
        std::string text = m_text.str();
        m_text.str(std::string());
        return text;
    }

private:
    void Put(const std::string& value) {
        if (!m_fresh) m_text << ' ';
        m_text << value;
        m_fresh = false;
    }

    std::ostringstream m_text;
    bool m_started = false;
    bool m_fresh = false;  // a line begun empty: its first value takes no blank
};

// The pointers lead into RECORDS, so that vector must outlive the result and must not grow
// meanwhile. The description's order is kept, and the numbered sections depend on it.
inline std::vector<const Record*> OfKind(const std::vector<Record>& records, const char* kind) {
    std::vector<const Record*> out;
    for (const Record& r : records)
        if (r.Is(kind)) out.push_back(&r);
    return out;
}

inline bool Bit(const Record& r, const char* key, unsigned long bit) {
    // Flag words are stored as signed decimals, so the cast brings their bits back: 0x80000000 is
    // held as "-2147483648" and still tests true for its top bit.
    return (static_cast<uint32_t>(r.Int(key)) & bit) != 0;
}

// A render-info block: its flags, with 0x1 the texture entries, with 0x2 the effect index.
inline void RenderInfoBlock(Out& out, const Record& r) {
    out.Word("RINFO")(r, "rinfo");
    // The list brings its own count, so an empty one still writes "0" after ENTRIES.
    if (Bit(r, "rinfo", 0x1)) out.Word("ENTRIES")(r, "entries");
    if (Bit(r, "rinfo", 0x2)) out(r, "effect");
}

// The eight "statvalues" arrived over several versions and sit between other fields, so they are
// written in pieces: index 0 at every version that has this block, 1 from 25, 2 from 36, 3 from
// 39, 4 and 5 from 42, 6 and 7 from 54. At version 30 the line holds the five overrides, value 0,
// "override8" and value 1, then goes on with "option".
inline void HLOStatistics(Out& out, const Record& r, int v) {
    out(r, "overrides").Part(r, "statvalues", 0, 1);
    if (v >= 25) out(r, "override8").Part(r, "statvalues", 1, 1);
    if (v >= 36) out.Part(r, "statvalues", 2, 1);
    if (v >= 39) out.Part(r, "statvalues", 3, 1);
    if (v >= 42) out.Part(r, "statvalues", 4, 2);
    if (v >= 94) out(r, "linked");
    if (v >= 40) out(r, "kindword");
    if (v >= 54) out.Part(r, "statvalues", 6, 2)(r, "triggers");
    if (v >= 70) out(r, "extranames");
    out(r, "option");
    const uint32_t option = static_cast<uint32_t>(r.Int("option"));
    // Each of the six low bits admits the value at its own index. With option 0x5 only values 0
    // and 2 are written; values set for clear bits are dropped.
    for (size_t i = 0; i < 6; ++i)
        if ((option & (1u << i)) != 0) out.Part(r, "optionvalues", i, 1);
    if ((option & 0x40) != 0) {
        out.Part(r, "option40", 0, 1);
        if (v >= 26) out.Part(r, "option40", 1, 1);
    }
    // The path's kind decides how many values follow it. From version 22 kind 0 has one, kind 1
    // has four and kind 2 has eight; before that kinds 0 and 1 have none. Any other kind writes
    // only its number.
    if ((option & 0x100) != 0) {
        const long kind = r.Int("path");
        out(r, "path");
        if (kind == 0 && v >= 22) out.Part(r, "pathvalues", 0, 1);
        if (kind == 1 && v >= 22) out.Part(r, "pathvalues", 0, 4);
        if (kind == 2) {
            out.Part(r, "pathvalues", 0, v >= 22 ? 8 : 4);
            // Before version 22 a path of kind 2 is four values and this fixed zero, five in all,
            // where later versions carry eight.
            if (v < 22) out.Word("0");
        }
    }
    // The two halves of "optiontail" belong to separate version ranges: the first to 21..35, the
    // second to 66 and later. Versions 36..65 write neither.
    if (v > 20 && v < 36) out.Part(r, "optiontail", 0, 1);
    if (v >= 66) out.Part(r, "optiontail", 1, 1);
    out(r, "indexflags");
}

// One game-object record, after the word that leads it.
inline void HLORecord(Out& out, const Record& r, int v) {
    out.Line("HLO");
    if (v >= 10) out(r, "flags");
    if (v >= 95) out(r, "render");
    out(r, "model");
    // Only a unique record has a second model name in the file. For the other lists the field is
    // absent, so a value set there is not written.
    if (r.One("list") == "unique") out(r, "second");
    out(r, "parent");
    if (v >= 49) out(r, "texture");
    out(r, "at")(r, "turn")(r, "player")(r, "priority")(r, "variant")(r, "stat")(r, "stattype")(r, "identifier")(r, "object")(r, "startwaypoint")(r, "active");
    if (v >= 9) out(r, "flag8")(r, "inactive")(r, "collidable");
    if (v >= 27) out(r, "flag200");
    if (v >= 69) out(r, "damageable");
    // A fixed zero holds a place between "damageable" and "flag20"; without it the later values
    // would shift.
    out.Word("0")(r, "flag20");
    if (v >= 19) HLOStatistics(out, r, v);
    if (v >= 20) out(r, "overrides67");
    out(r, "items");
    if (v >= 45) out(r, "extravalue");
    if (v >= 50) out(r, "extrascales");
    if (v >= 23) {
        out(r, "vehicle");
        // Versions 23..62 have seven more values after the vehicle's own seven. One Word call may
        // carry several blank-separated values, since the text is copied as it stands.
        if (v < 63) out.Word("0 0 0 0 0 0 0");
    }
    if (v >= 30) out(r, "copylights")(r, "lights");
    if (v >= 86) out.Word("0");
    out(r, "attach");
    // Flags exist from version 10, so the render-info block does too.
    if (v >= 10 && Bit(r, "flags", 0x1000000)) RenderInfoBlock(out, r);
}

// The game-object records of one list ("unique", "plain" or "shared").
inline std::string HLOList(const std::vector<Record>& records, const char* list, int v) {
    Out out;
    // Records of other lists are passed over silently, so a "list" word that matches no requested
    // list leaves its record out of the text. There is no count or end word here; a list without
    // records gives an empty string.
    for (const Record* r : OfKind(records, "hlo"))
        if (r->One("list") == list) HLORecord(out, *r, v);
    return out.Text();
}

// The type is the line's first word and also selects its fields: PLGT has a range but no angles,
// SLGT has angles, a cone and, from version 28, a range, and other types have angles alone.
inline void Light(Out& out, const Record& r, int v) {
    const std::string type = r.One("type");
    out.Line(type);
    out(r, "slot");
    if (v >= 29) out(r, "name");
    if (v > 29) out(r, "flags");
    out(r, "ambient")(r, "diffuse");
    if (type != "PLGT") out(r, "angles");
    out(r, "at");
    if (type == "SLGT") out(r, "cone");
    if ((type == "SLGT" && v > 27) || type == "PLGT") out(r, "range");
    // The flag word is written only from version 30. The blocks it announces must stay out of
    // older text too, because nothing there would show that they follow: a light with flags 0x400
    // at version 29 gets no "times".
    const bool flagged = v > 29;
    if (flagged && Bit(r, "flags", 0x400)) out(r, "times");
    if (flagged && Bit(r, "flags", 0x800)) out.Word("0")(r, "attach");
    if (v <= 29) out(r, "glowswitch");
    out(r, "glow");
    if (v >= 31) out(r, "sprite");
    if (v >= 60) out(r, "attenuation");
    if (v >= 60 && flagged && Bit(r, "flags", 0x200000)) out(r, "projected");
}

inline void Waypoints(Out& out, const std::vector<Record>& records, int v) {
    if (v >= 85) {
        const std::vector<const Record*> capacity = OfKind(records, "waypoints");
        // The last "waypoints" record wins; without one the capacity is 800.
        out.Line(capacity.empty() ? "800" : capacity.back()->One("capacity"));
    }
    int index = 0;
    for (const Record* r : OfKind(records, "waypoint")) {
        // The number is the record's place among the waypoint records, counted from 0, so
        // inserting or moving one renumbers those behind it.
        out.Line("NEWENVWAYPT " + std::to_string(index++));
        if (v >= 10) out.Word("0");
        out(*r, "name")(*r, "at");
        if (v >= 14) out(*r, "direction");
        out(*r, "wait");
        // A branching waypoint's link holds the next index in its low half and the
        // alternative in its high half; files before the percentage cannot branch.
        const long next = r->Int("next"), alternative = r->Int("branch", 0), percentage = r->Int("branch", 1);
        if (v >= 82 && percentage != 0 && next != -1 && alternative != -1) {
            // Next 5 with alternative 7 gives 7 * 65536 + 5 = 458757. The mask keeps a next index
            // out of the upper half, so only its low 16 bits survive.
            const uint32_t link = (static_cast<uint32_t>(alternative) << 16) | (static_cast<uint32_t>(next) & 0xFFFFu);
            // Printed as a signed number: an alternative of 32768 or more sets the top bit and
            // comes out negative.
            out.Word(std::to_string(static_cast<int32_t>(link)));
        } else {
            out(*r, "next");
        }
        if (v >= 68) out(*r, "modes");
        // The percentage is written only when both targets exist, the same condition under which
        // the link above can be packed. A percentage without an alternative becomes "0", matching
        // the plain link.
        if (v >= 82) out.Word(next != -1 && alternative != -1 ? std::to_string(percentage) : "0");
        if (v >= 88) out.Word("0");
    }
    out.Line("ENDWAYPTS");
}

inline void Markers(Out& out, const std::vector<Record>& records, int v) {
    int index = 0;
    for (const Record* r : OfKind(records, "marker")) {
        out.Line("NEWENVMARKER " + std::to_string(index++));
        out(*r, "at");
        if (v >= 24) out(*r, "flags");
        // The file groups the values by link, while the record groups them by key, so the loop
        // takes one of each in turn. From version 72 a link is neighbour, weight, kind and cost,
        // twenty values for the five; before version 43 it is the neighbour alone.
        for (size_t link = 0; link < 5; ++link) {
            out.Part(*r, "neighbours", link, 1);
            if (v >= 43) out.Part(*r, "weights", link, 1).Part(*r, "kinds", link, 1);
            if (v >= 72) out.Part(*r, "costs", link, 1);
        }
        out(*r, "name");
        // The second name hangs on a flag, so it needs the version that writes the flags as well
        // as the bit itself.
        if (v >= 24 && Bit(*r, "flags", 0x400)) out(*r, "second");
    }
    out.Line("ENDMARKERS");
}

inline void Regions(Out& out, const std::vector<Record>& records, int v) {
    const std::vector<const Record*> regions = OfKind(records, "region");
    out.Line(std::to_string(regions.size()));
    for (const Record* r : regions) {
        out.Line("REGION");
        out(*r, "name")(*r, "kind");
        // Kind 0 is followed by twelve values and kind 1 by the four of the sphere. Any other kind
        // ends after its number.
        if (r->Int("kind") == 0) out(*r, "turn")(*r, "at")(*r, "min")(*r, "max");
        if (r->Int("kind") == 1) out(*r, "sphere");
        // Fixed zeros of a limited version range: four in 32..64, five in 65..70, none from 71 on.
        if (v >= 32 && v <= 70) out.Word("0 0 0 0");
        if (v >= 65 && v <= 70) out.Word("0");
    }
    out.Line("ENDREGIONS");
}

inline void Switches(Out& out, const std::vector<Record>& records, int v) {
    const std::vector<const Record*> switches = OfKind(records, "switch");
    // This section has no end word, so the count must equal the number of SWITCH lines that
    // follow.
    out.Line("NUMSWITCHES " + std::to_string(switches.size()));
    for (const Record* r : switches) {
        out.Line("SWITCH");
        out(*r, "name")(*r, "parent")(*r, "at")(*r, "turn")(*r, "kind")(*r, "region")(*r, "objects");
        if (v >= 62) out(*r, "value");
    }
}

// Returns a copy, so the caller can read every key whether or not the description has the record;
// a missing one answers with the kind's defaults. The first record wins here, unlike the
// capacities, where the last does. KIND must be in the table, because reading a record without a
// spec would go through a null pointer.
inline Record FirstOr(const std::vector<Record>& records, const char* kind) {
    const std::vector<const Record*> found = OfKind(records, kind);
    return found.empty() ? envrecords::Make(kind) : *found.front();
}

inline void SkyLayer(Out& out, const std::vector<Record>& records, int layer, int v) {
    Record r = envrecords::Make("skylayer");
    // The texture is positional and its default is blank, so without this an absent layer would
    // write TEX with no value behind it.
    r.Set("texture", {"UNDEFINED"});
    for (const Record* found : OfKind(records, "skylayer"))
        if (found->Int("layer") == layer) r = *found;
    out.Line("");
    out.Labelled("TEX", r, "texture").Labelled("REPEAT", r, "repeat").Labelled("PARAM", r, "value");
    if (v < 35) out.Labelled("COL", r, "colour");
    out.Labelled("SCROLL", r, "scroll").Labelled("CURVE", r, "curve").Labelled("HEIGHT", r, "height");
    if (v >= 93) out.Labelled("FLAGS", r, "flags");
}

// Group 1..7 at key 0..3 (00:00, 06:00, 12:00, 18:00).
inline void SkyColour(Out& out, const std::vector<Record>& records, int group, int key) {
    // A key time that the description leaves out gets this grey. When several records name the
    // same group and key, the last one counts.
    std::vector<std::string> colour = {"0.5", "0.5", "0.5", "1"};
    for (const Record* r : OfKind(records, "skycolour"))
        if (r->Int("group") == group && r->Int("key") == key) colour = r->Get("colour");
    // Group 4 at key 2 gives the label "C42".
    out.Line("C" + std::to_string(group) + std::to_string(key));
    for (const std::string& c : colour) out.Word(c);
}

inline void Sky(Out& out, const std::vector<Record>& records, int v) {
    const Record sky = FirstOr(records, "sky");
    if (v < 35) {
        out.Line("");
        out.Labelled("BACK", sky, "back");
    }
    // The near and far distances each take a label of their own.
    out.Line("");
    {
        // The form "ff" and the default both supply two values, so indexes 0 and 1 exist for any
        // record read from a description.
        const std::vector<std::string> fog = sky.Get("fog");
        out.Word("NEAR").Word(fog[0]).Word("FAR").Word(fog[1]);
        if (v >= 73) {
            const std::vector<std::string> second = sky.Get("fog2");
            out.Word("NEAR2").Word(second[0]).Word("FAR2").Word(second[1]);
        }
    }
    // Both layers are written even when the description has neither, because their lines are part
    // of the section at every version.
    SkyLayer(out, records, 1, v);
    SkyLayer(out, records, 2, v);
    if (v >= 33) {
        // Versions 33 and 34 write groups 1 and 2 only at keys 2 and 0, in that order, and then
        // groups 4..7 in full: 20 lines, without group 3. From version 35 on, groups 1..7 are
        // written at all four keys, 28 lines.
        if (v < 35) {
            SkyColour(out, records, 1, 2);
            SkyColour(out, records, 2, 2);
            SkyColour(out, records, 1, 0);
            SkyColour(out, records, 2, 0);
        }
        for (int group = v < 35 ? 4 : 1; group <= 7; ++group)
            for (int key = 0; key < 4; ++key) SkyColour(out, records, group, key);
        out.Line("");
        out.Labelled("START", sky, "start");
    }
    if (v >= 83) {
        out.Line("");
        out.Labelled("DIM", sky, "dimming");
        const std::vector<std::string> gaps = sky.Get("gaps"), changes = sky.Get("changes"),
                                       strengths = sky.Get("strengths");
        out.Word("GAPF").Word(gaps[0]).Word("GAPT").Word(gaps[1]);
        out.Word("CHF").Word(changes[0]).Word("CHT").Word(changes[1]);
        out.Word("STF").Word(strengths[0]).Word("STT").Word(strengths[1]);
    }
    if (v >= 99) {
        out.Line("");
        out(sky, "glare");
    }
}

// The plane through the first three points, distance first: the reader replaces the file's
// plane with this one, so the description does not carry it.
inline std::string PanePlane(const std::vector<std::string>& points) {
    // Element 0 is the list's count, so three points need 1 + 3 * 3 = 10 elements. Coordinate k of
    // point i is at 1 + i * 3 + k.
    if (points.size() < 10) return "0 0 0 0";
    double p[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) p[i][k] = std::strtod(points[1 + i * 3 + k].c_str(), nullptr);
    const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    // The cross product of the two edges from the first point, so the order of the points decides
    // which way the normal faces. Points (0,0,5), (1,0,5) and (0,1,5) give the normal (0,0,1) and
    // the distance -5, written "-5 0 0 1".
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Points on one line, or repeated ones, give a zero normal. It is left as it is, since
    // dividing by its length would put NaN into the file.
    if (length > 0.0)
        for (double& c : n) c /= length;
    const double d = -(n[0] * p[0][0] + n[1] * p[0][1] + n[2] * p[0][2]);
    std::string out = envrecords::FloatText(static_cast<float>(d));
    for (double c : n) out += " " + envrecords::FloatText(static_cast<float>(c));
    return out;
}

inline void Glass(Out& out, const std::vector<Record>& records, int v) {
    out.Line("<GLAZIER>");
    if (v > 90) {
        const std::vector<const Record*> glazier = OfKind(records, "glazier");
        // The last "glazier" record wins; without one the capacity is 16.
        out.Line(glazier.empty() ? "16" : glazier.back()->One("capacity"));
    }
    for (const Record* r : OfKind(records, "pane")) {
        out.Line("<PANE>");
        out(*r, "colour")(*r, "specular")(*r, "power")(*r, "splits")(*r, "floors")(*r, "speeds")(*r, "thickness");
        out.Word(PanePlane(r->Get("points")))(*r, "points")(*r, "lights");
        if (v >= 57) out(*r, "reflection");
        if (v >= 75) out(*r, "flags");
        if (v >= 75 && Bit(*r, "flags", 0x8)) out(*r, "attached");
        // Added with Word, so the end word closes the pane's own line and does not start a new
        // one.
        out.Word("</PANE>");
    }
    out.Line("</GLAZIER>");
}

inline std::string RegionHashText(const std::string& name) {
    // The comparison comes before the quotes are removed, so a bare NONE means no region, while a
    // quoted "NONE" is hashed like any other name.
    if (name == "NONE") return "0";
    std::string bare = name;
    if (bare.size() >= 2 && bare.front() == '"' && bare.back() == '"') bare = bare.substr(1, bare.size() - 2);
    // The quotes are not part of the hashed name. The hash is printed as a signed 32-bit decimal,
    // so it can be negative.
    return std::to_string(static_cast<int32_t>(CalcHash(bare.c_str())));
}

inline void Emitters(Out& out, const std::vector<Record>& records, int v) {
    out.Line("<EMIT>");
    for (const Record* r : OfKind(records, "emitter")) {
        out.Line("*EMITTER");
        // The kind and the name lead the record in the description but have other places in the
        // file, the kind after the position and the name just before the colour.
        out(*r, "delay")(*r, "at")(*r, "kind")(*r, "from")(*r, "to")(*r, "size")(*r, "endsize");
        if (v >= 53) out(*r, "growth").Word(RegionHashText(r->One("region")));
        out(*r, "life")(*r, "active")(*r, "interval")(*r, "instance")(*r, "flags")(*r, "name")(*r, "colour");
    }
    out.Line("</EMIT>");
}

inline void Garden(Out& out, const std::vector<Record>& records, int v) {
    const std::vector<const Record*> kinds = OfKind(records, "shrubkind");
    // Shrubs before the first "shrublist" record form a list of their own.
    std::vector<std::vector<const Record*>> lists;
    // Tells whether a list exists to take the next shrub. The records shrub, shrub, shrublist,
    // shrub give lists of 2 and 1; a "shrublist" that comes first opens the first list with no
    // empty one before it, and one with no shrubs behind it still counts as an empty list.
    bool open = false;
    for (const Record& r : records) {
        if (r.Is("shrublist")) {
            lists.emplace_back();
            open = true;
        } else if (r.Is("shrub")) {
            if (!open) lists.emplace_back();
            open = true;
            lists.back().push_back(&r);
        }
    }
    // Both counts stand ahead of the contents, so the lists have to be gathered completely before
    // this line is written.
    out.Line("GARDEN " + std::to_string(kinds.size()) + " " + std::to_string(lists.size()));
    for (const Record* k : kinds) {
        out.Line("");
        out(*k, "object");
        if (v >= 98) out(*k, "distance");
    }
    for (const auto& list : lists) {
        out.Line(std::to_string(list.size()));
        for (const Record* s : list) {
            out.Line("");
            out(*s, "at");
            if (v >= 56) out(*s, "flags");
            if (v >= 55) {
                out(*s, "turn");
            } else {
                // Before version 55 a shrub carries only the third of its turn values; the other
                // two are lost.
                out.Part(*s, "turn", 2, 1);
            }
            out(*s, "scale")(*s, "kind");
        }
    }
    // The reader drops the word after the end word whatever it is.
    out.Line("ENDGARDEN PLACEHOLDER");
}

// Everything after the portals, up to the camera section.
inline std::string Sections(const std::vector<Record>& records, int v, unsigned long flags) {
    // The sections have a fixed order and are only left out by version, or by FLAGS for the
    // markers, so a new one has to go in at its exact place. Apart from those gates an empty
    // section still writes its end word or a zero count.
    Out out;
    for (const Record* r : OfKind(records, "light")) Light(out, *r, v);
    out.Line("ENDL");
    if (v < 17) {
        const std::vector<const Record*> nodes = OfKind(records, "node");
        out.Line(std::to_string(nodes.size()));
        for (const Record* r : nodes) {
            out.Line("NODE");
            out(*r, "at");
        }
        out.Line("ENDN");
    }
    for (const Record* r : OfKind(records, "sound")) {
        out.Line("ENVSOUND");
        out(*r, "sample")(*r, "second")(*r, "at")(*r, "positional")(*r, "value")(*r, "distances")(*r, "delays")(
            *r, "enabled");
    }
    out.Line("ENDENVS");
    Waypoints(out, records, v);
    if (v >= 73) {
        const Record navigation = FirstOr(records, "navigation");
        out.Line("NAVIGATION");
        // The factor is positional and has no default, so a description without a "navigation"
        // record would write nothing here. The map is asked directly and "1" takes its place.
        out.Word(navigation.values.count("factor") != 0 ? navigation.One("factor") : "1");
        if (v >= 90) out(navigation, "alternative");
    }
    // With bit 0x2 set in FLAGS the whole section is missing, its ENDMARKERS included.
    if (v >= 11 && (flags & 0x2) == 0) Markers(out, records, v);
    if (v >= 8) {
        Regions(out, records, v);
        Switches(out, records, v);
    }
    Sky(out, records, v);
    if (v >= 34) Glass(out, records, v);
    if (v >= 38) Emitters(out, records, v);
    if (v >= 52) Garden(out, records, v);
    if (v >= 61) {
        const std::vector<const Record*> tracers = OfKind(records, "tracer");
        out.Line("AATRACERS " + std::to_string(tracers.size()));
        for (const Record* r : tracers) {
            out.Line("");
            out(*r, "at");
        }
    }
    if (v >= 80) {
        const std::vector<const Record*> animation = OfKind(records, "textureanimation");
        out.Line("TEXANIM");
        if (animation.empty()) {
            // Ten zeros stand for the ten values of the form "ffffiiiiff", on the same line as
            // TEXANIM.
            out.Word("0 0 0 0 0 0 0 0 0 0");
        } else {
            out(*animation.back(), "values");
        }
    }
    if (v >= 81) out.Line("0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 0");
    if (v >= 86) {
        const std::vector<const Record*> named = OfKind(records, "named");
        out.Line("NAMEDLIST " + std::to_string(named.size()));
        for (const Record* r : named) {
            out.Line("");
            out(*r, "number")(*r, "name");
        }
    }
    return out.Text();
}

inline std::string Unquoted(const std::string& word) {
    // Removes one pair of quotes. The size test keeps a word that is a single quote mark from
    // counting as both ends.
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') return word.substr(1, word.size() - 2);
    return word;
}

inline FVEC3 VecOf(const Record& r, const char* key, size_t first = 0) {
    const std::vector<std::string> v = r.Get(key);
    float c[3] = {0.0f, 0.0f, 0.0f};
    // Reads three values starting at FIRST; those the record does not have stay 0.
    for (size_t i = 0; i < 3 && first + i < v.size(); ++i) c[i] = std::strtof(v[first + i].c_str(), nullptr);
    return FVEC3{c[0], c[1], c[2]};
}

inline float FloatOf(const Record& r, const char* key, size_t index = 0) {
    // A missing index gives an empty string, which strtof turns into 0.
    return std::strtof(r.One(key, index).c_str(), nullptr);
}

// KEY must have the form "iifff". The rail is not among those five values, so the returned path
// keeps the struct's initial rail and the caller fills it in where there is one.
inline CameraPathDesc CameraPath(const Record& r, const char* key) {
    CameraPathDesc path;
    path.mode = static_cast<uint32_t>(r.Int(key, 0));
    path.startWaypoint = static_cast<int32_t>(r.Int(key, 1));
    path.delay = FloatOf(r, key, 2);
    path.offset = FloatOf(r, key, 3);
    path.speed = FloatOf(r, key, 4);
    return path;
}

inline std::vector<int32_t> IntList(const Record& r, const char* key) {
    const std::vector<std::string> v = r.Get(key);
    std::vector<int32_t> out;
    // Starts at 1 to pass over the count: "3 4 5 6" becomes 4, 5, 6, and the default "0" becomes
    // an empty list.
    for (size_t i = 1; i < v.size(); ++i) out.push_back(static_cast<int32_t>(std::strtol(v[i].c_str(), nullptr, 10)));
    return out;
}

inline CameraDesc Camera(const Record& r) {
    CameraDesc c;
    c.keyword = r.One("keyword");
    c.name = Unquoted(r.One("name"));
    c.flags = static_cast<uint32_t>(r.Int("flags"));
    c.zone = Unquoted(r.One("zone"));
    c.position = VecOf(r, "at");
    c.angles = VecOf(r, "angles");
    c.target = VecOf(r, "target");
    c.object = Unquoted(r.One("object"));
    c.objectId = static_cast<int32_t>(r.Int("objectid"));
    c.secondObject = Unquoted(r.One("second"));
    c.lookOffset = VecOf(r, "look");
    c.chaseOffset = VecOf(r, "chase");
    c.path = CameraPath(r, "path");
    // The rail has to follow the assignment of the path, which replaces the whole struct and would
    // wipe a rail set earlier.
    c.path.rail = IntList(r, "rail");
    c.path.railRadius2 = FloatOf(r, "railradius");
    c.targetPath = CameraPath(r, "targetpath");
    // The indexes below follow the forms in the kind table: in "dolly" the direction takes 1..3,
    // which moves start, end and duration to 4..6. Changing the order of a form there means
    // changing it here too.
    c.dollyDelay = FloatOf(r, "dolly", 0);
    c.dollyDirection = VecOf(r, "dolly", 1);
    c.dollyStart = FloatOf(r, "dolly", 4);
    c.dollyEnd = FloatOf(r, "dolly", 5);
    c.dollyDuration = FloatOf(r, "dolly", 6);
    c.zoomDelay = FloatOf(r, "zoom", 0);
    c.fov = FloatOf(r, "zoom", 1);
    c.zoomStart = FloatOf(r, "zoom", 2);
    c.zoomTarget = FloatOf(r, "zoom", 3);
    c.zoomDuration = FloatOf(r, "zoom", 4);
    c.shakeDelay = FloatOf(r, "shake", 0);
    c.shakeAmplitude = FloatOf(r, "shake", 1);
    c.shakeDuration = FloatOf(r, "shake", 2);
    c.switchDistance = FloatOf(r, "switch");
    c.regions = IntList(r, "regions");
    c.holdTime = FloatOf(r, "hold");
    return c;
}

// The camera section and the movie list, which the level start reads after the environment's
// own sections; nothing when the description has neither cameras nor movies. cameraSection: a
// section built apart, written in place of the records' cameras.
inline std::string CamerasAndMovies(const std::vector<Record>& records, int v, const std::string* cameraSection = nullptr) {
    const std::vector<const Record*> cameras = OfKind(records, "camera"), movies = OfKind(records, "movie");
    if (cameras.empty() && movies.empty() && !cameraSection) return std::string();
    CameraSectionDesc section;
    for (const Record* r : cameras) section.cameras.push_back(Camera(*r));
    std::vector<std::string> files;
    for (const Record* r : movies) files.push_back(r->One("file"));
    // A section built apart replaces only the cameras; the movie list is still added behind it.
    // With movies but no cameras, the section is written from an empty camera list, so the movies
    // still follow one.
    return (cameraSection ? *cameraSection : WriteCameraSection(section, v)) + moviewriter::WriteMovieList(files, v);
}

}  // namespace envsectiontext
