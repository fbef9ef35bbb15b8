// The view tests of game objects, as one table (range, horizontal and vertical fields of view,
// the view cone), and the view cone's debug drawing on the recording null device.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Core/FastTrig.h"

#include "SceneTestSupport.h"
#include "objects/ViewTests.h"

namespace viewteststest {

enum class Check { Range, Field, Vertical, Cone };

struct Case {
    const char* what;
    Check test;
    FVEC3 target;
    FVEC3 view;  // pitch (elevation for the vertical test), yaw
    float fov, vfov, range;
    int inside;
};

// The eye is at the origin; yaw 0 looks along +z, 90 along +x; a pitch below 0 (wrapped to
// 360 - x) looks up.
const Case kCases[] = {
    {"range: strictly below", Check::Range, {3, 4, 0}, {}, 0, 0, 5.0f, 0},
    {"range: just past", Check::Range, {3, 4, 0}, {}, 0, 0, 5.01f, 1},
    {"range: the eye itself, range 0", Check::Range, {0, 0, 0}, {}, 0, 0, 0.0f, 0},
    {"field: straight ahead", Check::Field, {0, 0, 100}, {0, 0, 0}, 10, 0, 0, 1},
    {"field: height is dropped", Check::Field, {100, 500, 0}, {0, 90, 0}, 10, 0, 0, 1},
    {"field: 45 off is not inside 90", Check::Field, {100, 0, 100}, {}, 90, 0, 0, 0},
    {"field: 45 off inside 90.5", Check::Field, {100, 0, 100}, {}, 90.5f, 0, 0, 1},
    {"field: straight behind", Check::Field, {0, 0, -100}, {}, 359, 0, 0, 0},
    {"field: straight above is 90 off, not inside 180", Check::Field, {0, 300, 0}, {}, 180, 0, 0, 0},
    {"field: straight above inside 181", Check::Field, {0, 300, 0}, {}, 181, 0, 0, 1},
    {"field: yaw 270", Check::Field, {-100, 0, 0}, {0, 270, 0}, 20, 0, 0, 1},
    {"vertical: a little below", Check::Vertical, {0, -10, 100}, {0, 0, 0}, 0, 20, 0, 1},
    {"vertical: elevation 355 across the wrap", Check::Vertical, {0, 0, 100}, {355, 0, 0}, 0, 20, 0, 1},
    {"vertical: 10 up from elevation 5, outside 20", Check::Vertical, {0, 17.63f, 100}, {5, 0, 0}, 0, 20, 0, 0},
    {"vertical: 10 up from elevation 5, inside 40", Check::Vertical, {0, 17.63f, 100}, {5, 0, 0}, 0, 40, 0, 1},
    {"vertical: straight above, not inside 180", Check::Vertical, {0, 100, 0}, {0, 0, 0}, 0, 180, 0, 0},
    {"vertical: straight above, inside 181", Check::Vertical, {0, 100, 0}, {0, 0, 0}, 0, 181, 0, 1},
    {"cone: ahead", Check::Cone, {0, 0, 100}, {0, 0, 0}, 90, 40, 0, 1},
    {"cone: 17 up, inside 40", Check::Cone, {0, 30, 100}, {0, 0, 0}, 90, 40, 0, 1},
    {"cone: 27 up, outside 40", Check::Cone, {0, 50, 100}, {0, 0, 0}, 90, 40, 0, 0},
    {"cone: to the side, outside 90", Check::Cone, {100, 0, 10}, {0, 0, 0}, 90, 40, 0, 0},
    {"cone: to the side, looking there", Check::Cone, {100, 0, 10}, {0, 90, 0}, 90, 40, 0, 1},
};

TEST(ViewTestsTest, RangeFieldVerticalAndConeTests) {
    const FVEC3 eye{0, 0, 0};
    for (const Case& c : kCases) {
        int inside = -1;
        switch (c.test) {
        case Check::Range: inside = isWithinRange(&eye, &c.target, c.range); break;
        case Check::Field: inside = isInFieldOfView(&eye, c.view.y, &c.target, c.fov); break;
        case Check::Vertical: inside = isInVerticalView(&eye, c.view.x, &c.target, c.vfov); break;
        case Check::Cone: inside = isInViewCone(&eye, &c.target, &c.view, c.fov, c.vfov); break;
        }
        EXPECT_EQ(inside, c.inside) << c.what;
    }
}

// The field test answers most bearings from their cosine; every answer must be the one the arc
// cosine gives, above all for bearings a hair either side of the edge, for the fields units and
// levels use, for fields with no edge at all (0, 360 and beyond) and for distances too small or
// too large to square.
TEST(ViewTestsTest, FieldAnswersMatchTheArcCosineAtAndAwayFromTheEdge) {
    const float kDegrees = 3.14159265358979323846f / 180.0f;
    const auto arcCosine = [](float c, float fov) {
        return fov * 0.5f > std::acos(c) * (360.0f / 6.28318530717958647692f) ? 1 : 0;
    };
    const FVEC3 eye{0, 0, 0};
    const float fields[] = {0.0f, 0.001f, 10.0f, 90.0f, 135.0f, 179.99f, 180.0f, 270.0f, 359.99f, 360.0f, 400.0f};
    int mismatches = 0;
    for (const float fov : fields) {
        for (const auto& [yaw, distance] : {std::pair{0.0f, 1000.0f}, std::pair{33.0f, 1e-3f}, std::pair{271.5f, 1000.0f},
                                            std::pair{90.0f, 1e-25f}, std::pair{180.0f, 1e20f}}) {
            // Bearings swept through the whole circle, and finely through each edge of the field.
            std::vector<float> offsets;
            for (int step = -1800; step <= 1800; ++step) offsets.push_back(static_cast<float>(step) * 0.1f);
            for (const float edge : {fov * 0.5f, -fov * 0.5f})
                for (int step = -200; step <= 200; ++step) offsets.push_back(edge + static_cast<float>(step) * 1e-5f);
            for (const float off : offsets) {
                const float bearing = (yaw + off) * kDegrees;
                const FVEC3 target{distance * std::sin(bearing), 0.0f, distance * std::cos(bearing)};
                // The cosine exactly as the test forms it, from the same unit vectors.
                const float r = yaw * (1.0f / 360.0f) * 6.28318530717958647692f;
                const float fx = FastSin(r), fz = FastCos(r);
                const float fl = std::sqrt(fx * fx + fz * fz);
                const float dl = std::sqrt(target.x * target.x + target.z * target.z);
                float c = (target.x / dl) * (fx / fl) + (target.z / dl) * (fz / fl);
                if (c > 1.0f) c = 1.0f;
                if (c < -1.0f) c = -1.0f;
                if (isInFieldOfView(&eye, yaw, &target, fov) != arcCosine(c, fov)) ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

using ViewConeDrawTest = scene::SceneTest;

TEST_F(ViewConeDrawTest, TheConeIsOneFanOfTwentyTwoVerticesWithTheStatesPutBack) {
    device.SetShaderMode(1);
    device.SetLighting(1);
    ClearRecords();
    const FVEC3 eye{10, 20, 30};
    drawViewCone(&eye, 45.0f, 0.0f, 90.0f, 40.0f, 500.0f, 0x80FF2040u);
    ASSERT_EQ(gfx->draws.size(), 1u);
    const scene::DrawRecord& fan = gfx->draws[0];
    EXPECT_EQ(fan.type, static_cast<uint32_t>(plat::PT_TRIANGLEFAN));
    EXPECT_EQ(fan.primitives, 20u);
    EXPECT_EQ(fan.stride, 24u);
    ASSERT_EQ(fan.VertexCount(), 22u);
    EXPECT_EQ(fan.fvf, 0x142u);
    EXPECT_EQ(fan.F(0, 0), 10.0f);
    EXPECT_EQ(fan.U(0, 3), 0x80FF2040u) << "the eye keeps the colour";
    for (uint32_t v = 1; v < 22; ++v) {
        EXPECT_EQ(fan.U(v, 3), 0x00FF2040u) << "rim points drop the alpha byte";
        const float dx = fan.F(v, 0) - eye.x, dy = fan.F(v, 1) - eye.y, dz = fan.F(v, 2) - eye.z;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 500.0f, 0.5f) << "no height map: the full range";
    }
    for (uint32_t f = 0; f < 3; ++f) EXPECT_EQ(fan.F(21, f), fan.F(1, f)) << "the last closes the fan";
    EXPECT_EQ(device.GetShaderMode(), 1);
    EXPECT_EQ(device.GetLighting(), 1u);
}

}  // namespace viewteststest
