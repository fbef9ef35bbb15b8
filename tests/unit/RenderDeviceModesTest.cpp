// Shader modes, draw preparation, projected-light stages, the 2-D screen transform and the
// water matrices of the render device, read from the null device's trace and state.
#include <algorithm>
#include <cmath>

#include "Core/Clock.h"
#include "RenderDeviceTestSupport.h"

using namespace plat;

namespace rendermodestest {

// Drives the render device and judges it by what arrives at the null graphics device, either as
// lines in its call trace or as state values read back. For the shader modes, a table of expected
// stage operations is turned into trace lines and compared with the lines the mode sent. Trace
// checks clear the trace first, since calls from the set-up would otherwise count too. The
// remaining tests cover what a draw sends by itself, the light stages, the screen transform that
// rewrites the caller's vertices, and water matrices driven by a clock the test controls.
constexpr uint32_t K = 0xFFFFFFFFu;  // an argument the mode leaves as it was
constexpr uint32_t TEX = TA_TEXTURE, DIFF = TA_DIFFUSE, CUR = TA_CURRENT, TF = TA_TFACTOR;
// The texture's alpha copied into the colour channels; mode 15 uses it as the colour argument in
// both of its stages.
constexpr uint32_t TEXAR = TA_TEXTURE | TA_ALPHAREPLICATE;

// The six values of one texture stage, in the order in which ExpectedLines pairs them with their
// state types. K in any of the six means that no line may be sent for that state.
struct StageOps {
    uint32_t stage, colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
};
// The stage count is kept apart from the operations because they need not agree: mode 10 has one
// stage and mode 28 two, yet neither sends an operation. An empty list therefore demands that no
// operation line appears at all.
struct ModeCase {
    int mode;
    uint32_t source, destination;  // expected blend factors after the mode
    int stages;
    std::vector<StageOps> ops;
};

// The stage operations of each mode as the design lists them.
std::vector<ModeCase> ModeTable(bool threeStages) {
    // First stage shared by modes 14, 16 and 17: colour is texture times diffuse, alpha comes from
    // diffuse alone. The first alpha argument has no part in the result and is not sent.
    const StageOps s14{0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG2, K, DIFF};
    // Modes whose expected values are the same on both kinds of card. Modes 18, 20, 21, 22, 24 and
    // 25 depend on the card and are added below.
    std::vector<ModeCase> modes = {
        {1, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, K}}},
        {2, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_DISABLE, DIFF, K}}},
        {3, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF}}},
        {4, BLEND_SRCALPHA, BLEND_ONE, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, K}}},
        {5, BLEND_ZERO, BLEND_INVSRCCOLOR, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_SELECTARG1, TEX, K}}},
        {6, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_SELECTARG1, TEX, K, TOP_SELECTARG1, TEX, K}}},
        {7, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_SELECTARG1, DIFF, DIFF, TOP_MODULATE, TEX, K}}},
        {8, BLEND_ZERO, BLEND_ONE, 1, {{0, TOP_MODULATE, TEX, DIFF, K, K, K}}},
        {9, BLEND_ZERO, BLEND_ONE, 1, {{0, TOP_MODULATE, TEX, DIFF, K, K, K}}},
        {10, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {}},
        {11, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {{0, TOP_SELECTARG1, DIFF, DIFF, TOP_MODULATE, TEX, K}}},
        {12, BLEND_SRCALPHA, BLEND_ONE, 1, {{0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF}}},
        {13, BLEND_SRCALPHA, BLEND_ONE, 1, {{0, TOP_SELECTARG1, DIFF, K, TOP_MODULATE, TEX, DIFF}}},
        {14, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2, {s14, {1, TOP_MODULATE, TEX, CUR, TOP_SELECTARG1, TEX, K}}},
        {15, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
         {{0, TOP_MODULATE, TEXAR, DIFF, TOP_SELECTARG2, K, DIFF}, {1, TOP_MODULATE, TEXAR, CUR, TOP_SELECTARG1, TEX, K}}},
        {16, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
         {s14, {1, TOP_BLENDDIFFUSEALPHA, TEX, CUR, TOP_SELECTARG1, TEX, K}}},
        {17, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2, {s14, {1, TOP_ADD, TEX, CUR, TOP_SELECTARG1, TEX, K}}},
        {19, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
         {{0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF}, {1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, CUR, DIFF}}},
        {23, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 0, {}},
        {26, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
         {{0, TOP_SELECTARG2, K, DIFF, TOP_SELECTARG2, K, DIFF}, {1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, TEX, CUR}}},
        {27, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
         {{0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF}, {1, TOP_MODULATE, TEX, CUR, TOP_MODULATE, TEX, CUR}}},
        {28, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2, {}},
    };
    const StageOps modulateBoth{0, TOP_MODULATE, TEX, DIFF, TOP_MODULATE, TEX, DIFF};
    // Passes the first texture on untouched, which the three-stage forms use because a later stage
    // can still multiply by diffuse.
    const StageOps selectTexture{0, TOP_SELECTARG1, TEX, K, TOP_SELECTARG1, TEX, K};
    if (threeStages) {
        // With a third stage the two textures are blended first and the result is multiplied by
        // diffuse. The two-stage form below has to multiply in stage 0, so there diffuse acts on
        // the colour of the first texture only.
        modes.push_back({18, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 3,
                         {selectTexture, {1, TOP_BLENDFACTORALPHA, TEX, CUR, TOP_MODULATE, TEX, DIFF},
                          {2, TOP_MODULATE, CUR, DIFF, TOP_DISABLE, K, K}}});
        // The third stage multiplies by the texture factor. The two-stage form ends after the
        // doubling stage and has no factor.
        modes.push_back({20, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 3,
                         {modulateBoth, {1, TOP_MODULATE2X, TEX, CUR, TOP_SELECTARG1, CUR, K},
                          {2, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR}}});
        // Here the colour is (second + first) * diffuse; with two stages it is second + first *
        // diffuse. Mode 22 differs in the same way, with a subtraction.
        modes.push_back({21, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 3,
                         {selectTexture, {1, TOP_ADD, TEX, CUR, TOP_MODULATE, CUR, DIFF},
                          {2, TOP_MODULATE, CUR, DIFF, TOP_MODULATE, CUR, DIFF}}});
        modes.push_back({22, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 3,
                         {selectTexture, {1, TOP_SUBTRACT, TEX, CUR, TOP_MODULATE, CUR, DIFF},
                          {2, TOP_MODULATE, CUR, DIFF, TOP_MODULATE, CUR, DIFF}}});
        // Modes 24 and 25 need just two stages even here: the second one brings in the texture
        // factor. They differ from each other only in the destination blend factor.
        modes.push_back({24, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
                         {modulateBoth, {1, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR}}});
        modes.push_back({25, BLEND_SRCALPHA, BLEND_ONE, 2,
                         {modulateBoth, {1, TOP_MODULATE, TF, CUR, TOP_MODULATE, TF, CUR}}});
    } else {
        modes.push_back({18, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
                         {modulateBoth, {1, TOP_BLENDFACTORALPHA, TEX, CUR, TOP_MODULATE, TEX, CUR}}});
        modes.push_back({20, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
                         {modulateBoth, {1, TOP_MODULATE2X, TEX, CUR, TOP_SELECTARG1, CUR, K}}});
        modes.push_back({21, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
                         {modulateBoth, {1, TOP_ADD, TEX, CUR, TOP_MODULATE, CUR, DIFF}}});
        modes.push_back({22, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 2,
                         {modulateBoth, {1, TOP_SUBTRACT, TEX, CUR, TOP_MODULATE, CUR, DIFF}}});
        // Without the temporary-register flag mode 24 draws as mode 3.
        modes.push_back({24, BLEND_SRCALPHA, BLEND_INVSRCALPHA, 1, {modulateBoth}});
        modes.push_back({25, BLEND_SRCALPHA, BLEND_ONE, 1, {modulateBoth}});
    }
    return modes;
}

// Turns table rows into the lines the trace should hold, leaving out K. Mode 1, for example, gives
// five lines, as its second alpha argument is K, and mode 8 gives three, as its alpha part is K
// throughout.
std::vector<std::string> ExpectedLines(const std::vector<StageOps>& ops) {
    std::vector<std::string> lines;
    for (const StageOps& op : ops) {
        const uint32_t values[6] = {op.colourOp, op.colourArg1, op.colourArg2, op.alphaOp, op.alphaArg1, op.alphaArg2};
        const uint32_t types[6] = {TSS_COLOROP, TSS_COLORARG1, TSS_COLORARG2, TSS_ALPHAOP, TSS_ALPHAARG1, TSS_ALPHAARG2};
        for (int i = 0; i < 6; ++i) {
            if (values[i] != K) lines.push_back(StageLine(op.stage, types[i], values[i]));
        }
    }
    // Both sides are sorted as text, so the order of sending does not matter. A state sent twice
    // still fails, because the vectors would differ in length.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The colour and alpha operation lines of the trace (types 1 to 6), sorted.
std::vector<std::string> OperationLines(const NullRenderDevice& r) {
    std::vector<std::string> lines;
    for (const std::string& line : r.Lines("SetTextureStageState ")) {
        unsigned stage = 0, type = 0, value = 0;
        // Takes a line only if its three numbers could be read, and drops other stage states such
        // as coordinate sources and transform flags, which have their own checks.
        if (std::sscanf(line.c_str(), "SetTextureStageState %u %u %u", &stage, &type, &value) == 3 && type >= 1 &&
            type <= 6) {
            lines.push_back(line);
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Settings for the null device that limit it to two textures at once. With them the device must
// come up without RCAPS_TSSARGTEMP, and with the default settings it must have it.
const char* kTwoStageCard = "caps maxSimultaneousTextures 2\ncaps primitiveMiscCaps 0xF2\n";

TEST(RenderDeviceShaderModes, EachModeSetsItsStagesForTwoAndThreeStageCards) {
    for (const bool three : {false, true}) {
        NullRenderDevice r;
        ASSERT_EQ(r.Create(NullAdapterConfig(three ? "" : kTwoStageCard)), 1);
        // The choice of table hangs on this flag, so a mismatch ends the test before wrong
        // expectations are compared.
        ASSERT_EQ((r.device->GetActiveCaps() & RCAPS_TSSARGTEMP) != 0, three);
        for (const ModeCase& c : ModeTable(three)) {
            // After the initial states no mode counts as applied, so the next call sends its
            // operations in full, whatever mode ran before. The trace is cleared after this and
            // not before, since the initial states write stage states too.
            r.device->SetInitialStates();
            r.ClearTrace();
            r.device->SetShaderMode(c.mode);
            EXPECT_EQ(OperationLines(r), ExpectedLines(c.ops)) << "mode " << c.mode << (three ? " three" : " two");
            uint32_t source = 0, destination = 0;
            // Blend factors are read back from the device instead of the trace, so it makes no
            // difference whether the mode sent them or found them already set.
            r.gfx->GetRenderState(RS_SRCBLEND, source);
            r.gfx->GetRenderState(RS_DESTBLEND, destination);
            EXPECT_EQ(source, c.source) << "mode " << c.mode;
            EXPECT_EQ(destination, c.destination) << "mode " << c.mode;
            EXPECT_EQ(r.device->GetModeStages(), c.stages) << "mode " << c.mode;
            EXPECT_EQ(r.device->GetShaderMode(), c.mode);
        }
    }
}

TEST(RenderDeviceShaderModes, StencilAndWaterModesSetTheirOtherStates) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetShaderMode(9);
    uint32_t value = 0;
    // Mode 9 counts the stencil up, clamped, for one winding, without writing depth. Mode 10
    // counts down for the other winding.
    const std::pair<uint32_t, uint32_t> mode9[] = {
        {RS_ZWRITEENABLE, 0}, {RS_STENCILENABLE, 1}, {RS_STENCILREF, 1}, {RS_CULLMODE, CULL_CCW},
        {RS_STENCILPASS, STENCILOP_INCRSAT}, {RS_STENCILZFAIL, STENCILOP_KEEP}, {RS_SHADEMODE, SHADE_FLAT}};
    for (const auto& [state, expected] : mode9) {
        r.gfx->GetRenderState(state, value);
        EXPECT_EQ(value, expected) << state;
    }
    // Set directly on top of mode 9, so the values checked next are ones that have to change
    // between the two.
    r.device->SetShaderMode(10);
    for (const auto& [state, expected] : std::vector<std::pair<uint32_t, uint32_t>>{
             {RS_STENCILREF, 0}, {RS_CULLMODE, CULL_CW}, {RS_STENCILPASS, STENCILOP_DECRSAT}}) {
        r.gfx->GetRenderState(state, value);
        EXPECT_EQ(value, expected) << state;
    }
    // The water mode transforms two texture coordinates in both stages.
    r.device->SetShaderMode(27);
    r.gfx->GetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, value);
    EXPECT_EQ(value, static_cast<uint32_t>(TTFF_COUNT2));
    r.gfx->GetTextureStageState(1, TSS_TEXTURETRANSFORMFLAGS, value);
    EXPECT_EQ(value, static_cast<uint32_t>(TTFF_COUNT2));
    // Leaving the water mode puts the stages' coordinates back.
    r.ClearTrace();
    r.device->SetShaderMode(1);
    // Looks for the call itself: if the flags stayed on, the next mode would draw with scrolling
    // coordinates.
    EXPECT_FALSE(r.Lines(StageLine(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE)).empty());
    EXPECT_FALSE(r.Lines(StageLine(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE)).empty());
}

TEST(RenderDeviceShaderModes, TheCurrentModeAppliesNothingUnlessAfterInitialStates) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetShaderMode(14);
    r.ClearTrace();
    EXPECT_EQ(r.device->SetShaderMode(14), 14);
    // Not one call may go out, neither stage operations nor blend states.
    EXPECT_TRUE(r.Trace().empty());
    // After the initial states the same mode applies again, and fog and blending come back as
    // they were asked for.
    r.device->SetFogEnable(1);
    r.device->SetAlphaBlend(1);
    // The pass takes over the stages, so mode 14 no longer counts as applied although it was the
    // last mode asked for.
    r.device->BeginProjectedLightPass(nullptr, FVEC3{0, 0, 0}, FVEC3{0, 0, 1}, 1.0f, 100.0f, 0);
    // Switches blending off by the plain state call, past SetAlphaBlend. The mode has to bring
    // back the value asked for through SetAlphaBlend, which is 1.
    r.device->SetState(RS_ALPHABLENDENABLE, 0);
    r.ClearTrace();
    r.device->SetShaderMode(14);
    EXPECT_FALSE(OperationLines(r).empty());
    uint32_t value = 0;
    r.gfx->GetRenderState(RS_FOGENABLE, value);
    EXPECT_EQ(value, 1u);
    r.gfx->GetRenderState(RS_ALPHABLENDENABLE, value);
    EXPECT_EQ(value, 1u);
}

// ---- Draw preparation -----------------------------------------------------------------------

TEST(RenderDevicePrepareDraw, TerminatorDepthBiasAndPendingBindings) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indices = nullptr;
    // Room for four vertices of 36 bytes; the index buffer's 12 bytes hold six 16-bit indices, two
    // triangles that share an edge.
    ASSERT_EQ(r.gfx->CreateVertexBuffer(36 * 4, USAGE_WRITEONLY, CRenderDevice::kMeshFvf, POOL_MANAGED, &vertices),
              GFX_OK);
    ASSERT_EQ(r.gfx->CreateIndexBuffer(12, USAGE_WRITEONLY, FMT_INDEX16, POOL_MANAGED, &indices), GFX_OK);
    uint8_t* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), GFX_OK);
    const uint16_t list[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(data, list, sizeof list);
    indices->Unlock();

    r.device->SetZBias(2);
    r.device->SetVertexShader(CRenderDevice::kMeshFvf);
    // Streams and indices are only noted here. They reach the graphics device with the next draw,
    // which is why they appear in its trace although it was cleared after these calls.
    r.device->SetStream0(vertices, 36);
    r.device->SetStream1(vertices, 36);
    r.device->SetIndexBuffer(indices);
    r.ClearTrace();
    // After the initial states no mode counts as applied: the bias is raised by one.
    r.device->DrawIndexedTriangles(2, 4);
    // The whole trace is compared, so order counts as well: the stage behind the last one in use
    // is switched off, the bias goes out as 2 + 1 = 3, the indices and stream 0 are bound, and the
    // draw comes last with 4 vertices and 2 triangles.
    EXPECT_EQ(r.Trace(), (std::vector<std::string>{"TestCooperativeLevel -> OK", StageLine(1, TSS_COLOROP, TOP_DISABLE),
                                                   StageLine(1, TSS_ALPHAOP, TOP_DISABLE), RenderStateLine(RS_ZBIAS, 3),
                                                   "SetIndices #" + std::to_string(indices->Serial()) + " 0",
                                                   "SetStreamSource 0 #" + std::to_string(vertices->Serial()) + " 36",
                                                   "DrawIndexedPrimitive 4 0 4 0 2"}));
    EXPECT_EQ(r.gfx->DrawCount(), 1u);
    // Nothing pending and the terminator in place: the next draw sends only the draw.
    r.device->SetShaderMode(14);
    r.ClearTrace();
    r.device->DrawIndexedTriangles(2, 4);
    r.device->DrawIndexedTriangles(2, 4);
    EXPECT_EQ(r.Lines("SetStreamSource").size(), 0u);
    EXPECT_EQ(r.Lines("SetIndices").size(), 0u);
    // Mode 14 uses stages 0 and 1, so the terminator moves to stage 2. It goes out with the first
    // of the two draws only.
    EXPECT_EQ(r.Lines(StageLine(2, TSS_COLOROP, TOP_DISABLE)).size(), 1u);
    // Now that a mode is applied, the bias is sent as asked for, 2 instead of 3, and once for both
    // draws.
    EXPECT_EQ(r.Lines(RenderStateLine(RS_ZBIAS, 2)).size(), 1u);
    EXPECT_EQ(r.Lines("DrawIndexedPrimitive").size(), 2u);
    // Creating a buffer hands the caller a reference, and the test gives its own back.
    vertices->Release();
    indices->Release();
}

TEST(RenderDevicePrepareDraw, Mode24WithoutTextureDrawsFactorTimesDiffuse) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetShaderMode(24);
    // Mode 24 multiplies by a texture, and stage 0 now has none. The draw has to put the texture
    // factor in its place.
    r.device->ClearTexture(0);
    r.ClearTrace();
    // 28 bytes per vertex: four floats of position, a colour and two texture coordinates.
    uint8_t vertices[4 * 28] = {};
    r.device->SetVertexShader(CRenderDevice::kScreenFvf);
    r.device->DrawFanUP(2, vertices, 28);
    uint32_t value = 0;
    r.gfx->GetTextureStageState(0, TSS_COLORARG1, value);
    EXPECT_EQ(value, static_cast<uint32_t>(TA_TFACTOR));
    r.gfx->GetTextureStageState(0, TSS_ALPHAARG2, value);
    EXPECT_EQ(value, static_cast<uint32_t>(TA_DIFFUSE));
    r.gfx->GetTextureStageState(1, TSS_COLOROP, value);
    EXPECT_EQ(value, static_cast<uint32_t>(TOP_DISABLE));
    // The stages no longer hold what mode 24 set, so the mode reads 0. If it still read 24, the
    // next request for 24 would be taken as a repeat and send nothing.
    EXPECT_EQ(r.device->GetShaderMode(), 0);
    EXPECT_EQ(r.device->GetModeStages(), 1);
    // The next mode 24 applies in full again.
    r.ClearTrace();
    r.device->SetShaderMode(24);
    EXPECT_FALSE(OperationLines(r).empty());
}

TEST(RenderDevicePrepareDraw, ProjectedLightStagesStopWhenTheStagesAreTaken) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig(kTwoStageCard)), 1);
    const FVEC3 eye{0, 10, 0}, target{0, 0, 0};
    r.device->SetShaderMode(14);
    // Refused because mode 14 already fills both stages of this card.
    EXPECT_EQ(r.device->AddProjectedLightStage(nullptr, eye, target, 1.0f, 100.0f, 1), 0);
    r.device->SetShaderMode(1);
    // Mode 1 leaves stage 1 free, but the call is still refused when its last argument is 0; the
    // same call with 1 succeeds below.
    EXPECT_EQ(r.device->AddProjectedLightStage(nullptr, eye, target, 1.0f, 100.0f, 0), 0);
    r.ClearTrace();
    EXPECT_EQ(r.device->AddProjectedLightStage(nullptr, eye, target, 1.0f, 100.0f, 1), 1);
    // One stage for mode 1 and one for the light.
    EXPECT_EQ(r.device->GetStagesInUse(), 2);
    // The light's coordinates are made from the vertex position in camera space, so the mesh needs
    // no second set. Three are produced, and the first two are divided by the third.
    EXPECT_FALSE(r.Lines(StageLine(1, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION)).empty());
    EXPECT_FALSE(r.Lines(StageLine(1, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED)).empty());
    EXPECT_FALSE(r.Lines("SetTransform 17 ").empty());
    // Both stages are taken now, so a second light finds no room.
    EXPECT_EQ(r.device->AddProjectedLightStage(nullptr, eye, target, 1.0f, 100.0f, 1), 0);
}

// ---- 2-D screen transform -------------------------------------------------------------------

TEST(RenderDeviceScreenTransform, ScaleAboutTheCentreAndAlphaOnScreenVerticesOnly) {
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);  // full-screen viewport 800 x 600: centre (400, 300)
    // The members have to match the screen vertex format in order and size, as the device changes
    // positions and colours through a plain pointer to this array.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t colour;
        float u, v;
    };
    Vertex quad[4] = {{500, 300, 0, 1, 0xFF808080, 0, 0}, {600, 400, 0, 1, 0xFF808080, 0, 0},
                      {400, 300, 0, 1, 0xFF808080, 0, 0}, {0, 0, 0, 1, 0xFF808080, 0, 0}};
    r.device->SetScreenTransformEnabled(1);
    // The transform looks at the current vertex format, so the format must be set before the draw.
    r.device->SetVertexShader(CRenderDevice::kScreenFvf);
    r.device->SetScreenScale(2.0f);
    r.device->SetScreenAlpha(0.5f);
    r.device->DrawFanUP(2, quad, sizeof(Vertex));
    // The draw writes its result into the array itself. Each coordinate is moved away from the
    // centre: 400 + (500 - 400) * 2 = 600 and 300 + (400 - 300) * 2 = 500.
    EXPECT_FLOAT_EQ(quad[0].x, 600.0f);
    EXPECT_FLOAT_EQ(quad[1].y, 500.0f);
    EXPECT_FLOAT_EQ(quad[2].x, 400.0f);
    // 400 + (0 - 400) * 2 = -400: positions off the screen are not clamped.
    EXPECT_FLOAT_EQ(quad[3].x, -400.0f);
    // 255 * 0.5 = 127.5 is cut to 127, or 0x7F; the colour channels stay as they are.
    EXPECT_EQ(quad[0].colour, 0x7F808080u);
    // A scale of exactly 1 turns the position transform off; alpha still applies.
    r.device->SetScreenScale(1.0f);
    EXPECT_EQ(r.device->GetScreenFlags(), static_cast<uint32_t>(CRenderDevice::SCREEN_ALPHA));
    r.device->DrawFanUP(2, quad, sizeof(Vertex));
    EXPECT_FLOAT_EQ(quad[0].x, 600.0f);
    // The array still carries the result of the first draw, so alpha is halved again: 127 * 0.5 =
    // 63.5, cut to 0x3F.
    EXPECT_EQ(quad[0].colour, 0x3F808080u);
    // Other vertex formats are left alone.
    r.device->SetVertexShader(CRenderDevice::kMeshFvf);
    r.device->ApplyScreenTransform(quad, 4);
    EXPECT_EQ(quad[0].colour, 0x3F808080u);
}

TEST(RenderDeviceWater, MatricesScrollAndWobbleWithTheClock) {
    // A time source that moves only when the test says so. At 1000 counts a second the counter is
    // also the time in milliseconds. It is declared before the clock that points to it, and so
    // outlives it.
    struct FixedTime : CTimeSource {
        int64_t now = 0;
        int64_t ReadCounter() override { return now; }
        int64_t Frequency() override { return 1000; }
        uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(now); }
        void Yield() override {}
    } source;
    CClock clock(&source);
    // Five ticks of 500 ms make the 2500 ms on which the expected values below rest.
    for (int step = 0; step < 5; ++step) {
        source.now += 500;
        clock.Tick();
    }
    ASSERT_EQ(clock.GetMilliseconds(), 2500u);
    NullRenderDevice r;
    ASSERT_EQ(r.Create(NullAdapterConfig()), 1);
    r.device->SetGameClock(&clock);
    r.device->UpdateWaterMatrices();
    const _MATRIX& first = r.device->GetWaterMatrix(0);
    const _MATRIX& second = r.device->GetWaterMatrix(1);
    EXPECT_FLOAT_EQ(first._11, 1.0f);
    EXPECT_FLOAT_EQ(first._31, 0.5f);                            // 2500 of 5000 ms
    // The wobble has a period of 3000 ms: 2500 of them are 300 degrees, whose sine is about
    // -0.866, which gives roughly -0.0043.
    EXPECT_NEAR(first._32, std::sin(2500.0f / 3000.0f * 6.2831853f) * 0.005f, 1e-4f);
    // The second layer is mirrored in both directions, so the two do not scroll as one picture.
    EXPECT_FLOAT_EQ(second._11, -1.0f);
    EXPECT_FLOAT_EQ(second._22, -1.0f);
    EXPECT_NEAR(second._31, -2500.0f / 7000.0f, 1e-6f);          // backwards over 7 s
}

}  // namespace rendermodestest
