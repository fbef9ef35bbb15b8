// Shots in the running game (the demo level started and stepped through the game's own frame):
// a rifle round fired by the player's soldier strikes a guard standing in its way (the figure's
// hit boxes), the guard takes the shot and the impact on the body is heard; rounds across every
// height of his body strike him; the player's line of fire breaks room B's window at once, so his
// round flies on into the room where a guard's stops on the pane; an anti-tank round that runs out
// of time in the air explodes and leaves its glowing remnant for ten seconds.
#include <gtest/gtest.h>

#include <vector>

#include "Core/Hash.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "render/Lights.h"
#include "world/Environment.h"
#include "world/Glass.h"
#include "shell/InterfaceMode.h"

namespace demoshotstest {

using demoobjects::DemoObjectsTest;

constexpr int kKeyFire = 0x39;

class DemoShotsTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_weaponPlayerView = WeaponPlayerView{};
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
};

TEST_F(DemoShotsTest, ThePlayersRifleRoundStrikesTheGuardInItsWay) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    CHLOInventory* rifle = AsInventory(Find("YardRifle"));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    auto* weapon = static_cast<CHLOWeapon*>(rifle);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    player->SetPosition(&stand, 1);
    player->SetRotation(&north);
    Frames(40);
    // The guard stands 400 ahead, square in the line the rifle fires along.
    FVEC3 muzzle;
    CHLOWeapon::GetFirePosition(weapon, player, &muzzle);
    const FVEC3 ahead{muzzle.x, 0.0f, muzzle.z + 400.0f};
    guard->SetPosition(&ahead, 1);
    Frames(1);
    const float life = guard->Life;
    const ShotLog before = g_shotLog;
    // FIRE held through the input layer pulls the trigger.
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(10);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    EXPECT_EQ(weapon->shotsFired, 1u);
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits + 1);
    EXPECT_EQ(g_shotLog.lastObjectId, guard->ID) << "the round struck the guard";
    EXPECT_GT(g_shotLog.lastImpact.z, ahead.z - 25.0f) << "on the guard's body, not its far side";
    EXPECT_LT(g_shotLog.lastImpact.z, ahead.z);
    EXPECT_LT(guard->Life, life);
    EXPECT_EQ(g_shotLog.impactSounds, before.impactSounds + 1) << "the round's impact on a body is heard";
}

// Rounds crossing a standing guard at every height from his hips to the top of his head strike
// him: the figure's hit boxes leave no slice of the body (the waist, the neck) between them for a
// round to pass through. Each round is launched as the rifle launches its rounds and flies its
// course through the world's zones.
TEST_F(DemoShotsTest, RoundsAtEveryHeightOfAStandingGuardsBodyStrikeHim) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pProjectileManager, nullptr);
    StopTheSentry(guard);
    auto* rifle = static_cast<CHLOWeapon*>(AsInventory(Find("YardRifle")));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->GetWeaponStat(), nullptr);
    const FVEC3 spot{-600.0f, 0.0f, 250.0f};
    const FVEC3 side{0.0f, 90.0f, 0.0f};
    guard->SetPosition(&spot, 0);
    guard->SetRotation(&side);
    guard->Destructible = 0;  // he stands through the volley
    Frames(2);
    FVEC3 feet;
    guard->GetPosition(&feet);
    // Standing, the hips' box starts some 82 above the feet and the head's ends above 180.
    std::vector<float> heights;
    for (float h = 84.0f; h <= 176.0f; h += 2.0f) heights.push_back(h);
    const size_t batch = g_pProjectileManager->GetCapacity() / 2;
    for (size_t first = 0; first < heights.size(); first += batch) {
        const ShotLog before = g_shotLog;
        int fired = 0;
        for (size_t k = first; k < heights.size() && k < first + batch; ++k) {
            _PROJECTILEINFO info;
            info.Clear();
            info.kind = CProjectile::KIND_BALLISTIC;
            info.flags = CProjectile::FLAG_COLLIDES | CProjectile::FLAG_QUERY_BIT1;
            info.hitHook = &ShotHit;
            info.speed = rifle->GetWeaponStat()->projectileSpeed;
            info.shooter = player;
            info.userObject = rifle;
            info.owner = guard->ParentInstance;
            info.start = FVEC3{feet.x, feet.y + heights[k], feet.z - 300.0f};
            info.heading = 0.0f;
            info.elevation = 0.0f;
            ASSERT_NE(g_pProjectileManager->Fire(info), nullptr) << heights[k];
            ++fired;
        }
        Frames(5);
        EXPECT_EQ(g_shotLog.objectHits - before.objectHits, fired) << "from " << heights[first] << " up";
        EXPECT_EQ(g_shotLog.lastObjectId, guard->ID);
        guard->SetPosition(&feet, 1);
        guard->SetRotation(&side);
        Frames(2);
    }
}

// Room B's window (x -80..80, y 100..200 at z -1000) seen from the yard 200 units north of it; the
// rifle leaves at the sill's height, so both shots aim a little up into the room.
TEST_F(DemoShotsTest, ThePlayersLineOfFireBreaksTheWindowAtOnceSoHisRoundFliesOnWhereAGuardsStopsOnThePane) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    CGlazier* glass = g_pEnvironment->GetGlassManager();
    ASSERT_NE(glass, nullptr);
    StopTheSentry(guard);
    auto* rifle = static_cast<CHLOWeapon*>(AsInventory(Find("YardRifle")));
    ASSERT_NE(rifle, nullptr);
    const FVEC3 far{600.0f, 0.0f, 600.0f};
    const FVEC3 window{0.0f, 0.0f, -800.0f};
    const FVEC3 inRoomB{40.0f, 0.0f, -1250.0f};
    const FVEC3 south{0.0f, 180.0f, 0.0f};
    auto intact = [&] { return (glass->GetPane(0)->flags & PANEF_BROKEN) == 0; };

    // The guard fires at the player in room B: his round meets the pane and ends there.
    ASSERT_NE(guard->AddItem(rifle, guard, 1), nullptr);
    guard->SelectItem(rifle, 0);
    guard->SetPosition(&window, 1);
    guard->SetRotation(&south);
    player->SetPosition(&inRoomB, 1);
    Frames(40);
    glass->ResetPanes();
    ShotLog before = g_shotLog;
    ASSERT_EQ(CHLOWeapon::Fire(guard, rifle, nullptr, 0, player), 1);
    EXPECT_TRUE(intact()) << "nothing breaks before the round arrives";
    Frames(10);
    EXPECT_FALSE(intact());
    EXPECT_EQ(g_shotLog.glassRays, before.glassRays);
    EXPECT_EQ(g_shotLog.glass, before.glass + 1) << "the round broke the pane and stopped";
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.impacts, before.impacts);

    // The player's FIRE through his scope at room B's far wall breaks the pane as the shot leaves,
    // and the round goes on into the room.
    guard->RemoveItem(rifle, 0);
    guard->SetPosition(&far, 1);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    ASSERT_NE(player->AddItem(rifle, player, 1), nullptr);
    player->SelectItem(rifle, 0);
    player->SetPosition(&window, 1);
    player->SetRotation(&south);
    Frames(40);
    glass->ResetPanes();
    g_weaponPlayerView.zoomState = 1;
    g_weaponPlayerView.aimPoint = FVEC3{150.0f, 150.0f, -1390.0f};
    before = g_shotLog;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1);
    EXPECT_FALSE(intact());
    EXPECT_EQ(g_shotLog.glassRays, before.glassRays + 1);
    Frames(10);
    EXPECT_EQ(g_shotLog.glass, before.glass) << "the round met no pane";
    EXPECT_EQ(g_shotLog.impacts, before.impacts + 1);
    EXPECT_LT(g_shotLog.lastImpact.z, -1000.0f) << "it struck inside room B";
}

TEST_F(DemoShotsTest, AnAntiTankRoundThatRunsOutOfTimeExplodesAndLeavesAGlowingRemnantForTenSeconds) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_interfaceMode = IM_PLAY;
    CHLOInventory* launcher = AsInventory(player->CreateItem("Panzerfaust", STAT_WEAPON, 1));
    ASSERT_NE(launcher, nullptr);
    ASSERT_NE(player->AddItem(launcher, player, 1), nullptr);
    player->SelectItem(launcher, 0);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};  // out along the yard's west side: the round meets nothing
    player->SetPosition(&stand, 1);
    player->SetRotation(&north);
    Frames(40);
    const ShotLog before = g_shotLog;
    HoldControlKey(CONTROL_FIRE, kKeyFire, true);
    Frames(1);
    HoldControlKey(CONTROL_FIRE, kKeyFire, false);
    ASSERT_EQ(g_shotLog.launches, before.launches + 1);
    const uint32_t fuse = static_cast<uint32_t>(static_cast<CHLOWeapon*>(launcher)->GetWeaponStat()->fuseTime);
    ASSERT_GT(fuse, 0u) << "a missed round does not fly for ever";
    Frames(static_cast<int>(fuse / 20) + 5);
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits);
    EXPECT_EQ(g_shotLog.explosions, before.explosions + 1) << "where it ran out";
    ASSERT_EQ(g_shotLog.remnants, before.remnants + 1);
    // The remnant: a projectile with no hit of its own, carrying a light of range 5000.
    CProjectile* remnant = nullptr;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        CProjectile* p = g_pProjectileManager->Projectile(i);
        if (p != nullptr && p->IsActive() && p->lightSlot != CProjectile::kNoLight && p->hitHook == nullptr) remnant = p;
    }
    ASSERT_NE(remnant, nullptr);
    CLights* lights = g_pEnvironment->GetLights();
    ASSERT_NE(lights, nullptr);
    const LightRecord* light = lights->GetLight(remnant->lightSlot);
    ASSERT_NE(light, nullptr);
    EXPECT_FLOAT_EQ(light->light.range, 5000.0f);
    EXPECT_NEAR(light->givenDiffuse.red, 0.4f, 1e-4f);
    EXPECT_NEAR(light->givenDiffuse.green, 0.2f, 1e-4f);
    const FVEC3 from = remnant->position;
    Frames(9000 / 20);
    EXPECT_TRUE(remnant->IsActive()) << "still glowing after nine seconds";
    EXPECT_EQ(light->localPosition.x, remnant->position.x) << "the light goes with it";
    EXPECT_LT(remnant->position.y, from.y) << "drifting down";
    Frames(1500 / 20);
    EXPECT_FALSE(remnant->IsActive()) << "gone after ten";
}

}  // namespace demoshotstest
