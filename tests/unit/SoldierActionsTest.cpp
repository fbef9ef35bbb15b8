// A soldier's small actions and aiming without a world: the head-view test, the spread factor by
// stance, loaded weapons, planting a charge, the reload test, the aim's drop and settling
// inaccuracy, and the close-contact record keeping the nearer contact.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "Core/Clock.h"
#include "Core/TimeSource.h"
#include "FileTestSupport.h"
#include "ai/DetectionMonitor.h"
#include "media/anim/RuleSet.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"

namespace soldieractionstest {

struct Event {
    int code;
    std::vector<int32_t> words;
};
// The level table takes a plain function, which cannot reach the fixture, so the events are
// gathered in a global that SetUp empties before each test.
std::vector<Event> g_events;
int Record(int code, int* block)
{
    // The words are copied because only the block's address is handed over. The event's own table
    // entry tells how many words it has, so a code with a wrong count there would be read wrongly
    // here.
    g_events.push_back(Event{code, std::vector<int32_t>(block, block + GetLevelEventInfo(code).wordCount)});
    return 0;
}

class SoldierActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        // Time is moved off zero before the soldier is made, so no test starts at game time 0.
        clock_->AdvanceMs(20);
        table_ = LevelFuncs{};
        table_.LevelOnEvent = &Record;
        g_pLevelTable = &table_;
        g_events.clear();
        soldier_.reset(CHLOGrunt::MakeBare(1, 60, 100.0f));
    }
    void TearDown() override
    {
        // Each weapon is taken out of the soldier's slots before it is deleted, and the soldier
        // goes after that, so he is never destroyed with a pointer to a dead weapon. The clock and
        // the level table are still installed while this happens.
        for (CHLOWeapon* w : weapons_) {
            for (int32_t i = 0; i < kGruntItemSlots; ++i)
                if (soldier_->Items[i] == w) soldier_->Items[i] = nullptr;
            delete w;
        }
        soldier_->CurrentItem = nullptr;
        soldier_.reset();
        // The local players are global, and tests leave sticks, idle states and unit pointers in
        // them. Resetting them keeps one test from reaching into the next.
        for (CLocalPlayer& p : g_localPlayers) p = CLocalPlayer{};
        g_pLevelTable = nullptr;
        g_pGameClock = savedClock_;
    }
    // A weapon of the class in slot 0 (or the given slot), held.
    CHLOWeapon* Give(int32_t weaponClass, int32_t slot = 0)
    {
        // The fixture keeps the stat, as the weapon goes on using it after this call. The magazine
        // always holds 10 rounds, and the IDs count up from 100 in the order of giving. A weapon
        // pushed out of its slot by a later one is still deleted in TearDown.
        auto stat = std::make_unique<WeaponStat>();
        stat->type = STAT_WEAPON;
        stat->weaponClass = weaponClass;
        stat->roundsPerMagazine = 10;
        CHLOWeapon* w = CHLOWeapon::MakeBareWeapon(stat.get(), 100 + static_cast<int32_t>(weapons_.size()));
        stats_.push_back(std::move(stat));
        weapons_.push_back(w);
        soldier_->Items[slot] = w;
        soldier_->CurrentItem = w;
        return w;
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    LevelFuncs table_{};
    std::unique_ptr<CHLOGrunt> soldier_;
    std::vector<std::unique_ptr<WeaponStat>> stats_;
    std::vector<CHLOWeapon*> weapons_;
};

TEST_F(SoldierActionsTest, TheHeadViewIsForbiddenOnlyStrictlyBeyondAFifthOfTheStick)
{
    struct Case {
        float forward, strafe, speed;
        int32_t state;
        int leave;
    };
    // The player's soldier on his own side (unit state 5 is another side's non-soldier).
    soldier_->Player = g_localSide;
    // Each case after the first two breaks a single condition: the stick beyond 0.2 on either axis
    // and in either direction, a speed, or movement state 25. Exactly 0.2 on both axes at once is
    // still allowed.
    for (const Case c : {Case{0.2f, 0.0f, 0.0f, 3, 0}, Case{-0.2f, 0.2f, 0.0f, 3, 0}, Case{0.21f, 0.0f, 0.0f, 3, 1},
                         Case{0.0f, -0.21f, 0.0f, 3, 1}, Case{0.0f, 0.0f, 10.0f, 3, 1}, Case{0.0f, 0.0f, 0.0f, 25, 1}}) {
        SCOPED_TRACE(testing::Message() << c.forward << " " << c.strafe << " " << c.speed << " " << c.state);
        g_localPlayers[0].forward = c.forward;
        g_localPlayers[0].strafe = c.strafe;
        soldier_->Speed = c.speed;
        soldier_->MovementState = c.state;
        soldier_->Probe.onGround = 1;
        EXPECT_EQ(soldier_->MustLeaveHeadView(), c.leave);
    }
    // Unit state 5, whatever the stick and the speed: another side's unit that is no soldier.
    g_localPlayers[0].forward = g_localPlayers[0].strafe = 0.0f;
    soldier_->Speed = 0.0f;
    soldier_->MovementState = 3;
    soldier_->Player = static_cast<uint8_t>(g_localSide + 1);
    // The precondition is asserted first, so that the result below can be put down to the unit
    // state and not to the stick, the speed or the movement state, which are all harmless now.
    ASSERT_EQ(soldier_->IsInState(5), 1);
    EXPECT_EQ(soldier_->MustLeaveHeadView(), 1);
}

TEST_F(SoldierActionsTest, SpreadByStanceAndMoving)
{
    struct Case {
        int32_t mode;
        bool precise;
        float factor;
    };
    // The precise stance is read from the local player's idle state, so the soldier has to be the
    // unit that this player controls.
    g_localPlayers[0].controlledUnit = soldier_.get();
    // The precise stance takes 0.25 off the factor instead of scaling it: kneeling goes from 0.75
    // to 0.5, and upright from 1.0 to 0.75.
    for (const Case c : {Case{MOVE_CRAWL, false, 0.5f}, Case{MOVE_KNEEL, false, 0.75f}, Case{MOVE_WALK, false, 1.0f},
                         Case{MOVE_CRAWL, true, 0.25f}, Case{MOVE_KNEEL, true, 0.5f}, Case{MOVE_RUN, true, 0.75f}}) {
        soldier_->MoveMode = c.mode;
        g_localPlayers[0].idleState = c.precise ? 1 : 0;
        EXPECT_FLOAT_EQ(soldier_->GetAimSpreadFactor(), c.factor) << c.mode << " " << c.precise;
    }
    // The last case's run and idle state are still set, so 2.0 shows that moving outweighs the
    // precise stance's 0.75.
    soldier_->Flags |= HLOF_MOVED;
    EXPECT_FLOAT_EQ(soldier_->GetAimSpreadFactor(), 2.0f) << "moving";
}

TEST_F(SoldierActionsTest, OnlyRealFirearmsWithRoundsCountAsLoaded)
{
    // These weapon classes do not count even with 5 rounds in them, so the class decides before
    // the rounds are looked at.
    for (const int32_t c : {6, 9, 11, 13, 14}) {
        SCOPED_TRACE(c);
        CHLOWeapon* w = Give(c);
        w->quantity = 5;
        EXPECT_EQ(soldier_->HasLoadedWeapon(), 0);
        soldier_->Items[0] = nullptr;
    }
    CHLOWeapon* rifle = Give(0);
    rifle->quantity = 0;
    rifle->looseRounds = 0;
    EXPECT_EQ(soldier_->HasLoadedWeapon(), 0) << "empty";
    // The reserve alone is enough: quantity is still 0 here.
    rifle->looseRounds = 3;
    EXPECT_EQ(soldier_->HasLoadedWeapon(), 1) << "rounds in reserve";
}

TEST_F(SoldierActionsTest, PlantingWithTimeZeroTakesTwoCallsAndTellsTheLevel)
{
    // Class 6 is the charge that can be planted, and it has to be the held item, which Give sees
    // to.
    CHLOWeapon* charge = Give(6);
    soldier_->LastPosition = FVEC3{10.0f, 2.0f, -30.0f};
    soldier_->UpdatePlantExplosive();
    EXPECT_TRUE(g_events.empty()) << "the first call starts the clock";
    EXPECT_EQ(g_localPlayers[0].actionCompleteShown, 0);
    // Even with a planting time of zero some game time passes between the two calls; the second
    // one then finds the planting done.
    clock_->AdvanceMs(20);
    soldier_->UpdatePlantExplosive();
    std::vector<Event> planted;
    // Other events may be sent as well, so only code 25 is counted, and it must come exactly once.
    for (const Event& e : g_events)
        if (e.code == 25) planted.push_back(e);
    ASSERT_EQ(planted.size(), 1u);
    float x = 0.0f;
    // Event words are integers, so a float travels as its bits and has to be copied back. A cast
    // would convert the number instead. Word 0 is the soldier's ID, word 1 the charge's, and the
    // position starts at word 2.
    std::memcpy(&x, &planted[0].words[2], sizeof x);
    EXPECT_EQ(planted[0].words[0], soldier_->ID);
    EXPECT_EQ(planted[0].words[1], charge->ID);
    EXPECT_FLOAT_EQ(x, 10.0f) << "the floats as their bit patterns";
    EXPECT_EQ(g_localPlayers[0].actionCompleteShown, 1);
    EXPECT_EQ(soldier_->UnitStateFlags & 0x40u, 0u);
}

TEST_F(SoldierActionsTest, ReloadNeedsShotsFiredAndAFullMagazineOrReserve)
{
    CHLOWeapon* rifle = Give(0);
    rifle->quantity = 10;
    rifle->shotsFired = 0;
    EXPECT_EQ(soldier_->StartReload(), 0) << "nothing fired";
    rifle->shotsFired = 2;
    // With 8 of 10 rounds and nothing loose there is nothing to reload from, although shots have
    // been fired.
    rifle->quantity = 8;
    rifle->looseRounds = 0;
    EXPECT_EQ(soldier_->StartReload(), 0) << "part magazine, no reserve";
    // A full magazine with shots fired passes the item's conditions; the soldier without rule
    // tables then cannot start the reload.
    rifle->quantity = 10;
    EXPECT_EQ(soldier_->CanReload(), 0);
}

TEST_F(SoldierActionsTest, AWeaponHeldLowIsReloadedThroughTheArmsAndFilledWhenTheReloadHasPlayed)
{
    // The demo rule table: a reload starts from the relaxed arms as well as from the aim states.
    CRuleSet upper;
    // The rules are read from the source tree named by the environment, or from the working
    // directory when the variable is not set.
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    const std::string rules = std::string(source != nullptr ? source : ".") + "/data/rules/UpperBodyStateRules.txt";
    ASSERT_EQ(upper.Parse(filetest::ReadWhole(rules).c_str()), 1);
    CRuleSet* const saved = UpperBodyStateRules;
    UpperBodyStateRules = &upper;
    CHLOWeapon* rifle = Give(0);
    // The numbers can be followed to the end of the test: of a magazine of 10 with 4 fired, 6
    // rounds are left. These 6 become loose rounds and quantity falls from 25 to 19, so the total
    // stays 25.
    rifle->quantity = 25;
    rifle->shotsFired = 4;
    rifle->looseRounds = 0;
    soldier_->UpperBodyState = 0;
    EXPECT_EQ(soldier_->CanReload(), 1) << "offered with the weapon held low";
    ASSERT_EQ(soldier_->StartReload(), 1);
    EXPECT_EQ(soldier_->UpperBodyState, 10) << "the first reload state";
    EXPECT_EQ(soldier_->CanReload(), 0) << "not offered again while the reload plays";
    EXPECT_EQ(rifle->shotsFired, 4u) << "nothing is filled before the reload has played";
    // A value that the reload would not produce by itself, so the 0 found afterwards shows that
    // finishing the reload cleared it.
    soldier_->ReloadTime = 1234;
    // No model: the arms' layer is not playing, so the reload has played at the next update.
    soldier_->UpdateAutomaticUpperBodyRules();
    EXPECT_EQ(rifle->shotsFired, 0u);
    EXPECT_EQ(rifle->quantity, 19u) << "the weapon's own reload sums";
    EXPECT_EQ(rifle->looseRounds, 6u);
    EXPECT_EQ(soldier_->ReloadTime, 0u);
    EXPECT_EQ(soldier_->CanReload(), 0) << "a full magazine is not offered";
    UpperBodyStateRules = saved;
}

TEST_F(SoldierActionsTest, TheAimIsRaisedForTheDropAndSettlesOverTheSettleTime)
{
    // No weapon: the range is 7500; a target 7500 away is a second of flight: 490.5 units of drop.
    std::unique_ptr<CHLOGrunt> target(CHLOGrunt::MakeBare(0, 61, 100.0f));
    target->LastPosition = FVEC3{0.0f, 0.0f, 7500.0f};
    // The target is set directly and not through SetPrimaryTarget, and the soldier has no stat, so
    // only the drop is at work here. Half of 981 times one second squared gives the 490.5.
    soldier_->PrimaryTarget = target.get();
    soldier_->UpperBodyState = 1;
    soldier_->EngagedWord = 1;
    soldier_->UpdateAim();
    EXPECT_NEAR(soldier_->AimPoint.y, 490.5f, 0.5f);
    EXPECT_TRUE(std::isfinite(soldier_->DesiredTorsoRotation.x));
    soldier_->PrimaryTarget = nullptr;
    soldier_->EngagedWord = 0;
    // A twist is put in by hand, so the zero afterwards must come from the update without a
    // target.
    soldier_->DesiredTorsoRotation = FVEC3{5.0f, 5.0f, 0.0f};
    soldier_->UpdateAim();
    EXPECT_FLOAT_EQ(soldier_->DesiredTorsoRotation.y, 0.0f) << "a lost target straightens the torso";
}

TEST_F(SoldierActionsTest, TheContactRecordKeepsTheNearer)
{
    std::unique_ptr<CHLOGrunt> a(CHLOGrunt::MakeBare(0, 62, 100.0f));
    std::unique_ptr<CHLOGrunt> b(CHLOGrunt::MakeBare(0, 63, 100.0f));
    const FVEC3 facing{};
    // The third argument is the distance that decides: a new contact replaces the record when it
    // is not farther than the stored one, so 900 loses against 400 and another 400 wins.
    soldier_->SetCloseContact(a.get(), 1, 400.0f, facing, 0);
    soldier_->SetCloseContact(b.get(), 3, 900.0f, facing, 0);
    EXPECT_EQ(soldier_->ContactUnit, a.get()) << "a farther contact does not replace";
    soldier_->SetCloseContact(b.get(), 3, 400.0f, facing, 0);
    EXPECT_EQ(soldier_->ContactUnit, b.get()) << "equal distance replaces";
    // Kind 0 marks the record as empty. The stored 400 then no longer counts, and even 2500 gets
    // in.
    soldier_->ContactKind = 0;
    soldier_->SetCloseContact(a.get(), 1, 2500.0f, facing, 0);
    EXPECT_EQ(soldier_->ContactUnit, a.get()) << "a farther one replaces a record of kind 0";
}

TEST_F(SoldierActionsTest, TheSettlingInaccuracyFallsToNothingOverTheSettleTime)
{
    BaseHumanStat base;
    // The error starts at 10 degrees and shrinks evenly to zero in 1000 ms. After 500 ms it is 10
    // * (1 - 500 / 1000) = 5.
    base.aimError = 10.0f;
    base.aimErrorTime = 1000;
    HumanStat human;
    human.type = STAT_HUMAN;
    human.baseStat = &base;
    soldier_->Stat = &human;
    soldier_->SightRange = 1000.0f;
    soldier_->Alertness = ALERT;
    soldier_->UpperBodyState = 1;
    soldier_->EngagedWord = 1;
    std::unique_ptr<CHLOGrunt> far(CHLOGrunt::MakeBare(0, 61, 100.0f));
    std::unique_ptr<CHLOGrunt> near(CHLOGrunt::MakeBare(0, 62, 100.0f));
    // The far target stands exactly at the sight range and gets the whole error. The near one, at
    // a twentieth of it, gets none even at the first moment.
    far->LastPosition = FVEC3{0.0f, 0.0f, 1000.0f};
    near->LastPosition = FVEC3{0.0f, 0.0f, 50.0f};
    struct Case {
        CHLOGrunt* target;
        uint32_t after;
        float error;
    };
    for (const Case c : {Case{far.get(), 0, 10.0f}, Case{far.get(), 500, 5.0f}, Case{far.get(), 1000, 0.0f},
                         Case{near.get(), 0, 0.0f}}) {
        SCOPED_TRACE(testing::Message() << c.after << " " << (c.target == near.get() ? "near" : "far"));
        // Clearing the target first makes the next call a change of target even when the same
        // soldier follows, so the settling starts anew for each case.
        soldier_->SetPrimaryTarget(nullptr);
        soldier_->SetPrimaryTarget(c.target);
        clock_->AdvanceMs(c.after == 1000 ? 500 : c.after);
        if (c.after == 1000) clock_->AdvanceMs(500);
        soldier_->UpdateAim();
        // Straight ahead the yaw is the error alone.
        EXPECT_NEAR(soldier_->DesiredTorsoRotation.y, c.error, 0.05f);
    }
    // The stat is a local of this test, while the soldier lives until TearDown, so the pointer
    // must be cleared before the test ends.
    soldier_->Stat = nullptr;
}

TEST_F(SoldierActionsTest, AThrownWeaponIsUsedOnASoldierOnlyClearOfOthersByItsBlast)
{
    CHLOWeapon* grenade = Give(7);
    const_cast<WeaponStat*>(grenade->GetWeaponStat())->explosionRadius = 500.0f;
    std::unique_ptr<CHLOGrunt> target(CHLOGrunt::MakeBare(0, 61, 100.0f));
    soldier_->Player = 1;
    // The limit is one and a half times the blast radius, 1.5 * 500 = 750, and the limit itself is
    // far enough. The distance is the one stored in the target, so no other soldiers are needed.
    for (const float nearest : {749.0f, 750.0f}) {
        target->NearestEnemyDistance = nearest;
        EXPECT_EQ(soldier_->CanUseWeaponOn(target.get()), nearest >= 750.0f ? 1 : 0) << nearest;
    }
    EXPECT_EQ(soldier_->CanUseWeaponOn(nullptr), 0);
}

TEST_F(SoldierActionsTest, WithNoHostileSoldierTheContactRecordStaysEmpty)
{
    // The kind starts at -1, so the 0 below shows that the call writes it even when it finds
    // nobody.
    int32_t kind = -1;
    EXPECT_EQ(soldier_->UpdateCloseContact(&kind), nullptr);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(soldier_->ContactUnit, nullptr);
    EXPECT_EQ(soldier_->ContactKind, 0);
    // The search goes on from the stored side and wraps round after four, so a full search without
    // a find ends on the side it started from.
    EXPECT_EQ(soldier_->ContactSide, 0) << "four sides looked at, back where it began";
}

TEST_F(SoldierActionsTest, AGuardHoldsFireForASecondAfterRecognisingThePlayer)
{
    CHLOWeapon* rifle = Give(0);
    rifle->quantity = 10;
    rifle->fireMode = 1;
    std::unique_ptr<CHLOGrunt> player(CHLOGrunt::MakeBare(0, 61, 100.0f));
    player->LastPosition = FVEC3{0.0f, 0.0f, 500.0f};
    g_localPlayers[0].controlledUnit = player.get();
    soldier_->AddSeenTarget(player.get(), 1);
    soldier_->SeenTargets[0].recognition = 1.0f;
    // The one second counts from this stamp, not from the trigger pull or from the moment the
    // target was first seen.
    soldier_->SeenTargets[0].timeRecognised = GameMilliseconds();
    soldier_->PrimaryTarget = player.get();
    // Pulling the trigger does not fire by itself here; the shot comes from UpdateBurstPause, once
    // the hold is over.
    rifle->PullTrigger();
    clock_->AdvanceMs(500);
    soldier_->UpdateBurstPause();
    EXPECT_EQ(rifle->shotsFired, 0u) << "500 ms after recognising";
    // 500 and 501 make 1001 ms, just past the limit. The exact 1000 is left untested.
    clock_->AdvanceMs(501);
    soldier_->UpdateBurstPause();
    EXPECT_EQ(rifle->shotsFired, 1u) << "past the second";
    // The player unit is a local of this test and dies before the soldier, so he must not keep it
    // as his target.
    soldier_->PrimaryTarget = nullptr;
}

}  // namespace soldieractionstest
