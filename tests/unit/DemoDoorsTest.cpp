// The office door in the running demo level (started through the game's own frame): it found its
// doorway's portals at the level start and starts shut (its portals closed, a zoned ray through
// the doorway stops, the copy on the other side is drawn from where the camera stands), the lever
// opens it through the switches' handler (and the level, told of the lever, unlocks it), open on
// its hinge it leaves the doorway free, a script row shuts it again, and a save with the
// door open, shut, moving and locked restores into a fresh level start and saves the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/brain/CorpseAndDoorBehaviours.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "SoundTestSupport.h"
#include "SoundWriters.h"
#include "dynamics/PropPool.h"
#include "media/sound/InformationBank.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "objects/DoorTables.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "platform/os/Os.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"
#include "shell/Game.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/Portal.h"
#include "world/SwitchManager.h"

namespace demodoorstest {

using demoobjects::DemoObjectsTest;

class DemoDoorsTest : public DemoObjectsTest {
protected:
    static CHLODoor* DoorB() { return CHLODoor::AsDoor(Find("DoorB")); }
    static std::vector<int32_t> DoorStates() {
        std::vector<int32_t> states;
        for (const demoobjects::LevelEvent& e : EventsOf(EvDoorChanged::code)) states.push_back(e.words[1]);
        return states;
    }
    // A zoned ray along the corridor into room B at x; the instance it stops at, null when clear.
    static const CEnvInstance* RayIntoRoomB(float x) {
        _HITINFO* hit = nullptr;
        if (g_pEnvironment->CastRay(g_pEnvironment->FindInstance("Corridor"), FVEC3{x, 150, -1700},
                                    FVEC3{x, 150, -1000}, 0, nullptr, &hit, nullptr) != 0)
            return nullptr;
        return hit != nullptr ? hit->instance : nullptr;
    }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
};

TEST_F(DemoDoorsTest, TheOfficeDoorStartsShutTheLeverOpensItAndOpenItClearsItsDoorway) {
    CHLODoor* door = DoorB();
    ASSERT_NE(door, nullptr) << "DoorB is a door";
    ASSERT_NE(door->Portals[0], nullptr) << "the level start linked the doorway's portals";
    ASSERT_NE(door->Portals[1], nullptr);
    EXPECT_EQ(door->Portals[0]->closed, 1) << "it starts shut";
    EXPECT_EQ(door->Portals[1]->closed, 1);
    // The level's first frame locks it (room B is the office the lever opens).
    RunTheLevelsFirstFrame();
    EXPECT_EQ(DoorStates(), (std::vector<int32_t>{DOOR_LOCKED}));
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kMoving | CHLODoor::kClosed | CHLODoor::kLocked),
              CHLODoor::kClosed | CHLODoor::kLocked);
    // Shut, its leaf spans the doorway: every lane through it is stopped by the door (or its copy).
    const float lanes[] = {-45.0f, 0.0f, 45.0f};
    for (const float x : lanes) {
        const CEnvInstance* stop = RayIntoRoomB(x);
        ASSERT_NE(stop, nullptr) << "lane " << x;
        EXPECT_EQ(stop->owner, door) << "lane " << x;
    }

    // The copy on the other side: from each side of the doorway's plane one copy is drawn.
    ASSERT_NE(door->OtherSideCopy, nullptr);
    EXPECT_EQ(door->OtherSideCopy->owner, door);
    int named = -1;  // the copy is "DoorB_n", n the program run's count of copies
    for (int n = 0; n < 100 && named < 0; ++n)
        if (g_pEnvironment->FindInstance(("DoorB_" + std::to_string(n)).c_str()) == door->OtherSideCopy) named = n;
    EXPECT_GE(named, 0) << "the copy is named after the door";
    const FVEC3 sides[2] = {FVEC3{0, 150, -1800}, FVEC3{0, 150, -1000}};
    int drawnCopy[2] = {};
    for (int i = 0; i < 2; ++i) {
        door->ChooseDrawnCopy(sides[i]);
        const bool copy = (door->OtherSideCopy->flags & INSTF_DISABLED) == 0;
        const bool own = (door->Instance->flags & INSTF_DISABLED) == 0;
        EXPECT_NE(copy, own) << "one copy drawn from side " << i;
        drawnCopy[i] = copy ? 1 : 0;
    }
    EXPECT_NE(drawnCopy[0], drawnCopy[1]) << "the camera's side chooses the copy";

    // The lever on room A's wall is linked to the door: pulled, it opens it, and the level unlocks
    // it. Open, the leaf turns on its hinge into the office and leaves every lane free.
    Events().clear();
    ASSERT_NE(g_pSwitchManager, nullptr);
    _SWITCH* lever = g_pSwitchManager->GetSwitch(0);
    ASSERT_NE(lever, nullptr);
    ASSERT_EQ(lever->linkedA, door);
    FVEC3 inBox{250, 100, -2740};
    EXPECT_EQ(g_pSwitchManager->OperateSwitchAt(inBox, nullptr), 1);
    Frames(150);
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kClosed | CHLODoor::kLocked), 0u);
    EXPECT_EQ(door->Portals[0]->closed, 0);
    EXPECT_EQ(DoorStates(), (std::vector<int32_t>{DOOR_OPENING, DOOR_UNLOCKED, DOOR_OPEN}))
        << "the level unlocks it as the lever reaches its end";
    for (const float x : lanes) {
        const CEnvInstance* stop = RayIntoRoomB(x);
        EXPECT_TRUE(stop == nullptr || stop->owner != door) << "lane " << x << " is clear of the open door";
    }
    // The leaf swings into the office and stands along the doorway's west post: a ray across the
    // office's entrance meets it, one across the corridor before the door does not.
    struct Across {
        const char* zone;
        float z;
        bool meetsDoor;
    };
    for (const Across& a : {Across{"RoomB", -1345.0f, true}, Across{"Corridor", -1465.0f, false}}) {
        _HITINFO* hit = nullptr;
        const int clear = g_pEnvironment->CastRay(g_pEnvironment->FindInstance(a.zone), FVEC3{0, 150, a.z},
                                                  FVEC3{-99, 150, a.z}, 0, nullptr, &hit, nullptr);
        EXPECT_EQ(clear == 0 && hit != nullptr && hit->instance->owner == door, a.meetsDoor) << a.zone;
    }

    // A script row shuts it again over the frames.
    Events().clear();
    doorscript::DoorMove(door->ID, 0.0f);
    Frames(100);
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kMoving | CHLODoor::kClosed), CHLODoor::kClosed);
    EXPECT_EQ(DoorStates(), (std::vector<int32_t>{DOOR_CLOSING, DOOR_SHUT}));
    EXPECT_EQ(door->Portals[0]->closed, 1);
    const CEnvInstance* stop = RayIntoRoomB(0.0f);
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->owner, door);
}

TEST_F(DemoDoorsTest, DoorsSavedOpenShutMovingAndLockedRestoreIntoAFreshLevelStart) {
    CHLODoor* door = DoorB();
    ASSERT_NE(door, nullptr);
    struct Case {
        const char* what;
        void (*set)(CHLODoor*);
    };
    const Case cases[] = {
        {"open", [](CHLODoor*) { Frames(10); }},
        {"shut", [](CHLODoor* d) { doorscript::DoorMove(d->ID, 0.0f); Frames(100); }},
        {"moving", [](CHLODoor* d) { doorscript::DoorMove(d->ID, 0.0f); Frames(30); }},
        {"locked", [](CHLODoor* d) {
             d->Lock();
             d->Mode = 2;
             Frames(10);
         }},
    };
    for (const Case& c : cases) {
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        door = DoorB();
        ASSERT_NE(door, nullptr);
        c.set(door);
        const uint32_t flags = door->DoorFlags;
        const std::vector<uint8_t> first = Save();
        levelShutDown();
        ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1) << c.what;
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        door = DoorB();
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->DoorFlags, flags) << c.what;
        EXPECT_EQ(door->Portals[0] != nullptr && door->Portals[0]->closed != 0,
                  (flags & (CHLODoor::kClosed | CHLODoor::kMoving)) == CHLODoor::kClosed)
            << c.what << ": the doorway follows the door";
        const std::vector<uint8_t> second = Save();
        ASSERT_EQ(first.size(), second.size()) << c.what;
        size_t differ = kSaveChainOffset;
        while (differ < first.size() && first[differ] == second[differ]) ++differ;
        EXPECT_EQ(differ, first.size()) << c.what << ": the saves first differ at byte " << differ;
    }
}

// Opened by hand, a door takes the soldier's arms (the push) and makes him conspicuous a moment.
// Opened by the player's own soldier, the door works quietly: its sound reaches 100 units and its
// noise 50, where a guard's reach 750. Each has an enemy at his elbow, so that a soldier's noise is
// made at all. The demo's doors have no sound bank: the test lends DoorB one.
TEST_F(DemoDoorsTest, ASoldierPushesTheDoorOpenThePlayerQuietlyAndAGuardLoudly) {
    CHLODoor* door = DoorB();
    ASSERT_NE(door, nullptr);
    RunTheLevelsFirstFrame();
    constexpr uint32_t kCreak = 0x7171;
    g_pSoundManager->AddSource(new soundtest::ToneSource(kCreak, 44100, 44100 * 2));
    const std::vector<uint8_t> bytes = soundtest::SbkFile({}, {{CHLODoor::kSoundOpening, {{kCreak}}}});
    ByteReader reader(bytes.data(), bytes.size());
    CInformationBank information;
    CSoundBank bank;
    ASSERT_TRUE(bank.Load(reader, information));
    door->SoundBank = &bank;
    auto* player = static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit);
    auto* guard = static_cast<CHLOUnit*>(Find("PatrolGuard"));
    ASSERT_NE(player, nullptr);
    ASSERT_NE(guard, nullptr);
    struct Case {
        const char* what;
        CHLOUnit* unit;
        int quiet;
        float noise;
    };
    // Frames whose time the sound device hears too, so that the soldiers' footsteps end: held on,
    // they would take every voice a door's sound of the same priority could have.
    auto soundingFrames = [](int count) {
        for (int i = 0; i < count; ++i) {
            for (uint32_t t = 0; t < 20; t += 1000 / plat::kFixedStepsPerSecond) plat::StepFixedTime();
            Frames(1);
        }
    };
    for (const Case& c : {Case{"the player", player, 1, 50.0f}, Case{"a guard", guard, 0, 750.0f}}) {
        doorscript::DoorMove(door->ID, 0.0f);
        soundingFrames(100);
        ASSERT_NE(door->DoorFlags & CHLODoor::kClosed, 0u) << c.what;
        c.unit->NearestEnemyDistance = 0.0f;
        CHLOGrunt* soldier = AsGrunt(c.unit);
        ASSERT_NE(soldier, nullptr);
        soldier->SetUpperBodyState(0);  // arms relaxed
        EXPECT_EQ(door->Operate(0, c.unit, 1, CHLODoor::kDefaultSound, 0), 1) << c.what;
        EXPECT_EQ(soldier->UpperBodyState, 33) << c.what << ": his arms push the door";
        EXPECT_EQ(soldier->ConspicuousTime, GameMilliseconds()) << c.what;
        EXPECT_EQ((door->DoorFlags & CHLODoor::kQuiet) != 0 ? 1 : 0, c.quiet) << c.what;
        const NoiseEvent* heard = nullptr;
        for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
            const NoiseEvent* e = g_pNoiseEventManager->GetEvent(i);
            if (e->state == NOISE_LIVE && e->source == c.unit && e->startTime == GameMilliseconds()) heard = e;
        }
        ASSERT_NE(heard, nullptr) << c.what;
        EXPECT_EQ(heard->radius, c.noise) << c.what;
        EXPECT_EQ(heard->duration, 2000u) << c.what;
        float range = 0.0f;
        for (int i = 0; i < g_pSoundManager->GetVoiceCount(); ++i) {
            const CSoundVoice& voice = g_pSoundManager->GetVoice(i);
            if (voice.IsActive() && voice.key == door->SoundKey) range = voice.range;
        }
        EXPECT_EQ(range, c.quiet != 0 ? 100.0f : 750.0f) << c.what << ": the door's sound";
        Frames(100);
        EXPECT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u) << c.what;
        g_pSoundManager->StopSound(door->SoundKey);
    }
    door->SoundBank = nullptr;
}

// A door a level makes open by itself (a script row sets the flag and clears the lock) opens to
// the player's character walking up to it: his movement step marks where he pushes each frame.
// Standing before it, he pushes nowhere and it stays shut.
TEST_F(DemoDoorsTest, ADoorThatOpensByItselfOpensToThePlayerWalkingUpToIt) {
    constexpr int kKeyForward = 0x11;
    struct Case {
        const char* what;
        bool walks;
        bool opens;
    };
    for (const Case& c : {Case{"standing", false, false}, Case{"walking up to it", true, true}}) {
        SCOPED_TRACE(c.what);
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        CHLODoor* door = DoorB();
        CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(door, nullptr);
        ASSERT_NE(player, nullptr);
        g_interfaceMode = IM_PLAY;
        RunTheLevelsFirstFrame();
        ASSERT_NE(doorscript::DoorSetFlags(door->ID, CHLODoor::kLocked, CHLODoor::kAutoOpen), nullptr);
        // In the corridor, 250 short of the door, facing it.
        const FVEC3 inCorridor{30.0f, 0.0f, -1650.0f};
        const FVEC3 towardDoor{30.0f, 0.0f, 0.0f};
        player->PlaceAt(&inCorridor, &towardDoor);
        Frames(5);
        Events().clear();
        if (c.walks) HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
        Frames(15);
        if (c.walks) HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
        Frames(5);
        const std::vector<int32_t> states = DoorStates();
        EXPECT_EQ(door->IsClosed() == 0, c.opens);
        EXPECT_EQ(states, c.opens ? std::vector<int32_t>{DOOR_OPENING} : std::vector<int32_t>{});
        for (const demoobjects::LevelEvent& e : EventsOf(EvDoorChanged::code)) EXPECT_EQ(e.words[2], -1) << "no operator";
    }
}

// The proving ground's three doors, each used by the player's own keys: the sliding one slides
// aside on ACTION without turning, the one that opens by itself opens to him walking up and shuts
// by itself once he has gone on (he comes from the side it does not swing to), and the two-way one
// swings away from him from either side. Each time he walks on through the doorway.
TEST_F(DemoDoorsTest, TheProvingGroundsDoorsOpenToThePlayersKeysAndLetHimThrough) {
    constexpr int kKeyForward = 0x11;
    constexpr int kKeyAction = 0x12;
    constexpr float kDoorsZ = -600.0f;
    enum class Leaf { SlidesEast, SwingsNorth, SwingsSouth };
    struct Case {
        const char* door;
        float middleX;
        float side;  // -1 the player starts south of the doorway, +1 north of it
        bool action;
        Leaf leaf;
    };
    const Case cases[] = {
        {"DoorSlideYard", 1300.0f, -1.0f, true, Leaf::SlidesEast},
        {"DoorAutoYard", 2000.0f, 1.0f, false, Leaf::SwingsSouth},
        {"DoorTwoWayYard", 2700.0f, -1.0f, true, Leaf::SwingsNorth},
        {"DoorTwoWayYard", 2700.0f, 1.0f, true, Leaf::SwingsSouth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.door) + (c.side < 0 ? " from the south" : " from the north"));
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        g_interfaceMode = IM_PLAY;
        RunTheLevelsFirstFrame();
        CHLODoor* door = CHLODoor::AsDoor(Find(c.door));
        CHLOGrunt* player = AsGrunt(g_localPlayers[0].controlledUnit);
        ASSERT_NE(door, nullptr);
        ASSERT_NE(player, nullptr);
        ASSERT_EQ(door->DoorFlags & (CHLODoor::kMoving | CHLODoor::kClosed | CHLODoor::kLocked), CHLODoor::kClosed);
        FVEC3 shut{};
        door->GetPosition(&shut);
        // Facing the doorway, 70 short of it, clear of the leaf's way and of the slid leaf.
        const float x = c.middleX - 20.0f;
        const FVEC3 before{x, 0.0f, kDoorsZ + 70.0f * c.side};
        const FVEC3 facing{0.0f, c.side < 0.0f ? 0.0f : 180.0f, 0.0f};
        player->PlaceAt(&before, &facing);
        Frames(20);  // his senses' step finds the door in reach
        Events().clear();
        if (c.action) {
            ASSERT_EQ(g_localPlayers[0].contextActionKind, 20) << "the door is in reach";
            HoldControlKey(CONTROL_ACTION, kKeyAction, true);
            Frames(1);
            HoldControlKey(CONTROL_ACTION, kKeyAction, false);
        }
        // Walks up to it (the one that opens by itself opens then) and on through the doorway.
        HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
        FVEC3 at = before;
        bool openedAhead = false;
        for (int i = 0; i < 150 && (at.z - kDoorsZ) * c.side > -200.0f; ++i) {
            Frames(1);
            player->GetPosition(&at);
            if (!openedAhead && door->IsClosed() == 0) openedAhead = (at.z - kDoorsZ) * c.side > 0.0f;
        }
        HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
        Frames(80);  // the leaf ends its movement
        EXPECT_TRUE(openedAhead) << "it opened before he reached it";
        EXPECT_LT((at.z - kDoorsZ) * c.side, -200.0f) << "he walked through the doorway, at z " << at.z;
        const std::vector<int32_t> states = DoorStates();
        ASSERT_GE(states.size(), 2u);
        EXPECT_EQ(states[0], DOOR_OPENING);
        EXPECT_EQ(states[1], DOOR_OPEN);
        const std::vector<demoobjects::LevelEvent> changes = EventsOf(EvDoorChanged::code);
        EXPECT_EQ(changes[0].words[2], c.action ? static_cast<int32_t>(player->ID) : -1) << "its operator";

        // Where the open leaf stands: slid 100 east in its plane, or turned about its west post
        // to the side away from him (a ray across x just that side of the doorway meets it).
        FVEC3 open{};
        door->GetPosition(&open);
        if (c.leaf == Leaf::SlidesEast) {
            EXPECT_NEAR(open.x - shut.x, 100.0f, 1.0f);
            EXPECT_NEAR(open.z, shut.z, 1.0f);
            FVEC3 turn{};
            door->GetRotation(&turn);
            EXPECT_EQ(turn.y, door->ClosedRotation.y) << "it does not turn";
        } else {
            const float away = c.leaf == Leaf::SwingsNorth ? 1.0f : -1.0f;
            for (const float way : {away, -away}) {
                _HITINFO* hit = nullptr;
                const float z = kDoorsZ + 60.0f * way;
                const int clear = g_pEnvironment->CastRay(g_pEnvironment->FindInstance("Yard"),
                                                          FVEC3{c.middleX - 100.0f, 100.0f, z},
                                                          FVEC3{c.middleX + 100.0f, 100.0f, z}, 0, nullptr, &hit, nullptr);
                EXPECT_EQ(clear == 0 && hit != nullptr && hit->instance->owner == door, way == away)
                    << "the leaf " << (way == away ? "stands" : "does not stand") << " at z " << z;
            }
        }
        if (!c.action) {
            // Gone on 500 past its post and waited: it shuts by itself.
            HoldControlKey(CONTROL_FORWARD, kKeyForward, true);
            Frames(60);
            HoldControlKey(CONTROL_FORWARD, kKeyForward, false);
            Frames(250);
            player->GetPosition(&at);
            EXPECT_GT(std::fabs(at.z - kDoorsZ), 500.0f);
            EXPECT_NE(door->IsClosed(), 0) << "it shut behind him";
            EXPECT_EQ(DoorStates().back(), DOOR_SHUT);
        }
    }
}

// Destroyed, the door opens its doorway, breaks into eight pieces of its own instance and goes.
TEST_F(DemoDoorsTest, ADestroyedDoorOpensItsDoorwayAndBreaksIntoEightPieces) {
    CHLODoor* door = DoorB();
    ASSERT_NE(door, nullptr);
    RunTheLevelsFirstFrame();
    doorscript::DoorMove(door->ID, 0.0f);
    Frames(100);
    ASSERT_EQ(door->Portals[0]->closed, 1);
    ASSERT_NE(g_pPropPool, nullptr);
    ASSERT_GE(g_pPropPool->Capacity(), 9);
    ASSERT_EQ(g_pPropPool->InUseCount(), 0) << "nothing broken yet";
    door->Destroy();
    EXPECT_EQ(g_pPropPool->InUseCount(), 8);
    for (int i = 0; i < g_pPropPool->Capacity(); ++i) {
        const PropPiece* piece = g_pPropPool->PieceAt(i);
        if (piece != nullptr && (piece->flags & PropPiece::kInUse) != 0) {
            EXPECT_EQ(piece->basePriority, 0x2fffffffu) << "thrown as the building's own pieces";
        }
    }
    EXPECT_EQ(door->Portals[0]->closed, 0);
    EXPECT_EQ(door->Portals[1]->closed, 0);
    EXPECT_EQ(door->Flags & HLOF_ACTIVE, 0u);
    EXPECT_EQ(RayIntoRoomB(0.0f), nullptr) << "nothing stops a ray through the doorway";
}

// The demo's brains with only their door behaviour built: a guard stopped at a door thinks of
// nothing else.
class DemoDoorBrainTest : public DemoDoorsTest {
protected:
    BehaviourFactory BrainFactory() const override {
        return [](int32_t type, CHLOUnit* owner) {
            return type == BEHAVIOUR_BLOCKED_BY_DOOR ? CreateGameBehaviour(type, owner) : CreateInertBehaviour(type, owner);
        };
    }
};

// A guard sent from room A into room B walks his route through the corridor to the shut door B:
// unlocked, he asks it to open as he meets it; locked (by the level once his route was
// made), it stays shut, he holds his place before it and his brain's door behaviour takes it.
// There he waits: the lever pulled meanwhile (it opens the door and the level unlocks it), he goes
// on through the doorway into room B; left locked, he gives up after his five seconds.
TEST_F(DemoDoorBrainTest, AGuardOpensTheShutDoorOnHisRouteAndALockedOneGoesToHisBrain) {
    enum class Case { Unlocked, LeverPulled, LeftLocked };
    for (const Case c : {Case::Unlocked, Case::LeverPulled, Case::LeftLocked}) {
        const char* what = c == Case::Unlocked ? "unlocked" : c == Case::LeverPulled ? "lever pulled" : "left locked";
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        CHLODoor* door = DoorB();
        auto* guard = AsGrunt(Find("PatrolGuard"));
        ASSERT_NE(door, nullptr);
        ASSERT_NE(guard, nullptr);
        RunTheLevelsFirstFrame();
        doorscript::DoorMove(door->ID, 0.0f);
        Frames(100);
        ASSERT_NE(door->IsClosed(), 0) << what;
        door->Unlock();
        const FVEC3 roomA{0.0f, 0.0f, -2600.0f};
        const FVEC3 towardRoomB{0.0f, 0.0f, 0.0f};
        guard->PlaceAt(&roomA, &towardRoomB);
        const FVEC3 roomB{0.0f, 0.0f, -1150.0f};
        guard->MoveTo(&roomB, 0xFFFF, 0);
        for (int i = 0; i < 100 && guard->Action != FOLLOW_ROUTE; ++i) Frames(1);
        ASSERT_EQ(guard->Action, FOLLOW_ROUTE) << what;
        if (c != Case::Unlocked) door->Lock();
        FVEC3 at{};
        float openedAt = 0.0f;
        for (int i = 0; i < 600 && openedAt == 0.0f; ++i) {
            Frames(1);
            guard->GetPosition(&at);
            if (door->IsClosed() == 0) openedAt = at.z;
        }
        if (c == Case::Unlocked) {
            ASSERT_NE(openedAt, 0.0f) << "opened on his way";
            EXPECT_LT(openedAt, -1405.0f) << "before he passed it";
            EXPECT_EQ(guard->Action, FOLLOW_ROUTE) << "still on his route";
            continue;
        }
        EXPECT_EQ(openedAt, 0.0f) << "a locked door stays shut";
        EXPECT_LT(at.z, -1405.0f) << "he stopped before it";
        EXPECT_NE(guard->Action, FOLLOW_ROUTE) << "he gave up his route";
        auto* behaviour = dynamic_cast<CBehaviourBlockedByDoor*>(guard->Brain->GetBehaviour(BEHAVIOUR_BLOCKED_BY_DOOR));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetDoor(), door) << "handed to his brain";
        EXPECT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR);
        Frames(60);
        EXPECT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR) << what << ": he waits at it";
        if (c == Case::LeverPulled) {
            FVEC3 inBox{250, 100, -2740};
            ASSERT_EQ(g_pSwitchManager->OperateSwitchAt(inBox, nullptr), 1);
            for (int i = 0; i < 300 && at.z < -1250.0f; ++i) {
                Frames(1);
                guard->GetPosition(&at);
            }
            EXPECT_GT(at.z, -1250.0f) << "through the doorway into room B";
            continue;
        }
        for (int i = 0; i < 300 && guard->Brain->GetCurrentBehaviourType() == BEHAVIOUR_BLOCKED_BY_DOOR; ++i) Frames(1);
        EXPECT_NE(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR) << "he gave up";
        EXPECT_NE(door->IsClosed(), 0) << "still shut and locked";
    }
}

// A guard walking to a waypoint beyond the locked door has no route: what he steered to is the
// waypoint, and that is where he goes on to once the lever opens the door (a route's end kept from
// an earlier walk, or none at all, would send him elsewhere).
TEST_F(DemoDoorBrainTest, AWaypointWalkerHeldByTheLockedDoorGoesOnToHisWaypoint) {
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    CHLODoor* door = DoorB();
    auto* guard = AsGrunt(Find("PatrolGuard"));
    ASSERT_NE(door, nullptr);
    ASSERT_NE(guard, nullptr);
    RunTheLevelsFirstFrame();
    ASSERT_NE(door->DoorFlags & CHLODoor::kLocked, 0u) << "the level locks the office";
    const FVEC3 inRoomB{0.0f, 0.0f, -1150.0f};
    const FVEC3 facingSouth{0.0f, 180.0f, 0.0f};
    guard->PlaceAt(&inRoomB, &facingSouth);
    constexpr int32_t kPostInRoomA = 21;  // F0, at 0 0 -2270
    guard->SetWaypoint(kPostInRoomA);
    for (int i = 0; i < 600 && guard->Brain->GetCurrentBehaviourType() != BEHAVIOUR_BLOCKED_BY_DOOR; ++i) Frames(1);
    ASSERT_EQ(guard->Brain->GetCurrentBehaviourType(), BEHAVIOUR_BLOCKED_BY_DOOR) << "held at the locked door";
    FVEC3 at{};
    guard->GetPosition(&at);
    EXPECT_GT(at.z, -1405.0f) << "on the office's side of it";
    FVEC3 inBox{250, 100, -2740};
    ASSERT_EQ(g_pSwitchManager->OperateSwitchAt(inBox, nullptr), 1);
    for (int i = 0; i < 600 && at.z > -2200.0f; ++i) {
        Frames(1);
        guard->GetPosition(&at);
    }
    EXPECT_LT(at.z, -2200.0f) << "through the corridor into room A";
    EXPECT_NEAR(guard->MoveInfo.GetDestination().z, -2270.0f, 1.0f) << "bound for his waypoint";
    EXPECT_NEAR(at.x, 0.0f, 60.0f) << "along the corridor, not off to the yard";
}

}  // namespace demodoorstest
