// The demo soldiers' finders, target joints, breathing and a flanked gunner in the running game
// (the level started and stepped through the game's own frame): what the context actions are
// told is at hand (a climbable feature, a climb box, a ladder's foot or top, a switch, a soldier
// in view), the joint a crawling soldier aims at, the chest's breathing and the cold-weather
// breath, a guard at a fixed gun who leaves it when an enemy comes up behind him, and a guard
// killed in his AI turn who comes back at his start when the level lets him.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "DemoObjectsSupport.h"
#include "ai/ClimbBoxCache.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/LadderList.h"
#include "world/SwitchManager.h"

namespace demosoldierfinderstest {

constexpr float kPi = 3.14159265f;

class DemoSoldierFindersTest : public demoobjects::DemoObjectsTest {
protected:
    void TearDown() override
    {
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // Stands the soldier at the point facing the yaw, its head looking the same way.
    static void Place(CHLOGrunt* s, const FVEC3& at, float yaw)
    {
        s->SetPosition(&at, 1);
        const FVEC3 r{0.0f, yaw, 0.0f};
        s->SetRotation(&r);
        s->HeadRotation = FVEC3{};
        s->SetTorsoRotation(FVEC3{});
    }
    // The point the distance away from the origin along the yaw (0 along +z, 90 along +x).
    static FVEC3 Along(const FVEC3& from, float yaw, float distance)
    {
        const float r = yaw * kPi / 180.0f;
        return FVEC3{from.x + std::sin(r) * distance, from.y, from.z + std::cos(r) * distance};
    }
    static float YawTo(const FVEC3& from, const FVEC3& to)
    {
        float yaw = std::atan2(to.x - from.x, to.z - from.z) * 180.0f / kPi;
        return yaw < 0.0f ? yaw + 360.0f : yaw;
    }
};

// A ladder's foot is offered within 100 units and 45 degrees of the ladder's direction, its top
// within 150 units whatever the facing; forcing skips both tests.
TEST_F(DemoSoldierFindersTest, ALadderIsOfferedAtItsFootAndTopWithinTheirReach)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pLadderList, nullptr);
    Frames(1);
    // The ledge's ladder, climbed facing -z: its foot is approached from +z.
    ASSERT_EQ(g_pLadderList->GetCount(), 1);
    const int32_t index = 0;
    const Ladder& ladder = g_pLadderList->Get(index);
    ASSERT_NEAR(ladder.heading, 180.0f, 0.1f);
    const FVEC3 top{ladder.head.x, ladder.head.y + kLadderHeadRaise, ladder.head.z};
    const struct {
        const char* what;
        FVEC3 at;
        float yaw;
        int force;
        int32_t action;
    } cases[] = {
        {"foot, 90 away, facing it", Along(ladder.foot, 0.0f, 90.0f), 180.0f, 0, 54},
        {"foot, 90 away, 40 degrees off", Along(ladder.foot, 0.0f, 90.0f), 220.0f, 0, 54},
        {"foot, 90 away, 60 degrees off", Along(ladder.foot, 0.0f, 90.0f), 240.0f, 0, 0},
        {"foot, 110 away", Along(ladder.foot, 0.0f, 110.0f), 180.0f, 0, 0},
        {"foot, 110 away, forced", Along(ladder.foot, 0.0f, 110.0f), 240.0f, 1, 54},
        {"top, 140 away, facing away", Along(top, 180.0f, 140.0f), 180.0f, 0, 55},
        {"top, 160 away", Along(top, 180.0f, 160.0f), 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        Place(player, c.at, c.yaw);
        EXPECT_EQ(player->FindLadderAction(c.force), c.action) << c.what;
        EXPECT_EQ(player->FoundLadder, c.action != 0 ? index : -1) << c.what;
    }
}

// The lever in room A is offered to a soldier standing in its region facing its use direction
// within 90 degrees either way, and to nobody outside the region.
TEST_F(DemoSoldierFindersTest, TheLeverIsOfferedInItsRegionToASoldierFacingItsWay)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pSwitchManager, nullptr);
    Frames(1);
    const FVEC3 lever{250.0f, 0.0f, -2740.0f};
    _SWITCH* sw = g_pSwitchManager->FindSwitchAt(lever);
    ASSERT_NE(sw, nullptr) << "the demo's lever";
    const float use = sw->rotation.y;
    const struct {
        const char* what;
        FVEC3 at;
        float yaw;
        bool found;
    } cases[] = {
        {"facing its way", lever, use, true},
        {"80 degrees off", lever, use + 80.0f, true},
        {"100 degrees off", lever, use + 100.0f, false},
        {"facing away", lever, use + 180.0f, false},
        {"outside its region", FVEC3{lever.x + 2000.0f, lever.y, lever.z}, use, false},
    };
    for (const auto& c : cases) {
        Place(player, c.at, c.yaw);
        EXPECT_EQ(player->FindSwitchToUse() == sw, c.found) << c.what;
        if (!c.found) {
            EXPECT_EQ(player->FindSwitchToUse(), nullptr) << c.what;
        }
    }
}

// A climbable feature is offered from within 50 units of its front point to a soldier looking
// at it (a 90-degree cone) and facing it; a one-sided feature is not offered from behind.
// A climb box is offered within 100 units inside the soldier's view cone, and not when disabled.
TEST_F(DemoSoldierFindersTest, FeaturesAndClimbBoxesAreOfferedOnlyCloseInViewAndFromTheFront)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    Frames(1);
    // The demo's features carry no climb mark of their own: the first small one on the ground
    // with open ground before it is marked here.
    auto frontOf = [](const CHLO* hlo) {
        FVEC3 turn;
        hlo->GetRotation(&turn);
        return Along(At(hlo), turn.y + 180.0f, hlo->Instance->GetWorldSphere().w + 40.0f);
    };
    CHLO* feature = nullptr;
    for (int side = 0; side < 4 && feature == nullptr; ++side)
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_FEATURE); hlo != nullptr; hlo = hlo->Next) {
            if (hlo->Instance == nullptr || std::fabs(At(hlo).y) > 30.0f) continue;
            const float w = hlo->Instance->GetWorldSphere().w;
            if (w < 10.0f || w > 120.0f) continue;
            const FVEC3 front = frontOf(hlo);
            Place(player, front, 0.0f);
            if (std::fabs(At(player).x - front.x) + std::fabs(At(player).z - front.z) > 1.0f) continue;
            feature = hlo;
            break;
        }
    ASSERT_NE(feature, nullptr) << "the demo has a small feature with ground before it";
    const uint32_t savedFlags = feature->Instance->flags;
    feature->Instance->flags |= kClimbBoxInstanceFlag;
    FVEC3 turn;
    feature->GetRotation(&turn);
    const FVEC3 centre = At(feature);
    const float radius = feature->Instance->GetWorldSphere().w;
    // The front point lies along the feature's yaw + 180; the soldier stands a little beyond it.
    const FVEC3 front = frontOf(feature);
    const FVEC3 back = Along(centre, turn.y, radius + 40.0f);
    const float toCentre = YawTo(front, centre);
    const struct {
        const char* what;
        FVEC3 at;
        float yaw;
        bool found;
    } features[] = {
        {"before its front, facing it", front, toCentre, true},
        {"before its front, 40 degrees off", front, toCentre + 40.0f, true},
        {"before its front, facing away", front, toCentre + 180.0f, false},
        {"100 beyond its front", Along(centre, turn.y + 180.0f, radius + 100.0f), toCentre, false},
        {"behind it, facing it", back, YawTo(back, centre), false},
    };
    for (const auto& c : features) {
        Place(player, c.at, c.yaw);
        EXPECT_EQ(player->FindNearbyFeature() == feature, c.found) << c.what;
        EXPECT_EQ(player->NearbyFeature == feature, c.found) << c.what;
        EXPECT_EQ(player->GruntFlags & GRUNTF_BACKOFFEATURE, 0u) << c.what;
    }
    feature->Instance->flags = savedFlags;

    ASSERT_NE(g_pClimbBoxCache, nullptr);
    ASSERT_GT(g_pClimbBoxCache->GetCount(), 0) << "the demo has climb boxes";
    CEnvInstance* box = g_pClimbBoxCache->GetBoxes()[0];
    FVEC3 boxAt;
    box->GetPosition(boxAt);
    // Measured at the soldier's own height: the finder measures in three dimensions.
    const FVEC3 near = Along(boxAt, 90.0f, 80.0f);
    const FVEC3 far = Along(boxAt, 90.0f, 130.0f);
    const struct {
        const char* what;
        FVEC3 at;
        float yaw;
        bool disabled;
        bool found;
    } boxes[] = {
        {"80 away, looking at it", near, 270.0f, false, true},
        {"80 away, looking away", near, 90.0f, false, false},
        {"130 away, looking at it", far, 270.0f, false, false},
        {"80 away, disabled", near, 270.0f, true, false},
    };
    for (const auto& c : boxes) {
        Place(player, c.at, c.yaw);
        if (c.disabled) box->flags |= INSTF_DISABLED;
        CEnvInstance* found = player->FindClimbBoxInView();
        box->flags &= ~INSTF_DISABLED;
        if (c.found)
            EXPECT_EQ(found, box) << c.what;
        else
            EXPECT_NE(found, box) << c.what;
    }
}

// The nearest other soldier of the local side inside a 60-degree cone of the facing, closer than
// the range, is the soldier in view.
TEST_F(DemoSoldierFindersTest, TheSoldierInViewIsTheNearestOfTheLocalSideInANarrowCone)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* other = Soldier("SleepingGuard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(other, nullptr);
    StopTheSentry(guard);
    const uint8_t savedSide = g_localSide;
    g_localSide = guard->Player;
    ASSERT_EQ(other->Player, guard->Player);
    const FVEC3 here{-200.0f, 5.0f, -200.0f};
    Place(guard, here, 0.0f);
    const struct {
        const char* what;
        float bearing;
        float distance;
        float range;
        bool found;
    } cases[] = {
        {"straight ahead", 0.0f, 200.0f, 500.0f, true},
        {"25 degrees off", 25.0f, 200.0f, 500.0f, true},
        {"40 degrees off", 40.0f, 200.0f, 500.0f, false},
        {"beyond the range", 0.0f, 400.0f, 300.0f, false},
    };
    for (const auto& c : cases) {
        Place(other, Along(here, c.bearing, c.distance), 180.0f);
        EXPECT_EQ(guard->FindNearestSoldierInView(c.range) == other, c.found) << c.what;
    }
    g_localSide = savedSide;
}

// A crawling soldier aims at the highest joint of its target seen below 5 degrees of elevation:
// a standing target far away gives a high joint, one right above it joint 15; a soldier who does
// not crawl, or has no soldier as target, keeps joint 21. Without a target the seen fraction is 0.
TEST_F(DemoSoldierFindersTest, ACrawlingSoldierAimsLowAtATargetAboveItAndHighAtOneFarOff)
{
    CHLOGrunt* crawler = Soldier("PatrolGuard");
    CHLOGrunt* target = Soldier("SleepingGuard");
    ASSERT_NE(crawler, nullptr);
    ASSERT_NE(target, nullptr);
    StopTheSentry(crawler);
    crawler->SetPrimaryTarget(nullptr);
    EXPECT_EQ(crawler->GetTargetSeenFraction(), 0.0f);
    const FVEC3 here{-200.0f, 5.0f, -200.0f};
    Place(crawler, here, 0.0f);
    crawler->SetPrimaryTarget(target);
    crawler->MoveMode = MOVE_WALK;
    Place(target, Along(here, 0.0f, 3000.0f), 180.0f);
    Frames(1);
    EXPECT_EQ(crawler->GetPreferredJointByAngle(), 21) << "not crawling";
    crawler->MoveMode = MOVE_CRAWL;
    Place(crawler, here, 0.0f);
    Place(target, Along(here, 0.0f, 3000.0f), 180.0f);
    const int32_t far = crawler->GetPreferredJointByAngle();
    EXPECT_GT(far, 15) << "a target far off is seen nearly level";
    // Right above the crawler every joint is steeply up.
    Place(target, FVEC3{here.x, here.y + 400.0f, here.z}, 180.0f);
    EXPECT_EQ(crawler->GetPreferredJointByAngle(), 15);
    crawler->MoveMode = MOVE_WALK;
}

// The watched enemy is the nearest hostile soldier; one already tracked is kept while it is
// nearer, but a dead one is dropped before the nearest is chosen again.
TEST_F(DemoSoldierFindersTest, ADeadWatchedEnemyIsDroppedBeforeTheNearestIsChosen)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* near = Soldier("SleepingGuard");
    CHLOGrunt* far = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(far, nullptr);
    StopTheSentry(far);
    const FVEC3 here{-200.0f, 5.0f, -200.0f};
    Place(player, here, 0.0f);
    Place(near, Along(here, 90.0f, 150.0f), 270.0f);
    Place(far, Along(here, 0.0f, 600.0f), 180.0f);
    const float life = near->Life;
    for (const bool dead : {false, true}) {
        player->TrackedEnemy = nullptr;
        CHLOGrunt::WatchEnemy(near, player);
        ASSERT_EQ(player->TrackedEnemy, near);
        near->Life = dead ? 0.0f : life;
        CHLOGrunt::WatchEnemy(far, player);
        EXPECT_EQ(player->TrackedEnemy, dead ? far : near) << (dead ? "dead" : "alive");
    }
    near->Life = life;
}

// The chest breathes with an amplitude of the base plus up to 150 as the stamina runs out, at a
// rate from 1 up to 2.5 (the record keeps the amplitude as its step and the rest of 10).
TEST_F(DemoSoldierFindersTest, TheChestBreathesDeeperAsTheStaminaRunsOut)
{
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    CAnimInstance* anim = player->GetAnimInstance();
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->breathing, nullptr) << "the demo figure has a ribcage connector";
    ASSERT_GT(player->MaxStamina, 0.0f);
    const struct {
        float stamina;
        float amplitude;
        float rate;
    } cases[] = {{1.0f, 0.0f, 1.0f}, {0.5f, 75.0f, 1.75f}, {0.0f, 150.0f, 2.5f}};
    for (const auto& c : cases) {
        player->Stamina = player->MaxStamina * c.stamina;
        player->UpdateBreathing();
        EXPECT_FLOAT_EQ(player->GetBreathingAmplitude(), player->BreathBase + c.amplitude) << c.stamina;
        EXPECT_FLOAT_EQ(player->GetBreathingRate(), c.rate) << c.stamina;
        // The chest's record moves by the amplitude the soldier gave it.
        EXPECT_FLOAT_EQ(anim->breathing->rate, player->GetBreathingAmplitude()) << c.stamina;
        EXPECT_FLOAT_EQ(anim->breathing->rest, 10.0f) << c.stamina;
        EXPECT_EQ(anim->breathing->user, static_cast<uint32_t>(player->ID));
        EXPECT_NE(anim->breathing->callback, nullptr);
    }
    EXPECT_GE(player->BreathBase, 90.0f);
    EXPECT_LE(player->BreathBase, 110.0f);
}

// A visible breath comes only at temperature 4 or less, in the exhaling part of the cycle (phase
// 100 up to 180), from a soldier drawn lately, and not twice within 200 ms.
TEST_F(DemoSoldierFindersTest, BreathIsSeenOnlyInTheColdWhileBreathingOut)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pEnvironment, nullptr);
    StopTheSentry(guard);
    const int32_t temperature = g_pEnvironment->GetTemperature();
    const struct {
        const char* what;
        int32_t temperature;
        float phase;
        bool drawn;
        bool puff;
    } cases[] = {
        {"cold, breathing out", 4, 120.0f, true, true},
        {"freezing, at 100", -10, 100.0f, true, true},
        {"cold, at 180", 4, 180.0f, true, false},
        {"cold, breathing in", 4, 60.0f, true, false},
        {"mild", 5, 120.0f, true, false},
        {"cold, not drawn", 4, 120.0f, false, false},
    };
    for (const auto& c : cases) {
        Frames(15);  // more than 200 ms since any earlier puff
        g_pEnvironment->SetTemperature(c.temperature);
        guard->Instance->renderStamp = c.drawn ? 1u : 0u;
        guard->Instance->renderTime = GameMilliseconds();
        const int32_t before = guard->BreathPuffs;
        guard->BreathPuff(c.phase);
        EXPECT_EQ(guard->BreathPuffs - before, c.puff ? 1 : 0) << c.what;
        if (c.puff) {
            guard->BreathPuff(c.phase);
            EXPECT_EQ(guard->BreathPuffs - before, 1) << c.what << ": not twice within 200 ms";
        }
    }
    g_pEnvironment->SetTemperature(temperature);
}

// A guard at a fixed gun leaves it for an enemy who comes within 300 units behind him and has him
// in sight, and takes that enemy as his target; an enemy before him, or one behind him who has not
// seen him, changes nothing. The game's own frames run the check, in the AI scheduler's slices.
TEST_F(DemoSoldierFindersTest, AFlankedGunnerLeavesHisGunForTheEnemyBehindHim)
{
    CHLOGrunt* gunner = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(gunner, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(gunner->Player, player->Player);
    StopTheSentry(gunner);
    const struct {
        const char* what;
        float bearing;  // from the gunner's facing
        bool seesHim;
        bool leaves;
    } cases[] = {
        {"before him, seeing him", 0.0f, true, false},
        {"behind him, not seeing him", 180.0f, false, false},
        {"behind him, seeing him", 180.0f, true, true},
    };
    float apart = 400.0f;
    for (const auto& c : cases) {
        const FVEC3 at = At(gunner);
        CHLOVehicle* gun = MakeFixed("AAGun", FVEC3{at.x + apart, at.y, at.z}, gunner->Player);
        apart += 400.0f;
        ASSERT_NE(gun, nullptr) << c.what;
        gun->Propulsion = PROP_NONE;  // a gun on a fixed mount, without a drive of its own
        ASSERT_EQ(gunner->EnterVehicle(1, gun, kCrewRoleGunner), 1) << c.what;
        Frames(5);
        ASSERT_EQ(gunner->Vehicle, gun) << c.what;
        FVEC3 facing;
        gunner->GetRotation(&facing);
        // The player stands there still, facing him or away; he keeps (or lacks) the gunner in his
        // seen targets as the case asks, whatever his own senses make of it meanwhile.
        Place(player, Along(At(gunner), facing.y + c.bearing, 200.0f), facing.y + c.bearing + (c.seesHim ? 180.0f : 0.0f));
        gunner->SetPrimaryTarget(nullptr);
        bool left = false;
        for (int i = 0; i < 40 && !left; ++i) {
            for (SeenTarget& record : player->SeenTargets) record = SeenTarget{};
            if (c.seesHim) player->AddSeenTarget(gunner, 1);
            Frames(1);
            left = gunner->Vehicle != gun;
        }
        EXPECT_EQ(left, c.leaves) << c.what;
        if (c.leaves) {
            EXPECT_EQ(gunner->PrimaryTarget, player) << c.what;
        } else {
            EXPECT_EQ(gunner->Vehicle, gun) << c.what << ": still at the gun";
            gunner->ExitVehicle();
        }
        for (int i = 0; i < 200 && gunner->Vehicle != nullptr; ++i) Frames(1);
        ASSERT_EQ(gunner->Vehicle, nullptr) << c.what;
    }
}

// A guard the level lets come back (RespawnOnDeath) is back at his start with his life again in
// his turn of the AI scheduler's slice, whether he was killed there (damage handed to him by his
// instance's damage callback is taken in his turn) or outside it (a hit in another object's
// frame); one without it stays dead where he fell.
TEST_F(DemoSoldierFindersTest, AKilledGuardWhoRespawnsIsBackAtHisStartInHisSlice)
{
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    StopTheSentry(guard);
    const FVEC3 start = guard->StartPosition;
    const struct {
        const char* what;
        bool respawns;
        bool inHisTurn;
    } cases[] = {
        {"killed in his turn, respawning", true, true},
        {"killed in his turn, not respawning", false, true},
        {"killed outside his turn, respawning", true, false},
    };
    for (const auto& c : cases) {
        if (guard->Life <= 0.0f) guard->Reset();
        const FVEC3 away = Along(start, 90.0f, 150.0f);
        Place(guard, away, 0.0f);
        Frames(2);
        guard->SetRespawnOnDeath(c.respawns ? 1 : 0);
        const auto deaths = [guard] {
            size_t n = 0;
            for (const auto& e : EventsOf(1)) n += !e.words.empty() && e.words[0] == guard->ID ? 1 : 0;
            return n;
        };
        const size_t deathsBefore = deaths();
        if (c.inHisTurn) {
            guard->PendingDamage = guard->Life + 10.0f;
            bool taken = false;
            for (int i = 0; i < 40 && !taken; ++i) {
                Frames(1);
                taken = guard->PendingDamage == 0.0f;
            }
            ASSERT_TRUE(taken) << c.what;
        } else {
            const FVEC3 at = At(guard);
            guard->Hit(&at, guard->Life + 10.0f, player);
            ASSERT_LE(guard->Life, 0.0f) << c.what << ": dead at once";
            for (int i = 0; i < 40 && guard->Life <= 0.0f; ++i) Frames(1);
        }
        EXPECT_EQ(deaths(), deathsBefore + 1) << c.what << ": the level heard of his death";
        EXPECT_EQ(guard->Life > 0.0f, c.respawns) << c.what;
        const FVEC3 at = At(guard);
        if (c.respawns) {
            EXPECT_EQ(guard->Life, guard->MaxLife) << c.what;
            EXPECT_NEAR(at.x, start.x, 1.0f) << c.what;
            EXPECT_NEAR(at.z, start.z, 1.0f) << c.what;
        } else {
            EXPECT_NEAR(at.x, away.x, 1.0f) << c.what << ": he lies where he fell";
            EXPECT_NEAR(at.z, away.z, 1.0f) << c.what << ": he lies where he fell";
        }
    }
}

}  // namespace demosoldierfinderstest
