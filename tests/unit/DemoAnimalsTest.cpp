// The yard's guard dog and chickens in the running demo level (started through the game's own
// frame): the dog keeps watch over the middle of the yard turning through its four headings, loses
// its footing past the ledge's edge, walks out of room C's door level and at its pace, routes to the
// marker beside the player it is sent for, and a dog on watch and one holding a soldier restore into a
// fresh level start and save the same bytes; the chickens made by the level script stand in their
// run, a soldier standing among them leaves them be and one running at them scatters them.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/Angles.h"
#include "DemoObjectsSupport.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOCritter.h"
#include "objects/HLOGrunt.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "player/script/LevelModule.h"
#include "shell/Game.h"
#include "shell/InterfaceMode.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"

namespace demoanimalstest {

using demoobjects::DemoObjectsTest;

class DemoAnimalsTest : public DemoObjectsTest {
protected:
    // The dogs think; the soldiers, driven by hand, do not.
    BehaviourFactory BrainFactory() const override {
        return [](int32_t type, CHLOUnit* owner) {
            return owner != nullptr && owner->Type == HLOT_ANIMAL ? CreateGameBehaviour(type, owner)
                                                                   : CreateInertBehaviour(type, owner);
        };
    }
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        DemoObjectsTest::TearDown();
    }
    static CHLOAnimal* Dog() { return CHLOAnimal::AsAnimal(Find("GuardDog")); }
    static CCritterGroup* Chickens() {
        CCritterGroup* group = g_pCritterManager != nullptr ? g_pCritterManager->GetGroup(0) : nullptr;
        return group != nullptr && group->Count > 0 ? group : nullptr;
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    // Puts a unit among the chickens (east of the first one), on the ground there, facing west.
    static void PlaceAmongChickens(CHLOUnit* unit) {
        const FVEC3 chicken = At(Chickens()->Critters[0]);
        const FVEC3 to{chicken.x + 40.0f, chicken.y, chicken.z};
        unit->SetPosition(&to, 1);
        const FVEC3 west{0.0f, 270.0f, 0.0f};
        unit->SetRotation(&west);
    }
    std::vector<uint8_t> Save() {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
};

TEST_F(DemoAnimalsTest, TheYardsDogWatchesThroughItsFourHeadings) {
    CHLOAnimal* dog = Dog();
    ASSERT_NE(dog, nullptr) << "the yard's dog is a guard dog";
    EXPECT_EQ(dog->AnimalState, 2) << "it stands idle";
    EXPECT_EQ(dog->MoveMode, 2) << "a dog of the other side walks";
    EXPECT_EQ(dog->GuardPatternMode, 3);
    ASSERT_NE(dog->UnitStateFlags & UNITF_GUARDPATTERN, 0u);
    // Over 17 s it takes each heading in turn, 4 s each, and turns its body to face it.
    std::vector<float> headings;
    std::vector<float> faced;
    for (int frame = 0; frame < 850; ++frame) {
        Frames(1);
        if (headings.empty() || headings.back() != dog->BaseRotation.y) headings.push_back(dog->BaseRotation.y);
        FVEC3 rotation;
        dog->GetRotation(&rotation);
        if (std::fabs(::AngleDifference(rotation.y, dog->BaseRotation.y)) <= 1.0f &&
            (faced.empty() || faced.back() != dog->BaseRotation.y))
            faced.push_back(dog->BaseRotation.y);
    }
    // The cycle starts at north, the way the dog was placed, and moves on every 4 s.
    const std::vector<float> cycle{0.0f, 90.0f, 180.0f, 270.0f, 0.0f};
    ASSERT_GE(headings.size(), cycle.size());
    const std::vector<float> seen(headings.end() - static_cast<std::ptrdiff_t>(cycle.size()), headings.end());
    EXPECT_EQ(seen, cycle);
    EXPECT_GE(faced.size(), 3u) << "it turned to face its headings";
}

// Killed by the level, a dog the player's camera sees stays where it fell; one out of every
// camera's view lies there five seconds after its death, then its body goes.
TEST_F(DemoAnimalsTest, ADeadDogsBodyGoesFiveSecondsAfterItsDeathOutOfView) {
    CHLOAnimal* dog = Dog();
    ASSERT_NE(dog, nullptr);
    Frames(2);
    GetGameFuncs()->UnitKill(dog->ID);
    ASSERT_EQ(GetGameFuncs()->UnitIsDead(dog->ID), 1);
    Frames(300);  // 6 s
    ASSERT_LT(dog->FramesSinceDrawn(), 2) << "in view";
    EXPECT_NE(dog->Flags & HLOF_ACTIVE, 0u) << "seen, the body stays";

    // One killed in the yard's south-west corner, behind the player's camera and the ledge camera
    // the level switches to, lies there five seconds; then its body goes.
    levelShutDown();
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    dog = Dog();
    ASSERT_NE(dog, nullptr);
    Frames(2);
    const FVEC3 unseenCorner{-950.0f, 10.0f, -980.0f};
    dog->SetPosition(&unseenCorner, 1);
    dog->Probe.position = unseenCorner;
    GetGameFuncs()->UnitKill(dog->ID);
    Frames(245);  // 4.9 s
    ASSERT_GE(dog->FramesSinceDrawn(), 2) << "out of view";
    EXPECT_NE(dog->Flags & HLOF_ACTIVE, 0u) << "the body still lies there";
    Frames(15);  // 5.2 s
    EXPECT_EQ(dog->Flags & HLOF_ACTIVE, 0u) << "gone";
}

TEST_F(DemoAnimalsTest, TheDogLosesItsFootingPastTheLedgesEdge) {
    CHLOAnimal* dog = Dog();
    ASSERT_NE(dog, nullptr);
    // The ledge's top is at 305, its north edge at z 75; the dog faces north.
    struct Case {
        float z;
        int onGround;
    };
    for (const Case c : {Case{0, 1}, Case{60, 1}, Case{100, 0}}) {
        const FVEC3 at{-800.0f, 305.0f, c.z};
        dog->SetPosition(&at, 1);
        const FVEC3 north{0, 0, 0};
        dog->SetRotation(&north);
        dog->Probe.zone = dog->ParentInstance;
        dog->Probe.onGround = 1;
        dog->UpdateGroundPitch();
        EXPECT_EQ(dog->Probe.onGround, c.onGround) << c.z;
    }
}

// Room C's pooled dog leaves its kennel through the room's door into the yard: the ground ahead of
// it past the doorway lies in the yard's zone, and the eaves over the door are no ground to tilt
// to. Tilted to them, its walk drove into the floor and it crept through the door for seconds.
TEST_F(DemoAnimalsTest, ADogLeavesRoomCThroughItsDoorLevelAndAtItsPace) {
    CHLOAnimal* dog = Dog();
    ASSERT_NE(dog, nullptr);
    dog->UnitStateFlags &= ~UNITF_GUARDPATTERN;
    const FVEC3 kennel{70.0f, 0.0f, 1040.0f};
    Place(dog, kennel, 240.0f);  // facing the doorway, as the kennel does
    dog->Probe.zone = dog->ParentInstance;
    const FVEC3 yard{30.0f, 0.0f, 800.0f};
    ASSERT_NE(dog->MoveTo(&yard, 0xFFFF, 1), 0);
    float lowestInRoom = 0.0f, steepest = 0.0f;
    int frames = 0;
    for (; frames < 150 && At(dog).z > 900.0f; ++frames) {
        Frames(1);
        const FVEC3 at = At(dog);
        if (at.z > 1005.0f) lowestInRoom = std::fmin(lowestInRoom, at.y);
        if (at.z < 1030.0f) steepest = std::fmax(steepest, std::fabs(dog->GroundPitch));
    }
    EXPECT_LT(At(dog).z, 900.0f) << "out in the yard";
    EXPECT_LT(frames, 100) << "through the door without a stop";
    EXPECT_GT(lowestInRoom, -3.0f) << "on room C's floor, not in it";
    EXPECT_LT(steepest, 20.0f) << "level through the doorway";
}

// A dog sent for the player goes for the route marker nearest him now: the player's soldier keeps
// his nearest marker with him as he moves, so a dog does not route to where he was (a yard marker
// while he stands in room A) and then run straight on over no ground.
TEST_F(DemoAnimalsTest, ADogSentForThePlayerRoutesToTheMarkerNearHimNow) {
    CHLOAnimal* dog = Dog();
    CHLOGrunt* player = AsGrunt(Find("PlayerSoldier"));
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pMarkerManager, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_localPlayers[0].active = 0;  // the test holds the stick
    g_interfaceMode = IM_PLAY;
    // In room A, still known by a marker near the yard's south-west where he was.
    const FVEC3 roomA{54.0f, 0.0f, -2235.0f};
    Place(player, roomA, 180.0f);
    const FVEC3 yard{-320.0f, 30.0f, -720.0f};
    player->MoveInfo.SetNearestMarker(g_pMarkerManager->FindNearestIndex(yard), yard);
    Frames(2);
    ASSERT_NE(player->MoveInfo.HasNearestMarker(), 0);
    const uint16_t nearest = player->MoveInfo.GetNearestMarker();
    EXPECT_LT(Vec3Length(Vec3Sub(g_pMarkerManager->GetMarkerPosition(nearest), roomA)), 200.0f)
        << "the player's nearest marker follows him into room A";
    dog->UnitStateFlags &= ~UNITF_GUARDPATTERN;
    dog->SearchRegionCount = 0;  // not kept to the yard, as the pooled dog is not
    CHLOUnit::MoveToUnit(player, dog);
    for (int frame = 0; frame < 10 && dog->MoveInfo.GetStatus() != MOVE_HAS_ROUTE; ++frame) Frames(1);
    ASSERT_EQ(dog->MoveInfo.GetStatus(), static_cast<uint32_t>(MOVE_HAS_ROUTE));
    uint16_t last = 0xFFFF;
    for (uint32_t i = 0; i < dog->MoveInfo.GetLength(); ++i)
        if (dog->MoveInfo.GetEntry(i) != 0xFFFF) last = dog->MoveInfo.GetEntry(i);
    EXPECT_EQ(last, player->MoveInfo.GetNearestMarker()) << "the route ends beside the player";
}

TEST_F(DemoAnimalsTest, AStandingSoldierLeavesTheChickensBeAndARunningOneScattersThem) {
    CCritterGroup* chickens = Chickens();
    ASSERT_NE(chickens, nullptr) << "the level script made the chickens";
    ASSERT_EQ(chickens->Count, 6u);
    EXPECT_FLOAT_EQ(chickens->AlarmRange, 200.0f);
    for (uint32_t i = 0; i < chickens->Count; ++i) {
        ASSERT_NE(chickens->Critters[i], nullptr);
        EXPECT_EQ(chickens->Critters[i]->Type, HLOT_CRITTER_CHICKEN);
        EXPECT_EQ(chickens->Critters[i]->Alive, 1);
        const FVEC3 at = At(chickens->Critters[i]);
        EXPECT_LE(std::fabs(at.x + 550.0f), 100.0f);
        EXPECT_LE(std::fabs(at.z - 250.0f), 100.0f);
    }
    // The player's soldier (running mode) stands among them: nothing.
    CHLOGrunt* player = AsGrunt(Find("PlayerSoldier"));
    ASSERT_NE(player, nullptr);
    g_localPlayers[0].controlledUnit = player;
    g_localPlayers[0].active = 0;  // the test holds the stick: the player's own update stays out
    g_interfaceMode = IM_PLAY;
    PlaceAmongChickens(player);
    Frames(30);
    EXPECT_EQ(player->MoveMode, MOVE_RUN);
    EXPECT_EQ(chickens->Alarmed, 0) << "a soldier standing still";
    // The stick pushed forward: the soldier runs, and the chickens bolt.
    g_localPlayers[0].forward = -(1.0f);
    int frames = 0;
    while (chickens->Alarmed == 0 && frames < 100) {
        Frames(1);
        ++frames;
    }
    EXPECT_GT(player->CurrentSpeed, 0.0f);
    EXPECT_EQ(chickens->Alarmed, 1) << "the running soldier alarms them";
    Frames(50);
    int running = 0;
    for (uint32_t i = 0; i < chickens->Count; ++i) running += chickens->Critters[i]->Running;
    EXPECT_GT(running, 0) << "they bolt";
}

TEST_F(DemoAnimalsTest, ADogOnWatchAndOneHoldingASoldierRestoreIntoAFreshLevelStart) {
    struct Case {
        const char* what;
        bool holding;
    };
    for (const Case c : {Case{"on watch", false}, Case{"holding a soldier", true}}) {
        levelShutDown();
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        CHLOAnimal* dog = Dog();
        ASSERT_NE(dog, nullptr);
        auto* victim = static_cast<CHLOUnit*>(Find("SleepingGuard"));
        ASSERT_NE(victim, nullptr);
        if (c.holding) dog->Seize(victim);
        Frames(60);
        const float life = dog->Life;
        const std::vector<uint8_t> first = Save();
        levelShutDown();
        ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1) << c.what;
        ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
        dog = Dog();
        ASSERT_NE(dog, nullptr);
        EXPECT_FLOAT_EQ(dog->Life, life) << c.what;
        const std::vector<uint8_t> second = Save();
        ASSERT_EQ(first.size(), second.size()) << c.what;
        size_t differ = kSaveChainOffset;
        while (differ < first.size() && first[differ] == second[differ]) ++differ;
        EXPECT_EQ(differ, first.size()) << c.what << ": the saves first differ at byte " << differ;
        Frames(1);
        EXPECT_EQ(dog->SeizedUnit != nullptr, c.holding) << c.what << ": it takes hold again";
        if (c.holding) {
            EXPECT_EQ(dog->SeizedUnit, Find("SleepingGuard"));
        }
    }
}

// The dogs' brains want nothing here: the dog is driven by hand.
class DemoDogByHandTest : public DemoObjectsTest {
protected:
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
};

// Running into room C's south wall, the yard's dog is held fast: only after 2 s blocked is it
// stuck, and it stops running; it stands 2000 ms (where it was going lies in the player's sight, so
// the unit's own movement orders do not put it there), then asks for a route to it and sets off.
TEST_F(DemoDogByHandTest, ADogBlockedTwoSecondsStandsStuckThenRoutesAgain) {
    CHLOAnimal* dog = CHLOAnimal::AsAnimal(Find("GuardDog"));
    ASSERT_NE(dog, nullptr);
    RunTheLevelsFirstFrame();
    dog->UnitStateFlags &= ~UNITF_GUARDPATTERN;
    const FVEC3 beforeWall{-200.0f, 0.0f, 950.0f};
    dog->SetPosition(&beforeWall, 1);
    const FVEC3 north{0.0f, 0.0f, 0.0f};
    dog->SetRotation(&north);
    dog->Probe.zone = dog->ParentInstance;
    const FVEC3 inTheYard{-450.0f, 0.0f, -300.0f};
    dog->SetDestination(&inTheYard);
    dog->Action = DO_NOTHING;
    dog->EnterState(5);  // running
    int frames = 0;
    for (; frames < 400 && dog->Action != STUCK_WHILST_ROUTING; ++frames) Frames(1);
    ASSERT_EQ(dog->Action, STUCK_WHILST_ROUTING) << "held fast against the wall";
    EXPECT_GE(frames, 100) << "not before 2 s blocked";
    const FVEC3 stuckAtWall = At(dog);
    EXPECT_LT(stuckAtWall.z, 1000.0f) << "the wall held it";
    const AnimalStateInfo& row = AnimalStateTable[dog->AnimalState];
    EXPECT_TRUE(row.Speed == 0.0f || row.Acceleration < 0.0f) << "it stops: state " << dog->AnimalState;
    const uint32_t stuckAt = dog->ActionTime;
    Frames(95);  // 1.9 s
    EXPECT_EQ(dog->Action, STUCK_WHILST_ROUTING) << "it stands";
    EXPECT_LT(Vec3Length(Vec3Sub(At(dog), stuckAtWall)), 5.0f);
    Frames(10);
    EXPECT_EQ(dog->Action, FOLLOW_ROUTE) << "a new route";
    EXPECT_GE(dog->ActionTime - stuckAt, 2000u);
    Frames(25);
    EXPECT_GT(Vec3Length(Vec3Sub(At(dog), stuckAtWall)), 5.0f) << "and off along it";
}

}  // namespace demoanimalstest
