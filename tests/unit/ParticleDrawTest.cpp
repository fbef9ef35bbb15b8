#include <gtest/gtest.h>

#include <vector>

#include "ParticleTestSupport.h"
#include "SceneTestSupport.h"

#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/RenderEffect.h"
#include "world/EnvObject.h"
#include "world/ParticleManager.h"
#include "world/RenderEffect.h"

namespace particle_draw_test {

class ParticleDrawTest : public scene::OrderTableSceneTest {
protected:
    void SetUp() override
    {
        OrderTableSceneTest::SetUp();
        view.camera = camera.get();
        view.table = &table;
        view.heap = &heap;
        view.device = &device;
        view.lights = &lights;
        model.Init(nullptr);
    }
    // A live sprite particle at the point with exactly the given flags (draw kind 0).
    CParticle* Sprite(const FVEC3& at, uint32_t flags, uint32_t colour = 0xFF804020u)
    {
        CParticle* p = ring->AddParticle(at, PT_ALPHA_SMOKE);
        p->flags = flags;
        p->colour = colour;
        return p;
    }
    // A live model particle of the kind at the point, drawing the (empty) model (draw kind 1).
    CParticle* Model(const FVEC3& at, uint32_t kind)
    {
        CParticle* p = ring->AddParticle(at, kind, &model);
        EXPECT_EQ(p->DrawKind(), 1u);
        p->model = &model;
        return p;
    }
    std::vector<const OrderEntry*> Entries() const
    {
        std::vector<const OrderEntry*> out;
        for (uint32_t b = 0; b < table.GetBucketCount(); ++b) {
            for (const OrderEntry* e = table.GetBucketHead(b); e != nullptr; e = e->next) out.push_back(e);
        }
        return out;
    }
    const SpriteEntry* OnlySprite() const
    {
        const std::vector<const OrderEntry*> entries = Entries();
        EXPECT_EQ(entries.size(), 1u);
        return entries.size() == 1 ? static_cast<const SpriteEntry*>(entries[0]) : nullptr;
    }
    void Draw()
    {
        table.Clear();
        heap.Reset();
        ring->Render(view);
    }

    void TearDown() override
    {
        model.Free();
        OrderTableSceneTest::TearDown();
    }

    TestParticleRing ring;
    ParticleDrawView view;
    CEnvObject model;
};

TEST_F(ParticleDrawTest, SpritesGoIntoTheirBucketExceptBehindOrBeyondTheFarDistance)
{
    Sprite(FVEC3{0, 0, 1}, 0);
    Draw();
    ASSERT_NE(table.GetBucketHead(1), nullptr) << "bucket 0 becomes 1";
    EXPECT_EQ(table.GetBucketHead(0), nullptr);
    const auto* sprite = static_cast<const SpriteEntry*>(table.GetBucketHead(1));
    EXPECT_EQ(sprite->kind, ORDER_SPRITE);
    EXPECT_EQ(sprite->sprite, g_particleKinds[PT_ALPHA_SMOKE].firstSprite);
    EXPECT_EQ(sprite->shaderMode, g_particleKinds[PT_ALPHA_SMOKE].renderMode);
    EXPECT_EQ(sprite->colour, 0xFF804020u);

    ring->Reset();
    Sprite(FVEC3{0, 0, 1200}, 0);
    Sprite(FVEC3{0, 0, -50}, 0);
    Draw();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(ring->GetConsideredCount(), 2u);
}

TEST_F(ParticleDrawTest, EntryKindsFollowTheFlags)
{
    struct Case {
        uint32_t flags;
        uint32_t kind;
    };
    const Case cases[] = {
        {0, ORDER_SPRITE},
        {CParticle::FLAG_ALT_BLEND, ORDER_SPRITE_NO_DEPTH},
        {CParticle::FLAG_RANDOM_ANGLE, ORDER_ROTATED_SPRITE},
        {CParticle::FLAG_TURNING | CParticle::FLAG_ALT_BLEND, ORDER_ROTATED_SPRITE_NO_DEPTH},
        {CParticle::FLAG_ORIENTED, ORDER_ORIENTED_SPRITE},
        {CParticle::FLAG_ORIENTED | CParticle::FLAG_TURNING, ORDER_ORIENTED_SPRITE},
    };
    for (const Case& c : cases) {
        ring->Reset();
        CParticle* p = Sprite(FVEC3{0, 0, 300}, c.flags);
        p->angle = 33.0f;
        p->orientation = FVEC3{1, 2, 3};
        Draw();
        const SpriteEntry* entry = OnlySprite();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->kind, c.kind) << c.flags;
        if (c.kind == ORDER_ROTATED_SPRITE || c.kind == ORDER_ROTATED_SPRITE_NO_DEPTH) {
            EXPECT_EQ(static_cast<const RotatedSpriteEntry*>(entry)->angle, 33.0f);
        }
        if (c.kind == ORDER_ORIENTED_SPRITE) {
            const float expectedZ = (c.flags & CParticle::FLAG_TURNING) != 0 ? 33.0f : 3.0f;
            EXPECT_EQ(static_cast<const OrientedSpriteEntry*>(entry)->angles[2], expectedZ);
            EXPECT_EQ(p->orientation.z, expectedZ);
        }
    }
}

TEST_F(ParticleDrawTest, DistanceFadeRunsFromTheFogStartToTheFogEnd)
{
    device.SetFog(0, 500.0f, 1000.0f, 0.0f);
    struct Case {
        float z;
        uint32_t lowest, highest;  // alpha byte
    };
    const Case cases[] = {
        {300.0f, 255, 255},  // before the fog starts
        {512.0f, 240, 255},  // just beyond it: almost all
        {995.0f, 0, 10},     // at its end: nearly nothing
    };
    for (const Case& c : cases) {
        ring->Reset();
        Sprite(FVEC3{0, 0, c.z}, CParticle::FLAG_DISTANCE_FADE);
        Draw();
        const SpriteEntry* entry = OnlySprite();
        ASSERT_NE(entry, nullptr);
        const uint32_t alpha = entry->colour >> 24;
        EXPECT_GE(alpha, c.lowest) << c.z;
        EXPECT_LE(alpha, c.highest) << c.z;
        EXPECT_EQ(entry->colour & 0x00FFFFFFu, 0x804020u);
    }
}

TEST_F(ParticleDrawTest, NightVisionTurnsGlowsGreenButALitParticleKeepsItsLitColour)
{
    view.nightVision = 1;
    Sprite(FVEC3{0, 0, 300}, CParticle::FLAG_NIGHT_GLOW, 0xC0804020u);
    Draw();
    const SpriteEntry* glow = OnlySprite();
    ASSERT_NE(glow, nullptr);
    // v = 0x80: red and blue half of it, green v, alpha kept.
    EXPECT_EQ(glow->colour, 0xC0408040u);
    EXPECT_EQ(glow->shaderMode, 13);

    ring->Reset();
    Sprite(FVEC3{0, 0, 300}, CParticle::FLAG_NIGHT_GLOW | CParticle::FLAG_LIT, 0xC0804020u);
    Draw();
    const SpriteEntry* lit = OnlySprite();
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->colour, 0xC0804020u) << "a white scene ambient leaves the colour";
    EXPECT_EQ(lit->shaderMode, g_particleKinds[PT_ALPHA_SMOKE].renderMode);

    // Night-only particles need the night vision.
    ring->Reset();
    Sprite(FVEC3{0, 0, 300}, CParticle::FLAG_NIGHT_ONLY);
    view.nightVision = 0;
    Draw();
    EXPECT_TRUE(Entries().empty());
    view.nightVision = 1;
    Draw();
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_F(ParticleDrawTest, DyingParticlesDrawOnlyOnAPausedFrame)
{
    Sprite(FVEC3{0, 0, 300}, 0)->Kill();
    Draw();
    EXPECT_TRUE(Entries().empty());
    ring.clock->SetRunning(0);
    Draw();
    EXPECT_EQ(Entries().size(), 1u);
    ring.clock->SetRunning(1);
}

TEST_F(ParticleDrawTest, AModelParticleBuildsItsMatrixUnlessItsOwnerKeepsIt)
{
    CParticle* p = Model(FVEC3{10, 20, 30}, PT_FRAGMENT);
    p->flags &= ~CParticle::FLAG_FIXED_MATRIX;
    p->flags |= CParticle::FLAG_SIZED;
    p->size = 200.0f;
    p->orientation = FVEC3{0, 90, 0};
    Draw();
    EXPECT_TRUE(Entries().empty()) << "models are drawn at once, not queued";
    // Doubled, turned a quarter about y, moved to the position.
    FVEC3 corner;
    p->matrix.TransformPoint(FVEC3{1, 0, 0}, corner);
    EXPECT_NEAR(Vec3Length(Vec3Sub(corner, FVEC3{10, 20, 30})), 2.0f, 1e-4f);
    EXPECT_NEAR(corner.y, 20.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(corner.z - 30.0f), 2.0f, 1e-4f);
    const _MATRIX& world = device.GetWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ((&world._11)[i], (&p->matrix._11)[i]);

    // With the fixed-matrix flag the matrix its owner wrote is used as it is.
    p->flags |= CParticle::FLAG_FIXED_MATRIX;
    p->matrix.Identity();
    p->matrix.SetTranslation(FVEC3{-5, -6, -7});
    Draw();
    FVEC3 moved;
    device.GetWorldMatrix().GetTranslation(moved);
    EXPECT_EQ(moved.x, -5.0f);
    EXPECT_EQ(moved.z, -7.0f);
}

// The pass runs with depth writes off for its sprites; a solid model (a thrown grenade) writes its
// depth, so that what the late pass draws after it does not paint over it, and the pass's state
// is put back. A faded model stays see-through and writes none.
TEST_F(ParticleDrawTest, ASolidModelParticleWritesItsDepthAndAFadedOneDoesNot)
{
    CParticle* p = Model(FVEC3{0, 0, 300}, PT_FRAGMENT);
    const std::string on = scene::RenderStateLineFor(plat::RS_ZWRITEENABLE, 1);
    const std::string off = scene::RenderStateLineFor(plat::RS_ZWRITEENABLE, 0);
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<std::string> writes;
    };
    const Case cases[] = {
        {"solid", 0, {on, off}},
        {"tinted", CParticle::FLAG_COLOUR_SET, {}},
        {"fading", CParticle::FLAG_FADING | CParticle::FLAG_TIMED, {}},
    };
    for (const Case& c : cases) {
        p->flags = (p->flags & ~(CParticle::FLAG_COLOUR_SET | CParticle::FLAG_FADING | CParticle::FLAG_TIMED)) | c.flags;
        device.SetZWriteEnable(0);
        ClearRecords();
        Draw();
        EXPECT_EQ(Lines("SetRenderState " + std::to_string(plat::RS_ZWRITEENABLE) + " "), c.writes) << c.name;
    }
}

// An unlit model (a thrown grenade) leaves the light set without object lights: a mesh part whose
// page has alpha is filed into the order table with the object lights of the moment and drawn lit
// by them, and the last drawn object's (a lamp far off) painted the grenade black.
TEST_F(ParticleDrawTest, AnUnlitModelParticleLeavesNoObjectLightsBehind)
{
    CParticle* p = Model(FVEC3{0, 0, 300}, PT_GRENADE);
    ASSERT_EQ(p->flags & CParticle::FLAG_LIT, 0u);
    const int lamp = lights.AddLight(plat::LIGHT_POINT, "Lamp", CLights::kNone);
    ASSERT_GE(lamp, 0);
    lights.EnableObjectLight(lamp);
    ASSERT_EQ(lights.GetObjectLightCount(), 1);
    Draw();
    EXPECT_EQ(lights.GetObjectLightCount(), 0);
    EXPECT_EQ(device.GetLighting(), 0u);
}

TEST_F(ParticleDrawTest, AModelParticlesOverrideFollowsItsColourOrItsFade)
{
    CParticle p;
    p.colour = 0x80112233u;
    RenderEffect effect;
    struct Case {
        uint32_t flags;
        int32_t mode;
        bool overridden;
        uint32_t kind, colour;
    };
    p.birthTime = 1000;
    p.lifetime = 400;
    const Case cases[] = {
        {CParticle::FLAG_COLOUR_SET, 0, true, 0x18, 0x80112233u},
        {CParticle::FLAG_COLOUR_SET | CParticle::FLAG_FADING | CParticle::FLAG_TIMED, 4, true, 0x19, 0x80112233u},
        // A quarter of the life gone: three quarters of the alpha left, in white.
        {CParticle::FLAG_FADING | CParticle::FLAG_TIMED, 4, true, 0x18, 0xBFFFFFFFu},
        {CParticle::FLAG_FADING, 0, false, 0, 0},
        {0, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        p.flags = c.flags;
        EXPECT_EQ(ParticleModelOverride(p, c.mode, 1100, effect), c.overridden) << c.flags;
        if (!c.overridden) continue;
        EXPECT_EQ(effect.kind, c.kind) << c.flags;
        EXPECT_EQ(effect.colour, c.colour) << c.flags;
    }
    // Past the end of its life a fading model is clear, not wrapped round.
    p.flags = CParticle::FLAG_FADING | CParticle::FLAG_TIMED;
    ASSERT_TRUE(ParticleModelOverride(p, 0, 2000, effect));
    EXPECT_EQ(effect.colour, 0x00FFFFFFu);
}

}  // namespace particle_draw_test
