// The HLO manager's lists, update, identifiers and walks, on objects without models made by a
// test factory from their records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "HLOTestSupport.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "world/EnvInstance.h"

namespace hlomanagertest {

using hlotest::ListObject;

// Builds the object from the record alone, without stat, model or instance, so the tests below see
// only what the manager does with it.
CHLO* MakeListObject(_HLODEF* def) {
    return new ListObject(def->Type, def->Player, def->ID, def->Priority, (def->Flags & HLOF_ACTIVE) != 0);
}

class HLOManagerTest : public testing::Test {
protected:
    // The global pointer is turned to this fixture's manager because the walk helpers, which are
    // plain functions, reach the lists only through it.
    void SetUp() override {
        manager_.SetFactory(&MakeListObject);
        saved_ = g_pHLOManager;
        g_pHLOManager = &manager_;
    }
    // The objects are purged while the global still names this manager, so whatever their removal
    // reaches through it finds the right lists. Only then is the former pointer put back.
    void TearDown() override {
        manager_.PurgeHLOs();
        g_pHLOManager = saved_;
    }
    // The cast holds only while MakeListObject is the factory. Tests that install another factory
    // call CreateHLO themselves and do not use this helper.
    ListObject* Add(int32_t id, int32_t type = 2, uint8_t player = 0, int8_t priority = 0, bool active = true) {
        HLODefLease def;
        def->ID = id;
        def->Type = type;
        def->Player = player;
        def->Priority = priority;
        def->Flags = active ? HLOF_ACTIVE : 0;
        return static_cast<ListObject*>(manager_.CreateHLO(*def));
    }
    // Follows the Next links from the head, so the result shows the order of the list as well as
    // its content. A null head gives an empty vector.
    std::vector<int32_t> Ids(CHLO* head) const {
        std::vector<int32_t> ids;
        for (CHLO* hlo = head; hlo != nullptr; hlo = hlo->Next) ids.push_back(hlo->ID);
        return ids;
    }

    CHLOManager manager_{kHLOPlayers, kHLOTypes};
    CHLOManager* saved_ = nullptr;
};

TEST_F(HLOManagerTest, ListsKeepDescendingPriorityWithNegativesAtTheHead) {
    Add(1, 2, 0, 5);
    Add(2, 2, 0, 5);
    Add(3, 2, 0, 7);
    Add(4, 2, 0, -1);
    // Object 2 stands before object 1 although both have priority 5: among equals the newer one
    // goes first. Object 3 with 7 goes before both, and object 4 with -1 goes to the head instead
    // of the end.
    EXPECT_EQ(Ids(manager_.GetActiveList(0, 2)), (std::vector<int32_t>{4, 3, 2, 1}));
    EXPECT_EQ(manager_.GetActiveList(4, 2), nullptr) << "a player out of range";
    EXPECT_EQ(manager_.GetInactiveList(0, 16), nullptr) << "a type out of range";
    HLODefLease def;
    def->Player = 4;
    EXPECT_EQ(manager_.CreateHLO(*def), nullptr) << "player 4 is refused, nothing linked";
    EXPECT_EQ(manager_.CountAll(), 4);
}

TEST_F(HLOManagerTest, TheUpdateWalkSurvivesObjectsSwitchedOffOnTheWay) {
    ListObject* first = Add(1);
    ListObject* second = Add(2);
    ListObject* third = Add(3);
    // The list runs 3, 2, 1: the first to run switches itself off, the second its next one.
    third->step = [](ListObject* self) { self->Activate(0); };
    // Object 3 has left the active list by the time this runs, and the Next of object 2 is object
    // 1, which therefore loses its turn in this frame.
    second->step = [](ListObject* self) { static_cast<ListObject*>(self->Next)->Activate(0); };
    manager_.Update();
    EXPECT_EQ(third->processed, 1);
    EXPECT_EQ(second->processed, 1);
    EXPECT_EQ(first->processed, 0) << "switched off before its turn";
    EXPECT_EQ(Ids(manager_.GetActiveList(0, 2)), (std::vector<int32_t>{2}));
    // Each object switched off goes to the front of the inactive list: 3 went first, then 1 was
    // put before it.
    EXPECT_EQ(Ids(manager_.GetInactiveList(0, 2)), (std::vector<int32_t>{1, 3}));

    // A walk whose callback switches off the object it is given visits every object.
    Add(4);
    Add(5);
    std::vector<int32_t> visited;
    // With 0 as the last argument the walk leaves out the inactive 1 and 3 and sees 5, 4 and 2.
    // The later walk passes 1 there and so reaches object 4, which is inactive by then.
    manager_.ForEach(-1, [&visited](CHLO* hlo) {
        visited.push_back(hlo->ID);
        hlo->Activate(0);
        return 0;
    }, 0);
    EXPECT_EQ(visited, (std::vector<int32_t>{5, 4, 2}));
    EXPECT_EQ(manager_.GetActiveList(0, 2), nullptr);
    // The first non-zero answer stops the walk and comes back.
    EXPECT_EQ(manager_.ForEach(0, [](CHLO* hlo) { return hlo->ID == 4 ? 40 : 0; }, 1), 40);
}

// The update walks a flat copy of the lists until one changes; from there on it follows the
// links. Each case changes the lists from one object's Process (or the type's pre-update
// callback) in the first frame; the second frame runs from the rebuilt copy.
namespace walk {
// The state of the walk stands outside the fixture because the actions are plain function pointers
// and can capture nothing. Each case sets all three variables before its first frame.
std::vector<int32_t> s_ran;
int32_t s_actor = 0;
void (*s_act)(ListObject*) = nullptr;

// The identifier is noted before the action, so an object that switches itself off still appears
// in that frame. The action is cleared before it is called and thus happens once, which leaves the
// second frame to show the lists as they were left.
void Record(ListObject* self) {
    s_ran.push_back(self->ID);
    if (self->ID != s_actor || s_act == nullptr) return;
    void (*act)(ListObject*) = s_act;
    s_act = nullptr;
    act(self);
}

CHLO* Find(int32_t id) { return g_pHLOManager->FindHLO(id); }

// The new object always has identifier 9 and belongs to the record's default player. It is given
// Record as its step, as it would otherwise run without showing in the list.
void Create(int32_t type, int8_t priority) {
    HLODefLease def;
    def->ID = 9;
    def->Type = type;
    def->Priority = priority;
    def->Flags = HLOF_ACTIVE;
    static_cast<ListObject*>(g_pHLOManager->CreateHLO(*def))->step = Record;
}
}  // namespace walk

TEST_F(HLOManagerTest, TheUpdateWalkFollowsListsChangedDuringIt) {
    struct Case {
        const char* what;
        int32_t actor;
        void (*act)(ListObject*);
        CHLOManager::TypeCallback pre;
        std::vector<int32_t> first;
        std::vector<int32_t> second;
    };
    // Undisturbed, the order is 3, 2, 1 from type 2 and then 4 from type 5. A new object of type 2
    // with priority 1 lands between 2 and 1, still to come, and runs at once; with priority 7 it
    // becomes the head, which the walk has passed, and waits for the next frame. An object moved
    // to player 1 runs after 4, because all of player 0's types come first.
    const Case cases[] = {
        {"nothing changes", 3, nullptr, nullptr, {3, 2, 1, 4}, {3, 2, 1, 4}},
        {"a new object behind the cursor runs in this frame", 3, [](ListObject*) { walk::Create(2, 1); }, nullptr,
         {3, 2, 9, 1, 4}, {3, 2, 9, 1, 4}},
        {"a new object ahead of the running one waits", 2, [](ListObject*) { walk::Create(2, 7); }, nullptr,
         {3, 2, 1, 4}, {9, 3, 2, 1, 4}},
        {"a new object in a later list runs in this frame", 2, [](ListObject*) { walk::Create(6, 0); }, nullptr,
         {3, 2, 1, 4, 9}, {3, 2, 1, 4, 9}},
        {"a new object in an earlier list waits", 2, [](ListObject*) { walk::Create(1, 0); }, nullptr,
         {3, 2, 1, 4}, {9, 3, 2, 1, 4}},
        {"the next object deleted", 3, [](ListObject*) { delete walk::Find(2); }, nullptr, {3, 1, 4}, {3, 1, 4}},
        {"an object of a later list deleted", 3, [](ListObject*) { delete walk::Find(4); }, nullptr, {3, 2, 1},
         {3, 2, 1}},
        {"the last object switches off itself", 1, [](ListObject* self) { self->Activate(0); }, nullptr,
         {3, 2, 1, 4}, {3, 2, 4}},
        {"the next object moved to a later player runs there", 3,
         [](ListObject*) { g_pHLOManager->SetPlayer(walk::Find(2), 1); }, nullptr, {3, 1, 4, 2}, {3, 1, 4, 2}},
        {"the pre-update callback switches off the head", 0, nullptr, [](CHLO* head) { head->Activate(0); },
         {2, 1, 4}, {1, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves other objects behind, so the four are made afresh. Their order of
        // creation matters: 2 and 3 share priority 5, and 3 leads because it is newer.
        manager_.PurgeHLOs();
        Add(1, 2, 0, 0)->step = walk::Record;
        Add(2, 2, 0, 5)->step = walk::Record;
        Add(3, 2, 0, 5)->step = walk::Record;
        Add(4, 5, 0, 0)->step = walk::Record;
        // The middle argument is a callback that would run at once on the lists, so it stays null
        // here. The last one runs before each update: in the final row it switches off 3 in the
        // first frame and 2 in the second.
        manager_.SetTypeCallback(2, nullptr, c.pre);
        walk::s_actor = c.actor;
        walk::s_act = c.act;
        walk::s_ran.clear();
        manager_.Update();
        EXPECT_EQ(walk::s_ran, c.first);
        walk::s_ran.clear();
        manager_.Update();
        EXPECT_EQ(walk::s_ran, c.second);
        manager_.SetTypeCallback(2, nullptr, nullptr);
    }
}

TEST_F(HLOManagerTest, IdentifiersAreFoundThroughTheArrayOrTheSearch) {
    struct Case {
        int32_t highest;
        bool array;
    };
    // The array is built for a highest identifier of 1000 and refused for 1001. The lookups below
    // must give the same answers either way, so both cases share their checks.
    for (const Case c : {Case{1000, true}, Case{1001, false}}) {
        SCOPED_TRACE(c.highest);
        manager_.PurgeHLOs();
        Add(c.highest);
        Add(7);
        ListObject* hidden = Add(9);
        hidden->Flags |= HLOF_NOLOOKUP;
        EXPECT_EQ(manager_.BuildIDLookupArray(), c.array ? 1 : 0);
        EXPECT_EQ(manager_.HasLookupArray(), c.array);
        if (c.array) { EXPECT_EQ(manager_.HighestID, 1000u); }
        EXPECT_EQ(manager_.GetHLO(c.highest)->ID, c.highest);
        EXPECT_EQ(manager_.GetHLO(7)->ID, 7);
        EXPECT_EQ(manager_.GetHLO(9), hidden) << "left out of the array, found by the search";
        EXPECT_EQ(manager_.GetHLO(-1), nullptr);
        EXPECT_EQ(manager_.GetHLO(8), nullptr);
        // Made after the array was built: within it, and above the highest identifier.
        ListObject* late = Add(3);
        // In the first case identifier 3 lies within the array built for 1000, while 1050 lies
        // beyond its end. Both must be found without building it again.
        ListObject* above = Add(c.highest + 50);
        EXPECT_EQ(manager_.GetHLO(3), late);
        EXPECT_EQ(manager_.GetHLO(c.highest + 50), above);
    }
}

// The numbered object makes 5 the first free identifier. The others are numbered by their place in
// the lists and not by creation: player 0's active object gets 5, his inactive one 6, and player
// 1's object, though made first, gets 7.
TEST_F(HLOManagerTest, UnnumberedObjectsTakeTheNextFreeIdentifiersInListOrder) {
    Add(-1, 3, 1);
    Add(-1, 2, 0, 0, false);
    Add(-1, 2, 0, 0, true);
    Add(4, 5, 3);
    EXPECT_EQ(manager_.GetNextFreeID(), 5);
    manager_.AssignIDs();
    EXPECT_EQ(Ids(manager_.GetActiveList(0, 2)), (std::vector<int32_t>{5}));
    EXPECT_EQ(Ids(manager_.GetInactiveList(0, 2)), (std::vector<int32_t>{6}));
    EXPECT_EQ(Ids(manager_.GetActiveList(1, 3)), (std::vector<int32_t>{7}));
}

TEST_F(HLOManagerTest, DuplicateIdentifiersAndTheArrayKeepTheFirstInWalkOrder) {
    // Player 1's active object and player 0's inactive one share identifier 5: the array takes
    // the active tables first, the search each player's lists in turn.
    ListObject* inactive0 = Add(5, 2, 0, 0, false);
    ListObject* active1 = Add(5, 2, 1, 0, true);
    EXPECT_EQ(manager_.GetHLO(5), inactive0) << "the search: player 0 first";
    ASSERT_EQ(manager_.BuildIDLookupArray(), 1);
    EXPECT_EQ(manager_.GetHLO(5), active1) << "the array: the active tables first";
    // FindHLO searches the lists even when the array is there, so for a shared identifier it can
    // answer differently from GetHLO.
    EXPECT_EQ(manager_.FindHLO(5), inactive0);
}

TEST_F(HLOManagerTest, AnObjectMadeInactiveIsDisabledAndHidden) {
    CEnvInstance instance;
    struct Placed : CHLO {
        explicit Placed(CEnvInstance* own) : CHLO(HLOT_FEATURE, 0, 1) { Instance = own; }
    };
    // The factory lambda captures nothing, so the address of the local instance has to reach it
    // through a static.
    static CEnvInstance* s_instance = nullptr;
    s_instance = &instance;
    manager_.SetFactory([](_HLODEF*) -> CHLO* { return new Placed(s_instance); });
    HLODefLease def;
    def->Flags = 0;
    CHLO* hlo = manager_.CreateHLO(*def);
    ASSERT_NE(hlo, nullptr);
    EXPECT_NE(instance.flags & INSTF_DISABLED, 0u);
    EXPECT_NE(instance.flags & INSTF_HIDDEN, 0u);
    EXPECT_EQ(manager_.GetInactiveList(0, HLOT_FEATURE), hlo);
    hlo->Activate(1);
    EXPECT_EQ(instance.flags & (INSTF_DISABLED | INSTF_HIDDEN), 0u);
    EXPECT_EQ(manager_.GetActiveList(0, HLOT_FEATURE), hlo);
    // The object points at an instance on this function's stack, which is gone before TearDown
    // runs, so the purge has to happen here.
    manager_.PurgeHLOs();
}

TEST_F(HLOManagerTest, TheSaveWalkGoesTypeFifteenFirstAndLeavesOutTheMaskedObjects) {
    CEnvInstance kept, notSaved;
    notSaved.flags = 0x20000;
    struct Placed : CHLO {
        Placed(int32_t type, uint8_t player, int32_t id, bool active, CEnvInstance* own) : CHLO(type, player, id) {
            Instance = own;
            if (active) Flags |= HLOF_ACTIVE;
        }
    };
    struct Spec {
        int32_t type;
        uint8_t player;
        int32_t id;
        bool active;
        CEnvInstance* instance;
    };
    static std::vector<Spec> s_specs;
    s_specs = {{0, 1, 10, true, &kept},  {15, 2, 11, true, &kept}, {0, 0, 12, false, &kept},
               {0, 0, 13, true, &kept},  {3, 0, 14, true, &notSaved}, {1, 3, 15, false, &kept}};
    // The record's identifier serves only as an index from 0 to 5 into the table. The object takes
    // its type, player and real identifier from the row found there, and the record's own type is
    // left unset.
    manager_.SetFactory([](_HLODEF* def) -> CHLO* {
        const Spec& s = s_specs[static_cast<size_t>(def->ID)];
        return new Placed(s.type, s.player, s.id, s.active, s.instance);
    });
    for (int32_t i = 0; i < static_cast<int32_t>(s_specs.size()); ++i) {
        HLODefLease def;
        def->ID = i;
        def->Player = s_specs[static_cast<size_t>(i)].player;
        def->Flags = s_specs[static_cast<size_t>(i)].active ? HLOF_ACTIVE : 0;
        manager_.CreateHLO(*def);
    }
    std::vector<int32_t> walked;
    manager_.WalkSaved(-1, 0x20000, [&walked](CHLO* hlo) {
        walked.push_back(hlo->ID);
        return true;
    });
    // Object 11 leads as the only one of type 15. Then come player 0's active 13 and inactive 12,
    // followed by 10 of player 1 and 15 of player 3. Object 14 is missing because its instance
    // carries the masked flag 0x20000.
    EXPECT_EQ(walked, (std::vector<int32_t>{11, 13, 12, 10, 15}));
    static std::vector<int32_t> s_written;
    s_written.clear();
    manager_.SetSaveCallback([](CHLO* hlo, ByteWriter& out) {
        s_written.push_back(hlo->ID);
        out.I32(hlo->ID);
        return out.Ok();
    });
    ByteWriter out;
    EXPECT_TRUE(manager_.SaveHLOs(out, 0x20000));
    EXPECT_EQ(s_written, walked);
    // Counts by list and player, with and without the mask.
    EXPECT_EQ(manager_.CountHLOs(0, 0x1, -1, 0), 2);
    // Bit 0x1 counts the active objects and bit 0x2 the inactive ones. Type 0 has 10 and 13 active
    // and 12 inactive; with both bits and player 0 alone, 13 and 12 remain.
    EXPECT_EQ(manager_.CountHLOs(0, 0x2, -1, 0), 1);
    EXPECT_EQ(manager_.CountHLOs(0, 0x3, 0, 0), 2);
    EXPECT_EQ(manager_.CountHLOs(3, 0x3, -1, 0x20000), 0);
    EXPECT_EQ(manager_.CountHLOs(3, 0x3, -1, 0), 1);
    // The instances are locals of this test, so the objects pointing at them must go before it
    // returns.
    manager_.PurgeHLOs();
}

TEST_F(HLOManagerTest, TypeCallbacksRunOnEachPlayersListAndBeforeTheUpdate) {
    Add(1, 4, 0);
    Add(2, 4, 2);
    static std::vector<int32_t> s_heads;
    s_heads.clear();
    // The first callback runs during this very call, once for each player who has objects of type
    // 4, and the second waits for the update. Players 1 and 3 have none and are passed over, so
    // the callbacks can use the head without a null test.
    manager_.SetTypeCallback(4, [](CHLO* head) { s_heads.push_back(head->ID); },
                             [](CHLO* head) { s_heads.push_back(100 + head->ID); });
    EXPECT_EQ(s_heads, (std::vector<int32_t>{1, 2}));
    manager_.Update();
    EXPECT_EQ(s_heads, (std::vector<int32_t>{1, 2, 101, 102}));
    manager_.SetTypeCallback(4, nullptr, nullptr);
}

}  // namespace hlomanagertest
