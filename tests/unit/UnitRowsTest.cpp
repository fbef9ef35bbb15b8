// The object, unit and door rows on the demo level's own objects, in the running game (the level
// started and stepped through the game's frame): doors locked, moved and read; objects looked up,
// flagged and sided; units killed, spared and given experience; orders, waypoints and placement
// through the one action change; targets, alertness and the detection monitor; every unguarded row
// with an identifier of no object or of another kind; and what the demo's script does with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "DemoObjectsSupport.h"
#include "ai/DetectionMonitor.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/MovementStates.h"
#include "ai/AIBrain.h"
#include "media/anim/AnimInstance.h"
#include "player/script/ScriptHandles.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/SaveState.h"
#include "world/EnvInstance.h"
#include "world/NoiseEventManager.h"
#include "world/SwitchManager.h"
#include "world/WaypointManager.h"

namespace unitrowstest {

constexpr int32_t kDoor = 1;
constexpr int32_t kCrate = 10;
constexpr int32_t kTarget = 17;
constexpr int32_t kRifle = 25;
constexpr int32_t kAmmo = 26;
constexpr int32_t kSentry = 22;
constexpr int32_t kSleeper = 23;
constexpr int32_t kPlayer = 24;
constexpr int32_t kCar = 31;
constexpr int32_t kDog = 44;
constexpr int32_t kPrisoner = 21;
// The demo's second objective: throw the lever.
constexpr int32_t kSwitchObjective = 1;
constexpr int32_t kNobody = 999;

class UnitRowsTest : public demoobjects::DemoObjectsTest {
protected:
    static GameFuncs& Game() { return *GetGameFuncs(); }
    static CHLOGrunt* Soldier(int32_t id) { return AsGrunt(g_pHLOManager->GetHLO(id)); }
    static CHLOUnit* Unit(int32_t id) { return dynamic_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static CHLODoor* Door() { return CHLODoor::Find(kDoor); }
};

// ---- Doors ----

TEST_F(UnitRowsTest, DoorsAreLockedReadAndMovedThroughTheirRows) {
    EXPECT_EQ(Game().DoorIsOpen(kNobody), 0);
    EXPECT_EQ(Game().DoorGetMode(kNobody), 0);
    EXPECT_EQ(Game().DoorIsOpen(kCrate), 0);
    EXPECT_EQ(Game().DoorSetMode(kNobody, 3), nullptr);
    CHLODoor* door = Door();
    ASSERT_NE(door, nullptr);
    door->DoorFlags |= CHLODoor::kClosed;
    EXPECT_EQ(Game().DoorIsOpen(kDoor), 0);

    door->DoorFlags &= ~CHLODoor::kLocked;
    Events().clear();
    Game().DoorLock(kDoor);
    EXPECT_NE(door->DoorFlags & CHLODoor::kLocked, 0u);
    const auto locked = EventsOf(EvDoorChanged::code);
    ASSERT_EQ(locked.size(), 1u);
    EXPECT_EQ(locked[0].words, (std::vector<int32_t>{kDoor, 4, -1}));
    Game().DoorUnlock(kDoor);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kLocked, 0u);
    EXPECT_EQ(EventsOf(EvDoorChanged::code).back().words, (std::vector<int32_t>{kDoor, 5, -1}));

    EXPECT_EQ(Game().DoorSetMode(kDoor, 7), reinterpret_cast<OwHLO*>(door));
    EXPECT_EQ(Game().DoorGetMode(kDoor), 7);
    EXPECT_EQ(Game().DoorSetFlags(kDoor, CHLODoor::kAutoClose, CHLODoor::kQuiet), reinterpret_cast<OwHLO*>(door));
    EXPECT_EQ(door->DoorFlags & CHLODoor::kAutoClose, 0u);
    EXPECT_NE(door->DoorFlags & CHLODoor::kQuiet, 0u);

    // Opened, it stands open; a door still swinging (jammed) is not shut by a move of 0.
    Game().DoorMove(kDoor, 1.0f);
    Frames(150);
    EXPECT_EQ(Game().DoorIsOpen(kDoor), 1);
    door->DoorFlags |= CHLODoor::kMoving;
    Game().DoorMove(kDoor, 0.0f);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u);
}

// ---- Objects ----

TEST_F(UnitRowsTest, AnUnknownIdentifierAnswersNoObject) {
    float position[3] = {5.0f, 5.0f, 5.0f};
    float rotation[3] = {5.0f, 5.0f, 5.0f};
    EXPECT_EQ(Game().HLOGetPlayer(kNobody), 255);
    EXPECT_EQ(Game().HLOIsActive(kNobody), 0);
    EXPECT_EQ(Game().HLOGetPosition(position, kNobody), position);
    EXPECT_EQ(Game().HLOGetRotation(rotation, kNobody), rotation);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(position[i], 0.0f);
        EXPECT_EQ(rotation[i], 0.0f);
    }
    EXPECT_EQ(Game().HLOGetPosition(nullptr, kSentry), nullptr);
    EXPECT_EQ(Game().HLOGetById(kNobody), nullptr);
    EXPECT_EQ(Game().HLOGetPlayer(kSentry), 1);
    EXPECT_EQ(Game().HLOIsGrunt(kSentry), 1);
    EXPECT_EQ(Game().HLOIsUnit(kCrate), 0);
    EXPECT_EQ(Game().HLOIsUnit(kDog), 1);
}

// A unit answers whether its statistics keep it from being targeted (a soldier's base human row, a
// dog's animal row), a vehicle never; a target object its hit bit; other kinds and no object 0.
TEST_F(UnitRowsTest, TheKillExemptionQueryReadsEachKindsStatistics) {
    for (const int32_t id : {kNobody, kSentry, kDog, kCar, kCrate, kDoor}) EXPECT_EQ(Game().HLOIsHit(id), 0) << id;
    CHLOGrunt* sentry = Soldier(kSentry);
    const auto* human = static_cast<const HumanStat*>(sentry->Stat);
    ASSERT_NE(human->baseStat, nullptr);
    BaseHumanStat exemptBase = *human->baseStat;
    exemptBase.notTargetable = 1;
    HumanStat exempt = *human;
    exempt.baseStat = &exemptBase;
    sentry->Stat = &exempt;
    CHLOUnit* dog = Unit(kDog);
    const StatHead* dogStat = dog->Stat;
    AnimalStat exemptDog = *static_cast<const AnimalStat*>(dogStat);
    exemptDog.notTargetable = 1;
    dog->Stat = &exemptDog;
    EXPECT_EQ(Game().HLOIsHit(kSentry), 1);
    EXPECT_EQ(Game().HLOIsHit(kDog), 1);
    sentry->Stat = human;
    dog->Stat = dogStat;
}

TEST_F(UnitRowsTest, ActivationFlagsAndModelsOfObjects) {
    CHLO* crate = g_pHLOManager->GetHLO(kCrate);
    ASSERT_NE(crate, nullptr);
    ASSERT_EQ(Game().HLOIsActive(kCrate), 1);
    const uint32_t activated = crate->ActivationTime;
    Frames(5);
    Game().HLOActivate(kCrate);  // already active: its activation is not run again
    EXPECT_EQ(crate->ActivationTime, activated);
    Game().HLODeactivate(kCrate);
    EXPECT_EQ(Game().HLOIsActive(kCrate), 0);
    Game().HLOActivate(kCrate);
    EXPECT_EQ(Game().HLOIsActive(kCrate), 1);
    EXPECT_NE(crate->ActivationTime, activated);
    // The level's groups (the yard's: the two guards and the dog) follow activation, also when the
    // object was active already.
    CHLO* sentry = g_pHLOManager->GetHLO(kSentry);
    const uint32_t sentryActivated = sentry->ActivationTime;
    constexpr int32_t kYardGroup = 0;
    ASSERT_EQ(Game().SpawnCountActive(kYardGroup), 3);
    Game().SpawnSetUnitActive(kSentry, 0);
    EXPECT_EQ(Game().SpawnCountActive(kYardGroup), 2);
    Game().HLOActivate(kSentry);
    EXPECT_EQ(Game().SpawnCountActive(kYardGroup), 3) << "marked again";
    EXPECT_EQ(sentry->ActivationTime, sentryActivated) << "not activated again";

    Game().HLOSetFlag8(kCrate);
    EXPECT_NE(crate->Flags & 0x8u, 0u);
    Game().HLOSetFlag8Value(kCrate, 2);  // only exactly 1 sets it
    EXPECT_EQ(crate->Flags & 0x8u, 0u);
    Game().HLOSetFlag8Value(kCrate, 1);
    EXPECT_NE(crate->Flags & 0x8u, 0u);
    Game().HLOClearFlag8(kCrate);
    EXPECT_EQ(crate->Flags & 0x8u, 0u);

    ASSERT_NE(crate->Instance, nullptr);
    Game().HLOModelSetFlag2(kCrate, 2);
    EXPECT_EQ(Game().HLOModelHasFlag2(kCrate), 0);
    Game().HLOModelSetFlag2(kCrate, 1);
    EXPECT_EQ(Game().HLOModelHasFlag2(kCrate), 1);

    // A visible model is left as it is; a hidden one is shown.
    const uint32_t flags = crate->Instance->flags;
    ASSERT_EQ(flags & INSTF_HIDDEN, 0u);
    Game().HLOModelShow(Game().HLOGetById(kCrate));
    EXPECT_EQ(crate->Instance->flags, flags);
    crate->Instance->SetVisible(0, 0);
    Game().HLOModelShow(Game().HLOGetById(kCrate));
    EXPECT_EQ(crate->Instance->flags & INSTF_HIDDEN, 0u);

    // Items only: the item model's hidden bit.
    CHLO* ammo = g_pHLOManager->GetHLO(kAmmo);
    ASSERT_NE(ammo->Instance, nullptr);
    Game().ItemSetVisible(kAmmo, 0);
    EXPECT_NE(ammo->Instance->flags & 0x10000u, 0u);
    Game().ItemSetVisible(kAmmo, 1);
    EXPECT_EQ(ammo->Instance->flags & 0x10000u, 0u);
    Game().ItemSetVisible(kCrate, 0);
    EXPECT_EQ(crate->Instance->flags & 0x10000u, 0u);

    Game().HLOSetDamageable(kCrate, 0);
    EXPECT_EQ(crate->Flags2 & HLOF2_DAMAGEABLE, 0);
    Game().HLOSetDamageable(kCrate, 1);
    EXPECT_NE(crate->Flags2 & HLOF2_DAMAGEABLE, 0);
}

TEST_F(UnitRowsTest, SidesAreReadAndWrittenByTheirLowBytes) {
    for (auto& row : g_sideRelation)
        for (int32_t& entry : row) entry = 0;
    g_sideRelation[3][1] = 1;
    EXPECT_EQ(Game().SidesAreHostile(0x103, 1), 1);
    EXPECT_EQ(Game().SidesAreHostile(1, 3), 0);
    Game().SidesMakeHostile(0, 2);
    EXPECT_EQ(g_sideRelation[0][2], 1);
    EXPECT_EQ(g_sideRelation[2][0], 1);
    Game().SideMakeFriendlyOneWay(2, 0);
    EXPECT_EQ(g_sideRelation[2][0], 0);
    EXPECT_EQ(g_sideRelation[0][2], 1);
    Game().SidesMakeFriendly(0, 2);
    EXPECT_EQ(g_sideRelation[0][2], 0);
    // Sides 8 and 300 (low byte 44) lie outside the table: ignored, and read as 0.
    Game().SidesMakeHostile(8, 0);
    Game().SidesMakeHostile(300, 0);
    EXPECT_EQ(Game().SidesAreHostile(8, 0), 0);
    EXPECT_EQ(Game().SidesAreHostile(0, 300), 0);
    g_sideRelation[3][1] = 0;
    for (const auto& row : g_sideRelation)
        for (const int32_t entry : row) EXPECT_EQ(entry, 0);
}

// Every unguarded row, given an identifier of no object or of another kind, does nothing and
// answers its failure value.
TEST_F(UnitRowsTest, UnguardedRowsWithNoObjectOrAnotherKindAnswerTheirFailureValue) {
    struct Case {
        const char* name;
        std::function<int64_t(int32_t)> call;
        int64_t failure;
        int32_t otherKind;  // an object of a kind the row does not work on (0: every kind works)
    };
    static float point[3] = {1.0f, 2.0f, 3.0f};
    const std::vector<Case> cases = {
        {"HLOGetType", [](int32_t id) { return Game().HLOGetType(id); }, -1, 0},
        {"HLOGetKey", [](int32_t id) { return Game().HLOGetKey(id); }, -1, 0},
        {"HLOModelSetTransform", [](int32_t id) { return Game().HLOModelSetTransform(id, 1, 2, 3); }, 0, 0},
        {"UnitEnableDamage", [](int32_t id) { return (int64_t)(Game().UnitEnableDamage(id) != nullptr); }, 0, kCrate},
        {"UnitDisableDamage", [](int32_t id) { return (int64_t)(Game().UnitDisableDamage(id) != nullptr); }, 0, kCrate},
        {"UnitKillWithAction", [](int32_t id) { return Game().UnitKillWithAction(id, 1); }, 0, kCrate},
        {"GruntIsCaptured", [](int32_t id) { return Game().GruntIsCaptured(id); }, 0, kDog},
        {"GruntIsHeld", [](int32_t id) { return Game().GruntIsHeld(id); }, 0, kDog},
        {"GruntIsEngaged", [](int32_t id) { return Game().GruntIsEngaged(id); }, 0, kDog},
        {"UnitSetRotationIfUnit", [](int32_t id) { return Game().UnitSetRotationIfUnit(id, 0); }, 0, kCrate},
        {"UnitGetMovementState", [](int32_t id) { return Game().UnitGetMovementState(id); }, -1, kDog},
        {"UnitRequestActionOrIdle", [](int32_t id) { return Game().UnitRequestActionOrIdle(id, 1, 1); }, 0, kCrate},
        {"GruntRagDollPush", [](int32_t id) { return Game().GruntRagDollPush(id); }, 0, kDog},
        {"UnitPlayCustomAnim", [](int32_t id) { return Game().UnitPlayCustomAnim(id, nullptr); }, 0, kDog},
        {"UnitGetScriptValueB", [](int32_t id) { return Game().UnitGetScriptValueB(id); }, 0, kCrate},
        {"UnitSetFlag", [](int32_t id) { return (int64_t)(Game().UnitSetFlag(id, 1) != nullptr); }, 0, kCrate},
        {"HLOGetGroundInstance", [](int32_t id) { return (int64_t)(Game().HLOGetGroundInstance(id) != nullptr); }, 0, 0},
        {"UnitPlaceAtWaypointAndForget", [](int32_t id) { return Game().UnitPlaceAtWaypointAndForget(id, -5); }, 0, 0},
        {"HLOModelApply", [](int32_t id) { return Game().HLOModelApply(id, nullptr); }, 0, 0},
    };
    const std::vector<std::function<void(int32_t)>> quiet = {
        [](int32_t id) { Game().UnitAttack(id, kPlayer); },
        [](int32_t id) { Game().UnitAttackFor(id, kPlayer, 3); },
        [](int32_t id) { Game().UnitEngage(id, kPlayer); },
        [](int32_t id) { Game().UnitClearThreats(id); },
        [](int32_t id) { Game().DogCallOff(id); },
        [](int32_t id) { Game().UnitLookAt(id, kPlayer); },
        [](int32_t id) { Game().UnitFaceUnit(id, kPlayer, 0); },
        [](int32_t id) { Game().UnitTurnToFace(id, point); },
        [](int32_t id) { Game().GruntStopAction(id); },
        [](int32_t id) { Game().GruntLeap(id, 100.0f, 50.0f); },
        [](int32_t id) { Game().UnitSetRotationFromWaypoint(id, 0); },
        [](int32_t id) { Game().UnitTeleportToWaypoint(id, 0); },
        [](int32_t id) { Game().GruntReleaseCarried(id, kRifle); },
        [](int32_t id) { Game().UnitSetHomeWaypoint(id, 0); },
        [](int32_t id) { Game().GruntPlaceAt(id, point, point); },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(kNobody), c.failure) << c.name;
        EXPECT_EQ(c.call(-1), c.failure) << c.name;
        if (c.otherKind != 0) {
            EXPECT_EQ(c.call(c.otherKind), c.failure) << c.name << " of another kind";
        }
    }
    const uint32_t crateFlags = g_pHLOManager->GetHLO(kCrate)->Flags;
    for (const auto& call : quiet) {
        call(kNobody);
        call(kDoor);  // a door is no unit; a unit's own rows leave it alone
    }
    // Both ends of a pair must exist: a unit is not touched for a target of no object.
    CHLOUnit* sentry = Unit(kSentry);
    const int32_t action = sentry->Action;
    Game().UnitAttack(kSentry, kNobody);
    Game().UnitSetTarget(kSentry, kNobody);
    Game().UnitLookAt(kSentry, kNobody);
    EXPECT_EQ(sentry->PrimaryTarget, nullptr);
    EXPECT_EQ(sentry->Action, action);
    EXPECT_EQ(g_pHLOManager->GetHLO(kCrate)->Flags, crateFlags);
    EXPECT_TRUE(Door() != nullptr && Door()->Type == HLOT_DOOR);
}

// ---- Life ----

TEST_F(UnitRowsTest, WhoIsDeadByKind) {
    CHLOVehicle* car = dynamic_cast<CHLOVehicle*>(g_pHLOManager->GetHLO(kCar));
    ASSERT_NE(car, nullptr);
    CHLOGrunt* sleeper = Soldier(kSleeper);
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t id;
        int32_t dead;
    };
    const std::vector<Case> cases = {
        {"no object", [] {}, kNobody, 1},
        {"door", [] {}, kDoor, 0},
        {"feature", [] {}, kCrate, 0},
        {"item", [] {}, kAmmo, 0},
        {"vehicle at 0.5", [car] { car->Life = 0.5f; }, kCar, 0},
        {"vehicle at 0.0", [car] { car->Life = 0.0f; }, kCar, 1},
        {"living soldier", [] {}, kSleeper, 0},
        {"dead soldier", [sleeper] { sleeper->Life = 0.0f; }, kSleeper, 1},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(Game().UnitIsDead(c.id), c.dead) << c.what;
        EXPECT_EQ(Game().UnitIsOutOfAction(c.id), c.dead) << c.what;
    }
    EXPECT_EQ(Game().UnitGetHealth(kDoor), 0.0f);
    EXPECT_EQ(Game().UnitGetHealth(kNobody), 0.0f);
    EXPECT_EQ(Game().UnitGetHealthLevel(kCrate), 0.0f);
}

TEST_F(UnitRowsTest, AKilledUnitDiesUnlessItTakesNoDamage) {
    CHLOGrunt* sentry = Soldier(kSentry);
    ASSERT_GT(sentry->Life, 0.0f);
    Game().UnitDisableDamage(kSentry);
    EXPECT_EQ(sentry->Destructible, 0);
    Game().UnitKill(kSentry);
    EXPECT_GT(sentry->Life, 0.0f);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 0);
    const float life = sentry->Life;
    Game().UnitDamage(kSentry, 10.0f);
    EXPECT_EQ(sentry->Life, life);

    Game().UnitEnableDamage(kSentry);
    Game().UnitDamage(kSentry, 10.0f);
    EXPECT_EQ(sentry->Life, life - 10.0f);
    Game().UnitApplyValue(kSentry, 5.0f);
    EXPECT_EQ(sentry->Life, life - 5.0f);
    Game().UnitKill(kSentry);
    EXPECT_EQ(sentry->Life, 0.0f);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 1);
}

TEST_F(UnitRowsTest, AUnitTheLevelKeepsAliveSurvivesEveryBlowUntilItMayDieAgain) {
    Frames(1);  // the script's first frame sends the sentry on his patrol
    CHLOGrunt* sentry = Soldier(kSentry);
    CHLOUnit* dog = Unit(kDog);
    Game().UnitSetCanDieOff(kSentry);
    Game().UnitSetCanDieOff(kDog);
    Game().UnitKill(kSentry);
    Game().UnitKill(kDog);
    EXPECT_EQ(sentry->Life, 1.0f);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 0);
    EXPECT_GT(dog->Life, 0.0f);
    // A lethal shot neither kills him nor throws him down as a body.
    const FVEC3 way{0.0f, 0.0f, 1.0f};
    sentry->Hit(&way, 500.0f, Unit(kPlayer));
    EXPECT_EQ(sentry->Life, 1.0f);
    EXPECT_EQ(sentry->HeldProp, nullptr);
    Frames(50);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 0);
    EXPECT_NE(sentry->MovementState, 31);
    for (const auto& e : EventsOf(85)) EXPECT_NE(e.words[0], kSentry);
    // Let die again, the next blow kills.
    Game().UnitSetCanDieOn(kSentry);
    Game().UnitDamage(kSentry, 5.0f);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 1);
    Frames(5);
    EXPECT_EQ(Game().UnitIsDead(kSentry), 1);
}

TEST_F(UnitRowsTest, ExperienceStaysWithinZeroToNine) {
    CHLOGrunt* sentry = Soldier(kSentry);
    Game().UnitSetExperienceLevel(kSentry, 12);
    EXPECT_EQ(Game().UnitGetExperienceLevel(kSentry), 9);
    Game().UnitSetExperienceLevel(kSentry, -3);
    EXPECT_EQ(Game().UnitGetExperienceLevel(kSentry), 0);
    Game().UnitSetExperienceLevel(kSentry, 5);
    Game().UnitRaiseExperienceLevel(kSentry, 3);
    EXPECT_EQ(Game().UnitGetExperienceLevel(kSentry), 5);
    Game().UnitRaiseExperienceLevel(kSentry, 7);
    EXPECT_EQ(Game().UnitGetExperienceLevel(kSentry), 7);
    Game().UnitSetExperienceLevel(kSentry, 9);
    sentry->PendingExperience = 0;
    Game().UnitAddExperience(kSentry, 20);  // positive points at 9 are ignored
    EXPECT_EQ(sentry->PendingExperience, 0);
    Game().UnitAddExperience(kSentry, -4);  // negative ones applied
    EXPECT_EQ(sentry->PendingExperience, -4);
    EXPECT_EQ(Game().UnitGetExperienceLevel(kNobody), 0);
    EXPECT_EQ(Game().UnitSetExperienceLevel(kDog, 3), nullptr);
}

// ---- Orders ----

TEST_F(UnitRowsTest, SettingTheActionGoesThroughTheOneActionChange) {
    EXPECT_EQ(Game().UnitGetAIState(kNobody), 13);
    CHLOUnit* sleeper = Unit(kSleeper);
    sleeper->Action = HOLD_POSITION;
    sleeper->ActionTime = 1;
    sleeper->RouteSearch.state = 0;
    Game().UnitSetAIState(kSleeper, HOLD_POSITION);  // the current one: only the ladder record resets
    EXPECT_EQ(sleeper->ActionTime, 1u);
    EXPECT_EQ(sleeper->RouteSearch.state, 2);
    Frames(2);
    Game().UnitSetAIState(kSleeper, DO_NOTHING);
    EXPECT_EQ(sleeper->Action, DO_NOTHING);
    EXPECT_EQ(sleeper->ActionTime, GameMilliseconds());
    sleeper->Action = FOLLOW_ROUTE;
    sleeper->ActionTime = 1;
    Game().UnitSetAIState(kSleeper, FOLLOW_ROUTE);  // following a route is always applied again
    EXPECT_EQ(sleeper->ActionTime, GameMilliseconds());
    // Actions outside 0..23 are refused.
    Game().UnitSetAIState(kSleeper, 24);
    Game().UnitSetAIState(kSleeper, -1);
    EXPECT_EQ(sleeper->Action, FOLLOW_ROUTE);

    // A unit stuck while routing keeps that through every row that sets the action.
    sleeper->Action = STUCK_WHILST_ROUTING;
    Game().UnitSetWaypointEx(kSleeper, 0, 0);
    Game().UnitSetWaypoint(kSleeper, -1);
    Game().UnitSetAIState(kSleeper, HOLD_POSITION);
    Game().UnitSetRotationFromWaypoint(kSleeper, 1);
    Game().GruntStopAction(kSleeper);
    EXPECT_EQ(sleeper->Action, STUCK_WHILST_ROUTING);

    // Holding position already, a stop order leaves the action's start time alone.
    sleeper->Action = HOLD_POSITION;
    sleeper->ActionTime = 1;
    Game().UnitSetWaypoint(kSleeper, -1);
    EXPECT_EQ(sleeper->ActionTime, 1u);
    EXPECT_EQ(Game().UnitHasNoWaypoint(kSleeper), 1);
    Game().UnitSetWaypoint(kSleeper, 2);
    EXPECT_EQ(Game().UnitGetWaypoint(kSleeper), 2);
    EXPECT_EQ(sleeper->Action, FOLLOW_WAYPOINTS);

    // Movement states outside 0..344 are refused.
    CHLOGrunt* soldier = Soldier(kSleeper);
    const int32_t state = soldier->MovementState;
    Game().GruntSetMovementState(kSleeper, 345);
    Game().GruntSetMovementState(kSleeper, -1);
    EXPECT_EQ(soldier->MovementState, state);
}

// Whether a unit can take an action answers what UnitRequestAction would do from the unit's state,
// and changes nothing: standing, a soldier can take an object up (229) but not climb down a ladder
// it is not on (57); the request then takes it into the pick-up (243), which ends standing again.
TEST_F(UnitRowsTest, WhetherAnActionCanBeTakenFollowsTheMovementStateTable) {
    CHLOGrunt* soldier = Soldier(kSentry);
    ASSERT_NE(soldier, nullptr);
    Game().GruntSetMovementState(kSentry, 3);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kSentry, 229), 1);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kSentry, 57), 0);
    EXPECT_EQ(soldier->MovementState, 3) << "asking changes nothing";
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kNobody, 229), 0);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kCrate, 229), 0);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kSentry, -1), 0);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kSentry, 100000), 0);
    // The placing rows' question (row 46 of the rules, a switch pressed standing): a standing
    // soldier has a way into it, a unit without rules none.
    EXPECT_EQ(Game().UnitHasMovementStateAnim(kSentry), 1);
    EXPECT_EQ(Game().UnitHasMovementStateAnim(kNobody), 0);
    EXPECT_EQ(Game().UnitHasMovementStateAnim(kDog), 0);

    EXPECT_EQ(Game().UnitRequestAction(kSentry, 229), 1);
    EXPECT_EQ(soldier->MovementState, 243);
    EXPECT_EQ(Game().UnitStateHasAnimInSet(kSentry, 229), 0) << "not again while picking up";
    Frames(150);
    EXPECT_NE(soldier->MovementState, 243) << "the pick-up ends";
}

TEST_F(UnitRowsTest, RespawnPicksAndPlacement) {
    CHLOGrunt* sentry = Soldier(kSentry);
    sentry->Life = 0.0f;
    Game().UnitRespawn(kSentry, -2);  // below -1: nothing at all
    EXPECT_EQ(sentry->Life, 0.0f);
    Game().UnitRespawn(kSentry, 10000);  // beyond the zones: revived where it started
    EXPECT_GT(sentry->Life, 0.0f);
    // A spawn zone of the level's: revived there.
    ASSERT_EQ(Game().InitSpawnSystem(2, 0), 1);
    Game().SpawnSetZone(1, -250.0f, 4.0f, -350.0f, 0, 0, 1);
    sentry->Life = 0.0f;
    Game().UnitRespawn(kSentry, 1);
    FVEC3 revived;
    sentry->GetPosition(&revived);
    EXPECT_GT(sentry->Life, 0.0f);
    EXPECT_NEAR(revived.x, -250.0f, 0.01f);
    EXPECT_NEAR(revived.z, -350.0f, 0.01f);
    Game().InitSpawnSystem(0, 0);

    // Y8 (index 8) has no next waypoint and is never picked; a list is read for ten candidates at most.
    const int32_t onlyEnd[] = {8, -1};
    const int32_t none[] = {-1};
    FVEC3 here;
    sentry->GetPosition(&here);
    EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 100000.0f, onlyEnd), -1);
    EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 100000.0f, none), -1);
    EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 100000.0f, nullptr), -1);
    EXPECT_EQ(Game().UnitPickWaypointInRange(kNobody, 100000.0f, onlyEnd), -1);
    const int32_t tenThenOne[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, -1};
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 100000.0f, tenThenOne), 0);
    const int32_t mixed[] = {8, 1, 8, -1};
    EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 100000.0f, mixed), 1);
    EXPECT_EQ(Game().UnitPickWaypointInRange(kSentry, 1.0f, mixed), -1);  // out of range

    // Placed 100 in front of the point, facing it along yaw 90.
    CHLOGrunt* sleeper = Soldier(kSleeper);
    FVEC3 before;
    sleeper->GetPosition(&before);
    const float point[3] = {-500.0f, 0.0f, -400.0f};
    const float rotation[3] = {0.0f, 90.0f, 0.0f};
    Game().UnitPlaceFacingPoint(kSleeper, point, rotation, 100.0f);
    FVEC3 at, turned;
    sleeper->GetPosition(&at);
    sleeper->GetRotation(&turned);
    EXPECT_NEAR(at.x, -600.0f, 0.01f);
    EXPECT_NEAR(at.z, -400.0f, 0.01f);
    EXPECT_NEAR(at.y, before.y, 0.01f);
    EXPECT_NEAR(turned.y, 90.0f, 0.01f);
    Game().UnitPlaceFacingPoint(kSleeper, nullptr, rotation, 100.0f);  // a null vector: nothing
    Game().UnitPlaceFacingPoint(kSleeper, point, nullptr, 100.0f);

    // A leap of no height is refused.
    const int32_t stateBefore = sleeper->MovementState;
    Game().GruntLeap(kSleeper, 100.0f, 0.0f);
    Game().GruntLeap(kSleeper, 100.0f, -5.0f);
    EXPECT_EQ(sleeper->MovementState, stateBefore);
}

// ---- Targets and alertness ----

TEST_F(UnitRowsTest, AlertnessStepsUpAndDownWithinItsMinimum) {
    EXPECT_EQ(Game().UnitGetAlertness(kNobody), 1);
    CHLOUnit* sentry = Unit(kSentry);
    Game().UnitSetMinAlertness(kSentry, 2);
    Game().UnitSetAlertness(kSentry, 4);
    EXPECT_EQ(Game().UnitGetAlertness(kSentry), 4);
    sentry->AlertnessRiseTime = 1;
    Game().UnitRaiseAlertness(kSentry);  // at ALARMED: nothing
    EXPECT_EQ(sentry->Alertness, 4);
    EXPECT_EQ(sentry->AlertnessRiseTime, 1u);
    Game().UnitSetMinAlertness(kSentry, 3);  // below the alertness: the alertness stays
    EXPECT_EQ(sentry->Alertness, 4);
    Game().UnitLowerAlertness(kSentry);
    EXPECT_EQ(sentry->Alertness, 3);
    Frames(2);
    Game().UnitLowerAlertness(kSentry);  // at the minimum: only the step-down time
    EXPECT_EQ(sentry->Alertness, 3);
    EXPECT_EQ(sentry->AlertnessFallTime, GameMilliseconds());

    // All units never lower a minimum; one player's units do.
    Game().AllUnitsSetAlertness(2);
    EXPECT_EQ(sentry->MinAlertness, 3);
    Game().PlayerUnitsSetAlertness(1, 2);
    EXPECT_EQ(sentry->MinAlertness, 2);
    Game().AllUnitsSetAlertness(4);
    EXPECT_EQ(sentry->MinAlertness, 4);
    EXPECT_EQ(sentry->Alertness, 4);
    Game().PlayerUnitsSetAlertness(8, 1);  // no such player
    EXPECT_EQ(sentry->MinAlertness, 4);
}

TEST_F(UnitRowsTest, TheAlarmAndTheMonitor) {
    ASSERT_NE(g_pDetectionMonitor, nullptr);
    CDetectionMonitor& monitor = *g_pDetectionMonitor;
    monitor.alarmLevel = 2;
    Game().SetAlarmLevel(1, 0);  // lower, not forced
    EXPECT_EQ(Game().GetAlarmLevel(), 2);
    Game().SetAlarmLevel(1, 2);  // forced only with exactly 1
    EXPECT_EQ(Game().GetAlarmLevel(), 2);
    Game().SetAlarmLevel(1, 1);
    EXPECT_EQ(Game().GetAlarmLevel(), 1);
    Game().SetAlarmLevel(3, 0);
    EXPECT_EQ(Game().GetAlarmLevel(), 3);

    monitor.alarmOn = 0;
    Game().DetectionMonitorEnable(1);
    EXPECT_EQ(Game().DetectionMonitorIsEnabled(), 1);
    const uint32_t stamped = monitor.alarmStartTime;
    Frames(3);
    Game().DetectionMonitorEnable(1);  // already on: no new stamp
    EXPECT_EQ(monitor.alarmStartTime, stamped);
    Game().DetectionMonitorEnable(0);
    EXPECT_EQ(Game().DetectionMonitorIsEnabled(), 0);

    Game().DetectionMonitorSetAttackTime(1234);
    EXPECT_EQ(monitor.lastHostileSightingTime, 1234u);
    EXPECT_EQ(monitor.sightingWord, 1);

    // Attacking the player's unit stamps the monitor's attack time.
    ASSERT_EQ(g_localPlayers[0].controlledUnit, g_pHLOManager->GetHLO(kPlayer));
    Frames(2);
    monitor.sightingWord = 0;
    Game().UnitAttack(kSentry, kPlayer);
    EXPECT_EQ(monitor.lastHostileSightingTime, GameMilliseconds());
    EXPECT_EQ(monitor.sightingWord, 1);
    EXPECT_EQ(Unit(kSentry)->PrimaryTarget, g_pHLOManager->GetHLO(kPlayer));

    // Standing down: every soldier and dog holds position and no noise is left.
    NoiseEventRequest noise;
    noise.source = Unit(kSentry);
    noise.radius = 500.0f;
    noise.duration = 4000;
    noise.forced = 1;
    ASSERT_NE(g_pNoiseEventManager, nullptr);
    g_pNoiseEventManager->AddEvent(noise);
    Unit(kSentry)->Action = FOLLOW_WAYPOINTS;
    Game().GruntsCancelAlarm();
    EXPECT_EQ(Unit(kSentry)->Action, HOLD_POSITION);
    for (uint32_t i = 0; i < g_pNoiseEventManager->GetCapacity(); ++i)
        EXPECT_EQ(g_pNoiseEventManager->GetEvent(i)->state, NOISE_FREE) << "noise " << i;
}

TEST_F(UnitRowsTest, FacingTargetsAndLeaders) {
    CHLOUnit* sentry = Unit(kSentry);
    sentry->Action = TURN_ON_SPOT_TO_FACE_TARGET;
    sentry->ActionTime = 1;
    Game().UnitSetTarget(kSentry, kSleeper);  // turning already: only the new target is stored
    EXPECT_EQ(sentry->FollowTarget, Unit(kSleeper));
    EXPECT_EQ(sentry->ActionTime, 1u);
    Game().UnitClearTarget(kSentry);
    EXPECT_EQ(sentry->FollowTarget, nullptr);
    sentry->Action = HOLD_POSITION;
    Game().UnitSetEscortTarget(kSentry, kPlayer);
    EXPECT_EQ(sentry->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    EXPECT_EQ(sentry->FollowTarget, Unit(kPlayer));
    // Any object can be faced: the crate as well as a unit.
    sentry->Action = HOLD_POSITION;
    Game().UnitSetTarget(kSentry, kCrate);
    EXPECT_EQ(sentry->Action, TURN_ON_SPOT_TO_FACE_TARGET);
    EXPECT_EQ(sentry->FollowTarget, g_pHLOManager->GetHLO(kCrate));
    Frames(3);
    EXPECT_EQ(sentry->FollowTarget, g_pHLOManager->GetHLO(kCrate)) << "kept while it turns";

    // A leader with three followers keeps a fourth in no place.
    CHLOGrunt* leader = Soldier(kSleeper);
    for (CHLOGrunt*& slot : leader->Followers) slot = Soldier(kPlayer);
    Game().UnitSetFollowLeader(kSentry, kSleeper);
    EXPECT_EQ(Soldier(kSentry)->Leader, leader);
    for (const CHLOGrunt* slot : leader->Followers) EXPECT_NE(slot, Soldier(kSentry));
    leader->Followers[1] = nullptr;
    Game().UnitSetFollowLeader(kSentry, kSleeper);
    EXPECT_EQ(leader->Followers[1], Soldier(kSentry));
    Game().UnitSetFollowLeader(kSentry, kNobody);  // no leader: it leaves the old one's places
    EXPECT_EQ(Soldier(kSentry)->Leader, nullptr);
    EXPECT_EQ(leader->Followers[1], nullptr);
    for (CHLOGrunt*& slot : leader->Followers) slot = nullptr;

    // Seen targets: a sighting needs recognition 1.0.
    sentry->ClearThreats();
    EXPECT_EQ(Game().UnitHasSeenTarget(kSentry, kPlayer), 0);
    sentry->SeenTargets[1].target = g_pHLOManager->GetHLO(kPlayer);
    sentry->SeenTargets[1].recognition = 0.5f;
    EXPECT_EQ(Game().UnitHasSeenTarget(kSentry, kPlayer), 0);
    sentry->SeenTargets[1].recognition = 1.0f;
    EXPECT_EQ(Game().UnitHasSeenTarget(kSentry, kPlayer), 1);
}

// The words a level keeps in a unit, each set through its row and read where the game reads it:
// the ignore-targets word holds off the spot behaviours, the engaged word answers row 411.
TEST_F(UnitRowsTest, TheScriptWordsOfAUnitAreKeptAndRead) {
    CHLOGrunt* sentry = Soldier(kSentry);
    struct Case {
        const char* row;
        std::function<void(int32_t)> set;
        std::function<float()> read;
    };
    const Case cases[] = {
        {"UnitSetScriptValueA", [](int32_t v) { Game().UnitSetScriptValueA(kSentry, v); },
         [&] { return static_cast<float>(sentry->IgnoreTargetsWord); }},
        {"UnitSetWordIfUnit", [](int32_t v) { Game().UnitSetWordIfUnit(kSentry, v); },
         [&] { return static_cast<float>(sentry->LightingWord); }},
        {"UnitSetWordB", [](int32_t v) { EXPECT_NE(Game().UnitSetWordB(kSentry, static_cast<float>(v) + 0.5f), nullptr); },
         [&] { return sentry->ScriptTimedValue - 0.5f; }},
        {"UnitSetWordC", [](int32_t v) { EXPECT_NE(Game().UnitSetWordC(kSentry, v), nullptr); },
         [&] { return static_cast<float>(sentry->ScriptWords[0]); }},
    };
    for (const Case& c : cases) {
        for (int32_t value : {1, 0, 7}) {
            c.set(value);
            EXPECT_EQ(c.read(), static_cast<float>(value)) << c.row << " " << value;
        }
    }
    EXPECT_EQ(Game().UnitSetWordB(kNobody, 1.0f), nullptr);
    EXPECT_EQ(Game().UnitSetWordC(kNobody, 1), nullptr);

    // Ignoring targets, the sentry takes no notice of the player it has as primary target.
    sentry->SetPrimaryTarget(g_pHLOManager->GetHLO(kPlayer));
    CBehaviour* spot = sentry->Brain != nullptr ? sentry->Brain->GetBehaviour(BEHAVIOUR_SPOT_TARGET) : nullptr;
    ASSERT_NE(spot, nullptr);
    Game().UnitSetScriptValueA(kSentry, 1);
    EXPECT_EQ(spot->CanStart(), 0);
    CBehaviour* corpse = sentry->Brain->GetBehaviour(BEHAVIOUR_SPOT_CORPSE);
    if (corpse != nullptr) {
        EXPECT_EQ(corpse->CanStart(), 0);
    }
    Game().UnitSetScriptValueA(kSentry, 0);

    // Engaged: the word of the player's close action and of the engaging rows.
    EXPECT_EQ(Game().GruntIsEngaged(kSentry), 0);
    Game().UnitEngage(kSentry, kPlayer);
    EXPECT_EQ(Game().GruntIsEngaged(kSentry), 1);
    Game().UnitDisengage(kSentry);
    EXPECT_EQ(Game().GruntIsEngaged(kSentry), 0);
    Unit(kDog)->EngagedWord = 1;
    EXPECT_EQ(Game().GruntIsEngaged(kDog), 0) << "soldiers only";
    EXPECT_EQ(Game().GruntIsEngaged(kNobody), 0);

    // The sky's pass measures every frame the light the player's side stands in, drawn or not.
    CHLOGrunt* player = Soldier(kPlayer);
    ASSERT_NE(player->Instance, nullptr);
    player->Instance->totalLight = -1.0f;
    player->Instance->litBySun = 0;
    Frames(1);
    EXPECT_GT(player->Instance->totalLight, 0.0f);
    EXPECT_EQ(player->Instance->litBySun, 1) << "the demo's yard lies in the sun";

    // The held item put away: the time last aimed stamped, the empty hand (the fist) held.
    ASSERT_NE(sentry->CurrentItem, nullptr);
    ASSERT_NE(CHLOInventory::WeaponClassOf(sentry->CurrentItem), WEAPON_FIST);
    Frames(1);
    Game().GruntPutAwayItem(kSentry);
    EXPECT_EQ(sentry->AimTime, GameMilliseconds());
    EXPECT_EQ(CHLOInventory::WeaponClassOf(sentry->CurrentItem), WEAPON_FIST);
}

// How visible a soldier is follows the light at his instance, measured in the frame whether or
// not anything draws him: the player in the sunlit yard and in room A, and a guard, whom the
// sky's pass never measures.
TEST_F(UnitRowsTest, ASoldierIsAsVisibleAsTheLightAtHisInstance) {
    CHLOGrunt* player = Soldier(kPlayer);
    CHLOGrunt* sentry = Soldier(kSentry);
    ASSERT_NE(player->Instance, nullptr);
    ASSERT_NE(sentry->Instance, nullptr);
    const auto lightOf = [](const CHLOGrunt* soldier) { return std::clamp(soldier->Instance->totalLight, 0.0f, 1.0f); };
    // The senses run in slices, a soldier's light among them: ten frames give every soldier his.
    Frames(10);
    const float yard = player->Visibility;
    EXPECT_FLOAT_EQ(yard, lightOf(player));

    const FVEC3 roomA{200.0f, 5.0f, -2500.0f};
    player->SetPosition(&roomA, 1);
    Frames(10);
    EXPECT_FLOAT_EQ(player->Visibility, lightOf(player));
    EXPECT_LT(player->Visibility, yard) << "room A lies out of the sun";

    sentry->Instance->totalLight = -1.0f;
    sentry->Visibility = -1.0f;
    Frames(10);
    EXPECT_GE(sentry->Instance->totalLight, 0.0f);
    EXPECT_FLOAT_EQ(sentry->Visibility, lightOf(sentry));
}

// Row 680 switches the patrol's look-ahead; while it is on the queue follows the soldier's
// waypoints, filled once and moved on as the soldier reaches the next one. Row 490 fills it.
TEST_F(UnitRowsTest, TheRouteFollowingWordKeepsTheWaypointQueue) {
    CHLOGrunt* sentry = Soldier(kSentry);
    Game().UnitSetScriptMode(kSentry, 2);
    EXPECT_EQ(sentry->RouteFollowingWord, 0) << "only 1 switches it on";
    sentry->Waypoint = 0;
    Game().UnitStoreWaypointData(kSentry);
    EXPECT_EQ(sentry->WaypointQueue.entries[0], 0);
    const int32_t second = sentry->WaypointQueue.entries[1];
    ASSERT_GE(second, 0);
    sentry->WaypointQueue = _WAYPOINTQUEUE{};
    Frames(2);
    EXPECT_EQ(sentry->WaypointQueue.entries[0], -1) << "off: nothing kept";
    EXPECT_EQ(Game().UnitSetScriptMode(kSentry, 1), ToScript(static_cast<CHLO*>(sentry)));
    EXPECT_EQ(sentry->RouteFollowingWord, kRouteFollowingOn);
    sentry->Waypoint = 0;
    Frames(1);
    EXPECT_EQ(sentry->WaypointQueue.entries[0], 0);
    sentry->Waypoint = second;
    Frames(1);
    EXPECT_EQ(sentry->WaypointQueue.entries[0], second) << "moved on with the patrol";
    Game().UnitSetScriptMode(kSentry, 0);
    EXPECT_EQ(sentry->RouteFollowingWord, 0);
    EXPECT_EQ(Game().UnitSetScriptMode(kNobody, 1), nullptr);
}

// The soldier's own animation: looped, once, and taken away again.
TEST_F(UnitRowsTest, TheOwnAnimationPlaysInItsStateLoopedOrOnce) {
    CHLOGrunt* sentry = Soldier(kSentry);
    CAnim* anim = sentry->GetAnimInstance() != nullptr ? sentry->GetAnimInstance()->GetLayerAnim(0) : nullptr;
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(Game().UnitPlayCustomAnim(kSentry, ToScript(anim)), 1);
    EXPECT_EQ(sentry->MovementState, kOwnAnimationState);
    EXPECT_EQ(sentry->OwnAnimation, anim);
    EXPECT_EQ(MovementStateRow(kOwnAnimationState).PlayMode, 4);
    Game().UnitPlayCustomAnimOnce(kSentry, nullptr);
    EXPECT_EQ(MovementStateRow(kOwnAnimationState).PlayMode, 4) << "no animation: nothing";
    Game().UnitPlayCustomAnimOnce(kSentry, ToScript(anim));
    EXPECT_EQ(MovementStateRow(kOwnAnimationState).PlayMode, 5);
    Frames(2);
    EXPECT_EQ(sentry->GetAnimInstance()->GetLayerAnim(0), anim);
    EXPECT_EQ(Game().UnitPlayCustomAnim(kSentry, nullptr), 1);
    EXPECT_EQ(sentry->OwnAnimation, nullptr);
    EXPECT_EQ(sentry->MovementState, 3);
    EXPECT_EQ(MovementStateRow(kOwnAnimationState).PlayMode, 4);
    EXPECT_EQ(Game().UnitPlayCustomAnim(kNobody, ToScript(anim)), 0);
}

// ---- The demo level's script ----

// The demo's script makes the two sides enemies and raises the guards' minimum alertness at its
// alarm; the sentry sent round the patrol and the sleeping guard turned through the game's table
// walk and turn in the running game, the level hearing the waypoints reached (event 10) and the
// lever's door (event 23).
TEST_F(UnitRowsTest, TheDemoScriptGivesItsOrdersThroughTheRealRows) {
    // The world leaves the sentry standing at his post, Y0; the script's first frame sends him
    // round the patrol from there.
    CHLOUnit* sentry = Unit(kSentry);
    EXPECT_EQ(sentry->StartWaypoint, -1);
    EXPECT_EQ(sentry->Action, HOLD_POSITION);
    Frames(1);
    EXPECT_EQ(g_sideRelation[0][1], 1);
    EXPECT_EQ(g_sideRelation[1][0], 1);
    EXPECT_EQ(sentry->Action, FOLLOW_WAYPOINTS);
    Frames(1000);  // 20 s of the demo: past the alarm tick (8 s)
    std::vector<int32_t> reached;
    for (const auto& e : EventsOf(EvWaypointReached::code))
        if (e.words[0] == kSentry) reached.push_back(e.words[1]);
    ASSERT_GE(reached.size(), 3u);
    EXPECT_EQ(reached[0], 0);
    EXPECT_EQ(reached[1], 1);
    EXPECT_EQ(reached[2], 2);
    EXPECT_GE(sentry->MinAlertness, 3);
    // Woken at the alarm, the sleeping guard was turned by the script to the facing of Y4, by
    // room C's door.
    const FVEC3* facing = g_pWaypointManager->GetDirection(4);
    EXPECT_FLOAT_EQ(Unit(kSleeper)->BaseRotation.y, facing->y);
    FVEC3 turned;
    Unit(kSleeper)->GetRotation(&turned);
    EXPECT_NEAR(std::remainder(turned.y - facing->y, 360.0f), 0.0f, 1.0f);
    // The lever on room A's wall opens the corridor door: the level hears it (event 23).
    ASSERT_NE(g_pSwitchManager, nullptr);
    const FVEC3 atLever{250, 100, -2740};
    EXPECT_EQ(g_pSwitchManager->OperateSwitchAt(atLever, nullptr), 1);
    Frames(50);
    bool doorHeard = false;
    for (const auto& e : EventsOf(EvDoorChanged::code)) doorHeard = doorHeard || e.words[0] == kDoor;
    EXPECT_TRUE(doorHeard);
}

// The office (room B, behind the corridor's door) is locked by the script's first frame and the
// prisoner on the proving ground kept alive: killed by the level's row or shot dead he stays on his
// feet at 1 life. The lever opens the office, unlocking it (event 23, states 4 then 5), meets the
// objective that asked for it, and from then on he dies like anyone.
TEST_F(UnitRowsTest, TheOfficeStaysLockedAndThePrisonerAliveUntilTheLeverIsThrown) {
    CHLODoor* office = Door();
    ASSERT_NE(office, nullptr);
    CHLOGrunt* prisoner = Soldier(kPrisoner);
    ASSERT_NE(prisoner, nullptr);
    EXPECT_EQ(prisoner->Player, 0) << "the player's side's man";
    Frames(1);
    EXPECT_NE(office->DoorFlags & CHLODoor::kLocked, 0u);
    ASSERT_EQ(EventsOf(EvDoorChanged::code).size(), 1u);
    EXPECT_EQ(EventsOf(EvDoorChanged::code)[0].words, (std::vector<int32_t>{kDoor, 4, -1}));

    Game().UnitKill(kPrisoner);
    EXPECT_EQ(Game().UnitIsDead(kPrisoner), 0);
    EXPECT_EQ(prisoner->Life, 1.0f);
    const FVEC3 way{0.0f, 0.0f, 1.0f};
    prisoner->Hit(&way, 500.0f, Unit(kSentry));
    Frames(20);
    EXPECT_EQ(Game().UnitIsDead(kPrisoner), 0);
    EXPECT_EQ(Game().MissionCheckObjective(kSwitchObjective, 0, 0), 1) << "not met, not shown yet";

    ASSERT_NE(g_pSwitchManager, nullptr);
    const FVEC3 atLever{250, 100, -2740};
    Events().clear();
    EXPECT_EQ(g_pSwitchManager->OperateSwitchAt(atLever, nullptr), 1);
    Frames(50);
    EXPECT_EQ(office->DoorFlags & CHLODoor::kLocked, 0u);
    std::vector<int32_t> states;
    for (const auto& e : EventsOf(EvDoorChanged::code))
        if (e.words[0] == kDoor) states.push_back(e.words[1]);
    EXPECT_EQ(std::count(states.begin(), states.end(), 5), 1) << "unlocked once";
    EXPECT_EQ(Game().MissionCheckObjective(kSwitchObjective, 0, 1), 1) << "the objective is met";
    Game().UnitKill(kPrisoner);
    EXPECT_EQ(Game().UnitIsDead(kPrisoner), 1);

}

// The unit's save has no word for the can-die switch: the level keeps its prisoner alive again on
// the first frame after a load while the lever's objective is still open.
TEST_F(UnitRowsTest, ARestoredLevelKeepsItsPrisonerAliveAgain) {
    Frames(5);
    ASSERT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
    levelShutDown();
    ASSERT_EQ(readSaveFile(nullptr, g_pGame), 1);
    Events().clear();
    ASSERT_TRUE(StartDemoLevel()) << GetLevelStartFailure();
    Frames(1);
    EXPECT_NE(Door()->DoorFlags & CHLODoor::kLocked, 0u) << "the door's lock comes from its save";
    EXPECT_TRUE(EventsOf(EvDoorChanged::code).empty()) << "a restored level does not lock it again";
    Game().UnitKill(kPrisoner);
    EXPECT_EQ(Game().UnitIsDead(kPrisoner), 0);
}

}  // namespace unitrowstest
