// The unit base in a small world: damage and death as one table, reset and respawn, seizing,
// placed steps, waypoint orders and patrol events, separation, queuing and group steering,
// alertness and noise, friend or foe, looking, and the unit part of the save record.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "ai/DetectionMonitor.h"
#include "ai/CollectiveManager.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/HLOGrunt.h"
#include "objects/HUDUnitReads.h"
#include "objects/ObjectsStandIn.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/NoiseEventManager.h"
#include "world/RepellerManager.h"
#include "world/WaypointManager.h"
#include "world/Weather.h"

namespace unittest {

// Puts CHLOTestUnit objects through their paces in the fixture UnitTest, whose SetUp installs a
// hand-driven clock, small managers and a level table in the game's globals and whose TearDown
// takes them out again. The table's event hook is Record, which copies reported events into
// g_events; tests count them and read their words through EventsOf. Frames moves the clock and
// then updates noises and objects, while Wait moves the clock alone. Tests that need markers,
// weather, a collective or a detection monitor point the global at a local one and must take it
// out before that local dies.
struct Event {
    int code;
    std::vector<int32_t> words;
};
// Shared by all tests in the program, so SetUp empties it; a test may also clear it midway to look
// at later events by themselves.
std::vector<Event> g_events;
// The word count comes from GetLevelEventInfo for the code, so the block must hold at least that
// many words. They are copied because tests read them long after the call has returned.
int Record(int code, int* block)
{
    g_events.push_back(Event{code, std::vector<int32_t>(block, block + GetLevelEventInfo(code).wordCount)});
    return 0;
}

class UnitTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // rest would build on a half-made world.
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(1000);
        MEM_OWNER("UnitTest", "SetUp");
        heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "UnitTestHeap");
        noise_ = std::make_unique<CNoiseEventManager>(8);
        noise_->Create(heap_.get());
        g_pNoiseEventManager = noise_.get();
        // The nine characters are the whole section, so the end pointer passed below sits on the
        // terminating null. The list starts without waypoints and each test adds its own.
        const char* emptySection = "ENDWAYPTS";
        const char* cursor = emptySection;
        waypoints_.Read(&cursor, emptySection + 9, 60, 0);
        g_pWaypointManager = &waypoints_;
        repellers_ = std::make_unique<CRepellerManager>(8);
        g_pRepellerManager = repellers_.get();
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        // A side has 0 towards itself and 1 towards any other, and 1 is what lets FindNearestEnemy
        // pick a unit. Rows are the looking side, columns the side looked at; the two directions
        // are separate entries.
        for (int a = 0; a < kSideCount; ++a)
            for (int b = 0; b < kSideCount; ++b) g_sideRelation[a][b] = a == b ? 0 : 1;
        g_playerSideVulnerable = 1;
        g_localSide = 0;
    }
    void TearDown() override {
        // The objects go first, while the managers they may still reach are in their globals. The
        // manager is null if the base SetUp failed early.
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // These pointers outlive the test, and after the purge they would point at freed units.
        for (CLocalPlayer& p : g_localPlayers) p.controlledUnit = nullptr;
        g_pLevelTable = nullptr;
        g_pNoiseEventManager = nullptr;
        g_pWaypointManager = nullptr;
        g_pRepellerManager = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        ObjectWorldTest::TearDown();
    }
    // Makes a unit through the object manager, which owns it from then on. Returns null if
    // creation fails or the result is no unit; the cast relies on SetUp having registered
    // CHLOTestUnit as the soldier kind.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player = 1, const char* stat = "Guard",
                       int32_t statType = STAT_HUMAN) {
        HLODefLease def;
        Fill(*def, "Crate", name, stat, statType, at);
        def->Player = player;
        CHLO* made = manager_->CreateHLO(*def);
        // Events name units by ID and the save record finds them by it, so a unit left at -1 is
        // given a free one.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
    }
    // Keeps the order in which the events were recorded, so index 0 is the earliest of its code.
    std::vector<Event> EventsOf(int code) const {
        std::vector<Event> found;
        for (const Event& e : g_events)
            if (e.code == code) found.push_back(e);
        return found;
    }
    // Time moves before the updates, so noises and objects see the new time in the same frame. At
    // the default of 20 ms, 600 frames are 12 seconds.
    void Frames(int count, uint32_t ms = 20) {
        for (int i = 0; i < count; ++i) {
            clock_->AdvanceMs(ms);
            noise_->Update();
            manager_->Update();
        }
    }
    // The clock steps at most 500 ms at a time.
    void Wait(uint32_t ms) {
        // For 30001 ms this takes sixty steps of 500 and leaves 1 ms for the last call. No noise
        // or object is updated on the way, so only checks that read the clock notice the time.
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    // Declared before noise_, which is created from it: members are destroyed in reverse order, so
    // the noise manager goes before its memory. The same holds for time_ and clock_.
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CNoiseEventManager> noise_;
    std::unique_ptr<CRepellerManager> repellers_;
    CWaypointManager waypoints_;
    LevelFuncs table_{};
};

TEST_F(UnitTest, DamageIsOneTable) {
    // The last row is the plain hit, 100 - 10 = 90. The rows above change what decides whether a
    // hit counts; a life already at or below zero must come back exactly as it was, not clamped to
    // 0.
    struct Case {
        const char* what;
        float life;
        int playerSide;
        int vulnerable;
        int destructible;
        bool damageable;
        float expectLife;
    } cases[] = {
        {"dead at zero", 0.0f, 0, 1, 1, true, 0.0f},
        {"dead below zero", -5.0f, 0, 1, 1, true, -5.0f},
        {"player side protected", 100.0f, 1, 0, 1, true, 100.0f},
        {"player side vulnerable", 100.0f, 1, 1, 1, true, 90.0f},
        {"indestructible", 100.0f, 0, 1, 0, true, 100.0f},
        {"not damageable", 100.0f, 0, 1, 1, false, 100.0f},
        {"hurt", 100.0f, 0, 1, 1, true, 90.0f},
    };
    for (const Case& c : cases) {
        // Player 0 equals g_localSide as SetUp leaves it, which makes the unit one of the player's
        // side; player 1 is another side.
        CHLOTestUnit* u = Unit(c.what, FVEC3{0, 0, 0}, c.playerSide ? 0 : 1);
        ASSERT_NE(u, nullptr);
        u->Life = c.life;
        g_playerSideVulnerable = c.vulnerable;
        u->Destructible = c.destructible;
        if (!c.damageable) u->Flags2 &= static_cast<uint8_t>(~HLOF2_DAMAGEABLE);
        u->TakeDamage(10.0f, nullptr, 1);
        EXPECT_EQ(u->Life, c.expectLife) << c.what;
    }
}

// Follows one victim through two light hits, a killing hit and a hit after death, then a kill by
// the other side. The counts and the experience noted after the death are what the later hits must
// leave unchanged.
TEST_F(UnitTest, AKillingHitCriesPostsANoiseAndTellsTheLevelOnce) {
    CHLOTestUnit* victim = Unit("Victim", FVEC3{0, 0, 0}, 1);
    // The shooter is a soldier of the player's side: the kill is its experience.
    std::unique_ptr<CHLOGrunt> held(CHLOGrunt::MakeBare(0, 900, 100.0f));
    CHLOGrunt* shooter = held.get();
    shooter->LastPosition = FVEC3{500, 0, 0};
    ASSERT_NE(victim, nullptr);
    const float full = victim->MaxLife;
    ASSERT_GT(full, 0.0f);
    victim->TakeDamage(1.0f, shooter, 1);
    victim->TakeDamage(1.0f, shooter, 1);
    ASSERT_EQ(EventsOf(76).size(), 2u);
    // The third word tells whether the unit was unhurt before the hit: 1 for the first hit, 0 for
    // the second.
    EXPECT_EQ(EventsOf(76)[0].words, (std::vector<int32_t>{victim->ID, shooter->ID, 1}));
    EXPECT_EQ(EventsOf(76)[1].words[2], 0) << "only the first hit finds the unit unhurt";
    // Two points are already gone, so this hit would leave -2; the life is nevertheless expected
    // to stop at exactly 0.
    victim->TakeDamage(full, shooter, 1);
    EXPECT_EQ(victim->Life, 0.0f);
    EXPECT_EQ(victim->LastAttacker, shooter);
    // The noise manager is new for each test, so the first noise posted sits in record 0.
    const NoiseEvent* noise = noise_->GetEvent(0);
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->state, NOISE_LIVE);
    EXPECT_EQ(noise->duration, 2000u);
    EXPECT_EQ(noise->radius, 1500.0f);
    EXPECT_EQ(noise->kind, 3);
    const int32_t earned = shooter->PendingExperience;
    EXPECT_NE(earned, 0) << "the player-side soldier gets the kill";
    // Counts events of every code, so any event at all from the hit on the dead unit would show.
    const size_t events = g_events.size();
    victim->TakeDamage(50.0f, shooter, 1);
    EXPECT_EQ(g_events.size(), events) << "a dead unit is never killed twice";
    EXPECT_EQ(shooter->PendingExperience, earned);

    // An attacker of the other side earns nothing.
    CHLOTestUnit* second = Unit("Second", FVEC3{0, 0, 300}, 0);
    // The attacker is the first victim, dead but still held by the object manager, and it is not
    // of the player's side.
    second->TakeDamage(10000.0f, victim, 0);
    EXPECT_EQ(shooter->PendingExperience, earned);

    victim->Life = 10.0f;
    victim->Heal(5.0f);
    EXPECT_EQ(EventsOf(13).back().words, (std::vector<int32_t>{victim->ID}));
}

TEST_F(UnitTest, OnlyADogSpraysBloodBelowMinusItsMaximum) {
    CHLOTestUnit* soldier = Unit("Soldier", FVEC3{0, 0, 0});
    // Life would end at -1.5 times the maximum, well past the limit, so it is the type and not the
    // depth that keeps the soldier from spraying.
    soldier->TakeDamage(soldier->MaxLife * 2.5f, nullptr, 0);
    EXPECT_EQ(soldier->bloodSprays, 0);
    // Made directly and not through the object manager, so the unique_ptr below has to free it.
    // The hit of 250 takes its life from 100 to -150.
    auto* dog = new CHLOTestUnit(1, 90, 100.0f);
    dog->Type = HLOT_ANIMAL;
    std::unique_ptr<CHLOTestUnit> owned(dog);
    dog->TakeDamage(250.0f, nullptr, 0);
    EXPECT_EQ(dog->bloodSprays, 1) << "without a stat the dog's maximum is 0: a death below 0 sprays";
}

// Takes one unit through reset, respawn, seizing and fleeing in turn; each part sets the life it
// needs by hand, so the parts depend on their order only through the flags set before.
TEST_F(UnitTest, ResetRespawnSeizeAndFlee) {
    CHLOTestUnit* u = Unit("Still", FVEC3{100, 0, 100});
    const FVEC3 start = At(u);
    u->Life = 3.0f;
    u->Reset();
    EXPECT_EQ(At(u).x, start.x);
    EXPECT_EQ(At(u).z, start.z);
    EXPECT_EQ(u->Life, u->MaxLife);
    EXPECT_EQ(u->Action, HOLD_POSITION);

    u->Life = 0.0f;
    EXPECT_EQ(u->CheckRespawn(), 0) << "no respawn without RespawnOnDeath";
    EXPECT_EQ(u->Life, 0.0f);
    // The flag is the one thing changed between the two calls, so it alone decides whether the
    // dead unit gets its full life back.
    u->SetRespawnOnDeath(1);
    EXPECT_EQ(u->CheckRespawn(), 1);
    EXPECT_EQ(u->Life, u->MaxLife);

    CHLOTestUnit* dog = Unit("Dog", FVEC3{200, 0, 100});
    dog->Seize(u);
    EXPECT_EQ(u->SeizedBy, dog);
    dog->ReleaseSeized(1);
    EXPECT_EQ(u->SeizedBy, nullptr);
    // The release also pauses the dog's AI. No frame runs during the wait, so the end of the pause
    // has to come from the clock at the moment of asking.
    EXPECT_EQ(dog->IsAIPaused(), 1);
    Wait(30001);
    EXPECT_EQ(dog->IsAIPaused(), 0);

    // Flee at the threshold: a random marker is ordered once the route request is answered.
    CMarkerManager markers(1);
    markers.SetMarkerPosition(0, FVEC3{500, 0, 500});
    g_pMarkerManager = &markers;
    u->FleeThreshold = 0.5f;
    u->SetCanMove(1);
    u->UnitStateFlags |= UNITF_FLEEALLOWED;
    // Life is exactly at the threshold, 0.5 of the maximum, which already counts as low enough to
    // flee. Fleeing uses up UNITF_FLEEALLOWED, as the check below shows.
    u->Life = u->MaxLife * 0.5f;
    u->CheckFlee();
    EXPECT_EQ(u->UnitStateFlags & UNITF_FLEEALLOWED, 0u);
    EXPECT_EQ(u->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    EXPECT_EQ(u->LastLifeFraction, 0.5f);
    // The marker manager is a local of this test, so the global must not keep pointing at it.
    g_pMarkerManager = nullptr;
}

TEST_F(UnitTest, StepsTurnsAndWaypointOrders) {
    CHLOTestUnit* u = Unit("Stepper", FVEC3{0, 0, 0});
    const FVEC3 target{100, 0, 0};
    int done = 0;
    // The limit of 200 steps, 4 seconds, ends the loop if the unit never arrives; the check after
    // it then fails instead of the test hanging.
    for (int i = 0; i < 200 && !done; ++i) {
        clock_->AdvanceMs(20);
        done = u->StepTowards(&target, 0.0f, 0.0f, 350.0f, 140.0f);
    }
    EXPECT_EQ(done, 1);
    // The last step must land on the target itself, without overshoot or remainder, hence the
    // exact comparison.
    EXPECT_EQ(At(u).x, 100.0f);
    EXPECT_EQ(At(u).z, 0.0f);
    // Already on the goal: it only turns.
    clock_->AdvanceMs(20);
    // Returns 0 because the turn to 90 degrees is unfinished: at 140 degrees a second, 20 ms give
    // 140 * 0.02 = 2.8 degrees.
    EXPECT_EQ(u->StepTowards(&target, 90.0f, 0.0f, 350.0f, 140.0f), 0);
    EXPECT_EQ(At(u).x, 100.0f);
    FVEC3 r;
    u->GetRotation(&r);
    EXPECT_NEAR(r.y, 2.8f, 0.01f);

    const int32_t w = waypoints_.AddWaypoint(FVEC3{0, 0, 600}, FVEC3{0, 0, 1});
    u->SetWaypoint(w);
    EXPECT_EQ(u->DestinationKind, 1);
    // Giving up the waypoint changes the kind of destination but not its coordinates.
    u->SetWaypoint(-1);
    EXPECT_EQ(u->DestinationKind, 0);
    EXPECT_EQ(u->Destination.z, 600.0f) << "the destination stays, as a plain position";
    u->SetWaypoint(57);
    EXPECT_EQ(u->Waypoint, -1) << "an unknown waypoint is refused";

    // Writes the field directly, so that the route call is tested without what SetWaypoint does
    // besides.
    u->Waypoint = w;
    EXPECT_EQ(u->RouteToWaypoint(), 1);
    EXPECT_EQ(u->MoveInfo.GetStatus(), MOVE_HAS_NO_ROUTE) << "a clear line gives no order";

    // In this action a request to face a place must not replace the action; it is kept in
    // FacePending and FacePosition for later.
    u->Action = STUCK_WHILST_ROUTING;
    const FVEC3 face{0, 0, -100};
    u->TurnToFacePosition(&face, 3);
    EXPECT_EQ(u->Action, STUCK_WHILST_ROUTING);
    EXPECT_EQ(u->FacePending, 1);
    EXPECT_EQ(u->FacePosition.z, -100.0f);

    u->StartMoveTo(&face);
    // The unit stands at (100, 0, 0) and the goal is (0, 0, -100), about 141 away: outside 10 but
    // inside 200.
    EXPECT_EQ(u->HasArrivedOrPassed(10.0f), 0);
    EXPECT_EQ(u->HasArrivedOrPassed(200.0f), 1);
}

TEST_F(UnitTest, APatrolReachesItsWaypointsAndHoldsOnceAtTheEnd) {
    const int32_t a = waypoints_.AddWaypoint(FVEC3{0, 0, 300}, FVEC3{});
    const int32_t b = waypoints_.AddWaypoint(FVEC3{300, 0, 300}, FVEC3{});
    const int32_t c = waypoints_.AddWaypoint(FVEC3{300, 0, 0}, FVEC3{});
    // The waypoints form a chain from a to b to c, with -1 for the unused second link. c gets no
    // links, so the patrol ends there.
    waypoints_.SetLinks(a, b, -1, 0);
    waypoints_.SetLinks(b, c, -1, 0);
    CHLOTestUnit* u = Unit("Walker", FVEC3{0, 0, 0});
    u->SetCanMove(1);
    u->SetWaypoint(a);
    u->SetAction(0, FOLLOW_WAYPOINTS);
    // Three legs of 300 make 900 units in 12 seconds. Frames left over after the arrival matter
    // too: an end event repeated while the unit stands there would raise the count of code 11
    // above one.
    Frames(600);
    const std::vector<Event> reached = EventsOf(10);
    ASSERT_EQ(reached.size(), 3u);
    EXPECT_EQ(reached[0].words, (std::vector<int32_t>{u->ID, a}));
    EXPECT_EQ(reached[2].words, (std::vector<int32_t>{u->ID, c}));
    EXPECT_EQ(EventsOf(11).size(), 1u);
    EXPECT_EQ(u->Action, HOLD_POSITION);
}

TEST_F(UnitTest, AUnitPushedOffItsLineStartsAgainFromWhereItIs) {
    const int32_t a = waypoints_.AddWaypoint(FVEC3{0, 0, 1000}, FVEC3{});
    CHLOTestUnit* u = Unit("Pushed", FVEC3{0, 0, 0});
    u->SetCanMove(1);
    u->SetWaypoint(a);
    u->SetAction(0, FOLLOW_WAYPOINTS);
    // A few frames first, so that the unit is already on its straight line when it is pushed.
    Frames(5);
    FVEC3 off = At(u);
    off.x += 130.0f;
    u->SetPosition(&off, 0);
    // Cleared so that the search below sees just the rules of the single frame that follows the
    // push.
    u->rules.clear();
    Frames(1);
    EXPECT_NEAR(u->MoveStartPosition.x, 130.0f, 1.0f) << "the straight line starts again where it stands";
    EXPECT_NE(std::find(u->rules.begin(), u->rules.end(), 27), u->rules.end()) << "the standing rule";
}

TEST_F(UnitTest, SeparationWeights) {
    // The weight is (1 - distance / range) squared, with a range of 225, or 168.75 when windy. At
    // 75 that is (2/3) squared = 0.4444, times 1.25; at 150 in wind (1/9) squared = 0.0123, times
    // 1.25. At 50 the factor also grows with the weight itself: 0.6049 * 0.75 + 1.25 = 1.7037, so
    // the strength is about 1.03.
    struct Case {
        float distance;
        bool windy;
        float strength;
    } cases[] = {{50.0f, false, 0.6049383f * (0.6049383f * 0.75f + 1.25f)},
                 {75.0f, false, 0.4444444f * 1.25f},
                 {225.0f, false, 0.0f},
                 {168.75f, true, 0.0f},
                 {150.0f, true, 0.0123457f * 1.25f}};
    CHLOTestUnit* u = Unit("Me", FVEC3{0, 0, 0});
    CHLOTestUnit* other = Unit("Other", FVEC3{0, 0, 0});
    // The table is measured on the controlled unit; the part after the loop hands control to the
    // other unit to test the repeller case.
    g_localPlayers[0].controlledUnit = u;
    CWeather weather;
    g_pWeather = &weather;
    for (const Case& c : cases) {
        FVEC3 at{c.distance, 0, 0};
        other->SetPosition(&at, 0);
        weather.SetFlags(c.windy ? 0x8 : 0);
        FVEC3 direction;
        float strength = 0.0f;
        EXPECT_EQ(u->ComputeSeparation(&direction, &strength), 0);
        EXPECT_NEAR(strength, c.strength, 1e-4f) << c.distance;
        // The other unit lies towards positive x, so the push points to -x. With a strength of 0
        // the direction is not checked.
        if (c.strength > 0.0f) {
            EXPECT_NEAR(direction.x, -1.0f, 1e-4f);
        }
    }
    g_pWeather = nullptr;
    // A unit not under control standing in a repeller is flagged and pushed by nothing.
    g_localPlayers[0].controlledUnit = other;
    const FVEC3 beside{100, 0, 0};
    other->SetPosition(&beside, 0);
    u->CurrentSpeed = 10.0f;
    repellers_->AddRepeller(FVEC3{0, 0, 0}, 100.0f);
    FVEC3 direction;
    // Starts at 1 so that the 0 expected below must have been written by the call. At a distance
    // of 100 the other unit would push if separation were weighed.
    float strength = 1.0f;
    EXPECT_EQ(u->ComputeSeparation(&direction, &strength), 1);
    EXPECT_EQ(strength, 0.0f);
}

// Sets one route for the queuing unit and then varies the unit ahead, the link weight and the
// weather. The route stays the same through all rows.
TEST_F(UnitTest, WayAheadIsBlockedOnlyByUnitsAheadGoingTheSameWay) {
    CMarkerManager markers(2);
    markers.SetMarkerPosition(1, FVEC3{0, 0, 300});
    markers.AddLink(0, 1, 300.0f);
    g_pMarkerManager = &markers;
    CHLOTestUnit* u = Unit("Queuer", FVEC3{0, 0, 0});
    CHLOTestUnit* other = Unit("Ahead", FVEC3{0, 0, 200});
    // The route 0, 1 and on to the order, as the router gives it.
    CRouter router(2);
    ASSERT_EQ(router.Search(0, 1, 1, &markers), ROUTE_FOUND);
    ASSERT_EQ(u->MoveInfo.SetRoute(FVEC3{0, 0, 0}, FVEC3{0, 0, 600}, 0, &router), 0);
    // The route is handed to MoveInfo directly, so the unit's own destination has to be set to
    // match it; the other unit's goal is compared with this heading.
    u->Destination = FVEC3{0, 0, 600};
    other->Flags |= HLOF_MOVED;
    // In the third row the other unit is about 76 degrees off the line ahead, since atan(200 / 50)
    // is about 76, yet only some 206 away: the angle rules it out. The last two rows differ in the
    // weather alone.
    struct Case {
        FVEC3 at;
        FVEC3 goal;
        float link;
        bool windy;
        int blocked;
    } cases[] = {
        {{0, 0, 200}, {0, 0, 900}, 300.0f, false, 1},     // ahead, same way
        {{0, 0, 200}, {0, 0, -900}, 300.0f, false, 0},    // ahead, coming the other way
        {{200, 0, 50}, {200, 0, 900}, 300.0f, false, 0},  // beside, outside 60 degrees
        {{0, 0, 200}, {0, 0, 900}, 450.0f, false, 0},     // the link is longer than 400
        {{0, 0, 200}, {0, 0, 900}, 450.0f, true, 1},      // ... unless windy
    };
    CWeather weather;
    g_pWeather = &weather;
    for (const Case& c : cases) {
        other->SetPosition(&c.at, 0);
        other->Destination = c.goal;
        other->Flags |= HLOF_MOVED;
        // Changes the weight in the marker manager after the route was set, so the new value has
        // to be read from there when the question is asked.
        markers.SetLinkWeight(0, 1, c.link, 0);
        weather.SetFlags(c.windy ? 0x8 : 0);
        EXPECT_EQ(u->IsWayAheadBlocked(350.0f), c.blocked) << c.at.x << " " << c.goal.z << " " << c.link;
    }
    g_pWeather = nullptr;
    g_pMarkerManager = nullptr;
}

TEST_F(UnitTest, GroupSteeringOfAGroupOfThree) {
    CHLOTestUnit* a = Unit("A", FVEC3{0, 0, 0});
    CHLOTestUnit* b = Unit("B", FVEC3{100, 0, 0});
    CHLOTestUnit* c = Unit("C", FVEC3{0, 0, 200});
    CCollectiveManager collective;
    // The local manager replaces whatever was installed, and the old pointer goes back at the end.
    CCollectiveManager* const saved = g_pCollectiveManager;
    g_pCollectiveManager = &collective;
    CCollectiveGroup& group = collective.GetGroup(0);
    group.target = a;
    group.members[0] = a, group.members[1] = b, group.members[2] = c;
    group.memberCount = 3;
    b->Probe.speed = 30.0f;
    c->Probe.speed = 60.0f;
    a->Probe.speed = 10.0f;
    FVEC3 push;
    float change = 0.0f;
    a->GetGroupSteering(&push, &change);
    // The argument of the sine reaches a quarter turn at 125, as 125 squared times 0.000064 is 1,
    // so the push fades to nothing there. For B at 100 it is 0.64 of a quarter turn, which gives a
    // weight of about 0.156 and a push of about -0.125.
    const float w = 1.0f - std::sin(10000.0f * 0.000064f * 1.5708f);
    EXPECT_NEAR(push.x, -100.0f * w * 0.008f, 1e-4f) << "only B is within 125";
    EXPECT_NEAR(push.z, 0.0f, 1e-6f);
    // The 90 is B's 30 plus C's 60, without A's own 10, though it is divided by all three members.
    // The result is (30 - 20) * 0.05 = 0.5.
    EXPECT_NEAR(change, (90.0f / 3.0f - 20.0f) * 0.05f, 1e-5f);
    CHLOTestUnit* lone = Unit("Lone", FVEC3{0, 0, 900});
    // The unit belongs to no group, and change still holds A's result, so the 0 must come from
    // this call.
    lone->GetGroupSteering(&push, &change);
    EXPECT_EQ(change, 0.0f);
    g_pCollectiveManager = saved;
}

TEST_F(UnitTest, AlertnessAndSleep) {
    CHLOTestUnit* u = Unit("Sleeper", FVEC3{0, 0, 0}, 1);
    u->Alertness = PASSIVE;
    u->MinAlertness = PASSIVE;
    // The second argument is the force flag: without it MinAlertness is a floor and the call
    // changes nothing.
    u->SetAlertness(SLEEPING, 0);
    EXPECT_EQ(u->Alertness, PASSIVE) << "not below the minimum";
    u->SetAlertness(SLEEPING, 1);
    EXPECT_EQ(u->Alertness, SLEEPING) << "forced below it";
    // A count of one also shows that the refused call above posted no event.
    EXPECT_EQ(EventsOf(75).size(), 1u);
    EXPECT_EQ(u->CanMove(), 0);
    // Emptied so that waking can be checked for exactly two events and for their order, 74 before
    // 6.
    g_events.clear();
    u->SetAlertness(ALARMED, 0);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].code, 74);
    EXPECT_EQ(g_events[1].code, 6);
    EXPECT_EQ(u->CanMove(), 1);

    CHLOTestUnit* far = Unit("Far", FVEC3{0, 0, 0}, 1);
    // The unit is made at the origin and moved afterwards, so its base stays behind and it stands
    // 150 away from it.
    const FVEC3 away{150, 0, 0};
    far->SetPosition(&away, 0);
    // Moves the clock on, so that a stamp equal to the present time cannot be one left from the
    // unit's creation.
    clock_->AdvanceMs(50);
    far->SetAlertness(SLEEPING, 1);
    EXPECT_EQ(far->Alertness, PASSIVE) << "more than 100 from its base";
    EXPECT_EQ(far->AlertnessFallTime, GameMilliseconds()) << "but its fall is stamped";
}

TEST_F(UnitTest, NoiseRateLimitsAndHearing) {
    CHLOTestUnit* u = Unit("Noisy", FVEC3{0, 0, 0}, 1);
    NoiseEventRequest r;
    r.source = u;
    // Far larger than any distance here, which keeps the check against NearestEnemyDistance,
    // tested further down, out of the first calls.
    r.radius = 20000000.0f;
    r.duration = 500;
    u->MakeNoise(r);
    clock_->AdvanceMs(999);
    u->MakeNoise(r);
    EXPECT_EQ(noise_->GetEvent(1)->state, NOISE_FREE) << "999 ms after the last: dropped";
    r.forced = 1;
    // The forced flag stays set in r from here on. It lifts the rate limit but not the radius
    // check: the later noise of radius 400 is dropped although it is forced.
    u->MakeNoise(r);
    EXPECT_EQ(noise_->GetEvent(1)->state, NOISE_LIVE) << "a forced one never is";
    NoiseEventRequest none;
    u->MakeNoise(none);
    EXPECT_EQ(noise_->GetEvent(2)->state, NOISE_FREE) << "no source: dropped";

    u->NearestEnemyDistance = 500.0f;
    Wait(2000);
    r.radius = 400.0f;
    u->MakeNoise(r);
    EXPECT_EQ(noise_->GetEvent(2)->state, NOISE_FREE) << "smaller than the nearest enemy's distance";

    CHLOTestUnit* listener = Unit("Listener", FVEC3{0, 0, 100}, 1);
    u->TakeNoise(noise_->GetEvent(0));
    EXPECT_EQ(u->HeardNoise, -1) << "its own noise";
    listener->Life = 0.0f;
    listener->TakeNoise(noise_->GetEvent(0));
    EXPECT_EQ(listener->HeardNoise, -1) << "no life";
    listener->Life = 10.0f;
    // Nothing has called noise_->Update since the noise was made, so record 1 can still be heard
    // although its 500 ms have passed.
    listener->TakeNoise(noise_->GetEvent(1));
    EXPECT_EQ(listener->HeardNoise, 1);
    EXPECT_NE(listener->GetHeardNoise(), nullptr);
    // The ring record is retired and reused by another noise: the held one is dropped.
    clock_->AdvanceMs(600);
    noise_->Update();
    NoiseEventRequest other;
    other.source = u;
    other.forced = 1;
    other.duration = 5000;
    // Eight additions to a ring of eight fill every record again, record 1 included, wherever the
    // ring stood. They go straight to the manager and so pass by the unit's own limits.
    for (int i = 0; i < 8; ++i) noise_->AddEvent(other);
    listener->ForgetStaleNoise();
    EXPECT_EQ(listener->HeardNoise, -1);
}

TEST_F(UnitTest, FriendOrFoeAndLooking) {
    CHLOTestUnit* a = Unit("A", FVEC3{0, 0, 0}, 1);
    CHLOTestUnit* b = Unit("B", FVEC3{0, 0, 100}, 2);
    // The two directions differ on purpose: A's side is hostile to B's but not the reverse, so
    // each look must read the row of the unit that looks.
    g_sideRelation[1][2] = 1;
    g_sideRelation[2][1] = 0;
    EXPECT_EQ(CHLOUnit::IsFriendlyTo(a, b), 0);
    b->FindNearestEnemy();
    EXPECT_EQ(b->NearestEnemy, nullptr) << "[b][a] is 0";
    a->FindNearestEnemy();
    EXPECT_EQ(a->NearestEnemy, b);
    EXPECT_NEAR(a->NearestEnemyDistance, 100.0f, 0.01f);
    EXPECT_EQ(setSideRelation(8, 0, 1), 0);

    a->ReactToUnit(b, 0xFFFF);
    a->ReactToUnit(b, 0xFFFF);
    ASSERT_EQ(EventsOf(52).size(), 1u) << "twice within 2000 ms reacts once";
    EXPECT_EQ(EventsOf(52)[0].words[0], a->ID);
    EXPECT_EQ(EventsOf(52)[0].words[1], 1) << "the handle of ring record 0";

    // Both angles lie beyond the limit of 40, one on each side, so the clamp has to keep the sign.
    const FVEC3 wide{70, -90, 0};
    a->SetDesiredHeadRotation(&wide);
    EXPECT_EQ(a->DesiredHeadRotation.x, 40.0f);
    EXPECT_EQ(a->DesiredHeadRotation.y, -40.0f);

    a->FieldOfView = 50.0f;
    a->VerticalFieldOfView = 30.0f;
    EXPECT_EQ(a->GetFieldOfView(), 50.0f);
    CDetectionMonitor monitor;
    monitor.alarmOn = 1;
    g_pDetectionMonitor = &monitor;
    // The alarm widens both angles by half: 50 to 75 and 30 to 45. Once a player controls the
    // unit, fixed angles of 60 and 80 replace them, even with the alarm still on.
    EXPECT_EQ(a->GetFieldOfView(), 75.0f);
    EXPECT_EQ(a->GetVerticalFieldOfView(), 45.0f);
    g_localPlayers[0].controlledUnit = a;
    EXPECT_EQ(a->GetFieldOfView(), 60.0f);
    EXPECT_EQ(a->GetVerticalFieldOfView(), 80.0f);
    g_pDetectionMonitor = nullptr;

    // The last argument is a mask, and asking with a mask that shares no bit with it finds
    // nothing. A duration of 0 selects the default.
    a->RememberAttacker(b, 0, 0x4);
    EXPECT_EQ(a->GetRememberedAttacker(0x4), b);
    EXPECT_EQ(a->GetRememberedAttacker(0x1), nullptr);
    Wait(20001);
    EXPECT_EQ(a->GetRememberedAttacker(0x4), nullptr) << "20000 ms by default";

    a->BodyArmour = 7;
    a->HeadArmour = 9;
    // Regions 13 and 18 are the ends of the body range, 20 and 21 the head; 12, 19 and 22 lie just
    // outside and have no armour.
    for (int region : {13, 18}) EXPECT_EQ(a->GetArmour(region), 7);
    for (int region : {20, 21}) EXPECT_EQ(a->GetArmour(region), 9);
    for (int region : {12, 19, 22}) EXPECT_EQ(a->GetArmour(region), 0);

    // The HUD reads the unit's own life.
    HLOUnitHealth health;
    ASSERT_TRUE(HLOUnitGetHealth(a, &health));
    EXPECT_EQ(health.health, a->Life);
    // Relies on the unit having been made the controlled one of the first local player further up.
    EXPECT_EQ(PlayerUnitId(), a->ID);
}

// Saves one unit, restores the record into another and saves that again. Targets travel as
// identifiers, so the units they name must still be in the object manager when the record is read.
TEST_F(UnitTest, TheUnitPartRoundTrips) {
    const int32_t w = waypoints_.AddWaypoint(FVEC3{0, 0, 600}, FVEC3{});
    CHLOTestUnit* u = Unit("Saved", FVEC3{0, 0, 0}, 1);
    CHLOTestUnit* other = Unit("Other", FVEC3{0, 0, 200}, 2);
    u->SetCanMove(1);
    u->SetWaypoint(w);
    u->SetAction(0, FOLLOW_WAYPOINTS);
    // Lets the patrol start, so that the record holds a move in progress and not just the values
    // of a new unit.
    Frames(10);
    u->AddSeenTarget(other, 0);
    u->RememberAttacker(other, 0, 3);
    std::vector<uint8_t> first(kUnitSaveSize), second(kUnitSaveSize);
    ByteWriter out(first.data(), first.size());
    u->SaveUnit(out);
    ASSERT_TRUE(out.Ok());
    CHLOTestUnit* fresh = Unit("Fresh", FVEC3{0, 0, 0}, 1);
    ByteReader in(first.data(), first.size());
    fresh->RestoreUnit(in);
    EXPECT_EQ(fresh->SeenTargets[0].target, other);
    EXPECT_EQ(fresh->RememberedAttacker, other);
    ByteWriter again(second.data(), second.size());
    fresh->SaveUnit(again);
    // Comparing the bytes covers the record without naming its fields: a value written but not
    // restored shows up unless the fresh unit happened to hold it already.
    EXPECT_EQ(first, second);

    // Move state 3 comes back with a new order, which puts it on its route again.
    u->Action = FOLLOW_ROUTE;
    ByteWriter routed(first.data(), first.size());
    u->SaveUnit(routed);
    ByteReader back(first.data(), first.size());
    fresh->RestoreUnit(back);
    EXPECT_EQ(fresh->Action, FOLLOW_ROUTE);
    EXPECT_EQ(fresh->MoveInfo.GetStatus(), MOVE_HAS_ROUTE);
    // Unknown identifiers come back as none.
    for (size_t i = 14 * 4; i < 23 * 4; i += 4) first[i] = 0x7F;
    ByteReader unknown(first.data(), first.size());
    fresh->RestoreUnit(unknown);
    EXPECT_EQ(fresh->LastAttacker, nullptr);
    EXPECT_EQ(fresh->SeenTargets[0].target, nullptr);
}

}  // namespace unittest
