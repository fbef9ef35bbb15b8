// Angles, approach helpers, the sine table, the random tables and the small vector helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Core/Angles.h"
#include "Core/CrtRandom.h"
#include "Core/FVEC3History.h"
#include "Core/FastTrig.h"
#include "Core/RandomTables.h"
#include "Core/VectorUtil.h"
#include "GeometryTestSupport.h"

namespace {

using geomtest::ExpectVec;

constexpr float kPi = 3.14159265358979323846f;

TEST(AnglesTest, AngleDifferenceAndAddAngle)
{
    struct Case { float a, b, difference; };
    // The result is the signed shorter turn from a to b: 350 to 10 is +20, not -340. The half turn
    // stays +180, while one degree more flips to -179.
    const Case differences[] = {{350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, 181, -179}};
    for (const Case& c : differences) EXPECT_FLOAT_EQ(AngleDifference(c.a, c.b), c.difference) << c.a << " " << c.b;

    struct Sum { float a, b, sum; };
    // A sum over 360 wraps (350 + 20 gives 10) and a negative one is lifted (-10 gives 350), but a
    // sum of exactly 360 stays 360.
    const Sum sums[] = {{350, 20, 10}, {-10, 0, 350}, {180, 180, 360}, {0, 0, 0}};
    for (const Sum& s : sums) EXPECT_FLOAT_EQ(AddAngle(s.a, s.b), s.sum) << s.a << " " << s.b;
}

TEST(AnglesTest, ApproachAngle)
{
    struct Case { float current, target, step, deadZone; int wrap; float expected; };
    // The step goes the short way round and lands on the target when it would pass it: 358 to 5 is
    // 7 degrees apart, so a step of 5 gives 363, wrapped to 3. Within the dead zone (10 to 10.2
    // with 0.5) the angle stays put. The last two rows differ only in wrap: 2 - 5 is -3, which
    // becomes 357 or is left negative.
    const Case cases[] = {
        {10, 20, 3, 0.5f, 1, 13},   {10, 12, 3, 0.5f, 1, 12}, {10, 10.2f, 3, 0.5f, 1, 10},
        {359, 2, 5, 0, 1, 2},       {358, 5, 5, 0, 1, 3},     {5, 355, 3, 0, 1, 2},
        {2, 350, 5, 0, 1, 357},     {2, 350, 5, 0, 0, -3},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ApproachAngle(c.current, c.target, c.step, c.deadZone, c.wrap), c.expected)
            << c.current << " -> " << c.target;
    }
    // A huge angle cannot make the wrap loop run for ever.
    float far = ApproachAngle(1e30f, 0.0f, 1.0f, 0.0f, 1);
    // Near 1e30 neighbouring floats lie much further apart than 360, so taking off one turn at a
    // time would never change the value.
    EXPECT_TRUE(std::isfinite(far));
}

TEST(AnglesTest, ApproachValueNeverPassesTarget)
{
    EXPECT_FLOAT_EQ(ApproachValue(0, 10, 3), 3);
    // A full step would give 12, so the result stops at the target.
    EXPECT_FLOAT_EQ(ApproachValue(9, 10, 3), 10);
    EXPECT_FLOAT_EQ(ApproachValue(10, 0, 4), 6);
    EXPECT_FLOAT_EQ(ApproachValue(1, 0, 4), 0);
}

TEST(AnglesTest, DirectionToAngles)
{
    struct Case { FVEC3 direction; float pitch, yaw; };
    // Yaw is 0 along +z and grows toward +x. Pitch also runs round the circle, so straight up is
    // 270 rather than -90, and a vertical direction, which has no yaw of its own, gets 0.
    const Case cases[] = {
        {{0, 0, 1}, 0, 0}, {{1, 0, 0}, 0, 90}, {{0, 0, -1}, 0, 180}, {{0, -1, 0}, 90, 0}, {{0, 1, 0}, 270, 0},
        {{-1, 0, 0}, 0, 270},
    };
    for (const Case& c : cases) {
        FVEC3 angles;
        DirectionToAngles(c.direction, angles);
        ExpectVec(angles, c.pitch, c.yaw, 0);
    }
}

TEST(AnglesTest, AnglesToDirectionIsInvertedByDirectionToAngles)
{
    // Roll stays 0 because a direction cannot carry it, and the pitches keep off straight up and
    // down, where yaw would be lost on the way back.
    const FVEC3 angles[] = {{0, 0, 0}, {30, 45, 0}, {330, 200, 0}, {80, 359, 0}, {10, 90, 0}};
    for (const FVEC3& a : angles) {
        FVEC3 direction, back;
        AnglesToDirection(a, direction);
        EXPECT_NEAR(Vec3Length(direction), 1.0f, 1e-5f);
        DirectionToAngles(direction, back);
        ExpectVec(back, a.x, a.y, 0, 2e-3f);
    }
    // A positive pitch looks down.
    FVEC3 down;
    AnglesToDirection(FVEC3{90, 0, 0}, down);
    ExpectVec(down, 0, -1, 0);
    FVEC3 between;
    // The result is yaw 90, which is +x, so the direction runs from the second point to the first.
    AnglesBetweenPoints(FVEC3{5, 0, 0}, FVEC3{0, 0, 0}, between);
    ExpectVec(between, 0, 90, 0);
}

// The kept angles answer every direction as DirectionToAngles does, whatever came before: the
// same direction again, one differing in a zero's sign or in the last bit, NaN, back and forth.
TEST(AnglesTest, KeptDirectionAnglesAnswerAsTheFullComputation)
{
    const float nan = std::nanf("");
    const FVEC3 directions[] = {{0, 0, 1}, {0, 0, 1}, {-0.0f, 0, 1}, {0, 0, -0.0f}, {0, 0, 0}, {-0.0f, 0, -0.0f},
                                {0.70710677f, 0.1f, 0.70710677f}, {std::nextafter(0.70710677f, 1.0f), 0.1f, 0.70710677f},
                                {0.70710677f, 0.1f, 0.70710677f}, {0, -0.0f, -1}, {nan, 0, 1}, {nan, 0, 1}, {1, nan, 0},
                                {0, 0, 1}};
    // One object serves the whole list, so each direction meets what the previous one left behind;
    // a new object per direction would never exercise the reuse.
    CDirectionAngles kept;
    for (const FVEC3& d : directions) {
        FVEC3 full, fromKept;
        DirectionToAngles(d, full);
        kept.Get(d, fromKept);
        // The bytes are compared because == would call NaN different from itself and -0 the same
        // as +0.
        EXPECT_EQ(std::memcmp(&full, &fromKept, sizeof full), 0) << d.x << "," << d.y << "," << d.z;
    }
}

TEST(AnglesTest, WrapRange)
{
    // -30 gains one turn (330), 400 loses one (40), and 360 itself becomes 0.
    FVEC3 v{-30, 400, 360};
    Vec3WrapRange(v, 360.9f);  // the range is taken as a whole number
    ExpectVec(v, 330, 40, 0);
    // A negative whole multiple gives the range itself, as the callers expect.
    EXPECT_FLOAT_EQ(WrapAngle(-360), 360);
    EXPECT_FLOAT_EQ(WrapAngle(-720), 360);
    EXPECT_FLOAT_EQ(WrapAngle(725), 5);
    // A range of 0 hands the value back unchanged.
    EXPECT_FLOAT_EQ(WrapRange(7, 0), 7);
    // An angle already in range comes back to the bit, up to the float just below the range; the
    // range itself wraps to 0, and -0 to +0 (the object tools print it so).
    const float justBelow = std::nextafter(360.0f, 0.0f);
    // EXPECT_EQ is deliberate: EXPECT_FLOAT_EQ forgives a few units in the last place and would
    // hide a changed bit.
    for (float inRange : {123.456f, 359.5f, justBelow}) EXPECT_EQ(WrapAngle(inRange), inRange) << inRange;
    EXPECT_EQ(WrapAngle(360.0f), 0.0f);
    // The sign bit is read directly since -0 == +0 holds.
    EXPECT_FALSE(std::signbit(WrapAngle(-0.0f)));
}

TEST(AnglesTest, ComparisonsAndSign)
{
    EXPECT_EQ(SignEps(-1e-5f), -1);
    // The dead band around zero ends somewhere between 7e-6 and 1e-5, alike on both sides.
    EXPECT_EQ(SignEps(7e-6f), 0);
    EXPECT_EQ(SignEps(-7e-6f), 0);
    EXPECT_EQ(SignEps(1e-5f), 1);
    // A difference equal to the tolerance still counts as near.
    EXPECT_EQ(NearlyEqual(1.0f, 1.5f, 0.5f), 1);
    EXPECT_EQ(NearlyEqual(1.0f, 1.6f, 0.5f), 0);
    EXPECT_EQ(NearlyEqualEps(1.0f, 1.000005f), 1);
}

TEST(AnglesTest, SolveQuadratic)
{
    float first = -7, second = -7;
    // With a zero first coefficient the equation is refused, even though x + 1 = 0 has a root. The
    // next call, x² + 1, has no real root.
    EXPECT_EQ(SolveQuadratic(0, 1, 1, first, second), 0);
    EXPECT_EQ(SolveQuadratic(1, 0, 1, first, second), 0);
    EXPECT_FLOAT_EQ(first, -7);  // untouched
    ASSERT_EQ(SolveQuadratic(1, -3, 2, first, second), 1);
    EXPECT_FLOAT_EQ(first, 1);
    EXPECT_FLOAT_EQ(second, 2);
    // These are the same roots as above with every sign turned, yet they come back as 2 then 1.
    // Callers must not take the first root for the smaller one.
    ASSERT_EQ(SolveQuadratic(-1, 3, -2, first, second), 1);
    EXPECT_FLOAT_EQ(first, 2);
    EXPECT_FLOAT_EQ(second, 1);
}

class FastTrigTest : public testing::Test {
protected:
    // The table is shared by the whole program; left in place, it would also answer the test that
    // needs the runtime path.
    void TearDown() override { CoreShutdownTrigLookupTable(); }
};

TEST_F(FastTrigTest, TableSizesAndRefusals)
{
    // This is one more than 0x10000, a size that is accepted below.
    EXPECT_EQ(CoreInitTrigLookupTable(0x10001), 0);
    EXPECT_EQ(CoreInitTrigLookupTable(1000), 0);  // fewer than one entry per degree
    EXPECT_EQ(TrigTableSize(), 0u);
    ASSERT_EQ(CoreInitTrigLookupTable(32768), 1);
    // The count fits a size in bytes holding four-byte entries, cut to whole entries per degree:
    // 32768 / 4 = 8192, 8192 / 360 gives 22, and 22 * 360 = 7920.
    EXPECT_EQ(TrigTableSize(), 7920u);
    ASSERT_EQ(CoreInitTrigLookupTable(0x10000), 1);  // rebuilding replaces the table
    EXPECT_EQ(TrigTableSize(), 360u * 45u);
}

TEST_F(FastTrigTest, ValuesWithinOneTableStep)
{
    ASSERT_EQ(CoreInitTrigLookupTable(32768), 1);
    // Sine and cosine change by at most the change in angle, so being one entry off costs at most
    // this much.
    const float step = 2.0f * kPi / 7920.0f;
    EXPECT_NEAR(FastSin(-kPi / 2), -1.0f, step);
    EXPECT_FLOAT_EQ(FastSin(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(FastCos(0.0f), 1.0f);
    // Whole turns either way, including far below the -16 turns the plain index handles.
    for (float a = -250.0f; a < 250.0f; a += 0.37f) {
        // The loop reaches nearly 40 turns each way; the extra half step leaves room for rounding.
        EXPECT_NEAR(FastSin(a), std::sin(a), 1.5f * step) << a;
        EXPECT_NEAR(FastCos(a), std::cos(a), 1.5f * step) << a;
    }
    // Angles too large to index, and NaN, take the runtime path instead of reading outside.
    EXPECT_NEAR(FastSin(1e12f), std::sin(1e12f), 1e-6f);
    EXPECT_TRUE(std::isnan(FastSin(NAN)));
}

TEST_F(FastTrigTest, WithoutTableUsesRuntime)
{
    EXPECT_FLOAT_EQ(FastSin(0.5f), std::sin(0.5f));
    EXPECT_FLOAT_EQ(FastCos(0.5f), std::cos(0.5f));
}

TEST(RandomTablesTest, FilledFromTheRuntimeSequence)
{
    SeedRandomTables(1);
    CCrtRandom reference(1);
    float floats[kRandomTableSize];
    int ints[kRandomTableSize];
    // The floats take the first numbers of the sequence and the ints the ones after them, so these
    // two loops cannot be swapped. The scaling must also stay a multiplication, because the values
    // are later compared exactly and a division could round differently.
    for (float& f : floats) f = static_cast<float>(reference.Next()) * (1.0f / 32767.0f);
    for (int& i : ints) i = reference.Next();

    // 41 is the first number the Microsoft runtime's rand gives after seed 1, which ties the
    // reference generator to a fixed value.
    EXPECT_FLOAT_EQ(floats[0], 41.0f / 32767.0f);
    for (int i = 0; i < kRandomTableSize; ++i) ASSERT_EQ(RandFloat(1.0f), floats[i]) << i;
    EXPECT_EQ(RandFloat(1.0f), floats[0]);  // wrapped from 2047 to 0
    for (int i = 0; i < kRandomTableSize; ++i) ASSERT_EQ(RandInt(), ints[i]) << i;
    EXPECT_EQ(RandInt(), ints[0]);

    // Reseeding also puts both read positions back to the start, so the expected indices below
    // begin at 0 again. Floats and ints advance separately.
    SeedRandomTables(1);
    EXPECT_FLOAT_EQ(RandFloatRange(10, 20), 10 + floats[0] * 10);
    FVEC3 v;
    Vec3Random(v);
    // RandFloatRange used floats[0], so the vector takes entries 1 to 3 for x, y and z, each
    // stretched from 0..1 to -1..1.
    EXPECT_FLOAT_EQ(v.x, -1 + floats[1] * 2);
    EXPECT_FLOAT_EQ(v.z, -1 + floats[3] * 2);
    // Both ends are included: 100 to 109 is ten values, hence % 10.
    EXPECT_EQ(RandIntRange(100, 109), 100 + ints[0] % 10);
    EXPECT_EQ(RandIntBelow(7), ints[1] % 7);
}

TEST(RandomTablesTest, DegenerateRanges)
{
    SeedRandomTables(5);
    // 3000 rounds exceed the 2048 table entries, so the answers must hold across the wrap too.
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(RandIntRange(3, 3), 3);
        ASSERT_EQ(RandIntBelow(1), 0);
    }
    // A limit of 0 or less gives 0, and a reversed range gives its first argument.
    EXPECT_EQ(RandIntBelow(0), 0);
    EXPECT_EQ(RandIntBelow(-4), 0);
    EXPECT_EQ(RandIntRange(5, 2), 5);
    // The span of 4000000001 does not fit in an int.
    int wide = RandIntRange(-2000000000, 2000000000);
    EXPECT_GE(wide, -2000000000);
}

TEST(VectorUtilTest, PackedNormals)
{
    // Each component is scaled by 127 into a signed byte, x lowest: 1 is 0x7F, 0 is 0x00 and -1 is
    // 0x81.
    EXPECT_EQ(PackNormal(1, 0, -1), 0x0081007Fu);
    FVEC3 out;
    UnpackNormal(0x0081007Fu, out);
    ExpectVec(out, 1, 0, -1, 0);
    EXPECT_EQ(PackNormal(0.5f, -0.5f, 0), 0x0000C13Fu);  // 63 and -63, truncated toward zero
    // Out-of-range components are clamped, not wrapped into the other sign.
    EXPECT_EQ(PackNormal(2, -3, 0), PackNormal(1, -1, 0));
}

TEST(VectorUtilTest, CatmullRomEndsAndRotations)
{
    const FVEC3 p0{-1, 5, 0}, p1{0, 0, 0}, p2{1, 2, 3}, p3{4, 4, 4};
    FVEC3 out;
    // The curve runs from p1 at 0 to p2 at 1 and must hit both exactly; the outer points are not
    // on this stretch.
    CatmullRomPoint(p0, p1, p2, p3, 0.0f, out);
    ExpectVec(out, 0, 0, 0, 0);
    CatmullRomPoint(p0, p1, p2, p3, 1.0f, out);
    ExpectVec(out, 1, 2, 3, 0);

    const FVEC2 points[2] = {{1, 0}, {0, 2}};
    FVEC2 turned[2];
    // A null offset means no shift. Positive degrees turn +x toward -y, so (1, 0) becomes (0, -1).
    Rotate2DPointsOffset(points, turned, nullptr, 90.0f, 2);
    EXPECT_NEAR(turned[0].x, 0, 1e-6f);
    EXPECT_NEAR(turned[0].y, -1, 1e-6f);
    EXPECT_NEAR(turned[1].x, 2, 1e-6f);
    const FVEC2 offset{10, 20};
    // The offset is added after the turn: (0, -1) + (10, 20) = (10, 19).
    Rotate2DPointsOffset(points, turned, &offset, 90.0f, 1);
    EXPECT_NEAR(turned[0].x, 10, 1e-5f);
    EXPECT_NEAR(turned[0].y, 19, 1e-5f);
    const FVEC2 centre{1, 1};
    // Relative to the centre the point is (0, -1); half a turn makes it (0, 1), and adding the
    // centre back gives (1, 2).
    Rotate2DPointsAbout(points, turned, &centre, 180.0f, 1);
    EXPECT_NEAR(turned[0].x, 1, 1e-5f);
    EXPECT_NEAR(turned[0].y, 2, 1e-5f);
}

TEST(VectorUtilTest, PolygonIsConvexPlanar)
{
    const FVEC3 square[4] = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    // The second corner lies on a straight edge, and its zero turn must not count as a bend the
    // other way.
    const FVEC3 withMidpoint[5] = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    const FVEC3 concave[5] = {{0, 0, 0}, {10, 0, 0}, {5, 0, 3}, {10, 0, 10}, {0, 0, 10}};
    // Lifting one corner by 3 takes it out of the plane of the other three.
    const FVEC3 bent[4] = {{0, 0, 0}, {10, 0, 0}, {10, 3, 10}, {0, 0, 10}};
    EXPECT_EQ(PolygonIsConvexPlanar(square, 4), 1);
    EXPECT_EQ(PolygonIsConvexPlanar(withMidpoint, 5), 1);
    EXPECT_EQ(PolygonIsConvexPlanar(concave, 5), 0);
    EXPECT_EQ(PolygonIsConvexPlanar(bent, 4), 0);
    EXPECT_EQ(PolygonIsConvexPlanar(square, 2), 0);
}

TEST(VectorUtilTest, HistoryOwnsItsEntries)
{
    CFVEC3History history(5);
    EXPECT_EQ(history.m_count, 5);
    ASSERT_NE(history.m_entries, nullptr);
    EXPECT_EQ(history.m_position, 0);
    EXPECT_EQ(history.m_filled, 0);
    // A history of no entries holds a null pointer rather than an empty array.
    CFVEC3History none(0);
    EXPECT_EQ(none.m_entries, nullptr);
}

}  // namespace
