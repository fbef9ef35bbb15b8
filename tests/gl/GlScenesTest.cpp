// Reference scenes drawn through the OpenGL backend, each checked at chosen pixels.
#include <cstring>

#include "GlScene.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"

using namespace plat;

namespace {
// A dark grey that differs from the colours drawn over it, so untouched pixels can be checked with
// tolerance 0.
constexpr uint32_t kBackground = 0xFF202020;
constexpr uint32_t kScreenFvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

// Makes stage 0 output the vertex colour and alpha unchanged. No texture argument is read, so
// scenes using this need no texture bound.
void SelectDiffuse(GfxDevice* device) {
    device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
}
}  // namespace

// Checks texturing, directional lighting and face culling together. Stage 0's colour operation is
// not set here, so the scene relies on the device starting out with texture times diffuse.
TEST_F(GlScene, TexturedLitQuad) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    SetCamera();
    // Red, blue / green, white texels, drawn with point sampling so each quadrant is one texel.
    GfxTexture* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF});
    m_device->SetTexture(0, texture);
    Light light;
    light.type = LIGHT_DIRECTIONAL;
    light.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    // The direction is the way the light travels. The quad's normals point along -z, straight back
    // at it, so the full 0.5 arrives: 0.5 * 255 is about 0x80.
    light.direction = {0.0f, 0.0f, 1.0f};
    m_device->SetLight(0, light);
    m_device->LightEnable(0, true);
    Material material;
    material.diffuse = {1, 1, 1, 1};
    m_device->SetMaterial(material);
    m_device->SetRenderState(RS_LIGHTING, 1);
    // Black ambient leaves the directional light as the only source, so the expected colours are
    // exactly half of each texel.
    m_device->SetRenderState(RS_AMBIENT, 0xFF000000);
    // The vertex colour is the diffuse material; a light of half strength straight on.
    const LitVertex quad[4] = {{-5, 5, 10, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                               {5, 5, 10, 0, 0, -1, 0xFFFFFFFF, 1, 0},
                               {5, -5, 10, 0, 0, -1, 0xFFFFFFFF, 1, 1},
                               {-5, -5, 10, 0, 0, -1, 0xFFFFFFFF, 0, 1}};
    m_device->SetVertexShader(FVF_XYZ | FVF_NORMAL | FVF_DIFFUSE | FVF_TEX1);
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, quad, sizeof(LitVertex)), GFX_OK);
    // The same quad wound the other way is culled (counter-clockwise faces are culled).
    const LitVertex back[4] = {quad[3], quad[2], quad[1], quad[0]};
    // Without a texture, this second quad would come out as flat grey if it were drawn, and the
    // red, blue and green checks below would fail.
    m_device->SetTexture(0, nullptr);
    // The second quad lies at the same depth as the first. Letting every depth pass means that
    // only culling can keep it off the picture.
    m_device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, back, sizeof(LitVertex));
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(48, 48), 0xFF800000, 3));
    EXPECT_TRUE(ColourNear(Pixel(80, 48), 0xFF000080, 3));
    EXPECT_TRUE(ColourNear(Pixel(48, 80), 0xFF008000, 3));
    EXPECT_TRUE(ColourNear(Pixel(80, 80), 0xFF808080, 3));
    EXPECT_TRUE(ColourNear(Pixel(10, 10), kBackground, 0));
    // The quad spans x and y from -5 to 5 at depth 10 under a 90-degree view: pixels 32 to 95.
    EXPECT_TRUE(ColourNear(Pixel(31, 64), kBackground, 0));
    // The edges fall at 64 - 64 * 5/10 = 32 and 64 + 64 * 5/10 = 96. Column 32 is the first one
    // covered and column 96 the first one past the quad.
    EXPECT_FALSE(ColourNear(Pixel(32, 40), kBackground, 0));
    EXPECT_FALSE(ColourNear(Pixel(95, 40), kBackground, 0));
    EXPECT_TRUE(ColourNear(Pixel(96, 64), kBackground, 0));
}

// Each light term is steered into its own channel: diffuse into red, emissive into green, ambient
// into blue. A wrong term therefore shows up in one channel of the single checked pixel. Lighting
// is not switched on here; the scene relies on it being on from the start.
TEST_F(GlScene, PointLightWithMaterialColours) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    SetCamera();
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    // A point light at the eye, at half strength at the quad's distance; the material supplies
    // every colour (the vertices have none), the scene ambient adds through the material's
    // ambient and the emissive colour adds on its own.
    Light light;
    light.type = LIGHT_POINT;
    light.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    light.position = {0.0f, 0.0f, 0.0f};
    light.range = 100.0f;
    // With only the linear term in play, the light at distance 10 is scaled by 1 / (0.2 * 10) =
    // 0.5.
    light.attenuation1 = 0.2f;
    // Slot 3 is used while slots 0 to 2 stay unset, so the scene also needs lights to work at an
    // index other than the first.
    m_device->SetLight(3, light);
    m_device->LightEnable(3, true);
    Material material;
    material.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    material.ambient = {0.0f, 0.0f, 1.0f, 1.0f};
    material.emissive = {0.0f, 0.25f, 0.0f, 0.0f};
    m_device->SetMaterial(material);
    m_device->SetRenderState(RS_AMBIENT, 0xFF202020);
    // Both sources must name the material, because the vertex format below carries no colour to
    // take them from.
    m_device->SetRenderState(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
    m_device->SetRenderState(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
    struct NormalVertex {
        float x, y, z, nx, ny, nz;
    };
    // The quad reaches 64 * 1/10 = 6.4 pixels from the centre. It is small enough for the light to
    // strike it almost head-on everywhere, which keeps the expected colour simple.
    const NormalVertex quad[4] = {{-1, 1, 10, 0, 0, -1}, {1, 1, 10, 0, 0, -1}, {1, -1, 10, 0, 0, -1}, {-1, -1, 10, 0, 0, -1}};
    m_device->SetVertexShader(FVF_XYZ | FVF_NORMAL);
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, quad, sizeof(NormalVertex)), GFX_OK);
    Finish();
    // Red is 0.5 * 255, about 0x80; green is 0.25 * 255, about 0x40; blue is the ambient 0x20
    // times 1.
    EXPECT_TRUE(ColourNear(Pixel(64, 64), 0xFF804020, 4));
    EXPECT_TRUE(ColourNear(Pixel(20, 20), kBackground, 0));
}

// Runs four texture stage set-ups, one per 32-row band, in a single picture. State carries over
// from band to band, so each band changes only what differs from the one before and their order
// matters.
TEST_F(GlScene, ModulateAndAddStages) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    GfxTexture* grey = MakeTexture(1, 1, {0xFF808080});
    // Alpha 0x80 differs from every colour channel, so band 3 can tell replicated alpha from plain
    // colour.
    GfxTexture* red = MakeTexture(1, 1, {0x80400000});
    m_device->SetTexture(0, grey);
    m_device->SetTexture(1, red);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    // The screen vertices have one set of texture coordinates, so stage 1 has to share set 0.
    m_device->SetTextureStageState(1, TSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(1, TSS_ALPHAOP, TOP_SELECTARG1);
    m_device->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
    // Band 1: texture x diffuse, plus the second texture.
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_ADD);
    m_device->SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetTextureStageState(1, TSS_COLORARG2, TA_CURRENT);
    DrawScreenQuad(0, 0, 128, 32, 0xFF00FF00);
    // Band 2: twice the texture factor times the first stage.
    m_device->SetRenderState(RS_TEXTUREFACTOR, 0xFF404040);
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE2X);
    // Argument 2 is still the first stage's result, left over from band 1.
    m_device->SetTextureStageState(1, TSS_COLORARG1, TA_TFACTOR);
    DrawScreenQuad(0, 32, 128, 64, 0xFF00FF00);
    // Band 3: the second texture's alpha replicated into its colour.
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(1, TSS_COLORARG1, TA_TEXTURE | TA_ALPHAREPLICATE);
    DrawScreenQuad(0, 64, 128, 96, 0xFF00FF00);
    // Band 4: stage 1 off, so the first stage alone: subtract the diffuse from the texture.
    m_device->SetTextureStageState(1, TSS_COLOROP, TOP_DISABLE);
    // The first stage's arguments are still texture and diffuse, in that order, so the diffuse is
    // what gets taken away.
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SUBTRACT);
    DrawScreenQuad(0, 96, 128, 128, 0xFF300010);
    Finish();
    // Grey 0x80 times green 0xFF gives 0x80 in green, and the second texture adds 0x40 in red.
    EXPECT_TRUE(ColourNear(Pixel(64, 16), 0xFF408000, 3));
    // Green is 2 * 0x40 * 0x80 / 255, about 0x40. Red and blue are zero because the first stage's
    // output has none.
    EXPECT_TRUE(ColourNear(Pixel(64, 48), 0xFF004000, 3));
    EXPECT_TRUE(ColourNear(Pixel(64, 80), 0xFF808080, 3));
    // Channel by channel: 0x80 - 0x30 = 0x50, 0x80 - 0x00 = 0x80 and 0x80 - 0x10 = 0x70.
    EXPECT_TRUE(ColourNear(Pixel(64, 112), 0xFF508070, 3));
}

// Each quarter of a blue picture exercises one case: alpha test refusing, alpha test passing,
// source-alpha blending and additive blending.
TEST_F(GlScene, AlphaTestAndBlend) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    SelectDiffuse(m_device);
    m_device->SetRenderState(RS_ALPHATESTENABLE, 1);
    m_device->SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
    // The passing square's alpha equals this reference exactly, so it also proves that the
    // comparison includes equality.
    m_device->SetRenderState(RS_ALPHAREF, 0x80);
    DrawScreenQuad(0, 0, 64, 64, 0x40FF0000);   // refused by the test
    DrawScreenQuad(0, 64, 64, 128, 0x80FF0000); // passes
    m_device->SetRenderState(RS_ALPHATESTENABLE, 0);
    m_device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    m_device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    m_device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    DrawScreenQuad(64, 0, 128, 64, 0x80FF0000);
    m_device->SetRenderState(RS_SRCBLEND, BLEND_ONE);
    m_device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    DrawScreenQuad(64, 64, 128, 128, 0xFF00FF00);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(32, 32), 0xFF0000FF, 0));
    // Blending is still off when this square is drawn, so it is full red in spite of its half
    // alpha.
    EXPECT_TRUE(ColourNear(Pixel(32, 96), 0xFFFF0000, 0));
    // Alpha 0x80 / 255 is about 0.502: red becomes 0x80, and the blue behind keeps 0.498 * 255 =
    // 0x7F.
    EXPECT_TRUE(ColourNear(Pixel(96, 32), 0xFF80007F, 2));
    // Added to the blue background, green gives cyan, with nothing taken from either colour.
    EXPECT_TRUE(ColourNear(Pixel(96, 96), 0xFF00FFFF, 0));
}

// Draws white quads through red fog, one with table fog and one with vertex fog. The two depths
// differ so that the halves have different expected colours.
TEST_F(GlScene, LinearFog) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    SetCamera();
    m_device->SetRenderState(RS_LIGHTING, 0);
    SelectDiffuse(m_device);
    m_device->SetRenderState(RS_FOGENABLE, 1);
    m_device->SetRenderState(RS_FOGCOLOR, 0xFFFF0000);
    // Render states are 32-bit integers, so the fog distances are passed as the bit patterns of
    // the floats. A plain conversion to integer would hand over a different value.
    m_device->SetRenderState(RS_FOGSTART, FloatBits(10.0f));
    m_device->SetRenderState(RS_FOGEND, FloatBits(20.0f));
    m_device->SetVertexShader(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    // Table fog, left half at depth 15: half fogged. Vertex fog, right half at depth 12.
    m_device->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    // At depth 15, x from -15 to 0 projects to -1 to 0, which is exactly the left half of the
    // screen. The right quad does the same with 12 at depth 12.
    const ColourVertex left[4] = {{-15, 15, 15, 0xFFFFFFFF, 0, 0},
                                  {0, 15, 15, 0xFFFFFFFF, 0, 0},
                                  {0, -15, 15, 0xFFFFFFFF, 0, 0},
                                  {-15, -15, 15, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, left, sizeof(ColourVertex)), GFX_OK);
    // Table fog goes off first, so that the vertex mode alone accounts for the right half.
    m_device->SetRenderState(RS_FOGTABLEMODE, FOG_NONE);
    m_device->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
    const ColourVertex right[4] = {{0, 12, 12, 0xFFFFFFFF, 0, 0},
                                   {12, 12, 12, 0xFFFFFFFF, 0, 0},
                                   {12, -12, 12, 0xFFFFFFFF, 0, 0},
                                   {0, -12, 12, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, right, sizeof(ColourVertex)), GFX_OK);
    Finish();
    // The fog factor is (20 - 15) / (20 - 10) = 0.5, so green and blue drop to about 0x80 while
    // red stays full.
    EXPECT_TRUE(ColourNear(Pixel(32, 64), 0xFFFF8080, 3));
    // The factor is (20 - 12) / 10 = 0.8, and 0.8 * 255 = 204 = 0xCC.
    EXPECT_TRUE(ColourNear(Pixel(96, 64), 0xFFFFCCCC, 3));
}

TEST_F(GlScene, StencilMaskedDraw) {
    // The stencil must start at 0 everywhere, since the final draw treats anything other than 1 as
    // masked out.
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER | CLEAR_STENCIL, kBackground, 1.0f, 0);
    SelectDiffuse(m_device);
    // Mark the left half with a hole in it in the stencil buffer, without touching colour.
    m_device->SetRenderState(RS_COLORWRITEENABLE, 0);
    m_device->SetRenderState(RS_STENCILENABLE, 1);
    m_device->SetRenderState(RS_STENCILFUNC, CMP_ALWAYS);
    m_device->SetRenderState(RS_STENCILREF, 1);
    // The pass operation applies where the depth test passes as well. All these rectangles lie at
    // depth 0, so the later ones need equal depths to pass.
    m_device->SetRenderState(RS_STENCILPASS, STENCILOP_REPLACE);
    DrawScreenQuad(0, 0, 64, 128, 0xFFFFFFFF);
    // Lowers the mark from 1 back to 0 inside the small square, which cuts the hole.
    m_device->SetRenderState(RS_STENCILPASS, STENCILOP_DECRSAT);
    DrawScreenQuad(16, 16, 32, 32, 0xFFFFFFFF);
    // Draw green over everything where the stencil holds 1.
    m_device->SetRenderState(RS_COLORWRITEENABLE, 0xF);
    m_device->SetRenderState(RS_STENCILFUNC, CMP_EQUAL);
    // Keeps the mask unchanged while it is being used for the comparison.
    m_device->SetRenderState(RS_STENCILPASS, STENCILOP_KEEP);
    DrawScreenQuad(0, 0, 128, 128, 0xFF00FF00);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(8, 64), 0xFF00FF00, 0));
    EXPECT_TRUE(ColourNear(Pixel(24, 24), kBackground, 0));
    // Columns 63 and 64 sit on either side of the mask's edge, so an offset of one pixel fails
    // here.
    EXPECT_TRUE(ColourNear(Pixel(63, 100), 0xFF00FF00, 0));
    EXPECT_TRUE(ColourNear(Pixel(64, 100), kBackground, 0));
}

// Pins down the rule for which pixels a screen rectangle covers and where texels land.
// Neighbouring pixels on each side are checked, so a half-pixel slip in the backend is caught.
TEST_F(GlScene, ScreenSpriteAtExactPixels) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    SelectDiffuse(m_device);
    // A rectangle from (10, 10) to (20, 15) covers the pixels whose centres lie inside it.
    DrawScreenQuad(10, 10, 20, 15, 0xFFFFFFFF);
    // A 4 x 4 texture placed half a pixel up and left maps each texel onto one pixel, even
    // with bilinear filtering.
    GfxTexture* texture = MakeTexture(4, 4, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF,   //
                                             0xFF800000, 0xFF008000, 0xFF000080, 0xFF808080,   //
                                             0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF, 0xFF404040,   //
                                             0xFF400000, 0xFF004000, 0xFF000040, 0xFFC0C0C0});
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    // Linear filtering makes the check stricter: a sample away from a texel's centre would mix in
    // its neighbours and miss the tolerance of 1.
    m_device->SetTextureStageState(0, TSS_MINFILTER, TEXF_LINEAR);
    m_device->SetTextureStageState(0, TSS_MAGFILTER, TEXF_LINEAR);
    // Pixel 40 is 0.5 from the left edge, so u = 0.5 / 4 = 0.125, the centre of texel 0. Pixel 43
    // gets 3.5 / 4 = 0.875, the centre of texel 3.
    DrawScreenQuad(39.5f, 39.5f, 43.5f, 43.5f, 0xFFFFFFFF);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(10, 10), 0xFFFFFFFF, 0));
    // The far edges are exclusive: 20 and 15 are not covered, so (19, 14) is the last pixel of the
    // rectangle.
    EXPECT_TRUE(ColourNear(Pixel(19, 14), 0xFFFFFFFF, 0));
    EXPECT_TRUE(ColourNear(Pixel(9, 12), 0xFF000000, 0));
    EXPECT_TRUE(ColourNear(Pixel(20, 12), 0xFF000000, 0));
    EXPECT_TRUE(ColourNear(Pixel(15, 9), 0xFF000000, 0));
    EXPECT_TRUE(ColourNear(Pixel(15, 15), 0xFF000000, 0));
    EXPECT_TRUE(ColourNear(Pixel(40, 40), 0xFFFF0000, 1));
    EXPECT_TRUE(ColourNear(Pixel(43, 40), 0xFFFFFFFF, 1));
    EXPECT_TRUE(ColourNear(Pixel(41, 41), 0xFF008000, 1));
    EXPECT_TRUE(ColourNear(Pixel(42, 42), 0xFFFF00FF, 1));
    EXPECT_TRUE(ColourNear(Pixel(43, 43), 0xFFC0C0C0, 1));
    EXPECT_TRUE(ColourNear(Pixel(39, 40), 0xFF000000, 0));
}

// Checks the two texture formats whose texels are not stored as plain colours: palette indices and
// compressed blocks.
TEST_F(GlScene, PalettisedAndDxt1Textures) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    // A palettised texture: each row's texels index 0, 1, 2, 3.
    GfxTexture* indexed = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, FMT_P8, POOL_MANAGED, &indexed), GFX_OK);
    // Handed to the fixture as soon as it exists, so TearDown releases it even if a later ASSERT
    // ends the test.
    m_textures.push_back(indexed);
    LockedRect locked;
    ASSERT_EQ(indexed->LockRect(0, locked, nullptr, 0), GFX_OK);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) static_cast<uint8_t*>(locked.bits)[y * locked.pitch + x] = static_cast<uint8_t>(x);
    }
    indexed->UnlockRect(0);
    PaletteEntry first[256] = {}, second[256] = {};
    first[0] = {255, 0, 0, 255};
    first[1] = {0, 255, 0, 255};
    first[2] = {0, 0, 255, 255};
    first[3] = {255, 255, 255, 255};
    second[0] = {255, 255, 0, 255};
    second[1] = {0, 255, 255, 255};
    second[2] = {255, 0, 255, 255};
    second[3] = {64, 64, 64, 255};
    // The two palettes share no colour among their first four entries, so a draw using the wrong
    // one cannot pass.
    m_device->SetPaletteEntries(0, first);
    m_device->SetPaletteEntries(1, second);
    m_device->SetTexture(0, indexed);
    m_device->SetCurrentTexturePalette(0);
    DrawScreenQuad(7.5f, 7.5f, 11.5f, 11.5f, 0xFFFFFFFF);
    // The texture is neither locked nor bound again. The palette change alone has to alter what
    // the next draw shows.
    m_device->SetCurrentTexturePalette(1);
    // Covers columns 24 to 27, one per index, just as the first square covers columns 8 to 11.
    DrawScreenQuad(23.5f, 7.5f, 27.5f, 11.5f, 0xFFFFFFFF);

    // One DXT1 block: colour 0 red, colour 1 blue; rows use codes 0, 1, 2 (2/3 red) and 3.
    GfxTexture* compressed = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, FMT_DXT1, POOL_MANAGED, &compressed), GFX_OK);
    m_textures.push_back(compressed);
    ASSERT_EQ(compressed->LockRect(0, locked, nullptr, 0), GFX_OK);
    const uint8_t block[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // A 4 x 4 level is a single 8-byte block in this format, so one copy fills it and the pitch
    // plays no part.
    std::memcpy(locked.bits, block, sizeof block);
    compressed->UnlockRect(0);
    m_device->SetTexture(0, compressed);
    DrawScreenQuad(59.5f, 59.5f, 63.5f, 63.5f, 0xFFFFFFFF);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(8, 9), 0xFFFF0000, 0));
    EXPECT_TRUE(ColourNear(Pixel(9, 9), 0xFF00FF00, 0));
    EXPECT_TRUE(ColourNear(Pixel(10, 9), 0xFF0000FF, 0));
    EXPECT_TRUE(ColourNear(Pixel(11, 9), 0xFFFFFFFF, 0));
    EXPECT_TRUE(ColourNear(Pixel(24, 9), 0xFFFFFF00, 0));
    EXPECT_TRUE(ColourNear(Pixel(27, 9), 0xFF404040, 0));
    EXPECT_TRUE(ColourNear(Pixel(61, 60), 0xFFFF0000, 8));
    EXPECT_TRUE(ColourNear(Pixel(61, 61), 0xFF0000FF, 8));
    // Two thirds of 255 is 170 = 0xAA and one third is 85 = 0x55. The tolerance of 8 leaves room
    // for different rounding when the block is expanded.
    EXPECT_TRUE(ColourNear(Pixel(61, 62), 0xFFAA0055, 8));
    EXPECT_TRUE(ColourNear(Pixel(61, 63), 0xFF5500AA, 8));
}

// Checks a texture matrix applied to the vertices' own coordinates, then one applied to generated
// camera-space positions with a projective divide. Both use a 2 x 2 texture, so a wrong coordinate
// shows up as a wrong colour.
TEST_F(GlScene, TextureTransformAndProjectedCoordinates) {
    m_device->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
    SetCamera();
    m_device->SetRenderState(RS_LIGHTING, 0);
    GfxTexture* texture = MakeTexture(2, 2, {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF});
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    m_device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    m_device->SetVertexShader(FVF_XYZ | FVF_DIFFUSE | FVF_TEX1);
    // Top band: the third row of a two-component texture matrix moves (u, v): u + 0.5 swaps
    // the texture's columns.
    Matrix shift;
    shift.m[8] = 0.5f;
    m_device->SetTransform(TS_TEXTURE0, shift);
    m_device->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT2);
    // At depth 10 the band runs from row 0 to row 32. v stays at or below 0.25, inside the
    // texture's top row, so only the shift in u decides the colour.
    const ColourVertex band[4] = {{-10, 10, 10, 0xFFFFFFFF, 0, 0},
                                  {10, 10, 10, 0xFFFFFFFF, 1, 0},
                                  {10, 5, 10, 0xFFFFFFFF, 1, 0.25f},
                                  {-10, 5, 10, 0xFFFFFFFF, 0, 0.25f}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, band, sizeof(ColourVertex)), GFX_OK);
    // Lower part: camera-space positions projected onto the screen (u = 0.5 + 0.5 x / z,
    // v = 0.5 - 0.5 y / z), so each screen quadrant shows one texel.
    Matrix project;
    // For a position (x, y, z) the matrix yields 0.5x + 0.5z, -0.5y + 0.5z and z. The projected
    // flag then divides the first two by the third, giving the formula above.
    project.m[0] = 0.5f;
    project.m[5] = -0.5f;
    project.m[8] = 0.5f;
    project.m[9] = 0.5f;
    project.m[10] = 1.0f;
    project.m[15] = 0.0f;
    m_device->SetTransform(TS_TEXTURE0, project);
    m_device->SetTextureStageState(0, TSS_TEXCOORDINDEX, TCI_CAMERASPACEPOSITION);
    m_device->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED);
    // The coordinates stored in these vertices are all zero because the generated positions
    // replace them.
    const ColourVertex lower[4] = {{-10, 4, 10, 0xFFFFFFFF, 0, 0},
                                   {10, 4, 10, 0xFFFFFFFF, 0, 0},
                                   {10, -10, 10, 0xFFFFFFFF, 0, 0},
                                   {-10, -10, 10, 0xFFFFFFFF, 0, 0}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, lower, sizeof(ColourVertex)), GFX_OK);
    Finish();
    EXPECT_TRUE(ColourNear(Pixel(20, 8), 0xFF0000FF, 0));
    // u is 100 / 128 + 0.5, about 1.28, which has to wrap round to 0.28 to land in the left
    // column.
    EXPECT_TRUE(ColourNear(Pixel(100, 8), 0xFFFF0000, 0));
    // x / z is (20 - 64) / 64, about -0.69, so u is about 0.16; y / z is about 0.22, so v is about
    // 0.39. Both are below 0.5, which selects the first texel.
    EXPECT_TRUE(ColourNear(Pixel(20, 50), 0xFFFF0000, 0));
    EXPECT_TRUE(ColourNear(Pixel(100, 50), 0xFF0000FF, 0));
    EXPECT_TRUE(ColourNear(Pixel(20, 100), 0xFF00FF00, 0));
    EXPECT_TRUE(ColourNear(Pixel(100, 100), 0xFFFFFFFF, 0));
}

// A device on a game window presents its back buffer into the window, scaled to the window.
// (The picture is read where Present puts it, before the swap: a software display may not
// return what it shows.)
TEST(GlWindow, PresentShowsTheFrameInTheWindow) {
    plat::WindowClass windowClass;
    windowClass.name = "OstwickGlTest";
    windowClass.procedure = plat::DefWindowProc;
    ASSERT_TRUE(plat::RegisterClass(windowClass));
    plat::WindowHandle window = plat::CreateWindow(0, "OstwickGlTest", "gl test", plat::WS_OVERLAPPEDWINDOW, 0, 0, 128, 96);
    ASSERT_NE(window, nullptr);
    plat::ShowWindow(window, plat::SW_SHOWNORMAL);
    // Let the window be mapped before drawing into it.
    plat::Msg msg;
    for (int i = 0; i < 10; ++i) {
        // Empties the queue in each round, with a pause of 10 ms between rounds, so the window
        // system gets about a tenth of a second in all.
        while (plat::PeekMessage(msg, true)) {
        }
        plat::Sleep(10);
    }
    GfxObject* object = CreateGfxObject();
    ASSERT_NE(object, nullptr);
    PresentParameters parameters;
    // Half the window's size in each direction, so an unscaled copy would fill only a quarter of
    // the window and be noticed.
    parameters.backBufferWidth = 64;
    parameters.backBufferHeight = 48;
    parameters.windowed = 1;
    parameters.deviceWindow = window;
    GfxDevice* device = nullptr;
    ASSERT_EQ(object->CreateDevice(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, parameters, &device),
              GFX_OK);
    // Left half red, right half green.
    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    device->BeginScene();
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // Left, top, right, bottom: columns 32 to 63 of the back buffer turn green and the red clear
    // remains to their left.
    const Rect right{32, 0, 64, 48};
    device->Clear(1, &right, CLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    device->EndScene();
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr), GFX_OK);
    // The result is kept and checked only after everything is released, so a failed read does not
    // leave the device or window behind.
    const bool shown = device->ReadWindowImage(pixels, width, height);
    device->Release();
    object->Release();
    plat::DestroyWindow(window);
    ASSERT_TRUE(shown);
    ASSERT_EQ(width, 128u);
    ASSERT_EQ(height, 96u);
    // Window column 16 corresponds to back buffer column 8, in the red half, and column 112 to
    // column 56, in the green half. Both lie well away from the border at 64, where scaling may
    // mix the colours.
    EXPECT_TRUE(ColourNear(pixels[48 * width + 16], 0xFFFF0000, 2));
    EXPECT_TRUE(ColourNear(pixels[48 * width + 112], 0xFF00FF00, 2));
}
