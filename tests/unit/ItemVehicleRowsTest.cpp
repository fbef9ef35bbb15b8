// The item, vehicle, seat and ladder rows on the demo level's own objects, in the running game
// (the level started and stepped through the game's frame): items taken, dropped with the level's
// permit, topped up, remembered and given to the player; the soldier's selection by slot; vehicles
// boarded and asked for their driver, their kind-11 values, sound word and throttle; the seat
// table through its keys; and the nearest ladder end a soldier may mount.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "Core/Locale.h"
#include "DemoObjectsSupport.h"
#include "FileTestSupport.h"
#include "SetupTestSupport.h"
#include "ai/SeatTable.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/WeaponStats.h"
#include "player/LevelTable.h"
#include "player/script/GameFuncRows.h"
#include "player/script/ItemRows.h"
#include "player/script/LevelModule.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenMessageLog.h"
#include "world/LadderList.h"
#include "world/ProjectileManager.h"

namespace itemvehiclerowstest {

// These are keys of objects placed in the demo level; the rows take them as they stand and the
// helpers look them up through g_pHLOManager. kNobody must stay a key that no object has, because
// many checks use it for the answer given when the lookup finds nothing.
constexpr int32_t kHut = 16;
constexpr int32_t kRifle = 25;
constexpr int32_t kUniform = 30;
constexpr int32_t kSentry = 22;
constexpr int32_t kPlayer = 24;
constexpr int32_t kTruck = 33;
constexpr int32_t kTruckDriver = 34;
constexpr int32_t kBike = 35;
constexpr int32_t kNobody = 999;

class ItemVehicleRowsTest : public demoobjects::DemoObjectsTest {
protected:
    void SetUp() override {
        DemoObjectsTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be tested again
        // here before anything more is set up.
        if (IsSkipped()) return;
        SetDebugMessageSink(&Collect, &reports_);
    }
    void TearDown() override {
        // The sink holds a pointer to reports_, which dies with the fixture, so it is taken off
        // before the base tears the game down. Messages from that teardown are therefore not
        // collected.
        SetDebugMessageSink(nullptr, nullptr);
        DemoObjectsTest::TearDown();
    }
    // Static because the sink is a plain function with a user pointer; SetUp passes the address of
    // reports_ as that pointer. The line is copied into a string, so it need not outlive the call.
    static void Collect(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }
    // Matches any part of a line, and reports_ is not emptied during a test, so the text has to be
    // specific enough that an earlier message can't satisfy it.
    bool Reported(const std::string& text) const {
        for (const std::string& line : reports_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    static GameFuncs& Game() { return *GetGameFuncs(); }
    static CHLOGrunt* Soldier(int32_t id) { return AsGrunt(g_pHLOManager->GetHLO(id)); }
    static CHLOInventory* Item(int32_t id) { return AsInventory(g_pHLOManager->GetHLO(id)); }
    // The cast gives null both for a missing object and for one that is not a vehicle, so tests
    // assert the result before using it.
    static CHLOVehicle* Vehicle(int32_t id) { return dynamic_cast<CHLOVehicle*>(g_pHLOManager->GetHLO(id)); }
    // Walks the whole slot array instead of stopping at the first null, since an empty slot may
    // sit between filled ones.
    static int CountCarried(const CHLOGrunt& s) {
        int n = 0;
        for (int i = 0; i < kGruntItemSlots; ++i) n += s.Items[i] != nullptr ? 1 : 0;
        return n;
    }
    // Finds the projectile that carries the item by comparing its user object. Inactive pool
    // entries don't count, so null means the item is not in flight now.
    static CProjectile* FlightOf(const CHLO* item) {
        for (uint32_t i = 0; i < CProjectileManager::kDefaultCapacity; ++i) {
            CProjectile* p = g_pProjectileManager->Projectile(i);
            if (p != nullptr && p->IsActive() && p->UserObject() == item) return p;
        }
        return nullptr;
    }
    // The level answers drop questions as the given permit for the rest of the test.
    static void AnswerDropsWith(int32_t permit) {
        // Call this once in a test. A second call would save the hook below as its own forward
        // target and recurse without end; to change the answer later, assign Permit() instead, as
        // the drop test does.
        Permit() = permit;
        Forward() = g_pLevelTable->LevelOnEvent;
        g_pLevelTable->LevelOnEvent = [](int code, int* block) {
            // The earlier handler runs first, so whatever it writes into the answer word is
            // replaced by the permit afterwards, while its return value is passed on unchanged.
            // The lambda must stay without captures to convert to the table's plain function
            // pointer, which is why its state lives in Permit() and Forward().
            const int answer = Forward()(code, block);
            if (code == EvDropQuery::code && block != nullptr) block[EvDropQuery::answer] = Permit();
            return answer;
        };
    }
    // The static outlives a single test, so a value left by one test is still there in the next
    // until AnswerDropsWith sets it.
    static int32_t& Permit() {
        static int32_t permit = 1;
        return permit;
    }
    static int (*&Forward())(int, int*) {
        static int (*forward)(int, int*) = nullptr;
        return forward;
    }

    std::vector<std::string> reports_;
};

// ---- Items ----

TEST_F(ItemVehicleRowsTest, TakingAnItemByNameAndSelectingBySlot) {
    CHLOGrunt* player = Soldier(kPlayer);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    ASSERT_EQ(Game().GruntHasItem(kPlayer, kRifle), 1);
    const int carried = CountCarried(*player);

    // The row answers 1 even though the soldier has no such item. Only the report and the
    // unchanged slot count show that nothing was taken; a null name is the case that answers 0.
    EXPECT_EQ(Game().GruntTakeItem(kPlayer, "Bazooka"), 1);
    EXPECT_TRUE(Reported("GruntTakeItem : Grunt hasn't got item Bazooka"));
    EXPECT_EQ(CountCarried(*player), carried);
    // A name longer than any record's name is just a name the soldier lacks.
    const std::string longName(200, 'R');
    EXPECT_EQ(Game().GruntTakeItem(kPlayer, longName.c_str()), 1);
    EXPECT_EQ(Game().GruntTakeItem(kPlayer, nullptr), 0);

    ASSERT_EQ(Game().GruntSelectItemByKey(kPlayer, kRifle), 1);
    EXPECT_EQ(Game().UnitGetCurrentItemKey(kPlayer), kRifle);
    EXPECT_EQ(Game().GruntIsHolding(kPlayer, kRifle), 1);
    int empty = -1;
    for (int i = 0; i < kGruntItemSlots && empty < 0; ++i)
        if (player->Items[i] == nullptr) empty = i;
    // The loop above stops at the first free slot, and the selection checks below need one, so a
    // soldier with full slots ends the test here.
    ASSERT_GE(empty, 0);
    // A free slot and indices such as -1 and 1000 are all refused with 0, and after each refusal
    // the rifle must still be the current item.
    for (const int slot : {empty, 25, -1, 1000}) {
        EXPECT_EQ(Game().GruntSelectItemAt(kPlayer, slot), 0) << slot;
        EXPECT_EQ(Game().UnitGetCurrentItemKey(kPlayer), kRifle) << slot;
    }
    // Taken by its name (in any case), it leaves the slots without being dropped.
    EXPECT_EQ(Game().GruntTakeItem(kPlayer, "rIfLe"), 1);
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 0);
    EXPECT_EQ(Game().HLOIsActive(kRifle), 0);
    EXPECT_NE(Game().UnitGetCurrentItemKey(kPlayer), kRifle);
    EXPECT_EQ(Game().UnitGetCurrentItemKey(kNobody), -1);
}

TEST_F(ItemVehicleRowsTest, ADropNeedsTheLevelsPermitAndTheFistStays) {
    CHLOGrunt* player = Soldier(kPlayer);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    AnswerDropsWith(0);
    // Cleared after the rifle was given, so the single query counted below can only come from the
    // drop.
    Events().clear();
    EXPECT_EQ(Game().GruntDropItemByKey(kPlayer, kRifle), 0);
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 1);
    ASSERT_EQ(EventsOf(EvDropQuery::code).size(), 1u);
    EXPECT_EQ(EventsOf(EvDropQuery::code)[0].words[EvDropQuery::item], kRifle);
    EXPECT_TRUE(EventsOf(EvItemDropped::code).empty());

    // The hook stays in place and reads Permit() on each query, so this alone turns refusals into
    // consent.
    Permit() = 1;
    CHLOInventory* fist = player->FindWeaponOfClass(WEAPON_FIST);
    // Checked only if this soldier carries a fist. The row answers 1 although the fist stays, so
    // its slot and the lack of a projectile are the real evidence.
    if (fist != nullptr) {
        EXPECT_EQ(Game().GruntDropItemByKey(kPlayer, fist->ID), 1);
        EXPECT_EQ(player->SlotOf(fist) >= 0, true) << "the fist is never dropped";
        EXPECT_EQ(FlightOf(fist), nullptr);
    }

    // Permitted: the rifle flies from 100 ahead and 100 up, then the level hears of the drop.
    FVEC3 at;
    FVEC3 turn;
    // Position and yaw are read before the drop because the expected starting point of the flight
    // is worked out from them.
    player->GetPosition(&at);
    player->GetRotation(&turn);
    Events().clear();
    EXPECT_EQ(Game().GruntDropItem(kPlayer, "Rifle"), 1);
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 0);
    CProjectile* flight = FlightOf(Item(kRifle));
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->kind, CProjectile::KIND_BALLISTIC);
    EXPECT_FLOAT_EQ(flight->speed, 350.0f);
    EXPECT_FLOAT_EQ(flight->elevation, 25.0f);
    // Speed and elevation are compared exactly, but of the heading only the range is checked: 0 up
    // to, but not including, 360 degrees.
    EXPECT_GE(flight->heading, 0.0f);
    EXPECT_LT(flight->heading, 360.0f);
    // 0.017453292 is pi / 180. Yaw 0 points along +z and yaw 90 along +x, so at yaw 90 the rifle
    // starts at x + 100 with z unchanged.
    const float rad = turn.y * 0.017453292f;
    EXPECT_NEAR(flight->origin.x, at.x + std::sin(rad) * 100.0f, 0.5f);
    EXPECT_NEAR(flight->origin.y, at.y + 100.0f, 0.5f);
    EXPECT_NEAR(flight->origin.z, at.z + std::cos(rad) * 100.0f, 0.5f);
    const auto dropped = EventsOf(EvItemDropped::code);
    ASSERT_EQ(dropped.size(), 1u);
    // The event's words are the soldier's key followed by the item's, here {24, 25}.
    EXPECT_EQ(dropped[0].words, (std::vector<int32_t>{kPlayer, kRifle}));
    // The second drop finds no rifle and still answers 1, like GruntTakeItem with an item that
    // isn't carried; the report tells the two outcomes apart.
    EXPECT_EQ(Game().GruntDropItem(kPlayer, "Rifle"), 1);
    EXPECT_TRUE(Reported("GruntDropItem : Grunt hasn't got item Rifle"));
    // Enough frames for the flight to end, after which the rifle must be active as an object of
    // its own again.
    Frames(100);
    EXPECT_EQ(Game().HLOIsActive(kRifle), 1) << "the rifle lies in the world";
}

TEST_F(ItemVehicleRowsTest, ClipsStopAtTheCapAndTheRememberedItemCarriesItsRounds) {
    CHLOInventory* rifle = Item(kRifle);
    ASSERT_NE(rifle, nullptr);
    // From 10 rounds, 100 clips overshoot and the count stops at 254. Taking 1000 clips off then
    // stops at 0 instead of wrapping below it.
    rifle->quantity = 10;
    // The row hands back the item itself as an OwHLO pointer; the cast serves only to compare
    // addresses.
    EXPECT_EQ(Game().ItemAddClips(kRifle, 100), reinterpret_cast<OwHLO*>(rifle));
    EXPECT_EQ(rifle->quantity, 254u);
    Game().ItemAddClips(kRifle, -1000);
    EXPECT_EQ(rifle->quantity, 0u);
    // This value is a marker and not a count of rounds, so adding a clip must leave it as it is.
    rifle->quantity = kUnlimitedMagazine;
    Game().ItemAddClips(kRifle, 1);
    EXPECT_EQ(rifle->quantity, kUnlimitedMagazine);
    EXPECT_EQ(Game().ItemAddClips(kNobody, 1), nullptr);

    EXPECT_EQ(Game().MissionGiveRememberedItem(kSentry, kRifle), 0) << "nothing remembered yet";
    EXPECT_EQ(Game().MissionRememberItem(kPlayer, kRifle), 0) << "the player does not carry it";
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    // 17 rounds and 2 launcher rounds are set before remembering, and both are zeroed after the
    // rifle is removed. Finding 17 and 2 again later therefore proves that they came from the
    // remembered copy and not from the rifle.
    rifle->quantity = 17;
    if (CHLOWeapon* weapon = AsWeapon(rifle)) weapon->launcherRounds = 2;
    ASSERT_EQ(Game().MissionRememberItem(kPlayer, kRifle), 1);
    ASSERT_EQ(Game().GruntRemoveItemById(kPlayer, kRifle), 1);
    rifle->quantity = 0;
    if (CHLOWeapon* weapon = AsWeapon(rifle)) weapon->launcherRounds = 0;
    EXPECT_EQ(Game().MissionGiveRememberedItem(kPlayer, kRifle), 1);
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 1);
    EXPECT_EQ(rifle->quantity, 17u);
    if (const CHLOWeapon* weapon = AsWeapon(rifle)) {
        EXPECT_EQ(weapon->launcherRounds, 2u);
    }
    // A failed remember forgets the earlier one.
    EXPECT_EQ(Game().MissionRememberItem(kSentry, kRifle), 0);
    EXPECT_EQ(Game().MissionGiveRememberedItem(kPlayer, kRifle), 0);
}

TEST_F(ItemVehicleRowsTest, AnItemGivenToThePlayerIsAnnouncedByName) {
    // The sound is set to -1 and the log emptied first, so whatever is found afterwards was put
    // there by the give.
    g_itemEffects.lastInterfaceSound = -1;
    g_screenMessageLog.Clear();
    // Strings that lack the item's name: the message says so.
    CLocale noNames;
    noNames.SetCurrentLanguage(0);
    CLocale* const loadedStrings = g_pLocale;
    g_pLocale = &noNames;
    // g_pLocale points at a local object during this call and has to be put back before that
    // object goes out of scope. No ASSERT may stand between the swap and the restore, as it would
    // return early and leave the pointer dangling.
    EXPECT_EQ(Game().PlayerGiveItem(kRifle), 1);
    g_pLocale = loadedStrings;
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 1);
    EXPECT_EQ(g_itemEffects.lastInterfaceSound, itemrows::kGivenItemSound);
    bool shown = false;
    for (int line = 0; line < CScreenMessageLog::kLineCount; ++line) {
        if (!g_screenMessageLog.IsUsed(line)) continue;
        const std::u16string text = g_screenMessageLog.GetText(line);
        shown = shown || text.find(itemrows::kUnnamedItemText) != std::u16string::npos;
    }
    EXPECT_TRUE(shown) << "strings without the rifle's name";
    EXPECT_EQ(Game().PlayerGiveItem(kHut), 3) << "a building answers its kind";
    EXPECT_EQ(Game().PlayerGiveItem(kNobody), 0);

    // With strings for the given-item text and the item's record name, the message is the one
    // followed by the other.
    const InventoryStat* stat = Item(kRifle) != nullptr ? Item(kRifle)->GetInventoryStat() : nullptr;
    ASSERT_NE(stat, nullptr);
    // The rifle is taken back so that the second give again starts with a player who lacks it.
    ASSERT_EQ(Game().GruntTakeItem(kPlayer, "Rifle"), 1);
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const std::string file = testing::TempDir() + "/given-" + std::to_string(getpid()) + ".loc";
    filetest::WriteBytes(file, setuptest::LocFileImage({{itemrows::kGivenItemText, u"Received: "}, {stat->nameHash, u"Rifle"}}));
    CLocale strings;
    strings.SetCurrentLanguage(0);
    // Asserted before the swap below, so a failed load leaves the game's own strings in place.
    ASSERT_EQ(strings.SetLocaleFile(file.c_str(), 0), 1);
    CLocale* const gameStrings = g_pLocale;
    g_pLocale = &strings;
    g_screenMessageLog.Clear();
    g_itemEffects.lastInterfaceSound = -1;
    EXPECT_EQ(Game().PlayerGiveItem(kRifle), 1);
    g_pLocale = gameStrings;
    std::remove(file.c_str());
    // The number is written out here while the first half compares with kGivenItemSound, so a
    // change to the constant alone does not go unnoticed.
    EXPECT_EQ(g_itemEffects.lastInterfaceSound, 3680);
    // The used log lines are joined without a separator, so the exact comparison also proves that
    // the give wrote nothing else. Characters outside ASCII turn into '?'.
    std::string lines;
    for (int line = 0; line < CScreenMessageLog::kLineCount; ++line)
        if (g_screenMessageLog.IsUsed(line))
            for (char16_t c : std::u16string(g_screenMessageLog.GetText(line))) lines += c < 128 ? static_cast<char>(c) : '?';
    EXPECT_EQ(lines, "Received: Rifle");
}

TEST_F(ItemVehicleRowsTest, WornUniformsAndWeaponRecords) {
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kUniform), 1);
    // Carrying a uniform is not wearing it; only using it puts it on.
    EXPECT_EQ(Game().GruntWearsItem(kPlayer, kUniform), 0);
    EXPECT_EQ(Game().GruntUseItemByKey(kPlayer, kUniform), 1);
    EXPECT_EQ(Game().GruntWearsItem(kPlayer, kUniform), 1);
    // The rifle has not been given to the player yet at this point, so using it is refused.
    EXPECT_EQ(Game().GruntUseItemByKey(kPlayer, kRifle), 0);
    EXPECT_EQ(Game().GruntGetUniformValue(kNobody), 1);

    // A soldier's held weapon's record is tuned, and every weapon of the record with it.
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    ASSERT_EQ(Game().GruntSelectItemByKey(kPlayer, kRifle), 1);
    const WeaponStat* record = Item(kRifle)->GetWeaponStat();
    ASSERT_NE(record, nullptr);
    // The record is shared and outlives this test, so both values are saved here and put back at
    // the end; otherwise later tests would run with a damage of 7. GetWeaponStat returns a const
    // pointer, hence the casts there.
    const uint8_t damage = record->damage;
    const int32_t fireOnMove = record->fireOnMove;
    Game().WeaponSetValueA(kPlayer, 0, 7);
    Game().WeaponSetValueB(kPlayer, 0, 1);
    EXPECT_EQ(record->damage, 7);
    EXPECT_EQ(record->fireOnMove, 1);
    // A building holds no weapon, so the damage must stay 7 and not become 9.
    Game().WeaponSetValueA(kHut, 0, 9);
    EXPECT_EQ(record->damage, 7);
    const_cast<WeaponStat*>(record)->damage = damage;
    const_cast<WeaponStat*>(record)->fireOnMove = fireOnMove;
}

TEST_F(ItemVehicleRowsTest, TheHeldWeaponFiresAtAUnitAndItsStateIsCleared) {
    CHLOGrunt* player = Soldier(kPlayer);
    CHLOInventory* rifle = Item(kRifle);
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    ASSERT_EQ(Game().GruntSelectItemByKey(kPlayer, kRifle), 1);
    rifle->quantity = 10;
    FVEC3 at;
    FVEC3 target;
    player->GetPosition(&at);
    // Both positions are taken before the shot, so that the expected yaw rests on where the two
    // stood when it was fired.
    Soldier(kSentry)->GetPosition(&target);
    EXPECT_NE(Game().UnitFireAtUnit(kPlayer, kSentry), 0);
    EXPECT_EQ(rifle->quantity, 9u);
    FVEC3 turn;
    player->GetRotation(&turn);
    // With x as the first argument atan2 measures from +z, as yaw does, and 57.29578 turns radians
    // into degrees. The result lies between -180 and 180, so a target straight along -x gives -90,
    // which the next line turns into 270.
    float yaw = std::atan2(target.x - at.x, target.z - at.z) * 57.29578f;
    if (yaw < 0.0f) yaw += 360.0f;
    EXPECT_NEAR(turn.y, yaw, 0.5f);
    EXPECT_EQ(rifle->usedFlag, 1);
    // usedFlag was set by the shot, but the trigger is pressed by hand so that the reset has both
    // fields to clear.
    rifle->triggerPressed = 1;
    Game().GruntResetItemState(kPlayer);
    EXPECT_EQ(rifle->triggerPressed, 0);
    EXPECT_EQ(rifle->usedFlag, 0);
    EXPECT_NE(Game().UnitFireWeapon(kPlayer), 0);
    EXPECT_EQ(rifle->quantity, 8u);
    EXPECT_EQ(Game().UnitFireAtPosition(kPlayer, nullptr), 0);
    EXPECT_EQ(Game().UnitFireWeapon(kHut), 0);
    EXPECT_EQ(Game().UnitFireAtUnit(kPlayer, kNobody), 0);
}

TEST_F(ItemVehicleRowsTest, SkillObjectsMarkTheSkillsUsedAndRaiseTheFirstBelowFour) {
    CHLOGrunt* player = Soldier(kPlayer);
    ASSERT_NE(player, nullptr);
    // Bits 1 and 2 give the soldier skills 1 and 2, and SkillLevels is indexed by the same bit
    // numbers: skill 1 starts at level 4 and skill 2 at level 1.
    player->Skills = 0x2 | 0x4;
    player->SkillLevels[1] = 4;
    player->SkillLevels[2] = 1;
    player->SkillsUsed = 0;
    Game().UnitSetCarriedObject(kPlayer, 128, 1);
    Game().UnitSetCarriedObject(kPlayer, 132, 1);
    EXPECT_EQ(player->SkillsUsed, 0u) << "only the objects 129 to 131";
    // The object's number is merged into SkillsUsed bit by bit: 0 | 130 is 130, and with 129 added
    // below, 130 | 129 is 131. A last argument of 0 marks the skill without raising a level.
    Game().UnitSetCarriedObject(kPlayer, 130, 0);
    EXPECT_EQ(player->SkillsUsed, 130u);
    EXPECT_EQ(player->SkillLevels[2], 1);
    // With a last argument of 1 a level is raised too. Skill 1 already stands at 4 and is passed
    // over, so skill 2 goes from 1 to 2.
    Game().UnitSetCarriedObject(kPlayer, 129, 1);
    EXPECT_EQ(player->SkillsUsed, 131u);
    EXPECT_EQ(player->SkillLevels[1], 4) << "at 4 already";
    EXPECT_EQ(player->SkillLevels[2], 2);
    Game().UnitSetCarriedObject(kHut, 129, 1);
}

// ---- Vehicles ----

TEST_F(ItemVehicleRowsTest, BoardingDriversAndVaultingOut) {
    CHLOVehicle* truck = Vehicle(kTruck);
    CHLOGrunt* sentry = Soldier(kSentry);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(sentry, nullptr);
    // The demo's script wakes the lorry only much later, so the test activates it itself before
    // anyone boards.
    truck->Activate(1);
    Events().clear();
    ASSERT_EQ(Game().GruntBoardVehicleSeat(kSentry, kTruck, 3), 1);
    Frames(5);
    EXPECT_EQ(Game().GruntGetVehicle(kSentry), kTruck);
    EXPECT_EQ(Game().GruntIsInVehicle(kSentry), 1);
    EXPECT_FALSE(EventsOf(EvVehicleBoarded::code).empty());
    EXPECT_EQ(Game().GruntBoardVehicleSeat(kPlayer, kTruck, 2), 0) << "another side is aboard";
    EXPECT_EQ(Game().GruntBoardVehicleSeat(kPlayer, kTruck, 8), 0);
    // The state is written by hand and no frame runs before the check, so GruntIsInVehicle must
    // take the movement state into account.
    sentry->MovementState = 117;
    EXPECT_EQ(Game().GruntIsInVehicle(kSentry), 0) << "vaulting out";

    // The level already has this soldier in crew place 0. The driver rows count him only while he
    // is active: after he is deactivated they answer -1, 0 and 0, although nobody ordered him out.
    ASSERT_EQ(truck->GetCrew(0), Soldier(kTruckDriver));
    Game().HLOActivate(kTruckDriver);
    EXPECT_EQ(Game().VehicleGetDriver(kTruck), kTruckDriver);
    EXPECT_EQ(Game().VehicleHasActiveDriver(kTruck), 1);
    EXPECT_EQ(Game().GruntIsDriving(kTruckDriver, kTruck), 1);
    Game().HLODeactivate(kTruckDriver);
    EXPECT_EQ(Game().VehicleGetDriver(kTruck), -1);
    EXPECT_EQ(Game().VehicleHasActiveDriver(kTruck), 0);
    EXPECT_EQ(Game().GruntIsDriving(kTruckDriver, kTruck), 0);
    EXPECT_EQ(Game().GruntGetVehicle(kPlayer), -1);
    EXPECT_EQ(Game().VehicleGetDriver(kSentry), -1);
}

TEST_F(ItemVehicleRowsTest, KindElevenValuesSoundWordAndThrottle) {
    CHLOVehicle* truck = Vehicle(kTruck);
    CHLOVehicle* bike = Vehicle(kBike);
    ASSERT_NE(truck, nullptr);
    ASSERT_NE(bike, nullptr);
    ASSERT_EQ(bike->Propulsion, PROP_BIKE);
    // The lorry is not a bike, so the setter must return null, leave this field as it was, and the
    // getter must answer 0.
    const float before = truck->BikeCorrectionDivisorA;
    EXPECT_EQ(Game().VehicleSetParamA(kTruck, 7.0f), nullptr);
    EXPECT_EQ(truck->BikeCorrectionDivisorA, before);
    EXPECT_EQ(Game().VehicleGetParamA(kTruck), 0.0f);
    EXPECT_EQ(Game().VehicleGetParamA(kSentry), 0.0f);
    EXPECT_EQ(Game().VehicleSetParamA(kBike, 7.0f), reinterpret_cast<OwHLO*>(bike));
    // Three different values, so a getter that read another parameter's field would show.
    Game().VehicleSetParamB(kBike, 8.0f);
    Game().VehicleSetParamC(kBike, 9.0f);
    EXPECT_EQ(Game().VehicleGetParamA(kBike), 7.0f);
    EXPECT_EQ(Game().VehicleGetParamB(kBike), 8.0f);
    EXPECT_EQ(Game().VehicleGetParamC(kBike), 9.0f);

    // The sound word: a soldier answers its kind and is left alone.
    CHLOGrunt* sentry = Soldier(kSentry);
    const float life = sentry->Life;
    EXPECT_EQ(Game().VehicleCommand(kSentry, 1), 1);
    EXPECT_EQ(sentry->Life, life);
    // For a vehicle, 1 silences the engine and leaves it without a sound emitter, and 0 lifts the
    // silence again.
    EXPECT_EQ(Game().VehicleCommand(kTruck, 1), 0);
    EXPECT_EQ(truck->EngineSilenced, 1);
    EXPECT_EQ(truck->EngineEmitter, 0u);
    Game().VehicleCommand(kTruck, 0);
    EXPECT_EQ(truck->EngineSilenced, 0);

    // The row takes percent, so 50 becomes 0.5. The maximum is set to 1 first so that the lorry's
    // own limit can't change the result.
    truck->MaxThrottle = 1.0f;
    Game().VehicleSetThrottle(kTruck, 50.0f);
    EXPECT_FLOAT_EQ(truck->Throttle, 0.5f);
    Game().VehicleSetDriving(kTruck, 1);
    EXPECT_EQ(truck->GetVehicleAction(), 1);
    EXPECT_EQ(Game().VehicleSetDriving(kSentry, 1), nullptr);
    // A key of -1 leaves the place ahead empty. The row answers the vehicle behind, here the bike,
    // and not the lorry it was called for.
    EXPECT_EQ(Game().VehicleSetConvoy(kTruck, -1, kBike, 800.0f), reinterpret_cast<OwHLO*>(bike));
    EXPECT_EQ(truck->ConvoyAhead, nullptr);
    EXPECT_EQ(truck->ConvoyBehind, bike);
    EXPECT_EQ(truck->ConvoyGap, 800.0f);
    Game().AllUnitsSetFlag(1);
    EXPECT_NE(truck->UnitStateFlags & UNITF_VEHICLEBOARDABLE, 0u);
    Game().AllUnitsSetFlag(0);
    EXPECT_EQ(bike->UnitStateFlags & UNITF_VEHICLEBOARDABLE, 0u);
}

TEST_F(ItemVehicleRowsTest, VehicleOptionsPlacementAndGettingOut) {
    CHLOVehicle* truck = Vehicle(kTruck);
    ASSERT_NE(truck, nullptr);
    truck->Activate(1);
    // Options A, B and C end up in GunsFiring, GunInterval and GunSound; a soldier has none of
    // them and gets null.
    EXPECT_EQ(Game().VehicleSetOptionA(kTruck, 1), reinterpret_cast<OwHLO*>(truck));
    Game().VehicleSetOptionB(kTruck, 250.0f);
    Game().VehicleSetOptionC(kTruck, 0);
    EXPECT_EQ(truck->GunsFiring, 1);
    EXPECT_EQ(truck->GunInterval, 250.0f);
    EXPECT_EQ(truck->GunSound, 0);
    EXPECT_EQ(Game().VehicleSetOptionA(kSentry, 1), nullptr);
    CHLO* sentryObject = g_pHLOManager->GetHLO(kSentry);
    // 0x102 carries more than the weapon index: the stored index is 2, so the 0x100 bit is not
    // part of it. A partner key without an object, used below, clears the target.
    EXPECT_EQ(Game().UnitSetPartner(kTruck, kSentry, 0x102), reinterpret_cast<OwHLO*>(sentryObject));
    EXPECT_EQ(truck->FireTarget, sentryObject);
    EXPECT_EQ(truck->FireWeaponIndex, 2);
    Game().UnitSetPartner(kTruck, kNobody, 0);
    EXPECT_EQ(truck->FireTarget, nullptr);

    const float place[3] = {3000.0f, 20.0f, 3000.0f};
    const float turn[3] = {0.0f, 90.0f, 0.0f};
    // The check after this call relies on the lorry standing more than 1000 from the chosen z to
    // begin with; otherwise it could not tell a refused placement from a completed one.
    Game().VehiclePlaceAt(kTruck, place, nullptr, 0);
    Frames(2);
    FVEC3 at;
    truck->GetPosition(&at);
    EXPECT_GT(std::fabs(at.z - place[2]), 1000.0f) << "no rotation: not placed";
    Game().VehiclePlaceAt(kTruck, place, turn, 0);
    Frames(2);
    truck->GetPosition(&at);
    EXPECT_NEAR(at.x, place[0], 1.0f);
    EXPECT_NEAR(at.z, place[2], 1.0f);

    // A passenger at the lorry's back gets out at once; a soldier on foot is left alone.
    ASSERT_EQ(Game().GruntBoardVehicleSeat(kSentry, kTruck, 3), 1);
    Frames(2);
    Events().clear();
    Game().GruntExitVehicle(kSentry);
    // Read before any frame has run, so the link to the vehicle must be cut within the call. The
    // event for leaving is looked for only after a few frames.
    EXPECT_EQ(Game().GruntGetVehicle(kSentry), -1);
    Frames(5);
    EXPECT_FALSE(EventsOf(EvVehicleLeft::code).empty());
    Game().GruntExitVehicle(kPlayer);
    Game().GruntVehicleAction(kPlayer, 1);
    EXPECT_EQ(Soldier(kPlayer)->Life > 0.0f, true);

    // Removed with the drop flag, an item lies in the world again.
    ASSERT_EQ(Game().GruntGiveItem(kPlayer, kRifle), 1);
    // A carried item is not active in the world, which makes the change to 1 after the removal
    // meaningful. The second removal finds nothing to remove and answers 0.
    EXPECT_EQ(Game().HLOIsActive(kRifle), 0);
    EXPECT_EQ(Game().GruntRemoveItemByIdFlag(kPlayer, kRifle), 1);
    EXPECT_EQ(Game().HLOIsActive(kRifle), 1);
    EXPECT_EQ(Game().GruntRemoveItemByIdFlag(kPlayer, kRifle), 0);
}

// ---- Seats and ladders ----

TEST_F(ItemVehicleRowsTest, SeatsAreFoundByTheirKeys) {
    constexpr int32_t kSeatWaypoint = 2;
    // The test relies on the level having no seat under this key, so removing it and sitting on it
    // both fail until SeatAdd has made the entry.
    EXPECT_EQ(Game().SeatRemove(kSeatWaypoint), 0);
    EXPECT_EQ(Game().SeatSitDown(kSeatWaypoint, kSentry, 1), 0) << "no entry: index -1 is refused";
    EXPECT_EQ(Game().UnitIsSeated(kSentry), 0);
    ASSERT_EQ(Game().SeatAdd(kSeatWaypoint), 1);
    EXPECT_EQ(Game().SeatAdd(kSeatWaypoint), 0) << "a key is added once";
    ASSERT_EQ(Game().SeatSitDown(kSeatWaypoint, kSentry, 1), 1);
    EXPECT_EQ(Game().UnitIsSeated(kSentry), 1);
    EXPECT_EQ(Game().SeatStandUp(kSentry, 1), 1);
    EXPECT_EQ(Game().UnitIsSeated(kSentry), 0);
    EXPECT_EQ(Game().SeatRemove(kSeatWaypoint), 1);
    EXPECT_EQ(Game().SeatStandUp(kNobody, 1), 0);
    EXPECT_EQ(Game().UnitIsSeated(kNobody), 0);
}

TEST_F(ItemVehicleRowsTest, OnlyAnEnabledLadderNearItsEndIsMounted) {
    CHLOGrunt* player = Soldier(kPlayer);
    ASSERT_NE(player, nullptr);
    ASSERT_NE(g_pLadderList, nullptr);
    FVEC3 at;
    player->GetPosition(&at);
    // A ladder owned by the hut, heading north (yaw 0), its foot 80 ahead of the player.
    Ladder ladder;
    // Yaw 0 looks along +z, so adding 80 to z puts the foot straight ahead of a player turned to
    // 0.
    ladder.foot = FVEC3{at.x, at.y, at.z + 80.0f};
    ladder.head = FVEC3{at.x, at.y + 400.0f, at.z + 80.0f};
    ladder.heading = 0.0f;
    ladder.owner = g_pHLOManager->GetHLO(kHut);
    ladder.flags = LADDER_OFF;
    ASSERT_EQ(g_pLadderList->Add(ladder), 1);
    // Add appends to the list, so the new ladder has the last index, which is the one the player
    // must hold once mounted.
    const int32_t index = g_pLadderList->GetCount() - 1;
    FVEC3 turn{0.0f, 0.0f, 0.0f};
    // The player faces exactly along the ladder, so the first failed mount can only be due to
    // LADDER_OFF.
    player->SetRotation(&turn);

    Game().GruntMountNearestLadder(kPlayer);
    EXPECT_EQ(player->LadderIndex, -1) << "a disabled ladder is never found";
    EXPECT_EQ(Game().LadderSetEnabled(kSentry, 1), 0) << "the sentry owns no ladder";
    EXPECT_EQ(Game().LadderSetEnabled(kNobody, 1), 0);
    ASSERT_EQ(Game().LadderSetEnabled(kHut, 1), 1);
    // Turned 60 degrees away from the ladder's heading, the foot does not count.
    turn.y = 60.0f;
    player->SetRotation(&turn);
    Game().GruntMountNearestLadder(kPlayer);
    EXPECT_EQ(player->LadderIndex, -1);
    // 30 degrees off is accepted where 60 was refused, so the limit lies somewhere between them.
    turn.y = 30.0f;
    player->SetRotation(&turn);
    Game().GruntMountNearestLadder(kPlayer);
    EXPECT_EQ(player->LadderIndex, index);
    EXPECT_EQ(Game().UnitQueryA(kPlayer), 1) << "on the ladder";
    EXPECT_EQ(Game().UnitQueryB(kPlayer), 1);
    EXPECT_EQ(Game().UnitQueryA(kSentry), 0);
    EXPECT_EQ(Game().UnitActionIfReady(kSentry), 0);
}

// ---- A level script through the frame ----

// A small level script run by the game's frame after the demo's own update: it arms the player,
// seats the sentry, boards the player into the tank, stands the sentry up when the alarm goes
// (the demo's fourth tick), then takes the player out again.
struct ScriptedScene {
    // LevelUpdate is a plain function pointer, so the demo's own update is kept in a static where
    // Update can reach it.
    static void (*&DemoUpdate())() {
        static void (*update)() = nullptr;
        return update;
    }
    static int& Frame() {
        static int frame = 0;
        return frame;
    }
    static void Update() {
        // The demo runs first, so an alarm it raises is seen by the check at the end of the same
        // frame.
        DemoUpdate()();
        GameFuncs& game = *GetGameFuncs();
        // The counter is raised before use, so the first update after a reset is frame 1.
        const int frame = ++Frame();
        if (frame == 1) {
            game.GruntGiveItem(kPlayer, kRifle);
            game.ItemAddClips(kRifle, 2);
            // The entry must exist before anyone sits down, as sitting on an unknown key is
            // refused.
            game.SeatAdd(kSeatWaypoint);
            game.SeatSitDown(kSeatWaypoint, kSentry, 1);
        } else if (frame == 10) {
            game.HLOActivate(kTank);
            game.GruntBoardVehicle(kPlayer, kTank);
        } else if (frame == 300) {
            game.GruntExitVehicle(kPlayer);
        }
        // A separate test and not another branch of the chain above, so it is made on every frame
        // after the tenth. Once the sentry is no longer seated, he is not asked to stand up again.
        if (frame > 10 && game.UnitGetAlertness(kSentry) >= 3 && game.UnitIsSeated(kSentry) == 1)
            game.SeatStandUp(kSentry, 0);
    }
    static constexpr int32_t kSeatWaypoint = 2;
    static constexpr int32_t kTank = 37;
};

TEST_F(ItemVehicleRowsTest, ALevelScriptArmsSeatsAndBoardsThroughTheFrame) {
    // The counter is a static and would otherwise carry on from an earlier run in the same
    // process, missing the steps tied to exact frames.
    ScriptedScene::Frame() = 0;
    ScriptedScene::DemoUpdate() = g_pLevelTable->LevelUpdate;
    g_pLevelTable->LevelUpdate = &ScriptedScene::Update;
    Events().clear();
    // Twenty frames take the script past boarding at frame 10 but leave it well short of the exit
    // at frame 300.
    Frames(20);
    EXPECT_EQ(Game().GruntHasItem(kPlayer, kRifle), 1);
    EXPECT_EQ(Game().UnitIsSeated(kSentry), 1);
    EXPECT_EQ(Soldier(kSentry)->MovementState, 172) << "sitting";
    EXPECT_EQ(Game().GruntGetVehicle(kPlayer), ScriptedScene::kTank);
    bool boarded = false;
    // The whole word list is compared, so somebody else boarding a vehicle does not count.
    for (const auto& e : EventsOf(EvVehicleBoarded::code))
        boarded = boarded || e.words == std::vector<int32_t>{kPlayer, ScriptedScene::kTank};
    EXPECT_TRUE(boarded);
    // The alarm comes with the fourth tick (eight seconds); the sentry gets up.
    Frames(500);
    EXPECT_EQ(Game().UnitIsSeated(kSentry), 0);
    EXPECT_EQ(Game().GruntIsInVehicle(kPlayer), 0);
    EXPECT_EQ(EventsOf(EvVehicleLeft::code).empty(), false);
    // The demo's update is put back before the test ends. The checks above use EXPECT, which
    // doesn't return early, so this line is reached even when one of them fails.
    g_pLevelTable->LevelUpdate = ScriptedScene::DemoUpdate();
}

TEST_F(ItemVehicleRowsTest, TheDemoScriptSendsTheLorryRoundItsLoop) {
    // The demo's tenth tick (twenty seconds in) wakes the lorry at T0 and drives it on to T1.
    Events().clear();
    // This stops just short of the tenth tick, so the lorry must still be asleep.
    Frames(990);
    EXPECT_EQ(Game().HLOIsActive(kTruck), 0);
    std::vector<int32_t> reached;
    // Looks for an arrival after every 50 frames, for at most 1500, and stops at the first one, so
    // that the throttle and action below are read soon after the lorry gets there.
    for (int frame = 0; frame < 1500 && reached.empty(); frame += 50) {
        Frames(50);
        for (const auto& e : EventsOf(EvWaypointReached::code))
            if (e.words.size() >= 2 && e.words[0] == kTruck) reached.push_back(e.words[1]);
    }
    ASSERT_FALSE(reached.empty()) << "the lorry never reached T1";
    // The event's first word is the vehicle and the second the waypoint it reached; T1 has key 10.
    EXPECT_EQ(reached[0], 10);
    EXPECT_FLOAT_EQ(Vehicle(kTruck)->MaxThrottle, 0.6f);
    EXPECT_EQ(Vehicle(kTruck)->GetVehicleAction(), VA_FOLLOW_WAYPOINTS);
}

}  // namespace itemvehiclerowstest
