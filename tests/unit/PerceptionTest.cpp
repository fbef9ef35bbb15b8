// What units see and how hits land, in a small world: the seen-target records and the primary
// target, recognition over time, the choices and the player's cycling, line of sight with its
// cheap tests and its ray, the perception step's re-checks and rotating enemy pick, and hit
// reactions as one table.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/perception/PerceptionSupport.h"
#include "ai/AIBrain.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOWeapon.h"
#include "objects/WeaponStats.h"
#include "objects/MovementStates.h"
#include "objects/HLOVehicle.h"
#include "objects/StatNames.h"
#include "objects/PlayLevelSettings.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"

namespace perceptiontest {

// A unit that takes hits by the soldiers' zone table.
class ZonedUnit : public CHLOTestUnit {
public:
    using CHLOTestUnit::CHLOTestUnit;
    // GetHitZoneFactor supplies the factor, so a hit of 10 on joint 17 (factor 2.0) costs one of
    // these units 20 life. The damage figures in HitsAsOneTable rest on this override.
    float GetJointFactor(int32_t joint) const override { return GetHitZoneFactor(joint); }
};

// One message sent to the level, held as a copy: the words stay readable after the sender's block
// has gone or been changed.
struct Event {
    int code;
    std::vector<int32_t> words;
};
// Shared by the whole program, so SetUp empties it and a test that loops over cases empties it
// again at the start of each case. A count taken without that would include the events of the case
// before.
std::vector<Event> g_events;
// Copies as many words as the event table gives for the code, so the block must hold at least that
// many. The 0 it returns stands for a level that gives no answer.
int Record(int code, int* block)
{
    g_events.push_back(Event{code, std::vector<int32_t>(block, block + GetLevelEventInfo(code).wordCount)});
    return 0;
}

// The level's answers to the sighting questions (37 and 38), and a handler that gives them.
int32_t g_answer37 = 0, g_answer38 = 0;
// Records first and answers afterwards, so the words kept are the ones the sender wrote. The
// answer goes back through the third word of the sender's own block, which must therefore have
// room for it.
int Answer(int code, int* block)
{
    Record(code, block);
    if (code == 37) block[2] = g_answer37;
    if (code == 38) block[2] = g_answer38;
    return 1;
}

// A soldier that records the movement rules asked of it.
class RecordingSoldier : public CHLOGrunt {
public:
    // Life starts at 100, and the damageable flag is set here because these soldiers are built
    // directly, without going through Unit() or the manager.
    RecordingSoldier(uint8_t player, int32_t id) : CHLOGrunt(player, id, 100.0f) { Flags2 |= HLOF2_DAMAGEABLE; }
    // Notes the rule and answers 1 without calling the base class. No movement is started by the
    // request, so the soldier's MovementState is still the one he was hit in when a test reads it
    // afterwards.
    int RequestAction(int32_t rule) override
    {
        rules.push_back(rule);
        return 1;
    }
    // In the order asked; the ladder case depends on that, since it wants rule 58 in front of the
    // flinch.
    std::vector<int32_t> rules;
};

// Points the program's globals (clock, level table, noise, alarm monitor, play settings) at
// objects owned by the fixture, and takes them away again in TearDown. A test may change those
// objects freely, but must clear any further global it points at something of its own.
class PerceptionTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override
    {
        ObjectWorldTest::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be asked
        // about here; going on would use a world that was not built.
        if (HasFatalFailure()) return;
        // Makes the manager build a ZonedUnit for every soldier definition. The cast in Unit() to
        // CHLOTestUnit is valid because of this entry.
        RegisterHLOKind(HLOT_SOLDIER, UnitKindEntry("ZonedUnit", [](const _HLODEF& def, const StatHead* stat) -> CHLO* {
                            return new ZonedUnit(def, stat);
                        }));
        clock_ = std::make_unique<CClock>(&time_);
        // Kept so that TearDown can put it back; the fixture's own clock dies with the fixture.
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        // Moves the time off 0, so a stamp taken in a test can be told from a field that was never
        // stamped, as with PrimaryChangedTime == 0.
        clock_->AdvanceMs(1000);
        MEM_OWNER("PerceptionTest", "SetUp");
        // The noise manager is created out of this buffer, so the buffer comes first and has to
        // outlive it.
        heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "PerceptionTestHeap");
        noise_ = std::make_unique<CNoiseEventManager>(8);
        noise_->Create(heap_.get());
        g_pNoiseEventManager = noise_.get();
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        // Every side gets 0 towards itself and 1 towards each other side, which makes units of
        // sides 0 and 1 enemies in all these tests.
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a == b ? 0 : 1;
        g_playerSideVulnerable = 1;
        g_localSide = 0;
        // The global keeps the address of the member. Tests that want a fresh monitor assign a new
        // value to monitor_, which leaves this pointer good.
        g_pDetectionMonitor = &monitor_;
        settings_.Enabled = 0;
        g_pPlayLevelSettings = &settings_;
        // The box has to be written before the next line can find a model by that name.
        WriteBox("Wall", 100.0f, FVEC3{0, 100, 0});
        wallModel_ = env_->FindOrLoadModel(-1, "Wall");
        // Counts from an earlier test would otherwise add up: the test with forty enemies expects
        // exactly 8 dropped.
        perception::g_perceptionStats = perception::PerceptionStats{};
    }
    // Runs even when SetUp stopped early, hence the check of the manager. The units go first,
    // while the clock, level table and monitor they may use are still in place.
    void TearDown() override
    {
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // The units were purged just above, so these pointers would be left dangling for the next
        // test.
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pLevelTable = nullptr;
        g_pNoiseEventManager = nullptr;
        g_pDetectionMonitor = nullptr;
        g_pPlayLevelSettings = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        // The test of the busy guard ends with this switch at 1, and left on it would keep guards
        // in later tests from raising the alarm.
        IgnoreDistractionsSwitch = 0;
        ObjectWorldTest::TearDown();
    }
    // A unit awake and looking along +z (yaw 0) with a wide view and the whole processing distance.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1, float yaw = 0.0f)
    {
        // Builds a unit through the manager, then sets its senses by hand so that a test does not
        // depend on the defaults. Gives null when the manager made nothing or made something that
        // is not a unit. The manager owns the result, so it is gone after PurgeHLOs.
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        CHLO* made = manager_->CreateHLO(*def);
        // Units are told apart by ID in the level's events, so one left at -1 gets a number of its
        // own.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        auto* unit = made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
        if (unit == nullptr) return nullptr;
        unit->FieldOfView = 90.0f;
        unit->VerticalFieldOfView = 90.0f;
        // Lifts the limit that alertness puts on the sight range. A test about that limit sets it
        // back to 0, as SightRangesByAlertnessAndVisibility does.
        unit->SeesToHorizon = 1;
        unit->Alertness = ALERT;
        // Rotation is in degrees with yaw as the middle component; 0 faces +z.
        const FVEC3 rotation{0.0f, yaw, 0.0f};
        unit->SetRotation(&rotation);
        return unit;
    }
    // Stands an unscaled, unturned wall at the given place. It belongs to the environment and not
    // to the object manager, so PurgeHLOs leaves it standing; a test that is done with one hides
    // it with SetVisible.
    CEnvInstance* Wall(const FVEC3& at)
    {
        const FVEC3 one{1, 1, 1};
        return env_->CreateInstance("Wall", wallModel_, &one, at, FVEC3{}, 0, 0);
    }
    // Filters the log by code and keeps the order sent. The result is a copy, so events recorded
    // later do not show in it.
    std::vector<Event> EventsOf(int code) const
    {
        std::vector<Event> found;
        for (const Event& e : g_events)
            if (e.code == code) found.push_back(e);
        return found;
    }
    // The clock steps at most 500 ms at a time.
    void Step(uint32_t ms)
    {
        // Leaves between 1 and 500 ms for the last call: 1001 becomes 500, 500 and 1, while 7000
        // becomes fourteen steps of 500. Tests of exact limits count on the sum coming out to the
        // millisecond.
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }

    // Declared before clock_, which holds its address; members are destroyed in reverse order, so
    // the clock goes first.
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    // Declared before noise_, so the buffer is still there when the noise manager is destroyed.
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CNoiseEventManager> noise_;
    LevelFuncs table_{};
    CDetectionMonitor monitor_;
    CPlayLevelSettings settings_;
    CEnvObject* wallModel_ = nullptr;
};

// ---- Records ----

TEST_F(PerceptionTest, RecordsFillInOrderAndForceTakesRecordZero)
{
    // Side 1 by default, while the four others are on side 0 and so are its enemies.
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* a = Unit("A", FVEC3{2000, 0, 300}, 0);
    CHLOTestUnit* b = Unit("B", FVEC3{2100, 0, 300}, 0);
    CHLOTestUnit* c = Unit("C", FVEC3{2200, 0, 300}, 0);
    CHLOTestUnit* d = Unit("D", FVEC3{2300, 0, 300}, 0);
    EXPECT_EQ(guard->AddSeenTarget(nullptr, 0), 1) << "a null target while a record is free";
    EXPECT_EQ(guard->SeenTargets[0].target, nullptr);
    // Lands in record 0, which shows that the null target above was answered with 1 without using
    // the record up.
    ASSERT_EQ(guard->AddSeenTarget(a, 0), 1);
    const uint32_t added = guard->SeenTargets[0].timeAdded;
    // Time must pass before the second add, or a renewed stamp would equal the old one and go
    // unnoticed.
    Step(500);
    EXPECT_EQ(guard->AddSeenTarget(a, 0), 1) << "held already";
    EXPECT_EQ(guard->SeenTargets[0].timeAdded, added) << "no time stamp changes";
    EXPECT_EQ(guard->SeenTargets[0].timeConfirmed, added);
    ASSERT_EQ(guard->AddSeenTarget(b, 0), 1);
    ASSERT_EQ(guard->AddSeenTarget(c, 0), 1);
    // a, b and c hold the three records, so d finds none free.
    EXPECT_EQ(guard->AddSeenTarget(d, 0), 0) << "a full set refuses without force";
    // Any value but 0 will do; it has to be there to show that the forced refill below resets the
    // recognition and leaves this count alone.
    guard->SeenTargets[0].missCount = 4;
    EXPECT_EQ(guard->AddSeenTarget(d, 1), 1);
    EXPECT_EQ(guard->SeenTargets[0].target, d) << "force overwrites record 0";
    EXPECT_FLOAT_EQ(guard->SeenTargets[0].recognition, 0.0f);
    EXPECT_EQ(guard->SeenTargets[0].missCount, 4u) << "the miss count stays on a refill";
}

// A soldier manning a searchlight asks the level about each sighting while the alarm is off: 37,
// then 38 when 37 left the answer at 0; only a non-zero answer lets the sighting fill a record.
TEST_F(PerceptionTest, ASearchlightCrewFillsARecordOnlyWhenTheLevelLetsTheSightingThrough)
{
    struct Case {
        const char* what;
        // What the vehicle moves by; this, and not the vehicle's class, separates the searchlight
        // from the truck.
        int32_t propulsion;
        int32_t answer37, answer38;
        bool level, alarm, force;
        std::vector<int> asked;  // the codes sent, in order
        bool filled;
    };
    const Case cases[] = {
        {"the level answers 0 to both", PROP_SEARCHLIGHT, 0, 0, true, false, false, {37, 38}, false},
        {"37 answered lets it through", PROP_SEARCHLIGHT, 1, 0, true, false, false, {37}, true},
        {"38 answered lets it through", PROP_SEARCHLIGHT, 0, 12, true, false, false, {37, 38}, true},
        {"with the alarm on nobody asks", PROP_SEARCHLIGHT, 0, 0, true, true, false, {}, true},
        {"a forced add asks nobody", PROP_SEARCHLIGHT, 0, 0, true, false, true, {}, true},
        {"a truck's crew asks nobody", PROP_WHEELS, 0, 0, true, false, false, {}, true},
        {"without a level nobody is asked", PROP_SEARCHLIGHT, 0, 0, false, false, false, {}, true},
    };
    // Shared by all the cases. The crew is new in each one, so its records start out empty and a
    // sighting is never already held.
    CHLOTestUnit* intruder = Unit("I", FVEC3{2000, 0, 300}, 0);
    ASSERT_NE(intruder, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_events.clear();
        g_answer37 = c.answer37;
        g_answer38 = c.answer38;
        table_.LevelOnEvent = &Answer;
        g_pLevelTable = c.level ? &table_ : nullptr;
        monitor_.alarmOn = c.alarm ? 1 : 0;
        CEnvironment* const environment = g_pEnvironment;
        // Must be null while the vehicle's constructor runs, and is put back straight afterwards
        // because the sighting below works in the real environment.
        g_pEnvironment = nullptr;  // a vehicle with no model of its own
        auto def = std::make_unique<_HLODEF>();
        CHLOVehicle light(*def, nullptr);
        g_pEnvironment = environment;
        light.Propulsion = c.propulsion;
        RecordingSoldier crew(1, 901);
        // This link is what makes the soldier a crew member: the propulsion of the vehicle it
        // leads to decides whether the level is asked.
        crew.Vehicle = &light;
        EXPECT_EQ(crew.AddSeenTarget(intruder, c.force ? 1 : 0), c.filled ? 1 : 0);
        EXPECT_EQ(crew.FindSeenRecord(intruder) != nullptr, c.filled);
        std::vector<int> asked;
        for (const Event& e : g_events) {
            // The handler logs every code the level is sent, so other events are passed over
            // before the order is compared.
            if (e.code != 37 && e.code != 38) continue;
            asked.push_back(e.code);
            // Both questions carry the unit seen in the first word and the one seeing it in the
            // second; the third is left for the answer.
            EXPECT_EQ(e.words[0], intruder->ID);
            EXPECT_EQ(e.words[1], crew.ID);
        }
        EXPECT_EQ(asked, c.asked);
        // Undone while both objects still exist, since they are destroyed at the end of this pass.
        crew.Vehicle = nullptr;
    }
    // The last case leaves the level table pointer null and the answering handler in place, so
    // both go back to what SetUp gave.
    table_.LevelOnEvent = &Record;
    g_pLevelTable = &table_;
}

// The second add finds the target held and fills nothing, so it sends no event. Emptying the
// records makes the next add a filling again, and the count goes from 1 to 2. The event's one word
// is the ID of the unit that saw the player.
TEST_F(PerceptionTest, Event62OncePerFillingOfTheLocalPlayersUnit)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* player = Unit("P", FVEC3{2000, 0, 300}, 0);
    g_localPlayers[0].controlledUnit = player;
    guard->AddSeenTarget(player, 0);
    guard->AddSeenTarget(player, 0);
    ASSERT_EQ(EventsOf(62).size(), 1u);
    EXPECT_EQ(EventsOf(62)[0].words, (std::vector<int32_t>{guard->ID}));
    guard->ClearThreats();
    guard->AddSeenTarget(player, 0);
    EXPECT_EQ(EventsOf(62).size(), 2u) << "a new filling tells the level again";
    player->AddSeenTarget(guard, 0);
    EXPECT_EQ(EventsOf(62).size(), 2u) << "only a unit of the other side tells";
}

// Follows the stamps through three ways of losing a target: clearing when none is held, clearing a
// held one, and ClearThreats. The clock moves between the steps, so a stamp written where none is
// due would differ from the expected value.
TEST_F(PerceptionTest, ClearingANullPrimaryTargetChangesNothingAndClearThreatsIsPlain)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* a = Unit("A", FVEC3{2000, 0, 300}, 0);
    Step(100);
    guard->SetPrimaryTarget(nullptr);
    EXPECT_EQ(guard->PrimaryChangedTime, 0u);
    guard->SetPrimaryTarget(a);
    EXPECT_EQ(guard->PrimaryChangedTime, GameMilliseconds());
    EXPECT_EQ(guard->PrimarySetTime, GameMilliseconds());
    Step(100);
    // Unlike the null set at the start, this one really drops a target: it is remembered as the
    // last one and the head is held for a further 3000 ms.
    guard->SetPrimaryTarget(nullptr);
    EXPECT_EQ(guard->LastPrimaryTarget, a);
    EXPECT_EQ(guard->HeadHoldUntil, GameMilliseconds() + 3000);
    guard->AddSeenTarget(a, 0);
    guard->SetPrimaryTarget(a);
    // ClearThreats moves this count to AttackedByCountLast before it sets it to 0, so the 3 turns
    // up there.
    guard->AttackedByCount = 3;
    const uint32_t changed = guard->PrimaryChangedTime;
    Step(100);
    guard->ClearThreats();
    EXPECT_EQ(guard->PrimaryTarget, nullptr);
    EXPECT_EQ(guard->SeenTargets[0].target, nullptr);
    EXPECT_EQ(guard->AttackedByCountLast, 3);
    EXPECT_EQ(guard->AttackedByCount, 0);
    EXPECT_EQ(guard->PrimaryChangedTime, changed) << "no time stamp";
}

// ---- Recognition ----

TEST_F(PerceptionTest, RecognitionGrowsByDistanceAndIsInstantWhereTheRulesSay)
{
    struct Case {
        const char* what;
        float distance;
        int32_t alertness;
        bool localViewer;
        // Bounds on the recognition after one 20 ms step. The floor 0.2 * 0.75 * 0.02 comes to
        // 0.003, its last factor being equal to the step in seconds; the sleeping unit must land
        // on it, while the alert one may reach 0.02.
        float least, most;
    };
    // Base sight range 5000 (D for these units is 20000; the range comes from the stat: a test
    // unit has none, so the unit's base range is set through the alertness rule below).
    for (const Case c : {Case{"within 500 at once", 450.0f, ALERT, false, 1.0f, 1.0f},
                         Case{"far: at least the floor", 4000.0f, ALERT, false, 0.2f * 0.75f * 0.02f, 0.02f},
                         Case{"sleeping: the floor", 4000.0f, SLEEPING, false, 0.2f * 0.75f * 0.02f, 0.2f * 0.75f * 0.02f + 1e-6f},
                         Case{"a player's records are recognised", 4000.0f, ALERT, true, 1.0f, 1.0f}}) {
        SCOPED_TRACE(c.what);
        CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
        CHLOTestUnit* other = Unit("O", FVEC3{2000, 0, c.distance}, 0);
        guard->Alertness = c.alertness;
        // Set before the add and the update, so that the rule for the player's own unit applies to
        // this record from the start.
        if (c.localViewer) g_localPlayers[0].controlledUnit = guard;
        // Forced, so record 0, the one checked below, is the one filled.
        guard->AddSeenTarget(other, 1);
        Step(20);
        guard->UpdateRecognition();
        EXPECT_GE(guard->SeenTargets[0].recognition, c.least - 1e-6f);
        EXPECT_LE(guard->SeenTargets[0].recognition, c.most + 1e-6f);
        EXPECT_TRUE(std::isfinite(guard->SeenTargets[0].recognition));
        // Cleared before the purge, which destroys the unit it points at.
        g_localPlayers[0].controlledUnit = nullptr;
        manager_->PurgeHLOs();
    }
}

// At a distance of 300 the target is recognised by the first update. The second one, after its
// death, changes the value to 1.01 but must leave the first time standing, although 20 ms have
// gone by.
TEST_F(PerceptionTest, ADeadRecognisedTargetReads101AndTheTimeIsStampedOnce)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* other = Unit("O", FVEC3{2000, 0, 300}, 0);
    guard->AddSeenTarget(other, 0);
    Step(20);
    guard->UpdateRecognition();
    const uint32_t at = guard->SeenTargets[0].timeRecognised;
    EXPECT_EQ(at, GameMilliseconds());
    EXPECT_EQ(guard->IsTargetRecognised(other), 1);
    other->Life = 0.0f;
    Step(20);
    guard->UpdateRecognition();
    EXPECT_FLOAT_EQ(guard->SeenTargets[0].recognition, 1.01f);
    EXPECT_EQ(guard->SeenTargets[0].timeRecognised, at);
}

// ---- Choices ----

TEST_F(PerceptionTest, TheOtherSideKeepsAHeldTargetAndThePlayerChoosesByAngleAndDistance)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* ahead = Unit("Ahead", FVEC3{2000, 0, 1000}, 0);
    CHLOTestUnit* aside = Unit("Aside", FVEC3{2400, 0, 400}, 0);   // 45 degrees
    guard->AddSeenTarget(aside, 0);
    guard->AddSeenTarget(ahead, 0);
    // aside is nearer (about 566 against 1000) and sits in the first record, but it is 45 degrees
    // off; the target straight ahead wins.
    EXPECT_EQ(guard->ChooseTargetByBearing(), ahead);
    guard->SetPrimaryTarget(aside);
    EXPECT_EQ(guard->ChoosePrimaryTarget(), aside) << "the other side keeps what it holds";
    // A player-controlled unit: above 40 degrees scores 0.
    CHLOTestUnit* player = Unit("P", FVEC3{2000, 0, 0}, 0);
    CHLOTestUnit* e1 = Unit("E1", FVEC3{2400, 0, 400});
    // About 2 degrees off the line of sight and some 3000 away, so well inside the 40 degrees; e1
    // at 45 degrees is outside them however near it is.
    CHLOTestUnit* e2 = Unit("E2", FVEC3{2100, 0, 3000});
    g_localPlayers[0].controlledUnit = player;
    player->AddSeenTarget(e1, 0);
    EXPECT_EQ(player->ChooseTargetForPlayer(), nullptr) << "only a target above 40 degrees";
    player->AddSeenTarget(e2, 0);
    EXPECT_EQ(player->ChooseTargetForPlayer(), e2);
}

// Three targets at one depth, with the middle one held. NextTargetRight goes to the next higher
// bearing and answers 0 at the end of the row, while CycleTarget turns round there by itself and
// remembers the new direction in CycleDirection.
TEST_F(PerceptionTest, CyclingTakesTheNextBearingAndFlipsTheDirection)
{
    CHLOTestUnit* player = Unit("P", FVEC3{2000, 0, 0}, 0);
    CHLOTestUnit* left = Unit("L", FVEC3{1700, 0, 1000});
    CHLOTestUnit* mid = Unit("M", FVEC3{2000, 0, 1000});
    CHLOTestUnit* right = Unit("R", FVEC3{2300, 0, 1000});
    g_localPlayers[0].controlledUnit = player;
    // The casts give the list one element type, without which the loop would not compile.
    for (CHLO* t : {static_cast<CHLO*>(left), static_cast<CHLO*>(mid), static_cast<CHLO*>(right)}) player->AddSeenTarget(t, 0);
    player->SetPrimaryTarget(mid);
    // Read from the unit and compared, so the test does not assume which side has the higher
    // bearing.
    const float bl = player->GetBearingTo(left), br = player->GetBearingTo(right);
    ASSERT_NE(bl, br);
    CHLO* const higher = bl > br ? static_cast<CHLO*>(left) : right;
    CHLO* const lower = bl > br ? static_cast<CHLO*>(right) : left;
    EXPECT_EQ(player->NextTargetRight(), 1);
    EXPECT_EQ(player->PrimaryTarget, higher);
    EXPECT_EQ(player->NextTargetRight(), 0) << "nothing further that way";
    // Direction 0 looks towards the higher bearing, where nothing is left. CycleTarget then tries
    // the other way, reaches mid and keeps direction 1, so the next call carries on down to lower.
    player->CycleDirection = 0;
    EXPECT_EQ(player->CycleTarget(), 1) << "the other way after the first fails";
    EXPECT_EQ(player->CycleDirection, 1);
    EXPECT_EQ(player->PrimaryTarget, mid);
    EXPECT_EQ(player->CycleTarget(), 1);
    EXPECT_EQ(player->PrimaryTarget, lower);
}

// A unit that sees someone becomes ALERT at once and ALARMED only once more than 7000 ms have
// passed since its alertness last rose; with nobody seen it comes down one step for every 10000 ms
// of quiet, counted from the last sighting and the last fall.
TEST_F(PerceptionTest, SightRaisesAlertnessToAlarmedAfterSevenSecondsAndQuietLowersItStepByStep)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* seen = Unit("A", FVEC3{2000, 0, 300}, 0);
    guard->MinAlertness = PASSIVE;
    guard->SetAlertness(PASSIVE, 1);
    // Written straight into the record, so that nothing but UpdateAlertnessFromSight can move the
    // alertness.
    guard->SeenTargets[0].target = seen;
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALERT) << "a sighting makes a passive unit alert";
    Step(7000);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALERT) << "exactly 7000 ms is not yet more";
    Step(1);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALARMED);

    guard->SeenTargets[0].target = nullptr;
    // The quiet is counted from here: at 10000 ms the unit stays ALARMED, and at 10001 it comes
    // down to ALERT.
    guard->LastSawEnemyTime = GameMilliseconds();
    Step(10000);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALARMED) << "10000 ms of quiet is not yet more";
    Step(1);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALERT) << "one step down";
    Step(500);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, ALERT) << "the next step waits for another 10000 ms";
    // Together with the 500 ms above this makes 10001 ms since the last fall, just over the limit.
    Step(9501);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, PASSIVE);
    Step(20000);
    guard->UpdateAlertnessFromSight();
    EXPECT_EQ(guard->Alertness, PASSIVE) << "never below the unit's least alertness";
}

// The attacker stands 80 behind a victim that faces +z, so the victim must turn to face him. The
// release alone does everything checked here; no perception step runs, and the victim starts out
// PASSIVE so that the rise to ALARMED shows.
TEST_F(PerceptionTest, AStrangleReleaseTurnsTheVictimOnItsAttackerAndRaisesTheAlarm)
{
    CHLOTestUnit* victim = Unit("V", FVEC3{2000, 0, 0});
    CHLOTestUnit* attacker = Unit("A", FVEC3{2000, 0, -80}, 0);
    victim->Alertness = PASSIVE;
    victim->OnStrangleReleased(attacker);
    EXPECT_EQ(victim->Alertness, ALARMED);
    EXPECT_EQ(victim->PrimaryTarget, attacker);
    EXPECT_EQ(victim->SeenTargets[0].target, attacker);
    EXPECT_EQ(victim->Action, TURN_ON_SPOT_TO_FACE_POSITION);
    EXPECT_EQ(monitor_.alarmOn, 1);
    EXPECT_GE(monitor_.alarmLevel, 1);
}

// ---- Line of sight ----

TEST_F(PerceptionTest, SightTestsInTheirOrder)
{
    // Each refusal is set up to come from one test alone. The target at 20500 has the cone test
    // off, so the distance of 20000 is what refuses it; the two behind the viewer differ in noCone
    // and nothing else.
    struct Case {
        const char* what;
        FVEC3 target;
        int noCone;
        bool wall;
        int32_t alertness;
        int sees;
    };
    for (const Case c : {Case{"ahead, clear", FVEC3{2000, 0, 400}, 0, false, ALERT, 1},
                         Case{"beyond the processing distance", FVEC3{2000, 0, 20500}, 1, false, ALERT, 0},
                         Case{"behind without the cone test", FVEC3{2000, 0, -400}, 1, false, ALERT, 1},
                         Case{"behind", FVEC3{2000, 0, -400}, 0, false, ALERT, 0},
                         Case{"a wall between", FVEC3{2000, 0, 600}, 0, true, ALERT, 0}}) {
        SCOPED_TRACE(c.what);
        CHLOTestUnit* viewer = Unit("V", FVEC3{2000, 0, 0});
        CHLOTestUnit* target = Unit("T", c.target, 0);
        viewer->Alertness = c.alertness;
        // Halfway to a target at 600, across the line between the two.
        CEnvInstance* wall = c.wall ? Wall(FVEC3{2000, 0, 300}) : nullptr;
        EXPECT_EQ(viewer->CanSee(target, 21, 1, 1, c.noCone), c.sees);
        // The purge does not take the wall away, so it is hidden here and cannot block the ray of
        // another case.
        if (wall != nullptr) wall->SetVisible(0, 0);
        manager_->PurgeHLOs();
    }
}

// A viewer and a target standing in different zones: the look from the eye to the target point
// must cross a portal out of the viewer's zone, and zones with no portal on the way never see each
// other, however clear and near.
TEST_F(PerceptionTest, ZonesWithNoPortalOnTheWayNeverSeeEachOther)
{
    CHLOTestUnit* viewer = Unit("V", FVEC3{2000, 0, 0});
    CHLOTestUnit* target = Unit("T", FVEC3{2000, 0, 400}, 0);
    // Two zone roots with no portals (no zone record of their own).
    CEnvInstance* here = Wall(FVEC3{0, 0, -5000});
    // Both instances serve as zone identities and stand 2000 to the side of the line of sight, so
    // neither of them can block it.
    CEnvInstance* there = Wall(FVEC3{0, 0, 5000});
    ASSERT_NE(here, nullptr);
    ASSERT_NE(there, nullptr);
    // Set by hand on both probes. With one shared zone the sight is clear, which shows that the
    // later refusal comes from the zones and not from anything standing in the way.
    viewer->Probe.zone = here;
    target->Probe.zone = here;
    EXPECT_EQ(viewer->CanSee(target, 21, 1, 1, 0), 1) << "one zone";
    target->Probe.zone = there;
    EXPECT_EQ(viewer->CanSee(target, 21, 1, 1, 0), 0) << "another zone, no portal crossed";
    perception::SightTrace trace;
    // Points at a local variable, so it must go back to null before the test ends.
    perception::g_sightTrace = &trace;
    EXPECT_EQ(viewer->CanSee(target, 21, 1, 1, 0), 0);
    perception::g_sightTrace = nullptr;
    EXPECT_EQ(trace.failedStep, 6) << "the zones' step";
    EXPECT_EQ(trace.zoneReached, 0);
    viewer->Probe.zone = nullptr;
    target->Probe.zone = nullptr;
}

TEST_F(PerceptionTest, SightRangesByAlertnessAndVisibility)
{
    CHLOTestUnit* viewer = Unit("V", FVEC3{2000, 0, 0});
    CHLOTestUnit* target = Unit("T", FVEC3{2000, 0, 600}, 0);
    // With the horizon on, the alertness rules under test would not limit the range.
    viewer->SeesToHorizon = 0;
    viewer->Alertness = SLEEPING;
    EXPECT_FLOAT_EQ(viewer->GetBaseSightRange(), 0.0f);
    EXPECT_FLOAT_EQ(viewer->GetSightRange(target), 0.0f) << "asleep: no least range";
    viewer->Alertness = PASSIVE;
    // Takes the range the target can be seen from down to nothing, which leaves the least range of
    // 500 as the result.
    target->Visibility = 0.0f;
    EXPECT_FLOAT_EQ(viewer->GetSightRange(target), 500.0f) << "awake: at least 500 however dark";
    viewer->Alertness = 9;
    // Called for its side effect: the getter itself writes SLEEPING over an alertness it does not
    // know.
    viewer->GetBaseSightRange();
    EXPECT_EQ(viewer->Alertness, SLEEPING) << "an alertness out of range is reset";
}

// ---- Perception step ----

// A soldier that has seen no enemy for more than 2000 ms lowers his weapon at his perception step;
// one who saw an enemy more recently keeps it raised.
TEST_F(PerceptionTest, ASoldierLowersHisWeaponAfterTwoSecondsWithoutASighting)
{
    // Built outside the manager, so the test owns him and he is destroyed when it ends, before
    // TearDown.
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(1, 900, 100.0f));
    ASSERT_NE(soldier, nullptr);
    // Set by hand; nothing here aims the weapon, so a change of the flag can come only from the
    // perception step.
    soldier->GruntFlags2 |= GRUNTF2_AIMHELD;
    soldier->LastSawEnemyTime = GameMilliseconds();
    Step(2000);
    soldier->UpdatePerception();
    EXPECT_NE(soldier->GruntFlags2 & GRUNTF2_AIMHELD, 0u) << "exactly 2000 ms: still raised";
    Step(1);
    soldier->UpdatePerception();
    EXPECT_EQ(soldier->GruntFlags2 & GRUNTF2_AIMHELD, 0u) << "lowered";
}

TEST_F(PerceptionTest, WithoutAPrimaryTargetOneRecordAndTheRotatingPickTakesTurns)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    // The two enemies stand mirrored about the line of sight. Either may be picked first, so the
    // test keeps the first pick and compares the second with it instead of naming them.
    CHLOTestUnit* a = Unit("A", FVEC3{1900, 0, 400}, 0);
    CHLOTestUnit* b = Unit("B", FVEC3{2100, 0, 400}, 0);
    // One step both fills record 0 and makes that target the primary one. Since a primary target
    // is then held, the next step may fill the second record.
    guard->UpdatePerception();
    ASSERT_NE(guard->SeenTargets[0].target, nullptr);
    CHLO* const first = guard->SeenTargets[0].target;
    EXPECT_EQ(guard->PrimaryTarget, first);
    EXPECT_EQ(guard->SeenTargets[1].target, nullptr) << "one record without a primary target";
    guard->UpdatePerception();
    ASSERT_NE(guard->SeenTargets[1].target, nullptr) << "the other side uses two records with a target";
    EXPECT_NE(guard->SeenTargets[1].target, first) << "the rotating pick took the other enemy";
    EXPECT_TRUE((first == a && guard->SeenTargets[1].target == b) || (first == b && guard->SeenTargets[1].target == a));
    EXPECT_EQ(a->SpottedBy, guard);
}

// The steps come to 900 and then 1001 ms after the sighting. The wall is up during both, so the
// record surviving the first shows that it was not looked at again, and the primary target goes
// together with the record.
TEST_F(PerceptionTest, ARecordIsRecheckedOnlyAfterASecondAndDroppedBehindAWall)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* a = Unit("A", FVEC3{2000, 0, 600}, 0);
    guard->UpdatePerception();
    ASSERT_EQ(guard->SeenTargets[0].target, a);
    a->UnitStateFlags |= UNITF_NOTTARGETABLE;   // no re-adding by the scan
    CEnvInstance* wall = Wall(FVEC3{2000, 0, 300});
    Step(900);
    guard->UpdatePerception();
    EXPECT_EQ(guard->SeenTargets[0].target, a) << "900 ms: left alone";
    Step(101);
    guard->UpdatePerception();
    EXPECT_EQ(guard->SeenTargets[0].target, nullptr) << "1001 ms: re-checked and dropped";
    EXPECT_EQ(guard->PrimaryTarget, nullptr);
    wall->SetVisible(0, 0);
}

TEST_F(PerceptionTest, FortyVisibleEnemiesAreBoundedAndNoCorpseScanDuringAnAlarm)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    // Spread from x 1700 to 2285 at one depth, in front of the guard. Of the 40, 32 are kept as
    // candidates and 8 are counted as dropped.
    for (int i = 0; i < 40; ++i) Unit("E", FVEC3{1700.0f + 15.0f * i, 0, 800}, 0);
    guard->UpdatePerception();
    EXPECT_EQ(perception::g_perceptionStats.candidatesDropped, 8u);
    EXPECT_NE(guard->SeenTargets[0].target, nullptr);
    // A corpse killed by an enemy of the guard: scanned while calm, not during an alarm.
    CHLOTestUnit* watcher = Unit("W", FVEC3{4000, 0, 0});
    // On the watcher's own side and dead by an enemy's hand, which is what makes the corpse worth
    // a record.
    CHLOTestUnit* friendDead = Unit("F", FVEC3{4000, 0, 400}, 1);
    friendDead->Life = 0.0f;
    friendDead->LastAttacker = guard->SeenTargets[0].target;
    // The same watcher looks twice at the same corpse, and the alarm is the one thing changed
    // between the looks.
    monitor_.alarmOn = 1;
    watcher->UpdatePerception();
    EXPECT_EQ(watcher->FindSeenRecord(friendDead), nullptr);
    monitor_.alarmOn = 0;
    watcher->UpdatePerception();
    EXPECT_NE(watcher->FindSeenRecord(friendDead), nullptr);
}

// ---- Hits ----

TEST_F(PerceptionTest, HitsAsOneTable)
{
    // How the losses come about from a hit of 10: the spine doubles it to 20; the head gives 40,
    // halved to 20 for the player's side; armour of 100 leaves 3, which is 15 percent of a doubled
    // hit; the knife's class keeps it at 10 even on the head.
    struct Case {
        const char* what;
        uint8_t victimSide, shooterSide;
        int32_t joint, weaponClass;
        uint16_t bodyArmour;
        bool soldierShooter;
        float damage;       // expected life lost
        int stunEvent;
        int alarm;
    };
    // Victims face +z (yaw 0), life 100, hit by 10 from the front.
    for (const Case c : {Case{"same side nothing", 1, 1, 17, 0, 0, false, 0.0f, 0, 0},
                         Case{"enemy spine shot 2.0", 1, 0, 17, 0, 0, false, 20.0f, 0, 1},
                         Case{"player-side head shot 4.0 x 0.5", 0, 1, 21, 0, 0, false, 20.0f, 0, 0},
                         Case{"armour floor 15 percent", 1, 0, 15, 0, 100, false, 3.0f, 0, 1},
                         Case{"a knife ignores the zone", 1, 0, 21, 9, 0, false, 10.0f, 0, 1},
                         Case{"a fist blow on an enemy stuns with no damage", 1, 0, 17, 14, 0, true, 0.0f, 1, 1}}) {
        SCOPED_TRACE(c.what);
        g_events.clear();
        // The alarm stays on once raised, so each case needs a fresh monitor.
        monitor_ = CDetectionMonitor{};
        CHLOTestUnit* victim = Unit("V", FVEC3{2000, 0, 0}, c.victimSide);
        CHLOTestUnit* shooterUnit = Unit("S", FVEC3{2000, 0, 500}, c.shooterSide);
        std::unique_ptr<CHLOGrunt> soldier(c.soldierShooter ? CHLOGrunt::MakeBare(c.shooterSide, 900, 100.0f) : nullptr);
        // A bare soldier has no place in the world until given one; this puts him where the
        // shooting unit stands.
        if (soldier != nullptr) soldier->LastPosition = FVEC3{2000, 0, 500};
        CHLOUnit* shooter = soldier != nullptr ? static_cast<CHLOUnit*>(soldier.get()) : shooterUnit;
        victim->Life = victim->MaxLife = 100.0f;
        victim->Alertness = PASSIVE;
        victim->BodyArmour = c.bodyArmour;
        // A yaw of 180 is the way the shot travels, towards -z, so it meets a victim facing +z
        // from the front.
        CHLOUnit::OnHit(10, victim, 180.0f, c.joint, c.weaponClass, shooter, nullptr, 0);
        EXPECT_NEAR(100.0f - victim->Life, c.damage, 0.01f);
        const std::vector<int32_t> stunned{victim->ID, shooter->ID, 0};
        // The code alone proves nothing, because a unit that is merely hurt also sends event 76.
        // The words must be the victim, the shooter and 0.
        const bool told = EventsOf(76).size() == 1 && EventsOf(76)[0].words == stunned;
        EXPECT_EQ(told, c.stunEvent == 1);
        EXPECT_EQ(monitor_.alarmOn, c.alarm);
        manager_->PurgeHLOs();
    }
}

// The flinch a soldier shot down asks for, by the group of the weapon's class: a shotgun 8, rapid
// fire of a machine gun or sub-machine gun (its previous hit less than 500 ms before) 12, anything
// else 4; a hit he survives asks none. Shot from the front: the group's first event.
TEST_F(PerceptionTest, ASoldierShotDownFlinchesByTheWeaponsGroup)
{
    struct Case {
        const char* what;
        int32_t weaponClass;
        // Becomes the clock step between the two hits, so 499 falls inside the 500 ms window and
        // 500 just outside it.
        int32_t previousHitBefore;  // ms before the last hit, -1 for none
        uint16_t lastAmount;
        int32_t rule;  // -1 for none
        bool onLadder = false;
    };
    const Case cases[] = {
        {"a pistol: group 4", 3, -1, 100, 7},
        {"a shotgun on a ladder: he falls off it (rule 58), group 4", 10, -1, 100, 7, true},
        {"a shotgun: group 8", 10, -1, 100, 15},
        {"a machine gun within 500 ms: group 12", 4, 499, 100, 19},
        {"a sub-machine gun within 500 ms: group 12", 1, 100, 100, 19},
        {"a machine gun exactly 500 ms on: group 4", 4, 500, 100, 7},
        {"a machine gun's single hit: group 4", 4, -1, 100, 7},
        {"a shotgun hit he survives: none", 10, -1, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHLOTestUnit* shooter = Unit("S", FVEC3{2000, 0, 500}, 0);
        ASSERT_NE(shooter, nullptr);
        // New in each case, so the time of his last hit cannot carry over from the case before and
        // make a single shot look like rapid fire.
        RecordingSoldier victim(1, 902);
        victim.LastPosition = FVEC3{2000, 0, 0};
        if (c.previousHitBefore >= 0) {
            CHLOUnit::OnHit(5, &victim, 180.0f, 17, c.weaponClass, shooter, nullptr, 0);
            // The first hit is there to stamp the time; if it killed him, the second would strike
            // a dead man and ask for no flinch.
            ASSERT_GT(victim.Life, 0.0f);
            Step(static_cast<uint32_t>(c.previousHitBefore));
        }
        // Drops whatever the first hit asked for, so that the list holds the requests of the last
        // hit alone.
        victim.rules.clear();
        if (c.onLadder) victim.MovementState = 57;
        CHLOUnit::OnHit(c.lastAmount, &victim, 180.0f, 17, c.weaponClass, shooter, nullptr, 0);
        EXPECT_EQ(victim.Life <= 0.0f, c.rule != -1);
        EXPECT_EQ(!victim.rules.empty() && victim.rules.front() == 58, c.onLadder) << "off the ladder before the fall";
        // Events 7 to 22 are the flinch table's; a survivor may still ask for others (his wound).
        std::vector<int32_t> flinches;
        for (const int32_t rule : victim.rules)
            if (rule >= 7 && rule <= 22) flinches.push_back(rule);
        EXPECT_EQ(flinches, c.rule == -1 ? std::vector<int32_t>{} : std::vector<int32_t>{c.rule})
            << "all asked: " << ::testing::PrintToString(victim.rules);
        if (c.onLadder) {
            // The throw is checked for a standing man only. Leaving the pass here skips the purge
            // at its end, so it is done now.
            manager_->PurgeHLOs();
            continue;
        }
        // Shot down standing, he is thrown along the shot (yaw 180: toward -z), 10 to 30 degrees up.
        if (c.rule != -1) {
            ASSERT_EQ(MovementStateRow(victim.MovementState).Posture, POSTURE_UPRIGHT);
            const FVEC3 v = victim.Probe.velocity;
            // The speed is 500 whatever the upward angle, so the vertical part lies between about
            // 87 (10 degrees) and 250 (30 degrees).
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 500.0f, 0.5f);
            EXPECT_LT(v.z, 0.0f);
            EXPECT_GE(v.y, 500.0f * std::sin(10.0f * kDegreesToRadians) - 0.5f);
            EXPECT_LE(v.y, 500.0f * std::sin(30.0f * kDegreesToRadians) + 0.5f);
            EXPECT_EQ(victim.ThrowTime, GameMilliseconds());
        }
        manager_->PurgeHLOs();
    }
}

// A weapon whose record marks it as stunning (column 9, with the stun's seconds in column 19) stuns
// an enemy for that long and does no damage, the level hearing event 76; the same weapon unmarked
// hurts him.
TEST_F(PerceptionTest, AStunningWeaponStunsAnEnemyForItsSecondsWithoutDamage)
{
    for (const bool stuns : {true, false}) {
        SCOPED_TRACE(stuns ? "marked" : "unmarked");
        g_events.clear();
        WeaponStat baton;
        baton.type = STAT_WEAPON;
        baton.weaponClass = 0;
        baton.column9 = stuns ? 1 : 0;
        // Given in the unmarked run too, so column9 alone decides. The value comes out as 4000 ms
        // on StunUntil.
        baton.column19 = 4000.0f;
        CHLOWeapon* weapon = CHLOWeapon::MakeBareWeapon(&baton, 950);
        std::unique_ptr<CHLOGrunt> shooter(CHLOGrunt::MakeBare(0, 900, 100.0f));
        shooter->LastPosition = FVEC3{2000, 0, 500};
        shooter->CurrentItem = weapon;
        RecordingSoldier victim(1, 902);
        victim.LastPosition = FVEC3{2000, 0, 0};
        CHLOUnit::OnHit(30, &victim, 180.0f, 17, 0, shooter.get(), nullptr, 0);
        EXPECT_EQ(victim.Life < 100.0f, !stuns);
        EXPECT_EQ(victim.StunUntil, stuns ? GameMilliseconds() + 4000u : 0u);
        // One event in both runs, so the count cannot tell them apart; the stun shows in
        // StunUntil, the untouched life and the request for rule 200.
        EXPECT_EQ(EventsOf(76).size(), 1u) << "the stun's event, or the hurt unit's";
        EXPECT_EQ(std::find(victim.rules.begin(), victim.rules.end(), 200) != victim.rules.end(), stuns);
        // The shooter outlives the weapon by a few lines, so he must let go of it before it is
        // deleted.
        shooter->CurrentItem = nullptr;
        delete weapon;
    }
}

TEST_F(PerceptionTest, QuadrantsByTheSideTheShotCameFromAndADeadVictimOnlyBleeds)
{
    // A soldier-free victim turns on fire only; the quadrant shows in the turn it is given.
    for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
        SCOPED_TRACE(yaw);
        CHLOTestUnit* victim = Unit("V", FVEC3{2000, 0, 0}, 1);
        CHLOTestUnit* shooter = Unit("S", FVEC3{2000, 0, 500}, 0);
        victim->Life = victim->MaxLife = 100.0f;
        victim->Flags2 |= HLOF2_DAMAGEABLE;
        // Dead before the hit arrives. From all four directions the life must stay at 0, while the
        // time of the hit is still stamped.
        victim->Life = 0.0f;
        CHLOUnit::OnHit(10, victim, yaw, 17, 0, shooter, nullptr, 0);
        EXPECT_FLOAT_EQ(victim->Life, 0.0f) << "dead: no more damage";
        EXPECT_EQ(victim->LastHitTime, GameMilliseconds());
        manager_->PurgeHLOs();
    }
    EXPECT_FLOAT_EQ(CHLOUnit::GetHitZoneFactor(13), 4.0f);
    EXPECT_FLOAT_EQ(CHLOUnit::GetHitZoneFactor(16), 2.0f);
    // Such a joint neither raises nor lowers the damage.
    EXPECT_FLOAT_EQ(CHLOUnit::GetHitZoneFactor(99), 1.0f) << "a joint outside the table";
}

// Two separate reasons for keeping quiet, one in each pass: the victim already holds a primary
// target, or the switch is on. In both the hit comes from an enemy, and the monitor is new, so an
// alarm could come from this hit alone.
TEST_F(PerceptionTest, ABusyGuardRaisesNoNewAlarmAndTheGlobalSwitchHoldsEveryOne)
{
    for (int c = 0; c < 2; ++c) {
        monitor_ = CDetectionMonitor{};
        CHLOTestUnit* victim = Unit("V", FVEC3{2000, 0, 0}, 1);
        CHLOTestUnit* shooter = Unit("S", FVEC3{2000, 0, 500}, 0);
        victim->Life = victim->MaxLife = 100.0f;
        victim->Flags2 |= HLOF2_DAMAGEABLE;
        // Set directly, so the guard is busy without having gone through a sighting.
        if (c == 0) victim->PrimaryTarget = shooter;
        IgnoreDistractionsSwitch = c == 1 ? 1 : 0;
        CHLOUnit::OnHit(10, victim, 180.0f, 17, 0, shooter, nullptr, 0);
        EXPECT_EQ(monitor_.alarmOn, 0) << c;
        manager_->PurgeHLOs();
    }
}

TEST_F(PerceptionTest, ThePlayersSoldierIsFlaggedForShootingCiviliansButNotTheCivilianNazi)
{
    struct Case {
        const char* row;
        uint16_t amount;
        // The two flags exclude each other: a civilian who survives the hit of 10 counts as shot,
        // and one killed by the 500 counts as killed and not as shot as well.
        int shot, killed;
    };
    for (const Case c : {Case{"Civilian Bystander", 10, 1, 0}, Case{"Civilian Bystander", 500, 0, 1},
                         Case{"civilian nazi", 500, 0, 0}, Case{"Guard", 500, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.amount);
        CHLOTestUnit* victim = Unit("V", FVEC3{2000, 0, 0}, 1);
        ASSERT_NE(victim->Brain, nullptr);
        // The row's name decides who counts as a civilian. "civilian nazi" has the word in it and
        // still gets neither flag.
        victim->Brain->SetType(getUnitAITypeFromName(c.row));
        victim->Life = victim->MaxLife = 100.0f;
        // New for each case, because the flags stay on the soldier who fired.
        std::unique_ptr<CHLOGrunt> shooter(CHLOGrunt::MakeBare(0, 900, 100.0f));
        CHLOUnit::OnHit(c.amount, victim, 180.0f, 17, 0, shooter.get(), nullptr, 0);
        EXPECT_EQ(shooter->ShotCivilian, c.shot);
        EXPECT_EQ(shooter->KilledCivilian, c.killed);
        manager_->PurgeHLOs();
    }
}

// The held soldier is kept until the anti-tank weapon is there, when the vehicle takes his place.
// Without the weapon the choice by bearing leaves a vehicle for a soldier, even though the vehicle
// is then the primary target.
TEST_F(PerceptionTest, AnAntiTankHolderTakesTheVehicleAndDropsASoldierTarget)
{
    CHLOTestUnit* guard = Unit("G", FVEC3{2000, 0, 0});
    CHLOTestUnit* soldier = Unit("S", FVEC3{2000, 0, 400}, 0);
    CHLOTestUnit* vehicle = Unit("V", FVEC3{2600, 0, 400}, 0);
    vehicle->Type = HLOT_VEHICLE;   // only the type is read
    guard->AddSeenTarget(soldier, 0);
    guard->AddSeenTarget(vehicle, 0);
    guard->SetPrimaryTarget(soldier);
    EXPECT_EQ(guard->ChoosePrimaryTarget(), soldier) << "kept without the anti-tank weapon";
    guard->AntiTankArmed = 1;
    EXPECT_EQ(guard->ChoosePrimaryTarget(), vehicle);
    guard->AntiTankArmed = 0;
    guard->SetPrimaryTarget(vehicle);
    EXPECT_EQ(guard->ChooseTargetByBearing(), soldier) << "a soldier before a vehicle without the weapon";
    // Put back before the purge, so that the unit is destroyed under the type it was created with.
    vehicle->Type = HLOT_SOLDIER;
}

}  // namespace perceptiontest
