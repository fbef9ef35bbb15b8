// The effect callbacks of fighting on the real pools: the explosion trail and the smoke puff on
// the timer pool and the particle ring, and the giblets of dogs and critters on the projectile
// pool with their resting and bouncing pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TimeSource.h"
#include "GameStateTestSupport.h"
#include "ProjectileTestSupport.h"
#include "SoundTestSupport.h"
#include "SoundWriters.h"
#include "ai/Giblets.h"
#include "ai/ImpactEffects.h"
#include "tests/support/TestUnit.h"
#include "shell/TimerPool.h"
#include "media/sound/InformationBank.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "platform/sound/NullSound.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleKind.h"
#include "world/ParticleManager.h"

namespace aieffectstest {

// Runs the effect callbacks against a particle ring, a timer pool and a game clock that moves only
// when a test moves it. The fixture points the engine's globals at its own objects in SetUp and
// puts the old pointers back in TearDown, before its members are destroyed. A test starts an
// effect, steps time with Frame, then counts live particles by kind or reads the timer's raw
// parameters. The giblet fixture adds a projectile pool whose pieces point at particles in the
// ring, so that pool must be emptied before the ring is replaced.
class AIEffectsTest : public testing::Test {
protected:
    void SetUp() override
    {
        MEM_OWNER("AIEffectsTest", "SetUp");
        SeedRandomTables(5);
        // The clock keeps the address of time_, which is declared before it and so is destroyed
        // after it.
        clock_ = std::make_unique<CClock>(&time_);
        clock_->AdvanceMs(1000);
        savedClock_ = g_pGameClock;
        g_pGameClock = clock_.get();
        // Saved before the first ring: a test that makes a second ring frees the first.
        savedParticles_ = g_pParticleManager;
        MakeRing(64);
        heap_ = std::make_unique<CLinearBuffer>(64 * 1024, "AIEffectsTest");
        timers_ = std::make_unique<CTimerManager>(8);
        ASSERT_EQ(timers_->allocateStorage(heap_.get()), 1);
        // Both clock arguments are the same clock, so stopping it halts timers of either sort.
        timers_->SetClocks(clock_.get(), clock_.get());
        // Save turns a callback into a number and Restore turns it back through this pair. The
        // smoke puff test depends on both directions.
        timers_->SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        savedTimers_ = g_pTimerManager;
        g_pTimerManager = timers_.get();
        InstallImpactTimerEntries();
    }
    void TearDown() override
    {
        SetTimerCallbackEntry(kPuffSmokeTimerEntry, nullptr);
        g_pTimerManager = savedTimers_;
        g_pParticleManager = savedParticles_;
        g_pGameClock = savedClock_;
        // The giblet tests leave these pointing at a member of the fixture, which dies with it, so
        // they may not outlive the test.
        for (CEnvObject*& model : g_gibletModels) model = nullptr;
    }
    // Replaces the ring with an empty one of the given capacity. The manager takes its size in
    // bytes, not particles. The old manager goes first, while the arena holding its particles
    // still exists. Particle pointers taken before the call are dead afterwards.
    void MakeRing(uint32_t capacity)
    {
        MEM_OWNER("AIEffectsTest", "ring");
        particles_ = std::make_unique<CParticleManager>(g_particleKinds, capacity * sizeof(CParticle), clock_.get());
        ringArena_ = std::make_unique<CLinearBuffer>(capacity * sizeof(CParticle) + 1024, "AIEffectsTest ring");
        ASSERT_TRUE(particles_->Allocate(ringArena_.get()));
        g_pParticleManager = particles_.get();
    }
    // Walks every slot, not just a used range, and allows for a slot that gives null. Counting
    // starts from zero again after MakeRing.
    uint32_t Live(uint32_t kind) const
    {
        uint32_t count = 0;
        for (uint32_t i = 0; i < particles_->GetCapacity(); ++i) {
            const CParticle* p = particles_->Particle(i);
            if (p != nullptr && p->IsLive() && p->kind == kind) ++count;
        }
        return count;
    }
    // Time moves before the timers run, so a callback sees the new time. With the clock stopped,
    // Update still runs but game time has not advanced.
    void Frame(uint32_t ms = 20)
    {
        clock_->AdvanceMs(ms);
        timers_->Update();
    }
    // The point lies at the start of the untyped parameter block. Copying its bytes avoids reading
    // that storage through a pointer of another type.
    static FVEC3 PointOf(const TimerRecord* t)
    {
        FVEC3 p;
        std::memcpy(&p, t->parameters, sizeof p);
        return p;
    }

    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CParticleManager> particles_;
    std::unique_ptr<CLinearBuffer> ringArena_;
    CParticleManager* savedParticles_ = nullptr;
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CTimerManager> timers_;
    CTimerManager* savedTimers_ = nullptr;
};

TEST_F(AIEffectsTest, ATrailRunsAlongMinusZOnGameTimeAndStandsStillWhileTheClockDoes)
{
    scheduleDelayedParticle(FVEC3{100, 0, 0}, 0.0f);
    // The pool is fresh, so the first timer is in slot 0. The pointer stays usable after expiry
    // because the slot belongs to the pool's storage.
    TimerRecord* trail = timers_->Slot(0);
    ASSERT_EQ(trail->state, TIMER_ACTIVE);
    EXPECT_EQ(trail->flags, 0x23u) << "expiring, protected and never saved";
    EXPECT_GE(trail->duration, 1000u);
    EXPECT_LT(trail->duration, 1500u);
    Frame(20);
    EXPECT_EQ(Live(4), 1u);
    // 2000 units a second for 20 ms is 40 units, towards minus z.
    EXPECT_NEAR(PointOf(trail).z, -40.0f, 0.01f) << "2000 units a second";

    clock_->SetRunning(0);
    Frame(20);
    EXPECT_EQ(Live(4), 1u) << "paused: nothing emitted";
    EXPECT_NEAR(PointOf(trail).z, -40.0f, 0.01f) << "and nothing moved";
    clock_->SetRunning(1);

    // A full ring skips particles while the trail moves on.
    MakeRing(1);
    Frame(20);
    Frame(20);
    EXPECT_EQ(Live(4), 1u);
    // Two more frames of 40 units on top of the first 40. The paused frame added nothing, and the
    // second particle found no room.
    EXPECT_NEAR(PointOf(trail).z, -120.0f, 0.01f);
    // 80 frames of 20 ms are 1600 ms, more than the longest duration accepted above, whatever the
    // random draw was.
    for (int i = 0; i < 80; ++i) Frame(20);
    EXPECT_NE(trail->state, TIMER_ACTIVE) << "gone within 1500 ms of game time";
}

TEST_F(AIEffectsTest, SmokePuffsAreSavedUnderTheirCodeAndMakeWhatTheRingHolds)
{
    TimerRequest request;
    request.callback = &puffSmokeParticles;
    const FVEC3 at{5, 6, 7};
    std::memcpy(request.parameters, &at, sizeof at);
    // The number of particles asked for, one more than the ring of two made below can hold.
    request.extra[0] = 3;
    request.flags = TF_ONESHOT;
    ASSERT_NE(timers_->AddTimer(request), nullptr);
    ByteWriter out;
    uint32_t written = 0;
    ASSERT_TRUE(timers_->Save(out, 8, written));
    ASSERT_EQ(written, 1u);
    EXPECT_EQ(timerCodeFromCallback(&puffSmokeParticles), 101);
    // Empties the pool, so the timer found in slot 0 afterwards can only have come from the saved
    // bytes.
    timers_->Clear();
    ByteReader in(out.Buffer().data(), out.Buffer().size());
    timers_->Restore(in, written);
    ASSERT_EQ(timers_->Slot(0)->callback, &puffSmokeParticles) << "restored by its code";

    // Swapped in before the restored timer first runs, so the puff meets the small ring.
    MakeRing(2);
    Frame(20);
    EXPECT_EQ(Live(6), 2u) << "a full ring: fewer particles";
    for (uint32_t i = 0; i < 2; ++i) {
        const CParticle* p = particles_->Particle(i);
        EXPECT_NEAR(Vec3Length(p->direction), 1.0f, 1e-4f);
        EXPECT_GE(p->speed, 40.0f);
        EXPECT_LE(p->speed, 60.0f);
    }
}

TEST_F(AIEffectsTest, ASmokeDirectionOfZeroStaysZero)
{
    // Every draw of the random tables answering its low end gives (-1, 0, -1); a zero vector
    // needs the tables to be exactly in the middle, so the scaling is checked on its own rule.
    TimerRecord item;
    const FVEC3 at{0, 0, 0};
    std::memcpy(item.parameters, &at, sizeof at);
    item.extra[0] = 50;
    // Called directly on a local record: the callback needs only the point and the count, not a
    // place in the pool.
    puffSmokeParticles(&item);
    for (uint32_t i = 0; i < particles_->GetCapacity(); ++i) {
        const CParticle* p = particles_->Particle(i);
        if (p == nullptr || !p->IsLive()) continue;
        const float length = Vec3Length(p->direction);
        // Either outcome is accepted: a scaled direction has length 1, and one of zero length must
        // stay zero rather than become the result of a division by zero.
        EXPECT_TRUE(length == 0.0f || std::fabs(length - 1.0f) < 1e-4f) << length;
    }
}

// A blast names its own bank or none: without "Explosion.sbk" only the blasts with a bank of
// their own are heard.
TEST(BlastSoundTest, ABlastWithItsOwnBankSoundsWithoutTheExplosionBank)
{
    gamestate::TestClocks clocks;
    plat::NullSoundConfig config;
    // The device reads its time from this counter. Nothing here advances it, so a voice once
    // started is still active at the later counts: 0, 1, then 2.
    config.counter = [&clocks] { return clocks.source.counter; };
    plat::SoundDevice* device = nullptr;
    plat::CreateNullSoundDevice(config, &device);
    auto manager = std::make_unique<CSoundManager>(&clocks.source);
    ASSERT_EQ(manager->InitialiseWithDevice(device, nullptr), 1);
    constexpr uint32_t kBoom = 0x2030;
    manager->AddSource(new soundtest::ToneSource(kBoom, 44100, 44100 * 2));
    // One event, the one blasts ask for, naming the single tone registered above.
    const std::vector<uint8_t> bytes = soundtest::SbkFile({}, {{kBlastSoundEvent, {{kBoom}}}});
    ByteReader reader(bytes.data(), bytes.size());
    CInformationBank information;
    CSoundBank bank;
    ASSERT_TRUE(bank.Load(reader, information));
    CSoundManager* const saved = g_pSoundManager;
    g_pSoundManager = manager.get();
    // Copied whole and put back at the end, since the explosion entry is later aimed at a bank on
    // this stack.
    const ImpactSoundBanks keep = g_impactSoundBanks;
    g_impactSoundBanks = ImpactSoundBanks{};   // "Explosion.sbk" did not load
    auto playing = [&] {
        int count = 0;
        for (int i = 0; i < manager->GetVoiceCount(); ++i) count += manager->GetVoice(i).IsActive() ? 1 : 0;
        return count;
    };
    playBlastSound(FVEC3{0, 0, 0}, nullptr);
    EXPECT_EQ(playing(), 0) << "no bank at all: silence";
    playBlastSound(FVEC3{0, 0, 0}, &bank);
    EXPECT_EQ(playing(), 1) << "its own bank";
    g_impactSoundBanks.explosion = &bank;
    playBlastSound(FVEC3{0, 0, 0}, nullptr);
    EXPECT_EQ(playing(), 2) << "the explosion bank for a blast without one";
    g_impactSoundBanks = keep;
    g_pSoundManager = saved;
}

// ---- Giblets ----------------------------------------------------------------------------------

class GibletTest : public AIEffectsTest {
protected:
    void SetUp() override
    {
        // The base comes first: the projectile pool is built on its clock.
        AIEffectsTest::SetUp();
        projectiles_ = std::make_unique<TestProjectilePool>(clock_.get(), 16);
        meat_.Init(nullptr);
        // All models share one object, so a test can take away a single piece by clearing one
        // entry.
        for (int i = 0; i < kGibletModels; ++i) g_gibletModels[i] = &meat_;
    }
    void TearDown() override
    {
        // Released while the ring and the clock it works with still exist.
        projectiles_.reset();
        AIEffectsTest::TearDown();
    }
    uint32_t Flying() const { return projectiles_->manager->GetActiveCount(); }

    std::unique_ptr<TestProjectilePool> projectiles_;
    CEnvObject meat_;
};

TEST_F(GibletTest, DogsRabbitsAndChickensBurstIntoTheirPieces)
{
    struct Case {
        const char* what;
        int32_t species;  // -1: the dog
        uint32_t pieces, puffs, feathers;
    };
    // Kind 17 is the carried piece, 7 the blood puff and 21 the feather. A chicken throws feathers
    // only and takes no projectile.
    for (const Case c : {Case{"dog", -1, 9, 9, 0}, Case{"rabbit", 0, 4, 4, 0}, Case{"chicken", kChickenSpecies, 0, 0, 8}}) {
        SCOPED_TRACE(c.what);
        projectiles_->manager->Reset();   // before the ring its particles lie in goes
        MakeRing(64);
        CHLOTestUnit body(1, 7, 100.0f);
        if (c.species < 0)
            GibletsBurstDog(&body);
        else
            GibletsBurstCritter(&body, c.species);
        EXPECT_EQ(Flying(), c.pieces);
        EXPECT_EQ(Live(17), c.pieces);
        EXPECT_EQ(Live(7), c.puffs);
        EXPECT_EQ(Live(21), c.feathers);
    }
}

TEST_F(GibletTest, AMissingModelOrAnExhaustedPoolStillBleeds)
{
    // A rabbit's four pieces use this entry once, so three fly while all four puffs remain.
    g_gibletModels[2] = nullptr;
    CHLOTestUnit rabbit(1, 7, 100.0f);
    GibletsBurstCritter(&rabbit, 0);
    EXPECT_EQ(Live(17), 3u) << "the piece without a model is skipped";
    EXPECT_EQ(Live(7), 4u) << "its blood puff is kept";

    projectiles_->manager->Reset();
    MakeRing(64);
    // Takes 14 of the 16 projectiles, leaving two for the nine pieces of the dog.
    for (int i = 0; i < 14; ++i) projectiles_->FireBlank();
    CHLOTestUnit dog(1, 8, 100.0f);
    GibletsBurstDog(&dog);
    EXPECT_EQ(Live(17), 2u) << "two projectiles were left";
    EXPECT_EQ(Live(7), 9u);

    // A kind without a lifetime of its own gives puffs that do not grow.
    projectiles_->manager->Reset();
    MakeRing(64);
    // The kind table is shared by the whole program, so the lifetime is put back right after the
    // burst, before any check.
    const uint32_t kept = g_particleKinds[7].lifetime;
    g_particleKinds[7].lifetime = 0;
    GibletsBurstCritter(&rabbit, 0);
    g_particleKinds[7].lifetime = kept;
    for (uint32_t i = 0; i < particles_->GetCapacity(); ++i) {
        const CParticle* p = particles_->Particle(i);
        if (p != nullptr && p->IsLive() && p->kind == 7) {
            EXPECT_EQ(p->growthRate, 0.0f);
        }
    }
}

TEST_F(GibletTest, APieceBouncesOffASoldierAndASlowOneComesToRest)
{
    CEnvObject wall;
    wall.Init(nullptr);
    CEnvInstance instance;
    instance.Init(nullptr, 0);
    instance.Setup(0, &wall, nullptr, FVEC3{0, 0, 0}, FVEC3{}, nullptr);
    CHLOTestUnit soldier(1, 9, 100.0f);
    CHLOTestUnit crate(1, 10, 100.0f);
    // The type is what sets the crate apart from the soldier: at the same speed of 0.2 a piece
    // rests on the one and bounces off the other.
    crate.Type = HLOT_FEATURE;
    struct Case {
        const char* what;
        CHLO* hit;
        float speed;
        bool bounces;
    };
    for (const Case c : {Case{"a fast piece off a crate", &crate, 200.0f, true}, Case{"a slow piece off a crate", &crate, 0.2f, false},
                         Case{"a slow piece off a soldier", &soldier, 0.2f, true}}) {
        SCOPED_TRACE(c.what);
        projectiles_->manager->Reset();   // before the ring its particles lie in goes
        MakeRing(64);
        CHLOTestUnit dog(1, 8, 100.0f);
        GibletsBurstDog(&dog);
        CProjectile* piece = projectiles_->manager->Projectile(0);
        ASSERT_NE(piece->particle, nullptr);
        // Kept aside because a piece coming to rest drops its own pointer, while the particle
        // lives on in the ring and is checked below.
        CParticle* particle = piece->particle;
        // Overrides the speed the burst gave, so the outcome does not hang on a random draw.
        piece->speed = c.speed;
        _HITINFO hit;
        hit.instance = &instance;
        hit.object = &wall;
        hit.owner = c.hit;
        // A level surface through the origin, facing up.
        hit.plane.Set(FVEC3{0.0f, 1.0f, 0.0f}, 0.0f);
        EXPECT_EQ(GibletHit(piece, &hit), 0);
        if (c.bounces) {
            EXPECT_EQ(piece->particle, particle) << "still carried";
            // A bounce keeps four fifths of the speed: 200 becomes 160, and 0.2 becomes 0.16.
            EXPECT_NEAR(piece->speed, c.speed * 0.8f, 1e-3f);
        } else {
            EXPECT_EQ(piece->particle, nullptr);
            // The resting piece gets a new lifetime of 5 to 8 seconds, has both bits of 0x8800 set
            // and stops turning.
            EXPECT_GE(particle->lifetime, 5000u);
            EXPECT_LE(particle->lifetime, 8000u);
            EXPECT_EQ(particle->flags & 0x8800u, 0x8800u);
            EXPECT_EQ(particle->flags & CParticle::FLAG_TURNING, 0u);
        }
    }
    // Without a collision record the piece rests.
    CProjectile* other = projectiles_->manager->Projectile(1);
    ASSERT_NE(other->particle, nullptr);
    GibletHit(other, nullptr);
    EXPECT_EQ(other->particle, nullptr);
}

}  // namespace aieffectstest
