// The demo level's soldiers carried through the world by their movement step, in the running game
// (the level started and stepped through the game's own frame): a guard walking its patrol over the
// yard's ground, a guard and the player walking off the ledge and landing, falls that end in a rag
// doll, a guard blocked by the hut, the probe's classes, a dragged victim, peeking, carrying,
// and leaders.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "Core/Clock.h"
#include "Core/ServiceTrace.h"
#include "DemoObjectsSupport.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/RagDollDynObject.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLOGrunt.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/script/ScriptRows.h"
#include "shell/InterfaceMode.h"
#include "world/EnvInstance.h"
#include "world/LadderList.h"
#include "world/NoiseEventManager.h"

namespace demosoldiermovestest {

class DemoSoldierMovesTest : public demoobjects::DemoObjectsTest {
protected:
    void TearDown() override {
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        ServiceTraceStop();
        DemoObjectsTest::TearDown();
    }
    static CHLOGrunt* Soldier(const char* name) { return AsGrunt(Find(name)); }
    // The guard on the ledge's top (305) walks east towards Y6, off the ledge's east edge onto the
    // terrace below (5); the player beside him is driven east by his stick. The guard keeps to his
    // walk: he would otherwise see the player beside him and turn to him.
    static void SendBothOffTheLedge(CHLOGrunt* guard, CHLOGrunt* player) {
        RunTheLevelsFirstFrame();
        Place(guard, FVEC3{-790.0f, 305.0f, -100.0f}, 90.0f);
        guard->SetWaypoint(6);
        guard->SetAction(0, FOLLOW_WAYPOINTS);
        guard->PerceptionOff = 1;
        Place(player, FVEC3{-790.0f, 305.0f, 0.0f}, 90.0f);
        Control(player);
        g_localPlayers[0].forward = -(1.0f);
    }
    // The test holds the player's stick itself: the player takes no input from the devices.
    static void Control(CHLOGrunt* s) {
        g_localPlayers[0].controlledUnit = s;
        g_localPlayers[0].active = 0;
        g_interfaceMode = IM_PLAY;
    }
};

TEST_F(DemoSoldierMovesTest, APatrolGuardWalksToItsWaypointOverTheYardsGround) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    RunTheLevelsFirstFrame();
    const FVEC3 start = At(guard);
    guard->SetWaypoint(1);  // Y1, 400 east
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    Frames(100);
    const FVEC3 half = At(guard);
    EXPECT_GT(half.x - start.x, 150.0f) << "walking east at its walking speed";
    EXPECT_NEAR(half.z, start.z, 2.0f);
    EXPECT_EQ(guard->Probe.onGround, 1);
    EXPECT_EQ(guard->Probe.queryFlags, 4u | 0x80u) << "the other side's probe class";
    if (CHLOGrunt* prowler = Soldier("YardProwler"); prowler != nullptr && prowler->IsPlayerSide()) {
        EXPECT_EQ(prowler->Probe.queryFlags, 8u | 0x80u) << "the player's side, not under local control";
    }
    for (int i = 0; i < 300 && EventsOf(10).empty(); ++i) Frames(1);
    ASSERT_FALSE(EventsOf(10).empty()) << "reached Y1";
    EXPECT_EQ(EventsOf(10)[0].words[0], guard->ID);
    EXPECT_EQ(EventsOf(10)[0].words[1], 1);
    const FVEC3 there = At(guard);
    EXPECT_NEAR(there.x, 100.0f, 60.0f);
    EXPECT_NEAR(there.y, -0.38f, 10.0f) << "on the ground";
}

TEST_F(DemoSoldierMovesTest, AGuardAndThePlayerWalkOffTheLedgeAndLandThreeHundredBelow) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    SendBothOffTheLedge(guard, player);
    const float lifeBefore = guard->Life;
    for (int i = 0; i < 300 && (guard->LastLanding == 0.0f || player->LastLanding == 0.0f); ++i) Frames(1);
    // The probe measures the fall to the ground it lands on, the terrace 300 below (not to where
    // its sweep caught the fall, up to a frame's drop into the ground).
    for (const CHLOGrunt* s : {guard, player}) EXPECT_NEAR(s->LastLanding, 300.0f, 1.0f) << s->ID;
    EXPECT_NEAR(lifeBefore - guard->Life, std::max(guard->LastLanding - 300.0f, 0.0f) * 0.3f, 1e-3f)
        << "hurt only above 300";
    EXPECT_LT(At(guard).y, 50.0f);
    EXPECT_GT(At(guard).x, -750.0f);
    // The stick moves the player along his own facing (the guard beside him only nudges him
    // apart): nothing of it pushes him along the world's axes, which a push of the stick times the
    // turn rate would, carrying him off mostly along z.
    EXPECT_GT(At(player).x + 790.0f, 3.0f * std::fabs(At(player).z)) << At(player).x << " " << At(player).z;
    EXPECT_EQ(player->Probe.queryFlags, 24u | 0x80u) << "the controlled soldier's probe class";
    // The hard landings are heard: each soldier's landing leaves a live noise of 1000 ms.
    ASSERT_NE(g_pNoiseEventManager, nullptr);
    auto landingNoises = [](const CHLO* source) {
        int found = 0;
        for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i) {
            const NoiseEvent* e = g_pNoiseEventManager->GetEvent(i);
            if (e != nullptr && e->state == NOISE_LIVE && e->source == source && e->duration == 1000u) ++found;
        }
        return found;
    };
    EXPECT_GE(landingNoises(player), 1);
    EXPECT_GE(landingNoises(guard), 1);
}

TEST_F(DemoSoldierMovesTest, AFallEndsWithTheFeetOnTheTerraceNotInIt) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    // The body's sphere hangs 20 above the feet, so a landing caught by the sweep once left the
    // feet up to 20 inside the terrace until the next step lifted them.
    SendBothOffTheLedge(guard, player);
    constexpr float kTerrace = 5.0f;
    float lowest[2] = {1e9f, 1e9f};
    float atLanding[2] = {0.0f, 0.0f};
    int frames = 0;
    const CHLOGrunt* const soldiers[2] = {guard, player};
    for (; frames < 300 && (guard->LastLanding == 0.0f || player->LastLanding == 0.0f); ++frames) {
        const bool landed[2] = {guard->LastLanding != 0.0f, player->LastLanding != 0.0f};
        Frames(1);
        for (int i = 0; i < 2; ++i) {
            lowest[i] = std::min(lowest[i], At(soldiers[i]).y);
            if (!landed[i] && soldiers[i]->LastLanding != 0.0f) atLanding[i] = At(soldiers[i]).y;
        }
    }
    ASSERT_LT(frames, 300) << "both landed";
    // A few steps on over the terrace.
    for (int f = 0; f < 10; ++f) {
        Frames(1);
        for (int i = 0; i < 2; ++i) lowest[i] = std::min(lowest[i], At(soldiers[i]).y);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(atLanding[i], kTerrace, 0.5f) << soldiers[i]->ID << ": feet on the terrace at the landing";
        EXPECT_GT(lowest[i], kTerrace - 0.5f) << soldiers[i]->ID << ": never below it";
    }
}

TEST_F(DemoSoldierMovesTest, AFallOverFiveHundredMakesAnAIGuardARagDollButNotThePlayer) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(player, nullptr);
    Control(player);
    Frames(2);
    // Both have just landed from a fall the probe measured at 600.
    for (CHLOGrunt* s : {guard, player}) s->Probe.fallHeight = 600.0f;
    const int32_t asked = g_damageLog.ragDollsStarted + g_damageLog.ragDollsRefused;
    Frames(1);
    EXPECT_NE(guard->HeldProp, nullptr) << "the guard lies in a rag doll of the pool";
    EXPECT_EQ(player->HeldProp, nullptr);
    EXPECT_EQ(g_damageLog.ragDollsStarted + g_damageLog.ragDollsRefused, asked + 1);
    EXPECT_EQ(guard->Probe.fallHeight, 0.0f) << "dealt with once";
    Frames(1);
    EXPECT_EQ(g_damageLog.ragDollsStarted + g_damageLog.ragDollsRefused, asked + 1) << "not again";
}

TEST_F(DemoSoldierMovesTest, AProneSoldierCannotCrawlForwardOverTheLedgesEdgeButCanBack) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    // Prone at the ledge's east edge (x -750), facing east: the body's front point hangs over it.
    Frames(2);  // standing on the ground since the level start
    Place(player, FVEC3{-755.0f, 305.0f, -100.0f}, 90.0f);
    Control(player);
    player->MoveMode = MOVE_CRAWL;
    player->SetMovementState(79);
    Frames(2);
    g_localPlayers[0].forward = -(1.0f);
    Frames(40);
    EXPECT_EQ(player->MovementState, 82) << "crawling forwards";
    EXPECT_LT(At(player).x, -750.0f) << "held back at the edge";
    EXPECT_NEAR(At(player).y, 305.0f, 1.0f) << "still on the ledge";
    g_localPlayers[0].forward = -(-1.0f);
    Frames(40);
    EXPECT_EQ(player->MovementState, 83) << "crawling backwards";
    EXPECT_LT(At(player).x, -790.0f) << "away from the edge";
}

TEST_F(DemoSoldierMovesTest, AGuardWalkingIntoTheHutIsStuckAfterTwoSeconds) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    const FVEC3 hut = At(Find("Hut"));
    RunTheLevelsFirstFrame();
    Place(guard, FVEC3{hut.x + 260.0f, hut.y, hut.z}, 270.0f);
    guard->SetWaypoint(1);
    const FVEC3 beyond{hut.x - 600.0f, hut.y, hut.z};
    guard->SetAction(0, FOLLOW_WAYPOINTS);
    guard->SetDestination(&beyond);
    int stuckAt = -1;
    for (int i = 0; i < 400 && stuckAt < 0; ++i) {
        Frames(1);
        if (guard->Action == STUCK_WHILST_ROUTING) stuckAt = i;
    }
    ASSERT_GE(stuckAt, 0) << "blocked by the hut's wall";
    EXPECT_GT(At(guard).x, hut.x) << "still east of the hut";
    EXPECT_GT(stuckAt, 100) << "only after two seconds of being blocked";
}

// The soldiers' sweep leaves out the collision groups of its mask (0x71): a hut in one of them is
// walked through, a hut in a group outside it stops the guard as the hut's own wall does.
TEST_F(DemoSoldierMovesTest, TheSweepWalksThroughTheGroupsItsMaskLeavesOut) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    CHLO* hutObject = Find("Hut");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(hutObject, nullptr);
    ASSERT_NE(hutObject->Instance, nullptr);
    const FVEC3 hut = At(hutObject);
    RunTheLevelsFirstFrame();
    guard->PerceptionOff = 1;
    const uint32_t groups = hutObject->Instance->collisionGroups;
    struct Case {
        uint32_t groups;
        bool through;
    };
    for (const Case& c : {Case{0x20, true}, Case{0x01, true}, Case{0x02, false}, Case{0x08, false}}) {
        hutObject->Instance->collisionGroups = c.groups;
        Place(guard, FVEC3{hut.x + 260.0f, hut.y, hut.z}, 270.0f);
        const FVEC3 beyond{hut.x - 600.0f, hut.y, hut.z};
        guard->SetAction(0, FOLLOW_WAYPOINTS);
        guard->SetDestination(&beyond);
        Frames(200);
        if (c.through) {
            EXPECT_LT(At(guard).x, hut.x) << "walked through the hut, group " << c.groups;
        } else {
            EXPECT_GT(At(guard).x, hut.x) << "held by the hut's wall, group " << c.groups;
        }
        guard->SetAction(1, HOLD_POSITION);
    }
    hutObject->Instance->collisionGroups = groups;
}

TEST_F(DemoSoldierMovesTest, ADraggedVictimFollowsItsStrangler) {
    CHLOGrunt* strangler = Soldier("PatrolGuard");
    CHLOGrunt* victim = Soldier("SleepingGuard");
    ASSERT_NE(strangler, nullptr);
    ASSERT_NE(victim, nullptr);
    strangler->SetStrangleVictim(victim);
    victim->SetStrangler(strangler);
    strangler->SetDragging(1);
    victim->SetDragging(1);
    strangler->SetMovementState(15);
    strangler->CurrentSpeed = 50.0f;
    Frames(3);
    const FVEC3 a = At(strangler);
    const FVEC3 b = At(victim);
    EXPECT_NEAR(b.x, a.x, 0.01f);
    EXPECT_NEAR(b.z, a.z, 0.01f);
    const int32_t s = strangler->MovementState;
    EXPECT_TRUE(s == 86 || s == 333 || s == 334) << s;
}

TEST_F(DemoSoldierMovesTest, PeekingInTheOpenYardByCode) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    ASSERT_NE(player, nullptr);
    struct Case {
        int32_t code;
        int answer;
    };
    for (const Case& c : {Case{16, 1}, Case{8, 1}, Case{4, 1}, Case{2, 1}, Case{1, 0}, Case{5, 0}, Case{32, 0}})
        EXPECT_EQ(player->CanPeek(c.code), c.answer) << c.code;
    // Against the hut's east wall, the point behind the head (facing away from it) is inside.
    const FVEC3 hut = At(Find("Hut"));
    CHLOGrunt* guard = Soldier("PatrolGuard");
    int blocked = 0;
    for (float gap = 100.0f; gap < 260.0f && !blocked; gap += 10.0f) {
        Place(guard, FVEC3{hut.x + gap, hut.y, hut.z}, 90.0f);
        Frames(1);
        blocked = guard->CanPeek(4) == 0;
    }
    EXPECT_TRUE(blocked);
}

TEST_F(DemoSoldierMovesTest, CarryingWalksAndTellsTheLevelAndTheLadderTakesOneSoldier) {
    CHLOGrunt* player = Soldier("PlayerSoldier");
    CHLO* crate = Find("YardCrate1");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(crate, nullptr);
    player->MoveMode = MOVE_RUN;
    player->StartCarrying(crate);
    EXPECT_EQ(player->MoveMode, MOVE_WALK);
    EXPECT_EQ(crate->Carried, 1);
    EXPECT_EQ(crate->Carrier, player);
    ASSERT_EQ(EventsOf(70).size(), 1u);
    EXPECT_EQ(EventsOf(70)[0].words[0], crate->ID);
    EXPECT_EQ(player->CarryLean, 0.0f) << "nothing beside it in the open";
    player->StopCarrying(crate);
    EXPECT_EQ(player->CarriedObject, nullptr);
    EXPECT_EQ(crate->Carrier, nullptr);
    ASSERT_EQ(EventsOf(71).size(), 1u);
    // Beside the hut's west wall, facing north: the wall on its right leans the load left.
    const FVEC3 hut = At(Find("Hut"));
    float lean = 0.0f;
    for (float gap = 300.0f; gap > 60.0f && lean == 0.0f; gap -= 10.0f) {
        Place(player, FVEC3{hut.x - gap, hut.y, hut.z}, 0.0f);
        player->StartCarrying(crate);
        lean = player->CarryLean;
        player->StopCarrying(crate);
    }
    EXPECT_LT(lean, 0.0f);
    EXPECT_GE(lean, -1.1f * 55.0f);

    // A ladder up the ledge's north face (its head point 161.5 below the top, as the ladders' head
    // connectors are): the second soldier is refused while the first climbs.
    ASSERT_NE(g_pLadderList, nullptr);
    Ladder ladder;
    ladder.foot = FVEC3{-800.0f, 5.0f, 135.0f};
    ladder.head = FVEC3{-800.0f, 305.0f - kLadderHeadRaise, 135.0f};
    ladder.heading = 180.0f;
    ASSERT_EQ(g_pLadderList->Add(ladder), 1);
    const int32_t index = g_pLadderList->GetCount() - 1;
    CHLOGrunt* guard = Soldier("PatrolGuard");
    StopTheSentry(guard);
    EXPECT_EQ(guard->MountLadder(index, 0), 1);
    EXPECT_EQ(guard->MovementState, 55);
    EXPECT_EQ(guard->LadderIndex, index);
    EXPECT_EQ(player->MountLadder(index, 1), 0) << "one soldier a ladder";
    // Up the ladder: the guard climbs and leaves at the top, stepping onto the ledge.
    guard->SetAction(1, CLIMB_UP_LADDER);
    bool leftAtTop = false;
    for (int i = 0; i < 400 && !leftAtTop; ++i) {
        Frames(1);
        leftAtTop = guard->MovementState == 3 && At(guard).y > 250.0f;
    }
    EXPECT_TRUE(leftAtTop) << guard->MovementState << " at " << At(guard).y;
    EXPECT_NEAR(At(guard).y, 305.0f, 1.0f) << "standing on the ledge's top";
    EXPECT_NEAR(At(guard).z, 135.0f - 98.4f, 1.0f) << "98.4 on along its facing";
    EXPECT_EQ(guard->LadderIndex, -1);
}

TEST_F(DemoSoldierMovesTest, LeadersKeepThreeFollowersAndSetLeaderRelinksFollowersOfTheFollower) {
    CHLOGrunt* leader = Soldier("PatrolGuard");
    CHLOGrunt* follower = Soldier("SleepingGuard");
    CHLOGrunt* third = AsGrunt(Find("YardGuard"));
    ASSERT_NE(third, nullptr);
    CHLOGrunt::SetLeaderLink(third, follower);
    EXPECT_EQ(follower->Followers[0], third);
    EXPECT_EQ(CHLOGrunt::SetLeader(leader, follower), 1);
    EXPECT_EQ(third->Leader, leader) << "the follower's follower now follows the leader";
    EXPECT_EQ(follower->Followers[0], nullptr);
    EXPECT_EQ(CHLOGrunt::SetLeader(leader, follower), 0) << "nothing left to link";
    // A fourth follower keeps its leader but is not listed.
    std::unique_ptr<CHLOGrunt> extra[2] = {std::unique_ptr<CHLOGrunt>(CHLOGrunt::MakeBare(1, 90, 100.0f)),
                                           std::unique_ptr<CHLOGrunt>(CHLOGrunt::MakeBare(1, 91, 100.0f))};
    CHLOGrunt::SetLeaderLink(extra[0].get(), leader);
    CHLOGrunt::SetLeaderLink(extra[1].get(), leader);
    EXPECT_EQ(extra[1]->Leader, leader);
    for (const CHLOGrunt* f : leader->Followers) EXPECT_NE(f, extra[1].get());
    CHLOGrunt::LeaveLeader(extra[0].get(), nullptr);
    CHLOGrunt::SetLeaderLink(extra[1].get(), nullptr);
    CHLOGrunt::SetLeaderLink(third, nullptr);
    CHLOGrunt::SetLeaderLink(follower, nullptr);
    for (const CHLOGrunt* f : leader->Followers) EXPECT_EQ(f, nullptr);
}

// A leader the level kills lets his followers go: the level's own rows make the group and kill
// him, and through the frames his places empty and they follow nobody.
TEST_F(DemoSoldierMovesTest, AKilledLeaderReleasesHisFollowers) {
    CHLOGrunt* leader = Soldier("PatrolGuard");
    CHLOGrunt* const followers[] = {Soldier("SleepingGuard"), Soldier("YardGuard")};
    ASSERT_NE(leader, nullptr);
    for (CHLOGrunt* f : followers) {
        ASSERT_NE(f, nullptr);
        script::UnitSetFollowLeader(f->ID, leader->ID);
    }
    Frames(5);
    for (const CHLOGrunt* f : followers) ASSERT_EQ(f->Leader, leader);
    EXPECT_EQ(script::UnitKill(leader->ID), 1);
    Frames(5);
    EXPECT_LE(leader->Life, 0.0f);
    for (const CHLOGrunt* f : leader->Followers) EXPECT_EQ(f, nullptr);
    for (const CHLOGrunt* f : followers) EXPECT_EQ(f->Leader, nullptr);
}

// A strangled victim breaking away (145) or let go (167) is placed 70 in front of where its
// strangler stood, along the strangler's heading; breaking away it turns about, let go it crawls.
TEST_F(DemoSoldierMovesTest, AVictimIsPlacedSeventyBeforeItsStranglersStoredPlace) {
    CHLOGrunt* victim = Soldier("SleepingGuard");
    ASSERT_NE(victim, nullptr);
    for (const int32_t state : {145, 167}) {
        victim->PartnerPosition = FVEC3{-500.0f, 5.0f, -400.0f};
        victim->PartnerRotation = FVEC3{0.0f, 90.0f, 0.0f};
        victim->MoveMode = MOVE_WALK;
        victim->SetMovementState(state);
        for (int i = 0; i < 400 && victim->MovementState == state; ++i) Frames(1);
        ASSERT_NE(victim->MovementState, state) << "its animation ended";
        const FVEC3 at = At(victim);
        EXPECT_NEAR(at.x, -430.0f, 1.0f) << state;
        EXPECT_NEAR(at.z, -400.0f, 1.0f) << state;
        FVEC3 rotation;
        victim->GetRotation(&rotation);
        EXPECT_NEAR(rotation.y, state == 145 ? 270.0f : 90.0f, 1.0f) << state;
        if (state == 167) {
            EXPECT_EQ(victim->MoveMode, MOVE_CRAWL);
            EXPECT_EQ(victim->PreviousMoveMode, MOVE_WALK);
        }
    }
}

// Lying on the vehicles' 30-degree ramp facing up it, a prone soldier's body is pitched by the
// ground fit; standing, it is not tilted.
TEST_F(DemoSoldierMovesTest, AProneSoldierFitsTheRampsSlope) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    FVEC3 ground;
    ASSERT_NE(guard->FindGroundAt(FVEC3{750.0f, 400.0f, 440.0f}, &ground), nullptr);
    Frames(2);
    Place(guard, ground, 0.0f);
    guard->MoveMode = MOVE_CRAWL;
    guard->SetMovementState(79);
    Frames(3);
    EXPECT_NEAR(std::fabs(guard->BodyTilt[0]), 30.0f, 3.0f) << "pitched along the ramp";
    EXPECT_NEAR(guard->BodyTilt[1], 0.0f, 3.0f) << "no roll across it";
    guard->MoveMode = MOVE_WALK;
    guard->SetMovementState(3);
    Frames(2);
    EXPECT_EQ(guard->BodyTilt[0], 0.0f);
}

// The upper body on the model's layer 1: with an animation playing there, a state of play kind 2
// leaves the layer as it is, and the relaxed state clears it.
TEST_F(DemoSoldierMovesTest, UpperBodyStatesPlayOnLayerOneAndKindTwoLeavesIt) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    CAnimInstance* model = guard->GetAnimInstance();
    ASSERT_NE(model, nullptr);
    CAnim* gesture = model->GetLayerAnim(0);
    ASSERT_NE(gesture, nullptr);
    model->PlayAnim(1, gesture, kAnimLoopForever, 0, 3.0f);
    for (const int32_t keep : {7, 9, 13, 15, 16, 17, 18}) {
        guard->SetUpperBodyState(keep);
        EXPECT_EQ(guard->UpperBodyState, keep);
        EXPECT_EQ(model->GetLayerAnim(1), gesture) << keep;
    }
    guard->SetUpperBodyState(0);
    Frames(20);
    EXPECT_EQ(model->IsLayerPlaying(1), 0) << "cleared";
}

// A dead guard lying as its rag doll: once the rag doll has settled and 8000 ms have passed
// since death (the guard is in view), the model takes the rag doll's pose, the pool slot goes
// back, and the body stands on the ground point.
TEST_F(DemoSoldierMovesTest, ADeadSoldierTakesItsSettledRagDollsPose) {
    CHLOGrunt* guard = Soldier("PatrolGuard");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(g_pDynamicsManager, nullptr);
    CAnimInstance* model = guard->GetAnimInstance();
    ASSERT_NE(model, nullptr);
    int index = -1;
    CRagDollDynObject* doll = g_pDynamicsManager->TakeFreeRagDoll(&index, guard);
    if (doll == nullptr) GTEST_SKIP() << "the demo figure has no rag-dolls";
    guard->SetLife(0.0f);
    guard->SetMovementState(kStateDead);
    const uint32_t death = GameMilliseconds();
    guard->DeathTime = death;
    doll->TakeOver(model);
    guard->HeldProp = doll;
    guard->HeldPropId = index;
    guard->GruntFlags2 |= GRUNTF2_RAGDOLL;
    uint32_t handedBack = 0;
    for (int i = 0; i < 800 && handedBack == 0; ++i) {
        Frames(1);
        if (guard->HeldProp == nullptr) handedBack = GameMilliseconds();
    }
    ASSERT_NE(handedBack, 0u) << "settled within 16 s";
    Frames(5);
    EXPECT_GT(handedBack - death, 8000u);
    EXPECT_NE(guard->GruntFlags2 & GRUNTF2_POSETAKEN, 0u);
    EXPECT_EQ(guard->GruntFlags2 & GRUNTF2_RAGDOLL, 0u);
    EXPECT_EQ(guard->HeldPropId, -1);
    FVEC3 ground;
    const FVEC3 at = At(guard);
    ASSERT_NE(guard->FindGroundAt(FVEC3{at.x, at.y + 100.0f, at.z}, &ground), nullptr);
    EXPECT_NEAR(at.y, ground.y, 2.0f) << "on the ground point, frames later";
    // The slot is free again.
    int again = -1;
    EXPECT_NE(g_pDynamicsManager->TakeFreeRagDoll(&again, nullptr), nullptr);
    if (again >= 0) g_pDynamicsManager->ReleaseRagDoll(again);
}

}  // namespace demosoldiermovestest

namespace demosoldiermovestest {

// A soldier knocked down (as a throw off a bike does) lies until his rag doll rests, then gets
// up by the state of the side he lies on: toppled forward he lies on his face (152), thrown
// back he lies on his back (153); well before the 4 s that a doll never at rest would wait.
TEST_F(DemoSoldierMovesTest, AKnockedDownSoldierGetsUpByTheSideHeLiesOnOnceHisRagDollRests) {
    RunTheLevelsFirstFrame();
    const struct {
        const char* name;
        float push;  // along the facing: forward is positive
        int32_t getUp;
    } cases[] = {{"PatrolGuard", 900.0f, 152}, {"SleepingGuard", -900.0f, 153}};
    for (const auto& c : cases) {
        CHLOGrunt* s = Soldier(c.name);
        ASSERT_NE(s, nullptr) << c.name;
        s->SetAction(1, HOLD_POSITION);
        s->KnockOut(0);
        if (s->HeldProp == nullptr) GTEST_SKIP() << "no free rag doll";
        ASSERT_NE(s->GruntFlags & GRUNTF_KNOCKEDDOWN, 0u);
        FVEC3 r;
        s->GetRotation(&r);
        const float yaw = r.y * 0.01745329f;
        s->HeldProp->AddForce(FVEC3{std::sin(yaw) * c.push, 0.0f, std::cos(yaw) * c.push});
        const uint32_t down = GameMilliseconds();
        uint32_t up = 0;
        int32_t state = -1;
        for (int i = 0; i < 250 && up == 0; ++i) {
            Frames(1);
            if ((s->GruntFlags & GRUNTF_KNOCKEDDOWN) == 0) {
                up = GameMilliseconds();
                state = s->MovementState;
            }
        }
        ASSERT_NE(up, 0u) << c.name;
        EXPECT_EQ(state, c.getUp) << c.name;
        EXPECT_LT(up - down, 4000u) << c.name << ": up when the rag doll rested";
        EXPECT_EQ(s->HeldProp, nullptr) << c.name;
    }
}

// The player's own soldier knocked down: his camera watches him lie (mode 64 on him) and, once
// he is up, follows him again with the soldier's view record back at its defaults.
TEST_F(DemoSoldierMovesTest, TheCameraWatchesThePlayersKnockedDownSoldierAndFollowsHimOnceUp) {
    RunTheLevelsFirstFrame();
    CLocalPlayer& player = g_localPlayers[0];
    CHLOGrunt* s = AsGrunt(player.controlledUnit);
    ASSERT_TRUE(s != nullptr && player.camera != nullptr);
    player.camera->viewRecords[1].positionOffset = FVEC3{0.0f, 400.0f, 900.0f};
    s->KnockOut(0);
    if (s->HeldProp == nullptr) GTEST_SKIP() << "no free rag doll";
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_WATCH);
    EXPECT_EQ(player.camera->watchedObject, s);
    for (int i = 0; i < 250 && (s->GruntFlags & GRUNTF_KNOCKEDDOWN) != 0; ++i) Frames(1);
    ASSERT_EQ(s->GruntFlags & GRUNTF_KNOCKEDDOWN, 0u);
    EXPECT_EQ(player.camera->mode, PLAYER_CAMERA_FOLLOW);
    const FVEC3 offset = player.camera->viewRecords[1].positionOffset;
    EXPECT_EQ(offset.y, 80.0f);
    EXPECT_EQ(offset.z, 160.0f);
}

}  // namespace demosoldiermovestest
