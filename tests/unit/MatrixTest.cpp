// Matrix rotations, decomposition, transforms, quaternions, keys and the scratch stack. The
// rotation and quaternion conventions are the game's own; the worked values pin them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/CrtRandom.h"
#include "Core/MatrixMaths.h"
#include "Core/MatrixStack.h"
#include "Core/PRSKey.h"

namespace {

_MATRIX Rows(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33)
{
    _MATRIX m;
    m.Identity();
    m._11 = a11; m._12 = a12; m._13 = a13;
    m._21 = a21; m._22 = a22; m._23 = a23;
    m._31 = a31; m._32 = a32; m._33 = a33;
    return m;
}

void ExpectMatrix(const _MATRIX& actual, const _MATRIX& expected, float tolerance = 1e-5f)
{
    float a[16], e[16];
    std::memcpy(a, &actual, sizeof(a));
    std::memcpy(e, &expected, sizeof(e));
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a[i], e[i], tolerance) << "element _" << i / 4 + 1 << i % 4 + 1;
}

void ExpectQuat(const FQUAT& a, const FQUAT& b, float tolerance = 1e-5f)
{
    // q and -q are the same rotation.
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float s = dot < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tolerance);
    EXPECT_NEAR(a.y, s * b.y, tolerance);
    EXPECT_NEAR(a.z, s * b.z, tolerance);
    EXPECT_NEAR(a.w, s * b.w, tolerance);
}

_MATRIX Identity()
{
    _MATRIX m;
    m.Identity();
    return m;
}

_MATRIX Turned(float x, float y, float z)
{
    _MATRIX m = Identity();
    m.RotateY(y);
    m.RotateX(x);
    m.RotateZ(z);
    return m;
}

_MATRIX RandomMatrix(CCrtRandom& random)
{
    float e[16];
    for (float& v : e) v = static_cast<float>(random.Next()) / 32767.0f * 4.0f - 2.0f;
    _MATRIX m;
    std::memcpy(&m, e, sizeof(e));
    return m;
}

TEST(MatrixTest, RotationsOfTheIdentity)
{
    _MATRIX m = Identity();
    m.RotateY(90);
    ExpectMatrix(m, Rows(0, 0, 1, 0, 1, 0, -1, 0, 0));
    m = Identity();
    m.RotateX(90);
    ExpectMatrix(m, Rows(1, 0, 0, 0, 0, -1, 0, 1, 0));
    m = Identity();
    m.RotateZ(90);
    ExpectMatrix(m, Rows(0, -1, 0, 1, 0, 0, 0, 0, 1));
    // The rotation mixes every row, the translation row included.
    m = Identity();
    m.SetTranslationXYZ(1, 2, 3);
    m.RotateY(90);
    EXPECT_NEAR(m._41, -3, 1e-5f);
    EXPECT_NEAR(m._43, 1, 1e-5f);
    // An angle of exactly 0 leaves every bit alone.
    CCrtRandom random(3);
    _MATRIX r = RandomMatrix(random);
    _MATRIX copy = r;
    r.RotateX(0);
    r.RotateY(0);
    r.RotateZ(0);
    EXPECT_EQ(std::memcmp(&r, &copy, sizeof(r)), 0);
    m.SetRotationZX(90, 90);
    _MATRIX zx = Identity();
    zx.RotateZ(90);
    zx.RotateX(90);
    ExpectMatrix(m, zx);
}

// The rotation is a pitch about X by asin(y / |(y, z)|) followed by a yaw about Y by
// asin(x / |d|), with +-X taken as plain yaws of 90 degrees. Being made of arcsines it cannot tell
// a backward direction from the forward one: (0, 0, -1) gives the identity as (0, 0, 1) does.
// The window glazier relies on that: it projects a pane's points with the rotation of the pane's
// normal and lays the shards back with that of the reversed normal, which for a pane facing -Z
// must be the same identity.
TEST(MatrixTest, FromDirectionOverTheAxesAndDiagonals)
{
    struct Case {
        FVEC3 direction;
        float pitch;  // degrees about X, then
        float yaw;    // degrees about Y
    };
    const float diagonalYaw = 35.264389f;  // asin(1 / sqrt(3))
    const Case cases[] = {
        {{0, 0, 1}, 0, 0},     {{0, 0, -1}, 0, 0},         {{1, 0, 0}, 0, 90},
        {{-1, 0, 0}, 0, -90},  {{0, 1, 0}, 90, 0},         {{0, -1, 0}, -90, 0},
        {{5, 0, 0}, 0, 90},    {{0.99995f, 0, 0.01f}, 0, 90}, {{0.5f, 0.5f, 0.5f}, 45, diagonalYaw},
        {{-0.6f, 0, -0.8f}, 0, -36.869898f}, {{0, 1, -1}, 45, 0},        {{-2, -2, 2}, -45, -diagonalYaw},
        {{0, 0, 0}, 0, 0},
    };
    // (The +-X test looks at x as given, so (1, 1, 1) counts as +X; the diagonals are unit.)
    for (const Case& c : cases) {
        _MATRIX expected = Identity();
        expected.RotateX(c.pitch);
        expected.RotateY(c.yaw);
        _MATRIX m;
        m.FromDirection(c.direction);
        SCOPED_TRACE(testing::Message() << c.direction.x << ", " << c.direction.y << ", " << c.direction.z);
        ExpectMatrix(m, expected, 2e-5f);
    }
    _MATRIX rolled;
    rolled.FromDirectionRoll(FVEC3{0, 0, 1}, 90);
    _MATRIX roll90 = Identity();
    roll90.RotateZ(90);
    ExpectMatrix(rolled, roll90);
}

// What the glazier needs of a pane standing upright (or lying along X): the rotation of the
// reversed normal undoes that of the normal, so shards land where their points were taken.
TEST(MatrixTest, FromDirectionOfTheReversedNormalUndoesTheNormals)
{
    const FVEC3 normals[] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0.6f, 0, 0.8f}, {0, 0.6f, 0.8f}};
    for (const FVEC3& n : normals) {
        _MATRIX there, back;
        there.FromDirection(n);
        back.FromDirection(FVEC3{-n.x, -n.y, -n.z});
        const FVEC3 point{3, -2, 5};
        FVEC3 projected, restored;
        there.TransformNormal(point, projected);
        back.TransformNormal(projected, restored);
        SCOPED_TRACE(testing::Message() << n.x << ", " << n.y << ", " << n.z);
        EXPECT_NEAR(restored.x, point.x, 1e-4f);
        EXPECT_NEAR(restored.y, point.y, 1e-4f);
        EXPECT_NEAR(restored.z, point.z, 1e-4f);
    }
}

TEST(MatrixTest, DecomposeWorkedValue)
{
    _MATRIX m = Identity();
    m.RotateY(30);
    m.SetTranslationXYZ(4, 5, 6);
    FVEC3 position, angles, zAxis, yAxis, xAxis;
    m.Decompose(&position, &angles, &zAxis, &yAxis, &xAxis);
    EXPECT_NEAR(angles.x, 0, 1e-3f);
    EXPECT_NEAR(angles.y, 330, 1e-3f);
    EXPECT_NEAR(angles.z, 0, 1e-3f);
    EXPECT_NEAR(zAxis.x, -0.5f, 1e-5f);
    EXPECT_NEAR(zAxis.z, 0.8660254f, 1e-5f);
    EXPECT_NEAR(yAxis.y, 1, 1e-6f);
    EXPECT_NEAR(xAxis.x, 0.8660254f, 1e-5f);
    EXPECT_FLOAT_EQ(position.y, 5);
    // Outputs are optional.
    m.Decompose(nullptr, &angles, nullptr, nullptr, nullptr);
    EXPECT_NEAR(angles.y, 330, 1e-3f);
    EXPECT_EQ(TempMatrixInUse(), 0);
}

TEST(MatrixTest, DecomposeRollAndPitch)
{
    // Rolls about the view axis on both sides of the turn, and a pitch.
    struct Case { _MATRIX m; float pitch, yaw, roll; };
    _MATRIX rollPlus = Identity();
    rollPlus.RotateZ(40);
    _MATRIX rollMinus = Identity();
    rollMinus.RotateZ(-40);
    _MATRIX pitch = Identity();
    pitch.RotateX(-20);
    const Case cases[] = {{rollPlus, 0, 0, 320}, {rollMinus, 0, 0, 40}, {pitch, 20, 0, 0}};
    for (const Case& c : cases) {
        FVEC3 angles;
        c.m.Decompose(nullptr, &angles, nullptr, nullptr, nullptr);
        EXPECT_NEAR(angles.x, c.pitch, 1e-2f);
        EXPECT_NEAR(angles.y, c.yaw, 1e-2f);
        EXPECT_NEAR(angles.z, c.roll, 5e-2f);  // acos near 1 in floats is coarse
    }
}

TEST(MatrixTest, ScaleTranspose)
{
    _MATRIX m = Identity();
    m.ScaleDiagonal(2, 3, 4);
    m.ScaleByVector(FVEC3{0.5f, 1, 1});
    m.ScaleUniform(1.0f);
    m.ScaleUniform(2.0f);
    EXPECT_FLOAT_EQ(m._11, 2);
    EXPECT_FLOAT_EQ(m._22, 6);
    EXPECT_FLOAT_EQ(m._33, 8);
    m._12 = 7;
    m._41 = 9;
    m.Transpose();
    EXPECT_FLOAT_EQ(m._21, 7);
    EXPECT_FLOAT_EQ(m._14, 9);
    EXPECT_FLOAT_EQ(m._41, 0);
}

TEST(MatrixTest, Transforms)
{
    _MATRIX m = Identity();
    m.RotateY(90);
    m.SetTranslationXYZ(10, 20, 30);
    m._14 = 0.5f;
    FVEC3 out;
    m.TransformNormal(FVEC3{1, 0, 0}, out);
    EXPECT_NEAR(out.x, 0, 1e-6f);
    EXPECT_NEAR(out.z, 1, 1e-6f);
    m.TransformPoint(FVEC3{1, 0, 0}, out);
    EXPECT_NEAR(out.x, 10, 1e-5f);
    EXPECT_NEAR(out.y, 20, 1e-5f);
    EXPECT_NEAR(out.z, 31, 1e-5f);
}

TEST(MatrixTest, MultiplyAndInverse)
{
    _MATRIX a = Identity();
    a.SetTranslationXYZ(1, 2, 3);
    _MATRIX b = Identity();
    b.ScaleDiagonal(2, 2, 2);
    _MATRIX ab;
    MatrixMultiply(ab, a, b);  // translate, then scale: the translation is scaled too
    EXPECT_FLOAT_EQ(ab._41, 2);
    EXPECT_FLOAT_EQ(ab._43, 6);
    MatrixMultiply(a, a, b);  // the output may be an input
    ExpectMatrix(a, ab, 0);

    CCrtRandom random(11);
    for (int i = 0; i < 50; ++i) {
        _MATRIX m = RandomMatrix(random);
        _MATRIX inverse, product;
        float determinant = 0;
        ASSERT_EQ(MatrixInverse(inverse, &determinant, m), 1);
        MatrixMultiply(product, m, inverse);
        ExpectMatrix(product, Identity(), 2e-3f);
        MatrixMultiply(product, inverse, m);
        ExpectMatrix(product, Identity(), 2e-3f);
    }

    _MATRIX singular = Identity();
    singular._22 = 0;
    _MATRIX untouched = Identity();
    untouched._12 = 5;
    _MATRIX out = untouched;
    EXPECT_EQ(singular.GetInverse(out), 0);
    ExpectMatrix(out, untouched, 0);
    _MATRIX scaled = Identity();
    scaled.ScaleDiagonal(2, 4, 8);
    float determinant = 0;
    ASSERT_EQ(MatrixInverse(scaled, &determinant, scaled), 1);
    EXPECT_FLOAT_EQ(determinant, 64);
    EXPECT_FLOAT_EQ(scaled._33, 0.125f);
}

TEST(MatrixTest, ViewAndProjection)
{
    _MATRIX view;
    MatrixLookAtLH(view, FVEC3{5, 0, 0}, FVEC3{0, 0, 0}, FVEC3{0, 1, 0});
    FVEC3 p;
    view.TransformPoint(FVEC3{0, 0, 0}, p);
    EXPECT_NEAR(p.z, 5, 1e-5f);  // the target lies straight ahead
    view.TransformPoint(FVEC3{0, 0, 1}, p);
    EXPECT_NEAR(p.x, 1, 1e-5f);  // left-handed: +z world is to the right looking along -x
    EXPECT_NEAR(p.y, 0, 1e-5f);

    _MATRIX projection;
    MatrixPerspectiveFovLH(projection, 3.14159265f / 2, 2.0f, 1.0f, 100.0f);
    FVEC4 nearPoint{0, 0, 1, 1}, farPoint{0, 0, 100, 1};
    auto project = [&](const FVEC4& v) {
        float z = v.x * projection._13 + v.y * projection._23 + v.z * projection._33 + projection._43;
        float w = v.x * projection._14 + v.y * projection._24 + v.z * projection._34 + projection._44;
        return z / w;
    };
    EXPECT_NEAR(project(nearPoint), 0, 1e-6f);
    EXPECT_NEAR(project(farPoint), 1, 1e-6f);
    EXPECT_NEAR(projection._22, 1, 1e-6f);
    EXPECT_NEAR(projection._11, 0.5f, 1e-6f);
}

TEST(QuaternionTest, FromQuaternionWorkedValue)
{
    _MATRIX m;
    m.FromQuaternion(FQUAT{0, 0, 0, 2});
    _MATRIX expected;
    expected._11 = expected._22 = expected._33 = expected._44 = 4;
    ExpectMatrix(m, expected, 0);
}

TEST(QuaternionTest, FromMatrixPairsWithTransposedFromQuaternion)
{
    const _MATRIX rotations[] = {Identity(), Turned(90, 0, 0), Turned(0, 170, 0), Turned(0, 0, -120),
                                 Turned(30, 60, 90), Turned(200, 10, 300)};
    for (const _MATRIX& r : rotations) {
        FQUAT q;
        QuaternionFromMatrix(q, r);
        EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1, 1e-5f);
        _MATRIX back;
        back.FromQuaternion(q);
        _MATRIX transposed = r;
        transposed.Transpose();
        ExpectMatrix(back, transposed);
    }
    FQUAT q;
    QuaternionFromMatrix(q, Turned(90, 0, 0));
    ExpectQuat(q, FQUAT{-0.70710678f, 0, 0, 0.70710678f});
}

TEST(QuaternionTest, FromAnglesAndSlerp)
{
    FQUAT q, expected;
    QuaternionFromAngles(q, FVEC3{10, 30, 50});
    QuaternionFromMatrix(expected, Turned(10, 30, 50));
    ExpectQuat(q, expected);

    FQUAT identity, quarter, half;
    QuaternionFromMatrix(quarter, Turned(0, 90, 0));
    QuaternionFromMatrix(half, Turned(0, 45, 0));
    FQUAT out;
    QuaternionSlerp(identity, quarter, 0.0f, out);
    ExpectQuat(out, identity);
    QuaternionSlerp(identity, quarter, 1.0f, out);
    ExpectQuat(out, quarter);
    QuaternionSlerp(identity, quarter, 0.5f, out);
    ExpectQuat(out, half);
    // The other sign of the same rotation takes the short way: nothing turns.
    FQUAT negated{-identity.x, -identity.y, -identity.z, -identity.w};
    QuaternionSlerp(identity, negated, 0.5f, out);
    ExpectQuat(out, identity);
}

TEST(QuaternionTest, KeysAndInterpolation)
{
    PRSKey key;
    key.position = FVEC3{1, 2, 3};
    key.scale = FVEC3{2, 3, 4};
    _MATRIX m;
    MatrixFromPRS(key, m);
    _MATRIX expected = Identity();
    expected.ScaleDiagonal(2, 3, 4);
    expected.SetTranslationXYZ(1, 2, 3);
    ExpectMatrix(m, expected, 0);

    PRSKey a = key, b;
    QuaternionFromMatrix(b.rotation, Turned(0, 90, 0));
    b.position = FVEC3{11, 2, 3};
    b.scale = FVEC3{9, 9, 9};
    PRSKey mid;
    PRSInterpolate(a, b, 0.5f, m, &mid);
    EXPECT_FLOAT_EQ(mid.position.x, 6);
    EXPECT_FLOAT_EQ(mid.scale.x, 2);  // the first key's scale, not interpolated
    FQUAT half;
    QuaternionFromMatrix(half, Turned(0, 45, 0));
    ExpectQuat(mid.rotation, half);
    _MATRIX fromKey;
    MatrixFromPRS(mid, fromKey);
    ExpectMatrix(m, fromKey);
}

TEST(MatrixStackTest, NestedUseAndOverflow)
{
    ASSERT_EQ(TempMatrixInUse(), 0);
    int overflowsBefore = TempMatrixOverflowCount();
    {
        std::vector<std::unique_ptr<CTempMatrix>> held;
        for (int i = 0; i < kTempMatrixCount; ++i) held.push_back(std::make_unique<CTempMatrix>());
        EXPECT_EQ(TempMatrixInUse(), kTempMatrixCount);
        for (const auto& t : held) EXPECT_EQ(reinterpret_cast<uintptr_t>(t->Get()) % 16, 0u);
        EXPECT_EQ(TempMatrixOverflowCount(), overflowsBefore);

        // The seventeenth is served from the heap and does not alias a held matrix.
        CTempMatrix extra;
        EXPECT_EQ(TempMatrixOverflowCount(), overflowsBefore + 1);
        EXPECT_EQ(TempMatrixInUse(), kTempMatrixCount + 1);
        for (const auto& t : held) EXPECT_NE(t->Get(), extra.Get());
        extra->Identity();
        for (const auto& t : held) t->Get()->_11 = 3;
        EXPECT_FLOAT_EQ(extra->_11, 1);
    }
    EXPECT_EQ(TempMatrixInUse(), 0);
}

TEST(MatrixStackTest, ReleaseOutOfOrderFreesTheRightMatrix)
{
    auto first = std::make_unique<CTempMatrix>();
    auto second = std::make_unique<CTempMatrix>();
    _MATRIX* held = second->Get();
    first.reset();
    CTempMatrix third;
    EXPECT_NE(third.Get(), held);
    second.reset();
    EXPECT_EQ(TempMatrixInUse(), 1);
}

}  // namespace
