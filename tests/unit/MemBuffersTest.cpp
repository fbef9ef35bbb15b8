/*
 * Checks two allocators that end their memory with a four-byte guard, one filling linearly and one
 * a ring of records, and then a per-category memory count. Buffers are built directly or carved
 * out of a parent, pushed to their limits, and compared with sizes worked out by hand. Ring tests
 * learn of drops through a callback that appends to one global list, so a test must clear that
 * list before relying on it. Misuse is counted by catching reporter lines.
 */
#include "Core/MemBuffers.h"

#include "Core/DebugMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the message reporter's lines for one test.
class ReportCapture {
public:
    // The sink holds a raw pointer to this object, so it must stay in place until the destructor
    // unhooks it. The destructor sets no sink rather than the earlier one, so captures do not
    // nest.
    ReportCapture() { SetDebugMessageSink(&ReportCapture::Take, this); }
    ~ReportCapture() { SetDebugMessageSink(nullptr, nullptr); }
    std::vector<std::string> lines;

private:
    static void Take(const char* line, void* user) {
        static_cast<ReportCapture*>(user)->lines.emplace_back(line);
    }
};

TEST(LinearBuffer, NewBufferIsFilledGuardedAndNamed) {
    CLinearBuffer buffer(64, "Scratch");
    ASSERT_NE(buffer.Buffer(), nullptr);
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(buffer.Buffer()[i], 0xFA);
    // The guard lies directly behind the usable bytes and is not counted in Size().
    EXPECT_EQ(std::memcmp(buffer.Buffer() + 64, "LBUF", 4), 0);
    EXPECT_STREQ(buffer.Name(), "Scratch");
    EXPECT_EQ(buffer.Size(), 64u);
    EXPECT_EQ(buffer.FreeBytes(), 64u);
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_FALSE(buffer.IsBorrowed());

    // A name of 31 characters is kept whole; one of 32 is not cut but leaves the name empty.
    const std::string name31(31, 'n');
    const std::string name32(32, 'n');
    EXPECT_STREQ(CLinearBuffer(8, name31.c_str()).Name(), name31.c_str());
    EXPECT_STREQ(CLinearBuffer(8, name32.c_str()).Name(), "");
    EXPECT_STREQ(CLinearBuffer(8, nullptr).Name(), "");
}

TEST(LinearBuffer, AllocationPadsToTheAlignment) {
    CLinearBuffer buffer(256, "Pads");
    // Bring the fill point to 3 bytes past a 16-byte boundary, wherever the memory lies.
    const auto start = reinterpret_cast<uintptr_t>(buffer.Buffer());
    // If start % 16 is 5, lead is (3 + 16 - 5) % 16 = 14, and 5 + 14 = 19 is 3 past a boundary.
    // The added 16 keeps the unsigned subtraction from wrapping.
    const size_t lead = (3 + 16 - start % 16) % 16;
    if (lead > 0) {
        ASSERT_NE(buffer.Allocate(lead, 1), nullptr);
    }
    ASSERT_EQ((start + buffer.Used()) % 16, 3u);

    auto* block = static_cast<uint8_t*>(buffer.Allocate(10, 16));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(buffer.Used() - lead, 23u);  // 13 bytes of padding and the 10 asked for
    EXPECT_EQ(buffer.FreeBytes(), 256u - buffer.Used());

    EXPECT_EQ(buffer.Allocate(4, 3), nullptr);  // not a power of two
    EXPECT_TRUE(buffer.GuardIntact());
}

TEST(LinearBuffer, ExactFitFreeAndMarks) {
    CLinearBuffer buffer(32, "Fit");
    EXPECT_EQ(buffer.Allocate(33, 1), nullptr);
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Allocate(32, 1), buffer.Buffer());
    EXPECT_EQ(buffer.Allocate(1, 1), nullptr);
    EXPECT_EQ(buffer.FreeBytes(), 0u);
    // Free takes a byte count off the end of the fill, not a pointer: 32 - 12 leaves 20. Freeing
    // more than is used stops at zero.
    buffer.Free(12);
    EXPECT_EQ(buffer.Used(), 20u);
    buffer.Free(21);  // more than the fill level
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.FreeBytes(), 32u);

    ASSERT_NE(buffer.Allocate(4, 1), nullptr);
    const int first = buffer.PushMark();
    EXPECT_EQ(first, 0);
    ASSERT_NE(buffer.Allocate(5, 1), nullptr);
    EXPECT_EQ(buffer.PushMark(), 1);
    ASSERT_NE(buffer.Allocate(6, 1), nullptr);
    // The fill level was 4 + 5 + 6 = 15. Popping to the first mark returns to its level of 4 and
    // also discards the mark set after it.
    EXPECT_EQ(buffer.PopToMark(first), 4u);
    EXPECT_EQ(buffer.Used(), 4u);
    EXPECT_EQ(buffer.FreeBytes(), 28u);
    EXPECT_EQ(buffer.MarkCount(), 0);

    // Capturing starts only here, so the two lines counted below come from the refused mark and
    // the bad pop.
    ReportCapture reports;
    for (int i = 0; i < CLinearBuffer::kMaxMarks; ++i) EXPECT_EQ(buffer.PushMark(), i);
    EXPECT_EQ(buffer.PushMark(), -1);  // a fifth mark is refused
    EXPECT_EQ(buffer.PopToMark(7), 4u);  // not a held mark: nothing changes
    EXPECT_EQ(buffer.MarkCount(), CLinearBuffer::kMaxMarks);
    EXPECT_EQ(reports.lines.size(), 2u);
    buffer.Reset();
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.MarkCount(), 0);
}

TEST(LinearBuffer, ChildBuffersBorrowTheirParentsMemory) {
    CLinearBuffer parent(128, "Global Heap");
    CLinearBuffer child;
    EXPECT_EQ(child.Allocate(1, 1), nullptr);  // empty until made
    ASSERT_TRUE(child.InitInArena(&parent, 60, "Decal Part Heap"));
    EXPECT_TRUE(child.IsBorrowed());
    EXPECT_EQ(child.Size(), 60u);
    // The child's 60 bytes and its own 4-byte guard both come out of the parent; alignment padding
    // may add more, hence no exact figure.
    EXPECT_GE(parent.Used(), 64u);
    EXPECT_EQ(std::memcmp(child.Buffer() + 60, "LBUF", 4), 0);
    EXPECT_GE(child.Buffer(), parent.Buffer());
    EXPECT_LE(child.Buffer() + 64, parent.Buffer() + parent.Used());

    CLinearBuffer tooBig;
    // At most 64 of the parent's 128 bytes are left, too few for 100, and the failed buffer stays
    // without memory.
    EXPECT_FALSE(tooBig.InitInArena(&parent, 100, "Too Big"));
    EXPECT_EQ(tooBig.Buffer(), nullptr);
    EXPECT_TRUE(parent.GuardIntact());
}

TEST(RingBuffer, RecordSizesRoundUpToSixteen) {
    CLinearBuffer parent(512, "Parent");
    CRingBuffer ring(&parent, 256);
    EXPECT_TRUE(ring.IsBorrowed());
    EXPECT_EQ(std::memcmp(ring.Buffer() + 256, "RBUF", 4), 0);
    // Each record takes its data plus 8 bytes, rounded up to 16: 9 + 8 = 17 becomes 32, and 25 + 8
    // = 33 becomes 48. Together they take 144 of 256 bytes, so the write position never wraps and
    // can be subtracted.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 16}, {9, 32}, {8, 16}, {24, 32}, {25, 48}};
    for (const auto& [n, taken] : sizes) {
        const uint32_t before = ring.WritePosition();
        auto* data = static_cast<uint8_t*>(ring.Allocate(n));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data, ring.Buffer() + before + 8);
        EXPECT_EQ(ring.WritePosition() - before, taken) << n;
    }
    EXPECT_EQ(ring.RecordCount(), 5u);
}

struct Dropped {
    void* first;      // data address
    uint32_t second;  // data size
    uint32_t id;      // the record's first word, read while the record still exists
};
std::vector<Dropped> g_dropped;
// Reads four bytes whatever the size. Even a one-byte record takes 16 bytes, 8 of them behind the
// data address, so the read stays inside it.
void RecordDrop(void* data, uint32_t size) {
    uint32_t id = 0;
    std::memcpy(&id, data, sizeof id);
    g_dropped.push_back({data, size, id});
}

TEST(RingBuffer, FullRingDropsTheOldestRecord) {
    g_dropped.clear();
    CLinearBuffer parent(128, "Parent");
    CRingBuffer ring(&parent, 64);
    ring.SetDropCallback(RecordDrop);
    void* first = ring.Allocate(24);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(g_dropped.empty());
    // 32 bytes are left, but a record needs its own 32 and 8 more.
    void* second = ring.Allocate(24);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(g_dropped.size(), 1u);
    EXPECT_EQ(g_dropped[0].first, first);
    EXPECT_EQ(g_dropped[0].second, 24u);
    EXPECT_EQ(ring.RecordCount(), 1u);
    EXPECT_TRUE(ring.GuardIntact());
}

TEST(RingBuffer, RecordThatCanNeverFitIsRefused) {
    struct Case {
        uint32_t ringSize;
        uint32_t n;
        bool fits;
    };
    // A record fits only if its rounded size plus 8 is strictly below the ring size. For the
    // largest n, adding 8 in 32 bits would wrap to 7, so the request must be refused before such a
    // sum is trusted.
    const Case cases[] = {
        {64, 40, true},   // 48 + 8 < 64
        {64, 41, false},  // 64 + 8
        {56, 33, false},  // 48 + 8 == 56
        {57, 33, true},
        {64, 0xFFFFFFFFu, false},
        {4, 1, false},    // too small to hold any record
    };
    for (const Case& c : cases) {
        ReportCapture reports;
        CLinearBuffer parent(128, "Parent");
        CRingBuffer ring(&parent, c.ringSize);
        g_dropped.clear();
        ring.SetDropCallback(RecordDrop);
        if (c.fits) {
            ASSERT_NE(ring.Allocate(1), nullptr);  // something to drop on the way
        }
        EXPECT_EQ(ring.Allocate(c.n) != nullptr, c.fits) << c.ringSize << " " << c.n;
        if (!c.fits) {
            EXPECT_TRUE(g_dropped.empty());
        }
        // A refusal reports one line, while dropping an old record to make room reports nothing.
        EXPECT_EQ(reports.lines.size(), c.fits ? 0u : 1u);
        EXPECT_TRUE(ring.GuardIntact());
    }
}

struct Visit {
    std::vector<uint32_t> ids;
    std::vector<void*> addresses;
};

void CollectRecord(void* data, uint32_t, void* user) {
    auto* visit = static_cast<Visit*>(user);
    uint32_t id = 0;
    std::memcpy(&id, data, sizeof id);
    visit->ids.push_back(id);
    visit->addresses.push_back(data);
}

// n must be at least 4, because the id is written over the first four data bytes, where both
// callbacks read it back.
void* AllocateNumbered(CRingBuffer& ring, uint32_t n, uint32_t id) {
    void* data = ring.Allocate(n);
    if (data != nullptr) std::memcpy(data, &id, sizeof id);
    return data;
}

TEST(RingBuffer, ForEachAfterAWrapRunsFromTheOldestToTheNewest) {
    g_dropped.clear();
    CLinearBuffer parent(256, "Parent");
    CRingBuffer ring(&parent, 128);
    ring.SetDropCallback(RecordDrop);
    void* r0 = AllocateNumbered(ring, 24, 0);
    void* r1 = AllocateNumbered(ring, 24, 1);
    void* r2 = AllocateNumbered(ring, 24, 2);
    // The first three records fill 96 of 128 bytes. The 32 left are short of the 40 needed, and so
    // are the 32 freed by dropping record 0, which is why record 1 goes too.
    void* r3 = AllocateNumbered(ring, 24, 3);  // wraps to the start, dropping 0 and 1
    ASSERT_NE(r3, nullptr);
    ASSERT_EQ(g_dropped.size(), 2u);
    EXPECT_EQ(g_dropped[0].first, r0);
    EXPECT_EQ(g_dropped[1].first, r1);
    EXPECT_EQ(r3, ring.Buffer() + 8);

    Visit visit;
    ring.ForEach(CollectRecord, &visit);
    // Record 2 comes first although it lies at the higher address: the walk follows age, not
    // position.
    EXPECT_EQ(visit.ids, (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(visit.addresses, (std::vector<void*>{r2, r3}));

    ring.Reset();  // forgets the callback too
    g_dropped.clear();
    // Ten records of 48 bytes far exceed 128, so old ones must be dropped; the empty list shows
    // that the callback is gone.
    for (uint32_t i = 0; i < 10; ++i) ASSERT_NE(AllocateNumbered(ring, 40, i), nullptr);
    EXPECT_TRUE(g_dropped.empty());
}

// Many records of mixed sizes: every record is either still in the ring or was dropped, drops
// come strictly in age order, the walk sees the survivors oldest first, and nothing ever writes
// outside the ring.
TEST(RingBuffer, MixedSizesKeepAgeOrder) {
    g_dropped.clear();
    CLinearBuffer parent(2048, "Parent");
    CRingBuffer ring(&parent, 1024);
    ring.SetDropCallback(RecordDrop);
    std::mt19937 random(7);
    // The id expected at the next drop, which is also the oldest record still held.
    uint32_t nextDrop = 0;
    for (uint32_t id = 0; id < 3000; ++id) {
        // Sizes run from 4, just enough for the id, to 303. The largest takes 320 bytes and 8
        // more, well under 1024, so no request may fail.
        const uint32_t n = 4 + random() % 300;
        auto* data = static_cast<uint8_t*>(AllocateNumbered(ring, n, id));
        ASSERT_NE(data, nullptr);
        // Writing every remaining byte makes a record that overlaps a neighbour or the guard show
        // up as a wrong id or a broken guard.
        std::memset(data + 4, 0x5A, n - 4);
        for (const Dropped& dropped : g_dropped) {
            ASSERT_EQ(dropped.id, nextDrop++);
            ASSERT_GE(dropped.second, 4u);
        }
        g_dropped.clear();
        Visit visit;
        ring.ForEach(CollectRecord, &visit);
        ASSERT_EQ(visit.ids.size(), ring.RecordCount());
        // Starting at the next id to drop, ending at the newest and rising by one, the walk proves
        // that no record was lost or seen twice.
        ASSERT_EQ(visit.ids.front(), nextDrop);
        ASSERT_EQ(visit.ids.back(), id);
        for (size_t i = 1; i < visit.ids.size(); ++i) ASSERT_EQ(visit.ids[i], visit.ids[i - 1] + 1);
    }
    EXPECT_TRUE(ring.GuardIntact());
    EXPECT_TRUE(parent.GuardIntact());
}

TEST(RingBuffer, OwnsItsMemoryWithoutAParent) {
    CRingBuffer ring(nullptr, 64);
    EXPECT_FALSE(ring.IsBorrowed());
    EXPECT_NE(ring.Allocate(8), nullptr);
    EXPECT_TRUE(ring.GuardIntact());
}

TEST(MemStat, CountsBytesAndItemsPerCategory) {
    // The counts are shared by the whole process, so the test clears them before and after.
    MemStatReset();
    MemStatAdd(39, 4096);
    MemStatAdd(39, 1024);
    MemStatAdd(42, 10);
    MemStatAdd(70, 5);  // outside: ignored
    MemStatAdd(-1, 5);
    EXPECT_EQ(MemStatBytes(39), 5120);
    // Items count the calls, not the bytes: two additions make 5120 bytes.
    EXPECT_EQ(MemStatItems(39), 2);
    EXPECT_EQ(MemStatBytes(42), 10);
    EXPECT_EQ(MemStatItems(70), 0);
    MemStatSetCategory(40);
    EXPECT_EQ(MemStatCurrentCategory(), 40);
    MemStatClearCategory();
    // With no category set, the current one reads as -1, which the counters above ignore.
    EXPECT_EQ(MemStatCurrentCategory(), -1);
    MemStatReset();
    EXPECT_EQ(MemStatBytes(39), 0);
}

}  // namespace
