// The rows of units that follow another, in the running demo level through the game's table: a
// unit set following walks to the one it follows (and, with the catch-up switch on, speeds up
// with its distance), a dead or stunned unit takes no such order, a guard dog is ready once it
// has someone to follow, and the companion stops only while the mission's state allows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/Vector.h"
#include "DemoObjectsSupport.h"
#include "ai/AIBrain.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/nav/MoveInfo.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "player/script/LevelModule.h"
#include "shell/Mission.h"
#include "world/WaypointManager.h"

namespace followrowstest {

constexpr int32_t kDoor = 1;
constexpr int32_t kSentry = 22;
constexpr int32_t kSleeper = 23;
constexpr int32_t kPlayer = 24;
constexpr int32_t kDog = 44;
constexpr int32_t kNobody = 999;

// Only the follow behaviour is the game's own: the brains follow when told and want nothing else.
CBehaviour* FollowOnly(int32_t type, CHLOUnit* owner) {
    return type == BEHAVIOUR_FOLLOW_TARGET ? CreateGameBehaviour(type, owner) : CreateInertBehaviour(type, owner);
}

class FollowRowsTest : public demoobjects::DemoObjectsTest {
protected:
    BehaviourFactory BrainFactory() const override { return &FollowOnly; }
    static GameFuncs& Game() { return *GetGameFuncs(); }
    static CHLOUnit* Unit(int32_t id) { return dynamic_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static float Distance(const CHLO* a, const CHLO* b) {
        FVEC3 p, q;
        a->GetPosition(&p);
        b->GetPosition(&q);
        return Vec3Length(Vec3Sub(p, q));
    }
    // The highest speed the unit reaches in the frames.
    static float TopSpeed(const CHLOUnit* unit, int frames) {
        float top = 0.0f;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            top = std::max(top, unit->CurrentSpeed);
        }
        return top;
    }
};

// The follow order and its guards: the follower walks towards the unit it follows and keeps it;
// the catch-up switch raises its speed with the distance; a dead, stunned or unknown unit and an
// object that is no unit change nothing.
TEST_F(FollowRowsTest, AUnitSetFollowingWalksAfterItsLeaderAndCatchesUpWithTheSwitchOn) {
    CHLOUnit* sentry = Unit(kSentry);
    CHLOUnit* player = Unit(kPlayer);
    StopTheSentry(sentry);
    // The player waits at the waypoint farthest from the sentry.
    FVEC3 post, far{};
    sentry->GetPosition(&post);
    for (int32_t i = 0; i < g_pWaypointManager->GetCount(); ++i) {
        const FVEC3& at = *g_pWaypointManager->GetPosition(i);
        if (Vec3Length(Vec3Sub(at, post)) > Vec3Length(Vec3Sub(far, post))) far = at;
    }
    player->SetPosition(&far, 1);
    const float start = Distance(sentry, player);
    ASSERT_GT(start, 1000.0f) << "the demo's waypoints lie far apart";

    Game().UnitFollowHLO(kSentry, kPlayer, 0);
    EXPECT_EQ(sentry->FollowTarget, player);
    EXPECT_EQ(sentry->FollowValue, 0);
    TopSpeed(sentry, 30);  // under way
    const float walking = TopSpeed(sentry, 20);
    EXPECT_LT(Distance(sentry, player), start) << "he walks towards the player";
    Game().UnitSetField(kSentry, 1);
    EXPECT_EQ(sentry->FollowValue, 1);
    const float catchingUp = TopSpeed(sentry, 20);
    EXPECT_GT(catchingUp, walking * 1.1f) << "far behind, the switch speeds him up past his walk";

    struct Case {
        const char* what;
        int32_t follower;
        int32_t followed;
        std::function<void()> prepare;
    };
    CHLOUnit* sleeper = Unit(kSleeper);
    const std::vector<Case> refused = {
        {"a dead follower", kSleeper, kPlayer, [&] { sleeper->Life = 0.0f; }},
        {"a stunned follower", kSleeper, kPlayer, [&] { sleeper->StunUntil = GameMilliseconds() + 60000; }},
        {"an unknown follower", kNobody, kPlayer, [] {}},
        {"an unknown leader", kSleeper, kNobody, [] {}},
        {"a door to follow", kSleeper, kDoor, [] {}},
    };
    for (const Case& c : refused) {
        const float life = sleeper->Life;
        c.prepare();
        Game().UnitFollowHLO(c.follower, c.followed, 1);
        EXPECT_EQ(sleeper->FollowTarget, nullptr) << c.what;
        EXPECT_EQ(sleeper->FollowValue, 0) << c.what;
        sleeper->Life = life;
        sleeper->StunUntil = 0;
    }
    Game().UnitSetField(kNobody, 1);  // nothing to set

    // A unit that may not move cannot walk there: it turns to face the one it follows all the same.
    sleeper->SetCanMove(0);
    Game().UnitFollowHLO(kSleeper, kPlayer, 1);
    EXPECT_EQ(sleeper->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    EXPECT_EQ(sleeper->FollowTarget, player);
    EXPECT_EQ(sleeper->FollowValue, 1);
}

TEST_F(FollowRowsTest, AGuardDogIsReadyOnlyAliveAwakeAndWithSomeoneToFollow) {
    CHLOUnit* dog = Unit(kDog);
    ASSERT_NE(CHLOAnimal::AsAnimal(dog), nullptr);
    EXPECT_EQ(Game().DogIsReady(kDog), 0) << "nobody to follow";
    Game().UnitFollowHLO(kDog, kPlayer, 0);
    EXPECT_EQ(Game().DogIsReady(kDog), 1);
    dog->StunUntil = GameMilliseconds() + 60000;
    EXPECT_EQ(Game().DogIsReady(kDog), 0) << "stunned";
    dog->StunUntil = 0;
    const float life = dog->Life;
    dog->Life = 0.0f;
    EXPECT_EQ(Game().DogIsReady(kDog), 0) << "dead";
    dog->Life = life;
    Game().UnitFollowHLO(kSentry, kPlayer, 0);
    EXPECT_EQ(Game().DogIsReady(kSentry), 0) << "a soldier is no dog";
    EXPECT_EQ(Game().DogIsReady(kNobody), 0);

    // Called off by its handler (the one it follows): it lets go, its life given back; a soldier
    // whom no dog follows calls off nothing.
    dog->Life = dog->MaxLife * 0.5f;
    Game().DogCallOff(kSentry);
    EXPECT_EQ(dog->Life, dog->MaxLife * 0.5f);
    Game().DogCallOff(kNobody);
    Game().DogCallOff(kPlayer);
    EXPECT_EQ(dog->Life, dog->MaxLife);
}

// The companion (the unit whose brain has the companion's row) forgets whom it follows and stops,
// but only while the mission's state is 1 and the row names an object; that object is unchanged.
TEST_F(FollowRowsTest, TheCompanionStopsFollowingOnlyWhileTheMissionAllowsIt) {
    CHLOUnit* companion = Unit(kSentry);
    StopTheSentry(companion);
    ASSERT_NE(companion->Brain, nullptr);
    companion->Brain->AddRow(CAIBrain::kCompanionType);
    ASSERT_EQ(g_pCompanionUnit, companion);
    auto* follow = dynamic_cast<CBehaviourFollowTarget*>(companion->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET));
    ASSERT_NE(follow, nullptr);
    CompanionSetFollowTarget(companion, Unit(kPlayer));
    Frames(20);
    ASSERT_EQ(companion->RouteDone, 0) << "he is on his way to the player";

    Game().UnitStopFollowInMission(kDoor);  // the mission's state is 0
    EXPECT_EQ(follow->GetTarget(), Unit(kPlayer));
    Game().MissionSetState(1);
    Game().UnitStopFollowInMission(kNobody);
    EXPECT_EQ(follow->IsFollowing(), 1) << "the row names no object";

    CHLOUnit* named = Unit(kSleeper);
    const int32_t namedAction = named->Action;
    Game().UnitStopFollowInMission(kSleeper);
    EXPECT_EQ(follow->GetTarget(), nullptr);
    EXPECT_EQ(follow->IsFollowing(), 0);
    EXPECT_EQ(companion->RouteDone, 1) << "stopped";
    EXPECT_EQ(companion->MoveInfo.RouteStatus(), MOVE_HAS_NO_ROUTE);
    EXPECT_EQ(named->Action, namedAction) << "the unit named is not changed";
    Game().MissionSetState(0);
}

}  // namespace followrowstest
