// The soldier without a model, as its movement step sees it: the upper-body table and rules, the
// automatic movement rules and their chaining, landings, the probe's shape, speed caps,
// footsteps, fidget draws and leaders. The running demo level's are DemoSoldierMovesTest's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/Clock.h"
#include "Core/InputState.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "ParticleTestSupport.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/RuleSet.h"
#include "objects/GruntMoveStep.h"
#include "objects/HLOGrunt.h"
#include "objects/MovementStates.h"
#include "objects/TraceMarks.h"
#include "objects/UpperBodyStates.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/script/LevelModule.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/LevelStart.h"
#include "shell/TimerPool.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"

namespace gruntbodytest {

std::string ReadSource(const char* relative)
{
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    std::ifstream file(std::string(source != nullptr ? source : ".") + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A rule file over the 345 movement states S0..S344 with the rules R0..R9 and the given lines
// ("RULE Rn Sa Sb ... END_RULE").
std::string RuleText(const std::string& rules)
{
    std::string text = "VERSION 1\nSTATE_NAMES 345\n";
    for (int i = 0; i < 345; ++i) text += " S" + std::to_string(i);
    text += "\nEND_STATE_NAMES\nRULE_NAMES 10\n";
    for (int i = 0; i < 10; ++i) text += " R" + std::to_string(i);
    return text + "\nEND_RULE_NAMES\nRULES\n" + rules + "END_RULES\n";
}

class GruntBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(20);
        savedMovement_ = MovementStateRules;
        savedUpper_ = UpperBodyStateRules;
        movement_ = std::make_unique<CRuleSet>();
        ASSERT_EQ(movement_->Parse(ReadSource("/data/rules/MovementStateRules.txt").c_str()), 1);
        upper_ = std::make_unique<CRuleSet>();
        ASSERT_EQ(upper_->Parse(ReadSource("/data/rules/UpperBodyStateRules.txt").c_str()), 1);
        MovementStateRules = movement_.get();
        UpperBodyStateRules = upper_.get();
        savedSide_ = g_localSide;
        g_localSide = 0;
        savedVulnerable_ = g_playerSideVulnerable;
        soldier_.reset(CHLOGrunt::MakeBare(1, 60, 1000.0f));
        soldier_->Flags2 |= HLOF2_DAMAGEABLE;
        g_footsteps.Clear();
        g_dustBursts.bursts.clear();
    }
    void TearDown() override {
        soldier_.reset();
        MovementStateRules = savedMovement_;
        UpperBodyStateRules = savedUpper_;
        g_localSide = savedSide_;
        g_playerSideVulnerable = savedVulnerable_;
        g_pGameClock = savedClock_;
    }
    void UseMovementRules(const std::string& rules) {
        custom_ = std::make_unique<CRuleSet>();
        ASSERT_EQ(custom_->Parse(RuleText(rules).c_str()), 1);
        MovementStateRules = custom_.get();
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CRuleSet> movement_, upper_, custom_;
    CRuleSet* savedMovement_ = nullptr;
    CRuleSet* savedUpper_ = nullptr;
    uint8_t savedSide_ = 255;
    int32_t savedVulnerable_ = 0;
    std::unique_ptr<CHLOGrunt> soldier_;
};

TEST_F(GruntBodyTest, TheUpperBodyTableIsTranscribedRowForRow) {
    EXPECT_EQ(UpperBodyStateTableChecksum(), 0x3702FC8Eu);
    struct Row {
        int state;
        UpperBodyStateInfo info;
    };
    const Row rows[] = {{0, {491, 1, 1, 0, 0}},  {1, {8, 2, 5, 1, 1}},   {9, {491, 1, 2, 0, 1}},
                        {12, {71, 1, 5, 1, 0}},  {34, {353, 1, 4, 0, 0}}, {40, {464, 1, 5, 0, 1}},
                        {41, {487, 1, 3, 0, 0}}, {42, {491, 1, 0, 1, 0}}};
    for (const Row& r : rows) {
        const UpperBodyStateInfo& got = UpperBodyStateTable[r.state];
        EXPECT_EQ(got.AnimIndex, r.info.AnimIndex) << r.state;
        EXPECT_EQ(got.AnimSource, r.info.AnimSource) << r.state;
        EXPECT_EQ(got.PlayKind, r.info.PlayKind) << r.state;
        EXPECT_EQ(got.BlendIn, r.info.BlendIn) << r.state;
        EXPECT_EQ(got.AimPose, r.info.AimPose) << r.state;
    }
}

TEST_F(GruntBodyTest, UpperBodyStatesAimPosesAndRuleQueries) {
    CHLOGrunt& s = *soldier_;
    // Out of range from a script: refused with a report, the state kept.
    s.SetUpperBodyState(12);
    filetest::ReportCatcher reports;
    for (const int32_t bad : {-1, 43, 1000}) s.SetUpperBodyState(bad);
    EXPECT_EQ(s.UpperBodyState, 12);
    EXPECT_TRUE(reports.Contains("upper-body state 43 refused"));
    // An aim pose centres the head and counts as aiming; leaving it realigns the aim.
    s.DesiredHeadRotation = FVEC3{10.0f, 20.0f, 0.0f};
    s.SetUpperBodyState(1);
    EXPECT_EQ(s.DesiredHeadRotation.y, 0.0f);
    EXPECT_EQ(s.IsInState(19), 1);
    EXPECT_EQ(s.AimRealigned, 0);
    s.DesiredHeadRotation = FVEC3{5.0f, 15.0f, 0.0f};
    s.DesiredTorsoRotation = FVEC3{0.0f, 30.0f, 0.0f};
    s.SetUpperBodyState(0);
    EXPECT_EQ(s.IsInState(19), 0);
    EXPECT_EQ(s.AimRealigned, 1);
    EXPECT_EQ(s.DesiredHeadRotation.y, 0.0f) << "the eyes look ahead again";
    EXPECT_EQ(s.DesiredTorsoRotation.y, 0.0f);
    // Dead (a full-body state): every upper-body rule answers 0 and changes nothing.
    s.SetMovementState(kStateDead);
    s.UpperBodyState = 0;
    for (int32_t rule = 0; rule < 40; ++rule) EXPECT_EQ(s.ApplyUpperBodyRule(rule), 0) << rule;
    EXPECT_EQ(s.UpperBodyState, 0);
    s.SetMovementState(3);
    EXPECT_EQ(s.ApplyUpperBodyRule(20), 1) << "the stop signal from relaxed";
    EXPECT_EQ(s.UpperBodyState, 12);
    EXPECT_EQ(s.ApplyUpperBodyRule(20), 0) << "no entry from the stop signal";
    // The movement rules' queries: the pair events 129 of this soldier and 128 of the other.
    UseMovementRules("RULE R9 S3 S4 END_RULE\n");
    EXPECT_EQ(s.MovementRuleAllows(9), 1);
    EXPECT_EQ(s.MovementRuleAllows(8), 0);
    EXPECT_EQ(s.MovementRuleAllows(129), 0) << "beyond the set's rules";
    std::unique_ptr<CHLOGrunt> other(CHLOGrunt::MakeBare(1, 61, 100.0f));
    EXPECT_EQ(s.PairRulesAllow(nullptr), 0);
    custom_ = std::make_unique<CRuleSet>();
    // 130 rules: 128 takes S5 on, 129 takes S3 on.
    std::string text = "VERSION 1\nSTATE_NAMES 345\n";
    for (int i = 0; i < 345; ++i) text += " S" + std::to_string(i);
    text += "\nEND_STATE_NAMES\nRULE_NAMES 130\n";
    for (int i = 0; i < 130; ++i) text += " R" + std::to_string(i);
    text += "\nEND_RULE_NAMES\nRULES\nRULE R128 S5 S6 END_RULE\nRULE R129 S3 S4 END_RULE\nEND_RULES\n";
    ASSERT_EQ(custom_->Parse(text.c_str()), 1);
    MovementStateRules = custom_.get();
    other->SetMovementState(5);
    EXPECT_EQ(s.PairRulesAllow(other.get()), 1);
    other->SetMovementState(3);
    EXPECT_EQ(s.PairRulesAllow(other.get()), 0) << "the other's state has no 128";
    EXPECT_EQ(other->PairRulesAllow(&s), 0);
}

TEST_F(GruntBodyTest, AutomaticUpperBodyRulesFireInOrderAndLaterRulesSeeTheNewState) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(3);  // upright
    // Look over (30) while prone goes to the prone look over (rule 17); upright comes back
    // (rule 19) in the same pass only when the posture says so.
    s.SetMovementState(79);
    s.UpperBodyState = 30;
    s.UpdateAutomaticUpperBodyRules();
    EXPECT_EQ(s.UpperBodyState, 0) << "rule 17 took it to 31, then rule 1 (no layer playing) ended the look";
    // Without a model no layer plays: a one-shot state ends by rule 1, a reload goes back to aim
    // and clears the reload time.
    s.SetMovementState(3);
    s.UpperBodyState = 10;
    s.ReloadTime = 500;
    s.UpdateAutomaticUpperBodyRules();
    EXPECT_EQ(s.ReloadTime, 0u);
    EXPECT_EQ(s.UpperBodyState, 1) << "rule 1 back to aim; rule 0 was tested before, against the reload";
    s.UpdateAutomaticUpperBodyRules();
    EXPECT_EQ(s.UpperBodyState, 0) << "the next frame: no raised weapon, rule 0 lowers it";
}

TEST_F(GruntBodyTest, AutomaticRulesChainInOnePassLowestRuleFirst) {
    CHLOGrunt& s = *soldier_;
    UseMovementRules("RULE R0 S40 S41 END_RULE\nRULE R5 S40 S42 S41 S43 END_RULE\n");
    FVEC3 position{}, rotation{};
    // Animation over (no model plays): rule 0 to 41, then rule 5 (alive) from 41 to 43.
    s.SetMovementState(40);
    s.UnitStateFlags |= UNITF_ANIMSTARTED;
    s.UpdateAutomaticRules(&position, &rotation);
    EXPECT_EQ(s.MovementState, 43);
    // Its animation not yet started: rule 0 waits, rule 5 fires from 40.
    s.SetMovementState(40);
    s.UpdateAutomaticRules(&position, &rotation);
    EXPECT_EQ(s.MovementState, 42);
    // Dead: nothing but rule 0, and its end is the dead state, not the entry's.
    s.Life = 0.0f;
    s.SetMovementState(40);
    s.UnitStateFlags |= UNITF_ANIMSTARTED;
    s.UpdateAutomaticRules(&position, &rotation);
    EXPECT_EQ(s.MovementState, kStateDead);
}

TEST_F(GruntBodyTest, AKnockDownEndsInAGetUpOnlyForTheLiving) {
    CHLOGrunt& s = *soldier_;
    // A fresh kill lies in the knock-down state 32, whose end is the get-up 153; a dead body in
    // the get-up (a save, a script) does not stand up at its end either.
    UseMovementRules("RULE R0 S32 S153 S153 S3 END_RULE\n");
    FVEC3 position{}, rotation{};
    struct Case {
        float life;
        int32_t from;
        int32_t expected;
    };
    for (const Case& c : {Case{50.0f, 32, 153}, Case{0.0f, 32, kStateDead}, Case{0.0f, 153, kStateDead}}) {
        s.Life = c.life;
        s.SetMovementState(c.from);
        s.UnitStateFlags |= UNITF_ANIMSTARTED;
        s.UpdateAutomaticRules(&position, &rotation);
        EXPECT_EQ(s.MovementState, c.expected) << "life " << c.life << " from state " << c.from;
    }
}

// A dead soldier left on his feet in a state that never ends (a loop, a hold, a stop that keeps
// its animation) is brought down: without a rag doll to take (none here) he is knocked down, which
// ends into the dead state. A state that ends by itself, a lying body, the living and a soldier
// about to be put back at his start are left as they are.
TEST_F(GruntBodyTest, ADeadSoldierOnHisFeetInAStateThatNeverEndsIsKnockedDown) {
    CHLOGrunt& s = *soldier_;
    struct Case {
        float life;
        int32_t state;
        int32_t respawn;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0f, 3, 0, 32},           // standing loop
        {0.0f, 16, 0, 32},          // a stop that keeps its animation
        {0.0f, 18, 0, 32},          // crouched loop
        {0.0f, 41, 0, 41},          // a death animation, played once
        {0.0f, 79, 0, 79},          // prone
        {0.0f, kStateDead, 0, kStateDead},
        {50.0f, 3, 0, 3},           // alive
        {0.0f, 3, 1, 3},            // put back at his start by his slice
    };
    for (const Case& c : cases) {
        s.Life = c.life;
        s.RespawnOnDeath = c.respawn;
        s.SetMovementState(c.state);
        s.FallWhenDeadOnFeet();
        EXPECT_EQ(s.MovementState, c.expected) << "life " << c.life << " state " << c.state << " respawn " << c.respawn;
        EXPECT_EQ(s.HeldProp, nullptr);
    }
}

// The level's answer to the animation-finished event: 1 keeps the soldier in its state.
int g_keep = 0;
int g_sent = 0;
int AnswerEvent63(int code, int* block)
{
    if (code == 63) {
        ++g_sent;
        block[1] = g_keep;
    }
    return 0;
}

TEST_F(GruntBodyTest, TheLevelKeepsASoldierInItsStateAndIsAskedEveryFrame) {
    CHLOGrunt& s = *soldier_;
    UseMovementRules("RULE R0 S75 S3 END_RULE\n");
    LevelFuncs level{};
    level.LevelOnEvent = &AnswerEvent63;
    LevelFuncs* saved = g_pLevelTable;
    g_pLevelTable = &level;
    FVEC3 position{}, rotation{};
    g_keep = 1;
    g_sent = 0;
    s.SetMovementState(75);
    for (int frame = 0; frame < 3; ++frame) {
        s.UnitStateFlags |= UNITF_ANIMSTARTED;
        s.UpdateAutomaticRules(&position, &rotation);
        EXPECT_EQ(s.MovementState, 75);
    }
    EXPECT_EQ(g_sent, 3);
    g_keep = 0;
    s.UpdateAutomaticRules(&position, &rotation);
    EXPECT_EQ(s.MovementState, 3);
    g_pLevelTable = saved;
}

TEST_F(GruntBodyTest, JumpTakeOffsLeapAlongTheFacingAndTurningAboutTurns) {
    CHLOGrunt& s = *soldier_;
    UseMovementRules("RULE R0 S94 S97 S95 S97 S96 S97 S7 S3 END_RULE\n");
    struct Case {
        int32_t state;
        float horizontal;
        float vertical;
    };
    for (const Case& c : {Case{94, 0.0f, 478.54f}, Case{95, 150.0f, 490.5f}, Case{96, 300.0f, 478.54f}}) {
        FVEC3 position{}, rotation{0.0f, 90.0f, 0.0f};
        s.Probe = CMovementProbe{};
        s.SetMovementState(c.state);
        s.UnitStateFlags |= UNITF_ANIMSTARTED;
        s.UpdateAutomaticRules(&position, &rotation);
        EXPECT_EQ(s.MovementState, 97) << c.state;
        EXPECT_FLOAT_EQ(s.LastLeap[0], c.horizontal) << c.state;
        EXPECT_FLOAT_EQ(s.LastLeap[1], c.vertical) << c.state;
        EXPECT_NEAR(s.Probe.velocity.x, c.horizontal, 1e-3f) << "east, along a facing of 90";
        EXPECT_FLOAT_EQ(s.Probe.velocity.y, c.vertical);
    }
    FVEC3 position{}, rotation{0.0f, 270.0f, 0.0f};
    s.SetMovementState(7);
    s.UnitStateFlags |= UNITF_ANIMSTARTED;
    s.UpdateAutomaticRules(&position, &rotation);
    EXPECT_FLOAT_EQ(rotation.y, 90.0f);
}

TEST_F(GruntBodyTest, LandingsHurtAboveThreeHundredAndKillAboveAThousand) {
    struct Case {
        float impact;
        float damage;
        bool dead;
    };
    for (const Case& c : {Case{300.0f, 0.0f, false}, Case{301.0f, 0.3f, false}, Case{1000.0f, 210.0f, false},
                          Case{1001.0f, 0.0f, true}}) {
        std::unique_ptr<CHLOGrunt> s(CHLOGrunt::MakeBare(1, 62, 1000.0f));
        s->Flags2 |= HLOF2_DAMAGEABLE;
        s->LandingCallback(1, c.impact);
        if (c.dead) {
            EXPECT_LE(s->Life, 0.0f) << c.impact;
        } else {
            EXPECT_NEAR(1000.0f - s->Life, c.damage, 1e-3f) << c.impact;
        }
        s->LandingCallback(2, 5000.0f);  // not a landing
        if (!c.dead) {
            EXPECT_NEAR(1000.0f - s->Life, c.damage, 1e-3f) << "kind 2 is ignored";
        }
    }
    // The player's side while the player cannot be hurt: nothing.
    std::unique_ptr<CHLOGrunt> mine(CHLOGrunt::MakeBare(0, 63, 1000.0f));
    mine->Flags2 |= HLOF2_DAMAGEABLE;
    g_playerSideVulnerable = 0;
    mine->LandingCallback(1, 2000.0f);
    EXPECT_EQ(mine->Life, 1000.0f);
}

TEST_F(GruntBodyTest, LandingImpactsAboveAHundredMakeNoiseAndDust) {
    CHLOGrunt& s = *soldier_;
    // The local player's soldier: its hard landings shake its pad (device 0).
    CLocalPlayer& player = g_localPlayers[0];
    player.controlledUnit = &s;
    player.deviceIndex = 0;
    const ForceRecord savedForce = g_Input.forces[0];
    g_Input.forces[0] = ForceRecord{};
    s.LandingImpact(100.0f);
    EXPECT_TRUE(g_dustBursts.bursts.empty());
    EXPECT_EQ(g_Input.forces[0].startTime, 0u) << "no rumble at 100";
    s.LandingImpact(100.5f);
    ASSERT_EQ(g_dustBursts.bursts.size(), 1u);
    EXPECT_EQ(g_dustBursts.bursts[0].durationMs, 100u);
    EXPECT_NE(g_Input.forces[0].startTime, 0u) << "the landing's rumble at 100.5";
    EXPECT_EQ(g_Input.forces[0].magnitude2, 8192);
    EXPECT_EQ(g_Input.forces[0].duration, 200u);
    player.controlledUnit = nullptr;
    g_Input.forces[0] = savedForce;
    s.LandingImpact(5000.0f);
    EXPECT_EQ(g_dustBursts.bursts.back().durationMs, 1000u) << "capped at 1000";
}

// The burst's timer item carries kind 33, which is no particle kind: each firing makes landing dust
// of the burst's size, where the ring used to refuse a kind it has no row for.
TEST_F(GruntBodyTest, ALandingsDustBurstFiresLandingDustOfTheBurstsSize) {
    TestParticleRing ring(8);
    MEM_OWNER("GruntBodyTest", "timers");
    CLinearBuffer heap(16 * 1024, "GruntBodyTest timers");
    CTimerManager timers(4);
    ASSERT_EQ(timers.allocateStorage(&heap), 1);
    timers.SetClocks(clock_.get(), clock_.get());
    CTimerManager* const savedTimers = g_pTimerManager;
    g_pTimerManager = &timers;
    soldier_->LandingImpact(500.0f);
    clock_->AdvanceMs(60);
    timers.Update();
    g_pTimerManager = savedTimers;
    ASSERT_EQ(ring->GetLiveCount(), 1u);
    const CParticle& dust = *ring->Particle(0);
    EXPECT_EQ(dust.kind, PT_LANDING_DUST);
    EXPECT_FLOAT_EQ(dust.size, 100.0f);
}

TEST_F(GruntBodyTest, TheProbeShapeFollowsSidePostureAndCarrying) {
    CHLOGrunt& s = *soldier_;
    struct Case {
        uint8_t player;
        int32_t state;
        bool carrying;
        int spheres;
        float secondY;
    };
    const Case cases[] = {{1, 3, false, 1, 0.0f},    // the other side: one sphere
                          {0, 3, false, 2, 125.0f},  // upright
                          {0, 18, false, 2, 125.0f}, // crouched
                          {0, 79, false, 2, 55.0f},  // prone: a second sphere along the body
                          {0, 79, true, 1, 0.0f}};   // prone and carrying: one
    for (const Case& c : cases) {
        s.Player = c.player;
        s.SetMovementState(c.state);
        s.GruntFlags = c.carrying ? (s.GruntFlags | GRUNTF_CARRYING) : (s.GruntFlags & ~GRUNTF_CARRYING);
        s.UpdateProbeShape();
        EXPECT_EQ(s.Probe.sphereCount, c.spheres) << c.state;
        EXPECT_EQ(s.Probe.spheres[0].offset.y, 55.0f);
        EXPECT_EQ(s.Probe.spheres[0].radius, 35.0f);
        if (c.spheres == 2) {
            EXPECT_EQ(s.Probe.spheres[1].offset.y, c.secondY) << c.state;
            EXPECT_EQ(s.Probe.spheres[1].radius, kProneRadius);
        }
    }
    // Prone and barred from crawling forward: one sphere too.
    s.GruntFlags &= ~GRUNTF_CARRYING;
    s.GruntFlags2 |= GRUNTF2_NOFORWARD;
    s.UpdateProbeShape();
    EXPECT_EQ(s.Probe.sphereCount, 1);
}

TEST_F(GruntBodyTest, SpeedCapsWhileCarryingAndDragging) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(13);  // running, 350
    s.CurrentSpeed = 300.0f;
    s.UpdateMoveSpeed(1000.0f);
    EXPECT_FLOAT_EQ(s.CurrentSpeed, 320.0f) << "grows by the frame time times the acceleration";
    std::unique_ptr<CHLOGrunt> crate(CHLOGrunt::MakeBare(1, 64, 10.0f));
    s.CarriedObject = crate.get();
    s.UpdateMoveSpeed(1000.0f);
    EXPECT_FLOAT_EQ(s.CurrentSpeed, 50.0f);
    s.CarriedObject = nullptr;
    s.SetDragging(1);
    for (const int32_t state : {15, 16, 23, 24, 83, 86, 87}) {
        s.SetMovementState(state);
        s.CurrentSpeed = 300.0f;
        s.UpdateMoveSpeed(0.0f);
        EXPECT_FLOAT_EQ(s.CurrentSpeed, 50.0f) << state;
    }
    s.SetMovementState(13);
    s.UpdateMoveSpeed(1000.0f);
    EXPECT_EQ(s.CurrentSpeed, 0.0f) << "dragging in any other state stands";
}

TEST_F(GruntBodyTest, FootstepsByMovementModeAndASneakingSoldierOnlyLeavesMarks) {
    CHLOGrunt& s = *soldier_;
    _SURFACEPROP ground;
    ground.flags = 0x4000 | 0x10;  // dust and footprints
    for (int w = 1; w < 5; ++w) ground.words[w] = static_cast<uint32_t>(100 + w);
    s.Probe.groundSurface = &ground;
    s.NearestEnemyDistance = 500.0f;  // the other side makes footsteps near an enemy
    AnimEvent left;
    left.type = 1;
    left.position.x = -10.0f;
    struct Case {
        int32_t mode;
        int32_t event;
        float range;
        float noise;
        uint32_t ms;
    };
    for (const Case& c : {Case{MOVE_CRAWL, 101, 100.0f, 0.0f, 500}, Case{MOVE_KNEEL, 102, 100.0f, 0.0f, 500},
                          Case{MOVE_WALK, 103, 400.0f, 300.0f, 500}, Case{MOVE_RUN, 104, 680.0f, 500.0f, 1000}}) {
        g_footsteps.Clear();
        s.MoveMode = c.mode;
        s.OnAnimEvent(&left);
        ASSERT_EQ(g_footsteps.steps.size(), 1u) << c.mode;
        EXPECT_EQ(g_footsteps.steps[0].event, c.event);
        EXPECT_EQ(g_footsteps.steps[0].range, c.range);
        EXPECT_EQ(g_footsteps.steps[0].noise, c.noise);
        EXPECT_EQ(g_footsteps.steps[0].noiseMs, c.ms);
        EXPECT_GE(g_footsteps.dust, 2);
        EXPECT_LE(g_footsteps.dust, 4);
        EXPECT_EQ(g_footsteps.footprints, 1);
    }
    g_footsteps.Clear();
    s.Sneaking = 1;
    s.OnAnimEvent(&left);
    EXPECT_TRUE(g_footsteps.steps.empty()) << "silent";
    EXPECT_EQ(g_footsteps.footprints, 1) << "but the footprint is left";
    // Far from any enemy the other side makes none at all.
    g_footsteps.Clear();
    s.Sneaking = 0;
    s.NearestEnemyDistance = 2500.0f;
    s.OnAnimEvent(&left);
    EXPECT_TRUE(g_footsteps.steps.empty());
    EXPECT_EQ(g_footsteps.footprints, 0);
}

// A step on a dusty surface raises 2 to 4 dust particles above the foot: the n-th lives n
// seconds, and each spins at 0.8 of its kind's rate.
TEST_F(GruntBodyTest, ADustyStepRaisesParticlesTheNthLivingNSeconds) {
    TestParticleRing ring;
    CHLOGrunt& s = *soldier_;
    s.NearestEnemyDistance = 500.0f;  // the other side steps audibly near an enemy
    _SURFACEPROP ground;
    ground.flags = 0x4000;
    s.Probe.groundSurface = &ground;
    s.MoveMode = MOVE_WALK;
    AnimEvent step;
    step.type = 1;
    step.position.x = 10.0f;
    s.OnAnimEvent(&step);
    std::vector<uint32_t> lives;
    for (uint32_t i = 0; i < ring->GetCapacity(); ++i) {
        const CParticle* p = ring->Particle(i);
        if (p == nullptr || !p->IsLive()) continue;
        lives.push_back(p->lifetime);
        EXPECT_LE(std::fabs(p->spin), 30.0f * 0.8f + 1e-3f);
    }
    std::sort(lives.begin(), lives.end());
    ASSERT_EQ(static_cast<int>(lives.size()), g_footsteps.dust);
    ASSERT_GE(lives.size(), 2u);
    ASSERT_LE(lives.size(), 4u);
    for (size_t n = 0; n < lives.size(); ++n) EXPECT_EQ(lives[n], (n + 1) * 1000u) << n;
}

// The left foot of the player's side marks the surface of the probe's last contact: a print or,
// bleeding, a blood trail while on the ground, recording that contact's ground element; the third
// kind on or off the ground, with value 0.
TEST_F(GruntBodyTest, TheLeftFootOfThePlayersSideLaysTraceMarksByInjury) {
    auto table = std::make_unique<TraceMarkTable>();
    TraceMarkTable* saved = g_pTraceMarks;
    g_pTraceMarks = table.get();
    CSurfaceManager* savedSurfaces = GetSurfaceManager();
    CSurfaceManager surfaces;  // surface 0, plain, is the manager's own
    _SURFACEPROP marked;
    marked.flags = 0x800 | 0x10 | 0x1000;
    surfaces.Add(marked);
    SetSurfaceManager(&surfaces);
    CHLOGrunt& s = *soldier_;
    s.Player = 0;  // the local side
    // A wall of the plain surface touched first, then the ground: surface 1 with high bits.
    constexpr int32_t kGroundElement = 0x601;
    AnimEvent right, left;
    right.type = left.type = 1;
    right.position.x = 10.0f;
    left.position.x = -10.0f;
    auto marks = [&]() {
        std::vector<std::pair<int32_t, uint32_t>> found;
        for (const TraceMark& m : table->marks)
            if (m.Kind != TRACE_FREE) found.push_back({m.Kind, m.Value});
        return found;
    };
    using Marks = std::vector<std::pair<int32_t, uint32_t>>;
    constexpr uint32_t e = kGroundElement;
    struct Case {
        const char* what;
        int32_t contacts;
        int32_t onGround;
        int32_t injury;
        Marks expected;
    } cases[] = {
        {"unhurt: a footprint and the third kind", 2, 1, 0, Marks{{1, e}, {3, 0}}},
        {"bleeding: a blood trail", 2, 1, 2, Marks{{2, e}, {3, 0}}},
        {"off the ground: only the third kind", 2, 0, 0, Marks{{3, 0}}},
        {"the last contact a plain wall: none", 1, 1, 0, Marks{}},
        {"no contact: none", 0, 1, 0, Marks{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTraceMarks(table.get());
        s.Probe.contacts = CMovementProbe::Contacts{};
        s.Probe.contacts.count = c.contacts;
        s.Probe.contacts.surfaces[0] = 0;
        s.Probe.contacts.surfaces[1] = kGroundElement;
        s.Probe.onGround = c.onGround;
        s.InjuryLevel = c.injury;
        s.OnAnimEvent(&right);
        EXPECT_TRUE(marks().empty()) << "the right foot lays none";
        s.OnAnimEvent(&left);
        EXPECT_EQ(marks(), c.expected);
    }
    SetSurfaceManager(savedSurfaces);
    g_pTraceMarks = saved;
}

TEST_F(GruntBodyTest, FidgetDrawsGiveTheirActions) {
    struct Case {
        int32_t stance;
        int32_t draw;
        int32_t action;
    };
    for (const Case& c : {Case{1, 0, 270}, Case{1, 9, 270}, Case{1, 10, 271}, Case{1, 12, 273}, Case{1, 8, 278},
                          Case{1, 15, 278}, Case{0, 0, 270}, Case{0, 4, 271}, Case{0, 6, 273}, Case{0, 7, 277},
                          Case{0, 9, 279}, Case{0, 10, 280}, Case{0, 15, 285}})
        EXPECT_EQ(FidgetAction(c.stance, c.draw), c.action) << c.stance << " " << c.draw;
}

// The demo soldiers' rules carry the wire cutters' timed cut the levels ask for: kneel to the
// cut (111), keep cutting (112, only while cutting: the loop state, in which the cut's time
// runs) and stand up (113).
TEST_F(GruntBodyTest, TheWireCuttersCutKneelsLoopsAndStandsUp) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(3);
    EXPECT_EQ(s.RequestAction(112), 0);
    EXPECT_EQ(s.RequestAction(113), 0);
    ASSERT_EQ(s.RequestAction(111), 1);
    EXPECT_EQ(s.MovementState, 122);
    EXPECT_EQ(s.RequestAction(112), 1);
    EXPECT_EQ(s.MovementState, 123);
    EXPECT_EQ(s.RequestAction(112), 1);
    EXPECT_EQ(s.MovementState, 123);
    EXPECT_EQ(s.RequestAction(113), 1);
    EXPECT_EQ(s.MovementState, 3);
}

// The demo soldiers' rules walk a computer-steered soldier on in the posture he holds: the steering
// asks for rule 28 (29 backwards) every frame, and a follower who took his kneeling or crawling
// leader's stance stood in his stance state for good, at speed 0, when only the upright states took it.
TEST_F(GruntBodyTest, TheComputersWalkOnKeepsThePostureAndMoves) {
    CHLOGrunt& s = *soldier_;
    struct Case {
        int32_t from;
        int32_t rule;
        int32_t to;
    };
    const Case cases[] = {
        {3, 28, 9},   {10, 28, 9},  {3, 29, 15},                // upright: walking
        {17, 28, 21}, {18, 28, 21}, {19, 28, 21}, {22, 28, 21},  // kneeling, turning, stopping
        {18, 29, 23}, {24, 29, 23},                              // kneeling, backwards
        {79, 28, 82}, {81, 28, 82}, {79, 29, 83},                // crawling
    };
    for (const Case& c : cases) {
        s.SetMovementState(c.from);
        ASSERT_EQ(s.RequestAction(c.rule), 1) << c.from << " rule " << c.rule;
        EXPECT_EQ(s.MovementState, c.to) << c.from << " rule " << c.rule;
        EXPECT_EQ(MovementStateRow(c.to).Posture, MovementStateRow(c.from).Posture) << c.from;
        EXPECT_GT(MovementStateRow(c.to).Speed, 0.0f) << c.to;
    }
}

}  // namespace gruntbodytest
