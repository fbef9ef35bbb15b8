// Blasts: lifetimes, the spreading sphere against crates (one per frame for all blasts), units
// with cover and cones, the particle effects, the light flash, noise, scorching and the blast a
// destroyed crate raises.
#include <gtest/gtest.h>

#include "ParticleTestSupport.h"
#include "ProjectileTestSupport.h"
#include "QueryTestSupport.h"

#include "Core/MemBuffers.h"
#include "Core/RandomTables.h"
#include "render/Lights.h"
#include "render/SurfaceManager.h"
#include "shell/GameLinks.h"
#include "shell/Kelm.h"
#include "world/BlastManager.h"
#include "world/NoiseEventManager.h"
#include "world/Trail.h"
#include "world/WorldLinks.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace blastmanagertest {

// Units are stand-in pointers; each has a model instance and a last-hit blast number.
struct UnitLinks : CWorldLinks {
    // One Hit call kept by value, so a test can check damage and direction after DamageUnit has
    // returned.
    struct HitRecord {
        CHLO* unit;
        FVEC3 direction;
        float damage;
        CHLO* source;
    };
    std::map<const CHLO*, CEnvInstance*> models;
    std::map<const CHLO*, int32_t> lastBlast;
    std::vector<HitRecord> hits;
    int shakes = 0;
    // A unit that has no entry gives null. Using find rather than operator[] keeps a lookup from
    // adding an empty entry to the map.
    CEnvInstance* GetModelInstance(const CHLO* unit) override {
        auto it = models.find(unit);
        return it != models.end() ? it->second : nullptr;
    }
    // Blast numbers start at 0, so -1 for a unit not yet hit matches no blast. Clearing lastBlast
    // therefore makes each unit open to a hit from a blast that has already struck it.
    int32_t GetLastBlast(const CHLO* unit) override {
        auto it = lastBlast.find(unit);
        return it != lastBlast.end() ? it->second : -1;
    }
    void SetLastBlast(CHLO* unit, int32_t number) override { lastBlast[unit] = number; }
    void Hit(CHLO* unit, const FVEC3& direction, float damage, CHLO* source) override {
        hits.push_back(HitRecord{unit, direction, damage, source});
    }
    void ShakeFromBlast(const FVEC3&, float, uint32_t) override { ++shakes; }
};

// The result is only a distinct map key and must not be dereferenced, since no object lives there.
// FakeUnit(1) is address 64 and FakeUnit(2) is 128; n must not be 0, which would give a null unit.
CHLO* FakeUnit(uintptr_t n) { return reinterpret_cast<CHLO*>(n * 64); }

// Fixture that runs blasts, projectiles, trails and particles from the one clock in ring_, so a
// single Frame moves them together. It installs its own managers in the globals for the length of
// a test. SetUp does not call Finish, because tests that add crates to the rooms place them first
// and then call it themselves.
class BlastManagerTest : public queryworld::QueryWorldTest {
protected:
    void SetUp() override {
        QueryWorldTest::SetUp();
        rooms_ = queryworld::BuildTwoRooms(*env_, maker_);
        // A fixed seed makes the random colours, speeds and lifetimes repeat from run to run. The
        // tests still check ranges rather than exact random values.
        SeedRandomTables(1);
        MEM_OWNER("BlastManagerTest", "SetUp");
        // The blast records and the noise ring both take their memory from this one buffer, so it
        // has to outlive both.
        heap_ = std::make_unique<CLinearBuffer>(16384, "blasts");
        blasts_ = std::make_unique<CBlastManager>(CBlastManager::kDefaultCapacity);
        ASSERT_EQ(blasts_->Create(heap_.get()), 1);
        ASSERT_EQ(noise_.Create(heap_.get()), 1);
        blasts_->SetClock(ring_.clock.get());
        savedBlasts_ = g_pBlastManager;
        // Code outside the tests, such as a crate being destroyed, reaches the blasts through this
        // global rather than through blasts_.
        g_pBlastManager = blasts_.get();
        savedNoise_ = g_pNoiseEventManager;
        g_pNoiseEventManager = &noise_;
        SetWorldLinks(&links_);
        projectiles_ = std::make_unique<TestProjectilePool>(ring_.clock.get());
        trails_ = std::make_unique<TestTrailPool>(ring_.clock.get());
    }
    // The globals go back before the fixture's members are destroyed, so none is left pointing at
    // a dead manager. Lights and surfaces are put back here too, although SetUp does not touch
    // them: tests swap them in themselves, and a failed ASSERT leaves a test body before its own
    // restoring line.
    void TearDown() override {
        trails_.reset();
        projectiles_.reset();
        SetWorldLinks(nullptr);
        g_pNoiseEventManager = savedNoise_;
        g_pBlastManager = savedBlasts_;
        g_pWorldLights = savedLights_;
        SetSurfaceManager(savedSurfaces_);
        QueryWorldTest::TearDown();
    }
    // A box 80 units on a side that stands on the given point and is centred on it in x and z: at
    // (-800, 0, 300) it spans x -840..-760, y 0..80 and z 260..340. The default health of 1000
    // lets a crate take several hits of 100 and survive; tests that want it destroyed pass 1.
    CEnvInstance* Crate(const char* name, const FVEC3& at, float health = 1000.0f) {
        CEnvInstance* crate = queryworld::PlaceBox(*env_, maker_, rooms_.roomA, name, Vec3Sub(at, FVEC3{40, 0, 40}),
                                                   Vec3Add(at, FVEC3{40, 80, 40}));
        crate->MakeDamagable();
        crate->damage->health = health;
        crate->damage->blastRadius = -1.0f;
        return crate;
    }
    // One frame of the given length.
    void Frame(uint32_t ms = 50) {
        // The clock moves first, so Update already sees the time at the end of the frame.
        ring_.clock->AdvanceMs(ms);
        blasts_->Update();
    }
    // Returns the record's index for GetBlast, or a negative value when no blast could be made.
    // Leaving source null also keeps the blast quiet, because the noise is posted for a source.
    int Add(const FVEC3& at, float radius, float damage, uint32_t flags, CEnvInstance* start = nullptr,
            CHLO* owner = nullptr, CHLO* source = nullptr, float yaw = 0.0f, float cone = 0.0f) {
        return blasts_->AddBlast(at, start, radius, damage, source, 1, flags, owner, yaw, cone, nullptr);
    }
    // Counts what is alive in the whole ring, not what the last frame made. Particles outlive
    // their frame, so a test that wants only new ones resets the ring first or subtracts an
    // earlier count.
    int CountParticles(uint32_t kind) const {
        int count = 0;
        for (uint32_t i = 0; i < ring_.manager->GetCapacity(); ++i) {
            const CParticle* p = ring_.manager->Particle(i);
            if (p->IsLive() && p->kind == kind) ++count;
        }
        return count;
    }
    // The pointers lead into the ring's own records, so they must be read before the ring is reset
    // or further frames reuse those records.
    std::vector<const CParticle*> Particles(uint32_t kind) const {
        std::vector<const CParticle*> out;
        for (uint32_t i = 0; i < ring_.manager->GetCapacity(); ++i) {
            const CParticle* p = ring_.manager->Particle(i);
            if (p->IsLive() && p->kind == kind) out.push_back(p);
        }
        return out;
    }

    TestParticleRing ring_{1000};
    // Declared ahead of blasts_ and noise_ because members are destroyed in reverse order: the
    // buffer goes after the two managers that were created from it.
    std::unique_ptr<CLinearBuffer> heap_;
    std::unique_ptr<CBlastManager> blasts_;
    std::unique_ptr<TestProjectilePool> projectiles_;
    std::unique_ptr<TestTrailPool> trails_;
    CBlastManager* savedBlasts_ = nullptr;
    CNoiseEventManager noise_{20};
    // The noises posted so far (the live records of the ring, in ring order).
    std::vector<const NoiseEvent*> Noises() const {
        // Noises are not cleared between blasts of one test, so the size of this list is a running
        // total.
        std::vector<const NoiseEvent*> live;
        for (uint32_t i = 0; i < noise_.GetCapacity(); ++i) {
            const NoiseEvent* event = noise_.GetEvent(i);
            if (event != nullptr && event->state != NOISE_FREE) live.push_back(event);
        }
        return live;
    }
    CNoiseEventManager* savedNoise_ = nullptr;
    // Read when the fixture is constructed, which is before SetUp and before a test can install
    // its own lights. The same holds for the surfaces.
    CLights* savedLights_ = g_pWorldLights;
    CSurfaceManager* savedSurfaces_ = GetSurfaceManager();
    UnitLinks links_;
};

TEST_F(BlastManagerTest, LifetimeComesFromTheRadiusWithAFloorAndTheLongFactor) {
    struct Case {
        float radius;
        uint32_t flags;
        uint32_t lasts;
    };
    // The expected times fit a base of at least 1000 ms, multiplied by 25 for 0x80, plus 1000 ms.
    // Radius 3000 has a base of 2000, giving 3000 ms or, when long, 51000 ms. Radii 600 and -50
    // fall to the floor and give 2000 ms; radius 0 with 0x80 gives 25 x 1000 + 1000 = 26000 ms.
    for (const Case& c : {Case{600, 0, 2000}, Case{3000, 0, 3000}, Case{3000, 0x80, 51000}, Case{-50, 0, 2000},
                          Case{0, 0x80, 26000}}) {
        const uint32_t now = ring_.clock->GetMilliseconds();
        const int index = Add(FVEC3{-500, 100, 0}, c.radius, 10.0f, c.flags);
        ASSERT_GE(index, 0);
        EXPECT_EQ(blasts_->GetBlast(static_cast<uint32_t>(index))->endTime - now, c.lasts) << c.radius;
    }
    // The blast lives until its end time has passed, then its record is free.
    blasts_->Clear();
    const int index = Add(FVEC3{-500, 100, 0}, 600.0f, 10.0f, 0);
    for (int i = 0; i < 4; ++i) Frame(500);  // frames are at most 500 ms long
    // Four frames of 500 ms land exactly on the end time of 2000 ms, where the blast is still
    // live. The 1 ms frame that follows is the first one past it.
    EXPECT_NE(blasts_->GetBlast(static_cast<uint32_t>(index))->flags & BLASTF_LIVE, 0u);
    Frame(1);
    EXPECT_EQ(blasts_->GetBlast(static_cast<uint32_t>(index))->flags & BLASTF_LIVE, 0u);
}

TEST_F(BlastManagerTest, AFullRingReusesTheRecordAtTheEndOfItsSearch) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Add(FVEC3{}, 100.0f, 1.0f, 0), i);
    EXPECT_EQ(Add(FVEC3{}, 100.0f, 1.0f, 0), 0);
    // The number counts blasts added, not slots: the first twenty took 0 to 19, so the
    // twenty-first is number 20 although it sits in slot 0. This is how a unit tells a reused
    // record from the blast that hit it before.
    EXPECT_EQ(blasts_->GetBlast(0)->number, 20);
    // Create was not called on this manager, so it has no records to hand out and reports -1
    // instead of an index.
    CBlastManager empty(20);
    EXPECT_EQ(empty.AddBlast(FVEC3{}, nullptr, 1.0f, 1.0f, nullptr, 0, 0, nullptr, 0, 0, nullptr), -1);
}

TEST_F(BlastManagerTest, TheSphereSpreadsAndDamagesOnlyWhileGrowing) {
    // A first frame that already takes the sphere to its radius damages nothing; one that
    // leaves it short of the radius damages the crate.
    CEnvInstance* reached = Crate("reached", FVEC3{-800, 0, 300});
    CEnvInstance* growing = Crate("growing", FVEC3{-300, 0, -300});
    Finish();
    const int index = Add(FVEC3{-500, 50, 0}, 3000.0f, 10.0f, 0);
    for (int i = 0; i < 10; ++i) Frame(50);
    // The spread grows by 1.5 units a millisecond: 10 x 50 ms x 1.5 = 750, still far below the
    // radius of 3000.
    EXPECT_NEAR(blasts_->GetBlast(static_cast<uint32_t>(index))->spread, 750.0f, 0.01f);

    blasts_->Clear();
    // Both blasts start at the centre of their crate, so distance is not what spares the first.
    // One 50 ms frame spreads 75 units, which already passes a radius of 70. The radius of 200 is
    // only at 75 and then 150 after two frames, which leaves it time to do damage while growing.
    Add(FVEC3{-800, 40, 300}, 70.0f, 100.0f, BLASTF_DAMAGES, rooms_.roomA);
    Add(FVEC3{-300, 40, -300}, 200.0f, 100.0f, BLASTF_DAMAGES, rooms_.roomA);
    for (int i = 0; i < 10; ++i) Frame(50);
    EXPECT_FLOAT_EQ(reached->damage->health, 1000.0f);
    EXPECT_LT(growing->damage->health, 1000.0f);
}

TEST_F(BlastManagerTest, OneCratePerFrameForAllBlastsEachOncePerBlastAndOwnedOnesPassedOver) {
    std::vector<CEnvInstance*> crates;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "crate" + std::to_string(i);
        // Three crates in a row at z = -200 and two at z = -50. They stand 60 apart but are 80
        // wide, so neighbours overlap and the sphere meets several in the same frame.
        crates.push_back(Crate(name.c_str(), FVEC3{-700.0f + 60.0f * static_cast<float>(i % 3), 0,
                                                   -200.0f + 150.0f * static_cast<float>(i / 3)}));
    }
    // This crate is well within reach, about 412 units from the first blast, which spreads that
    // far in under 300 ms. Only its owner and the owned state keep it whole.
    CEnvInstance* owned = Crate("owned", FVEC3{-500, 0, 300});
    owned->owner = FakeUnit(9);
    owned->stateFlags |= INSTS_OWNEDSTATIC;
    Finish();
    Add(FVEC3{-600, 40, -100}, 2000.0f, 100.0f, BLASTF_DAMAGES, rooms_.roomA);
    Add(FVEC3{-650, 40, -50}, 2000.0f, 100.0f, BLASTF_DAMAGES, rooms_.roomA);
    std::vector<float> health(crates.size(), 1000.0f);
    int damages = 0;
    // Ten hits at one a frame need at least 10 frames. The 25 frames last 1250 ms, in which the
    // spread reaches 1875, so both spheres are still growing below their radius of 2000 to the
    // end.
    for (int frame = 0; frame < 25; ++frame) {
        Frame(50);
        int thisFrame = 0;
        for (size_t i = 0; i < crates.size(); ++i) {
            if (crates[i]->damage->health != health[i]) {
                ++thisFrame;
                health[i] = crates[i]->damage->health;
            }
        }
        EXPECT_LE(thisFrame, 1) << "frame " << frame;
        damages += thisFrame;
    }
    EXPECT_EQ(damages, 10);  // five crates, two blasts
    // A crate struck by both blasts in one frame would show up as a single change of health above.
    // Ten counted hits against ten observed changes rule that out.
    EXPECT_EQ(blasts_->Counters().instancesDamaged, 10u);
    EXPECT_FLOAT_EQ(owned->damage->health, 1000.0f);
}

TEST_F(BlastManagerTest, UnitsInsideTheRadiusAreHitOncePerBlastWithCoverAndCone) {
    Finish();
    CEnvObject* body = maker_.Box(FVEC3{10, 40, 10});
    auto unitAt = [&](uintptr_t n, const FVEC3& at) {
        CEnvInstance* model = env_->CreateInstance("unit", body, nullptr, at, FVEC3{}, 0, INSTF_RUNTIME);
        model->UpdateMatrix(nullptr);
        links_.models[FakeUnit(n)] = model;
        return FakeUnit(n);
    };
    const FVEC3 centre{-500, 100, 0};
    CHLO* edge = unitAt(1, FVEC3{-500, 100, 300});   // exactly at the final radius
    CHLO* inside = unitAt(2, FVEC3{-500, 100, 150});
    CHLO* owner = unitAt(3, FVEC3{-500, 100, -100});
    CHLO* behind = unitAt(4, FVEC3{-400, 100, 0});    // outside a cone looking along -x
    CHLO* source = FakeUnit(7);
    Add(centre, 300.0f, 100.0f, BLASTF_DAMAGES | BLASTF_UNITS, rooms_.roomA, owner, source);
    // No frame has run yet, so units are judged by the final radius and not by the current spread.
    // The edge unit is at 300 of 300 and is missed, the owner is spared at 100, and the second
    // call for the inside unit is turned away because the blast's number was stored by the first.
    for (CHLO* unit : {edge, inside, owner, inside}) blasts_->DamageUnit(unit, nullptr);
    ASSERT_EQ(links_.hits.size(), 1u);
    EXPECT_EQ(links_.hits[0].unit, inside);
    EXPECT_EQ(links_.hits[0].source, source);
    // Damage falls off linearly over the radius plus the length of the box's extents: that length
    // is about 42.4, so 1 - 150 / 342.4 leaves about 0.562, or 56.2 of 100. The direction points
    // from the blast towards the unit, here along +z.
    EXPECT_NEAR(links_.hits[0].damage, (1.0f - 150.0f / (300.0f + Vec3Length(FVEC3{10, 40, 10}))) * 100.0f, 0.01f);
    EXPECT_NEAR(links_.hits[0].direction.z, 1.0f, 1e-5f);

    // Cover: the line from the blast to the eye passes through the pillar (x -620..-580,
    // z 180..220); the same unit in the open takes five times as much.
    links_.hits.clear();
    blasts_->Clear();
    links_.lastBlast.clear();
    CHLO* covered = unitAt(5, FVEC3{-640, 100, 260});
    Add(FVEC3{-560, 100, 140}, 400.0f, 100.0f, BLASTF_DAMAGES | BLASTF_UNITS, rooms_.roomA);
    // The midpoint of the line from (-560, 140) to (-640, 260) in x and z is (-600, 200), the
    // middle of the pillar. Passing a null eye in the second call gives full damage from the same
    // place, so the two hits can be compared.
    const FVEC3 eyeBehind{-640, 100, 260};
    blasts_->DamageUnit(covered, &eyeBehind);
    // It is the same blast and the same unit, so without forgetting the stored number the second
    // call would not produce a hit.
    links_.lastBlast.clear();
    blasts_->DamageUnit(covered, nullptr);
    ASSERT_EQ(links_.hits.size(), 2u);
    EXPECT_NEAR(links_.hits[0].damage, links_.hits[1].damage * 0.2f, 1e-3f);

    // The cone looks along -x (yaw 270) 90 degrees wide: the unit at +x is spared.
    links_.hits.clear();
    blasts_->Clear();
    links_.lastBlast.clear();
    Add(centre, 300.0f, 100.0f, BLASTF_DAMAGES | BLASTF_UNITS | BLASTF_CONE, rooms_.roomA, nullptr, nullptr, 270.0f,
        90.0f);
    CHLO* ahead = unitAt(6, FVEC3{-650, 100, 0});
    // Both units are inside the radius, at 100 and 150 of 300, so only the cone can tell them
    // apart.
    blasts_->DamageUnit(behind, nullptr);
    blasts_->DamageUnit(ahead, nullptr);
    ASSERT_EQ(links_.hits.size(), 1u);
    EXPECT_EQ(links_.hits[0].unit, ahead);
}

TEST_F(BlastManagerTest, FireballsSmokeAndSizeFactorFollowTheFlags) {
    // Fireballs only while the spread is below 0.6 of the radius, and only with the flash.
    Add(FVEC3{-500, 100, 0}, 3000.0f, 0.0f, BLASTF_FLASH);
    Frame(30);  // one pass (dt x 30 below 1): two steps
    EXPECT_EQ(CountParticles(PT_EXPLOSION), 2);
    for (const CParticle* p : Particles(PT_EXPLOSION)) {
        EXPECT_EQ(p->flags & 0x30020u, 0x30020u);
        EXPECT_FLOAT_EQ(p->speed, 200.0f);
    }
    // Each pass removes one of the two conditions. Radius 3000 is at 45 / 3000 of its size, well
    // below 0.6, but has no flash; radius 70 has the flash but is at 45 / 70 = 0.64.
    for (float radius : {3000.0f, 70.0f}) {  // no flash; a spread of 45 past 0.6 of the radius
        ring_.manager->Reset();
        blasts_->Clear();
        Add(FVEC3{-500, 100, 0}, radius, 0.0f, radius > 1000.0f ? 0u : BLASTF_FLASH);
        Frame(30);
        EXPECT_EQ(CountParticles(PT_EXPLOSION), 0) << radius;
    }

    // Short smoke: brown, black with 0x10, light grey for 0x400; opaque in each case.
    struct Case {
        uint32_t flags;
        uint32_t low[3];
    };
    for (const Case& c : {Case{BLASTF_SHORTSMOKE, {139, 130, 104}}, Case{BLASTF_SHORTSMOKE | BLASTF_BLACK, {10, 10, 10}},
                          Case{BLASTF_GREYSMOKE, {120, 120, 120}}}) {
        ring_.manager->Reset();
        blasts_->Clear();
        Add(FVEC3{-500, 100, 0}, 3000.0f, 0.0f, c.flags);
        Frame(30);
        const std::vector<const CParticle*> smoke = Particles(PT_ALPHA_SMOKE);
        ASSERT_EQ(smoke.size(), 1u) << c.flags;
        const uint32_t colour = smoke[0]->colour;
        EXPECT_EQ(colour >> 24, 255u);
        for (int channel = 0; channel < 3; ++channel) {
            // The colour holds alpha, red, green and blue from the top byte down, so channels 0, 1
            // and 2 use shifts of 16, 8 and 0. Each channel may lie up to 9 above its low value.
            const uint32_t value = (colour >> (16 - 8 * channel)) & 0xFF;
            EXPECT_GE(value, c.low[channel]);
            EXPECT_LT(value, c.low[channel] + 10);
        }
        EXPECT_GE(smoke[0]->lifetime, 1500u);
        EXPECT_LE(smoke[0]->lifetime, 3000u);
    }

    // 0x2000 makes the blast's particles 1.75 times larger and puts the factor back after.
    ring_.manager->Reset();
    blasts_->Clear();
    Add(FVEC3{-500, 100, 0}, 3000.0f, 0.0f, BLASTF_SHORTSMOKE | BLASTF_LARGE);
    Frame(30);
    const std::vector<const CParticle*> large = Particles(PT_ALPHA_SMOKE);
    ASSERT_EQ(large.size(), 1u);
    EXPECT_GE(large[0]->size, 300.0f * 1.25f * 1.75f);
    // The factor belongs to the ring that other effects share. Were it left at 1.75, every later
    // particle that uses it would come out too large.
    EXPECT_FLOAT_EQ(ring_.manager->GetSizeFactor(), 1.0f);
}

TEST_F(BlastManagerTest, LongGreySmokeOnlyOnItsFramesAndLatePuffsAtTheEnd) {
    const int index = Add(FVEC3{-500, 100, 0}, 100.0f, 0.0f, BLASTF_LONG);
    int smokyFrames = 0;
    // 200 frames hold at least six multiples of 32, so at least five smoky frames are expected.
    // Adding the blast's index shifts its turn, which keeps neighbouring blasts from smoking in
    // the same frame. The run lasts 10 s and the smoke lives at least that long, so the difference
    // in counts is what the frame made.
    for (int frame = 0; frame < 200; ++frame) {
        const int before = CountParticles(PT_ALPHA_SMOKE);
        Frame(50);
        const int made = CountParticles(PT_ALPHA_SMOKE) - before;
        const uint32_t counter = ring_.clock->GetFrameCounter();
        if (made > 0) {
            ++smokyFrames;
            EXPECT_EQ((counter + static_cast<uint32_t>(index)) & 31u, 0u);
        }
    }
    EXPECT_GE(smokyFrames, 5);
    for (const CParticle* p : Particles(PT_ALPHA_SMOKE)) {
        EXPECT_GE(p->colour >> 24, 182u);
        EXPECT_LE(p->colour >> 24, 202u);
        EXPECT_GE(p->lifetime, 10000u);
    }
    // No long smoke once fewer than 5000 ms remain (the blast lasts 25000 + 1000 ms).
    for (int frame = 0; frame < 24; ++frame) Frame(500);
    // 10 s of short frames and 12 s of long ones have passed, which leaves 26000 - 22000 = 4000
    // ms.
    const uint32_t left = blasts_->GetBlast(static_cast<uint32_t>(index))->endTime - ring_.clock->GetMilliseconds();
    ASSERT_LT(left, 5000u);
    ring_.manager->Reset();
    // Forty frames are enough to pass a multiple of 32 at least once, and at 10 ms each they use
    // only 400 ms. The blast is therefore still live, and the absence of smoke comes from the time
    // left.
    for (int frame = 0; frame < 40; ++frame) Frame(10);
    EXPECT_EQ(CountParticles(PT_ALPHA_SMOKE), 0);

    // Late puffs: none before the last 899 ms, one a frame within them.
    ring_.manager->Reset();
    blasts_->Clear();
    Add(FVEC3{-500, 100, 0}, 100.0f, 0.0f, BLASTF_LATEPUFFS);  // lives 2000 ms
    Frame(500);
    Frame(500);
    Frame(100);
    // 1100 ms have passed, so 900 remain, one more than the limit. The next two frames leave 850
    // and 800 ms and make one puff each.
    EXPECT_EQ(CountParticles(PT_ALPHA_SMOKE), 0);
    Frame(50);
    Frame(50);
    EXPECT_EQ(CountParticles(PT_ALPHA_SMOKE), 2);
}

TEST_F(BlastManagerTest, DebrisProjectilesNeedAStartObject) {
    Add(FVEC3{-500, 100, 0}, 3000.0f, 0.0f, BLASTF_DEBRIS);
    Frame(50);
    // The cursor moves on with each projectile launched. It is still 0, and the first blast goes
    // on adding nothing, so the 2 expected below comes from the second blast at one projectile a
    // frame.
    EXPECT_EQ((*projectiles_)->GetCursor(), 0u);
    Add(FVEC3{-500, 100, 0}, 3000.0f, 0.0f, BLASTF_DEBRIS, rooms_.roomA);
    Frame(50);
    Frame(50);
    ASSERT_EQ((*projectiles_)->GetCursor(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const CProjectile& projectile = *projectiles_->At(i);
        EXPECT_EQ(projectile.kind, 102);
        EXPECT_EQ(projectile.zoneInstance, rooms_.roomA);
        // Red and green alike (stored red, blue, green), little blue.
        EXPECT_EQ(projectile.trailColour[0], projectile.trailColour[2]);
        EXPECT_LE(projectile.trailColour[1], 0.25f);
        EXPECT_GE(projectile.speed, 1000.0f);
        EXPECT_LE(projectile.speed, 3000.0f);
        EXPECT_GE(projectile.lifetime, 500u);
        EXPECT_LE(projectile.lifetime, 1250u);
        ASSERT_NE(projectile.trail, nullptr);
        EXPECT_GE(projectile.trail->width, 5.0f);
        EXPECT_LE(projectile.trail->width, 15.0f);
        EXPECT_NE(projectile.trail->flags & CTrail::FLAG_BRIGHT, 0u);
    }
}

TEST_F(BlastManagerTest, FlashNoiseAndBlastDebris) {
    CLights lights(4);
    g_pWorldLights = &lights;
    CHLO* source = FakeUnit(3);
    const int index = Add(FVEC3{-500, 100, 0}, 400.0f, 0.0f, BLASTF_FLASH, nullptr, nullptr, source);
    ASSERT_EQ(Noises().size(), 1u);
    EXPECT_EQ(Noises()[0]->kind, 3);
    EXPECT_FLOAT_EQ(Noises()[0]->radius, 2000.0f);
    EXPECT_EQ(Noises()[0]->duration, 1000u);
    EXPECT_EQ(Noises()[0]->source, source);
    blasts_->AddBlast(FVEC3{}, nullptr, 400.0f, 0.0f, nullptr, 1, 0, nullptr, 0, 0, nullptr);  // no source: quiet
    EXPECT_EQ(Noises().size(), 1u);

    Frame(300);
    // The flash runs for 1.5 s and 0.3 s of it has gone, which leaves 1.2 / 1.5 = 0.8. The range
    // is then sin(0.8 pi) x 0.8 x 7000, about 3292.
    const float t = 1.2f / 1.5f;
    const LightRecord* light = nullptr;
    // The slot the flash took is not known to the test, so it looks for the dynamic light; slots
    // may also return null.
    for (int slot = 0; slot < 4; ++slot) {
        const LightRecord* record = lights.GetLight(slot);
        if (record != nullptr && (record->flags & LIGHT_DYNAMIC) != 0) light = record;
    }
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->light.range, std::sin(3.14159265f * t) * t * 7000.0f, 0.5f);
    EXPECT_NEAR(light->light.position.x, blasts_->GetBlast(static_cast<uint32_t>(index))->position.x, 1e-3f);
    EXPECT_NEAR(light->deviceDiffuse.red, 0.9f, 1e-5f);
    EXPECT_NEAR(light->deviceDiffuse.green, 0.7f, 1e-5f);
    EXPECT_NEAR(light->deviceDiffuse.blue, 0.4f, 1e-5f);
    // With every light taken the frame's flash is skipped and the flash runs on.
    for (int i = 0; i < 4; ++i) lights.AddDynamicLight(1, plat::LIGHT_POINT);
    // Taken after the slots are filled, so an unchanged count shows that the frame added no light.
    // The flash time must still be positive, since a missing slot must not end the flash.
    const int used = lights.GetUsedCount();
    Frame(100);
    EXPECT_EQ(lights.GetUsedCount(), used);
    EXPECT_GT(blasts_->GetFlashTime(), 0.0f);

    // Flame debris: radius^2 x 0.000314159 x factor x 0.1, rounded up by the loop.
    ring_.manager->Reset();
    SpawnBlastDebris(FVEC3{-500, 100, 0}, 1000.0f, 1.0f);
    // 1000^2 x 0.000314159 x 0.1 is 31.4, which the loop turns into 32 flames. A radius or a
    // factor of 0 gives none.
    EXPECT_EQ(CountParticles(PT_FLAME), 32);
    for (const CParticle* p : Particles(PT_FLAME)) EXPECT_NEAR(p->position.y, 0.0f, 1e-3f);
    ring_.manager->Reset();
    SpawnBlastDebris(FVEC3{}, 0.0f, 1.0f);
    SpawnBlastDebris(FVEC3{}, 1000.0f, 0.0f);
    EXPECT_EQ(CountParticles(PT_FLAME), 0);
}

TEST_F(BlastManagerTest, BurnableFloorsAreScorchedInTheirColourAlongTheSphere) {
    auto surfaces = std::make_unique<CSurfaceManager>();
    for (int i = 1; i <= 3; ++i) {
        _SURFACEPROP s;
        // The floor uses surface 3. Only that one gets the flag and a colour, so swirls in this
        // colour can come from no other surface.
        if (i == 3) {
            s.flags = 0x40;
            s.words[0] = 0x40806040u;  // alpha 0x40
        }
        surfaces->Add(s);
    }
    SetSurfaceManager(surfaces.get());
    Finish();
    struct Case {
        uint32_t flags;
        uint32_t alpha;
    };
    int previous = 0;
    // The strong blast triples the alpha of the surface's colour, 0x40 x 3 = 0xC0, and leaves red,
    // green and blue as they are.
    for (const Case& c : {Case{BLASTF_DAMAGES, 0x40}, Case{BLASTF_DAMAGES | BLASTF_STRONG, 0xC0}}) {
        ring_.manager->Reset();
        blasts_->Clear();
        Add(FVEC3{-500, 50, 0}, 3000.0f, 0.0f, c.flags, rooms_.roomA);
        Frame(50);
        const std::vector<const CParticle*> swirls = Particles(PT_DUST_SWIRL);
        ASSERT_FALSE(swirls.empty()) << c.flags;
        for (const CParticle* p : swirls) {
            EXPECT_EQ(p->colour & 0xFFFFFFu, 0x806040u);
            EXPECT_EQ(p->colour >> 24, c.alpha);
        }
        // The strong blast's factor 7 makes many more.
        EXPECT_GT(static_cast<int>(swirls.size()), previous);
        // Storing three times the count makes the next pass demand more than a threefold increase,
        // not just one swirl more. The first pass compares with 0.
        previous = static_cast<int>(swirls.size()) * 3;
    }
    EXPECT_EQ(CountParticles(PT_SURFACECHUNK), 0);

    // A wider sphere crosses the floor along longer chords: more swirls. A surface that throws
    // debris adds its chips.
    std::vector<int> swirlsBySpread;
    for (int frames : {1, 3}) {
        ring_.manager->Reset();
        blasts_->Clear();
        Add(FVEC3{-500, 50, 0}, 3000.0f, 0.0f, BLASTF_DAMAGES, rooms_.roomA);
        for (int i = 0; i < frames; ++i) {
            // Resetting before each frame leaves only the last frame's swirls to count. With the
            // blast 50 above the floor, a spread of 75 cuts a chord of about 112 and a spread of
            // 225 one of about 439.
            ring_.manager->Reset();
            Frame(50);
        }
        swirlsBySpread.push_back(CountParticles(PT_DUST_SWIRL));
    }
    EXPECT_GT(swirlsBySpread[1], swirlsBySpread[0]);
    _SURFACEPROP* floor = surfaces->GetSurface(3);
    floor->flags |= 0x400;
    floor->debris.variantCount = 1;
    // Equal minimum and maximum take the randomness out of the number of chips.
    floor->debris.minCount = floor->debris.maxCount = 2;
    ring_.manager->Reset();
    blasts_->Clear();
    Add(FVEC3{-500, 50, 0}, 3000.0f, 0.0f, BLASTF_DAMAGES, rooms_.roomA);
    Frame(50);
    EXPECT_GE(CountParticles(PT_SURFACECHUNK), 2);
    // The local manager dies at the end of this body, so the global has to let go of it first.
    SetSurfaceManager(savedSurfaces_);
}

// A destroyed instance's sound switch that casts a ray: a world query started from inside the
// blast's triangle step.
struct RayCastingLinks : CGameLinks {
    CEnvironment* environment = nullptr;
    int casts = 0;
    void EnableEnvSound(int, int) override {
        _HITINFO hit;
        // The hit is thrown away: what matters is that a second query runs while the blast's own
        // is under way. environment is used unchecked, so it must be set before these links are
        // installed.
        environment->CastRayThroughZones(nullptr, FVEC3{-900, 100, -400}, FVEC3{-100, 100, 400}, hit, QUERYF_ZONED,
                                         nullptr);
        ++casts;
    }
};

TEST_F(BlastManagerTest, AQueryStartedFromTheTriangleStepLeavesTheBlastsSweepIntact) {
    auto surfaces = std::make_unique<CSurfaceManager>();
    for (int i = 1; i <= 3; ++i) {
        _SURFACEPROP s;
        if (i == 3) s.flags = 0x40;
        surfaces->Add(s);
    }
    SetSurfaceManager(surfaces.get());
    CEnvInstance* crate = Crate("loud", FVEC3{-500, 0, 0}, 1.0f);
    crate->damage->soundOff = 2;
    Finish();
    std::vector<int> swirls;
    // The same blast runs twice, first without the ray and then with it, and both runs must leave
    // the same number of swirls. Any query state the ray shared with the sweep and overwrote would
    // change the second count.
    for (bool nested : {false, true}) {
        RayCastingLinks links;
        links.environment = env_.get();
        if (nested) SetGameLinks(&links);
        // The first run destroyed the crate. Its disabled flag, health and last blast number are
        // put back so that the second run starts from the same state and destroys it again.
        crate->flags &= ~INSTF_DISABLED;
        crate->damage->health = 1.0f;
        crate->lastBlast = -1;
        ring_.manager->Reset();
        blasts_->Clear();
        Add(FVEC3{-500, 50, 0}, 3000.0f, 100.0f, BLASTF_DAMAGES, rooms_.roomA);
        Frame(50);
        // links lives only for this pass of the loop, so it is uninstalled before it goes out of
        // scope.
        SetGameLinks(nullptr);
        EXPECT_LT(crate->damage->health, 0.0f);
        EXPECT_EQ(links.casts, nested ? 1 : 0);
        swirls.push_back(CountParticles(PT_DUST_SWIRL));
    }
    // Without this check two empty runs would count as equal and the test would prove nothing.
    EXPECT_GT(swirls[0], 0);
    EXPECT_EQ(swirls[1], swirls[0]);
    SetSurfaceManager(savedSurfaces_);
}

TEST_F(BlastManagerTest, ADestroyedCrateRaisesItsOwnBlastAboveItsPlace) {
    CEnvInstance* crate = Crate("bomb", FVEC3{-700, 0, 0}, 1.0f);
    crate->damage->blastRadius = 500.0f;
    crate->damage->blastDamage = 40.0f;
    Finish();
    // A hit of 5 on a health of 1 destroys the crate, and Damage returns 1 for it. The blast is
    // raised inside this call and lands in record 0, since no other blast has been added.
    ASSERT_EQ(crate->Damage(5.0f), 1);
    const Blast* blast = blasts_->GetBlast(0);
    ASSERT_NE(blast->flags & BLASTF_LIVE, 0u);
    FVEC3 placed;
    crate->GetPlacedPosition(placed);
    EXPECT_FLOAT_EQ(blast->position.y, placed.y + 75.0f);
    EXPECT_FLOAT_EQ(blast->position.x, placed.x);
    EXPECT_EQ(blast->flags, 0x203u);
    EXPECT_EQ(blast->startObject, rooms_.roomA);
    EXPECT_FLOAT_EQ(blast->radius, 500.0f);
    EXPECT_FLOAT_EQ(blast->damage, 40.0f);
    // 200^2 x 0.000314159 x 0.5 x 0.1 = 0.63: one flame.
    EXPECT_EQ(CountParticles(PT_FLAME), 1);
}

}  // namespace blastmanagertest
