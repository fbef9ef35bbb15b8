#include "Core/BitArray.h"
#include "Core/DebugMessage.h"
#include "Core/FastAllocator.h"
#include "Core/ListTemp.h"
#include "Core/MemTrack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The size and layout of a 4x4 float matrix.
struct Plain64 {
    float m[16];
};
static_assert(sizeof(Plain64) == 64);

// An element with a release operation, counting what the pool does with it.
struct Counted {
    static inline int constructed = 0;
    static inline int destroyed = 0;
    static inline int freed = 0;
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
    void Free() { ++freed; }
    int payload[6] = {};
};

class FastAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::constructed = Counted::destroyed = Counted::freed = 0; }
};

bool Inside(const void* element, const void* pool, size_t bytes) {
    const auto address = reinterpret_cast<uintptr_t>(element);
    const auto start = reinterpret_cast<uintptr_t>(pool);
    return address >= start && address < start + bytes;
}

TEST_F(FastAllocatorTest, FasLineSizesThePoolWhoseTurnItIs) {
    struct Case {
        const char* text;
        int returned;
        int capacity;
        const char* rest;
        int reports;
    };
    const Case cases[] = {
        {"\"EnvInstances\" 350\n\"AnimInstances\" 4", 1, 350, "\n\"AnimInstances\" 4", 0},
        {"\"UNKNOWN_RELEASE\" 350\n", 1, 350, "\n", 0},
        {"  EnvInstances\t350", 1, 350, "", 0},
        {"\"Matrices\" 350\n", 1, 2000, " 350\n", 0},  // another pool's name: only the name goes
        {"\"EnvInstancesAndAVeryLongTailOfText\" 350", 1, 2000, " 350", 0},
        {"\"EnvInstances\" 5000000", 1, 2000, "", 1},  // too large: reported, default kept
        {"\"EnvInstances\" -3", 1, 0, "", 0},          // below 1: no pool, still a success
        {"\"EnvInstances\"", 1, 0, "", 0},             // a missing count reads as 0
    };
    int reports = 0;
    SetDebugMessageSink([](const char*, void* user) { ++*static_cast<int*>(user); }, &reports);
    for (const Case& c : cases) {
        reports = 0;
        CFastAllocator<Plain64> pool;
        const char* cursor = c.text;
        EXPECT_EQ(pool.AllocateHeap("EnvInstances", 2000, 17, &cursor, 16), c.returned) << c.text;
        EXPECT_EQ(pool.Capacity(), c.capacity) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
        EXPECT_EQ(pool.Pool() != nullptr, c.capacity > 0) << c.text;
        EXPECT_EQ(reports, c.reports) << c.text;
    }
    SetDebugMessageSink(nullptr, nullptr);
    CFastAllocator<Plain64> noFile;
    EXPECT_EQ(noFile.AllocateHeap("EnvInstances", 2000, 17, nullptr, 16), 1);
    EXPECT_EQ(noFile.Capacity(), 2000);
}

TEST_F(FastAllocatorTest, FullPoolOverflowsToSingleAllocations) {
    for (uint32_t alignment : {16u, 0u}) {
        SetUp();
        CFastAllocator<Counted> pool;
        ASSERT_EQ(pool.AllocateHeap("EnvInstances", 2000, 17, nullptr, alignment), 1);
        EXPECT_EQ(Counted::constructed, 2000);
        const Counted* base = pool.Pool();
        if (alignment != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % alignment, 0u);
        }

        Counted* first = pool.New();
        EXPECT_EQ(first, base);
        Counted* last = nullptr;
        for (int i = 1; i < 2000; ++i) last = pool.New();
        EXPECT_EQ(last, base + 1999);
        EXPECT_EQ(Counted::constructed, 2000);  // handed out as built with the pool

        const uint32_t live = MemLiveUnitCount();
        Counted* extra = pool.New();
        EXPECT_FALSE(Inside(extra, base, 2000 * sizeof(Counted)));
        EXPECT_EQ(pool.Overflow(), 1);
        EXPECT_EQ(pool.Used(), 2000);
        EXPECT_EQ(Counted::constructed, 2001);
        EXPECT_EQ(MemLiveUnitCount(), live + 1);
        char line[64];
        pool.Describe(line, sizeof line);
        EXPECT_STREQ(line, "\"UNKNOWN_RELEASE\" 2001\n");

        pool.Delete(&extra);  // outside: released, destroyed and freed
        EXPECT_EQ(extra, nullptr);
        EXPECT_EQ(Counted::freed, 1);
        EXPECT_EQ(Counted::destroyed, 1);
        EXPECT_EQ(MemLiveUnitCount(), live);

        pool.Delete(&first);  // inside: released, stays in place
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(Counted::freed, 2);
        EXPECT_EQ(Counted::destroyed, 1);
        EXPECT_EQ(pool.Used(), 2000);

        pool.FreeHeap();
        EXPECT_EQ(Counted::destroyed, 2001);
        EXPECT_EQ(pool.Capacity(), 0);
        EXPECT_EQ(pool.Pool(), nullptr);
    }
}

TEST_F(FastAllocatorTest, RunsComeFromThePoolOnlyWhenTheyFitWhole) {
    CFastAllocator<Plain64> matrices;
    ASSERT_EQ(matrices.AllocateHeap("Matrices", 5, 60, nullptr, 16), 1);
    const Plain64* base = matrices.Pool();
    Plain64* a = matrices.NewArray(3);
    EXPECT_EQ(a, base);
    const uint32_t live = MemLiveUnitCount();
    Plain64* b = matrices.NewArray(3);  // two left: all three from outside
    EXPECT_FALSE(Inside(b, base, 5 * sizeof(Plain64)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    EXPECT_EQ(matrices.Overflow(), 3);
    EXPECT_EQ(matrices.Used(), 3);
    EXPECT_EQ(MemLiveUnitCount(), live + 1);
    Plain64* c = matrices.NewArray(2);
    EXPECT_EQ(c, base + 3);
    EXPECT_EQ(matrices.NewArray(0), nullptr);

    matrices.DeleteArray(&b, 3);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(MemLiveUnitCount(), live);
    matrices.DeleteArray(&a, 3);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(matrices.Used(), 5);
}

TEST_F(FastAllocatorTest, UnpooledClosedAndReset) {
    CFastAllocator<Counted> pool;
    ASSERT_EQ(pool.AllocateHeap("AnimInstances", 10, 17, nullptr, 16), 1);
    const Counted* base = pool.Pool();

    pool.SetUnpooled(true);
    Counted* unpooled = pool.New();
    EXPECT_FALSE(Inside(unpooled, base, 10 * sizeof(Counted)));
    EXPECT_EQ(pool.UnpooledCount(), 1);
    EXPECT_EQ(pool.Used(), 0);
    pool.SetUnpooled(false);

    Counted* pooled = pool.New();
    EXPECT_EQ(pooled, base);
    pool.SetClosed(true);
    Counted* closed = pool.New();
    EXPECT_FALSE(Inside(closed, base, 10 * sizeof(Counted)));
    EXPECT_EQ(pool.Overflow(), 1);

    pool.Delete(&unpooled);
    pool.Delete(&closed);
    pool.Reset(16);
    EXPECT_EQ(pool.Used(), 0);
    EXPECT_EQ(pool.Overflow(), 0);
    EXPECT_EQ(pool.UnpooledCount(), 0);
    EXPECT_FALSE(pool.IsClosed());
    EXPECT_EQ(pool.Pool(), base);
    EXPECT_EQ(pool.New(), base);  // the slots are handed out again, not rebuilt
    EXPECT_EQ(Counted::constructed, 12);
}

TEST_F(FastAllocatorTest, AlignedBlockKeepsTheDistanceInTheByteBeforeIt) {
    for (uint32_t alignment : {16u, 32u, 64u}) {
        CFastAllocator<Plain64> pool;
        ASSERT_EQ(pool.AllocateHeap("Matrices", 0, 60, nullptr, alignment), 1);
        Plain64* block = nullptr;
        ASSERT_TRUE(pool.AllocateAligned(2, &block));
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        const unsigned distance = bytes[-1];
        EXPECT_GE(distance, 1u);
        EXPECT_LE(distance, alignment);
        const MemAllocUnit* unit = MemFindUnit(bytes - distance);
        ASSERT_NE(unit, nullptr) << alignment;
        EXPECT_EQ(unit->reportedSize, alignment + 2 * sizeof(Plain64));
        // The system heap's blocks start on 16 bytes, so a 16-aligned pool always moves a step.
        if (alignment == 16 && reinterpret_cast<uintptr_t>(unit->reportedAddress) % 16 == 0) {
            EXPECT_EQ(distance, 16u);
        }
        const uint32_t live = MemLiveUnitCount();
        pool.FreeAlignedBlock(2, &block);
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(MemLiveUnitCount(), live - 1);
    }
    CFastAllocator<Plain64> odd;
    odd.AllocateHeap("Matrices", 4, 60, nullptr, 24);  // not a power of two: reported, 16 used
    EXPECT_EQ(odd.Alignment(), 16u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(odd.Pool()) % 16, 0u);
}

struct Region {
    static inline int alive = 0;
    Region() { ++alive; }
    ~Region() { --alive; }
    int id = 0;
};

TEST(ListNode, AppendWalkAndDelete) {
    Region::alive = 0;
    const uint32_t live = MemLiveUnitCount();
    ListNode<Region>* nodes[4];
    for (int i = 0; i < 4; ++i) {
        MEM_OWNER("Test", "ListNode test");
        nodes[i] = new ListNode<Region>;
        nodes[i]->Data()->id = i;
    }
    EXPECT_EQ(Region::alive, 4);
    nodes[1]->Append(nodes[0]);
    nodes[2]->Append(nodes[1]);  // any node of the list will do
    nodes[3]->Append(nodes[0]);
    for (ListNode<Region>* from : nodes) {
        for (int n = 0; n < 4; ++n) EXPECT_EQ(from->GetNth(n), nodes[n]);
        EXPECT_EQ(from->GetNth(4), nullptr);
        EXPECT_EQ(from->GetNth(-1), nullptr);
    }
    EXPECT_EQ(nodes[0]->Prev(), nullptr);
    EXPECT_EQ(nodes[3]->Next(), nullptr);
    EXPECT_EQ(nodes[2]->Prev(), nodes[1]);

    nodes[1]->Append(nodes[3]);  // moving a node never closes a loop
    EXPECT_EQ(nodes[0]->GetNth(1), nodes[2]);
    EXPECT_EQ(nodes[0]->GetNth(3), nodes[1]);
    EXPECT_EQ(nodes[1]->Next(), nullptr);
    nodes[1]->Append(nodes[1]);
    EXPECT_EQ(nodes[0]->GetNth(3), nodes[1]);

    nodes[2]->Unlink();
    EXPECT_EQ(nodes[0]->Next(), nodes[3]);
    MEM_OWNER("Test", "ListNode test");
    delete nodes[2];
    nodes[1]->DeleteList();
    EXPECT_EQ(Region::alive, 0);
    EXPECT_EQ(MemLiveUnitCount(), live);
}

TEST(BitArray, BitsOfBytesWithinTheArray) {
    const uint32_t live = MemLiveUnitCount();
    {
        CBitArray bits;
        EXPECT_EQ(bits.BitCount(), 64);
        for (int i = 0; i < 64; ++i) EXPECT_FALSE(bits.Test(i));
        bits.Set(0);
        bits.Set(9);
        bits.Set(63);
        EXPECT_EQ(bits.Bytes()[0], 0x01);
        EXPECT_EQ(bits.Bytes()[1], 0x02);
        EXPECT_EQ(bits.Bytes()[7], 0x80);
        bits.Clear(9);
        EXPECT_FALSE(bits.Test(9));
        EXPECT_TRUE(bits.Test(63));
        bits.Set(64);  // outside: ignored
        bits.Set(-1);
        EXPECT_FALSE(bits.Test(64));
        EXPECT_FALSE(bits.Test(-1));

        ASSERT_TRUE(bits.Allocate(2));
        EXPECT_EQ(bits.BitCount(), 16);
        EXPECT_FALSE(bits.Test(0));
        bits.Set(15);
        EXPECT_TRUE(bits.Test(15));
        EXPECT_TRUE(bits.Allocate(0));
        EXPECT_EQ(bits.BitCount(), 0);
        EXPECT_FALSE(bits.Test(0));
        EXPECT_EQ(MemLiveUnitCount(), live);
    }
    EXPECT_EQ(MemLiveUnitCount(), live);
}

}  // namespace
