// Doors in a small world: operations and their level events as one table, reversing, forced and
// linked doors, a unit in the way, locks and keys, the route tables (links through doors, blocked
// units, the router's filter), the save section, and the inputs that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "HLOTestSupport.h"
#include "ai/nav/RouteMarker.h"
#include "ai/nav/Router.h"
#include "objects/DoorTables.h"
#include "objects/HLOAnimal.h"
#include "objects/HLODoor.h"
#include "tests/support/TestUnit.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptRows.h"

namespace doortest {

// One door event as the level's callback receives it, the first three words of the block in order.
// A unit of -1 means that no unit caused the change, as with a lock set by a script.
struct Event {
    int32_t door, state, unit;
};
// Global because the level table takes a plain function pointer, which can't reach a fixture. It
// collects the events of all doors in order of arrival; SetUp empties it, and tests clear it again
// before a step whose events they compare exactly.
std::vector<Event> g_events;
// Keeps door changes only and answers 0 to every code, so an empty log proves that no door event
// came, not that the level heard nothing at all.
int Record(int code, int* block)
{
    if (code == EvDoorChanged::code) g_events.push_back(Event{block[0], block[1], block[2]});
    return 0;
}

// Puts a hand-driven clock and a recording level table in place of the game's globals. Nothing
// moves by itself: a test issues an operation, then advances time with Run, which also processes
// the door, or with Wait, which moves the clock alone. Exact comparisons with GameMilliseconds()
// depend on this, because the time stands still between those calls.
class DoorTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before the world is used.
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        Wait(5000);
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        g_localSide = 0;
        ClearDoorLinks();
        ClearAllBlocked();
    }
    // The objects are purged first, while the clock, level table and markers they may use are
    // still in place. Each global is then turned away from the fixture's own member before that
    // member is destroyed; resetting markers_ before restoring g_pMarkerManager would leave the
    // global dangling for a moment.
    void TearDown() override {
        if (manager_ != nullptr) manager_->PurgeHLOs();
        // savedMarkers_ holds a real value only if the test made markers, so without this check a
        // test that made none would overwrite the global with null.
        if (markers_ != nullptr) g_pMarkerManager = savedMarkers_;
        markers_.reset();
        ClearDoorLinks();
        ClearAllBlocked();
        g_pLevelTable = nullptr;
        g_pGameClock = savedClock_;
        g_localSide = 255;
        g_doorPushPoint = DoorPushPoint{};
        ObjectWorldTest::TearDown();
    }
    // Makes a door from a definition. The optional fill runs after the defaults and before
    // creation, so it can override any of them and the door is built with the result. It is a
    // plain function pointer, so the lambdas passed in can't capture.
    CHLODoor* Door(const char* name, const char* stat, const FVEC3& at, void (*fill)(_HLODEF&) = nullptr) {
        HLODefLease def;
        Fill(*def, "Door", name, stat, STAT_DOOR, at);
        def->Collidable = 1;
        if (fill != nullptr) fill(*def);
        CHLO* made = manager_->CreateHLO(*def);
        // The script functions and LinkedDoorId name doors by ID, so a door left at -1 could not
        // be addressed by the tests.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return CHLODoor::AsDoor(made);
    }
    // Makes a soldier for the given player. IsUnit shows only that the object is some unit; the
    // cast to CHLOTestUnit relies on the kind registered in SetUp. Null comes back when creation
    // fails or yields no unit.
    CHLOTestUnit* Unit(const char* name, const FVEC3& at, uint8_t player) {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        def->Player = player;
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
    }
    static FVEC3 At(const CHLO* hlo) {
        FVEC3 p;
        hlo->GetPosition(&p);
        return p;
    }
    static void Place(CHLO* hlo, const FVEC3& at) { hlo->SetPosition(&at, 1); }
    // Advances the clock in steps of at most 500 ms without processing any object. Wait(5000)
    // makes nine steps in the loop and a last one of 500 after it.
    void Wait(uint32_t ms) {
        for (; ms > 500; ms -= 500) clock_->AdvanceMs(500);
        clock_->AdvanceMs(ms);
    }
    // Processes the door every 20 ms for the time given.
    static void Run(CHLODoor* door, CClock& clock, uint32_t ms) {
        // The clock moves before the door is processed, so each frame sees its new time. The time
        // is rounded up to whole frames: 1600 ms gives 80 frames, and 30 ms would give two.
        for (uint32_t t = 0; t < ms; t += 20) {
            clock.AdvanceMs(20);
            door->Process();
        }
    }
    // Shorthand with the fixture's clock. The static form takes the clock as an argument because
    // the captureless lambdas of the save test have no fixture to take it from.
    void Run(CHLODoor* door, uint32_t ms) { Run(door, *clock_, ms); }
    // The yaw in (-180, 180]: a door that turns the other way reads negative.
    static float Yaw(const CHLO* hlo) {
        FVEC3 r;
        hlo->GetRotation(&r);
        // A yaw of 270 becomes 270 - 360 = -90, so it can be compared directly with a negative
        // swing.
        return std::remainder(r.y, 360.0f);
    }
    // Picks one door's states out of the shared log in order of arrival, which is needed where
    // linked doors report in turn.
    static std::vector<int32_t> States(int32_t door) {
        std::vector<int32_t> states;
        for (const Event& e : g_events)
            if (e.door == door) states.push_back(e.state);
        return states;
    }

    // Declared before clock_, which is given its address: members are destroyed in reverse order,
    // so the clock goes before its time source.
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    std::unique_ptr<CMarkerManager> markers_;
    CMarkerManager* savedMarkers_ = nullptr;
    CClock* savedClock_ = nullptr;
    // The level table global points into the fixture, so TearDown must null it before this member
    // is gone.
    LevelFuncs table_{};
};

// Follows one door through a full cycle. Each stage starts from the pose and flags the previous
// one left, so the steps can't be reordered, and the event log is cleared between them to compare
// whole sequences.
TEST_F(DoorTest, ScriptMovesOpenCloseAndReverseAsTheLevelHearsThem) {
    CHLODoor* door = Door("Corridor", "DoorShut", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    const int32_t id = door->ID;
    EXPECT_EQ(doorscript::DoorIsOpen(id), 0);

    doorscript::DoorMove(id, 0.5f);  // any amount but 0 opens
    // No frame has run yet: a door counts as open from the moment the opening is accepted, not
    // when the leaf arrives.
    EXPECT_EQ(doorscript::DoorIsOpen(id), 1);
    doorscript::DoorMove(id, 0.0f);  // ignored while it moves
    EXPECT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u);
    // A swing takes 1500 ms, so 1600 ms brings it to its end with a few frames to spare.
    Run(door, 1600);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kMoving, 0u);
    // The sign depends on which way the door turns, so later checks use the swing itself or a
    // ratio to it, never a fixed +90.
    const float swing = door->OpenRotation.y - door->ClosedRotation.y;  // the row's quarter turn
    ASSERT_NEAR(std::fabs(swing), 90.0f, 0.01f);
    EXPECT_NEAR(Yaw(door), swing, 0.01f);
    EXPECT_EQ(States(id), (std::vector<int32_t>{DOOR_OPENING, DOOR_OPEN}));

    // Opening an open door: state 2 again and the auto-close pushed 3000 ms on, nothing moves.
    g_events.clear();
    const uint32_t now = GameMilliseconds();
    EXPECT_EQ(doorscript::DoorOpen(id), 0);
    EXPECT_EQ(door->AutoCloseTime, now + 3000);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kMoving, 0u);
    EXPECT_EQ(States(id), (std::vector<int32_t>{DOOR_OPEN}));

    // Closing, reversed half-way: the pose goes back from where it stood.
    g_events.clear();
    doorscript::DoorMove(id, 0.0f);
    // 760 of 1500 ms leaves the leaf a little under half open; the bounds of one third and two
    // thirds leave room for the exact curve.
    Run(door, 760);
    const float halfWay = Yaw(door);
    EXPECT_GT(halfWay / swing, 1.0f / 3.0f);
    EXPECT_LT(halfWay / swing, 2.0f / 3.0f);
    // A first argument of 0 opens and 1 closes. Unlike DoorMove, which is ignored during a
    // movement, Operate turns the moving door round.
    EXPECT_EQ(door->Operate(0, nullptr, 0, CHLODoor::kDefaultSound, 0), 1);
    clock_->AdvanceMs(20);
    door->Process();
    // One frame of a 90 degree swing is 90 * 20 / 1500 = 1.2 degrees. With a tolerance of 0.5,
    // both a jump to an end pose and a leaf that did not move would fail.
    EXPECT_NEAR(Yaw(door), halfWay + swing * 20.0f / 1500.0f, 0.5f) << "no jump on reversing";
    // Only about half the way is left, so 1000 ms is enough where a full swing would need 1500.
    Run(door, 1000);
    EXPECT_NEAR(Yaw(door), swing, 0.01f);
    EXPECT_EQ(States(id), (std::vector<int32_t>{DOOR_CLOSING, DOOR_OPENING, DOOR_OPEN}));

    // Closing a shut door answers state 3 and does not move.
    doorscript::DoorClose(id, 0);
    Run(door, 1600);
    g_events.clear();
    // The result tells whether a movement began, so it is 0 although the level still hears the
    // state.
    EXPECT_EQ(doorscript::DoorClose(id, 0), 0);
    EXPECT_EQ(States(id), (std::vector<int32_t>{DOOR_SHUT}));
    // Lock and unlock: states 4 and 5 with no unit.
    g_events.clear();
    script::DoorLock(id);
    script::DoorUnlock(id);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[0].state, DOOR_LOCKED);
    EXPECT_EQ(g_events[1].state, DOOR_UNLOCKED);
    EXPECT_EQ(g_events[1].unit, -1);
}

// DoorB stands open when made, so the first request here is a close. The second argument of
// DoorClose is the force flag: 0 checks the way for units, 1 does not.
TEST_F(DoorTest, AForcedCloseRunsTwiceAsFastAndLinkedDoorsMoveTogether) {
    CHLODoor* door = Door("Forced", "DoorB", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    // A unit right in the doorway does not stop a forced close.
    CHLOTestUnit* unit = Unit("InTheWay", FVEC3{5, 0, -5}, 0);
    ASSERT_NE(unit, nullptr);
    // A refused close is not without effect: it marks the door blocked and enters the unit in the
    // blocked table, which the forced close then has to clear.
    EXPECT_EQ(doorscript::DoorClose(door->ID, 0), 0) << "the unit stands in the way";
    EXPECT_EQ(door->Blocked, 1);
    EXPECT_EQ(IsBlockedAt(unit, door), 1);
    EXPECT_EQ(doorscript::DoorClose(door->ID, 1), 1);
    EXPECT_EQ(IsBlockedAt(unit, door), 0) << "a forced operation clears the door's blocked units";
    Run(door, 400);
    // A normal request meanwhile is still forced (no sweep check): it reverses.
    EXPECT_EQ(door->Operate(0, nullptr, 0, CHLODoor::kDefaultSound, 0), 1);
    EXPECT_EQ(door->Forced, 1);
    Run(door, 800);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kMoving, 0u);
    EXPECT_EQ(door->Forced, 0) << "the movement's end clears it";

    // A door that moves in no time arrives at once.
    door->MoveDuration = 0;
    door->Operate(1, nullptr, 0, CHLODoor::kNoSound, 1);
    Run(door, 20);
    // Masking both flags and expecting kClosed alone checks in one comparison that the door is
    // shut and no longer moving.
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kMoving | CHLODoor::kClosed), CHLODoor::kClosed);

    // Two doors linked to each other: both open, and the chain stops.
    CHLODoor* left = Door("Left", "DoorShut", FVEC3{500, 0, 0});
    CHLODoor* right = Door("Right", "DoorShut", FVEC3{700, 0, 0});
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The links form a ring, so opening one door comes back to it through the other.
    left->LinkedDoorId = right->ID;
    right->LinkedDoorId = left->ID;
    g_events.clear();
    EXPECT_EQ(doorscript::DoorOpen(left->ID), 1);
    EXPECT_EQ(right->DoorFlags & CHLODoor::kClosed, 0u);
    // No time has passed, so this DOOR_OPEN is not an arrival. The right door passed the request
    // back, and the left one, already counted as open, only repeated its state; that answer ends
    // the chain.
    EXPECT_EQ(States(left->ID), (std::vector<int32_t>{DOOR_OPENING, DOOR_OPEN}));
    EXPECT_EQ(States(right->ID), (std::vector<int32_t>{DOOR_OPENING}));
}

// A guard dog steps into the wedge of a closing door. A door that does not swing away minds only
// the units of player 0, so an enemy dog does not stop it. A door that reopens keeps the dog in
// its blocked table, with the side it stands on, until the dog is more than 1.5 door radii away.
TEST_F(DoorTest, AClosingDoorWithADogInItsWedgeReopensAndForgetsTheDogOnceItHasGone) {
    WriteBox("Dog", 20.0f, FVEC3{0, 20, 0});
    struct Case {
        const char* what;
        uint8_t dogPlayer;
        bool reopens;
    };
    const Case cases[] = {
        {"player 0's dog", 0, true},
        {"an enemy dog", 1, false},
    };
    // The first step makes this -300 and the second 300, which keeps the second case clear of the
    // first one's door and dog.
    float x = -900.0f;
    for (const Case& c : cases) {
        x += 600.0f;  // each door on the floor, apart
        ClearAllBlocked();
        CHLODoor* door = Door("Wedge", "DoorB", FVEC3{x, 0, 0});  // it stands open
        ASSERT_NE(door, nullptr) << c.what;
        HLODefLease def;
        Fill(*def, "Dog", "Rex", "GuardDog", STAT_ANIMAL, FVEC3{x + 200, 0, 400});
        def->Player = c.dogPlayer;
        CHLOAnimal* dog = CHLOAnimal::AsAnimal(manager_->CreateHLO(*def));
        ASSERT_NE(dog, nullptr) << c.what;
        EXPECT_EQ(door->Operate(1, nullptr, 0, CHLODoor::kDefaultSound, 0), 1) << c.what;
        // Lets the leaf leave its open pose while the dog is still far off, so that the dog enters
        // during the movement and the request itself is not refused.
        Run(door, 200);
        // Between the leaf, swung some way back, and where it shuts: clear of the leaf itself.
        dog->Probe.spheres[0].radius = 5.0f;
        Place(dog, FVEC3{x + 5, 0, -8});
        Run(door, 20);
        // The close set kClosed when it was accepted, so finding the flag clear one frame later
        // means the door has turned back.
        EXPECT_EQ((door->DoorFlags & CHLODoor::kClosed) == 0, c.reopens) << c.what;
        EXPECT_EQ(IsBlockedAt(dog, door), c.reopens ? 1 : 0) << c.what;
        // The enemy dog is never entered in the table, so there is no entry to inspect.
        if (!c.reopens) continue;
        BlockedUnitEntry* entry = nullptr;
        // A fatal check, because entry stays null when the lookup fails and is dereferenced next.
        ASSERT_EQ(GetBlockedEntry(door, 0, &entry), 1) << c.what;
        EXPECT_EQ(entry->unit, dog) << c.what;
        EXPECT_EQ(entry->side, door->IsBehind(dog, 0)) << c.what;
        const float radius = door->Instance->GetWorldSphere().w;
        // 1.4 and then 1.6 radii put the dog just inside and just outside the limit of 1.5.
        Place(dog, FVEC3{x, 0, -1.4f * radius});
        Run(door, 20);
        EXPECT_EQ(IsBlockedAt(dog, door), 1) << c.what << ": within 1.5 door radii it is kept";
        Place(dog, FVEC3{x, 0, -1.6f * radius});
        Run(door, 20);
        EXPECT_EQ(IsBlockedAt(dog, door), 0) << c.what << ": pruned beyond 1.5 door radii";
    }
}

// The door's own fields are set through the definition, so the lock and key list are in place as
// soon as it is made.
TEST_F(DoorTest, LocksKeysAndLockPicks) {
    CHLODoor* door = Door("Locked", "DoorShut", FVEC3{0, 0, 0}, [](_HLODEF& def) {
        def.TriggerValues[0] = 1;  // locked
        def.TriggerNameCount = 2;
        std::snprintf(def.TriggerNames[0], sizeof def.TriggerNames[0], "Key");
        std::snprintf(def.TriggerNames[1], sizeof def.TriggerNames[1], "NoSuchItem");
    });
    ASSERT_NE(door, nullptr);
    // The key object is made only after this, so the names are matched to kinds of item and not to
    // objects in the world.
    EXPECT_EQ(door->KeyCount, 1) << "names of no item are not kept";
    CHLO* key = Make("Crate", "TheKey", "Key", STAT_KEY, FVEC3{900, 0, 0});
    CHLO* pick = Make("Crate", "ThePick", "LockPick", STAT_LOCKPICK, FVEC3{900, 0, 100});
    CHLO* food = Make("Crate", "TheFood", "Food", STAT_FOOD, FVEC3{900, 0, 200});
    ASSERT_NE(key, nullptr);
    ASSERT_NE(pick, nullptr);
    ASSERT_NE(food, nullptr);
    struct Case {
        const char* what;
        bool locked;
        const CHLO* item;
        int fits, unlocks, picking;
    };
    // A matching key answers to one function at a time: CanUnlockWith while the door is locked,
    // KeyFits while it is not. The lock pick only unlocks, and it alone sets picking.
    const Case cases[] = {
        {"locked, key", true, key, 0, 1, 0},      {"locked, lock pick", true, pick, 0, 1, 1},
        {"locked, other item", true, food, 0, 0, 0}, {"locked, nothing", true, nullptr, 0, 0, 0},
        {"unlocked, key", false, key, 1, 0, 0},   {"unlocked, lock pick", false, pick, 0, 0, 0},
    };
    for (const Case& c : cases) {
        door->DoorFlags = (door->DoorFlags & ~CHLODoor::kLocked) | (c.locked ? CHLODoor::kLocked : 0u);
        // Starting at -1, which no row expects, shows that the function writes the value for every
        // item, including null.
        int picking = -1;
        EXPECT_EQ(door->KeyFits(c.item), c.fits) << c.what;
        EXPECT_EQ(door->CanUnlockWith(c.item, &picking), c.unlocks) << c.what;
        EXPECT_EQ(picking, c.picking) << c.what;
    }
    // The same key on the same unlocked door gave 1 in the table above, so the 0 below comes from
    // this flag alone.
    door->DoorFlags |= CHLODoor::kKeysDisabled;
    door->DoorFlags &= ~CHLODoor::kLocked;
    EXPECT_EQ(door->KeyFits(key), 0) << "keys disabled";

    // A script opens a locked door without unlocking it.
    door->Lock();
    EXPECT_EQ(doorscript::DoorOpen(door->ID), 1);
    EXPECT_NE(door->DoorFlags & CHLODoor::kLocked, 0u);
    // The flags row keeps what it is not told to clear.
    EXPECT_EQ(doorscript::DoorSetFlags(door->ID, CHLODoor::kLocked, CHLODoor::kAutoClose), door);
    // The second argument of DoorSetFlags names the bits to clear and the third those to set.
    // kKeysDisabled was in neither, so it survives from the step above.
    EXPECT_EQ(door->DoorFlags & (CHLODoor::kLocked | CHLODoor::kAutoClose | CHLODoor::kKeysDisabled),
              CHLODoor::kAutoClose | CHLODoor::kKeysDisabled);
    EXPECT_NE(script::DoorSetMode(door->ID, 7), nullptr);
    EXPECT_EQ(doorscript::DoorGetMode(door->ID), 7);
}

TEST_F(DoorTest, IdentifiersThatNameNoDoorDoNothing) {
    CHLO* crate = Make("Crate", "NotADoor", "Crate", STAT_FEATURE, FVEC3{0, 0, 0});
    ASSERT_NE(crate, nullptr);
    // Gives one identifier in the list a real object that is no door; -1, 999 and 100000 name no
    // object at all.
    crate->ID = 40;
    for (int32_t id : {-1, 40, 999, 100000}) {
        doorscript::DoorMove(id, 1.0f);
        EXPECT_EQ(doorscript::DoorSetFlags(id, 0, 0x20), nullptr) << id;
        EXPECT_EQ(doorscript::DoorClose(id, 1), 0) << id;
        EXPECT_EQ(doorscript::DoorOpen(id), 0) << id;
        EXPECT_EQ(script::DoorLock(id), 0) << id;
        EXPECT_EQ(script::DoorUnlock(id), 0) << id;
        EXPECT_EQ(doorscript::DoorIsOpen(id), 0) << id;
        EXPECT_EQ(doorscript::DoorGetMode(id), 0) << id;
        EXPECT_EQ(script::DoorSetMode(id, 3), nullptr) << id;
    }
    EXPECT_TRUE(g_events.empty());
}

// The catcher must exist before the door, since the report comes while the door is made. All
// twelve names are the same, so repeated keys are not merged and the count stops at ten.
TEST_F(DoorTest, KeyListsPastTenAreCutWithAReport) {
    filetest::ReportCatcher reports;
    CHLODoor* door = Door("ManyKeys", "DoorShut", FVEC3{0, 0, 0}, [](_HLODEF& def) {
        def.TriggerNameCount = 12;
        for (int i = 0; i < 12; ++i) std::snprintf(def.TriggerNames[i], sizeof def.TriggerNames[i], "Key");
    });
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->KeyCount, CHLODoor::kMaxKeys);
    EXPECT_TRUE(reports.Contains("more than 10 keys"));
}

TEST_F(DoorTest, TheOtherSideWaitsTwoSecondsBetweenAttempts) {
    CHLODoor* door = Door("Guarded", "DoorShut", FVEC3{0, 0, 0});
    CHLOTestUnit* enemy = Unit("Enemy", FVEC3{0, 0, 300}, 1);
    ASSERT_NE(door, nullptr);
    ASSERT_NE(enemy, nullptr);
    // Sets the last attempt to now, so the first request comes 0 ms after it and is refused. After
    // exactly 2000 ms the next one is accepted, so the limit itself already counts as waited, and
    // the accepted attempt stamps the new time.
    door->LastAttemptTime = GameMilliseconds();
    EXPECT_EQ(door->Operate(0, enemy, 0, CHLODoor::kNoSound, 0), 0);
    Wait(2000);
    EXPECT_EQ(door->Operate(0, enemy, 0, CHLODoor::kNoSound, 0), 1);
    EXPECT_EQ(door->LastAttemptTime, GameMilliseconds());
}

// ---- The route tables ----

TEST_F(DoorTest, BlockedUnitTableRefusesTheDeadDoublesAndOverflow) {
    CHLODoor* door = Door("Table", "DoorShut", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    std::vector<CHLOTestUnit*> units;
    // One unit more than the table holds; the last is kept back to test a full table.
    for (int i = 0; i < kBlockedUnitCount + 1; ++i) {
        units.push_back(Unit("Crowd", FVEC3{1000.0f + 60.0f * static_cast<float>(i), 0, 1000}, 0));
        ASSERT_NE(units.back(), nullptr);
    }
    EXPECT_EQ(AddBlocked(nullptr, door, 0), 0);
    EXPECT_EQ(AddBlocked(units[0], nullptr, 0), 0);
    units[1]->Life = 0.0f;
    EXPECT_EQ(AddBlocked(units[1], door, 0), 0) << "dead";
    // Revived, because the loop below needs this unit to fill its place.
    units[1]->Life = 100.0f;
    for (int i = 0; i < kBlockedUnitCount; ++i) EXPECT_EQ(AddBlocked(units[static_cast<size_t>(i)], door, 1), 1) << i;
    EXPECT_EQ(AddBlocked(units[0], door, 1), 0) << "already there";
    EXPECT_EQ(AddBlocked(units.back(), door, 1), 0) << "full";
    RemoveBlocked(units[3], door);
    EXPECT_EQ(IsBlockedAt(units[3], door), 0);
    ClearBlockedForDoor(door);
    EXPECT_EQ(GetBlockedEntry(door, 0, nullptr), 0);
}

// Markers 0 and 1 on either side of a door at the origin, linked through it; 1 and 2 linked
// in the open.
class DoorRouteTest : public DoorTest {
protected:
    // The level's route markers for the test: `count` of them, none linked.
    CMarkerManager& MakeMarkers(uint32_t count) {
        // Call this once in a test. A second call would free the manager that the global still
        // points to and then save that stale pointer as the one to restore.
        markers_ = std::make_unique<CMarkerManager>(count);
        savedMarkers_ = g_pMarkerManager;
        g_pMarkerManager = markers_.get();
        return *markers_;
    }
    // Links one direction only; a passage usable both ways needs a second call from the other
    // marker, with its own slot. A kind of 0 is an open link.
    static void Link(CMarkerManager& m, uint16_t a, int slot, uint16_t b, uint16_t kind) {
        m.GetMarker(a)->SetLink(slot, b);
        m.GetMarker(a)->links[slot].kind = kind;
    }
    void Markers() {
        CMarkerManager& m = MakeMarkers(3);
        m.SetMarkerPosition(0, FVEC3{0, -10, -200});
        m.SetMarkerPosition(1, FVEC3{0, -10, 200});
        m.SetMarkerPosition(2, FVEC3{400, -10, 200});
        // The passage leaves marker 0 by slot 2 and marker 1 by slot 0, so a lookup has to use the
        // marker together with its own slot.
        Link(m, 0, 2, 1, kMarkerLinkThroughDoor);
        Link(m, 1, 0, 0, kMarkerLinkThroughDoor);
        Link(m, 1, 1, 2, 0);
        Link(m, 2, 4, 1, 0);
    }
};

TEST_F(DoorRouteTest, TheLinkTableHoldsEachPassageBothWaysAndTheFilterReadsIt) {
    CHLODoor* door = Door("Route", "DoorShut", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    Markers();
    manager_->LevelStartAll();
    // Needs both the doors and the marked links in place, so it comes after the markers are set
    // and the level is started.
    BuildDoorLinks();
    // One passage gives two entries, one for each direction; the open link between 1 and 2 gives
    // none.
    ASSERT_EQ(g_doorLinks.count, 2);
    EXPECT_EQ(FindDoorOnLink(0, 2), door);
    EXPECT_EQ(FindDoorOnLink(1, 0), door);
    EXPECT_EQ(FindDoorOnLink(1, 1), nullptr);

    CHLOTestUnit* unit = Unit("Stuck", FVEC3{0, 0, -100}, 0);
    ASSERT_NE(unit, nullptr);
    struct Case {
        const char* what;
        int32_t marker, slot;
        void (*set)(CHLODoor*, CHLOTestUnit*);
        int32_t open;
    };
    const Case cases[] = {
        {"no entry", 1, 1, nullptr, 1},
        {"door shut but free", 0, 2, nullptr, 1},
        {"locked", 0, 2, [](CHLODoor* d, CHLOTestUnit*) { d->DoorFlags |= CHLODoor::kLocked; }, 0},
        {"locked, other way", 1, 0, [](CHLODoor* d, CHLOTestUnit*) { d->DoorFlags |= CHLODoor::kLocked; }, 0},
        {"blocked", 1, 0, [](CHLODoor* d, CHLOTestUnit* u) { AddBlocked(u, d, 0); }, 0},
        {"null door", 0, 2, [](CHLODoor*, CHLOTestUnit*) { g_doorLinks.entries[0].door = nullptr; }, 1},
    };
    for (const Case& c : cases) {
        door->DoorFlags &= ~CHLODoor::kLocked;
        ClearAllBlocked();
        // The null door row overwrites this entry, so it is copied here and put back after each
        // case; the lock and the blocked units of the previous row are undone just above.
        const DoorLinkEntry first = g_doorLinks.entries[0];
        if (c.set != nullptr) c.set(door, unit);
        EXPECT_EQ(routeDoorFilter(c.marker, c.slot), c.open) << c.what;
        g_doorLinks.entries[0] = first;
    }

    // Destroyed: the links go, and routes pass where the door stood.
    door->Destroy();
    EXPECT_EQ(g_doorLinks.count, 0);
    EXPECT_EQ(g_pMarkerManager->GetMarker(0)->links[2].kind & kMarkerLinkThroughDoor, 0);
    EXPECT_EQ(g_pMarkerManager->GetMarker(1)->links[0].kind & kMarkerLinkThroughDoor, 0);
    EXPECT_EQ(g_pMarkerManager->GetMarker(1)->links[0].neighbour, 0) << "the link itself stays";
    EXPECT_EQ(door->Flags & HLOF_ACTIVE, 0u);
}

// The router with the doors' filter: through the door while it is free, round by the longer way
// while it is locked.
TEST_F(DoorRouteTest, TheRouterGoesThroughAFreeDoorAndRoundALockedOne) {
    CHLODoor* door = Door("Route", "DoorShut", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    // 0 and 1 on either side of the door, 2 beyond 1; 3 far to the side links 0 and 2 the long way.
    CMarkerManager& m = MakeMarkers(4);
    m.SetMarkerPosition(0, FVEC3{0, -10, -200});
    m.SetMarkerPosition(1, FVEC3{0, -10, 200});
    m.SetMarkerPosition(2, FVEC3{400, -10, 600});
    m.SetMarkerPosition(3, FVEC3{3000, -10, 200});
    // Through the door the way from 0 to 2 is 400 + 566, about 966 units; by marker 3 it is about
    // 3027 + 2631 = 5658. The long way is therefore taken only when the filter closes the short
    // one.
    Link(m, 0, 0, 1, kMarkerLinkThroughDoor);
    Link(m, 1, 0, 0, kMarkerLinkThroughDoor);
    Link(m, 1, 1, 2, 0);
    Link(m, 2, 0, 1, 0);
    Link(m, 0, 1, 3, 0);
    Link(m, 3, 0, 0, 0);
    Link(m, 3, 1, 2, 0);
    Link(m, 2, 1, 3, 0);
    manager_->LevelStartAll();
    BuildDoorLinks();
    ASSERT_EQ(FindDoorOnLink(0, 0), door);
    CRouter router(m.GetCount());
    router.SetLinkFilter(&routeDoorFilter);
    auto path = [&router] {
        std::vector<int> markers;
        // The chain reads from start to goal although its link is called parent. The limit of ten
        // keeps a looping chain from hanging the test.
        for (const CRouteNode* n = router.GetPath(); n != nullptr && markers.size() < 10; n = n->parent)
            markers.push_back(n->marker);
        return markers;
    };
    EXPECT_EQ(router.Search(0, 2, 1), ROUTE_FOUND);
    EXPECT_EQ(path(), (std::vector<int>{0, 1, 2})) << "through the door";
    // The links are not rebuilt after this: the filter asks the door during the search, so a lock
    // counts at once.
    door->Lock();
    Wait(1);
    EXPECT_EQ(router.Search(0, 2, 1), ROUTE_FOUND);
    EXPECT_EQ(path(), (std::vector<int>{0, 3, 2})) << "round the locked door";
    door->Unlock();
    Wait(1);
    EXPECT_EQ(router.Search(0, 2, 1), ROUTE_FOUND);
    EXPECT_EQ(path(), (std::vector<int>{0, 1, 2}));
}

TEST_F(DoorRouteTest, MoreLinksThanTheTableHoldsAreReportedAndNotRecorded) {
    filetest::ReportCatcher reports;
    ASSERT_NE(Door("Wall", "DoorShut", FVEC3{0, 0, 0}), nullptr);
    // 70 pairs of markers across the door: 140 passages.
    CMarkerManager& m = MakeMarkers(140);
    for (uint16_t i = 0; i < 70; ++i) {
        // Spreads the pairs over x from -3 to 3, so every line between two markers passes close to
        // the door's middle.
        const float x = static_cast<float>(i % 7) - 3.0f;
        m.SetMarkerPosition(2u * i, FVEC3{x, -10, -200});
        m.SetMarkerPosition(2u * i + 1, FVEC3{x, -10, 200});
        Link(m, static_cast<uint16_t>(2 * i), 0, static_cast<uint16_t>(2 * i + 1), kMarkerLinkThroughDoor);
        Link(m, static_cast<uint16_t>(2 * i + 1), 0, static_cast<uint16_t>(2 * i), kMarkerLinkThroughDoor);
    }
    manager_->LevelStartAll();
    BuildDoorLinks();
    // Of the 140 passages 128 are kept and 12 dropped; the count stops at the table's size, so
    // loops over it stay within the array.
    EXPECT_EQ(g_doorLinks.count, kDoorLinkCount);
    EXPECT_TRUE(reports.Contains("Door links: more than 128"));
    for (int i = 0; i < g_doorLinks.count; ++i) EXPECT_NE(g_doorLinks.entries[i].door, nullptr);
}

// ---- The save section ----

TEST_F(DoorTest, DoorsSavedOpenShutMovingAndLockedWriteTheSameSectionOnceRestored) {
    struct Case {
        const char* what;
        void (*set)(CHLODoor*, CClock&);
    };
    const Case cases[] = {
        {"shut", [](CHLODoor*, CClock&) {}},
        {"open", [](CHLODoor* d, CClock& c) { d->Operate(0, nullptr, 0, CHLODoor::kNoSound, 0); Run(d, c, 1600); }},
        {"moving", [](CHLODoor* d, CClock& c) { d->Operate(0, nullptr, 0, CHLODoor::kNoSound, 0); Run(d, c, 600); }},
        {"forced closing", [](CHLODoor* d, CClock& c) {
             // Opened fully first, because closing a shut door starts no movement and there would
             // be no forced state to save.
             d->Operate(0, nullptr, 0, CHLODoor::kNoSound, 0);
             Run(d, c, 1600);
             d->Operate(1, nullptr, 0, CHLODoor::kNoSound, 1);
             Run(d, c, 200);
         }},
        {"locked", [](CHLODoor* d, CClock&) { d->Lock(); d->Mode = 3; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        CHLODoor* saved = Door("Saved", "DoorShut", FVEC3{1000.0f * static_cast<float>(n), 0, 0});
        CHLODoor* fresh = Door("Fresh", "DoorShut", FVEC3{1000.0f * static_cast<float>(n), 0, 500});
        ++n;
        ASSERT_NE(saved, nullptr);
        ASSERT_NE(fresh, nullptr);
        c.set(saved, *clock_);
        // Saves one door, restores into an untouched one and saves that again. The clock stands
        // still in between, so values that depend on the current time can't differ, and comparing
        // the bytes covers every saved field.
        ByteWriter first;
        ASSERT_TRUE(CHLODoor::SaveKind(saved, first));
        ASSERT_EQ(first.Position(), CHLODoor::kSaveSize);
        ByteReader in(first.Buffer().data(), first.Buffer().size());
        CHLODoor::RestoreKind(fresh, in);
        ByteWriter second;
        ASSERT_TRUE(CHLODoor::SaveKind(fresh, second));
        EXPECT_EQ(first.Buffer(), second.Buffer()) << c.what;
        EXPECT_EQ(fresh->DoorFlags, saved->DoorFlags) << c.what;
        EXPECT_EQ(fresh->Forced, saved->Forced) << c.what;
    }
}

TEST_F(DoorTest, ASaveSectionWithNonsenseFloatsRestoresASaneDoor) {
    CHLODoor* door = Door("Odd", "DoorShut", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    ByteWriter out;
    // The values go in the order and widths that RestoreKind reads. The moving flag makes the door
    // act on the odd floats as soon as it is processed.
    out.U32(CHLODoor::kMoving);
    out.F32(std::nanf(""));
    out.F32(-5.0f);
    out.F32(1.0f);
    out.I32(0);
    out.U32(0);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    CHLODoor::RestoreKind(door, in);
    door->Process();
    // The clock has not moved since the restore, so both times must equal the present exactly; a
    // NaN or negative input must not carry into them.
    EXPECT_EQ(door->AutoCloseTime, GameMilliseconds());
    EXPECT_EQ(door->MoveStartTime, GameMilliseconds());
    Run(door, 1600);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kMoving, 0u);
}

// ---- Units walking past doors ----

// A door swung open across a unit's way is walked round; a shut door, a door at rest and a door
// still swinging never count; runners look three radii ahead, walkers two.
TEST_F(DoorTest, OnlyADoorStandingOpenAcrossTheWayIsWalkedRound) {
    WriteBox("Door", 100.0f, FVEC3{0, 100, 0});
    struct Case {
        const char* what;
        int setting;  // 0 shut, 1 open, 2 swinging
        float from;   // the unit's x; it walks to x 250
        int32_t mode;
        bool blocks;
    } cases[] = {
        {"shut", 0, -250.0f, 2, false},
        {"open", 1, -250.0f, 2, true},
        {"still swinging", 2, -250.0f, 2, false},
        {"open, a walker too far", 1, -420.0f, 2, false},
        {"open, a runner at the same place", 1, -420.0f, 3, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const float x0 = 2000.0f * static_cast<float>(n++);
        CHLODoor* door = Door("Swing", "DoorShut", FVEC3{x0, 0, 0});
        ASSERT_NE(door, nullptr);
        if (c.setting != 0) {
            door->Operate(0, nullptr, 0, CHLODoor::kNoSound, 0);
            // 1600 ms completes the swing, while 400 ms leaves the leaf moving.
            Run(door, c.setting == 1 ? 1600 : 400);
        }
        if (c.setting == 1) {
            // A frame later the door stands still.
            clock_->AdvanceMs(20);
            manager_->Update();
        }
        CHLOTestUnit* u = Unit("Walker", FVEC3{x0 + c.from, 0, 0}, 1);
        ASSERT_NE(u, nullptr);
        const FVEC3 to{x0 + 250.0f, 0, 0};
        u->StartMoveTo(&to);
        // Set after StartMoveTo, so the case's mode is the one in force for the search. From 420
        // units away the door is beyond a walker's two radii but within a runner's three, so mode
        // 2 or 3 alone decides the last two rows.
        u->MoveMode = c.mode;
        EXPECT_EQ(u->FindBlockingDoor() == door, c.blocks) << c.what;
        if (c.blocks) {
            u->DetourAroundDoor();
            EXPECT_EQ(u->AvoidanceSide, 0) << c.what;
            EXPECT_NE(u->Destination.x, to.x) << c.what << ": a detour point beside the door";
            // The real goal is kept here while Destination holds the detour point.
            EXPECT_EQ(u->SavedDestination.x, to.x) << c.what;
            // Once the detour point falls behind, the door is forgotten and the goal comes back.
            const FVEC3 past = Vec3Add(u->Destination, Vec3Scale(Vec3Sub(u->Destination, At(u)), 0.5f));
            // The unit lands at one and a half times the way to the detour point, so the next call
            // finds that point behind it.
            u->Instance->SetPosition(past, 1);
            u->DetourAroundDoor();
            EXPECT_EQ(u->BlockingDoor, nullptr) << c.what;
            EXPECT_EQ(u->Destination.x, to.x) << c.what;
        }
        // Both objects stay in the manager until TearDown, so they are switched off before a later
        // case updates the whole manager.
        u->Activate(0);
        door->Activate(0);
    }
}

}  // namespace doortest
