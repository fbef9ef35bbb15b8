// The soldier without a model: its movement states and rules (the demo rule file), the player's
// forward input and turning, its state queries and accessors, recoil, hits and attack ranges,
// and the order of its frame. The running demo level's soldiers are DemoSoldiersTest's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/StanceAnims.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace grunttest {

// A soldier whose frame steps of later issues record their order.
class RecordingGrunt : public CHLOGrunt {
public:
    RecordingGrunt() : CHLOGrunt(1, 70, 100.0f) { Flags2 |= HLOF2_DAMAGEABLE; }
    std::vector<std::string> steps;
    CHLO* above = nullptr;
    int ragDollAtRest = 0;

protected:
    void SpeechEndCheck() override { steps.push_back("speech end"); }
    void FaceUpdate() override { steps.push_back("face"); }
    int RagDollAtRest() override { return ragDollAtRest; }
    void RemoveDeadOutOfView() override { steps.push_back("remove dead"); }
    int CanSkipUpdate() override {
        steps.push_back("skip test");
        return 0;
    }
    void LookControllers() override { steps.push_back("look"); }
    void MoveStep() override { steps.push_back("move"); }
    void UpdateBodySettling() override { steps.push_back("settle"); }
    void WeaponUseStep() override { steps.push_back("weapon"); }
    void CheckProjectileAlert() override { steps.push_back("projectile alert"); }
    void PerceptionStep() override { steps.push_back("perception"); }
    void LineOfSightUpdate() override { steps.push_back("sight"); }
    void SpeechSchedule() override { steps.push_back("speech lines"); }
    CHLO* FindObjectAbove() override { return above; }
};

// A vehicle-typed object of the test, with a vehicle statistic.
class TestVehicle : public CHLO {
public:
    TestVehicle(int32_t propulsionKind) : CHLO(HLOT_VEHICLE, 2, 90) {
        propulsion.kind = propulsionKind;
        base.propulsion = &propulsion;
        stat.type = STAT_MACHINE;
        stat.baseStat = &base;
        Stat = &stat;
    }
    PropulsionStat propulsion;
    BaseVehicleStat base;
    VehicleStat stat;
};

class GruntTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        Step(20);
        savedRules_ = MovementStateRules;
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        std::ifstream file(std::string(source) + "/data/rules/MovementStateRules.txt");
        std::stringstream text;
        text << file.rdbuf();
        rules_ = std::make_unique<CRuleSet>();
        ASSERT_EQ(rules_->Parse(text.str().c_str()), 1);
        MovementStateRules = rules_.get();
        savedSide_ = g_localSide;
        savedMode_ = g_interfaceMode;
        soldier_.reset(CHLOGrunt::MakeBare(1, 60, 100.0f));
    }
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        soldier_.reset();
        MovementStateRules = savedRules_;
        g_localSide = savedSide_;
        g_interfaceMode = savedMode_;
        g_pGameClock = savedClock_;
    }
    void Step(uint32_t ms) { clock_->AdvanceMs(ms); }
    // Puts the soldier under local player 0's control in play.
    void Control(CHLOGrunt& s) {
        g_localPlayers[0].controlledUnit = &s;
        g_interfaceMode = IM_PLAY;
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CRuleSet> rules_;
    CRuleSet* savedRules_ = nullptr;
    uint8_t savedSide_ = 255;
    int32_t savedMode_ = 0;
    std::unique_ptr<CHLOGrunt> soldier_;
};

TEST_F(GruntTest, EnteringAStateSetsSpeedTimeAndClearsWhatTheStateForbids) {
    CHLOGrunt& s = *soldier_;
    // Out of the table, above or below: state 2 with state 2's speed.
    for (const int32_t state : {400, -5, 345}) {
        s.SetMovementState(13);
        EXPECT_EQ(s.Speed, 350.0f);
        s.SetMovementState(state);
        EXPECT_EQ(s.MovementState, 2) << state;
        EXPECT_EQ(s.Speed, 0.0f) << state;
    }
    // Sneaking walks 1.3 times as fast; the speed scale applies too.
    s.SpeedScale = 0.5f;
    s.PostureClass = POSTURECLASS_SNEAKING;
    s.SetMovementState(9);
    EXPECT_FLOAT_EQ(s.Speed, 130.0f * 0.5f * 1.3f);
    s.PostureClass = POSTURECLASS_NORMAL;
    Step(100);
    s.SetMovementState(13);
    EXPECT_FLOAT_EQ(s.Speed, 175.0f);
    EXPECT_EQ(s.MovementStateTime, GameMilliseconds());
    EXPECT_EQ(s.UnitStateFlags & UNITF_ANIMSTARTED, 0u) << "the next frame starts its animation";
    // A full-body state clears the upper body; a state that cannot strafe clears the strafe.
    s.UpperBodyState = 5;
    s.StrafeSide = 0;
    s.UnitStateFlags |= UNITF_STRAFING | UNITF_STRAFELEFT;
    s.SetMovementState(9);
    EXPECT_EQ(s.UpperBodyState, 5) << "walking leaves the upper body alone";
    EXPECT_EQ(s.StrafeSide, 0) << "walking may strafe";
    s.SetMovementState(4);
    EXPECT_EQ(s.UpperBodyState, 0);
    EXPECT_EQ(s.StrafeSide, 2);
    EXPECT_EQ(s.UnitStateFlags & (UNITF_STRAFING | UNITF_STRAFELEFT), 0u);
}

TEST_F(GruntTest, RulesMoveThroughTheFileAndRefuseWhatItDoesNotList) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(3);
    EXPECT_EQ(s.RequestAction(RULE_FORWARDS), 1);
    EXPECT_EQ(s.MovementState, 9);
    EXPECT_EQ(s.RequestAction(RULE_TURN_LEFT), 0) << "a walk turns as it goes, not by a turning state";
    EXPECT_EQ(s.MovementState, 9);
    EXPECT_EQ(s.RequestAction(RULE_STOP), 1);
    EXPECT_EQ(s.MovementState, 10);
    // Rules and states outside the file's counts are refused, not read.
    EXPECT_EQ(s.RequestAction(5000), 0);
    EXPECT_EQ(s.RequestAction(-1), 0);
    s.MovementState = 344;
    EXPECT_EQ(s.RequestAction(RULE_FORWARDS), 0);
    // Without a rule set nothing moves.
    MovementStateRules = nullptr;
    s.SetMovementState(3);
    EXPECT_EQ(s.RequestAction(RULE_FORWARDS), 0);
}

// Level actions the levels ask for by number: the train's ticket shown (the level asks whether the
// player may take action 209 and ends the collector's check when the show-pass state 222 ends), the
// night escape's rope signal (reach 311, pull on while held 319, let go 312, single pulls 204), and
// an officer's look at a pass (216 into SHOW_ME_YOUR_PASS, 230, whose end the depot level waits for
// before its supply truck drives on; asked of a guard still walking up to the truck's cab), and the
// demolition's plunger (104 into PLUNGE_DETONATOR, 115, whose end the level hears; from the kneel
// the detonator is set down in too).
TEST_F(GruntTest, LevelActionsMoveThroughTheirStatesAndBackToStanding) {
    CHLOGrunt& s = *soldier_;
    struct Step {
        int32_t rule;
        int32_t state;  // after the rule; -1: refused, the state unchanged
    };
    const struct {
        const char* what;
        int32_t from;
        std::vector<Step> steps;
    } cases[] = {
        {"ticket standing", 3, {{209, 222}, {0, 3}}},
        {"ticket turning", 5, {{209, 222}, {0, 3}}},
        {"no ticket walking", 9, {{209, -1}}},
        {"rope signal", 3, {{311, 324}, {319, 217}, {319, 217}, {312, 325}, {0, 3}}},
        {"rope signal crouched", 18, {{311, 324}, {312, 325}, {0, 3}}},
        {"pulls after the signal", 325, {{204, 217}, {204, 217}}},
        {"no loop before the reach", 3, {{319, -1}, {312, -1}}},
        {"pass examined standing", 3, {{216, 230}, {0, 3}}},
        {"pass examined on arrival", 9, {{216, 230}, {0, 3}}},
        {"no examination lying down", 79, {{216, -1}}},
        {"plunger standing", 3, {{104, 115}, {0, 3}}},
        {"plunger kneeling", 18, {{104, 115}, {0, 3}}},
        {"no plunger lying down", 79, {{104, -1}}},
        {"no plunger walking", 9, {{104, -1}}},
    };
    for (const auto& c : cases) {
        s.SetMovementState(c.from);
        for (const Step& step : c.steps) {
            const int32_t before = s.MovementState;
            EXPECT_EQ(s.RequestAction(step.rule), step.state >= 0 ? 1 : 0) << c.what << ", rule " << step.rule;
            EXPECT_EQ(s.MovementState, step.state >= 0 ? step.state : before) << c.what << ", rule " << step.rule;
        }
    }
}

TEST_F(GruntTest, TheDemoRuleFileHoldsEveryRuleTheCodeNamesAndEveryTransitionNamesAState) {
    EXPECT_EQ(rules_->stateCount, kMovementStateCount);
    for (const int32_t rule : {1, 4, 6, 27, 33, 34, 38, 44, 50, 56, 57, 58, 59, 61, 63, 64, 66, 71, 77, 87, 92, 93, 94,
                               99, 106, 107, 124, 130, 131, 132, 133, 172, 176, 177, 189, 190, 215, 238, 269, 327,
                               328, 329, 330, 333})
        EXPECT_LT(rule, rules_->ruleCount) << rule;
    for (int32_t rule = 0; rule < rules_->ruleCount; ++rule)
        for (int32_t state = 0; state < rules_->stateCount; ++state) {
            const int next = rules_->NextState(rule, state);
            EXPECT_TRUE(next == -1 || (next >= 0 && next < kMovementStateCount)) << rule << " " << state;
        }
    // The demo soldiers' transitions: stand, walk, run, stop, turn, crouch, prone, crawl, roll,
    // climb, jump, fall, land, knock-down, death, sit, sleep, surrender, pick-up.
    const struct {
        int32_t rule, from, to;
    } moves[] = {{44, 3, 9},    {79, 9, 13},   {1, 13, 14},  {1, 14, 3},   {33, 3, 5},    {27, 5, 3},
                 {38, 3, 15},   {81, 3, 17},   {44, 17, 21}, {80, 3, 76},  {0, 76, 79},   {44, 79, 82},
                 {300, 18, 25}, {302, 3, 135}, {301, 3, 94}, {2, 3, 27},   {3, 27, 28},   {303, 3, 32},
                 {304, 3, 41},  {0, 41, 31},   {305, 3, 172}, {306, 172, 174}, {309, 3, 136}, {310, 3, 200},
                 {330, 337, 3}};
    for (const auto& m : moves) EXPECT_EQ(rules_->NextState(m.rule, m.from), m.to) << m.rule << " " << m.from;
}

TEST_F(GruntTest, ForwardInputBecomesMovementRules) {
    CHLOGrunt& s = *soldier_;
    Control(s);
    const struct {
        float forward;
        int32_t freeLook, locked, from, to;
    } cases[] = {
        {1.0f, 0, 0, 3, 9},     // rule 44
        {-1.0f, 0, 0, 3, 15},   // rule 38
        {0.0f, 0, 0, 5, 3},     // rule 27 ends the turn, then rule 1 (nothing from 3)
        {0.0f, 0, 0, 9, 10},    // rule 27 refused, rule 1 stops the walk
        {1.0f, 0, 1, 3, 3},     // the player's input is locked
        {1.0f, 1, 0, 9, 3},     // free look: rule 172
    };
    for (const auto& c : cases) {
        g_localPlayers[0].forward = -(c.forward);
        g_localPlayers[0].freeLook = c.freeLook;
        g_localPlayers[0].controlSuspended = c.locked;
        s.SetMovementState(c.from);
        s.CurrentSpeed = 50.0f;
        s.ApplyMoveInput();
        EXPECT_EQ(s.MovementState, c.to) << c.forward << " " << c.freeLook << " " << c.locked << " " << c.from;
    }
    EXPECT_EQ(s.CurrentSpeed, 50.0f) << "a free look leaves the move input";
    g_localPlayers[0].forward = 0.0f;
    g_localPlayers[0].freeLook = 0;
    g_localPlayers[0].controlSuspended = 0;
    s.SetMovementState(3);
    s.ApplyMoveInput();
    EXPECT_EQ(s.CurrentSpeed, 0.0f) << "no forward input zeroes the move input";
    // Not under control: rule 172 unless a script drives the player's unit.
    g_localPlayers[0].controlledUnit = nullptr;
    s.SetMovementState(9);
    s.ApplyMoveInput();
    EXPECT_EQ(s.MovementState, 3);
}

TEST_F(GruntTest, TurnTowardsYawTurnsWithinItsStateAndStopsWithinADegree) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(3);
    FVEC3 rotation{0.0f, 10.0f, 0.0f};
    // 1.5 degrees: turns without asking for a turning state.
    EXPECT_EQ(s.TurnTowardsYaw(&rotation, FVEC3{0.0f, 11.5f, 0.0f}, 0), 0);
    EXPECT_EQ(s.MovementState, 3);
    EXPECT_FLOAT_EQ(rotation.y, 11.5f);
    // A large turn to the right asks for rule 34 and turns by the state's rate.
    rotation.y = 0.0f;
    EXPECT_EQ(s.TurnTowardsYaw(&rotation, FVEC3{0.0f, 90.0f, 0.0f}, 0), 0);
    EXPECT_EQ(s.MovementState, 6);
    EXPECT_NEAR(rotation.y, 140.0f * GameFrameTime(), 1e-4f);
    // Fast doubles the rate; a left turn in the right-turning state does not turn.
    const float before = rotation.y;
    EXPECT_EQ(s.TurnTowardsYaw(&rotation, FVEC3{0.0f, 90.0f, 0.0f}, 1), 0);
    EXPECT_NEAR(rotation.y - before, 2.0f * 140.0f * GameFrameTime(), 1e-4f);
    s.MovementState = 81;  // prone turning right: its rules have no left turn from here
    s.RequestAction(RULE_STOP_TURNING);
    s.MovementState = 81;
    const float still = rotation.y;
    s.TurnTowardsYaw(&rotation, FVEC3{0.0f, rotation.y - 20.0f, 0.0f}, 0);
    EXPECT_EQ(s.MovementState, 80) << "rule 33 leads to the left turn";
    // Within a degree: rule 27 and done.
    rotation.y = 45.0f;
    s.SetMovementState(5);
    EXPECT_EQ(s.TurnTowardsYaw(&rotation, FVEC3{0.0f, 46.0f, 0.0f}, 0), 1);
    EXPECT_EQ(s.MovementState, 3);
    EXPECT_EQ(rotation.y, 45.0f);
    // Across the wrap: the short way.
    rotation.y = 179.0f;
    s.SetMovementState(3);
    s.TurnTowardsYaw(&rotation, FVEC3{0.0f, -179.0f, 0.0f}, 0);
    EXPECT_EQ(s.MovementState, 6) << "2 degrees to the right: above 1.7, rule 34";
    EXPECT_GT(rotation.y, 179.0f);
    (void)still;
}

TEST_F(GruntTest, InjuryLevelByLifeFraction) {
    const struct {
        float life, most;
        int32_t level;
    } cases[] = {{100, 100, 0}, {75, 100, 0},  {74.9f, 100, 1}, {25, 100, 1}, {24.9f, 100, 2},
                 {0.1f, 100, 2}, {0, 100, 5},  {-3, 100, 5},    {10, 0, 0},   {0, 0, 5},      {-1, 0, 5}};
    for (const auto& c : cases) EXPECT_EQ(CHLOGrunt::ComputeInjuryLevel(c.life, c.most), c.level) << c.life << "/" << c.most;
    CHLOGrunt& s = *soldier_;
    s.SetLife(20.0f);
    EXPECT_EQ(s.GetInjuryLevel(), 2);
    s.MaxLife = 0.0f;
    s.SetLife(0.0f);
    EXPECT_EQ(s.GetInjuryLevel(), 5);
}

TEST_F(GruntTest, StateQueriesAndAccessors) {
    CHLOGrunt& s = *soldier_;
    // Kinds the soldier does not answer.
    for (const int kind : {8, 9, 10, 12, 13, 23, 100, -1}) EXPECT_EQ(s.IsInState(kind), 0) << kind;
    // The ladder: state 56 counts for IsOnLadder, not for kind 15.
    const struct {
        int32_t state;
        int ladder, kind15;
    } ladder[] = {{55, 1, 1}, {56, 1, 0}, {57, 1, 1}, {58, 1, 1}, {60, 0, 0}, {61, 1, 1}, {62, 1, 1}, {63, 0, 0}};
    for (const auto& l : ladder) {
        s.MovementState = l.state;
        EXPECT_EQ(s.IsOnLadder(), l.ladder) << l.state;
        EXPECT_EQ(s.IsInState(15), l.kind15) << l.state;
    }
    s.MovementState = 4;
    EXPECT_EQ(s.IsInState(14), 1);
    EXPECT_EQ(s.IsInState(3), 1);
    s.UnitStateFlags |= UNITF_ONFIRE;
    EXPECT_EQ(s.IsInState(11), 1);
    // Dead: life 0, no death pending, state 31.
    s.Life = 0.0f;
    s.MovementState = kStateDead;
    EXPECT_EQ(s.IsInState(4), 1);
    s.PendingDeath = 1;
    EXPECT_EQ(s.IsInState(4), 0);
    // Walking or sitting on the other side.
    s.MoveMode = MOVE_WALK;
    EXPECT_EQ(s.IsInState(0), 1);
    s.MoveMode = MOVE_RUN;
    EXPECT_EQ(s.IsInState(0), 0);
    // Speeds by movement mode.
    const struct {
        int32_t mode;
        float speed;
    } speeds[] = {{0, 94.5f}, {1, 100.0f}, {2, 130.0f}, {3, 350.0f}, {4, 0.0f}, {9, 350.0f}, {-1, 350.0f}};
    for (const auto& m : speeds) {
        s.MoveMode = m.mode;
        EXPECT_EQ(s.GetMoveSpeed(), m.speed) << m.mode;
    }
    // The AI suspended: two kneeling states or the flag.
    s.MovementState = 337;
    EXPECT_EQ(s.IsAISuspended(), 1);
    s.MovementState = 3;
    EXPECT_EQ(s.IsAISuspended(), 0);
    s.GruntFlags2 |= GRUNTF2_AISUSPENDED;
    EXPECT_EQ(s.IsAISuspended(), 1);
    // Turning limits of the state.
    s.MovementState = 5;
    EXPECT_EQ(s.MayTurnLeft(), 1);
    EXPECT_EQ(s.MayTurnRight(), 0);
    s.MovementState = 137;
    EXPECT_EQ(CHLOGrunt::IsSurrendering(&s), 1);
    s.MovementState = 3;
    EXPECT_EQ(CHLOGrunt::IsSurrendering(&s), 0);
}

TEST_F(GruntTest, BurnIntensityJumpsOrMovesByItsRateInTheFrame) {
    CHLOGrunt& s = *soldier_;
    s.SetBurnIntensity(0.8f, 0.0f);
    EXPECT_EQ(s.BurnIntensity, 0.8f);
    EXPECT_EQ(s.BurnRate, 0.0f);
    EXPECT_EQ(s.BurnTime, 0.0f);
    s.SetBurnIntensity(0.0f, 2.0f);
    EXPECT_FLOAT_EQ(s.BurnRate, -0.4f);
    EXPECT_EQ(s.BurnTime, 2.0f);
    Step(500);
    s.Process();
    EXPECT_NEAR(s.BurnIntensity, 0.6f, 1e-5f);
    EXPECT_NEAR(s.BurnTime, 1.5f, 1e-5f);
    s.SetBurnIntensity(s.BurnIntensity, 3.0f);
    EXPECT_EQ(s.BurnRate, 0.0f) << "the same intensity clears rate and time";
    EXPECT_EQ(s.BurnTime, 0.0f);
}

TEST_F(GruntTest, RecoilIsCappedWithAJitterAndRecoversAfter200ms) {
    CHLOGrunt& s = *soldier_;
    s.MoveMode = MOVE_RUN;
    for (int i = 0; i < 20; ++i) {
        s.Recoil = FVEC3{};
        s.AddRecoil(20.0f, 90.0f);  // about 19 to the yaw, across the cap
        EXPECT_GE(s.Recoil.y, 6.0f);
        EXPECT_LE(s.Recoil.y, 13.0f);
        s.Recoil = FVEC3{};
        s.AddRecoil(20.0f, 270.0f);
        EXPECT_GE(s.Recoil.y, -13.0f);
        EXPECT_LE(s.Recoil.y, -6.0f);
    }
    // Crawling takes 0.6 of the amount: 5 straight up stays under the cap.
    s.Recoil = FVEC3{};
    s.MoveMode = MOVE_CRAWL;
    s.AddRecoil(5.0f, 0.0f);
    EXPECT_NEAR(std::sqrt(s.Recoil.x * s.Recoil.x + s.Recoil.y * s.Recoil.y), 3.0f, 1e-4f);
    EXPECT_EQ(s.IsRecoilWithinLimit(), 1);
    s.Recoil = FVEC3{10.0f, 10.0f, 0.0f};
    EXPECT_EQ(s.IsRecoilWithinLimit(), 0);
    s.RecoilTime = GameMilliseconds();
    Step(100);
    s.UpdateRecoil();
    EXPECT_EQ(s.Recoil.x, 10.0f) << "held for 200 ms";
    Step(100);
    s.UpdateRecoil();
    EXPECT_NEAR(s.Recoil.y, 10.0f - 100.0f * 0.1f, 1e-4f) << "then 100 a second";
    EXPECT_NEAR(s.Recoil.x, 0.0f, 1e-4f);
}

TEST_F(GruntTest, ClampTurnStepAndThePlayersTurnByStick) {
    CHLOGrunt& s = *soldier_;
    s.SetMovementState(3);
    const struct {
        float value, factor, torso, obstacle;
        int32_t state;
        float result;
    } clamps[] = {
        {-80, 1, 0, 1e30f, 3, -40},  {80, 0.5f, 0, 1e30f, 3, 20}, {-35, 1, 0, 1e30f, 18, -30},
        {-35, 1, -10, 10, 3, -10},   {35, 1, 12, 10, 3, 12},      {35, 1, 12, 20, 3, 35},
    };
    for (const auto& c : clamps) {
        s.MovementState = c.state;
        s.TorsoRotation.x = c.torso;
        s.ObstacleDistance = c.obstacle;
        float v = c.value;
        s.ClampTurnStep(&v, c.factor);
        EXPECT_EQ(v, c.result) << c.value << " " << c.state << " " << c.torso;
    }
    s.TorsoRotation = FVEC3{};
    s.ObstacleDistance = 1e30f;
    // Not under control: no turn.
    s.MovementState = 3;
    g_localPlayers[0].turn = 0.5f;
    EXPECT_EQ(s.GetTurnInput(), 0.0f);
    Control(s);
    float curve = 0.0f;
    const float rate = s.GetTurnRate();
    EXPECT_EQ(rate, 360.0f) << "the first player's soldier on foot turns freely";
    EXPECT_NEAR(s.GetTurnInput(), rate * GameFrameTime(), 1e-4f);
    EXPECT_NEAR(s.GetTurnAmount(&curve), 0.25f * rate * GameFrameTime(), 1e-4f);
    EXPECT_EQ(curve, 0.25f);
    g_localPlayers[0].turn = -0.5f;
    EXPECT_NEAR(s.GetTurnAmount(&curve), -0.25f * rate * GameFrameTime(), 1e-4f) << "a left stick turns left";
    EXPECT_EQ(curve, -0.25f);
    g_localPlayers[0].turn = 0.5f;
    g_localPlayers[0].preciseAim = 1;
    s.GetTurnAmount(&curve);
    EXPECT_EQ(curve, 0.5f) << "precise aim without fine turn: the stick as it is";
    g_localPlayers[0].preciseAim = 0;
    // A state that turns left only refuses a right turn; analogue control passes its value.
    s.MovementState = 5;
    EXPECT_EQ(s.GetTurnInput(), 0.0f);
    g_localPlayers[0].controlMode = 1;
    g_localPlayers[0].analogueTurn = -2.0f;
    EXPECT_EQ(s.GetTurnInput(), -2.0f);
    g_localPlayers[0].controlMode = 0;
    // The turn is applied, and cancelled toward an obstacle near on that side.
    s.MovementState = 3;
    FVEC3 rotation{0.0f, 0.0f, 0.0f};
    s.ApplyPlayerTurn(&rotation);
    EXPECT_GT(rotation.y, 0.0f);
    s.ObstacleDistance = 10.0f;
    s.ObstacleDirection = FVEC3{1.0f, 0.0f, 0.0f};  // 90 degrees off the facing: this turn is free
    rotation.y = 0.0f;
    s.ApplyPlayerTurn(&rotation);
    EXPECT_GT(rotation.y, 0.0f);
    s.ObstacleDirection = FVEC3{-1.0f, 0.0f, 0.0f};
    rotation.y = 0.0f;
    s.ApplyPlayerTurn(&rotation);
    EXPECT_EQ(rotation.y, 0.0f) << "no turn toward the obstacle";
    s.ObstacleDirection = FVEC3{-0.5f, 0.8f, 0.0f};
    s.ApplyPlayerTurn(&rotation);
    EXPECT_GT(rotation.y, 0.0f) << "a steep obstacle does not stop the turn";
}

TEST_F(GruntTest, RecordHitKeepsTheStrongestHitOfTheFrame) {
    CHLOGrunt& s = *soldier_;
    std::unique_ptr<CHLOGrunt> a(CHLOGrunt::MakeBare(2, 61, 100.0f));
    std::unique_ptr<CHLOGrunt> b(CHLOGrunt::MakeBare(2, 62, 100.0f));
    CHLOGrunt* sourceA = a.get();
    CHLOGrunt* sourceB = b.get();
    const FVEC3 dir1{1, 0, 0}, dir2{0, 0, 1};
    s.RecordHit(nullptr, dir1, sourceA, sourceA, 10.0f);
    EXPECT_EQ(s.HitSource, sourceA);
    EXPECT_EQ(s.HitStrength, 10.0f);
    EXPECT_EQ(s.LastHitJoint, 0) << "no instance: joint 0";
    s.RecordHit(nullptr, dir2, sourceB, sourceB, 5.0f);
    EXPECT_EQ(s.HitSource, sourceA) << "a weaker hit of another source is ignored";
    s.RecordHit(nullptr, dir2, nullptr, sourceB, 50.0f);
    EXPECT_EQ(s.HitSource, sourceA) << "no attacker: ignored";
    s.RecordHit(nullptr, dir2, sourceB, sourceB, 20.0f);
    EXPECT_EQ(s.HitSource, sourceB);
    EXPECT_EQ(s.HitAttacker, sourceB);
    EXPECT_EQ(s.HitStrength, 20.0f);
    EXPECT_EQ(s.LastHitDirection.z, 1.0f);
}

TEST_F(GruntTest, AttackRangeAndStrikeByStanceSideAndWeapon) {
    std::unique_ptr<CHLOGrunt> target(CHLOGrunt::MakeBare(2, 63, 100.0f));
    CHLOGrunt& s = *soldier_;
    WeaponStat rifle;
    rifle.weaponClass = 0;
    WeaponStat fist;
    fist.weaponClass = 14;
    // Squared distance x 0.01 against the range: 100 units away gives 100.
    const struct {
        float distance;
        int32_t mode;
        uint8_t side;
        const WeaponStat* weapon;
        int range, strike;
    } cases[] = {
        {100, MOVE_WALK, 1, &rifle, 1, 1},   // 150 > 100
        {125, MOVE_WALK, 1, &rifle, 0, 0},   // 156
        {150, MOVE_CRAWL, 1, &rifle, 1, 0},  // crawling: 250 > 225; a strike needs 150
        {95, MOVE_WALK, 1, &fist, 1, 1},     // 90 < 100
        {105, MOVE_WALK, 1, &fist, 1, 0},
        {120, MOVE_WALK, 0, &fist, 1, 1},    // the local side: x 1.5 (144 against 150)
        {130, MOVE_WALK, 0, &fist, 1, 0},    // 169: in range (225), out of reach
        {100, MOVE_WALK, 1, nullptr, 1, 0},  // nothing held strikes nothing
    };
    for (const auto& c : cases) {
        g_localSide = c.side == 0 ? s.Player : 255;
        s.MoveMode = c.mode;
        s.HeldWeapon = c.weapon;
        target->LastPosition = FVEC3{c.distance, 0.0f, 0.0f};
        EXPECT_EQ(s.IsWithinAttackRange(target.get()), c.range) << c.distance << " " << c.mode;
        EXPECT_EQ(s.CanStrikeTarget(target.get()), c.strike) << c.distance << " " << c.mode;
    }
    target->Life = 0.0f;
    EXPECT_EQ(s.IsWithinAttackRange(target.get()), 0) << "a dead target";
    EXPECT_EQ(s.CanStrikeTarget(target.get()), 0);
}

TEST_F(GruntTest, AnimationBySourceAndTheWeaponsMissingProneReload) {
    CHLOGrunt& s = *soldier_;
    EXPECT_EQ(s.GetAnimation(1, kNoAnimSlot, nullptr), nullptr) << "slot 491 is none";
    EXPECT_EQ(s.GetAnimation(0, 45, nullptr), nullptr) << "kind 45 indexes nothing";
    EXPECT_EQ(s.GetAnimation(2, 7, nullptr), nullptr) << "no weapon";
    EXPECT_EQ(s.GetAnimation(3, 0, nullptr), nullptr);
    EXPECT_EQ(s.GetAnimation(9, 0, nullptr), nullptr);
    WeaponStat pistol;
    pistol.weaponClass = 3;
    s.HeldWeapon = &pistol;
    filetest::ReportCatcher reports;
    EXPECT_EQ(s.GetAnimation(2, 7, nullptr), nullptr);
    EXPECT_TRUE(reports.Contains("Weapon: required anim (prone reload) missing!"));
    s.UpdateWeaponStance();
    EXPECT_EQ(s.WeaponStance, 1);
    s.HeldWeapon = nullptr;
    s.UpdateWeaponStance();
    EXPECT_EQ(s.WeaponStance, 0);
    // The posture class is worked out in the same call, in its order of precedence.
    const struct {
        uint32_t dragging;
        int32_t exhausted, sneaking;
        bool carrying;
        int32_t posture;
    } postures[] = {{GRUNTF_DRAGGING, 1, 1, true, 5}, {0, 1, 1, true, 1}, {0, 0, 1, true, 2},
                    {0, 0, 0, true, 4},               {0, 0, 0, false, 0}};
    for (const auto& p : postures) {
        s.GruntFlags = p.dragging;
        s.Exhausted = p.exhausted;
        s.Sneaking = p.sneaking;
        s.CarriedObject = p.carrying ? &s : nullptr;
        int changed = 0;
        s.GetAnimation(0, 2, &changed);
        EXPECT_EQ(s.PostureClass, p.posture);
        EXPECT_EQ(s.PreviousPostureClass, p.posture);
    }
    s.CarriedObject = nullptr;
    s.PostureClass = s.PreviousPostureClass = POSTURECLASS_CARRYING;
    int changed = 0;
    s.GetAnimation(0, 2, &changed);
    EXPECT_EQ(changed, 1);
    EXPECT_FLOAT_EQ(s.LeanFadeTime, 0.3f) << "leaving the carrying class fades the lean";
}

TEST_F(GruntTest, ThePendingActionWaitsOutSurrender) {
    CHLOGrunt& s = *soldier_;
    s.PendingAction = 309;  // the demo file's surrender rule
    for (const int32_t state : {136, 137, 138, 139, 300}) {
        s.MovementState = state;
        s.Process();
        EXPECT_EQ(s.MovementState, state) << "not asked again in " << state;
    }
    s.SetMovementState(3);
    s.Process();
    EXPECT_EQ(s.MovementState, 136) << "asked again once standing";
}

TEST_F(GruntTest, AKnockedDownSoldierGetsUpAfter4sOrIsCrushedUnderAVehicle) {
    RecordingGrunt s;
    s.GruntFlags |= GRUNTF_KNOCKEDDOWN;
    s.KnockDownTime = GameMilliseconds();
    s.SetMovementState(32);
    for (int i = 0; i < 199; ++i) Step(20);
    s.Process();
    EXPECT_EQ(s.MovementState, 32) << "the rag doll never settles: still down at 3.98 s";
    Step(40);
    s.Process();
    EXPECT_EQ(s.MovementState, 153) << "up after 4 s";
    EXPECT_EQ(s.GruntFlags & GRUNTF_KNOCKEDDOWN, 0u);
    // A bike on top does not crush; another vehicle does.
    TestVehicle bike(11), truck(3);
    s.above = &bike;
    s.GruntFlags |= GRUNTF_KNOCKEDDOWN;
    s.ragDollAtRest = 1;
    s.Process();
    EXPECT_EQ(s.Life, 100.0f);
    EXPECT_EQ(s.MovementState, 153);
    s.above = &truck;
    s.GruntFlags |= GRUNTF_KNOCKEDDOWN;
    s.Process();
    EXPECT_LE(s.Life, 0.0f) << "crushed";
    EXPECT_EQ(s.GruntFlags & GRUNTF_KNOCKEDDOWN, 0u);
}

TEST_F(GruntTest, TheFrameRunsItsStepsInOrder) {
    RecordingGrunt s;
    s.Process();
    const std::vector<std::string> expected = {"speech end", "face",   "remove dead", "skip test",
                                               "look",       "move",   "settle",      "weapon",
                                               "projectile alert", "perception", "sight", "speech lines"};
    EXPECT_EQ(s.steps, expected);
}

}  // namespace grunttest
