// The horizontal field-of-view test of game objects.
#include <gtest/gtest.h>

#include "objects/ViewTests.h"

namespace viewteststest {

TEST(ViewTestsTest, FieldOfViewIsStrictAndIgnoresHeight) {
    const FVEC3 eye{0, 0, 0};
    struct Case {
        FVEC3 target;
        float yaw, fov;
        int inside;
    };
    const Case cases[] = {
        {{0, 0, 100}, 0.0f, 10.0f, 1},       // straight ahead along +z
        {{100, 500, 0}, 90.0f, 10.0f, 1},    // ahead along +x, far above: height is dropped
        {{100, 0, 100}, 0.0f, 90.0f, 0},     // 45 degrees off: not strictly inside half of 90
        {{100, 0, 100}, 0.0f, 90.5f, 1},
        {{0, 0, -100}, 0.0f, 359.0f, 0},     // straight behind
        {{0, 300, 0}, 0.0f, 180.0f, 0},      // straight above counts as 90 degrees off
        {{0, 300, 0}, 0.0f, 181.0f, 1},
        {{-100, 0, 0}, 270.0f, 20.0f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isInFieldOfView(&eye, c.yaw, &c.target, c.fov), c.inside)
            << c.target.x << " " << c.target.y << " " << c.target.z << " yaw " << c.yaw << " fov " << c.fov;
    }
}

}  // namespace viewteststest
