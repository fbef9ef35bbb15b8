/*
 * Checks a pool that hands out elements from one preallocated block and turns to single
 * allocations when it is full, closed or switched to unpooled, together with a linked list node
 * and a bit array. Pools take their size from lines of text read through a cursor that several
 * pools share, so they must read in table order. Addresses are compared with the pool's block to
 * see where an element came from, and the live unit count with an earlier reading to find leaks.
 * Static tallies in the element types show when elements are built, released and destroyed.
 */
#include "Core/BitArray.h"
#include "Core/DebugMessage.h"
#include "Core/FastAllocator.h"
#include "Core/FastAllocatorPool.h"
#include "Core/ListTemp.h"
#include "Core/MemTrack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

namespace {

// The size and layout of a 4x4 float matrix.
struct Plain64 {
    // Unlike Counted this type has no Free, so the pool must also work for elements without a
    // release operation.
    float m[16];
};
static_assert(sizeof(Plain64) == 64);

// An element with a release operation, counting what the pool does with it.
struct Counted {
    // Shared by all pools of this type, so the numbers are only exact while a single pool is in
    // use.
    static inline int constructed = 0;
    static inline int destroyed = 0;
    static inline int freed = 0;
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
    void Free() { ++freed; }
    // 24 bytes is not a multiple of 16, so in a 16-aligned pool the second element is no longer
    // aligned. Tests on this type check only the start of a block.
    int payload[6] = {};
};

class FastAllocatorTest : public ::testing::Test {
protected:
    // Also called by hand at the start of each pass of a loop, because the static tallies would
    // otherwise run on from the pass before.
    void SetUp() override { Counted::constructed = Counted::destroyed = Counted::freed = 0; }
};

// Compares addresses as integers, since ordering pointers into different allocations is not
// defined. The end is exclusive: for a block of 5 elements, base + 5 is outside.
bool Inside(const void* element, const void* pool, size_t bytes) {
    const auto address = reinterpret_cast<uintptr_t>(element);
    const auto start = reinterpret_cast<uintptr_t>(pool);
    return address >= start && address < start + bytes;
}

TEST_F(FastAllocatorTest, FasLineSizesThePoolWhoseTurnItIs) {
    // The returned field is the result of AllocateHeap, rest is the text left at the cursor
    // afterwards, and reports counts the debug messages.
    struct Case {
        const char* text;
        int returned;
        int capacity;
        const char* rest;
        int reports;
    };
    // A line that fits is consumed through its count, leaving the newline. UNKNOWN_RELEASE fits
    // any pool that reads it. With a foreign name the count stays at the cursor and the default of
    // 2000 is used. A name that merely begins with the pool's own is foreign too.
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
    // The sink is a plain function pointer, so the lambda captures nothing and reaches the counter
    // through the user pointer.
    SetDebugMessageSink([](const char*, void* user) { ++*static_cast<int*>(user); }, &reports);
    for (const Case& c : cases) {
        reports = 0;
        CFastAllocator<Plain64> pool;
        // AllocateHeap moves the cursor, so it gets a copy and the case keeps its full text for
        // the messages.
        const char* cursor = c.text;
        EXPECT_EQ(pool.AllocateHeap("EnvInstances", 2000, 17, &cursor, 16), c.returned) << c.text;
        EXPECT_EQ(pool.Capacity(), c.capacity) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
        EXPECT_EQ(pool.Pool() != nullptr, c.capacity > 0) << c.text;
        EXPECT_EQ(reports, c.reports) << c.text;
    }
    // The sink holds the address of a local variable and must be taken off before that goes out of
    // scope.
    SetDebugMessageSink(nullptr, nullptr);
    CFastAllocator<Plain64> noFile;
    // A null cursor means there is no text to read, and the default capacity applies.
    EXPECT_EQ(noFile.AllocateHeap("EnvInstances", 2000, 17, nullptr, 16), 1);
    EXPECT_EQ(noFile.Capacity(), 2000);
}

TEST_F(FastAllocatorTest, GamePoolsFollowTheFasFileOrder) {
    const struct {
        const char* name;
        int capacity;
        uint32_t tag;
        uint32_t alignment;
    } expected[] = {
        {"EnvInstances", 2000, 17, 16}, {"AnimInstances", 10, 17, 16}, {"EnvObjects", 2000, 17, 0},
        {"VertexBuffer", 2000, 11, 0},  {"VBufferObject", 2000, 11, 0}, {"Matrices", 5000, 60, 16},
        {"InstanceMatrices", 5000, 60, 16},
    };
    // A pool added to the table stops the build until its row is added here.
    static_assert(std::size(expected) == kFastAllocatorPoolCount);
    for (int i = 0; i < kFastAllocatorPoolCount; ++i) {
        EXPECT_STREQ(kFastAllocatorPools[i].name, expected[i].name);
        EXPECT_EQ(kFastAllocatorPools[i].defaultCapacity, expected[i].capacity) << expected[i].name;
        EXPECT_EQ(kFastAllocatorPools[i].heapTag, expected[i].tag) << expected[i].name;
        EXPECT_EQ(kFastAllocatorPools[i].alignment, expected[i].alignment) << expected[i].name;
    }
    EXPECT_STREQ(kFastAllocatorPools[kPoolInstanceMatrices].name, "InstanceMatrices");

    // A level's file after its "Loading Bar" line: the pools read their lines in table order.
    const char* const files[] = {
        "\"EnvInstances\" 11\n\"AnimInstances\" 12\n\"EnvObjects\" 13\n\"VertexBuffer\" 14\n"
        "\"VBufferObject\" 15\n\"Matrices\" 16\n\"InstanceMatrices\" 17\n",
        "\"UNKNOWN_RELEASE\" 11\n\"UNKNOWN_RELEASE\" 12\n\"UNKNOWN_RELEASE\" 13\n"
        "\"UNKNOWN_RELEASE\" 14\n\"UNKNOWN_RELEASE\" 15\n\"UNKNOWN_RELEASE\" 16\n"
        "\"UNKNOWN_RELEASE\" 17\n",
    };
    // Both texts must give the same capacities, although the second names no pool: the position of
    // a line is enough to assign it.
    for (const char* file : files) {
        CFastAllocator<Plain64> pools[kFastAllocatorPoolCount];
        // One cursor runs through all the pools. Each finds its own line only because the one
        // before stopped right after its count.
        const char* cursor = file;
        std::string written;
        for (int i = 0; i < kFastAllocatorPoolCount; ++i) {
            const FastAllocatorPool& spec = kFastAllocatorPools[i];
            ASSERT_EQ(pools[i].AllocateHeap(spec.name, spec.defaultCapacity, spec.heapTag, &cursor,
                                            spec.alignment),
                      1);
            EXPECT_EQ(pools[i].Capacity(), 11 + i) << spec.name;
            EXPECT_EQ(pools[i].Alignment(), spec.alignment) << spec.name;
            // Pool i hands out i + 1 elements, which always fits its capacity of 11 + i, so
            // Describe writes a different need for each pool.
            for (int n = 0; n <= i; ++n) pools[i].New();
            char line[64];
            pools[i].Describe(line, sizeof line);
            written += line;
        }
        EXPECT_STREQ(cursor, "\n");
        // What the level needed, line by line, readable by the next load.
        EXPECT_EQ(written.rfind("\"UNKNOWN_RELEASE\" 1\n\"UNKNOWN_RELEASE\" 2\n", 0), 0u) << written;
        // The cursor points into written, which must not change while the pools read from it.
        cursor = written.c_str();
        for (int i = 0; i < kFastAllocatorPoolCount; ++i) {
            const FastAllocatorPool& spec = kFastAllocatorPools[i];
            // The same pools are allocated again while still holding their first block. The new
            // capacity is what was used before and not the old size: the pool that had 11 slots
            // and used 1 now gets 1.
            pools[i].AllocateHeap(spec.name, spec.defaultCapacity, spec.heapTag, &cursor, spec.alignment);
            EXPECT_EQ(pools[i].Capacity(), i + 1) << spec.name;
        }
    }
}

TEST_F(FastAllocatorTest, FullPoolOverflowsToSingleAllocations) {
    // Covers both ways of getting the block, with an alignment and without.
    for (uint32_t alignment : {16u, 0u}) {
        SetUp();
        CFastAllocator<Counted> pool;
        ASSERT_EQ(pool.AllocateHeap("EnvInstances", 2000, 17, nullptr, alignment), 1);
        // All the elements are built when the pool is allocated, before the first New.
        EXPECT_EQ(Counted::constructed, 2000);
        const Counted* base = pool.Pool();
        if (alignment != 0) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % alignment, 0u);
        }

        Counted* first = pool.New();
        EXPECT_EQ(first, base);
        Counted* last = nullptr;
        for (int i = 1; i < 2000; ++i) last = pool.New();
        // Slots are handed out in address order, so the 2000th call gives the last one.
        EXPECT_EQ(last, base + 1999);
        EXPECT_EQ(Counted::constructed, 2000);  // handed out as built with the pool

        const uint32_t live = MemLiveUnitCount();
        Counted* extra = pool.New();
        EXPECT_FALSE(Inside(extra, base, 2000 * sizeof(Counted)));
        // An element from outside raises Overflow and leaves Used at the capacity. Describe adds
        // the two, which gives the 2001 below, so the next load could hold them all.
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
        // A slot given back does not lower Used and is not handed out again by the next New; only
        // Reset makes slots available again.
        EXPECT_EQ(pool.Used(), 2000);

        pool.FreeHeap();
        // FreeHeap destroys all 2000 pool elements, including the one already deleted, whose
        // destructor had not run. With the outside element that is 2001, equal to the number
        // built.
        EXPECT_EQ(Counted::destroyed, 2001);
        EXPECT_EQ(pool.Capacity(), 0);
        EXPECT_EQ(pool.Pool(), nullptr);
    }
}

TEST_F(FastAllocatorTest, RunsComeFromThePoolOnlyWhenTheyFitWhole) {
    CFastAllocator<Plain64> matrices;
    // Of the five slots, the first run takes 0 to 2. The second run needs three and finds two, so
    // it goes outside whole; the two left over still serve the third run.
    ASSERT_EQ(matrices.AllocateHeap("Matrices", 5, 60, nullptr, 16), 1);
    const Plain64* base = matrices.Pool();
    Plain64* a = matrices.NewArray(3);
    EXPECT_EQ(a, base);
    const uint32_t live = MemLiveUnitCount();
    Plain64* b = matrices.NewArray(3);  // two left: all three from outside
    EXPECT_FALSE(Inside(b, base, 5 * sizeof(Plain64)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    // Overflow counts elements and not allocations: the run of three adds 3 here but only one live
    // unit.
    EXPECT_EQ(matrices.Overflow(), 3);
    EXPECT_EQ(matrices.Used(), 3);
    EXPECT_EQ(MemLiveUnitCount(), live + 1);
    Plain64* c = matrices.NewArray(2);
    EXPECT_EQ(c, base + 3);
    EXPECT_EQ(matrices.NewArray(0), nullptr);

    // The caller has to pass the same length again, as the run was made with it.
    matrices.DeleteArray(&b, 3);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(MemLiveUnitCount(), live);
    matrices.DeleteArray(&a, 3);
    EXPECT_EQ(a, nullptr);
    // Five slots were handed out in all, and giving a run back leaves that number as it is.
    EXPECT_EQ(matrices.Used(), 5);
}

TEST_F(FastAllocatorTest, UnpooledClosedAndReset) {
    CFastAllocator<Counted> pool;
    ASSERT_EQ(pool.AllocateHeap("AnimInstances", 10, 17, nullptr, 16), 1);
    const Counted* base = pool.Pool();

    // Elements made in this mode have a counter of their own. They use no slot and do not count as
    // overflow.
    pool.SetUnpooled(true);
    Counted* unpooled = pool.New();
    EXPECT_FALSE(Inside(unpooled, base, 10 * sizeof(Counted)));
    EXPECT_EQ(pool.UnpooledCount(), 1);
    EXPECT_EQ(pool.Used(), 0);
    pool.SetUnpooled(false);

    Counted* pooled = pool.New();
    EXPECT_EQ(pooled, base);
    // A closed pool sends New outside although nine of its ten slots are free, and counts that as
    // overflow.
    pool.SetClosed(true);
    Counted* closed = pool.New();
    EXPECT_FALSE(Inside(closed, base, 10 * sizeof(Counted)));
    EXPECT_EQ(pool.Overflow(), 1);

    // Both outside elements are given back one by one, because Reset deals only with the pool's
    // own slots and counters.
    pool.Delete(&unpooled);
    pool.Delete(&closed);
    // Clears the counters and opens the pool again but keeps its block, so the next New returns
    // the first slot.
    pool.Reset(16);
    EXPECT_EQ(pool.Used(), 0);
    EXPECT_EQ(pool.Overflow(), 0);
    EXPECT_EQ(pool.UnpooledCount(), 0);
    EXPECT_FALSE(pool.IsClosed());
    EXPECT_EQ(pool.Pool(), base);
    EXPECT_EQ(pool.New(), base);  // the slots are handed out again, not rebuilt
    // Ten built with the pool, one unpooled and one while closed; the Reset built none.
    EXPECT_EQ(Counted::constructed, 12);
}

// Elements from outside the pool outlive a Reset or a new pool; they are freed the way they were
// made even when the pool's alignment has changed in between.
TEST_F(FastAllocatorTest, OutsideElementsAreFreedByTheAlignmentTheyWereMadeWith) {
    // The pool is made with one alignment and switched to the other while an outside element is
    // still in use. A count above 1 makes that element a run.
    struct Case {
        uint32_t madeWith;
        uint32_t freedUnder;
        int count;
        bool newPool;  // a new pool (AllocateHeap) in place of a Reset
    };
    // The pairs cross between aligned and unaligned in both directions and also raise the
    // alignment, for single elements and runs. The last two change it with a new pool.
    const Case cases[] = {
        {16, 0, 1, false}, {0, 16, 1, false}, {16, 0, 3, false}, {0, 16, 3, false},
        {0, 64, 1, false}, {16, 32, 3, false}, {16, 0, 1, true},  {0, 16, 3, true},
    };
    for (const Case& c : cases) {
        SetUp();
        const uint32_t live = MemLiveUnitCount();
        {
            CFastAllocator<Counted> pool;
            // With a single slot, the New below fills the pool and the next request has to go
            // outside.
            ASSERT_EQ(pool.AllocateHeap("AnimInstances", 1, 17, nullptr, c.madeWith), 1);
            pool.New();  // fills the pool
            Counted* outside = c.count == 1 ? pool.New() : pool.NewArray(c.count);
            if (c.madeWith != 0) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(outside) % c.madeWith, 0u);
            }
            if (c.newPool) {
                ASSERT_EQ(pool.AllocateHeap("AnimInstances", 1, 17, nullptr, c.freedUnder), 1);
            } else {
                pool.Reset(c.freedUnder);
            }
            EXPECT_EQ(pool.Alignment(), c.freedUnder);
            // DeleteArray with a count of 1 also takes back an element that came from New.
            pool.DeleteArray(&outside, c.count);
            EXPECT_EQ(outside, nullptr);
            // Neither the Reset nor the new pool calls Free on the pool's own element, so only the
            // outside ones are counted.
            EXPECT_EQ(Counted::freed, c.count) << c.madeWith << " " << c.freedUnder;
            // A new pool destroys the one element of the old block, and that is taken off here to
            // leave the outside ones.
            EXPECT_EQ(Counted::destroyed - (c.newPool ? 1 : 0), c.count)
                << c.madeWith << " " << c.freedUnder;
        }
        EXPECT_EQ(MemLiveUnitCount(), live) << c.madeWith << " " << c.freedUnder << " " << c.count;
        // The pool has gone out of scope by now, so each element built must also have been
        // destroyed.
        EXPECT_EQ(Counted::constructed, Counted::destroyed);
    }
}

TEST_F(FastAllocatorTest, AlignedBlockKeepsTheDistanceInTheByteBeforeIt) {
    for (uint32_t alignment : {16u, 32u, 64u}) {
        CFastAllocator<Plain64> pool;
        // A capacity of 0 sets the alignment without making a pool block, so the block below is
        // the only one.
        ASSERT_EQ(pool.AllocateHeap("Matrices", 0, 60, nullptr, alignment), 1);
        Plain64* block = nullptr;
        ASSERT_TRUE(pool.AllocateAligned(2, &block));
        const auto* bytes = reinterpret_cast<const unsigned char*>(block);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u);
        // The block is moved forward by at least one byte, so the byte before it always lies
        // within the allocation. Taking the distance away from the block gives the address that
        // the heap returned, which is what has to be freed.
        const unsigned distance = bytes[-1];
        EXPECT_GE(distance, 1u);
        EXPECT_LE(distance, alignment);
        const std::optional<MemAllocUnit> unit = MemFindUnit(bytes - distance);
        ASSERT_TRUE(unit.has_value()) << alignment;
        // One whole alignment is added to make room for the move: for 16 that is 16 + 2 * 64 = 144
        // bytes.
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

// Keeps a running number of living objects, so it is back at 0 when all have been destroyed.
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
    // Each node builds a T of its own, in an allocation separate from the node; that is why the
    // lookup by Data() below finds a unit.
    EXPECT_EQ(Region::alive, 4);
    // The owner of a node's T names the node type, so lists of different types tell apart.
    {
        const std::optional<MemAllocUnit> region = MemFindUnit(nodes[0]->Data());
        ASSERT_TRUE(region.has_value());
        EXPECT_STREQ(region->function, "ListNode<{anonymous}::Region>::__ctor");
        MEM_OWNER("Test", "ListNode test");
        auto* other = new ListNode<Plain64>;
        const std::optional<MemAllocUnit> plain = MemFindUnit(other->Data());
        ASSERT_TRUE(plain.has_value());
        EXPECT_STREQ(plain->function, "ListNode<{anonymous}::Plain64>::__ctor");
        MEM_OWNER("Test", "ListNode test");
        delete other;
    }
    // Append puts the node it is called on at the end of the list that the argument belongs to.
    nodes[1]->Append(nodes[0]);
    nodes[2]->Append(nodes[1]);  // any node of the list will do
    nodes[3]->Append(nodes[0]);
    for (ListNode<Region>* from : nodes) {
        // GetNth counts from the head of the list, whichever node is asked, and gives null outside
        // 0 to 3.
        for (int n = 0; n < 4; ++n) EXPECT_EQ(from->GetNth(n), nodes[n]);
        EXPECT_EQ(from->GetNth(4), nullptr);
        EXPECT_EQ(from->GetNth(-1), nullptr);
    }
    EXPECT_EQ(nodes[0]->Prev(), nullptr);
    EXPECT_EQ(nodes[3]->Next(), nullptr);
    EXPECT_EQ(nodes[2]->Prev(), nodes[1]);

    // The node leaves its old place first, so the order becomes 0, 2, 3, 1.
    nodes[1]->Append(nodes[3]);  // moving a node never closes a loop
    EXPECT_EQ(nodes[0]->GetNth(1), nodes[2]);
    EXPECT_EQ(nodes[0]->GetNth(3), nodes[1]);
    EXPECT_EQ(nodes[1]->Next(), nullptr);
    // Appending a node to itself leaves the list as it was.
    nodes[1]->Append(nodes[1]);
    EXPECT_EQ(nodes[0]->GetNth(3), nodes[1]);

    // Joins the neighbours, giving 0, 3, 1, so that the node can be deleted on its own.
    nodes[2]->Unlink();
    EXPECT_EQ(nodes[0]->Next(), nodes[3]);
    MEM_OWNER("Test", "ListNode test");
    delete nodes[2];
    // Called on the last node, and still deletes the whole list.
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
        // Bit 9 is in byte 9 / 8 = 1 at position 9 % 8 = 1, which gives 0x02; bit 63 is the top
        // bit of byte 7. Bits count from the lowest one of each byte.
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

        // The size is given in bytes, so 2 makes 16 bits. The new bits start cleared: bit 0 was
        // set before and now reads false.
        ASSERT_TRUE(bits.Allocate(2));
        EXPECT_EQ(bits.BitCount(), 16);
        EXPECT_FALSE(bits.Test(0));
        bits.Set(15);
        EXPECT_TRUE(bits.Test(15));
        // Zero bytes is a success that leaves an array without bits and releases the storage from
        // before, as the live count shows.
        EXPECT_TRUE(bits.Allocate(0));
        EXPECT_EQ(bits.BitCount(), 0);
        EXPECT_FALSE(bits.Test(0));
        EXPECT_EQ(MemLiveUnitCount(), live);
    }
    EXPECT_EQ(MemLiveUnitCount(), live);
}

}  // namespace
