// The local player driving the demo level's vehicles through the game's own frame: ACTION boards
// the vehicle in front of the soldier, the forward and backward keys drive and brake it under its
// physics, and at rest ACTION takes him out again; at a vehicle's gun FIRE fires it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "Core/Hash.h"
#include "Core/Input.h"
#include "OsTestSupport.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "PlayerInputTestSupport.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "platform/input/InputScripted.h"
#include "media/camera/CameraManager.h"
#include "media/camera/CameraRecord.h"
#include "player/PlayerCamera.h"
#include "shell/GamePause.h"
#include "shell/screens/GuiSetup.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptRows.h"
#include "shell/InGameFrame.h"
#include "shell/gui/GUI.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/screens/VehicleSeatListCtrl.h"
#include "shell/LevelStart.h"
#include "shell/StageSequencer.h"

namespace playerdrivingdemotest {

constexpr int kKeyW = 0x11;  // FORWARD
constexpr int kKeyS = 0x1F;  // BACKWARD
constexpr int kKeyE = 0x12;  // ACTION
constexpr int kKeyI = 0x17;  // INVENTORY
constexpr int32_t kControlInventory = 23;
constexpr int kKeyG = 0x22;  // BIKE_DUCK
constexpr int kKeyT = 0x14;  // BIKE_WHEELIE
constexpr int kKeyD = 0x20;  // STRAFE_RIGHT: a rider steers with the strafe keys
constexpr int kKeyA = 0x1E;  // STRAFE_LEFT
constexpr int kKeyFullStop = 0x34;  // BIKE_KICK_RIGHT

class PlayerDrivingDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override { DemoLevelWindowTest::TearDown(); }
    // withScreens: the demo's layouts beside the game, so that its screens (the inventory) open.
    void StartDemo(bool withScreens = false) {
        for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"}) {
            if (!withScreens) break;
            std::error_code error;
            std::filesystem::copy_file(demolevelfiles::DemoData() + "/" + name, root_ + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        StartDemoGame(20);
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        soldier_ = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(soldier_, nullptr);
        demolevelfiles::RunSteppedFrames(5, 20);
    }
    static void Frames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    static void Press(int32_t control, int key) {
        HoldControlKey(control, key, true);
        Frames(2);
        HoldControlKey(control, key, false);
    }
    // The vehicle named, woken, its own driver's seat emptied, and the soldier beside it facing it.
    CHLOVehicle* StandBeside(const char* name, float apart) {
        auto* vehicle = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase(name)));
        if (vehicle == nullptr) return nullptr;
        vehicle->Activate(1);
        if (vehicle->GetCrew(0) != nullptr) vehicle->ClearSeat(0);
        FVEC3 at;
        vehicle->GetPosition(&at);
        at.x -= apart;
        at.y = 0.0f;
        soldier_->SetPosition(&at, 1);
        const FVEC3 east{0.0f, 90.0f, 0.0f};
        soldier_->SetRotation(&east);
        Frames(3);
        return vehicle;
    }

    // The half-track boarded under ACTION from beside it (the driver's seat); null when that fails.
    CHLOVehicle* BoardHalfTrack() {
        CHLOVehicle* halfTrack = StandBeside("YardHalfTrack", 250.0f);
        if (halfTrack == nullptr) return nullptr;
        Press(CONTROL_ACTION, kKeyE);
        for (int i = 0; i < 300 && soldier_->Vehicle == nullptr; ++i) Frames(1);
        return soldier_->Vehicle == halfTrack ? halfTrack : nullptr;
    }
    // The inventory opened under its key in a vehicle: its screen and seat list (null without).
    static CVehicleSeatListCtrl* OpenSeatList(CGUIScreen** screen) {
        Frames(3);
        Press(kControlInventory, kKeyI);
        Frames(2);
        *screen = g_pGUI != nullptr ? g_pGUI->GetCurrentScreen() : nullptr;
        return *screen != nullptr ? dynamic_cast<CVehicleSeatListCtrl*>((*screen)->FindCtrl(CInventoryScreen::kSeatListId))
                                  : nullptr;
    }
    // The soldier astride the demo motorbike, boarded with ACTION and settled.
    CHLOVehicle* RideTheBike() {
        CHLOVehicle* bike = StandBeside("YardBike", 150.0f);
        if (bike == nullptr) return nullptr;
        Press(CONTROL_ACTION, kKeyE);
        Frames(5);
        return soldier_->Vehicle == bike ? bike : nullptr;
    }

    CHLOGrunt* soldier_ = nullptr;
};

// Each kind boarded, driven off with the forward key, braked to a stop and left under ACTION. A
// motorbike at rest sleeps in its physics and reports no wheel on the ground: it must still ride
// off when its rider opens the throttle, at once and after a wait.
TEST_F(PlayerDrivingDemoTest, ThePlayerBoardsDrivesBrakesAndLeavesEachKind) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    struct Case {
        const char* name;
        float apart;
        int waitBeforeDriving;  // frames seated at rest before the throttle opens
    };
    for (const Case& c : {Case{"YardBike", 150.0f, 0}, Case{"YardBike", 150.0f, 120}, Case{"YardTruck", 250.0f, 60}}) {
        SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.waitBeforeDriving) + " frames");
        CHLOVehicle* vehicle = StandBeside(c.name, c.apart);
        ASSERT_NE(vehicle, nullptr);
        ASSERT_EQ(vehicle->DynamicsActive, 1) << "the demo vehicles run under their physics";
        ASSERT_EQ(p.contextActionKind, ACTION_BOARD);
        Press(CONTROL_ACTION, kKeyE);
        for (int i = 0; i < 300 && soldier_->Vehicle == nullptr; ++i) Frames(1);
        ASSERT_EQ(soldier_->Vehicle, vehicle);
        Frames(c.waitBeforeDriving);
        FVEC3 start, at;
        vehicle->GetPosition(&start);
        HoldControlKey(CONTROL_FORWARD, kKeyW, true);
        Frames(40);
        HoldControlKey(CONTROL_FORWARD, kKeyW, false);
        vehicle->GetPosition(&at);
        const float driven = std::hypot(at.x - start.x, at.z - start.z);
        EXPECT_GT(driven, 50.0f) << "the forward key drives the vehicle";
        FVEC3 rider;
        soldier_->GetPosition(&rider);
        EXPECT_LT(std::hypot(rider.x - at.x, rider.z - at.z), 300.0f) << "the driver rides along";
        // Braked to a stop, the vehicle lets its driver off.
        HoldControlKey(CONTROL_BACKWARD, kKeyS, true);
        for (int i = 0; i < 150 && std::fabs(vehicle->AverageSpeed) > 1.0f; ++i) Frames(1);
        HoldControlKey(CONTROL_BACKWARD, kKeyS, false);
        for (int i = 0; i < 150 && p.contextActionKind != ACTION_LEAVE_VEHICLE; ++i) Frames(1);
        ASSERT_EQ(p.contextActionKind, ACTION_LEAVE_VEHICLE) << "leaving is offered at rest";
        Press(CONTROL_ACTION, kKeyE);
        for (int i = 0; i < 300 && soldier_->Vehicle != nullptr; ++i) Frames(1);
        EXPECT_EQ(soldier_->Vehicle, nullptr) << "out of the vehicle";
        EXPECT_EQ(vehicle->GetCrew(0), nullptr);
        Frames(5);
    }
}

// The rider of a motorbike follows it: idle astride while it stands, upright once the throttle
// opens and it runs straight, leaning into a turn with the lean animation's frame at the lean, and
// idle again when the throttle is let go; the duck key lowers a ridden bike and the rider ducks,
// the wheelie key lifts its front while held.
TEST_F(PlayerDrivingDemoTest, AMotorbikesRiderIdlesRidesUprightAndLeansIntoATurn) {
    StartDemo();
    CHLOVehicle* bike = RideTheBike();
    ASSERT_NE(bike, nullptr);
    EXPECT_EQ(soldier_->MovementState, 103) << "idle astride";
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(20);
    EXPECT_EQ(soldier_->MovementState, 102) << "upright with the throttle open";
    HoldControlKey(CONTROL_STRAFE_RIGHT, kKeyD, true);
    int leaning = 0;
    for (int i = 0; i < 30 && leaning == 0; ++i) {
        Frames(1);
        if (soldier_->MovementState == 101 || soldier_->MovementState == 162) leaning = soldier_->MovementState;
    }
    ASSERT_EQ(leaning, 101) << "leaning into the turn";
    EXPECT_NE(soldier_->RiderLean, 0.5f);
    const CAnimInstance* anim = soldier_->GetAnimInstance();
    ASSERT_NE(anim, nullptr);
    const float frames = anim->GetLayerFrameCount(0);
    if (frames > 1.0f) {
        EXPECT_NEAR(anim->GetLayerFrame(0), (frames - 1.0f) * soldier_->RiderLean, 0.01f);
    }
    // Ducking while leaning: the bike rides low and the rider leans ducked; let go, he sits up.
    const auto* physics = static_cast<const CBikeDynObject*>(bike->Dynamics);
    HoldControlKey(CONTROL_BIKE_DUCK, kKeyG, true);
    Frames(3);
    EXPECT_NE(physics->GetFlags() & CBikeDynObject::kFlagLowProfile, 0u) << "riding low";
    EXPECT_EQ(soldier_->MovementState, 162) << "leaning ducked";
    HoldControlKey(CONTROL_BIKE_DUCK, kKeyG, false);
    Frames(3);
    EXPECT_EQ(physics->GetFlags() & CBikeDynObject::kFlagLowProfile, 0u);
    EXPECT_EQ(soldier_->MovementState, 101);
    // The wheelie lifts the front while its key is held.
    HoldControlKey(CONTROL_BIKE_WHEELIE, kKeyT, true);
    Frames(1);
    EXPECT_NE(physics->GetFlags() & CBikeDynObject::kFlagWheelie, 0u) << "the wheelie while held";
    HoldControlKey(CONTROL_BIKE_WHEELIE, kKeyT, false);
    Frames(2);
    EXPECT_EQ(physics->GetFlags() & CBikeDynObject::kFlagWheelie, 0u);
    HoldControlKey(CONTROL_STRAFE_RIGHT, kKeyD, false);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
    Frames(10);
    EXPECT_EQ(soldier_->MovementState, 103) << "idle again with the throttle let go";
    // Ducking at a standstill does nothing: the rider is idle.
    HoldControlKey(CONTROL_BIKE_DUCK, kKeyG, true);
    Frames(2);
    EXPECT_EQ(physics->GetFlags() & CBikeDynObject::kFlagLowProfile, 0u);
    HoldControlKey(CONTROL_BIKE_DUCK, kKeyG, false);
}

// The developer key shows the vehicles near the camera with the soldiers' debug text (only in a
// debug run), and nothing of a vehicle far from every camera.
TEST_F(PlayerDrivingDemoTest, TheDeveloperKeyShowsTheVehiclesNearTheCamera) {
    StartDemo();
    const auto press = [] {
        const plat::LPARAM lParam = static_cast<plat::LPARAM>(kSoldierDebugKey) << 16 | 1;
        InputHandleMessage(plat::WM_KEYDOWN, 0, lParam);
        Frames(1);
        InputHandleMessage(plat::WM_KEYUP, 0, lParam);
        Frames(1);
    };
    g_soldierDebugText = SoldierDebugText{};
    ostest::ScopedEnv on("OSTWICK_DEBUG", "1");
    press();
    ASSERT_TRUE(g_soldierDebugText.shown);
    Frames(3);
    EXPECT_EQ(g_soldierDebugText.vehicleLinesDrawn, 0) << "the demo's vehicles stand far from the soldier's camera";
    ASSERT_NE(StandBeside("YardTruck", 500.0f), nullptr);
    Frames(30);
    EXPECT_GT(g_soldierDebugText.vehicleLinesDrawn, 20) << "the lorry's lines, drawn in the frame";
    press();
    EXPECT_FALSE(g_soldierDebugText.shown);
    g_soldierDebugText = SoldierDebugText{};
}

// Climbing into a car through its door: the door nearest the seat stays shut while the boarding
// animation's frame is at most 10 and opens once it passes 10.
TEST_F(PlayerDrivingDemoTest, ACarsDoorOpensOnceTheBoardingAnimationPassesFrameTen) {
    StartDemo();
    CHLOVehicle* car = StandBeside("YardCar", 200.0f);
    ASSERT_NE(car, nullptr);
    ASSERT_GT(car->DoorCount(), 0);
    const auto* physics = static_cast<const CWheeledDynObject*>(car->Dynamics);
    Press(CONTROL_ACTION, kKeyE);
    ASSERT_EQ(soldier_->BoardingVehicle, car);
    const int32_t door = soldier_->BoardingDoor;
    ASSERT_GE(door, 0);
    ASSERT_LT(door, car->DoorCount());
    const CAnimInstance* anim = soldier_->GetAnimInstance();
    ASSERT_NE(anim, nullptr);
    bool shutEarly = false, openedLate = false;
    for (int i = 0; i < 300 && soldier_->Vehicle == nullptr; ++i) {
        const float frame = anim->GetLayerFrame(0);
        const int open = physics->GetPart(door).target;
        if (frame <= 10.0f && soldier_->BoardingDoorOpened == 0) shutEarly = shutEarly || open == 0;
        if (frame > 10.0f && open == 1) openedLate = true;
        EXPECT_FALSE(frame < 9.0f && open == 1) << "open at frame " << frame;
        Frames(1);
    }
    EXPECT_TRUE(shutEarly);
    EXPECT_TRUE(openedLate) << "the door opened past frame 10";
    EXPECT_EQ(soldier_->Vehicle, car);
}

// A car without doors (one moving without its physics, as on a least world without "physics 1")
// is boarded at once, with no boarding animation.
TEST_F(PlayerDrivingDemoTest, ACarWithoutDoorsIsBoardedWithoutTheAnimation) {
    StartDemo();
    CHLOVehicle* car = StandBeside("YardCar", 200.0f);
    ASSERT_NE(car, nullptr);
    car->EnableDynamics(0);
    car->DynamicsActive = 0;
    ASSERT_EQ(car->DoorCount(), 0);
    Frames(2);
    Press(CONTROL_ACTION, kKeyE);
    EXPECT_EQ(soldier_->BoardingVehicle, nullptr) << "no boarding animation";
    EXPECT_EQ(soldier_->Vehicle, car) << "seated at once";
    EXPECT_NE(soldier_->MovementState, 107);
}

// The demo's half-track has the half-track's own kind: its driver and its gunner get out through
// its leaving animation (202), a passenger in its back vaults out over its side (117); each is out,
// standing beside the half-track, only once his animation has played, and his seat is free again.
TEST_F(PlayerDrivingDemoTest, EachOfTheHalfTracksCrewGetsOutByTheHalfTracksOwnAnimation) {
    StartDemo();
    const struct {
        int32_t seat;
        int32_t role;
        int32_t leaving;
    } cases[] = {{0, kCrewRoleDriver, 202}, {1, kCrewRoleGunner, 202}, {2, kCrewRolePassenger, 117}};
    for (const auto& c : cases) {
        SCOPED_TRACE("seat " + std::to_string(c.seat));
        CHLOVehicle* halfTrack = StandBeside("YardHalfTrack", 250.0f);
        ASSERT_NE(halfTrack, nullptr);
        ASSERT_EQ(soldier_->EnterVehicle(c.seat, halfTrack, c.role), 1);
        Frames(5);
        ASSERT_EQ(soldier_->Vehicle, halfTrack);
        ASSERT_EQ(soldier_->LeaveVehicle(), 1);
        EXPECT_EQ(soldier_->MovementState, c.leaving);
        Frames(3);
        EXPECT_EQ(soldier_->Vehicle, halfTrack) << "still aboard while the animation plays";
        for (int i = 0; i < 300 && soldier_->Vehicle != nullptr; ++i) Frames(1);
        ASSERT_EQ(soldier_->Vehicle, nullptr);
        EXPECT_EQ(soldier_->MovementState, 3);
        EXPECT_EQ(halfTrack->GetCrew(c.seat), nullptr);
        Frames(5);
        FVEC3 at, centre;
        soldier_->GetPosition(&at);
        halfTrack->GetPosition(&centre);
        EXPECT_GT(std::hypot(at.x - centre.x, at.z - centre.z), 100.0f) << "out at its side, not inside it";
    }
}

// In the half-track the inventory key opens the seat list of the real vehicle: the driving row
// and a row for its gun, the driver's row selected; choosing the gun's row moves the player into
// the gunner's seat.
TEST_F(PlayerDrivingDemoTest, TheInventoryListsTheHalfTracksSeatsAndMovesThePlayerToItsGun) {
    StartDemo(true);
    CHLOVehicle* halfTrack = BoardHalfTrack();
    ASSERT_NE(halfTrack, nullptr);
    ASSERT_EQ(halfTrack->GetWeaponCount(), 1);
    CGUIScreen* screen = nullptr;
    CVehicleSeatListCtrl* seats = OpenSeatList(&screen);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(seats, nullptr) << "the inventory screen is open; the screen is " << std::hex << screen->GetId();
    EXPECT_EQ(seats->GetVehicle(), halfTrack);
    EXPECT_EQ(seats->GetItemCount(), 2) << "driving and the gun";
    EXPECT_EQ(seats->GetSelection(), 0) << "the driver's row";
    seats->Select(1);
    seats->OnEvent(GUI_EVENT_ACTION, nullptr);
    Frames(2);
    int32_t seat = -1;
    EXPECT_EQ(halfTrack->GetCrewRole(soldier_, &seat), kCrewRoleGunner);
    EXPECT_EQ(seat, 1);
    EXPECT_EQ(soldier_->Vehicle, halfTrack);
}

// A rider killed in his seat (here by the level row that kills a unit, as a laid trap does) leaves
// it: the motorbike's seat is free again and the player can board it. A body left in the seat
// would keep it taken, and a hostile one keeps every other soldier off the vehicle.
TEST_F(PlayerDrivingDemoTest, ARiderKilledInHisSeatLeavesItAndThePlayerRidesOffOnTheBike) {
    StartDemo();
    auto* bike = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardBike")));
    CHLOGrunt* guard = AsGrunt(g_pHLOManager->FindByScriptName(CalcHashNoCase("PatrolGuard")));
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(guard, nullptr);
    bike->Activate(1);
    if (bike->GetCrew(0) != nullptr) bike->ClearSeat(0);
    ASSERT_EQ(guard->EnterVehicle(0, bike, kCrewRoleDriver), 1);
    ASSERT_EQ(bike->GetCrew(0), guard);
    Frames(3);
    ASSERT_EQ(script::UnitKill(guard->ID), 1);
    Frames(2);
    EXPECT_LE(guard->Life, 0.0f);
    EXPECT_EQ(guard->Vehicle, nullptr) << "the dead rider is off the motorbike";
    EXPECT_EQ(bike->GetCrew(0), nullptr) << "his seat is free";
    EXPECT_EQ(bike->HasCrew(), 0);
    int32_t role = -1, seat = -1;
    EXPECT_EQ(bike->CanEmbark(soldier_, &role, &seat), 1);
    EXPECT_EQ(role, kCrewRoleDriver);
    // The player walks up and boards it with ACTION.
    ASSERT_EQ(StandBeside("YardBike", 150.0f), bike);
    ASSERT_EQ(g_localPlayers[0].contextActionKind, ACTION_BOARD);
    Press(CONTROL_ACTION, kKeyE);
    EXPECT_EQ(soldier_->Vehicle, bike);
    EXPECT_EQ(bike->GetCrew(0), soldier_);
}

// A motorbike whose physics reports a fall throws its rider off: he takes 3 damage, is knocked
// out and his seat is emptied (events 29 and 80); the fallen bike then hurts no one more and can
// be boarded again.
TEST_F(PlayerDrivingDemoTest, AMotorbikeThatGoesDownThrowsItsRiderOffAndFreesTheSeat) {
    StartDemo();
    CHLOVehicle* bike = RideTheBike();
    ASSERT_NE(bike, nullptr);
    const float life = soldier_->Life;
    auto* physics = static_cast<CBikeDynObject*>(bike->Dynamics);
    physics->SetFlags(physics->GetFlags() | CBikeDynObject::kFlagCrashed | CBikeDynObject::kFlagThrown);
    Frames(2);
    EXPECT_EQ(soldier_->Vehicle, nullptr) << "thrown off";
    EXPECT_EQ(bike->GetCrew(0), nullptr) << "the seat is free";
    EXPECT_NEAR(soldier_->Life, life - 3.0f, 0.01f) << "the fall hurts once";
    EXPECT_NE(soldier_->GruntFlags & GRUNTF_KNOCKEDDOWN, 0u) << "knocked out into a rag doll";
    EXPECT_EQ(physics->GetFlags() & CBodyVehicleDynObject::kFlagRidden, 0u);
    Frames(10);
    EXPECT_NEAR(soldier_->Life, life - 3.0f, 0.01f) << "the bike lying there hurts no one more";
    int32_t role = -1, seat = -1;
    EXPECT_EQ(bike->CanEmbark(soldier_, &role, &seat), 1) << "the bike can be boarded again";
}

// The kick key while riding: the rider kicks (state 150), the bike's steering is held and its kick
// probe reaches out while the kick plays; when it ends the rider rides upright again, the steering
// is free and the probe stops.
TEST_F(PlayerDrivingDemoTest, TheKickKeyKicksFromTheMotorbikeAndTheKickEnds) {
    StartDemo();
    CHLOVehicle* bike = RideTheBike();
    ASSERT_NE(bike, nullptr);
    const auto* physics = static_cast<const CBikeDynObject*>(bike->Dynamics);
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(10);
    HoldControlKey(CONTROL_BIKE_KICK_RIGHT, kKeyFullStop, true);
    bool kicked = false, held = false;
    int side = 0;
    for (int i = 0; i < 5 && !kicked; ++i) {
        Frames(1);
        if (soldier_->MovementState != 150) continue;
        kicked = true;
        held = (physics->GetFlags() & CBikeDynObject::kFlagSteeringLocked) != 0;
        side = physics->kickSide;
    }
    HoldControlKey(CONTROL_BIKE_KICK_RIGHT, kKeyFullStop, false);
    ASSERT_TRUE(kicked) << "the kick state";
    EXPECT_TRUE(held) << "the steering is held during the kick";
    EXPECT_EQ(side, 1) << "the probe reaches out at the kick's start";
    for (int i = 0; i < 120 && soldier_->MovementState == 150; ++i) Frames(1);
    EXPECT_EQ(soldier_->MovementState, 102) << "riding upright again";
    EXPECT_EQ(physics->GetFlags() & CBikeDynObject::kFlagSteeringLocked, 0u);
    EXPECT_EQ(physics->kickSide, 0) << "no kick probe after the kick";
    EXPECT_EQ(soldier_->Vehicle, bike);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
}

}  // namespace playerdrivingdemotest

namespace playerdrivingdemotest {

constexpr int kKeyCtrl = 0x1D;  // FIRE
constexpr int kKeyV = 47;       // HEAD_TOGGLE
constexpr int32_t kControlHeadToggle = 17;

// The player moved to the half-track's gun fires it under FIRE: the head view's mouse swings the
// gun, and FIRE held fires the seat's gun, from its mount along the turret's aim, a tracer round
// beside each bullet, until FIRE is let go. The driver's FIRE fires nothing.
TEST_F(PlayerDrivingDemoTest, ThePlayerAtTheHalfTracksGunFiresItWithTracersUnderFire) {
    StartDemo(true);
    CHLOVehicle* halfTrack = BoardHalfTrack();
    ASSERT_NE(halfTrack, nullptr);
    CHLOWeapon* gun = AsWeapon(halfTrack->GetWeapon(0));
    ASSERT_NE(gun, nullptr);
    // The driver's FIRE is nobody's trigger.
    g_shotLog.Reset();
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, true);
    Frames(20);
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, false);
    Frames(2);
    EXPECT_EQ(g_shotLog.launches, 0) << "the driver holds no gun";

    // To the gun through the inventory's seat list.
    CGUIScreen* screen = nullptr;
    CVehicleSeatListCtrl* seats = OpenSeatList(&screen);
    ASSERT_NE(seats, nullptr);
    seats->Select(1);
    seats->OnEvent(GUI_EVENT_ACTION, nullptr);
    Frames(5);
    ASSERT_EQ(halfTrack->GetCrewRole(soldier_, nullptr), kCrewRoleGunner);
    EXPECT_EQ(soldier_->GetCurrentItem(), gun);
    // INVENTORY again, once the zoom has settled: it zooms out and gives the game back.
    Frames(60);
    Press(kControlInventory, kKeyI);
    for (int i = 0; i < 200 && g_pGUI->GetCurrentScreen() == screen; ++i) Frames(1);
    ASSERT_NE(g_pGUI->GetCurrentScreen(), screen);

    // The head view's mouse swings the gun to the right.
    Press(kControlHeadToggle, kKeyV);
    Frames(2);
    ASSERT_EQ(g_localPlayers[0].camera->mode, PLAYER_CAMERA_HEAD);
    FVEC3 aim{};
    halfTrack->GetTurretAngles(0, &aim);
    const float yawBefore = aim.x;
    for (int i = 0; i < 20; ++i) {
        plat::input::ScriptMouseMove(static_cast<int32_t>(g_localPlayers[0].mouseHorizontalSensitivity / 5.0f), 0);
        Frames(1);
    }
    halfTrack->GetTurretAngles(0, &aim);
    ASSERT_GT(aim.x, yawBefore + 5.0f) << "the gun follows the view";

    // FIRE held: the gun fires again and again, each bullet with its tracer, from the gun's
    // mount and along the gun.
    g_shotLog.Reset();
    const uint32_t firedBefore = gun->shotsFired;
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, true);
    Frames(40);
    EXPECT_GE(g_shotLog.launches, 2) << "an automatic gun fires on while FIRE is held";
    EXPECT_GT(gun->shotsFired, firedBefore);
    EXPECT_EQ(g_shotLog.tracers, g_shotLog.projectiles) << "a tracer beside every bullet";
    FVEC3 mount;
    halfTrack->GetShotStart(0, &mount);
    EXPECT_LT(Vec3Length(Vec3Sub(g_shotLog.lastStart, mount)), 1.0f) << "the shot leaves from the gun";
    FVEC3 facing;
    halfTrack->GetRotation(&facing);
    halfTrack->GetTurretAngles(0, &aim);
    bool alongTheGun = false;
    for (uint32_t i = 0; i < g_pProjectileManager->GetCapacity(); ++i) {
        const CProjectile* p = g_pProjectileManager->Projectile(i);
        if (p == nullptr || !p->IsActive() || p->UserObject() != gun) continue;
        const float off = std::fabs(std::remainder(p->heading - (facing.y + aim.x), 360.0f));
        alongTheGun = alongTheGun || off < 5.0f;
    }
    EXPECT_TRUE(alongTheGun) << "a bullet in flight along the gun's yaw " << facing.y + aim.x;
    // Let go: no more shots.
    HoldControlKey(CONTROL_FIRE, kKeyCtrl, false);
    Frames(3);
    const int32_t launches = g_shotLog.launches;
    Frames(20);
    EXPECT_EQ(g_shotLog.launches, launches);
    EXPECT_EQ(gun->triggerPressed, 0u);
}


// Where the driver's chase camera is asked to stand, against the bend of the vehicle's path: the
// side of the path the camera's offset points to (the sign of (velocity x offset).y) and the way
// the path bends from one frame to the next (the sign of (last velocity x velocity).y). The view
// looks into the turn when the camera stands outside the bend: the two signs differ.
bool CameraOutsideTheBend(const CHLOVehicle* vehicle, const CPlayerCamera& camera, FVEC3* lastVelocity) {
    const CameraRecord* record = g_pCameraManager->GetCamera(camera.camera);
    FVEC3 v;
    vehicle->GetVelocity(&v);
    const FVEC3 last = *lastVelocity;
    *lastVelocity = v;
    if (record == nullptr || record->targetObject == nullptr) return false;
    FVEC3 offset;
    record->targetObject->worldMatrix.TransformNormal(record->chaseOffset, offset);
    const float side = v.z * offset.x - v.x * offset.z;
    const float bend = last.z * v.x - last.x * v.z;
    return side != 0.0f && bend != 0.0f && (side > 0.0f) != (bend > 0.0f);
}

// The driver steering through the frame, boarded from beside the vehicle named: his chase view
// swings round toward the turn, by at most pi/4 a second and never past 30 degrees, both ways,
// and back once the steering is let go.
void ExpectTheDriversViewToSwingIntoTheTurn(CHLOGrunt* soldier, CHLOVehicle* vehicle) {
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(vehicle, nullptr);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    demolevelfiles::RunSteppedFrames(2, 20);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    for (int i = 0; i < 300 && soldier->Vehicle == nullptr; ++i) demolevelfiles::RunSteppedFrames(1, 20);
    ASSERT_EQ(soldier->Vehicle, vehicle);
    ASSERT_EQ(vehicle->GetCrewRole(soldier), kCrewRoleDriver);
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    demolevelfiles::RunSteppedFrames(20, 20);
    EXPECT_NEAR(camera->slew, 0.0f, 0.01f) << "straight ahead";
    constexpr float kStop = 0.5235988f;
    constexpr float kFrameStep = 3.14159265f / 4.0f * 0.02f;
    const auto swing = [&](int frames, int* outside) {
        FVEC3 velocity;
        vehicle->GetVelocity(&velocity);
        float before = camera->slew;
        for (int i = 0; i < frames; ++i) {
            demolevelfiles::RunSteppedFrames(1, 20);
            EXPECT_LE(std::fabs(camera->slew - before), kFrameStep + 1e-5f) << "frame " << i;
            EXPECT_LE(std::fabs(camera->slew), kStop + 1e-6f) << "frame " << i;
            before = camera->slew;
            if (outside != nullptr && CameraOutsideTheBend(vehicle, *camera, &velocity)) ++*outside;
        }
    };
    for (const int key : {kKeyD, kKeyA}) {
        SCOPED_TRACE(key == kKeyD ? "right" : "left");
        const int32_t control = key == kKeyD ? CONTROL_STRAFE_RIGHT : CONTROL_STRAFE_LEFT;
        HoldControlKey(control, key, true);
        int outside = 0;
        swing(40, &outside);
        EXPECT_GT(std::fabs(camera->slew), 0.15f) << "swung round";
        EXPECT_EQ(camera->slew > 0.0f, key == kKeyD);
        EXPECT_GE(outside, 35) << "the camera stands outside the bend, looking into it";
        HoldControlKey(control, key, false);
        swing(30, nullptr);
        EXPECT_LT(std::fabs(camera->slew), 0.05f) << "back behind once straight again";
    }
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
}

TEST_F(PlayerDrivingDemoTest, TheCarDriversViewSwingsIntoTheTurnWithinThirtyDegrees) {
    StartDemo();
    ExpectTheDriversViewToSwingIntoTheTurn(soldier_, StandBeside("YardCar", 200.0f));
}

TEST_F(PlayerDrivingDemoTest, TheHalfTrackDriversViewSwingsIntoTheTurnWithinThirtyDegrees) {
    StartDemo();
    ExpectTheDriversViewToSwingIntoTheTurn(soldier_, StandBeside("YardHalfTrack", 250.0f));
}

// The motorbike's rider: the bike's lean into the turn turns his view as well (each frame the
// lean, taken as degrees, comes off the slew before the step toward the steering's target), the
// view never passing 30 degrees; while the game is paused nothing turns it.
TEST_F(PlayerDrivingDemoTest, TheMotorbikesLeanTurnsItsRidersViewExceptWhilePaused) {
    StartDemo();
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    ASSERT_NE(camera, nullptr);
    CHLOVehicle* const bike = RideTheBike();
    ASSERT_NE(bike, nullptr);
    EXPECT_FLOAT_EQ(bike->GetBikeLean(), 0.0f) << "upright at rest";
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(20);
    // Ridden, the bike stands on its wheels; it does not ride along lying on its side.
    FVEC3 up;
    bike->Instance->worldMatrix.TransformNormal(FVEC3{0.0f, 1.0f, 0.0f}, up);
    EXPECT_GT(up.y, 0.99f);
    HoldControlKey(CONTROL_STRAFE_RIGHT, kKeyD, true);
    constexpr float kFrameStep = 3.14159265f / 4.0f * 0.02f;
    constexpr float kDegree = 3.14159265f / 180.0f;
    int leaning = 0;
    for (int i = 0; i < 40; ++i) {
        const float before = camera->slew;
        Frames(1);
        EXPECT_LE(std::fabs(camera->slew), 0.5235988f + 1e-6f) << "frame " << i;
        const float lean = bike->GetBikeLean();
        if (lean <= 0.2f) continue;
        ++leaning;
        EXPECT_NEAR(camera->slew - (before - lean * kDegree), 0.0f, kFrameStep + 0.002f) << "frame " << i;
    }
    EXPECT_GT(leaning, 20) << "the ridden bike leans into the turn";
    EXPECT_LT(camera->slew, 0.0f) << "the lean outweighs the steering's own target";
    setGamePaused(1, 0);
    const float held = camera->slew;
    Frames(10);
    EXPECT_GT(bike->GetBikeLean(), 0.2f) << "still leaning";
    EXPECT_FLOAT_EQ(camera->slew, held) << "paused, neither the lean nor the target turns the view";
    setGamePaused(0, 0);
    Frames(1);
    EXPECT_NE(camera->slew, held) << "running again, it turns";
    HoldControlKey(CONTROL_STRAFE_RIGHT, kKeyD, false);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
}

}  // namespace playerdrivingdemotest

