// Stencil shadow volumes: face adjacency, silhouettes, the strength by time of day, the light
// vector and the device work of the passes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Core/Angles.h"
#include "Core/MemTrack.h"
#include "SceneTestSupport.h"
#include "render/Lights.h"
#include "render/ShadowVolume.h"

namespace {

// A skin's face records as its file carries them: the neighbours the game works out for a mesh
// part of the same triangles (tracked like the skin reader's records, freed with FreeSkinFaces).
SkinShadowFace* SkinFacesOf(const std::vector<FVEC3>& positions, const std::vector<uint16_t>& indices) {
    // Only the positions are filled in, since a skin's vertices come as bare positions here.
    std::vector<MeshVertex> vertices(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) vertices[i].position = positions[i];
    ShadowFace* linked = CShadowVolume::GenerateFaceConnectivity(vertices.data(), static_cast<uint32_t>(vertices.size()),
                                                                 indices.data(), static_cast<uint32_t>(indices.size()));
    // A refused list gives null, which is passed on for the caller to check; nothing has been
    // allocated for the skin at that point.
    if (linked == nullptr) return nullptr;
    const size_t faceCount = indices.size() / 3;
    MEM_OWNER("ShadowVolumeTest", "SkinFacesOf");
    SkinShadowFace* faces = new SkinShadowFace[faceCount];
    for (size_t f = 0; f < faceCount; ++f) {
        // Three neighbours per triangle are copied, so the skin records hold the same links as the
        // mesh records and the temporary mesh array can be freed straight after.
        for (int e = 0; e < 3; ++e) faces[f].neighbour[e] = linked[f].neighbour[e];
    }
    CShadowVolume::FreeFaces(linked);
    return faces;
}

using scene::SceneTest;

// A closed cube of 24 vertices (four per face, so no vertex is shared by index) and 12
// triangles wound so that the cross product (b - a) x (c - a) points out.
struct Cube {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;

    // h is half the side: the faces lie at -h and +h on each axis, so Cube(10) spans -10 to 10.
    explicit Cube(float h)
    {
        const FVEC3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const FVEC3& n : normals) {
            // Two axes in the face, ordered so that u x v = n.
            const FVEC3 u = std::fabs(n.y) > 0.5f ? FVEC3{0, 0, 1} : FVEC3{0, 1, 0};
            const FVEC3 v = Vec3Cross(u, n);
            // Each face starts its own block of four vertices, at 0, 4, 8 and so on up to 20. A
            // corner of the cube is thus stored three times at one position.
            const uint16_t base = static_cast<uint16_t>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                MeshVertex vertex;
                vertex.position = Vec3Add(Vec3Scale(n, h), Vec3Add(Vec3Scale(u, c[0] * h), Vec3Scale(v, c[1] * h)));
                vertex.colour = 0xFFFFFFFF;
                vertices.push_back(vertex);
            }
            // (b - a) x (c - a) with a, b, c = 0, 3, 2 gives v x u ... choose the order that points out.
            const FVEC3 a = vertices[base].position, b = vertices[base + 1].position, c = vertices[base + 2].position;
            // The winding is measured against the normal instead of being trusted to the axes. The
            // reverse order swaps the last two indices of each triangle, 0 1 2 becoming 0 2 1, and
            // keeps 0-2 as the diagonal shared by both.
            const bool out = Vec3Dot(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)), n) > 0.0f;
            const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
            const uint16_t reverse[6] = {0, 2, 1, 0, 3, 2};
            for (uint16_t i : (out ? order : reverse)) indices.push_back(static_cast<uint16_t>(base + i));
        }
    }
};

class ShadowVolumeTest : public SceneTest {
protected:
    void TearDown() override
    {
        // A test may hand the device a CLights object from its own stack, which is gone by the
        // time TearDown runs, so the pointer is cleared before the base class takes the scene
        // down.
        device.SetLights(nullptr);
        SceneTest::TearDown();
    }
};

// The cube's faces share no indices, so links across its edges can only come from comparing
// positions. With 12 triangles of three edges, 36 links are checked.
TEST_F(ShadowVolumeTest, EveryEdgeOfAClosedCubeHasANeighbour)
{
    Cube cube(10.0f);
    ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(cube.vertices.data(), 24, cube.indices.data(), 36);
    ASSERT_NE(faces, nullptr);
    for (int f = 0; f < 12; ++f) {
        for (int e = 0; e < 3; ++e) {
            const int n = faces[f].neighbour[e];
            // These two are assertions because n is used as an index just below.
            ASSERT_GE(n, 0) << f << " " << e;
            ASSERT_LT(n, 12);
            // The link goes both ways.
            bool back = false;
            // The shared edge may be any of the neighbour's three, so all of its slots are
            // searched for f.
            for (int k = 0; k < 3; ++k) back |= faces[n].neighbour[k] == f;
            EXPECT_TRUE(back);
        }
    }
    CShadowVolume::FreeFaces(faces);
}

TEST_F(ShadowVolumeTest, LightAlongAFaceNormalGivesFourQuads)
{
    Cube cube(10.0f);
    ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(cube.vertices.data(), 24, cube.indices.data(), 36);
    FVEC3* positions = CShadowVolume::CreateShadowVertexList(cube.vertices.data(), 24);
    // Build takes no light argument, so the direction has to be set before it is called. The
    // vector points the way the light travels, here straight down.
    SetShadowLightPosition(FVEC3{0, -1, 0});
    // Only the bottom is dark. The silhouette is its four outer edges; the diagonal between its
    // two triangles has dark faces on both sides and gives no quad.
    EXPECT_EQ(CShadowVolume::Build(faces, positions, 24, cube.indices.data(), 36), 4);
    // Each quad: an edge and the same edge pushed 9000 along the light.
    const FVEC3* v = CShadowVolume::Vertices();
    for (int q = 0; q < 4; ++q) {
        // A quad has four vertices: 0 and 1 are the edge itself, 2 and 3 the same edge pushed
        // away. The looser tolerance allows for float rounding at values near 9010.
        EXPECT_NEAR(v[q * 4 + 2].y - v[q * 4].y, -9000.0f, 1e-2f);
        EXPECT_NEAR(v[q * 4].y, -10.0f, 1e-4f);  // the sides count as lit: the rim of the dark bottom
    }
    const uint16_t* index = CShadowVolume::Indices();
    // The second quad is checked because it shows the offset: the pattern 0 1 2 2 1 3 plus the
    // four vertices of the quad before it.
    const uint16_t expected[6] = {4, 5, 6, 6, 5, 7};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(index[6 + i], expected[i]);
    // From a corner direction the silhouette is a hexagon.
    SetShadowLightPosition(Vec3Normalize(FVEC3{1, 1, 1}));
    // Along a diagonal, three faces of the cube are lit and three are dark, and six edges separate
    // the two groups.
    EXPECT_EQ(CShadowVolume::Build(faces, positions, 24, cube.indices.data(), 36), 6);
    EXPECT_GE(CShadowVolume::Capacity(), 6u);
    CShadowVolume::FreeShadowVertexList(positions);
    CShadowVolume::FreeFaces(faces);
}

// Both triangles face up, so either light direction finds them both lit or both dark. Their shared
// diagonal is then no silhouette, and the four outer edges, which have a triangle on one side
// only, must add no quads.
TEST_F(ShadowVolumeTest, OpenMeshCastsNothing)
{
    MeshVertex quad[4];
    quad[0].position = FVEC3{0, 0, 0};
    quad[1].position = FVEC3{0, 0, 1};
    quad[2].position = FVEC3{1, 0, 1};
    quad[3].position = FVEC3{1, 0, 0};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(quad, 4, indices, 6);
    FVEC3* positions = CShadowVolume::CreateShadowVertexList(quad, 4);
    SetShadowLightPosition(FVEC3{0, -1, 0});
    EXPECT_EQ(CShadowVolume::Build(faces, positions, 4, indices, 6), 0);
    SetShadowLightPosition(FVEC3{0, 1, 0});
    EXPECT_EQ(CShadowVolume::Build(faces, positions, 4, indices, 6), 0);
    CShadowVolume::FreeShadowVertexList(positions);
    CShadowVolume::FreeFaces(faces);
}

TEST_F(ShadowVolumeTest, SharedEdgesWeldWithinOneHundredth)
{
    struct Case {
        float gap;
        bool neighbours;
    };
    // The two gaps lie just either side of the 0.01 limit.
    for (const Case c : {Case{0.009f, true}, Case{0.011f, false}}) {
        MeshVertex v[6];
        v[0].position = FVEC3{0, 0, 0};
        v[1].position = FVEC3{0, 0, 1};
        v[2].position = FVEC3{1, 0, 0};
        v[3].position = FVEC3{c.gap, 0, 0};
        v[4].position = FVEC3{0, 0, 1};
        v[5].position = FVEC3{-1, 0, 0};
        // The second triangle runs along the common edge from 4 to 3, against the 0 to 1 of the
        // first, as neighbours wound the same way do. Vertices 1 and 4 coincide, so only the gap
        // between 0 and 3 decides.
        const uint16_t indices[6] = {0, 1, 2, 3, 5, 4};
        ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(v, 6, indices, 6);
        ASSERT_NE(faces, nullptr);
        // Slot 0 belongs to the edge from a triangle's first index to its second. Comparing with
        // the expected flag covers both the linked and the unlinked case.
        EXPECT_EQ(faces[0].neighbour[0] == 1, c.neighbours) << c.gap;
        CShadowVolume::FreeFaces(faces);
    }
}

TEST_F(ShadowVolumeTest, BadListsAreRefused)
{
    gamestate::ReportCatcher reports;
    MeshVertex v[3];
    // Index 7 points past the three vertices. The whole list must be refused with a report and a
    // null result, not read out of bounds.
    const uint16_t indices[3] = {0, 1, 7};
    EXPECT_EQ(CShadowVolume::GenerateFaceConnectivity(v, 3, indices, 3), nullptr);
    EXPECT_FALSE(reports.lines.empty());
}

TEST_F(ShadowVolumeTest, StrengthFollowsTheTimeOfDay)
{
    struct Case {
        float hours;
        uint32_t flags;
        float strength;
    };
    // The afternoon values fit (18 - hours) / 6: 12 gives 1, 15 gives 0.5 and 18 gives 0. Flag 8
    // takes a quarter off, 1 becoming 0.75 and 0.4 becoming 0.3.
    const Case cases[] = {
        {18.0f, 0, 0.0f}, {6.0f, 0, 1.0f / 7.0f}, {12.0f, 0, 1.0f}, {12.0f, 8, 0.75f}, {15.0f, 0, 0.5f},
        {3.0f, 0, 0.4f},  {21.0f, 0, 0.4f},       {21.0f, 8, 0.3f},
    };
    for (const Case& c : cases) {
        world.timeOfDay = c.hours;
        // ShadowStrength reads the world, so the flags are set for every case; otherwise the 8 of
        // one case would carry over to the next.
        world.flags = c.flags;
        EXPECT_NEAR(ShadowStrength(), c.strength, 1e-5f) << c.hours;
    }
}

TEST_F(ShadowVolumeTest, LightVectorRaisesLowSunsAndSkipsFaintShadows)
{
    CLights lights(8, 0);
    // CalcShadowLightVector is given only a light's number, so the list must be on the device
    // before the call.
    device.SetLights(&lights);
    const int sun = lights.AddDirectionalLight(FVEC3{}, FVEC3{5, 30, 0}, CColour(1, 1, 1, 1), CColour(), nullptr, 0);
    _MATRIX identity;
    identity.Identity();
    FVEC3 vector;
    ASSERT_EQ(CalcShadowLightVector(sun, vector, identity), 1);
    FVEC3 expected;
    // The sun was added with a pitch of 5 degrees; the expected vector has 15, with the heading of
    // 30 unchanged.
    AnglesToDirection(FVEC3{15, 30, 0}, expected);
    EXPECT_NEAR(vector.x, expected.x, 1e-5f);
    EXPECT_NEAR(vector.y, expected.y, 1e-5f);
    // A point light: from the light to the caster's origin.
    const int lamp = lights.AddPointLight(FVEC3{0, 100, 0}, CColour(1, 1, 1, 1), CColour(), 500.0f, nullptr, 1);
    _MATRIX inverse;
    inverse.Identity();
    // The inverse matrix takes the lamp at (0, 100, 0) to (0, 100, -100) in the caster's space.
    // From there to the origin is (0, -100, 100), which normalizes to about (0, -0.707, 0.707).
    inverse.SetTranslation(FVEC3{0, 0, -100});  // the caster stands at z = 100
    ASSERT_EQ(CalcShadowLightVector(lamp, vector, inverse), 1);
    EXPECT_NEAR(vector.y, -std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(vector.z, std::sqrt(0.5f), 1e-5f);
    world.timeOfDay = 17.6f;  // strength 1/15: no shadows
    EXPECT_EQ(CalcShadowLightVector(sun, vector, identity), 0);
}

TEST_F(ShadowVolumeTest, PassesDrawTheQuadsTwiceAndDarkenByStrength)
{
    Cube cube(10.0f);
    ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(cube.vertices.data(), 24, cube.indices.data(), 36);
    FVEC3* positions = CShadowVolume::CreateShadowVertexList(cube.vertices.data(), 24);
    SetShadowLightPosition(FVEC3{0, -1, 0});
    // The quads stay in buffers shared by the whole class, and Render draws whatever the last
    // Build left there.
    CShadowVolume::Build(faces, positions, 24, cube.indices.data(), 36);
    CShadowVolume::ResetFrameQuadCount();
    // The callback is a lambda without captures, so its counter has to be static. It is set to 0
    // separately because a static keeps its value if the test is run again in the same process.
    static int partDraws;
    partDraws = 0;
    CShadowVolume::Render([](void*) { ++partDraws; }, nullptr);
    ASSERT_EQ(gfx->draws.size(), 2u);
    EXPECT_EQ(gfx->draws[0].type, plat::PT_TRIANGLELIST);
    // Four quads of two triangles each, drawn once to raise the stencil count and once to lower
    // it. The frame's quad count below still counts them once, as 4.
    EXPECT_EQ(gfx->draws[0].primitives, 8u);
    EXPECT_EQ(gfx->draws[0].fvf, static_cast<uint32_t>(plat::FVF_XYZ));
    EXPECT_EQ(partDraws, 1);
    EXPECT_EQ(CShadowVolume::FrameQuadCount(), 4u);
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_STENCILPASS, plat::STENCILOP_INCRSAT)));
    EXPECT_TRUE(Traced(scene::RenderStateLineFor(plat::RS_STENCILPASS, plat::STENCILOP_DECRSAT)));
    // The depth bias must be back at 0 after the passes, or it would affect whatever is drawn
    // next.
    EXPECT_EQ(device.GetState(plat::RS_ZBIAS), 0u);

    // Without clearing the records, the two volume draws would be counted along with the single
    // darkening draw.
    ClearRecords();
    world.timeOfDay = 15.0f;
    RenderShadowStencilPass();
    ASSERT_EQ(gfx->draws.size(), 1u);
    EXPECT_EQ(gfx->draws[0].U(0, 4), 48u << 24);  // 0.5 x 96, black
    EXPECT_EQ(device.GetState(plat::RS_STENCILFUNC), static_cast<uint32_t>(plat::CMP_ALWAYS));
    CShadowVolume::FreeShadowVertexList(positions);
    CShadowVolume::FreeFaces(faces);
}

TEST_F(ShadowVolumeTest, BuffersGrowForLargeCasters)
{
    // A strip of 400 separate little tents: far beyond the 300-index parts of the game, the
    // buffers grow to the caster and nothing is written past them.
    std::vector<FVEC3> positions;
    std::vector<uint16_t> indices;
    // Each tent is a closed solid of 4 vertices and 4 triangles, giving 1600 vertices and 4800
    // indices in all. Tents are 2 wide and start 3 apart, so the gap of 1 keeps neighbouring ones
    // from being welded together.
    for (int t = 0; t < 400; ++t) {
        const float x = static_cast<float>(t) * 3.0f;
        const uint16_t base = static_cast<uint16_t>(positions.size());
        positions.push_back(FVEC3{x, 0, 0});
        positions.push_back(FVEC3{x + 1, 1, 0});
        positions.push_back(FVEC3{x + 2, 0, 0});
        positions.push_back(FVEC3{x + 1, 0, 1});
        const uint16_t tris[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 0, 2, 3};
        for (uint16_t i : tris) indices.push_back(static_cast<uint16_t>(base + i));
    }
    SkinShadowFace* faces = SkinFacesOf(positions, indices);
    ASSERT_NE(faces, nullptr);
    // Unlike Build, the skinned version takes the light direction as an argument.
    const int quads = CShadowVolume::BuildSkinned(faces, FVEC3{0, -1, 0}, positions.data(),
                                                  static_cast<uint32_t>(positions.size()), indices.data(),
                                                  static_cast<uint32_t>(indices.size()));
    // A closed tent lit from above has at least three silhouette edges, so 400 of them give far
    // more than 300 quads.
    EXPECT_GT(quads, 300);
    EXPECT_GE(CShadowVolume::Capacity(), static_cast<uint32_t>(quads));
    CShadowVolume::FreeSkinFaces(faces);
}

}  // namespace
