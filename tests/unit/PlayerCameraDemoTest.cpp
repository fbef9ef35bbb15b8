// The player camera in the running demo level, headless, through the game's own frame: the
// camera that the level start gives player 0 follows the player's soldier, keeps its look-at
// point above him and clear of the ground, leans out with a side peek, and the event log writes
// each mode change.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "media/camera/CameraManager.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "shell/FrameRender.h"
#include "platform/os/Os.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "shell/GameSystem.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Sky.h"
#include "world/WorldRenderStats.h"

namespace playercamerademotest {

constexpr int kInsertKey = 338;
constexpr int kKeypadPlusKey = 0x4E;
constexpr int kHomeKey = 327;
constexpr int kVKey = 47;

class PlayerCameraDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        DemoLevelWindowTest::TearDown();
        EventLogReset();
    }
    static void RunFrames(int count) {
        testing::internal::CaptureStderr();
        for (int i = 0; i < count; ++i) {
            gameFrame();
            InputAgeStates();
        }
        testing::internal::GetCapturedStderr();
    }
    void StartDemo() {
        StartGame();
        StartNamedLevel();
    }
};

TEST_F(PlayerCameraDemoTest, ThePlayersCameraFollowsHisSoldierLeansOutAndLogsEachModeChange) {
    const std::string log = (std::filesystem::path(root_) / "events.log").string();
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    EventLogReset();
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    CHLO* const soldier = g_localPlayers[0].controlledUnit;
    ASSERT_NE(soldier, nullptr) << "the demo level gives player 0 a soldier";
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(camera->target, soldier);
    RunFrames(10);
    ASSERT_EQ(g_pCameraManager->GetChaseObject(camera->camera), soldier->Instance);

    // The constraint has run in the frame: the look-at point stands above the soldier and the
    // camera where the constraint put it.
    FVEC3 at;
    soldier->GetPosition(&at);
    EXPECT_NEAR(camera->lastLookAt.x, at.x, 1.0f);
    EXPECT_GT(camera->lastLookAt.y, at.y + 50.0f);
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera->camera);
    EXPECT_GT(eye.y, at.y) << "the chase camera stands above the soldier's feet";
    EXPECT_LE(camera->lastQueries.rays, 2);

    // The same target again in follow mode re-attaches the chase camera and, for the jointed
    // soldier, places it 50 above him at once; the tracking state stays.
    ASSERT_NE(soldier->Instance->stateFlags & INSTS_ANIMATED, 0u) << "the demo soldier is jointed";
    camera->reAnchor = 0;
    camera->SetTarget(soldier);
    const FVEC3 placed = g_pCameraManager->GetCameraPosition(camera->camera);
    EXPECT_FLOAT_EQ(placed.x, at.x);
    EXPECT_FLOAT_EQ(placed.y, at.y + 50.0f);
    EXPECT_FLOAT_EQ(placed.z, at.z);
    EXPECT_EQ(camera->reAnchor, 0);
    RunFrames(2);

    // A left peek held on its key (the local player asks the camera each frame) leans the view out.
    const float straightX = camera->lastLookAt.x;
    HoldControlKey(CONTROL_PEEK_LEFT, kInsertKey, true);
    RunFrames(3);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_PEEK);
    EXPECT_EQ(camera->peekState, PEEK_LEFT);
    EXPECT_GT(Vec3Length(FVEC3{camera->lastLookAt.x - straightX, 0.0f, camera->lastLookAt.z - at.z}), 20.0f)
        << "the anchor moved sideways";
    HoldControlKey(CONTROL_PEEK_LEFT, kInsertKey, false);
    demolevelfiles::RunSteppedFrames(30, 20);  // 600 ms of game time
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(camera->peekState, PEEK_NONE);

    EventLogReset();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    EXPECT_NE(lines.find("camera viewport 0 mode 2"), std::string::npos) << lines.substr(0, 2000);
    EXPECT_NE(lines.find("camera viewport 0 mode 32"), std::string::npos);
}

// The yard's hut (a 250-unit block) has a corner to lean round. Facing north along its east wall,
// the wall at his right, the soldier's right peek finds no room for his head: he stays upright. A
// few steps south, past the hut's south-east corner, the same peek leans him out and the view
// swings west of the wall's line, round the corner.
TEST_F(PlayerCameraDemoTest, TheSoldierLeansRoundTheHutsCornerButNotIntoItsWall) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    CHLO* const soldier = g_localPlayers[0].controlledUnit;
    CHLO* const hut = g_pHLOManager->GetHLO(16);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(hut, nullptr);
    RunFrames(5);
    FVEC3 centre;
    hut->GetPosition(&centre);
    const float eastWall = centre.x + 125.0f;
    const float southWall = centre.z - 125.0f;
    const struct {
        const char* where;
        float z;  // the soldier's, 40 east of the east wall
        int leans;
    } cases[] = {
        {"beside the east wall", southWall + 60.0f, 0},
        {"past the south-east corner", southWall - 40.0f, 1},
    };
    for (const auto& c : cases) {
        FVEC3 at{eastWall + 40.0f, centre.y, c.z};
        soldier->SetPosition(&at, 1);
        const FVEC3 north{0.0f, 0.0f, 0.0f};
        soldier->SetRotation(&north);
        RunFrames(10);
        HoldControlKey(CONTROL_PEEK_RIGHT, kKeypadPlusKey, true);
        RunFrames(15);
        EXPECT_EQ(camera->mode, PLAYER_CAMERA_PEEK) << c.where;
        EXPECT_EQ(camera->peekState, PEEK_RIGHT) << c.where;
        EXPECT_EQ(camera->peekLeans, c.leans) << c.where;
        const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera->camera);
        if (c.leans) {
            EXPECT_LT(camera->lastLookAt.x, eastWall) << "the view reaches round the corner";
            EXPECT_LT(eye.x, eastWall);
        } else {
            EXPECT_GT(camera->lastLookAt.x, eastWall) << "the view stays out of the hut";
            EXPECT_GT(eye.x, eastWall);
        }
        HoldControlKey(CONTROL_PEEK_RIGHT, kKeypadPlusKey, false);
        demolevelfiles::RunSteppedFrames(30, 20);
        EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW) << c.where;
        EXPECT_EQ(camera->peekLeans, 0) << c.where;
    }
}

// A guard standing between the follow camera and the player's soldier is not drawn in the
// player's view, and the camera stays where it was: neither the view nor anything the game takes
// from it moves, and the guard still counts as drawn for the game's own tests. A guard beside the
// soldier, or beyond him (one he faces), is drawn as ever.
TEST_F(PlayerCameraDemoTest, AGuardBetweenTheCameraAndThePlayerIsLeftUndrawnAndTheCameraStaysPut) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    CHLO* const soldier = g_localPlayers[0].controlledUnit;
    CHLO* const guard = g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard"));
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(soldier, nullptr);
    ASSERT_NE(guard, nullptr);
    const FVEC3 stand{-600.0f, 0.0f, -150.0f};
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    soldier->SetPosition(&stand, 1);
    soldier->SetRotation(&north);
    RunFrames(30);
    EXPECT_GE(g_WorldRenderStats.zonesDrawn, 1u) << "the world pass runs";
    EXPECT_EQ(g_WorldRenderStats.instancesWithheld, 0u) << "nothing in the way yet";
    const FVEC3 eye = g_pCameraManager->GetCameraPosition(camera->camera);
    ASSERT_LT(eye.z, stand.z - 100.0f) << "the camera follows from behind";
    struct Case {
        const char* where;
        float east, north;  // from the soldier
        bool withheld;
    };
    const Case cases[] = {
        {"between the camera and the soldier", 0.0f, -80.0f, true},
        {"beside the soldier", 90.0f, 0.0f, false},
        {"beyond the soldier", 0.0f, 70.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const FVEC3 at{stand.x + c.east, stand.y, stand.z + c.north};
        for (int frame = 0; frame < 5; ++frame) {
            guard->SetPosition(&at, 1);
            RunFrames(1);
            EXPECT_EQ(g_WorldRenderStats.instancesWithheld, c.withheld ? 1u : 0u);
            EXPECT_LT(guard->FramesSinceDrawn(), 2) << "the game still counts him drawn";
        }
        const FVEC3 now = g_pCameraManager->GetCameraPosition(camera->camera);
        EXPECT_NEAR(now.x, eye.x, 1.0f) << "the camera is not moved in front of him";
        EXPECT_NEAR(now.y, eye.y, 1.0f);
        EXPECT_NEAR(now.z, eye.z, 1.0f);
    }
}

TEST_F(PlayerCameraDemoTest, TheRiflesZoomPushesTheFogAndTheRadioAndDesignatorReportTheirAim) {
    const std::string log = (std::filesystem::path(root_) / "events.log").string();
    ostest::ScopedEnv logged("OSTWICK_EVENT_LOG", log);
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    EventLogReset();
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CLocalPlayer& player = g_localPlayers[0];
    CHLOGrunt* const soldier = AsGrunt(player.controlledUnit);
    ASSERT_NE(soldier, nullptr);
    CSky* const sky = g_pEnvironment->GetSky();
    ASSERT_NE(sky, nullptr);
    const float far = sky->GetDefaultFogFar();

    // The demo's sniper rifle zooms 10 to 40.
    const WeaponStat* const rifle = FindWeaponStat("SniperRifle");
    ASSERT_NE(rifle, nullptr);
    ASSERT_EQ(rifle->minFOV, 10);
    ASSERT_EQ(rifle->fieldOfView, 40);
    const WeaponStat* const held = soldier->HeldWeapon;
    soldier->HeldWeapon = rifle;
    // The head toggle's key enters the head view through the frame.
    HoldControlKey(17, kVKey, true);
    RunFrames(1);
    HoldControlKey(17, kVKey, false);
    RunFrames(1);
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    for (float fov : {30.0f, 20.0f, 10.0f}) {
        player.UpdateZoom(1, 0, 0);
        RunFrames(1);
        EXPECT_FLOAT_EQ(g_pCameraManager->GetCameraFov(player.camera->camera), fov);
    }
    EXPECT_FLOAT_EQ(sky->GetFogFar(), far + 3000.0f) << "at the narrowest view the fog is pushed out";
    player.UpdateZoom(0, 0, 1);
    EXPECT_FLOAT_EQ(sky->GetFogFar(), far) << "and restored at 20";

    // Looking straight down at the ground: the radio reports the hit, 2 short of it.
    ItemStat radioRecord, designatorRecord;
    radioRecord.type = STAT_RADIO;
    designatorRecord.type = STAT_LASER_DESIGNATOR;
    const std::unique_ptr<CHLOInventory> radioItem(CHLOInventory::MakeBare(&radioRecord, 9001));
    const std::unique_ptr<CHLOInventory> designator(CHLOInventory::MakeBare(&designatorRecord, 9002));
    CHLOInventory* const carried = soldier->CurrentItem;
    soldier->CurrentItem = radioItem.get();
    g_pCameraManager->SetCameraAngles(FVEC3{90.0f, 0.0f, 0.0f}, player.camera->camera);
    player.UpdateAimRay();
    ASSERT_LT(player.aimDistance, 99900.0f);
    EXPECT_NEAR(player.aimPoint.y - player.aimHitPosition.y, 2.0f, 0.01f) << "pulled back 2 toward the eye";
    player.UseHeadViewItem();
    player.UseHeadViewItem();
    // The designator aimed at the sky: nothing hit.
    soldier->CurrentItem = designator.get();
    player.itemUsed = 0;
    g_pCameraManager->SetCameraAngles(FVEC3{-90.0f, 0.0f, 0.0f}, player.camera->camera);
    player.UpdateAimRay();
    EXPECT_FLOAT_EQ(player.aimDistance, 99900.0f);
    player.UseHeadViewItem();
    // The toggle's key again leaves it.
    HoldControlKey(17, kVKey, true);
    RunFrames(1);
    HoldControlKey(17, kVKey, false);
    RunFrames(1);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW);
    soldier->HeldWeapon = held;
    soldier->CurrentItem = carried;

    EventLogReset();
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    const std::string lines = text.str();
    size_t radio = lines.find(" event 16 ");
    ASSERT_NE(radio, std::string::npos) << lines.substr(0, 3000);
    EXPECT_EQ(lines.find(" event 16 ", radio + 1), std::string::npos) << "once";
    const std::string radioLine = lines.substr(radio, lines.find('\n', radio) - radio);
    EXPECT_NE(radioLine.find(" 1 -> "), std::string::npos) << radioLine << ": a hit below 99900";
    EXPECT_NE(lines.find(" event 17 2147483647 -> "), std::string::npos) << lines.substr(0, 3000);
    EXPECT_NE(lines.find("camera viewport 0 mode 4"), std::string::npos);
}

// The keyhole view in the running frame: the overlay is drawn while the view runs and not after
// the door opens. The camera reads the door's own flags.
TEST_F(PlayerCameraDemoTest, TheKeyholeOverlayIsDrawnWhileTheViewRunsAndNotAfter) {
    ostest::ScopedEnv levels("OSTWICK_LEVELS", demolevelfiles::LevelFolder());
    StartDemo();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    CHLO* door = CHLODoor::Find(1);
    ASSERT_NE(door, nullptr) << "the demo level has the office door";
    // The soldier stands at the shut door (its nearby door) and holds the up peek's key.
    CHLOGrunt* const soldier = AsGrunt(g_localPlayers[0].controlledUnit);
    ASSERT_NE(soldier, nullptr);
    CHLODoor* const shut = CHLODoor::AsDoor(door);
    ASSERT_NE(shut, nullptr);
    shut->DoorFlags = (shut->DoorFlags | CHLODoor::kClosed) & ~CHLODoor::kMoving;
    // The soldier stands at the door's approach point: its slice finds the door in reach.
    FVEC3 approach;
    shut->GetApproachPoint(&approach, 1, 1);
    soldier->SetPosition(&approach, 1);
    for (int frame = 0; frame < 40 && soldier->NearestDoor == nullptr; ++frame) demolevelfiles::RunSteppedFrames(1, 20);
    ASSERT_NE(soldier->NearestDoor, nullptr) << "a door in reach";
    soldier->NearestDoor->DoorFlags = (soldier->NearestDoor->DoorFlags | CHLODoor::kClosed) & ~CHLODoor::kMoving;
    ServiceTraceStart();
    HoldControlKey(CONTROL_PEEK_UP, kHomeKey, true);
    demolevelfiles::RunSteppedFrames(3, 20);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_KEYHOLE);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 1) << "the keyhole holds the controls";
    EXPECT_EQ(g_keyholeView, 1);
    EXPECT_GE(ServiceTraceFind("DrawKeyhole"), 0) << "the overlay is drawn";
    EXPECT_GE(ServiceTraceFind("HidePlayerInstance 0"), 0) << "the body is hidden from the keyhole's eye";
    shut->DoorFlags &= ~CHLODoor::kClosed;  // the door opens
    demolevelfiles::RunSteppedFrames(1, 20);
    ServiceTraceStart();
    demolevelfiles::RunSteppedFrames(2, 20);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_PEEK) << "the key still held peeks up over the open door";
    EXPECT_EQ(camera->peekState, PEEK_UP);
    EXPECT_EQ(g_keyholeView, 0);
    EXPECT_EQ(g_localPlayers[0].controlSuspended, 0);
    EXPECT_EQ(ServiceTraceFind("DrawKeyhole"), -1) << "not after the door opened";
    ServiceTraceStop();
    HoldControlKey(CONTROL_PEEK_UP, kHomeKey, false);
    demolevelfiles::RunSteppedFrames(30, 20);
    EXPECT_EQ(camera->mode, PLAYER_CAMERA_FOLLOW);
    soldier->NearestDoor = nullptr;
}

}  // namespace playercamerademotest
