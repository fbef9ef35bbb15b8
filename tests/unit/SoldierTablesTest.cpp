// The soldier's constant tables: the movement states (a checksum over every column and rows read
// back against their published values), the weapon stance of each class, the stance animation
// table made from the slot names, and the slot table's order.
#include <gtest/gtest.h>

#include <string>

#include "objects/MovementStates.h"
#include "objects/StanceAnims.h"
#include "player/AnimSlots.h"

namespace {

TEST(SoldierTablesTest, TheMovementStateTableKeepsEveryColumnOfEveryRow) {
    EXPECT_EQ(MovementStateTableChecksum(), 0xBB2EF4D9u);
    const MovementStateInfo& walk = MovementStateTable[9];
    EXPECT_EQ(walk.Speed, 130.0f);
    EXPECT_EQ(walk.Acceleration, 195.0f);
    EXPECT_EQ(walk.BlendGroup, 1);
    EXPECT_EQ(walk.AnimSource, 0);
    EXPECT_EQ(walk.AnimIndex, 2) << "the pistol set's walk";
    EXPECT_EQ(MovementStateTable[58].Speed, 125.1f);
    EXPECT_EQ(MovementStateTable[25].Speed, 462.0f);
    EXPECT_EQ(MovementStateTable[25].Acceleration, 1386.0f);
    const MovementStateInfo& dead = MovementStateTable[31];
    EXPECT_EQ(dead.AnimIndex, kNoAnimSlot);
    EXPECT_EQ(dead.FullBody, 1);
    EXPECT_EQ(dead.PlayMode, 2);
    // A row with defaults only, and the stopping states' negative accelerations.
    EXPECT_EQ(MovementStateTable[27].TurnLimit, 3);
    EXPECT_EQ(MovementStateTable[27].StrafeAnims[5], kNoAnimSlot);
    EXPECT_EQ(MovementStateTable[14].Acceleration, -700.0f);
    EXPECT_EQ(MovementStateTable[87].MoveYaw, 180.0f);
    EXPECT_EQ(MovementStateTable[92].StrafeAnims[1], 162);
    EXPECT_EQ(std::string(AnimSlotName(MovementStateTable[133].AnimIndex)), "UPRIGHT_SLEEPING_SLEEP");
    // Out of the table reads the standing row.
    EXPECT_EQ(&MovementStateRow(400), &MovementStateTable[2]);
    EXPECT_EQ(&MovementStateRow(-5), &MovementStateTable[2]);
}

TEST(SoldierTablesTest, WeaponStanceByClass) {
    // Classes 0..15 and two outside (no weapon, an unknown class).
    const struct {
        int32_t weaponClass;
        int32_t stance;
    } cases[] = {{-1, 0}, {14, 0}, {15, 0}, {3, 1},  {6, 1},  {7, 1},  {9, 1}, {11, 1}, {13, 1}, {0, 2},
                 {2, 2},  {8, 2},  {10, 2}, {12, 2}, {1, 3},  {4, 3},  {5, 4}, {16, 0}};
    for (const auto& c : cases) EXPECT_EQ(WeaponStanceOfClass(c.weaponClass), c.stance) << c.weaponClass;
}

TEST(SoldierTablesTest, TheStanceTableSwapsWeaponAndPostureAndFallsBackToThePistolSlot) {
    const struct {
        int32_t stance, posture, kind;
        const char* slot;
    } cases[] = {
        {1, POSTURECLASS_NORMAL, 2, "STANDING_WALK_WITH_PISTOL"},
        {0, POSTURECLASS_NORMAL, 2, "STANDING_WALK_WITH_PISTOL"},
        {2, POSTURECLASS_NORMAL, 2, "STANDING_WALK_WITH_RIFLE"},
        {2, POSTURECLASS_NORMAL, 3, "STANDING_RUN_WITH_RIFLE"},
        {1, POSTURECLASS_SNEAKING, 2, "STANDING_STEALTHY_WALK_WITH_PISTOL"},
        {2, POSTURECLASS_SNEAKING, 2, "STANDING_STEALTHY_WALK_WITH_RIFLE"},
        {1, POSTURECLASS_DISGUISED, 2, "STANDING_OFFICER_WALK"},
        {1, POSTURECLASS_EXHAUSTED, 1, "INJURED_STANDING_STANCE_WITH_PISTOL"},
        {4, POSTURECLASS_NORMAL, 0, "STANDING_PATROL_STANCE_WITH_LAW"},
        {3, POSTURECLASS_NORMAL, 1, "STANDING_STANCE_WITH_SMG"},
        // No sub-machine-gun walk, no stealthy one: the pistol set's slot.
        {3, POSTURECLASS_NORMAL, 2, "STANDING_WALK_WITH_PISTOL"},
        {3, POSTURECLASS_SNEAKING, 2, "STANDING_WALK_WITH_PISTOL"},
        // No carrying slots: the normal posture's, with the stance's weapon.
        {2, POSTURECLASS_CARRYING, 2, "STANDING_WALK_WITH_RIFLE"},
        {1, POSTURECLASS_DRAGGING, 23, "CRAWLING_STANCE_WITH_PISTOL"},
    };
    for (const auto& c : cases) {
        const int32_t slot = StanceAnimSlot(c.stance, c.posture, c.kind);
        ASSERT_NE(AnimSlotName(slot), nullptr) << c.slot;
        EXPECT_EQ(std::string(AnimSlotName(slot)), c.slot) << c.stance << " " << c.posture << " " << c.kind;
    }
    // Kinds of 45 or more and indices outside the table give no slot, never a read past it.
    for (const int32_t kind : {45, 1000, -1}) EXPECT_EQ(StanceAnimSlot(1, 0, kind), kNoAnimSlot);
    EXPECT_EQ(StanceAnimSlot(5, 0, 0), kNoAnimSlot);
    EXPECT_EQ(StanceAnimSlot(0, 6, 0), kNoAnimSlot);
}

TEST(SoldierTablesTest, TheSlotTableHoldsItsNamesInOrderAndSlot491IsNone) {
    EXPECT_STREQ(AnimSlotName(0), "STANDING_PATROL_STANCE_WITH_PISTOL");
    EXPECT_STREQ(AnimSlotName(160), "STEALTH");
    EXPECT_STREQ(AnimSlotName(490), "GETINKUBELWAGEN");
    EXPECT_EQ(AnimSlotName(kNoAnimSlot), nullptr);
    EXPECT_EQ(AnimSlotName(-1), nullptr);
    EXPECT_EQ(GetSlotAnim(kNoAnimSlot), nullptr);
    EXPECT_EQ(GetSlotAnim(100000), nullptr);
    EXPECT_GE(FindAnimSlot("SIT"), 0);
    EXPECT_EQ(FindAnimSlot("sit"), -1) << "names are case-sensitive";
    for (int32_t slot = 0; slot < kAnimSlotCount; ++slot) {
        EXPECT_EQ(FindAnimSlot(AnimSlotName(slot)), slot) << "each name once";
        EXPECT_LT(std::string(AnimSlotName(slot)).size(), 52u);
    }
}

}  // namespace
