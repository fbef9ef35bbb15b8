#include <gtest/gtest.h>

#include "Core/CrtRandom.h"

namespace {

// The first draws of the original runtime after srand(1) (also its state before any srand).
constexpr int kSeedOneSequence[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CrtRandom, GlobalSequenceMatchesTheOriginalRuntime) {
    CrtSrand(1);
    for (int expected : kSeedOneSequence) EXPECT_EQ(CrtRand(), expected);
    // Reseeding restarts the sequence.
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    CrtSrand(0);
    EXPECT_EQ(CrtRand(), 38);
    EXPECT_EQ(CRT_RAND_MAX, 32767);
}

TEST(CrtRandom, InstanceStartsAtSeedOneAndKeepsItsOwnState) {
    CCrtRandom fresh;
    CCrtRandom seeded(12345);
    CrtSrand(1);
    EXPECT_EQ(CrtRand(), 41);
    for (int expected : kSeedOneSequence) EXPECT_EQ(fresh.Next(), expected);
    // Drawing from the instances did not move the global sequence.
    EXPECT_EQ(CrtRand(), 18467);
    EXPECT_EQ(seeded.Next(), 7584);
    EXPECT_EQ(seeded.Next(), 19164);
    EXPECT_EQ(seeded.Next(), 25795);
    seeded.Seed(1);
    EXPECT_EQ(seeded.Next(), 41);
}

TEST(CrtRandom, StateWrapsModulo2To32AndResultsStayInRange) {
    CCrtRandom random(0xFFFFFFFFu);
    // The product overflows 32 bits; only its low 32 bits (2531011 - 214013) may remain.
    const uint64_t next = (0xFFFFFFFFull * 214013ull + 2531011ull) & 0xFFFFFFFFull;
    EXPECT_EQ(random.Next(), static_cast<int>((next >> 16) & 0x7FFF));
    EXPECT_EQ(random.State(), static_cast<uint32_t>(next));
    for (int i = 0; i < 100000; ++i) {
        const int value = random.Next();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CRT_RAND_MAX);
    }
}

}  // namespace
