/*
 * Exercises the particle ring: filling and taking over slots, setting particles up from the kind
 * table, frame updates, saving and loading, and timers that scatter particles through a region.
 * Most tests build a TestParticleRing, add particles, overwrite fields on the returned slot, then
 * advance the clock and update in one Step, so ages come out exact. A particle goes from live to
 * dying in one update and from dying to free in the next, which is why several tests step once
 * more before counting. The save tests build raw records by hand, and the region tests swap in
 * global timer and region managers that have to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "GameStateTestSupport.h"
#include "ParticleTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"
#include "world/RegionManager.h"
#include "shell/TimerPool.h"

namespace {

const FVEC3 kOrigin{0.0f, 0.0f, 0.0f};

TEST(ParticleKindTest, NamesAndColourPacking)
{
    // The numbers matter as well as the names, because a saved record holds its kind as a plain
    // byte.
    EXPECT_EQ(FindValueByName(g_particleKindNames, "PT_EXPLOSION"), 4);
    EXPECT_EQ(FindValueByName(g_particleKindNames, "PT_HEAVY_DEBRIS"), 26);
    EXPECT_STREQ(FindTextByValue(g_particleKindNames, 13), "PT_SURFACECHUNK");
    // Channels above 1 keep only their low byte: 8.0 packs to 0xF8.
    EXPECT_EQ(PackParticleColour(8.0f, 8.0f, 1.0f, 1.0f), 0xFFF8F8FFu);
    // Alpha lands in the top byte, then red, green and blue. Fractions are cut, not rounded: 0.5 x
    // 255 = 127.5 gives 0x7F, and 0.15 x 255 = 38.25 gives 0x26.
    EXPECT_EQ(PackParticleColour(0.5f, 0.0f, 0.0f, 0.15f), 0x267F0000u);
}

TEST(ParticleManagerTest, NoSlotsOrAKindWithoutARowGiveNoParticle)
{
    CHandTimeSource source;
    CClock clock(&source);
    // The capacity comes from the byte budget alone, so it already reads 250 although no slot
    // memory exists until Allocate succeeds.
    CParticleManager bare(g_particleKinds, 250 * sizeof(CParticle), &clock);
    EXPECT_EQ(bare.GetCapacity(), 250u);
    EXPECT_EQ(bare.AddParticle(kOrigin, PT_FLAME), nullptr) << "no slots before a level";
    MEM_OWNER("ParticleManagerTest", "tiny arena");
    // 64 bytes cannot hold 250 particles, so Allocate reports failure and the manager stays in its
    // state without slots.
    CLinearBuffer tiny(64, "tiny");
    EXPECT_FALSE(bare.Allocate(&tiny));
    EXPECT_EQ(bare.AddParticle(kOrigin, PT_FLAME), nullptr);
    // With no slots these two calls must simply return; the test passes by getting past them.
    bare.Update();
    bare.KillEmitterParticles(3);

    TestParticleRing ring;
    // 27 is the first number past the last row of the kind table. A refused kind must not use up a
    // slot, hence the live count of 0.
    EXPECT_EQ(ring->AddParticle(kOrigin, 27), nullptr);
    EXPECT_EQ(ring->AddParticle(kOrigin, 200), nullptr);
    EXPECT_EQ(ring->GetLiveCount(), 0u);
    // Only the low byte names the kind.
    CParticle* p = ring->AddParticle(kOrigin, 0x100 + PT_GIB);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, PT_GIB);
    EXPECT_EQ(p->DrawKind(), 1u);
}

TEST(ParticleManagerTest, AFullyLockedRingRefusesAndStampsTheMillisecond)
{
    TestParticleRing ring;
    // Cartridges come up with the locked flag set, so 250 of them leave the default ring with no
    // slot that can be taken over.
    for (int i = 0; i < 250; ++i) ASSERT_NE(ring->AddParticle(kOrigin, PT_SPENTCARTRIDGE), nullptr);
    EXPECT_EQ(ring->GetLiveCount(), 250u);
    // The first failure walks the whole ring and remembers the current millisecond. Later requests
    // in that millisecond are turned away at once, and only those add to the refused count.
    EXPECT_EQ(ring->AddParticle(kOrigin, PT_SPENTCARTRIDGE), nullptr);
    EXPECT_EQ(ring->GetRefusedCount(), 0u) << "the first refusal scans";
    EXPECT_EQ(ring->AddParticle(kOrigin, PT_FLAME), nullptr);
    EXPECT_EQ(ring->GetRefusedCount(), 1u) << "the second in the same millisecond does not";

    // Unlocking slot 100 goes unnoticed until the clock moves, because the stamped millisecond is
    // checked before any slot. One millisecond later the scan finds it, clears the refused count
    // and leaves the cursor just behind it, at 101.
    ring->Particle(100)->flags &= ~static_cast<uint32_t>(CParticle::FLAG_LOCKED);
    EXPECT_EQ(ring->AddParticle(kOrigin, PT_FLAME), nullptr) << "still the stamped millisecond";
    ring.clock->AdvanceMs(1);
    CParticle* p = ring->AddParticle(kOrigin, PT_FLAME);
    EXPECT_EQ(ring->IndexOf(p), 100);
    EXPECT_EQ(ring->GetRefusedCount(), 0u);
    EXPECT_EQ(ring->GetCursor(), 101u);
    EXPECT_EQ(ring->GetLiveCount(), 250u) << "a live slot taken over is already counted";
}

TEST(ParticleManagerTest, AnUnlockedLiveParticleAtTheCursorIsTakenOver)
{
    TestParticleRing ring(4);
    CParticle* first = ring->AddParticle(kOrigin, PT_GUN_SMOKE);
    for (int i = 0; i < 3; ++i) ring->AddParticle(kOrigin, PT_GUN_SMOKE);
    // Four adds in a ring of four wrap the cursor back to slot 0, so the next add meets the first
    // particle, which is still live but not locked.
    ASSERT_EQ(ring->GetCursor(), 0u);
    // A leftover emitter number would let KillEmitterParticles end the new particle for the old
    // owner, so a takeover has to put back 255, the value for no emitter.
    first->emitterIndex = 7;
    CParticle* taken = ring->AddParticle(FVEC3{5.0f, 0.0f, 0.0f}, PT_FLAME);
    EXPECT_EQ(taken, first);
    EXPECT_EQ(first->kind, PT_FLAME);
    EXPECT_EQ(first->emitterIndex, 255);
    EXPECT_FLOAT_EQ(first->position.x, 5.0f);
    EXPECT_EQ(ring->GetLiveCount(), 4u);

    EXPECT_EQ(ring->IndexOf(nullptr), -1);
    // IndexOf accepts only exact slot starts: four bytes into a slot is refused, and so is first +
    // 4, the address just past the last of the four slots.
    EXPECT_EQ(ring->IndexOf(reinterpret_cast<const CParticle*>(reinterpret_cast<const char*>(first) + 4)), -1);
    EXPECT_EQ(ring->IndexOf(first + 4), -1);
}

TEST(ParticleManagerTest, InitialisationFromTheKindRow)
{
    // The starting angle and the leaf's frame are drawn at random; a fixed seed makes the run
    // repeatable, while the checks only ask for the range.
    SeedRandomTables(3);
    TestParticleRing ring;
    const CParticle* smoke = ring->AddParticle(kOrigin, PT_ALPHA_SMOKE);
    ASSERT_NE(smoke, nullptr);
    // The row's flags are copied, and the timed and sized bits are added during set-up. The mask
    // removes the state bits, which are checked separately.
    EXPECT_EQ(smoke->flags & CParticle::ROW_FLAGS_MASK, 0x28918u | CParticle::FLAG_TIMED | CParticle::FLAG_SIZED);
    EXPECT_EQ(smoke->State(), CParticle::STATE_LIVE);
    EXPECT_EQ(smoke->colour, PackParticleColour(0.7f, 0.7f, 0.7f, 0.3f));
    EXPECT_EQ(smoke->frameCount, 20);
    EXPECT_EQ(smoke->animationRate, 30);
    EXPECT_EQ(smoke->lifetime, 2000u);
    EXPECT_EQ(smoke->birthTime, ring.clock->GetMilliseconds());
    EXPECT_GE(smoke->angle, 0.0f);
    EXPECT_LT(smoke->angle, 359.0f);
    EXPECT_FLOAT_EQ(smoke->size, 75.0f);

    const CParticle* leaf = ring->AddParticle(kOrigin, PT_LEAF);
    EXPECT_EQ(leaf->frameCount, 1) << "leaves are not animated";
    EXPECT_GE(leaf->frame, 0.0f);
    EXPECT_LT(leaf->frame, 1.0f);

    // Keep state stops the set-up after the flags: the slot's old values stay.
    g_particleKinds[PT_LENSFLARE].flags |= CParticle::FLAG_KEEP_STATE;
    CParticle* kept = ring->AddParticle(kOrigin, PT_LENSFLARE);
    // The kind table is global and shared with the other tests, so the borrowed flag is taken off
    // again straight after the add.
    g_particleKinds[PT_LENSFLARE].flags &= ~static_cast<uint32_t>(CParticle::FLAG_KEEP_STATE);
    // This slot had never been used, so the old value that stays is the zero from allocation.
    EXPECT_FLOAT_EQ(kept->size, 0.0f);
}

// AddParticle multiplies the row's size by the factor twice: 40 x 1.75 x 1.75 = 122.5. SetSize
// replaces that result and applies the factor once: 40 x 1.75 = 70. Code that wants an exact size
// therefore has to allow for one factor, and Reset brings the factor back to 1.
TEST(ParticleManagerTest, TheSizeFactorAppliesTwiceUnlessTheCallerSetsTheSize)
{
    TestParticleRing ring;
    ring->SetSizeFactor(1.75f);
    const CParticle* unset = ring->AddParticle(kOrigin, PT_LIGHT_DEBRIS);
    EXPECT_FLOAT_EQ(unset->size, 40.0f * 3.0625f);
    CParticle* set = ring->AddParticle(kOrigin, PT_LIGHT_DEBRIS);
    set->SetSize(40.0f);
    EXPECT_FLOAT_EQ(set->size, 70.0f);
    EXPECT_NE(set->flags & CParticle::FLAG_SIZED, 0u);
    set->SetSize(100.0f);
    ring->Reset();
    EXPECT_FLOAT_EQ(ring->GetSizeFactor(), 1.0f);
    EXPECT_EQ(ring->GetLiveCount(), 0u);
}

TEST(ParticleManagerTest, AnExplosionEndsByItsFramesOrItsLifetime)
{
    struct Case {
        const char* what;
        uint32_t extraFlags;
        uint32_t lifetime;
        int stepsToDie;  // of 40 ms
    };
    // Each step is 40 ms. At 25 frames a second that is one frame a step, so sixteen frames last
    // 16 steps. At 10 a second only 6.4 frames pass in 16 steps, so the 640 ms lifetime ends it
    // instead. A lifetime of 200 ms is over after 5 steps.
    const Case cases[] = {
        {"sixteen frames at 25 a second", 0, 5000, 16},
        {"its 640 ms at 10 frames a second", CParticle::FLAG_SLOW_ANIMATION, 640, 16},
        {"a short lifetime first", 0, 200, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestParticleRing ring;
        CParticle* p = ring->AddParticle(kOrigin, PT_EXPLOSION);
        p->flags |= c.extraFlags;
        p->lifetime = c.lifetime;
        for (int step = 1; step <= c.stepsToDie; ++step) {
            // Checking for a live state before every step pins the end to exactly the last step,
            // not merely by then.
            ASSERT_EQ(p->State(), CParticle::STATE_LIVE) << "step " << step;
            ring.Step(40);
        }
        EXPECT_EQ(p->State(), CParticle::STATE_DYING);
        EXPECT_EQ(ring->GetLiveCount(), 1u) << "dying is still counted";
        ring.Step(40);
        EXPECT_EQ(p->State(), CParticle::STATE_FREE);
        EXPECT_EQ(ring->GetLiveCount(), 0u);
    }
}

TEST(ParticleManagerTest, ABirthTimeInTheFutureEndsThroughTheAgeLimit)
{
    TestParticleRing ring;
    CParticle* p = ring->AddParticle(kOrigin, PT_FLAME);
    // Age is an unsigned difference, so a birth 10 ms ahead gives an age of nearly 2^32 ms rather
    // than -10, and the particle ends at once instead of waiting.
    p->birthTime = ring.clock->GetMilliseconds() + 10;
    ring.Step(0);
    EXPECT_EQ(p->State(), CParticle::STATE_DYING);

    CParticle* old = ring->AddParticle(kOrigin, PT_DUST_SWIRL);
    // With a lifetime this close to the 32-bit maximum, an age of 15001 ms cannot end the particle
    // through its lifetime; only the separate age limit can.
    old->lifetime = 0xFFFFFFF0u;
    old->birthTime = ring.clock->GetMilliseconds() - 15001;
    ring.Step(0);
    EXPECT_EQ(old->State(), CParticle::STATE_DYING);
}

TEST(ParticleManagerTest, MotionFadeAndGrowth)
{
    TestParticleRing ring;
    CParticle* ball = ring->AddParticle(kOrigin, PT_LENSFLARE);
    // The flags are added by hand so that gravity and movement can be checked on a kind without
    // the smoke's growth and fade.
    ball->flags |= CParticle::FLAG_BALLISTIC | CParticle::FLAG_MOVING;
    ball->direction = FVEC3{1.0f, 0.0f, 0.0f};
    ball->speed = 100.0f;

    CParticle* smoke = ring->AddParticle(kOrigin, PT_GUN_SMOKE);
    // Without this the smoke could end by running out of frames before its fade and growth are
    // measured.
    smoke->flags &= ~static_cast<uint32_t>(CParticle::FLAG_ANIMATED);
    ring.Step(500);
    // Gravity turned the direction: velocity (100, -490) after half a second.
    EXPECT_NEAR(ball->speed, std::sqrt(100.0f * 100.0f + 490.0f * 490.0f), 0.5f);
    EXPECT_NEAR(ball->position.x, 50.0f, 0.1f);
    // The speed is updated first and then used for the whole step: -490 x 0.5 = -245. Exact free
    // fall would give -122.5, so the result depends on the frame length.
    EXPECT_NEAR(ball->position.y, -245.0f, 0.5f);
    EXPECT_NEAR(Vec3Length(ball->direction), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(ball->previousPosition.x, 0.0f);

    // Half of a 1000 ms life, fade factor 1, alpha 0.3: 0.15 x 255 = 38.
    EXPECT_EQ(smoke->colour >> 24, 38u);
    EXPECT_NEAR(smoke->size, 75.0f + 75.0f * 0.5f, 0.01f);
    // The longer life keeps the smoke alive through the next 1200 ms. At 75 units a second it
    // would go from 112.5 to 202.5, so the last step has to clamp it to 200 and clear the growing
    // flag.
    smoke->lifetime = 5000;
    for (int i = 0; i < 3; ++i) ring.Step(400);
    EXPECT_FLOAT_EQ(smoke->size, 200.0f) << "growth stops at the end size";
    EXPECT_EQ(smoke->flags & CParticle::FLAG_GROWING, 0u);

    // A shrinking afterburner stops at its smaller end size.
    CParticle* burner = ring->AddParticle(kOrigin, PT_AFTERBURNER);
    ring.Step(300);
    EXPECT_LT(burner->size, 125.0f);
    ring.Step(300);
    EXPECT_EQ(burner->State(), CParticle::STATE_DYING);
    // The first 300 ms take 45 off 125 and leave 80. The second step ends the life before any
    // growth is applied, so the size is still 80.
    EXPECT_FLOAT_EQ(burner->size, 125.0f - 150.0f * 0.3f) << "a dying particle no longer grows";
}

TEST(ParticleManagerTest, KindBehavioursColourFlashesAndAfterburnersHalfWayThroughTheirLife)
{
    TestParticleRing ring;
    CParticle* flash = ring->AddFlash(kOrigin, 250.0f, 100);
    ASSERT_NE(flash, nullptr);
    EXPECT_FLOAT_EQ(flash->size, 250.0f);
    EXPECT_NE(flash->flags & CParticle::FLAG_TIMED, 0u);
    CParticle* red = ring->AddParticle(kOrigin, PT_FLASH_RED);
    // Lives of 100 ms put the single 50 ms step exactly half way, where the fade has known values.
    // The red flash's alpha and red are half of 255, cut to 0x7F.
    red->SetDuration(100);
    CParticle* burner = ring->AddParticle(kOrigin, PT_AFTERBURNER);
    burner->SetDuration(100);
    CParticle* blast = ring->AddParticle(kOrigin, PT_FLAME_EXPLOSION);
    blast->direction = FVEC3{0.0f, 1.0f, 0.0f};
    ring.Step(50);
    EXPECT_EQ(flash->colour, 0xA8A8A8A8u);
    EXPECT_EQ(red->colour, 0x7F7F1F1Fu);
    // The afterburner changes only its colour channels and keeps full alpha, while both flashes
    // lower their alpha too.
    EXPECT_EQ(burner->colour, 0xFF26264Cu);
    EXPECT_FLOAT_EQ(blast->speed, 0.0f) << "its speed of 1 is spent within the frame";
    // Once the speed is used up the direction is cleared with it, so no stale heading remains.
    EXPECT_FLOAT_EQ(blast->direction.y, 0.0f);
}

TEST(ParticleManagerTest, KillEmitterParticlesEndsOnlyThatEmittersParticles)
{
    TestParticleRing ring;
    CParticle* a = ring->AddParticle(kOrigin, PT_ALPHA_SMOKE);
    CParticle* b = ring->AddParticle(kOrigin, PT_ALPHA_SMOKE);
    a->emitterIndex = 3;
    b->emitterIndex = 4;
    ring->KillEmitterParticles(3);
    EXPECT_EQ(a->State(), CParticle::STATE_DYING);
    EXPECT_EQ(b->State(), CParticle::STATE_LIVE);
    ring.Step(10);
    EXPECT_EQ(ring->GetLiveCount(), 1u);
    // The update visits both particles: the dying one is visited to be freed and still counts
    // here, though it has left the live count.
    EXPECT_EQ(ring->GetVisitedCount(), 2u);
}

TEST(ParticleManagerTest, FlamesSpawnChildrenOnlyWithTimeLeftAndNeverFromAChild)
{
    struct Case {
        const char* what;
        uint32_t age;
        bool child;
        bool spawns;
    };
    // A flame lives 5000 ms, so an age of 4599 leaves 401 and an age of 4600 leaves 400; a child
    // needs more than 400. The child case has its whole life ahead, so only its flag can stop it.
    const Case cases[] = {
        {"401 ms left", 4599, false, true},
        {"400 ms left", 4600, false, false},
        {"a flame child", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeedRandomTables(11);
        TestParticleRing ring;
        CParticle* flame = ring->AddParticle(kOrigin, PT_FLAME);
        flame->birthTime -= c.age;
        if (c.child) flame->flags |= CParticle::FLAG_FLAME_CHILD;
        // Frames of no time keep the remaining life fixed while the 1-in-32 chance is drawn.
        for (int i = 0; i < 400 && ring->GetLiveCount() == 1; ++i) ring.Step(0);
        EXPECT_EQ(ring->GetLiveCount() > 1, c.spawns);
        if (c.spawns) {
            // The flame took slot 0 of a fresh ring, so its first child is in slot 1.
            const CParticle* child = ring->Particle(1);
            EXPECT_NE(child->flags & CParticle::FLAG_FLAME_CHILD, 0u);
            EXPECT_GE(child->lifetime, 200u);
            // A child may not outlive its parent, which has 401 ms left.
            EXPECT_LE(child->lifetime, 401u);
            EXPECT_FLOAT_EQ(child->endSize, flame->size * 0.1f);
        }
    }
}

}  // namespace

namespace particle_save_test {

// One particle record as the save block lays it out, written field by field at its offsets.
struct SavedParticle {
    FVEC3 position{10.0f, 20.0f, 30.0f};
    float speed = 2.5f;
    float size = 88.0f;
    uint32_t birth = 900;
    uint32_t lifetime = 2000;
    uint32_t colour = 0x4DB2B2B2u;
    float frame = 3.5f;
    int32_t frameCount = 20;
    uint8_t kind = PT_ALPHA_SMOKE;
    uint8_t emitter = 6;
    // The top two bits hold the state: 0 is live, 1 free and 2 dying. Here both are clear.
    uint32_t flags = 0x2C91Cu;  // state live
};

void writeRecord(std::vector<uint8_t>& block, size_t index, const SavedParticle& s)
{
    // Bytes this function does not write keep what the caller's block held, zero in these tests.
    // The byte-for-byte comparison after saving relies on that.
    const size_t at = index * CParticleManager::kRecordSize;
    auto put32 = [&](size_t offset, uint32_t v) {
        // Writes the low byte first whatever the host's byte order, since the record layout is
        // fixed.
        for (int b = 0; b < 4; ++b) block[at + offset + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    auto putF = [&](size_t offset, float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        put32(offset, bits);
    };
    putF(0, s.position.x);
    putF(4, s.position.y);
    putF(8, s.position.z);
    putF(60, s.speed);
    putF(68, s.size);
    put32(92, s.birth);
    put32(96, s.lifetime);
    put32(100, s.colour);
    putF(116, s.frame);
    put32(124, static_cast<uint32_t>(s.frameCount));
    block[at + 128] = s.kind;
    block[at + 129] = s.emitter;
    put32(132, s.flags);
}

TEST(ParticleSaveTest, RecordsRestoreAtTheirOffsetsAndBadOnesLeaveTheirSlotFree)
{
    TestParticleRing ring;
    // The 8 spare bytes show that Load stops after the 250th record: the position must be 35000,
    // not the block's end.
    std::vector<uint8_t> block(250 * CParticleManager::kRecordSize + 8, 0);
    const SavedParticle live;
    writeRecord(block, 0, live);
    SavedParticle dying = live;
    // Setting the top bit turns the live state into dying. Such a record is not resumed; its slot
    // comes back free.
    dying.flags = live.flags | 0x80000000u;
    writeRecord(block, 1, dying);
    SavedParticle noRow = live;
    noRow.kind = 40;
    writeRecord(block, 2, noRow);
    SavedParticle stateThree = live;
    // Both top bits set give state 3, which is none of the three states.
    stateThree.flags = live.flags | 0xC0000000u;
    writeRecord(block, 3, stateThree);
    SavedParticle fixedMatrix = live;
    fixedMatrix.flags = live.flags | CParticle::FLAG_FIXED_MATRIX;
    fixedMatrix.kind = PT_GIB;
    writeRecord(block, 4, fixedMatrix);
    // Byte 135 is the highest byte of the flags at offset 132, so 0x40 there sets state 1, free.
    for (size_t i = 5; i < 250; ++i) block[i * CParticleManager::kRecordSize + 135] = 0x40;  // free

    // This particle must vanish: Load replaces the ring's contents, so only records 0 and 4 are
    // counted and the cursor returns to 0.
    ring->AddParticle(kOrigin, PT_FLAME);
    ByteReader in(block.data(), block.size());
    ring->Load(in, 250);
    EXPECT_EQ(in.Position(), 35000u);
    EXPECT_TRUE(in.Ok());
    EXPECT_EQ(ring->GetLiveCount(), 2u);
    EXPECT_EQ(ring->GetCursor(), 0u);
    const CParticle* p = ring->Particle(0);
    EXPECT_EQ(p->State(), CParticle::STATE_LIVE);
    EXPECT_FLOAT_EQ(p->position.y, 20.0f);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_FLOAT_EQ(p->size, 88.0f);
    EXPECT_EQ(p->birthTime, 900u);
    EXPECT_EQ(p->colour, live.colour);
    EXPECT_FLOAT_EQ(p->frame, 3.5f);
    EXPECT_EQ(p->frameCount, 20);
    EXPECT_EQ(p->emitterIndex, 6);
    for (uint32_t i : {1u, 2u, 3u}) EXPECT_EQ(ring->Particle(i)->State(), CParticle::STATE_FREE) << i;
    EXPECT_EQ(ring->Particle(4)->kind, PT_GIB);
    EXPECT_FLOAT_EQ(ring->Particle(4)->frame, 0.0f) << "a fixed matrix's sprite words are not read";

    // Saving gives back the live records byte for byte; a second round gives the same bytes.
    ByteWriter out;
    ASSERT_TRUE(ring->Save(out));
    ASSERT_EQ(out.Buffer().size(), 35000u);
    // Only record 0 is compared with the input, over its 140 bytes. The rejected records come back
    // as free slots and so cannot match what was loaded.
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 140, out.Buffer().begin()));
    ByteReader again(out.Buffer().data(), out.Buffer().size());
    ring->Load(again, 250);
    ByteWriter second;
    ring->Save(second);
    EXPECT_EQ(second.Buffer(), out.Buffer());
}

// The reader must pass all 300 records even though the ring takes only 10; otherwise whatever
// follows the particles in a save would be read from the wrong place.
TEST(ParticleSaveTest, TheChainMovesOnByTheBlockWhateverTheRingHolds)
{
    TestParticleRing ring(10);
    std::vector<uint8_t> block(300 * CParticleManager::kRecordSize + 4, 0);
    for (size_t i = 0; i < 300; ++i) writeRecord(block, i, SavedParticle{});
    ByteReader in(block.data(), block.size());
    ring->Load(in, 300);
    EXPECT_EQ(in.Position(), 300u * CParticleManager::kRecordSize);
    EXPECT_EQ(ring->GetLiveCount(), 10u);

    // A block cut short restores what is whole and reports the rest.
    ByteReader cut(block.data(), 3 * CParticleManager::kRecordSize + 50);
    ring->Load(cut, 10);
    EXPECT_EQ(ring->GetLiveCount(), 3u);
    EXPECT_FALSE(cut.Ok());
}

}  // namespace particle_save_test

namespace {

// A region effect's timers and their particles: a pool of timers on test clocks, one box region
// (20 x 20 x 20 round the origin) and the ring.
class ParticleRegionEffectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.SetClocks(&clocks.game, &clocks.real);
        ASSERT_EQ(pool.allocateStorage(&heap), 1);
        savedPool = g_pTimerManager;
        g_pTimerManager = &pool;
        const std::string text = "1\nREGION \"Yard\" 0\n 0 0 0\n 0 0 0\n -10 -10 -10\n 10 10 10\nENDREGIONS\n";
        const char* cursor = text.c_str();
        ASSERT_EQ(regions.Read(&cursor, text.c_str() + text.size(), 99), 1);
        savedRegions = g_pRegionManager;
        g_pRegionManager = &regions;
        // Moves the clocks off their starting value, so the start times checked later are relative
        // to a time other than the start.
        clocks.Step(1000);
    }
    void TearDown() override
    {
        // The fixture's managers are destroyed with it, so the globals must stop pointing at them
        // before the next test runs. The ring puts its own global back in its destructor.
        g_pTimerManager = savedPool;
        g_pRegionManager = savedRegions;
    }
    // Lists the active timers in slot order. The tests take back() as the newest one, which holds
    // while the pool gives out slots in rising order and none has ended.
    std::vector<TimerRecord*> Active() const
    {
        std::vector<TimerRecord*> out;
        for (uint32_t i = 0; i < pool.Capacity(); ++i) {
            if (pool.Slot(i)->state == TIMER_ACTIVE) out.push_back(pool.Slot(i));
        }
        return out;
    }

    gamestate::TestClocks clocks;
    // Declared before the pool, whose storage comes from it, so the pool is destroyed first.
    CLinearBuffer heap{64 * 1024, "Test Heap"};
    CTimerManager pool;
    CTimerManager* savedPool = nullptr;
    CRegionManager regions;
    CRegionManager* savedRegions = nullptr;
    TestParticleRing ring;
};

TEST_F(ParticleRegionEffectTest, ShortSpacingsStaggerSeveralTimersAndEachFiringAddsAParticleInTheRegion)
{
    // 100 particles in 1000 ms are one every 10 ms. That is shorter than the 33.3 ms the spacing
    // is divided into, and 33.3 / 10 cut to a whole number gives three timers sharing the work.
    ring->SpawnInRegion(0, 1000, 100, PT_DUST_SWIRL, true, 0);
    const std::vector<TimerRecord*> timers = Active();
    ASSERT_EQ(timers.size(), 3u) << "33.3 / 10 ms";
    const uint32_t now = clocks.game.GetMilliseconds();
    for (const TimerRecord* t : timers) {
        EXPECT_EQ(t->interval, 10u);
        EXPECT_EQ(t->duration, 1000u);
        EXPECT_EQ(t->flags, static_cast<uint32_t>(TF_EXPIRING | TF_PROTECTED));
        // The difference is unsigned, so this also fails for a start before now: it would wrap to
        // a huge number.
        EXPECT_LT(t->start - now, 10u);
        EXPECT_EQ(t->parameters[0], static_cast<uint32_t>(PT_DUST_SWIRL));
    }
    // The callback is called directly rather than by running the pool. It is given only the timer,
    // and the particle arrives in the ring that the fixture installed as the global one.
    CParticleManager::RegionEffectCallback(timers[0]);
    ASSERT_EQ(ring->GetLiveCount(), 1u);
    const CParticle* p = ring->Particle(0);
    EXPECT_EQ(p->kind, PT_DUST_SWIRL);
    EXPECT_LE(std::fabs(p->position.x), 10.0f);
    EXPECT_LE(std::fabs(p->position.y), 10.0f);

    // A long spacing takes one timer with the caller's delay and no protection.
    ring->SpawnInRegion(0, 1000, 10, PT_LEAF, false, 250);
    const std::vector<TimerRecord*> after = Active();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after.back()->interval, 100u);
    EXPECT_EQ(after.back()->start, now + 250);
    EXPECT_EQ(after.back()->flags, static_cast<uint32_t>(TF_EXPIRING));
}

TEST_F(ParticleRegionEffectTest, ShortDurationsZeroCountsAndUnknownRegionsOrKindsAddNoTimer)
{
    filetest::ReportCatcher reports;
    // 199 ms is just under the shortest duration accepted; the last call of this test shows that
    // 200 passes. A count of zero has no spacing to work out, so it is turned away as well.
    ring->SpawnInRegion(0, 199, 10, PT_LEAF, true, 0);
    ring->SpawnInRegion(0, 1000, 0, PT_LEAF, true, 0);
    ring->SpawnInRegion(1, 1000, 10, PT_LEAF, true, 0);
    ring->SpawnInRegion(-1, 1000, 10, PT_LEAF, true, 0);
    ring->SpawnInRegion(0, 1000, 10, 27, true, 0);
    EXPECT_TRUE(Active().empty());
    EXPECT_TRUE(reports.Contains("region 1 refused"));
    EXPECT_TRUE(reports.Contains("kind 27 refused"));
    // An absurd count asks for no more timers than the pool has.
    ring->SpawnInRegion(0, 200, 4000000, PT_LEAF, false, 0);
    EXPECT_EQ(Active().size(), pool.Capacity());
}

}  // namespace
