// What the demo level's guards notice and how a fight there plays out, through the game's own
// frame: a guard in front of the player takes him into its records and as its primary target
// (the level hears event 62), a shot handed to the patrol guard hurts it and raises the alarm,
// and the player creeping up behind the sentry strangles it under FIRE.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "ai/Behaviour.h"
#include "ai/DetectionMonitor.h"
#include "ai/perception/PerceptionSupport.h"
#include "world/Environment.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "player/LocalPlayer.h"
#include "platform/os/Os.h"
#include "shell/Shell.h"
#include "shell/StageSequencer.h"
#include "shell/screens/HUDBarCtrl.h"

namespace perceptiondemotest {

constexpr int kKeyFire = 0x39;

class PerceptionDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override
    {
        DemoLevelWindowTest::TearDown();
        SetBehaviourFactory(nullptr);
        EventLogReset();
    }
    void StartDemo()
    {
        LogEvents();
        // The soldiers stand and kneel where the tests put them: their behaviours never want them.
        SetBehaviourFactory(&CreateInertBehaviour);
        StartDemoGame(20);
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        player_ = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(player_, nullptr);
        g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [this](CHLO* h) {
            if (h->ScriptName == "PatrolGuard") guard_ = AsGrunt(h);
            return 0;
        });
        ASSERT_NE(guard_, nullptr);
    }
    static void Frames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    // The log closed first, so that every line so far is in the file.
    std::string Log()
    {
        EventLogReset();
        return LoggedLines();
    }
    static void Place(CHLOGrunt* s, float x, float z, float yaw)
    {
        FVEC3 at{x, 2.0f, z};
        const FVEC3 rotation{0.0f, yaw, 0.0f};
        s->SetPosition(&at, 1);
        s->SetRotation(&rotation);
    }
    // The guard stands where it is put: its patrol is stopped.
    void HoldGuard()
    {
        Frames(1);  // the level's first frame, whose script sends the guard round his patrol
        guard_->SetAction(1, HOLD_POSITION);
        guard_->AIMovementSwitch = 0;
    }

    CHLOGrunt* player_ = nullptr;
    CHLOGrunt* guard_ = nullptr;
};

TEST_F(PerceptionDemoTest, AGuardSeesThePlayerInFrontOfItAndMakesHimItsTarget)
{
    StartDemo();
    HoldGuard();
    Place(guard_, -300.0f, -400.0f, 0.0f);
    Place(player_, -300.0f, -100.0f, 180.0f);
    int frames = 0;
    for (; frames < 200 && guard_->FindSeenRecord(player_) == nullptr; ++frames) Frames(1);
    ASSERT_NE(guard_->FindSeenRecord(player_), nullptr) << "seen within " << frames << " frames";
    Frames(2);
    EXPECT_EQ(guard_->PrimaryTarget, player_);
    EXPECT_GT(guard_->LastSawEnemyTime, 0u);
    const std::string lines = Log();
    EXPECT_NE(lines.find("event 62 " + std::to_string(guard_->ID)), std::string::npos) << lines.substr(0, 4000);
    EXPECT_NE(lines.find("ai primary " + std::to_string(guard_->ID) + " " + std::to_string(player_->ID)),
              std::string::npos);
    // Nothing of the fight reached a position or an angle as a bad number.
    for (const CHLOGrunt* s : {guard_, player_}) {
        FVEC3 at, rotation;
        s->GetPosition(&at);
        s->GetRotation(&rotation);
        for (const float v : {at.x, at.y, at.z, rotation.x, rotation.y, rotation.z, s->DesiredTorsoRotation.y})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST_F(PerceptionDemoTest, ThePlayerStranglesTheSentryFromBehindUnderFire)
{
    StartDemo();
    HoldGuard();
    // The guard looks away along +z; the player stands 60 units behind it, unarmed.
    Place(guard_, -300.0f, -400.0f, 0.0f);
    Place(player_, -300.0f, -460.0f, 0.0f);
    player_->SelectItem(nullptr, 0);
    const float full = guard_->Life;
    ASSERT_GT(full, 0.0f);
    int frames = 0;
    for (; frames < 30 && !(player_->ContactKind == 3 && player_->ContactUnit == guard_); ++frames) Frames(1);
    ASSERT_EQ(player_->ContactKind, 3) << "a strangle from behind after " << frames << " frames";
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    Frames(1);
    EXPECT_EQ(player_->StrangleVictim, guard_);
    EXPECT_EQ(guard_->Strangler, player_);
    EXPECT_NEAR(guard_->Life, 0.75f * full, 0.01f);
    EXPECT_FLOAT_EQ(CHUDBarCtrl::GetHoldReference(), static_cast<float>(static_cast<int16_t>(full)));
    const std::string lines = Log();
    EXPECT_NE(lines.find("event 76 " + std::to_string(guard_->ID) + " " + std::to_string(player_->ID) + " 1"),
              std::string::npos)
        << lines.substr(0, 4000);
}

// The projectile's hand-off to the soldier it hit (what the shot-impact code does once shots
// reach soldiers): the hit reaction hurts the guard by the zone and raises the alarm, and the
// game's frame carries the alarm on.
TEST_F(PerceptionDemoTest, AShotHurtsTheGuardAndRaisesTheAlarm)
{
    StartDemo();
    HoldGuard();
    Place(guard_, -300.0f, -400.0f, 0.0f);
    Place(player_, -300.0f, -700.0f, 0.0f);
    Frames(2);
    ASSERT_EQ(g_pDetectionMonitor->alarmOn, 0);
    const float full = guard_->Life;
    FVEC3 chest;
    ASSERT_TRUE(guard_->GetJointPosition(17, &chest));
    guard_->TakeShot(FVEC3{0.0f, 0.0f, 1.0f}, 10.0f, player_, 3, chest, true);
    Frames(5);
    EXPECT_LT(guard_->Life, full) << "the shot hurt";
    EXPECT_EQ(g_pDetectionMonitor->alarmOn, 1) << "the shot guard raised the alarm";
    EXPECT_GE(guard_->Alertness, ALERT);
    EXPECT_EQ(guard_->LastShooter, player_);
    const std::string lines = Log();
    EXPECT_NE(lines.find("ai hit " + std::to_string(guard_->ID) + " raises the alarm"), std::string::npos)
        << lines.substr(0, 4000);
    EXPECT_NE(lines.find("ai alarm on"), std::string::npos);
    // A second of the alarm later no position, angle or aim of any unit is a bad number.
    Frames(50);
    for (const int type : {HLOT_SOLDIER, HLOT_ANIMAL, HLOT_VEHICLE}) {
        g_pHLOManager->ForEachOfType(type, [](CHLO* h) {
            if (!h->IsUnit()) return 0;
            const auto* u = static_cast<const CHLOUnit*>(h);
            FVEC3 at, rotation;
            u->GetPosition(&at);
            u->GetRotation(&rotation);
            for (const float v : {at.x, at.y, at.z, rotation.x, rotation.y, rotation.z, u->DesiredTorsoRotation.x,
                                  u->DesiredTorsoRotation.y, u->DesiredHeadRotation.y})
                EXPECT_TRUE(std::isfinite(v)) << h->ID;
            for (const SeenTargetRecord& r : u->SeenTargets) EXPECT_TRUE(std::isfinite(r.recognition)) << h->ID;
            return 0;
        });
    }
}

// The kinds of contact by where the two stand and what the attacker holds, one candidate examined
// per call until the victim's turn comes.
TEST_F(PerceptionDemoTest, ContactKindsAsOneTable)
{
    StartDemo();
    HoldGuard();
    CHLOInventory* const pistol = player_->CurrentItem;
    CHLOInventory* const rifle = guard_->CurrentItem;
    ASSERT_GE(CHLOInventory::WeaponClassOf(rifle), 0) << "the guard starts armed";
    ASSERT_EQ(CHLOInventory::WeaponClassOf(pistol), 3) << "the player starts with a pistol";
    struct Case {
        const char* what;
        bool playerAttacks;   // else the guard attacks the player
        float attackerZ, attackerYaw;
        bool armed, kneeling;
        int32_t kind;
    };
    // The victim stands at z -400 looking along +z.
    for (const Case c : {Case{"behind, local player", true, -460.0f, 0.0f, false, false, 3},
                         Case{"behind, AI", false, -460.0f, 0.0f, false, false, 1},
                         Case{"behind a kneeling victim", true, -460.0f, 0.0f, false, true, 9},
                         Case{"facing, pistol", true, -340.0f, 180.0f, true, false, 7},
                         Case{"facing, rifle", false, -340.0f, 180.0f, true, false, 8},
                         Case{"facing, unarmed", true, -340.0f, 180.0f, false, false, 1},
                         Case{"out of reach", true, -700.0f, 0.0f, false, false, 0}}) {
        SCOPED_TRACE(c.what);
        CHLOGrunt* attacker = c.playerAttacks ? player_ : guard_;
        CHLOGrunt* victim = c.playerAttacks ? guard_ : player_;
        Place(victim, -300.0f, -400.0f, 0.0f);
        Place(attacker, -300.0f, c.attackerZ, c.attackerYaw);
        attacker->SelectItem(c.armed ? (c.playerAttacks ? pistol : rifle) : nullptr, 0);
        victim->MoveMode = c.kneeling ? MOVE_KNEEL : MOVE_WALK;
        Frames(2);
        attacker->ContactUnit = nullptr;
        attacker->ContactKind = 0;
        int32_t kind = -1;
        for (int i = 0; i < 16; ++i) {
            if (attacker->UpdateCloseContact(&kind) == victim) break;
        }
        EXPECT_EQ(kind, c.kind);
        victim->MoveMode = MOVE_WALK;
    }
}

TEST_F(PerceptionDemoTest, AStrikeOfKindThreeOnAGuardThatCannotBeHurtOnlyStampsTheShotTime)
{
    StartDemo();
    HoldGuard();
    Place(guard_, -300.0f, -400.0f, 0.0f);
    Place(player_, -300.0f, -460.0f, 0.0f);
    player_->SelectItem(nullptr, 0);
    guard_->Destructible = 0;
    const float life = guard_->Life;
    Frames(40);   // the fist gets ready
    ASSERT_EQ(player_->ContactKind, 3);
    player_->LastShotTime = 0;
    // One candidate a search: the strike lands when the guard's turn comes.
    for (int i = 0; i < 16 && player_->LastShotTime == 0; ++i) player_->StrikeCloseContact();
    EXPECT_EQ(player_->LastShotTime, GameMilliseconds());
    EXPECT_EQ(player_->StrangleVictim, nullptr);
    EXPECT_FLOAT_EQ(guard_->Life, life);
    EXPECT_EQ(Log().find("event 76 "), std::string::npos);
}

// Whose pocket the player's soldier can pick, as one table of refusals; a search that finds
// nobody while the picking runs cancels it; an empty pocket gives nothing.
TEST_F(PerceptionDemoTest, PocketPickingRefusalsAndTheTheft)
{
    StartDemo();
    HoldGuard();
    CHLOInventory* const pistol = player_->CurrentItem;
    CHLOInventory* const loot = guard_->CurrentItem;
    ASSERT_NE(loot, nullptr);
    struct Case {
        const char* what;
        bool skill, fist;
        float thiefZ, guardYaw;
        bool found;
    };
    // The guard stands at z -400; the thief behind it faces +z.
    for (const Case c : {Case{"behind, skilled, fist", true, true, -460.0f, 0.0f, true},
                         Case{"no skill", false, true, -460.0f, 0.0f, false},
                         Case{"not the fist", true, false, -460.0f, 0.0f, false},
                         Case{"the guard faces the thief", true, true, -460.0f, 180.0f, false},
                         Case{"100 units or more away", true, true, -530.0f, 0.0f, false}}) {
        SCOPED_TRACE(c.what);
        Place(guard_, -300.0f, -400.0f, c.guardYaw);
        Place(player_, -300.0f, c.thiefZ, 0.0f);
        player_->Skills = c.skill ? 0x2u : 0u;
        player_->SelectItem(c.fist ? nullptr : pistol, 0);
        guard_->PocketItem = loot;
        Frames(40);   // the fist gets ready
        EXPECT_EQ(player_->FindPickpocketVictim() == guard_, c.found);
    }
    // The picking under way, the victim gone out of reach: the next search cancels it.
    CLocalPlayer& p = g_localPlayers[0];
    Place(player_, -300.0f, -900.0f, 0.0f);
    player_->Skills = 0x2u;
    player_->SelectItem(nullptr, 0);
    Frames(2);
    player_->MovementState = 154;
    p.timedAction.running = 1;
    p.timedAction.count = 3;
    EXPECT_EQ(player_->FindPickpocketVictim(), nullptr);
    EXPECT_EQ(p.timedAction.count, 0) << "cancelled";
    // The theft: the item changes hands; an empty pocket changes nothing.
    guard_->PocketItem = loot;
    player_->StealItem(guard_);
    EXPECT_GE(player_->SlotOf(loot), 0);
    EXPECT_LT(guard_->SlotOf(loot), 0);
    CHLOInventory* const before = player_->CurrentItem;
    guard_->PocketItem = nullptr;
    player_->StealItem(guard_);
    EXPECT_EQ(player_->CurrentItem, before);
}

// The point looked at on a soldier by its state, and the soldier's sight cache: a second ray
// test of an unmoved pair is answered without a ray.
TEST_F(PerceptionDemoTest, TargetPointsAndTheSightCache)
{
    StartDemo();
    HoldGuard();
    Place(guard_, -300.0f, -400.0f, 0.0f);
    Place(player_, -300.0f, -100.0f, 180.0f);
    Frames(2);
    FVEC3 at;
    player_->GetPosition(&at);
    struct Case {
        const char* what;
        int32_t mode;
        float life;
        float raised;
    };
    const float life = player_->Life;
    for (const Case c : {Case{"walking", MOVE_WALK, life, 100.0f}, Case{"kneeling", MOVE_KNEEL, life, 100.0f},
                         Case{"crawling", MOVE_CRAWL, life, 0.0f}, Case{"dead", MOVE_WALK, 0.0f, 50.0f}}) {
        SCOPED_TRACE(c.what);
        player_->MoveMode = c.mode;
        player_->Life = c.life;
        perception::SightTrace trace;
        perception::g_sightTrace = &trace;
        guard_->CanSee(player_, 21, 0, 1, 1);
        perception::g_sightTrace = nullptr;
        EXPECT_NEAR(trace.point[1], at.y + c.raised, 0.01f);
    }
    player_->Life = life;
    player_->MoveMode = MOVE_WALK;
    const uint32_t before = g_pEnvironment->GetRayCastCount();
    const int first = guard_->CanSee(player_, 18, 1, 1, 0, 0, 1);
    const uint32_t afterFirst = g_pEnvironment->GetRayCastCount();
    EXPECT_GT(afterFirst, before) << "the first test casts";
    EXPECT_EQ(guard_->CanSee(player_, 18, 1, 1, 0, 0, 1), first);
    EXPECT_EQ(g_pEnvironment->GetRayCastCount(), afterFirst) << "the second is answered from the cache";
    EXPECT_EQ(guard_->CanSee(player_, 99, 1, 1, 0, 0, 1), guard_->CanSee(player_, 99, 1, 1, 0, 0, 0))
        << "a joint outside the table is never cached";
}

// owai sight starts the demo level headless and prints each test of the patrol guard's sight of
// the player in order: the player stands behind the guard's cone, so only the ray without the
// cone sees him.
TEST(PerceptionToolTest, OwaiSightPrintsEveryTestOfTheGuardsSightOfThePlayer)
{
    const std::string owai = plat::ProgramDirectory() + "/owai";
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(owai) || !std::filesystem::exists(data)) GTEST_SKIP() << "the tool is not built";
    int status = -1;
    const std::string coned = ostest::RunCommand(owai + " sight " + data + " Demo PatrolGuard PlayerSoldier 2>&1", status);
    EXPECT_EQ(status, 0) << coned;
    for (const char* line : {"1 mission running: pass", "2 distance 234.3 within D 20000.0: pass",
                             "3 not hidden in a vehicle: pass", "6 zones same, reached 1: pass",
                             "7 point distance 244.6 sight range 2250.0 visibility 1.00: pass", "8 view cone 120.0 x 60.0: FAIL",
                             "answer 0"})
        EXPECT_NE(coned.find(line), std::string::npos) << line << "\n" << coned;
    const std::string open = ostest::RunCommand(owai + " sight " + data + " Demo PatrolGuard PlayerSoldier --no-cone 2>&1", status);
    EXPECT_EQ(status, 0) << open;
    for (const char* line : {"8 view cone not tested", "10 ray clear, hit -1: pass", "answer 1"})
        EXPECT_NE(open.find(line), std::string::npos) << line << "\n" << open;
}

}  // namespace perceptiondemotest
