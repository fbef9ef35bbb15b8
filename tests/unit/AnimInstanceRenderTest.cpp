// Drawing animated instances on the null render device: which passes draw which nodes, level of
// detail and culling at draw time, solid fill forced and put back, the skin context kept off
// rigid nodes, colourising and breathing. Every mesh of the fixture figure has its own vertex
// count, so each draw in the device's trace names the node it came from.
#include "AnimSkeletonSupport.h"
#include "EvoWriter.h"
#include "RenderContextTestSupport.h"

#include "Core/Clock.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimInstanceLink.h"
#include "media/anim/ColourizeSkin.h"
#include "media/anim/JointTable.h"
#include "render/Frustum.h"
#include "Core/Angles.h"
#include "Core/MatrixMaths.h"
#include "render/Lights.h"
#include "render/MaterialManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableEntry.h"
#include "render/OrderTableHeap.h"
#include "render/ShadowVolume.h"
#include "render/RenderContext.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/TextureDevice.h"
#include "render/TexturePage.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace animrendertest {

using animtest::NodeRow;
using animtest::Skeleton;

// Vertex counts that name the meshes in the trace.
constexpr int kSkinVertices = 4;
// These counts are passed to Mesh(), while the skin's count of 4 is fixed by the four corners
// built in Skin(). A new mesh needs a count that no other one uses, or Count() would add the draws
// of two nodes together.
constexpr int kBoneVertices = 5;
constexpr int kRigidVertices = 9;
constexpr int kShadowOnlyVertices = 6;
constexpr int kTinyVertices = 7;
constexpr int kAttachmentVertices = 8;

// The order must match the rows of kDrawnFigure, because these values index the skeleton's node
// array, name the bones of the skin and select the node in GetNodeWorldMatrix.
enum FigureNode { kRootBone, kSpine, kBody, kHelmet, kShadowOnly, kTiny, kHandConnector };

// Tests find the connector by hashing its name again, so renaming that row means changing their
// CalcHash calls too. SHADOW is the only row marked OBJF_SHADOWMESH, which is why the shadow test
// expects exactly one filed entry.
const std::vector<NodeRow> kDrawnFigure = {
    {"BIP01", -1, 0, 0, 0, GEOM_MESH3, 0},
    {"BIP01 SPINE", 0, 0, 100, 0, GEOM_MESH3, 0},
    {"BODY", 0, 0, 0, 0, GEOM_SKIN, 0},
    {"HELMET", 1, 0, 30, 0, GEOM_MESH, 0},
    {"SHADOW", 1, 0, 0, 0, GEOM_MESH, OBJF_SHADOWMESH},
    {"TINY", 1, 0, 0, 0, GEOM_MESH, 0},
    {"BIP01 R HAND CONNECTOR", 1, 20, 0, 0, GEOM_MESH, OBJF_CONNECTOR},
};

// The vertex count of every indexed draw in the trace, in order.
std::vector<int> DrawnMeshes(const NullRenderDevice& device) {
    std::vector<int> out;
    // The trailing space matters: it keeps out the DrawIndexedPrimitiveUP lines, which the shadow
    // tests look for separately as the sign of a drawn shadow volume.
    for (const std::string& line : device.Lines("DrawIndexedPrimitive ")) {
        int type = 0, base = 0, vertices = 0;
        // The third number is the vertex count. A line that does not yield all three numbers is
        // skipped rather than counted as zero.
        if (std::sscanf(line.c_str(), "DrawIndexedPrimitive %d %d %d", &type, &base, &vertices) == 3) {
            out.push_back(vertices);
        }
    }
    return out;
}

int Count(const std::vector<int>& drawn, int vertices) {
    return static_cast<int>(std::count(drawn.begin(), drawn.end(), vertices));
}

// Builds one figure for each test and owns all that hangs on it. The nodes and attachment_ hold
// plain pointers into meshes_ and skins_, and instances_ lists what Make() created, so TearDown
// has to release things in a fixed order.
class AnimInstanceRenderTest : public rendercontexttest::NullRenderContextTest {
protected:
    void SetUp() override {
        NullRenderContextTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be tested here before anything is built on the context.
        if (HasFatalFailure()) return;
        SetJointNames(kJointBoneNames, kJointCount);
        clock_.AdvanceMs(500);
        // The global points at a member of the fixture, so TearDown has to clear it before the
        // fixture goes away.
        g_pGameClock = &clock_;

        figure_ = std::make_unique<Skeleton>(kDrawnFigure);
        CEnvObject* nodes = figure_->nodes.data();
        nodes[kRootBone].mesh = Mesh(kBoneVertices);
        nodes[kHelmet].mesh = Mesh(kRigidVertices);
        nodes[kShadowOnly].mesh = Mesh(kShadowOnlyVertices);
        nodes[kTiny].mesh = Mesh(kTinyVertices);
        // The limit of 150 lies between the two sizes used by the pass test: at the 100 set by
        // Make() the node is left out, at 160 it is drawn.
        nodes[kTiny].minimumApparentSize = 150.0f;
        nodes[kBody].skin = Skin();
        // The attachment is not part of the figure, so its vertex count can reach the trace only
        // through a connector it has been attached to.
        attachment_.mesh = Mesh(kAttachmentVertices);
    }
    void TearDown() override {
        // Instances go first, while the nodes they refer to still exist. DeleteAnimInstance takes
        // the address of the pointer, hence the loop by reference.
        for (CAnimInstance*& instance : instances_) DeleteAnimInstance(&instance);
        // The meshes and skins belong to the fixture's vectors, so the nodes let go of them before
        // those vectors are cleared and the skeleton is destroyed.
        for (CEnvObject& node : figure_->nodes) {
            node.mesh = nullptr;
            node.skin = nullptr;
        }
        attachment_.mesh = nullptr;
        meshes_.clear();
        skins_.clear();
        figure_.reset();
        // Both lists are global and outlive the fixture, so entries left in them would carry over
        // into the next test.
        g_JointTableList.Purge();
        g_JointTypeTableList.Purge();
        g_pGameClock = nullptr;
        // The base class comes last because the meshes, skins and instances were all made with its
        // context.
        NullRenderContextTest::TearDown();
    }

    // A rigid mesh of one buffer: a fan of the given number of vertices.
    CVBufferObject* Mesh(int vertices) {
        // The mesh is written to a buffer in the file format and read back through
        // CVBufferObject::Read, so the tests draw a mesh that came through the real loader. The
        // positions only need to differ: vertex 5, for instance, lands at (1, 2).
        evo::VertexBufferSpec spec;
        for (int i = 0; i < vertices; ++i) {
            evo::Vertex v;
            v.x = static_cast<float>(i % 2);
            v.y = static_cast<float>(i / 2);
            spec.vertices.push_back(v);
        }
        // A fan of n vertices gives n - 2 triangles that share vertex 0. Five vertices give 0 1 2,
        // 0 2 3 and 0 3 4, so every vertex is used by some triangle.
        for (int i = 1; i + 1 < vertices; ++i) {
            spec.listIndices.insert(spec.listIndices.end(),
                                    {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
        }
        ByteWriter w;
        evo::WriteVBufferObject(w, {spec});
        evo::SectionFile file(w.Buffer(), "mesh" + std::to_string(vertices) + ".evo");
        MEM_OWNER("AnimInstanceRenderTest", "Mesh");
        auto mesh = std::make_unique<CVBufferObject>();
        mesh->Init(context_.get());
        // An ASSERT cannot be used in a function that returns a value, so a failed read is
        // recorded as a test failure and the mesh is still returned.
        EXPECT_EQ(mesh->Read(file.handle(), 1), 1);
        meshes_.push_back(std::move(mesh));
        // The returned pointer stays good when the vector grows, because only the unique_ptr moves
        // and not the mesh it owns.
        return meshes_.back().get();
    }
    // A closed skin (a tetrahedron, wound outwards) on the root bone and the spine, with the
    // face records its shadow volume needs.
    CSkinObject* Skin() {
        evo::SkinSpec spec;
        // The corner count has to stay equal to kSkinVertices, by which the tests recognise the
        // skin in the trace.
        const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int v = 0; v < 4; ++v) {
            evo::Influence influence;
            influence.px = corners[v][0], influence.py = corners[v][1], influence.pz = corners[v][2];
            // Each vertex has a single influence. Vertex 2, the corner at (0, 1, 0), follows the
            // spine and the other three follow the root bone, so the skin depends on two nodes.
            influence.bone = static_cast<uint16_t>(v == 2 ? kSpine : kRootBone);
            spec.vertices.push_back({influence});
        }
        // Every edge is shared by two triangles that run along it in opposite directions, such as
        // 0 to 2 in the first and 2 to 0 in the third. That is what makes the surface closed;
        // changing one triangle's order would break it.
        spec.listIndices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
        // The face records are derived from the spec, so this has to come after the vertices and
        // indices are filled in.
        spec.faces = evo::SkinFacesOf(spec);
        ByteWriter w;
        evo::WriteSkin(w, spec);
        evo::SectionFile file(w.Buffer(), "skin.evo");
        MEM_OWNER("AnimInstanceRenderTest", "Skin");
        auto skin = std::make_unique<CSkinObject>(context_.get());
        EXPECT_EQ(skin->Read(file.handle()), 1);
        skins_.push_back(std::move(skin));
        return skins_.back().get();
    }
    // Creates an instance of the object and lists it for TearDown to delete. The apparent size of
    // 100 is the starting point the tests rely on: it is below the 150 that TINY asks for, and
    // tests that need another size set it themselves.
    CAnimInstance* Make(CEnvObject* object) {
        CAnimInstance* instance = NewAnimInstance(context_.get(), 0);
        instance->Create(0, object, nullptr, nullptr, FVEC3{}, FVEC3{}, "Drawn");
        instance->apparentSize = 100.0f;
        instances_.push_back(instance);
        return instance;
    }
    // The first three vertex colours of the skin.
    std::vector<uint32_t> SkinColours(CSkinObject& skin) {
        std::vector<uint32_t> out(3);
        const uint8_t* data = skin.Lock();
        // A vertex takes 36 bytes and its colour starts at byte 24, so the colour of vertex 2 is
        // read from byte 96. Copying the bytes avoids reading a uint32_t through a byte pointer.
        for (size_t v = 0; v < out.size(); ++v) std::memcpy(&out[v], data + v * 36 + 24, 4);
        skin.Unlock();
        return out;
    }

    std::unique_ptr<Skeleton> figure_;
    CEnvObject attachment_;
    std::vector<std::unique_ptr<CVBufferObject>> meshes_;
    std::vector<std::unique_ptr<CSkinObject>> skins_;
    std::vector<CAnimInstance*> instances_;
    CClock clock_;
};

// Draws the same instance once for each combination of pass flags and counts the draws of each
// mesh. The attachment is expected with the rigid pass, and ANIMF_NORIGID holds it back together
// with the figure's own rigid nodes.
TEST_F(AnimInstanceRenderTest, PassesDrawTheNodesTheirFlagsAsk) {
    CAnimInstance* instance = Make(figure_->Root());
    const int hand = instance->FindConnector(CalcHash("BIP01 R HAND CONNECTOR"));
    // The result is used as an index below, so the test stops here if the name was not found.
    ASSERT_GE(hand, 0);
    instance->AttachToConnector(hand, &attachment_);
    instance->SetConnectorActive(hand, 1);
    struct Row {
        const char* what;
        uint32_t animFlags;
        int skins, rigid, bones, attachments;
    };
    const Row rows[] = {
        {"skinned pass", ANIMF_DRAWSKINS, 1, 0, 0, 0},
        {"rigid pass", ANIMF_DRAWRIGID, 0, 1, 0, 1},
        {"rigid pass refused", ANIMF_DRAWRIGID | ANIMF_NORIGID, 0, 0, 0, 0},
        {"bone pass", ANIMF_DRAWBONES, 0, 0, 1, 0},
        {"all three", ANIMF_DRAWSKINS | ANIMF_DRAWRIGID | ANIMF_DRAWBONES, 1, 1, 1, 1},
        {"none", 0, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        instance->SetAnimFlags(row.animFlags);
        // The trace is cleared after the flags are set and just before drawing, so only what
        // Render does is counted.
        device_.ClearTrace();
        instance->Render(nullptr, nullptr);
        const std::vector<int> drawn = DrawnMeshes(device_);
        EXPECT_EQ(Count(drawn, kSkinVertices), row.skins);
        EXPECT_EQ(Count(drawn, kRigidVertices), row.rigid);
        EXPECT_EQ(Count(drawn, kBoneVertices), row.bones);
        EXPECT_EQ(Count(drawn, kAttachmentVertices), row.attachments);
        // Shadow-only nodes and nodes above the apparent size are never drawn as rigid.
        EXPECT_EQ(Count(drawn, kShadowOnlyVertices), 0);
        EXPECT_EQ(Count(drawn, kTinyVertices), 0);
    }

    // A connector switched off draws no attachment; a node whose minimum size the instance
    // reaches is drawn.
    instance->SetAnimFlags(ANIMF_DRAWRIGID);
    instance->SetConnectorActive(hand, 0);
    // 160 is past the 150 that TINY asks for, so this one rigid pass shows both changes: the
    // attachment disappears and TINY appears.
    instance->apparentSize = 160.0f;
    device_.ClearTrace();
    instance->Render(nullptr, nullptr);
    const std::vector<int> drawn = DrawnMeshes(device_);
    EXPECT_EQ(Count(drawn, kAttachmentVertices), 0);
    EXPECT_EQ(Count(drawn, kTinyVertices), 1);
}

// Starts each row in wireframe and reads the fill mode changes from the trace. A forced pass must
// set solid and then wireframe again; otherwise no change at all may appear.
TEST_F(AnimInstanceRenderTest, SolidFillIsForcedAroundItsPassAndPutBack) {
    CAnimInstance* instance = Make(figure_->Root());
    const std::string wire = RenderStateLine(plat::RS_FILLMODE, plat::FILL_WIREFRAME);
    const std::string solid = RenderStateLine(plat::RS_FILLMODE, plat::FILL_SOLID);
    struct Row {
        uint32_t animFlags;
        bool forced;
    };
    // The third row sets the solid flag of the bones while only the skins are drawn, which shows
    // that each solid flag acts on its own pass alone.
    for (const Row row : {Row{ANIMF_DRAWSKINS | ANIMF_SOLIDSKINS, true}, Row{ANIMF_DRAWBONES | ANIMF_SOLIDBONES, true},
                          Row{ANIMF_DRAWSKINS | ANIMF_SOLIDBONES, false}, Row{ANIMF_DRAWBONES, false}}) {
        SCOPED_TRACE(row.animFlags);
        // Mode 0 leaves the device in wireframe, as the state check at the end of the loop shows
        // for the rows that force nothing. It is set before the trace is cleared, so its own line
        // is not counted.
        device_.device->SetFillMode(0);
        instance->SetAnimFlags(row.animFlags);
        device_.ClearTrace();
        instance->Render(nullptr, nullptr);
        // Only the start of the line is used for matching, so changes of this state are found
        // whatever value they set.
        const std::vector<std::string> fills = device_.Lines(RenderStateLine(plat::RS_FILLMODE, 0).substr(0, 17));
        if (row.forced) {
            EXPECT_EQ(fills, (std::vector<std::string>{solid, wire}));
        } else {
            EXPECT_TRUE(fills.empty());
        }
        EXPECT_EQ(device_.device->GetState(plat::RS_FILLMODE), plat::FILL_WIREFRAME);
    }
}

// Render itself chooses the object to show and tests the frustum, so each step changes a size or a
// position, draws, and then looks at the instance or the trace.
TEST_F(AnimInstanceRenderTest, LevelOfDetailAndCullingHappenAtDrawTime) {
    Skeleton small(kDrawnFigure);
    CAnimInstance* instance = Make(figure_->Root());
    instance->lodObjects[0] = small.Root();
    // The switching size is 10: an apparent size of 5 brings in the small skeleton and 20 brings
    // the figure back.
    instance->lodSizes[0] = 10.0f;
    instance->SetLodSwitching(1);
    instance->SetAnimFlags(ANIMF_DRAWBONES);
    instance->apparentSize = 5.0f;
    instance->Render(nullptr, nullptr);
    EXPECT_EQ(instance->object, small.Root());
    EXPECT_NE(instance->stateFlags & INSTS_SHOWINGLOD, 0u);
    // The level-of-detail object has no meshes: nothing of the figure is drawn.
    device_.ClearTrace();
    instance->Render(nullptr, nullptr);
    EXPECT_TRUE(DrawnMeshes(device_).empty());
    instance->apparentSize = 20.0f;
    instance->Render(nullptr, nullptr);
    EXPECT_EQ(instance->object, figure_->Root());
    EXPECT_EQ(instance->stateFlags & INSTS_SHOWINGLOD, 0u);

    // A frustum that holds the instance draws it; one that does not draws nothing.
    CFrustum box;
    // The box reaches 100 units each way from the origin, so an instance at x = 0 is inside and
    // one at x = 500 is well outside. Only the bone pass is on, so the root bone's mesh tells the
    // two apart.
    box.BuildFromBox(FVEC3{-100, -100, -100}, FVEC3{100, 100, 100}, nullptr);
    struct Row {
        float x;
        int drawn;
    };
    for (const Row row : {Row{0.0f, 1}, Row{500.0f, 0}}) {
        SCOPED_TRACE(row.x);
        instance->SetPosition(FVEC3{row.x, 0.0f, 0.0f}, 1);
        device_.ClearTrace();
        instance->Render(&box, nullptr);
        EXPECT_EQ(Count(DrawnMeshes(device_), kBoneVertices), row.drawn);
    }
}

// The first half reads the colours back from the skin after each draw. The second half follows the
// breathing phase from frame to frame.
TEST_F(AnimInstanceRenderTest, ColourisingAndBreathingRunWithTheSkinnedPass) {
    CAnimInstance* instance = Make(figure_->Root());
    CSkinObject& skin = *figure_->nodes[kBody].skin;
    instance->SetAnimFlags(ANIMF_DRAWSKINS);
    CColourizeSkin* colours = instance->AllocateColourizeSkin(4);
    colours->entries[0] = {1, 0xFF112233u};
    colours->entries[1] = {2, 0xFF445566u};
    colours->entries[2] = {60000, 0xFF000000u};  // past the skin's vertices: skipped
    const uint32_t white = 0xFFFFFFFFu;
    struct Row {
        const char* what;
        int used;
        bool showingLod;
        int deviceMode;
        std::vector<uint32_t> expected;
    };
    // The rows run on one skin in this order. The fourth expects white straight after the third
    // has coloured two vertices, so it also shows that earlier colours do not stay behind.
    const Row rows[] = {
        {"used 0 leaves the colours", 0, false, 0, {white, white, white}},
        {"the first used entries", 1, false, 0, {white, 0xFF112233u, white}},
        {"an entry past the vertices", 3, false, 0, {white, 0xFF112233u, 0xFF445566u}},
        {"a level-of-detail object shows", 3, true, 0, {white, white, white}},
        {"device mode 1", 3, false, 1, {white, white, white}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        colours->used = row.used;
        // A creation object that differs from the current object is how the instance looks while
        // it shows a level of detail, so clearing it is enough and no real switch is needed.
        instance->creationObject = row.showingLod ? nullptr : instance->object;
        device_.device->SetGlowMode(row.deviceMode);
        instance->Render(nullptr, nullptr);
        EXPECT_EQ(SkinColours(skin), row.expected);
    }
    // Both settings are put back so that the breathing part runs on an instance that shows its own
    // object.
    instance->creationObject = instance->object;
    device_.device->SetGlowMode(0);

    // Breathing advances only with the skinned pass: 1/60 s frames at 600 degrees a second
    // (10 a frame) reach 190 and drop by 190.
    instance->FindBreathingBone();
    instance->SetBreathing(600.0f, 1.0f, 10.0f);
    // The division is done in integers and gives 16 ms, so the step comes from the clock and is
    // not assumed to be 10. With a frame time of 0.016 s it is 9.6: the 20th frame reaches 192 and
    // wraps to 2, and the 25th ends at 50.
    clock_.AdvanceMs(1000 / 60);
    const float step = 600.0f * clock_.GetFrameTime();
    instance->SetAnimFlags(ANIMF_DRAWBONES);
    instance->Render(nullptr, nullptr);
    EXPECT_FLOAT_EQ(instance->breathing->phase, 0.0f);
    instance->SetAnimFlags(ANIMF_DRAWSKINS);
    float expected = 0.0f;
    for (int frame = 0; frame < 25; ++frame) {
        instance->Render(nullptr, nullptr);
        expected += step;
        // The drop subtracts 190 instead of resetting to zero, so the part that overshoots is
        // kept. The 25 frames are enough to pass this point once.
        if (expected >= 190.0f) expected -= 190.0f;
        EXPECT_NEAR(instance->breathing->phase, expected, 1e-3f) << frame;
    }
}

// Passes a marked page as the skin context and counts how often it is bound. With the root flag
// 0x400 set, the rigid pass no longer takes the page while the skinned pass still does.
TEST_F(AnimInstanceRenderTest, TheSkinContextIsKeptOffRigidNodesOfARootWithOwnTextures) {
    CAnimInstance* instance = Make(figure_->Root());
    // The page's palette marks its binding in the trace.
    CTexturePage page;
    page.palette = 7;
    const auto pageBindings = [&] { return device_.Lines("SetCurrentTexturePalette 7").size(); };
    struct Row {
        const char* what;
        uint32_t animFlags;
        uint32_t rootFlags;
        size_t bindings;
    };
    const Row rows[] = {
        {"rigid", ANIMF_DRAWRIGID, 0, 1},
        {"rigid, root with its own textures", ANIMF_DRAWRIGID, 0x400, 0},
        {"skins, root with its own textures", ANIMF_DRAWSKINS, 0x400, 1},
        {"bones never take it", ANIMF_DRAWBONES, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        instance->SetAnimFlags(row.animFlags);
        figure_->Root()->objectFlags = row.rootFlags;
        device_.ClearTrace();
        instance->Render(nullptr, &page);
        EXPECT_EQ(pageBindings(), row.bindings);
    }
    // The stored context stands in for the caller's; the world link passes its override
    // texture as the caller's.
    figure_->Root()->objectFlags = 0;
    instance->SetAnimFlags(ANIMF_DRAWSKINS);
    // Render gets no context from the caller here, so the one binding can only come from the
    // stored page.
    instance->SetSkinContext(&page);
    device_.ClearTrace();
    instance->Render(nullptr, nullptr);
    EXPECT_EQ(pageBindings(), 1u);
    // The stored page is removed first, so the next binding can only come from the page handed to
    // the link.
    instance->SetSkinContext(nullptr);
    InstallAnimInstanceLink();
    device_.ClearTrace();
    AnimatedInstanceLink().Render(instance, &page);
    EXPECT_EQ(pageBindings(), 1u);
    // The link is global, so it is taken out again before other tests run.
    SetAnimatedInstanceLink(nullptr);
    // A page whose picture failed to load is passed over: the skins keep their own texture.
    page.flags |= TEXFLAG_CATALOGUE_FAILED;
    instance->SetSkinContext(&page);
    device_.ClearTrace();
    instance->Render(nullptr, nullptr);
    EXPECT_EQ(pageBindings(), 0u);
    // The page is local to this test but the instance lives until TearDown, so the instance must
    // not keep a pointer to it.
    instance->SetSkinContext(nullptr);
}

// Gives the instance a single light in one place at a time and checks both kinds of shadow: the
// entry filed for the marked rigid node and the volume drawn for the skin.
TEST_F(AnimInstanceRenderTest, TheChosenShadowLightShadowsSkinsAndMarkedRigidNodes) {
    CLights lights(16);
    const CColour white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const FVEC3 sunAngles{40.0f, 30.0f, 0.0f};
    const int sun = lights.AddDirectionalLight(FVEC3{}, sunAngles, white, black, "Sun", CLights::kNone);
    device_.device->SetLights(&lights);
    ASSERT_NE(device_.device->GetEffectMask() & EFFECT_SHADOWS, 0u) << "the null device has a stencil";
    // The skin brings its face records from its file, but the rigid mesh has none until they are
    // generated here.
    figure_->nodes[kShadowOnly].mesh->GenerateObjectFaceConnectivity(1);

    CAnimInstance* instance = Make(figure_->Root());
    // The turn makes the node's space differ from the world's. Without it, a light direction that
    // was never transformed could pass the comparison below.
    instance->SetRotation(FVEC3{0.0f, 90.0f, 0.0f});
    instance->flags |= INSTF_SHADOW;
    instance->SetAnimFlags(ANIMF_DRAWSKINS | ANIMF_DRAWRIGID);
    // Both places tried below get full strength, so the place alone decides the outcome.
    instance->lightStrengths[0] = instance->lightStrengths[3] = 1.0f;
    // The sun's direction in the space of the shadow-only node.
    const _MATRIX* node = instance->GetNodeWorldMatrix(kShadowOnly);
    ASSERT_NE(node, nullptr);
    _MATRIX inverse;
    ASSERT_TRUE(MatrixInverse(inverse, nullptr, *node));
    FVEC3 direction, expected;
    AnglesToDirection(sunAngles, direction);
    // The inverse of the node's world matrix takes the sun's direction from the world into the
    // node's space. It is normalised afterwards because only the direction is to be compared.
    inverse.TransformNormal(direction, expected);
    expected = Vec3Normalize(expected);

    struct Row {
        const char* what;
        int place;
        bool casts;
    };
    for (const Row row : {Row{"place 4", 3, true}, Row{"the weakest place alone", 0, false}}) {
        SCOPED_TRACE(row.what);
        std::fill(instance->strongestLights, instance->strongestLights + kStrongestLights, kNoLight);
        instance->strongestLights[row.place] = static_cast<uint8_t>(sun);
        // Entries filed for the first row must be gone before the second, which expects the bucket
        // to be empty.
        orderHeap_->Reset();
        orderTable_->Clear();
        device_.ClearTrace();
        instance->Render(nullptr, nullptr);
        // The marked rigid node files its shadow with the light in its own space.
        std::vector<const ShadowEntry*> filed;
        // The cast is right only while bucket 10 holds nothing but shadow entries, so this walk
        // depends on which bucket the renderer files them in.
        for (OrderEntry* e = orderTable_->GetBucketHead(10); e != nullptr; e = e->next) {
            filed.push_back(static_cast<const ShadowEntry*>(e));
        }
        ASSERT_EQ(filed.size(), row.casts ? 1u : 0u);
        // The skin's volume is drawn through the stencil modes.
        EXPECT_EQ(!device_.Lines("DrawIndexedPrimitiveUP").empty(), row.casts);
        // Without a shadow the list is empty and there is no filed[0] to look at.
        if (!row.casts) continue;
        EXPECT_NEAR(filed[0]->light.x, expected.x, 1e-4f);
        EXPECT_NEAR(filed[0]->light.y, expected.y, 1e-4f);
        EXPECT_NEAR(filed[0]->light.z, expected.z, 1e-4f);
    }
    // The lights are local to this test, so the device must let go of them before they are
    // destroyed.
    device_.device->SetLights(nullptr);
}

// Checks how a light is chosen from the places and when it is refused. The instance stays at the
// origin, so the height of a point light is also its height above the instance.
TEST_F(AnimInstanceRenderTest, TheShadowLightsPlaceAndStrengthDecideTheDrawnShadow) {
    CLights lights(16);
    const CColour white(1.0f, 1.0f, 1.0f, 1.0f), black(0.0f, 0.0f, 0.0f, 1.0f);
    const int sun = lights.AddDirectionalLight(FVEC3{}, FVEC3{40.0f, 30.0f, 0.0f}, white, black, "Sun", CLights::kNone);
    const int high = lights.AddPointLight(FVEC3{0.0f, 150.0f, 0.0f}, white, black, 500.0f, "High", CLights::kNone);
    const int low = lights.AddPointLight(FVEC3{0.0f, 60.0f, 0.0f}, white, black, 500.0f, "Low", CLights::kNone);
    lights.SetDevicePosition(high, FVEC3{0.0f, 150.0f, 0.0f});
    lights.SetDevicePosition(low, FVEC3{0.0f, 60.0f, 0.0f});
    device_.device->SetLights(&lights);
    CAnimInstance* instance = Make(figure_->Root());
    instance->flags |= INSTF_SHADOW;
    instance->SetAnimFlags(ANIMF_DRAWSKINS);
    const uint8_t none = kNoLight;
    // The cast is needed because an int variable cannot be narrowed to uint8_t inside the braces
    // of the rows.
    const auto slot = [](int s) { return static_cast<uint8_t>(s); };
    struct Row {
        const char* what;
        uint8_t places[kStrongestLights];
        float strengths[kStrongestLights];
        bool casts;
    };
    // The last two rows show that places are searched from the highest index down and that the
    // search ends at the first one taken. In the third, index 4 holds a light of strength 0.05, so
    // nothing casts although the sun at index 1 has strength 1. In the fourth the strengths are
    // swapped and index 4 casts.
    const Row rows[] = {
        {"a point light more than 100 above", {none, none, none, slot(high), none}, {0, 0, 0, 1, 0}, true},
        {"a point light 60 above casts none", {none, none, none, slot(low), none}, {0, 0, 0, 1, 0}, false},
        {"the first place taken is too weak", {none, slot(sun), none, none, slot(high)}, {0, 1, 0, 0, 0.05f}, false},
        {"the first place taken casts", {none, slot(sun), none, none, slot(high)}, {0, 0.05f, 0, 0, 1}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::copy(row.places, row.places + kStrongestLights, instance->strongestLights);
        std::copy(row.strengths, row.strengths + kStrongestLights, instance->lightStrengths);
        device_.ClearTrace();
        instance->Render(nullptr, nullptr);
        // The skin's volume is drawn through the stencil modes only when a light casts.
        EXPECT_EQ(!device_.Lines("DrawIndexedPrimitiveUP").empty(), row.casts);
        // The skin itself is drawn once in every row, so a missing shadow cannot be explained by a
        // skipped skinned pass.
        EXPECT_EQ(Count(DrawnMeshes(device_), kSkinVertices), 1);
    }
    device_.device->SetLights(nullptr);
}

TEST_F(AnimInstanceRenderTest, WhatIsMissingIsLeftOut) {
    // No skins, no meshes, no override list, no lights, no skin context, connectors without
    // attachments: nothing is drawn and nothing fails.
    Skeleton bare(kDrawnFigure);
    // This skeleton comes from the same table but gets no meshes or skin, so every pass finds its
    // nodes with nothing on them to draw.
    CAnimInstance* instance = Make(bare.Root());
    instance->SetAnimFlags(ANIMF_DRAWSKINS | ANIMF_DRAWRIGID | ANIMF_DRAWBONES);
    const int hand = instance->FindConnector(CalcHash("BIP01 R HAND CONNECTOR"));
    instance->SetConnectorActive(hand, 1);
    // Shadows are asked for although this test gives the device no lights, so the shadow path is
    // entered with nothing to choose from.
    instance->flags |= INSTF_SHADOW;
    device_.ClearTrace();
    instance->Render(nullptr, nullptr);
    EXPECT_TRUE(DrawnMeshes(device_).empty());
}

}  // namespace animrendertest
