// The player camera on the camera manager and the yard's world: the mode and target switches as
// the manager's camera records them, the script rows, the follow views' offsets, slew and death
// orbit, the constraint's anchors, ground clearance, smoothing, collision restoration and query
// count, the peeks and the keyhole view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GroundWorldSupport.h"
#include "VehicleKitSupport.h"

#include "Core/Angles.h"
#include "media/camera/CameraManager.h"
#include "media/camera/CameraRecord.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLODoor.h"
#include "objects/HLOInventory.h"
#include "objects/Stats.h"
#include "tests/support/TestUnit.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "shell/StageSequencer.h"
#include "player/PlayerCamera.h"
#include "player/WeaponSight.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "Core/ServiceTrace.h"
#include "player/script/ScriptRows.h"
#include "shell/FrameRender.h"
#include "shell/GamePause.h"
#include "world/EnvInstance.h"
#include "world/Sky.h"
#include "objects/WeaponStats.h"

namespace playercameratest {

// Just above the floor (top at 0), so that the peek lines from a bare soldier's position clear it.
constexpr FVEC3 kSoldierAt{500.0f, 1.0f, -300.0f};

// A soldier that records the movement rules asked of it.
class RecordingSoldier : public CHLOGrunt {
public:
    RecordingSoldier(int32_t id) : CHLOGrunt(0, id, 100.0f) {}
    // Answers 1 without calling the base class, so a requested rule is written down but not
    // carried out. MovementState therefore stays what the test set, and a peek can be checked by
    // the rule numbers it asked for.
    int RequestAction(int32_t rule) override {
        rules.push_back(rule);
        return 1;
    }
    // The rule numbers in the order they were asked for; the prone peek test compares the whole
    // list, so an extra or missing request fails it.
    std::vector<int32_t> rules;
};

// std::isfinite is false for NaN as well as for both infinities, so one bad component is enough to
// fail the vector.
bool IsFinite(const FVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A soldier in the yard and a camera manager with the player's camera.
class PlayerCameraTest : public groundworld::GroundWorldTest {
protected:
    // Builds the world first, then the manager, then the globals that point at them. The soldier
    // and the wall are put into the yard before FinishYard, and the manager has its clock and its
    // room for cameras before AddCamera hands out the id which the helpers use. The camera itself
    // is not made here: Camera() makes it when a test first asks.
    void SetUp() override {
        GroundWorldTest::SetUp();
        soldierBox_ = maker_.Box(FVEC3{10.0f, 10.0f, 10.0f});
        soldier_.reset(Soldier(1, kSoldierAt));
        // A wall 40 behind a soldier standing at (730, 1, -300).
        queryworld::PlaceBox(*env_, maker_, yard_, "blocker", {700, 0, -380}, {760, 200, -340});
        FinishYard();
        // The manager belongs to the fixture while the global outlives it, so the previous pointer
        // is kept here for TearDown to put back.
        savedManager_ = g_pCameraManager;
        manager_ = std::make_unique<CCameraManager>(nullptr);
        // The manager runs on the fixture's own clock, so game time stands still until a test
        // calls AdvanceMs, and the timed checks give the same result on a slow machine.
        manager_->SetClock(&clock_);
        manager_->ReadSection("", 60);  // an old section without cameras: room for 128
        cameraId_ = manager_->AddCamera("PLAYER");
        g_pCameraManager = manager_.get();
        // The player records are global. A fresh one drops the turn, zoom and control values that
        // an earlier test may have left in player 0.
        g_localPlayers[0] = CLocalPlayer{};
        // The soldier is the local player's, on the local side as the game's frame sets it.
        savedSide_ = g_localSide;
        g_localSide = 0;
    }
    // Takes things down in the reverse order of their use: the cameras go before the soldiers they
    // target, the soldiers before the world that holds their bodies, and the manager after the
    // global has stopped pointing at it. The base class comes last because it clears the world.
    void TearDown() override {
        g_localSide = savedSide_;
        camera_.reset();
        second_.reset();
        // The item belongs to carried_, not to the soldier, so he lets go of it before he is
        // deleted.
        soldier_->CurrentItem = nullptr;
        soldier_.reset();
        secondSoldier_.reset();  // before the environment frees their bodies
        g_localPlayers[0].camera = nullptr;
        g_keyholeView = 0;
        // Put back before the manager is destroyed, so that the global at no moment holds the
        // address of a freed manager.
        g_pCameraManager = savedManager_;
        manager_.reset();
        GroundWorldTest::TearDown();
    }
    uint8_t savedSide_ = 255;
    // A standing, idle soldier with a small box for a body.
    RecordingSoldier* Soldier(int32_t id, const FVEC3& at) {
        // Returned as a bare pointer that the caller has to own; the callers here hand it straight
        // to a unique_ptr. State 3 is the idle standing state, which matters because an idle
        // soldier keeps his anchor and offsets. Tests that need them refreshed change the state to
        // 5.
        RecordingSoldier* soldier = new RecordingSoldier(id);
        soldier->MovementState = 3;
        soldier->Instance = env_->CreateInstance("soldier", soldierBox_, nullptr, at, FVEC3{}, 0, 0);
        yard_->AddChild(soldier->Instance);
        soldier->ParentInstance = yard_;
        soldier->Probe.onGround = 1;  // on the floor, as his movement step would find him
        return soldier;
    }
    // Makes the camera on the first call and returns the same one afterwards, so its mode, target
    // and smoothing carry on through a test. A test that runs several independent cases resets
    // camera_ between them and gets a new camera here.
    CPlayerCamera& Camera() {
        if (!camera_) {
            camera_ = std::make_unique<CPlayerCamera>(0);
            camera_->camera = cameraId_;
        }
        return *camera_;
    }
    // The camera following the soldier, its set-up done.
    CPlayerCamera& Following() {
        // The target goes in before the mode, so that the follow set-up already has an object to
        // chase. A second call on a live camera repeats both steps: the same target keeps the
        // tracking state, but the mode change still refills the height smoothing.
        CPlayerCamera& camera = Camera();
        camera.anchorJoint = kPlayerCameraAnchorJoint;
        camera.SetTarget(soldier_.get());
        camera.SetMode(PLAYER_CAMERA_FOLLOW);
        return camera;
    }
    // Looks the record up afresh on each call, so an expectation sees what the last camera call
    // wrote. The result is dereferenced unchecked and needs the id that SetUp got from AddCamera.
    const CameraRecord& Record() const { return *manager_->GetCamera(cameraId_); }
    // The soldier's current item becomes a bare item of the statistics type (none for -1).
    void Carry(int32_t type) {
        // One item serves for the different types: it is made on the first call, and later calls
        // change the type in the shared record. With -1 the soldier simply carries nothing, though
        // the item made earlier stays alive in carried_.
        carriedRecord_.type = type;
        if (!carried_) carried_.reset(CHLOInventory::MakeBare(&carriedRecord_, 90));
        soldier_->CurrentItem = type >= 0 ? carried_.get() : nullptr;
    }
    // A vehicle of the kit placed in the yard with a model box and a view record: (0, 100, 300)
    // looking at (0, 50, -200) over a model whose top is 10.
    CHLOVehicle* Placed(CHLOVehicle* vehicle) {
        // The instance is made from the soldier's small box, which is where the model top of 10
        // comes from: a height of 100 in the view record shows up as 110 in the chase offset.
        vehicle->Instance = env_->CreateInstance("vehicle", soldierBox_, nullptr, FVEC3{-200.0f, 1.0f, 300.0f}, FVEC3{}, 0, 0);
        yard_->AddChild(vehicle->Instance);
        vehicle->CameraOffset = FVEC3{0.0f, 100.0f, 300.0f};
        vehicle->CameraTarget = FVEC3{0.0f, 50.0f, -200.0f};
        vehicle->CameraMode = 1;
        return vehicle;
    }
    // The soldier alone in the seat given.
    void Seat(CHLOVehicle* vehicle, int32_t seat) {
        // The other seats are emptied first because a test moves the same soldier from seat to
        // seat, and he must not be found in two of them. The link is set on both sides, vehicle to
        // soldier and soldier to vehicle. BoardingVehicle is not touched here, so a test that
        // needs it sets and clears it itself. The seat has to be below GetCrewSize().
        for (int32_t s = 0; s < vehicle->GetCrewSize(); ++s) vehicle->Crew[s] = nullptr;
        vehicle->Crew[seat] = soldier_.get();
        soldier_->Vehicle = vehicle;
    }
    // One chase evaluation of the manager, through the constraint.
    void Chase(FVEC3& eye, FVEC3& look) { manager_->ComputeChase(cameraId_, 0, eye, look); }

    // Shared by the bodies of the soldiers, the crate and the vehicles. The fixture holds it as a
    // plain pointer and does not free it.
    CEnvObject* soldierBox_ = nullptr;
    // Declared before carried_ on purpose of lifetime: members are destroyed in reverse order, so
    // the record outlives the item that was made from it.
    ItemStat carriedRecord_;
    std::unique_ptr<CHLOInventory> carried_;
    std::unique_ptr<RecordingSoldier> soldier_;
    std::unique_ptr<RecordingSoldier> secondSoldier_;
    std::unique_ptr<CCameraManager> manager_;
    CCameraManager* savedManager_ = nullptr;
    int32_t cameraId_ = -1;
    // Empty until Camera() is called, which is why a test that never asks for a camera can still
    // run TearDown.
    std::unique_ptr<CPlayerCamera> camera_;
    std::unique_ptr<CPlayerCamera> second_;
};

// ---- Modes, targets and the script rows ------------------------------------------------------

TEST_F(PlayerCameraTest, EachModeSetsTheManagersCameraUpAndUnknownModesAreOnlyStored) {
    // The table below is run as one sequence on this single camera, not as separate cases, so a
    // row's expectations depend on the rows before it.
    CPlayerCamera& camera = Camera();
    camera.SetTarget(soldier_.get());
    struct Case {
        int32_t mode;
        int32_t kind;           // the manager's camera kind afterwards, -1 unchanged
        int32_t lookSources;    // registered position sources
        bool hasTarget;         // the player camera keeps its target
    };
    // The order counts. Mode 12 comes after the watch row and expects the manager's camera to be
    // still of the kind CAMKIND_TARGOBJ, as that row left it. The free mode stands last because it
    // drops the target, which the other rows need. The repeated follow row expects previousMode to
    // be follow as well: setting the same mode again still moves the old mode along.
    const Case cases[] = {
        {PLAYER_CAMERA_FOLLOW, CAMKIND_CHASEOBJ, 0, true},
        {PLAYER_CAMERA_FOLLOW, CAMKIND_CHASEOBJ, 0, true},  // again: the set-up repeats
        {PLAYER_CAMERA_HEAD, CAMKIND_FREE, 1, true},
        {PLAYER_CAMERA_WATCH, CAMKIND_TARGOBJ, 0, true},
        {12, -1, 0, true},
        {PLAYER_CAMERA_FREE, CAMKIND_FREE, 0, false},
    };
    int32_t previous = camera.mode;
    for (const Case& c : cases) {
        const int32_t kindBefore = Record().kind;
        // Set before each mode change so that the watch row has an object to look at, whatever the
        // modes before it did with the field.
        camera.watchedObject = soldier_.get();
        camera.SetMode(c.mode);
        EXPECT_EQ(camera.mode, c.mode);
        EXPECT_EQ(camera.previousMode, previous) << "mode " << c.mode;
        EXPECT_EQ(Record().kind, c.kind < 0 ? kindBefore : c.kind) << "mode " << c.mode;
        EXPECT_EQ(Record().lookSourceCount, c.lookSources) << "mode " << c.mode;
        EXPECT_EQ(camera.target != nullptr, c.hasTarget) << "mode " << c.mode;
        if (c.kind == CAMKIND_CHASEOBJ) {
            EXPECT_EQ(Record().targetObject, soldier_->Instance);
            EXPECT_EQ(Record().chaseUser, reinterpret_cast<intptr_t>(&camera)) << "the follow view registers the constraint";
        }
        previous = c.mode;
    }
}

TEST_F(PlayerCameraTest, TheKeyholeViewSuspendsARunningShakeAndLeavingRestartsOnlyThatOne) {
    CPlayerCamera& camera = Following();
    // The amplitude of 6 serves as a mark: when the view is left, reading 6 again shows that the
    // saved shake was restarted and not some default one.
    manager_->StartShake(6.0f, 0.0f, 900.0f, cameraId_);
    ASSERT_NE(Record().flags & CAMF_SHAKING, 0u);
    camera.SetMode(PLAYER_CAMERA_KEYHOLE);
    EXPECT_EQ(Record().flags & CAMF_SHAKING, 0u) << "entering stops the shake";
    EXPECT_EQ(camera.shakeSuspended, 1);
    camera.SetMode(PLAYER_CAMERA_FOLLOW);
    EXPECT_NE(Record().flags & CAMF_SHAKING, 0u) << "leaving restarts it";
    EXPECT_EQ(Record().shakeMode, 1) << "untimed";
    EXPECT_FLOAT_EQ(manager_->GetShakeAmplitude(cameraId_), 6.0f);
    EXPECT_EQ(camera.shakeSuspended, 0);

    // A shake started inside the keyhole view is not saved: leaving restarts nothing.
    manager_->StopShake(cameraId_);
    camera.SetMode(PLAYER_CAMERA_KEYHOLE);
    // This shake is running when the view is left, yet the flag is clear afterwards. Entering
    // found nothing to save, so shakeSuspended stayed 0, and the way out ends the running shake
    // without starting another.
    manager_->StartShake(3.0f, 0.0f, 900.0f, cameraId_);
    camera.SetMode(PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(camera.shakeSuspended, 0);
    EXPECT_EQ(Record().flags & CAMF_SHAKING, 0u);
}

TEST_F(PlayerCameraTest, TheSameTargetKeepsTheTrackingStateButANewOneResetsIt) {
    CPlayerCamera& camera = Following();
    // The three values are the opposite of what a reset gives, which is reAnchor 1, slew 0 and
    // smoothingReset 1, so a reset that should not happen shows in at least one of them. The chase
    // object is taken away for the same reason: only a fresh attachment by SetTarget can bring the
    // soldier's instance back into the record.
    camera.reAnchor = 0;
    camera.slew = 0.25f;
    camera.smoothingReset = 0;
    manager_->SetChaseObject(nullptr, cameraId_);
    camera.SetTarget(soldier_.get());
    EXPECT_EQ(camera.reAnchor, 0);
    EXPECT_FLOAT_EQ(camera.slew, 0.25f);
    EXPECT_EQ(camera.smoothingReset, 0);
    EXPECT_EQ(Record().targetObject, soldier_->Instance) << "in mode 2 the chase camera is attached again";

    // A different object takes the other path: the anchor, the slew and the smoothing belong to
    // the old target's place, and keeping them would drag the view across the yard from one
    // soldier to the other.
    secondSoldier_.reset(Soldier(2, FVEC3{-500.0f, 300.0f, 0.0f}));
    camera.SetTarget(secondSoldier_.get());
    EXPECT_EQ(camera.reAnchor, 1);
    EXPECT_FLOAT_EQ(camera.slew, 0.0f);
    EXPECT_EQ(camera.smoothingReset, 1);
    EXPECT_EQ(Record().targetObject, secondSoldier_->Instance);
    // A null target only resets the tracking state.
    camera.SetTarget(nullptr);
    EXPECT_EQ(camera.target, nullptr);
    // No expectation follows the call. A frame without a target just has to run through without
    // reading the missing object.
    camera.Process();
}

TEST_F(PlayerCameraTest, TheScriptRowsPlaceLocalPlayerZerosCamera) {
    CPlayerCamera& camera = Following();
    // The script functions take no camera argument; they reach it through local player 0, so the
    // fixture's camera has to be entered there first.
    g_localPlayers[0].camera = &camera;
    // A number that names no object must leave both target and mode as they were, so a mistaken
    // script call does not drop the soldier from view.
    script::PlayerCameraSetTarget(12345);  // names nothing
    EXPECT_EQ(camera.target, soldier_.get());
    EXPECT_EQ(camera.mode, PLAYER_CAMERA_FOLLOW);

    // The first three numbers are the camera's place and the last three the point it looks at. The
    // two differ by 100 along z alone, hence the yaw of 0 expected below.
    script::PlayerCameraReset(100.0f, 200.0f, 300.0f, 100.0f, 200.0f, 400.0f);
    EXPECT_EQ(camera.mode, PLAYER_CAMERA_FREE);
    EXPECT_EQ(camera.placedByScript, 1);
    EXPECT_EQ(camera.target, nullptr);
    const FVEC3 at = manager_->GetCameraPosition(cameraId_);
    EXPECT_FLOAT_EQ(at.x, 100.0f);
    EXPECT_FLOAT_EQ(at.y, 200.0f);
    EXPECT_FLOAT_EQ(at.z, 300.0f);
    EXPECT_EQ(Record().kind, CAMKIND_FREE);
    EXPECT_NEAR(manager_->GetCameraAngles(cameraId_).y, 0.0f, 0.01f) << "looking along +z at the point";
    EXPECT_EQ(manager_->GetCameraZone(cameraId_), soldier_->Instance->GetRoot()) << "the zone after the move";

    script::PlayerCameraMode8();
    EXPECT_EQ(camera.mode, PLAYER_CAMERA_FREE);
    EXPECT_EQ(camera.placedByScript, 0);
    // From (100, 200, 300) the camera looks at (0, 180, 0).
    FVEC3 direction;
    AnglesToDirection(manager_->GetCameraAngles(cameraId_), direction);
    // The difference of the two points: 0 - 100, 180 - 200 and 0 - 300. Both vectors have length
    // 1, so their dot product is the cosine of the angle between them, and a tolerance of 0.001
    // allows about 2.6 degrees.
    const FVEC3 wanted = Vec3Normalize(FVEC3{-100.0f, -20.0f, -300.0f});
    EXPECT_NEAR(Vec3Dot(direction, wanted), 1.0f, 0.001f);
}

// ---- Follow views ---------------------------------------------------------------------------

TEST_F(PlayerCameraTest, TheSoldiersViewUsesRecordOneAndTheBackPeekTurnsItAround) {
    // The follow view stands at z 160 and looks toward z -55. The back peek takes the other side,
    // z -240 with the look-at point at +55, so both signs change together; if one alone did, the
    // camera would look away from the soldier.
    CPlayerCamera& camera = Following();
    EXPECT_FLOAT_EQ(Record().chaseOffset.y, 80.0f);
    EXPECT_FLOAT_EQ(Record().chaseOffset.z, 160.0f);
    EXPECT_FLOAT_EQ(Record().lookOffset.z, -55.0f);
    EXPECT_EQ(Record().orientationObject != nullptr, true) << "the view frame is the reference frame";

    EXPECT_EQ(camera.SetPeek(PEEK_BACK), 1);
    // SetPeek records the peek, and the offsets are read after this frame step, which hands them
    // to the manager.
    camera.Process();
    const FVEC3 position = Record().chaseOffset;
    const FVEC3 look = Record().lookOffset;
    EXPECT_FLOAT_EQ(position.x, 25.0f);
    EXPECT_FLOAT_EQ(position.y, 40.0f);
    EXPECT_FLOAT_EQ(position.z, -240.0f);
    EXPECT_FLOAT_EQ(look.x, 0.0f);
    EXPECT_FLOAT_EQ(look.y, 50.0f);
    EXPECT_FLOAT_EQ(look.z, 55.0f);
}

TEST_F(PlayerCameraTest, AnIdleSoldierKeepsThePreviousOffsetsAndFrame) {
    CPlayerCamera& camera = Following();
    // A new target leaves reAnchor at 1. It is cleared here so that the soldier's idleness alone
    // decides whether the offsets are handed over.
    camera.reAnchor = 0;
    // A marker that no view record holds. If z is still 3 after the frame, nothing was written
    // over it; once the soldier turns, record 1 replaces it with 160.
    manager_->SetChaseOffset(FVEC3{1.0f, 2.0f, 3.0f}, cameraId_);
    camera.Process();
    EXPECT_FLOAT_EQ(Record().chaseOffset.z, 3.0f) << "idle: nothing handed over but the constraint";
    soldier_->MovementState = 5;  // turning on the spot: not idle
    ASSERT_EQ(soldier_->IsIdle(), 0);
    camera.Process();
    EXPECT_FLOAT_EQ(Record().chaseOffset.z, 160.0f);
}

TEST_F(PlayerCameraTest, TheDeathOrbitCirclesTheBodyOnTheRealClock) {
    // The orbit gets a hand-stepped real clock of its own while the fixture's game clock is not
    // advanced in this test, so an orbit that ran on game time would stay at its first offset and
    // fail the second row.
    CHandTimeSource realSource;
    CClock realClock(&realSource);
    CClock* const savedReal = g_pRealClock;
    g_pRealClock = &realClock;
    CPlayerCamera& camera = Following();
    camera.deathOrbit = 1;
    // A quarter turn of 7.2 s is 1.8 s: the offset goes from (0, 100, 250) to (250, 225, 0).
    struct Case {
        uint32_t ms;
        FVEC3 offset;
    };
    // One turn takes 7200 ms on a radius of 250, while the height swings by 125 about 100. After a
    // quarter, x is 250 and y is 100 + 125 = 225; after three quarters, x is -250 and y is 100 -
    // 125 = -25. The last row is a full turn and must give the first row again. The look-at point
    // moves a tenth as far the other way, so x is -25 at 1800 ms.
    const Case cases[] = {{0, {0.0f, 100.0f, 250.0f}}, {1800, {250.0f, 225.0f, 0.0f}}, {5400, {-250.0f, -25.0f, 0.0f}},
                          {7200, {0.0f, 100.0f, 250.0f}}};
    uint32_t now = 0;
    for (const Case& c : cases) {
        while (now < c.ms) {
            realClock.AdvanceMs(100);
            now += 100;
        }
        camera.Process();
        const FVEC3 offset = Record().chaseOffset;
        EXPECT_NEAR(offset.x, c.offset.x, 0.5f) << c.ms;
        EXPECT_NEAR(offset.y, c.offset.y, 0.5f) << c.ms;
        EXPECT_NEAR(offset.z, c.offset.z, 0.5f) << c.ms;
        EXPECT_NEAR(Record().lookOffset.x, -0.1f * c.offset.x, 0.1f);
        EXPECT_FLOAT_EQ(Record().lookOffset.y, 40.0f);
    }
    // Both clocks are locals of this test, so the global has to be given back before they go out
    // of scope.
    g_pRealClock = savedReal;
}

// The mount view: a driver's offset turned by the slew, which runs toward the steering's target
// (none here: the kit's car has no physics) at pi/4 a second within its 30-degree stop; a gunner's
// turned by his gun's yaw; the look-at offset never turned; the model's top added to both.
TEST_F(PlayerCameraTest, TheMountViewTurnsWithTheSlewAndTheGunAndAddsTheModelsTop) {
    // Declared before the kit whose car is given its address, so it is destroyed after the kit.
    CHLOTestUnit gun(0, 9, 100.0f);
    vehiclekit::VehicleKit kit;
    CHLOVehicle* const car = Placed(kit.Vehicle(PROP_WHEELS, 3, {&gun}));
    Seat(car, 0);
    ASSERT_EQ(car->GetCrewRole(soldier_.get()), kCrewRoleDriver);
    CPlayerCamera& camera = Following();
    EXPECT_EQ(Record().targetObject, car->Instance) << "the chase camera follows the mount";
    // One radian is about 57 degrees, well past the stop of 30 degrees (0.5235988). A 20 ms frame
    // turns the slew back by just 0.0157, so the stop itself has to pull it in during the first
    // frame. In the second frame the normal rate takes over and leaves about 0.5079.
    camera.slew = 1.0f;  // past the stop
    clock_.AdvanceMs(20);
    camera.Process();
    EXPECT_NEAR(camera.slew, 0.5235988f, 1e-6f) << "held at 30 degrees";
    clock_.AdvanceMs(20);
    camera.Process();
    EXPECT_NEAR(camera.slew, 0.5235988f - 3.14159265f / 4.0f * 0.02f, 1e-4f) << "pi/80 in a 20 ms frame";
    // Put back on the stop and followed by a frame of 1 ms, which takes off less than 0.001
    // radian. The offset can then be compared with an exact 30-degree turn: 300 * sin 30 = 150 for
    // x and 300 * cos 30 = 259.8076 for z. The heights show the model's top: 100 + 10 = 110 for
    // the camera and 50 + 10 = 60 for the look-at point.
    camera.slew = 0.5235988f;
    clock_.AdvanceMs(1);
    camera.Process();
    // The offset (0, 100, 300) turned by about -30 degrees, raised by the model's top.
    EXPECT_NEAR(Record().chaseOffset.x, 150.0f, 0.5f);
    EXPECT_NEAR(Record().chaseOffset.y, 110.0f, 0.01f);
    EXPECT_NEAR(Record().chaseOffset.z, 259.8076f, 0.5f);
    EXPECT_NEAR(Record().lookOffset.z, -200.0f, 0.01f) << "the look-at offset is not turned";
    EXPECT_FLOAT_EQ(Record().lookOffset.y, 60.0f);

    // A gunner's offset turns with his gun's yaw (90 degrees).
    car->TurretAngles[0].x = 90.0f;
    Seat(car, 1);
    ASSERT_EQ(car->GetCrewRole(soldier_.get()), kCrewRoleGunner);
    // This stays set through the passenger's check as well, so the different result there comes
    // from the seat. The gun's yaw of 90 degrees turns the offset's z of 300 wholly into x for the
    // gunner, and the passenger gets it back on z.
    soldier_->BoardingVehicle = car;
    camera.Process();
    EXPECT_NEAR(Record().chaseOffset.x, 300.0f, 0.01f);
    EXPECT_NEAR(Record().chaseOffset.z, 0.0f, 0.01f);
    // A passenger's is not turned.
    Seat(car, 2);
    camera.Process();
    EXPECT_NEAR(Record().chaseOffset.x, 0.0f, 0.01f);
    EXPECT_NEAR(Record().chaseOffset.z, 300.0f, 0.01f);
    soldier_->BoardingVehicle = nullptr;

    // Followed itself, a vehicle adds the top of its model and is never swung.
    camera.SetTarget(car);
    EXPECT_NEAR(Record().chaseOffset.x, 0.0f, 0.01f);
    EXPECT_NEAR(Record().chaseOffset.y, 110.0f, 0.01f);
    // The car belongs to the kit, which ends with this test, while the camera lives until
    // TearDown. Dropping the target keeps the camera from holding a vehicle that is gone.
    camera.SetTarget(nullptr);
}

// ---- The constraint -----------------------------------------------------------------------

TEST_F(PlayerCameraTest, TheAnchorStandsAtThePosturesHeightAboveTheSoldier) {
    // Posture and life give the anchor; prone and dead are lifted afterwards (50 along the body's
    // up axis, 215 straight up), the others are kept at least 50 above the floor.
    struct Case {
        int32_t state;
        float life;
        float lookY;
    };
    // Heights above the soldier's feet for standing, crouching, prone and dead. The prone value is
    // his low anchor of 20 plus the lift of 50, which makes 70; the dead soldier's 215 is the lift
    // alone.
    const Case cases[] = {{3, 100.0f, 165.0f}, {18, 100.0f, 104.99999f}, {79, 100.0f, 70.0f}, {31, 0.0f, 215.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        soldier_->MovementState = c.state;
        soldier_->Life = c.life;
        CPlayerCamera& camera = Following();
        FVEC3 eye, look;
        Chase(eye, look);
        EXPECT_NEAR(camera.lastLookAt.x, kSoldierAt.x, 0.01f);
        EXPECT_NEAR(camera.lastLookAt.y, kSoldierAt.y + c.lookY, 0.01f);
        EXPECT_NEAR(camera.lastLookAt.z, kSoldierAt.z, 0.01f);
        // The upper limit matters for the frame's cost: a lifted anchor spends its ray on the lift
        // and a standing one on the ground, so no posture pays for both.
        EXPECT_EQ(camera.lastQueries.rays, 1) << "one ray: the lift or the ground";
        EXPECT_EQ(camera.lastQueries.clips, 1);
        const FVEC3 placed = manager_->GetCameraPosition(cameraId_);
        EXPECT_TRUE(IsFinite(placed));
        EXPECT_FLOAT_EQ(placed.y, eye.y) << "the manager's camera stands where the constraint put it";
        // Throws the camera away so that the next posture starts with a new one. Otherwise the
        // anchor and the averaged heights of this posture would run into the next expectation.
        camera_.reset();
    }
}

TEST_F(PlayerCameraTest, AStillSoldierKeepsItsAnchorWhileTheBodyMoves) {
    // Two evaluations come first: a new target asks for an anchor, and the request has to be used
    // up before holding the anchor can be tested.
    CPlayerCamera& camera = Following();
    FVEC3 eye, look;
    Chase(eye, look);
    Chase(eye, look);
    EXPECT_EQ(camera.reAnchor, 0);
    soldier_->Instance->SetPosition(FVEC3{kSoldierAt.x + 30.0f, kSoldierAt.y, kSoldierAt.z}, 1);
    Chase(eye, look);
    EXPECT_NEAR(camera.lastLookAt.x, kSoldierAt.x, 0.01f) << "idle with an unchanged head pitch: the anchor holds";
    // A head that turns takes a fresh anchor on the next evaluation.
    soldier_->DesiredHeadRotation.x = 10.0f;
    // The changed head pitch is noticed in this evaluation, which only raises reAnchor; the anchor
    // itself is taken in the next one. That is why a second call follows before the look-at point
    // is expected at the body's new place, 30 further along x.
    Chase(eye, look);
    EXPECT_EQ(camera.reAnchor, 1);
    Chase(eye, look);
    EXPECT_NEAR(camera.lastLookAt.x, kSoldierAt.x + 30.0f, 0.01f);
}

TEST_F(PlayerCameraTest, TheLookAtPointNeverSinksBelowFiftyAboveTheGround) {
    // A plain object is used because a soldier's look-at point comes from his posture. The crate
    // is followed with view record 0, whose look-at height of 10 lies below the limit of 50.
    CHLOTestUnit crate(0, 9, 100.0f);
    crate.Instance = env_->CreateInstance("crate", soldierBox_, nullptr, FVEC3{200.0f, 0.0f, 200.0f}, FVEC3{}, 0, 0);
    yard_->AddChild(crate.Instance);
    CPlayerCamera& camera = Camera();
    camera.SetViewRecord(0, FVEC3{0.0f, 100.0f, 300.0f}, FVEC3{0.0f, 10.0f, 0.0f}, 1);
    camera.SetTarget(&crate);
    camera.SetMode(PLAYER_CAMERA_FOLLOW);
    FVEC3 eye, look;
    Chase(eye, look);
    EXPECT_NEAR(camera.lastLookAt.y, 50.0f, 0.01f);
    EXPECT_NE(camera.groundContact.instance, nullptr) << "the ground under the point is remembered";
    // The first evaluation stored the ground it found in groundContact. The second finds the point
    // still above it and gets the same height of 50 without casting a ray.
    Chase(eye, look);
    EXPECT_EQ(camera.lastQueries.rays, 0) << "the remembered ground spares the ray";
    EXPECT_NEAR(camera.lastLookAt.y, 50.0f, 0.01f);
    // The crate is a local of this test, so the camera must let go of it before it is destroyed.
    camera.SetTarget(nullptr);
}

// A rider's look-at point low over the ground: a car's is lifted to 50 above it, a motorbike's
// is left where it is.
TEST_F(PlayerCameraTest, AMotorbikesLookAtPointMayStayBelowFiftyAboveTheGround) {
    vehiclekit::VehicleKit kit;
    // Both vehicles get the same place, seat and view record, so the propulsion is the one thing
    // that can make the results differ.
    for (int32_t propulsion : {PROP_WHEELS, PROP_BIKE}) {
        CHLOVehicle* const vehicle = Placed(kit.Vehicle(propulsion, 1));
        // A height of 10, with the model's top of 10 added, stays well under 50 and so calls for
        // the lift in both cases.
        vehicle->CameraTarget = FVEC3{0.0f, 10.0f, -200.0f};
        Seat(vehicle, 0);
        CPlayerCamera& camera = Following();
        FVEC3 eye, look;
        Chase(eye, look);
        if (propulsion == PROP_BIKE) {
            EXPECT_LT(camera.lastLookAt.y, 45.0f) << "the bike's point stays low";
        } else {
            EXPECT_NEAR(camera.lastLookAt.y, 50.0f, 0.01f) << "the car's point is lifted";
        }
        // Ends the following before the next vehicle is seated, and leaves neither the camera nor
        // the soldier with a vehicle of the kit when the test ends.
        camera.SetTarget(nullptr);
        soldier_->Vehicle = nullptr;
    }
}

TEST_F(PlayerCameraTest, TheElevationRingLagsAHeightChangeUnlessTheViewWasReset) {
    soldier_->MovementState = 5;  // not idle: the offsets are handed over each frame
    CPlayerCamera& camera = Following();
    FVEC3 eye, look;
    Chase(eye, look);
    const float first = eye.y;
    // Without a reset the new height arrives over sixteen evaluations.
    camera.viewRecords[1].positionOffset = FVEC3{0.0f, 400.0f, 160.0f};
    // The record was written directly because SetViewRecord would ask for a reset and hide the
    // lag. Process hands the new offset over, and the single evaluation after it puts one new
    // height among the old ones.
    camera.Process();
    Chase(eye, look);
    const float lagging = eye.y;
    // Twenty evaluations are more than the ring's sixteen places, so the old heights are gone and
    // the mean has arrived at the new one.
    for (int i = 0; i < 20; ++i) Chase(eye, look);
    const float settled = eye.y;
    EXPECT_LT(lagging, settled - 100.0f);
    // A reset (the view record set again, a mode or target change) refills the ring at once.
    camera.SetViewRecord(1, FVEC3{0.0f, 80.0f, 160.0f}, FVEC3{0.0f, 50.0f, -55.0f}, 1);
    camera.Process();
    Chase(eye, look);
    EXPECT_NEAR(eye.y, first, 0.01f) << "no lag on the first frame after the reset";
    camera.viewRecords[1].positionOffset = FVEC3{0.0f, 400.0f, 160.0f};
    // No Process call stands between the direct write and the evaluation: the mode change itself
    // hands the record's offset to the manager and refills the ring, so the settled height is
    // there at once.
    camera.SetMode(PLAYER_CAMERA_FOLLOW);
    Chase(eye, look);
    EXPECT_NEAR(eye.y, settled, 0.01f) << "nor after a mode change";
}

TEST_F(PlayerCameraTest, ACrouchingSoldiersCameraDropsAndACloseCameraLiftsTheAnchor) {
    soldier_->MovementState = 18;
    CPlayerCamera& camera = Following();
    // The anchor of a crouching soldier, the same 104.99999 as in the posture test. The positions
    // below are given relative to it, and ApplyConstraint is called directly so that they reach
    // the constraint without the manager's own offsets.
    const FVEC3 L{kSoldierAt.x, kSoldierAt.y + 104.99999f, kSoldierAt.z};
    // A camera 20 above the anchor's height is dropped to the anchor's height, 5 behind it: the
    // clip keeps 0.9 of that, 4.5, and the anchor rises by the shortfall of 15.5.
    FVEC3 position{L.x, L.y + 20.0f, L.z - 5.0f};
    FVEC3 look = L;
    // The shortfall is measured against a distance of 20: 20 - 4.5 = 15.5. The camera is raised by
    // the same amount as the anchor, so the view stays level instead of tilting up at the soldier
    // from close by.
    camera.ApplyConstraint(position, look);
    EXPECT_NEAR(camera.lastLookAt.y, L.y + 15.5f, 0.01f);
    EXPECT_NEAR(position.y, L.y + 15.5f, 0.01f);
    EXPECT_NEAR(position.z, L.z - 4.5f, 0.01f);
    // Far enough away the camera only drops by 20 before the clip.
    position = FVEC3{L.x, L.y + 100.0f, L.z - 200.0f};
    // Without the reset the low height of the first call would still be in the average, and the
    // second position could not be checked exactly. There 100 - 20 = 80, and the clip keeps 0.9 of
    // it, which is 72 above the anchor.
    camera.smoothingReset = 1;
    camera.ApplyConstraint(position, look);
    EXPECT_NEAR(camera.lastLookAt.y, L.y, 0.01f);
    EXPECT_NEAR(position.y, L.y + 0.9f * 80.0f, 0.05f);
}

TEST_F(PlayerCameraTest, EveryPathLeavesTheCollisionStatesAsFoundAndNothingTurnsNaN) {
    CPlayerCamera& camera = Following();
    CEnvInstance* const body = soldier_->Instance;
    struct Case {
        int32_t state;
        FVEC3 offset;  // camera position from the anchor
    };
    // Offsets for which a direction is hard to work out: of zero length, almost parallel to the up
    // axis, and pointing down through the floor. Normalising a vector of no length is the usual
    // way for NaN to get into a camera.
    const Case cases[] = {
        {3, {0.0f, 0.0f, 0.0f}},          // the early return: the camera on the anchor
        {3, {0.0001f, 300.0f, 0.0f}},     // nearly straight above
        {3, {0.0f, -300.0f, 0.0f}},       // straight below, into the floor
        {79, {0.0f, 50.0f, 200.0f}},      // prone
    };
    // Run with the body both passable and solid. The constraint has to bring back the state it
    // found; code that merely switched collision on at the end would pass with a solid body and
    // fail with a passable one.
    for (int collidable = 0; collidable <= 1; ++collidable) {
        for (const Case& c : cases) {
            soldier_->MovementState = c.state;
            body->SetCollidable(collidable, 0);
            // Both requests are raised again for each case, so that neither the anchor nor the
            // heights of the case before it take part.
            camera.reAnchor = 1;
            camera.smoothingReset = 1;
            // The anchor before the lift: 165 above the feet when standing and 20 when prone,
            // where the 50 of the posture test have not been added yet.
            const float height = c.state == 79 ? 20.0f : 165.0f;
            const FVEC3 anchor{kSoldierAt.x, kSoldierAt.y + height, kSoldierAt.z};
            FVEC3 position = Vec3Add(anchor, c.offset);
            FVEC3 look = anchor;
            // The early return with the camera on the anchor answers 1 as well, so a caller cannot
            // tell it from a full evaluation by the result.
            EXPECT_EQ(camera.ApplyConstraint(position, look), 1);
            EXPECT_TRUE(IsFinite(position)) << c.state << " " << c.offset.y;
            EXPECT_EQ((body->flags & INSTF_NOCOLLIDE) == 0, collidable == 1) << c.state << " " << c.offset.y;
            EXPECT_LE(camera.lastQueries.rays, 2);
            EXPECT_LE(camera.lastQueries.sphereMoves, 1);
            EXPECT_LE(camera.lastQueries.clips, 1);
        }
    }
}

// The evaluations of the two cameras alternate over three frames. If the anchor were kept in one
// place for both, the second camera would show the first soldier's z of -300 instead of 600.
TEST_F(PlayerCameraTest, TwoCamerasFollowingTwoSoldiersKeepTwoAnchors) {
    secondSoldier_.reset(Soldier(2, FVEC3{200.0f, 0.0f, 600.0f}));
    CPlayerCamera& first = Following();
    second_ = std::make_unique<CPlayerCamera>(1);
    second_->camera = manager_->AddCamera("SECOND");
    second_->SetTarget(secondSoldier_.get());
    second_->SetMode(PLAYER_CAMERA_FOLLOW);
    for (int frame = 0; frame < 3; ++frame) {
        FVEC3 eye, look;
        manager_->ComputeChase(first.camera, 0, eye, look);
        manager_->ComputeChase(second_->camera, 0, eye, look);
    }
    EXPECT_NEAR(first.lastLookAt.z, kSoldierAt.z, 0.01f);
    EXPECT_NEAR(second_->lastLookAt.z, 600.0f, 0.01f) << "the second anchor is its own soldier's";
}

// ---- Peeks and the keyhole ------------------------------------------------------------------

TEST_F(PlayerCameraTest, AReleasedSidePeekReturnsToFollowAfterHalfASecondOfGameTime) {
    CPlayerCamera& camera = Following();
    // The soldier bare of obstacles on his left, so the sweep carries the anchor out; the check
    // asks for more than 50 of the 120 in the offset, which leaves room for what the constraint
    // takes off.
    EXPECT_EQ(camera.SetPeek(PEEK_LEFT), 1);
    EXPECT_EQ(camera.mode, PLAYER_CAMERA_PEEK);
    EXPECT_FLOAT_EQ(camera.peekOffset.x, -120.00000763f);
    EXPECT_EQ(soldier_->UpperBodyState, 29);
    FVEC3 eye, look;
    Chase(eye, look);
    EXPECT_EQ(camera.lastQueries.sphereMoves, 1) << "the peek sweeps the anchor sideways";
    EXPECT_LT(camera.lastLookAt.x, kSoldierAt.x - 50.0f);

    camera.SetPeek(PEEK_NONE);
    EXPECT_EQ(camera.mode, PLAYER_CAMERA_PEEK) << "held with a zero offset while the view swings back";
    EXPECT_EQ(camera.peekState, PEEK_NONE);
    EXPECT_EQ(soldier_->UpperBodyState, 0);
    // The waits add up to 20, 420 and 520 ms after the release, so the half second ends in the
    // last step. SetPeek is called with no peek in each step because the check is made inside that
    // call, as the local player does it frame by frame.
    const struct {
        uint32_t advance;
        int32_t mode;
    } steps[] = {{20, PLAYER_CAMERA_PEEK}, {400, PLAYER_CAMERA_PEEK}, {100, PLAYER_CAMERA_FOLLOW}};
    for (const auto& step : steps) {
        clock_.AdvanceMs(step.advance);
        camera.SetPeek(PEEK_NONE);
        EXPECT_EQ(camera.mode, step.mode) << step.advance;
    }
}

TEST_F(PlayerCameraTest, ProneSidePeeksAskForTheirRulesAndDisabledPeeksOnlyRecord) {
    // State 79 is the prone one, in which a side peek is a movement of the whole body. It is asked
    // for as a rule, and UpperBodyState stays 0, whereas a standing peek sets it.
    soldier_->MovementState = 79;
    CPlayerCamera& camera = Following();
    camera.SetPeek(PEEK_RIGHT);
    camera.SetPeek(PEEK_NONE);
    camera.SetPeek(PEEK_UP);
    camera.SetPeek(PEEK_NONE);
    EXPECT_EQ(soldier_->rules, (std::vector<int32_t>{327, 329, 329})) << "right, its release, up; an up release asks nothing";
    EXPECT_EQ(soldier_->UpperBodyState, 0);
    // The peek after this records PEEK_LEFT but gives no offset and asks for no fourth rule, so a
    // reader of peekState alone cannot conclude that the view has moved.
    camera.SetPeekEnabled(0);
    camera.SetPeek(PEEK_LEFT);
    EXPECT_EQ(camera.peekState, PEEK_LEFT);
    EXPECT_FLOAT_EQ(camera.peekOffset.x, 0.0f) << "peeking disabled: only the state is kept";
    EXPECT_EQ(soldier_->rules.size(), 3u);
}

TEST_F(PlayerCameraTest, ABackPeekWhoseLineIsBlockedIsRefused) {
    // Standing on the floor, his head (150 above his feet) below the wall's top.
    secondSoldier_.reset(Soldier(2, FVEC3{730.0f, 1.0f, -200.0f}));
    CPlayerCamera& camera = Camera();
    camera.SetTarget(secondSoldier_.get());
    camera.SetMode(PLAYER_CAMERA_FOLLOW);
    // The soldier faces +z, so behind him is toward -z. From z -200 the line ends at -250, short
    // of the wall that fills -380 to -340.
    EXPECT_EQ(camera.SetPeek(PEEK_BACK), 1) << "50 behind the head is clear";
    EXPECT_EQ(camera.peekState, PEEK_BACK);
    camera.SetPeek(PEEK_NONE);
    // Moved 100 back, the wall stands 40 behind the head.
    secondSoldier_->Instance->SetPosition(FVEC3{730.0f, 1.0f, -300.0f}, 1);
    // From z -300 the same line ends at -350, inside the wall, and the head at about 151 is below
    // its top of 200. The refusal leaves peekState alone, and the right peek is still allowed, so
    // just the blocked direction is lost.
    EXPECT_EQ(camera.SetPeek(PEEK_BACK), 0);
    EXPECT_EQ(camera.peekState, PEEK_NONE) << "the state is kept";
    EXPECT_EQ(secondSoldier_->CanPeek(PEEK_RIGHT), 1);
    // A back peek whose line becomes blocked ends on the next frame of the follow view.
    camera.peekState = PEEK_BACK;
    // The state was written directly because SetPeek would have refused it. This stands for a
    // soldier who began his peek in the open and then came up against the wall.
    camera.Process();
    EXPECT_EQ(camera.peekState, PEEK_NONE);
}

// A door for the keyhole view: shut, facing along +x (a closed rotation of yaw 90), at
// (600, 150, -300) without a model of its own.
struct KeyholeDoor {
    // The global environment is null just for the constructor call, so the door is built without
    // the yard around it, and it is put back at once. The flags are then assigned whole, not
    // added, which leaves the door closed and nothing else, in particular not moving.
    KeyholeDoor() {
        CEnvironment* const saved = g_pEnvironment;
        g_pEnvironment = nullptr;
        auto def = std::make_unique<_HLODEF>();
        def->Type = HLOT_DOOR;
        def->ID = 50;
        def->Position = FVEC3{600.0f, 150.0f, -300.0f};
        def->Rotation = FVEC3{0.0f, 90.0f, 0.0f};
        door = std::make_unique<CHLODoor>(*def, nullptr);
        g_pEnvironment = saved;
        door->DoorFlags = CHLODoor::kClosed;
    }
    std::unique_ptr<CHLODoor> door;
};

TEST_F(PlayerCameraTest, TheKeyholeCameraStandsOnTheFarSideAndTurnsWithinItsLimits) {
    KeyholeDoor door;
    FVEC3 along;
    AnglesToDirection(FVEC3{0.0f, 90.0f, 0.0f}, along);
    struct Case {
        FVEC3 soldierAt;
        int flipped;
    };
    // The keyhole is at x 600, so the soldier stands 100 before it in the first case and 100
    // beyond it in the second, where the view has to be flipped.
    const Case cases[] = {{{500.0f, 1.0f, -300.0f}, 0}, {{700.0f, 1.0f, -300.0f}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipped);
        soldier_->Instance->SetPosition(c.soldierAt, 1);
        CPlayerCamera& camera = Following();
        camera.peekState = PEEK_UP;  // the peek control opened the view
        camera.StartKeyholeView(door.door.get());
        EXPECT_EQ(camera.mode, PLAYER_CAMERA_KEYHOLE);
        EXPECT_EQ(g_localPlayers[0].contextActionAllowed, 0);
        // The view is opened by StartKeyholeView, but the camera's place, the flip and
        // g_keyholeView are checked after a frame step of 20 ms has run.
        clock_.AdvanceMs(20);
        camera.Process();
        EXPECT_EQ(g_keyholeView, 1) << "the shell draws the overlay";
        EXPECT_EQ(camera.keyholeFlipped, c.flipped);
        const FVEC3 at = manager_->GetCameraPosition(cameraId_);
        const FVEC3 fromKeyhole = Vec3Sub(at, FVEC3{600.0f, 150.0f, -300.0f});
        EXPECT_NEAR(Vec3Length(fromKeyhole), 25.0f, 0.01f);
        FVEC3 soldierAt;
        soldier_->GetPosition(&soldierAt);
        // Compares two directions in plan: from the soldier to the door and from the keyhole to
        // the camera. A positive dot product means they point the same way, so the door lies
        // between soldier and camera. For the soldier at x 500 the first is (100, 0, 0), and the
        // camera has to be at an x above 600.
        EXPECT_GT(Vec3Dot(Vec3Sub(FVEC3{600.0f, 0.0f, -300.0f}, FVEC3{soldierAt.x, 0.0f, soldierAt.z}), fromKeyhole), 0.0f)
            << "the camera stands on the door's far side from the soldier";

        // Full inputs turn 40 up or down and 60 aside at most; more is the same.
        struct Look {
            float turn, pitch;
            float yaw, viewPitch;
        };
        const float baseYaw = 90.0f + (c.flipped ? 180.0f : 0.0f);  // never back at the soldier
        // The second entry goes far past a full input. A turn of -5 gives the same 60 degrees as
        // -1 would, and a pitch of 3 the same 40 as 1, so the inputs are cut to the range before
        // they are scaled.
        for (const Look& l : {Look{1.0f, -1.0f, 60.0f, -40.0f}, Look{-5.0f, 3.0f, -60.0f, 40.0f}}) {
            g_localPlayers[0].turn = l.turn;
            g_localPlayers[0].aimPitch = l.pitch;
            clock_.AdvanceMs(20);
            camera.Process();
            const FVEC3 angles = manager_->GetCameraAngles(cameraId_);
            EXPECT_NEAR(angles.x, l.viewPitch, 0.01f);
            // std::remainder brings the difference into -180 to 180, so angles a full turn apart
            // count as equal. With the flipped base of 270 and 60 aside the wanted yaw is 330; a
            // camera that reports -30 differs by -360, which becomes 0.
            const float yaw = std::remainder(angles.y - baseYaw - l.yaw, 360.0f);
            EXPECT_NEAR(yaw, 0.0f, 0.01f) << angles.y;
        }
        // The inputs are cleared because the player record is shared by both cases, and the next
        // one checks the camera's place with the view straight ahead.
        g_localPlayers[0].turn = g_localPlayers[0].aimPitch = 0.0f;
        // The door opens: the view ends and the overlay goes.
        door.door->DoorFlags &= ~CHLODoor::kClosed;
        clock_.AdvanceMs(20);
        camera.Process();
        EXPECT_EQ(camera.mode, PLAYER_CAMERA_FOLLOW);
        EXPECT_EQ(g_keyholeView, 0);
        EXPECT_EQ(g_localPlayers[0].contextActionAllowed, 1);
        // Shut again for the next case, which uses the same door; the new camera after it starts
        // without the flip of this one.
        door.door->DoorFlags |= CHLODoor::kClosed;
        camera_.reset();
    }
}

TEST_F(PlayerCameraTest, TheHeadViewStaysPutWhileIdleAndAveragesTheLastSixteenHeadPositions) {
    CPlayerCamera& camera = Following();
    camera.SetMode(PLAYER_CAMERA_HEAD);
    ASSERT_EQ(Record().lookSourceCount, 1);
    soldier_->MovementState = 5;  // turning: not idle
    FVEC3 out;
    // Twenty steps of 10 along x: the mean of the last sixteen positions.
    for (int i = 0; i < 20; ++i) {
        // The steps run from 0 to 19, and the last sixteen are 4 to 19 with a mean of 11.5, so the
        // expected x is 115 from the start. Twenty steps are taken so that the first four have to
        // fall out of the history.
        soldier_->Instance->SetPosition(FVEC3{kSoldierAt.x + 10.0f * i, kSoldierAt.y, kSoldierAt.z}, 1);
        // A static function in the form the manager calls, so the camera comes in as an integer
        // that holds its address. The test calls it the same way and passes the camera it wants
        // sampled.
        CPlayerCamera::HeadPositionSource(out, reinterpret_cast<intptr_t>(&camera));
    }
    EXPECT_NEAR(out.x, kSoldierAt.x + 10.0f * (4 + 19) / 2.0f, 0.01f);
    soldier_->MovementState = 3;  // standing still
    // A jump of 1000 would shift the mean by more than 50 even as one sample of sixteen, so an
    // unchanged x proves that none was taken.
    soldier_->Instance->SetPosition(FVEC3{kSoldierAt.x + 1000.0f, kSoldierAt.y, kSoldierAt.z}, 1);
    FVEC3 still;
    CPlayerCamera::HeadPositionSource(still, reinterpret_cast<intptr_t>(&camera));
    EXPECT_FLOAT_EQ(still.x, out.x) << "an idle soldier adds no sample";
    FVEC3 smoothed;
    camera.GetSmoothedHeadPosition(smoothed);
    EXPECT_FLOAT_EQ(smoothed.x, out.x);
    // Prone eyes are lifted.
    soldier_->MovementState = 79;
    CPlayerCamera::HeadPositionSource(still, reinterpret_cast<intptr_t>(&camera));
    // The lift is added to the averaged height on the way out; the soldier's jump and his prone
    // state have not changed the average underneath.
    EXPECT_FLOAT_EQ(still.y, out.y + g_proneEyeLift);
    // Entering the head view again empties the history.
    camera.SetMode(PLAYER_CAMERA_HEAD);
    EXPECT_EQ(camera.headHistory.m_filled, 0);
}

// ---- The head view and aiming --------------------------------------------------------------

// The level's events 16 and 17 as a level module would see them.
std::vector<std::vector<int32_t>> g_itemEvents;
// Copies the numbers out of the block, five for code 16 and one for code 17, because the block
// belongs to the caller. Other codes are let through with the same answer of 1, so unrelated
// events do not disturb the count.
int KeepItemEvents(int code, int* block) {
    if (code == 16) g_itemEvents.push_back({code, block[0], block[1], block[2], block[3], block[4]});
    if (code == 17) g_itemEvents.push_back({code, block[0]});
    return 1;
}
// The handler goes into the third place of the table, the others stay null. The table is installed
// for one test by swapping g_pLevelTable.
LevelFuncs g_itemLevel{nullptr, nullptr, &KeepItemEvents, nullptr, nullptr, nullptr};

TEST_F(PlayerCameraTest, TheRadioAndTheDesignatorReportWhatTheyAimAtOnce) {
    Carry(STAT_RADIO);
    CLocalPlayer& player = g_localPlayers[0];
    player.camera = &Following();
    player.controlledUnit = soldier_.get();
    LevelFuncs* const savedLevel = g_pLevelTable;
    g_pLevelTable = &g_itemLevel;
    // The list is a global of the file and may hold events from an earlier use, so it is emptied
    // before they are counted.
    g_itemEvents.clear();
    player.EnterHeadView();
    ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD);
    // Looking straight down from 300 above the floor: the floor is hit 300 away.
    manager_->SetCameraPosition(FVEC3{100.0f, 300.0f, 100.0f}, cameraId_);
    manager_->SetCameraAngles(FVEC3{90.0f, 0.0f, 0.0f}, cameraId_);
    FVEC3 down;
    AnglesToDirection(FVEC3{90.0f, 0.0f, 0.0f}, down);
    ASSERT_LT(down.y, -0.99f);
    CSky sky(nullptr);
    sky.SetDefaultFogDistances(1000.0f, 5000.0f);
    player.UpdateAimRay();
    // Without a sky there is no far distance: nothing is cast.
    EXPECT_FLOAT_EQ(player.aimDistance, 99900.0f);
    player.UseHeadViewItem();
    // The second use adds no event: the player remembers in itemUsed that the item has reported.
    // That is also why the field is cleared by hand before the designator is tried.
    player.UseHeadViewItem();
    ASSERT_EQ(g_itemEvents.size(), 1u) << "once per item";
    EXPECT_EQ(g_itemEvents[0][0], 16);
    // The largest 32-bit signed number stands for the distance when nothing is hit; the last value
    // of the event, 0, says the same as a flag.
    EXPECT_EQ(g_itemEvents[0][1], 0x7FFFFFFF);
    EXPECT_EQ(g_itemEvents[0][5], 0) << "no hit";

    Carry(STAT_LASER_DESIGNATOR);
    player.itemUsed = 0;
    player.UseHeadViewItem();
    ASSERT_EQ(g_itemEvents.size(), 2u);
    EXPECT_EQ(g_itemEvents[1], (std::vector<int32_t>{17, 0x7FFFFFFF}));
    g_pLevelTable = savedLevel;
    // The normal view is restored while the record still knows its camera and soldier. Clearing
    // the record first would lose both, and the body could not be made solid again.
    player.RestoreNormalView(1);
    player = CLocalPlayer{};
}

TEST_F(PlayerCameraTest, LeavingTheHeadViewKeepsTheAimHeightAndRestoresTheCamera) {
    CLocalPlayer& player = g_localPlayers[0];
    player.camera = &Following();
    player.controlledUnit = soldier_.get();
    player.EnterHeadView();
    EXPECT_EQ(player.idleState, 1);
    EXPECT_NE(soldier_->Instance->flags & INSTF_NOCOLLIDE, 0u) << "the body is out of the eyes' way";
    // The zoom, the view angles and the request are given values that leaving has to undo, each
    // unlike its normal state, so a step left out shows in its own expectation.
    manager_->SetCameraFov(20.0f, cameraId_);
    player.viewAngles = FVEC3{20.0f, 5.0f, 0.0f};
    player.headViewRequest = 1;
    player.LeaveHeadView();
    EXPECT_EQ(player.headViewRequest, 0);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW) << "back to the mode before";
    // The view looked 20 degrees down or up, and a full aim input is worth 40, so 20 / 40 = 0.5
    // keeps the aim at the same height when the normal view takes over. The angle itself goes to
    // 0, since the height must not be counted twice.
    EXPECT_FLOAT_EQ(player.aimPitch, 0.5f);
    EXPECT_FLOAT_EQ(player.viewAngles.x, 0.0f);
    EXPECT_FLOAT_EQ(manager_->GetCameraFov(cameraId_), 60.0f);
    EXPECT_EQ(soldier_->Instance->flags & INSTF_NOCOLLIDE, 0u);
    EXPECT_EQ(player.idleState, 0);
    player = CLocalPlayer{};
}

TEST_F(PlayerCameraTest, TheSoldiersStateOrSeatForcesTheHeadViewOff) {
    CLocalPlayer& player = g_localPlayers[0];
    player.controlledUnit = soldier_.get();
    EXPECT_EQ(player.HeadViewForcedOff(), 0);
    for (int32_t state : {107, 163, 190, 201, 205, 343, 144}) {
        soldier_->MovementState = state;
        EXPECT_EQ(player.HeadViewForcedOff(), 1) << state;
    }
    // Back to standing still, so that the checks on speed and seat each have one single reason for
    // the answer.
    soldier_->MovementState = 3;
    soldier_->Speed = 120.0f;
    EXPECT_EQ(player.HeadViewForcedOff(), 1) << "a soldier on the move";
    soldier_->Speed = 0.0f;
    CHLOTestUnit gun(0, 9, 100.0f);
    vehiclekit::VehicleKit kit;
    CHLOVehicle* const car = Placed(kit.Vehicle(PROP_WHEELS, 3, {&gun}));
    Seat(car, 2);
    EXPECT_EQ(player.HeadViewForcedOff(), 1) << "a passenger";
    player.camera = &Following();
    player.EnterHeadView();
    // EnterHeadView asks the same question itself: the camera stays in the follow mode for the
    // passenger, so callers need not test the seat first.
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW) << "the passenger's head view is refused";
    Seat(car, 1);
    EXPECT_EQ(player.HeadViewForcedOff(), 0) << "the gunner";
    player = CLocalPlayer{};
}

TEST_F(PlayerCameraTest, AStillAimLetsTheSwayFallToItsBaseAndMovingRaisesIt) {
    CLocalPlayer& player = g_localPlayers[0];
    player.controlledUnit = soldier_.get();
    // The largest unsigned value lies far beyond the hold of 3000 ms. The first sway step must
    // bring it down to that limit, since a second later about 2000 ms are left, which gives the
    // 2/3 checked below.
    player.steadinessTime = 0xFFFFFFFFu;  // as the head view begins: fully unsteady
    player.swayTime = GameMilliseconds();
    // Runs the given number of 20 ms frames with a constant aim motion and returns the greatest
    // length of the sway offset among them. Where the result is ignored, the call just lets time
    // pass. The greatest value is used because the sway swings, and a single reading could fall
    // near zero.
    auto peak = [&](int frames, float motion) {
        float most = 0.0f;
        for (int i = 0; i < frames; ++i) {
            clock_.AdvanceMs(20);
            player.UpdateSway(motion);
            most = std::max(most, Vec3Length(player.swayOffset));
        }
        return most;
    };
    peak(50, 0.0f);
    const float fatigue = static_cast<float>(player.steadinessTime - GameMilliseconds()) / 3000.0f;
    EXPECT_NEAR(fatigue, 1.0f - 1.0f / 3.0f, 0.02f) << "a second of stillness: a third of the hold gone";
    peak(150, 0.0f);  // past the 3000 ms hold
    // The two still spells add up to 1000 + 3000 ms, more than the hold, and the time equals the
    // present one exactly: it is pulled along with the clock and does not fall behind it, so the
    // unsigned difference cannot wrap round.
    EXPECT_EQ(player.steadinessTime, GameMilliseconds()) << "steady";
    // Six more seconds pass unmeasured. The offset follows its limit with a delay, so measuring at
    // once would still catch the larger swings of the tired soldier.
    peak(300, 0.0f);  // the spring settles
    const float still = peak(200, 0.0f);
    EXPECT_LT(still, 0.3f) << "within the base amplitude 0.3";
    const float moving = peak(200, 1.0f);
    EXPECT_GT(moving, 2.0f) << "a moving aim tires the soldier again";
    EXPECT_TRUE(IsFinite(player.swayOffset));
    player = CLocalPlayer{};
}

TEST_F(PlayerCameraTest, AZoomRangeComesFromTheWeaponsBytesAndABadOneChangesNothing) {
    CLocalPlayer& player = g_localPlayers[0];
    player.controlledUnit = soldier_.get();
    // Without a weapon the range is 1 to 60, and 60 is also the view angle restored on leaving the
    // head view.
    EXPECT_FLOAT_EQ(player.GetZoomRange().narrowest, 1.0f);
    EXPECT_FLOAT_EQ(player.GetZoomRange().widest, 60.0f);
    WeaponStat rifle;
    rifle.weaponClass = 2;
    rifle.minFOV = 10;
    rifle.fieldOfView = 40;
    soldier_->HeldWeapon = &rifle;
    player.camera = &Following();
    player.EnterHeadView();
    EXPECT_FLOAT_EQ(manager_->GetCameraFov(cameraId_), 40.0f);
    std::vector<float> steps;
    for (int i = 0; i < 5; ++i) {
        // The value is noted before the step, so the list begins with the widest view that
        // entering the head view has set. The steps are 10 each and wrap from the narrowest, 10,
        // to the widest, 40. The fifth step is not in the list and leaves the zoom at 30.
        steps.push_back(manager_->GetCameraFov(cameraId_));
        player.UpdateZoom(1, 0, 0);
    }
    EXPECT_EQ(steps, (std::vector<float>{40.0f, 30.0f, 20.0f, 10.0f, 40.0f}));
    // The second argument zooms in and the third zooms out, and both stop at the end of the range,
    // unlike the first, which wraps. Five calls are more than the range needs, so the last of them
    // push against the stop.
    for (int i = 0; i < 5; ++i) player.UpdateZoom(0, 1, 0);
    EXPECT_FLOAT_EQ(manager_->GetCameraFov(cameraId_), 10.0f) << "the wheel stops at the narrowest";
    for (int i = 0; i < 5; ++i) player.UpdateZoom(0, 0, 1);
    EXPECT_FLOAT_EQ(manager_->GetCameraFov(cameraId_), 40.0f) << "and at the widest";
    // A range whose narrowest view is wider than its widest keeps the zoom.
    rifle.minFOV = 50;
    // With 50 as the narrowest and 40 as the widest there is no valid range, so the step is
    // dropped and the camera stays at 40.
    player.UpdateZoom(1, 0, 0);
    EXPECT_FLOAT_EQ(manager_->GetCameraFov(cameraId_), 40.0f);
    // The weapon record is a local of this test, so the soldier must not hold it any longer when
    // the test ends.
    soldier_->HeldWeapon = nullptr;
    player.RestoreNormalView(1);
    player = CLocalPlayer{};
}

TEST_F(PlayerCameraTest, TheViewDispatcherTogglesTheHeadViewAndTheSoldiersStatesForceItOff) {
    CLocalPlayer& player = g_localPlayers[0];
    player.camera = &Following();
    player.controlledUnit = soldier_.get();
    // The dispatcher works on the whole player record, so it needs an active player as well as the
    // camera and the soldier given above.
    player.active = 1;
    soldier_->Player = static_cast<uint8_t>(g_localSide);  // the player's own soldier,
    soldier_->Probe.onGround = 1;                          // standing still on the ground
    // The normal view: the aim turns the head 40 degrees a full input.
    player.aimPitch = 0.5f;
    player.UpdateView();
    // A full input is worth 40 degrees, and 0.5 * 40 = 20.
    EXPECT_FLOAT_EQ(soldier_->DesiredHeadRotation.x, 20.0f);
    player.aimPitch = 0.0f;
    // HEAD_TOGGLE pressed enters the head view; each forcing state takes it away again, as do the
    // soldier's own states (a throw, 7) and his moving.
    struct Force {
        int32_t state;
        float speed;
    };
    // The last two rows differ from the others: state 7 is one of the soldier's own states, and
    // state 3 is plain standing, so there the speed of 1 alone has to end the view.
    for (const Force force : {Force{107, 0.0f}, Force{163, 0.0f}, Force{190, 0.0f}, Force{201, 0.0f}, Force{205, 0.0f},
                              Force{343, 0.0f}, Force{7, 0.0f}, Force{3, 1.0f}}) {
        const int32_t state = force.state;
        // Each round starts from a soldier standing still, because the round before has left him
        // in a forcing state in which the head view could not be entered.
        soldier_->Speed = 0.0f;
        soldier_->MovementState = 3;
        // Pressed for a single update and then released. Left pressed, the control would toggle
        // again in the next update, and the view would end for that reason and not because of the
        // forcing state.
        player.controlState[17] = CONTROL_PRESSED;
        player.UpdateView();
        player.controlState[17] = CONTROL_IDLE;
        ASSERT_EQ(player.camera->mode, PLAYER_CAMERA_HEAD) << state;
        EXPECT_EQ(player.headViewRequest, 1);
        soldier_->MovementState = state;
        soldier_->Speed = force.speed;
        player.UpdateView();
        EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW) << state << " at speed " << force.speed;
        EXPECT_EQ(player.headViewRequest, 0) << state;
    }
    soldier_->Speed = 0.0f;
    // A dead soldier's view is left alone.
    soldier_->MovementState = 3;
    soldier_->Life = 0.0f;
    // The control is pressed just as in the loop above, where it entered the head view each time.
    // The soldier's life of 0 is the one difference, and the mode stays as it was.
    player.controlState[17] = CONTROL_PRESSED;
    player.UpdateView();
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW);
    player = CLocalPlayer{};
}

// ---- The weapon sight ---------------------------------------------------------------------

class WeaponSightTest : public PlayerCameraTest {
protected:
    // Adds to the camera fixture a device, a second clock and a soldier who aims a rifle. The base
    // set-up has to run first because Following() needs its soldier and manager. The sight state
    // is global, so it is started afresh, and the trace is started last so that it holds just the
    // lines of the test's own frames.
    void SetUp() override {
        PlayerCameraTest::SetUp();
        savedDevice_ = g_pRenderDevice;
        g_pRenderDevice = device_.device.get();
        savedReal_ = g_pRealClock;
        g_pRealClock = &real_;
        real_.AdvanceMs(20);
        g_weaponSight = WeaponSightState{};
        view_.SetProjection(60.0f, 1.0f, 10000.0f);
        CLocalPlayer& player = g_localPlayers[0];
        player.camera = &Following();
        player.controlledUnit = soldier_.get();
        rifle_.weaponClass = 2;
        soldier_->HeldWeapon = &rifle_;
        soldier_->UpperBodyState = 1;  // aiming
        ServiceTraceStart();
    }
    // The base tear-down comes last because it deletes the soldier, whose weapon is taken away
    // here first; the rifle is a member of this fixture and not his to keep. The globals for the
    // clock and the device go back before the fixture's own are destroyed.
    void TearDown() override {
        ServiceTraceStop();
        soldier_->HeldWeapon = nullptr;
        g_localPlayers[0] = CLocalPlayer{};
        g_weaponSight = WeaponSightState{};
        g_pRealClock = savedReal_;
        g_pRenderDevice = savedDevice_;
        PlayerCameraTest::TearDown();
    }
    // One drawn frame: the real clock steps, the aim ray supplies the point, the sight is drawn.
    void Frame(const FVEC3* aim) {
        // Both clocks step by the same 20 ms, so the sight sees a regular frame whichever of them
        // it reads. A null aim leaves out the new aim point and draws with what the sight already
        // has.
        real_.AdvanceMs(20);
        clock_.AdvanceMs(20);
        if (aim != nullptr) setSightAimPoint(*aim);
        drawWeaponSight(g_localPlayers[0], view_);
    }
    // The rfind call with position 0 can match at the start of the line alone, so it is a prefix
    // test. Lines of other services in the trace are left out, and an empty list means that no
    // sight was drawn.
    std::vector<std::string> SightLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ServiceTraceLines())
            if (line.rfind("Sight", 0) == 0) lines.push_back(line);
        return lines;
    }

    CRenderDevice* savedDevice_ = nullptr;
    CClock* savedReal_ = nullptr;
    // Declared before the clock that is built on its address, because members are initialised in
    // the order of their declaration.
    CHandTimeSource realSource_;
    CClock real_{&realSource_};
    CRenderCamera view_;
    WeaponStat rifle_;
};

TEST_F(WeaponSightTest, TheCrossClosesWithTheSoldiersSteadiness) {
    struct Case {
        int32_t moveMode;
        bool moved;
        float target;
    };
    const Case cases[] = {{MOVE_CRAWL, false, 0.8f}, {MOVE_RUN, true, 0.15f}, {MOVE_KNEEL, true, 0.3f}, {9, true, 1.0f}};
    const FVEC3 aim{500.0f, 100.0f, 0.0f};
    for (const Case& c : cases) {
        soldier_->MoveMode = c.moveMode;
        soldier_->Flags = c.moved ? HLOF_MOVED : 0u;
        // A hundred frames are two seconds, enough for the steadiness to run from the value of the
        // row before to the new target. It stops anywhere inside the dead zone, which is why it is
        // compared with a tolerance while the target is exact.
        for (int i = 0; i < 100; ++i) Frame(&aim);
        EXPECT_FLOAT_EQ(g_weaponSight.steadinessTarget, c.target) << c.moveMode;
        EXPECT_NEAR(g_weaponSight.steadiness, c.target, 0.026f) << "reached within the dead zone";
    }
    EXPECT_EQ(SightBarLength(0.15f), 2);
    EXPECT_EQ(SightBarLength(1.0f), 17);
    // Starts the trace anew: the frames of the loop have drawn crosses of other sizes, and one of
    // them could otherwise satisfy the search for a bar of 2.
    ServiceTraceStart();
    g_weaponSight.steadiness = 0.15f;
    Frame(&aim);
    EXPECT_GE(ServiceTraceFind("Sight cross 2"), 0) << "a running soldier's bars are 2 pixels";
}

TEST_F(WeaponSightTest, TheScreenPointSnapsForNineFramesAndEasesFromTheTenth) {
    FVEC3 projected;
    for (int frame = 1; frame <= 10; ++frame) {
        // The aim point moves each frame.
        const FVEC3 aim{-200.0f + 30.0f * frame, 100.0f, 800.0f};
        Frame(&aim);
        view_.ProjectToScreen(aim, projected);
        // Exact equality is right here, because a snapped point is the projected one itself and
        // not the result of a calculation. The aim point moves by 30 each frame so that an eased
        // point must lag behind; with a fixed aim, snapping and easing could not be told apart.
        const bool snapped = g_weaponSight.screenX == projected.x && g_weaponSight.screenY == projected.y;
        EXPECT_EQ(snapped, frame <= 9) << "frame " << frame;
        // The depth is the projected one less half a percent, which draws the sight a little in
        // front of the point it marks. Unlike the position it is not eased, so it is checked in
        // the tenth frame too.
        EXPECT_NEAR(g_weaponSight.screenDepth, projected.z * 0.995f, 1e-5f);
    }
    // A gap of a frame starts the spell again.
    clearSight();
    // The clock moves on by a frame in which the sight was cleared and not drawn. That is enough
    // to end the spell, and the next point snaps although the ninth frame is long past.
    real_.AdvanceMs(20);
    const FVEC3 aim{100.0f, 100.0f, 800.0f};
    Frame(&aim);
    view_.ProjectToScreen(aim, projected);
    EXPECT_EQ(g_weaponSight.screenX, projected.x);
}

TEST_F(WeaponSightTest, EachWeaponClassDrawsItsOwnReticleAndTheStatesComeBack) {
    struct Case {
        int32_t weaponClass;  // -1: no weapon, the item type below
        int32_t itemType;
        int32_t idle;         // 1: the head view
        const char* first;    // the first sight line, null for nothing
    };
    // The weapon class and the item type take turns: a row with a class has item type -1, and a
    // row with class -1 carries an item instead. The same class can show a scope in the head view
    // and a cross, or nothing, outside it, so most classes stand here twice or with the idle value
    // that matters.
    const Case cases[] = {
        {2, -1, 1, "Sight sniper scope"},     {2, -1, 0, "Sight cross"},       {5, -1, 1, "Sight launcher scope"},
        {5, -1, 0, nullptr},                  {7, -1, 1, "Sight throw mark"},  {15, -1, 1, "Sight throw mark"},
        {0, -1, 1, "Sight sprite 96"},        {0, -1, 0, "Sight cross"},       {-1, 16, 1, "Sight mask 26"},
        {-1, 16, 0, nullptr},                 {-1, 10, 1, "Sight sprite 96"},  {-1, 18, 0, "Sight cross"},
    };
    const FVEC3 aim{500.0f, 100.0f, 0.0f};
    CRenderDevice& device = *g_pRenderDevice;
    for (const Case& c : cases) {
        rifle_.weaponClass = c.weaponClass;
        soldier_->HeldWeapon = c.weaponClass >= 0 ? &rifle_ : nullptr;
        Carry(c.itemType);
        g_localPlayers[0].idleState = c.idle;
        // The four states get known values before the frame, so that the check afterwards can tell
        // a state given back from one left changed.
        device.SetLighting(1);
        device.SetZWriteEnable(1);
        device.SetZEnable(1);
        device.SetShaderMode(0);
        ServiceTraceStart();
        Frame(&aim);
        const std::vector<std::string> lines = SightLines();
        if (c.first == nullptr) {
            // The message reads lines.front(), which would be invalid for an empty list; gtest
            // evaluates it only when the expectation fails, and then there is a line.
            EXPECT_TRUE(lines.empty()) << c.weaponClass << " " << c.itemType << " " << lines.front();
        } else {
            ASSERT_FALSE(lines.empty()) << c.weaponClass << " " << c.itemType;
            // A prefix is enough, since some sight lines go on with numbers such as the bar
            // length.
            EXPECT_EQ(lines.front().rfind(c.first, 0), 0u) << c.weaponClass << " " << c.itemType << ": " << lines.front();
        }
        if (c.itemType != 16) {
            // The setters return the value they replace, so setting 1 and getting 1 back shows
            // that the frame left the state at 1. Item type 16 draws its mask and is not held to
            // this check.
            EXPECT_EQ(device.SetLighting(1), 1u) << "lighting given back";
            EXPECT_EQ(device.SetZWriteEnable(1), 1u);
            EXPECT_EQ(device.SetZEnable(1), 1u);
            EXPECT_EQ(device.SetShaderMode(0), 0);
        }
    }
}

TEST_F(WeaponSightTest, NothingIsDrawnWhilePeekingBackInTheKeyholeInTheFixedViewOrDuringAMovie) {
    const FVEC3 aim{500.0f, 100.0f, 0.0f};
    CPlayerCamera& camera = *g_localPlayers[0].camera;
    struct Case {
        const char* what;
        void (*set)(CPlayerCamera&);
        void (*reset)(CPlayerCamera&);
    };
    // Each row is a pair of plain functions, possible because the lambdas capture nothing. The
    // camera is passed in, and the two global flags are reached directly.
    const Case cases[] = {
        {"peek back", [](CPlayerCamera& c) { c.peekState = PEEK_BACK; }, [](CPlayerCamera& c) { c.peekState = PEEK_NONE; }},
        {"keyhole", [](CPlayerCamera&) { g_keyholeView = 1; }, [](CPlayerCamera&) { g_keyholeView = 0; }},
        {"fixed", [](CPlayerCamera& c) { c.mode = PLAYER_CAMERA_FREE; }, [](CPlayerCamera& c) { c.mode = PLAYER_CAMERA_FOLLOW; }},
        {"movie", [](CPlayerCamera&) { g_guiHidden = 1; }, [](CPlayerCamera&) { g_guiHidden = 0; }},
    };
    for (const Case& c : cases) {
        c.set(camera);
        ServiceTraceStart();
        Frame(&aim);
        EXPECT_TRUE(SightLines().empty()) << c.what;
        // Undone at once, so that the next row is tested with its own condition alone and the
        // global flags are clear when the loop ends.
        c.reset(camera);
    }
    // The counter-check: with no condition set, the same frame does draw a sight. Without it the
    // empty lists above could also come from a fixture that draws nothing at all.
    ServiceTraceStart();
    Frame(&aim);
    EXPECT_FALSE(SightLines().empty()) << "drawn otherwise";
}

// On the training stage (stage flag 0x80) a weapon of another class shows the wandering reticle,
// which stays within 10 pixels of the centre; the sniper rifle keeps its own.
TEST_F(WeaponSightTest, TheTrainingStageShowsTheWanderingReticle) {
    const StageRecord* rows = kStageTableDefaults;
    int32_t training = -1;
    // Walks the default table up to its end mark, a group of -1. If several rows carry the
    // training flag the last one is used, and the check after the loop stops the test if there is
    // none.
    for (int32_t row = 0; rows[row].group != -1; ++row)
        if ((rows[row].flags & SF_TRAINING) != 0) training = row;
    ASSERT_GE(training, 0);
    g_stageSequencer.SetStage(training);
    const FVEC3 aim{500.0f, 100.0f, 0.0f};
    rifle_.weaponClass = 0;
    // Two hundred frames are four seconds of wandering, and the limit is checked in each frame,
    // since the offset might leave the circle for a moment and return. The extra 0.001 allows for
    // rounding when the length is worked out.
    for (int i = 0; i < 200; ++i) {
        Frame(&aim);
        ASSERT_LE(Vec3Length(g_weaponSight.wanderOffset), 10.0f + 1e-3f);
    }
    EXPECT_GE(ServiceTraceFind("Sight wandering reticle"), 0);
    EXPECT_LT(ServiceTraceFind("Sight cross"), 0);
    rifle_.weaponClass = 2;
    ServiceTraceStart();
    Frame(&aim);
    EXPECT_LT(ServiceTraceFind("Sight wandering reticle"), 0) << "the sniper rifle's cross";
    // The sequencer is global, and a stage left set would show the wandering reticle in the tests
    // that follow.
    g_stageSequencer.ClearStage();
}

TEST_F(WeaponSightTest, TheRearGunIsScopedInTheHeadViewAtIdleStateZero) {
    rifle_.weaponClass = 4;
    // A writable array, since the record's name is set from a plain char pointer and a string
    // literal could not be assigned to it. The name is taken out of the record again at the end
    // because the array is a local.
    char name[] = "WELLINGTON_REAR_GUN";
    rifle_.name = name;
    g_localPlayers[0].idleState = 0;
    const FVEC3 aim{500.0f, 100.0f, 0.0f};
    Frame(&aim);
    EXPECT_LT(ServiceTraceFind("Sight sprite 96"), 0) << "not in the head view: the cross";
    // The mode is written directly, so idleState stays at 0. The sprite must therefore come from
    // the camera's mode; other weapons in the reticle table get theirs through an idleState of 1.
    g_localPlayers[0].camera->mode = PLAYER_CAMERA_HEAD;
    ServiceTraceStart();
    Frame(&aim);
    EXPECT_GE(ServiceTraceFind("Sight sprite 96"), 0);
    g_localPlayers[0].camera->mode = PLAYER_CAMERA_FOLLOW;
    rifle_.name = nullptr;
}

}  // namespace playercameratest
