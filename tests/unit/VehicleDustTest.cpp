// The dust the body-driven vehicles' wheel contacts raise: the shared countdown, the drawn and
// dusty-ground conditions, the speed test and the puff itself.
#include "DynamicsTestSupport.h"
#include "ParticleTestSupport.h"

#include "dynamics/VehicleDust.h"
#include "render/SurfaceProp.h"
#include "world/EnvInstance.h"
#include "world/Particle.h"

namespace vehicle_dust_test {

// Hands CVehicleDust::Raise one contact per 20 ms frame and counts the puffs it reports. The
// fixture prepares a dusty and a plain ground entry and a wheel stamped as just drawn; a test
// picks the ground through contact.elementData. Each test case makes its own CVehicleDust, so its
// countdown starts at the first wait of the style.
class VehicleDustTest : public dyntest::DynamicsWorldTest {
protected:
    void SetUp() override {
        DynamicsWorldTest::SetUp();
        dusty.flags = CVehicleDust::kDustSurfaceFlag;
        dusty.words[0] = 0xC0A08060u;
        dustyGround.surface = &dusty;
        plainGround.surface = &plain;
        contact.position = plat::PhysVec3{1.0f, 0.0f, 2.0f};
        contact.penetration = 0.02f;
        wheel.renderStamp = CEnvInstance::s_renderFrame;  // drawn in this pass
    }
    // Frames of 20 ms, one contact each; the puffs made.
    int Frames(CVehicleDust& dust, int frames, const CEnvInstance* drawn, bool fast) {
        // The clock moves before each contact, so 30 frames let up to 0.6 seconds run off the
        // countdown.
        int made = 0;
        for (int i = 0; i < frames; ++i) {
            clock->AdvanceMs(20);
            made += dust.Raise(drawn, contact, fast) ? 1 : 0;
        }
        return made;
    }
    static VehicleDustStyle Style() { return VehicleDustStyle{0.5f, 0.3f, 0.7f, 3000.0f, 500.0f, 2000.0f, 2000.0f}; }

    TestParticleRing ring;
    _SURFACEPROP dusty;
    _SURFACEPROP plain;
    CDynamicsManager::OwnerEntry dustyGround;
    CDynamicsManager::OwnerEntry plainGround;
    plat::PhysContact contact;
    CEnvInstance wheel;
};

TEST_F(VehicleDustTest, APuffComesOnlyFromDrawnWheelsOnDustyGroundOnceTheCountdownRunsOut) {
    CEnvInstance hidden;
    // Two passes behind the current one is already too old to count as drawn.
    hidden.renderStamp = CEnvInstance::s_renderFrame - 2;
    const struct {
        const char* what;
        const CDynamicsManager::OwnerEntry* ground;
        const CEnvInstance* drawn;
        bool fast;
        bool countsDown;
        int puffs;  // in 30 frames (0.6 s): the first wait of 0.5 s runs out once
    } cases[] = {
        {"dusty ground, drawn, fast", &dustyGround, &wheel, true, true, 1},
        {"too slow: the countdown is drawn again, no puff", &dustyGround, &wheel, false, true, 0},
        {"plain ground", &plainGround, &wheel, true, false, 0},
        {"not a world contact", nullptr, &wheel, true, false, 0},
        {"not drawn in the last two passes", &dustyGround, &hidden, true, false, 0},
        {"no instance", &dustyGround, nullptr, true, false, 0},
    };
    for (const auto& c : cases) {
        CVehicleDust dust(Style());
        // The element pointer is not const, so the cast is needed; null stands for a contact that
        // is not with the world.
        contact.elementData = const_cast<CDynamicsManager::OwnerEntry*>(c.ground);
        EXPECT_EQ(Frames(dust, 30, c.drawn, c.fast), c.puffs) << c.what;
        if (c.countsDown) {
            // The wait of 0.5 runs out about 0.1 seconds before the end, so at least 0.3 - 0.1 =
            // 0.2 should remain; the bound allows a little more.
            EXPECT_GE(dust.GetCountdown(), 0.3f - 0.2f) << c.what << ": drawn again in 0.3..0.7 less what ran since";
        } else {
            // Exactly the first wait: frames that fail these conditions must not run the countdown
            // at all.
            EXPECT_EQ(dust.GetCountdown(), 0.5f) << c.what;
        }
    }
}

TEST_F(VehicleDustTest, ThePuffRisesFromTheContactInTheSurfacesColour) {
    // Later waits of 1.5 to 2.5 seconds leave no room for a second puff in 0.6 seconds, so the
    // ring holds a single live particle to find.
    CVehicleDust dust(VehicleDustStyle{0.5f, 1.5f, 2.5f, 1000.0f, 20.0f, 600.0f, 900.0f});
    contact.elementData = &dustyGround;
    ASSERT_EQ(Frames(dust, 30, &wheel, true), 1);
    const CParticle* puff = nullptr;
    for (uint32_t i = 0; i < ring->GetCapacity(); ++i) {
        if (ring->Particle(i)->IsLive()) puff = ring->Particle(i);
    }
    ASSERT_NE(puff, nullptr);
    EXPECT_EQ(puff->kind, CVehicleDust::kParticleKind);
    // The contact at x = 1 and z = 2 appears at 100 and 200: positions are scaled by 100 from
    // physics to world.
    EXPECT_NEAR(puff->position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(puff->position.z, 200.0f, 1e-3f);
    EXPECT_GE(puff->direction.y, 0.0f);
    // The upper bound is the penetration, 0.02, times the style's 1000, which is 20.
    EXPECT_LE(puff->direction.y, 0.02f * 1000.0f);
    EXPECT_EQ(puff->flags & CVehicleDust::kParticleFlags, CVehicleDust::kParticleFlags);
    EXPECT_EQ(puff->lifetime, CVehicleDust::kLifetimeMs);
    // The top byte is masked out, so just the low three bytes are compared with the surface's
    // colour word.
    EXPECT_EQ(puff->colour & 0x00FFFFFFu, 0x00A08060u);
    EXPECT_GE(dust.GetCountdown(), 1.5f - 0.2f);
    // A new physics world starts the countdown afresh.
    manager.reset();
    manager = std::make_unique<CDynamicsManager>(100);
    g_pDynamicsManager = manager.get();
    // The same dust object is used on. Its countdown stood at 1.3 or more, so 0.48 after one frame
    // shows a return to the first wait of 0.5.
    EXPECT_EQ(Frames(dust, 1, &wheel, true), 0);
    EXPECT_NEAR(dust.GetCountdown(), 0.5f - 0.02f, 1e-4f);
}

}  // namespace vehicle_dust_test
