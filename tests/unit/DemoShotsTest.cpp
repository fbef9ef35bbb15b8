// Shots in the running game (the demo level started and stepped through the game's own frame):
// a rifle round fired by the player's soldier strikes a guard standing in its way (the figure's
// hit boxes), the guard takes the shot and the impact on the body is heard.
#include <gtest/gtest.h>

#include "Core/Hash.h"
#include "DemoObjectsSupport.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace demoshotstest {

using demoobjects::DemoObjectsTest;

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
    weapon->PullTrigger();
    Frames(10);
    EXPECT_EQ(weapon->shotsFired, 1u);
    EXPECT_EQ(g_shotLog.objectHits, before.objectHits + 1);
    EXPECT_EQ(g_shotLog.lastObjectId, guard->ID) << "the round struck the guard";
    EXPECT_GT(g_shotLog.lastImpact.z, ahead.z - 25.0f) << "on the guard's body, not its far side";
    EXPECT_LT(g_shotLog.lastImpact.z, ahead.z);
    EXPECT_LT(guard->Life, life);
    EXPECT_EQ(g_shotLog.impactSounds, before.impactSounds + 1) << "the round's impact on a body is heard";
}

}  // namespace demoshotstest
