/*
 * Fires projectiles from a small pool under a clock that the tests move by hand, and checks their
 * flight, end of life, hits, effects and saved form. The fixture gives each test a new pool and
 * clears the two globals through which the hooks and the scripted cast speak to the test. A test
 * fills a launch record, fires it through the manager, steps the pool, then reads the projectile's
 * fields and the logs. The last tests lay out 156-byte records by hand, so that saving and
 * restoring are checked against fixed offsets and not only against each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FileTestSupport.h"
#include "ParticleTestSupport.h"
#include "ProjectileTestSupport.h"

#include "Core/BSphere.h"
#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "render/Lights.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ProjectileManager.h"
#include "world/Trail.h"

namespace projectile_manager_test {

// What the hooks saw.
struct HookLog {
    int hits = 0;
    // Calls with a null result, which is how a flight ended by its life and not by a collision
    // shows up.
    int hitsWithoutResult = 0;
    std::vector<CHLO*> owners;
    int updates = 0;
};
// Global because the hooks are handed only the projectile and the hit, with no way to reach the
// fixture. SetUp clears it; a test that runs several cases must clear it between them.
HookLog g_log;

int32_t RecordHit(CProjectile* /*projectile*/, _HITINFO* hit)
{
    ++g_log.hits;
    if (hit == nullptr) {
        ++g_log.hitsWithoutResult;
    } else {
        // Only calls with a result add an entry, so this list can be shorter than the hit count.
        g_log.owners.push_back(hit->owner);
    }
    return 7;
}

void RecordUpdate(CProjectile* /*projectile*/) { ++g_log.updates; }

// A world cast that answers from a script, as the environment's does (0 for a hit): each call
// takes the next owner (null: no hit).
struct CastScript {
    std::vector<CHLO*> owners;
    size_t next = 0;
    // Storage for the result that the cast hands out by pointer. The next scripted hit overwrites
    // it, so what a test needs later must be copied out, as RecordHit does with the owner.
    _HITINFO hit;
    int calls = 0;
};
CastScript g_cast;

int ScriptedCast(CEnvInstance* /*zone*/, const FVEC3& /*from*/, const FVEC3& /*to*/, uint32_t /*flags*/,
                 FVEC3* /*point*/, _HITINFO** hit, CEnvInstance** /*zoneOut*/)
{
    ++g_cast.calls;
    // Past the end of the script the answer is no hit, so an empty script, as SetUp leaves it,
    // lets a colliding shot fly on until something else ends it.
    if (g_cast.next >= g_cast.owners.size()) return 1;
    // The index moves on before the null check, so a null owner uses up its turn: a, null, b
    // answers hit, miss, hit.
    CHLO* owner = g_cast.owners[g_cast.next++];
    if (owner == nullptr) return 1;
    g_cast.hit = _HITINFO{};
    g_cast.hit.owner = owner;
    *hit = &g_cast.hit;
    return 0;
}

// Makes distinct non-null pointers to compare, such as address 64 for 1 and 128 for 2. No object
// lies there, so they must not be dereferenced.
CHLO* FakeObject(uintptr_t n) { return reinterpret_cast<CHLO*>(n * 64); }

class ProjectileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed seed makes draws from the random tables repeat from run to run.
        SeedRandomTables(1);
        g_log = HookLog{};
        g_cast = CastScript{};
        pool_ = std::make_unique<TestProjectilePool>();
    }
    void TearDown() override { pool_.reset(); }

    CProjectileManager& Manager() { return *pool_->manager; }
    // Clear comes first so that fields not given here, such as the shooter, the arc choice and the
    // update hook, hold their defaults; a test sets those on the returned copy before firing. The
    // recording hit hook is put in every launch, even where the manager is expected to drop it.
    _PROJECTILEINFO Launch(int32_t kind, uint32_t flags, const FVEC3& start, const FVEC3& target, float speed)
    {
        _PROJECTILEINFO info;
        info.Clear();
        info.kind = kind;
        info.flags = flags;
        info.start = start;
        info.target = target;
        info.speed = speed;
        info.hitHook = &RecordHit;
        return info;
    }
    // Steps of the given length until the projectile leaves the active state (at most limit).
    int StepsUntilEnded(const CProjectile* p, uint32_t ms, int limit)
    {
        // Counting from 1 makes the result the number of steps taken, including the one that ended
        // the flight. A projectile still active after the limit gives -1, which callers must tell
        // from a real count.
        for (int i = 1; i <= limit; ++i) {
            pool_->Step(ms);
            if (!p->IsActive()) return i;
        }
        return -1;
    }

    std::unique_ptr<TestProjectilePool> pool_;
};

TEST_F(ProjectileManagerTest, FireRefusesWhileTheClockIsStoppedTheKindIsUnknownOrThePoolIsFull)
{
    const _PROJECTILEINFO info = Launch(CProjectile::KIND_STRAIGHT, 0, FVEC3{}, FVEC3{}, 100.0f);
    pool_->clock->SetRunning(0);
    EXPECT_EQ(Manager().Fire(info), nullptr);
    // A refused shot must leave the cursor alone as well as the count.
    EXPECT_EQ(Manager().GetCursor(), 0u);
    EXPECT_EQ(Manager().GetActiveCount(), 0u);
    pool_->clock->SetRunning(1);

    filetest::ReportCatcher reports;
    EXPECT_EQ(Manager().Fire(Launch(103, 0, FVEC3{}, FVEC3{}, 1.0f)), nullptr);
    EXPECT_TRUE(reports.Contains("kind 103"));

    for (uint32_t i = 0; i < 45; ++i) ASSERT_NE(Manager().Fire(info), nullptr);
    // A slot freed at 3 is found by coming round.
    pool_->At(3)->Release();
    // The 45 shots fill slots 0 to 44, and the release leaves 44 of them active. The first five of
    // these six take 45 to 49, the sixth wraps round to slot 3 and leaves the cursor at 4, with 44
    // + 6 = 50 active.
    for (uint32_t i = 0; i < 6; ++i) ASSERT_NE(Manager().Fire(info), nullptr);
    EXPECT_EQ(Manager().GetCursor(), 4u);
    EXPECT_EQ(Manager().GetActiveCount(), 50u);
    EXPECT_EQ(Manager().Fire(info), nullptr);
    EXPECT_EQ(Manager().GetCursor(), 4u);
}

TEST_F(ProjectileManagerTest, AnUnaimedArcLivesThreeHundredMillisecondsAndEndsSilently)
{
    TestParticleRing ring;
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_BALLISTIC, 0, FVEC3{}, FVEC3{}, 100.0f));
    ASSERT_NE(p, nullptr);
    CParticle* spark = ring->AddParticle(FVEC3{}, PT_FLASH);
    p->AttachParticle(spark);
    EXPECT_NE(p->flags & CProjectile::FLAG_TIMED, 0u);
    EXPECT_EQ(p->endTime, p->launchTime + 300u);
    // The end time is the last moment of flight, not the first moment after it: 300 ms is still
    // active and 301 ms is not.
    pool_->Step(300);
    EXPECT_TRUE(p->IsActive()) << "at the end time itself it still flies";
    pool_->Step(1);
    // Ending takes two steps: this one sets the hit state and lets the particle go, and the next
    // one frees the slot. A check for a free slot right here would fail.
    EXPECT_EQ(p->state, CProjectile::STATE_HIT);
    EXPECT_EQ(g_log.hits, 0) << "the hook of a non-colliding arc is dropped";
    EXPECT_EQ(spark->State(), static_cast<uint32_t>(CParticle::STATE_DYING));
    pool_->Step(16);
    EXPECT_TRUE(p->IsFree());
    EXPECT_EQ(Manager().GetActiveCount(), 0u);

    // With its own flag it keeps the life the launcher gives it, and a colliding one keeps its hook.
    CProjectile* collides =
        Manager().Fire(Launch(CProjectile::KIND_BALLISTIC, CProjectile::FLAG_COLLIDES, FVEC3{}, FVEC3{}, 100.0f));
    EXPECT_EQ(collides->flags & CProjectile::FLAG_TIMED, 0u);
    collides->SetLifetime(50);
    Manager().SetCast(&ScriptedCast);
    // The script is empty, so no cast hits and only the 50 ms life can end the flight. The kept
    // hook is then called with a null result.
    pool_->Step(51);
    EXPECT_EQ(g_log.hitsWithoutResult, 1);
}

TEST_F(ProjectileManagerTest, TimedLivesEndByKind)
{
    struct Case {
        int32_t kind;
        uint32_t flags;
        int hooked;  // hit hook calls at the end of the life
    };
    const Case cases[] = {
        {CProjectile::KIND_STRAIGHT, 0, 1},
        {CProjectile::KIND_DIRECT, 0, 0},
        {CProjectile::KIND_BALLISTIC_TO_TARGET, 0, 0},
        {CProjectile::KIND_DIRECT, CProjectile::FLAG_COLLIDES, 1},
    };
    Manager().SetCast(&ScriptedCast);
    for (const Case& c : cases) {
        Manager().Reset();
        g_log = HookLog{};
        // Far off and slow, so that only the life can end the flight.
        CProjectile* p = Manager().Fire(Launch(c.kind, c.flags, FVEC3{}, FVEC3{0, 0, 100000}, 10.0f));
        ASSERT_NE(p, nullptr);
        p->SetLifetime(100);
        pool_->Step(50);
        EXPECT_TRUE(p->IsActive()) << c.kind;
        pool_->Step(51);
        EXPECT_FALSE(p->IsActive()) << c.kind;
        // Without the collision flag a straight shot keeps its hook, while a direct shot and an
        // aimed arc lose theirs. The last case shows that the flag alone brings the hook back for
        // a direct shot.
        EXPECT_EQ(g_log.hitsWithoutResult, c.hooked) << c.kind << " flags " << c.flags;
    }
}

TEST_F(ProjectileManagerTest, ADirectShotArrivesOvershootsOrGoesStraightUp)
{
    struct Case {
        const char* what;
        FVEC3 target;
        float speed;
        uint32_t stepMs;
        int steps;  // the step that ends the flight
    };
    const Case cases[] = {
        // 1000 units at 1000 a second: there after a second, within the arrival radius.
        {"arrives", FVEC3{1000, 0, 0}, 1000.0f, 250, 4},
        // 1000 at 3000 a second in 300 ms steps: 900 short, then 1800 on, farther away than before.
        {"overshoots", FVEC3{1000, 200, 0}, 3000.0f, 300, 2},
        {"straight above", FVEC3{0, 800, 0}, 3000.0f, 16, 1},
    };
    for (const Case& c : cases) {
        Manager().Reset();
        CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_DIRECT, 0, FVEC3{}, c.target, c.speed));
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->squaredDistance, Vec3LengthSq(c.target));
        // The overshoot case moves 900 units level in each step. After the first it is 100 short
        // of the target, after the second 800 past it, and the grown distance is what ends the
        // flight.
        EXPECT_EQ(StepsUntilEnded(p, c.stepMs, 10), c.steps) << c.what;
        EXPECT_EQ(p->state, CProjectile::STATE_HIT) << c.what;
        // A target straight above has no horizontal distance, and dividing by that zero would put
        // NaN into the position.
        EXPECT_FALSE(std::isnan(p->position.x)) << c.what;
    }
    // The height follows the line to the target: half way along, half way up.
    Manager().Reset();
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_DIRECT, 0, FVEC3{}, FVEC3{0, 400, 1000}, 1000.0f));
    pool_->Step(500);
    // The speed counts along the ground, not along the sloping line: 1000 a second for half a
    // second gives z 500. Measured along the line, which is about 1077 long, z would be only about
    // 464.
    EXPECT_NEAR(p->position.z, 500.0f, 1e-3f);
    EXPECT_NEAR(p->position.y, 200.0f, 1e-3f);
}

TEST_F(ProjectileManagerTest, ABallisticShotAtATargetSolvesItsArc)
{
    // Out of reach: 500^2 / 981 is below 1000.
    _PROJECTILEINFO far = Launch(CProjectile::KIND_BALLISTIC_TO_TARGET, 0, FVEC3{}, FVEC3{1000, 0, 0}, 500.0f);
    CProjectile* p = Manager().Fire(far);
    ASSERT_NE(p, nullptr);
    // The speed is raised to the least that reaches a level target, the square root of 981 * 1000,
    // about 990.45, and that speed needs an elevation of 45 degrees.
    EXPECT_NEAR(p->speed, 990.45f, 0.01f);
    EXPECT_NEAR(p->elevation, 45.0f, 1e-4f);
    // Headings turn from the z axis towards the x axis, so a target on +x lies at 90 and a heading
    // of 0 flies along +z.
    EXPECT_NEAR(p->heading, 90.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p->squaredDistance, 1000000.0f);

    // Within reach: both arcs against the textbook solution, and the flight comes down on the
    // target.
    struct Case {
        FVEC3 target;
        float speed;
        int highArc;
    };
    const Case cases[] = {
        {FVEC3{0, 0, 1000}, 1500.0f, 0},  {FVEC3{0, 0, 1000}, 1500.0f, 1},   {FVEC3{600, 300, 800}, 1400.0f, 0},
        {FVEC3{600, 300, 800}, 1400.0f, 1}, {FVEC3{-700, -400, 0}, 900.0f, 0}, {FVEC3{-700, -400, 0}, 900.0f, 1},
    };
    for (const Case& c : cases) {
        Manager().Reset();
        _PROJECTILEINFO info = Launch(CProjectile::KIND_BALLISTIC_TO_TARGET, 0, FVEC3{}, c.target, c.speed);
        info.highArc = c.highArc;
        CProjectile* shot = Manager().Fire(info);
        ASSERT_NE(shot, nullptr);
        const double g = 981.0, v = c.speed, y = c.target.y;
        const double x = std::sqrt(double{c.target.x} * c.target.x + double{c.target.z} * c.target.z);
        // The root in the equation for the tangent of the elevation; adding it gives the high arc,
        // subtracting it the low one. For 1000 units level at speed 1500 it is about 2024880, so
        // the tangents are 225120 / 981000 and 4274880 / 981000, about 12.9 and 77.1 degrees.
        // Doubles keep the fourth power of the speed from being rounded too far.
        const double root = std::sqrt(v * v * v * v - g * (g * x * x + 2.0 * y * v * v));
        const double expected = std::atan((v * v + (c.highArc != 0 ? root : -root)) / (g * x)) * 180.0 / M_PI;
        double elevation = shot->elevation;
        // Elevations can be held wrapped into 0 to 360, so one below the horizon has to be brought
        // back before comparing. The low arc at the target 400 below aims about 7.9 degrees down,
        // which reads as about 352.1.
        if (elevation >= 180.0) elevation -= 360.0;
        EXPECT_NEAR(elevation, expected, 0.05) << c.target.x << " high " << c.highArc;
        EXPECT_FLOAT_EQ(shot->speed, c.speed);
        ASSERT_GT(StepsUntilEnded(shot, 5, 2000), 0);
        // The tolerance has to cover the length of a step: the fastest shot moves at most 1500 *
        // 0.005 = 7.5 units in 5 ms.
        EXPECT_NEAR(shot->position.x, c.target.x, 20.0f) << "high " << c.highArc;
        EXPECT_NEAR(shot->position.z, c.target.z, 20.0f) << "high " << c.highArc;
    }

    // Straight above or below there is no real root: the out-of-reach rule, nothing undefined.
    for (float dy : {500.0f, -500.0f}) {
        Manager().Reset();
        CProjectile* up = Manager().Fire(Launch(CProjectile::KIND_BALLISTIC_TO_TARGET, 0, FVEC3{}, FVEC3{0, dy, 0}, 800.0f));
        ASSERT_NE(up, nullptr);
        EXPECT_TRUE(std::isfinite(up->elevation));
        EXPECT_TRUE(std::isfinite(up->speed));
        // These values fit 45 degrees plus half the slope to the target: level gives 45 as above,
        // straight up 45 + 45 = 90, straight down 45 - 45 = 0.
        EXPECT_NEAR(up->elevation, dy > 0 ? 90.0f : 0.0f, 1e-4f);
    }
}

TEST_F(ProjectileManagerTest, RepeatedHitsOnOneObjectAreReportedOnceAndSparedObjectsPassed)
{
    Manager().SetCast(&ScriptedCast);
    CHLO* a = FakeObject(1);
    CHLO* b = FakeObject(2);
    const uint32_t flags = CProjectile::FLAG_COLLIDES | CProjectile::FLAG_NO_REPEATED_HIT;
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_BALLISTIC, flags, FVEC3{}, FVEC3{}, 100.0f));
    ASSERT_NE(p, nullptr);
    // The hook keeps it flying, as a piercing round's would.
    g_cast.owners = {a, a, b, a};
    for (int i = 0; i < 4; ++i) {
        pool_->Step(16);
        // Set again after each step, because a hit that ended the flight would keep the remaining
        // owners of the script from being asked for.
        p->state = CProjectile::STATE_ACTIVE;
    }
    EXPECT_EQ(g_cast.calls, 4);
    // Only the last object hit is remembered. The second a in a row is dropped, but the final a is
    // reported again because b came between.
    EXPECT_EQ(g_log.owners, (std::vector<CHLO*>{a, b, a}));
    EXPECT_EQ(p->lastHit, a);

    // Sparing the shooter: the step is taken back, as if the cast had not hit.
    Manager().Reset();
    g_log = HookLog{};
    _PROJECTILEINFO info = Launch(CProjectile::KIND_BALLISTIC, CProjectile::FLAG_COLLIDES | CProjectile::FLAG_SPARES_SHOOTER,
                                  FVEC3{}, FVEC3{}, 100.0f);
    info.shooter = a;
    CProjectile* spared = Manager().Fire(info);
    g_cast = CastScript{};
    g_cast.owners = {a};
    pool_->Step(100);
    EXPECT_TRUE(spared->IsActive());
    EXPECT_EQ(g_log.hits, 0);
    // 100 ms at 100 units a second is about 10 units along z, so a shot held at its start by the
    // spared hit would fail here.
    EXPECT_GT(spared->position.z, 5.0f);
}

TEST_F(ProjectileManagerTest, ABounceRestartsTheFlightButKeepsTheEndTime)
{
    Manager().SetCast(&ScriptedCast);
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_BALLISTIC, CProjectile::FLAG_COLLIDES, FVEC3{0, 100, 0},
                                           FVEC3{}, 200.0f));
    p->SetLifetime(500);
    const uint32_t end = p->endTime;
    pool_->Step(200);
    // A copy, so that the checks below still have the hit point whatever the bounce does to the
    // projectile.
    const FVEC3 hitPoint = p->position;
    p->Bounce(hitPoint, 0.5f, 180.0f, -30.0f);
    EXPECT_EQ(p->endTime, end);
    EXPECT_EQ(p->flightStart, pool_->clock->GetMilliseconds());
    EXPECT_FLOAT_EQ(p->speed, 100.0f);
    EXPECT_FLOAT_EQ(p->elevation, 330.0f);
    // The speed is halved to 100, and 100 * sin(-30 degrees) is -50.
    EXPECT_NEAR(p->verticalSpeed, -50.0f, 0.1f);
    // Half a unit back along the path it came by.
    EXPECT_NEAR(Vec3Length(Vec3Sub(p->origin, hitPoint)), 0.5f, 1e-4f);
    // 200 ms before the bounce and 300 after it reach the end time of 500 exactly, where the shot
    // is still active. Had the bounce restarted the life, the extra millisecond below would not
    // end it.
    pool_->Step(300);
    EXPECT_TRUE(p->IsActive());
    pool_->Step(1);
    EXPECT_FALSE(p->IsActive());
}

TEST_F(ProjectileManagerTest, TheSphereSearchFindsOnlyCollidingShotsOfAnotherShooter)
{
    CHLO* shooter = FakeObject(3);
    CHLO* listener = FakeObject(4);
    const FVEC3 start{-100, 0, 0}, target{100, 0, 0};
    struct Launched {
        uint32_t flags;
        CHLO* shooter;
    };
    // Fired in order into a fresh pool, these take slots 0, 1 and 2, which is what the lookup of
    // slot 2 at the end relies on.
    for (const Launched& l : {Launched{CProjectile::FLAG_COLLIDES, nullptr}, Launched{0, shooter},
                              Launched{CProjectile::FLAG_COLLIDES, listener}}) {
        _PROJECTILEINFO info = Launch(CProjectile::KIND_DIRECT, l.flags, start, target, 1000.0f);
        info.shooter = l.shooter;
        ASSERT_NE(Manager().Fire(info), nullptr);
    }
    Manager().SetCast(&ScriptedCast);
    // This step carries the shots from x -100 to 0. Both ends are about 51 units from the sphere's
    // centre, outside its radius of 20, but the path between passes 10 units from it, so the
    // search must test the path of the step and not just the position.
    pool_->Step(100);
    BSPHERE sphere;
    sphere.centre = FVEC3{-50, 10, 0};
    sphere.radius = 20.0f;
    CProjectile* found = nullptr;
    // Each shot is passed over for its own reason: slot 0 has no shooter, slot 1 does not collide
    // and slot 2 belongs to the listener itself.
    EXPECT_FALSE(Manager().FindProjectileInSphere(sphere, listener, &found));
    EXPECT_EQ(found, nullptr);
    // With no listener given, slot 2 counts as another's shot, while slot 0 is still passed over
    // for having no shooter.
    EXPECT_TRUE(Manager().FindProjectileInSphere(sphere, nullptr, &found));
    EXPECT_EQ(found, pool_->At(2));
}

TEST_F(ProjectileManagerTest, SmokePuffsAndAfterburnerFlamesFollowTheStepLength)
{
    TestParticleRing ring;
    struct Case {
        float speed;  // units a second, over a 100 ms step
        uint32_t smoke;
        uint32_t flames;
    };
    // Step lengths 10, 100, 1000: smoke 0.2, 2, 20 puffs (1 to 6); flames 1 + length / 34.
    const Case cases[] = {{100.0f, 1, 1}, {1000.0f, 2, 3}, {10000.0f, 6, 30}};
    for (const Case& c : cases) {
        for (uint32_t flag : {CProjectile::FLAG_SMOKE, CProjectile::FLAG_AFTERBURNER}) {
            // Both must be emptied, or particles and shots of the previous case would be counted
            // in this one.
            ring->Reset();
            Manager().Reset();
            _PROJECTILEINFO info = Launch(CProjectile::KIND_STRAIGHT, flag, FVEC3{}, FVEC3{}, c.speed);
            Manager().Fire(info);
            pool_->Step(100);
            const bool smoke = flag == CProjectile::FLAG_SMOKE;
            uint32_t made = 0;
            CParticle* newest = nullptr;
            for (uint32_t i = 0; i < ring->GetCapacity(); ++i) {
                CParticle* particle = ring->Particle(i);
                if (!particle->IsLive()) continue;
                EXPECT_EQ(static_cast<int>(particle->kind), smoke ? PT_ALPHA_SMOKE : PT_AFTERBURNER);
                ++made;
                // The shot flies along +z, so the largest z marks the particle farthest along the
                // step.
                if (newest == nullptr || particle->position.z > newest->position.z) newest = particle;
            }
            EXPECT_EQ(made, smoke ? c.smoke : c.flames) << c.speed;
            if (!smoke && newest != nullptr) {
                // At the projectile, the largest and living 100 ms.
                EXPECT_NEAR(newest->position.z, c.speed * 0.1f, 1e-2f);
                EXPECT_NEAR(static_cast<double>(newest->lifetime), 100.0, 1.0);
                EXPECT_NEAR(newest->size, 80.0f, 1e-3f);
            }
        }
    }
}

TEST_F(ProjectileManagerTest, HooksRunOnActiveShotsAndTheLifeFractionReadsTheCurrentOne)
{
    _PROJECTILEINFO info = Launch(CProjectile::KIND_STRAIGHT, 0, FVEC3{}, FVEC3{}, 0.0f);
    info.updateHook = &RecordUpdate;
    CProjectile* first = Manager().Fire(info);
    // Taken out of the active state by hand, so that its hook must be skipped and only one update
    // is counted.
    Manager().Fire(info)->state = CProjectile::STATE_HIT;
    first->SetLifetime(400);
    // Only the clock moves, without a manager update, so the fraction has to come from the time
    // itself: 100 of 400 ms is 0.25. After the later 400 ms it would be 1.25 and is held at 1.
    pool_->clock->AdvanceMs(100);
    Manager().CallUpdateHooks();
    EXPECT_EQ(g_log.updates, 1);
    g_pCurrentProjectile = first;
    EXPECT_FLOAT_EQ(CurrentProjectileLifeFraction(), 0.25f);
    pool_->clock->AdvanceMs(400);
    EXPECT_FLOAT_EQ(CurrentProjectileLifeFraction(), 1.0f);
    // The global would otherwise go on pointing into a pool that TearDown destroys.
    g_pCurrentProjectile = nullptr;
}

TEST_F(ProjectileManagerTest, AttachingKillsOnlyALiveUntimedParticle)
{
    TestParticleRing ring;
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_STRAIGHT, 0, FVEC3{}, FVEC3{}, 0.0f));
    CParticle* untimed = ring->AddParticle(FVEC3{}, PT_FLASH);
    // Cleared by hand so that this particle has no life of its own to end it, which is what makes
    // replacing it kill it.
    untimed->flags &= ~CParticle::FLAG_TIMED;
    CParticle* timed = ring->AddParticle(FVEC3{}, PT_FLASH);
    timed->SetLifetime(1000);
    p->AttachParticle(untimed);
    p->AttachParticle(timed);
    EXPECT_EQ(untimed->State(), static_cast<uint32_t>(CParticle::STATE_DYING));
    // Attaching null lets go of the current particle. This one is timed, so it is left to live out
    // its own second.
    p->AttachParticle(nullptr);
    EXPECT_TRUE(timed->IsLive());
    EXPECT_EQ(p->particle, nullptr);
}

TEST_F(ProjectileManagerTest, ACarriedLightFollowsTheShotAndIsLetGoAtItsEnd)
{
    CLights lights(8, 0);
    Manager().SetLights(&lights);
    CProjectile* p = Manager().Fire(Launch(CProjectile::KIND_STRAIGHT, 0, FVEC3{}, FVEC3{}, 1000.0f));
    p->SetLight(3);
    EXPECT_NE(lights.GetLight(3)->flags & LIGHT_KEEP, 0u);
    pool_->Step(100);
    EXPECT_NEAR(lights.GetLight(3)->localPosition.z, 100.0f, 1e-3f);
    // The life counts from the launch, not from this call. 100 ms are already flown, so the first
    // step of 16 ends the flight and the second frees the slot and lets go of the light.
    p->SetLifetime(100);
    pool_->Step(16);
    pool_->Step(16);
    EXPECT_TRUE(p->IsFree());
    EXPECT_EQ(lights.GetLight(3)->flags & LIGHT_KEEP, 0u);
    // The lights are local to this test and die before TearDown destroys the pool, so the manager
    // must not keep their address.
    Manager().SetLights(nullptr);
}

// ---- The save block, written from its offset table ----

struct SavedProjectile {
    // The defaults describe a shot that restores as active, so a test of a refusal need change
    // only the field in question.
    uint8_t kind = 99, state = 99;
    uint32_t flags = 0x1;
    FVEC3 position{1, 2, 3}, previous{1, 2, 2}, origin{0, 0, 0}, target{0, 0, 100};
    uint32_t zoneHash = 0;
    int32_t targetId = -1;
    float elevation = 0, heading = 0, speed = 100;
    uint32_t flightStart = 900, launchTime = 900, endTime = 5000;
    float targetHeight = 0, horizontal = 100, vertical = 0, gravityScale = 1;
    // Kept in step with the times above: 5000 - 900. The squared distance below likewise matches
    // origin and target, 100 units apart.
    uint32_t lifetime = 4100;
    float squaredDistance = 10000;
    float colour[4] = {1, 0.5f, 0.25f, 1};
    uint8_t hitCode = 0xFF, updateCode = 0xFF;
    int32_t userId = -1, shooterId = -1, particle = -1, trail = -1, lastHitId = -1;
    uint8_t piece = 0;
};

// Writes the low byte first, so 0x01020304 is stored as 04 03 02 01. The vector must already reach
// four bytes past the offset, since nothing here makes it grow.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF32(std::vector<uint8_t>& b, size_t at, float f)
{
    uint32_t v;
    // Copies the bits unchanged, so that a NaN meant for a record also reaches the block.
    std::memcpy(&v, &f, 4);
    PutU32(b, at, v);
}
void PutVec(std::vector<uint8_t>& b, size_t at, const FVEC3& v)
{
    PutF32(b, at, v.x);
    PutF32(b, at + 4, v.y);
    PutF32(b, at + 8, v.z);
}

// count records, all free (state 100) but the given ones.
std::vector<uint8_t> ProjectileBlock(uint32_t count, const std::vector<std::pair<uint32_t, SavedProjectile>>& records)
{
    // Zeroed at the start because bytes 2, 3, 130, 131 and 153 to 155 of a record are not written
    // below, and whole blocks are compared byte for byte.
    std::vector<uint8_t> b(count * 156u, 0);
    for (uint32_t i = 0; i < count; ++i) b[i * 156u + 1] = 100;
    for (const auto& [index, r] : records) {
        // The index must be below count; it is not checked, and a larger one would write past the
        // end of the vector.
        const size_t o = index * 156u;
        b[o] = r.kind;
        b[o + 1] = r.state;
        PutU32(b, o + 4, r.flags);
        PutVec(b, o + 8, r.position);
        PutVec(b, o + 20, r.previous);
        PutU32(b, o + 32, r.zoneHash);
        PutVec(b, o + 36, r.origin);
        PutVec(b, o + 48, r.target);
        PutU32(b, o + 60, static_cast<uint32_t>(r.targetId));
        PutF32(b, o + 64, r.elevation);
        PutF32(b, o + 68, r.heading);
        PutF32(b, o + 72, r.speed);
        PutU32(b, o + 76, r.flightStart);
        PutU32(b, o + 80, r.launchTime);
        PutU32(b, o + 84, r.endTime);
        PutF32(b, o + 88, r.targetHeight);
        PutF32(b, o + 92, r.horizontal);
        PutF32(b, o + 96, r.vertical);
        PutF32(b, o + 100, r.gravityScale);
        PutU32(b, o + 104, r.lifetime);
        PutF32(b, o + 108, r.squaredDistance);
        for (int k = 0; k < 4; ++k) PutF32(b, o + 112 + 4 * static_cast<size_t>(k), r.colour[k]);
        b[o + 128] = r.hitCode;
        b[o + 129] = r.updateCode;
        PutU32(b, o + 132, static_cast<uint32_t>(r.userId));
        PutU32(b, o + 136, static_cast<uint32_t>(r.shooterId));
        PutU32(b, o + 140, static_cast<uint32_t>(r.particle));
        PutU32(b, o + 144, static_cast<uint32_t>(r.trail));
        PutU32(b, o + 148, static_cast<uint32_t>(r.lastHitId));
        b[o + 152] = r.piece;
    }
    return b;
}

std::vector<uint8_t> SaveProjectiles(const CProjectileManager& manager, uint32_t count)
{
    ByteWriter out;
    EXPECT_TRUE(manager.Save(out, count));
    return out.Buffer();
}

TEST_F(ProjectileManagerTest, ARestoredRecordFliesOnAndSavesBackToTheSameBytes)
{
    TestParticleRing ring;
    TestTrailPool trails(pool_->clock);
    // The particle and the trail have to exist before the restore, which turns the saved indices
    // back into pointers.
    CParticle* fragment = ring->AddParticle(FVEC3{}, PT_FRAGMENT);
    const int32_t fragmentIndex = ring->IndexOf(fragment);
    CTrail* trail = trails.manager->AddTrail(12, 1, 1, 1, 1, nullptr);
    SavedProjectile r;
    r.particle = fragmentIndex;
    r.trail = trails.manager->IndexOf(trail);
    r.hitCode = 0x90;  // names no hook
    // Launched 100 ms before now.
    r.flightStart = r.launchTime = pool_->clock->GetMilliseconds() - 100;
    const std::vector<uint8_t> block = ProjectileBlock(50, {{7, r}});

    ByteReader in(block.data(), block.size());
    Manager().Restore(in, 50);
    EXPECT_EQ(in.Position(), block.size());
    const CProjectile* p = pool_->At(7);
    EXPECT_TRUE(p->IsActive());
    EXPECT_EQ(Manager().GetActiveCount(), 1u);
    EXPECT_EQ(p->particle, fragment);
    EXPECT_EQ(p->trail, trail);
    EXPECT_EQ(p->hitHook, nullptr);
    EXPECT_EQ(p->lightSlot, CProjectile::kNoLight);
    EXPECT_FLOAT_EQ(p->trailColour[1], 0.5f);
    EXPECT_TRUE(fragment->IsLive()) << "restoring the projectiles leaves the restored ring alone";

    // Saved again without a step: the same bytes (a free slot is its state byte and zeros; the
    // hook that has no code is saved as none).
    std::vector<uint8_t> expected = block;
    expected[7 * 156 + 128] = 0xFF;
    EXPECT_EQ(SaveProjectiles(Manager(), 50), expected);

    // Then it flies on from its saved time: 100 units a second along z from the origin.
    pool_->clock->AdvanceMs(100);
    Manager().Update();
    // 200 ms after the saved start at 100 units a second is z 20. It is measured from the origin,
    // so the saved position of z 3 adds nothing.
    EXPECT_NEAR(p->position.z, 20.0f, 1e-3f);
}

TEST_F(ProjectileManagerTest, HostileRecordsAreRefusedAndTheChainStaysAligned)
{
    TestParticleRing ring;
    TestTrailPool trails(pool_->clock);
    struct Case {
        const char* what;
        SavedProjectile record;
        // A bad state, kind or number refuses the whole record. A bad particle, trail or piece
        // costs only that reference, and the shot itself is restored.
        bool restored;
        const char* report;
    };
    std::vector<Case> cases;
    SavedProjectile r;
    r.state = 7;
    cases.push_back({"state 7", r, false, "state 7"});
    r = SavedProjectile{};
    r.state = 0;
    cases.push_back({"state 0", r, false, "state 0"});
    r = SavedProjectile{};
    r.kind = 5;
    cases.push_back({"kind 5", r, false, "kind 5"});
    r = SavedProjectile{};
    r.speed = std::nanf("");
    cases.push_back({"speed NaN", r, false, "no number"});
    r = SavedProjectile{};
    r.particle = 250;
    cases.push_back({"particle 250", r, true, "particle 250"});
    r = SavedProjectile{};
    r.trail = 32;
    cases.push_back({"trail 32", r, true, "trail 32"});
    r = SavedProjectile{};
    r.flags |= CProjectile::FLAG_CARRIES_PIECE;
    r.piece = 15;
    cases.push_back({"piece 15 without a prop pool", r, true, "piece 15"});

    for (const Case& c : cases) {
        filetest::ReportCatcher reports;
        // 60 records and a sentinel after them: the pool takes 50, the reader moves on by 60.
        std::vector<uint8_t> block = ProjectileBlock(60, {{49, c.record}, {55, SavedProjectile{}}});
        block.push_back(0xEE);
        ByteReader in(block.data(), block.size());
        Manager().Restore(in, 60);
        // Reading the sentinel shows that all 60 * 156 = 9360 bytes were passed, whether the
        // record was refused and although the pool has only 50 slots.
        EXPECT_EQ(in.U8(), 0xEE) << c.what;
        const CProjectile* p = pool_->At(49);
        EXPECT_EQ(p->IsActive(), c.restored) << c.what;
        // Record 55 is a good one but lies beyond the pool, so it must not add to the count.
        EXPECT_EQ(Manager().GetActiveCount(), c.restored ? 1u : 0u) << c.what;
        EXPECT_TRUE(reports.Contains(c.report)) << c.what;
        if (c.restored) {
            EXPECT_EQ(p->particle, nullptr) << c.what;
            EXPECT_EQ(p->trail, nullptr) << c.what;
            EXPECT_EQ(p->Piece(), nullptr) << c.what;
        }
        // Runs the restored shot for a few steps with its references dropped, so that an update
        // relying on them would show.
        for (int i = 0; i < 3; ++i) pool_->Step(16);
    }

    // A block cut short restores what it holds and reports.
    const std::vector<uint8_t> block = ProjectileBlock(50, {{0, SavedProjectile{}}, {40, SavedProjectile{}}});
    filetest::ReportCatcher reports;
    // 160 bytes hold one whole record of 156 and 4 bytes of the next, so slot 0 is filled and
    // record 40 is not reached.
    ByteReader cut(block.data(), 160);
    Manager().Restore(cut, 50);
    EXPECT_TRUE(pool_->At(0)->IsActive());
    EXPECT_TRUE(pool_->At(40)->IsFree());
    EXPECT_TRUE(reports.Contains("ends inside"));
}

TEST_F(ProjectileManagerTest, WithoutItsArrayEveryOperationIsANoOp)
{
    CProjectileManager bare(50, 981.0f, pool_->clock);
    _PROJECTILEINFO info = Launch(CProjectile::KIND_STRAIGHT, 0, FVEC3{}, FVEC3{}, 1.0f);
    EXPECT_EQ(bare.Fire(info), nullptr);
    bare.Update();
    bare.CallUpdateHooks();
    BSPHERE sphere;
    EXPECT_FALSE(bare.FindProjectileInSphere(sphere, nullptr, nullptr));
    const std::vector<uint8_t> saved = SaveProjectiles(bare, 50);
    // With no array the manager still writes 50 free records, which keeps the length of the block
    // the same.
    EXPECT_EQ(saved, ProjectileBlock(50, {}));
    const std::vector<uint8_t> block = ProjectileBlock(50, {{0, SavedProjectile{}}});
    ByteReader in(block.data(), block.size());
    bare.Restore(in, 50);
    // The reader must pass the whole block even though nothing can be restored, or whatever is
    // read next would start at the wrong place.
    EXPECT_EQ(in.Position(), block.size());
    EXPECT_EQ(bare.GetActiveCount(), 0u);
}

}  // namespace projectile_manager_test
