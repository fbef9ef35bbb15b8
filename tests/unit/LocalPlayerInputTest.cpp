// Local player 0's input stage over frames: the axes from keys and the pad (shaped, swapped for a
// rider, held back by the keyboard peek), the mouse aim and its limits, the double push of the
// movement stick, and the players' save chunk with the loads it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/MouseSmoother.h"
#include "Core/TimeSource.h"
#include "OsTestSupport.h"
#include "GameStateTestSupport.h"
#include "VehicleKitSupport.h"
#include "OsTestSupport.h"
#include "platform/input/InputScripted.h"
#include "objects/HLOGrunt.h"
#include "player/ControlAxes.h"
#include "player/ControlMapper.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/PlayerManager.h"
#include "shell/InterfaceMode.h"

namespace {

constexpr int kLeftArrow = 331;
constexpr int kRightArrow = 333;
constexpr int kKeyW = 0x11;
constexpr int kKeyA = 0x1E;
constexpr int kKeyD = 0x20;
constexpr int kLCtrl = 0x1D;

class LocalPlayerInputTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        Step(20);
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        plat::input::ScriptAddJoystick("Pad", true);
        ASSERT_EQ(InputInit(nullptr, nullptr), 1);
        ASSERT_TRUE(mapper_.Create(1, kBindingsPerControl, kControlCount));
        const struct {
            int32_t control;
            int32_t key;
            int32_t axis;  // the pad's axis input code (16 + code is the input)
        } bindings[] = {
            {CONTROL_TURN_LEFT, kLeftArrow, JOYIN_X_NEGATIVE - 16}, {CONTROL_TURN_RIGHT, kRightArrow, JOYIN_X_POSITIVE - 16},
            {CONTROL_FORWARD, kKeyW, JOYIN_Y_NEGATIVE - 16},           {CONTROL_BACKWARD, 0x1F, JOYIN_Y_POSITIVE - 16},
            {CONTROL_STRAFE_LEFT, kKeyA, JOYIN_Z_NEGATIVE - 16},        {CONTROL_STRAFE_RIGHT, kKeyD, JOYIN_Z_POSITIVE - 16},
            {CONTROL_KBPEEK_ACTIVATE, kLCtrl, -1},
        };
        for (const auto& b : bindings) {
            mapper_.SetBinding(0, 0, static_cast<uint32_t>(b.control), MakeBinding(BINDING_KEY, b.key));
            if (b.axis >= 0) mapper_.SetBinding(0, 2, static_cast<uint32_t>(b.control), MakeBinding(BINDING_JOY_AXIS, b.axis));
        }
        g_pControlMapper = &mapper_;
        g_localPlayerCount = 1;
        // The input stage alone: the unit control runs only in play.
        savedMode_ = g_interfaceMode;
        g_interfaceMode = IM_FRONTEND;
        player().Reset();
        player().deviceIndex = 0;
        player().controllerFlags = CONTROLLER_KEYBOARD_MOUSE;
    }
    void TearDown() override {
        delete g_pViewportCameras[0];
        g_pViewportCameras[0] = nullptr;
        g_localPlayers[0] = CLocalPlayer{};
        g_pControlMapper = nullptr;
        InputShutdown();
        plat::input::ScriptReset();
        g_Input = InputState{};
        g_pGameClock = savedClock_;
        g_interfaceMode = savedMode_;
        TempHomeTest::TearDown();
    }
    static CLocalPlayer& player() { return g_localPlayers[0]; }
    // One frame of the player, then the input layer's states age as the game's frame ends.
    static void Frame() {
        g_localPlayers[0].Update();
        InputAgeStates();
    }
    void Step(uint32_t ms) { clock_->AdvanceMs(ms); }
    static void Key(int code, bool down) {
        InputHandleMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, 0, static_cast<plat::LPARAM>(code) << 16 | 1);
    }
    static void Stick(float turn, float forward) {
        JoystickInput* pad = g_Input.joystickInputs[0];
        pad[JOYIN_X_NEGATIVE].value = turn < 0.0f ? -turn : 0.0f;
        pad[JOYIN_X_POSITIVE].value = turn > 0.0f ? turn : 0.0f;
        pad[JOYIN_Y_NEGATIVE].value = forward < 0.0f ? -forward : 0.0f;
        pad[JOYIN_Y_POSITIVE].value = forward > 0.0f ? forward : 0.0f;
    }
    // The mouse read of a frame 1/30 s long, as the input layer's poll hands it to the smoother:
    // the aim then takes twice the counts.
    static void MouseMove(int32_t dx, int32_t dy) {
        g_MouseSmoother.AddSample(static_cast<float>(dx), static_cast<float>(dy), 1.0f / 30.0f);
    }
    static void Strafe(float side) {
        JoystickInput* pad = g_Input.joystickInputs[0];
        pad[JOYIN_Z_NEGATIVE].value = side < 0.0f ? -side : 0.0f;
        pad[JOYIN_Z_POSITIVE].value = side > 0.0f ? side : 0.0f;
    }
    CPlayerCamera* MakeViewCamera(int32_t mode) {
        g_pViewportCameras[0] = new CPlayerCamera(0);
        g_pViewportCameras[0]->mode = mode;
        return g_pViewportCameras[0];
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    CControlMapper mapper_;
    int32_t savedMode_ = 0;
};

TEST_F(LocalPlayerInputTest, KeysGiveWholeAxesThePadIsSquaredAndTheStrafeIsNot) {
    CLocalPlayer& p = player();
    Key(kLeftArrow, true);
    Frame();
    EXPECT_EQ(p.turn, -1.0f);
    Key(kLeftArrow, false);
    Frame();
    Key(kRightArrow, true);
    Frame();
    EXPECT_EQ(p.turn, 1.0f);
    EXPECT_EQ(GetControlAxis(0).stickX, 1.0f) << "the soldier reads the same turn";
    Key(kRightArrow, false);
    Key(kKeyW, true);
    Frame();
    EXPECT_EQ(p.forward, -1.0f) << "forward is negative";
    EXPECT_EQ(GetControlAxis(0).stickForward, 1.0f) << "the soldier's forward is positive";
    // The keyboard peek holds the feet: forward stays 0.
    Key(kLCtrl, true);
    Frame();
    EXPECT_EQ(p.forward, 0.0f);
    Key(kLCtrl, false);
    Key(kKeyW, false);

    p.controllerFlags = CONTROLLER_PAD;
    Stick(0.5f, 0.0f);
    Strafe(0.5f);
    Frame();
    EXPECT_FLOAT_EQ(p.turn, 0.25f);
    EXPECT_FLOAT_EQ(p.strafe, 0.5f);
    Stick(-0.5f, 0.0f);
    Strafe(-0.5f);
    Frame();
    EXPECT_FLOAT_EQ(p.turn, -0.25f);
    EXPECT_FLOAT_EQ(p.strafe, -0.5f);
    // With a pad and no joystick attached the pad bit goes and the keys drive again.
    Stick(0.0f, 0.0f);
    Strafe(0.0f);
    g_Input.joystickCount = 0;
    Key(kLeftArrow, true);
    Frame();
    EXPECT_EQ(p.controllerFlags & CONTROLLER_PAD, 0);
    EXPECT_EQ(p.turn, -1.0f);
    Key(kLeftArrow, false);
}

TEST_F(LocalPlayerInputTest, MouseAimHoldsAtItsLimitsTurnsTheKeyholeAndIsOffForThePad) {
    CLocalPlayer& p = player();
    CPlayerCamera* camera = MakeViewCamera(PLAYER_CAMERA_FOLLOW);
    const struct {
        int32_t mode;
        int32_t flags;
        int32_t dy;
        int32_t dx;
        float pitch;   // mouse pitch after ten frames
        float turn;    // the turn of the last frame
    } cases[] = {
        {PLAYER_CAMERA_FOLLOW, CONTROLLER_KEYBOARD_MOUSE, 400, 0, 1.0f, 0.0f},      // far up: held at 1
        {PLAYER_CAMERA_FOLLOW, CONTROLLER_KEYBOARD_MOUSE, -400, 0, -1.0f, 0.0f},    // and at -1
        {PLAYER_CAMERA_FOLLOW, CONTROLLER_KEYBOARD_MOUSE, 0, 40, 0.0f, 0.4f},       // dx turns the unit (2 x 40 / 200)
        {PLAYER_CAMERA_KEYHOLE, CONTROLLER_KEYBOARD_MOUSE, 0, 400, 0.0f, 1.0f},     // the keyhole: -mouse yaw
        {PLAYER_CAMERA_FOLLOW, CONTROLLER_PAD, 400, 40, 0.0f, 0.0f},                // the pad: mouse aim off
        {PLAYER_CAMERA_FREE, CONTROLLER_KEYBOARD_MOUSE, 400, 0, 0.0f, 0.0f},        // a script camera: off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode * 10 + c.flags);
        camera->mode = c.mode;
        p.controllerFlags = c.flags;
        p.mouseAimUsed = 0;
        for (int i = 0; i < 10; ++i) {
            MouseMove(c.dx, c.dy);
            Frame();
        }
        EXPECT_FLOAT_EQ(p.mousePitch, c.pitch);
        EXPECT_FLOAT_EQ(p.aimPitch, c.pitch);
        EXPECT_FLOAT_EQ(p.turn, c.turn);
    }
    g_MouseSmoother.Reset();
}

TEST_F(LocalPlayerInputTest, ARiderTurnsWithTheStrafeKeysAndTheDriverHasNoMouseAim) {
    CLocalPlayer& p = player();
    CPlayerCamera* camera = MakeViewCamera(PLAYER_CAMERA_FOLLOW);
    std::unique_ptr<CHLOGrunt> soldier(CHLOGrunt::MakeBare(0, 77, 100.0f));
    // A car with three seats and no gun: seat 0 the driver's, the others passengers'.
    vehiclekit::VehicleKit kit;
    CHLOVehicle* const car = kit.Vehicle(PROP_WHEELS, 3);
    const auto seatIn = [&](int32_t seat) {
        for (int32_t s = 0; s < car->GetCrewSize(); ++s) car->Crew[s] = nullptr;
        car->Crew[seat] = soldier.get();
        soldier->Vehicle = car;
    };
    seatIn(0);
    p.controlledUnit = soldier.get();
    Key(kKeyA, true);
    Frame();
    EXPECT_EQ(p.turn, -1.0f) << "without a pad the strafe keys steer";
    Key(kKeyA, false);
    Frame();
    Key(kLeftArrow, true);
    Frame();
    EXPECT_EQ(p.turn, 0.0f) << "and the turn keys do not";
    Key(kLeftArrow, false);
    Frame();
    // The driver (role 0) gets no mouse aim; a passenger (role 2) does.
    for (const int32_t r : {kCrewRoleDriver, kCrewRolePassenger}) {
        SCOPED_TRACE(r);
        seatIn(r == kCrewRoleDriver ? 0 : 2);
        ASSERT_EQ(car->GetCrewRole(soldier.get()), r);
        p.mouseAimUsed = 0;
        for (int i = 0; i < 5; ++i) {
            MouseMove(0, 400);
            Frame();
        }
        EXPECT_FLOAT_EQ(p.mousePitch, r == 0 ? 0.0f : 1.0f);
    }
    g_MouseSmoother.Reset();
    p.controlledUnit = nullptr;
    (void)camera;
}

TEST_F(LocalPlayerInputTest, TheStickPushedTwiceWithinHalfASecondIsADoublePush) {
    CLocalPlayer& p = player();
    p.controllerFlags = CONTROLLER_PAD;
    struct Push {
        float turn, forward;
        uint32_t afterMs;
    };
    const struct {
        const char* name;
        std::vector<Push> frames;
        int32_t doublePush;   // in the last frame
    } cases[] = {
        {"right, centre, right", {{0.9f, 0, 20}, {0, 0, 100}, {0.9f, 0, 100}}, 1},
        {"right, centre, up starts anew", {{0.9f, 0, 20}, {0, 0, 100}, {0, -0.9f, 100}}, 0},
        {"right, centre, right after 600 ms", {{0.9f, 0, 20}, {0, 0, 100}, {0.9f, 0, 500}}, 0},
        {"right, diagonal, centre, right", {{0.9f, 0, 20}, {0.9f, -0.9f, 50}, {0, 0, 50}, {0.9f, 0, 50}}, 0},
        {"right held: no second push", {{0.9f, 0, 20}, {0.9f, 0, 100}, {0.9f, 0, 100}}, 0},
        {"under the threshold", {{0.6f, 0, 20}, {0, 0, 100}, {0.6f, 0, 100}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stick(0.0f, 0.0f);
        Step(1000);
        Frame();
        Frame();
        int32_t last = -1;
        for (const Push& f : c.frames) {
            Step(f.afterMs);
            // The pad reads the square root so that the shaped value is the one named.
            Stick(f.turn < 0 ? -std::sqrt(-f.turn) : std::sqrt(f.turn),
                  f.forward < 0 ? -std::sqrt(-f.forward) : std::sqrt(f.forward));
            Frame();
            last = p.doublePushNow;
        }
        EXPECT_EQ(last, c.doublePush);
    }
    // The up push of the second case is a new first push waiting with its own deflection.
    Stick(0.0f, 0.0f);
    Step(1000);
    Frame();
    Stick(0.95f, 0.0f);
    Step(20);
    Frame();
    Stick(0.0f, 0.0f);
    Step(20);
    Frame();
    Stick(0.0f, -0.95f);
    Step(20);
    Frame();
    EXPECT_EQ(p.doublePushDone, 0);
    EXPECT_LT(p.firstPushForward, -0.7f);
    EXPECT_EQ(p.firstPushTurn, 0.0f);
}

// The chunk: tag, count, then per player tag, control-suspended, active, controller flags.
std::vector<uint8_t> Chunk(uint32_t tag, int32_t count, int records, uint32_t playerTag) {
    std::vector<uint8_t> bytes(8 + 16 * static_cast<size_t>(records) + 4);
    ByteWriter out(bytes.data(), bytes.size());
    out.U32(tag);
    out.I32(count);
    for (int i = 0; i < records; ++i) {
        out.U32(playerTag);
        out.I32(1);
        out.I32(0);
        out.I32(3);
    }
    out.U32(0xFEEDFACEu);  // what the next block reads
    return bytes;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

TEST_F(LocalPlayerInputTest, TheSaveChunkRoundTripsStoresNoKeyholeHoldAndRefusesBadChunks) {
    CLocalPlayer& p = player();
    CPlayerCamera* camera = MakeViewCamera(PLAYER_CAMERA_FOLLOW);
    p.camera = camera;
    p.controlSuspended = 1;
    p.controllerFlags = 3;
    std::vector<uint8_t> first(64), second(64);
    ByteWriter out(first.data(), first.size());
    ASSERT_TRUE(CPlayerManager::Save(out));
    ASSERT_EQ(out.Position(), 24u);
    p.controlSuspended = 0;
    p.controllerFlags = 1;
    ByteReader in(first.data(), first.size());
    ASSERT_TRUE(CPlayerManager::Load(in));
    EXPECT_EQ(in.Position(), 24u);
    EXPECT_EQ(p.controlSuspended, 1);
    EXPECT_EQ(p.controllerFlags, 3);
    ByteWriter again(second.data(), second.size());
    ASSERT_TRUE(CPlayerManager::Save(again));
    EXPECT_EQ(first, second) << "save, load and save again give the same bytes";

    // Looking through a keyhole the held controls are saved as 0.
    camera->mode = PLAYER_CAMERA_KEYHOLE;
    ByteWriter keyhole(second.data(), second.size());
    ASSERT_TRUE(CPlayerManager::Save(keyhole));
    ByteReader words(second.data(), second.size());
    words.Skip(12);
    EXPECT_EQ(words.I32(), 0);
    p.camera = nullptr;

    // A saved count below the current one restores what is there and moves past the saved records;
    // a count of two with one current player skips the second record.
    const uint32_t managerTag = CalcHash("PLAYER_MANAGER_SAVE");
    const uint32_t playerTag = CalcHash("PLAYER_SAVE");
    for (int32_t count : {0, 2}) {
        SCOPED_TRACE(count);
        const std::vector<uint8_t> bytes = Chunk(managerTag, count, count, playerTag);
        ByteReader r(bytes.data(), bytes.size());
        ASSERT_TRUE(CPlayerManager::Load(r));
        EXPECT_EQ(r.U32(), 0xFEEDFACEu) << "the next block starts where the chunk ends";
    }
    // Refused, with nothing restored: wrong tags, counts of 5 and 2^31, a chunk cut short.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"wrong tag", Chunk(managerTag + 1, 1, 1, playerTag)},
        {"wrong player tag", Chunk(managerTag, 1, 1, playerTag + 1)},
        {"count 5", Chunk(managerTag, 5, 5, playerTag)},
        {"count 2^31", Chunk(managerTag, static_cast<int32_t>(0x80000000u), 1, playerTag)},
        {"cut short", Cut(Chunk(managerTag, 2, 2, playerTag), 30)},
        {"header only", Cut(Chunk(managerTag, 1, 1, playerTag), 6)},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.name);
        p.controllerFlags = 1;
        p.active = 1;
        ByteReader r(b.bytes.data(), b.bytes.size());
        EXPECT_FALSE(CPlayerManager::Load(r));
        EXPECT_EQ(p.controllerFlags, 1) << "nothing restored";
        EXPECT_EQ(p.active, 1);
    }
}

}  // namespace
