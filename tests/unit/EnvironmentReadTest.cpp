// Reading a level's ".env" text: the header and its versions, instance records at every field
// gate, the crawl surface, parent links, game-object records, portals, and text cut anywhere.
// The texts are written by owenv build's writer (tools/owenv), field by field with their gates.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "EnvSectionWriters.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "objects/HLODef.h"
#include "render/Lights.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "tools/owenv/EnvDescription.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Portal.h"
#include "world/Zone.h"
#include "tools/owenv/HmpWriter.h"
#include "dynamics/DynamicDataManager.h"
#include "objects/HLOManager.h"
#include "media/camera/CameraManager.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "shell/LevelEnvironment.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/Glass.h"
#include "world/HeightMap.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"
#include "world/WaypointManager.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// ---- ".env" texts from the field tables, through owenv build's writer ----

struct DamageSpec {
    float health = 40.0f;
    int pieces = 3;
    std::string debris = "\"\"";
    float blastDamage = 5.0f;
    float blastRadius = 200.0f;
    // These differ from what a reader leaves when the fields are absent (255 for the light, -1 for
    // both sounds), so the version test can tell a read value from a default.
    int light = 2, soundOff = 4, soundOn = 5;
};

// One instance record in plain types, which InstanceText turns into the writer's strings. The
// defaults place a "Box" that has no parent and no optional parts. Tests switch optional parts on
// through `flags`, so filling a member such as `renderEntries` is not enough without its flag.
struct InstanceSpec {
    std::string keyword = "INST";
    uint32_t flags = 0;
    uint32_t renderFlags = 0;
    int kind = 2;
    std::string name;
    // "Root" leaves the instance without a parent, and such an instance gets a zone of its own,
    // which the portal tests need for "roomA".
    std::string parent = "Root";
    int typeHint = 0;
    std::string object = "Box";
    std::string texture = "NOTEXTURE";
    // Three different coordinates, so that a read that slips by one word shows up in the position
    // checks.
    FVEC3 position{1, 2, 3};
    FVEC3 rotation{0, 90, 0};
    FVEC3 scale{2, 2, 2};
    int renderPair[2] = {3, 4};
    DamageSpec damage;
    std::vector<int> lights;
    int shrubList = 6;
    int effect = 9;
    std::vector<std::string> renderEntries;  // with flag 0x1000000: material entries
    std::string trailing;                    // the "ANMI" name or "VAMI" speed
};

// Writes the three coordinates into out[0] to out[2], so `out` must point at three strings.
// Default stream formatting gives "1" for 1.0f and keeps six significant digits; it turns to
// exponents at a million ("1e+06"), so coordinates should stay well below that.
void Put(std::string* out, const FVEC3& v) {
    std::ostringstream text;
    text << v.x << ' ' << v.y << ' ' << v.z;
    std::istringstream words(text.str());
    for (int i = 0; i < 3; ++i) words >> out[i];
}

// The record through owenv build's writer.
std::string InstanceText(const InstanceSpec& s, int v) {
    // All the fields are filled whatever the version is; InstanceRecord decides from v and the
    // flags which of them reach the text.
    envdesc::Instance i;
    i.keyword = s.keyword;
    i.flags = std::to_string(s.flags);
    i.renderFlags = std::to_string(s.renderFlags);
    i.kind = std::to_string(s.kind);
    i.name = s.name;
    i.parent = s.parent;
    i.typeHint = std::to_string(s.typeHint);
    i.object = s.object;
    i.texture = s.texture;
    Put(i.position, s.position);
    Put(i.rotation, s.rotation);
    Put(i.scale, s.scale);
    i.pair[0] = std::to_string(s.renderPair[0]);
    i.pair[1] = std::to_string(s.renderPair[1]);
    // Streams are used instead of std::to_string so that 40.0f is written as "40" and not
    // "40.000000".
    std::ostringstream health, blast, radius;
    health << s.damage.health;
    blast << s.damage.blastDamage;
    radius << s.damage.blastRadius;
    // The values are positional: health, pieces, debris, blast damage, blast radius, light, sound
    // off, sound on.
    i.damage = {health.str(),
                std::to_string(s.damage.pieces),
                s.damage.debris,
                blast.str(),
                radius.str(),
                std::to_string(s.damage.light),
                std::to_string(s.damage.soundOff),
                std::to_string(s.damage.soundOn)};
    for (int light : s.lights) i.lights.push_back(std::to_string(light));
    i.shrubs = std::to_string(s.shrubList);
    i.effect = std::to_string(s.effect);
    // The render-info block has two forms. With entries it is written as "1" and lists materials;
    // without them it is "2" and carries the effect index, as for "wall2", whose effect 4 is read
    // back as effectIndex 4.
    i.renderInfoFlags = s.renderEntries.empty() ? "2" : "1";
    // Each entry becomes a name, a value and a second name: "brick" gives brick, 0.5 and brick_B.
    // The 0.5 is what the texture-matching test finds in materialTextures->values.
    for (const std::string& e : s.renderEntries) i.renderEntries.push_back({e, "0.5", e + "_B"});
    i.trailing = s.trailing;
    return envdesc::InstanceRecord(i, v);
}

// The default is a 100 by 100 square at z = 0 leading from "roomA" to "roomB". Both instances must
// be in the same EnvSpec, or the reader drops the portal with a report.
struct PortalSpec {
    std::string name = "door";
    int id = 7;
    std::string owner = "roomA";
    std::string target = "roomB";
    std::vector<FVEC3> points = {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}};
    std::vector<std::pair<int, int>> lightPairs = {{1, 2}};
};

// The plane and the sphere are constants, not computed from the points. They suit outlines at z =
// 0 near the default square: its corners lie about 70.7 from the centre (50, 50, 0), inside the
// radius of 80. A test that moves the points elsewhere has to change them here too.
std::string PortalText(const PortalSpec& p, int v) {
    envdesc::Portal d;
    d.name = p.name;
    d.id = std::to_string(p.id);
    d.owner = p.owner;
    d.target = p.target;
    const std::string plane[4] = {"0", "0", "1", "0"};
    std::copy(plane, plane + 4, d.plane);
    for (const FVEC3& point : p.points) {
        // A point goes into the list as three separate words, so the square gives 12.
        std::string c[3];
        Put(c, point);
        d.points.insert(d.points.end(), c, c + 3);
    }
    const std::string sphere[4] = {"50", "50", "0", "80"};
    std::copy(sphere, sphere + 4, d.sphere);
    for (const auto& [a, b] : p.lightPairs) {
        d.pairs.push_back(std::to_string(a));
        d.pairs.push_back(std::to_string(b));
    }
    return envdesc::PortalRecord(d, v);
}

// The members that tests vary; HLOText fixes the other fields. The identifier 42 is the ID that
// the factory checks look for, and a model without a file keeps the record from reaching the
// factory.
struct HLOSpec {
    uint32_t flags = 0x3;
    uint32_t renderFlags = 5;
    std::string model = "Door";
    std::string parent = "Root";
    std::string object = "door01";
    int identifier = 42;
    std::vector<std::string> connectors;  // object names
};

// One game-object record, every gated field written (values chosen so that gates show), through
// owenv build's writer.
std::string HLOText(const HLOSpec& h, int v, bool unique) {
    envrecords::Record r = envrecords::Make("hlo");
    // Breaks a value into words just as envwrite::Filled does, so fields of several values are
    // given as one spaced string.
    auto set = [&r](const char* key, const std::string& text) { r.Set(key, envrecords::SplitWords(text.c_str())); };
    set("model", h.model);
    set("parent", h.parent);
    set("object", h.object);
    set("identifier", std::to_string(h.identifier));
    set("list", unique ? "unique" : "plain");
    set("second", h.model + "_2");
    set("flags", std::to_string(h.flags));
    set("render", std::to_string(h.renderFlags));
    set("at", "10 0 20");
    set("turn", "0 45 0");
    set("player", "1");
    set("priority", "2");
    set("variant", "-3");
    set("stat", "Guard");
    set("stattype", "11");
    set("startwaypoint", "12");
    set("active", "1");
    set("flag8", "1");
    set("collidable", "13");
    set("flag200", "0");
    set("damageable", "14");
    set("flag20", "1");
    set("overrides", "1.5 2.5 3.5 4.5 5.5");
    set("statvalues", "21 22 23 24 25 26 27 28");
    set("override8", "8.5");
    set("linked", "roomA");
    set("kindword", "PATROL");
    set("triggers", "2 alpha beta");
    set("extranames", "1 gamma");
    set("option", std::to_string(0x1 | 0x10 | 0x40 | 0x100));
    set("optionvalues", "0.25 0 0 0 0.75 0");
    set("option40", "31 0.5");
    set("path", "1");
    set("pathvalues", "1 2 3 4 0 0 0 0");
    set("optiontail", "32 33");
    set("indexflags", "3 5 799 800");
    set("overrides67", "6.5 7.5");
    set("items", "1 squad 1 2");
    set("extravalue", "34");
    set("extrascales", "0.5 0.25");
    set("vehicle", "1 2 3 4 5 6 0");
    set("copylights", "0");
    set("lights", "2 3 4");
    // The field starts with the number of connectors, followed by three words for each: {"Crate",
    // "missing"} gives "2 hinge 0 Crate hinge 0 missing".
    std::string connectors = std::to_string(h.connectors.size());
    for (const std::string& c : h.connectors) connectors += " hinge 0 " + c;
    set("attach", connectors);
    envsectiontext::Out out;
    envsectiontext::HLORecord(out, r, v);
    return out.Text();
}

// The contents of a whole file, in the order in which EnvText writes them. The version is not part
// of it: EnvText takes it separately, so a test that sets its own header must pass the version
// that the reader will settle on.
struct EnvSpec {
    std::string header;  // empty: "Version v" and the gated header fields
    std::vector<InstanceSpec> instances;
    // Both kinds of link list are written only from version 76. Below that EnvText leaves them
    // out, and an instance's parent comes from its own record.
    std::vector<std::string> links;  // "child parent mode"
    std::vector<HLOSpec> hlos;
    std::vector<std::string> hloLinks;
    std::vector<PortalSpec> portals;
    bool tail = true;  // the sections after the route markers, and a camera section to stop at
};

// Writes the sections in the reader's fixed order, each behind its version gate. End words are
// written even for empty lists, since the reader looks for them to leave a section. The gates here
// must match those of the reader: one wrong gate shifts every later section.
std::string EnvText(const EnvSpec& e, int v) {
    std::ostringstream out;
    // A given header replaces only these opening lines, while v still gates everything after them.
    // The case "Version 100" passes v = 0, because the reader falls back to version 0 for the rest
    // of the text.
    if (!e.header.empty()) {
        out << e.header << '\n';
    } else {
        out << "Version " << v << '\n';
        if (v >= 45) out << "\"Demo world\"\n";
        if (v >= 46) out << "64\n";
        if (v >= 48) out << "2\n";  // no route-marker section
    }
    for (const InstanceSpec& i : e.instances) out << InstanceText(i, v);
    out << "ENDI\n";
    // Each list's first word is read ahead: a link record's is the child's name, a game-object
    // or portal record's its own keyword, and an empty list's the end word.
    if (v >= 76) {
        // A link line is "child parent mode", so "b a 1" hangs b under a with link mode 1.
        for (const std::string& l : e.links) out << l << '\n';
        out << "ENDPCLINKS\n";
        if (v >= 96) out << "HLOUX\n";  // no unique records
    }
    for (const HLOSpec& h : e.hlos) out << HLOText(h, v, false);
    out << "HLOX\n";
    if (v >= 87) out << "HLOSX\n";
    if (v >= 76) {
        for (const std::string& l : e.hloLinks) out << l << '\n';
        out << "ENDPCLINKS\n";
    }
    for (const PortalSpec& p : e.portals) out << PortalText(p, v);
    out << "ENDP\n";
    out << "ENDL\n";
    if (v < 17) out << "0 ENDN\n";
    out << "ENDENVS\nENDWAYPTS\n";
    // The values differ from what the reader reports without this line (75 and 0), so the test can
    // see at which version each word begins to be read.
    if (v >= 73) out << "NAV 80.0" << (v >= 90 ? " 1" : "") << '\n';
    // From version 48 the header has already said that there is no such section, so its end word
    // must not be written either.
    if (v >= 11 && v < 48) out << "ENDMARKERS\n";
    if (!e.tail) return out.str();
    if (v >= 8) {
        out << "1\nREGION \"Yard\" 0 0 0 0 0 0 0 -10 -10 -10 10 10 10\n";
        // The region record grew and shrank again: versions 32 to 70 have four more numbers and 65
        // to 70 a fifth. Version 66 writes both lines, version 71 neither.
        if (v >= 32 && v <= 70) out << "1 2 3 4\n";
        if (v >= 65 && v <= 70) out << "5\n";
        out << "ENDREGIONS\n";
    }
    out << envwrite::SkyText(v, 1000, 8000);
    // The sections from here on came in with later versions, so an older text simply lacks them.
    // Each holds one small entry, enough for the whole-file test to tell a section that was read
    // from one that was skipped.
    if (v >= 34) out << envwrite::GlassText({envwrite::PaneSpec{}}, v, 4);
    if (v >= 38) out << envwrite::EmitterText({envwrite::EmitterSpec{}}, v);
    if (v >= 52) out << envwrite::ShrubText(v, {2});
    if (v >= 61) out << "AAGUNS 1 5 6 7\n";
    // Ten different numbers, so that a shift would show: the fifth one is expected in b[0].
    if (v >= 80) out << "TEXANIM 1 2 3 4 5 6 7 8 9 10\n";
    if (v >= 81) {
        // These 24 numbers have no keyword before them, so only the exact count leaves the reader
        // at the next section's word.
        for (int i = 0; i < 24; ++i) out << i << ' ';
        out << '\n';
    }
    if (v >= 86) out << "NAMES 2 1 \"first name\" 2 second\n";
    // The read stops before this word, which lets a test prove that the earlier sections were
    // consumed to the last word. The camera test finds this exact line and puts a full camera
    // section in its place, so the two must be changed together.
    out << "CAMERA 1 2 3\n";
    return out.str();
}

// Records the creation records it is given and makes no object.
std::vector<_HLODEF>* g_recorded = nullptr;
// The reader takes a plain function pointer, which cannot carry the fixture, so the record is
// copied to wherever g_recorded points. SetUp aims it at the fixture's records_ and TearDown
// clears it.
CHLO* RecordingFactory(_HLODEF* record) {
    if (g_recorded != nullptr) g_recorded->push_back(*record);
    return nullptr;
}
int g_barCalls = 0;
void CountingBar(const char*, int32_t, int32_t) { ++g_barCalls; }

// Gives each test a fresh environment without managers, published as g_pEnvironment, and the model
// files that the specs name. A test composes an EnvSpec, turns it into text with EnvText, passes
// that to Read, and then looks at the environment, at records_ and at the caught reports. A test
// that reads several texts calls ResetOnShutDown between them and clears records_ itself where it
// counts them.
class EnvironmentReadTest : public worldtest::WorldFileTest {
protected:
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("EnvironmentReadTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        // Code under test reaches the environment through this global, so a test that replaces
        // env_ has to set it again.
        g_pEnvironment = env_.get();
        // An instance whose model has no ".evo" file is dropped, so each object name that a spec
        // uses needs a file here or in the test itself.
        for (const char* name : {"Box", "InvisPoly", "Door", "Crate", "Lamp"}) WriteModel(name, OTYPE_ENV);
        WriteModel("Tile", OTYPE_LANDSCAPE);
        WriteModel("Flag", OTYPE_VERTEXANIM);
        g_recorded = &records_;
        g_barCalls = 0;
    }
    void TearDown() override {
        g_recorded = nullptr;
        // The global is cleared along with the environment, so that nothing run later follows a
        // pointer to a destroyed object.
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    // Writes a model of one box node to a file with the node's name. The type matters for "Tile"
    // and "Flag", since landscape tiles and vertex animations are read by rules of their own.
    void WriteModel(const std::string& name, int32_t type) {
        evo::Model m;
        m.nodes.push_back(worldtest::BoxNode(name, type));
        worldtest::WriteFile(name + ".evo", evo::WriteModel(m));
    }
    // Reads the text; returns where the cursor stopped.
    size_t Read(const std::string& text, int restart = 0) {
        // Kept in a member because the cursor points into it and because tests compare the
        // returned offset with this same text after the read.
        text_ = text;
        const char* cursor = text_.c_str();
        // A return of 1 is expected for every text, even one cut short: trouble shows in the
        // reports and in the cursor, not in the result.
        EXPECT_EQ(env_->Read(&cursor, text_.c_str() + text_.size(), &RecordingFactory, &CountingBar, nullptr,
                             restart),
                  1);
        return static_cast<size_t>(cursor - text_.c_str());
    }
    // Returns null for an instance that was dropped or never read, so tests check the result
    // before using it.
    CEnvInstance* Find(const char* name) const { return env_->FindInstance(name); }

    std::unique_ptr<CEnvironment> env_;
    std::vector<_HLODEF> records_;
    std::string text_;
};

InstanceSpec Named(const std::string& name) {
    InstanceSpec s;
    s.name = name;
    return s;
}

// ---- Header ----

TEST_F(EnvironmentReadTest, HeaderVersionsAndTheirFallbacks) {
    struct Case {
        std::string header;
        int version;
        bool reported;
    };
    // The number serves twice: as the version whose gates shape the text, and as the version
    // expected from the reader. Version 100 is refused with a report and read as 0, while a
    // misspelt keyword gives 0 without one.
    const Case cases[] = {
        {"Version 99 \"Demo world\" 64 0", 99, false},
        {"version 45 \"Demo world\"", 45, false},
        {"Version 100", 0, true},
        {"Verzion", 0, false},  // the first word is consumed and the file read as version 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        env_->ResetOnShutDown();
        filetest::ReportCatcher reports;
        EnvSpec e;
        e.header = c.header;
        e.tail = false;
        e.instances.push_back(Named("crate1"));
        Read(EnvText(e, c.version));
        EXPECT_EQ(env_->GetFileVersion(), c.version);
        EXPECT_EQ(reports.Contains("appears to be corrupt"), c.reported);
        ASSERT_NE(Find("crate1"), nullptr);
        // The record's position is 1 2 3, so a z of 3 shows that the header took exactly its own
        // words.
        EXPECT_FLOAT_EQ(Find("crate1")->position.z, 3.0f);
    }
    EXPECT_EQ(env_->GetLoadingTitle(), "");
}

// ---- The whole file ----

TEST_F(EnvironmentReadTest, EveryVersionReadsEverySectionUpToTheCamera) {
    // Both managers belong to the test and are reached through globals, which are cleared at the
    // end because these locals die with the test.
    CEmitterManager emitters;
    CAATracerManager guns;
    g_pEmitterManager = &emitters;
    g_pAATracerManager = &guns;
    // Running through all the versions tries each gate from both sides. If the reader and EnvText
    // disagree about one section, the words left over or missing keep the cursor from ending at
    // "CAMERA".
    for (int v = 0; v <= 99; ++v) {
        SCOPED_TRACE(v);
        env_->ResetOnShutDown();
        // Set up again for each version, after the reset and before the read that puts a pane into
        // it.
        env_->InitialiseGlassManager(400);
        filetest::ReportCatcher reports;
        EnvSpec e;
        // Sets the three flags for optional parts together and gives a material entry, so the
        // longest form of the record is read at each version that has it.
        InstanceSpec chimney = Named("chimney");
        chimney.flags = 0x400000 | 0x800000 | 0x1000000;
        chimney.renderEntries = {"brick"};
        e.instances = {Named("roomA"), Named("roomB"), chimney};
        e.hlos = {HLOSpec{}};
        e.portals = {PortalSpec{}};
        const size_t stopped = Read(EnvText(e, v));
        // The cursor may stop at the blank before the word, so blanks are skipped first; 6 is the
        // length of "CAMERA".
        EXPECT_EQ(text_.compare(text_.find_first_not_of(" \n", stopped), 6, "CAMERA"), 0) << text_.substr(stopped, 40);
        EXPECT_FALSE(reports.Contains("ends with the text")) << ::testing::PrintToString(reports.lines);
        EXPECT_EQ(records_.size(), static_cast<size_t>(v + 1));  // one record per version read
        // 8.5 is the start time that SkyText writes; 10 is what the sky holds when the file has no
        // sky section.
        EXPECT_FLOAT_EQ(env_->GetSky()->GetTimeOfDay(), v >= 33 ? 8.5f : 10.0f);
        EXPECT_EQ(env_->GetGlassManager()->GetPaneCount(), v >= 34 ? 1 : 0);
        EXPECT_EQ(emitters.GetEmitter(0)->nameHash, v >= 38 ? CalcHash("smoke") : 0u);
        ASSERT_EQ(env_->GetGardens() != nullptr, v >= 52);
        if (v >= 52) {
            EXPECT_EQ(env_->GetGardens()->GetListCount(), 1);
        }
        EXPECT_EQ(guns.GetCount(), v >= 61 ? 1 : 0);
        EXPECT_EQ(env_->GetTextureAnimation().b[0], v >= 80 ? 5 : 0);
        EXPECT_FLOAT_EQ(env_->GetNavigationFactor(), v >= 73 ? 80.0f : 75.0f);
        EXPECT_EQ(env_->GetNavigationAlternative(), v >= 90 ? 1 : 0);
        ASSERT_NE(Find("roomA")->zone, nullptr);
        EXPECT_EQ(Find("roomA")->zone->portalCount, 1);
        // The emitter manager outlives the loop's resets, so it is emptied by hand and the next
        // version's emitter can be looked for at index 0 again.
        emitters.ClearAll();
    }
    g_pEmitterManager = nullptr;
    g_pAATracerManager = nullptr;
}

// Reads the same text twice, the second time as a restart. What was made for the level stays, but
// its state has to go back to how the file gives it.
TEST_F(EnvironmentReadTest, RestartKeepsWaypointsAndResetsTheGlass) {
    CWaypointManager waypoints;
    g_pWaypointManager = &waypoints;
    env_->InitialiseGlassManager(400);
    EnvSpec e;
    e.instances = {Named("roomA")};
    std::string text = EnvText(e, 99);
    const std::string waypoint = "800\nNEWENVWAYPT 0 0 \"Gate\" 1 2 3 0 0 1 1500 -1 0 0 0 0\nENDWAYPTS\n";
    // The 10 characters replaced are "ENDWAYPTS" and its newline. The new text brings its own end
    // word, so the section stays closed.
    text.replace(text.find("ENDWAYPTS\n"), 10, waypoint);
    Read(text);
    ASSERT_EQ(waypoints.GetCount(), 1);
    // Breaking the pane between the reads makes the later check meaningful: only a restart that
    // really resets the glass gives an intact pane.
    env_->GetGlassManager()->GetPane(0)->flags = PANEF_BROKEN;
    const _WAYPOINT* array = waypoints.GetWaypoint(0);
    env_->ResetOnShutDown();
    filetest::ReportCatcher reports;
    // The restart must still walk through all the sections, also those whose contents it keeps, or
    // it would not reach the camera section.
    const size_t stopped = Read(text, 1);
    EXPECT_EQ(text_.compare(text_.find_first_not_of(" \n", stopped), 6, "CAMERA"), 0);
    EXPECT_EQ(waypoints.GetWaypoint(0), array);  // the array is kept and read again
    EXPECT_EQ(waypoints.GetCount(), 1);
    EXPECT_EQ(env_->GetGlassManager()->GetPane(0)->flags, PANEF_INTACT);
    EXPECT_TRUE(reports.Contains("glass kept from the level before the restart"));
    g_pWaypointManager = nullptr;
}

TEST_F(EnvironmentReadTest, TheHeightMapComesLastOverTheWorldBoxAndARestartKeepsIt) {
    // The height map is found by the level's name, so the name is set before the read and matches
    // the ".hmp" file written below.
    env_->SetLevelName("Hills");
    hmpwriter::Grid grid;
    grid.cellsX = 2;
    grid.cellsZ = 1;
    // Two cells side by side with different heights, so that a lookup shows which cell it landed
    // in.
    grid.heights = {7, 9};
    worldtest::WriteFile("Hills.hmp", hmpwriter::Write(grid, 1));
    EnvSpec e;
    e.instances = {Named("roomA")};
    const std::string text = EnvText(e, 99);
    Read(text);
    const CHeightMap* map = env_->GetHeightMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->cellsX, 2);
    EXPECT_EQ(map->boxMinimum.x, env_->GetWorldMin().x);  // the box computed by this read
    // The point lies 150 along x and 50 along z from the box's corner, which is in the second
    // cell, so the height is 9 and not 7.
    EXPECT_EQ(map->GetHeight(FVEC3{env_->GetWorldMin().x + 150, 0, env_->GetWorldMin().z + 50}), 9.0f);
    // Restarted in place: the map read with the level stays, a changed file is not read.
    worldtest::WriteFile("Hills.hmp", hmpwriter::Write(grid, 2));
    // The level name is given again after the reset, as it would be for a normal load. Only the
    // restart argument of the read then decides whether the file is opened.
    env_->ResetOnShutDown();
    env_->ResetOnLoading(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    env_->SetLevelName("Hills");
    Read(text, 1);
    // The file on disk now has version 2, which the reader refuses, so reading it again would have
    // lost the map. The same pointer proves that it was left alone.
    EXPECT_EQ(env_->GetHeightMap(), map);
    // A new level reads its own: the refused file leaves none.
    filetest::ReportCatcher reports;
    // The same steps without the restart argument: the file is opened, refused and reported, and
    // the first level's map does not linger.
    env_->ResetOnShutDown();
    env_->SetLevelName("Hills");
    Read(text);
    EXPECT_EQ(env_->GetHeightMap(), nullptr);
    EXPECT_TRUE(reports.Contains("version 2"));
}

// The records go to the game's object factory, with the ".dyn" cache there while the file is
// read and gone after.
struct LevelLoadSeen {
    std::vector<int32_t> ids;
    bool dynamicData = false;
};
LevelLoadSeen g_levelLoadSeen;
CHLO* LoadEnvironmentFactory(_HLODEF* def) {
    g_levelLoadSeen.ids.push_back(def->ID);
    // Sampled during the call, because the pointer is null again once LoadEnvironment has
    // returned. With several records the last one decides the value.
    g_levelLoadSeen.dynamicData = g_pDynamicDataManager != nullptr;
    return nullptr;
}

// Goes through LoadEnvironment instead of the fixture's Read, so the file, the glass, the dynamic
// data and the object factory all have to be set up by the loader itself.
TEST_F(EnvironmentReadTest, TheLevelStartLoadsTheFileThroughTheFileLayer) {
    filetest::ReportCatcher reports;
    // A file that is not there gives 0; the successful load below gives 1.
    EXPECT_EQ(LoadEnvironment("Missing.env"), 0);
    EnvSpec e;
    e.instances = {Named("roomA")};
    e.hlos = {HLOSpec{}};
    const std::string text = EnvText(e, 99);
    worldtest::WriteFile("Level.env", std::vector<uint8_t>(text.begin(), text.end()));
    CHLOManager objects(4, 16);
    // LoadEnvironment takes only a file name, so the factory has to reach it through
    // g_pHLOManager, which is put back right after the call because `objects` is local.
    objects.SetFactory(&LoadEnvironmentFactory);
    CHLOManager* saved = g_pHLOManager;
    g_pHLOManager = &objects;
    g_levelLoadSeen = LevelLoadSeen{};
    EXPECT_EQ(LoadEnvironment("Level.env"), 1);
    g_pHLOManager = saved;
    EXPECT_NE(Find("roomA"), nullptr);
    ASSERT_NE(env_->GetGlassManager(), nullptr);
    // The test never calls InitialiseGlassManager, so the capacity of 400 comes from the loader.
    EXPECT_EQ(env_->GetGlassManager()->GetShardCapacity(), 400u);
    EXPECT_EQ(g_levelLoadSeen.ids, std::vector<int32_t>{42});
    EXPECT_TRUE(g_levelLoadSeen.dynamicData);
    EXPECT_EQ(g_pDynamicDataManager, nullptr);
    EXPECT_FALSE(reports.Contains("no object factory"));
    EXPECT_EQ(g_levelEnvironmentLog.lastFileName, "Level.env");
}

// Loads three variants of one level. The map camera is set only if the file has both a
// "MISSION_MAP" instance and a camera of the right name; the second and third loads each take one
// of the two away and expect -1.
TEST_F(EnvironmentReadTest, TheLevelLoaderStartsOnCameraZeroAndKeepsTheMapCamera) {
    CCameraManager cameras(nullptr);
    CCameraManager* saved = g_pCameraManager;
    g_pCameraManager = &cameras;
    CameraSectionDesc section;
    section.cameras.resize(3);
    section.cameras[0].name = "Gate";
    section.cameras[1].name = "PLAYERVIEW";
    section.cameras[2].name = "map_camera";  // found without regard to case
    EnvSpec e;
    // The map camera serves the mission map: a level without a "MISSION_MAP" instance has none.
    e.instances = {Named("roomA"), Named("MISSION_MAP")};
    std::string text = EnvText(e, 99);
    const std::string placeholder = "CAMERA 1 2 3\n";
    // Searched from the end because EnvText writes this line last.
    text.replace(text.rfind(placeholder), placeholder.size(), WriteCameraSection(section, 99));
    worldtest::WriteFile("Cams.env", std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(LoadEnvironment("Cams.env"), 1);
    // The section's three cameras have ids 0 to 2 and three more follow them, which is why
    // viewport 1 looks through id 3 and the map camera is id 2.
    ASSERT_EQ(cameras.GetCameraCount(), 6);
    EXPECT_EQ(cameras.GetActiveCamera(0), 0);
    EXPECT_FLOAT_EQ(cameras.GetCameraFov(0), 60.0f);
    EXPECT_NE(cameras.GetCamera(0)->flags & CAMF_DEFAULT, 0u);
    EXPECT_EQ(GetViewportCameraId(0), 0);  // the loader's step wins over the section's "PLAYERVIEW"
    EXPECT_EQ(GetViewportCameraId(1), 3);
    EXPECT_EQ(GetMapCamera(), 2);

    // The section still holds "map_camera"; only the instance is gone.
    e.instances.pop_back();
    text = EnvText(e, 99);
    text.replace(text.rfind(placeholder), placeholder.size(), WriteCameraSection(section, 99));
    worldtest::WriteFile("Cams.env", std::vector<uint8_t>(text.begin(), text.end()));
    env_->ResetOnShutDown();
    ASSERT_EQ(LoadEnvironment("Cams.env"), 1);
    EXPECT_EQ(GetMapCamera(), -1) << "no mission map";

    // The instance is back and the map camera, last in the section, is taken out.
    e.instances.push_back(Named("MISSION_MAP"));
    section.cameras.pop_back();
    text = EnvText(e, 99);
    text.replace(text.rfind(placeholder), placeholder.size(), WriteCameraSection(section, 99));
    worldtest::WriteFile("Cams.env", std::vector<uint8_t>(text.begin(), text.end()));
    env_->ResetOnShutDown();
    ASSERT_EQ(LoadEnvironment("Cams.env"), 1);
    EXPECT_EQ(GetMapCamera(), -1);
    g_pCameraManager = saved;
}

// ---- Instances over the versions ----

TEST_F(EnvironmentReadTest, InstanceFieldsFollowTheirVersionGates) {
    // Each gate checked below (1, 10, 37, 51, 52, 59, 64, 67 and 89) is in the list with some
    // lower version before it, so a field that the reader takes up one version late fails at its
    // own gate.
    for (int v : {0, 1, 10, 37, 49, 51, 52, 59, 64, 67, 76, 86, 89, 99}) {
        SCOPED_TRACE(v);
        env_->ResetOnShutDown();
        InstanceSpec s = Named("crate1");
        // Turns on the optional parts of the record, together with 0x2, a plain flag whose
        // survival shows whether the flags word was read at all.
        s.flags = 0x400000 | 0x800000 | 0x2;
        s.renderFlags = 0x1 | 0x8;
        s.lights = {3, 5};
        EnvSpec e;
        e.instances = {s, Named("crate2")};
        Read(EnvText(e, v));
        CEnvInstance* i = Find("crate1");
        ASSERT_NE(i, nullptr);
        ASSERT_NE(Find("crate2"), nullptr);  // the parse stayed aligned
        EXPECT_EQ(i->kind, v >= 1 ? 2 : 0);
        EXPECT_EQ(i->flags & 0x2u, v >= 10 ? 0x2u : 0u);
        EXPECT_FLOAT_EQ(i->scale.x, v >= 37 ? 2.0f : 1.0f);
        EXPECT_EQ(i->renderInfo.bucketBias, v >= 67 ? 3 : 0);
        EXPECT_EQ(i->renderFlags, v >= 89 ? 0x9u : 0u);
        // Not a copy of the render flags: the word 0x9 (0x1 | 0x8) gives 0xA here.
        EXPECT_EQ(i->renderInfo.sortFlags, v >= 89 ? 0xA : 0);
        const bool damaged = v >= 51;
        ASSERT_EQ(i->damage != nullptr, damaged);
        if (damaged) {
            EXPECT_FLOAT_EQ(i->damage->health, 40.0f);
            EXPECT_EQ(i->damage->pieceCount, 3);
            // Versions 51 to 58 have the damage block without its light and sounds, so these hold
            // their defaults although the block exists.
            EXPECT_EQ(i->damage->light, v >= 59 ? 2 : 255);
            EXPECT_EQ(i->damage->soundOff, v >= 59 ? 4 : -1);
            EXPECT_EQ(i->damage->soundOn, v >= 59 ? 5 : -1);
            EXPECT_EQ(i->damageHandler, &CEnvInstance::DefaultDamageCallback);
        }
        EXPECT_EQ(i->activeLightCount, 2);
        EXPECT_EQ(i->shrubList, v >= 52 ? 6 : -1);
        // No material entries are given, so the block is in its effect form and carries index 9.
        // Before version 64 there is no block, and the index is all ones.
        EXPECT_EQ(i->renderInfo.mode, v >= 64 ? 24 : 0);
        EXPECT_EQ(i->renderInfo.effectIndex, v >= 64 ? 9u : 0xFFFFFFFFu);
    }
}

TEST_F(EnvironmentReadTest, MissingObjectsDropTheInstanceButNotTheRecordText) {
    filetest::ReportCatcher reports;
    // The ghost carries lights, render entries and a trailing speed, so dropping it means skipping
    // every optional part. A reader that stopped at the missing model would take the rest of the
    // record for new ones.
    InstanceSpec ghost = Named("ghost");
    ghost.keyword = "VAMI";
    ghost.object = "NoSuchModel";
    ghost.flags = 0x400000 | 0x1000000;
    ghost.renderEntries = {"a", "b"};
    ghost.lights = {1, 2};
    ghost.trailing = "2.5";
    InstanceSpec flag = Named("flag1");
    flag.keyword = "VAMI";
    flag.object = "Flag";
    flag.typeHint = OTYPE_VERTEXANIM;
    flag.trailing = "12.5";
    EnvSpec e;
    e.instances = {ghost, flag, Named("crate1")};
    Read(EnvText(e, 99));
    EXPECT_EQ(Find("ghost"), nullptr);
    // The report must name both the instance and the object, in this layout.
    EXPECT_TRUE(reports.Contains("Unable to find object\n\nInstance \"ghost\"\nObject \"NoSuchModel\""));
    ASSERT_NE(Find("flag1"), nullptr);
    EXPECT_FLOAT_EQ(Find("flag1")->animSpeed, 12.5f);
    ASSERT_NE(Find("crate1"), nullptr);
    EXPECT_FLOAT_EQ(Find("crate1")->position.y, 2.0f);
}

TEST_F(EnvironmentReadTest, ActiveLightsKeepTheFirstEightDistinct) {
    filetest::ReportCatcher reports;
    InstanceSpec s = Named("lamp1");
    // Ten numbers, nine of them distinct. The second 2 is skipped, 1 to 8 fill the list and 9
    // finds no room. The report counts the ten that were written, not the distinct ones.
    s.lights = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9};
    EnvSpec e;
    e.instances = {s, Named("crate1")};
    Read(EnvText(e, 99));
    CEnvInstance* i = Find("lamp1");
    ASSERT_NE(i, nullptr);
    ASSERT_EQ(i->activeLightCount, 8);
    const uint8_t expected[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(i->activeLights[k], expected[k]);
    EXPECT_TRUE(reports.Contains("Instance \"lamp1\" has 10 active lights. Max active lights is 8"));
    EXPECT_NE(Find("crate1"), nullptr);
}

// Instances come before the lights in the file, so an index can be checked only later. Light 3
// exists and stays; 12 does not and is removed. Without a CLights object, as in the fixture, the
// indices are kept unchecked: the version test keeps 3 and 5.
TEST_F(EnvironmentReadTest, ActiveLightsThatNameNoLightAreDroppedOnceTheLightsAreRead) {
    CLights lights(16);
    env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &lights, nullptr,
                                          nullptr);
    // Assigning to env_ destroyed the fixture's environment, so the global has to follow.
    g_pEnvironment = env_.get();
    const CColour white(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_EQ(lights.AddPointLight(FVEC3{}, white, white, 100.0f, "lamp", 3), 3);
    filetest::ReportCatcher reports;
    InstanceSpec s = Named("lamp1");
    s.lights = {3, 12};
    EnvSpec e;
    e.instances = {s};
    Read(EnvText(e, 99));
    ASSERT_NE(Find("lamp1"), nullptr);
    EXPECT_EQ(Find("lamp1")->activeLightCount, 1);
    EXPECT_EQ(Find("lamp1")->activeLights[0], 3);
    EXPECT_TRUE(reports.Contains("active light 12 names no light"));
}

TEST_F(EnvironmentReadTest, RenderInfoBlocksKeep32EntriesAndStayAligned) {
    filetest::ReportCatcher reports;
    InstanceSpec s = Named("wall1");
    s.flags = 0x1000000;
    // One entry more than is kept: the 33rd must still be read past, or "wall2" would start in the
    // middle of this record.
    for (int k = 0; k < 33; ++k) s.renderEntries.push_back("tex" + std::to_string(k));
    InstanceSpec effect = Named("wall2");
    effect.flags = 0x1000000;
    effect.effect = 4;
    EnvSpec e;
    e.instances = {s, effect, Named("crate1")};
    Read(EnvText(e, 99));
    EXPECT_TRUE(reports.Contains("33 entries, the first 32 are kept"));
    ASSERT_NE(Find("wall2"), nullptr);
    EXPECT_EQ(Find("wall2")->renderInfo.mode, 24);
    EXPECT_EQ(Find("wall2")->renderInfo.effectIndex, 4u);
    // The record sets only 0x1000000. The reader adds 0x800000 itself when the block turns out to
    // name an effect.
    EXPECT_EQ(Find("wall2")->flags & 0x1800000u, 0x1800000u);
    ASSERT_NE(Find("crate1"), nullptr);
    EXPECT_FLOAT_EQ(Find("crate1")->position.x, 1.0f);
}

TEST_F(EnvironmentReadTest, RenderInfoEntriesAreTakenForTexturesTheObjectUses) {
    evo::Model m;
    m.nodes.push_back(worldtest::BoxNode("Wall"));
    // The model uses a single texture, "Brick". Of the two entries below, "Other" matches nothing
    // and is left out, while "BRICK" matches without regard to case, so one remains.
    m.nodes.back().textures = {"Brick"};
    worldtest::WriteFile("Wall.evo", evo::WriteModel(m));
    InstanceSpec s = Named("wall1");
    s.object = "Wall";
    s.flags = 0x1000000;
    s.renderEntries = {"Other", "BRICK"};
    EnvSpec e;
    e.instances = {s};
    Read(EnvText(e, 99));
    CEnvInstance* i = Find("wall1");
    ASSERT_NE(i, nullptr);
    ASSERT_NE(i->renderInfo.materialTextures, nullptr);
    EXPECT_EQ(i->renderInfo.materialTextures->count, 1);
    EXPECT_FLOAT_EQ(i->renderInfo.materialTextures->values[0], 0.5f);
    EXPECT_NE(i->flags & 0x1000000u, 0u);
}

// ---- Parents ----

TEST_F(EnvironmentReadTest, ParentsBeforeVersion76ComeFromEarlierRecordsOnly) {
    // At version 75 a parent is looked up while its child's record is read, so the order of the
    // instances decides: "crate0" is already known to "child2", but "later" is not yet known to
    // "child1". The tile names a valid parent and is refused all the same, since landscape tiles
    // may not be linked.
    filetest::ReportCatcher reports;
    InstanceSpec forward = Named("child1");
    forward.parent = "later";
    InstanceSpec tile = Named("tile1");
    tile.object = "Tile";
    tile.typeHint = OTYPE_LANDSCAPE;
    tile.parent = "crate0";
    InstanceSpec good = Named("child2");
    good.parent = "crate0";
    EnvSpec e;
    e.instances = {Named("crate0"), forward, tile, good, Named("later")};
    Read(EnvText(e, 75));
    EXPECT_EQ(Find("child1")->parent, nullptr);
    EXPECT_TRUE(reports.Contains("Unable to find parent\n\nObject \"child1\"\nParent \"later\""));
    ASSERT_NE(Find("tile1"), nullptr);
    EXPECT_EQ(Find("tile1")->parent, nullptr);
    EXPECT_TRUE(reports.Contains("Landscape tile \"tile1\" is wrongly linked"));
    EXPECT_EQ(Find("child2")->parent, Find("crate0"));
    // Every instance without a parent owns a zone; children do not.
    EXPECT_NE(Find("crate0")->zone, nullptr);
    EXPECT_NE(Find("tile1")->zone, nullptr);
    EXPECT_EQ(Find("child2")->zone, nullptr);
}

TEST_F(EnvironmentReadTest, ParentLinkSectionsLinkReportAndRefuseLoops) {
    filetest::ReportCatcher reports;
    InstanceSpec tile = Named("tile1");
    tile.object = "Tile";
    tile.typeHint = OTYPE_LANDSCAPE;
    EnvSpec e;
    e.instances = {Named("a"), Named("b"), tile};
    // The links are applied in this order. "gone" and "gone2" share the missing parent x and give
    // one report between them. "a b 0" comes after "b a 1" and would close a circle; put first, it
    // would be accepted and "b a 1" refused instead.
    e.links = {"b a 1", "gone x 0", "gone2 x 0", "tile1 a 0", "a b 0"};
    Read(EnvText(e, 99));
    EXPECT_EQ(Find("b")->parent, Find("a"));
    EXPECT_EQ(Find("b")->linkMode, 1);
    EXPECT_EQ(reports.Count("Unable to find child Object."), 1u);  // once per parent name
    EXPECT_EQ(Find("tile1")->parent, nullptr);
    EXPECT_EQ(Find("a")->parent, nullptr);
    EXPECT_TRUE(reports.Contains("would make a loop"));
}

// For an instance marked as a game object's model the file gives a world position, and linking
// converts it: 110 under a parent at 100 becomes 10. The parent has no rotation and a scale of 1,
// so plain subtraction gives the expected values.
TEST_F(EnvironmentReadTest, ObjectLinksTakeModelPlacementsIntoTheParentsSpace) {
    InstanceSpec base = Named("base");
    base.position = FVEC3{100, 0, 0};
    base.rotation = FVEC3{0, 0, 0};
    base.scale = FVEC3{1, 1, 1};
    InstanceSpec model = Named("model");
    model.flags = 0x1;  // a game object's model
    model.position = FVEC3{110, 5, 0};
    model.rotation = FVEC3{0, 0, 0};
    model.scale = FVEC3{1, 1, 1};
    InstanceSpec plain = Named("plain");
    plain.position = FVEC3{120, 0, 0};
    plain.scale = FVEC3{1, 1, 1};
    EnvSpec e;
    e.instances = {base, model, plain};
    // These links stand after the game-object records, unlike those of EnvSpec::links. Both
    // children get a parent here, but only the one with flag 0x1 is converted.
    e.hloLinks = {"model base 1", "plain base 1"};
    Read(EnvText(e, 99));
    CEnvInstance* m = Find("model");
    ASSERT_EQ(m->parent, Find("base"));
    EXPECT_EQ(m->linkMode, 1);
    EXPECT_NEAR(m->position.x, 10.0f, 1e-3);  // now relative to the parent
    EXPECT_NEAR(m->position.y, 5.0f, 1e-3);
    EXPECT_NEAR(m->worldMatrix._41, 110.0f, 1e-2);  // the world place is unchanged
    EXPECT_EQ(Find("plain")->parent, Find("base"));
    EXPECT_NEAR(Find("plain")->position.x, 120.0f, 1e-3);  // not a model: kept as written
}

// ---- The crawl surface, zones and the loading bar ----

TEST_F(EnvironmentReadTest, CrawlSurfaceLoadingBarAndTiming) {
    filetest::ReportCatcher reports;
    EnvSpec e;
    for (int k = 0; k < 3; ++k) e.instances.push_back(Named("crate" + std::to_string(k)));
    // Forty records give the loading bar enough steps to be drawn more than once.
    for (int k = 0; k < 40; ++k) {
        HLOSpec h;
        h.object = "obj" + std::to_string(k);
        e.hlos.push_back(h);
    }
    Read(EnvText(e, 99));
    // EnvText writes no such instance: the read adds it on its own, and it is both the excluded
    // instance and one that can be found by name.
    CEnvInstance* crawl = env_->GetExcludedInstance();
    ASSERT_NE(crawl, nullptr);
    EXPECT_EQ(crawl, Find("InvisPolyForCrawling"));
    // The hidden and no-collision bits are masked off to show that nothing else is set besides
    // INSTF_CRAWL; the two bits are checked on their own below.
    EXPECT_EQ(crawl->flags & ~(INSTF_HIDDEN | INSTF_NOCOLLIDE), INSTF_CRAWL);
    EXPECT_EQ(crawl->stateFlags, INSTS_MOVABLE);
    EXPECT_NE(crawl->flags & INSTF_HIDDEN, 0u);
    EXPECT_NE(crawl->flags & INSTF_NOCOLLIDE, 0u);
    // Steps: the header, 40 records, the lights, the legacy nodes, the sounds, the waypoints,
    // the regions and switches, the emitters and the end.
    EXPECT_EQ(env_->GetLoadingStep(), 48);
    EXPECT_EQ(g_barCalls, 3);  // steps 0, 16 and 32
    EXPECT_TRUE(reports.Contains("Environment took "));
    EXPECT_TRUE(reports.Contains("Loading environment"));
    EXPECT_EQ(records_.size(), 40u);
}

// ---- Game-object records ----

TEST_F(EnvironmentReadTest, GameObjectRecordsFillTheCreationRecordByVersion) {
    // Reads one record with every field filled at versions around the gates. 18 and 19 lie on
    // either side of the first stat overrides and the index flags, 95 and 96 on either side of the
    // unique list. A field below its gate must show the creation record's default, not a
    // neighbour's value.
    for (int v : {18, 19, 26, 45, 62, 95, 96}) {
        SCOPED_TRACE(v);
        env_->ResetOnShutDown();
        records_.clear();
        EnvSpec e;
        e.instances = {Named("roomA")};
        HLOSpec h;
        // "Crate" has a model file and "missing" has none, so one attachment remains and the other
        // is reported. The names come back in capitals.
        h.connectors = {"Crate", "missing"};
        h.parent = "roomA";
        HLOSpec second;
        second.object = "door02";
        second.model = "Lamp";
        e.hlos = {h, second};
        filetest::ReportCatcher reports;
        Read(EnvText(e, v));
        ASSERT_EQ(records_.size(), 2u);
        const _HLODEF& r = records_[0];
        EXPECT_EQ(r.ID, 42);
        EXPECT_EQ(r.ScriptNameHash, CalcHashNoCase("door01"));
        // Below version 51 the reader adds 0x200000 to the flags that the record gives.
        EXPECT_EQ(r.InstanceFlags, v < 51 ? 0x200003u : 0x3u);
        EXPECT_EQ(r.InstanceFlags2, v >= 95 ? 5u : 0u);
        EXPECT_EQ(r.Variant, 0);  // -3 raised to 0
        EXPECT_STREQ(r.StatName, "Guard");
        EXPECT_EQ(r.Flags, HLOCF_OPTION1 | HLOCF_OPTION8 | HLOCF_OPTION20 | (v < 27 ? HLOCF_OPTION200 : 0));
        EXPECT_EQ(r.Damageable, v >= 69 ? 14 : 1);
        EXPECT_EQ(r.ExtraValue, v >= 45 ? 34 : -1);
        EXPECT_FLOAT_EQ(r.StatOverride(1), v >= 19 ? 1.5f : kHLOStatDefault);
        EXPECT_FLOAT_EQ(r.StatOverride(8), v >= 25 ? 8.5f : kHLOStatDefault);
        // Second word of the "option40" field, "31 0.5".
        EXPECT_FLOAT_EQ(r.KindParam(HLOKP_OPTION40 + 1).f, v >= 26 ? 0.5f : 0.0f);
        EXPECT_FLOAT_EQ(r.KindParam(HLOKP_PATHVALUES + 3).f, v >= 22 ? 4.0f : 0.0f);
        // The field is "3 5 799 800", a count followed by the indices to set, so entries 5 and 799
        // are on.
        EXPECT_EQ(r.IndexFlags[5], v >= 19 ? 1 : 0);
        EXPECT_EQ(r.IndexFlags[799], v >= 19 ? 1 : 0);
        EXPECT_EQ(static_cast<uint32_t>(r.KindParam(HLOKP_LINKEDINSTANCE).i), v >= 94 ? CalcHashNoCase("roomA") : 0u);
        EXPECT_STREQ(r.KindWord, v >= 40 ? "PATROL" : "NONE");
        EXPECT_EQ(r.ItemCount, 1);
        EXPECT_FLOAT_EQ(r.ExtraScales[0], v >= 50 ? 0.5f : 1.0f);
        EXPECT_FLOAT_EQ(r.VehicleVectors[0].z, v >= 23 ? 3.0f : -400.0f);
        EXPECT_EQ(r.CopyLights, v >= 30 ? 0 : 1);
        // Of "2 3 4" the first word is the count, so two lights follow.
        EXPECT_EQ(r.LightCount, v >= 30 ? 2 : 0);
        EXPECT_EQ(r.GroundInstance, Find("roomA"));
        EXPECT_EQ(r.EnvObject, env_->FindEnvObject("Door"));
        ASSERT_EQ(r.AttachCount, 1);
        EXPECT_STREQ(r.AttachObjects[0], "CRATE");
        EXPECT_NE(env_->FindEnvObject("Crate")->objectFlags & OBJF_CONNECTOROBJECT, 0u);
        EXPECT_TRUE(reports.Contains("Unable to find connector object \"MISSING\""));
        EXPECT_EQ(records_[1].ScriptNameHash, CalcHashNoCase("door02"));  // aligned after the first
        // The second record has "Root" as its parent, which gives no ground instance, where the
        // first one found "roomA".
        EXPECT_EQ(records_[1].GroundInstance, nullptr);
    }
}

TEST_F(EnvironmentReadTest, ConnectorObjectTexturesAreMarkedAsTheCharacters) {
    // The fixture's environment has no texture manager, so it is replaced by one that does, and
    // the global is set again.
    env_ = std::make_unique<CEnvironment>(nullptr, textures_.get(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr);
    g_pEnvironment = env_.get();
    // Each model gets a texture of its own. "Hinge" is loaded as a connector and "Wall" for a
    // plain instance, so the flag can be compared between the two.
    for (const char* name : {"Hinge", "Wall"}) {
        evo::Model m;
        m.nodes.push_back(worldtest::BoxNode(name));
        m.nodes.back().textures = {std::string(name) + "Skin"};
        worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(m));
    }
    InstanceSpec wall = Named("wall1");
    wall.object = "Wall";
    HLOSpec h;
    h.connectors = {"Hinge"};
    EnvSpec e;
    e.instances = {wall};
    e.hlos = {h};
    Read(EnvText(e, 99));
    const CTexturePage* hinge = textures_->FindTextureByHash(CalcHashNoCase("HingeSkin"));
    const CTexturePage* plain = textures_->FindTextureByHash(CalcHashNoCase("WallSkin"));
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(hinge->flags & 0x10u, 0u);
    EXPECT_EQ(plain->flags & 0x10u, 0u);
    // The mode is back at 0 after the read, so it does not carry over to whatever is loaded next.
    EXPECT_EQ(textures_->GetCharacterMode(), 0);
}

TEST_F(EnvironmentReadTest, GameObjectsWithoutModelAreReportedAndNotCreated) {
    filetest::ReportCatcher reports;
    EnvSpec e;
    HLOSpec h;
    h.model = "NoSuchModel";
    // The second record is valid. It must still reach the factory, so the refused one has to be
    // read to its end.
    e.hlos = {h, HLOSpec{}};
    Read(EnvText(e, 99));
    EXPECT_TRUE(reports.Contains("Unable to load data for HLO door01"));
    EXPECT_EQ(records_.size(), 1u);
}

// ---- Portals ----

TEST_F(EnvironmentReadTest, PortalsKeepRepeatsDropDegenerateOnesAndConsumeTheirPairs) {
    // One portal per case, followed by a sound one with id 8 that shows whether the first was read
    // to its last word, light pairs included, even when it was dropped.
    struct Case {
        const char* name;
        std::vector<FVEC3> points;
        bool kept;
        const char* report;
    };
    // "repeat" loses its doubled corner and stays with four points. "dent" has a corner pushed in
    // at (50, 20), which makes the outline concave, and is dropped without a report. "point"
    // shrinks to a single distinct point. "orphan" has a good outline but no target.
    const Case cases[] = {
        {"square", {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}}, true, nullptr},
        {"repeat", {{0, 0, 0}, {0, 100, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}}, true, "duplicate points"},
        {"dent", {{0, 0, 0}, {0, 100, 0}, {50, 20, 0}, {100, 100, 0}, {100, 0, 0}}, false, nullptr},
        {"point", {{5, 5, 0}, {5, 5, 0}, {5, 5, 0}}, false, "fewer than 3 distinct points"},
        {"orphan", {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}}, false, "Owner or target not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        env_->ResetOnShutDown();
        filetest::ReportCatcher reports;
        EnvSpec e;
        e.instances = {Named("roomA"), Named("roomB")};
        PortalSpec p;
        p.name = c.name;
        p.points = c.points;
        if (std::string(c.name) == "orphan") p.target = "nowhere";
        PortalSpec after;
        after.name = "after";
        after.id = 8;
        e.portals = {p, after};
        Read(EnvText(e, 99));
        const CZone* zone = Find("roomA")->zone;
        ASSERT_NE(zone, nullptr);
        // The portal with id 8 is there in every case, so a kept portal makes two and a dropped
        // one leaves one.
        EXPECT_EQ(zone->portalCount, c.kept ? 2 : 1);
        const CPortal* first = zone->portalList;  // the latest added leads the list
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->id, 8);  // the next portal was read in step
        if (c.kept) {
            const CPortal* kept = first->nextPortal;
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->polygon.pointCount, 4u);
            EXPECT_EQ(kept->duplicatePoints, c.report != nullptr ? 1 : 0);
            EXPECT_EQ(kept->lightPairs[0], 1);
            // The one pair (1, 2) is not stored side by side: its second number is in element 2.
            EXPECT_EQ(kept->lightPairs[2], 2);
        }
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.Contains(c.report));
        }
        if (std::string(c.name) == "dent") {
            // Leaving off the first letter makes the search match "Portal" and "portal" alike.
            EXPECT_EQ(reports.Count("ortal"), 0u);
        }
    }
}

// ---- Bad input ----

TEST_F(EnvironmentReadTest, TextCutAfterEveryTokenIsReadWithoutOverrun) {
    // The text has all the optional parts of an instance, a connector, a portal and a link, so
    // that the cuts fall inside each kind of record.
    EnvSpec e;
    InstanceSpec s = Named("crate1");
    s.flags = 0x400000 | 0x800000 | 0x1000000;
    s.renderEntries = {"a"};
    s.lights = {1, 2};
    e.instances = {s, Named("roomA"), Named("roomB")};
    HLOSpec h;
    h.connectors = {"Crate"};
    e.hlos = {h};
    e.portals = {PortalSpec{}};
    e.links = {"crate1 roomA 1"};
    const std::string full = EnvText(e, 99);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        // Cuts only at a space or newline, so the text ends right after a whole word. The last
        // pass, with cut equal to the size, reads the full text, where full[cut] is not looked at.
        if (cut < full.size() && full[cut] != ' ' && full[cut] != '\n') continue;
        env_->ResetOnShutDown();
        records_.clear();
        filetest::ReportCatcher reports;
        const size_t stopped = Read(full.substr(0, cut));
        // Read already expects a return of 1 for each cut; what is checked here is that the cursor
        // has not passed the end it was given.
        EXPECT_LE(stopped, cut);
    }
}

TEST_F(EnvironmentReadTest, HugeCountsAreBoundedByTheTextLeft) {
    filetest::ReportCatcher reports;
    // The record claims 2000000000 entries and gives one. The reader has to stop when the text
    // runs out instead of trusting the count, and still keep the instance it has read so far.
    const std::string text = "Version 99 \"t\" 0 2\nINST 0 0 0 a 0 Box NOTEXTURE 0 0 0 0 0 0 1 1 1 0 0 0 2000000000 1";
    Read(text);
    ASSERT_NE(Find("a"), nullptr);
    EXPECT_TRUE(reports.Contains("ends with the text"));
}

}  // namespace
