/*
 * Exercises the pool of fading trails from start to drawing. AddTrail takes a free slot, AddPoint
 * writes into that trail's ring of points, End marks it as ending, and Update then moves the fade
 * index towards the head until the slot is freed. BuildRibbon turns the surviving points into a
 * linked chain, newest first, and Render files such chains in an order table. The clock is stepped
 * by hand because point adding and fading both depend on it. Save and restore work on fixed
 * records of 828 bytes, so a block keeps its size whatever the slots hold.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "FileTestSupport.h"
#include "SceneTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "shell/GameLinks.h"
#include "world/TrailManager.h"

namespace {

// A trail pool of its own: an arena, a hand-stepped game clock and the manager, installed as the
// world's pool for the test's life.
class TrailManagerTest : public ::testing::Test {
protected:
    // The pool is installed in g_pTrailManager because the save test reaches it through GameLinks,
    // not through the fixture's member. Allocate must succeed before trails can be added.
    void SetUp() override
    {
        MEM_OWNER("TrailManagerTest", "arena");
        arena = std::make_unique<CLinearBuffer>(CTrailManager::kDefaultCapacity * sizeof(CTrail) + 64, "trails");
        clock = std::make_unique<CClock>(&source);
        clock->AdvanceMs(1000);
        trails = std::make_unique<CTrailManager>(CTrailManager::kDefaultCapacity, clock.get());
        saved = g_pTrailManager;
        g_pTrailManager = trails.get();
        ASSERT_TRUE(trails->Allocate(arena.get()));
    }
    // Runs before the members are destroyed, so the global never points at a dead manager.
    void TearDown() override { g_pTrailManager = saved; }

    // A frame of the given length, then the fade step.
    void Step(uint32_t ms)
    {
        // Time moves before Update, which compares the clock with each ending trail's next fade
        // time.
        clock->AdvanceMs(ms);
        trails->Update();
    }
    // Starts a type 0 trail with no first point, then adds points whose x is their index, so tests
    // can tell the order. With points 0 it may be called on a full pool, since the null trail is
    // then not touched.
    CTrail* Plain(int points)
    {
        CTrail* t = trails->AddTrail(0, 1.0f, 0.5f, 0.25f, 1.0f, nullptr);
        clock->AdvanceMs(1);  // past the millisecond of the start
        for (int i = 0; i < points; ++i) t->AddPoint(FVEC3{static_cast<float>(i), 0.0f, 0.0f});
        return t;
    }

    // The clock points at this source and the manager at the clock, so the order of declaration
    // matters: destruction runs from the last member back to the first.
    CHandTimeSource source;
    std::unique_ptr<CLinearBuffer> arena;
    std::unique_ptr<CClock> clock;
    std::unique_ptr<CTrailManager> trails;
    CTrailManager* saved = nullptr;
};

// One trail record written from the block's offset table.
struct TrailRecordFields {
    // The defaults describe a live trail of length 32 with no points; a test changes just the
    // fields it is about.
    uint8_t flags = CTrail::STATE_LIVE;
    float firstX = 0.0f;
    uint8_t count = 0, length = 32, fadeIndex = 0, head = 0;
    uint32_t nextFadeTime = 0;
    float red = 1.0f, green = 1.0f, blue = 1.0f, alpha = 1.0f, width = 100.0f;
    uint32_t creationTime = 0;
};

// Offsets that follow from these writes: points from 4, count at 772, nextFadeTime at 776, bounds
// at 780, colour at 804, width at 820 and creationTime at 824, for 828 bytes in all.
void WriteTrailRecord(ByteWriter& out, const TrailRecordFields& f)
{
    out.U8(f.flags);
    out.Zeros(3);
    out.F32(f.firstX);
    out.Zeros(764);  // the other 63 points and two coordinates of the first
    out.U8(f.count);
    out.U8(f.length);
    out.U8(f.fadeIndex);
    out.U8(f.head);
    out.U32(f.nextFadeTime);
    // Three large positive values and then three large negative ones: an inside-out box, which
    // holds no point yet.
    for (int i = 0; i < 6; ++i) out.F32(i < 3 ? CTrail::kBoundsStart : -CTrail::kBoundsStart);
    out.F32(f.red);
    out.F32(f.green);
    out.F32(f.blue);
    out.F32(f.alpha);
    out.F32(f.width);
    out.U32(f.creationTime);
}

TEST_F(TrailManagerTest, StartingATrailSetsItUpFromItsType)
{
    const FVEC3 first{1.0f, 2.0f, 3.0f};
    const uint32_t now = clock->GetMilliseconds();
    CTrail* t = trails->AddTrail(12, 0.5f, 0.25f, 1.0f, 0.75f, &first);
    ASSERT_NE(t, nullptr);
    // The type sits above the two state bits, so type 12 gives 48 plus the state. The option flags
    // are bits of the same byte, which is why a flag divided by 4 can be passed as a type below.
    EXPECT_EQ(t->flags, 12 * 4 + CTrail::STATE_LIVE);
    EXPECT_EQ(t->count, 1);
    EXPECT_EQ(t->points[0].y, 2.0f);
    EXPECT_GE(t->length, 16);
    EXPECT_LT(t->length, 64);
    EXPECT_EQ(t->width, 100.0f);
    EXPECT_EQ(t->creationTime, now);
    EXPECT_EQ(trails->GetCursor(), 1u);
    // Long doubles 32; long and random is kept within the ring of 64.
    EXPECT_EQ(trails->AddTrail(CTrail::FLAG_LONG / 4, 1, 1, 1, 1, nullptr)->length, 64);
    // The length is random, so one try would prove little. Each trail is freed again to keep the
    // loop from filling the pool.
    for (int i = 0; i < 20; ++i) {
        CTrail* both = trails->AddTrail((CTrail::FLAG_LONG | CTrail::FLAG_RANDOM_LENGTH) / 4, 1, 1, 1, 1, nullptr);
        ASSERT_NE(both, nullptr);
        EXPECT_LE(both->length, 64);
        both->SetState(CTrail::STATE_FREE);
    }
    EXPECT_EQ(trails->IndexOf(t), 0);
    EXPECT_EQ(trails->IndexOf(nullptr), -1);
    // A record that isn't in the pool's storage, to check that IndexOf tests the range.
    CTrail outside;
    EXPECT_EQ(trails->IndexOf(&outside), -1);
}

TEST_F(TrailManagerTest, PointsFillTheRingDropTheSecondOfTheFirstMillisecondAndOverwriteTheOldest)
{
    const FVEC3 first{0.0f, 0.0f, 0.0f};
    CTrail* t = trails->AddTrail(0, 1, 1, 1, 1, &first);
    t->AddPoint(FVEC3{9.0f, 0.0f, 0.0f});
    EXPECT_EQ(t->count, 1) << "no second point in the millisecond of the start";
    clock->AdvanceMs(1);
    // Slot 0 already holds the first point. Points 1 to 31 fill slots 1 to 31, the 32nd wraps to
    // slot 0, and the head ends at 1, which is now the oldest point.
    for (int i = 1; i <= 32; ++i) t->AddPoint(FVEC3{static_cast<float>(i), 0.0f, 0.0f});
    EXPECT_EQ(t->count, 32);
    EXPECT_EQ(t->head, 1);
    EXPECT_EQ(t->points[0].x, 32.0f) << "the 33rd point took the oldest slot";
    EXPECT_EQ(t->points[1].x, 1.0f);

    // Every other frame: odd frames add nothing.
    CTrail* sparse = trails->AddTrail(CTrail::FLAG_EVERY_OTHER_FRAME / 4, 1, 1, 1, 1, nullptr);
    const uint32_t before = sparse->count;
    // Two frames in a row contain one even and one odd, so exactly one point is added whichever
    // comes first.
    clock->Tick();
    sparse->AddPoint(FVEC3{});
    clock->Tick();
    sparse->AddPoint(FVEC3{});
    EXPECT_EQ(sparse->count, before + 1);
}

TEST_F(TrailManagerTest, AnEndingTrailFadesAtItsPaceAndIsFreedAtItsHead)
{
    CTrail* t = Plain(10);
    ASSERT_EQ(t->count, 10);
    t->End();
    EXPECT_EQ(t->State(), CTrail::STATE_ENDING);
    // A marker value: if the second End set the time afresh, 5 would be lost. It also lies in the
    // past, so the fade can begin with the next step.
    t->nextFadeTime = 5;
    t->End();
    EXPECT_EQ(t->nextFadeTime, 5u) << "ending twice changes nothing";

    // 10 ms frames: a step of 1 (1.28 truncated); the fade moves at most once in 9 ms.
    for (int i = 0; i < 8; ++i) Step(10);
    EXPECT_EQ(t->fadeIndex, 8);
    EXPECT_EQ(t->State(), CTrail::STATE_ENDING);
    // Ten points put the head at 10. The ninth step brings the fade index to 9, the slot of the
    // newest point, and that frees the trail.
    Step(10);
    EXPECT_EQ(t->State(), CTrail::STATE_FREE) << "freed when the fade index reaches 9";

    // A live trail is never faded by the manager.
    CTrail* live = Plain(5);
    for (int i = 0; i < 20; ++i) Step(100);
    EXPECT_EQ(live->State(), CTrail::STATE_LIVE);
    EXPECT_EQ(live->fadeIndex, 0);
}

TEST_F(TrailManagerTest, ALongFedTrailStillFadesOutAndFreesItsRecord)
{
    CTrail* t = trails->AddTrail(0, 1, 1, 1, 1, nullptr);
    for (int i = 0; i < 1000; ++i) {
        clock->AdvanceMs(1);
        t->AddPoint(FVEC3{static_cast<float>(i), 0.0f, 0.0f});
        // The head must wrap inside the ring. A head that ran on would leave the fade index
        // chasing a value outside the slots.
        ASSERT_LT(t->head, t->length);
    }
    EXPECT_EQ(t->count, 32);
    // 999 is 31 * 32 + 7, so the last point lies in slot 7.
    EXPECT_EQ(t->points[999 % 32].x, 999.0f);
    t->End();
    // The limit of 100 frames makes a trail that never fades fail the check below instead of
    // hanging the test.
    for (int i = 0; i < 100 && !t->IsFree(); ++i) Step(100);
    EXPECT_TRUE(t->IsFree());
}

TEST_F(TrailManagerTest, AFullPoolAnswersNullAndAFailedAllocationMakesEveryOperationANoOp)
{
    for (uint32_t i = 0; i < CTrailManager::kDefaultCapacity; ++i) ASSERT_NE(Plain(0), nullptr);
    EXPECT_EQ(trails->AddTrail(0, 1, 1, 1, 1, nullptr), nullptr);
    // Every slot is live, so Update frees none by itself. Ending trail 7, which has no points,
    // opens the one slot the next add can find.
    trails->Trail(7)->End();
    Step(10);
    EXPECT_EQ(trails->AddTrail(0, 1, 1, 1, 1, nullptr), trails->Trail(7)) << "the search wraps round";

    MEM_OWNER("TrailManagerTest", "tiny");
    // 64 bytes can't hold the records, so Allocate fails and the manager is left without storage.
    CLinearBuffer tiny(64, "tiny");
    CTrailManager bare(CTrailManager::kDefaultCapacity, clock.get());
    EXPECT_FALSE(bare.Allocate(&tiny));
    EXPECT_EQ(bare.AddTrail(0, 1, 1, 1, 1, nullptr), nullptr);
    bare.Update();
    bare.ClearAll();
    ByteWriter out;
    // Without storage the save still writes 32 records and the restore still reads past them,
    // which keeps the neighbouring blocks at their places.
    EXPECT_TRUE(bare.Save(out, 32));
    EXPECT_EQ(out.Buffer().size(), 32u * CTrailManager::kRecordSize);
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    bare.Restore(in, 32);
    EXPECT_EQ(in.Position(), out.Buffer().size());
}

TEST_F(TrailManagerTest, TheSaveIsTheTrailsImageAndRestoresToTheSameBytes)
{
    const FVEC3 first{5.0f, 6.0f, 7.0f};
    const uint32_t now = clock->GetMilliseconds();
    CTrail* live = trails->AddTrail(12, 1.0f, 0.69f, 0.21f, 0.8f, &first);
    live->width = 25.0f;
    // Moves past the millisecond of the start, in which a second point would be dropped.
    clock->AdvanceMs(3);
    live->AddPoint(FVEC3{8.0f, 9.0f, 10.0f});
    CTrail* ending = Plain(6);
    ending->End();
    Step(10);

    ByteWriter out;
    ASSERT_TRUE(GameLinks().SaveBlock(FSB_TRAILS, out, 32));
    ASSERT_EQ(out.Buffer().size(), 26496u);
    const std::vector<uint8_t>& bytes = out.Buffer();
    EXPECT_EQ(bytes[0], live->flags);
    // The state byte and its padding take 4 bytes and the first point 12, so the second point's x
    // is at 16.
    EXPECT_EQ(LoadLE32(&bytes[4 + 12]), 0x41000000u) << "second point x = 8.0";
    EXPECT_EQ(bytes[772], 2);
    EXPECT_EQ(bytes[773], live->length);
    EXPECT_EQ(LoadLE32(&bytes[780]), 0x4F800000u) << "bounds start at 2^32";
    EXPECT_EQ(LoadLE32(&bytes[820]), 0x41C80000u) << "width 25.0";
    EXPECT_EQ(LoadLE32(&bytes[824]), now);
    EXPECT_EQ(bytes[828], CTrail::STATE_ENDING);
    EXPECT_EQ(bytes[828 + 774], 1) << "fade index";
    EXPECT_EQ(bytes[2 * 828], CTrail::STATE_FREE);

    // Emptied first, so that the equal bytes at the end come from the restore and not from what
    // was left in the pool.
    trails->ClearAll();
    ByteReader in(bytes.data(), bytes.size());
    GameLinks().RestoreBlock(FSB_TRAILS, in, 32);
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(trails->CountInUse(), 2u);
    ByteWriter again;
    GameLinks().SaveBlock(FSB_TRAILS, again, 32);
    EXPECT_EQ(again.Buffer(), bytes);
}

TEST_F(TrailManagerTest, HostileTrailRecordsLeaveTheirTrailsFreeAndTheChainAligned)
{
    filetest::ReportCatcher reports;
    const struct {
        uint8_t count, length, fadeIndex, head;
        bool kept;
        // Expected results after reduction. Head 100 with length 32 is 3 * 32 + 4, so it becomes
        // 4. The fade index drops by the same 96: 120 becomes 24, while 70 would go below zero and
        // becomes 0.
        uint8_t keptHead, keptFade;
    } cases[] = {
        {10, 32, 0, 0, true, 0, 0},
        {0, 0, 0, 0, false, 0, 0},       // no length
        {10, 200, 0, 0, false, 0, 0},    // longer than the ring
        {40, 32, 0, 0, false, 0, 0},     // more points than the length
        {32, 32, 70, 100, true, 4, 0},   // a running head of the original form: reduced by 96
        {32, 32, 120, 100, true, 4, 24},
    };
    ByteWriter block;
    for (const auto& c : cases) {
        TrailRecordFields f;
        f.flags = CTrail::STATE_ENDING | CTrail::FLAG_BRIGHT;
        f.count = c.count;
        f.length = c.length;
        f.fadeIndex = c.fadeIndex;
        f.head = c.head;
        WriteTrailRecord(block, f);
    }
    TrailRecordFields stateless;
    stateless.flags = CTrail::FLAG_BRIGHT;  // state 0: stays free
    stateless.count = 3;
    WriteTrailRecord(block, stateless);
    // Reading this value after the restore proves that refused records were consumed in full as
    // well.
    block.U32(0xC0FFEEu);  // what follows the block in the chain

    ByteReader in(block.Buffer().data(), block.Buffer().size());
    trails->Restore(in, 7);
    EXPECT_EQ(in.U32(), 0xC0FFEEu);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CTrail* t = trails->Trail(static_cast<uint32_t>(i));
        EXPECT_EQ(!t->IsFree(), cases[i].kept) << i;
        if (!cases[i].kept) continue;
        EXPECT_EQ(t->flags, CTrail::STATE_ENDING | CTrail::FLAG_BRIGHT);
        EXPECT_EQ(t->head, cases[i].keptHead) << i;
        EXPECT_EQ(t->fadeIndex, cases[i].keptFade) << i;
    }
    EXPECT_TRUE(trails->Trail(6)->IsFree());
    EXPECT_TRUE(reports.Contains("length 200"));

    // Restored trails fade out; a block cut short restores what it holds.
    for (int i = 0; i < 100; ++i) Step(100);
    EXPECT_EQ(trails->CountInUse(), 0u);
    // Room for one whole record and 100 bytes of the second. The first is restored and the partial
    // one is not, although 32 were asked for.
    ByteReader cut(block.Buffer().data(), 828 + 100);
    trails->Restore(cut, 32);
    EXPECT_EQ(trails->CountInUse(), 1u);
    EXPECT_TRUE(reports.Contains("ends inside the trail block"));
}

TEST_F(TrailManagerTest, RibbonsRunFromAClearThinTailToTheFullHeadAndTwoPointsDrawNothing)
{
    MEM_OWNER("TrailManagerTest", "heap");
    COrderTableHeap heap(COrderTableHeap::kWorldEntries);
    ASSERT_EQ(heap.AllocPool(nullptr), 1);
    CColour ambient;
    ambient.red = ambient.green = ambient.blue = 0.5f;

    CTrail* two = Plain(2);
    EXPECT_EQ(CTrailManager::BuildRibbon(*two, heap, ambient, 0), nullptr);
    // A ribbon needs at least three points; with fewer, the heap must not be touched.
    EXPECT_EQ(heap.Used(), 0u);

    CTrail* three = Plain(3);
    three->width = 30.0f;
    three->flags |= CTrail::FLAG_BRIGHT | CTrail::FLAG_DRAW_BIT1;
    const RibbonPoint* e = CTrailManager::BuildRibbon(*three, heap, ambient, 0);
    std::vector<const RibbonPoint*> chain;
    for (; e != nullptr; e = e->nextPoint) chain.push_back(e);
    ASSERT_EQ(chain.size(), 3u);
    // Width and alpha fall evenly from the newest point to the oldest. With three points the steps
    // are 3/3, 2/3 and 1/3, so 30 gives 30, 20, 10 and 255 gives 255, 170, 85.
    const float widths[3] = {30.0f, 20.0f, 10.0f};
    const uint32_t alphas[3] = {255, 170, 85};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i]->kind, static_cast<uint32_t>(ORDER_RIBBON));
        EXPECT_FLOAT_EQ(chain[i]->width, widths[i]);
        EXPECT_EQ(chain[i]->colour >> 24, alphas[i]);
        EXPECT_EQ(chain[i]->colour & 0xFFFFFFu, 0xFF7F3Fu) << "red 1, green 0.5, blue 0.25";
        EXPECT_EQ(chain[i]->position.x, static_cast<float>(2 - i)) << "newest first";
        EXPECT_EQ(chain[i]->flags, RibbonPoint::ADDITIVE | RibbonPoint::FAR_PLANE);
    }

    // Colours per viewport: lit by the ambient; night vision turns bright trails light and
    // plain ones green.
    const struct {
        float red, green, blue;
        uint8_t flags;
        int nightVision;
        // Channels are scaled by 255 and truncated. Plain trails in night vision keep just their
        // green: 0.69 * 255 = 175.95, which is AF. A lit trail is multiplied by the ambient 0.5,
        // so red 1.0 gives 127, or 7F.
        uint32_t rgb;
    } colours[] = {
        {1.0f, 0.69f, 0.21f, CTrail::FLAG_BRIGHT, 1, 0xE5FFE5},  // sum 1.9: (0.9, 1.0, 0.9)
        {1.0f, 0.69f, 0.21f, 0, 1, 0x00AF00},
        {1.0f, 1.0f, 0.5f, CTrail::FLAG_BRIGHT, 1, 0xFFFFFF},  // sum above 2: white
        {0.2f, 0.3f, 0.1f, CTrail::FLAG_BRIGHT, 1, 0x339919},  // sum 0.6: green takes it
        {1.0f, 0.5f, 0.2f, CTrail::FLAG_LIT, 1, 0x7F3F19},     // lit: the ambient, even in night vision
        {1.0f, 0.69f, 0.21f, CTrail::FLAG_BRIGHT, 0, 0xFFAF35},
    };
    for (const auto& c : colours) {
        CTrail* t = Plain(4);
        // Swaps the option bits but keeps the state bits, so the trail stays live.
        t->flags = static_cast<uint8_t>((t->flags & CTrail::STATE_MASK) | c.flags);
        t->red = c.red;
        t->green = c.green;
        t->blue = c.blue;
        const RibbonPoint* newest = CTrailManager::BuildRibbon(*t, heap, ambient, c.nightVision);
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->colour & 0xFFFFFFu, c.rgb) << std::hex << c.rgb;
        t->SetState(CTrail::STATE_FREE);
    }

    // A fade index left behind the head is brought up to it; a full heap skips the trail.
    CTrail* ended = Plain(5);
    // Far outside the 32 slots of this trail's ring, so BuildRibbon has to correct it before using
    // it.
    ended->fadeIndex = 200;
    ASSERT_NE(CTrailManager::BuildRibbon(*ended, heap, ambient, 0), nullptr);
    EXPECT_EQ(ended->fadeIndex, ended->head);
    // A heap of size 1 has no room for the chain, so the trail is left out and null comes back.
    COrderTableHeap tiny(1);
    ASSERT_EQ(tiny.AllocPool(nullptr), 1);
    EXPECT_EQ(CTrailManager::BuildRibbon(*ended, tiny, ambient, 0), nullptr);
}

class TrailRenderTest : public scene::OrderTableSceneTest {
protected:
    void SetUp() override
    {
        OrderTableSceneTest::SetUp();
        MEM_OWNER("TrailRenderTest", "arena");
        arena = std::make_unique<CLinearBuffer>(CTrailManager::kDefaultCapacity * sizeof(CTrail) + 64, "trails");
        ASSERT_TRUE(trails.Allocate(arena.get()));
    }
    // Writes the count and points straight into the record. AddPoint would drop points in the
    // millisecond of the start, and this manager has no clock to step past it.
    void Trail(float z, int points)
    {
        CTrail* t = trails.AddTrail(0, 1, 1, 1, 1, nullptr);
        t->count = static_cast<uint8_t>(points);
        for (int i = 0; i < points; ++i) t->points[i] = FVEC3{static_cast<float>(i * 10), 0.0f, z};
    }

    std::unique_ptr<CLinearBuffer> arena;
    CTrailManager trails{CTrailManager::kDefaultCapacity, nullptr};
};

TEST_F(TrailRenderTest, TrailsBehindTheCameraOrTooShortAreNotDrawn)
{
    CColour ambient;
    Trail(-200.0f, 5);  // behind
    Trail(200.0f, 2);   // too short
    trails.Render(table, heap, *camera, ambient, 0);
    EXPECT_EQ(heap.Used(), 0u);
    // A lowest used bucket equal to the bucket count means that the table is empty.
    EXPECT_EQ(table.GetLowestUsed(), table.GetBucketCount());

    Trail(200.0f, 4);
    trails.Render(table, heap, *camera, ambient, 0);
    // The two earlier trails are still in the pool, so the four points counted here belong to the
    // new trail alone.
    EXPECT_EQ(heap.Used(), 4 * sizeof(RibbonPoint));
    EXPECT_LT(table.GetLowestUsed(), table.GetBucketCount());
}

}  // namespace
