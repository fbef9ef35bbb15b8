// The context action's choice and performance for a soldier of the player's: the priority of the
// door and strangling branches, the level's own kinds (event 21 on the press, or every held frame
// for kind 35; event 22 every frame), a door that will not close kept trying for a second, a big
// parcel taken without a stance rule, and the dog-fight blow by difficulty.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "HLOTestSupport.h"
#include "objects/HLODoor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "tests/support/TestUnit.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "shell/InterfaceMode.h"

namespace localplayeractionstest {

// One logged event with the first two words of its block, copied at the moment of the call, so
// later changes by the caller do not reach the log.
struct Sent {
    int code;
    int32_t words[2];
};
// Filled by OnEvent and read by Count. SetUp empties it, and a test that counts in several rounds
// must empty it again before each.
std::vector<Sent> g_sent;
// The kind OnEvent offers when event 42 asks for one; 0 means that the level offers nothing.
int32_t g_levelKind = 0;

// The answer to event 65. SetUp leaves it alone, so a test that depends on it sets it first.
int32_t g_dressAnswer = 0;
// The last word received with event 37; -1 marks that none has come since the test set it.
int32_t g_disguiseWord = -1;

// Plays the level's side. An answer goes back by writing into the caller's own block, while the
// return value is 1 for every code.
int OnEvent(int code, int* block) {
    if (code == 42 && block != nullptr) block[1] = g_levelKind;
    if (code == 65 && block != nullptr) block[1] = g_dressAnswer;
    if (code == 45 && block != nullptr) block[2] = 1;  // the level lets any item be picked up
    if (code == 37 && block != nullptr) g_disguiseWord = block[3];
    // Logging comes after the answers are written, so the record of a 42 already holds the offered
    // kind in words[1]. These three codes must come with a block of at least two words, as both
    // are copied.
    if (code == 21 || code == 22 || code == 42) g_sent.push_back(Sent{code, {block[0], block[1]}});
    return 1;
}

// Puts local player 0 in control of a bare soldier, with a hand-driven clock and a level table
// whose only handler set here is OnEvent. These are reached through globals, so SetUp points them
// at the fixture's members and TearDown must detach them before those members die.
class LocalPlayerActionsTest : public hlotest::ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // A fatal assertion in the base only returns from the base's function. Without this check
        // the set-up would go on over a half-made world.
        if (HasFatalFailure()) return;
        CHLOTestUnit::RegisterAsSoldierKind();
        clock_ = std::make_unique<CClock>(&time_);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(5000);
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &OnEvent;
        g_pLevelTable = &table_;
        g_sent.clear();
        g_levelKind = 0;
        soldier_.reset(CHLOGrunt::MakeBare(0, 90, 100.0f));
        g_localSide = 0;
        savedMode_ = g_interfaceMode;
        g_interfaceMode = IM_PLAY;
        CLocalPlayer& p = player();
        // Reset comes before the unit and the stance latch are set, so that it cannot undo either
        // of them.
        p.Reset();
        p.controlledUnit = soldier_.get();
        p.stanceLatch = 0;
    }
    // The order matters: the player drops his raw pointer to the soldier before the soldier is
    // destroyed, and the objects are purged while the level table and the test's clock are still
    // in place.
    void TearDown() override {
        g_localPlayers[0] = CLocalPlayer{};
        soldier_.reset();
        if (manager_ != nullptr) manager_->PurgeHLOs();
        g_pLevelTable = nullptr;
        g_pGameClock = savedClock_;
        g_interfaceMode = savedMode_;
        g_localSide = 255;
        ObjectWorldTest::TearDown();
    }
    static CLocalPlayer& player() { return g_localPlayers[0]; }
    CHLODoor* Door(const char* name, const char* stat, const FVEC3& at) {
        HLODefLease def;
        Fill(*def, "Door", name, stat, STAT_DOOR, at);
        def->Collidable = 1;
        CHLO* made = manager_->CreateHLO(*def);
        // The player remembers a blocked door by its ID, with -1 for none, so a door left at -1
        // could not be told from no door at all.
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        return CHLODoor::AsDoor(made);
    }
    CHLOTestUnit* Unit(const char* name, const FVEC3& at) {
        HLODefLease def;
        Fill(*def, "Crate", name, "Guard", STAT_HUMAN, at);
        CHLO* made = manager_->CreateHLO(*def);
        if (made != nullptr && made->ID == -1) made->ID = manager_->GetNextFreeID();
        // The static cast is not checked at run time. It holds only while the units made here are
        // of the CHLOTestUnit kind that SetUp registers.
        return made != nullptr && made->IsUnit() ? static_cast<CHLOTestUnit*>(made) : nullptr;
    }
    // One frame of the context action with ACTION in the state given.
    void Action(int32_t actionState) {
        // The state is written straight into the control word, past the bindings, so a test must
        // itself give a believable order of press, hold and release.
        clock_->AdvanceMs(20);
        player().controlState[CONTROL_ACTION] = actionState;
        player().UpdateContextAction();
    }
    static int Count(int code) {
        int n = 0;
        for (const Sent& s : g_sent) n += s.code == code ? 1 : 0;
        return n;
    }

    // Declared before clock_, which keeps a pointer to it: members are destroyed in reverse order,
    // so the clock goes first.
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    LevelFuncs table_{};
    std::unique_ptr<CHLOGrunt> soldier_;
    int32_t savedMode_ = 0;
};

// Each row sets the door, the hand, the victim and the level's offer afresh, then reads the
// choice. For example, kind 7 beats an open door, but with a victim held the same offer loses and
// the door is chosen.
TEST_F(LocalPlayerActionsTest, DoorAndStranglingBranchesOfThePriorityTable) {
    CHLODoor* door = Door("Door", "DoorB", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    // The door takes the demo's key; the key lies far off (nothing to pick up) until held.
    CHLO* const key = Make("Crate", "TheKey", "Key", STAT_KEY, FVEC3{5000, 0, 0});
    ASSERT_NE(AsInventory(key), nullptr);
    // The key fits by the hash of its stat name, not by its object name.
    door->KeyHashes[0] = key->StatNameHash;
    door->KeyCount = 1;
    CHLOGrunt* const s = soldier_.get();
    std::unique_ptr<CHLOGrunt> guard(CHLOGrunt::MakeBare(1, 91, 100.0f));
    enum DoorAt { None, Open, Shut, Locked };
    const struct {
        const char* name;
        DoorAt door;
        int strangling;
        int keyInHand;
        int32_t levelKind;
        int32_t kind;
    } cases[] = {
        {"nothing at hand", None, 0, 0, 0, ACTION_NONE},
        {"an open door", Open, 0, 0, 0, ACTION_DOOR},
        {"a shut door", Shut, 0, 0, 0, ACTION_DOOR},
        {"a locked door", Locked, 0, 0, 0, ACTION_LOCKED},
        {"a locked door and its key", Locked, 0, 1, 0, ACTION_UNLOCK},
        {"a shut door and its key", Shut, 0, 1, 0, ACTION_LOCK},
        {"an open door and its key", Open, 0, 1, 0, ACTION_DOOR},
        {"the level's kind wins", Open, 0, 0, 7, 7},
        {"strangling, nothing else", None, 1, 0, 0, ACTION_RELEASE_STRANGLE},
        {"strangling at an open door", Open, 1, 0, 0, ACTION_DOOR},
        {"strangling at a shut door", Shut, 1, 0, 0, ACTION_RELEASE_STRANGLE},
        {"strangling at a locked door", Locked, 1, 0, 0, ACTION_RELEASE_STRANGLE},
        {"strangling ignores the level", Open, 1, 0, 7, ACTION_DOOR},
        {"strangling ignores the level's 35 too", None, 1, 0, 35, ACTION_RELEASE_STRANGLE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->NearestDoor = c.door == None ? nullptr : door;
        // All three bits are cleared first, or a row with an open door would inherit the closed
        // and locked bits of the row before it.
        door->DoorFlags &= ~(CHLODoor::kClosed | CHLODoor::kLocked | CHLODoor::kMoving);
        if (c.door == Shut || c.door == Locked) door->DoorFlags |= CHLODoor::kClosed;
        if (c.door == Locked) door->DoorFlags |= CHLODoor::kLocked;
        s->CurrentItem = c.keyInHand ? AsInventory(key) : nullptr;
        g_levelKind = c.levelKind;
        s->StrangleVictim = c.strangling ? guard.get() : nullptr;
        // ACTION stays idle, so the kind is chosen but not performed and the door keeps the state
        // this row gave it.
        Action(CONTROL_IDLE);
        EXPECT_EQ(player().contextActionKind, c.kind);
    }
    // The guard dies with this function while the soldier lives until TearDown, so no pointer to
    // him may remain.
    s->StrangleVictim = nullptr;
    s->CurrentItem = nullptr;
    s->NearestDoor = nullptr;
}

TEST_F(LocalPlayerActionsTest, TheLevelsKind35IsSentEveryHeldFrameOtherKindsOnlyOnThePress) {
    for (const int32_t kind : {35, 40}) {
        SCOPED_TRACE(kind);
        g_levelKind = kind;
        g_sent.clear();
        Action(CONTROL_IDLE);
        Action(CONTROL_PRESSED | CONTROL_HELD);
        Action(CONTROL_HELD);
        Action(CONTROL_HELD);
        Action(CONTROL_RELEASED | CONTROL_IDLE);
        // Of the five frames one is the press and two are holds: kind 35 is sent in all three,
        // kind 40 on the press alone.
        EXPECT_EQ(Count(21), kind == 35 ? 3 : 1);
        EXPECT_EQ(Count(22), 5) << "offered every frame";
        for (const Sent& sent : g_sent) {
            if (sent.code == 21 || sent.code == 22) {
                EXPECT_EQ(sent.words[1], kind);
            }
        }
    }
    // No kind on offer: nothing is announced.
    g_levelKind = 0;
    // The round for kind 40 left five 22s and one 21 in the log.
    g_sent.clear();
    Action(CONTROL_PRESSED | CONTROL_HELD);
    EXPECT_EQ(Count(22), 0);
    EXPECT_EQ(Count(21), 0);
}

// A refused close leaves the door's ID and a deadline with the player, and Update then retries
// from those two.
TEST_F(LocalPlayerActionsTest, ADoorThatWillNotCloseIsTriedForASecond) {
    CHLODoor* door = Door("Door", "DoorB", FVEC3{0, 0, 0});
    ASSERT_NE(door, nullptr);
    ASSERT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u) << "this door stands open";
    CHLOTestUnit* blocker = Unit("InTheWay", FVEC3{5, 0, -5});
    ASSERT_NE(blocker, nullptr);
    soldier_->NearestDoor = door;
    Action(CONTROL_PRESSED | CONTROL_HELD);
    EXPECT_EQ(player().pendingDoor, door->ID) << "blocked: kept to try again";
    EXPECT_EQ(player().pendingDoorDeadline, GameMilliseconds() + 1000);
    // With no door near, the context action can no longer find it, so any later closing must come
    // from the pending ID.
    soldier_->NearestDoor = nullptr;
    // Still in the way for half a second: the frames keep trying; once clear it closes.
    for (int i = 0; i < 25; ++i) {
        // 25 frames of 20 ms make 500 ms, half of the time allowed.
        clock_->AdvanceMs(20);
        player().Update();
    }
    EXPECT_EQ(player().pendingDoor, door->ID);
    EXPECT_EQ(door->DoorFlags & CHLODoor::kClosed, 0u);
    const FVEC3 away{500, 0, 500};
    // The next try falls 520 ms after the press, still before the deadline, so it succeeds and
    // clears the pending ID.
    blocker->SetPosition(&away, 1);
    clock_->AdvanceMs(20);
    player().Update();
    EXPECT_EQ(player().pendingDoor, -1);
    EXPECT_NE(door->DoorFlags & CHLODoor::kClosed, 0u) << "closing";

    // Blocked for longer than a second: it gives up.
    CHLODoor* other = Door("Other", "DoorB", FVEC3{1000, 0, 0});
    ASSERT_NE(other, nullptr);
    Unit("Stays", FVEC3{1005, 0, -5});
    soldier_->NearestDoor = other;
    Action(CONTROL_PRESSED | CONTROL_HELD);
    ASSERT_EQ(player().pendingDoor, other->ID);
    soldier_->NearestDoor = nullptr;
    // 60 frames of 20 ms make 1200 ms, which passes the 1000 ms deadline with the blocker still
    // there.
    for (int i = 0; i < 60; ++i) {
        clock_->AdvanceMs(20);
        player().Update();
    }
    EXPECT_EQ(other->DoorFlags & CHLODoor::kClosed, 0u) << "never closed";
    // The deadline was fixed at the press and not moved by the retries, so it now lies 200 ms in
    // the past.
    EXPECT_LT(player().pendingDoorDeadline, GameMilliseconds()) << "and no longer tried";
}

// The level allows every pick-up here through event 45, so a refusal can only come from the
// soldier's side.
TEST_F(LocalPlayerActionsTest, ABigParcelIsTakenWithoutAStanceRule) {
    // A first-aid kit lies within reach of the soldier; the parcel beyond it.
    CHLOInventory* const kit = AsInventory(Make("Crate", "Kit", "MediKit", STAT_MEDI_KIT, FVEC3{20, 0, 0}));
    CHLOInventory* const parcel = AsInventory(Make("Crate", "Parcel", "BigParcel", STAT_BIGPARCEL, FVEC3{1000, 0, 0}));
    ASSERT_NE(kit, nullptr);
    ASSERT_NE(parcel, nullptr);
    // The soldier stands on the floor the items lie on (he has no instance to be placed by).
    soldier_->ParentInstance = kit->ParentInstance;
    // The bare soldier has no movement rules: every stance rule is refused.
    Action(CONTROL_PRESSED | CONTROL_HELD);
    EXPECT_EQ(player().contextActionKind, ACTION_PICK_UP);
    EXPECT_LT(soldier_->SlotOf(kit), 0) << "the refused pick-up rule leaves the item";
    Action(CONTROL_RELEASED | CONTROL_IDLE);
    // The kit taken away, the parcel brought within reach.
    const FVEC3 away{-1000, 0, 0};
    // The kit leaves first and the parcel takes its very spot, so the two presses differ in the
    // item and not in its distance.
    kit->SetPosition(&away, 1);
    const FVEC3 near{20, 0, 0};
    parcel->SetPosition(&near, 1);
    Action(CONTROL_PRESSED | CONTROL_HELD);
    EXPECT_EQ(player().contextActionKind, ACTION_PICK_UP);
    EXPECT_GE(soldier_->SlotOf(parcel), 0) << "taken without a stance rule";
}

TEST_F(LocalPlayerActionsTest, TheStatusReportTellsTheDressAndKeepsTheLevelsAnswer) {
    // The answers make the status go 2, 1, 2, so each round has to change it. The 7 shows that any
    // non-zero answer counts, not just 1.
    for (const int32_t answer : {1, 0, 7}) {
        SCOPED_TRACE(answer);
        g_dressAnswer = answer;
        // Cleared each round, so the 0 expected below must have come with this round's report.
        g_disguiseWord = -1;
        player().ReportDress();
        EXPECT_EQ(player().disguiseStatus, answer != 0 ? 2 : 1);
        EXPECT_EQ(g_disguiseWord, 0) << "the uniform class is not below the threshold";
    }
    // Without a level nothing is asked and the status stays.
    g_pLevelTable = nullptr;
    g_dressAnswer = 1;
    player().ReportDress();
    EXPECT_EQ(player().disguiseStatus, 2);
    g_pLevelTable = &table_;
}

// The value 50 counts as 0.5 before the division. Difficulty 1 leaves it whole, 2 gives about
// 0.357, and both 0 and 3 use the divisor 0.75 for about 0.667.
TEST(DogFightBlowTest, TheBlowIsTheUnarmedValueOverTheDifficultysDivisor) {
    const struct {
        int32_t difficulty;
        float blow;
    } cases[] = {{1, 0.5f}, {2, 0.5f / 1.4f}, {0, 0.5f / 0.75f}, {3, 0.5f / 0.75f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(DogFightBlow(50.0f, c.difficulty), c.blow) << c.difficulty;
}

}  // namespace localplayeractionstest
