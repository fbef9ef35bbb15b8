// Items and weapons without models, as the soldier and the level use them: quantities and their
// cap, the medi kit's gating, readiness by the class in hand, the detonator's choice of charge,
// fire modes, reloads, the trigger's single, burst and automatic fire, the launch table, the
// soldier's slots (merging, duplicates, full slots, the fist), the save sections, and what hits,
// damage and the strangle hold do. The running demo level's are DemoItemsTest's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "ProjectileTestSupport.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/ShotHit.h"
#include "world/HitInfo.h"
#include "world/Projectile.h"
#include "objects/Stats.h"
#include "objects/Uniforms.h"
#include "objects/WeaponStats.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/script/LevelModule.h"
#include "shell/Cheat.h"
#include "shell/LevelStart.h"

namespace itemstest {

// Each entry is four words: the event code, then the first three words of its block as they stood
// when the event was sent. Tests count entries by their first word through EventCount, so the code
// must stay in front.
std::vector<std::vector<int>> g_events;
int g_answer44 = 0;
// Stands in for the level's event handler, which SetUp puts in the level table. A null block is
// logged as three zeros; any other block must hold at least three ints, because three are read
// whatever the code is.
int RecordEvent(int code, int* block)
{
    std::vector<int> words{code};
    for (int i = 0; i < 3; ++i) words.push_back(block != nullptr ? block[i] : 0);
    g_events.push_back(words);
    // Event 44 is a question: the sender reads the reply from the third word of its own block. The
    // reply is written after the entry is logged, so g_events shows what the sender put there and
    // not the answer.
    if (code == 44 && block != nullptr) block[2] = g_answer44;
    return 0;
}

// Fixture that puts its own clock, level table and empty logs in place of the game's globals and
// puts the old ones back afterwards. Its helpers make bare objects whose stat records and
// lifetimes the fixture owns, so a test can keep raw pointers until TearDown. Globals it does not
// save, such as the surface manager and the face table, are for the test that changes them to
// restore.
class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        clock_->AdvanceMs(20);
        savedSide_ = g_localSide;
        g_localSide = 0;
        savedCheat_ = g_cheatFlagC;
        g_cheatFlagC = 0;
        savedVulnerable_ = g_playerSideVulnerable;
        savedManager_ = g_pHLOManager;
        // Tests start without an object manager. One that needs objects listed makes a CHLOManager
        // on its own stack and must set this back to null before returning, since TearDown
        // destroys objects_ while this pointer is still in force.
        g_pHLOManager = nullptr;
        // These logs start from zero, so tests compare their counters directly. g_shotLog is not
        // reset here, which is why the impact tests take a copy first and compare differences.
        g_itemEffects = ItemEffects{};
        g_damageLog = DamageLog{};
        g_events.clear();
        g_answer44 = 0;
        level_.LevelOnEvent = &RecordEvent;
        savedLevel_ = g_pLevelTable;
        g_pLevelTable = &level_;
        // This pointer decides who counts as the player's soldier. With null, a soldier made by
        // Soldier(0) is handled as a computer soldier too, so tests of the player's rules set it
        // themselves.
        g_localPlayers[0].controlledUnit = nullptr;
    }
    // The order matters. The controlled unit may point into objects_, so it is cleared first; the
    // objects are then destroyed while the test's clock and level table are still installed, and
    // only after that do the saved globals return. The clock pointer is put back before the
    // fixture frees clock_.
    void TearDown() override {
        g_localPlayers[0].controlledUnit = nullptr;
        objects_.clear();
        g_pLevelTable = savedLevel_;
        g_pHLOManager = savedManager_;
        g_playerSideVulnerable = savedVulnerable_;
        g_cheatFlagC = savedCheat_;
        g_localSide = savedSide_;
        g_pGameClock = savedClock_;
    }
    // Makes a weapon record owned by weapons_. The returned pointer stays good as the vector
    // grows, because only the owning pointers move, so tests go on to adjust fields such as spread
    // or projectileSpeed. The interval of 100 ms is shorter than the 200 ms that the firing tests
    // let pass per frame, so there it does not hold back a shot.
    WeaponStat* Weapon(int32_t weaponClass, uint8_t magazine, int32_t fireModes = FIRE_SINGLE) {
        auto stat = std::make_unique<WeaponStat>();
        stat->type = STAT_WEAPON;
        stat->weaponClass = weaponClass;
        stat->roundsPerMagazine = magazine;
        stat->fireModes = fireModes;
        stat->fireInterval = 100.0f;
        stat->numRoundsPerBurst = 3;
        stat->damage = 20;
        WeaponStat* raw = stat.get();
        weapons_.push_back(std::move(stat));
        return raw;
    }
    // Makes an item record owned by items_. The pack size is what a medi kit starts with and is
    // refilled to, while a key starts at 0 whatever it says. The use time of 500 ms sets when a
    // kit is ready again, and the damage of 25 serves as the food's value.
    ItemStat* Item(int32_t type, uint8_t pack, const WeaponStat* ammoFor = nullptr) {
        auto stat = std::make_unique<ItemStat>();
        stat->type = type;
        stat->roundsPerPack = pack;
        stat->ammoForWeapon = ammoFor;
        stat->useTime = 500.0f;
        stat->damage = 25;
        ItemStat* raw = stat.get();
        items_.push_back(std::move(stat));
        return raw;
    }
    // Makes an object for the stat and leaves its ownership with objects_. The cast is unchecked,
    // so T must fit the record: CHLOWeapon for a record from Weapon, CHLOInventory for one from
    // Item. Objects refused by a soldier or used up stay alive until TearDown, so their pointers
    // can still be compared.
    template <typename T>
    T* Make(const StatHead* stat) {
        // Soldiers draw from the same counter, so no two objects of a test share an id. The
        // detonator test relies on that when it tells charges apart by id.
        CHLOInventory* item = CHLOInventory::MakeBare(stat, nextId_++);
        objects_.emplace_back(item);
        return static_cast<T*>(item);
    }
    // Makes a soldier owned by objects_. All soldiers of a test point at the same human_ and base_
    // records, so changing either record for one soldier changes it for the others as well.
    CHLOGrunt* Soldier(uint8_t player, float life = 100.0f) {
        CHLOGrunt* soldier = CHLOGrunt::MakeBare(player, nextId_++, life);
        soldier->Flags2 |= HLOF2_DAMAGEABLE;
        // The maximum life of 100 comes from the soldier's base record.
        base_.maxLife = 100;
        base_.strength = 35.0f;
        human_.type = STAT_HUMAN;
        human_.baseStat = &base_;
        soldier->Stat = &human_;
        objects_.emplace_back(soldier);
        return soldier;
    }
    // The game clock counts at most half a second a step.
    void Pass(uint32_t ms) {
        // Time is fed in steps of at most 100 ms, well under the clock's limit: Pass(5000) makes
        // 50 steps, where one AdvanceMs(5000) would count for only 500 ms. Pass(0) leaves the
        // clock alone.
        while (ms > 0) {
            const uint32_t step = ms < 100 ? ms : 100;
            clock_->AdvanceMs(step);
            ms -= step;
        }
    }
    int EventCount(int code) const {
        int n = 0;
        for (const auto& e : g_events) n += e[0] == code ? 1 : 0;
        return n;
    }

    // Declaration order is destruction order reversed: the clock goes before the time source it
    // was built on, and objects_ goes before the stat records its objects point at. New members
    // that objects refer to belong above objects_.
    BaseHumanStat base_;
    HumanStat human_;
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    uint8_t savedSide_ = 0;
    int32_t savedCheat_ = 0;
    int32_t savedVulnerable_ = 0;
    CHLOManager* savedManager_ = nullptr;
    LevelFuncs level_{};
    LevelFuncs* savedLevel_ = nullptr;
    int32_t nextId_ = 100;
    std::vector<std::unique_ptr<WeaponStat>> weapons_;
    std::vector<std::unique_ptr<ItemStat>> items_;
    std::vector<std::unique_ptr<CHLO>> objects_;
};

TEST_F(ItemsTest, QuantitiesStartByKindAndEveryAdditionStopsAt254) {
    CHLOInventory* kit = Make<CHLOInventory>(Item(STAT_MEDI_KIT, 3));
    CHLOInventory* key = Make<CHLOInventory>(Item(STAT_KEY, 5));
    EXPECT_EQ(kit->quantity, 3u);
    EXPECT_EQ(key->quantity, 0u);
    // 250 + 10 would be 260, so the result is held at 254. The value 255 has a meaning of its own
    // as a magazine size: the trigger test shows that such a weapon does not run down.
    kit->quantity = 250;
    CHLOInventory::AddQuantity(kit, 10);
    EXPECT_EQ(kit->quantity, 254u) << "not 260, not 255";
    // Added in 32 bits, 254 + 0xFFFFFFFF would wrap round to 253, which looks like a legal
    // quantity. The cap therefore has to be worked out without letting the sum overflow.
    CHLOInventory::AddQuantity(kit, 0xFFFFFFFFu);
    EXPECT_EQ(kit->quantity, 254u) << "no wrap";
    CHLOWeapon* rifle = Make<CHLOWeapon>(Weapon(WEAPON_ASSAULT_RIFLE, 30));
    EXPECT_EQ(rifle->quantity, 30u) << "a weapon starts with a magazine";
    rifle->quantity = 0;
    EXPECT_EQ(CHLOInventory::GetQuantity(rifle), 0u);
    // With the switch on, asking for the quantity of an empty weapon gives a full magazine. The
    // same call gave 0 two lines earlier, so only the switch makes the difference.
    g_cheatFlagC = 1;
    EXPECT_EQ(CHLOInventory::GetQuantity(rifle), 30u) << "the refill switch fills an empty one";
}

// Food eaten by the soldier a local player controls adds 101 stamina a point of its value, up to
// the soldier's most, and a stamina above half clears the out-of-breath flag; an AI soldier's
// stamina does not change.
TEST_F(ItemsTest, FoodGivesTheControlledSoldierStaminaUpToHisMost) {
    CHLOGrunt* soldier = Soldier(0, 100.0f);
    soldier->MaxLife = 100.0f;
    // Half of 5000 is 2500, so the 2525 points of one meal taken from zero land just above the
    // mark that clears the out-of-breath flag. From 4000 the sum would be 6525 and is cut to 5000.
    soldier->MaxStamina = 5000.0f;
    CHLOInventory* food = Make<CHLOInventory>(Item(STAT_FOOD, 9));
    ASSERT_EQ(soldier->AddItem(food, soldier, 1), food);
    const struct {
        bool controlled;
        float stamina;
        float after;
        bool outOfBreath;
    } cases[] = {
        {true, 0.0f, 2525.0f, false},  // 25 x 101, above half
        {true, 4000.0f, 5000.0f, false},
        {false, 0.0f, 0.0f, true},
    };
    for (const auto& c : cases) {
        g_localPlayers[0].controlledUnit = c.controlled ? soldier : nullptr;
        soldier->Life = 40.0f;
        soldier->Stamina = c.stamina;
        // The flag is set again for each case, since the first meal clears it. The five seconds
        // that follow are far beyond the food's use time of 500 ms, so no case fails because the
        // last meal was too recent.
        soldier->GruntFlags |= GRUNTF_OUTOFBREATH;
        Pass(5000);
        CHLOInventory::UseItem(soldier, soldier, food);
        EXPECT_FLOAT_EQ(soldier->Stamina, c.after) << c.controlled << " " << c.stamina;
        EXPECT_EQ((soldier->GruntFlags & GRUNTF_OUTOFBREATH) != 0, c.outOfBreath) << c.controlled << " " << c.stamina;
    }
}

TEST_F(ItemsTest, AMediKitHealsOnlyWhenItHasUsesTheSoldierNeedsThemAndItIsReady) {
    CHLOGrunt* soldier = Soldier(0, 100.0f);
    soldier->MaxLife = 100.0f;
    CHLOInventory* kit = Make<CHLOInventory>(Item(STAT_MEDI_KIT, 2));
    ASSERT_EQ(soldier->AddItem(kit, soldier, 1), kit);
    // Each of the first three cases breaks one condition and keeps the others: no uses left,
    // nothing to heal, or used 100 ms ago when the kit needs 500 ms. The last case meets all
    // three, so a new condition needs a row of its own.
    struct Case {
        const char* what;
        uint32_t quantity;
        float life;
        uint32_t sinceUse;
        bool heals;
    };
    // A bare soldier's maximum life is its life at creation (no stat).
    const Case cases[] = {
        {"empty", 0, 40.0f, 1000, false},
        {"full life", 2, 100.0f, 1000, false},
        {"not ready", 2, 40.0f, 100, false},
        {"heals", 2, 40.0f, 1000, true},
    };
    for (const Case& c : cases) {
        kit->quantity = c.quantity;
        soldier->Life = c.life;
        soldier->HealPool = 0.0f;
        // The clock has to be moved on before the stamp is set back. SetUp leaves it near 20 ms,
        // and taking 1000 ms from that would go below zero in an unsigned time and make the wait
        // meaningless.
        Pass(5000);
        kit->lastUseTime = GameMilliseconds() - c.sinceUse;
        const uint32_t stamp = kit->lastUseTime;
        g_itemEffects.lastInterfaceSound = -1;
        CHLOInventory::UseItem(soldier, soldier, kit);
        // A kit fills the heal pool, which is what shows that it worked; Life is not checked here.
        // A refused use must leave no trace at all: same quantity, same time stamp and no
        // interface sound.
        EXPECT_EQ(soldier->HealPool > 0.0f, c.heals) << c.what;
        EXPECT_EQ(kit->quantity, c.heals ? c.quantity - 1 : c.quantity) << c.what;
        EXPECT_EQ(kit->lastUseTime != stamp, c.heals) << c.what;
        EXPECT_EQ(g_itemEffects.lastInterfaceSound, c.heals ? 197 : -1) << c.what;
    }
    // The last use: with the refill switch on the kit is full again, without it it is gone.
    kit->quantity = 1;
    soldier->HealPool = 0.0f;
    Pass(5000);
    // The same last use is made twice. With the switch on, the kit goes from 1 to empty and back
    // to its pack of 2, and keeps slot 0; with the switch off it leaves the slots. The heal pool
    // and the clock are reset between the two so that the second use is allowed.
    g_cheatFlagC = 1;
    CHLOInventory::UseItem(soldier, soldier, kit);
    EXPECT_EQ(kit->quantity, 2u);
    EXPECT_EQ(soldier->SlotOf(kit), 0);
    g_cheatFlagC = 0;
    kit->quantity = 1;
    soldier->HealPool = 0.0f;
    Pass(5000);
    CHLOInventory::UseItem(soldier, soldier, kit);
    EXPECT_EQ(soldier->SlotOf(kit), -1) << "the empty kit leaves the slots";
}

// Both weapons have a fire interval of 100 ms in their records, yet the sniper rifle waits 2000 ms
// and the fist 750 ms, so the class overrules the record. The limit itself still counts as
// waiting: at exactly 2000 ms the rifle is not ready, at 2001 ms it is.
TEST_F(ItemsTest, ReadinessWaitsByTheClassInHand) {
    CHLOGrunt* soldier = Soldier(0);
    CHLOWeapon* sniper = Make<CHLOWeapon>(Weapon(WEAPON_SNIPER_RIFLE, 5));
    CHLOWeapon* fist = Make<CHLOWeapon>(Weapon(WEAPON_FIST, 0));
    const std::pair<CHLOWeapon*, uint32_t> cases[] = {{sniper, 2000}, {fist, 750}};
    for (const auto& [held, wait] : cases) {
        soldier->CurrentItem = held;
        held->lastUseTime = GameMilliseconds();
        Pass(wait);
        EXPECT_EQ(held->IsReady(soldier), 0) << wait;
        Pass(1);
        EXPECT_EQ(held->IsReady(soldier), 1) << wait;
    }
}

TEST_F(ItemsTest, TheDetonatorSetsOffTheRemoteChargePlacedFirstAndNeverATimedOne) {
    CHLOManager manager(4, 16);
    g_pHLOManager = &manager;
    WeaponStat* c4 = Weapon(WEAPON_C4_CHARGE, 1, FIRE_TIMED | FIRE_MODE_128);
    CHLOWeapon* timed = Make<CHLOWeapon>(c4);
    CHLOWeapon* second = Make<CHLOWeapon>(c4);
    CHLOWeapon* first = Make<CHLOWeapon>(c4);
    // The stamps separate the possible rules. The timed charge has the earliest stamp, 10, but the
    // wrong mode; of the two remote ones the charge stamped 200 is listed after the one stamped
    // 300, so picking by list order would give the wrong answer.
    const std::pair<CHLOWeapon*, std::pair<int32_t, uint32_t>> placed[] = {
        {timed, {FIRE_TIMED, 10}}, {second, {FIRE_MODE_128, 300}}, {first, {FIRE_MODE_128, 200}}};
    for (const auto& [charge, how] : placed) {
        charge->fireMode = how.first;
        charge->lastUseTime = how.second;
        // Marks the charge as placed. Activating it puts it in the manager's list, which is where
        // the detonator finds charges that are in nobody's slots.
        charge->usedFlag = 1;
        manager.Activate(charge);
    }
    CHLOGrunt* holder = Soldier(0);
    CHLOInventory* detonator = Make<CHLOInventory>(Item(STAT_C4_DETONATOR, 0));
    CHLOInventory::UseItem(holder, holder, detonator);
    EXPECT_EQ(g_itemEffects.lastDetonatedId, first->ID);
    EXPECT_EQ(EventCount(26), 1);
    CHLOInventory::UseItem(holder, holder, detonator);
    EXPECT_EQ(g_itemEffects.lastDetonatedId, second->ID);
    // The third press finds only the timed charge left, so the count stays at 2. This also shows
    // that a charge already set off is not picked again.
    CHLOInventory::UseItem(holder, holder, detonator);
    EXPECT_EQ(g_itemEffects.chargesDetonated, 2) << "the timed charge is never chosen";
    // The charges belong to objects_ and outlive this manager, so they are taken off its list
    // before it goes out of scope. The global is then cleared so that nothing reaches a destroyed
    // manager during TearDown.
    for (CHLOWeapon* charge : {timed, second, first}) manager.Forget(charge);
    g_pHLOManager = nullptr;
}

TEST_F(ItemsTest, FireModesStartByClassAndTheChargesDetonationByte) {
    struct Case {
        int32_t weaponClass;
        int32_t modes;
        int32_t detonation;
        int32_t expected;
    };
    // The guns take the fastest mode their record offers: automatic, then burst, then single. A
    // charge prefers mode 128 to timed when its detonation byte is 0. A byte of 1, 2 or 3 forces
    // mode 64, timed or 128 even when the record does not list it, as the last three rows show.
    const Case cases[] = {
        {WEAPON_ASSAULT_RIFLE, FIRE_SINGLE | FIRE_BURST | FIRE_AUTOMATIC, 0, FIRE_AUTOMATIC},
        {WEAPON_SUB_MACHINE_GUN, FIRE_SINGLE | FIRE_BURST, 0, FIRE_BURST},
        {WEAPON_PISTOL, FIRE_SINGLE, 0, FIRE_SINGLE},
        {WEAPON_GRENADE, FIRE_TIMED | FIRE_MODE_64, 0, FIRE_TIMED},
        {WEAPON_SMOKE_GRENADE, 0, 0, FIRE_MODE_16},
        {WEAPON_C4_CHARGE, FIRE_MODE_128 | FIRE_TIMED, 0, FIRE_MODE_128},
        {WEAPON_C4_CHARGE, FIRE_MODE_128, 1, FIRE_MODE_64},
        {WEAPON_C4_CHARGE, FIRE_MODE_128, 2, FIRE_TIMED},
        {WEAPON_C4_CHARGE, FIRE_TIMED, 3, FIRE_MODE_128},
    };
    for (const Case& c : cases) {
        const WeaponStat* stat = Weapon(c.weaponClass, 1, c.modes);
        EXPECT_EQ(CHLOWeapon::InitialFireMode(stat, c.detonation), c.expected) << c.weaponClass << " " << c.detonation;
    }
}

TEST_F(ItemsTest, ReloadMovesRoundsBetweenMagazineAndLooseRoundsWithoutWrapping) {
    CHLOWeapon* rifle = Make<CHLOWeapon>(Weapon(WEAPON_ASSAULT_RIFLE, 30));
    struct Case {
        uint32_t quantity, shots, loose;
        uint32_t quantityAfter, shotsAfter, looseAfter;
    };
    // A magazine of 30 with 10 shots fired has 20 left. With 20 rounds in all there is nothing to
    // reload from, so nothing changes. With 80, those 20 become loose rounds and 80 - 20 = 60
    // remain as two whole magazines. In the last row the remainder is 30 but only 5 rounds are
    // held, so a plain subtraction would wrap.
    const Case cases[] = {
        {20, 10, 0, 20, 10, 0},
        {80, 10, 0, 60, 0, 20},
        // Fewer rounds than the magazine's remainder (after merges): nothing wraps.
        {5, 0, 0, 30, 0, 0},
    };
    for (const Case& c : cases) {
        rifle->quantity = c.quantity;
        rifle->shotsFired = c.shots;
        rifle->looseRounds = c.loose;
        CHLOWeapon::Reload(rifle);
        EXPECT_EQ(rifle->quantity, c.quantityAfter) << c.quantity;
        EXPECT_EQ(rifle->shotsFired, c.shotsAfter) << c.quantity;
        EXPECT_EQ(rifle->looseRounds, c.looseAfter) << c.quantity;
        EXPECT_LE(rifle->quantity, 254u);
    }
    rifle->quantity = 60;
    rifle->looseRounds = 10;
    // New rounds join the loose ones first, 10 + 45 = 55, and only whole magazines move on to the
    // quantity: 55 holds one magazine of 30, so 60 becomes 90 and 25 stay loose.
    CHLOWeapon::AddRounds(rifle, 45);
    EXPECT_EQ(rifle->quantity, 90u) << "one whole magazine of the 55 loose rounds";
    EXPECT_EQ(rifle->looseRounds, 25u);
}

TEST_F(ItemsTest, TheTriggerFiresSingleBurstAndUnlimitedMagazinesAsThePullSays) {
    CHLOGrunt* player = Soldier(0);
    // The soldier has to be the controlled one, because a computer soldier does not run dry and
    // the pistol would then have no empty click to count.
    g_localPlayers[0].controlledUnit = player;
    // Single shot: held, it fires once; an empty one clicks once per pull.
    CHLOWeapon* pistol = Make<CHLOWeapon>(Weapon(WEAPON_PISTOL, 2));
    for (int pull = 0; pull < 3; ++pull) {
        pistol->PullTrigger();
        // Five frames of 200 ms each are well past the 100 ms interval, so it is the single mode
        // and not the waiting time that limits a held trigger to one shot. Two rounds and three
        // pulls give two shots and then one click.
        for (int frame = 0; frame < 5; ++frame) {
            Pass(200);
            CHLOWeapon::TriggerUpdate(1, pistol, player, nullptr);
        }
        // A full release takes all three steps: clear the trigger, clear the used flag, and run an
        // update with 0 as its first argument. Only then does the next PullTrigger count as a new
        // pull.
        pistol->triggerPressed = 0;
        pistol->usedFlag = 0;
        CHLOWeapon::TriggerUpdate(0, pistol, player, nullptr);
    }
    EXPECT_EQ(g_itemEffects.shotsFired, 2);
    EXPECT_EQ(g_itemEffects.emptyClicks, 1);
    EXPECT_EQ(pistol->quantity, 0u);

    // A burst of three completes after an early release.
    g_itemEffects = ItemEffects{};
    CHLOWeapon* smg = Make<CHLOWeapon>(Weapon(WEAPON_SUB_MACHINE_GUN, 30, FIRE_BURST));
    ASSERT_EQ(smg->fireMode, FIRE_BURST);
    smg->PullTrigger();
    Pass(200);
    CHLOWeapon::TriggerUpdate(1, smg, player, nullptr);
    // Only the pressed state is dropped, after the first round. The used flag stays and the
    // updates go on, so the burst runs to the three rounds set in Weapon. Ten more frames leave
    // ample time for a fourth shot, which must not come.
    smg->triggerPressed = 0;
    for (int frame = 0; frame < 10; ++frame) {
        Pass(200);
        CHLOWeapon::TriggerUpdate(1, smg, player, nullptr);
    }
    EXPECT_EQ(g_itemEffects.shotsFired, 3);
    EXPECT_EQ(smg->shotsFired, 3u);

    // A magazine of 255 fires for ever.
    g_itemEffects = ItemEffects{};
    CHLOWeapon* endless = Make<CHLOWeapon>(Weapon(WEAPON_MACHINE_GUN, 255, FIRE_AUTOMATIC));
    endless->PullTrigger();
    // 400 shots are more than 255, so a magazine that was counted down would be empty before the
    // loop ends. Neither the quantity nor the shots fired may move, otherwise a reload would be
    // due at some point.
    for (int frame = 0; frame < 400; ++frame) {
        Pass(200);
        CHLOWeapon::TriggerUpdate(1, endless, player, nullptr);
    }
    EXPECT_EQ(g_itemEffects.shotsFired, 400);
    EXPECT_EQ(endless->quantity, 255u);
    EXPECT_EQ(endless->shotsFired, 0u);
}

TEST_F(ItemsTest, ComputerSoldiersNeverRunDryExceptWithAntiTankWeapons) {
    CHLOGrunt* guard = Soldier(1);
    CHLOWeapon* rifle = Make<CHLOWeapon>(Weapon(WEAPON_ASSAULT_RIFLE, 2));
    CHLOWeapon* launcher = Make<CHLOWeapon>(Weapon(WEAPON_ANTI_TANK, 1));
    // Five shots from a magazine of two would empty it if they were counted as the player's are.
    // The anti-tank weapon is the exception: its single round is spent and not replaced.
    for (int shot = 0; shot < 5; ++shot) {
        Pass(200);
        CHLOWeapon::Fire(guard, rifle, nullptr, 0, nullptr);
    }
    EXPECT_GT(rifle->quantity, 0u);
    CHLOWeapon::Fire(guard, launcher, nullptr, 0, nullptr);
    EXPECT_EQ(launcher->quantity, 0u);
    EXPECT_EQ(CHLOWeapon::Fire(nullptr, rifle, nullptr, 0, nullptr), 0) << "no holder, no shot";
}

TEST_F(ItemsTest, TheLaunchFlagsAndSpeedFactorsByClass) {
    struct Case {
        int32_t weaponClass;
        int32_t damage;
        bool zoomed;
        uint32_t flags;
        float factor;
        bool explosive;
    };
    // The rows fix the flag bits that other tests use: 0x800 lets a bullet go through surfaces,
    // and the sniper rifle's extra 0x8000 lets it go on through a soldier. Zooming takes 0x20 off
    // an anti-tank shot. A thrown projectile has 0x4 only when its damage is 0.
    const Case cases[] = {
        {WEAPON_ASSAULT_RIFLE, 20, false, 0x900, 3.0f, false}, {WEAPON_SUB_MACHINE_GUN, 20, false, 0x900, 3.0f, false},
        {WEAPON_PISTOL, 20, false, 0x900, 3.0f, false},        {WEAPON_MACHINE_GUN, 20, false, 0x900, 3.0f, false},
        {WEAPON_GRENADE_LAUNCH_RIFLE, 20, false, 0x900, 3.0f, false},
        {WEAPON_SNIPER_RIFLE, 20, false, 0x8900, 5.0f, false}, {WEAPON_ANTI_TANK, 20, false, 0x28, 1.0f, true},
        {WEAPON_ANTI_TANK, 20, true, 0x8, 1.0f, true},         {WEAPON_GRENADE, 20, false, 0x4, 1.0f, true},
        {WEAPON_SMOKE_GRENADE, 0, false, 0x8, 1.0f, false},    {WEAPON_THROWN_PROJECTILE, 0, false, 0x4, 1.0f, true},
        {WEAPON_THROWN_PROJECTILE, 5, false, 0x0, 1.0f, true}, {WEAPON_GRENADE_LAUNCHER, 20, false, 0x0, 1.0f, true},
        {WEAPON_COMBAT_KNIFE, 20, false, 0x0, 1.0f, false},
    };
    for (const Case& c : cases) {
        const ShotLaunch launch = ShotLaunchForClass(c.weaponClass, c.damage, c.zoomed);
        EXPECT_EQ(launch.flags, c.flags) << c.weaponClass;
        EXPECT_EQ(launch.scopedFactor, c.factor) << c.weaponClass;
        EXPECT_EQ(launch.explosive, c.explosive) << c.weaponClass;
    }
    const std::pair<int32_t, float> pushes[] = {{WEAPON_ASSAULT_RIFLE, 800.0f}, {WEAPON_PISTOL, 600.0f},
                                                {WEAPON_ANTI_TANK, 1200.0f},    {WEAPON_FIST, 120.0f}};
    for (const auto& [weaponClass, push] : pushes) EXPECT_EQ(ShotPushForClass(weaponClass), push) << weaponClass;
}

TEST_F(ItemsTest, SlotsMergeAmmunitionDuplicatesAndKitsAndRefuseATwentySixthItem) {
    CHLOGrunt* soldier = Soldier(0);
    WeaponStat* rifleStat = Weapon(WEAPON_ASSAULT_RIFLE, 30);
    ItemStat* pack = Item(STAT_AMMO, 3, rifleStat);
    // Two packs of 90 carried before the rifle: the first adds 30, the second nothing; both go.
    CHLOInventory* packA = Make<CHLOInventory>(pack);
    CHLOInventory* packB = Make<CHLOInventory>(pack);
    ASSERT_EQ(soldier->AddItem(packA, soldier, 1), packA);
    ASSERT_EQ(soldier->AddItem(packB, soldier, 1), packB);
    CHLOWeapon* rifle = Make<CHLOWeapon>(rifleStat);
    // Only whole magazines go in below the cap of 254: 200 + 30 = 230 fits, but 230 + 30 = 260
    // does not, so the second pack adds nothing. The packs leave the slots all the same.
    rifle->quantity = 200;
    ASSERT_EQ(soldier->AddItem(rifle, soldier, 1), rifle);
    EXPECT_EQ(rifle->quantity, 230u);
    EXPECT_EQ(soldier->SlotOf(packA), -1);
    EXPECT_EQ(soldier->SlotOf(packB), -1);

    // A second rifle hands over its rounds and stays out of the slots with none.
    CHLOWeapon* duplicate = Make<CHLOWeapon>(rifleStat);
    // AddItem returns the item that ended up holding the goods, here the first rifle, and not the
    // one passed in. The 30 rounds of the duplicate are added one by one up to the cap, so 230 +
    // 30 stops at 254 and the rest is lost.
    EXPECT_EQ(soldier->AddItem(duplicate, soldier, 1), rifle);
    EXPECT_EQ(rifle->quantity, 254u);
    EXPECT_EQ(duplicate->quantity, 0u);
    EXPECT_EQ(soldier->SlotOf(duplicate), -1);
    EXPECT_EQ(soldier->AddItem(duplicate, soldier, 1), nullptr) << "an empty duplicate adds nothing";

    // A second charge hands over its count and is kept as well.
    WeaponStat* c4 = Weapon(WEAPON_C4_CHARGE, 1);
    CHLOWeapon* chargeA = Make<CHLOWeapon>(c4);
    CHLOWeapon* chargeB = Make<CHLOWeapon>(c4);
    soldier->AddItem(chargeA, soldier, 1);
    soldier->AddItem(chargeB, soldier, 1);
    EXPECT_GE(soldier->SlotOf(chargeB), 0);
    // Charges differ from rifles: the first one counts both, 1 + 1 = 2, yet the second also takes
    // a slot. That is why two charges are subtracted from the free slots below.
    EXPECT_EQ(chargeA->quantity, 2u);

    // Medi kits of one kind merge.
    ItemStat* kitStat = Item(STAT_MEDI_KIT, 2);
    CHLOInventory* kitA = Make<CHLOInventory>(kitStat);
    CHLOInventory* kitB = Make<CHLOInventory>(kitStat);
    soldier->AddItem(kitA, soldier, 1);
    EXPECT_EQ(soldier->AddItem(kitB, soldier, 1), kitA);
    EXPECT_EQ(kitA->quantity, 4u);

    // Fill the slots: the twenty-sixth item is refused.
    ItemStat* keyStat = Item(STAT_KEY, 0);
    int stored = 0;
    // Keys of one kind do not merge, so each takes a slot until none is free and AddItem returns
    // null. Thirty are offered, more than there are slots, so the loop is certain to run into the
    // limit. Refused keys remain owned by objects_.
    for (int i = 0; i < 30; ++i) stored += soldier->AddItem(Make<CHLOInventory>(keyStat), soldier, 1) != nullptr ? 1 : 0;
    EXPECT_EQ(stored, kGruntItemSlots - 4) << "rifle, two charges and a kit were there";
    EXPECT_EQ(soldier->HasGivableItem(), 1);
    EXPECT_EQ(soldier->UniformClass(), 1) << "no uniform worn";
}

TEST_F(ItemsTest, DropsTheFistNeverAndAskTheLevelFirst) {
    CHLOGrunt* soldier = Soldier(0);
    CHLOWeapon* fist = Make<CHLOWeapon>(Weapon(WEAPON_FIST, 0));
    CHLOWeapon* pistol = Make<CHLOWeapon>(Weapon(WEAPON_PISTOL, 8));
    soldier->AddItem(fist, soldier, 1);
    soldier->AddItem(pistol, soldier, 1);
    EXPECT_EQ(soldier->DropItem(nullptr, soldier, 0), 0);
    // The level's answer is yes here, so the refusal can only come from the item being the fist.
    // For the pistol the answer is 0 and the level's word alone keeps it.
    g_answer44 = 1;
    EXPECT_EQ(soldier->DropItem(fist, soldier, 0), 0) << "the fist stays";
    g_answer44 = 0;
    EXPECT_EQ(soldier->DropItem(pistol, soldier, 0), 0) << "the level left the answer 0";
    EXPECT_GE(soldier->SlotOf(pistol), 0);
    // Two questions for three calls: dropping null returns before the level is asked, while the
    // fist is asked about although it cannot be dropped.
    EXPECT_EQ(EventCount(44), 2);
    // Selecting nothing takes the fist in hand.
    soldier->SelectItem(pistol, 0);
    EXPECT_EQ(soldier->CurrentItem, pistol);
    EXPECT_EQ(soldier->HasWeapon(), 1);
    // Selecting null falls back to the fist in the slots, so it depends on the AddItem at the
    // start of the test. The fist does not count as a weapon for HasWeapon.
    soldier->SelectItem(nullptr, 0);
    EXPECT_EQ(soldier->CurrentItem, fist);
    EXPECT_EQ(soldier->HasWeapon(), 0);
}

TEST_F(ItemsTest, ItemAndWeaponSectionsSaveTheirWordsAndRestoreHostileOnesSafely) {
    const HLOKindEntry item = CHLOInventory::KindEntry();
    const HLOKindEntry weapon = CHLOWeapon::KindEntry();
    // Each saved field takes one word of four bytes, so the field count and the section size must
    // change together. A mismatch here means the writer and the size constant disagree.
    EXPECT_EQ(item.saveFieldCount * 4, kItemSaveSize);
    EXPECT_EQ(weapon.saveFieldCount * 4, kWeaponSaveSize);
    CHLOWeapon* rifle = Make<CHLOWeapon>(Weapon(WEAPON_ASSAULT_RIFLE, 30, FIRE_BURST));
    rifle->quantity = 77;
    rifle->shotsFired = 4;
    rifle->looseRounds = 9;
    rifle->shotCounter = 12;
    rifle->usedFlag = 1;
    ByteWriter out;
    ASSERT_TRUE(weapon.save(rifle, out));
    ASSERT_EQ(out.Buffer().size(), static_cast<size_t>(kWeaponSaveSize));
    // The copy is made from the same stat record, so its limits, such as the magazine of 30, match
    // the rifle's. Its own starting values differ from those saved, so equal values afterwards
    // must come from the section.
    CHLOWeapon* copy = Make<CHLOWeapon>(rifle->Stat);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    weapon.restore(copy, in);
    EXPECT_EQ(copy->quantity, 77u);
    EXPECT_EQ(copy->fireMode, FIRE_BURST);
    EXPECT_EQ(copy->shotsFired, 4u);
    EXPECT_EQ(copy->looseRounds, 9u);
    EXPECT_EQ(copy->shotCounter, 12u);
    ByteWriter again;
    weapon.save(copy, again);
    // Comparing the bytes also covers words that are not checked one by one above, such as the
    // used flag. A field that is written but not restored would show up as a difference.
    EXPECT_EQ(again.Buffer(), out.Buffer()) << "saved again to the same bytes";

    // Words beyond what the game makes are held at its limits; a short section reads zeros.
    std::vector<uint8_t> hostile(kWeaponSaveSize, 0xFF);
    ByteReader bad(hostile.data(), hostile.size());
    weapon.restore(copy, bad);
    EXPECT_EQ(copy->quantity, 254u);
    EXPECT_LE(copy->shotsFired, 30u);
    EXPECT_LE(copy->looseRounds, 254u);
    // Three bytes do not make even one word. The second restore takes over the reader where the
    // first left it; the two calls check only that restoring from too few bytes returns.
    ByteReader shortOne(hostile.data(), 3);
    weapon.restore(copy, shortOne);
    item.restore(copy, shortOne);
}

TEST_F(ItemsTest, AHeavyHitPushesTheBodyAndTheLevelHearsTheDeath) {
    CHLOGrunt* guard = Soldier(1, 50.0f);
    const FVEC3 way{1.0f, 0.0f, 0.0f};
    guard->Hit(&way, 2000.0f, nullptr);
    EXPECT_EQ(guard->Life, 0.0f);
    // The hit of 2000 along x gives a push of 1200 along x, with 800 upwards in y. Life stops at 0
    // and does not go below, although the damage is forty times what the soldier had.
    EXPECT_FLOAT_EQ(g_damageLog.lastPush.x, 1200.0f) << "the push is capped";
    EXPECT_FLOAT_EQ(g_damageLog.lastPush.y, 800.0f);
    EXPECT_EQ(EventCount(85), 1);
    EXPECT_EQ(EventCount(1), 1);
    guard->Hit(&way, 2000.0f, nullptr);
    EXPECT_EQ(EventCount(85), 1) << "a dead soldier is not killed twice";
    EXPECT_EQ(g_damageLog.deaths, 1);

    // The player's soldier flashes by the share of its life taken; the damage rumble is refused.
    CHLOGrunt* player = Soldier(0, 100.0f);
    // Lets damage count on the player's side. The test may leave it set, since SetUp has saved the
    // old value and TearDown restores it.
    g_playerSideVulnerable = 1;
    g_localPlayers[0].controlledUnit = player;
    player->TakeDamage(25.0f, nullptr, 0);
    // 25 of 100 points is a share of 0.25, so the flash is 250 - 125 = 125: the larger the share
    // taken, the smaller the number.
    EXPECT_FLOAT_EQ(g_damageLog.lastFlash, 250.0f - 500.0f * 0.25f);
    EXPECT_EQ(g_damageLog.lastRumbleAccepted, 0);
}

TEST_F(ItemsTest, TheStrangleHoldSqueezesByDifficultyAndReleasesByTheVictimsLife) {
    CHLOGrunt* strangler = Soldier(0);
    CHLOGrunt* victim = Soldier(1, 100.0f);
    // The hold is kept from both ends, the strangler pointing at the victim and the victim at the
    // strangler, so a test has to set both pointers.
    strangler->StrangleVictim = victim;
    victim->Strangler = strangler;
    victim->StrangleCap = 100.0f;
    // Released at a life fraction of 0.03: let go lifeless even above a quarter of the cap.
    victim->Life = 3.0f;
    // A quarter of the cap of 10 is 2.5, and a life of 3 lies above it. The release still takes
    // rule 130, so it is the low share of the maximum life, 3 of 100, that decides.
    victim->StrangleCap = 10.0f;
    strangler->ReleaseStrangleHold(victim, 1);
    EXPECT_EQ(g_damageLog.lastReleaseRule, 130);
    // At half the cap and a healthy share of life it breaks away.
    victim->Life = 60.0f;
    // Life 60 is above half of the cap, 50, and is also a healthy share of 100, so rule 131
    // applies this time.
    victim->StrangleCap = 100.0f;
    strangler->ReleaseStrangleHold(victim, 1);
    EXPECT_EQ(g_damageLog.lastReleaseRule, 131);
}

// A penetrating bullet goes on through a surface when its power, damage / 255 times its speed over
// the weapon's own, is at least the surface's hardness; without a weapon record the power is 0.5.
TEST_F(ItemsTest, APenetratingBulletGoesThroughASurfaceOnlyWhenItsPowerReachesTheHardness) {
    CSurfaceManager* saved = GetSurfaceManager();
    auto surfaces = std::make_unique<CSurfaceManager>();
    // The hardnesses are added in this order so that a case can name its surface by index 0 to 3.
    // The loop below finds them as the last four of the manager.
    for (const float hardness : {0.0f, 0.2f, 0.5f, 0.9f}) {
        _SURFACEPROP surface;
        surface.floatValue = hardness;
        surfaces->Add(surface);
    }
    SetSurfaceManager(surfaces.get());
    g_pGameClock->SetAccumulatedTicks(8);  // an even tick: no ricochet
    struct Case {
        int damage;        // -1: no weapon record
        float speedShare;  // of the weapon's projectile speed
        int surface;       // -1: no surface record
        int through;
        const char* what;
    };
    // Damage 51 gives 51 / 255 = 0.2 and meets hardness 0.2 exactly, so equality passes. The
    // slowed shots show that speed counts too: 255 at 0.4 of the speed gives 0.4 and is held by
    // 0.5, while 0.5 of the speed goes through.
    for (const Case& c : {Case{255, 1.0f, 3, 1, "power 1 through hardness 0.9"},
                          Case{51, 1.0f, 1, 1, "power 0.2 through hardness 0.2 (equal)"},
                          Case{51, 1.0f, 2, 0, "power 0.2 held by hardness 0.5"},
                          Case{255, 0.4f, 2, 0, "slowed to power 0.4, held by 0.5"},
                          Case{255, 0.5f, 2, 1, "slowed to power 0.5, through 0.5"},
                          Case{-1, 1.0f, 2, 1, "no weapon: power 0.5 through 0.5"},
                          Case{-1, 1.0f, 3, 0, "no weapon: power 0.5 held by 0.9"},
                          Case{255, 1.0f, -1, 0, "no surface record holds it"}}) {
        CHLOWeapon* rifle = nullptr;
        if (c.damage >= 0) {
            WeaponStat* stat = Weapon(WEAPON_ASSAULT_RIFLE, 30);
            stat->damage = c.damage;
            stat->projectileSpeed = 3000.0f;
            rifle = Make<CHLOWeapon>(stat);
        }
        // A polygon record: its vertex count, then its surface id.
        uint8_t polygon[FBSPPolygon::kHeaderBytes + 3 * FBSPPolygon::kVertexBytes] = {3, 0};
        // The table's surfaces follow the manager's own first ("none") surface.
        polygon[2] = static_cast<uint8_t>(c.surface >= 0 ? surfaces->Count() - 4 + c.surface : 200);
        // The projectile carries its weapon as userObject; null there gives the case without a
        // record. The weapon's own speed is 3000, so speedShare is the factor in the power. Flag
        // 0x800 is what lets it try to go through at all.
        CProjectile p;
        p.userObject = rifle;
        p.flags = 0x800;
        p.speed = 3000.0f * c.speedShare;
        p.heading = 30.0f;
        p.elevation = -5.0f;
        p.previousPosition = FVEC3{0.0f, 100.0f, -50.0f};
        p.position = FVEC3{0.0f, 100.0f, 0.0f};
        _HITINFO hit;
        hit.flags = HITF_POINT;
        hit.worldPoint = p.position;
        hit.triangle = FBSPPolygon(polygon);
        const ShotLog before = g_shotLog;
        EXPECT_EQ(ImpactEffects(&p, &hit), c.through) << c.what;
        EXPECT_EQ(g_shotLog.penetrations - before.penetrations, c.through) << c.what;
        if (c.through != 0) {
            // Going through costs 40 percent of the speed, so 3000 becomes 1800 and 1500 becomes
            // 900. The way stays the same; the elevation is compared modulo 360, so -5 and 355
            // both pass.
            EXPECT_NEAR(p.speed, 3000.0f * c.speedShare * 0.6f, 0.01f) << c.what;
            EXPECT_EQ(p.heading, 30.0f) << c.what << ": straight on";
            EXPECT_NEAR(std::fmod(p.elevation + 360.0f, 360.0f), 355.0f, 1e-3f) << c.what;
        }
    }
    // The local manager ends with the test, so the saved one has to be put back first. The loop
    // uses EXPECT and no ASSERT for this reason: an ASSERT would return early and skip this line.
    SetSurfaceManager(saved);
}

// The spread a shot is launched with, relative to a computer soldier's plain shot: doubled at a
// unit no local player controls, ten times for the player's sniper rifle unless scoped, and the
// computer soldier's own 1.25 left out for the player.
TEST_F(ItemsTest, TheSpreadGrowsAtAUnitTargetForTheUnscopedSniperAndForComputerSoldiers) {
    WeaponStat* stat = Weapon(WEAPON_SNIPER_RIFLE, 5);
    stat->spread = 2.0f;
    auto* rifle = Make<CHLOWeapon>(stat);
    CHLOGrunt* shooter = Soldier(1);
    CHLOGrunt* target = Soldier(2);
    // Fires one shot and gives back the spread it was launched with. The shooter is the same
    // soldier each time; whether he counts as the player depends only on controlledUnit. The view
    // is reset after each shot so that the zoom does not carry over to the next.
    auto spreadOf = [&](bool local, bool scoped, CHLO* aimedAt) {
        g_localPlayers[0].controlledUnit = local ? shooter : nullptr;
        g_weaponPlayerView.zoomState = scoped ? 1 : 0;
        CHLOWeapon::SpawnShot(shooter, rifle, nullptr, 0, aimedAt);
        g_weaponPlayerView = WeaponPlayerView{};
        return g_shotLog.lastSpread;
    };
    const float plain = spreadOf(false, false, nullptr);
    // The plain spread is the divisor of every ratio below, so a zero must end the test here.
    ASSERT_GT(plain, 0.0f);
    EXPECT_NEAR(spreadOf(false, false, target) / plain, 2.0f, 1e-4f) << "at a unit";
    EXPECT_NEAR(spreadOf(true, true, nullptr) / plain, 1.0f / 1.25f, 1e-4f) << "the player, scoped";
    EXPECT_NEAR(spreadOf(true, false, nullptr) / plain, 10.0f / 1.25f, 1e-4f) << "the player's sniper rifle unscoped";
    // The scoped player's ratio is 1 / 1.25 = 0.8 with and without a target. Unscoped it is 10 /
    // 1.25 = 8.
    EXPECT_NEAR(spreadOf(true, true, target) / plain, 1.0f / 1.25f, 1e-4f) << "the player is never doubled";
}

}  // namespace itemstest

namespace itemstest {

TEST_F(ItemsTest, ARunOverKillsOnceAndIsHeldForTheSliceWhileTheSoldierIsStrangled) {
    CHLOGrunt* guard = Soldier(1, 60.0f);
    CHLOGrunt* driver = Soldier(0);
    // The hitter's place lies on the negative x side, so the push points along positive x: (60 +
    // 1) x 8 = 488. The damage is the life plus one, 61, and so is enough to kill at whatever life
    // the soldier has.
    const FVEC3 from{-100.0f, 0.0f, 0.0f};
    guard->RunOver(driver, from);
    EXPECT_EQ(guard->Life, 0.0f);
    EXPECT_FLOAT_EQ(g_damageLog.lastPush.x, (60.0f + 1.0f) * 8.0f) << "pushed away from the hitter by (life + 1) x 8";
    EXPECT_FLOAT_EQ(guard->PendingDamage, 61.0f);
    EXPECT_EQ(guard->PendingDamageSource, driver);
    // The slice's second application finds a dead soldier: no second death.
    guard->TakeDamage(guard->PendingDamage, guard->PendingDamageSource, 1);
    EXPECT_EQ(EventCount(1), 1);
    EXPECT_EQ(g_damageLog.deaths, 1);

    // Held in a strangle hold: nothing now, the amount waits for the slice.
    CHLOGrunt* held = Soldier(1, 60.0f);
    // With a strangler set, RunOver only notes the amount. Life stays at 60 until the pending
    // damage is applied, which the hold puts off.
    held->Strangler = driver;
    held->RunOver(driver, from);
    EXPECT_EQ(held->Life, 60.0f);
    EXPECT_FLOAT_EQ(held->PendingDamage, 61.0f);
}

}  // namespace itemstest

namespace itemstest {

TEST_F(ItemsTest, UniformNamesCutOnlyTheBumpNameAndTheLevelStartPreparesLooseUniformsForThePlayersSide) {
    FaceStat face;
    std::snprintf(face.faceName, sizeof face.faceName, "%s", "AVeryLongFaceNameOfTwentySix");
    std::snprintf(face.bodyName, sizeof face.bodyName, "%s", "Body");
    UniformStat uniform;
    std::snprintf(uniform.UniformTypeName, sizeof uniform.UniformTypeName, "%s", "GUARD");
    std::snprintf(uniform.TextureName, sizeof uniform.TextureName, "%s", "GuardTexture");
    std::snprintf(uniform.MeshName, sizeof uniform.MeshName, "%s", "Guard");
    EXPECT_EQ(UniformTextureName(face, uniform), "AVeryLongFaceNameOfTwentySix_GuardTexture.bmp") << "whole";
    // The face name has 28 characters, so with the underscore and the first five letters of the
    // texture name the cut falls at 34. The ending of 8 characters is added after the cut, which
    // gives 42; the texture name above keeps its full length.
    EXPECT_EQ(UniformBumpName(face, uniform), "AVeryLongFaceNameOfTwentySix_Guard" + std::string("BUMP.tga"))
        << "the first 34 characters";
    EXPECT_EQ(UniformBumpName(face, uniform).size(), 34u + 8u);
    EXPECT_EQ(UniformMeshName(face, uniform), "Body_Guard");

    // Two player-side soldiers, three loose uniforms and one carried: six preparations.
    FaceStat faces[1] = {face};
    // The face table is pointed at a local array for this test only. It is not among the globals
    // the fixture saves, so it is restored in the last line, before the array goes.
    const StatTable<FaceStat> savedFaces = g_faceStats;
    g_faceStats.records = faces;
    g_faceStats.count = 1;
    CHLOManager manager(4, 16);
    g_pHLOManager = &manager;
    ItemStat* uniformItem = Item(STAT_UNIFORM, 0);
    std::vector<CHLO*> listed;
    // The list holds two soldiers of player 0 at 0 and 1, one of player 1 at 2, and four uniforms
    // at 3 to 6. Later lines pick objects by these positions, so the order must be kept.
    for (int i = 0; i < 2; ++i) listed.push_back(Soldier(0));
    listed.push_back(Soldier(1));
    for (int i = 0; i < 4; ++i) {
        CHLOInventory* loose = Make<CHLOInventory>(uniformItem);
        loose->uniform = &uniform;
        listed.push_back(loose);
    }
    for (CHLO* hlo : listed) manager.Activate(hlo);
    static_cast<CHLOGrunt*>(listed[0])->AddItem(static_cast<CHLOInventory*>(listed.back()), nullptr, 1);
    // Listed again after being picked up, so that the preparation does meet the carried uniform
    // and has to leave it out because of its carrier. What remains is two soldiers times three
    // loose uniforms, six; the soldier of player 1 adds none.
    manager.Activate(listed.back());
    g_uniformPreparations = 0;
    PrepareLevelUniforms();
    EXPECT_EQ(g_uniformPreparations, 6);
    EXPECT_EQ(FindUniformCarrier(static_cast<CHLOInventory*>(listed.back())), listed[0]);
    // Without the world loaded the mesh and hat getters find nothing and load nothing.
    EXPECT_EQ(GetUniformMesh(static_cast<CHLOGrunt*>(listed[0]), static_cast<CHLOInventory*>(listed[3])), nullptr);
    for (CHLO* hlo : listed) manager.Forget(hlo);
    g_pHLOManager = nullptr;
    g_faceStats = savedFaces;
}

}  // namespace itemstest

namespace itemstest {

TEST_F(ItemsTest, KnockedOutWithoutARagDollTheSoldierTakesRule94AndTheLevelHearsIt) {
    CHLOGrunt* rider = Soldier(1);
    // No dynamics manager here: no rag doll is to be had.
    rider->KnockOut(0);
    // The fallback must leave no half-made rag doll state: nothing held, no rag doll started and
    // no knocked-down flag. The level still gets events 29 and 80, once each.
    EXPECT_EQ(rider->HeldProp, nullptr);
    EXPECT_EQ(g_damageLog.ragDollsStarted, 0);
    EXPECT_EQ(rider->GruntFlags & GRUNTF_KNOCKEDDOWN, 0u);
    EXPECT_EQ(EventCount(29), 1);
    EXPECT_EQ(EventCount(80), 1);
    EXPECT_EQ(rider->Vehicle, nullptr);
}

}  // namespace itemstest

namespace itemstest {

TEST_F(ItemsTest, APullTooSoonAfterAShotWaitsForTheIntervalInsteadOfClicking) {
    CHLOGrunt* player = Soldier(0);
    g_localPlayers[0].controlledUnit = player;
    WeaponStat* stat = Weapon(WEAPON_PISTOL, 8);
    stat->fireInterval = 1000.0f;
    CHLOWeapon* pistol = Make<CHLOWeapon>(stat);
    // More than the interval of 1000 ms passes first, so that the first pull fires at once and
    // marks the start of the wait under test.
    Pass(1100);
    pistol->PullTrigger();
    CHLOWeapon::TriggerUpdate(1, pistol, player, nullptr);
    EXPECT_EQ(g_itemEffects.shotsFired, 1);
    pistol->triggerPressed = 0;
    pistol->usedFlag = 0;
    Pass(200);
    // Pulled again 200 ms later and held: the loaded pistol fires once its second has passed.
    pistol->PullTrigger();
    // Each frame updates before time passes, so the tries come 200, 300 and so on up to 1300 ms
    // after the first shot. The early ones must neither click nor use up the pull; one past 1000
    // ms fires, and the single mode keeps the remaining frames quiet.
    for (int frame = 0; frame < 12; ++frame) {
        CHLOWeapon::TriggerUpdate(1, pistol, player, nullptr);
        Pass(100);
    }
    EXPECT_EQ(g_itemEffects.shotsFired, 2);
    EXPECT_EQ(g_itemEffects.emptyClicks, 0) << "a loaded weapon never clicks";
}

}  // namespace itemstest

namespace itemstest {

// A bullet that glances off on odd ticks only, goes on through a soldier only when it may, and
// makes the unit's impact sound on a soldier.
TEST_F(ItemsTest, ABulletGlancesOffOnOddTicksAndGoesOnThroughASoldierOnlyWhenItMay) {
    WeaponStat* stat = Weapon(WEAPON_ASSAULT_RIFLE, 30);
    stat->projectileSpeed = 3000.0f;
    auto* rifle = Make<CHLOWeapon>(stat);
    CHLOGrunt* victim = Soldier(1);
    struct Case {
        uint32_t flags;
        float speed;
        int64_t tick;
        bool soldier;
        int ricochet;
        int penetration;
        const char* what;
    };
    // Each row changes one thing from a bullet that glances off: the tick, the speed or what is
    // hit. The last two rows differ only in 0x8000, which decides whether the soldier stops the
    // bullet.
    for (const Case& c : {Case{CProjectile::FLAG_MAY_BOUNCE, 2000.0f, 7, false, 1, 0, "fast, odd tick: glances off"},
                          Case{CProjectile::FLAG_MAY_BOUNCE, 2000.0f, 8, false, 0, 0, "even tick: stops"},
                          Case{CProjectile::FLAG_MAY_BOUNCE, 1400.0f, 7, false, 0, 0, "too slow to glance"},
                          Case{CProjectile::FLAG_MAY_BOUNCE, 2000.0f, 7, true, 0, 0, "a soldier is no ricochet"},
                          Case{0x800u | 0x8000u, 3000.0f, 7, true, 0, 1, "through a soldier it may pass"},
                          Case{0x800u, 3000.0f, 7, true, 0, 0, "a soldier without the flag holds it"}}) {
        g_pGameClock->SetAccumulatedTicks(c.tick);
        CProjectile p;
        p.userObject = rifle;
        p.flags = c.flags;
        p.speed = c.speed;
        p.heading = 30.0f;
        p.previousPosition = FVEC3{0.0f, 100.0f, -50.0f};
        p.position = FVEC3{0.0f, 100.0f, 0.0f};
        _HITINFO hit;
        hit.flags = HITF_POINT;
        hit.worldPoint = FVEC3{0.0f, 100.0f, 0.0f};
        hit.owner = c.soldier ? victim : nullptr;
        const ShotLog before = g_shotLog;
        const int sentOn = ImpactEffects(&p, &hit);
        EXPECT_EQ(g_shotLog.ricochets - before.ricochets, c.ricochet) << c.what;
        EXPECT_EQ(g_shotLog.penetrations - before.penetrations, c.penetration) << c.what;
        // ImpactEffects returns 1 when the bullet flies on, by either route, and 0 when it stops.
        // The two routes exclude each other here, so their sum is the expected result.
        EXPECT_EQ(sentOn, c.ricochet + c.penetration) << c.what;
        if (c.ricochet + c.penetration != 0) {
            // Both routes leave 0.6 of the speed: 2000 becomes 1200 after glancing, 3000 becomes
            // 1800 behind the soldier. The heading is checked only for going through, as a
            // glancing bullet turns.
            EXPECT_NEAR(p.speed, c.speed * 0.6f, 0.01f) << c.what;
        }
        if (c.penetration != 0) {
            EXPECT_EQ(p.heading, 30.0f) << "through keeps its way";
        }
        EXPECT_EQ(g_shotLog.impactSounds - before.impactSounds, c.soldier ? 1 : 0) << c.what;
    }
}

}  // namespace itemstest

namespace itemstest {

// A building as a shot's target: only its kind and position matter to the launch.
struct TestBuilding : CHLO {
    // The tests keep a building on the stack, so it is not in objects_ and takes its id from
    // nextId_ by hand.
    TestBuilding(int32_t id, const FVEC3& at) : CHLO(HLOT_BUILDING, 0, id) { LastPosition = at; }
};

// The way a shot flies, first match: an instant hit goes at its point at once (and is nothing
// without one); a homing weapon flies at a building's place, homes on any other target, flies at
// a point or straight on without either; an anti-tank round flies straight; every other shot is
// ballistic, and a bullet that is no explosive launch also asks the query bit.
TEST_F(ItemsTest, AShotsMotionModeByInstantHitHomingAntiTankAndTheRest) {
    TestProjectilePool pool(clock_.get());
    CHLOGrunt* shooter = Soldier(1);
    CHLOGrunt* target = Soldier(0);
    target->LastPosition = FVEC3{50.0f, 0.0f, 900.0f};
    TestBuilding building(nextId_++, FVEC3{-300.0f, 0.0f, 1200.0f});
    const FVEC3 point{10.0f, 20.0f, 700.0f};
    // The first, second and fourth ways all use the assault rifle class. The instant hit differs
    // only by the fourth argument of SpawnShot, and the homing one by movementModel 2, so the
    // class alone does not settle the motion.
    enum Way { kInstant, kHoming, kAntiTank, kRifle, kLauncher, kSmoke };
    struct Case {
        Way way;
        CHLO* target;
        const FVEC3* position;
        int launched;
        int32_t kind;
        bool homes;
        const FVEC3* goal;  // the description's target point, when it has one
        const char* what;
    };
    const FVEC3 unitAt = target->LastPosition;
    const FVEC3 buildingAt = building.LastPosition;
    const Case cases[] = {
        {kInstant, nullptr, &point, 1, CProjectile::KIND_BALLISTIC_TO_TARGET, false, &point, "instant hit at its point"},
        {kInstant, target, nullptr, 0, 0, false, nullptr, "instant hit without a point launches nothing"},
        {kHoming, &building, nullptr, 1, CProjectile::KIND_DIRECT, false, &buildingAt, "homing at a building"},
        {kHoming, target, nullptr, 1, CProjectile::KIND_DIRECT, true, &unitAt, "homing at a soldier"},
        {kHoming, nullptr, &point, 1, CProjectile::KIND_DIRECT, false, &point, "homing at a point"},
        {kHoming, nullptr, nullptr, 1, CProjectile::KIND_STRAIGHT, false, nullptr, "homing at nothing"},
        {kAntiTank, target, nullptr, 1, CProjectile::KIND_STRAIGHT, false, nullptr, "anti-tank"},
        {kRifle, target, nullptr, 1, CProjectile::KIND_BALLISTIC, false, nullptr, "rifle"},
        {kLauncher, nullptr, nullptr, 1, CProjectile::KIND_BALLISTIC, false, nullptr, "grenade launcher"},
        {kSmoke, nullptr, nullptr, 1, CProjectile::KIND_BALLISTIC, false, nullptr, "smoke grenade"},
    };
    for (const Case& c : cases) {
        WeaponStat* stat = Weapon(c.way == kAntiTank   ? WEAPON_ANTI_TANK
                                  : c.way == kLauncher ? WEAPON_GRENADE_LAUNCHER
                                  : c.way == kSmoke    ? WEAPON_SMOKE_GRENADE
                                                       : WEAPON_ASSAULT_RIFLE,
                                  30);
        stat->projectileSpeed = 2000.0f;
        if (c.way == kHoming) stat->movementModel = 2;
        auto* weapon = Make<CHLOWeapon>(stat);
        // Emptying the pool puts the next shot in place 0, where the checks look for it. Without
        // this they would read the shot of an earlier case.
        pool->Reset();
        EXPECT_EQ(CHLOWeapon::SpawnShot(shooter, weapon, c.position, c.way == kInstant ? 1 : 0, c.target), c.launched)
            << c.what;
        if (c.launched == 0) continue;
        const CProjectile* p = pool.At(0);
        ASSERT_TRUE(p->IsActive()) << c.what;
        EXPECT_EQ(p->kind, c.kind) << c.what;
        EXPECT_EQ((p->flags & CProjectile::FLAG_FOLLOWS_TARGET) != 0, c.homes) << c.what;
        EXPECT_EQ(p->targetObject, c.homes ? static_cast<CHLO*>(target) : nullptr) << c.what;
        if (c.goal != nullptr) {
            // Only x and z are compared, so the height of the target point is left open. For a
            // homing shot at a building the point is set but no target object, since there is
            // nothing to follow.
            EXPECT_FLOAT_EQ(p->target.x, c.goal->x) << c.what;
            EXPECT_FLOAT_EQ(p->target.z, c.goal->z) << c.what;
        }
        if (c.way == kInstant) {
            EXPECT_EQ(p->speed, 10000000.0f) << c.what;
        }
        // The query bit of a ballistic launch that is no explosive (a rifle's class flags hold it
        // anyway).
        if (c.way == kLauncher || c.way == kSmoke) {
            // The launcher's round is explosive and goes without the bit; the smoke grenade is not
            // and has it.
            EXPECT_EQ((p->flags & CProjectile::FLAG_QUERY_BIT1) != 0, c.way == kSmoke) << c.what;
        }
    }
}

// A soldier aims at the target's joint only when it lies within the narrow cone (cosine above
// 0.98) ahead of the way he faces and he has not moved; the player does so only unscoped and with
// no mouse aim offset. Without a joint (a soldier without a model) the target's position stands in.
TEST_F(ItemsTest, ASoldierAimsAtHisTargetOnlyWithinTheNarrowConeAhead) {
    TestProjectilePool pool(clock_.get());
    WeaponStat* stat = Weapon(WEAPON_ASSAULT_RIFLE, 30);
    stat->projectileSpeed = 2000.0f;  // no spread: the launch's heading is the aim
    auto* rifle = Make<CHLOWeapon>(stat);
    CHLOGrunt* shooter = Soldier(1);
    CHLOGrunt* target = Soldier(0);
    // The shot leaves 100 up and 25 ahead of the shooter, who faces +z.
    const FVEC3 start{0.0f, 100.0f, 25.0f};
    struct Case {
        float side;  // the target's offset across the line of fire, 1000 ahead
        bool moved;
        bool player;
        bool scoped;
        float mouseOffset;
        bool aims;
        const char* what;
    };
    const Case cases[] = {
        {100.0f, false, false, false, 0.0f, true, "5.7 degrees off: cosine 0.995"},
        {-190.0f, false, false, false, 0.0f, true, "10.8 degrees off: cosine 0.982"},
        {210.0f, false, false, false, 0.0f, false, "11.9 degrees off: cosine 0.979"},
        {100.0f, true, false, false, 0.0f, false, "the shooter has moved"},
        {100.0f, false, true, false, 0.0f, true, "the player unscoped"},
        {100.0f, false, true, true, 0.0f, false, "the player scoped"},
        {100.0f, false, true, false, 2.0f, false, "the player with a mouse aim offset"},
    };
    for (const Case& c : cases) {
        // The target is placed relative to the point the shot leaves from, not to the shooter, so
        // the angle is exactly that of side over 1000. The limit, cosine 0.98, is about 11.5
        // degrees: an offset of 190 falls inside it and 210 outside.
        target->LastPosition = FVEC3{c.side, start.y, start.z + 1000.0f};
        // One shooter serves all cases, so the flag has to be cleared as well as set; otherwise
        // the case with movement would spoil those after it.
        shooter->Flags = c.moved ? (shooter->Flags | HLOF_MOVED) : (shooter->Flags & ~HLOF_MOVED);
        g_localPlayers[0].controlledUnit = c.player ? shooter : nullptr;
        g_weaponPlayerView.zoomState = c.scoped ? 1 : 0;
        g_weaponPlayerView.mouseAimOffset = c.mouseOffset;
        pool->Reset();
        ASSERT_EQ(CHLOWeapon::SpawnShot(shooter, rifle, nullptr, 0, target), 1) << c.what;
        g_weaponPlayerView = WeaponPlayerView{};
        // Without aim the shot goes the way the shooter faces, heading 0. With aim it is the angle
        // to the target turned into degrees. Headings run up to 360, so those above 180 are
        // brought to negative values first: 349.2 becomes -10.8.
        const float wanted = c.aims ? std::atan2(c.side, 1000.0f) * 57.29578f : 0.0f;
        float heading = pool.At(0)->heading;
        if (heading > 180.0f) heading -= 360.0f;
        EXPECT_NEAR(heading, wanted, 0.01f) << c.what;
    }
}

// Every bullet of a shot of several is launched with a spread of its own around the shot's way.
TEST_F(ItemsTest, EveryBulletOfAShotOfSeveralHasItsOwnSpread) {
    // A fixed seed makes the spreads the same on each run, so the check that no two bullets share
    // a way cannot fail by chance.
    SeedRandomTables(7);
    TestProjectilePool pool(clock_.get());
    WeaponStat* stat = Weapon(WEAPON_MACHINE_GUN, 30);
    stat->projectileSpeed = 2000.0f;
    stat->spread = 4.0f;
    stat->numBullets = 5;
    auto* gun = Make<CHLOWeapon>(stat);
    CHLOGrunt* shooter = Soldier(1);
    ASSERT_EQ(CHLOWeapon::SpawnShot(shooter, gun, nullptr, 0, nullptr), 5);
    const float spread = g_shotLog.lastSpread;
    ASSERT_GT(spread, 0.0f);
    std::vector<std::pair<float, float>> ways;
    for (uint32_t i = 0; i < pool->GetCapacity(); ++i) {
        const CProjectile* p = pool.At(i);
        if (!p->IsActive()) continue;
        float heading = p->heading > 180.0f ? p->heading - 360.0f : p->heading;
        // The spread limits heading and elevation separately, each to the logged value either way,
        // so a bullet may lie in a corner of the square. The small allowance covers rounding.
        EXPECT_LE(std::fabs(heading), spread + 1e-4f);
        EXPECT_LE(std::fabs(p->elevation), spread + 1e-4f);
        // Compared exactly on purpose: two bullets given one common draw would match to the last
        // bit, while separate draws differ in at least one angle.
        for (const auto& [h, e] : ways) EXPECT_FALSE(h == heading && e == p->elevation) << "two bullets the same way";
        ways.emplace_back(heading, p->elevation);
    }
    EXPECT_EQ(ways.size(), 5u);
    // A weapon of no bullets fires one.
    stat->numBullets = 0;
    pool->Reset();
    EXPECT_EQ(CHLOWeapon::SpawnShot(shooter, gun, nullptr, 0, nullptr), 1);
}

}  // namespace itemstest
