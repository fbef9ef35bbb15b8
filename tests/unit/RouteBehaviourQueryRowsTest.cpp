// The route, waypoint, input and clock rows, the unit behaviour, movement-mode and flag rows and
// the distance, region and sight rows on the demo level's own objects, in the running game (the
// level started and stepped through the game's frame): cuts recorded and worked off, waypoints
// re-linked, keys and controls read, behaviours steered, modes switched under the crawl pipe,
// regions tested with the soldiers' bodies, and a level script of the test's own that asks its
// questions every frame while scripted keys drive the player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/Input.h"
#include "DemoObjectsSupport.h"
#include "PlayerInputTestSupport.h"
#include "ai/AIBrain.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/WatchBehaviours.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/nav/MovementObserver.h"
#include "ai/nav/QuadTree.h"
#include "ai/nav/RouteMarker.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOWeapon.h"
#include "player/LocalPlayer.h"
#include "player/camera/KeyMap.h"
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "player/script/UnitQueryRows.h"
#include "render/ScreenEffects.h"
#include "world/NoiseEventManager.h"
#include "world/Region.h"
#include "world/WaypointManager.h"

namespace routebehaviourqueryrowstest {

constexpr int32_t kSentry = 22;
constexpr int32_t kSleeper = 23;
constexpr int32_t kPlayer = 24;
constexpr int32_t kDog = 44;
constexpr int32_t kCrate = 10;
constexpr int32_t kRifle = 25;
constexpr int32_t kRifleAmmo = 26;
constexpr int32_t kDetonator = 29;
constexpr int32_t kNobody = 999;
// Waypoints Y0, Y2 (which branches to Y3 or Y5), Y4, Y7; the regions LeverBox, YardBox,
// CorridorSphere and ChickenRun.
constexpr int32_t kY0 = 0;
constexpr int32_t kY2 = 2;
constexpr int32_t kY4 = 4;
constexpr int32_t kY7 = 7;
constexpr int32_t kLeverBox = 0;
constexpr int32_t kYardBox = 1;
constexpr int32_t kCorridorSphere = 2;
constexpr int32_t kChickenRun = 4;
constexpr int kKeyE = 0x12;
constexpr int32_t kNoKey = 4422;

// The behaviours these rows write are the game's own; every other type stays inert, so that the
// demo's units do nothing the tests do not ask of them.
CBehaviour* SteeredBehaviours(int32_t type, CHLOUnit* owner) {
    switch (type) {
    case BEHAVIOUR_IDLE:
    case BEHAVIOUR_WAIT_HERE:
    case BEHAVIOUR_DISTRACTED:
    case BEHAVIOUR_FOLLOW_TARGET:
    case BEHAVIOUR_CHECKID: return CreateGameBehaviour(type, owner);
    default: return CreateInertBehaviour(type, owner);
    }
}

class RouteBehaviourQueryRowsTest : public demoobjects::DemoObjectsTest {
protected:
    BehaviourFactory BrainFactory() const override { return &SteeredBehaviours; }
    // The demo's player is side 0; the level never names its side (see the design notes).
    void SetUp() override {
        g_localSide = 0;
        DemoObjectsTest::SetUp();
    }
    void TearDown() override {
        DemoObjectsTest::TearDown();
        g_localSide = 255;
    }
    static GameFuncs& Game() { return *GetGameFuncs(); }
    static CHLOGrunt* Soldier(int32_t id) { return AsGrunt(g_pHLOManager->GetHLO(id)); }
    static CHLOUnit* Unit(int32_t id) { return dynamic_cast<CHLOUnit*>(g_pHLOManager->GetHLO(id)); }
    static FVEC3 Position(const CHLO* object) {
        FVEC3 p;
        object->GetPosition(&p);
        return p;
    }
    // Settled on the ground at the place, facing the yaw.
    static void Place(CHLOUnit* unit, const FVEC3& at, float yaw = 0.0f) {
        unit->SetPosition(&at, 1);
        const FVEC3 rotation{0.0f, yaw, 0.0f};
        unit->SetRotation(&rotation);
    }
    // Sends the unit on a marker route to the point and steps until it has one of two markers or
    // more ahead; false when none came.
    static bool RouteTo(CHLOUnit* unit, const FVEC3& target) {
        unit->MoveTo(&target, kNoMarker, 1);
        for (int i = 0; i < 60; ++i) {
            const CMoveInfo& route = unit->MoveInfo;
            if (route.RouteStatus() == MOVE_HAS_ROUTE && route.GetPosition() + 2 < route.GetLength()) return true;
            Frames(1);
        }
        return false;
    }
    static std::vector<uint16_t> Route(const CHLOUnit* unit) {
        std::vector<uint16_t> entries;
        for (uint32_t k = 0; k < unit->MoveInfo.GetLength(); ++k) entries.push_back(unit->MoveInfo.GetEntry(k));
        return entries;
    }
    static bool RouteUses(const CHLOUnit* unit, uint16_t a, uint16_t b) {
        const CMoveInfo& route = unit->MoveInfo;
        for (uint32_t k = route.GetPosition(); k + 1 < route.GetLength(); ++k)
            if (route.GetEntry(k) == a && route.GetEntry(k + 1) == b) return true;
        return false;
    }
};

// ---- Routes ----

TEST_F(RouteBehaviourQueryRowsTest, CutsAreRecordedWorkedOffAndNeverOverflow) {
    ASSERT_NE(g_pMarkerManager, nullptr);
    const int32_t count = static_cast<int32_t>(g_pMarkerManager->GetCount());
    ASSERT_GT(count, 12);
    // Ten cuts fill the list; the eleventh works it off first and is then the only one.
    for (int32_t i = 1; i <= 10; ++i) EXPECT_EQ(Game().RouteDisconnect(i, i + 1, 0), i);
    EXPECT_EQ(Game().RouteDisconnect(11, 12, 0), 1);
    EXPECT_EQ(RouteCutCount(), 1);
    // A marker index past the count changes nothing.
    EXPECT_EQ(Game().RouteDisconnect(count, 0, 1), 1);
    EXPECT_EQ(Game().RouteDisconnect(0, count, 1), 1);
    EXPECT_EQ(Game().RouteDisconnect(-1, 0, 1), 1);
    Game().RouteAddLink(count, 0);
    Game().RouteConnect(0, count, 1, 2, 400.0f);
    EXPECT_EQ(Game().RouteIsConnected(count, 0), 0);
    EXPECT_EQ(Game().RouteIsConnected(0, count), 0);
    Game().RouteRepathAfterCuts();
    EXPECT_EQ(RouteCutCount(), 0);
    // A storm of cuts never holds more than ten.
    for (int i = 0; i < 1000; ++i) {
        const int32_t answer = Game().RouteDisconnect(i % count, (i + 1) % count, i & 1);
        ASSERT_GE(answer, 1);
        ASSERT_LE(answer, 10);
    }
    // A link made with a kind and a value, both ways, and cut again.
    const uint16_t a = 3, b = 9;
    Game().RouteRemoveLink(a, b);
    Game().RouteRemoveLink(b, a);
    Game().RouteConnect(a, b, 1, 5, 400.0f);
    EXPECT_EQ(Game().RouteIsConnected(a, b), 1);
    EXPECT_EQ(Game().RouteIsConnected(b, a), 1);
    const CRouteMarker* marker = g_pMarkerManager->GetMarker(a);
    const uint16_t slot = marker->GetLinkIndex(b);
    ASSERT_LT(slot, kMarkerLinks);
    EXPECT_EQ(marker->links[slot].kind, 5);
    EXPECT_EQ(marker->links[slot].value, 400.0f);
    Game().RouteDisconnect(a, b, 0);
    EXPECT_EQ(Game().RouteIsConnected(a, b), 0);
    EXPECT_EQ(Game().RouteIsConnected(b, a), 1);

    // A new level starts with an empty list: the level's first cut is the only one.
    ASSERT_GT(RouteCutCount(), 0);
    ASSERT_TRUE(StartDemoLevel());
    EXPECT_EQ(RouteCutCount(), 0);
    EXPECT_EQ(Game().RouteDisconnect(1, 2, 0), 1);
}

TEST_F(RouteBehaviourQueryRowsTest, UnitsWhoseRouteCrossesACutPlanAgain) {
    CHLOUnit* sentry = Unit(kSentry);
    ASSERT_NE(sentry, nullptr);
    // The level's script sends him round his patrol on its first frame; hold him so that the
    // route below is the one this test asks for.
    StopTheSentry(sentry);
    // From the yard's south-west into room C through its door: a route over the markers.
    const FVEC3 roomC{250.0f, 0.0f, 1500.0f};
    ASSERT_TRUE(RouteTo(sentry, roomC)) << "no marker route";
    const uint32_t at = sentry->MoveInfo.GetPosition();
    const uint16_t from = sentry->MoveInfo.GetEntry(at + 1);
    const uint16_t to = sentry->MoveInfo.GetEntry(at + 2);
    const std::vector<uint16_t> before = Route(sentry);

    // A one-way cut against the unit's direction leaves it alone.
    Game().RouteDisconnect(to, from, 0);
    Game().RouteRepathAfterCuts();
    EXPECT_EQ(Route(sentry), before);
    // A two-way cut of the same link sends it off to plan again, round the cut: here on the
    // eleventh cut without the re-planning row, which works the full list off first.
    EXPECT_EQ(Game().RouteDisconnect(to, from, 1), 1);
    for (int32_t i = 2; i <= 10; ++i) ASSERT_EQ(Game().RouteDisconnect(0, 1, 0), i);
    EXPECT_EQ(Route(sentry), before) << "nothing re-plans before the list is worked off";
    // The log names the unit sent off and the cut that sent it (the cut as it was recorded).
    static std::vector<std::string> observed;
    observed.clear();
    const MovementObserverHook previous = GetMovementObserver();
    SetMovementObserver([](const CHLOUnit* unit, const char* kind, const char* text) {
        if (std::string(kind) == "replan") observed.push_back(std::to_string(unit->ID) + " " + text);
    });
    EXPECT_EQ(Game().RouteDisconnect(0, 1, 0), 1);
    EXPECT_EQ(RouteCutCount(), 1);
    Game().RouteRepathAfterCuts();
    SetMovementObserver(previous);
    EXPECT_EQ(observed, std::vector<std::string>{std::to_string(kSentry) + " over cut " + std::to_string(to) + " " +
                                                 std::to_string(from)});
    for (int i = 0; i < 60 && sentry->MoveInfo.RouteStatus() != MOVE_HAS_ROUTE; ++i) Frames(1);
    EXPECT_NE(Route(sentry), before);
    EXPECT_FALSE(RouteUses(sentry, from, to));
    EXPECT_EQ(RouteCutCount(), 0);

    // A unit that can no longer plan is treated as stuck.
    Place(sentry, *g_pWaypointManager->GetPosition(kY0));
    Frames(1);
    ASSERT_TRUE(RouteTo(sentry, roomC));
    const uint32_t k = sentry->MoveInfo.GetPosition();
    const uint16_t p = sentry->MoveInfo.GetEntry(k), q = sentry->MoveInfo.GetEntry(k + 1);
    sentry->UnitStateFlags &= ~UNITF_CANMOVE;
    Game().RouteDisconnect(p, q, 0);
    Game().RouteRepathAfterCuts();
    EXPECT_EQ(sentry->Action, STUCK_WHILST_ROUTING);
    sentry->UnitStateFlags |= UNITF_CANMOVE;
}

// ---- Waypoints, input and the clock ----

TEST_F(RouteBehaviourQueryRowsTest, WaypointsAreReadAndRelinked) {
    CHLOUnit* sentry = Unit(kSentry);
    const FVEC3* y4 = g_pWaypointManager->GetPosition(kY4);
    ASSERT_NE(y4, nullptr);
    Place(sentry, *y4);
    Frames(1);
    // Strictly inside the radius: radius 0 finds nobody, even standing on the waypoint.
    EXPECT_EQ(Game().AnyUnitNearWaypoint(kY4, 1, 0.0f), 0);
    EXPECT_EQ(Game().AnyUnitNearWaypoint(kY4, 1, 60.0f), 1);
    EXPECT_EQ(Game().AnyGruntNearWaypoint(kY4, 1, 60.0f), 1);
    EXPECT_EQ(Game().AnyUnitNearWaypoint(kY4, 7, 60.0f), 0);
    EXPECT_EQ(Game().UnitNearWaypoint(kSentry, kY4, 60.0f), 1);

    // Unknown waypoints answer 0 and leave the out vector as it was.
    float out[3] = {7.0f, 7.0f, 7.0f};
    const int32_t past = g_pWaypointManager->GetCount();
    EXPECT_EQ(Game().WaypointGetPosition(out, past), nullptr);
    EXPECT_EQ(Game().WaypointGetDirection(out, -1), nullptr);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(Game().WaypointGetPosition(nullptr, kY4), nullptr);
    EXPECT_EQ(Game().WaypointGetPosition(out, kY4), out);
    EXPECT_EQ(out[2], y4->z);
    EXPECT_EQ(Game().AnyUnitNearWaypoint(past, 1, 1e6f), 0);

    // A set next waypoint stops the branching.
    Game().WaypointSetNext(kY2, kY7);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Game().WaypointGetNext(kY2), kY7);
    Game().WaypointSetNext(kY2, past);  // refused
    EXPECT_EQ(Game().WaypointGetNext(kY2), kY7);
    Game().WaypointSetNext(kY2, -1);
    EXPECT_EQ(Game().WaypointGetNext(kY2), -1);
    Game().WaypointSetValue(kY2, 2500u);
    EXPECT_EQ(g_pWaypointManager->GetWaitTime(kY2), 2500);

    // A 50 % branch follows the runtime generator's sequence.
    g_pWaypointManager->SetLinks(kY2, 3, 5, 50);
    CrtSrand(1234);
    std::vector<int32_t> expected;
    for (int i = 0; i < 16; ++i) expected.push_back(CrtRand() % 100 > 50 ? 5 : 3);
    CrtSrand(1234);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Game().WaypointGetNext(kY2), expected[static_cast<size_t>(i)]) << i;
}

TEST_F(RouteBehaviourQueryRowsTest, KeysControlsAndTheClock) {
    // The no-key code: never down, always released; codes outside the keys read 0.
    EXPECT_EQ(Game().ScriptIsKeyDown(kNoKey), 0);
    EXPECT_EQ(Game().ScriptIsKeyPressed(kNoKey), 0);
    EXPECT_EQ(Game().ScriptIsKeyReleased(kNoKey), 1);
    for (const int32_t key : {600, -1, 512}) {
        EXPECT_EQ(Game().ScriptIsKeyDown(key), 0) << key;
        EXPECT_EQ(Game().ScriptIsKeyReleased(key), 0) << key;
    }
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    EXPECT_EQ(Game().ScriptIsKeyDown(kKeyE), 1);
    EXPECT_EQ(Game().ScriptIsKeyPressed(kKeyE), 1);
    // While a key capture runs every key row answers 0.
    InputStartKeyCapture(0xFFFFFFFFu);
    EXPECT_EQ(Game().ScriptIsKeyDown(kKeyE), 0);
    EXPECT_EQ(Game().ScriptIsKeyPressed(kKeyE), 0);
    EXPECT_EQ(Game().ScriptIsKeyReleased(kNoKey), 0);
    // The capture waits for the held key to be let go, takes the next one and ends when that is
    // let go.
    for (const bool down : {false, true, false}) {
        HoldControlKey(CONTROL_ACTION, kKeyE, down);
        for (int i = 0; i < 3; ++i) {
            InputAgeStates();
            InputUpdateKeyCapture();
        }
    }
    ASSERT_EQ(InputIsCapturingKey(), 0);
    InputAgeStates();

    // Local player 0's controls; control 58 is none.
    g_localPlayers[0].controlState[CONTROL_ACTION] = CONTROL_PRESSED;
    EXPECT_EQ(Game().InputIsControlPressed(CONTROL_ACTION), 1);
    EXPECT_EQ(Game().InputIsControlHeld(CONTROL_ACTION), 0);
    g_localPlayers[0].controlState[CONTROL_ACTION] = CONTROL_HELD;
    EXPECT_EQ(Game().InputIsControlHeld(CONTROL_ACTION), 1);
    EXPECT_EQ(Game().InputIsControlPressed(58), 0);
    EXPECT_EQ(Game().InputIsControlHeld(-1), 0);

    // The levels' debug output follows the key map's debug switch: a developer key map turns it on.
    KeyMapStartUp();
    EXPECT_EQ(Game().IsDebugOutputOn(), 0);
    ASSERT_EQ(KeyMapLoadText("speedup 0 none 59 1 faster\n", "test"), 1);
    EXPECT_EQ(Game().IsDebugOutputOn(), 1);
    KeyMapShutDown();
    KeyMapStartUp();
    EXPECT_EQ(Game().IsDebugOutputOn(), 0);
    Game().ScriptDebugPrint("nothing is printed");
    const int32_t spare = Game().TerminalSwapValue(5);
    EXPECT_EQ(Game().TerminalSwapValue(spare), 5);

    // 1 while the game clock stands still: the level's own pause of half a second, through the
    // frame.
    Frames(1);
    EXPECT_EQ(Game().TimeIsRunning(), 0);
    Game().GamePauseFor(500);
    Frames(2);
    EXPECT_EQ(Game().TimeIsRunning(), 1);
    Frames(40);
    EXPECT_EQ(Game().TimeIsRunning(), 0);
}

// ---- Behaviours, modes and flags ----

TEST_F(RouteBehaviourQueryRowsTest, BehavioursAreSteeredThroughTheBrain) {
    CHLOUnit* sentry = Unit(kSentry);
    ASSERT_NE(sentry->Brain, nullptr);
    // Without the wait-here behaviour the mode reads 2; with it, mode 0 is kneel (1).
    sentry->Brain->DelBehaviour(BEHAVIOUR_WAIT_HERE);
    EXPECT_EQ(Game().UnitGetWaitMode(kSentry), 2);
    EXPECT_EQ(Game().UnitGetWaitMode(kNobody), 2);
    Game().UnitWaitHere(kSentry, 3);
    EXPECT_EQ(Game().UnitGetWaitMode(kSentry), 2);
    ASSERT_GE(sentry->Brain->AddBehaviour(BEHAVIOUR_WAIT_HERE, -1), 0);
    Game().UnitWaitHere(kSentry, 0);
    EXPECT_EQ(Game().UnitGetWaitMode(kSentry), 1);

    // Between behaviours the current type is 35; no object answers 0.
    sentry->Brain->ClearCurrentBehaviour();
    EXPECT_EQ(Game().UnitGetCurrentBehaviour(kSentry), 35);
    EXPECT_EQ(Game().UnitGetCurrentBehaviour(kNobody), 0);

    Game().UnitDisableBehaviour(kSentry, BEHAVIOUR_WAIT_HERE);
    EXPECT_EQ(sentry->Brain->IsBehaviourActive(BEHAVIOUR_WAIT_HERE), 0);
    Game().UnitEnableBehaviour(kSentry, BEHAVIOUR_WAIT_HERE);
    EXPECT_EQ(sentry->Brain->IsBehaviourActive(BEHAVIOUR_WAIT_HERE), 1);
    Game().UnitSetBehaviourPriority(kSentry, BEHAVIOUR_WAIT_HERE, 77);
    EXPECT_EQ(sentry->Brain->GetBehaviourPriority(BEHAVIOUR_WAIT_HERE), 77);

    // Distracted: the priority and the word; its mode rows.
    if (sentry->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED) == nullptr) {
        ASSERT_GE(sentry->Brain->AddBehaviour(BEHAVIOUR_DISTRACTED, -1), 0);
    }
    Game().UnitStartDistracted(kSentry, 140);
    EXPECT_EQ(sentry->Brain->GetBehaviourPriority(BEHAVIOUR_DISTRACTED), 140);
    EXPECT_EQ(Game().UnitGetDistractedFlag(kSentry), 1);
    Game().UnitSetDistractedMode0(kSentry);
    auto* distracted = dynamic_cast<CBehaviourDistracted*>(sentry->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED));
    ASSERT_NE(distracted, nullptr);
    EXPECT_EQ(distracted->GetMode(), MOVE_CRAWL);
    Game().UnitSetDistractedMode3(kSentry);
    EXPECT_EQ(distracted->GetMode(), MOVE_RUN);
    Game().UnitEndDistracted(kSentry);
    EXPECT_EQ(Game().UnitGetDistractedFlag(kSentry), 0);

    // Follow and stop: the follow behaviour's target.
    if (sentry->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET) == nullptr) {
        ASSERT_GE(sentry->Brain->AddBehaviour(BEHAVIOUR_FOLLOW_TARGET, -1), 0);
    }
    auto* follow = dynamic_cast<CBehaviourFollowTarget*>(sentry->Brain->GetBehaviour(BEHAVIOUR_FOLLOW_TARGET));
    Game().UnitFollow(kSentry, kSleeper);
    EXPECT_EQ(follow->GetTarget(), g_pHLOManager->GetHLO(kSleeper));
    EXPECT_EQ(follow->IsFollowing(), 1);
    Game().UnitStopFollow(kSentry);
    EXPECT_EQ(follow->IsFollowing(), 0);

    // The idle behaviour's patrol flag.
    if (auto* idle = dynamic_cast<CBehaviourIdle*>(sentry->Brain->GetBehaviour(BEHAVIOUR_IDLE))) {
        Game().UnitSetIdleValue(kSentry, 0);
        EXPECT_EQ(idle->GetPatrol(), 0);
    }

    // Assault points 0 and 1 only; nothing happens for another index, a null point or a point
    // that is no number. The game's own assault and investigate behaviours take the values.
    SetBehaviourFactory(nullptr);
    sentry->Brain->DelBehaviour(BEHAVIOUR_ASSAULT);
    sentry->Brain->DelBehaviour(BEHAVIOUR_INVESTIGATE);
    ASSERT_GE(sentry->Brain->AddBehaviour(BEHAVIOUR_ASSAULT, -1), 0);
    ASSERT_GE(sentry->Brain->AddBehaviour(BEHAVIOUR_INVESTIGATE, -1), 0);
    SetBehaviourFactory(BrainFactory());
    auto* assault = dynamic_cast<CBehaviourAssault*>(sentry->Brain->GetBehaviour(BEHAVIOUR_ASSAULT));
    ASSERT_NE(assault, nullptr);
    const float point[3] = {1.0f, 2.0f, 3.0f};
    const float other[3] = {4.0f, 5.0f, 6.0f};
    const float nan[3] = {std::nanf(""), 0.0f, 0.0f};
    Game().UnitSetAssaultPoint(kSentry, 1, other);
    Game().UnitSetAssaultPoint(kSentry, 5, point);
    Game().UnitSetAssaultPoint(kSentry, 0, nullptr);
    Game().UnitSetAssaultPoint(kSentry, 0, nan);
    Game().UnitSetAssaultPoint(kNobody, 0, point);
    EXPECT_FALSE(assault->IsPointSet(0));
    EXPECT_EQ(assault->PickPoint(), 1);
    Game().UnitSetAssaultPoint(kSentry, 0, point);
    EXPECT_EQ(assault->PickPoint(), 0) << "point 0 is pursued first";
    EXPECT_EQ(assault->GetPoint(0).z, 3.0f);
    EXPECT_EQ(assault->GetPoint(1).x, 4.0f);

    // The investigation's end time, as the level's game time.
    auto* investigate = dynamic_cast<CBehaviourInvestigate*>(sentry->Brain->GetBehaviour(BEHAVIOUR_INVESTIGATE));
    ASSERT_NE(investigate, nullptr);
    Game().UnitSetInvestigateValue(kSentry, 123456);
    EXPECT_EQ(investigate->GetEndTime(), 123456u);
}

// The officer's check: the guarded regions with their lines, the item kinds that count as papers,
// the mode and the examine flag, each list bounded.
TEST_F(RouteBehaviourQueryRowsTest, TheIdCheckListsAreKeptInTheBrain) {
    CHLOUnit* officer = Unit(kSentry);
    if (officer->Brain->GetBehaviour(BEHAVIOUR_CHECKID) == nullptr) {
        ASSERT_GE(officer->Brain->AddBehaviour(BEHAVIOUR_CHECKID, -1), 0);
    }
    auto* check = dynamic_cast<CBehaviourCheckId*>(officer->Brain->GetBehaviour(BEHAVIOUR_CHECKID));
    ASSERT_NE(check, nullptr);
    // Two more regions than the demo has, so that seven are at hand.
    while (g_pRegionManager->GetCount() < 7) {
        _REGION extra = *g_pRegionManager->GetRegion(kChickenRun);
        extra.nameHash += static_cast<uint32_t>(g_pRegionManager->GetCount());
        g_pRegionManager->Add(extra);
    }

    // Without a speech record: the default lines in the unit's own bank; a region is listed once.
    Game().UnitCheckIdInRegion(kSentry, kYardBox, nullptr);
    Game().UnitCheckIdInRegion(kSentry, kYardBox, nullptr);
    ASSERT_EQ(check->GetRegionCount(), 1);
    const CheckIdSpeech* speech = check->GetSpeech(0);
    EXPECT_EQ(speech->bank, officer->SoundBank);
    EXPECT_EQ(std::vector<uint16_t>(speech->lines, speech->lines + 4), (std::vector<uint16_t>{91, 3769, 3875, 2972}));
    // A record of the level's own, bank 0 taken as the unit's.
    const IdCheckLines lines{nullptr, {11, 12, 13, 14}};
    Game().UnitCheckIdInRegion(kSentry, kLeverBox, &lines);
    EXPECT_EQ(check->GetSpeech(1)->lines[3], 14);
    EXPECT_EQ(check->GetSpeech(1)->bank, officer->SoundBank);
    // Six regions at most: the seventh is refused; unknown regions and units change nothing.
    for (int32_t region = 2; region < 7; ++region) Game().UnitCheckIdInRegion(kSentry, region, nullptr);
    EXPECT_EQ(check->GetRegionCount(), 6);
    EXPECT_EQ(check->GetRegion(5), g_pRegionManager->GetRegion(5));
    Game().UnitCheckIdInRegion(kSentry, 99, nullptr);
    Game().UnitCheckIdInRegion(kNobody, kYardBox, nullptr);
    EXPECT_EQ(check->GetRegionCount(), 6);
    // Removing closes the gap and keeps each region's lines with it.
    Game().UnitRemoveCheckIdRegion(kSentry, kYardBox);
    EXPECT_EQ(check->GetRegionCount(), 5);
    EXPECT_EQ(check->GetRegion(0), g_pRegionManager->GetRegion(kLeverBox));
    EXPECT_EQ(check->GetSpeech(0)->lines[0], 11);

    // Papers: inventory items only, each kind once; removing closes the gap.
    Game().UnitSetCheckIdItem(kSentry, kRifleAmmo);
    Game().UnitSetCheckIdItem(kSentry, kRifleAmmo);
    Game().UnitSetCheckIdItem(kSentry, kRifle);  // a weapon is no papers
    EXPECT_EQ(check->GetItemKindCount(), 1);
    EXPECT_EQ(check->IsRequestedItem(g_pHLOManager->GetHLO(kRifleAmmo)), 1);
    Game().UnitSetCheckIdItem(kSentry, kDetonator);
    Game().UnitClearCheckIdItem(kSentry, kRifleAmmo);
    EXPECT_EQ(check->GetItemKindCount(), 1);
    EXPECT_EQ(check->IsRequestedItem(g_pHLOManager->GetHLO(kRifleAmmo)), 0);
    EXPECT_EQ(check->IsRequestedItem(g_pHLOManager->GetHLO(kDetonator)), 1);

    Frames(2);
    Game().UnitSetCheckIdMode(kSentry, 1);
    EXPECT_EQ(check->GetMode(), 1);
    EXPECT_EQ(check->GetModeTime(), GameMilliseconds());
    Game().UnitSetCheckIdValue(kSentry, 0);
    EXPECT_EQ(check->GetValue(), 0);
}

TEST_F(RouteBehaviourQueryRowsTest, MovementModesAndTheHeadroomUnderThePipe) {
    CHLOGrunt* player = Soldier(kPlayer);
    CHLOGrunt* guard = Soldier(kSentry);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->IsPlayerSide());
    ASSERT_FALSE(guard->IsPlayerSide());
    Frames(2);

    // Crawl answers the previous mode, 0 when already crawling.
    guard->MoveMode = MOVE_RUN;
    EXPECT_EQ(Game().UnitSetCrawlMode(kSentry), MOVE_RUN);
    EXPECT_EQ(guard->MoveMode, MOVE_CRAWL);
    EXPECT_EQ(guard->PreviousMoveMode, MOVE_RUN);
    EXPECT_EQ(Game().UnitSetCrawlMode(kSentry), 0);
    EXPECT_EQ(Game().UnitIsMovementMode0(kSentry), 1);
    EXPECT_EQ(Game().UnitSetCrawlMode(kNobody), 0);

    // Under the crawl pipe (its underside some 50 over the ground) a player-side soldier stays
    // down; the enemy is not tested for head room.
    for (CHLOGrunt* s : {player, guard}) {
        Place(s, FVEC3{-560.0f, 10.0f, 840.0f});
        s->MoveMode = MOVE_CRAWL;
        s->SetMovementState(79);
    }
    Frames(3);
    Game().UnitSetRunMode(kPlayer);
    EXPECT_EQ(player->MoveMode, MOVE_CRAWL) << "no room to stand under the pipe";
    Game().UnitSetWalkMode(kPlayer);
    EXPECT_EQ(player->MoveMode, MOVE_CRAWL);
    Game().UnitSetRunMode(kSentry);
    EXPECT_EQ(guard->MoveMode, MOVE_RUN);
    EXPECT_EQ(Game().UnitIsRunMode(kSentry), 1);
    // In the open the player rises; kneeling needs no room.
    Place(player, FVEC3{-560.0f, 10.0f, 600.0f});
    Frames(2);
    Game().UnitSetWalkMode(kPlayer);
    EXPECT_EQ(player->MoveMode, MOVE_WALK);
    EXPECT_NE(player->Flags & HLOF_MODECHANGED, 0u);

    // A captured soldier is left as he is.
    guard->MoveMode = MOVE_RUN;
    guard->MovementState = 145;
    Game().UnitSetKneelMode(kSentry);
    EXPECT_EQ(guard->MoveMode, MOVE_RUN);
    guard->MovementState = 0;
    Game().UnitSetKneelMode(kSentry);
    EXPECT_EQ(Game().UnitIsMovementMode1(kSentry), 1);

    EXPECT_EQ(Game().UnitSetModeWord3(kSentry), 1);
    EXPECT_EQ(guard->BaseMoveMode, MOVE_RUN);
    EXPECT_EQ(Game().UnitSetModeWord2(kCrate), 0);
}

TEST_F(RouteBehaviourQueryRowsTest, RegionListsAndUnitFlagWords) {
    CHLOUnit* dog = Unit(kDog);
    ASSERT_NE(dog, nullptr);
    dog->SearchRegionCount = 0;
    Game().DogSearchRegion(kDog, kYardBox);
    Game().DogSearchRegion(kDog, kYardBox);
    EXPECT_EQ(dog->SearchRegionCount, 1) << "a region is listed once";
    Game().DogSearchRegion(kDog, 99);  // no such region
    Game().DogSearchRegion(kNobody, kChickenRun);
    EXPECT_EQ(dog->SearchRegionCount, 1);
    Game().DogSearchRegion(kDog, kChickenRun);
    Game().DogStopSearch(kDog, kYardBox);
    ASSERT_EQ(dog->SearchRegionCount, 1);
    EXPECT_EQ(static_cast<uint32_t>(dog->SearchRegions[0]), g_pRegionManager->GetRegion(kChickenRun)->nameHash);

    // The words and bits the rows write; each answers its object (null for none).
    CHLOGrunt* guard = Soldier(kSentry);
    EXPECT_EQ(Game().UnitSetWord(kSentry, 1), reinterpret_cast<OwHLO*>(static_cast<CHLO*>(guard)));
    EXPECT_EQ(guard->RemoteControl, 1);
    EXPECT_EQ(Game().UnitSetWord(kCrate, 1), nullptr);
    Game().UnitSetScriptFlagOff(kSentry);
    EXPECT_EQ(guard->AIEnabled, 0);
    Game().UnitSetScriptFlagOn(kSentry);
    EXPECT_EQ(guard->AIEnabled, 1);
    Game().UnitSetTargetable(kSentry, 0);
    EXPECT_NE(guard->UnitStateFlags & UNITF_NOTTARGETABLE, 0u);
    Game().UnitSetTargetable(kSentry, 1);
    EXPECT_EQ(guard->UnitStateFlags & UNITF_NOTTARGETABLE, 0u);
    const int32_t flags = Game().UnitSetFlagA(kSentry, 0);
    EXPECT_NE(static_cast<uint32_t>(flags) & (1u << 19), 0u);
    EXPECT_EQ(static_cast<uint32_t>(Game().UnitSetFlagA(kSentry, 1)) & (1u << 19), 0u);
    EXPECT_EQ(Game().UnitSetFlagA(kCrate, 1), 0);
    Game().UnitSetFlagE(kSentry, 3);
    EXPECT_NE(guard->GruntFlags & (1u << 24), 0u);
    Game().UnitSetFlagE(kSentry, 2);  // bit 0 of the value
    EXPECT_EQ(guard->GruntFlags & (1u << 24), 0u);
    Game().UnitSetFlagF(kSentry, 1);
    EXPECT_NE(guard->GruntFlags2 & 0x20u, 0u);
    EXPECT_EQ(Game().UnitSetFlagG(kDog, 1), nullptr);
    EXPECT_EQ(Game().UnitSetDistractedFlag(kNobody, 1), nullptr);
}

// ---- Queries ----

TEST_F(RouteBehaviourQueryRowsTest, DistancesOfActiveAndInactiveUnits) {
    CHLOUnit* sentry = Unit(kSentry);
    CHLOUnit* sleeper = Unit(kSleeper);
    Place(sentry, FVEC3{0.0f, 10.0f, 0.0f}, 90.0f);
    Place(sleeper, FVEC3{200.0f, 10.0f, 0.0f});
    Frames(1);

    float distance = -1.0f;
    EXPECT_EQ(Game().UnitsDistance(kSentry, kSleeper, &distance, 1), 1);
    EXPECT_NEAR(distance, 200.0f, 20.0f);
    EXPECT_EQ(Game().UnitsWithinRange(kSentry, kSleeper, 300.0f, 1), 1);
    EXPECT_EQ(Game().UnitsWithinRange(kSentry, kSleeper, 100.0f, 1), 0);
    EXPECT_EQ(Game().UnitIsFacing(kSentry, kSleeper, 30.0f), 1);
    EXPECT_EQ(Game().UnitIsFacing(kSleeper, kSentry, 30.0f), 0);
    const float here[3] = {0.0f, 10.0f, 0.0f};
    EXPECT_EQ(Game().HLOPositionQuery(kSentry, here, 50.0f), 1);
    EXPECT_EQ(Game().HLOPositionQuery(kSentry, nullptr, 50.0f), 0);
    EXPECT_EQ(Game().AnyGruntNearPosition(here, 1, 50.0f), 1);
    EXPECT_EQ(Game().AnyGruntNearPosition(here, 9, 50.0f), 0);

    // Inactive: the distance to a waypoint answers 0 and leaves out alone; with active-only 1 the
    // range test answers 0, with 0 it measures anyway.
    Game().HLODeactivate(kSleeper);
    distance = -1.0f;
    EXPECT_EQ(Game().UnitDistanceToWaypoint(kSleeper, kY0, &distance), 0);
    EXPECT_EQ(distance, -1.0f);
    EXPECT_EQ(Game().UnitsWithinRange(kSentry, kSleeper, 300.0f, 1), 0);
    EXPECT_EQ(Game().UnitsWithinRange(kSentry, kSleeper, 300.0f, 0), 1);
    EXPECT_EQ(Game().UnitsDistance(kSentry, kSleeper, &distance, 1), 0);
    EXPECT_EQ(distance, -1.0f);
    Game().HLOActivate(kSleeper);
    EXPECT_EQ(Game().UnitDistanceToWaypoint(kSleeper, kY0, &distance), 1);
    EXPECT_GT(distance, 0.0f);
    EXPECT_EQ(Game().UnitDistanceToWaypoint(kSleeper, kY0, nullptr), 0);

    // Rows of no object.
    EXPECT_EQ(Game().UnitIsSpeaking(kNobody), 1);
    EXPECT_EQ(Game().GruntHasAmmo(kNobody), 1);
    EXPECT_EQ(Game().GruntHasAmmo(kCrate), 0);
    EXPECT_EQ(Game().UnitTimeInState(kNobody), 0u);
    EXPECT_EQ(Game().UnitCanSee(kNobody, kSentry, 1, 1), 0);
    EXPECT_EQ(Game().GruntMakeItemNoise(kNobody), 0);

    // Ammunition: a firearm counts while it has rounds in its magazine or in reserve.
    CHLOGrunt* player = Soldier(kPlayer);
    auto* rifle = AsWeapon(g_pHLOManager->GetHLO(kRifle));
    ASSERT_NE(rifle, nullptr);
    ASSERT_NE(player->AddItem(rifle, player, 0), nullptr);
    for (int32_t slot = 0; slot < kGruntItemSlots; ++slot) {
        if (CHLOWeapon* weapon = AsWeapon(player->Items[slot])) weapon->quantity = weapon->looseRounds = 0;
    }
    EXPECT_EQ(Game().GruntHasAmmo(kPlayer), 0) << "every weapon empty";
    rifle->looseRounds = 3;
    EXPECT_EQ(Game().GruntHasAmmo(kPlayer), 1);

    // Facing each other: each base yaw points at the other, and apply turns them now.
    Game().UnitsFaceEachOther(kSentry, kSleeper, 1);
    FVEC3 rotation;
    sleeper->GetRotation(&rotation);
    EXPECT_NEAR(std::fmod(rotation.y + 360.0f, 360.0f), 270.0f, 1.0f);

    // Two characters may start a conversation only while neither speaks (the sight test without
    // its view cone: the patrol guard's idling turns him meanwhile).
    Frames(2);
    const int32_t silent = Game().UnitInViewCone(kSentry, kSleeper, 0, 1000.0f, 1, 1);
    EXPECT_EQ(Game().UnitInViewCone(kSentry, kSleeper, 0, 100.0f, 1, 1), 0) << "out of range";
    // A line from the interface bank (the chime the demo's sound sequence plays).
    Game().UnitSay(kSleeper, 1748, Game().SoundGetInterfaceBank(), 600.0f, nullptr);
    ASSERT_EQ(Game().UnitIsSpeaking(kSleeper), 1);
    EXPECT_EQ(Game().UnitInViewCone(kSentry, kSleeper, 0, 1000.0f, 1, 1), 0);
    EXPECT_EQ(Game().UnitInViewCone(kSleeper, kSentry, 0, 1000.0f, 1, 0), 0);
    Game().UnitStopSpeech(kSleeper);
    EXPECT_EQ(Game().UnitIsSpeaking(kSleeper), 0);
    EXPECT_EQ(Game().UnitInViewCone(kSentry, kSleeper, 0, 1000.0f, 1, 1), silent);
    EXPECT_EQ(silent, 1) << "200 apart in the open yard";
}

TEST_F(RouteBehaviourQueryRowsTest, RegionsAreTestedWithTheSoldiersBodies) {
    CHLOGrunt* guard = Soldier(kSentry);
    const _REGION* run = g_pRegionManager->GetRegion(kChickenRun);
    ASSERT_NE(run, nullptr);
    // Held at his post, so that no patrol turns him away from the yaw he is placed with.
    StopTheSentry(guard);
    ASSERT_GT(guard->Probe.sphereCount, 0);
    // Just outside the box's east face (its tolerance of 5 included): the position is out, the
    // body reaches in.
    const float reach = guard->Probe.spheres[0].radius;
    ASSERT_GT(reach, 10.0f);
    const FVEC3 outside{run->box.centre.x + run->box.halfExtents.x + 5.0f + reach * 0.5f, 10.0f, run->box.centre.z};
    Place(guard, outside);
    Frames(1);
    ASSERT_NEAR(Position(guard).x, outside.x, 2.0f);
    ASSERT_EQ(IsPointInRegion(run, Position(guard)), 0);
    EXPECT_EQ(Game().UnitInRegion(kSentry, kChickenRun), 1);
    EXPECT_EQ(Game().UnitInRegion(kSentry, kLeverBox), 0);
    EXPECT_EQ(Game().UnitInRegion(kSentry, kCorridorSphere), 0);
    EXPECT_EQ(Game().UnitInRegion(kSentry, 99), 0);
    EXPECT_EQ(Game().UnitInRegion(kNobody, kLeverBox), 0);

    // Hidden: inside, walking, turned with the box within the tolerance across 0/360.
    _REGION* turned = g_pRegionManager->GetRegion(kChickenRun);
    const OBBOX saved = turned->box;
    const FVEC3 corner = Vec3Scale(saved.halfExtents, -1.0f);
    turned->box.FromBoxAndPose(corner, saved.halfExtents, saved.centre, FVEC3{0.0f, -10.0f, 0.0f});
    FVEC3 angles;
    turned->box.GetAngles(angles);
    ASSERT_NEAR(std::fmod(angles.y + 360.0f, 360.0f), 10.0f, 0.5f);
    Place(guard, FVEC3{saved.centre.x, 10.0f, saved.centre.z}, 350.0f);
    Frames(1);
    guard->MoveMode = MOVE_WALK;
    EXPECT_EQ(Game().GruntHiddenInRegion(kSentry, kChickenRun, 30.0f), 1);
    EXPECT_EQ(Game().GruntHiddenInRegion(kSentry, kChickenRun, 15.0f), 0);
    guard->MoveMode = MOVE_KNEEL;
    EXPECT_EQ(Game().GruntHiddenInRegion(kSentry, kChickenRun, 30.0f), 0);
    turned->box = saved;

    // The player's unit and side.
    CHLOGrunt* player = Soldier(kPlayer);
    EXPECT_EQ(Game().PlayerGetUnitKey(), kPlayer);
    Place(player, FVEC3{200.0f, 10.0f, 200.0f});
    Frames(1);
    EXPECT_EQ(Game().PlayerUnitInRegion(kYardBox), 1);
    EXPECT_EQ(Game().PlayerInRegion(kYardBox), 1);
    EXPECT_EQ(Game().PlayerInRegion(kCorridorSphere), 0);
    EXPECT_EQ(Game().PlayerNearUnit(kSentry, 1.0f), 0);
    // The game itself sets no local side: the player's unit's side stands in for it.
    g_localSide = 255;
    EXPECT_EQ(Game().PlayerInRegion(kYardBox), 1);
    EXPECT_EQ(Game().PlayerInRegion(kCorridorSphere), 0);
    g_localSide = 0;
}

// The quad tree's answers: the crawl passage's low walls are kept out of the walkable ground, so a
// line across the west wall stops in it; region A's contents move by the offset of the centres.
TEST_F(RouteBehaviourQueryRowsTest, TheWorldsGroundAndARegionsContents) {
    ASSERT_NE(g_pQuadTree, nullptr);
    const float open[3] = {-700.0f, 0.0f, 600.0f};
    const float wall[3] = {-700.0f, 0.0f, 840.0f};
    const float beyond[3] = {-700.0f, 0.0f, 960.0f};
    EXPECT_EQ(Game().WorldPointInside(open), 1);
    EXPECT_EQ(Game().WorldPointInside(wall), 0);
    EXPECT_EQ(Game().WorldPointInside(nullptr), 0);
    float hit[3] = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(Game().WorldRayHit(open, beyond, hit), 1);
    EXPECT_NEAR(hit[0], -700.0f, 1.0f);
    EXPECT_GT(hit[2], 700.0f);
    EXPECT_LT(hit[2], 880.0f);
    const float nearby[3] = {-700.0f, 0.0f, 500.0f};
    EXPECT_EQ(Game().WorldRayHit(nearby, open, hit), 0) << "nothing blocks the open ground";
    EXPECT_EQ(Game().WorldRayHit(open, beyond, nullptr), 0);

    // The sleeping guard stands in the chicken run; the run's contents move to the corridor's
    // sphere, he with them; the patrol guard outside stays.
    CHLOUnit* sleeper = Unit(kSleeper);
    CHLOUnit* sentry = Unit(kSentry);
    const _REGION* run = g_pRegionManager->GetRegion(kChickenRun);
    const _REGION* corridor = g_pRegionManager->GetRegion(kCorridorSphere);
    Place(sleeper, FVEC3{run->box.centre.x + 20.0f, 10.0f, run->box.centre.z});
    Place(sentry, FVEC3{0.0f, 10.0f, 0.0f});
    Frames(1);
    const FVEC3 before = Position(sleeper), sentryBefore = Position(sentry);
    Game().RegionMoveContents(kChickenRun, kCorridorSphere);
    Game().RegionMoveContents(kChickenRun, 99);  // no such region: nothing
    const FVEC3 after = Position(sleeper);
    EXPECT_NEAR(after.x - before.x, corridor->sphere.centre.x - run->sphere.centre.x, 1.0f);
    EXPECT_NEAR(after.z - before.z, corridor->sphere.centre.z - run->sphere.centre.z, 1.0f);
    EXPECT_EQ(Position(sentry).x, sentryBefore.x);
    EXPECT_EQ(Game().UnitInRegion(kSleeper, kCorridorSphere), 1);
}

// Facing, sight and the screen: the patrol guard on Y0 turned east faces Y1 and sees the sleeping
// guard 300 ahead, not once turned away; the view cone of viewport 0's active camera.
TEST_F(RouteBehaviourQueryRowsTest, FacingSightAndTheScreen) {
    CHLOUnit* sentry = Unit(kSentry);
    CHLOUnit* sleeper = Unit(kSleeper);
    const FVEC3 y0 = *g_pWaypointManager->GetPosition(kY0);
    Place(sentry, y0, 90.0f);
    Place(sleeper, FVEC3{y0.x + 300.0f, 10.0f, y0.z});
    Frames(1);
    Place(sentry, y0, 90.0f);
    EXPECT_EQ(Game().UnitFacesWaypoint(kSentry, 1, 30.0f), 1);
    EXPECT_EQ(Game().UnitCanSee(kSentry, kSleeper, 1, 1), 1);
    Place(sentry, y0, 270.0f);
    EXPECT_EQ(Game().UnitFacesWaypoint(kSentry, 1, 30.0f), 0);
    EXPECT_EQ(Game().UnitCanSee(kSentry, kSleeper, 1, 1), 0) << "behind him";
    EXPECT_EQ(Game().UnitCanSee(kSentry, kNobody, 1, 1), 0);

    const int32_t wide = Game().UnitOnScreen(kSentry, 90.0f);
    EXPECT_EQ(wide, 1);
    EXPECT_EQ(Game().UnitOnScreen(kSentry, 0.0f), 0) << "no cone at all";
    EXPECT_EQ(Game().UnitOnScreen(kNobody, 90.0f), 0);

    // The standing player's rules take no item step (no upper-body rule and movement request 76
    // refused): the row answers 0 and makes no noise.
    CHLOGrunt* player = Soldier(kPlayer);
    player->AddItem(AsWeapon(g_pHLOManager->GetHLO(kRifle)), player, 0);
    const uint32_t noises = g_pNoiseEventManager->GetNext();
    EXPECT_EQ(Game().GruntMakeItemNoise(kPlayer), 0);
    EXPECT_EQ(g_pNoiseEventManager->GetNext(), noises);
}

TEST_F(RouteBehaviourQueryRowsTest, TeleportsFlashWithOrWithoutASoldier) {
    ASSERT_NE(g_pScreenEffects, nullptr);
    CHLO* player = g_localPlayers[0].controlledUnit;
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Game().PlayerTeleportToWaypoint(kY4), 1);
    EXPECT_TRUE(g_pScreenEffects->IsFlashActive());
    const FVEC3 at = Position(player);
    const FVEC3* y4 = g_pWaypointManager->GetPosition(kY4);
    EXPECT_NEAR(at.x, y4->x, 1.0f);
    EXPECT_NEAR(at.z, y4->z, 1.0f);
    EXPECT_EQ(Game().PlayerTeleportToWaypoint(-3), 0);

    // Without a soldier under the player's control the screen still flashes.
    g_pScreenEffects->Reset();
    g_localPlayers[0].controlledUnit = nullptr;
    const float there[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(Game().PlayerTeleport(there), 1);
    EXPECT_TRUE(g_pScreenEffects->IsFlashActive());
    EXPECT_EQ(Game().PlayerGetUnitKey(), -1);
    g_localPlayers[0].controlledUnit = player;
}

// The demo's own script holds its patrol guard by a distraction from its seventh tick (14 s) to its
// ninth (18 s), and his brain takes the distracted behaviour up and lets it go, in the game's frame.
TEST_F(RouteBehaviourQueryRowsTest, TheDemoHoldsItsPatrolGuardByADistractionAndSendsHimBack) {
    CHLOUnit* guard = Unit(kSentry);
    ASSERT_NE(guard->Brain->GetBehaviour(BEHAVIOUR_DISTRACTED), nullptr);
    int held = 0, distracted = 0;
    for (int frame = 0; frame < 420; ++frame) {
        demolevelfiles::RunSteppedFrames(1, 50);
        if (guard->DistractedWord != 1) continue;
        ++held;
        if (guard->GetCurrentBehaviourType() == BEHAVIOUR_DISTRACTED) ++distracted;
    }
    EXPECT_GT(held, 60) << "four seconds held";
    EXPECT_LT(held, 100);
    EXPECT_GT(distracted, 0);
    EXPECT_EQ(guard->Brain->GetBehaviourPriority(BEHAVIOUR_DISTRACTED), 140);
    EXPECT_EQ(guard->DistractedWord, 0) << "sent back";
    EXPECT_NE(guard->GetCurrentBehaviourType(), BEHAVIOUR_DISTRACTED);
}

// A level script of the test's own asks its questions every frame while the game runs: the hint
// "press ACTION" is answered through the control row, which reads what the scripted key did to
// local player 0's controls in the frame; the player's unit is then moved into the yard's region.
namespace script {
LevelFuncs* g_module = nullptr;
int32_t g_pressedFrames = 0;
int32_t g_inYardFrames = 0;
int32_t g_teleported = 0;
void Update() {
    if (g_module != nullptr && g_module->LevelUpdate != nullptr) g_module->LevelUpdate();
    GameFuncs& game = *GetGameFuncs();
    if (game.InputIsControlPressed(CONTROL_ACTION) != 0) {
        ++g_pressedFrames;
        if (g_teleported == 0) g_teleported = game.PlayerTeleportToWaypoint(kY4);
    }
    if (game.PlayerInRegion(kYardBox) != 0) ++g_inYardFrames;
}
}  // namespace script

TEST_F(RouteBehaviourQueryRowsTest, ALevelScriptAsksItsQuestionsThroughTheFrame) {
    // The demo's own script, on its first frame, sends its dog to search the yard's region.
    Frames(1);
    const CHLOUnit* dog = Unit(kDog);
    ASSERT_EQ(dog->SearchRegionCount, 1);
    EXPECT_EQ(static_cast<uint32_t>(dog->SearchRegions[0]), g_pRegionManager->GetRegion(kYardBox)->nameHash);

    const float away[3] = {0.0f, 0.0f, -2500.0f};  // room A, out of the yard
    Game().PlayerTeleport(away);
    Frames(2);
    ASSERT_EQ(Game().PlayerInRegion(kYardBox), 0);
    script::g_module = g_pLevelTable;
    LevelFuncs table = *g_pLevelTable;
    table.LevelUpdate = &script::Update;
    g_pLevelTable = &table;

    Frames(3);
    EXPECT_EQ(script::g_pressedFrames, 0);
    EXPECT_EQ(script::g_inYardFrames, 0);
    HoldControlKey(CONTROL_ACTION, kKeyE, true);
    Frames(1);
    HoldControlKey(CONTROL_ACTION, kKeyE, false);
    Frames(5);
    EXPECT_EQ(script::g_pressedFrames, 1) << "pressed for one frame only";
    EXPECT_EQ(script::g_teleported, 1);
    EXPECT_GT(script::g_inYardFrames, 0);
    g_pLevelTable = script::g_module;
}

}  // namespace routebehaviourqueryrowstest
