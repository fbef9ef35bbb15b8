// The ".env" sections that the world's subsystems read after the environment's own: sky, glass,
// emitters, shrubbery and anti-aircraft guns. Each section is written here from its field table,
// with its version gates, and read by its reader alone.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "EnvSectionWriters.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "world/AATracerManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "world/Shrubbery.h"
#include "world/Sky.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads through a reader taking (cursor, end) and answers the text left after it.
template <class Reader>
std::string ReadText(const std::string& text, Reader&& reader) {
    // The cursor starts inside text's own buffer and the return builds a new string from wherever
    // the reader left it, so the result outlives text. A reader that never moves the cursor gives
    // the whole text back.
    const char* cursor = text.c_str();
    reader(&cursor, text.c_str() + text.size());
    return cursor;
}

// ---- Sky ----

TEST(SkySectionTest, FieldsFollowTheirVersionGates) {
    // Each pair of numbers stands on both sides of one gate: 32 lacks a field that 33 has, and so
    // on up to 98 and 99.
    for (int v : {32, 33, 34, 35, 72, 73, 82, 83, 92, 93, 98, 99}) {
        SCOPED_TRACE(v);
        // A fresh sky for each version, so a value checked as a fallback can't be left over from
        // the previous read.
        CSky sky(nullptr);
        // "NEXT" plays the following section. A reader that takes one field too few or too many
        // for its version leaves something else at the cursor.
        const std::string left = ReadText(envwrite::SkyText(v, 1000, 8000) + "NEXT", [&](const char** c, const char* e) {
            EXPECT_EQ(sky.Read(c, e, v), 1);
        });
        // Blanks before the marker are allowed. If the reader ate the marker too, the search finds
        // nothing and substr throws, which also fails the test.
        EXPECT_EQ(left.substr(left.find_first_not_of(" \n")), "NEXT");
        // The built-in colours are the expected values where the version has no such group in the
        // text.
        CColour builtIn[kSkyColourGroups][kSkyColourKeys];
        CSky::BuiltInColours(builtIn);
        EXPECT_FLOAT_EQ(sky.GetTimeOfDay(), v >= 33 ? 8.5f : 10.0f);
        EXPECT_FLOAT_EQ(sky.GetTimeRate(), 0.0f);
        // Group 1 is read from version 35 on; group 4 from version 33 on.
        EXPECT_FLOAT_EQ(sky.GetColour(0, 2).green, v >= 35 ? 0.2f : builtIn[0][2].green);
        // The note above counts groups from one and the calls from zero, so group 4 is index 3
        // here.
        EXPECT_FLOAT_EQ(sky.GetColour(3, 1).red, v >= 33 ? 0.3f : builtIn[3][1].red);
        // Before version 73 the expected second distance equals the far fog of 8000 handed to the
        // writer above.
        EXPECT_FLOAT_EQ(sky.GetSecondFar(), v >= 73 ? 200.0f : 8000.0f);
        EXPECT_EQ(sky.IsDimmingEnabled(), v >= 83 ? 0 : 1);
        float ranges[6];
        sky.GetDimmingRanges(ranges);
        EXPECT_FLOAT_EQ(ranges[0], v >= 83 ? 5.0f : 10.0f);
        EXPECT_FLOAT_EQ(ranges[5], v >= 83 ? 0.4f : 1.0f);
        // The angle is given in degrees but kept as its cosine: 30 degrees gives about 0.866 and
        // 25 about 0.906. The tolerance absorbs rounding in the conversion.
        EXPECT_NEAR(sky.GetGlareCosine(), std::cos((v >= 99 ? 30.0f : 25.0f) * 3.14159265f / 180.0f), 1e-5);
        EXPECT_FLOAT_EQ(sky.GetGlareFactor(), v >= 99 ? 0.8f : 0.6f);
        EXPECT_NE(sky.GetLayer(1).flags & SKYLAYER_OFF, 0u);  // "UNDEFINED..." turns the layer off
        EXPECT_EQ(sky.GetLayer(0).flags & 4u, v >= 93 ? 4u : 0u);
        EXPECT_FLOAT_EQ(sky.GetLayer(0).radius, 16000.0f);
    }
}

// Reads fog pairs that break the limits and checks the corrected values. The result of Read is not
// checked here, only the distances.
TEST(SkySectionTest, FogDistancesAreCappedAndKeptApart) {
    struct Case {
        float fogNear, fogFar, wantNear, wantFar;
    };
    // The far distance stops at 12500 and the near one stays at least 500 below it. 13000 and
    // 20000 become 12000 and 12500; 5000 and 5000 become 4500 and 5000; a near of 1000 is left
    // alone.
    const Case cases[] = {
        {11990, 12000, 11500, 12000},
        {13000, 20000, 12000, 12500},
        {1000, 20000, 1000, 12500},
        {5000, 5000, 4500, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fogNear);
        CSky sky(nullptr);
        ReadText(envwrite::SkyText(99, c.fogNear, c.fogFar), [&](const char** cur, const char* e) { sky.Read(cur, e, 99); });
        EXPECT_FLOAT_EQ(sky.GetFogNear(), c.wantNear);
        EXPECT_FLOAT_EQ(sky.GetFogFar(), c.wantFar);
        // The default near distance holds the corrected value too, not the one written in the
        // text.
        EXPECT_FLOAT_EQ(sky.GetDefaultFogNear(), c.wantNear);
    }
}

// ---- Glass ----

class GlassSectionTest : public worldtest::WorldFileTest {
protected:
    // Builds a bare environment from null arguments and publishes it through g_pEnvironment. The
    // global only borrows the pointer; env_ owns the object.
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("GlassSectionTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
    }
    // The environment is destroyed while g_pEnvironment still points at it, and the global is
    // cleared before the base class tears down, so no stale pointer is left for the next test.
    void TearDown() override {
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    // Runs the glass reader on the text and passes on its answer: 1 for a section that was read, 0
    // for one that broke off. The text left over is discarded.
    int Read(CGlazier& glass, const std::string& text, int v) {
        int result = -1;
        ReadText(text, [&](const char** c, const char* e) { result = glass.Read(c, e, v); });
        return result;
    }
    std::unique_ptr<CEnvironment> env_;
};

TEST_F(GlassSectionTest, CapacityByVersionAndTheGenericPane) {
    filetest::ReportCatcher reports;
    CGlazier glass(400);
    // Version 90 has a fixed room of 16, so the seventeenth pane is dropped and reported, yet the
    // read still succeeds.
    EXPECT_EQ(Read(glass, envwrite::GlassText(std::vector<envwrite::PaneSpec>(17), 90), 90), 1);
    EXPECT_EQ(glass.GetCapacity(), 16);
    EXPECT_EQ(glass.GetPaneCount(), 16);
    EXPECT_TRUE(reports.Contains("more panes than the room for 16"));

    // From version 91 the capacity comes from the text. The same glazier is read again, and the
    // count of 3 shows that the new panes replace the old sixteen.
    EXPECT_EQ(Read(glass, envwrite::GlassText(std::vector<envwrite::PaneSpec>(3), 91, 3), 91), 1);
    EXPECT_EQ(glass.GetCapacity(), 3);
    ASSERT_EQ(glass.GetPaneCount(), 3);
    const CPane* pane = glass.GetPane(0);
    EXPECT_EQ(pane->flags, PANEF_INTACT);
    EXPECT_EQ(pane->polygon.vertexCount, 4u);
    EXPECT_NEAR(pane->centre.x, 0.0f, 1e-4);
    EXPECT_FLOAT_EQ(pane->colour.alpha, 0.5f);
    EXPECT_FLOAT_EQ(pane->colour.blue, 1.0f);
    EXPECT_FLOAT_EQ(pane->floorBehind, -100.0f);
    // The sign depends on the winding of the vertices, so only the size of the z part is compared.
    EXPECT_NEAR(std::fabs(pane->polygon.plane.normal.z), 1.0f, 1e-5);  // through the vertices
    // The generic pane sits right after the ones read: with three panes at 0 to 2 it is index 3,
    // and it isn't included in GetPaneCount.
    const CPane* generic = glass.GetPane(3);
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(generic->flags, PANEF_INTACT);
    EXPECT_FLOAT_EQ(generic->thickness, 1.0f);
    EXPECT_EQ(generic->lights.size(), 1u);
    EXPECT_EQ(glass.GetPane(5), nullptr);

    EXPECT_EQ(Read(glass, envwrite::GlassText({}, 33), 33), 1);  // no section before version 34
}

// A pane with an unusable vertex count is skipped and reading goes on, while a record that is
// never closed ends the section with 0.
TEST_F(GlassSectionTest, BadPanesAreDroppedOrEndTheSection) {
    filetest::ReportCatcher reports;
    CGlazier glass(400);
    envwrite::PaneSpec small;
    small.vertices = 2;
    envwrite::PaneSpec big;
    big.vertices = 33;
    envwrite::PaneSpec lost;
    lost.flags = PANEF_ATTACHED;
    lost.attached = "nowhere";
    // The panes with 2 and 33 vertices are dropped, so the two remaining ones close up: the plain
    // pane becomes index 0 and the attached one index 1.
    EXPECT_EQ(Read(glass, envwrite::GlassText({small, big, envwrite::PaneSpec{}, lost}, 99), 99), 1);
    ASSERT_EQ(glass.GetPaneCount(), 2);
    // A pane whose instance can't be found is kept, but loses its attached flag.
    EXPECT_EQ(glass.GetPane(1)->flags & PANEF_ATTACHED, 0u);
    EXPECT_TRUE(reports.Contains("no such instance"));

    envwrite::PaneSpec open;
    open.closed = false;
    // The pane read before the unclosed record stays, although the answer is 0.
    EXPECT_EQ(Read(glass, envwrite::GlassText({envwrite::PaneSpec{}, open}, 99), 99), 0);
    EXPECT_EQ(glass.GetPaneCount(), 1);
    EXPECT_EQ(Read(glass, "<GLAZED>", 99), 0);
}

// The capacity is room a level leaves for panes, not a count of the records that follow: room
// beyond them is legal and unreported, and a huge one allocates nothing for panes never read.
TEST_F(GlassSectionTest, RoomBeyondThePanesReadIsLegal) {
    struct Case {
        const char* name;
        int32_t capacity;
        size_t panes;
        int32_t keptCapacity;
        bool reported;
    };
    // A negative room is the one case that gets reported: -5 becomes 0, which leaves no place for
    // the single pane.
    const Case cases[] = {
        {"the least worlds' sixteen for two panes", 16, 2, 16, false},
        {"no pane at all", 16, 0, 16, false},
        {"a huge room", 2000000000, 1, 2000000000, false},
        {"a negative room", -5, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        filetest::ReportCatcher reports;
        CGlazier glass(400);
        EXPECT_EQ(Read(glass, envwrite::GlassText(std::vector<envwrite::PaneSpec>(c.panes), 99, c.capacity), 99), 1);
        EXPECT_EQ(glass.GetCapacity(), c.keptCapacity);
        // The panes kept are limited by both the records and the room: 2 records in a room of 16
        // keep 2, and 1 record in a room of 0 keeps none.
        const int32_t kept = std::min<int32_t>(static_cast<int32_t>(c.panes), c.keptCapacity);
        ASSERT_EQ(glass.GetPaneCount(), kept);
        // This index is valid even with no pane read, since the generic pane then stands at 0.
        ASSERT_NE(glass.GetPane(kept), nullptr);
        EXPECT_FLOAT_EQ(glass.GetPane(kept)->thickness, 1.0f);  // the generic pane follows the read ones
        EXPECT_EQ(glass.GetPane(kept + 1), nullptr);
        // "room for" is part of the message that the capacity test above looks for in full.
        EXPECT_EQ(reports.Contains("room for"), c.reported);
    }
}

// The default reflection is set after the read, so it has to reach panes that are already loaded;
// until then their reflection is null.
TEST_F(GlassSectionTest, NoTextureInAnyCaseTakesTheDefaultReflection) {
    CGlazier glass(400);
    envwrite::PaneSpec lower;
    lower.reflection = "notexture";
    envwrite::PaneSpec mixed;
    mixed.reflection = "NoTexture";
    ASSERT_EQ(Read(glass, envwrite::GlassText({lower, mixed}, 99), 99), 1);
    EXPECT_EQ(glass.GetPane(0)->reflection, nullptr);
    auto* page = reinterpret_cast<CTexturePage*>(&glass);  // any distinct page pointer
    glass.SetDefaultReflection(page, 0.25f);
    EXPECT_EQ(glass.GetPane(0)->reflection, page);
    EXPECT_FLOAT_EQ(glass.GetPane(1)->reflectionFactor, 0.25f);
    EXPECT_EQ(glass.GetPane(2)->reflection, nullptr);  // the generic pane keeps none

    // Both flags are set at once, so the reset must restore the exact intact state, not just add
    // the intact flag.
    glass.GetPane(0)->flags = PANEF_BROKEN | PANEF_INTACT;
    glass.ResetPanes();
    EXPECT_EQ(glass.GetPane(0)->flags, PANEF_INTACT);
}

// ---- Emitters ----

int KindGrows(int32_t kind, float* rate) {
    *rate = 7.0f;
    // Kind 3 alone counts as growing, but the rate is filled in for whatever kind is asked about.
    return kind == 3 ? 1 : 0;
}

// Reuses the glass fixture for its environment and global pointer, under a suite name of its own.
class EmitterSectionTest : public GlassSectionTest {};

TEST_F(EmitterSectionTest, VersionsGrowthAndTheShortestInterval) {
    CEmitterManager emitters;
    const std::string text = envwrite::EmitterText({envwrite::EmitterSpec{}}, 99);
    // Version 37 has no emitter section: the reader answers 1 and must not move the cursor, so the
    // whole text comes back.
    EXPECT_EQ(ReadText(text, [&](const char** c, const char* e) { EXPECT_EQ(emitters.Read(c, e, 37), 1); }), text);

    // At version 52 growth comes from this query, not from the text. It is set on the class, not
    // on one manager, so it is put back to null after the read to keep it from affecting later
    // tests.
    CEmitterManager::SetKindGrowthQuery(&KindGrows);
    envwrite::EmitterSpec timed;
    timed.flags = EMITF_ACTIVE | EMITF_TIMED;
    timed.name = "sparks";
    ReadText(envwrite::EmitterText({envwrite::EmitterSpec{}, timed}, 52),
             [&](const char** c, const char* e) { EXPECT_EQ(emitters.Read(c, e, 52), 1); });
    CEmitterManager::SetKindGrowthQuery(nullptr);
    const _EMITTER* smoke = emitters.GetEmitter(0);
    EXPECT_EQ(smoke->flags & EMITF_GROWING, EMITF_GROWING);
    EXPECT_FLOAT_EQ(smoke->growthRate, 7.0f);
    // Both emitters carry the same interval, and the timed one below keeps it as 0.1. The untimed
    // one is lifted to the minimum of 0.2.
    EXPECT_FLOAT_EQ(smoke->intervalFrom, 0.2f);  // raised
    EXPECT_EQ(smoke->flags & (EMITF_INITIALLYACTIVE | EMITF_FROMFILE), EMITF_INITIALLYACTIVE | EMITF_FROMFILE);
    EXPECT_EQ(smoke->nameHash, CalcHash("smoke"));
    EXPECT_FLOAT_EQ(emitters.GetEmitter(1)->intervalFrom, 0.1f);  // timed: kept
    EXPECT_EQ(emitters.FindEmitter(CalcHash("sparks")), emitters.GetEmitter(1));

    // From version 53 the growth rate is in the text, so 2.5 arrives with no query set.
    ReadText(envwrite::EmitterText({envwrite::EmitterSpec{}}, 53), [&](const char** c, const char* e) { emitters.Read(c, e, 53); });
    EXPECT_FLOAT_EQ(emitters.GetEmitter(0)->growthRate, 2.5f);
}

TEST_F(EmitterSectionTest, RecordsPastFortyMissingInstancesAndBadKinds) {
    filetest::ReportCatcher reports;
    CEmitterManager emitters;
    // There will be 42 records for 40 slots. Record 0 is skipped for its missing instance, records
    // 1 to 40 fill slots 0 to 39, and the last one finds no room.
    std::vector<envwrite::EmitterSpec> specs(41);
    specs[0].instance = "nowhere";  // leaves its slot to the next record
    specs[0].name = "lost";
    specs[1].kind = 27;
    specs[1].name = "odd";
    specs.push_back(envwrite::EmitterSpec{});
    specs.back().name = "last";
    const std::string text = envwrite::EmitterText(specs, 99) + "NEXT";
    // The surplus record must still be read past, or the next section would start in the middle of
    // it.
    const std::string left =
        ReadText(text, [&](const char** c, const char* e) { EXPECT_EQ(emitters.Read(c, e, 99), 1); });
    EXPECT_EQ(left.substr(left.find_first_not_of(" \n")), "NEXT");
    EXPECT_EQ(emitters.GetEmitter(0)->nameHash, CalcHash("odd"));
    // An unknown kind doesn't cost the emitter its slot; it is kept and marked.
    EXPECT_NE(emitters.GetEmitter(0)->flags & EMITF_BADKIND, 0u);
    EXPECT_EQ(emitters.GetEmitter(39)->nameHash, CalcHash("smoke"));
    EXPECT_EQ(emitters.FindEmitter(CalcHash("last")), nullptr);
    EXPECT_TRUE(reports.Contains("more than 40 emitters"));
    EXPECT_TRUE(reports.Contains("instance \"nowhere\" not found"));
    // The list ends with an entry whose name is null, so the loop counts the 40 emitters without
    // needing their number.
    const EmitterName* names = emitters.GetNameList();
    int n = 0;
    while (names[n].name != nullptr) ++n;
    EXPECT_EQ(n, 40);
}

// ---- Shrubbery ----

class ShrubberySectionTest : public GlassSectionTest {
protected:
    // Writes a small model named Tuft, the name the garden texts use, so that the shrub kind has
    // an object to load.
    void SetUp() override {
        GlassSectionTest::SetUp();
        evo::Model m;
        m.nodes.push_back(worldtest::BoxNode("Tuft"));
        worldtest::WriteFile("Tuft.evo", evo::WriteModel(m));
    }
    // Identifies shrubs by their x position, which the writer numbers on from 1 across the lists.
    // A missing list gives an empty result.
    std::vector<int> Ids(const CShrubbery& garden, int list) {
        std::vector<int> ids;
        const CShrubListNode* node = garden.GetList(list);
        for (int i = 0; node != nullptr && i < node->count; ++i)
            ids.push_back(static_cast<int>(node->shrubs[i].position.x));
        return ids;
    }
};

TEST_F(ShrubberySectionTest, DensityThinsAcrossListsAndVersionsGateTheFields) {
    CShrubbery garden;
    const std::string left = ReadText(envwrite::ShrubText(99, {8, 3}) + "NEXT", [&](const char** c, const char* e) {
        EXPECT_EQ(garden.Read(c, e, 99, 8000.0f), 1);
    });
    EXPECT_EQ(left.substr(left.find_first_not_of(" \n")), "NEXT");
    // Without a call to SetDensity every fourth shrub is left out, so 4 and 8 are gone from the
    // first eight.
    EXPECT_EQ(Ids(garden, 0), (std::vector<int>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(Ids(garden, 1), (std::vector<int>{9, 10, 11}));  // the count carries on: 12 would go
    EXPECT_FLOAT_EQ(garden.GetKind(0)->drawDistance, 3000.0f);
    EXPECT_NE(garden.GetKind(0)->object, nullptr);
    const CShrub& shrub = garden.GetList(0)->shrubs[0];
    EXPECT_EQ(shrub.flags & ~SHRUBF_MOTION, SHRUBF_LIT);
    EXPECT_FLOAT_EQ(shrub.rotation.x, 10.0f);

    // Full density is set before the next read, and all eight shrubs then stay.
    garden.SetDensity(1.0f);
    ReadText(envwrite::ShrubText(54, {8}), [&](const char** c, const char* e) { garden.Read(c, e, 54, 8000.0f); });
    EXPECT_EQ(Ids(garden, 0).size(), 8u);
    EXPECT_FLOAT_EQ(garden.GetKind(0)->drawDistance, 4000.0f);  // half the far fog before 98
    const CShrub& old = garden.GetList(0)->shrubs[0];
    EXPECT_EQ(old.flags & ~SHRUBF_MOTION, SHRUBF_SWAYS);
    // At version 54 the z angle is read while x stays 0; at version 99 above, x arrived as 10.
    EXPECT_FLOAT_EQ(old.rotation.z, 30.0f);
    EXPECT_FLOAT_EQ(old.rotation.x, 0.0f);
}

TEST_F(ShrubberySectionTest, BadKindsAndLyingCountsStayInBounds) {
    filetest::ReportCatcher reports;
    CShrubbery garden;
    garden.SetDensity(1.0f);
    // Both shrubs name kind 5, which the table doesn't have, so they are dropped and the list
    // exists but is empty.
    ReadText(envwrite::ShrubText(99, {2}, 5), [&](const char** c, const char* e) { garden.Read(c, e, 99, 8000.0f); });
    EXPECT_EQ(garden.GetList(0)->count, 0);
    EXPECT_TRUE(reports.Contains("kind 5 is not in the table"));
    // Both counts claim two billion entries with hardly any text behind them. Nothing is compared
    // afterwards: the read only has to come back.
    ReadText("GARDEN 2000000000 2000000000 Tuft 1", [&](const char** c, const char* e) { garden.Read(c, e, 99, 1.0f); });
    // Here the list claims two billion shrubs and the text holds one, so the count must be what
    // was read, not what was promised.
    ReadText("GARDEN 1 1 Tuft 1 2000000000 1 2 3 0 0 0 0 1 0",
             [&](const char** c, const char* e) { garden.Read(c, e, 99, 1.0f); });
    EXPECT_EQ(garden.GetList(0)->count, 1);
}

// ---- Anti-aircraft guns ----

TEST(AATracerSectionTest, GunsArePlacedWithRandomStartStates) {
    CAATracerManager guns;
    // With no guns the cursor stops right after the zero, and even the blank before the next word
    // is left.
    EXPECT_EQ(ReadText("AAGUNS 0 NEXT", [&](const char** c, const char* e) { guns.Read(c, e, 99); }), " NEXT");
    EXPECT_EQ(guns.GetCount(), 0);
    // Each gun takes three numbers, so the second one stands at 4, 5, 6.
    ReadText("AAGUNS 2 1 2 3 4 5 6", [&](const char** c, const char* e) { guns.Read(c, e, 99); });
    ASSERT_EQ(guns.GetCount(), 2);
    const CAATracer* gun = guns.GetTracer(1);
    EXPECT_FLOAT_EQ(gun->position.z, 6.0f);
    EXPECT_FLOAT_EQ(gun->aimOffset.y, 100000.0f);
    // The start state is random, so only its limits can be checked: a countdown of 1.5 to 4, 2 to
    // 10 shots, and a drift of at most 40000 either way.
    EXPECT_GE(gun->countdown, 1.5f);
    EXPECT_LE(gun->countdown, 4.0f);
    EXPECT_GE(gun->shotsLeft, 2);
    EXPECT_LE(gun->shotsLeft, 10);
    EXPECT_LE(std::fabs(gun->aimDrift.x), 40000.0f);
    // One position follows a claim of two billion guns. The check sets only an upper limit and
    // doesn't fix the exact count.
    ReadText("AAGUNS 2000000000 1 2 3", [&](const char** c, const char* e) { guns.Read(c, e, 99); });
    EXPECT_LE(guns.GetCount(), 2);
    guns.Purge();
    EXPECT_EQ(guns.GetTracer(0), nullptr);
}

}  // namespace
