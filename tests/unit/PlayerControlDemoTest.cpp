// The local player driving the demo level's soldier through the game's own frame with keys
// pressed in the input layer: stance taps and holds, walking and running, stealth, the warning
// beep, death and the takeover of the side's next soldier, the status report, and the context
// action under ACTION (a lock picked, a pocket picked, a door closed against a blocker, a feature
// pushed along its track).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Core/Clock.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "GameWindowTestSupport.h"
#include "OsTestSupport.h"
#include "PlayerInputTestSupport.h"
#include "ai/ClimbBoxCache.h"
#include "ai/Behaviour.h"
#include "ai/AIBrain.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "objects/Feature.h"
#include "objects/SoldierPapers.h"
#include "objects/StatNames.h"
#include "shell/Mission.h"
#include "world/RegionManager.h"
#include "world/SwitchManager.h"
#include "player/script/LevelModule.h"
#include "player/LevelTable.h"
#include "platform/input/InputScripted.h"
#include "world/EnvInstance.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "dynamics/RagDollDynObject.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "media/anim/AnimInstance.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "Core/InputState.h"
#include "shell/InGameFrame.h"
#include "shell/LevelStart.h"
#include "shell/screens/GuiSetup.h"
#include "world/Environment.h"
#include "world/LadderList.h"
#include "shell/Shell.h"
#include "shell/StageFlow.h"
#include "shell/StageSequencer.h"

namespace playercontroldemotest {

constexpr int kKeyC = 0x2E;       // STANCE
constexpr int kKeyW = 0x11;       // FORWARD
constexpr int kKeyS = 0x1F;       // BACKWARD
constexpr int kKeyShift = 0x2A;   // WALK
constexpr int kKeyQ = 0x10;       // STEALTH_BUTTON
constexpr int kKeyE = 0x12;       // ACTION
constexpr int kKeyZ = 0x2C;       // TARGET_LEFT
constexpr int kKeyIns = 338;      // PEEK_LEFT

class PlayerControlDemoTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    void TearDown() override {
        DemoLevelWindowTest::TearDown();
        SetBehaviourFactory(nullptr);
        EventLogReset();
    }
    void StartDemo() {
        LogEvents();
        StartDemoGame(20);
        ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
        soldier_ = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(soldier_, nullptr);
        demolevelfiles::RunSteppedFrames(5, 20);
    }
    // The demo started with a force-feedback pad plugged in, the player on the pad (the Controller
    // option's choice) and the pad's stick forward bound to walking forward.
    void StartDemoWithAPad() {
        plat::input::ScriptReset();
        plat::input::ScriptAddJoystick("Pad", true);
        StartDemo();
        if (HasFatalFailure()) return;
        ASSERT_GE(g_Input.joystickCount, 1) << "the pad is seen when the game starts";
        g_localPlayers[0].controllerFlags = CONTROLLER_PAD;
        g_pControlMapper->SetBinding(0, 2, CONTROL_FORWARD, MakeBinding(BINDING_JOY_AXIS, JOYIN_Y_NEGATIVE - 16));
    }
    static void Frames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    // The log closed first, so that every line so far is in the file.
    std::string Log() {
        EventLogReset();
        return LoggedLines();
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // The first other soldier of the same side, the one a takeover hands over.
    static CHLOGrunt* NextOfTheSide(CHLOGrunt* dead) {
        CHLOGrunt* next = nullptr;
        g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [&](CHLO* h) {
            if (h != dead && h->Player == dead->Player && next == nullptr) next = AsGrunt(h);
            return 0;
        });
        return next;
    }
    // The soldier's dying (its issue's) stamps the time of death; the life runs out.
    void KillThePlayersSoldier() {
        soldier_->DeathTime = GameMilliseconds();
        soldier_->Life = 0.0f;
        Frames(3);
        ASSERT_LE(soldier_->Life, 0.0f);
    }

    CHLOGrunt* soldier_ = nullptr;
};

// The demo level with its answer to event 48 taken away: a level that never answers the takeover
// question. Every other event still reaches the level.
struct SilentOnTakeover {
    static LevelFuncs*& Module() {
        static LevelFuncs* module = nullptr;
        return module;
    }
    static int OnEvent(int code, int* block) {
        if (code == 48) return 0;
        return Module()->LevelOnEvent(code, block);
    }
    SilentOnTakeover() {
        Module() = g_pLevelTable;
        table_ = *g_pLevelTable;
        table_.LevelOnEvent = &OnEvent;
        g_pLevelTable = &table_;
    }
    ~SilentOnTakeover() {
        if (g_pLevelTable == &table_) g_pLevelTable = Module();
    }
    LevelFuncs table_{};
};

TEST_F(PlayerControlDemoTest, StanceTapsAndHoldsWalkToggleAndStealthFollowTheKeys) {
    StartDemo();
    CHLOGrunt* const s = soldier_;
    s->MoveMode = MOVE_RUN;
    s->PreviousMoveMode = MOVE_WALK;
    // Moving forward keeps a standing soldier running; still, he would walk.
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    // A 300 ms tap kneels on release; a second tap rises to run.
    HoldControlKey(CONTROL_STANCE, kKeyC, true);
    Frames(15);
    EXPECT_EQ(s->MoveMode, MOVE_RUN) << "nothing while held";
    HoldControlKey(CONTROL_STANCE, kKeyC, false);
    Frames(2);
    EXPECT_EQ(s->MoveMode, MOVE_KNEEL);
    EXPECT_EQ(s->PreviousMoveMode, MOVE_RUN) << "the toggle keeps the mode it left";
    HoldControlKey(CONTROL_STANCE, kKeyC, true);
    Frames(5);
    HoldControlKey(CONTROL_STANCE, kKeyC, false);
    Frames(2);
    EXPECT_EQ(s->MoveMode, MOVE_RUN);
    // An 800 ms hold lies him down; its release does nothing more.
    HoldControlKey(CONTROL_STANCE, kKeyC, true);
    Frames(40);
    EXPECT_EQ(s->MoveMode, MOVE_CRAWL);
    HoldControlKey(CONTROL_STANCE, kKeyC, false);
    Frames(3);
    EXPECT_EQ(s->MoveMode, MOVE_CRAWL) << "the release after a hold does nothing";
    // A tap while lying kneels.
    HoldControlKey(CONTROL_STANCE, kKeyC, true);
    Frames(2);
    HoldControlKey(CONTROL_STANCE, kKeyC, false);
    Frames(2);
    EXPECT_EQ(s->MoveMode, MOVE_KNEEL);
    HoldControlKey(CONTROL_STANCE, kKeyC, true);
    Frames(2);
    HoldControlKey(CONTROL_STANCE, kKeyC, false);
    Frames(2);
    ASSERT_EQ(s->MoveMode, MOVE_RUN);

    // A keyboard player moving forward runs; one WALK press walks him until the next.
    Frames(3);
    EXPECT_EQ(s->MoveMode, MOVE_RUN);
    HoldControlKey(CONTROL_WALK, kKeyShift, true);
    Frames(1);
    HoldControlKey(CONTROL_WALK, kKeyShift, false);
    Frames(10);
    EXPECT_EQ(s->MoveMode, MOVE_WALK);
    HoldControlKey(CONTROL_WALK, kKeyShift, true);
    Frames(1);
    HoldControlKey(CONTROL_WALK, kKeyShift, false);
    Frames(2);
    EXPECT_EQ(s->MoveMode, MOVE_RUN);

    // Stealth lasts 250 ms after its key comes up, and walks him meanwhile.
    HoldControlKey(CONTROL_STEALTH_BUTTON, kKeyQ, true);
    Frames(3);
    EXPECT_EQ(s->Sneaking, 1);
    HoldControlKey(CONTROL_STEALTH_BUTTON, kKeyQ, false);
    Frames(10);  // 200 ms
    EXPECT_EQ(s->Sneaking, 1);
    EXPECT_EQ(s->MoveMode, MOVE_WALK);
    Frames(5);
    EXPECT_EQ(s->Sneaking, 0);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);

    // TARGET_LEFT takes the next target to the right, as the controls have always been wired.
    HoldControlKey(CONTROL_TARGET_LEFT, kKeyZ, true);
    Frames(1);
    HoldControlKey(CONTROL_TARGET_LEFT, kKeyZ, false);
    Frames(1);
    const std::string lines = Log();
    EXPECT_NE(lines.find("player target next right"), std::string::npos);
    // The status report: 37 with the disguise word, 65 asked, every frame.
    const std::string report = "event 37 " + std::to_string(s->ID) + " -1 0 ";
    EXPECT_GT(Count(lines, report), 50u) << lines.substr(0, 2000);
    EXPECT_GT(Count(lines, "event 65 " + std::to_string(s->ID)), 50u);
    EXPECT_EQ(g_localPlayers[0].disguiseStatus, 1) << "the demo leaves 65's answer at 0";

    // With the environment's cut-scene bit set the status is not reported.
    g_pEnvironment->SetFlags(g_pEnvironment->GetFlags() | 1u);
    EventLogReset();
    Frames(5);
    const std::string during = Log();
    g_pEnvironment->SetFlags(g_pEnvironment->GetFlags() & ~1u);
    EXPECT_EQ(during.find("event 37 " + std::to_string(s->ID)), std::string::npos);
    EXPECT_EQ(during.find("event 65 "), std::string::npos);
}

TEST_F(PlayerControlDemoTest, TheMousePlayerKeepsTheCursorInTheWindowsCentre) {
    StartDemo();
    static int hud = 1;
    SetGameScreenQuery([] { return hud; });
    g_Input.setX = g_Input.setY = -1;
    Frames(2);
    plat::Rect rect;
    ASSERT_TRUE(plat::GetWindowRect(g_hMainWindow, rect));
    plat::Point centre{rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
    plat::ScreenToClient(g_hMainWindow, centre);
    EXPECT_EQ(g_Input.setX, centre.x);
    EXPECT_EQ(g_Input.setY, centre.y);
    // A menu screen on top leaves the cursor alone.
    hud = 0;
    g_Input.setX = g_Input.setY = -1;
    Frames(2);
    EXPECT_EQ(g_Input.setX, -1);
    hud = 1;
    SetGameScreenQuery(GUIGameScreenOnTop);
}

TEST_F(PlayerControlDemoTest, TheWarningBeepsByLevelAndADeathHandsOverAfterFiveSeconds) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    p.SetSpottedWarning(2);
    Frames(100);  // two seconds
    p.SetSpottedWarning(1);
    Frames(150);  // three seconds
    p.SetSpottedWarning(0);
    Frames(100);
    std::string lines = Log();
    // Level 2: at once and every second (3 in 2 s); level 1 keeps the next beep, then one in 3 s.
    EXPECT_GE(Count(lines, "player sound 932"), 3u);
    EXPECT_LE(Count(lines, "player sound 932"), 5u);

    // Death: the orbit, then 5000 ms of real time, event 48 (the demo answers 1) and the side's
    // next soldier with time scale 1 and idle state 2.
    CHLOGrunt* const dead = soldier_;
    CHLOGrunt* const next = NextOfTheSide(dead);
    ASSERT_NE(next, nullptr) << "the demo has a second soldier of the player's side";
    ASSERT_EQ(p.idleState, 0);
    EventLogReset();
    KillThePlayersSoldier();
    EXPECT_EQ(p.camera->deathOrbit, 1);
    g_pGameClock->SetTimeScale(0.5f);
    Frames(240);  // 4.8 s
    EXPECT_EQ(p.controlledUnit, dead) << "not before five seconds";
    EXPECT_EQ(g_pMission->state, 0) << "the death alone fails nothing while a soldier may take over";
    Frames(20);
    EXPECT_EQ(p.controlledUnit, next);
    EXPECT_EQ(g_pMission->state, 0) << "the next soldier plays on, no outcome screen behind him";
    EXPECT_EQ(p.camera->deathOrbit, 0);
    EXPECT_EQ(p.deathTimer, 0u);
    EXPECT_FLOAT_EQ(g_pGameClock->GetTimeScale(), 1.0f);
    EXPECT_EQ(p.idleState, 2) << "the new soldier starts idle";
    lines = Log();
    EXPECT_NE(lines.find("event 48 1 -> 1"), std::string::npos) << lines.substr(0, 2000);
    EXPECT_NE(lines.find("player takeover from unit " + std::to_string(dead->ID)), std::string::npos);
}

// A level that leaves event 48 unanswered refuses the takeover: the dead soldier stays the
// player's and the camera keeps circling him, long after the five seconds; once the wait has run
// out without a takeover the player is out of play and the mission fails.
TEST_F(PlayerControlDemoTest, AnUnansweredTakeoverKeepsTheDeadSoldierInTheOrbit) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CHLOGrunt* const dead = soldier_;
    ASSERT_NE(NextOfTheSide(dead), nullptr) << "a soldier could take over";
    SilentOnTakeover silent;
    EventLogReset();
    KillThePlayersSoldier();
    EXPECT_EQ(p.camera->deathOrbit, 1);
    Frames(240);  // 4.8 s
    EXPECT_EQ(g_pMission->state, 0) << "not while the wait runs";
    Frames(160);  // 8 s
    EXPECT_EQ(g_pMission->state, 1) << "out of play: the mission has failed";
    EXPECT_EQ(p.controlledUnit, dead);
    EXPECT_EQ(p.camera->deathOrbit, 1) << "the orbit keeps running";
    EXPECT_EQ(p.camera->target, dead);
    EXPECT_EQ(p.idleState, 0);
    const std::string lines = Log();
    EXPECT_NE(lines.find("player unit " + std::to_string(dead->ID) + " died"), std::string::npos);
    EXPECT_NE(lines.find("event 48 0 -> 0"), std::string::npos) << "the level was asked";
    EXPECT_EQ(lines.find("player takeover"), std::string::npos);
}

// Killed by damage alone on his feet (a script's kill): the player's control ends (the head view
// he was in is over, the camera passes through mode 1), the camera follows his body, his AI lets
// go of what it saw, and the body falls instead of standing.
TEST_F(PlayerControlDemoTest, KilledOnHisFeetThePlayerLosesHisViewsAndTargetsAndFalls) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CHLOGrunt* const dead = soldier_;
    CHLOGrunt* const comrade = NextOfTheSide(dead);
    ASSERT_NE(comrade, nullptr);
    p.camera->SetMode(PLAYER_CAMERA_HEAD);
    dead->ClearThreats();
    dead->AddSeenTarget(comrade, 1);
    dead->SetPrimaryTarget(comrade);
    ASSERT_EQ(dead->PrimaryTarget, comrade);
    EventLogReset();
    dead->TakeDamage(dead->Life + 1.0f, nullptr, 1);
    EXPECT_EQ(p.camera->mode, PLAYER_CAMERA_FOLLOW);
    EXPECT_EQ(p.camera->target, dead);
    EXPECT_EQ(dead->PrimaryTarget, nullptr);
    for (const SeenTargetRecord& r : dead->SeenTargets) EXPECT_EQ(r.target, nullptr);
    Frames(3);
    EXPECT_EQ(p.camera->deathOrbit, 1) << "the death timer circles the body";
    EXPECT_NE(dead->HeldProp, nullptr) << "the player's body always gets a rag doll";
    EXPECT_EQ(dead->MovementState, kStateDead);
    const std::string lines = Log();
    const size_t none = lines.find("camera viewport 0 mode 1");
    ASSERT_NE(none, std::string::npos) << lines.substr(0, 2000);
    EXPECT_LT(none, lines.find("camera viewport 0 mode 2", none));
    EXPECT_NE(lines.find("grunt " + std::to_string(dead->ID) + " falls dead from state"), std::string::npos);
}

// A pad player's speed follows the stick: below 0.7 of its throw he walks, past it he runs.
TEST_F(PlayerControlDemoTest, APadPlayerWalksBelowSevenTenthsOfTheStickAndRunsPastIt) {
    StartDemoWithAPad();
    if (HasFatalFailure()) return;
    soldier_->MoveMode = MOVE_RUN;
    const struct {
        int32_t raw;  // the stick pushed forward (negative y)
        int32_t mode;
    } cases[] = {
        {-12000, MOVE_WALK}, {-32768, MOVE_RUN}, {-20000, MOVE_WALK}, {-30000, MOVE_RUN},
    };
    for (const auto& c : cases) {
        plat::input::ScriptJoystickAxis(0, plat::JoyAxis::Y, c.raw);
        Frames(5);
        const float stick = g_Input.joystickInputs[0][JOYIN_Y_NEGATIVE].value;
        EXPECT_EQ(soldier_->MoveMode, c.mode) << c.raw << " reads " << stick;
        EXPECT_EQ(stick < 0.7f, c.mode == MOVE_WALK) << c.raw << " reads " << stick;
    }
    plat::input::ScriptJoystickAxis(0, plat::JoyAxis::Y, 0);
    Frames(2);
    plat::input::ScriptReset();
}

// A hard landing shakes the player's pad: run off the ledge's top by the stick, the soldier lands
// on the terrace 300 below and the pad is sent the landing's rumble (the second motor at a quarter,
// 200 ms), which reaches the pad at the next frame's input update.
TEST_F(PlayerControlDemoTest, APadPlayersHardLandingRumblesThePad) {
    StartDemoWithAPad();
    if (HasFatalFailure()) return;
    ASSERT_EQ(g_localPlayers[0].deviceIndex, 0);
    ASSERT_NE(g_Input.forces[0].effect, nullptr) << "the pad takes forces";
    // On the ledge's top, facing east over its edge.
    const FVEC3 top{-790.0f, 305.0f, 0.0f};
    soldier_->SetPosition(&top, 1);
    const FVEC3 east{0.0f, 90.0f, 0.0f};
    soldier_->SetRotation(&east);
    soldier_->LastLanding = 0.0f;
    Frames(2);
    // Whatever ran before is forgotten, so that only the landing's rumble can fill the record.
    g_Input.forces[0].startTime = 0;
    g_Input.forces[0].priority = 0;
    g_Input.forces[0].magnitude1 = g_Input.forces[0].magnitude2 = 0;
    plat::input::ScriptJoystickAxis(0, plat::JoyAxis::Y, -32768);
    for (int i = 0; i < 300 && soldier_->LastLanding == 0.0f; ++i) {
        EXPECT_EQ(g_Input.forces[0].magnitude2, 0) << "no rumble before the landing, frame " << i;
        Frames(1);
    }
    ASSERT_NEAR(soldier_->LastLanding, 300.0f, 1.0f) << "landed on the terrace";
    const ForceRecord& force = g_Input.forces[0];
    EXPECT_NE(force.startTime, 0u);
    EXPECT_EQ(force.magnitude1, 0);
    EXPECT_EQ(force.magnitude2, 8192) << "a quarter of the second motor, at full strength";
    EXPECT_EQ(force.duration, 200u);
    EXPECT_EQ(force.priority, 2);
    const uint32_t started = force.startTime;
    Frames(1);
    // The pad's force is a quarter of 5000; unless the machine took the whole 200 ms over the frame.
    if (force.startTime == started) {
        EXPECT_EQ(plat::input::ScriptJoystickForce(0), 1250);
    }
    plat::input::ScriptJoystickAxis(0, plat::JoyAxis::Y, 0);
    Frames(2);
    plat::input::ScriptReset();
}

TEST_F(PlayerControlDemoTest, ALockIsPickedWhileActionIsHeldAndCancelledByAnEarlyRelease) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CHLODoor* const door = CHLODoor::Find(1);  // the office door
    ASSERT_NE(door, nullptr);
    door->DoorFlags |= CHLODoor::kLocked | CHLODoor::kClosed;
    // The soldier stands at the door's approach point with a lock pick in hand.
    CHLOInventory* const pick = soldier_->CreateItem("LockPick", STAT_LOCKPICK, 1);
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(soldier_->AddItem(pick, soldier_, 0), nullptr);
    soldier_->SelectItem(pick, 0);
    FVEC3 approach;
    door->GetApproachPoint(&approach, 1, 1);
    soldier_->SetPosition(&approach, 1);
    Frames(2);
    ASSERT_EQ(soldier_->NearestDoor, door) << "the soldier's own reach finds the door";
    EXPECT_EQ(p.contextActionKind, ACTION_UNLOCK);
    EXPECT_EQ(PlayerContextAction(0), ACTION_UNLOCK) << "the HUD reads the real kind";

    // Released early: event 64 and the stand-up rule; the door stays locked.
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(10);
    EXPECT_EQ(p.timedAction.running, 1);
    EXPECT_EQ(PlayerShowsTimedActionProgress(0), 1);
    EXPECT_EQ(PlayerBusyWord(0), 1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(3);
    EXPECT_EQ(p.timedAction.running, 0);
    EXPECT_NE(door->DoorFlags & CHLODoor::kLocked, 0u);
    std::string lines = Log();
    EXPECT_NE(lines.find("event 64 " + std::to_string(soldier_->ID)), std::string::npos) << lines.substr(0, 3000);

    // Held for 3000 ms: the pick finishes, 798 plays, the door unlocks (event 23 state 5) and the
    // latch stops further offers.
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    for (int i = 0; i < 600 && p.timedAction.running + (p.actionDone == 0 ? 1 : 0) > 0; ++i) {
        Frames(1);
        if (i > 5 && p.timedAction.running == 1) {
            EXPECT_GT(PlayerTimedActionProgress(0).duration, 0.0f);
        }
    }
    EXPECT_EQ(door->DoorFlags & CHLODoor::kLocked, 0u) << "unlocked";
    EXPECT_EQ(p.actionDone, 1);
    Frames(2);
    EXPECT_EQ(p.contextActionKind, ACTION_NONE) << "the latch blocks offers while ACTION is held";
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(3);
    EXPECT_EQ(p.contextActionKind, ACTION_DOOR) << "then the unlocked door is offered";
    lines = Log();
    EXPECT_NE(lines.find("player sound 798"), std::string::npos);
    EXPECT_NE(lines.find("event 23 " + std::to_string(door->ID) + " 5"), std::string::npos) << lines.substr(lines.size() > 6000 ? lines.size() - 6000 : 0);
    EXPECT_NE(lines.find("player timed action finished: lock picked"), std::string::npos);
}

TEST_F(PlayerControlDemoTest, APocketIsPickedWithEvents72And73) {
    // The guards stand where they are put: their behaviours never want them.
    SetBehaviourFactory(&CreateInertBehaviour);
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CHLOGrunt* victim = nullptr;
    g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [&](CHLO* h) {
        if (h->Player != soldier_->Player && victim == nullptr && AsGrunt(h) != nullptr && AsGrunt(h)->CurrentItem != nullptr)
            victim = AsGrunt(h);
        return 0;
    });
    ASSERT_NE(victim, nullptr);
    CHLOInventory* const loot = victim->CurrentItem;
    victim->PocketItem = loot;
    victim->SetAction(1, HOLD_POSITION);
    victim->AIMovementSwitch = 0;
    // The skilled thief, fist in hand, stands right behind the victim, who looks away.
    const FVEC3 victimAt{-300.0f, 2.0f, -400.0f};
    const FVEC3 thiefAt{-300.0f, 2.0f, -460.0f};
    const FVEC3 ahead{0.0f, 0.0f, 0.0f};
    victim->SetPosition(&victimAt, 1);
    victim->SetRotation(&ahead);
    soldier_->SetPosition(&thiefAt, 1);
    soldier_->SetRotation(&ahead);
    soldier_->Skills |= 0x2u;
    soldier_->SelectItem(nullptr, 0);
    for (int i = 0; i < 60 && p.contextActionKind != ACTION_PICK_POCKET; ++i) Frames(1);  // the fist gets ready
    EXPECT_EQ(p.contextActionKind, ACTION_PICK_POCKET);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    for (int i = 0; i < 600 && p.actionDone == 0; ++i) Frames(1);
    EXPECT_EQ(p.actionDone, 1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(2);
    const std::string lines = Log();
    const std::string id = std::to_string(victim->ID);
    EXPECT_NE(lines.find("event 72 " + id), std::string::npos) << lines.substr(0, 3000);
    EXPECT_NE(lines.find("event 73 " + id + " " + std::to_string(loot->ID)), std::string::npos) << "the item taken";
    EXPECT_GE(soldier_->SlotOf(loot), 0);
    EXPECT_LT(victim->SlotOf(loot), 0);
}

// The crate behind the player's start (a climb box of the world) is offered to a soldier who
// stands at it and faces it; ACTION takes him up over the climb's second and leaves him standing
// on its top. While he climbs his movement step keeps off his place (it would hold him where the
// crate stops him).
TEST_F(PlayerControlDemoTest, TheYardsClimbCrateIsOfferedAndActionTakesTheSoldierOntoItsTop) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CEnvInstance* const crate = g_pEnvironment->FindInstance("ClimbCrate");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->flags & 0x40000000u, 0u) << "the demo world marks it as a climb box";
    FVEC3 low, high;
    crate->GetWorldBox(low, high);
    const FVEC3 top{(low.x + high.x) * 0.5f, high.y, (low.z + high.z) * 0.5f};
    // 75 from its centre towards the player's start, on the ground there.
    FVEC3 start;
    soldier_->GetPosition(&start);
    const float dx = start.x - top.x, dz = start.z - top.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    start = FVEC3{top.x + dx / length * 75.0f, start.y, top.z + dz / length * 75.0f};
    soldier_->SetPosition(&start, 1);
    const float towards = std::atan2(-dx, -dz) * 57.29578f;
    // Facing away nothing is offered; turned towards it, the climb.
    const FVEC3 away{0.0f, towards + 180.0f, 0.0f};
    soldier_->SetRotation(&away);
    Frames(2);
    EXPECT_NE(p.contextActionKind, ACTION_CLIMB);
    const FVEC3 facing{0.0f, towards < 0.0f ? towards + 360.0f : towards, 0.0f};
    soldier_->SetRotation(&facing);
    Frames(2);
    soldier_->GetPosition(&start);
    ASSERT_EQ(p.contextActionKind, ACTION_CLIMB);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    ASSERT_NE(p.climbState, 0);
    EXPECT_EQ(soldier_->MovementState, 135) << "the climb's rule";
    EXPECT_NE(soldier_->GruntFlags2 & GRUNTF2_KEEPPOSITION, 0u);
    Frames(25);  // about half the climb's second of game time
    FVEC3 at;
    soldier_->GetPosition(&at);
    EXPECT_GT(at.y, start.y + (top.y - start.y) * 0.25f);
    EXPECT_LT(at.y, start.y + (top.y - start.y) * 0.75f);
    for (int i = 0; i < 300 && p.climbState != 0; ++i) Frames(1);
    EXPECT_EQ(p.climbState, 0);
    EXPECT_EQ(soldier_->GruntFlags2 & GRUNTF2_KEEPPOSITION, 0u);
    soldier_->GetPosition(&at);
    EXPECT_NEAR(at.x, top.x, 1.0f);
    EXPECT_NEAR(at.y, top.y, 1.0f);
    EXPECT_NEAR(at.z, top.z, 1.0f);
    // He stands on the crate: a few still frames leave him there.
    Frames(10);
    soldier_->GetPosition(&at);
    EXPECT_NEAR(at.y, top.y, 2.0f);
}

TEST_F(PlayerControlDemoTest, ActionTakesHoldOfAPushableThatWalksAlongItsTrackToTheEndAndBack) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    static CHLOFeature* feature = nullptr;
    feature = nullptr;
    // Any feature but the ledge's ladder, which stands against the ledge.
    g_pHLOManager->ForEachOfType(HLOT_FEATURE, [](CHLO* h) {
        bool ladder = false;
        for (int i = 0; i < g_pLadderList->GetCount(); ++i) ladder = ladder || g_pLadderList->Get(i).owner == h;
        if (feature == nullptr && h->Instance != nullptr && !ladder) feature = static_cast<CHLOFeature*>(h);
        return 0;
    });
    ASSERT_NE(feature, nullptr);
    // The level's call: a track 60 long running west from where the feature stands.
    FVEC3 start;
    feature->GetPosition(&start);
    const float a[3] = {start.x, start.y, start.z};
    const float b[3] = {start.x - 60.0f, start.y, start.z};
    GetGameFuncs()->FeatureSetPushTrack(feature->ID, a, b, 30.0f, 150.0f, nullptr, 0, 1, 1);
    // The soldier just east of it, facing away: nothing to take hold of.
    FVEC3 place{start.x + 70.0f, start.y, start.z};
    soldier_->SetPosition(&place, 1);
    FVEC3 east{0.0f, 90.0f, 0.0f};
    soldier_->SetRotation(&east);
    Frames(3);
    EXPECT_NE(p.contextActionKind, ACTION_CARRY) << "the pushable behind the soldier";
    FVEC3 west{0.0f, 270.0f, 0.0f};
    soldier_->SetRotation(&west);
    Frames(3);
    ASSERT_EQ(p.contextActionKind, ACTION_CARRY) << "the pushable before the soldier is offered";
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(1);
    ASSERT_EQ(soldier_->CarriedObject, feature);
    EXPECT_EQ(p.contextActionKind, ACTION_PUT_DOWN);

    // Forward: the feature slides west along its track and the soldier walks behind it.
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(25);
    FVEC3 at, me;
    feature->GetPosition(&at);
    soldier_->GetPosition(&me);
    EXPECT_LT(at.x, start.x - 5.0f) << "pushed";
    EXPECT_GT(at.x, start.x - 60.0f) << "not yet at the end";
    EXPECT_FLOAT_EQ(at.z, start.z);
    EXPECT_NEAR(place.x - me.x, start.x - at.x, 5.0f) << "the soldier keeps his distance";
    // Held on: the feature stops at the end of its track, and the soldier stops with it.
    Frames(150);
    feature->GetPosition(&at);
    soldier_->GetPosition(&me);
    EXPECT_FLOAT_EQ(at.x, start.x - 60.0f);
    EXPECT_FLOAT_EQ(at.z, start.z);
    EXPECT_NEAR(me.x - at.x, place.x - start.x, 1.0f) << "the soldier did not walk into the feature";
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
    // Backward pulls it back towards the start; the soldier goes first and keeps his distance.
    HoldControlKey(CONTROL_BACKWARD, kKeyS, true);
    Frames(20);
    HoldControlKey(CONTROL_BACKWARD, kKeyS, false);
    Frames(2);
    FVEC3 pulled;
    feature->GetPosition(&pulled);
    soldier_->GetPosition(&me);
    EXPECT_GT(pulled.x, at.x + 5.0f) << "pulled";
    EXPECT_FLOAT_EQ(pulled.z, start.z);
    EXPECT_NEAR(me.x - pulled.x, place.x - start.x, 1.0f);
    at = pulled;

    // ACTION lets go: event 71 once, and the soldier walks off alone.
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(1);
    EXPECT_EQ(soldier_->CarriedObject, nullptr);
    const std::string lines = Log();
    const std::string id = std::to_string(feature->ID);
    EXPECT_EQ(Count(lines, "event 70 " + id + " "), 1u) << lines.substr(0, 2000);
    EXPECT_EQ(Count(lines, "event 71 " + id + " "), 1u);
    FVEC3 east2{0.0f, 90.0f, 0.0f};
    soldier_->SetRotation(&east2);
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(20);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
    FVEC3 left;
    feature->GetPosition(&left);
    soldier_->GetPosition(&me);
    EXPECT_FLOAT_EQ(left.x, at.x) << "the feature stays where it was let go";
    EXPECT_GT(me.x - at.x, 120.0f) << "the soldier walks away";
}

TEST_F(PlayerControlDemoTest, ACrawlingSoldierAtTheLeftPeekRollsAside) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    soldier_->MoveMode = MOVE_CRAWL;
    soldier_->SetMovementState(79);
    Frames(3);
    HoldControlKey(CONTROL_PEEK_LEFT, kKeyIns, true);
    Frames(3);
    EXPECT_EQ(p.camera->peekState, PEEK_LEFT);
    for (int i = 0; i < 10 && soldier_->MovementState != 341; ++i) Frames(1);
    EXPECT_EQ(soldier_->MovementState, 341) << "rule 328 rolls him aside";
    HoldControlKey(CONTROL_PEEK_LEFT, kKeyIns, false);
    Frames(2);
}

}  // namespace playercontroldemotest

namespace playercontroldemotest {

// The yard's rifle lies east of the player's start: standing over it, the soldier is offered the
// pick-up, and ACTION puts it into his slots (event 26) with the kneeling or standing rule first.
TEST_F(PlayerControlDemoTest, TheYardsRifleIsOfferedAndPickedUpUnderAction) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    CHLOInventory* const rifle = AsInventory(g_pHLOManager->GetHLO(25));
    ASSERT_NE(rifle, nullptr);
    ASSERT_LT(soldier_->SlotOf(rifle), 0);
    FVEC3 at;
    rifle->GetPosition(&at);
    at.x -= 40.0f;
    soldier_->SetPosition(&at, 1);
    Frames(3);
    ASSERT_EQ(p.contextActionKind, ACTION_PICK_UP) << "the rifle within reach is offered";
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(2);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(2);
    EXPECT_GE(soldier_->SlotOf(rifle), 0) << "the rifle is carried";
    EXPECT_NE(Log().find("player picked up 25"), std::string::npos);
}

// Room A's lever: offered only to a soldier in its box who faces the wall it stands on; ACTION
// steps him to the middle of the box facing it and presses it; the press's end pulls the lever
// (event 63), the lever's end tells the level (event 15) and opens the corridor's door. A second
// press on the lever that is already over pulls nothing.
TEST_F(PlayerControlDemoTest, TheLeverInRoomAIsOfferedAndPulledByTheSoldierInItsBox) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    ASSERT_NE(g_pSwitchManager, nullptr);
    _SWITCH* const lever = g_pSwitchManager->GetSwitch(0);
    ASSERT_NE(lever, nullptr);
    CHLODoor* const door = CHLODoor::AsDoor(lever->linkedA);
    ASSERT_NE(door, nullptr);
    // In the box's north-west corner, on the floor.
    const FVEC3 corner{205.0f, 0.0f, -2700.0f};
    soldier_->SetPosition(&corner, 1);
    struct Facing {
        float yaw;
        bool offered;
    };
    for (const Facing& f : {Facing{0.0f, false}, Facing{80.0f, false}, Facing{200.0f, true}, Facing{150.0f, true}}) {
        const FVEC3 turn{0.0f, f.yaw, 0.0f};
        soldier_->SetRotation(&turn);
        Frames(2);
        EXPECT_EQ(p.contextActionKind == ACTION_SWITCH, f.offered) << "facing " << f.yaw;
    }
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    EXPECT_EQ(soldier_->MovementState, 4) << "the press";
    for (int i = 0; i < 400 && (lever->flags & SWITCHF_OFF) != 0; ++i) Frames(1);
    EXPECT_EQ(lever->flags & SWITCHF_OFF, 0u) << "the press's end pulled the lever";
    EXPECT_EQ(lever->operatorUnit, soldier_);
    FVEC3 at, rotation;
    soldier_->GetPosition(&at);
    soldier_->GetRotation(&rotation);
    EXPECT_NEAR(at.x, 250.0f, 1.0f) << "the middle of the lever's box";
    EXPECT_NEAR(at.z, -2740.0f, 1.0f);
    EXPECT_NEAR(rotation.y, 180.0f, 1.0f) << "facing the lever";
    EXPECT_NE(soldier_->MovementState, 4) << "the press is over";
    Frames(60);  // the lever's 0.6 s of travel and the door's opening
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kClosed | CHLODoor::kLocked), 0u) << "the corridor's door is open";
    // Pressed again, the soldier presses a lever that is over: nothing more happens.
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(150);
    const std::string log = Log();
    const std::string pulled = "event 15 " + std::to_string(lever->nameHash) + " 1065353216";
    EXPECT_EQ(Count(log, pulled), 1u) << "the level hears of the lever once";
    EXPECT_NE(log.find("event 63 " + std::to_string(soldier_->ID) + " 0"), std::string::npos);
    EXPECT_EQ(Count(log, "operated a switch"), 1u);
}

TEST_F(PlayerControlDemoTest, ActionBoardsTheCarThroughItsDoorAndASecondPressLeavesIt) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    auto* car = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardCar")));
    ASSERT_NE(car, nullptr);
    car->Activate(1);
    // The car's own driver is a plain object until the soldiers drive: its seat is free.
    if (car->GetCrew(0) != nullptr) car->ClearSeat(0);
    FVEC3 at;
    car->GetPosition(&at);
    at.x -= 200.0f;
    at.y = 0.0f;
    soldier_->SetPosition(&at, 1);
    // The soldier's vehicle finder looks ahead of it: with its back to the car nothing is offered.
    const FVEC3 west{0.0f, 270.0f, 0.0f};
    soldier_->SetRotation(&west);
    Frames(3);
    EXPECT_NE(p.contextActionKind, ACTION_BOARD) << "the car behind the soldier";
    const FVEC3 east{0.0f, 90.0f, 0.0f};
    soldier_->SetRotation(&east);
    Frames(3);
    ASSERT_EQ(p.contextActionKind, ACTION_BOARD) << "the car in reach is offered";
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(2);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    EXPECT_EQ(soldier_->BoardingVehicle, car) << "climbing in through the door";
    EXPECT_EQ(p.contextActionKind, ACTION_NONE) << "nothing offered while boarding";
    for (int i = 0; i < 300 && soldier_->Vehicle == nullptr; ++i) Frames(1);
    ASSERT_EQ(soldier_->Vehicle, car) << "seated when the animation ends";
    int32_t seat = -1;
    EXPECT_EQ(car->GetCrewRole(soldier_, &seat), kCrewRoleDriver);
    EXPECT_EQ(seat, 0);
    const std::string log = Log();
    EXPECT_NE(log.find("player boarding " + std::to_string(car->ID) + " seat 0"), std::string::npos);
    EXPECT_NE(log.find("event 81 " + std::to_string(car->ID)), std::string::npos) << "the level hears the boarding";
    // Seated, the held item is off his hand.
    CHLOInventory* const item = soldier_->CurrentItem;
    auto* const anim = soldier_->GetAnimInstance();
    const int hand = item != nullptr && item->GetInventoryStat() != nullptr && anim != nullptr
                         ? anim->FindConnector(item->GetInventoryStat()->holdNodeHash)
                         : -1;
    ASSERT_GE(hand, 0) << "the demo player holds an item on a connector";
    EXPECT_EQ(anim->GetConnectorAttachment(hand), nullptr) << "put away in the car";
    // At rest in the car, ACTION offers and performs the leaving: the boarding played backwards in
    // the car's leaving state, then out on his feet, running, the item in hand, holding his place
    // whatever he walked before.
    soldier_->MoveMode = MOVE_WALK;
    soldier_->Action = FOLLOW_ROUTE;
    Frames(3);
    ASSERT_EQ(p.contextActionKind, ACTION_LEAVE_VEHICLE);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(2);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    EXPECT_EQ(soldier_->MovementState, 108) << "the car's leaving state";
    EXPECT_EQ(soldier_->Vehicle, car) << "still seated while the animation plays";
    for (int i = 0; i < 300 && soldier_->Vehicle != nullptr; ++i) Frames(1);
    EXPECT_EQ(soldier_->Vehicle, nullptr) << "out of the car";
    EXPECT_EQ(car->GetCrew(0), nullptr);
    EXPECT_EQ(soldier_->MovementState, 3) << "standing";
    EXPECT_EQ(soldier_->MoveMode, MOVE_RUN);
    EXPECT_EQ(soldier_->PreviousMoveMode, MOVE_WALK) << "the mode he had is kept";
    EXPECT_EQ(soldier_->Action, HOLD_POSITION);
    EXPECT_EQ(soldier_->CurrentItem, item);
    EXPECT_NE(anim->GetConnectorAttachment(hand), nullptr) << "the item in hand again";
    const std::string out = Log();
    const std::string id = std::to_string(soldier_->ID) + " ";
    EXPECT_NE(out.find("grunt " + id + "leaving vehicle " + std::to_string(car->ID) + " state 108"), std::string::npos);
    EXPECT_NE(out.find("grunt " + id + "out of vehicle " + std::to_string(car->ID) + " state 3 mode 3"),
              std::string::npos);
}

// A motorbike is mounted at once, astride in the rider's idle state, where the movement rules
// allow it from the upright states, and left again from the rider's states.
TEST_F(PlayerControlDemoTest, ActionMountsTheMotorbikeAstride) {
    StartDemo();
    CLocalPlayer& p = g_localPlayers[0];
    auto* bike = dynamic_cast<CHLOVehicle*>(g_pHLOManager->FindByScriptName(CalcHashNoCase("YardBike")));
    ASSERT_NE(bike, nullptr);
    ASSERT_EQ(bike->GetPropulsion(), PROP_BIKE);
    bike->Activate(1);
    if (bike->GetCrew(0) != nullptr) bike->ClearSeat(0);
    FVEC3 at;
    bike->GetPosition(&at);
    at.x -= 150.0f;
    at.y = 0.0f;
    soldier_->SetPosition(&at, 1);
    const FVEC3 east{0.0f, 90.0f, 0.0f};
    soldier_->SetRotation(&east);
    Frames(3);
    ASSERT_EQ(p.contextActionKind, ACTION_BOARD) << "the motorbike in reach is offered";
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(2);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    ASSERT_EQ(soldier_->Vehicle, bike) << "astride at once";
    EXPECT_EQ(soldier_->MovementState, 103) << "the rider's idle state";
    int32_t seat = -1;
    EXPECT_EQ(bike->GetCrewRole(soldier_, &seat), kCrewRoleDriver);
    EXPECT_NE(Log().find("player boarding " + std::to_string(bike->ID) + " seat 0"), std::string::npos);
    // The rider's states let him off again (the leaving rule of a motorbike's rider).
    Frames(3);
    ASSERT_EQ(soldier_->LeaveVehicle(), 1);
    EXPECT_EQ(soldier_->Vehicle, nullptr) << "off the motorbike";
    Frames(2);
    EXPECT_EQ(bike->GetCrew(0), nullptr);
}

}  // namespace playercontroldemotest


namespace playercontroldemotest {

// An officer of the other side checks the yard (restriction 1, papers wanted): with the soldier as
// his target he asks for the papers. Holding them and facing the officer, the soldier is offered
// to show them (kind 21), also when the level has made the sides friendly; ACTION sends event 86,
// requests the showing rule and puts the papers-shown word to 2 with the papers, and the officer's
// check accepts them (event 54 with 1, cleared). With another item in hand, or the officer behind
// him, nothing is offered.
// The papers checks below: an officer of a side hostile to the soldier's, 200 ahead of the soldier
// in the yard (restriction 1) and facing him, checks the yard; the soldier carries papers.
class PapersCheckDemoTest : public PlayerControlDemoTest {
protected:
    void SetUpCheck(bool papersNamed) {
        StartDemo();
        g_pHLOManager->ForEachOfType(HLOT_SOLDIER, [&](CHLO* h) {
            CHLOGrunt* const g = AsGrunt(h);
            if (officer_ == nullptr && g != nullptr && g->Brain != nullptr && h->Player < kSideCount &&
                g_sideRelation[soldier_->Player][h->Player] == 1) {
                officer_ = g;
            }
            return 0;
        });
        ASSERT_NE(officer_, nullptr);
        _REGION* const yard = g_pRegionManager->FindRegionByName("YardBox");
        ASSERT_NE(yard, nullptr);
        yard->scriptWords[0] = 1;
        papers_ = soldier_->CreateItem("Papers", STAT_ID_PAPERS, 1);
        ASSERT_NE(papers_, nullptr);
        ASSERT_NE(soldier_->AddItem(papers_, soldier_, 0), nullptr);
        soldier_->SetPosition(&kAt, 1);
        soldier_->SetRotation(&kFacing);
        const FVEC3 ahead{kAt.x, kAt.y, kAt.z + 200.0f};
        officer_->SetPosition(&ahead, 1);
        const FVEC3 back{0.0f, 180.0f, 0.0f};
        officer_->SetRotation(&back);
        ASSERT_GE(officer_->Brain->AddBehaviour(BEHAVIOUR_CHECKID, 100), 0);
        check_ = static_cast<CBehaviourCheckId*>(officer_->Brain->GetBehaviour(BEHAVIOUR_CHECKID));
        ASSERT_EQ(check_->AddRegion(yard, nullptr), 1);
        if (papersNamed) {
            ASSERT_EQ(check_->AddItemKind(papers_->StatNameHash), 1);
        }
    }
    // The officer takes the soldier as his target and, within a few seconds, asks for the papers.
    void AwaitTheRequest() {
        officer_->PrimaryTarget = soldier_;
        officer_->LockedOnTarget = 1;
        for (int i = 0; i < 200 && GetPapersShown(soldier_) != kPapersAsked; ++i) Frames(1);
        ASSERT_EQ(GetPapersShown(soldier_), kPapersAsked) << "the officer asks for the papers";
        ASSERT_EQ(officer_->GetCurrentBehaviourType(), BEHAVIOUR_CHECKID);
    }
    static constexpr FVEC3 kAt{0.0f, 100.0f, 0.0f};
    static constexpr FVEC3 kFacing{0.0f, 0.0f, 0.0f};
    CHLOGrunt* officer_ = nullptr;
    CHLOInventory* papers_ = nullptr;
    CBehaviourCheckId* check_ = nullptr;
};

TEST_F(PapersCheckDemoTest, PapersInHandAreShownToTheOfficerWhoAskedForThem) {
    ASSERT_NO_FATAL_FAILURE(SetUpCheck(true));
    ASSERT_NO_FATAL_FAILURE(AwaitTheRequest());
    CLocalPlayer& p = g_localPlayers[0];
    CHLOGrunt* const officer = officer_;
    CHLOInventory* const papers = papers_;
    CBehaviourCheckId* const check = check_;
    FVEC3 facing = kFacing;

    Frames(2);
    EXPECT_NE(p.contextActionKind, ACTION_PAPERS) << "the papers are not in hand";
    soldier_->SelectItem(papers, 0);
    Frames(2);
    EXPECT_EQ(p.contextActionKind, ACTION_PAPERS) << "papers in hand, the asking officer ahead";
    FVEC3 away{0.0f, 180.0f, 0.0f};
    soldier_->SetRotation(&away);
    Frames(2);
    EXPECT_NE(p.contextActionKind, ACTION_PAPERS) << "the officer behind him";
    soldier_->SetRotation(&facing);
    Frames(2);
    ASSERT_EQ(p.contextActionKind, ACTION_PAPERS);
    // Only an officer of a side hostile to the soldier's is one he shows papers to.
    const int32_t relation = g_sideRelation[soldier_->Player][officer->Player];
    g_sideRelation[soldier_->Player][officer->Player] = 0;
    Frames(2);
    EXPECT_NE(p.contextActionKind, ACTION_PAPERS) << "an officer of a friendly side";
    g_sideRelation[soldier_->Player][officer->Player] = relation;
    Frames(2);
    ASSERT_EQ(p.contextActionKind, ACTION_PAPERS);

    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    EXPECT_EQ(GetPapersShown(soldier_), kPapersShown);
    EXPECT_EQ(GetShownItem(soldier_), papers);
    Frames(2);
    EXPECT_NE(p.contextActionKind, ACTION_PAPERS) << "shown papers are not offered again";
    for (int i = 0; i < 600 && check->GetMode() != 1; ++i) Frames(1);
    EXPECT_EQ(check->GetMode(), 1) << "the officer accepts the papers";
    const std::string lines = Log();
    const std::string ids = std::to_string(soldier_->ID) + " " + std::to_string(officer->ID);
    EXPECT_NE(lines.find("player papers shown " + std::to_string(papers->ID)), std::string::npos);
    EXPECT_NE(lines.find("event 86"), std::string::npos) << lines.substr(lines.size() > 4000 ? lines.size() - 4000 : 0);
    EXPECT_NE(lines.find("event 54 " + ids + " 1"), std::string::npos);
}

// Papers that the officer's check does not name (it holds no requested item kind) are refused
// when shown: event 54 with 0, and the soldier is never cleared.
TEST_F(PapersCheckDemoTest, PapersTheOfficerDoesNotNameAreRefused) {
    ASSERT_NO_FATAL_FAILURE(SetUpCheck(false));
    CLocalPlayer& p = g_localPlayers[0];
    soldier_->SelectItem(papers_, 0);
    ASSERT_NO_FATAL_FAILURE(AwaitTheRequest());
    for (int i = 0; i < 30 && p.contextActionKind != ACTION_PAPERS; ++i) Frames(1);
    ASSERT_EQ(p.contextActionKind, ACTION_PAPERS);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    ASSERT_EQ(GetPapersShown(soldier_), kPapersShown);
    const std::string ids = std::to_string(soldier_->ID) + " " + std::to_string(officer_->ID);
    Frames(300);  // the examination and the judgement take a few seconds
    const std::string lines = Log();
    EXPECT_NE(lines.find("event 54 " + ids + " 0"), std::string::npos) << "refused";
    EXPECT_EQ(lines.find("event 54 " + ids + " 1"), std::string::npos);
    EXPECT_EQ(check_->GetMode(), 0) << "never cleared";
}

}  // namespace playercontroldemotest
namespace playercontroldemotest {

// The player's soldier walks from the walkway through the side door into room A: his instance
// stays in the yard's zone, where it was placed, while his movement follows him into the room.
// Shot dead there, his body falls onto room A's floor and lies on it (it sank through the floor,
// without end, when the rag doll met only the yard's world).
TEST_F(PlayerControlDemoTest, ThePlayersBodyShotDeadInRoomAStaysOnItsFloor) {
    StartDemo();
    const FVEC3 walkway{200.0f, 0.0f, -2100.0f};
    soldier_->SetPosition(&walkway, 0);
    const FVEC3 south{0.0f, 180.0f, 0.0f};
    soldier_->SetRotation(&south);
    Frames(2);
    HoldControlKey(CONTROL_FORWARD, kKeyW, true);
    Frames(40);
    HoldControlKey(CONTROL_FORWARD, kKeyW, false);
    Frames(5);
    FVEC3 at;
    soldier_->GetPosition(&at);
    ASSERT_LT(at.z, -2300.0f) << "inside room A, past its side door";
    ASSERT_NE(soldier_->Probe.zone, nullptr);
    ASSERT_NE(soldier_->Probe.zone->GetRoot(), soldier_->Instance->GetRoot()) << "the instance is still the yard's";
    const FVEC3 intoTheRoom{0.0f, 0.0f, -1.0f};
    soldier_->Hit(&intoTheRoom, 1000.0f, nullptr);
    const CRagDollDynObject* const doll = soldier_->HeldProp;
    ASSERT_NE(doll, nullptr) << "the death throws the rag doll";
    float lowest = 1e9f;
    for (int i = 0; i < 300; ++i) {
        Frames(1);
        for (int b = 0; b < kRagDollBodyCount; ++b) lowest = std::min(lowest, doll->GetBodyPosition(b).y);
    }
    EXPECT_GT(lowest, 0.0f) << "no body part goes under room A's floor (y 0)";
    soldier_->GetPosition(&at);
    EXPECT_NEAR(at.y, 0.0f, 1.0f) << "the dead soldier lies on the floor";
    EXPECT_LT(at.z, -2240.0f) << "in room A";
    EXPECT_EQ(soldier_->Instance->GetRoot(), soldier_->Probe.zone->GetRoot()) << "the body is drawn from room A";
}

}  // namespace playercontroldemotest
