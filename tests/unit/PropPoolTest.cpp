/*
 * Checks the pool of debris pieces by breaking one instance into pieces and reading back the
 * records, the projectiles that carry them and the particles drawn for them. A piece record and
 * its projectile point at each other, and the records of one break are linked newest first behind
 * a head. The tests build this state either by detaching pieces or by restoring a hand-written
 * block of 8-byte save entries, then compare record indices, priorities and flags. Indices can be
 * stated outright because each test starts with empty pools and records and projectile slots are
 * handed out in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "ParticleTestSupport.h"
#include "ProjectileTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "dynamics/PropPool.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ProjectileManager.h"

namespace {

// Installs a pool of 15 records as the global one for the length of a test, over a projectile pool
// of its own. The broken instance and its debris object are members, so they outlive the pieces
// made from them.
class PropPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        MEM_OWNER("PropPoolTest", "SetUp");
        // A fixed seed makes the random launch values the same on each run; the tests still check
        // ranges, not exact draws.
        SeedRandomTables(1);
        projectiles_ = std::make_unique<TestProjectilePool>();
        heap_ = std::make_unique<CLinearBuffer>(4096, "PropPoolTestHeap");
        // Fifteen records, of which at most eight may carry the flag; the last test fills that
        // limit.
        pool_ = std::make_unique<CPropPool>(15, 8);
        ASSERT_EQ(pool_->AllocatePieces(heap_.get()), 1);
        saved_ = g_pPropPool;
        g_pPropPool = pool_.get();
        debris_.Init(nullptr);
        debris_.objectType = OTYPE_ENV;
        for (BoundRecord* b : {&debris_.nodeBounds, &debris_.objectBounds}) {
            // The box is centred on (0, 5, 0) with half extents of 10 each way, so the instance
            // placed at x = 100 has its box centre at (100, 5, 0).
            b->minimum = FVEC3{-10, -5, -10};
            b->maximum = FVEC3{10, 15, 10};
            b->Derive();
            b->sphere.radius = 30.0f;
        }
        instance_.Init(nullptr, 0);
        instance_.Setup(0, &debris_, nullptr, FVEC3{100, 0, 0}, FVEC3{}, nullptr);
    }
    void TearDown() override {
        g_pPropPool = saved_;
        // The instance goes before the debris object it was set up with.
        instance_.Free();
        debris_.Free();
        // Reset by hand while the piece records still exist. Left to member destruction, the
        // projectile pool would go last, after the piece pool and the heap holding its records.
        projectiles_.reset();
    }
    // Returns the pool's running count of calls, not the number of pieces made, so a second break
    // gives 2 whatever its size.
    int Detach(int count, uint32_t priority, int blast = 0) {
        return pool_->DetachPieces(&instance_, &debris_, count, static_cast<int32_t>(priority), blast, 1.0f, 0);
    }
    // The indices of a group, newest first.
    std::vector<int> Chain(int head) const {
        std::vector<int> out;
        // The limit of 20 is above the 15 records, so links that run in a circle give a chain that
        // is too long instead of a test that hangs.
        for (const PropPiece* p = pool_->PieceAt(head); p != nullptr && out.size() < 20; p = p->next) {
            out.push_back(pool_->IndexOf(p));
        }
        return out;
    }
    bool IsHead(int index) const { return (pool_->PieceAt(index)->flags & PropPiece::kChainHead) != 0; }
    std::vector<uint8_t> SaveBlock() const {
        // The filler value differs from the zeros expected for free records, so a byte that Save
        // skipped would show up in a comparison.
        std::vector<uint8_t> bytes(15 * 8, 0xAB);
        ByteWriter out(bytes.data(), bytes.size());
        EXPECT_TRUE(pool_->Save(out));
        EXPECT_EQ(out.Position(), bytes.size());
        return bytes;
    }

    std::unique_ptr<TestProjectilePool> projectiles_;
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CPropPool> pool_;
    CPropPool* saved_ = nullptr;
    CEnvObject debris_;
    CEnvInstance instance_;
};

TEST_F(PropPoolTest, PiecesLaunchFromTheBrokenBoxAsOneGroup) {
    TestParticleRing ring;
    EXPECT_EQ(Detach(3, 0x2fffffff, 0), 1);
    EXPECT_EQ(Detach(2, 0x3fffffff, 1), 2);
    EXPECT_EQ(pool_->InUseCount(), 5);
    // The first break takes records 0, 1 and 2 in turn; each new piece goes in front of the last,
    // which leaves 2 as the head.
    EXPECT_EQ(Chain(2), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Chain(4), (std::vector<int>{4, 3}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IsHead(i), i == 2 || i == 4) << i;

    ASSERT_EQ((*projectiles_)->GetActiveCount(), 5u);
    for (uint32_t i = 0; i < 5; ++i) {
        const CProjectile& l = *projectiles_->At(i);
        // Slots 3 and 4 belong to the second call, the one made with blast set.
        const bool blast = i >= 3;
        // Within the box (centre (100, 5, 0), half extents 10, 10, 10) and flying outward.
        EXPECT_LE(std::abs(l.origin.x - 100.0f), 10.0f);
        EXPECT_LE(std::abs(l.origin.y - 5.0f), 10.0f);
        EXPECT_LE(std::abs(l.origin.z), 10.0f);
        EXPECT_EQ(l.kind, 102);
        // The launch's flags, and the piece and timed life the pool adds.
        EXPECT_EQ(l.flags, (blast ? 0x4056u : 0x56u) | CProjectile::FLAG_CARRIES_PIECE | CProjectile::FLAG_TIMED);
        // A blast doubles both ends of the speed range, from 100..250 to 200..500.
        EXPECT_GE(l.speed, blast ? 200.0f : 100.0f);
        EXPECT_LE(l.speed, blast ? 500.0f : 250.0f);
        // Tested both ways: a blast piece must have an elevation within 30..60 and a plain piece
        // must fall outside it.
        EXPECT_EQ(l.elevation >= 30.0f && l.elevation <= 60.0f, blast);
        EXPECT_EQ(l.hitHook, &CPropPool::PropPieceHit);
    }
    const PropPiece* piece = pool_->PieceAt(0);
    ASSERT_NE(piece->projectile, nullptr);
    EXPECT_EQ(piece->projectile->Piece(), piece);
    EXPECT_GE(piece->projectile->lifetime, 2500u);
    EXPECT_EQ(piece->projectile->endTime, piece->projectile->launchTime + piece->projectile->lifetime);
    ASSERT_NE(piece->projectile->particle, nullptr);
    EXPECT_EQ(piece->projectile->particle->model, &debris_);
    // Record 3 is the first piece of the second break, so it carries that call's priority.
    EXPECT_EQ(pool_->PieceAt(3)->basePriority, 0x3fffffffu);
    // A fragment and a dust swirl for each piece.
    EXPECT_EQ(ring->GetLiveCount(), 10u);
}

TEST_F(PropPoolTest, TwentyPiecesOnAnEmptyPoolMakeFifteenAndStillRaiseDust) {
    TestParticleRing ring;
    Detach(20, 0x2fffffff);
    EXPECT_EQ(pool_->InUseCount(), 15);
    EXPECT_EQ(Chain(14).size(), 15u);
    EXPECT_EQ((*projectiles_)->GetActiveCount(), 15u);
    // Each of the 15 pieces made adds a fragment and a swirl, and the 5 that found no record still
    // add a swirl: 35 in all.
    EXPECT_EQ(ring->GetLiveCount(), 15u * 2u + 5u);
}

TEST_F(PropPoolTest, AFullPoolReusesTheNewestPieceOfTheLeastImportantGroup) {
    Detach(5, 0x2fffffff);  // records 0..4
    Detach(5, 0x3fffffff);  // 5..9
    Detach(5, 0x2fffffff);  // 10..14
    // Kept before the next break, because record 14 is about to be given to a new piece with
    // another projectile.
    CProjectile* evicted = pool_->PieceAt(14)->projectile;
    // The first and third groups tie as least important. Record 14 goes first, then 13, then 12,
    // as each becomes its group's newest; the new group fills them in that order, so its head is
    // 12.
    Detach(3, 0x4fffffff);
    EXPECT_EQ(pool_->InUseCount(), 15);
    // Ties go to the last record: the third group loses its newest three, one at a time.
    EXPECT_EQ(Chain(12), (std::vector<int>{12, 13, 14}));
    EXPECT_TRUE(IsHead(11));
    EXPECT_EQ(Chain(11), (std::vector<int>{11, 10}));
    EXPECT_EQ(Chain(4).size(), 5u);
    EXPECT_EQ(pool_->PieceAt(12)->basePriority, 0x4fffffffu);
    EXPECT_EQ(pool_->PieceAt(11)->priority, 0x2fffffffu);
    // The evicted pieces' projectiles were released; the new pieces fly in the slots after them.
    for (int i : {12, 13, 14}) {
        ASSERT_NE(pool_->PieceAt(i)->projectile, nullptr);
        EXPECT_FALSE(pool_->PieceAt(i)->projectile->IsFree());
        EXPECT_EQ(pool_->PieceAt(i)->projectile->Piece(), pool_->PieceAt(i));
    }
    EXPECT_TRUE(evicted->IsFree());
    EXPECT_EQ((*projectiles_)->GetActiveCount(), 15u);

    // Pieces less important than every group make nothing.
    const uint32_t cursor = (*projectiles_)->GetCursor();
    Detach(4, 0x0fffffff);
    // An unmoved cursor shows that the call gave up before asking for a projectile.
    EXPECT_EQ((*projectiles_)->GetCursor(), cursor);
    EXPECT_EQ(Chain(12), (std::vector<int>{12, 13, 14}));
}

TEST_F(PropPoolTest, NoRecordsOrNoDebrisMakeNothing) {
    // AllocatePieces is not called on this pool, so it has no records to hand out.
    CPropPool bare(15, 8);
    filetest::ReportCatcher reports;
    EXPECT_EQ(bare.DetachPieces(&instance_, &debris_, 3, 0x2fffffff, 0, 1.0f, 0), 0);
    EXPECT_EQ(bare.DetachPieces(&instance_, &debris_, 3, 0x2fffffff, 0, 1.0f, 0), 0);
    // Two failing calls leave one report: the complaint is not repeated.
    EXPECT_EQ(reports.Count("prop pool"), 1u);
    // Without a default the call counts but throws nothing.
    EXPECT_EQ(pool_->DetachPieces(&instance_, nullptr, 3, 0x2fffffff, 0, 1.0f, 0), 1);
    EXPECT_EQ(pool_->InUseCount(), 0);
    pool_->SetDefaultDebris(&debris_);
    // The same call with null debris now falls back on the default. It returns 2 because the empty
    // call before it was counted too.
    EXPECT_EQ(pool_->DetachPieces(&instance_, nullptr, 3, 0x2fffffff, 0, 1.0f, 0), 2);
    EXPECT_EQ(pool_->InUseCount(), 3);
    pool_->ForgetPieces();
    // Forgetting the pieces also restarts the call count and drops the default debris.
    EXPECT_EQ(pool_->CallCount(), 0);
    EXPECT_EQ(pool_->GetDefaultDebris(), nullptr);
}

TEST_F(PropPoolTest, NoFreeProjectileGivesTheRecordBack) {
    // Leaves two projectile slots free, so of the four pieces asked for two fly and the records of
    // the others must not stay in use.
    for (uint32_t i = 0; i < CProjectileManager::kDefaultCapacity - 2; ++i) projectiles_->FireBlank();
    Detach(4, 0x2fffffff);
    EXPECT_EQ(pool_->InUseCount(), 2);
    EXPECT_EQ(Chain(1), (std::vector<int>{1, 0}));
}

// Save entries written from the block's table: priority, projectile, next, code, state.
struct PropEntry {
    // Picks the entry's place in the block and is not itself written.
    int record;
    uint32_t priority;
    uint8_t projectile, next, code, state;
};
// Builds a whole block of 15 entries; records not listed stay all zero, which is how a free record
// is saved.
std::vector<uint8_t> PropBlock(const std::vector<PropEntry>& entries) {
    std::vector<uint8_t> bytes(15 * 8, 0);
    for (const PropEntry& e : entries) {
        uint8_t* p = &bytes[static_cast<size_t>(e.record) * 8];
        // The priority is stored low byte first: 0x3fffffff becomes ff ff ff 3f.
        p[0] = static_cast<uint8_t>(e.priority);
        p[1] = static_cast<uint8_t>(e.priority >> 8);
        p[2] = static_cast<uint8_t>(e.priority >> 16);
        p[3] = static_cast<uint8_t>(e.priority >> 24);
        p[4] = e.projectile;
        p[5] = e.next;
        p[6] = e.code;
        p[7] = e.state;
    }
    return bytes;
}

TEST_F(PropPoolTest, SaveWritesEachRecordsEntryAndZerosForFreeOnes) {
    Detach(3, 0x3fffffff);
    // The oldest piece ends the chain by naming itself as next, so record 0 holds 0. Code 3 stands
    // for the base priority 0x3fffffff, and state 6 marks the head where plain members have 2.
    const std::vector<uint8_t> expected = PropBlock({
        {0, 0x3fffffff, 0, 0, 3, 2},
        {1, 0x3fffffff, 1, 0, 3, 2},
        {2, 0x3fffffff, 2, 1, 3, 6},
    });
    EXPECT_EQ(SaveBlock(), expected);
}

TEST_F(PropPoolTest, RestoreRebuildsHeadsAndChains) {
    // Restore ties pieces to projectiles that are already flying, so slots 0 to 3 must be filled
    // first.
    for (int i = 0; i < 4; ++i) projectiles_->FireBlank();
    // Piece 0 heads a group of three, piece 4 flies alone and is flagged; 7 is a stray state.
    const std::vector<uint8_t> block = PropBlock({
        {0, 500, 0, 1, 2, 6},
        {1, 0x2fffffff, 1, 2, 2, 2},
        {2, 0x2fffffff, 2, 2, 2, 2},
        {4, 700, 3, 4, 4, 7},
    });
    ByteReader in(block.data(), block.size());
    pool_->Restore(in);
    EXPECT_EQ(in.Position(), block.size());
    EXPECT_EQ(pool_->InUseCount(), 4);
    EXPECT_EQ(pool_->FlaggedCount(), 1);
    EXPECT_EQ(Chain(0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Chain(4), (std::vector<int>{4}));
    EXPECT_TRUE(IsHead(0));
    EXPECT_TRUE(IsHead(4));
    EXPECT_FALSE(IsHead(1));
    // The base comes from the saved code 4, not from the saved priority of 700, which is the value
    // already lowered.
    EXPECT_EQ(pool_->PieceAt(4)->basePriority, 0x4fffffffu);
    EXPECT_EQ(pool_->PieceAt(2)->projectile, projectiles_->At(2));
    EXPECT_EQ(projectiles_->At(3)->Piece(), pool_->PieceAt(4));
    // Saving again gives the same bytes, so nothing in a sound block is lost or altered by
    // restoring it.
    EXPECT_EQ(SaveBlock(), block);
}

TEST_F(PropPoolTest, RestoreRepairsWhatItCannotTrust) {
    for (int i = 0; i < 6; ++i) projectiles_->FireBlank();
    struct Case {
        const char* what;
        std::vector<PropEntry> entries;
        int inUse;
        std::vector<std::vector<int>> chains;  // from each listed head
        const char* report;
    };
    // Bad links are handled by kind. A next of 15 lies past the last record, 14, and costs the
    // piece itself; a next naming a free record just ends the chain there. In the cycle 0, 1, 2, 1
    // the link back from 2 is cut and all three pieces stay.
    const std::vector<Case> cases = {
        {"projectile 50", {{0, 1, 50, 0, 2, 6}, {1, 1, 1, 1, 2, 6}}, 1, {{1}}, "not flying"},
        {"projectile not flying", {{0, 1, 20, 0, 2, 6}}, 0, {}, "not flying"},
        {"next 15", {{0, 1, 0, 15, 2, 6}, {1, 1, 1, 1, 2, 6}}, 1, {{1}}, "as next; the piece is free"},
        {"next names a free record", {{0, 1, 0, 3, 2, 6}}, 1, {{0}}, "names free piece 3"},
        {"code 9", {{0, 1, 0, 0, 9, 6}}, 1, {{0}}, "priority code 9"},
        {"cycle", {{0, 1, 0, 1, 2, 6}, {1, 1, 1, 2, 2, 2}, {2, 1, 2, 1, 2, 2}}, 3, {{0, 1, 2}}, "circle"},
        {"self cycle of two", {{3, 1, 3, 4, 2, 2}, {4, 1, 4, 3, 2, 2}}, 2, {}, "circle"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = PropBlock(c.entries);
        filetest::ReportCatcher reports;
        ByteReader in(block.data(), block.size());
        // The same pool is restored for every case with no clearing between, so the exact counts
        // also show that Restore drops what was there before.
        pool_->Restore(in);
        EXPECT_EQ(pool_->InUseCount(), c.inUse) << c.what;
        EXPECT_TRUE(reports.Contains(c.report)) << c.what;
        for (const std::vector<int>& chain : c.chains) EXPECT_EQ(Chain(chain[0]), chain) << c.what;
        // Starts from every record, not just heads, since the last case is a circle with no head;
        // an uncut circle would reach the limit of 20.
        for (int i = 0; i < 15; ++i) EXPECT_LT(Chain(i).size(), 15u) << c.what;
    }
    EXPECT_EQ(pool_->PieceAt(0)->basePriority, 0x2fffffffu);

    // A block cut short leaves the missing records free and the reader failed.
    const std::vector<uint8_t> block = PropBlock({{0, 1, 0, 0, 2, 6}, {14, 1, 1, 14, 2, 6}});
    filetest::ReportCatcher reports;
    // 60 bytes hold seven and a half entries: record 0 is read whole, while record 14 would begin
    // at byte 112.
    ByteReader cut(block.data(), 60);
    pool_->Restore(cut);
    EXPECT_TRUE(cut.Failed());
    EXPECT_EQ(pool_->InUseCount(), 1);
    EXPECT_TRUE(reports.Contains("cut short"));
}

TEST_F(PropPoolTest, LandingLiesFlatOrBouncesByItsSpeed) {
    CEnvInstance ground;
    ground.Init(nullptr, 0);
    // One speed on each side of 50, the limit above which a landing piece bounces.
    for (float speed : {40.0f, 60.0f}) {
        (*projectiles_)->Reset();
        Detach(1, 0x2fffffff);
        CProjectile* projectile = pool_->PieceAt(0)->projectile;
        ASSERT_NE(projectile, nullptr);
        CParticle fragment;
        fragment.position = FVEC3{1, 10, 2};
        fragment.orientation = FVEC3{30, 40, 50};
        fragment.flags = CParticle::FLAG_TURNING;
        projectile->AttachParticle(&fragment);
        projectile->speed = speed;
        // Falling straight down onto level ground.
        projectile->previousPosition = FVEC3{0, 10, 0};
        projectile->position = FVEC3{0, 0, 0};
        _HITINFO hit;
        hit.instance = &ground;
        hit.plane.normal = FVEC3{0, 1, 0};
        projectile->OnHit(&hit);
        if (speed > 50.0f) {
            EXPECT_TRUE(projectile->IsActive());
            // The bounce keeps six tenths of the speed: 60 becomes 36, now pointing straight up.
            EXPECT_FLOAT_EQ(projectile->speed, 36.0f);
            EXPECT_NEAR(projectile->elevation, 90.0f, 1e-3f);
            EXPECT_NEAR(projectile->verticalSpeed, 36.0f, 0.1f);
            EXPECT_NEAR(projectile->origin.y, 0.5f, 1e-5f) << "half a unit back along the path";
            EXPECT_EQ(projectile->particle, &fragment);
        } else {
            EXPECT_FLOAT_EQ(projectile->speed, speed);
            EXPECT_EQ(projectile->particle, nullptr);
            EXPECT_TRUE(fragment.IsLive()) << "the fragment is unlinked, not killed";
            // The fragment is lifted two units from its height of 10, and below it keeps its
            // heading of 40 while the other two angles go to zero.
            EXPECT_FLOAT_EQ(fragment.position.y, 12.0f);
            EXPECT_EQ(fragment.orientation.x, 0.0f);
            EXPECT_EQ(fragment.orientation.y, 40.0f);
            EXPECT_EQ(fragment.orientation.z, 0.0f);
            EXPECT_EQ(fragment.flags & CParticle::FLAG_TURNING, 0u);
            EXPECT_NE(fragment.flags & CParticle::FLAG_FADING, 0u);
            // The fragment is no longer moved by the projectile, so it takes over the projectile's
            // lifetime to fade by itself.
            EXPECT_EQ(fragment.lifetime, projectile->lifetime);
        }
        EXPECT_EQ(pool_->InUseCount(), 1) << "a landed piece stays until its life ends";
    }
    ground.Free();
}

TEST_F(PropPoolTest, EndOfLifeFreesThePieceButKeepsItsGroupHeadless) {
    Detach(3, 0x2fffffff);  // 2 -> 1 -> 0
    CProjectile* head = pool_->PieceAt(2)->projectile;
    CParticle fragment;
    fragment.flags = 0;
    head->AttachParticle(&fragment);
    // A null hit is how the hook is told that the projectile's life has ended.
    CPropPool::PropPieceHit(head, nullptr);
    EXPECT_EQ(fragment.State(), static_cast<uint32_t>(CParticle::STATE_DYING));
    EXPECT_EQ(head->particle, nullptr);
    EXPECT_EQ(pool_->InUseCount(), 2);
    // This path does not pass the head flag on, so records 1 and 0 stay linked with no head.
    EXPECT_FALSE(IsHead(1));
    EXPECT_EQ(pool_->PieceAt(2)->projectile, head);

    // Freed by the projectile manager instead, the head passes its flag on.
    (*projectiles_)->Reset();
    // The reset also released the two pieces left from above; otherwise the count below would be
    // 3, not 1.
    Detach(2, 0x2fffffff);  // 1 -> 0
    pool_->FreePiece(pool_->PieceAt(1));
    EXPECT_EQ(pool_->InUseCount(), 1);
    EXPECT_EQ(pool_->PieceAt(1)->projectile, nullptr);
    EXPECT_TRUE(IsHead(0));
}

TEST_F(PropPoolTest, EachFrameLowersThePriorityByTheClockAndFadesTheFragment) {
    TestParticleRing ring;
    CClock* savedClock = g_pGameClock;
    // The piece's update reads the global game clock, so it is pointed at the ring's clock, which
    // this test steps by hand, and put back at the end.
    g_pGameClock = ring.clock.get();
    Detach(1, 0x0fffffff);
    CProjectile* projectile = pool_->PieceAt(0)->projectile;
    ASSERT_NE(projectile->particle, nullptr);
    // With both factors at 1 the expected alpha depends on the elapsed part of the life alone.
    projectile->particle->fadeFactor = 1.0f;
    projectile->particle->alpha = 1.0f;
    projectile->position = FVEC3{5, 6, 7};
    // Half the piece's life on (the clock counts at most 500 ms a frame).
    for (int i = 0; i < 4; ++i) ring.clock->AdvanceMs(projectile->lifetime / 8);
    CPropPool::PropPieceUpdate(projectile);
    EXPECT_EQ(pool_->PieceAt(0)->priority, 0x0fffffffu - GameMilliseconds());
    EXPECT_FLOAT_EQ(projectile->particle->position.x, 5.0f);
    const uint32_t alphaByte = projectile->particle->colour >> 24;
    // Half of 255 is 127.5; the margin of 1 covers the rounding in the eighths and in the byte.
    EXPECT_NEAR(static_cast<double>(alphaByte), 127.0, 1.0);
    g_pGameClock = savedClock;
}


TEST_F(PropPoolTest, AtTheFlaggedLimitANewPieceTakesTheFlagOfTheLeastImportant) {
    // The blanks are given the bounce flag by hand so that losing it can be seen on the projectile
    // as well as on the piece.
    for (int i = 0; i < 8; ++i) projectiles_->FireBlank()->flags = CProjectile::FLAG_MAY_BOUNCE;
    // Eight flagged single pieces; piece 5 is the least important.
    std::vector<PropEntry> entries;
    for (int i = 0; i < 8; ++i) {
        // Each piece names itself as next, making eight groups of one; state 7 is a head that is
        // also flagged.
        entries.push_back({i, i == 5 ? 100u : 1000u, static_cast<uint8_t>(i), static_cast<uint8_t>(i), 2, 7});
    }
    const std::vector<uint8_t> block = PropBlock(entries);
    ByteReader in(block.data(), block.size());
    pool_->Restore(in);
    ASSERT_EQ(pool_->FlaggedCount(), 8);
    Detach(1, 0x2fffffff);
    EXPECT_EQ(pool_->PieceAt(5)->flags & PropPiece::kFlagged, 0u);
    EXPECT_EQ(projectiles_->At(5)->flags & CProjectile::FLAG_MAY_BOUNCE, 0u);
    EXPECT_NE(projectiles_->At(4)->flags & CProjectile::FLAG_MAY_BOUNCE, 0u);
    // The count drops to 7 because this new piece, made without blast, is not flagged itself.
    EXPECT_EQ(pool_->FlaggedCount(), 7);
    // Freeing the unflagged piece leaves the count alone.
    pool_->FreePiece(pool_->PieceAt(5));
    EXPECT_EQ(pool_->FlaggedCount(), 7);
}

}  // namespace
