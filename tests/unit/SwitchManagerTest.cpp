// The ".env" switch section and the switches' operation: the region test raised by 100, the
// move to on and its completion (linked objects, linked switches, level event 15), and the
// switches kept inert by an unknown kind or a missing region. Sections are written here from the
// section's field table.
#include <gtest/gtest.h>

#include "GameStateTestSupport.h"
#include "WorldTestSupport.h"

#include "Core/Hash.h"
#include "player/LevelTable.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/RegionManager.h"
#include "world/SwitchManager.h"
#include "world/SwitchStats.h"
#include "world/WorldLinks.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// One switch line of the section. A link of -1 names no object, and the default parent "wall" is
// the instance that SetUp creates.
struct SwitchSpec {
    std::string name;
    std::string parent = "wall";
    std::string position = "100 0 0";
    std::string kind = "Lever";
    std::string region;
    int linkedA = -1;
    int linkedB = -1;
};

std::string SwitchSection(const std::vector<SwitchSpec>& switches, int version) {
    std::string out = "NUMSWITCHES " + std::to_string(switches.size()) + "\n";
    for (const SwitchSpec& s : switches) {
        out += "SWITCH \"" + s.name + "\" " + s.parent + " " + s.position + " 0 0 0 " + s.kind + " " + s.region +
               " " + std::to_string(s.linkedA) + " " + std::to_string(s.linkedB);
        // From version 62 each line ends with one more number. The 7 is a marker that must come
        // back in fileValue; older sections yield -1 there.
        if (version >= 62) out += " 7";
        out += "\n";
    }
    return out;
}

// Game objects by identifier: two doors.
struct DoorLinks : CWorldLinks {
    // The addresses of the ints serve only as distinct identities to compare; no object stands
    // behind them. Other identifiers, -1 included, give null.
    CHLO* GetHLO(int32_t id) override { return id == 1 || id == 2 ? reinterpret_cast<CHLO*>(&doors[id]) : nullptr; }
    int doors[3] = {};
};

// The callbacks are plain function pointers without a context argument, so they record into
// globals, which SetUp empties before each test.
std::vector<std::pair<CHLO*, float>> g_opened;
void RecordDoor(CHLO* object, float value) { g_opened.emplace_back(object, value); }

std::vector<std::vector<int>> g_events;
int RecordEvent(int code, int* args) {
    // args[1] is stored as a raw int although it carries the bits of a float; the reader of
    // g_events has to copy the bits back.
    g_events.push_back({code, args[0], args[1]});
    return 1;
}

class SwitchManagerTest : public worldtest::WorldFileTest {
protected:
    // Model files, the parent instance, kinds and regions are all in place before a test reads a
    // section, because reading looks up the kind, region and parent by name.
    void SetUp() override {
        WorldFileTest::SetUp();
        MEM_OWNER("SwitchManagerTest", "SetUp");
        env_ = std::make_unique<CEnvironment>(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr);
        g_pEnvironment = env_.get();
        g_pRegionManager = &regions_;
        for (const char* name : {"LeverOff", "LeverOn", "Wall"}) {
            evo::Model m;
            m.nodes.push_back(worldtest::BoxNode(name));
            worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(m));
        }
        const FVEC3 one{1, 1, 1};
        env_->CreateInstance("wall", env_->LoadObjectByType(0, "Wall"), &one, FVEC3{}, FVEC3{}, 0, 0);
        // Lever rises 10 along y and turns -60 about z in half a second. Button has no off model,
        // shifts 5 along z and takes no time.
        const std::string kinds = "Lever,LeverOff,LeverOn,0,10,0,0,0,-60,0.5\n"
                                  "Button,NONE,LeverOn,0,0,5,0,0,0,0\n";
        loadSwitchStats(kinds.c_str(), kinds.c_str() + kinds.size(), 19);
        // Around x = 100 the box reaches from y -20 to 80, and the ball has its centre at y 0 with
        // radius 50. The two overlap, so a point can lie in both.
        const std::string regionText = "2\n"
                                       "REGION \"Box\" 0 0 0 0 100 0 0 -20 -20 -20 20 80 20\n"
                                       "REGION \"Ball\" 1 100 0 0 50\n"
                                       "ENDREGIONS\n";
        const char* cursor = regionText.c_str();
        regions_.Read(&cursor, regionText.c_str() + regionText.size(), 99);
        SetWorldLinks(&links_);
        CSwitchManager::SetLinkedObjectCallback(&RecordDoor);
        g_opened.clear();
        g_events.clear();
    }
    // The globals point at members of this fixture, so they are cleared here, before those members
    // are destroyed.
    void TearDown() override {
        CSwitchManager::SetLinkedObjectCallback(nullptr);
        SetWorldLinks(nullptr);
        FreeSwitchStats();
        g_pRegionManager = nullptr;
        env_.reset();
        g_pEnvironment = nullptr;
        WorldFileTest::TearDown();
    }
    // Returns the text left unread, which shows where the reader stopped. The copy in text_ keeps
    // the characters alive after the call.
    std::string Read(const std::string& text, int version = 99) {
        text_ = text;
        const char* cursor = text_.c_str();
        EXPECT_EQ(switches_.Read(&cursor, text_.c_str() + text_.size(), version), 1);
        return cursor;
    }

    gamestate::TestClocks clocks_;
    std::unique_ptr<CEnvironment> env_;
    CRegionManager regions_;
    CSwitchManager switches_;
    DoorLinks links_;
    std::string text_;
};

SwitchSpec Lever(const std::string& name, const std::string& region = "Box") {
    SwitchSpec s;
    s.name = name;
    s.region = region;
    return s;
}

TEST_F(SwitchManagerTest, SectionIsOptionalAndSetsUpModelsUnderTheParent) {
    // Without the NUMSWITCHES keyword the reader succeeds, consumes nothing and leaves no
    // switches, so the next section can be read from the same place.
    EXPECT_EQ(Read("Sky 1 2 3"), "Sky 1 2 3");
    EXPECT_EQ(switches_.GetCount(), 0);

    // The two versions lie on either side of the change in line layout.
    for (int version : {61, 62}) {
        SCOPED_TRACE(version);
        // Reading stops right after the last number and leaves the line feed. Taking the wrong
        // layout would leave the 7 behind or run into NEXT.
        EXPECT_EQ(Read(SwitchSection({Lever("lever1")}, version) + "NEXT", version), "\nNEXT");
        ASSERT_EQ(switches_.GetCount(), 1);
        const _SWITCH* s = switches_.GetSwitch(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->fileValue, version >= 62 ? 7 : -1);
        EXPECT_EQ(s->nameHash, CalcHash("lever1"));
        EXPECT_EQ(s->flags, SWITCHF_OFF);
        EXPECT_EQ(s->duration, 500u);
        // The moved pose is the switch's own pose plus the kind's offsets: y is 0 + 10 and the z
        // rotation 0 - 60.
        EXPECT_FLOAT_EQ(s->movedPosition.y, 10.0f);
        EXPECT_FLOAT_EQ(s->movedRotation.z, -60.0f);
        ASSERT_NE(s->offInstance, nullptr);
        ASSERT_NE(s->onInstance, nullptr);
        EXPECT_EQ(s->offInstance->parent, env_->FindInstance("wall"));
        // Both models are instanced at load and only one is shown. The switch starts off, so the
        // on instance is the disabled one.
        EXPECT_NE(s->onInstance->flags & INSTF_DISABLED, 0u);
        EXPECT_EQ(s->offInstance->flags & INSTF_DISABLED, 0u);
        EXPECT_NE(s->offInstance->flags & INSTF_FIXEDLIGHT, 0u);
    }
}

TEST_F(SwitchManagerTest, OperatingRaisesThePointAndRunsTheMoveToOn) {
    g_pLevelTable = nullptr;
    LevelFuncs level{};
    level.LevelOnEvent = &RecordEvent;
    g_pLevelTable = &level;
    // The completion callback forwards a finished switch to LevelOnEvent in the level table, which
    // is RecordEvent here.
    switches_.SetCompletionCallback(&SendSwitchLevelEvent);
    Read(SwitchSection({Lever("ball", "Ball"), Lever("lever1")}, 99));
    ASSERT_EQ(switches_.GetCount(), 2);
    // A unit standing 50 below the box's floor is inside once raised by 100; the sphere first
    // in the array is never found.
    EXPECT_EQ(switches_.FindSwitchAt(FVEC3{100, -170, 0}), nullptr);
    // Raised by 100, y -70 becomes 30, which lies in the box and also in the ball of switch 0, yet
    // switch 1 is the answer.
    EXPECT_EQ(switches_.FindSwitchAt(FVEC3{100, -70, 0}), switches_.GetSwitch(1));
    // Here the raised point is the very centre of the ball, and switch 0 is still passed over.
    EXPECT_EQ(switches_.FindSwitchAt(FVEC3{100, -100, 0}), switches_.GetSwitch(1));

    EXPECT_EQ(switches_.OperateSwitchAt(FVEC3{100, -100, 0}, nullptr), 1);
    EXPECT_EQ(switches_.OperateSwitchAt(FVEC3{100, -100, 0}, nullptr), 0);  // already moving
    _SWITCH* s = switches_.GetSwitch(1);
    // 250 of the 500 ms have passed, so the on instance should have covered about half of its 10
    // units.
    clocks_.Step(250);
    switches_.Update();
    FVEC3 at;
    s->onInstance->GetPosition(at);
    EXPECT_NEAR(at.y, 5.0f, 0.5f);  // half way
    EXPECT_TRUE(g_events.empty());
    // The total of 550 ms exceeds the duration, so this Update completes the move and sends the
    // event once.
    clocks_.Step(300);
    switches_.Update();
    // Zero is the resting on state: neither off nor moving.
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(s->offInstance->flags & INSTF_DISABLED, INSTF_DISABLED);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0][0], 15);
    EXPECT_EQ(static_cast<uint32_t>(g_events[0][1]), CalcHash("lever1"));
    float value = 0.0f;
    // The bits are copied rather than converted, since the int holds a float; 1.0 reports the on
    // state.
    std::memcpy(&value, &g_events[0][2], sizeof value);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(switches_.OperateSwitchAt(FVEC3{100, -100, 0}, nullptr), 0);  // on
    g_pLevelTable = nullptr;
}

TEST_F(SwitchManagerTest, LinkedSwitchesFollowEachOtherAndZeroDurationEndsAtOnce) {
    SwitchSpec first = Lever("first");
    first.kind = "Button";
    // Both switches name door 1, one through its first link and the other through its second, so
    // the match must not depend on the slot.
    first.linkedA = 1;
    SwitchSpec second = Lever("second", "Ball");
    second.linkedB = 1;
    Read(SwitchSection({first, second}, 99));
    _SWITCH* a = switches_.GetSwitch(0);
    _SWITCH* b = switches_.GetSwitch(1);
    EXPECT_EQ(a->offInstance, nullptr);  // "NONE" model
    ASSERT_NE(a->onInstance, nullptr);
    ASSERT_EQ(switches_.OperateSwitchAt(FVEC3{100, -100, 0}, nullptr), 1);
    // The clock has not advanced, yet a zero duration completes on the first Update.
    switches_.Update();  // duration 0
    EXPECT_EQ(a->flags, 0u);
    // The second switch is a Lever of 500 ms but reaches on at once, without running its own move.
    EXPECT_EQ(b->flags, 0u);  // the other switch on the same door
    // Two switches share the door, but it is told only once.
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].first, links_.GetHLO(1));
    FVEC3 at;
    a->onInstance->GetPosition(at);
    EXPECT_FLOAT_EQ(at.z, 5.0f);

    // Set by state: the answer is the enabling of the state's instance (1 when it was disabled), 0
    // for a state without a model or an instance already enabled.
    const struct { int on; int32_t answer; } states[] = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {1, 1}};
    // The switch is on at first. Setting 0 disables the on instance and answers 0 for want of an
    // off model; setting 1 then enables it and answers 1, and repeating 1 answers 0.
    for (const auto& state : states) {
        EXPECT_EQ(a->SetState(state.on), state.answer) << state.on;
        EXPECT_EQ((a->onInstance->flags & INSTF_DISABLED) != 0, state.on == 0) << state.on;
    }
}

TEST_F(SwitchManagerTest, UnknownKindsMissingRegionsAndBadIndicesStayHarmless) {
    gamestate::ReportCatcher reports;
    SwitchSpec odd = Lever("odd");
    odd.kind = "lever";  // kinds are compared exactly
    SwitchSpec lost = Lever("lost", "Nowhere");
    Read(SwitchSection({odd, lost, Lever("good")}, 99));
    ASSERT_EQ(switches_.GetCount(), 3);
    EXPECT_EQ(switches_.GetSwitch(0)->offInstance, nullptr);
    // Switches that fail to resolve keep their slots, so the good one stays at index 2 instead of
    // moving up.
    EXPECT_EQ(switches_.GetSwitch(2)->index, 2);  // scripts keep their indices
    EXPECT_TRUE(reports.Contains("unknown kind \"lever\""));
    EXPECT_TRUE(reports.Contains("region \"Nowhere\" not found"));
    // The inert switch owns the box first but cannot be operated; the lost one is never found.
    EXPECT_EQ(switches_.OperateSwitchAt(FVEC3{100, -100, 0}, nullptr), 0);
    EXPECT_EQ(switches_.GetSwitch(3), nullptr);
    EXPECT_EQ(switches_.GetSwitch(-1), nullptr);

    // A count larger than the text holds and a text cut short.
    Read("NUMSWITCHES 2000000000 SWITCH \"a\" wall 1 2 3 0 0 0 Lever Box -1 -1 7");
    // The count shrinks to the one switch the text really holds, whatever the header claims.
    EXPECT_EQ(switches_.GetCount(), 1);
    const std::string full = SwitchSection({Lever("a"), Lever("b")}, 99);
    // Every proper prefix is read into the same manager, and Read expects success each time, even
    // where the cut falls inside a name or number.
    for (size_t cut = 0; cut < full.size(); ++cut) Read(full.substr(0, cut));
}

}  // namespace
