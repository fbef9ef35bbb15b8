// The local player driving the demo level's vehicles through the game's own frame: ACTION boards
// the vehicle in front of the soldier, the forward and backward keys drive and brake it under its
// physics, and at rest ACTION takes him out again.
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
#include "objects/ContextReachStandIn.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "player/LocalPlayer.h"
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

class PlayerDrivingDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        g_contextReach = ContextReachQueries{};
        DemoLevelWindowTest::TearDown();
    }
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
    CHLOVehicle* bike = StandBeside("YardBike", 150.0f);
    ASSERT_NE(bike, nullptr);
    Press(CONTROL_ACTION, kKeyE);
    ASSERT_EQ(soldier_->Vehicle, bike);
    Frames(5);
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

// In the half-track the inventory key opens the seat list of the real vehicle: the driving row
// and a row for its gun, the driver's row selected; choosing the gun's row moves the player into
// the gunner's seat.
TEST_F(PlayerDrivingDemoTest, TheInventoryListsTheHalfTracksSeatsAndMovesThePlayerToItsGun) {
    StartDemo(true);
    CHLOVehicle* halfTrack = StandBeside("YardHalfTrack", 250.0f);
    ASSERT_NE(halfTrack, nullptr);
    Press(CONTROL_ACTION, kKeyE);
    for (int i = 0; i < 300 && soldier_->Vehicle == nullptr; ++i) Frames(1);
    ASSERT_EQ(soldier_->Vehicle, halfTrack);
    ASSERT_EQ(halfTrack->GetWeaponCount(), 1);
    Frames(3);
    Press(kControlInventory, kKeyI);
    Frames(2);
    ASSERT_NE(g_pGUI, nullptr);
    CGUIScreen* screen = g_pGUI->GetCurrentScreen();
    ASSERT_NE(screen, nullptr);
    auto* seats = dynamic_cast<CVehicleSeatListCtrl*>(screen->FindCtrl(CInventoryScreen::kSeatListId));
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

}  // namespace playerdrivingdemotest
