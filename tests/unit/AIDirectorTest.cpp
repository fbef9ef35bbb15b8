// The AI director in a small world of test units: the detection monitor's turns, alarm and save
// words; the brain's choice, its save block and the behaviour sets; the collective's groups and
// arcs; the seat table; the impact sounds and effect timers; the giblets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "objects/HLOGrunt.h"
#include "OsTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/DetectionMonitor.h"
#include "ai/NearestSoldierView.h"
#include "ai/SeatTable.h"
#include "objects/HLOFactory.h"
#include "objects/PlayLevelSettings.h"
#include "objects/StatNames.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/InGameFrame.h"
#include "shell/StageSequencer.h"
#include "world/WaypointManager.h"

namespace aidirectortest {

// ---- A behaviour that counts its calls --------------------------------------------------------

struct ProbeBehaviour : CBehaviour {
    // No test code calls this directly; MakeProbe does, and it files the probe under its type so
    // that a test can steer it while the brain runs it.
    ProbeBehaviour(int32_t t, CHLOUnit* owner) : CBehaviour(owner), type(t) {}
    // The comma operator counts the question first and then answers with wants, so a test can tell
    // "asked and refused" from "not asked at all".
    int CanStart() override { return ++canStarts, wants; }
    // Returning 0 tells the brain that the behaviour has finished; a test gets that by setting
    // keepRunning to 0 before the next Think.
    int Update() override { return ++updates, keepRunning; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    int32_t GetType() const override { return type; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(type); }
    void Save(ByteWriter& out) const override
    {
        // The payload must have exactly the size the save layout gives this type, or the records
        // after it would be read from the wrong place. The marker takes the first word and zeros
        // fill the rest: a 48-byte type writes 4 bytes of marker and 44 of padding. A type with
        // fewer than 4 bytes writes nothing, and its marker is lost.
        const int32_t size = BehaviourSaveSize(type);
        if (size >= 4) {
            out.U32(marker);
            out.Zeros(static_cast<size_t>(size - 4));
        }
    }
    void Load(ByteReader& in) override
    {
        // Mirrors Save step by step: one word is read and the remainder skipped, so the reader
        // stops exactly at the next record's head whatever the type.
        const int32_t size = BehaviourSaveSize(type);
        if (size >= 4) {
            marker = in.U32();
            in.Skip(static_cast<size_t>(size - 4));
        }
    }
    int32_t type;
    // With these defaults a probe refuses to start until a test sets wants, and once started it
    // runs until a test clears keepRunning.
    int wants = 0, keepRunning = 1;
    int canStarts = 0, updates = 0, starts = 0, stops = 0;
    // A recognisable word that travels through the save block; finding it again after a load shows
    // that the payload was read at the right offset.
    uint32_t marker = 0;
};

// The latest probe made of each type. The map only points at the probes and does not delete them;
// a second probe of the same type replaces the first one's entry.
std::map<int32_t, ProbeBehaviour*> g_probes;
// While set, MakeProbe answers null, which is how a test plays out a failed allocation inside
// AddBehaviour.
bool g_failAllocation = false;

// Has the signature SetBehaviourFactory expects. On the failure path it returns before touching
// g_probes, so the map holds no entry for a behaviour that was not made.
CBehaviour* MakeProbe(int32_t type, CHLOUnit* owner)
{
    if (g_failAllocation) return nullptr;
    auto* probe = new ProbeBehaviour(type, owner);
    g_probes[type] = probe;
    return probe;
}

// Puts the probe factory in place for one scope. It has to be declared before the brain or unit of
// a test: the factory must be set when behaviours are added, and because locals are destroyed in
// reverse order the brain is then gone before the map is cleared and the factory reset.
class ScopedProbes {
public:
    ScopedProbes() { SetBehaviourFactory(&MakeProbe); }
    ~ScopedProbes()
    {
        // Null takes the probe factory out again, so tests without a ScopedProbes do not get
        // probes.
        SetBehaviourFactory(nullptr);
        g_probes.clear();
        g_failAllocation = false;
    }
};

std::vector<std::string> g_reports;
// The debug message sink of the fixture. Each line is copied into a string, so the tests can read
// g_reports after the caller's buffer is gone.
void CatchReport(const char* line, void*) { g_reports.emplace_back(line); }

// ---- The world --------------------------------------------------------------------------------

int32_t g_alarmAnswer = -1;
// How often the level was asked about the alarm; the alarm test uses it to pin down the exact
// millisecond at which the time-out is noticed.
int g_alarmAsked = 0;
// Stands in as the level's event function. For code 61 the reply goes back through the second word
// of the caller's block, not through the return value, which is 0 in each case. Other codes and a
// null block leave the counter and the block alone.
int AnswerAlarm(int code, int* block)
{
    if (code == 61 && block != nullptr) {
        ++g_alarmAsked;
        block[1] = g_alarmAnswer;
    }
    return 0;
}

// The world shared by these tests: the object world of the base class plus a hand-driven clock, an
// empty waypoint manager, a level table whose event function is AnswerAlarm, and a collective
// manager. The detection monitor is left to each test, since the moment it is built relative to
// the units decides what its cursors start on.
class AIDirectorTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // checked here before the half-built world is used.
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        // Dogs and vehicles of the test kind too (each test's world registers the game's kinds again).
        for (int32_t type : {static_cast<int32_t>(HLOT_ANIMAL), static_cast<int32_t>(HLOT_VEHICLE)})
            RegisterHLOKind(type, UnitKindEntry("CHLOTestUnit", [](const _HLODEF& def, const StatHead* stat) -> CHLO* {
                                return new CHLOTestUnit(def, stat);
                            }));
        clock_ = std::make_unique<CClock>(&time_);
        // The previous clock is kept so that TearDown can restore it; clock_ belongs to the
        // fixture and goes away with it.
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(1000);
        const char* emptySection = "ENDWAYPTS";
        const char* cursor = emptySection;
        // An empty waypoint section is parsed so that the manager starts with no waypoints. The
        // end pointer is 9 characters on, the length of the word, which leaves the terminating
        // zero outside the range.
        waypoints_.Read(&cursor, emptySection + 9, 60, 0);
        g_pWaypointManager = &waypoints_;
        // Starts from an empty table so that LevelOnEvent is the only entry filled in. The table
        // is not hooked to g_pLevelTable here; a test that wants the level to answer does that
        // itself.
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &AnswerAlarm;
        g_alarmAnswer = -1;
        g_alarmAsked = 0;
        g_localSide = 0;
        g_reports.clear();
        SetDebugMessageSink(&CatchReport, nullptr);
        g_pCollectiveManager = &collective_;
    }
    void TearDown() override
    {
        SetDebugMessageSink(nullptr, nullptr);
        // The monitors are locals of the test bodies and no longer exist at this point, so the
        // global would dangle. It is cleared ahead of the purge, as is the collective's, so that
        // nothing the purge runs can reach them.
        g_pDetectionMonitor = nullptr;
        g_pCollectiveManager = nullptr;
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // The purged units may have been controlled by a player, and these pointers would
        // otherwise carry over into the next test.
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pLevelTable = nullptr;
        g_pWaypointManager = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        g_pCompanionUnit = nullptr;
        ObjectWorldTest::TearDown();
    }
    // Creates one unit through the manager, as the game's own objects are made, and returns null
    // when creation fails or the result is no unit. By default it is a human of side 1 with AI
    // type -1, which names no row; statType picks the kind, so STAT_ANIMAL gives a dog and
    // STAT_MACHINE a vehicle.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1, int32_t aiType = -1,
                       const char* stat = "Guard", int32_t statType = STAT_HUMAN)
    {
        HLODefLease def;
        Fill(*def, "Crate", name, stat, statType, at);
        def->Player = player;
        def->KindParam(HLOKP_AITYPE).i = aiType;
        CHLO* made = manager_->CreateHLO(*def);
        // Units need distinct ids here, because the event log and the seat table's save block name
        // them by id; one that comes back with -1 is given the next free one.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
    }
    // The clock steps at most 500 ms at a time.
    void Step(uint32_t ms = 20)
    {
        // The remainder goes in one last call, so the total is exact: 45001 becomes ninety steps
        // of 500 and one of 1. A value of 500 or less skips the loop.
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CWaypointManager waypoints_;
    LevelFuncs table_{};
    // GoogleTest builds a new fixture for each test, so the groups and the ground probe set in one
    // test do not reach another.
    CCollectiveManager collective_;
};

// The ids the monitor gave a soldier's turn to, from the event log's "ai" lines.
std::vector<int> TurnsIn(const std::string& log, size_t* seen)
{
    // The log is opened and read from the top on each call; seen holds the number of lines already
    // handled, so a call returns only the turns logged since the one before and then moves the
    // mark to the end.
    std::ifstream in(log);
    std::vector<int> turns;
    std::string line;
    size_t index = 0;
    while (std::getline(in, line)) {
        if (index++ < *seen) continue;
        const size_t at = line.find(" ai turn soldier ");
        // 17 is the length of the searched text with both its spaces, so the number starts right
        // there; stoi stops at the first character that is no digit.
        if (at != std::string::npos) turns.push_back(std::stoi(line.substr(at + 17)));
    }
    *seen = index;
    return turns;
}

// ---- Monitor ----------------------------------------------------------------------------------

TEST_F(AIDirectorTest, TheMonitorServesOneSoldierAFrameAndPassesTheDeadInTheSameFrame)
{
    const std::string log = root_ + "/ai.log";
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    EventLogReset();
    Unit("A", FVEC3{0, 0, 0});
    Unit("B", FVEC3{100, 0, 0});
    Unit("C", FVEC3{200, 0, 0});
    // The order is taken from the active list and not from the order of creation, so the test
    // holds whichever end of the list new units are put in.
    CHLO* const a = manager_->GetActiveList(1, HLOT_SOLDIER);
    CHLO* const b = a->Next;
    CHLO* const c = b->Next;
    // Built after the units, so that its soldier cursor starts on the first of the active list.
    CDetectionMonitor monitor;
    g_pDetectionMonitor = &monitor;
    size_t seen = 0;
    std::vector<int> served;
    for (int frame = 0; frame < 4; ++frame) {
        Step();
        monitor.Update();
        const std::vector<int> turns = TurnsIn(log, &seen);
        ASSERT_EQ(turns.size(), 1u) << "one soldier a frame";
        served.push_back(turns[0]);
    }
    EXPECT_EQ(served, (std::vector<int>{a->ID, b->ID, c->ID, a->ID})) << "each once every three frames";
    // The fourth frame wrapped round and served the first soldier again, so this one is next in
    // line. Killing it now shows that a dead soldier does not use up a frame's turn.
    static_cast<CHLOUnit*>(b)->Life = 0.0f;
    Step();
    monitor.Update();
    EXPECT_EQ(TurnsIn(log, &seen), (std::vector<int>{c->ID})) << "the dead one is passed in the same frame";
    // A cursor on a soldier switched off moves on first.
    ASSERT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], a);
    // After the third soldier's turn the cursor has wrapped to the first. Switching that one off
    // moves it to the next in the list, although that soldier is dead: the cursor only needs an
    // active object, and the check for life comes when the turn is given.
    a->Activate(0);
    EXPECT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], b);
    EventLogReset();
}

TEST_F(AIDirectorTest, AKindWithoutObjectsHasNoCursorUntilTheFirstIsSwitchedOn)
{
    CDetectionMonitor monitor;
    g_pDetectionMonitor = &monitor;
    EXPECT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], nullptr);
    // With no object of a kind on the active lists the pass has nothing to start from; it has to
    // come back and leave the cursor empty.
    monitor.Update();
    CHLOTestUnit* a = Unit("A", FVEC3{0, 0, 0});
    a->Activate(0);
    EXPECT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], nullptr);
    a->Activate(1);
    EXPECT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], a);
    // The cursor is a pair: the object and the side whose list it stands in. Both are set when the
    // soldier comes on, and 1 is the side Unit gives by default.
    EXPECT_EQ(monitor.side[CDetectionMonitor::SOLDIERS], 1);
    // The only soldier going off leaves no cursor on it.
    a->Activate(0);
    EXPECT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], nullptr);
}

// An object switched off without telling the monitor (the manager's own switch) leaves no slice
// walking the inactive list: the cursor starts again from the active lists.
TEST_F(AIDirectorTest, ACursorOnAnObjectSwitchedOffBehindTheMonitorsBackStartsAgain)
{
    const std::string log = root_ + "/ai.log";
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    EventLogReset();
    Unit("A", FVEC3{0, 0, 0});
    Unit("B", FVEC3{100, 0, 0});
    CHLO* const first = manager_->GetActiveList(1, HLOT_SOLDIER);
    CHLO* const second = first->Next;
    CDetectionMonitor monitor;
    ASSERT_EQ(monitor.cursor[CDetectionMonitor::SOLDIERS], first);
    // Calls the manager directly instead of the object's Activate, which is the route that tells
    // the monitor. The cursor is left pointing at an object that now hangs in another list.
    manager_->Deactivate(first);
    size_t seen = 0;
    // Three frames and not one, because the walk must also come back to the only active soldier
    // each time it passes the end of the list.
    for (int i = 0; i < 3; ++i) {
        Step();
        monitor.Update();
        EXPECT_EQ(TurnsIn(log, &seen), (std::vector<int>{second->ID})) << "only the active soldier";
    }
    EventLogReset();
}

// A features-a-frame count past the features there are (no game writes one; a damaged save once
// held two billion) serves each feature once and ends the pass: the frame is not held.
struct SliceCounter : CHLO {
    using CHLO::CHLO;
    // Counts the turns the monitor gives this object, in place of the normal slice work.
    void SliceUpdate() override { ++slices; }
    int slices = 0;
};

TEST_F(AIDirectorTest, ASlowObjectPassEndsWhenItHasGoneRoundOnce)
{
    // Replaces the feature kind for this test only; the fixture's world registers the game's kinds
    // anew for the next one.
    RegisterHLOKind(HLOT_FEATURE, HLOKindEntry{"SliceCounter", [](const _HLODEF& def, const StatHead* stat) -> CHLO* {
                                                   return new SliceCounter(def, stat);
                                               }});
    std::vector<SliceCounter*> crates;
    for (const char* name : {"Box1", "Box2", "Box3"}) {
        HLODefLease def;
        Fill(*def, "Crate", name, "Crate", STAT_FEATURE, FVEC3{0, 0, 0});
        // The dynamic cast proves that the manager really used the kind registered above; with any
        // other class it gives null and the next line stops the test.
        crates.push_back(dynamic_cast<SliceCounter*>(manager_->CreateHLO(*def)));
        ASSERT_NE(crates.back(), nullptr);
    }
    CDetectionMonitor monitor;
    g_pDetectionMonitor = &monitor;
    // The largest value a signed 32-bit count can hold. With three objects the pass must end after
    // three turns, or this call would go round the list some 700 million times.
    monitor.perFrame[CDetectionMonitor::FEATURES] = 0x7FFFFFFF;
    monitor.Update();
    for (const SliceCounter* crate : crates) EXPECT_EQ(crate->slices, 1);
}

TEST_F(AIDirectorTest, TheAlarmTimesOutThroughTheLevelsAnswer)
{
    // Without the level table there is nobody to ask when the alarm runs out; the fixture leaves
    // the pointer unset.
    g_pLevelTable = &table_;
    CHLOTestUnit* player = Unit("P", FVEC3{0, 0, 0}, 0);
    g_localPlayers[0].controlledUnit = player;
    CDetectionMonitor monitor;
    g_pDetectionMonitor = &monitor;
    monitor.RaiseAlarm(0);
    // The time-out is measured from the last hostile sighting. Setting it to the present makes the
    // time left equal to the full 45000.
    monitor.lastHostileSightingTime = GameMilliseconds();
    uint32_t timeout = 0;
    int32_t left = 0;
    monitor.GetAlarmTimes(&timeout, &left);
    EXPECT_EQ(timeout, 45000u);
    EXPECT_EQ(left, 45000);
    // The level keeps the alarm: a full new time-out from now.
    g_alarmAnswer = 3;
    // The comparison is strict: at 45000 elapsed the alarm still stands, and the level is asked
    // only at 45001, one millisecond later.
    Step(45000);
    monitor.Update();
    EXPECT_EQ(g_alarmAsked, 0) << "not past the time-out yet";
    Step(1);
    monitor.Update();
    EXPECT_EQ(g_alarmAsked, 1);
    EXPECT_EQ(monitor.alarmOn, 1);
    // Any answer but the -1 tested below keeps the alarm on, and the sighting time is moved to
    // now, so the next question comes a full time-out later.
    EXPECT_EQ(monitor.lastHostileSightingTime, GameMilliseconds());
    // -1 back ends it.
    g_alarmAnswer = -1;
    // A value to be wiped: the end of an alarm must also clear the time the player has been
    // hunted, or the next alarm would start with part of its minute used up.
    monitor.timeTargeted = 500;
    Step(45001);
    monitor.Update();
    EXPECT_EQ(g_alarmAsked, 2);
    EXPECT_EQ(monitor.alarmOn, 0);
    EXPECT_EQ(monitor.timeTargeted, 0u);

    // A high alarm times out after 30000 x factor A.
    CPlayLevelSettings settings;
    // Only the entry of the current level is changed. The factor scales both bases: level 2 gives
    // 30000 x 0.5 = 15000, and level 1 stays on the long base with 45000 x 0.5 = 22500.
    settings.TableA[settings.Level] = 0.5f;
    CPlayLevelSettings* const saved = g_pPlayLevelSettings;
    g_pPlayLevelSettings = &settings;
    monitor.alarmLevel = 2;
    // The caller may pass null for the time left when only the time-out is wanted.
    monitor.GetAlarmTimes(&timeout, nullptr);
    EXPECT_EQ(timeout, 15000u);
    monitor.alarmLevel = 1;
    monitor.GetAlarmTimes(&timeout, nullptr);
    EXPECT_EQ(timeout, 22500u);
    // settings is a local of this test, so the global has to point elsewhere before it goes out of
    // scope.
    g_pPlayLevelSettings = saved;
}

TEST_F(AIDirectorTest, AMinuteOfBeingHuntedEscalatesOnlyAQuietAlarm)
{
    CHLOTestUnit* player = Unit("P", FVEC3{0, 0, 0}, 0);
    CHLOTestUnit* hunter = Unit("H", FVEC3{500, 0, 0});
    g_localPlayers[0].controlledUnit = player;
    hunter->PrimaryTarget = player;
    // Locked on: its perception keeps the target without looking again.
    hunter->LockedOnTarget = 1;
    CDetectionMonitor monitor;
    g_pDetectionMonitor = &monitor;
    monitor.lastHostileSightingTime = 0xF0000000u;   // no time-out in the way
    struct Case {
        const char* what;
        int32_t alarmOn, alarmLevel;
        bool noAlarmTime;
        int32_t level;
    };
    // Only the first row meets all conditions: alarm on, level 0 and a stage that allows alarm
    // time. Each other row breaks one of them, and its level must come out as it went in; the
    // raised alarm must not be lowered from 2 to 1 either.
    for (const Case c : {Case{"escalates", 1, 0, false, 1}, Case{"alarm off", 0, 0, false, 0},
                         Case{"already raised", 1, 2, false, 2}, Case{"stage without alarm time", 1, 0, true, 0}}) {
        SCOPED_TRACE(c.what);
        monitor.alarmOn = c.alarmOn;
        monitor.alarmLevel = c.alarmLevel;
        // The four cases share one monitor, so the hunted time and the stage are reset each time;
        // otherwise a case would inherit most of a minute from the one before.
        monitor.timeTargeted = 0;
        g_stageSequencer.ClearStage();
        if (c.noAlarmTime) {
            const StageRecord* rows = kStageTableDefaults;
            // The table ends with a row whose group is -1. The first row carrying the flag will
            // do, and the assertion after the loop catches a table that has none, where the case
            // would pass for the wrong reason.
            for (int32_t row = 0; rows[row].group != -1; ++row)
                if ((rows[row].flags & SF_NOALARMTIME) != 0) {
                    g_stageSequencer.SetStage(row);
                    break;
                }
            ASSERT_TRUE(g_stageSequencer.HasFlag(SF_NOALARMTIME));
        }
        // 301 frames of 200 ms make 60200 ms, just over the minute. The time is fed in small steps
        // because the monitor has to see the player hunted frame after frame.
        for (int i = 0; i < 301; ++i) {
            Step(200);
            monitor.Update();
        }
        EXPECT_EQ(monitor.alarmLevel, c.level);
    }
    g_stageSequencer.ClearStage();
}

TEST_F(AIDirectorTest, SoldiersAreNumberedEverySecond)
{
    Unit("A", FVEC3{0, 0, 0});
    Unit("B", FVEC3{100, 0, 0});
    auto* a = static_cast<CHLOUnit*>(manager_->GetActiveList(1, HLOT_SOLDIER));
    auto* b = static_cast<CHLOUnit*>(a->Next);
    CDetectionMonitor monitor;
    // The first update numbers the soldiers at once, without waiting for a second to pass; the
    // count is the soldier's place in the list, from 0.
    monitor.Update();
    EXPECT_EQ(a->ProcessCount, 0);
    EXPECT_EQ(b->ProcessCount, 1);
    // 40 is a number that two soldiers cannot be given, so a fresh numbering shows: it is still
    // there after 999 ms and gone at 1000.
    a->ProcessCount = b->ProcessCount = 40;
    Step(999);
    monitor.Update();
    EXPECT_EQ(b->ProcessCount, 40) << "not before the second is up";
    Step(1);
    monitor.Update();
    EXPECT_EQ(b->ProcessCount, 1);
}

TEST_F(AIDirectorTest, AMonitorLoadPlacesTheVehicleCursorAgain)
{
    // Side 2 on purpose: the side must be found again on load as well, and a search that stopped
    // at the first sides would miss this vehicle.
    CHLOTestUnit* truck = Unit("T", FVEC3{0, 0, 0}, 2, -1, "DemoTank", STAT_MACHINE);
    ASSERT_NE(truck, nullptr);
    CDetectionMonitor monitor;
    ASSERT_EQ(monitor.cursor[CDetectionMonitor::VEHICLES], truck);
    ByteWriter out;
    monitor.Save(out);
    ASSERT_EQ(out.Buffer().size(), 116u);
    CDetectionMonitor loaded;
    // The constructor has already placed this cursor because the truck exists. It is emptied so
    // that only Load can be what fills it again.
    loaded.cursor[CDetectionMonitor::VEHICLES] = nullptr;
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    loaded.Load(in);
    EXPECT_EQ(loaded.cursor[CDetectionMonitor::VEHICLES], truck) << "vehicles get their turn again";
    EXPECT_EQ(loaded.side[CDetectionMonitor::VEHICLES], 2);
}

// ---- Brain ------------------------------------------------------------------------------------

TEST_F(AIDirectorTest, TheBrainChoosesByPriorityAndAsksOnlyThoseThatWouldWin)
{
    ScopedProbes probes;
    // A brain without an owner is enough here; choosing, priorities and slots work on the brain's
    // own table.
    CAIBrain brain(nullptr);
    // The answer of AddBehaviour is the slot, counted from 0. The order matters below, since equal
    // priorities are settled by slot.
    ASSERT_EQ(brain.AddBehaviour(2, 10), 0);
    ASSERT_EQ(brain.AddBehaviour(3, 10), 1);
    ASSERT_EQ(brain.AddBehaviour(5, 4), 2);
    ProbeBehaviour& first = *g_probes[2];
    ProbeBehaviour& second = *g_probes[3];
    ProbeBehaviour& low = *g_probes[5];
    first.wants = second.wants = low.wants = 1;
    brain.Think();
    EXPECT_EQ(brain.GetCurrentBehaviourType(), 2) << "the tie goes to the lower slot";
    EXPECT_EQ(second.canStarts, 0) << "not above the best so far: not asked";
    EXPECT_EQ(low.canStarts, 0);
    brain.Think();
    EXPECT_EQ(brain.GetCurrentBehaviourType(), 2) << "an equal priority never pre-empts";
    EXPECT_EQ(second.canStarts, 0);

    // Disabled, the current one runs on; once finished it is not chosen again.
    brain.DisableBehaviour(2);
    first.keepRunning = 0;
    brain.Think();
    // Three Thinks, three updates: a behaviour is updated in the same Think that starts it, and
    // being disabled did not stop the third. That third update returned 0 and ended it, and
    // nothing replaces it until the next Think.
    EXPECT_EQ(first.updates, 3);
    EXPECT_EQ(brain.GetCurrentBehaviourType(), CAIBrain::kNoBehaviour);
    const int asked = first.canStarts;
    brain.Think();
    // A disabled behaviour is passed over before CanStart is called, so its counter stands still.
    // Of the other two, type 3 with priority 10 beats type 5 with 4.
    EXPECT_EQ(first.canStarts, asked);
    EXPECT_EQ(brain.GetCurrentBehaviourType(), 3);

    // A raised priority takes over at the next turn.
    brain.SetBehaviourPriority(5, 50);
    brain.Think();
    EXPECT_EQ(brain.GetCurrentBehaviourType(), 5);
    // Each start must be matched by one stop, whether the behaviour ended by itself (type 2) or
    // was pre-empted (type 3). Type 5 is still running, so it is one stop short.
    for (const ProbeBehaviour* p : {&first, &second, &low}) EXPECT_EQ(p->stops, p->starts - (p == &low ? 1 : 0));

    // Cleared without Stop; deleting the current one stops it.
    brain.ClearCurrentBehaviour();
    EXPECT_EQ(low.stops, 0);
    // Clearing only emptied the current slot; the behaviour is still in the brain with priority 50
    // and still wants to run, so it is chosen again.
    brain.Think();
    ASSERT_EQ(brain.GetCurrentBehaviourType(), 5);
    // Answers 1 for a behaviour that was there and 0 on the second try below. Nothing is read
    // through low from here on, as its behaviour has been taken out of the brain.
    EXPECT_EQ(brain.DelBehaviour(5), 1);
    EXPECT_EQ(brain.GetCurrentBehaviourType(), CAIBrain::kNoBehaviour);
    EXPECT_EQ(brain.GetBehaviourCount(), 2);
    EXPECT_EQ(brain.DelBehaviour(5), 0);
}

// The unit answers its current behaviour from a word the brain keeps: every way the brain's
// current slot changes must reach it.
TEST_F(AIDirectorTest, TheUnitsCurrentBehaviourFollowsEveryChangeOfItsBrain)
{
    ScopedProbes probes;
    CHLOTestUnit unit(1, 7, 100.0f);
    ASSERT_NE(unit.Brain, nullptr);
    CAIBrain& brain = *unit.Brain;
    ASSERT_GE(brain.AddBehaviour(2, 10), 0);
    ASSERT_GE(brain.AddBehaviour(5, 20), 0);
    // Filled by the fourth step and read by the eighth, so it has to outlive the single steps.
    ByteWriter withFive;
    // This local type hides the fixture's Step function inside the test, which needs no clock. The
    // steps form one story: each starts from the state the one before left, so their order cannot
    // be changed.
    struct Step {
        const char* what;
        std::function<void()> act;
        int32_t expected;
    };
    // The lambdas look the probes up when they run. In the fifth step type 5 drops its wish to run
    // as it ends, so in the sixth the brain falls back to type 2, whose wants is still 1; the load
    // then has to bring type 5 back over an empty slot.
    const Step steps[] = {
        {"nothing started yet", [] {}, CAIBrain::kNoBehaviour},
        {"chosen by Think", [&] { g_probes[2]->wants = 1; brain.Think(); }, 2},
        {"pre-empted by a higher priority", [&] { g_probes[5]->wants = 1; brain.Think(); }, 5},
        {"saved while current", [&] { brain.Save(withFive); }, 5},
        {"ended by its own update", [&] { g_probes[5]->keepRunning = 0; g_probes[5]->wants = 0; brain.Think(); }, CAIBrain::kNoBehaviour},
        {"started again", [&] { brain.Think(); }, 2},
        {"cleared", [&] { brain.ClearCurrentBehaviour(); }, CAIBrain::kNoBehaviour},
        {"loaded from the save", [&] { ByteReader in(withFive.Buffer().data(), withFive.Buffer().size()); brain.Load(in); }, 5},
        {"deleted while current", [&] { brain.DelBehaviour(5); }, CAIBrain::kNoBehaviour},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(brain.GetCurrentBehaviourType(), step.expected);
        // The brain and the unit are compared separately, so a change that reaches one word and
        // not the other is caught at the step that made it.
        EXPECT_EQ(unit.GetCurrentBehaviourType(), step.expected);
    }
}

TEST_F(AIDirectorTest, EveryAddBehaviourFailureAnswersMinusOneAndKeepsTheBrain)
{
    ScopedProbes probes;
    CAIBrain brain(nullptr);
    ASSERT_EQ(brain.AddBehaviour(0, 7), 0);
    EXPECT_EQ(brain.AddBehaviour(0, 99), -1) << "a duplicate";
    // The refused duplicate must not have changed the priority of the one already there from 7 to
    // 99.
    EXPECT_EQ(brain.GetBehaviourPriority(0), 7);
    EXPECT_EQ(brain.AddBehaviour(-1, -1), -1);
    // Types run from 0 to 34, so these two calls try the first value beyond each end.
    EXPECT_EQ(brain.AddBehaviour(35, -1), -1);
    g_failAllocation = true;
    EXPECT_EQ(brain.AddBehaviour(1, -1), -1) << "a failed allocation";
    g_failAllocation = false;
    EXPECT_EQ(brain.FindBehaviour(1), -1);
    // Type 0 sits in slot 0 and the failed attempts took no slot, so from here the slot equals the
    // type. A slot leaked by a failure would shift each number by one.
    for (int32_t type = 1; type < 32; ++type) ASSERT_EQ(brain.AddBehaviour(type, -1), type);
    EXPECT_EQ(brain.GetBehaviourPriority(3), 150) << "-1 is the default priority";
    // 33 is a valid type that the brain does not hold yet, so the 32 filled slots are the only
    // ground for refusing it.
    EXPECT_EQ(brain.AddBehaviour(33, -1), -1) << "a full brain";
    EXPECT_EQ(brain.GetBehaviourCount(), 32);
}

TEST_F(AIDirectorTest, BrainBlocksHaveTheirSizesAndLeaveOutWhatDoesNotFit)
{
    CAIBrain guard(nullptr), ferret(nullptr);
    guard.AddRow(0);
    ferret.AddRow(4);
    // A block is 8 bytes of head, 12 bytes per record and each type's payload. The guard's 18
    // records give 8 + 216 = 224, so 252 bytes are payload; the ferret's 21 give 260 and 324.
    EXPECT_EQ(guard.GetSaveBytes(), 476);
    EXPECT_EQ(ferret.GetSaveBytes(), 584);
    ASSERT_GE(ferret.AddBehaviour(24, -1), 0) << "a script's CHECKID beyond the row";
    // The added record costs 88 bytes, 12 of head and 76 of payload. GetSaveBytes reports what the
    // brain would need, 672, and not the 608 that Save may fill.
    EXPECT_EQ(ferret.GetSaveBytes(), 672);
    ByteWriter out;
    ferret.Save(out);
    ASSERT_EQ(out.Buffer().size(), 608u) << "never past the area";
    uint32_t count = 0;
    std::memcpy(&count, out.Buffer().data(), 4);
    // The brain holds 22 behaviours, but the count written must match the records that are really
    // in the block, or a load would read padding as a record.
    EXPECT_EQ(count, 21u) << "the record that does not fit is left out";
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_NE(g_reports[0].find("672"), std::string::npos) << g_reports[0];
}

// A block written from the record layout: count, current type, then {active, type, priority,
// payload of the type's size}.
std::vector<uint8_t> BrainBlock(int32_t count, int32_t current, const std::vector<std::vector<int32_t>>& records,
                                size_t size = 608)
{
    ByteWriter out;
    out.I32(count);
    out.I32(current);
    for (const std::vector<int32_t>& r : records) {
        out.I32(r[0]);
        out.I32(r[1]);
        out.I32(r[2]);
        // A type outside 0 to 34 has no payload size, so a broken record is written as its head
        // alone; this also keeps BehaviourSaveSize within its range.
        const int32_t payload = r[1] >= 0 && r[1] < 35 ? BehaviourSaveSize(r[1]) : 0;
        // The optional fourth number of a record becomes the first payload word, where
        // ProbeBehaviour::Load looks for its marker; the other words are zero.
        for (int32_t i = 0; i < payload / 4; ++i) out.U32(i == 0 && r.size() > 3 ? static_cast<uint32_t>(r[3]) : 0u);
    }
    std::vector<uint8_t> bytes = out.Buffer();
    // Pads with zeros or cuts to the wanted length. The cases below use both: 2000 bytes to leave
    // room past the save area and 100 for a file that ends too soon.
    bytes.resize(size, 0);
    return bytes;
}

TEST_F(AIDirectorTest, ABrainBlockLoadsAlignedPastTypesItLacksAndStopsAtHostileRecords)
{
    ScopedProbes probes;
    CAIBrain brain(nullptr);
    brain.AddBehaviour(0, -1);
    brain.AddBehaviour(31, -1);
    // A hearing-ferret record (44 bytes) the brain lacks, then idle with its marker.
    const std::vector<uint8_t> good = BrainBlock(3, 31, {{1, 8, 30, 77}, {0, 0, 12, 0x1D1E}, {1, 31, 90, 0x5151}});
    ByteReader in(good.data(), good.size());
    brain.Load(in);
    EXPECT_EQ(in.Position(), 608u);
    EXPECT_EQ(g_probes[0]->marker, 0x1D1Eu);
    EXPECT_EQ(brain.IsBehaviourActive(0), 0);
    EXPECT_EQ(brain.GetBehaviourPriority(0), 12);
    EXPECT_EQ(g_probes[31]->marker, 0x5151u);
    EXPECT_EQ(brain.GetCurrentBehaviourType(), 31);
    EXPECT_EQ(g_probes[31]->starts, 0) << "a restored behaviour continues without Start";
    EXPECT_TRUE(g_reports.empty());

    // Saved with no current behaviour: 35, and loaded as none.
    brain.ClearCurrentBehaviour();
    ByteWriter out;
    brain.Save(out);
    int32_t current = 0;
    std::memcpy(&current, out.Buffer().data() + 4, 4);
    // 35 is one past the last type and is what the save holds for "none"; the load has to turn it
    // back into kNoBehaviour and not look for a behaviour of that type.
    EXPECT_EQ(current, 35);
    brain.Think();   // nothing wants to start: still none
    ByteReader back(out.Buffer().data(), out.Buffer().size());
    brain.Load(back);
    EXPECT_EQ(brain.GetCurrentBehaviourType(), CAIBrain::kNoBehaviour);

    struct Hostile {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Twenty records of type 32, a valid type, whose heads and payloads together run beyond the
    // 608 bytes although the count of 20 is itself allowed.
    std::vector<std::vector<int32_t>> many(20, std::vector<int32_t>{1, 32, 5});
    for (const Hostile& h : {Hostile{"a count of 33", BrainBlock(33, 35, {})},
                             Hostile{"a record type of 40", BrainBlock(2, 35, {{1, 40, 5}, {1, 0, 5}})},
                             Hostile{"a record type of 35", BrainBlock(1, 35, {{1, 35, 5}})},
                             Hostile{"a payload past the area", BrainBlock(20, 35, many, 2000)}}) {
        SCOPED_TRACE(h.what);
        g_reports.clear();
        // Each case starts from the same known priority, so a value let in by one case cannot hide
        // in the next.
        brain.SetBehaviourPriority(0, 12);
        ByteReader hostile(h.bytes.data(), h.bytes.size());
        brain.Load(hostile);
        // Even a refused block is consumed in full. What follows the brain in a save would
        // otherwise be read from the wrong position.
        EXPECT_EQ(hostile.Position(), 608u);
        EXPECT_EQ(brain.GetBehaviourPriority(0), 12) << "the rest keeps what it had";
        EXPECT_EQ(g_reports.size(), 1u);
    }
    // The one record, 8 + 12 + 48 = 68 bytes, lies whole within these 100 and carries priority 3.
    // The priority must still stay 12: a block that is too short is turned down before any record
    // is applied.
    const std::vector<uint8_t> cut = BrainBlock(1, 35, {{1, 0, 3}}, 100);
    ByteReader shortened(cut.data(), cut.size());
    brain.Load(shortened);
    EXPECT_TRUE(shortened.Failed());
    EXPECT_EQ(brain.GetBehaviourPriority(0), 12);
}

TEST_F(AIDirectorTest, PlaceholderBehavioursNeverStartAndKeepTheBlocksLayout)
{
    CAIBrain brain(nullptr);
    brain.AddRow(0);
    for (int i = 0; i < 3; ++i) brain.Think();
    EXPECT_EQ(brain.GetCurrentBehaviourType(), CAIBrain::kNoBehaviour);
    ByteWriter out;
    brain.Save(out);
    const std::vector<uint8_t>& bytes = out.Buffer();
    // The first record is idle's: active, type, priority, then its 48 payload bytes; the second
    // (distracted) follows right after.
    int32_t word = 0;
    // 8 bytes of block head, 12 of the first record's head, its 48 payload bytes and 4 for the
    // second record's active word lead to the second record's type at byte 72.
    std::memcpy(&word, bytes.data() + 8 + 12 + 48 + 4, 4);
    EXPECT_EQ(word, 5);
    EXPECT_STREQ(BehaviourName(9), "BEHAVOIUR_HEARING_AGGRESSIVE");
    EXPECT_STREQ(BehaviourName(35), "BEHAVIOUR_NONE");
}

// ---- Unit types -------------------------------------------------------------------------------

TEST_F(AIDirectorTest, UnitsAreFilledFromTheirTypesRow)
{
    CHLOTestUnit* ferret = Unit("F", FVEC3{0, 0, 0}, 1, 4);
    ASSERT_NE(ferret, nullptr);
    // Row 4 lists 21 behaviours, the same number the row table test spells out; here they arrive
    // through the unit's definition instead of a direct AddRow.
    EXPECT_EQ(ferret->Brain->GetBehaviourCount(), 21);
    EXPECT_EQ(ferret->Brain->GetBehaviourPriority(7), 29);
    EXPECT_EQ(ferret->Brain->GetBehaviourPriority(8), 30);
    EXPECT_STREQ(ferret->Brain->GetTypeName(), "Ferret");
    CHLOTestUnit* dog = Unit("D", FVEC3{100, 0, 0}, 1, 0, "GuardDog", STAT_ANIMAL);
    ASSERT_NE(dog, nullptr);
    EXPECT_STREQ(dog->Brain->GetTypeName(), "Dog") << "whatever its record says (row 0, \"Guard\")";
    // The lookup ignores case, as the row is called "Guard". An unknown name gives -1, and AddRow
    // takes that and adds nothing.
    EXPECT_EQ(getUnitAITypeFromName("guard"), 0);
    EXPECT_EQ(getUnitAITypeFromName("Nobody"), -1);
    CAIBrain none(nullptr);
    none.AddRow(getUnitAITypeFromName("Nobody"));
    EXPECT_EQ(none.GetBehaviourCount(), 0);
    // A record naming a row past the table: an empty brain and a report, no row read past it.
    std::vector<std::string> reports;
    // The sink is a plain function pointer, so the lambda cannot capture; the list to fill is
    // passed as the user pointer. The list is local to this test, which is why the sink is taken
    // out again right after the unit is made.
    SetDebugMessageSink([](const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); },
                        &reports);
    // Rows run from 0 to kUnitAITypeCount - 1, so the count itself is the first index that is no
    // row.
    CHLOTestUnit* stray = Unit("X", FVEC3{400, 0, 0}, 1, kUnitAITypeCount);
    SetDebugMessageSink(nullptr, nullptr);
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(stray->Brain->GetBehaviourCount(), 0);
    EXPECT_STREQ(stray->Brain->GetTypeName(), "");
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(),
                            [](const std::string& line) { return line.find("unit AI type 13, which is no row") != std::string::npos; }));
    // Row 11 makes its unit the companion as it is created; CallCompanion then answers with that
    // unit.
    CHLOTestUnit* first = Unit("C1", FVEC3{200, 0, 0}, 0, 11);
    EXPECT_EQ(CallCompanion(), first);
    CHLOTestUnit* second = Unit("C2", FVEC3{300, 0, 0}, 0, 11);
    EXPECT_EQ(CallCompanion(), second) << "a later companion replaces the earlier";
}

TEST_F(AIDirectorTest, TheThirteenRowsHoldTheirBehavioursInOrder)
{
    struct Row {
        const char* name;
        std::vector<int32_t> types;
    };
    // The types stand in slot order, which is part of the behaviour: with equal priorities the
    // brain takes the lower slot, so swapping two entries can change what a unit does.
    const Row rows[kUnitAITypeCount] = {
        {"Guard", {0, 5, 3, 4, 7, 9, 23, 11, 16, 14, 17, 28, 20, 21, 22, 18, 30, 31}},
        {"Officer", {0, 5, 3, 4, 7, 9, 11, 16, 14, 17, 28, 20, 21, 22, 24, 30, 31}},
        {"Chase Guard", {0, 5, 3, 4, 7, 9, 23, 16, 14, 17, 28, 20, 21, 22, 18, 30, 31, 12}},
        {"Watchtower Guard", {1, 10, 5, 16, 17, 28, 20, 21, 19, 22, 31}},
        {"Ferret", {0, 5, 3, 4, 7, 8, 9, 14, 15, 11, 16, 17, 23, 20, 21, 22, 19, 18, 27, 30, 31}},
        {"Soldier", {0, 5, 3, 4, 7, 9, 12, 16, 14, 17, 31, 32}},
        {"Civilian Bystander", {0, 5, 2, 17}},
        {"Civilian Dialogue", {0, 5, 17}},
        {"Civilian Nazi", {0, 5, 7, 16, 17, 20, 21}},
        {"Dog", {0, 5, 7, 9, 34}},
        {"Suspicious Officer", {0, 5, 3, 4, 7, 9, 11, 16, 14, 17, 28, 20, 21, 22, 25, 30, 31}},
        {"Pellam", {1, 5, 17, 2, 6}},
        {"Biker", {0, 5, 3, 4, 7, 16, 20, 21, 29, 31, 33}},
    };
    for (int32_t row = 0; row < kUnitAITypeCount; ++row) {
        SCOPED_TRACE(rows[row].name);
        CAIBrain brain(nullptr);
        // SetType gives the brain the row's name and AddRow its behaviours; the two are separate
        // calls, and the name is checked apart from the slots.
        brain.SetType(row);
        brain.AddRow(row);
        EXPECT_STREQ(brain.GetTypeName(), rows[row].name);
        ASSERT_EQ(brain.GetBehaviourCount(), static_cast<int>(rows[row].types.size()));
        for (size_t slot = 0; slot < rows[row].types.size(); ++slot) {
            ASSERT_NE(brain.GetSlot(static_cast<int>(slot)), nullptr);
            EXPECT_EQ(brain.GetSlot(static_cast<int>(slot))->GetType(), rows[row].types[slot]) << "slot " << slot;
        }
    }
    g_pCompanionUnit = nullptr;
}

// ---- Collective -------------------------------------------------------------------------------

TEST_F(AIDirectorTest, ASingleHunterGetsThePointBehindItsTarget)
{
    CHLOTestUnit* target = Unit("T", FVEC3{0, 0, 0}, 0);
    const FVEC3 turned{0.0f, 90.0f, 0.0f};
    target->SetRotation(&turned);
    CHLOTestUnit* hunter = Unit("H", FVEC3{500, 0, 500});
    hunter->PrimaryTarget = target;
    // Joining and planning are two steps: UpdateMembership puts the hunter in a group by its
    // PrimaryTarget, and Update then hands out the positions that GetAssignedPosition reads.
    collective_.UpdateMembership(hunter);
    collective_.Update();
    FVEC3 at{};
    ASSERT_EQ(collective_.GetAssignedPosition(hunter, &at), 1);
    FVEC3 t;
    target->GetPosition(&t);
    // Yaw 90 + 180 = 270: radius 90 along -x.
    EXPECT_NEAR(at.x, t.x - 90.0f, 0.01f);
    EXPECT_NEAR(at.z, t.z, 0.01f);
}

TEST_F(AIDirectorTest, SixteenHuntersGetSixteenPointsOnTheHalfCircle)
{
    CHLOTestUnit* target = Unit("T", FVEC3{0, 0, 0}, 0);
    std::vector<CHLOTestUnit*> hunters;
    for (int i = 0; i < 16; ++i) {
        // 0.39 radians times 16 is 6.24, almost a full turn of 6.28, so the hunters stand all
        // round the target at 800 and half of them start on the wrong side of it.
        const float a = static_cast<float>(i) * 0.39f;
        const std::string name = "H" + std::to_string(i);
        hunters.push_back(Unit(name.c_str(), FVEC3{800.0f * std::sin(a), 0, 800.0f * std::cos(a)}));
        hunters.back()->PrimaryTarget = target;
        collective_.UpdateMembership(hunters.back());
    }
    collective_.Update();
    FVEC3 t;
    target->GetPosition(&t);
    std::vector<FVEC3> points;
    for (CHLOTestUnit* h : hunters) {
        FVEC3 at{};
        ASSERT_EQ(collective_.GetAssignedPosition(h, &at), 1);
        const float r = std::hypot(at.x - t.x, at.z - t.z);
        // The radius grows with the number of hunters: for sixteen it is 1.7 x 180 = 306, while
        // the lone hunter of the test above gets 0.5 x 180 = 90.
        EXPECT_NEAR(r, (0.5f + 0.15f * 8.0f) * 180.0f, 0.1f);
        EXPECT_LE(at.z - t.z, 0.01f) << "behind the target (yaw 0 faces +z)";
        // Each new point is compared with those already handed out, so two hunters sent to the
        // same place fail here.
        for (const FVEC3& p : points) EXPECT_GT(std::hypot(p.x - at.x, p.z - at.z), 1.0f) << "one point a rank";
        points.push_back(at);
    }
    EXPECT_EQ(collective_.GetGroup(0).assignedCount, 16u);
}

TEST_F(AIDirectorTest, GroupsAreBoundedAndAFullOneSendsItsTargetToAFreeGroup)
{
    std::vector<CHLOTestUnit*> targets;
    for (int g = 0; g < 16; ++g) {
        const std::string name = "T" + std::to_string(g);
        targets.push_back(Unit(name.c_str(), FVEC3{static_cast<float>(g) * 100.0f, 0, 1500}, 0));
    }
    // Seventeen hunters of target 0: the first group takes sixteen, a free group the last.
    for (int i = 0; i < 17; ++i) {
        const std::string name = "H" + std::to_string(i);
        CHLOTestUnit* h = Unit(name.c_str(), FVEC3{static_cast<float>(i) * 10.0f, 0, 0});
        h->PrimaryTarget = targets[0];
        collective_.UpdateMembership(h);
    }
    EXPECT_EQ(collective_.GetGroup(0).memberCount, 16u);
    EXPECT_EQ(collective_.GetGroup(1).target, targets[0]) << "one target in two groups";
    // These fourteen targets take groups 2 to 15, because target 0 already holds groups 0 and 1.
    // That makes sixteen, and target 15 is kept back for the late hunter.
    for (int g = 1; g < 15; ++g) {
        const std::string name = "G" + std::to_string(g);
        CHLOTestUnit* h = Unit(name.c_str(), FVEC3{0, 0, -500});
        h->PrimaryTarget = targets[static_cast<size_t>(g)];
        collective_.UpdateMembership(h);
    }
    // Every group is taken: a seventeenth target finds none.
    CHLOTestUnit* late = Unit("Late", FVEC3{0, 0, -900});
    late->PrimaryTarget = targets[15];
    collective_.UpdateMembership(late);
    CCollectiveGroup* group = nullptr;
    // Member slots run from 0 to 15, so 16 means "in no group", and the group pointer is set to
    // null along with it.
    EXPECT_EQ(collective_.FindMember(late, &group), 16);
    EXPECT_EQ(group, nullptr);
    FVEC3 at{};
    // A hunter without a group still gets a usable point: the answer is 0, but the position
    // written is that of its target.
    EXPECT_EQ(collective_.GetAssignedPosition(late, &at), 0);
    FVEC3 t;
    targets[15]->GetPosition(&t);
    EXPECT_NEAR(at.x, t.x, 0.01f);
    EXPECT_NEAR(at.z, t.z, 0.01f);
}

TEST_F(AIDirectorTest, NoReplanWhileTheHuntersAreCloseAndTheTargetStill)
{
    CHLOTestUnit* target = Unit("T", FVEC3{0, 0, 0}, 0);
    CHLOTestUnit* h = Unit("H", FVEC3{300, 0, 0});
    h->PrimaryTarget = target;
    collective_.UpdateMembership(h);
    CCollectiveGroup& group = collective_.GetGroup(0);
    EXPECT_EQ(collective_.NeedsReplan(group), 1) << "a new member";
    // The moved flags are left over from creation and count as movement; with them set, the target
    // would not pass as still.
    target->Flags &= ~HLOF_MOVED;
    h->Flags &= ~HLOF_MOVED;
    Step(1500);
    EXPECT_EQ(collective_.NeedsReplan(group), 0);
    // An unprobeable point sends the member to the last known target position.
    collective_.PlanGroup(group);
    // The probe answers 0 for each point, so no planned position can be used. The member is sent
    // on all the same and the answer remains 1. The equality below is exact because the stored
    // position is handed out as it is.
    collective_.SetGroundProbe([](const FVEC3&) { return 0; });
    FVEC3 at{};
    EXPECT_EQ(collective_.GetAssignedPosition(h, &at), 1);
    EXPECT_EQ(at.x, group.lastTargetPos.x);
    EXPECT_EQ(at.z, group.lastTargetPos.z);
}

TEST_F(AIDirectorTest, MemberFlagsAndCountsOfAHandPlacedGroup)
{
    CHLOTestUnit* target = Unit("T", FVEC3{0, 0, 0}, 0);
    CHLOTestUnit* close = Unit("Close", FVEC3{100, 0, 0});
    CHLOTestUnit* near = Unit("Near", FVEC3{1500, 0, 0});
    CHLOTestUnit* far = Unit("Far", FVEC3{2500, 0, 0});
    CCollectiveGroup& group = collective_.GetGroup(3);
    group.target = target;
    // The slots are filled with gaps on purpose. Ranks count only the occupied slots, so slots 0,
    // 2 and 5 have ranks 0, 1 and 2, and code that mixed up slot and rank would show here.
    group.members[0] = far, group.members[2] = near, group.members[5] = close;
    group.memberCount = 3;
    // Hold-back is set by slot, for the far and the near member alike; the update then keeps it
    // for the one at 1500 and drops it for the one at 2500.
    collective_.SetHoldBack(&group, 0, 1);
    collective_.SetHoldBack(&group, 2, 1);
    FVEC3 nearAt;
    near->GetPosition(&nearAt);
    group.assignedPos[1] = nearAt;   // rank 1 is slot 2
    near->LastSawEnemyTime = GameMilliseconds();
    collective_.UpdateMemberFlags(group);
    EXPECT_EQ(group.memberFlags[5], COLLF_CLOSE | COLLF_NEAR | COLLF_NEAREST);
    EXPECT_EQ(group.memberFlags[2], COLLF_HOLD_BACK | COLLF_NEAR | COLLF_AT_POSITION | COLLF_SEEING);
    EXPECT_EQ(group.memberFlags[0], 0) << "beyond 2000 the hold-back goes";
    // The close member counts as near too, so two are near; one of them holds back, which leaves
    // the 1 that CountNearNotHoldingBack gives.
    EXPECT_EQ(group.nearCount, 2u);
    EXPECT_EQ(group.closeCount, 1u);
    EXPECT_EQ(group.holdBackCount, 1u);
    EXPECT_EQ(group.seeingCount, 1u);
    EXPECT_EQ(group.atPositionCount, 1u);
    EXPECT_EQ(collective_.CountNearNotHoldingBack(&group), 1u);
    EXPECT_EQ(collective_.FindMember(near, nullptr), 2);
}

TEST_F(AIDirectorTest, ControlledInactiveAndDeadUnitsNeverJoin)
{
    CHLOTestUnit* target = Unit("T", FVEC3{0, 0, 0}, 0);
    CHLOTestUnit* player = Unit("P", FVEC3{100, 0, 0});
    CHLOTestUnit* off = Unit("Off", FVEC3{200, 0, 0});
    CHLOTestUnit* dead = Unit("Dead", FVEC3{300, 0, 0});
    g_localPlayers[0].controlledUnit = player;
    off->Activate(0);
    dead->Life = 0.0f;
    // Each of the three has a valid target and differs from an ordinary hunter in one respect
    // only: it is controlled by a player, switched off or without life.
    for (CHLOTestUnit* u : {player, off, dead}) {
        u->PrimaryTarget = target;
        collective_.UpdateMembership(u);
        EXPECT_EQ(collective_.GetGroupOf(u), nullptr);
    }
    // A member switched off leaves at once.
    CHLOTestUnit* h = Unit("H", FVEC3{400, 0, 0});
    h->PrimaryTarget = target;
    collective_.UpdateMembership(h);
    ASSERT_NE(collective_.GetGroupOf(h), nullptr);
    h->Activate(0);
    EXPECT_EQ(collective_.GetGroupOf(h), nullptr);
    // When the last member goes, the group gives up its target, so it is free again for another
    // one.
    EXPECT_EQ(collective_.GetGroup(0).target, nullptr);
}

// ---- Seats ------------------------------------------------------------------------------------

TEST_F(AIDirectorTest, SeatsAreAddedSatOnAndStoodUpFrom)
{
    SeatTable seats;
    seatTableClear(&seats);
    // AddWaypoint returns the number under which the seat table knows the place: the seat's key.
    const int32_t bench = waypoints_.AddWaypoint(FVEC3{0, 0, 0}, FVEC3{0, 0, 0});   // faces +z
    const int32_t chair = waypoints_.AddWaypoint(FVEC3{0, 0, 1000}, FVEC3{0, 0, 0});
    EXPECT_EQ(seatAdd(&seats, bench), 1);
    EXPECT_EQ(seatAdd(&seats, bench), 0) << "a duplicate";
    EXPECT_EQ(seatRemove(&seats, 77), 0) << "an absent key";
    SeatTable full;
    seatTableClear(&full);
    // These keys name no waypoint; adding does not look them up, so the table can be filled with
    // plain numbers.
    for (int i = 0; i < SeatTable::kSeats; ++i) ASSERT_EQ(seatAdd(&full, 100 + i), 1);
    EXPECT_EQ(seatAdd(&full, 5), 0) << "a full table";
    EXPECT_EQ(seatSitDown(&seats, 32, nullptr, 1), 0);

    CHLOTestUnit* sitter = Unit("S", FVEC3{0, 0, 200});
    CHLOTestUnit* other = Unit("O", FVEC3{0, 0, -200});
    // The test unit agrees to the sitting action only with this answer set. The other unit is left
    // without it, and its refusal is used further down.
    sitter->actionAnswer = 1;
    sitter->MoveRadius = 40.0f;
    // The nearest free seat faces the unit and lies within 300.
    EXPECT_EQ(seatFindNearestFree(&seats, sitter), 0);
    EXPECT_EQ(seatFindNearestFree(&seats, other), -1) << "outside the cone";
    ASSERT_EQ(seatAdd(&seats, chair), 1);
    ASSERT_EQ(seatSitDown(&seats, 0, sitter, 1), 1);
    // The bench lies at z 0 and faces +z, so the home is 50 in front of the waypoint. This is also
    // where the 950 to the chair at z 1000 comes from.
    EXPECT_EQ(sitter->BasePosition.z, 50.0f) << "the home moves to the seat";
    EXPECT_EQ(sitter->MoveMode, MOVE_SIT);
    EXPECT_EQ(seatIsOccupiedBy(&seats, sitter), 1);
    EXPECT_EQ(seatFindNearestFree(&seats, sitter), -1) << "the chair is 950 away";

    // Someone too close holds an unforced stand-up back; the retry frame after he leaves gets
    // the unit up.
    const FVEC3 beside{10, 0, 50};
    other->SetPosition(&beside, 1);
    EXPECT_EQ(seatStandUp(&seats, sitter, 0), 0);
    // The refused request is remembered for the seat, and seatRetryStandUps works from this mark.
    // The first retry below finds the neighbour still there and leaves the sitter in place.
    EXPECT_EQ(seats.pending[0], 1);
    seatRetryStandUps(&seats);
    EXPECT_EQ(seats.occupants[0], sitter);
    const FVEC3 away{900, 0, 900};
    other->SetPosition(&away, 1);
    // Emptied so that the list afterwards holds just what standing up requested: one entry, 157.
    sitter->rules.clear();
    seatRetryStandUps(&seats);
    EXPECT_EQ(seats.occupants[0], nullptr);
    EXPECT_EQ(sitter->rules, (std::vector<int32_t>{157}));
    EXPECT_EQ(sitter->MoveMode, 2);

    // Forced: neighbours ignored, nothing requested.
    ASSERT_EQ(seatSitDown(&seats, 0, sitter, 1), 1);
    other->SetPosition(&beside, 1);
    sitter->rules.clear();
    EXPECT_EQ(seatStandUp(&seats, sitter, 1), 1);
    EXPECT_TRUE(sitter->rules.empty());
    EXPECT_EQ(seatStandUp(&seats, sitter, 1), 0) << "on no seat";

    // Saved and loaded with ids; a key naming no waypoint and an unknown id are dropped.
    ASSERT_EQ(seatSitDown(&seats, 1, other, 0), 0) << "other refuses to sit";
    ASSERT_EQ(seatSitDown(&seats, 1, sitter, 1), 1);
    ByteWriter out;
    seatSave(&seats, out);
    ASSERT_EQ(out.Buffer().size(), 384u);
    std::vector<uint8_t> bytes = out.Buffer();
    const int32_t bad = 9999, unknown = 4242;
    // The block holds the keys from byte 0 and the occupants' ids from byte 256, 4 bytes each. So
    // this overwrites the key of seat 2, which was empty, and the next line the occupant of seat
    // 0.
    std::memcpy(&bytes[2 * 4], &bad, 4);
    std::memcpy(&bytes[256 + 0 * 4], &unknown, 4);
    SeatTable loaded;
    ByteReader in(bytes.data(), bytes.size());
    g_reports.clear();
    seatLoad(&loaded, in);
    EXPECT_EQ(in.Position(), 384u);
    // The id from the block has been turned back into the unit itself, and the damage done to
    // seats 0 and 2 has not touched seat 1.
    EXPECT_EQ(loaded.occupants[1], sitter);
    EXPECT_EQ(loaded.keys[1], chair);
    EXPECT_EQ(loaded.occupants[0], nullptr);
    EXPECT_EQ(loaded.keys[2], -1);
    EXPECT_EQ(g_reports.size(), 1u);
}

// ---- Split view -------------------------------------------------------------------------------

TEST_F(AIDirectorTest, TheSplitViewCountsASoldierOfSideOneExactly4000AwayAndNoOther)
{
    CHLOTestUnit* player = Unit("P", FVEC3{0, 0, 0}, 0);
    g_localPlayers[0].controlledUnit = player;
    // Much nearer than 4000, so its side is the only thing that keeps it from being counted.
    CHLOTestUnit* other = Unit("Other", FVEC3{100, 0, 0}, 2);
    ViewportLayout layout;
    layout.records[0] = ViewportSplit{1, 0.0f, 0.0f, 1.0f, 1.0f};
    updateNearestSoldierView(layout);
    EXPECT_EQ(layout.changePending, 0) << "a soldier of side 2 is ignored";
    FVEC3 at;
    // The position is read back instead of assumed, because the edge soldier must stand exactly
    // 4000 from where the player really is.
    player->GetPosition(&at);
    CHLOTestUnit* edge = Unit("Edge", FVEC3{at.x, at.y, at.z + 4000.0f}, 1);
    FVEC3 e;
    edge->GetPosition(&e);
    // Checks the set-up before the limit is tried: if either unit had been moved on creation, the
    // result below would say nothing about the boundary.
    ASSERT_EQ(Vec3Length(Vec3Sub(e, at)), 4000.0f);
    updateNearestSoldierView(layout);
    EXPECT_EQ(layout.changePending, 1) << "exactly 4000 counts";
    EXPECT_EQ(layout.applyPending, 1);
    // The screen is now shared, and the second view gets half of its height.
    EXPECT_EQ(layout.records[1].height, 0.5f);
    edge->Life = 0.0f;
    // Cleared by hand, as the flag is still set from the split; only then does finding it set
    // again show that the view's removal asks for a new layout too.
    layout.applyPending = 0;
    updateNearestSoldierView(layout);
    EXPECT_EQ(layout.changePending, 0) << "a dead one is ignored";
    EXPECT_EQ(layout.applyPending, 1);
    EXPECT_EQ(layout.records[1].present, 0);
    (void)other;
}

}  // namespace aidirectortest
