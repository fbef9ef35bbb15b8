// The demo level's soldiers in the running game (the level started and stepped through the
// game's own frame): the animation slots its set-up binds, the guards' and the player's states
// with the animations they start on the model, aiming and the level's sighting questions, the
// pause screen's save refusal, and saves of a patrolling, a sleeping and a dead soldier.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DemoObjectsSupport.h"
#include "FileTestSupport.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/RuleSet.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/AnimSlots.h"
#include "player/LocalPlayer.h"
#include "player/script/LevelModule.h"
#include "shell/Game.h"
#include "shell/SaveState.h"
#include "shell/screens/PauseScreen.h"

namespace demosoldierstest {

using demoobjects::DemoObjectsTest;

// Slots the demo level binds: its standard and dog sets (183), every other slot a movement
// state or a strafe names, and the goat's four.
constexpr int32_t kDemoSlots = 386;

class DemoSoldiersTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    static CAnimInstance* Model(CHLOGrunt* s) { return s != nullptr ? s->GetAnimInstance() : nullptr; }
    static CAnim* Slot(const char* name) { return GetSlotAnim(FindAnimSlot(name)); }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    bool Reload() {
        levelShutDown();
        return readSaveFile(nullptr, g_pGame) == 1 && StartDemoLevel();
    }
};

TEST_F(DemoSoldiersTest, TheLevelBindsItsSlotsByNameAndTheShutDownEmptiesThem) {
    EXPECT_EQ(CountFilledAnimSlots(), kDemoSlots);
    ASSERT_NE(Slot("STANDING_WALK_WITH_RIFLE"), nullptr);
    EXPECT_NE(Slot("STANDING_WALK_WITH_RIFLE"), Slot("STANDING_RUN_WITH_RIFLE"));
    EXPECT_EQ(Slot("USE_BINOCULARS"), nullptr) << "a slot no soldier state or set names stays empty";
    GameFuncs* game = GetGameFuncs();
    filetest::ReportCatcher reports;
    EXPECT_EQ(game->AnimLoadToSlot("NO_SUCH_SLOT", "Idle.prs"), 0);
    EXPECT_TRUE(reports.Contains("Anim 'NO_SUCH_SLOT' slot name not defined in code!"));
    EXPECT_EQ(game->AnimLoadToSlot("sit", "Idle.prs"), 0) << "names are case-sensitive";
    CAnim* walk = Slot("STANDING_WALK_WITH_RIFLE");
    EXPECT_EQ(game->AnimLoadToSlot("STANDING_WALK_WITH_PISTOL", "Run.prs"), 1);
    EXPECT_TRUE(reports.Contains("Attempt to load anim 'STANDING_WALK_WITH_PISTOL' twice!"));
    EXPECT_EQ(Slot("STANDING_WALK_WITH_RIFLE"), walk) << "the first binding stays";
    EXPECT_EQ(game->AnimLoadToSlot("USE_BINOCULARS", "NoSuchAnim.prs"), 0);
    EXPECT_TRUE(reports.Contains("Bad anim: 'NoSuchAnim.prs'"));
    EXPECT_EQ(Slot("USE_BINOCULARS"), nullptr);
    levelShutDown();
    EXPECT_EQ(CountFilledAnimSlots(), 0);
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    EXPECT_EQ(CountFilledAnimSlots(), kDemoSlots);
}

TEST_F(DemoSoldiersTest, APatrolGuardWalksTurnsAndItsModelPlaysEachStatesAnimation) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr) << "the demo world's guards are soldiers";
    CAnimInstance* model = Model(guard);
    ASSERT_NE(model, nullptr) << "in the demo figure";
    EXPECT_EQ(guard->MovementState, 1) << "a guard of the other side starts in its patrol stance";
    EXPECT_EQ(model->GetLayerAnim(0), Slot("STANDING_PATROL_STANCE_WITH_RIFLE"));
    // On its patrol towards Y1 it walks.
    guard->SetWaypoint(1);
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    Frames(3);
    EXPECT_EQ(guard->MovementState, 9);
    EXPECT_EQ(model->GetLayerAnim(0), Slot("STANDING_WALK_WITH_RIFLE"));
    // Told to face the hut it stops, turns on the spot to the left and stands.
    FVEC3 hut;
    Find("Hut")->GetPosition(&hut);
    guard->TurnToFacePosition(&hut, 0);
    Frames(2);
    EXPECT_EQ(guard->MovementState, 5);
    EXPECT_EQ(model->GetLayerAnim(0), Slot("STANDING_TURN_LEFT_WITH_RIFLE"));
    Frames(60);
    EXPECT_EQ(guard->Action, HOLD_POSITION);
    EXPECT_EQ(guard->MovementState, 3);
    FVEC3 rotation, at;
    guard->GetRotation(&rotation);
    guard->GetPosition(&at);
    const float wanted = std::atan2(hut.x - at.x, hut.z - at.z) * 57.29578f + 360.0f;
    EXPECT_NEAR(std::fmod(rotation.y + 360.0f, 360.0f), std::fmod(wanted, 360.0f), 1.0f);
}

TEST_F(DemoSoldiersTest, ARunAfterAWalkGoesOnInStepAndALoopInItsModeRestartsNothing) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    CAnimInstance* model = Model(guard);
    ASSERT_NE(model, nullptr);
    // Frozen in place: the states set here stay, no automatic rule stops the standing guard.
    guard->Instance->flags |= 0x8000;
    guard->SetMovementState(13);
    Frames(30);
    ASSERT_EQ(model->GetLayerAnim(0), Slot("STANDING_RUN_WITH_RIFLE"));
    ASSERT_FALSE(model->layers[0].IsBlending());
    // The walk (30 frames) starts at the run's frame plus 2.
    model->SetLayerFrame(0, 12.0f);
    guard->SetMovementState(9);
    guard->StartMovementStateAnim(9, 0);
    EXPECT_EQ(model->GetLayerAnim(0), Slot("STANDING_WALK_WITH_RIFLE"));
    EXPECT_EQ(model->layers[0].targetFrame, 14.0f);
    Frames(30);
    // Back to the run (20 frames) from the walk's frame 28: 30 wraps to 10.
    model->SetLayerFrame(0, 28.0f);
    guard->SetMovementState(13);
    guard->StartMovementStateAnim(13, 0);
    EXPECT_EQ(model->layers[0].targetFrame, 10.0f);
    // The run loops on in the same mode: starting its state again plays nothing.
    Frames(30);
    const int32_t starts = guard->AnimStarts;
    const float frame = model->GetLayerFrame(0);
    guard->StartMovementStateAnim(13, 0);
    EXPECT_EQ(guard->AnimStarts, starts);
    EXPECT_EQ(model->GetLayerFrame(0), frame);
    EXPECT_NE(guard->UnitStateFlags & UNITF_ANIMSTARTED, 0u);
}

TEST_F(DemoSoldiersTest, DyingOnTheOtherSideClearsTheInstancesBit2) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    g_localSide = player->Player;
    guard->Instance->flags |= 0x2;
    player->Instance->flags |= 0x2;
    CAnim* last = Model(guard)->GetLayerAnim(0);
    guard->SetMovementState(kStateDead);
    player->SetMovementState(kStateDead);
    EXPECT_EQ(guard->Instance->flags & 0x2, 0u);
    EXPECT_NE(player->Instance->flags & 0x2, 0u) << "the local side keeps it";
    Frames(2);
    EXPECT_EQ(Model(guard)->GetLayerAnim(0), last) << "the dead state changes no animation";
    EXPECT_NE(guard->UnitStateFlags & UNITF_ANIMSTARTED, 0u);
}

TEST_F(DemoSoldiersTest, OneFrameRecoversAnArmedSoldiersRecoilOnceAndAnUnarmedOnesNotAtAll) {
    Frames(15);  // past the 200 ms that recoil is held after its last change
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(guard->HasWeapon(), 1) << "the guard holds his rifle";
    player->SelectItem(nullptr, 0);
    ASSERT_EQ(player->HasWeapon(), 0) << "the fist is no weapon";
    for (CHLOGrunt* s : {guard, player}) {
        s->Recoil = FVEC3{10.0f, 10.0f, 0.0f};
        s->RecoilTime = 0;
    }
    Frames(1);
    const float step = guard->ApplyExperienceModifier(9, 100.0f) * 0.02f;
    ASSERT_GT(step, 0.0f);
    EXPECT_NEAR(guard->Recoil.x, 10.0f - step, 1e-4f);
    EXPECT_NEAR(guard->Recoil.y, 10.0f - step, 1e-4f);
    EXPECT_EQ(player->Recoil.x, 10.0f);
    EXPECT_EQ(player->Recoil.y, 10.0f);
}

TEST_F(DemoSoldiersTest, AimingAsksTheLevelsSightingQuestionsAndThePauseScreenSeesASurrender) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    g_localPlayers[0].controlledUnit = player;
    WeaponStat pistol;
    pistol.weaponClass = 3;
    player->HeldWeapon = &pistol;
    player->SetMovementState(3);
    player->PrimaryTarget = guard;
    Events().clear();
    EXPECT_EQ(player->ShouldAim(), 1) << "the demo answers the second question";
    ASSERT_EQ(EventsOf(37).size(), 1u);
    ASSERT_EQ(EventsOf(38).size(), 1u);
    EXPECT_EQ(EventsOf(37)[0].words[0], player->ID);
    EXPECT_EQ(EventsOf(37)[0].words[1], guard->ID);
    EXPECT_EQ(player->AimTime, GameMilliseconds());
    // A guard with a target but no reason of its own does not raise its weapon, nor ask.
    guard->HeldWeapon = &pistol;
    guard->PrimaryTarget = player;
    guard->SetMovementState(3);
    Events().clear();
    EXPECT_EQ(guard->ShouldAim(), 0);
    EXPECT_TRUE(EventsOf(37).empty());
    guard->AimRequest = 1;
    EXPECT_EQ(guard->ShouldAim(), 1);
    player->HeldWeapon = nullptr;
    guard->HeldWeapon = nullptr;

    // The pause screen refuses a save while the player's soldier surrenders.
    EXPECT_FALSE(IsSavingRefused());
    player->SetMovementState(137);
    EXPECT_TRUE(IsSavingRefused());
    player->SetMovementState(3);
    EXPECT_FALSE(IsSavingRefused());
}

// The creation record of a guard of side 1 in the demo figure, active, west of the yard's soldiers.
void GuardRecord(_HLODEF& def, int32_t id) {
    _HLODEF::CopyName(def.ObjectName, sizeof def.ObjectName, "Figure", "model name");
    _HLODEF::CopyName(def.StatName, sizeof def.StatName, "Guard", "stat name");
    def.StatType = STAT_HUMAN;
    def.Player = 1;
    def.ID = id;
    def.Priority = 1;
    def.Flags = HLOF_ACTIVE;
    def.Position = FVEC3{-700.0f, 0.0f, -700.0f};
}

TEST_F(DemoSoldiersTest, CreationValuesOfTheRecordOrTheStatAndTheirLimits) {
    HLODefLease def;
    GuardRecord(*def, 80);
    def->Priority = 13;
    def->SetStatOverride(1, 0.0f);
    def->SetStatOverride(4, 50.0f);
    def->KindParam(9).i = 7;
    filetest::ReportCatcher reports;
    CHLOGrunt* made = AsGrunt(g_pHLOManager->CreateHLO(*def));
    ASSERT_NE(made, nullptr);
    CHLOGrunt* guard = Soldier("PatrolGuard");
    EXPECT_EQ(made->FieldOfView, 0.0f) << "0 is used as given";
    EXPECT_EQ(made->VerticalFieldOfView, guard->VerticalFieldOfView) << "-1000 takes the stat's";
    EXPECT_NE(guard->VerticalFieldOfView, 0.0f);
    EXPECT_FLOAT_EQ(made->HearingFactor, 0.5f);
    EXPECT_EQ(made->Priority, 1);
    EXPECT_TRUE(reports.Contains("rank 13 is outside 1..12"));
    EXPECT_EQ(made->MinAlertness, PASSIVE);
    EXPECT_TRUE(reports.Contains("minimum alertness 7 is outside 1..4"));
    EXPECT_GE(made->BreathBase, 90.0f);
    EXPECT_LE(made->BreathBase, 110.0f);
    EXPECT_EQ(made->PendingAction, -1);
    EXPECT_EQ(made->LastPosture, POSTURE_UPRIGHT);
}

// The conversation range is the record's first per-kind value in hundreds of units; a range that
// is no distance is reported and gives none, so the soldier never converses.
TEST_F(DemoSoldiersTest, TheConversationRangeComesFromTheRecordInHundreds) {
    const struct {
        float value;
        float range;
        bool converses;
        const char* report;
    } cases[] = {
        {0.0f, 0.0f, false, nullptr},
        {2.5f, 250.0f, true, nullptr},
        {-3.0f, 0.0f, false, "conversation range -3 is not a distance"},
        {std::nanf(""), 0.0f, false, "is not a distance"},
    };
    int32_t id = 81;
    for (const auto& c : cases) {
        HLODefLease def;
        GuardRecord(*def, id++);
        def->KindParam(1).f = c.value;
        filetest::ReportCatcher reports;
        CHLOGrunt* made = AsGrunt(g_pHLOManager->CreateHLO(*def));
        ASSERT_NE(made, nullptr) << c.value;
        EXPECT_FLOAT_EQ(made->ConversationRange, c.range) << c.value;
        EXPECT_EQ((made->UnitStateFlags & UNITF_CONVERSE) != 0, c.converses) << c.value;
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.Contains(c.report)) << c.value;
        }
    }
}

TEST_F(DemoSoldiersTest, PatrollingSleepingAndDeadSoldiersRestoreAndSaveTheSameRecords) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* sleeper = Soldier("SleepingGuard");
    CHLOGrunt* dead = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(sleeper, nullptr);
    ASSERT_NE(dead, nullptr);
    RunTheLevelsFirstFrame();
    guard->SetWaypoint(1);
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    sleeper->SetAlertness(SLEEPING, 1);
    dead->RequestAction(304);
    dead->SetLife(0.0f);
    dead->DeathTime = GameMilliseconds();
    Frames(20);
    dead->RequestAction(0);
    Frames(2);
    ASSERT_EQ(guard->MovementState, 9);
    ASSERT_EQ(sleeper->MovementState, 133);
    ASSERT_EQ(dead->MovementState, kStateDead);
    EXPECT_EQ(HLORecordSize(HLOT_SOLDIER), 1352u);
    const std::vector<uint8_t> first = Save();
    ASSERT_TRUE(Reload()) << GetLevelStartFailure();
    guard = Soldier("PatrolGuard");
    sleeper = Soldier("SleepingGuard");
    dead = Soldier("PlayerSoldier");
    EXPECT_EQ(guard->MovementState, 9);
    EXPECT_EQ(guard->Action, FOLLOW_WAYPOINTS);
    EXPECT_EQ(sleeper->MovementState, 133);
    EXPECT_EQ(sleeper->Alertness, SLEEPING);
    EXPECT_EQ(dead->MovementState, kStateDead);
    EXPECT_EQ(dead->Life, 0.0f);
    EXPECT_EQ(dead->GetInjuryLevel(), 5);
    EXPECT_EQ(dead->Instance->flags & 0x8, 0u);
    // Dying happened before the save: the restore raises nothing of it.
    for (const demoobjects::LevelEvent& e : Events())
        EXPECT_TRUE(e.code != 76 && e.code != 85 && e.code != 6) << "event " << e.code;
    const std::vector<uint8_t> second = Save();
    ASSERT_EQ(first.size(), second.size());
    size_t differ = kSaveChainOffset;
    while (differ < first.size() && first[differ] == second[differ]) ++differ;
    EXPECT_EQ(differ, first.size()) << "the saves first differ at byte " << differ;
}

}  // namespace demosoldierstest
