// The head view in the running demo level (started and stepped through the game's own frame): the
// player's own binoculars zoom on their key and push the fog out at their narrowest view, his
// sniper rifle taken in hand zooms with its scope's click, his radio reports what he looks at, the mouse turns the view by the zoom and turns
// the soldier, a gunner's view swings the seat's gun, and a passenger's view is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/Angles.h"
#include "Core/Hash.h"
#include "Core/ServiceTrace.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "media/camera/CameraManager.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "platform/input/InputScripted.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/InterfaceMode.h"
#include "world/Environment.h"
#include "world/Sky.h"

namespace headviewdemotest {

using demoobjects::DemoObjectsTest;

constexpr int32_t kHeadToggle = 17;
constexpr int32_t kZoomNext = 22;
constexpr int kVKey = 47;
constexpr int kNKey = 49;

class HeadViewDemoTest : public DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Player() {
        CHLOGrunt* const soldier = AsGrunt(Find("PlayerSoldier"));
        g_localPlayers[0].controlledUnit = soldier;
        g_interfaceMode = IM_PLAY;
        return soldier;
    }
    static void Press(int32_t control, int key) {
        HoldControlKey(control, key, true);
        Frames(1);
        // The key's release is seen a frame after it comes.
        HoldControlKey(control, key, false);
        Frames(2);
    }
    static float Fov() { return g_pCameraManager->GetCameraFov(g_localPlayers[0].camera->camera); }
    // Whether a voice plays under the soldier's sound key.
    static bool SoundAt(const CHLO* soldier) {
        for (int i = 0; i < g_pSoundManager->GetVoiceCount(); ++i) {
            const CSoundVoice& voice = g_pSoundManager->GetVoice(i);
            if (voice.IsActive() && voice.key == soldier->SoundKey) return true;
        }
        return false;
    }
    // The item of that record the soldier carries, or null.
    static CHLOInventory* Carried(CHLOGrunt* soldier, const char* stat) {
        for (int i = 0; i < kStatItemSlots; ++i) {
            CHLOInventory* const item = soldier->Items[i];
            if (item != nullptr && std::strcmp(item->StatName(), stat) == 0) return item;
        }
        return nullptr;
    }
};

TEST_F(HeadViewDemoTest, TheBinocularsZoomOnTheirKeyAndTheRiflesScopeClicks) {
    CHLOGrunt* const soldier = Player();
    ASSERT_NE(soldier, nullptr);
    CLocalPlayer& player = g_localPlayers[0];
    CSky* const sky = g_pEnvironment->GetSky();
    ASSERT_NE(sky, nullptr);
    const float far = sky->GetDefaultFogFar();
    // The demo's player carries binoculars that see 50 down to 10 degrees.
    CHLOInventory* const binoculars = Carried(soldier, "Binoculars");
    ASSERT_NE(binoculars, nullptr);
    soldier->SelectItem(binoculars, 0);
    Press(kHeadToggle, kVKey);
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    EXPECT_FLOAT_EQ(Fov(), 50.0f) << "the binoculars' widest view";
    for (float fov : {40.0f, 30.0f, 20.0f, 10.0f}) {
        Press(kZoomNext, kNKey);
        EXPECT_FLOAT_EQ(Fov(), fov);
    }
    EXPECT_FLOAT_EQ(sky->GetFogFar(), far + 3000.0f) << "binoculars see far at their narrowest";
    // The frame draws the binocular mask over the first viewport while playing, and no sight
    // while the notebook is open.
    ServiceTraceStart();
    Frames(1);
    EXPECT_GE(ServiceTraceFind("Sight mask 26"), 0);
    g_interfaceMode = IM_NOTEBOOK;
    ServiceTraceStart();
    Frames(1);
    EXPECT_LT(ServiceTraceFind("Sight mask 26"), 0) << "only in play";
    ServiceTraceStop();
    g_interfaceMode = IM_PLAY;
    Press(kZoomNext, kNKey);
    EXPECT_FLOAT_EQ(Fov(), 50.0f) << "past the narrowest the zoom wraps to the widest";
    EXPECT_FLOAT_EQ(sky->GetFogFar(), far);
    EXPECT_FALSE(SoundAt(soldier)) << "binoculars are no weapon: no zoom sound";

    // His sniper rifle taken in hand inside the head view: its widest view at once, and its scope
    // clicks (event 189 of its bank at the soldier) on each zoom.
    CHLOInventory* const rifle = Carried(soldier, "SniperRifle");
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(rifle->SoundBank, nullptr) << "the rifle's record names the demo's weapon bank";
    soldier->SelectItem(rifle, 0);
    ASSERT_EQ(soldier->GetHeldWeaponStat(), rifle->GetWeaponStat());
    EXPECT_FLOAT_EQ(Fov(), 40.0f) << "the new item's widest view";
    Press(kZoomNext, kNKey);
    EXPECT_FLOAT_EQ(Fov(), 30.0f);
    EXPECT_TRUE(SoundAt(soldier)) << "the scope's click";
    Press(kHeadToggle, kVKey);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_FLOAT_EQ(Fov(), 60.0f);

    // His radio in the head view, in use, reports once what the eyes look at (event 16). Nothing
    // in the player's controls pulls an item's trigger yet, so the test pulls it.
    CHLOInventory* const radio = Carried(soldier, "Radio");
    ASSERT_NE(radio, nullptr);
    soldier->SelectItem(radio, 0);
    Press(kHeadToggle, kVKey);
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    const size_t before = EventsOf(16).size();
    radio->PullTrigger();
    Frames(3);
    ASSERT_EQ(EventsOf(16).size(), before + 1) << "once, however long it is in use";
    Press(kHeadToggle, kVKey);
}

TEST_F(HeadViewDemoTest, TheMouseTurnsTheViewByTheZoomAndTheSoldierWithIt) {
    CHLOGrunt* const soldier = Player();
    ASSERT_NE(soldier, nullptr);
    CLocalPlayer& player = g_localPlayers[0];
    Press(kHeadToggle, kVKey);
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    const float sensitivity = player.mouseVerticalSensitivity;
    ASSERT_GT(sensitivity, 0.0f);
    // The mouse moved down by a fifth of the sensitivity each frame is one full aim input: the
    // view pitches 100 degrees a second at the full view, half that at 30 degrees.
    const int32_t step = static_cast<int32_t>(sensitivity / 5.0f);
    auto pitchOver = [&](int frames) {
        const float before = player.viewAngles.x;
        for (int i = 0; i < frames; ++i) {
            plat::input::ScriptMouseMove(0, step);
            Frames(1);
        }
        return player.viewAngles.x - before;
    };
    const float wide = pitchOver(10);
    EXPECT_GT(wide, 5.0f) << "the view pitched down";
    g_pCameraManager->SetCameraFov(30.0f, player.camera->camera);
    const float narrow = pitchOver(10);
    EXPECT_NEAR(narrow, wide / 2.0f, wide * 0.1f) << "half as fast at half the view";
    const FVEC3 eyes = g_pCameraManager->GetCameraAngles(player.camera->camera);
    EXPECT_NEAR(eyes.x, player.viewAngles.x + player.swayOffset.x, 0.5f) << "the eyes look along the view";
    // Far down it stops short of straight down.
    pitchOver(200);
    EXPECT_LE(player.viewAngles.x, 89.0f);
    EXPECT_TRUE(std::isfinite(g_pCameraManager->GetCameraAngles(player.camera->camera).y));

    // The sideways mouse turns the soldier himself.
    FVEC3 facing;
    soldier->GetRotation(&facing);
    for (int i = 0; i < 20; ++i) {
        plat::input::ScriptMouseMove(static_cast<int32_t>(player.mouseHorizontalSensitivity / 5.0f), 0);
        Frames(1);
    }
    FVEC3 turned;
    soldier->GetRotation(&turned);
    EXPECT_GT(std::fabs(AngleDifference(turned.y, facing.y)), 2.0f) << "the soldier turned with the view";

    // A sensitivity of 0 from the settings store turns nothing into a NaN.
    player.mouseVerticalSensitivity = 0.0f;
    player.mouseHorizontalSensitivity = 0.0f;
    Frames(3);
    EXPECT_TRUE(std::isfinite(player.viewAngles.x));
    EXPECT_TRUE(std::isfinite(player.viewAngles.y));
    EXPECT_TRUE(std::isfinite(g_pCameraManager->GetCameraAngles(player.camera->camera).x));
    player.mouseVerticalSensitivity = sensitivity;
    player.mouseHorizontalSensitivity = sensitivity;

    // During a cut-scene the mouse does nothing.
    const uint32_t flags = g_pEnvironment->GetFlags();
    g_pEnvironment->SetFlags(flags | 0x1);
    const float held = player.viewAngles.x;
    pitchOver(5);
    EXPECT_FLOAT_EQ(player.viewAngles.x, held);
    g_pEnvironment->SetFlags(flags);
}

TEST_F(HeadViewDemoTest, AGunnersViewSwingsHisGunAndAPassengerHasNone) {
    CHLOGrunt* const soldier = Player();
    ASSERT_NE(soldier, nullptr);
    CLocalPlayer& player = g_localPlayers[0];
    // An anti-aircraft gun beside the player: its one seat is the gunner's.
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, "AAGun", "model name");
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, "AAGun", "stat name");
    def->StatType = STAT_MACHINE;
    def->Type = HLOT_VEHICLE;
    FVEC3 at;
    soldier->GetPosition(&at);
    def->Position = FVEC3{at.x + 200.0f, at.y, at.z};
    def->Player = soldier->Player;
    def->Flags = HLOF_ACTIVE;
    def->ID = -1;
    def->StartWaypoint = -1;
    auto* gun = dynamic_cast<CHLOVehicle*>(g_pHLOManager->CreateHLO(*def));
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(soldier->EnterVehicle(0, gun, kCrewRoleGunner), 1);
    Frames(5);
    ASSERT_EQ(soldier->Vehicle, gun);
    Press(kHeadToggle, kVKey);
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD) << "a gunner may look along his gun";
    const float yaw = gun->TurretAngles[0].x;
    for (int i = 0; i < 30; ++i) {
        plat::input::ScriptMouseMove(static_cast<int32_t>(player.mouseHorizontalSensitivity / 5.0f), 0);
        Frames(1);
    }
    EXPECT_GT(gun->TurretAngles[0].x, yaw + 5.0f) << "the gun followed the view";
    // The view starts each frame from the gun's angle and adds at most one frame's turn.
    EXPECT_GE(player.viewAngles.y, gun->TurretAngles[0].x);
    EXPECT_LE(player.viewAngles.y, gun->TurretAngles[0].x + 1.01f);
    Press(kHeadToggle, kVKey);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW);

    // The lorry's back seat is a passenger's: the head view's key does nothing there.
    soldier->ExitVehicle();
    for (int i = 0; i < 400 && soldier->Vehicle != nullptr; ++i) Frames(1);
    ASSERT_EQ(soldier->Vehicle, nullptr);
    CHLOVehicle* const truck = dynamic_cast<CHLOVehicle*>(Find("YardTruck"));
    ASSERT_NE(truck, nullptr);
    truck->Activate(1);
    ASSERT_EQ(truck->RoleOfSeat(3), kCrewRolePassenger);
    ASSERT_EQ(soldier->EnterVehicle(3, truck, kCrewRolePassenger), 1);
    Frames(5);
    ASSERT_EQ(soldier->Vehicle, truck);
    Press(kHeadToggle, kVKey);
    EXPECT_NE(player.camera->mode, PLAYER_CAMERA_HEAD);
}

}  // namespace headviewdemotest
