// The effect table's reset: no line of one level survives into the next.
#include <gtest/gtest.h>

#include "shell/EffectTable.h"

namespace {

TEST(EffectTableTest, ResetFreesEverySlot) {
    EffectTable table;
    for (int i = 0; i < EffectTable::kLines; ++i) {
        // None of the waypoint and timing values put in here is a reset value, so a slot the reset
        // passes over fails the checks below.
        table.lines[i] = EffectLine{100u + i, i, i + 1, 5000, 8, 3, 12};
    }
    table.current = 7;
    ResetEffectTable(&table);
    EXPECT_EQ(table.current, -1);
    for (const EffectLine& line : table.lines) {
        EXPECT_EQ(line.fromWaypoint, -1);
        EXPECT_EQ(line.toWaypoint, -1);
        EXPECT_EQ(line.startTime, 0u);
        EXPECT_EQ(line.duration, 0u);
        EXPECT_EQ(line.impactCount, 0u);
        EXPECT_EQ(line.impactsDone, 0u);
        EXPECT_EQ(line.surface, 0);
    }
    // A null table must be accepted; nothing is left to compare, so returning normally is the
    // whole check.
    ResetEffectTable(nullptr);
}

}  // namespace
