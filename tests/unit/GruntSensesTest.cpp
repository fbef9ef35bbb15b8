// The soldier's look, face and speech, experience and stamina, target joints, conspicuousness,
// perception reactions and developer text, on bare soldiers with the game clock in the test's hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/anim/TmTrackPlayer.h"
#include "media/movie/ActorConv.h"
#include "media/movie/SpeechQueue.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "shell/LevelStart.h"

namespace gruntsensestest {

// One call to the level's event function. The words are those the soldier sent, copied before
// Record writes its answer over them.
struct Event {
    int code;
    std::vector<int32_t> words;
};
// File scope, because Record is installed as a plain function pointer and has no fixture to reach.
// SetUp empties it, so each test starts with no events.
std::vector<Event> g_events;
// The level's answer word to event 59 (the rule word the arrest takes), and whether it vetoes.
int32_t g_arrestRule = 124;
// Nonzero makes Record put 0 in the third word of events 59 and 36, which is how a level refuses
// them. SetUp puts it back to 0.
int32_t g_veto = 0;

// Plays the level's part behind LevelFuncs::LevelOnEvent. It logs the call and answers by writing
// into the caller's own block. The return value is 1 with or without a veto, so a refusal is seen
// only in the block.
int Record(int code, int* block)
{
    Event e{code, {}};
    // Events 59 and 36 carry three words and other codes are read as two, so a block must hold at
    // least that many. A null block is logged with no words.
    const int words = code == 59 || code == 36 ? 3 : 2;
    for (int i = 0; i < words && block != nullptr; ++i) e.words.push_back(block[i]);
    if (code == 59) {
        block[1] = g_arrestRule;
        if (g_veto) block[2] = 0;
    }
    if (code == 36 && g_veto) block[2] = 0;
    g_events.push_back(e);
    return 1;
}

// Gives each test one bare soldier on side-neutral globals: clock, local side, interface mode,
// level table and experience table are saved in SetUp and put back in TearDown. A test that
// changes some other global has to restore it itself, as the arrest test does with g_arrestSwitch.
class GruntSensesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        // The clock is installed and moved on before the soldier is made, so the soldier is built
        // under the test's clock and not the saved one.
        g_pGameClock = clock_.get();
        Step(20);
        savedSide_ = g_localSide;
        savedMode_ = g_interfaceMode;
        g_localSide = 0;
        table_ = LevelFuncs{};
        // The only entry set in an otherwise value-initialised table.
        table_.LevelOnEvent = &Record;
        savedTable_ = g_pLevelTable;
        g_pLevelTable = &table_;
        g_events.clear();
        g_veto = 0;
        g_arrestRule = 124;
        // The experience test overwrites the whole table and later zeroes it, so the rows are
        // copied here and written back in TearDown.
        std::memcpy(savedTable, g_experienceTable, sizeof savedTable);
        // The 60 given here is the number that comes back as the first word of event 59 in the
        // arrest test.
        soldier_.reset(CHLOGrunt::MakeBare(1, 60, 100.0f));
    }
    void TearDown() override
    {
        // Control leaves a raw pointer to the soldier in the player slot, so the slots are cleared
        // before the soldier is destroyed. The soldier goes while the test's clock and level table
        // are still installed, and the globals are restored after that.
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        soldier_.reset();
        std::memcpy(g_experienceTable, savedTable, sizeof savedTable);
        g_pLevelTable = savedTable_;
        g_localSide = savedSide_;
        g_interfaceMode = savedMode_;
        g_pGameClock = savedClock_;
    }
    void Step(uint32_t ms) { clock_->AdvanceMs(ms); }
    // Long spans in frames of 100 ms (the clock takes no single long frame).
    void Run(uint32_t ms)
    {
        // Whole frames only, so a span is rounded up: Run(250) steps at 0, 100 and 200 and
        // advances 300 ms.
        for (uint32_t t = 0; t < ms; t += 100) Step(100);
    }
    // Makes local player 0 the one who controls this soldier. It needs both the unit pointer and
    // play mode, and TearDown undoes both.
    void Control(CHLOGrunt& s)
    {
        g_localPlayers[0].controlledUnit = &s;
        g_interfaceMode = IM_PLAY;
    }

    // Declared before clock_, which is given its address, so it is destroyed after the clock.
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    uint8_t savedSide_ = 255;
    int32_t savedMode_ = 0;
    LevelFuncs table_;
    LevelFuncs* savedTable_ = nullptr;
    // The copy of the experience rows. It differs only by the underscore from savedTable_, which
    // holds the level table pointer.
    float savedTable[kExperienceLevelCount][kExperienceValues];
    std::unique_ptr<CHLOGrunt> soldier_;
};

// ---- Look ----

TEST_F(GruntSensesTest, TheTorsoIsLimitedTo40AndTurnsAtTheRateOfWhoControlsIt)
{
    CHLOGrunt& s = *soldier_;
    s.SetDesiredTorsoRotation(FVEC3{0, 55, 0});
    EXPECT_EQ(s.DesiredTorsoRotation.y, 40.0f);
    // Each axis is limited by itself: -90 becomes -40 and 70 becomes 40.
    s.SetTorsoRotation(FVEC3{0, -90, 70});
    EXPECT_EQ(s.TorsoRotation.x, 0.0f);
    EXPECT_EQ(s.TorsoRotation.y, -40.0f);
    EXPECT_EQ(s.TorsoRotation.z, 40.0f);
    float fraction = 0.0f;
    // The yaw stands at -40, right on its limit, so the fraction is 1 whatever the sign.
    EXPECT_EQ(s.IsTorsoNearLimit(&fraction), 1);
    EXPECT_FLOAT_EQ(fraction, 1.0f);

    // The step of one 100 ms frame toward a yaw 30 (or 4) degrees away.
    Step(100);
    const float dt = GameFrameTime();
    // With a frame time of 0 the rate cases would all expect a step of 0 and pass without any
    // turning.
    ASSERT_GT(dt, 0.0f);
    std::unique_ptr<CHLOGrunt> target(CHLOGrunt::MakeBare(1, 61, 100.0f));
    // With a frame of 0.1 s the plain rates give 20, 10, 4 and 0.1 degrees, all short of the 30
    // asked, so no step is cut off at the target. The eased cases scale the rate by distance / 16:
    // at 4 degrees that is a quarter, so 40/s gives 1 degree and 100/s gives 2.5.
    struct Case {
        const char* what;
        bool local, freeLook, hasTarget, moving, otherSide;
        float distance, step;
    } cases[] = {
        {"player, free look: snaps", true, true, false, false, false, 30.0f, 30.0f},
        {"player still, target: 200/s", true, false, true, false, false, 30.0f, 200.0f * dt},
        {"player still, no target: 100/s", true, false, false, false, false, 30.0f, 100.0f * dt},
        {"player moving: 40/s", true, false, false, true, false, 30.0f, 40.0f * dt},
        {"player moving, near: eased", true, false, false, true, false, 4.0f, 4.0f * 0.0625f * 40.0f * dt},
        {"other side: 100/s", false, false, false, false, true, 30.0f, 100.0f * dt},
        {"other side, near: eased", false, false, false, false, true, 4.0f, 4.0f * 0.0625f * 100.0f * dt},
        {"own side AI: 1/s", false, false, false, false, false, 30.0f, 1.0f * dt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the controlled unit of the case before. The interface mode stays at play once a
        // local case has run, so the later cases differ from it by the player slot and the
        // soldier's side.
        g_localPlayers[0] = CLocalPlayer{};
        if (c.local) Control(s);
        g_localPlayers[0].freeLook = c.freeLook ? 1 : 0;
        // A negative value is used, so moving is not tied to a positive forward input.
        g_localPlayers[0].forward = c.moving ? -1.0f : 0.0f;
        s.PrimaryTarget = c.hasTarget ? target.get() : nullptr;
        s.Player = c.otherSide ? 1 : 0;
        // Both rotations are written straight to the fields, so each case starts from zero and
        // measures one update alone.
        s.TorsoRotation = FVEC3{};
        s.DesiredTorsoRotation = FVEC3{0, c.distance, 0};
        s.UpdateLookRotations();
        EXPECT_NEAR(s.TorsoRotation.y, c.step, 1e-4f);
    }
    // The target is destroyed at the end of the test body but the soldier only in TearDown, so the
    // pointer must not stay behind.
    s.PrimaryTarget = nullptr;
}

TEST_F(GruntSensesTest, TheHeadTurnsAtAQuarterRateTenSecondsAfterTheLastSighting)
{
    CHLOGrunt& s = *soldier_;
    // Takes the clock past ten seconds, so that a last sighting at time 0 counts as long ago.
    Run(12000);
    // Makes the last frame a short one. At 250 degrees a second, 0.02 s gives 5 degrees, or 1.25
    // at the quarter rate. A 100 ms frame would give 25 and run past the 20 degrees asked.
    Step(20);
    const float dt = GameFrameTime();
    for (const bool sawRecently : {true, false}) {
        s.LastSawEnemyTime = sawRecently ? GameMilliseconds() - 500 : 0;
        s.HeadRotation = FVEC3{};
        s.DesiredHeadRotation = FVEC3{0, 20, 5};
        s.UpdateLookRotations();
        EXPECT_NEAR(s.HeadRotation.y, 250.0f * dt * (sawRecently ? 1.0f : 0.25f), 1e-4f);
        EXPECT_EQ(s.HeadRotation.z, 0.0f) << "the head never rolls";
    }
}

// ---- Face ----

class FaceFixture : public GruntSensesTest {
protected:
    void SetUp() override
    {
        GruntSensesTest::SetUp();
        // Three is the fewest that gives index 2, the sleeping face. They are appended at the
        // tail, so the list keeps the order in which they were made.
        for (int i = 0; i < 3; ++i) {
            auto* anim = new CTmKeyAnim;
            (keyAnims_.tail ? keyAnims_.tail->next : keyAnims_.head) = anim;
            keyAnims_.tail = anim;
        }
        saved_ = g_pTmKeyAnimManager;
        g_pTmKeyAnimManager = &keyAnims_;
    }
    void TearDown() override
    {
        g_pTmKeyAnimManager = saved_;
        // The base TearDown must destroy the soldier here. keyAnims_ belongs to the derived class
        // and goes before the base members, and the soldier may still point at one of its
        // animations.
        GruntSensesTest::TearDown();
    }
    CTmKeyAnimManager keyAnims_;
    CTmKeyAnimManager* saved_ = nullptr;
};

TEST_F(FaceFixture, FacesPlayOnlyOnFacePlayersAndTheSleepingFaceStaysUntilWaking)
{
    CHLOGrunt& s = *soldier_;
    // A model without face tracks: nothing changes.
    CTmKeyAnim* idle = keyAnims_.GetAnim(0);
    // Taken before the call to show that a soldier without face players keeps his flags too, not
    // just an empty FaceAnim.
    const uint32_t flags = s.GruntFlags2;
    s.PlayFaceAnim(idle);
    EXPECT_EQ(s.FaceAnim, nullptr);
    EXPECT_EQ(s.GruntFlags2, flags);

    // With face players, an animation of six tracks binds the first four.
    s.AddFaceTracks();
    CTmKeyAnim six;
    std::vector<std::unique_ptr<CTmKeyTrack>> tracks;
    for (int i = 0; i < 6; ++i) {
        // The vector owns the tracks and the next pointers chain them in the same order, so
        // tracks[i] is also the i-th track of the animation.
        tracks.push_back(std::make_unique<CTmKeyTrack>());
        tracks.back()->nameHash = 100 + i;
        if (i > 0) tracks[i - 1]->next = tracks.back().get();
    }
    six.firstTrack = tracks.front().get();
    six.trackCount = 6;
    s.PlayFaceAnim(&six);
    EXPECT_EQ(s.FaceAnim, &six);
    ASSERT_EQ(s.FaceTrackCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.FaceTracks[i]->track, tracks[i].get()) << i;
    EXPECT_NE(s.GruntFlags2 & GRUNTF2_FACEPLAYING, 0u);
    // A null animation stops the face and clears both face flags.
    s.PlayFaceAnim(nullptr);
    EXPECT_EQ(s.GruntFlags2 & (GRUNTF2_FACEPLAYING | GRUNTF2_FACEACTIVE), 0u);
    six.firstTrack = nullptr;  // the tracks are the test's

    // Asleep: the sleeping face (key animation 2) plays and stays.
    s.Alertness = SLEEPING;
    // The state is set by hand and not through SetAlertness, so the face that starts is the work
    // of UpdateFaceForState alone.
    s.Action = FOLLOW_WAYPOINTS;
    s.UpdateFaceForState();
    EXPECT_EQ(s.FaceAnim, keyAnims_.GetAnim(2));
    // The second update must leave the sleeping face in place and not pick another.
    s.UpdateFaceForState();
    EXPECT_EQ(s.FaceAnim, keyAnims_.GetAnim(2));
    // Waking starts key animation 0.
    s.SetAlertness(ALERT, 1);
    // SetAlertness starts this face itself. No UpdateFaceForState call comes between.
    EXPECT_EQ(s.FaceAnim, idle);
}

// ---- Speech ----

TEST_F(GruntSensesTest, SpeechSequencesPlayTheirLinesInTimeAndEndWhenNothingIsLeft)
{
    CHLOGrunt& s = *soldier_;
    // Leaves room to set SpeechStart 5000 ms back without going below time 0.
    Run(10000);
    CActorConv past;
    // The third and fourth values act as start and length in ms from SpeechStart. These windows
    // are 0 to 100 and 200 to 300.
    past.lines = {{5, 0, 0, 100, -1}, {6, 0, 200, 100, -1}};
    past.lineCount = 2;
    ASSERT_EQ(s.StartSpeechSequence(&past), 1);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(&s), 1);
    CActorConv other;
    EXPECT_EQ(s.StartSpeechSequence(&other), 0) << "a second start while one plays";
    EXPECT_EQ(s.SpeechSequence, &past);
    // Started in the past: every window has passed.
    s.SpeechStart = GameMilliseconds() - 5000;
    s.UpdateSpeechSequence();
    EXPECT_EQ(s.SpeechSequence, nullptr);
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(&s), 0);
    // Lines whose window has passed are skipped, not played late.
    EXPECT_EQ(s.SpeechLinesPlayed, 0);

    // Two lines in turn; a list that claims more lines than it holds reads only those it holds.
    CActorConv lines;
    lines.lines = {{5, 0, 0, 500, -1}, {6, 0, 1000, 500, -1}};
    lines.lineCount = 7;
    ASSERT_EQ(CHLOGrunt::StartConversation(&s, &lines), 1);
    // 10 ms in, inside the first window of 0 to 500. The Run(1000) below leads to 1010, inside the
    // second window of 1000 to 1500, and the next one to 2010, past both.
    Step(10);
    s.UpdateSpeechSequence();
    EXPECT_EQ(s.SpeechLinesPlayed, 1);
    EXPECT_EQ(s.SpeechEntry, 0);
    Run(1000);
    s.UpdateSpeechSequence();
    EXPECT_EQ(s.SpeechLinesPlayed, 2);
    EXPECT_EQ(s.SpeechEntry, 1);
    Run(1000);
    // Two updates are allowed for the end here. The list that had wholly passed ended in one.
    s.UpdateSpeechSequence();
    s.UpdateSpeechSequence();
    EXPECT_EQ(CHLOGrunt::GetTalkingFlags(&s), 0);
    // The conversation code stops a soldier's talk: its list is dropped.
    ASSERT_EQ(s.StartSpeechSequence(&lines), 1);
    CHLOGrunt::SetTalkingFlags(&s, 0);
    EXPECT_EQ(s.SpeechSequence, nullptr);
}

// ---- Experience, skills, stamina, healing ----

TEST_F(GruntSensesTest, ExperienceRowsTheLockPickBonusAndTheLimits)
{
    CHLOGrunt& s = *soldier_;
    // Every value of a row is its index plus 1, so the factor a case gets tells which row was
    // read: 4 means row 3.
    for (int row = 0; row < kExperienceLevelCount; ++row)
        for (int kind = 1; kind < kExperienceValues; ++kind) g_experienceTable[row][kind] = static_cast<float>(row + 1);
    InventoryStat pick;
    pick.type = STAT_LOCKPICK;
    HLODefLease def;
    CHLOInventory item(*def, &pick);
    // With the skill and a lock pick in hand, the row read is level + skill level + 1. Level 3
    // with skill 2 reads row 6 and gives 7. Levels stop at 9 and the skill at 4, so the highest
    // row reached is 9 + 4 + 1 = 14.
    struct Case {
        int32_t level, lockLevel;
        bool skill, held;
        int kind;
        float factor;
    } cases[] = {
        {3, 2, true, false, 5, 4.0f},    // row 3
        {3, 2, true, true, 5, 7.0f},     // row 3 + 2 + 1
        {3, 2, true, true, 2, 4.0f},     // kinds 1 to 3 keep the own row
        {3, 2, false, true, 5, 4.0f},    // no skill, no bonus
        {9, 4, true, true, 5, 15.0f},    // 9 + 5 = 14, the last row
        {9, 9, true, true, 5, 15.0f},    // a skill level above 4 counts as 4
        {3, 2, true, true, 17, 1.0f},    // not a kind: unchanged
    };
    for (const Case& c : cases) {
        s.ExperienceLevel = c.level;
        // Lock picking keeps its level in slot 0 of SkillLevels. Repair, used further down, keeps
        // its own in slot 2.
        s.Skills = c.skill ? static_cast<uint32_t>(SKILL_LOCKPICK) : 0u;
        s.SkillLevels[0] = static_cast<uint8_t>(c.lockLevel);
        s.CurrentItem = c.held ? &item : nullptr;
        EXPECT_FLOAT_EQ(s.ApplyExperienceModifier(c.kind, 1.0f), c.factor) << c.level << " kind " << c.kind;
    }
    // The item is local to this test and the soldier outlives it.
    s.CurrentItem = nullptr;
    // A level the table gives no row for scales nothing.
    std::memset(g_experienceTable, 0, sizeof g_experienceTable);
    s.ExperienceLevel = 2;
    EXPECT_FLOAT_EQ(s.ApplyExperienceModifier(5, 12.5f), 12.5f);

    s.ExperienceLevel = 9;
    s.PendingExperience = 0;
    s.AddExperience(50);
    EXPECT_EQ(s.PendingExperience, 0) << "the top level gains no positive points";
    // Only gains are blocked at the top level. A loss still goes through.
    s.AddExperience(-20);
    EXPECT_EQ(s.PendingExperience, -20);
    // Levels are held to the range 0 to 9.
    for (auto [asked, got] : {std::pair{12, 9}, {-3, 0}, {5, 5}}) {
        s.SetExperienceLevel(asked);
        EXPECT_EQ(s.ExperienceLevel, got) << asked;
    }
    s.Skills = SKILL_REPAIR;
    // Starts one below the cap, so the first raise reaches 4 and the second is refused.
    s.SkillLevels[2] = 3;
    EXPECT_EQ(s.RaiseSkillLevel(SKILL_PICKPOCKET), 0) << "a skill the soldier lacks";
    EXPECT_EQ(s.RaiseSkillLevel(SKILL_REPAIR), 1);
    EXPECT_EQ(s.RaiseSkillLevel(SKILL_REPAIR), 0) << "at level 4";
    // 3 has two bits set, so it names no single skill and no slot can be chosen for it.
    EXPECT_EQ(s.RaiseSkillLevel(3), 0) << "not one skill bit";
    EXPECT_EQ(s.GetSkillLevel(SKILL_REPAIR), 4);
}

TEST_F(GruntSensesTest, StaminaIsThePlayersAndHealingGives15LifeASecond)
{
    CHLOGrunt& s = *soldier_;
    s.MaxStamina = 1000.0f;
    s.Stamina = 300.0f;
    s.UseStamina(100.0f);
    EXPECT_EQ(s.Stamina, 300.0f) << "no local player controls it";
    Control(s);
    // Asking 500 of the 300 left stops at 0 and does not go negative. Reaching 0 sets the
    // out-of-breath flag.
    s.UseStamina(500.0f);
    EXPECT_EQ(s.Stamina, 0.0f);
    EXPECT_NE(s.GruntFlags & GRUNTF_OUTOFBREATH, 0u);
    // 400 of 1000 is still under half, so the flag holds. The 200 added next makes 600 and clears
    // it.
    s.AddStamina(400.0f);
    EXPECT_NE(s.GruntFlags & GRUNTF_OUTOFBREATH, 0u) << "not yet above half";
    s.AddStamina(200.0f);
    EXPECT_EQ(s.GruntFlags & GRUNTF_OUTOFBREATH, 0u);
    s.AddStamina(5000.0f);
    EXPECT_EQ(s.Stamina, 1000.0f);

    BaseHumanStat base;
    base.maxLife = 100;
    HumanStat human;
    human.type = STAT_HUMAN;
    human.baseStat = &base;
    s.Stat = &human;
    // Life 40 and a pool of 100 together exceed the maximum of 100, so more healing is refused
    // although life is low.
    s.Life = 40.0f;
    s.HealPool = 100.0f;
    // Healing is counted from this time, so it is set to now to keep earlier game time out of the
    // sum.
    s.HealTime = GameMilliseconds();
    EXPECT_EQ(s.CanTakeMoreHealing(), 0) << "the pool already fills it";
    const uint32_t start = GameMilliseconds();
    for (int i = 0; i < 5; ++i) Step(200);
    // The elapsed time is read back from the clock, not assumed to be 1000 ms. At 0.015 life a
    // millisecond a full second gives 15: life goes from 40 to 55 and the pool from 100 to 85.
    const float healed = static_cast<float>(GameMilliseconds() - start) * 0.015f;
    s.UpdateHealing();
    EXPECT_FLOAT_EQ(s.Life, 40.0f + healed);
    EXPECT_FLOAT_EQ(s.HealPool, 100.0f - healed);
    EXPECT_NEAR(healed, 15.0f, 0.5f) << "15 life a second";
    s.HealPool = 0.0f;
    EXPECT_EQ(s.CanTakeMoreHealing(), 1);
    s.Life = 100.0f;
    EXPECT_EQ(s.CanTakeMoreHealing(), 0) << "full life";
    // The stat objects live on this test's stack, so the soldier must let go of them before
    // TearDown.
    s.Stat = nullptr;
}

// ---- Joints, conspicuousness, reactions ----

TEST_F(GruntSensesTest, TheJointScanWrapsAndTheDefaultJointSurvivesAReset)
{
    CHLOGrunt& s = *soldier_;
    EXPECT_EQ(s.GetTargetSeenFraction(), 0.0f) << "no primary target";
    s.ScanTargetJoints();
    EXPECT_EQ(*s.VisibleJoints, 0u) << "no target: nothing scanned";
    std::unique_ptr<CHLOGrunt> target(CHLOGrunt::MakeBare(0, 61, 100.0f));
    s.PrimaryTarget = target.get();
    // The scan moves on before it tests. From 21 it wraps to joint 1, and bit 1 is set beforehand
    // so that the failed test is seen to clear it.
    s.SearchJoint = 21;
    *s.VisibleJoints = 1u << 1;
    s.ScanTargetJoints();
    EXPECT_EQ(s.SearchJoint, 1) << "21 wraps to 1";
    EXPECT_EQ(*s.VisibleJoints & (1u << 1), 0u) << "joint 1 tested again: no world, no ray, not seen";
    *s.VisibleJoints = 0xFFFFFFFFu;
    s.ResetJointScan(1);
    // A reset with 1 keeps only the default joint 17 visible and sets the search to go on at 18. A
    // reset with 0, below, leaves no joint visible.
    EXPECT_EQ(*s.VisibleJoints, 1u << 17);
    EXPECT_EQ(s.TargetJoint, 17);
    EXPECT_EQ(s.SearchJoint, 18);
    s.ResetJointScan(0);
    EXPECT_EQ(s.AnyJointVisible(), 0);
    s.PrimaryTarget = nullptr;
}

TEST_F(GruntSensesTest, ConspicuousnessRisesOnlyUpwardAndPicksTheReactionSound)
{
    CHLOGrunt& s = *soldier_;
    s.Conspicuousness = 4;
    // A lower level changes nothing and does not set the flag that observers react to.
    s.RaiseConspicuousness(3);
    EXPECT_EQ(s.Conspicuousness, 4);
    EXPECT_EQ(s.GruntFlags2 & GRUNTF2_CONSPICUOUS, 0u);
    std::unique_ptr<CHLOGrunt> observer(CHLOGrunt::MakeBare(1, 62, 100.0f));
    // Levels 6, 10, 11 and 12 have sounds of their own. Level 5 has none, so the observer uses the
    // 77 passed by the caller.
    for (auto [level, sound] : {std::pair{6, 301}, {10, 4001}, {11, 1452}, {12, 1452}, {5, 77}}) {
        // Without this the last pair would fail, as 5 cannot replace the 12 before it.
        s.Conspicuousness = 0;
        s.RaiseConspicuousness(level);
        EXPECT_NE(s.GruntFlags2 & GRUNTF2_CONSPICUOUS, 0u);
        observer->ReactToUnit(&s, 77);
        EXPECT_EQ(observer->LastReactionSound, static_cast<int32_t>(sound)) << level;
        EXPECT_EQ(s.GruntFlags2 & GRUNTF2_CONSPICUOUS, 0u) << "reported once";
    }
    // Standing in the open, the level's answer to event 78 decides.
    s.Conspicuousness = 0;
    s.MoveMode = MOVE_WALK;
    // Record leaves the words of event 78 as they were sent, so the walking soldier is not
    // conspicuous here. Crawling gives level 3 under the same level function.
    EXPECT_EQ(s.UpdateConspicuousness(), 0);
    ASSERT_FALSE(g_events.empty());
    EXPECT_EQ(g_events.back().code, 78);
    s.MoveMode = MOVE_CRAWL;
    EXPECT_EQ(s.UpdateConspicuousness(), 1);
    EXPECT_EQ(s.Conspicuousness, 3);
}

// ---- Arrests ----

TEST_F(GruntSensesTest, AnArrestIsRefusedWhileStranglingOrArmedAndVetoedByTheLevel)
{
    CHLOGrunt& s = *soldier_;
    std::unique_ptr<CHLOGrunt> arrester(CHLOGrunt::MakeBare(0, 63, 100.0f));
    // The fixture does not save this switch, so the test restores it at the end.
    const int32_t saved = g_arrestSwitch;
    g_arrestSwitch = 1;
    Step(5000);
    arrester->PrimaryTarget = &s;
    for (int32_t state : {144, 168}) {
        s.MovementState = state;
        EXPECT_EQ(s.SubmitToArrest(arrester.get()), 0) << state;
    }
    EXPECT_TRUE(g_events.empty()) << "refused before the level is asked";
    s.MovementState = 3;
    g_veto = 1;
    EXPECT_EQ(s.SubmitToArrest(arrester.get()), 0);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].code, 59);
    // These are the words as sent, before Record answered. The 124 is the soldier's own and merely
    // equals the default of g_arrestRule. The last word, 1, is the one a veto turns to 0.
    EXPECT_EQ(g_events[0].words, (std::vector<int32_t>{60, 124, 1}));
    g_veto = 0;
    g_events.clear();
    // Accepted by the level but out of the arrester's sight (here: no world to see through): the
    // level's rule word is kept, nothing else happens. The accepted arrest is shown in the demo
    // level (DemoGuardSensesTest).
    g_arrestRule = 130;
    EXPECT_EQ(s.SubmitToArrest(arrester.get()), 0);
    EXPECT_EQ(s.PendingAction, 130) << "the level's rule word is kept";
    ASSERT_EQ(g_events.size(), 1u) << "no event 60";
    SpeechQueueInit();
    g_arrestSwitch = 0;
    g_events.clear();
    EXPECT_EQ(s.SubmitToArrest(arrester.get()), 0) << "the switch is off";
    EXPECT_TRUE(g_events.empty());
    g_arrestSwitch = saved;
}

// ---- The update skip ----

TEST_F(GruntSensesTest, TheUpdateSkipByStateSideAndFlags)
{
    CHLOGrunt& s = *soldier_;
    Run(3000);
    // Only dead soldiers of the other side skip the update in these rows, on the ground or not.
    // The same dead state on the own side still updates.
    struct Case {
        const char* what;
        uint8_t player;
        int32_t state;
        uint32_t hloFlags, gruntFlags;
        int32_t onGround;
        int skip;
    } cases[] = {
        {"other side, dead at rest", 1, kStateDead, 0, 0, 0, 1},
        {"other side, kept updating", 1, 3, 0x8, 0, 1, 0},
        {"other side, never drawn: full update", 1, 3, 0, 0, 1, 0},
        {"other side, dead on the ground", 1, kStateDead, 0, 0, 1, 1},
        {"other side, speaking", 1, 3, 0, GRUNTF_SPEECHSEQUENCE, 1, 0},
        {"own side, dead on the ground", 0, kStateDead, 0, 0, 1, 0},
        {"falling", 1, 3, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        s.Player = c.player;
        s.MovementState = c.state;
        // Only bit 0x8 is swapped and the soldier's other flags stay. GruntFlags is replaced
        // whole, so nothing carries over between cases.
        s.Flags = (s.Flags & ~0x8u) | c.hloFlags;
        s.GruntFlags = c.gruntFlags;
        s.Probe.onGround = c.onGround;
        // Puts the activation three seconds back from the present game time.
        s.ActivationTime = 0;
        EXPECT_EQ(s.CanSkipUpdate(), c.skip) << c.what;
    }
}

// ---- Developer text ----

TEST_F(GruntSensesTest, EveryDebugLineIsBoundedEvenWithHugeValues)
{
    CHLOGrunt& s = *soldier_;
    // In fixed notation these three numbers have 39, 39 and 31 digits before the decimal point.
    // With signs, decimals and a label that presses against a line of 128 characters.
    s.LastPosition = FVEC3{3.0e38f, -3.0e38f, 1.0e30f};
    s.Recoil = FVEC3{1.0e30f, 1.0e30f, 1.0e30f};
    s.Alertness = 77;
    s.MinAlertness = -5;
    s.TargetJoint = 999;
    s.SearchJoint = -4;
    s.MoveMode = 42;
    s.Speed = 1.0e38f;
    char lines[64][128];
    // Filled with a nonzero byte, so a terminator found later must have been written by
    // FormatDebugText.
    std::memset(lines, 'x', sizeof lines);
    const int count = s.FormatDebugText(lines, 64);
    ASSERT_GT(count, 40);
    bool weird = false;
    for (int i = 0; i < count; ++i) {
        EXPECT_NE(std::memchr(lines[i], '\0', 128), nullptr) << "line " << i << " ends in its buffer";
        // Alertness 77 has no name, so its line must show the fallback text and not read outside
        // the names.
        weird = weird || std::strcmp(lines[i], "Alertness: WEIRD VALUE!") == 0;
    }
    EXPECT_TRUE(weird);
    // There are more than 40 lines to give, so a limit of 3 really cuts the output.
    EXPECT_EQ(s.FormatDebugText(lines, 3), 3) << "never more lines than asked";
}

}  // namespace gruntsensestest
