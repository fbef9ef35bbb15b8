// owenv dump: a level's world as the game's readers left it, printed back as the readable
// description that owenv build takes. The game keeps most names only as hashes; they are found
// again among the words of the file itself. The sounds and route markers, which the game passes
// over, the game objects' links, a unique record's second name, the glow sprites' names and the
// named list, which it drops, are taken from the file's words; values it reads and does not use
// otherwise are not printed.
#pragma once

#include "Core/Hash.h"
#include "Core/OBBox.h"
#include "objects/HLODef.h"
#include "render/Lights.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "tools/owenv/EnvRecords.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/Portal.h"
#include "world/RegionManager.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/SwitchManager.h"
#include "world/SwitchStats.h"
#include "world/WaypointManager.h"
#include "world/Zone.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace envdump {

using envrecords::FloatText;
using envrecords::IntText;
using envrecords::Record;

// The words of the file by their hashes (both kinds), each as written (quotes kept).
class NameBook {
public:
    // Splits the text at white space; a quoted word runs to its closing quote, or to the end of
    // the text when there is none, so blanks inside it do not split it. The hash is taken without
    // the quotes but the word is stored with them: "Old Town" is found under the hash of Old Town
    // and comes back quoted, ready to be one token of the description.
    explicit NameBook(const std::string& text) {
        size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
            if (at >= text.size()) break;
            size_t end = at;
            std::string bare;
            if (text[at] == '"') {
                end = text.find('"', at + 1);
                end = end == std::string::npos ? text.size() : end + 1;
                // For "ab" the word spans four characters, and 4 - 2 leaves the two letters. When
                // the text runs out on some other character there is no closing quote, and just
                // the opening one comes off.
                bare = text.substr(at + 1, end - at - (end <= text.size() && text[end - 1] == '"' ? 2 : 1));
            } else {
                while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
                bare = text.substr(at, end - at);
            }
            const std::string written = text.substr(at, end - at);
            // Both books take each word, because the hash alone does not tell which function made
            // it. Regions, switches and emitters are looked up in the exact book, the other names
            // in the one that ignores case.
            Add(m_exact, CalcHash(bare.c_str()), written);
            Add(m_noCase, CalcHashNoCase(bare.c_str()), written);
            at = end;
        }
    }
    std::string Exact(uint32_t hash) const { return Find(m_exact, hash); }
    std::string NoCase(uint32_t hash) const { return Find(m_noCase, hash); }

private:
    // The first word wins, but a bare word beats a quoted one (a title that is also a name).
    static void Add(std::map<uint32_t, std::string>& book, uint32_t hash, const std::string& written) {
        // emplace leaves an entry that is already there, which gives the first word its
        // precedence. A word holds at least one character here, so front() is valid on both
        // strings.
        const auto [found, added] = book.emplace(hash, written);
        if (!added && found->second.front() == '"' && written.front() != '"') found->second = written;
    }
    static std::string Find(const std::map<uint32_t, std::string>& book, uint32_t hash) {
        // A miss is not an error: the number's own text is used as the name, so the printed line
        // keeps its place for the word instead of shifting the fields after it.
        const auto found = book.find(hash);
        if (found != book.end()) return found->second;
        // A hash the file's words do not give ('#' would start a comment in the description).
        return std::string(FormatNameHash(hash).c_str() + 1);
    }
    std::map<uint32_t, std::string> m_exact, m_noCase;
};

// The helpers from here on turn values into the word lists that Record::Set and the instance keys
// take. Everything is text from this point, so comparing a value with its default is a comparison
// of strings.
inline std::vector<std::string> Floats(std::initializer_list<float> values) {
    std::vector<std::string> out;
    for (float v : values) out.push_back(FloatText(v));
    return out;
}
inline std::vector<std::string> Vec(const FVEC3& v) { return Floats({v.x, v.y, v.z}); }
// The wide type takes signed and unsigned 32-bit values alike. Flag words are cast to int32_t by
// the callers first, so one with its top bit set is printed as a negative number: 0x80000000
// becomes -2147483648.
inline std::vector<std::string> Ints(std::initializer_list<long long> values) {
    std::vector<std::string> out;
    for (long long v : values) out.push_back(IntText(v));
    return out;
}
inline std::vector<std::string> One(const std::string& value) { return {value}; }

// The angles that give the box's axes, found among the angle orders the box's pose may be read
// as and checked by building the box again; rounded to a thousandth of a degree.
inline FVEC3 BoxAngles(const OBBOX& box) {
    const FVEC3 rows[3] = {box.xAxis, box.yAxis, box.zAxis};
    // Reads element (r, c) of the matrix whose rows are the box's axes, or of its transpose, so
    // that the formulas below serve both readings without being written twice.
    auto at = [&rows](int r, int c, bool transposed) {
        const FVEC3& v = rows[transposed ? c : r];
        const int k = transposed ? r : c;
        return k == 0 ? v.x : k == 1 ? v.y : v.z;
    };
    const double toDegrees = 180.0 / 3.14159265358979323846;
    auto rounded = [](double degrees) { return static_cast<float>(std::round(degrees * 1000.0) / 1000.0); };
    // Eight candidates are gathered: two readings of the matrix, two signs, and two angle orders
    // for each. They are rounded before the test below, so the angles that pass it are the very
    // ones that are printed.
    std::vector<FVEC3> candidates;
    for (bool transposed : {false, true}) {
        // In this order of turns element (0,2) is the sine of the middle angle, and the pairs
        // handed to atan2 share its cosine as a factor, which cancels while it is positive. The
        // second order, a2 to c2, has the negated sine at (2,0) instead.
        const double a = std::atan2(-at(1, 2, transposed), at(2, 2, transposed));
        // Rounding in the stored axes can leave a sine slightly above 1, such as 1.0000001, for
        // which asin would give no number. The clamp turns that into 90 degrees.
        const double b = std::asin(std::clamp(static_cast<double>(at(0, 2, transposed)), -1.0, 1.0));
        const double c = std::atan2(-at(0, 1, transposed), at(0, 0, transposed));
        const double a2 = std::atan2(at(2, 1, transposed), at(2, 2, transposed));
        const double b2 = -std::asin(std::clamp(static_cast<double>(at(2, 0, transposed)), -1.0, 1.0));
        const double c2 = std::atan2(at(1, 0, transposed), at(0, 0, transposed));
        for (double sign : {1.0, -1.0}) {
            candidates.push_back(FVEC3{rounded(sign * a * toDegrees), rounded(sign * b * toDegrees),
                                       rounded(sign * c * toDegrees)});
            candidates.push_back(FVEC3{rounded(sign * a2 * toDegrees), rounded(sign * b2 * toDegrees),
                                       rounded(sign * c2 * toDegrees)});
        }
    }
    // The tolerance has to let the rounding of the angles through. Half a thousandth of a degree
    // is about 0.0000087 radians, so three rounded angles move an axis component by less than
    // 0.00003, well inside 0.0001.
    auto near = [](const FVEC3& p, const FVEC3& q) {
        return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f && std::fabs(p.z - q.z) < 1e-4f;
    };
    for (const FVEC3& angles : candidates) {
        OBBOX again;
        // The size and the centre passed here do not matter, since the axes alone are compared.
        // The first candidate that rebuilds all three is taken. Adding 0.0f to its angles turns a
        // negative zero into a plain one, so no stray sign reaches the text.
        again.FromBoxAndPose(FVEC3{-1.0f, -1.0f, -1.0f}, FVEC3{1.0f, 1.0f, 1.0f}, FVEC3{}, angles);
        if (near(again.xAxis, box.xAxis) && near(again.yAxis, box.yAxis) && near(again.zAxis, box.zAxis))
            return FVEC3{angles.x + 0.0f, angles.y + 0.0f, angles.z + 0.0f};
    }
    // Reached when no candidate rebuilds the axes. The caller gets the first one and no sign that
    // the check failed.
    return candidates.front();
}

// Prints the instances and portals and resolves hashes for the record functions below. Skip and
// LinkedByObjectList must have been called before Instances, which consults what they stored. The
// environment is held by reference and has to outlive the dumper, while the words of the text are
// copied into the name book.
class Dumper {
public:
    Dumper(const CEnvironment& environment, const std::string& text) : m_env(environment), m_names(text) {}

    // Collects first and prints afterwards, because the list has to be turned round: instances
    // chained as C, B, A come out as A, B, C, the order in which they were added.
    std::string Instances() const {
        std::vector<const CEnvInstance*> instances;
        for (const CEnvInstance* i = m_env.GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            if (i == m_env.GetExcludedInstance() || m_skipped.count(i) != 0) continue;
            instances.push_back(i);
        }
        std::reverse(instances.begin(), instances.end());  // the list holds the newest first
        std::string out;
        for (const CEnvInstance* i : instances) out += InstanceLine(*i);
        return out;
    }

    // Instances made by the game itself (switch models) are not the file's.
    void Skip(const CEnvInstance* instance) {
        // The map serves as a set, and its value is not read. Null is accepted because a switch
        // may lack either of its two models.
        if (instance != nullptr) m_skipped[instance] = 1;
    }
    // The child's link to the parent came from the game objects' link list.
    void LinkedByObjectList(uint32_t child, uint32_t parent) { m_objectLinks[child] = parent; }

    // Portals hang on the zone of the instance that owns them, so this walks the owners oldest
    // first and then each owner's portals. The exclusions of Instances are not applied: an
    // instance that gets no line of its own still has its portals printed.
    std::string Portals() const {
        std::vector<const CEnvInstance*> owners;
        for (const CEnvInstance* i = m_env.GetFirstInstance(); i != nullptr; i = i->nextInstance)
            if (i->zone != nullptr) owners.push_back(i);
        std::reverse(owners.begin(), owners.end());
        std::string out;
        for (const CEnvInstance* owner : owners) {
            std::vector<const CPortal*> portals;
            for (const CPortal* p = owner->zone->portalList; p != nullptr; p = p->nextPortal) portals.push_back(p);
            // The list holds the newest first; the file's order puts them back as they were.
            std::reverse(portals.begin(), portals.end());
            // The index passed on counts from 0 in the restored order and becomes part of the
            // portal's name, so the list must be reversed before this loop.
            for (size_t k = 0; k < portals.size(); ++k) out += PortalLine(*portals[k], Name(owner->nameHash), k);
        }
        return out;
    }

    std::string Name(uint32_t hash) const { return m_names.NoCase(hash); }
    std::string ExactName(uint32_t hash) const { return m_names.Exact(hash); }

private:
    std::string InstanceLine(const CEnvInstance& i) const {
        std::string line = "instance " + Name(i.nameHash) + " " + (i.object ? Name(i.object->nameHash) : "NONE");
        // Writes a key just when its text differs from the text the description assumes when the
        // key is absent, so the defaults given below have to agree with those of
        // envdesc::Instance. An empty default list equals no non-empty value, which is how damage,
        // lights and rinfo are written whenever they are reached.
        auto key = [&line](const char* k, const std::vector<std::string>& values, const std::vector<std::string>& defaults) {
            if (values == defaults) return;
            line += std::string(" ") + k;
            for (const std::string& v : values) line += " " + v;
        };
        const bool vertexAnimated = i.object != nullptr && i.object->objectType == OTYPE_VERTEXANIM;
        if (vertexAnimated) {
            key("keyword", One("VAMI"), One("INST"));
            key("trailing", One(FloatText(i.animSpeed)), One("0"));
        }
        uint32_t flags = i.flags;
        // The writer puts a damage block into the record just when this bit is set. Without it the
        // damage key would be printed but lost when the description is built again.
        if (i.damage != nullptr) flags |= 0x400000u;
        // Render info: texture entries the object uses, and an effect, printed as a render-info
        // block (an effect given by the record's own effect field reads the same from version 64).
        int32_t renderInfoFlags = 0;
        // The first word is the entry count and is there even when no table exists, because the
        // description's parser expects a count after the render-info flags. An effect without
        // textures thus begins as "rinfo 2 0".
        std::vector<std::string> entries = {"0"};
        if (const MaterialTextureTable* table = i.renderInfo.materialTextures) {
            renderInfoFlags |= 0x1;
            entries[0] = IntText(table->count);
            for (int32_t k = 0; k < table->count; ++k) {
                // An entry takes exactly three words, since the parser reads them in threes. A
                // missing texture therefore needs the placeholder; leaving the word out would
                // shift the entries that follow.
                entries.push_back(table->used[k] != nullptr ? table->used[k]->name : "NOTEXTURE");
                entries.push_back(FloatText(table->values[k]));
                entries.push_back(table->replacement[k] != nullptr ? table->replacement[k]->name : "NOTEXTURE");
            }
        }
        // Bit 0x2 makes the writer put the effect index at the end of the render-info block. Bit
        // 0x800000 would make it write the same index in the record's own field from version 64 as
        // well, so that bit is cleared and the effect is written once.
        if (i.renderInfo.mode == 24) {
            renderInfoFlags |= 0x2;
            flags &= ~0x800000u;
        }
        key("flags", Ints({static_cast<int32_t>(flags)}), One("0"));
        key("render", Ints({static_cast<int32_t>(i.renderFlags)}), One("0"));
        // The object's type is the hint that loads it again as the same kind of object; a
        // landscape's instance kind is the reader's own, whatever the file says.
        const int32_t objectType = i.object != nullptr ? i.object->objectType : 0;
        if (objectType != OTYPE_LANDSCAPE) key("kind", Ints({i.kind}), One("0"));
        // Finding the child is not enough: the parent recorded for it must also be the one it has
        // now. If they differ, the parent goes on the instance's own line, since the object link
        // does not account for it.
        const auto objectLink = m_objectLinks.find(i.nameHash);
        const bool linkedByObjects =
            i.parent != nullptr && objectLink != m_objectLinks.end() && objectLink->second == i.parent->nameHash;
        if (i.parent != nullptr && !linkedByObjects) {
            key("parent", One(Name(i.parent->nameHash)), One("Root"));
            // The absolute mode is printed as 0, which is the default, so such an instance has a
            // parent key but no link key.
            key("link", Ints({i.linkMode == TRANSFORMMODE_ABSOLUTE ? 0 : i.linkMode}), One("0"));
        }
        key("type", Ints({objectType > 0 ? objectType : 0}), One("0"));
        if (i.overrideTexture != nullptr) key("texture", One(i.overrideTexture->name), One("NOTEXTURE"));
        key("at", Vec(i.position), Ints({0, 0, 0}));
        key("turn", Vec(i.rotation), Ints({0, 0, 0}));
        key("scale", Vec(i.scale), Ints({1, 1, 1}));
        key("pair", Ints({i.renderInfo.bucketBias, i.renderInfo.secondParameter}), Ints({0, 0}));
        if (i.damage != nullptr) {
            // The eight values must stand in the order in which ParseInstance reads them: health,
            // pieces, debris, blast damage, blast radius, light, sound off, sound on. No debris
            // object is written as a pair of quotes, so that the word still takes its place.
            const _DAMAGEINFO& d = *i.damage;
            std::vector<std::string> v = {FloatText(d.health), IntText(d.pieceCount),
                                          d.debrisObject ? Name(d.debrisObject->nameHash) : "\"\""};
            for (const std::string& s : Floats({d.blastDamage, d.blastRadius})) v.push_back(s);
            for (const std::string& s : Ints({d.light, d.soundOff, d.soundOn})) v.push_back(s);
            key("damage", v, {});
        }
        if (i.activeLightCount > 0) {
            std::vector<std::string> v = {IntText(i.activeLightCount)};
            for (int32_t k = 0; k < i.activeLightCount; ++k) v.push_back(IntText(i.activeLights[k]));
            key("lights", v, {});
        }
        key("shrubs", Ints({i.shrubList}), One("-1"));
        if (renderInfoFlags != 0) {
            std::vector<std::string> block = {IntText(renderInfoFlags)};
            block.insert(block.end(), entries.begin(), entries.end());
            key("rinfo", block, {});
        }
        if (i.renderInfo.effectIndex != 0xFFFFFFFFu)
            key("effect", Ints({static_cast<int32_t>(i.renderInfo.effectIndex)}), One("-1"));
        return line + "\n";
    }

    // The game names a portal after its owner and its place there (the file's name is only used
    // in the reader's reports), so a description that names its portals so reads back the same.
    std::string PortalLine(const CPortal& p, const std::string& ownerName, size_t index) const {
        // The index counts from 0, so the third portal of an owner Hall is printed as Hall:2. The
        // placeholder NONE keeps the field filled when an end of the portal is not set.
        std::string line = "portal " + ownerName + ":" + IntText(static_cast<long long>(index)) + " " + IntText(p.id) + " " +
                           (p.owner ? Name(p.owner->nameHash) : "NONE") + " " +
                           (p.target ? Name(p.target->nameHash) : "NONE");
        const FPLANE& plane = p.polygon.plane;
        for (const std::string& v : Floats({plane.normal.x, plane.normal.y, plane.normal.z, plane.d})) line += " " + v;
        line += " " + IntText(p.polygon.pointCount);
        for (uint32_t k = 0; k < p.polygon.pointCount; ++k)
            for (const std::string& v : Vec(p.polygon.points[k])) line += " " + v;
        const FVEC4& s = p.visibilitySphere;
        line += " sphere " + FloatText(s.x) + " " + FloatText(s.y) + " " + FloatText(s.z) + " " + FloatText(s.w) + " " +
                IntText(p.distanceLimited);
        // The four bytes hold two pairs, the watched lights first and the controlled ones two
        // places later, and 255 marks an unused pair. The values 4, 255, 9, 255 give "pairs 1 4
        // 9". The text is gathered first because the count has to precede it.
        int pairs = 0;
        std::string pairText;
        for (int k = 0; k < 2; ++k) {
            if (p.lightPairs[k] == 255) continue;
            ++pairs;
            pairText += " " + IntText(p.lightPairs[k]) + " " + IntText(p.lightPairs[2 + k]);
        }
        if (pairs > 0) line += " pairs " + IntText(pairs) + pairText;
        return line + "\n";
    }

    const CEnvironment& m_env;
    NameBook m_names;
    std::map<const CEnvInstance*, int> m_skipped;
    std::map<uint32_t, uint32_t> m_objectLinks;
};

// One game-object creation record as a description record. Files before version 51 carry no
// flag 0x200000; the reader adds it to their records, and it is dropped again here.
inline Record HLORecord(const _HLODEF& h, const char* list, const Dumper& names, int32_t version) {
    // Fills the record key by key; its words have to agree in number and order with what the
    // record kind "hlo" lists for each key. Most keys are set whatever their value, while linked,
    // path and the render-info keys are set under a condition.
    Record r = envrecords::Make("hlo");
    r.Set("model", One(h.ObjectName));
    r.Set("parent", One(h.GroundName));
    r.Set("object", One(names.Name(h.ScriptNameHash)));
    r.Set("identifier", Ints({h.ID}));
    r.Set("list", One(list));
    r.Set("flags", Ints({static_cast<int32_t>(version < 51 ? h.InstanceFlags & ~0x200000u : h.InstanceFlags)}));
    r.Set("render", Ints({static_cast<int32_t>(h.InstanceFlags2)}));
    r.Set("texture", One(h.TextureName[0] != '\0' ? h.TextureName : "NOTEXTURE"));
    r.Set("at", Vec(h.Position));
    r.Set("turn", Vec(h.Rotation));
    r.Set("player", Ints({h.Player}));
    r.Set("priority", Ints({h.Priority}));
    r.Set("variant", Ints({h.Variant}));
    r.Set("stat", One(h.StatName));
    r.Set("stattype", Ints({h.StatType}));
    r.Set("startwaypoint", Ints({h.StartWaypoint}));
    r.Set("active", Ints({(h.Flags & HLOCF_OPTION1) != 0}));
    r.Set("flag8", Ints({(h.Flags & HLOCF_OPTION8) != 0}));
    r.Set("inactive", Ints({(h.Flags & HLOCF_OPTION10) != 0}));
    r.Set("collidable", Ints({h.Collidable}));
    r.Set("flag200", Ints({(h.Flags & HLOCF_OPTION200) != 0}));
    r.Set("damageable", Ints({h.Damageable}));
    r.Set("flag20", Ints({(h.Flags & HLOCF_OPTION20) != 0}));
    // The numbered kind parameters can be read as an integer or as a float, and the number alone
    // does not tell which one a slot holds. Each use below has to pick the matching function, or
    // the bits of a float would be printed as a whole number.
    auto kindInt = [&h](int number) { return h.KindParam(number).i; };
    auto kindFloat = [&h](int number) { return h.KindParam(number).f; };
    r.Set("overrides", Floats({h.StatOverride(1), h.StatOverride(2), h.StatOverride(3), h.StatOverride(4),
                               h.StatOverride(5)}));
    r.Set("override8", Floats({h.StatOverride(8)}));
    r.Set("overrides67", Floats({h.StatOverride(6), h.StatOverride(7)}));
    // Eight values come from two places: six kind parameters, whose numbers stand in this table
    // and need not be consecutive, followed by the two trigger values.
    const int* s = kHLOStatValueWords;
    r.Set("statvalues", Ints({kindInt(s[0]), kindInt(s[1]), kindInt(s[2]), kindInt(s[3]), kindInt(s[4]),
                              kindInt(s[5]), h.TriggerValues[0], h.TriggerValues[1]}));
    // A hash of zero means that there is no linked instance. The key is then left out, since
    // looking up zero would print a name for something that does not exist.
    const uint32_t linked = static_cast<uint32_t>(kindInt(HLOKP_LINKEDINSTANCE));
    if (linked != 0) r.Set("linked", One(names.Name(linked)));
    r.Set("kindword", One(h.KindWord[0] != '\0' ? h.KindWord : "NONE"));
    // Variable lists carry their count as the first word. An empty list is therefore "0" and not
    // nothing at all.
    auto nameList = [](int32_t count, const char (*names)[kHLOShortName]) {
        std::vector<std::string> v = {IntText(count)};
        for (int32_t k = 0; k < count; ++k) v.push_back(names[k]);
        return v;
    };
    r.Set("triggers", nameList(h.TriggerNameCount, h.TriggerNames));
    r.Set("extranames", nameList(h.ExtraNameCount, h.ExtraNames));
    const uint32_t optionWord = static_cast<uint32_t>(kindInt(HLOKP_OPTIONWORD));
    r.Set("option", Ints({static_cast<int32_t>(optionWord)}));
    const int ov = HLOKP_OPTIONVALUES;
    r.Set("optionvalues", Floats({kindFloat(ov), kindFloat(ov + 1), kindFloat(ov + 2), kindFloat(ov + 3),
                                  kindFloat(ov + 4), kindFloat(ov + 5)}));
    r.Set("option40", {IntText(kindInt(HLOKP_OPTION40)), FloatText(kindFloat(HLOKP_OPTION40 + 1))});
    // The path kind belongs to bit 0x100 of the option word, so without that bit the slot is not
    // printed.
    if ((optionWord & 0x100) != 0) r.Set("path", Ints({kindInt(HLOKP_PATHKIND)}));
    const int pv = HLOKP_PATHVALUES;
    r.Set("pathvalues", Floats({kindFloat(pv), kindFloat(pv + 1), kindFloat(pv + 2), kindFloat(pv + 3),
                                kindFloat(pv + 4), kindFloat(pv + 5), kindFloat(pv + 6), kindFloat(pv + 7)}));
    r.Set("optiontail", Ints({kindInt(HLOKP_OLDOPTIONTAIL), kindInt(HLOKP_OPTIONTAIL)}));
    // The place for the count is taken first and filled in once the set flags have been gathered.
    // With flags 3 and 7 set the words become "2 3 7", the 2 being the table's size less the
    // count's own word.
    std::vector<std::string> table = {"0"};
    for (int k = 0; k < kHLOIndexFlagCount; ++k)
        if (h.IndexFlags[k] != 0) table.push_back(IntText(k));
    table[0] = IntText(static_cast<long long>(table.size() - 1));
    r.Set("indexflags", table);
    std::vector<std::string> items = {IntText(h.ItemCount)};
    for (int32_t k = 0; k < h.ItemCount; ++k) {
        items.push_back(h.ItemNames[k]);
        items.push_back(IntText(h.ItemValues[k]));
        items.push_back(IntText(h.ItemValues2[k]));
    }
    r.Set("items", items);
    r.Set("extravalue", Ints({h.ExtraValue}));
    r.Set("extrascales", Floats({h.ExtraScales[0], h.ExtraScales[1]}));
    // Seven words in all: two vectors of three coordinates and the value that follows them.
    std::vector<std::string> vehicle = Vec(h.VehicleVectors[0]);
    for (const std::string& v : Vec(h.VehicleVectors[1])) vehicle.push_back(v);
    vehicle.push_back(IntText(h.VehicleValue));
    r.Set("vehicle", vehicle);
    r.Set("copylights", Ints({h.CopyLights}));
    std::vector<std::string> lights = {IntText(h.LightCount)};
    for (int32_t k = 0; k < h.LightCount; ++k) lights.push_back(IntText(h.Lights[k]));
    r.Set("lights", lights);
    std::vector<std::string> attach = {IntText(h.AttachCount)};
    for (int32_t k = 0; k < h.AttachCount; ++k) {
        attach.push_back(h.AttachConnectors[k]);
        attach.push_back(IntText(h.AttachTypeHints[k]));
        attach.push_back(h.AttachObjects[k]);
    }
    r.Set("attach", attach);
    // The flags, the entries and the effect are set together or not at all, so a record without a
    // block carries none of the three keys.
    if (h.HasRenderBlock != 0) {
        const _RENDERINFOBLOCK& b = h.RenderBlock;
        r.Set("rinfo", Ints({b.blockFlags}));
        std::vector<std::string> entries = {IntText(b.count)};
        for (int32_t k = 0; k < b.count; ++k) {
            entries.push_back(b.entries[k].usedName);
            entries.push_back(FloatText(b.entries[k].value));
            entries.push_back(b.entries[k].replacementName);
        }
        r.Set("entries", entries);
        r.Set("effect", Ints({b.effectIndex}));
    }
    return r;
}

// Keeps every creation record the reader hands to the object factory, with the list it came
// from: the unique and shared lists are read with the texture marking on, the unique one (from
// version 96) before any plain record.
class HLOCollector {
public:
    // Registers itself as the collector that Factory hands records to, so it must exist before the
    // level is read. One can be active at a time: a second would take over, and the destructor of
    // either clears the registration. Copying is ruled out because the registration points at this
    // very object.
    HLOCollector(const CTextureManager* textures, int32_t version) : m_textures(textures), m_version(version) {
        Current() = this;
    }
    ~HLOCollector() { Current() = nullptr; }
    HLOCollector(const HLOCollector&) = delete;
    HLOCollector& operator=(const HLOCollector&) = delete;

    // Static, because it stands in as a plain function with no object to call it on, and so it
    // goes through Current. It copies the record and returns null, so no game object is made while
    // the tool reads a level. With no collector registered the record is passed over.
    static CHLO* Factory(_HLODEF* record) {
        if (Current() != nullptr && record != nullptr) Current()->Keep(*record);
        return nullptr;
    }
    // Affects just the records that arrive afterwards, since Keep looks at the version when it
    // names a record's list. It has to be called before the first record for the unique list to be
    // told apart.
    void SetVersion(int32_t version) { m_version = version; }
    const std::vector<std::pair<std::unique_ptr<_HLODEF>, std::string>>& Records() const { return m_records; }

private:
    static HLOCollector*& Current() {
        static HLOCollector* current = nullptr;
        return current;
    }
    void Keep(const _HLODEF& record) {
        const bool marked = m_textures != nullptr && m_textures->GetCharacterMode() != 0;
        std::string list = "plain";
        // Marked records count as unique from version 96 until a record of another list has been
        // seen. The sequence marked, marked, plain, marked is therefore kept as unique, unique,
        // plain, shared. Below version 96 every marked record is shared.
        if (marked) list = m_version >= 96 && !m_plainSeen && !m_sharedSeen ? "unique" : "shared";
        m_plainSeen = m_plainSeen || list == "plain";
        m_sharedSeen = m_sharedSeen || list == "shared";
        // The record is copied, so it does not depend on what the reader does with its own
        // afterwards. Behind a pointer the copy stays where it is when the vector grows.
        m_records.emplace_back(std::make_unique<_HLODEF>(record), list);
    }

    const CTextureManager* m_textures;
    int32_t m_version;
    bool m_plainSeen = false, m_sharedSeen = false;
    std::vector<std::pair<std::unique_ptr<_HLODEF>, std::string>> m_records;
};

// A float rounded to a ten-thousandth, for values the game keeps converted (radians, attenuation
// over the range) that come back with a rounding error.
inline std::string RoundedText(double value) {
    // For example 44.99999 is scaled to 449999.9, rounded to 450000 and printed as 45. Finer
    // differences in the source value are lost with the error.
    return FloatText(static_cast<float>(std::round(value * 10000.0) / 10000.0));
}

// The level's lights as read (the standard lights the environment adds afterwards left out).
inline std::vector<Record> LightRecords(const CLights& lights, const Dumper& names) {
    std::vector<Record> out;
    // These bits are taken out of the printed flags, because they are the light's state in the
    // running game or are told by other keys, such as its type.
    const uint32_t kRunTime = LIGHT_PROGRAM | LIGHT_IN_USE | LIGHT_ON | LIGHT_ENABLED | LIGHT_HAS_FADER | LIGHT_FADING |
                              LIGHT_HAS_PULSE | LIGHT_PULSING | LIGHT_DYNAMIC | LIGHT_CONE | LIGHT_AWAITS_RANGE_TEST |
                              LIGHT_UNRANKED;
    const double toDegrees = 180.0 / 3.14159265358979323846;
    // Goes by capacity and not by the number of lights, because slots may be empty in between. The
    // slot number is printed with each light, so gaps in the numbering survive.
    for (int slot = 0; slot < lights.GetCapacity(); ++slot) {
        const LightRecord* l = lights.GetLight(slot);
        if (l == nullptr || (l->flags & LIGHT_IN_USE) == 0) continue;
        bool standard = false;
        for (const char* name : {"Sun", "NightVision", "FlashingLight", "NonDirLight"})
            standard = standard || l->nameHash == CalcHashNoCase(name);
        if (standard) continue;
        const uint32_t type = l->light.type;
        const char* word = type == plat::LIGHT_DIRECTIONAL ? "DLGT" : type == plat::LIGHT_SPOT ? "SLGT" : "PLGT";
        Record r = envrecords::Make("light");
        r.Set("type", One(word));
        r.Set("slot", Ints({slot}));
        // Files before version 29 name a light after its kind and slot.
        std::string name = std::string(word[0] == 'D' ? "DirLight" : word[0] == 'S' ? "SpotLight" : "PointLight") +
                           std::to_string(slot);
        // In those older files the name does not stand in the text and the name book could not
        // find it. So the made-up name, PointLight3 for a point light in slot 3, is tried first,
        // and the book is asked when the hashes differ.
        if (CalcHashNoCase(name.c_str()) != l->nameHash) name = names.Name(l->nameHash);
        r.Set("name", One(name));
        const uint32_t flags = l->flags & ~kRunTime;
        r.Set("flags", Ints({static_cast<int32_t>(flags)}));
        r.Set("glowswitch", Ints({(flags & LIGHT_GLOW) != 0 ? 1 : 0}));
        const CColour& a = l->givenAmbient;
        const CColour& d = l->givenDiffuse;
        r.Set("ambient", Floats({a.red, a.green, a.blue, a.alpha}));
        r.Set("diffuse", Floats({d.red, d.green, d.blue, d.alpha}));
        if (type != plat::LIGHT_POINT) r.Set("angles", Vec(l->localAngles));
        r.Set("at", Vec(l->localPosition));
        const float range = l->light.range;
        if (type == plat::LIGHT_SPOT)
            r.Set("cone", {RoundedText(l->light.theta * toDegrees), RoundedText(l->light.phi * toDegrees)});
        if (type != plat::LIGHT_DIRECTIONAL) r.Set("range", Floats({range}));
        if ((flags & LIGHT_TIMED) != 0) r.Set("times", Floats({l->onTime, l->offTime}));
        if (l->instance != nullptr) r.Set("attach", One(names.Name(l->instance->nameHash)));
        r.Set("glow", Floats({l->glowSize}));
        // The default glow is the sprite the table names "IMAGE_GLOW"; other numbers have no name
        // the tool knows.
        if (l->glowSprite >= 0 && l->glowSprite == lights.GetDefaultGlowSprite()) r.Set("sprite", One("IMAGE_GLOW"));
        // A light has either a projected texture or attenuation values in the description, not
        // both. The stored attenuation is multiplied back by the range and its square: 2 given at
        // range 50 is kept as 0.04, and 0.04 * 50 prints 2 again.
        if (l->projectedTexture != nullptr) {
            r.Set("projected", One(l->projectedTexture->name));
        } else {
            r.Set("attenuation", {RoundedText(l->light.attenuation0), RoundedText(l->light.attenuation1 * range),
                                  RoundedText(l->light.attenuation2 * range * range)});
        }
        out.push_back(r);
    }
    return out;
}

// A null pointer is allowed and leaves out the records of that manager, so a tool can dump what it
// has loaded.
struct Managers {
    const CWaypointManager* waypoints = nullptr;
    const CRegionManager* regions = nullptr;
    CSwitchManager* switches = nullptr;
    CEmitterManager* emitters = nullptr;
    const CAATracerManager* guns = nullptr;
};

// The sections after the portals as the managers hold them.
inline std::vector<Record> SectionRecords(const CEnvironment& env, const Managers& m, Dumper& names) {
    // Gathers the records section by section, lights first and the texture animation last. The
    // dumper is not const here because the switches add their models to its skip list, so this
    // must run before the instances are printed.
    std::vector<Record> out;
    if (env.GetLights() != nullptr) out = LightRecords(*env.GetLights(), names);
    const int32_t v = env.GetFileVersion();
    if (m.waypoints != nullptr) {
        // The capacity is a record of its own and comes before the waypoints. It is printed even
        // when there are none, because it cannot be derived from their number.
        Record capacity = envrecords::Make("waypoints");
        capacity.Set("capacity", Ints({m.waypoints->GetCapacity()}));
        out.push_back(capacity);
        for (int32_t i = 0; i < m.waypoints->GetCount(); ++i) {
            const _WAYPOINT* w = m.waypoints->GetWaypoint(i);
            Record r = envrecords::Make("waypoint");
            r.Set("name", One(names.Name(w->nameHash)));
            r.Set("at", Vec(w->position));
            r.Set("direction", Vec(w->direction));
            r.Set("wait", Ints({w->waitTime}));
            // A branching waypoint packs two links into one word, the next in the low half and the
            // branch in the high half: 0x00050003 means next 3 and branch 5. The casts to int16_t
            // bring a half of 0xFFFF back as -1. Without a branch the whole word is one link.
            if (m.waypoints->IsBranching(i)) {
                r.Set("next", Ints({static_cast<int16_t>(w->nextLink & 0xFFFF)}));
                r.Set("branch", Ints({static_cast<int16_t>((static_cast<uint32_t>(w->nextLink) >> 16) & 0xFFFF),
                                      w->percentage}));
            } else {
                r.Set("next", Ints({w->nextLink}));
            }
            r.Set("modes", Ints({m.waypoints->GetMode(i), m.waypoints->GetSecondMode(i)}));
            out.push_back(r);
        }
    }
    if (v >= 73) {
        Record r = envrecords::Make("navigation");
        r.Set("factor", Floats({env.GetNavigationFactor()}));
        r.Set("alternative", Ints({env.GetNavigationAlternative()}));
        out.push_back(r);
    }
    if (m.regions != nullptr) {
        for (int32_t i = 0; i < m.regions->GetCount(); ++i) {
            const _REGION* g = m.regions->GetRegion(i);
            Record r = envrecords::Make("region");
            r.Set("name", One(names.ExactName(g->nameHash)));
            r.Set("kind", Ints({g->kind}));
            // The box is printed from its centre, so min and max are mirror images: a half extent
            // of 2 gives -2 and 2. Corners that lay unevenly about the position in the file come
            // back as an equal box with a different position and corners.
            if (g->kind == REGION_BOX) {
                r.Set("turn", Vec(BoxAngles(g->box)));
                r.Set("at", Vec(g->box.centre));
                const FVEC3& h = g->box.halfExtents;
                r.Set("min", Vec(FVEC3{-h.x, -h.y, -h.z}));
                r.Set("max", Vec(h));
            } else if (g->kind == REGION_SPHERE) {
                r.Set("sphere", Floats({g->sphere.centre.x, g->sphere.centre.y, g->sphere.centre.z, g->sphere.radius}));
            }
            out.push_back(r);
        }
    }
    if (m.switches != nullptr) {
        for (int32_t i = 0; i < m.switches->GetCount(); ++i) {
            const _SWITCH* s = m.switches->GetSwitch(i);
            // Both models are reported so that Instances leaves them out; building the level from
            // the description would otherwise give an instance for each of them beside the switch.
            names.Skip(s->offInstance);
            names.Skip(s->onInstance);
            // Either model can supply the parent, since a switch may have just one. With no model,
            // or a model without a parent, the switch is printed under Root.
            const CEnvInstance* model = s->offInstance != nullptr ? s->offInstance : s->onInstance;
            Record r = envrecords::Make("switch");
            r.Set("name", One(names.ExactName(s->nameHash)));
            r.Set("parent", One(model != nullptr && model->parent != nullptr ? names.Name(model->parent->nameHash) : "Root"));
            r.Set("kind", One(s->kind != nullptr ? s->kind->kindName : "NONE"));
            r.Set("region", One(s->region != nullptr ? names.ExactName(s->region->nameHash) : "NONE"));
            r.Set("at", Vec(s->position));
            r.Set("turn", Vec(s->rotation));
            r.Set("objects", Ints({s->fileObjects[0], s->fileObjects[1]}));
            r.Set("value", Ints({s->fileValue}));
            out.push_back(r);
        }
    }
    if (const CSky* sky = env.GetSky()) {
        Record r = envrecords::Make("sky");
        r.Set("fog", Floats({sky->GetDefaultFogNear(), sky->GetDefaultFogFar()}));
        r.Set("fog2", Floats({sky->GetSecondNear(), sky->GetSecondFar()}));
        r.Set("start", Floats({sky->GetTimeOfDay()}));
        r.Set("dimming", Ints({sky->IsDimmingEnabled()}));
        // One call fills all six numbers, and their order decides the keys: the first two are the
        // gaps, then the changes, then the strengths.
        float ranges[6];
        sky->GetDimmingRanges(ranges);
        r.Set("gaps", Floats({ranges[0], ranges[1]}));
        r.Set("changes", Floats({ranges[2], ranges[3]}));
        r.Set("strengths", Floats({ranges[4], ranges[5]}));
        // The sky keeps the cosine of the glare angle, so the angle is worked out again in
        // degrees: a cosine of 0.5 gives 60. The clamp keeps a cosine just outside -1 to 1 from
        // giving no number, and rounding to a thousandth removes the conversion error.
        const double angle = std::acos(std::clamp(static_cast<double>(sky->GetGlareCosine()), -1.0, 1.0)) * 180.0 /
                             3.14159265358979323846;
        r.Set("glare", Floats({static_cast<float>(std::round(angle * 1000.0) / 1000.0), sky->GetGlareFactor()}));
        out.push_back(r);
        for (int layer = 0; layer < 2; ++layer) {
            const CSkyLayer& l = sky->GetLayer(layer);
            // A layer without a texture gets no record. Layers are numbered from 1 in the
            // description, so the second one is still called 2 when the first is missing.
            if (l.texture == nullptr) continue;
            Record s = envrecords::Make("skylayer");
            s.Set("layer", Ints({layer + 1}));
            s.Set("texture", One(l.texture->name));
            s.Set("repeat", Floats({l.repeat}));
            s.Set("value", Ints({l.parameter}));
            s.Set("scroll", Vec(l.scrollVelocity));
            s.Set("curve", Floats({l.curvature}));
            s.Set("height", Floats({l.height}));
            s.Set("flags", Ints({static_cast<int32_t>(l.flags & ~SKYLAYER_OFF)}));
            out.push_back(s);
        }
        for (int group = 0; group < kSkyColourGroups; ++group) {
            for (int key = 0; key < kSkyColourKeys; ++key) {
                // Every group and key is printed, used or not. Groups count from 1 in the
                // description while keys count from 0.
                const CColour& c = sky->GetColour(group, key);
                Record s = envrecords::Make("skycolour");
                s.Set("group", Ints({group + 1}));
                s.Set("key", Ints({key}));
                s.Set("colour", Floats({c.red, c.green, c.blue, c.alpha}));
                out.push_back(s);
            }
        }
    }
    if (CGlazier* glass = env.GetGlassManager()) {
        Record capacity = envrecords::Make("glazier");
        capacity.Set("capacity", Ints({glass->GetCapacity()}));
        out.push_back(capacity);
        for (int32_t i = 0; i < glass->GetPaneCount(); ++i) {
            const CPane* p = glass->GetPane(i);
            Record r = envrecords::Make("pane");
            // The order of the channels is part of the record: a pane's colour starts with alpha,
            // unlike the colours of the lights and the sky, and its specular colour has no alpha.
            r.Set("colour", Floats({p->colour.alpha, p->colour.red, p->colour.green, p->colour.blue}));
            r.Set("specular", Floats({p->specular.red, p->specular.green, p->specular.blue}));
            r.Set("power", Floats({p->power}));
            r.Set("splits", Ints({p->reserved, p->splitCount}));
            r.Set("floors", Floats({p->floorBehind, p->floorFront}));
            r.Set("speeds", Floats({p->speedBehind, p->speedFront}));
            r.Set("thickness", Floats({p->thickness}));
            std::vector<std::string> points = {IntText(p->polygon.vertexCount)};
            for (uint32_t k = 0; k < p->polygon.vertexCount; ++k)
                for (const std::string& c : Vec(p->polygon.vertices[k])) points.push_back(c);
            r.Set("points", points);
            std::vector<std::string> lights = {IntText(static_cast<long long>(p->lights.size()))};
            for (uint8_t light : p->lights) lights.push_back(IntText(light));
            r.Set("lights", lights);
            r.Set("reflection", {FloatText(p->reflectionFactor), p->reflection != nullptr ? p->reflection->name : "NOTEXTURE"});
            // The two lowest bits are held back from the description; the other bits are printed
            // as they stand.
            r.Set("flags", Ints({static_cast<int32_t>(p->flags & ~0x3u)}));
            if (p->attachedHash != 0) r.Set("attached", One(names.Name(p->attachedHash)));
            out.push_back(r);
        }
    }
    if (m.emitters != nullptr) {
        for (int32_t i = 0; i < m.emitters->GetCount(); ++i) {
            const _EMITTER* e = m.emitters->GetEmitter(i);
            // The manager may also hold emitters that did not come from the level's file, and
            // those must not be written into its description. The mark itself is taken out of the
            // printed flags further down.
            if ((e->flags & EMITF_FROMFILE) == 0) continue;
            Record r = envrecords::Make("emitter");
            r.Set("name", One(names.ExactName(e->nameHash)));
            r.Set("kind", Ints({e->kind}));
            r.Set("delay", Floats({e->startDelay}));
            r.Set("at", Vec(e->position));
            r.Set("from", Vec(e->velocityFrom));
            r.Set("to", Vec(e->velocityTo));
            r.Set("size", Floats({e->size}));
            r.Set("endsize", Floats({e->endSizeFrom, e->endSizeTo}));
            r.Set("growth", Floats({e->growthRate}));
            if (e->region != nullptr) r.Set("region", One(names.ExactName(e->region->nameHash)));
            r.Set("life", Floats({e->lifetimeFrom, e->lifetimeTo}));
            r.Set("active", Floats({e->activeTime}));
            r.Set("interval", Floats({e->intervalFrom, e->intervalTo}));
            if (e->attached != nullptr) r.Set("instance", One(names.Name(e->attached->nameHash)));
            r.Set("flags", Ints({static_cast<int32_t>(e->flags & ~(EMITF_INITIALLYACTIVE | EMITF_FROMFILE))}));
            r.Set("colour", Floats({e->red, e->green, e->blue, e->alpha}));
            out.push_back(r);
        }
    }
    if (const CShrubbery* garden = env.GetGardens()) {
        // The kinds come before the lists because each shrub refers to its kind by position, so
        // their order here must be the order used in the search below.
        for (int32_t k = 0; k < garden->GetKindCount(); ++k) {
            const ShrubKind* kind = garden->GetKind(k);
            Record r = envrecords::Make("shrubkind");
            r.Set("object", One(kind->object != nullptr ? names.Name(kind->object->nameHash) : "NONE"));
            r.Set("distance", Floats({kind->drawDistance}));
            out.push_back(r);
        }
        for (int32_t l = 0; l < garden->GetListCount(); ++l) {
            // Starts a new list, and the shrub records after it belong to it until the next one.
            // It is written for an empty list too, since instances refer to lists by number and a
            // dropped one would shift those that follow.
            out.push_back(envrecords::Make("shrublist"));
            const CShrubListNode* list = garden->GetList(l);
            for (int32_t s = 0; s < list->count; ++s) {
                const CShrub& shrub = list->shrubs[s];
                Record r = envrecords::Make("shrub");
                r.Set("at", Vec(shrub.position));
                r.Set("flags", Ints({static_cast<int32_t>(shrub.flags & ~0xFu)}));
                r.Set("turn", Vec(shrub.rotation));
                r.Set("scale", Floats({shrub.scale}));
                int32_t kindIndex = 0;
                // Turns the pointer back into the kind's position. A shrub whose kind is not among
                // them is printed with kind 0.
                for (int32_t k = 0; k < garden->GetKindCount(); ++k)
                    if (garden->GetKind(k) == shrub.kind) kindIndex = k;
                r.Set("kind", Ints({kindIndex}));
                out.push_back(r);
            }
        }
    }
    if (m.guns != nullptr) {
        for (int32_t i = 0; i < m.guns->GetCount(); ++i) {
            Record r = envrecords::Make("tracer");
            r.Set("at", Vec(m.guns->GetTracer(i)->position));
            out.push_back(r);
        }
    }
    if (v >= 80) {
        const CEnvironment::TextureAnimationValues& t = env.GetTextureAnimation();
        Record r = envrecords::Make("textureanimation");
        // One key takes all the values in a fixed order: four floats, then the integers of b, then
        // the floats of c.
        std::vector<std::string> values = Floats({t.a[0], t.a[1], t.a[2], t.a[3]});
        for (int32_t b : t.b) values.push_back(IntText(b));
        for (float c : t.c) values.push_back(FloatText(c));
        r.Set("values", values);
        out.push_back(r);
    }
    return out;
}

// The whole description: header, instances, game objects, portals, sections, and the text after
// the environment's sections (the camera and cut-scenes) as the tail.
// The file's words from FROM on, quoted names kept whole (quotes included).
inline std::vector<std::string> WordsFrom(const std::string& text, size_t from) {
    // Splits as the name book does but keeps the order and the quotes. A quoted name with blanks
    // counts as one word, which the readers below rely on when they step over a fixed number of
    // fields.
    std::vector<std::string> words;
    size_t at = from;
    while (at < text.size()) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) break;
        size_t end = at;
        if (text[at] == '"') {
            end = text.find('"', at + 1);
            end = end == std::string::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
        }
        words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// A cursor over the file's words for the readers below.
struct WordWalk {
    // Refers to the caller's words without copying them, so the list must outlive the walk. The
    // position may be moved past the end; Find and Take both check it before they read.
    const std::vector<std::string>& all;
    size_t at = 0;

    // Moves to the next WORD; false at the end.
    bool Find(const char* word) {
        while (at < all.size() && all[at] != word) ++at;
        // The position rests on the word itself and does not move if it is there already. After a
        // failed search it is at the end, so later searches fail as well.
        return at < all.size();
    }
    // Moves just past the next WORD; false at the end.
    bool Past(const char* word) {
        if (!Find(word)) return false;
        ++at;
        return true;
    }
    // Gives fewer words than asked for when the file runs out, so callers compare the size before
    // they use a fixed index.
    std::vector<std::string> Take(size_t count) {
        std::vector<std::string> values;
        for (size_t k = 0; k < count && at < all.size(); ++k) values.push_back(all[at++]);
        return values;
    }
};

// The environment sounds and route markers, which the game passes over (no sound manager yet; the
// markers are read and discarded), taken again from the file's own words between the portals and
// STOP, with the file's field tables and version gates, so that the dump keeps them.
inline std::vector<Record> PassedOverRecords(const std::string& text, size_t stop, int32_t v, uint32_t flags) {
    std::vector<Record> out;
    // The text is cut at the stop position, so a word in the sections after it cannot be taken for
    // a record here. The minimum covers a stop beyond the end of the text.
    const std::vector<std::string> all = WordsFrom(text.substr(0, std::min(stop, text.size())), 0);
    WordWalk walk{all};
    // A second name for the walk's own position, so the direct steps below and the calls to find
    // and take move one and the same cursor.
    size_t& at = walk.at;
    auto find = [&walk](const char* word) { return walk.Find(word); };
    auto take = [&walk](size_t count) { return walk.Take(count); };
    // The portals' end word has to be found first; the search for the lights' end word then passes
    // over all the light records. A file without either has nothing to give.
    if (!find("ENDP") || !find("ENDL")) return out;
    ++at;
    // Before version 17 one more list, ended by ENDN, stands between the lights and the sounds and
    // has to be stepped over.
    if (v < 17 && find("ENDN")) ++at;
    // Each sound record: its keyword, the sample, the second name, the position, the positional
    // flag, the value, three distances, two delays and the enabled flag.
    while (at < all.size() && all[at] != "ENDENVS") {
        ++at;
        // The thirteen are two names, three coordinates, the positional flag, the value, three
        // distances, two delays and the enabled flag. If the words run out in the middle, the
        // sounds already complete are returned and the partial one is dropped.
        const std::vector<std::string> f = take(13);
        if (f.size() < 13) return out;
        Record r = envrecords::Make("sound");
        r.Set("sample", {f[0]});
        r.Set("second", {f[1]});
        r.Set("at", {f[2], f[3], f[4]});
        r.Set("positional", {f[5]});
        r.Set("value", {f[6]});
        r.Set("distances", {f[7], f[8], f[9]});
        r.Set("delays", {f[10], f[11]});
        r.Set("enabled", {f[12]});
        out.push_back(r);
    }
    // Markers are looked for from version 11 on and just when bit 0x2 of the environment flags is
    // clear. They follow the waypoints, so the search starts behind that section's end word.
    if (v < 11 || (flags & 0x2) != 0 || !find("ENDWAYPTS")) return out;
    while (find("NEWENVMARKER")) {
        at += 2;  // the keyword and the index
        Record r = envrecords::Make("marker");
        r.Set("at", take(3));
        long markerFlags = 0;
        if (v >= 24) {
            const std::vector<std::string> given = take(1);
            if (given.empty()) return out;
            markerFlags = std::strtol(given[0].c_str(), nullptr, 10);
            r.Set("flags", given);
        }
        std::vector<std::string> neighbours, weights, kinds, costs;
        // Five links stand one after another, each with its own fields together: the neighbour,
        // from version 43 a weight and a kind, from 72 a cost. At version 72 that is 5 * 4 = 20
        // words. The description groups them by field instead, hence the four lists.
        for (int link = 0; link < 5; ++link) {
            const std::vector<std::string> n = take(1);
            neighbours.insert(neighbours.end(), n.begin(), n.end());
            if (v >= 43) {
                const std::vector<std::string> w = take(2);
                if (w.size() == 2) {
                    weights.push_back(w[0]);
                    kinds.push_back(w[1]);
                }
            }
            if (v >= 72) {
                const std::vector<std::string> c = take(1);
                costs.insert(costs.end(), c.begin(), c.end());
            }
        }
        // A list shorter than five means the words ran out inside this marker. It is dropped, and
        // the markers before it are returned.
        if (neighbours.size() < 5 || (v >= 43 && weights.size() < 5) || (v >= 72 && costs.size() < 5)) return out;
        r.Set("neighbours", neighbours);
        if (v >= 43) {
            r.Set("weights", weights);
            r.Set("kinds", kinds);
        }
        if (v >= 72) r.Set("costs", costs);
        const std::vector<std::string> name = take(1);
        if (name.empty()) return out;
        r.Set("name", name);
        // The second name stands in the file just when the marker's flags have bit 0x400, and
        // flags exist from version 24. Reading it without this test would swallow the next
        // marker's keyword.
        if (v >= 24 && (markerFlags & 0x400) != 0) r.Set("second", take(1));
        out.push_back(r);
    }
    return out;
}

// What the game reads and drops, taken again from the file's own words with the file's field
// tables and version gates: the game objects' parent links (no game object holds them yet), a
// unique record's second model name, each light's glow sprite (the game keeps a number of its
// sprite sheet, which a tool has not loaded) and the named list.
struct DroppedWords {
    std::vector<Record> objectLinks;
    std::vector<std::string> uniqueSeconds;    // in the unique list's order
    std::map<long, std::string> glowSprites;   // by light slot
    std::vector<Record> named;
};

// A position past the end gives 0, so a record cut short does not read outside the list. A word
// that is no number gives 0 too.
inline long WordNumber(const std::vector<std::string>& words, size_t at) {
    return at < words.size() ? std::strtol(words[at].c_str(), nullptr, 10) : 0;  // as the readers scan "%d"
}

// Walks the sections in the file's order, since each search starts where the last one ended. When
// an expected end word is missing it returns at once, and what was gathered up to there stands.
inline DroppedWords WordsTheGameDrops(const std::string& text, size_t stop, int32_t v) {
    DroppedWords out;
    const std::vector<std::string> all = WordsFrom(text.substr(0, std::min(stop, text.size())), 0);
    WordWalk walk{all};
    size_t& at = walk.at;
    if (!walk.Past("ENDI")) return out;
    // This first ENDPCLINKS ends the instances' links. The objects' links further down end with
    // the same word, so it must be passed here or the two lists would be confused.
    if (v >= 76 && !walk.Past("ENDPCLINKS")) return out;
    if (v >= 96) {
        // Each unique record: HLO, flags, render, the model and the second name.
        const size_t first = at;
        if (!walk.Find("HLOUX")) return out;
        // The search has left the position on HLOUX, which bounds the loop: the second name, four
        // words after HLO, must still lie before it. With HLO at word 100 the name is word 104.
        for (size_t k = first; k + 4 < at; ++k)
            if (all[k] == "HLO") out.uniqueSeconds.push_back(all[k + 4]);
        ++at;
    }
    if (!walk.Past("HLOX")) return out;
    // Object links follow the last of the game-object lists, which is the shared one from version
    // 87 and the plain one before.
    if (v >= 87 && !walk.Past("HLOSX")) return out;
    if (v >= 76) {
        // A link is three words. The first is compared with the end word before it is taken as a
        // child's name.
        for (; at + 2 < all.size() && all[at] != "ENDPCLINKS"; at += 3) {
            Record r = envrecords::Make("hlolink");
            r.Set("child", {all[at]});
            r.Set("parent", {all[at + 1]});
            r.Set("mode", {all[at + 2]});
            out.objectLinks.push_back(r);
        }
    }
    if (walk.Find("ENDP")) {
        // The light records up to ENDL, walked field by field as the light reader reads them; a
        // word that leads no light is passed over, as the reader does.
        ++at;
        while (at < all.size() && all[at] != "ENDL") {
            const std::string& type = all[at];
            if (type != "DLGT" && type != "SLGT" && type != "PLGT") {
                ++at;
                continue;
            }
            const bool spot = type == "SLGT", point = type == "PLGT";
            const long slot = WordNumber(all, at + 1);
            // The name stands after the slot from version 29 on, the flags one version later. At
            // version 29 there is thus a name to step over but no flags word, and the flags count
            // as 0.
            size_t k = at + 2 + (v >= 29 ? 1 : 0);
            const long flags = v > 29 ? WordNumber(all, k++) : 0;
            // Eight words of colour, three angles except for a point light, three for the
            // position, two for a spot's cone, and the range, which spots have from version 28.
            // For a point light at version 40 with no flags set, the flags are word 3 after the
            // keyword, k is 4, and this line brings it to 16.
            k += 8 + (point ? 0 : 3) + 3 + (spot ? 2 : 0) + (point || (spot && v > 27) ? 1 : 0);
            // The optional fields must be counted exactly, because one word too many or too few
            // puts the glow sprite on the wrong word and the next light out of step. The point
            // light of the example gets one word more and ends at 17, where its sprite stands.
            k += ((flags & 0x400) != 0 ? 2 : 0) + ((flags & 0x800) != 0 ? 2 : 0) + (v <= 29 ? 1 : 0) + 1;
            if (v >= 31) {
                if (k < all.size()) out.glowSprites[slot] = all[k];
                ++k;
            }
            if (v >= 60) k += 3 + ((flags & 0x200000) != 0 ? 1 : 0);
            // The next record starts right here. If the count ran past the end of the words, the
            // loop's own test ends it.
            at = k;
        }
    }
    if (v >= 86) {
        // The last list before the camera section: its word, the count, then number and name.
        size_t list = all.size();
        while (list > 0 && all[list - 1] != "NAMEDLIST") --list;
        // The search ran backwards from the end, so an earlier word of the same spelling does not
        // matter. It leaves the position just behind the keyword, on the count; a value of zero
        // means that the keyword was not found.
        if (list > 0) {
            const long count = WordNumber(all, list);
            // Ends at the given count or when no whole pair is left, whichever comes first. A
            // count of zero or less gives no records.
            for (size_t k = list + 1; count > 0 && k + 1 < all.size() && out.named.size() < static_cast<size_t>(count);
                 k += 2) {
                Record r = envrecords::Make("named");
                r.Set("number", {all[k]});
                r.Set("name", {all[k + 1]});
                out.named.push_back(r);
            }
        }
    }
    return out;
}

// Joins what the managers hold with what was recovered from the text and prints it in the order of
// the description. Gathering comes before printing because the instance lines depend on it: the
// object links and the switch models must be known to the dumper first.
inline std::string Describe(const CEnvironment& env, const Managers& m, const HLOCollector& hlo, const std::string& text,
                            size_t stop) {
    Dumper names(env, text);
    const DroppedWords dropped = WordsTheGameDrops(text, stop, env.GetFileVersion());
    // A link the game-object list gave an instance is printed as that list's, not as the
    // instance's own.
    for (const Record& link : dropped.objectLinks)
        names.LinkedByObjectList(CalcHashNoCase(link.One("child").c_str()), CalcHashNoCase(link.One("parent").c_str()));
    // The sections are built here although they are printed last, since this call also tells the
    // dumper which instances are switch models.
    std::vector<Record> sections = SectionRecords(env, m, names);
    for (Record& r : sections) {
        if (!r.Is("light")) continue;
        // Slots join the two sources: the sprite word found in the file replaces the one derived
        // from the loaded light. A light whose slot gave no word keeps what it has.
        const auto sprite = dropped.glowSprites.find(r.Int("slot"));
        if (sprite != dropped.glowSprites.end()) r.Set("sprite", {sprite->second});
    }
    for (Record& r : PassedOverRecords(text, stop, env.GetFileVersion(), env.GetFlags())) sections.push_back(r);
    for (const Record& r : dropped.named) sections.push_back(r);
    std::string out = "# read from a version " + IntText(env.GetFileVersion()) + " file\n";
    out += "title \"" + env.GetLoadingTitle() + "\"\n";
    out += "total " + IntText(env.GetLoadingBarTotal()) + "\n";
    out += "flags " + IntText(static_cast<int32_t>(env.GetFlags())) + "\n";
    out += names.Instances();
    size_t unique = 0;
    for (const auto& [record, list] : hlo.Records()) {
        Record r = HLORecord(*record, list.c_str(), names, env.GetFileVersion());
        // Second names are matched by position, the first unique record taking the first name, and
        // the counter moves on for unique records alone. If the text gave fewer names than there
        // are records, the rest are left without one.
        if (list == "unique" && unique < dropped.uniqueSeconds.size()) r.Set("second", {dropped.uniqueSeconds[unique++]});
        out += envrecords::RecordLine(r);
    }
    for (const Record& r : dropped.objectLinks) out += envrecords::RecordLine(r);
    out += names.Portals();
    for (const Record& r : sections) out += envrecords::RecordLine(r);
    // Has to be the last item, because the parser takes everything after this line as text to be
    // kept unread.
    out += "tail\n";
    if (stop < text.size()) {
        // Blanks before the first word are dropped so that the tail starts on its own line without
        // a gap. If nothing but blanks is left, or the stop lies at the end of the text, the tail
        // is empty.
        const size_t start = text.find_first_not_of(" \t\r\n", stop);
        if (start != std::string::npos) out += text.substr(start);
    }
    return out;
}

}  // namespace envdump
