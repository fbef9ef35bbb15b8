/*
 * Drives an emitter manager frame by frame against a particle ring and checks what is spawned,
 * when, and what a save block brings back. The fixture points the global device, world links and
 * manager at its own objects, so the code under test meets known cameras, fog and emitters. A test
 * sets up emitters through Smoke, advances them with Step, then reads the ring's live count or the
 * newest particle. The later tests write emitter and particle blocks to byte buffers and load them
 * again, comparing whole buffers where the round trip must be exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FileTestSupport.h"
#include "ParticleTestSupport.h"

#include "Core/ByteStream.h"
#include "render/RenderDevice.h"
#include "shell/GameLinks.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/ParticleKind.h"
#include "world/WorldLinks.h"

namespace {

// Viewport cameras placed by the test.
class EmitterCameraLinks : public CWorldLinks {
public:
    // Writes at most `most` positions and returns how many were written, so cameras beyond the
    // caller's array are dropped and an empty list gives 0.
    int GetCameraPositions(FVEC3* positions, int most) override
    {
        int n = 0;
        for (const FVEC3& c : cameras) {
            if (n < most) positions[n++] = c;
        }
        return n;
    }
    // The default camera at the origin is 10 units from where Smoke puts an emitter, well inside
    // the spawn distance, so tests that are not about distance need no camera setup.
    std::vector<FVEC3> cameras{FVEC3{0.0f, 0.0f, 0.0f}};
};

// One emitter save record, from the block's table: index byte, three unwritten bytes (zeros),
// countdown, active time left, flags.
void WriteEmitterRecord(ByteWriter& out, uint8_t index, float countdown, float timeLeft, uint32_t flags)
{
    out.U8(index);
    // The padding brings a record to 16 bytes: 1 + 3 + 4 + 4 + 4. The block sizes and the cut-off
    // point used further down rest on that.
    out.Zeros(3);
    out.F32(countdown);
    out.F32(timeLeft);
    out.U32(flags);
}

class EmitterBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDevice = g_pRenderDevice;
        g_pRenderDevice = &device;
        // The spawn distance is derived from the fog end, so the camera distances in the
        // refused-spawn test hold for 1000 and must change with it.
        device.SetFogEnd(1000.0f);
        SetWorldLinks(&links);
        savedEmitters = g_pEmitterManager;
        // The save-chain tests hand GameLinks() no manager, just a block id, so the fixture's own
        // manager has to be the global one.
        g_pEmitterManager = &emitters;
    }
    void TearDown() override
    {
        // The globals go back before the fixture's members are destroyed; otherwise they would
        // point at dead objects once the test ends.
        g_pEmitterManager = savedEmitters;
        SetWorldLinks(nullptr);
        g_pRenderDevice = savedDevice;
    }

    // A plain smoke emitter at the origin: one particle every 0.5 s, fixed velocity and lifetime.
    _EMITTER& Smoke(int32_t index, uint32_t flags)
    {
        // This is the manager's own entry, not a copy. Fields not set below, such as attached,
        // ground, activeTime and startDelay, keep what an earlier use of the same index left in
        // them.
        _EMITTER& e = *emitters.GetEmitter(index);
        e.flags = flags;
        e.kind = PT_ALPHA_SMOKE;
        e.position = FVEC3{0.0f, 0.0f, 10.0f};
        // Equal from and to values leave no spread, so spawn times and particle values can be
        // compared exactly.
        e.intervalFrom = e.intervalTo = 0.5f;
        e.velocityFrom = e.velocityTo = FVEC3{1.0f, 0.0f, 0.0f};
        e.size = 40.0f;
        e.lifetimeFrom = e.lifetimeTo = 1.5f;
        e.countdown = 0.0f;
        return e;
    }
    // One frame of the given length for the emitters (the ring is not stepped: nothing dies).
    void Step(uint32_t ms)
    {
        // The clock counts milliseconds while Update takes seconds, so both advance by the same
        // amount: Step(600) is 600 on the clock and 0.6 for the emitters.
        ring.clock->AdvanceMs(ms);
        emitters.Update(static_cast<float>(ms) / 1000.0f);
    }
    // The newest particle sits one slot behind the cursor. Adding the capacity before subtracting
    // 1 keeps the unsigned sum from wrapping when the cursor is 0, which then gives the last slot.
    CParticle* Last() { return ring->Particle((ring->GetCursor() + ring->GetCapacity() - 1) % ring->GetCapacity()); }

    TestParticleRing ring;
    CEmitterManager emitters;
    CRenderDevice device;
    CRenderDevice* savedDevice = nullptr;
    EmitterCameraLinks links;
    CEmitterManager* savedEmitters = nullptr;
};

TEST_F(EmitterBehaviourTest, ATimedEmitterSwitchesItselfOffAfterItsTimeAndStartRewindsIt)
{
    _EMITTER& e = Smoke(0, EMITF_ACTIVE | EMITF_TIMED);
    // The time left is set by hand because Smoke just sets flags; later, Start has to refill it
    // from activeTime.
    e.activeTime = e.activeTimeLeft = 2.0f;
    e.intervalFrom = e.intervalTo = 0.1f;
    e.startDelay = 0.3f;
    for (int frame = 0; frame < 19; ++frame) Step(100);
    EXPECT_NE(e.flags & EMITF_ACTIVE, 0u) << "still running at 1.9 s";
    const uint32_t spawned = ring->GetLiveCount();
    EXPECT_GE(spawned, 9u);
    for (int frame = 0; frame < 4; ++frame) Step(100);
    EXPECT_EQ(e.flags & EMITF_ACTIVE, 0u) << "off by 2.3 s";
    const uint32_t atEnd = ring->GetLiveCount();
    EXPECT_LE(atEnd, spawned + 2u);
    // A full second is ten intervals of 0.1 s, so an emitter still running would have to add to
    // the ring here.
    Step(1000);
    EXPECT_EQ(ring->GetLiveCount(), atEnd);

    ASSERT_EQ(emitters.Start(0), 1);
    EXPECT_NE(e.flags & EMITF_ACTIVE, 0u);
    EXPECT_FLOAT_EQ(e.activeTimeLeft, 2.0f);
    EXPECT_FLOAT_EQ(e.countdown, 0.3f);
    // Start put the countdown at the 0.3 s delay, so 0.4 s is enough to get past it and spawn
    // again.
    for (int frame = 0; frame < 4; ++frame) Step(100);
    EXPECT_GT(ring->GetLiveCount(), atEnd);
}

TEST_F(EmitterBehaviourTest, AnEmitterWhoseInstanceIsNotDrawnSpawnsNothingUnlessAlwaysRun)
{
    CEnvInstance instance;
    instance.worldMatrix.Identity();
    const struct {
        bool attached;    // else the ground instance
        uint32_t framesAgo;
        uint32_t flags;
        bool spawns;
    } cases[] = {
        {true, 0, 0, true},   {true, 1, 0, true},  {true, 2, 0, false}, {true, 50, EMITF_ALWAYS, true},
        {false, 1, 0, true},  {false, 2, 0, false}, {false, 2, EMITF_ALWAYS, true},
    };
    for (const auto& c : cases) {
        _EMITTER& e = Smoke(0, EMITF_ACTIVE | c.flags);
        e.attached = c.attached ? &instance : nullptr;
        e.ground = c.attached ? nullptr : &instance;
        // The stamp is set relative to the current render frame. An age of 0 or 1 still counts as
        // drawn, and 2 is the first age that does not.
        instance.renderStamp = CEnvInstance::s_renderFrame - c.framesAgo;
        const uint32_t before = ring->GetLiveCount();
        Step(10);
        EXPECT_EQ(ring->GetLiveCount() > before, c.spawns) << c.attached << " " << c.framesAgo << " " << c.flags;
        // A spawn sets the countdown to the full interval: from 0, a 10 ms step ends at 0.5, not
        // 0.49. A skipped emitter stays at exactly 0.
        EXPECT_FLOAT_EQ(e.countdown, c.spawns ? 0.5f : 0.0f) << "an unseen emitter's countdown stands still";
    }
    // The level script's setting lets an unseen emitter run.
    _EMITTER& e = Smoke(1, EMITF_ACTIVE);
    e.attached = &instance;
    instance.renderStamp = CEnvInstance::s_renderFrame - 5;
    ASSERT_EQ(emitters.SetAlwaysRun(1), 1);
    const uint32_t before = ring->GetLiveCount();
    Step(10);
    // Emitter 0 is still active from the last case, but its countdown is near 0.5, so the one new
    // particle must come from emitter 1.
    EXPECT_EQ(ring->GetLiveCount(), before + 1);
}

TEST_F(EmitterBehaviourTest, ARefusedSpawnKeepsTheCountdownNegativeUntilItSucceeds)
{
    _EMITTER& e = Smoke(0, EMITF_ACTIVE);
    // No camera within 1.4 times the squared fog distance (1183 away is beyond, 1180 within).
    links.cameras = {FVEC3{0.0f, 0.0f, 10.0f + 1184.0f}};
    // The limit is 1.4 * 1000 * 1000 = 1400000 squared. 1184 squared is 1401856, just beyond,
    // while 1180 squared is 1392400, just within.
    Step(100);
    EXPECT_EQ(ring->GetLiveCount(), 0u);
    EXPECT_LT(e.countdown, 0.0f);
    // The far camera comes first on purpose: one camera in range is enough, wherever it stands in
    // the list.
    links.cameras = {FVEC3{5000.0f, 0.0f, 0.0f}, FVEC3{0.0f, 0.0f, 10.0f + 1180.0f}};

    // A ring with every slot locked answers null: still negative, retried each frame.
    for (uint32_t i = 0; i < ring->GetCapacity(); ++i) ring->AddParticle(FVEC3{}, PT_SPENTCARTRIDGE);
    const uint32_t full = ring->GetLiveCount();
    Step(100);
    Step(100);
    EXPECT_LT(e.countdown, 0.0f);
    ring->Particle(17)->Free();
    // Slot 17 is now the one free place, so the overdue spawn must land there after a 1 ms step.
    // The countdown then restarts at 0.5, with the time spent waiting not deducted.
    Step(1);
    EXPECT_EQ(ring->GetLiveCount(), full);
    EXPECT_EQ(ring->Particle(17)->kind, PT_ALPHA_SMOKE);
    EXPECT_FLOAT_EQ(e.countdown, 0.5f);
}

TEST_F(EmitterBehaviourTest, TheSpawnedParticleTakesTheRecordsPlacementVelocityAndLooks)
{
    CEnvInstance instance;
    instance.worldMatrix.Identity();
    instance.worldMatrix.RotateY(90.0f);
    instance.worldMatrix.SetTranslationXYZ(100.0f, 0.0f, 0.0f);
    instance.renderStamp = CEnvInstance::s_renderFrame;
    FVEC3 turned, placed;
    // Expected values come from the instance's own matrix, so the test does not depend on which
    // way RotateY turns. The assertion below makes sure the turned velocity really differs from
    // the unturned one.
    instance.worldMatrix.TransformNormal(FVEC3{1.0f, 0.0f, 0.0f}, turned);
    instance.worldMatrix.TransformPoint(FVEC3{0.0f, 0.0f, 10.0f}, placed);
    ASSERT_GT(std::fabs(turned.z), 0.9f);
    links.cameras = {placed};

    const struct {
        uint32_t flags;
        bool worldVelocity;
    } cases[] = {{0, false}, {EMITF_WORLDVELOCITY | EMITF_ALTBLEND, true}};
    for (const auto& c : cases) {
        // Reusing index 6 works because Smoke replaces the flags and zeroes the countdown, so each
        // case spawns in its own 10 ms step.
        _EMITTER& e = Smoke(6, EMITF_ACTIVE | c.flags);
        e.attached = &instance;
        Step(10);
        CParticle* p = Last();
        ASSERT_TRUE(p->IsLive());
        EXPECT_EQ(p->emitterIndex, 6);
        EXPECT_NEAR(p->position.x, placed.x, 1e-3f);
        EXPECT_NEAR(p->position.z, placed.z, 1e-3f);
        // Without EMITF_WORLDVELOCITY the velocity is turned with the instance; with it, the
        // record's vector is used as it stands. The position follows the instance in both cases.
        const FVEC3 expected = c.worldVelocity ? FVEC3{1.0f, 0.0f, 0.0f} : turned;
        EXPECT_NEAR(p->direction.x, expected.x, 1e-5f) << c.flags;
        EXPECT_NEAR(p->direction.z, expected.z, 1e-5f) << c.flags;
        EXPECT_FLOAT_EQ(p->speed, 1.0f);
        EXPECT_EQ((p->flags & CParticle::FLAG_ALT_BLEND) != 0, (c.flags & EMITF_ALTBLEND) != 0);
        EXPECT_EQ(p->lifetime, 1500u);
        EXPECT_NE(p->flags & CParticle::FLAG_MOVING, 0u);
        EXPECT_EQ(p->flags & CParticle::FLAG_GROWING, 0u) << "the kind's growth does not apply";
    }

    // Coloured and growing from the sizes.
    _EMITTER& e = Smoke(2, EMITF_ACTIVE | EMITF_COLOURED | EMITF_GROWING | EMITF_GROWTHFROMSIZES);
    e.red = 0.5f;
    e.green = 0.25f;
    e.blue = 1.0f;
    e.alpha = 0.5f;
    e.endSizeFrom = e.endSizeTo = 340.0f;
    links.cameras = {FVEC3{}};
    Step(10);
    CParticle* p = Last();
    EXPECT_EQ(p->colour, PackParticleColour(0.5f, 0.25f, 1.0f, 0.5f));
    EXPECT_NE(p->flags & CParticle::FLAG_GROWING, 0u);
    const float factor = ring->GetSizeFactor();
    // Growth covers the size difference over the lifetime, in units per second: 300 * factor / 1.5
    // s, or 200 times the ring's size factor.
    EXPECT_FLOAT_EQ(p->growthRate, (340.0f - 40.0f) * factor * 1000.0f / 1500.0f);
    // With its own rate.
    e.flags &= ~EMITF_GROWTHFROMSIZES;
    e.growthRate = 12.0f;
    // The previous spawn left 0.5 s on the countdown, so without this the 10 ms step would spawn
    // nothing and Last() would return the old particle. The emitter's own rate is passed on
    // without the size factor.
    e.countdown = 0.0f;
    Step(10);
    EXPECT_FLOAT_EQ(Last()->growthRate, 12.0f);
}

TEST_F(EmitterBehaviourTest, ScriptOperationsRefuseBadIndicesAndStopCanKillTheParticles)
{
    filetest::ReportCatcher reports;
    for (int32_t bad : {-1, 40, 1000}) {
        EXPECT_EQ(emitters.Start(bad), 0);
        EXPECT_EQ(emitters.Stop(bad, 1), 0);
        EXPECT_EQ(emitters.SetAlwaysRun(bad), 0);
    }
    EXPECT_TRUE(reports.Contains("emitter 40 refused"));

    Smoke(3, EMITF_ACTIVE);
    Smoke(4, EMITF_ACTIVE);
    // A 0.6 s frame outlasts the 0.5 s interval, so each emitter spawns once per frame: 2 emitters
    // * 3 frames = 6 particles, in the first six slots.
    for (int frame = 0; frame < 3; ++frame) Step(600);
    ASSERT_EQ(ring->GetLiveCount(), 6u);
    ASSERT_EQ(emitters.Stop(3, 0), 1);
    EXPECT_EQ(emitters.GetEmitter(3)->flags & EMITF_ACTIVE, 0u);
    ASSERT_EQ(emitters.Stop(4, 1), 1);
    int live3 = 0, live4 = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        const CParticle* p = ring->Particle(i);
        // Both conditions are needed, since a freed slot may still carry its old emitter index.
        // Stop with 0 leaves the particles alone; with 1 it frees those of that emitter.
        live3 += p->IsLive() && p->emitterIndex == 3;
        live4 += p->IsLive() && p->emitterIndex == 4;
    }
    EXPECT_EQ(live3, 3);
    EXPECT_EQ(live4, 0);
}

TEST_F(EmitterBehaviourTest, FreeEmittersSkipActiveAndReservedOnesAndClearAllForgetsTheGround)
{
    CEnvInstance ground;
    for (int32_t i = 0; i < emitters.GetCount(); ++i) {
        _EMITTER& e = *emitters.GetEmitter(i);
        // Index 5 alone is neither active nor reserved. EMITF_INITIALLYACTIVE does not make an
        // emitter taken, and GetFreeEmitter replaces it with EMITF_ACTIVE.
        e.flags = i == 5 ? EMITF_INITIALLYACTIVE : (i % 2 == 0 ? EMITF_ACTIVE : EMITF_RESERVED);
        e.ground = &ground;
        e.countdown = 3.0f;
    }
    _EMITTER* spare = emitters.GetFreeEmitter();
    ASSERT_EQ(spare, emitters.GetEmitter(5));
    EXPECT_EQ(spare->flags, EMITF_ACTIVE);
    EXPECT_EQ(spare->ground, nullptr);
    EXPECT_EQ(spare->countdown, 0.0f);
    // The first call marked emitter 5 active, so a second call finds nothing left and answers
    // null.
    EXPECT_EQ(emitters.GetFreeEmitter(), nullptr);

    emitters.ClearAll();
    EXPECT_EQ(emitters.GetEmitter(8)->ground, nullptr) << "no pointer into the level just left";
    EXPECT_EQ(emitters.GetFreeEmitter(), emitters.GetEmitter(0));
}

TEST_F(EmitterBehaviourTest, TheSaveHoldsTheFileEmittersAndFreeMarksInSixHundredFortyBytes)
{
    std::vector<int32_t> fromFile;
    for (int32_t i = 0; i < 12; ++i) fromFile.push_back(i * 3);
    for (int32_t i : fromFile) {
        _EMITTER& e = Smoke(i, EMITF_FROMFILE | (i % 2 == 0 ? EMITF_ACTIVE | EMITF_INITIALLYACTIVE : 0u));
        e.countdown = 0.25f * static_cast<float>(i);
        // The low indices get a negative time left (0 gives -4, 3 gives -1), so the save must
        // carry it through unclamped.
        e.activeTimeLeft = static_cast<float>(i) - 4.0f;
    }
    Smoke(1, EMITF_ACTIVE);  // a spare taken at run time is not saved
    emitters.GetEmitter(3)->flags |= EMITF_BADKIND;

    ByteWriter out;
    EXPECT_EQ(emitters.Save(out, 40), 12u);
    ByteWriter expected;
    for (int32_t i : fromFile) {
        const _EMITTER& e = *emitters.GetEmitter(i);
        // EMITF_BADKIND is masked out because it must not reach the save; emitter 3 carries it
        // here.
        WriteEmitterRecord(expected, static_cast<uint8_t>(i), e.countdown, e.activeTimeLeft, e.flags & ~EMITF_BADKIND);
    }
    // The 28 unused records have index 255 and zeros, filling the block to 40 * 16 = 640 bytes
    // whatever the number of emitters saved.
    for (int r = 12; r < 40; ++r) WriteEmitterRecord(expected, 255, 0.0f, 0.0f, 0);
    ASSERT_EQ(out.Buffer().size(), 640u);
    EXPECT_EQ(out.Buffer(), expected.Buffer());

    // Through the save chain's hook: the active flags come back from the file, then the records.
    for (int32_t i : fromFile) {
        _EMITTER& e = *emitters.GetEmitter(i);
        e.countdown = 99.0f;
        // Flipping the active flag makes each emitter disagree with the save, so the equal second
        // save below proves that the restore wrote it back.
        e.flags ^= EMITF_ACTIVE;
    }
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    GameLinks().RestoreBlock(FSB_EMITTERS, in, 40);
    ByteWriter again;
    ASSERT_TRUE(GameLinks().SaveBlock(FSB_EMITTERS, again, 40));
    EXPECT_EQ(again.Buffer(), out.Buffer());
    EXPECT_NE(emitters.GetEmitter(3)->flags & EMITF_BADKIND, 0u) << "not the save's to lift";
}

TEST_F(EmitterBehaviourTest, HostileEmitterRecordsAreSkippedAndTheFirstFreeMarkEndsTheBlock)
{
    filetest::ReportCatcher reports;
    for (int32_t i = 0; i < emitters.GetCount(); ++i) {
        emitters.GetEmitter(i)->flags = (i == 7 ? EMITF_INITIALLYACTIVE : EMITF_ACTIVE) | EMITF_FROMFILE;
    }
    ByteWriter block;
    WriteEmitterRecord(block, 3, 1.5f, 2.5f, EMITF_ACTIVE | EMITF_TIMED);
    WriteEmitterRecord(block, 40, 1.0f, 1.0f, 0xFFFFFFFFu);
    WriteEmitterRecord(block, 200, 1.0f, 1.0f, 0xFFFFFFFFu);
    WriteEmitterRecord(block, 5, -0.5f, 0.0f, EMITF_FROMFILE);
    WriteEmitterRecord(block, 255, 0.0f, 0.0f, 0);
    WriteEmitterRecord(block, 6, 9.0f, 9.0f, 0);
    // Active now follows EMITF_INITIALLYACTIVE: emitter 0 loses the flag and 7 gains it. This runs
    // before Load so that the records have the last word.
    emitters.RestoreActive();
    EXPECT_EQ(emitters.GetEmitter(0)->flags & EMITF_ACTIVE, 0u);
    EXPECT_NE(emitters.GetEmitter(7)->flags & EMITF_ACTIVE, 0u);
    ByteReader in(block.Buffer().data(), block.Buffer().size());
    // Two records count, those for 3 and 5. Indices 40 and 200 are reported and passed over
    // without ending the walk, while 255 ends it before the record for 6.
    EXPECT_EQ(emitters.Load(in, 40), 2u);
    EXPECT_TRUE(reports.Contains("names emitter 40"));
    EXPECT_TRUE(reports.Contains("names emitter 200"));
    EXPECT_FLOAT_EQ(emitters.GetEmitter(3)->countdown, 1.5f);
    EXPECT_FLOAT_EQ(emitters.GetEmitter(3)->activeTimeLeft, 2.5f);
    // The saved flags replace the old ones instead of being merged: the EMITF_FROMFILE set above
    // is gone because the record lacks it.
    EXPECT_EQ(emitters.GetEmitter(3)->flags, EMITF_ACTIVE | EMITF_TIMED);
    EXPECT_FLOAT_EQ(emitters.GetEmitter(5)->countdown, -0.5f);
    EXPECT_NE(emitters.GetEmitter(6)->countdown, 9.0f);

    // A block cut short ends the walk without reading past it.
    ByteReader cut(block.Buffer().data(), 20);
    // Twenty bytes hold one record of 16 and 4 bytes of the next. The reader staying Ok means the
    // remaining length is checked before a read, not after a failed one.
    EXPECT_EQ(emitters.Load(cut, 40), 1u);
    EXPECT_TRUE(cut.Ok());
}

TEST_F(EmitterBehaviourTest, TheParticleBlockThroughTheSaveChainIsTheWholeRingAndRestoresAlike)
{
    Smoke(0, EMITF_ACTIVE);
    for (int frame = 0; frame < 4; ++frame) Step(600);
    ASSERT_EQ(ring->GetLiveCount(), 4u);
    ByteWriter out;
    ASSERT_TRUE(GameLinks().SaveBlock(FSB_PARTICLES, out, 250));
    EXPECT_EQ(out.Buffer().size(), 250u * CParticleManager::kRecordSize);
    ring->Reset();
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    GameLinks().RestoreBlock(FSB_PARTICLES, in, 250);
    // The position at the end shows that the free slots' records are read too, so whatever follows
    // in a save would start at the right byte.
    EXPECT_EQ(in.Position(), out.Buffer().size());
    EXPECT_EQ(ring->GetLiveCount(), 4u);
    ByteWriter again;
    GameLinks().SaveBlock(FSB_PARTICLES, again, 250);
    EXPECT_EQ(again.Buffer(), out.Buffer());

    // A smaller ring still writes the whole block: the slots it lacks are free.
    TestParticleRing small(2);
    ByteWriter partial;
    // Five records are asked of a ring made with 2, so the block's size follows the count passed
    // in, not the ring's capacity.
    small->Save(partial, 5);
    EXPECT_EQ(partial.Buffer().size(), 5u * CParticleManager::kRecordSize);
}

}  // namespace
