// A composite scene through the render device and the OpenGL backend: a floor and a cube lit by
// a sun and a red point light, the cube's stencil shadow, a decal on the floor, a translucent
// quad from the order table, a line of text in the demo font and a fade. The
// picture is kept as SceneComposite.png; chosen pixels are checked by where the camera puts
// the things on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Clock.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/TimeSource.h"
#include "DemoFontSupport.h"
#include "GlScene.h"
#include "PngWriter.h"
#include "platform/gfx/GfxObject.h"
#include "render/DecalManager.h"
#include "render/Lights.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/ShadowVolume.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"

namespace {

using glfont::LoadDemoFont;

constexpr uint32_t kSize = 256;

// A clock source that stands still until the test moves it. At 10,000,000 ticks a second a
// millisecond is 10,000 ticks, so the starting counter reads as 1000 ms.
class HandTime : public CTimeSource {
public:
    int64_t ReadCounter() override { return counter; }
    int64_t Frequency() override { return 10'000'000; }
    uint32_t ReadMilliseconds() override { return static_cast<uint32_t>(counter / 10'000); }
    void Yield() override {}
    int64_t counter = 10'000'000;
};

// A 40-unit cube on the floor, wound clockwise seen from outside.
struct Cube {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;

    // Each face gets four vertices of its own, since the normals differ at the shared corners: 24
    // vertices and 36 indices, the counts that Draw and the shadow calls pass as plain numbers.
    Cube(float half, uint32_t colour)
    {
        const FVEC3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (const FVEC3& n : normals) {
            // u may be any axis that lies in the face: z for the top and bottom, y for the sides.
            // The cross product with the normal then gives the face's other axis.
            const FVEC3 u = (n.y > 0.5f || n.y < -0.5f) ? FVEC3{0, 0, 1} : FVEC3{0, 1, 0};
            const FVEC3 v = Vec3Cross(u, n);
            const uint16_t base = static_cast<uint16_t>(vertices.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                MeshVertex vertex;
                vertex.position = Vec3Add(Vec3Scale(n, half),
                                          Vec3Add(Vec3Scale(u, c[0] * half), Vec3Scale(v, c[1] * half)));
                // Raises the cube by half its height so that it stands on the floor: with half =
                // 20 it reaches from y 0 to y 40.
                vertex.position.y += half;
                vertex.normal = n;
                vertex.colour = colour;
                vertices.push_back(vertex);
            }
            const FVEC3 a = vertices[base].position, b = vertices[base + 1].position, c = vertices[base + 2].position;
            // The sign shows whether the cross product of the first triangle's edges points along
            // the normal. The index order is chosen from it, so every face ends up wound the same
            // way whatever the signs of u and v.
            const bool out = Vec3Dot(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)), n) > 0.0f;
            const uint16_t order[6] = {0, 1, 2, 0, 2, 3};
            const uint16_t reverse[6] = {0, 2, 1, 0, 3, 2};
            for (uint16_t i : (out ? order : reverse)) indices.push_back(static_cast<uint16_t>(base + i));
        }
    }
    void Draw(CRenderDevice& device) const
    {
        // The format has to describe MeshVertex, because the draw call steps through the vertices
        // by the size of that type.
        device.SetVertexShader(CRenderDevice::kMeshFvf);
        device.DrawIndexedTrianglesUP(12, 24, vertices.data(), indices.data(), sizeof(MeshVertex));
    }
};

// Holds the device, the camera and two clocks that share one hand-moved time source. The test
// draws with the camera and copies the picture into pixels; Pixel and PixelAt then read that copy,
// so they are of use only after the read-back.
class RenderScene : public testing::Test {
protected:
    void SetUp() override
    {
        savedGame = g_pGameClock;
        savedReal = g_pRealClock;
        g_pGameClock = &game;
        g_pRealClock = &real;
        // The font page is found by its full path through the file layer.
        SetWorkDirectory();
        SetFileSearchMode(0);
        // The caches are started only when none exist, and ownFileCache makes TearDown shut down
        // just those started here.
        if (!GetFileCache()) {
            InitialiseFileCaches();
            ownFileCache = true;
        }
        plat::GfxObject* object = plat::CreateGfxObject();
        ASSERT_NE(object, nullptr);
        plat::AdapterIdentifier identifier;
        object->GetAdapterIdentifier(0, 0, identifier);
        // The colour checks are meant for the OpenGL backend, so any other adapter stops the test
        // here.
        ASSERT_EQ(std::strncmp(identifier.description, "OpenGL ", 7), 0) << identifier.description;
        ASSERT_EQ(device.CreateWith(object, nullptr, nullptr, nullptr, 0), 1);
        ASSERT_GE(device.GetWidth(), static_cast<int>(kSize));
        ASSERT_GE(device.GetHeight(), static_cast<int>(kSize));
    }
    void TearDown() override
    {
        // The CLights object is a local of the test body and is already gone when TearDown runs,
        // so the device must let go of its pointer.
        device.SetLights(nullptr);
        CRenderCamera::ClearCurrent();
        g_pGameClock = savedGame;
        g_pRealClock = savedReal;
        if (ownFileCache) ShutdownFileCaches();
    }
    void Step(uint32_t ms)
    {
        // The source moves first, then both clocks tick to take up the new time: Step(400) adds
        // 4,000,000 ticks.
        time.counter += int64_t{ms} * 10'000;
        game.Tick();
        real.Tick();
    }
    uint32_t Pixel(const FVEC3& world) const
    {
        // Finds the pixel through the same camera that drew the scene, so a check can name a point
        // in the world. The fractions are cut off, and the point has to fall inside the 256 x 256
        // picture.
        FVEC3 screen;
        camera.ProjectToScreen(world, screen);
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        EXPECT_TRUE(x >= 0 && x < static_cast<int>(kSize) && y >= 0 && y < static_cast<int>(kSize));
        return PixelAt(x, y);
    }
    uint32_t PixelAt(int x, int y) const { return pixels[static_cast<size_t>(y) * kSize + static_cast<size_t>(x)]; }
    static int R(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }
    static int G(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
    static int B(uint32_t c) { return static_cast<int>(c & 0xFF); }
    static int Sum(uint32_t c) { return R(c) + G(c) + B(c); }

    HandTime time;
    CClock game{&time};
    CClock real{&time};
    CClock* savedGame = nullptr;
    CClock* savedReal = nullptr;
    bool ownFileCache = false;
    CRenderDevice device;
    CRenderCamera camera;
    std::vector<uint32_t> pixels;
};

TEST_F(RenderScene, SceneComposite)
{
    ASSERT_TRUE(device.GetEffectMask() & EFFECT_SHADOWS) << "the backend offers no stencil buffer";
    // Drawing is held to a 256 x 256 viewport, so the pixel positions do not change with the size
    // of the window.
    plat::Viewport viewport;
    viewport.width = kSize;
    viewport.height = kSize;
    device.BeginScene();
    device.SetViewport(viewport);
    device.SetClearColour(0xFF4080C0);
    device.Clear(1);

    camera.SetViewport(&viewport);
    camera.SetProjection(60.0f, 8.0f, 2000.0f);
    camera.SetFarDistance(2000.0f);
    // 33.69 degrees is the angle whose tangent is 200 / 300, so the camera looks straight at the
    // origin, where the cube stands, and that point falls in the middle of the picture.
    camera.SetView(FVEC3{0, 200, -300}, FVEC3{33.69f, 0, 0});
    camera.UpdateFrustum();
    camera.ResetWorldMatrix();
    camera.ApplyMatrices();
    camera.MakeCurrent();

    CLights lights(16, 0);
    device.SetLights(&lights);
    const int sun = lights.AddDirectionalLight(FVEC3{}, FVEC3{50, 30, 0}, CColour(0.8f, 0.8f, 0.8f, 1),
                                               CColour(0.2f, 0.2f, 0.2f, 1), "Sun", 0);
    const int red = lights.AddPointLight(FVEC3{100, 30, -100}, CColour(1, 0, 0, 1), CColour(0, 0, 0, 1), 160.0f,
                                         "Red", 1);
    lights.EnableObjectLight(sun);
    lights.EnableObjectLight(red);
    device.SetMaterial(device.GetDefaultMaterial());
    device.SetLighting(1);
    device.SetAlphaBlend(0);
    device.SetShaderMode(3);
    device.ClearTexture(0);

    // The floor, a grid fine enough for the point light's pool (the lights are worked out at
    // the vertices), each cell clockwise seen from above.
    const FloorGrid grid = MakeFloorGrid(20, -200.0f, -200.0f, 400.0f, 400.0f);
    const std::vector<MeshVertex>& floor = grid.vertices;
    const std::vector<uint16_t>& floorIndices = grid.indices;
    device.SetVertexShader(CRenderDevice::kMeshFvf);
    device.DrawIndexedTrianglesUP(static_cast<uint32_t>(floorIndices.size() / 3), static_cast<uint32_t>(floor.size()),
                                  floor.data(), floorIndices.data(), sizeof(MeshVertex));
    const Cube cube(20.0f, 0xFF4060C0);
    cube.Draw(device);

    // The decal, lit by the sun alone.
    plat::GfxTexture* orange = nullptr;
    ASSERT_EQ(device.GetGfxDevice()->CreateTexture(4, 4, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &orange),
              plat::GFX_OK);
    plat::LockedRect locked;
    ASSERT_EQ(orange->LockRect(0, locked, nullptr, 0), plat::GFX_OK);
    for (int y = 0; y < 4; ++y) {
        // The pitch is in bytes and the pixels are 32-bit words, hence the division by 4.
        for (int x = 0; x < 4; ++x) static_cast<uint32_t*>(locked.bits)[y * locked.pitch / 4 + x] = 0xFFFF8000;
    }
    orange->UnlockRect(0);
    CTexturePage decalPage;
    decalPage.texture = orange;
    CDecalManager decals;
    decals.SetEnabled(1);
    ASSERT_EQ(decals.GetHeapRequirements(), 1);
    CDecalClipVolume clip;
    // The volume starts 50 above the floor at (-60, 60) and points straight down; the decal's
    // pixel is checked at the floor point below it.
    clip.Build(FVEC3{-60, 50, 60}, FVEC3{0, -1, 0}, 25.0f, 100.0f, 0.0f);
    _MATRIX identity;
    identity.Identity();
    // The decal is cut from the same vertices and indices that drew the floor, so it lies in the
    // floor's own triangles. The arrays are only pointed to and must outlive the use of
    // floorSource.
    const DecalMeshSource floorSource{floor.data(), static_cast<uint32_t>(floor.size()), floorIndices.data(),
                                      static_cast<uint32_t>(floorIndices.size())};
    decals.BeginDecal(&lights);
    decals.AddDecal(&clip, nullptr, &floorSource, 1, &decalPage, nullptr, identity, identity, 0, 1, 0xFFFFFFFF);
    ASSERT_NE(decals.Commit(), nullptr);
    decals.Render();
    device.SetWorldMatrix(identity);
    // Drops the red light, leaving the sun as the one object light for the shadow and what
    // follows.
    lights.DisableObjectLights();
    lights.EnableObjectLight(sun);

    // The cube's shadow volume into the stencil buffer.
    ShadowFace* faces = CShadowVolume::GenerateFaceConnectivity(cube.vertices.data(), 24, cube.indices.data(), 36);
    FVEC3* positions = CShadowVolume::CreateShadowVertexList(cube.vertices.data(), 24);
    FVEC3 lightVector;
    ASSERT_EQ(CalcShadowLightVector(sun, lightVector, identity), 1);
    SetShadowLightPosition(lightVector);
    // The sun slants to all three axes, so three of the cube's faces are turned to it, and the
    // outline between the lit and unlit faces is a ring of six edges.
    ASSERT_EQ(CShadowVolume::Build(faces, positions, 24, cube.indices.data(), 36), 6);
    // The cube travels as an untyped pointer, which is why its const is cast away; the callback
    // casts it back to const and does not change it.
    CShadowVolume::Render([](void* part) { static_cast<const Cube*>(part)->Draw(*g_pRenderDevice); },
                          const_cast<Cube*>(&cube));

    // A translucent green pane from the order table, between the camera and the cube.
    COrderTableHeap heap(64);
    ASSERT_EQ(heap.AllocPool(nullptr), 1);
    COrderTable table(1000, &device, &camera, &lights);
    ASSERT_EQ(table.AllocBuckets(nullptr), 1);
    PolygonEntry* pane = heap.AllocEntry<PolygonEntry>(ORDER_POLYGON);
    ASSERT_NE(pane, nullptr);
    pane->shaderMode = 3;
    // Alpha 0x80 is about one half, so what lies behind the pane still shows through the green.
    pane->colour = 0x8000FF00;
    pane->cullMode = plat::CULL_NONE;
    pane->polygon.count = 4;
    const FVEC3 paneCorners[4] = {{-30, 10, -150}, {-30, 50, -150}, {30, 50, -150}, {30, 10, -150}};
    for (int i = 0; i < 4; ++i) pane->polygon.points[i] = paneCorners[i];
    // The whole pane is sorted by one point, its centre: halfway between x -30 and 30 and between
    // y 10 and 50, at z -150.
    table.Insert(static_cast<uint32_t>(table.GetBucket(FVEC3{0, 30, -150})), pane);
    table.Render();

    // Darkens by the stencil that CShadowVolume::Render has filled, so it has to come after that
    // call.
    RenderShadowStencilPass();

    // A fade-in from black four fifths done, then the text above it. (The letterbox bars span
    // the whole screen, of which this picture is one corner; their placing is checked on the
    // null device.)
    CScreenEffects effects;
    effects.SetViewport(&viewport);
    effects.FadeIn(1000, 0, 0, 0);
    // 400 + 400 of the fade's 1000 ms; Update then works out the fade's strength for that time
    // before Draw uses it.
    Step(400);
    Step(400);
    effects.Update();
    device.SetZEnable(1);
    device.SetAlphaBlend(1);
    effects.Draw();

    CTextureManager textures;
    CSpriteRender sprites(&device, &camera, &textures);
    CTextRender text(CTextRender::StandardGlyphTable(), 256, 256);
    ASSERT_TRUE(LoadDemoFont(sprites, text));
    textures.LoadTextures(nullptr);
    ASSERT_NE(sprites.GetPage(0), nullptr);
    ASSERT_NE(sprites.GetPage(0)->texture, nullptr) << "the demo font page did not load";
    text.SetColour(0xFFFFFFFF);
    // The depth test is off while the text is printed, so that nothing already in the scene can
    // hide it.
    device.SetZEnable(0);
    text.PrintW(u"Ostwick", 8, 24);
    device.SetZEnable(1);

    device.EndScene();
    std::vector<uint32_t> back;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(device.GetGfxDevice()->ReadBackBuffer(back, width, height));
    pixels.resize(kSize * kSize);
    for (uint32_t y = 0; y < kSize; ++y) {
        // Four bytes a pixel: the first 256 pixels of each window row are packed into a picture
        // without gaps, as PixelAt and WritePng expect.
        std::memcpy(&pixels[y * kSize], &back[static_cast<size_t>(y) * width], kSize * 4);
    }
    const std::string folder = SceneImageFolder();
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(folder + "/SceneComposite.png", pixels, kSize, kSize));

    // Sky: the clear colour under the fade (alpha 255 cos(0.8 pi/2) = 78).
    const uint32_t sky = PixelAt(200, 45);
    // The clear colour's blue is 0xC0 = 192, and 192 * 177 / 255 gives 133, so values from 127 to
    // 139 pass.
    EXPECT_NEAR(B(sky), 0xC0 * (255 - 78) / 255, 6);
    // The text: white strokes over the sky.
    int brightest = 0;
    for (int y = 10; y < 30; ++y) {
        for (int x = 8; x < 70; ++x) brightest = std::max(brightest, Sum(PixelAt(x, y)));
    }
    // Full white sums to 765. The sky under the fade comes to about 384 * 177 / 255 = 266, so the
    // bare background cannot reach 600.
    EXPECT_GE(brightest, 600);
    // Lit floor against the cube's shadow on it.
    const uint32_t lit = Pixel(FVEC3{-60, 0, -80});
    // The point lies just off the cube's far right corner. The line of sight crosses the plane of
    // the cube's near face at x 20.9, barely clear of its side at x 20, so moving the point or the
    // camera can bring the cube itself into this pixel.
    const uint32_t shadowed = Pixel(FVEC3{25, 0, 35});
    EXPECT_GT(Sum(lit), 150);
    // Whole-number form of "under 80 percent": with a lit sum of 300 the shadow has to stay below
    // 240.
    EXPECT_LT(Sum(shadowed) * 10, Sum(lit) * 8) << std::hex << lit << " " << shadowed;
    // The red light's pool.
    const uint32_t pool = Pixel(FVEC3{100, 0, -100});
    EXPECT_GT(R(pool), G(pool) + 20);
    // The decal: orange.
    const uint32_t decal = Pixel(FVEC3{-60, 0, 60});
    // The decal's colour is red 255, green 128, blue 0, so both red and green must exceed blue,
    // red by the wider margin.
    EXPECT_GT(R(decal), B(decal) + 60);
    EXPECT_GT(G(decal), B(decal) + 10);
    // The cube's top: blue.
    const uint32_t top = Pixel(FVEC3{0, 40, 0});
    EXPECT_GT(B(top), R(top) + 30);
    // The pane: green over whatever is behind it.
    const uint32_t paneColour = Pixel(FVEC3{0, 30, -150});
    EXPECT_GT(G(paneColour), R(paneColour) + 40);
    EXPECT_GT(G(paneColour), B(paneColour) + 20);

    // Both lists were made for the test by CShadowVolume and are handed back once nothing draws
    // from them.
    CShadowVolume::FreeShadowVertexList(positions);
    CShadowVolume::FreeFaces(faces);
    // The page only borrowed the texture. Its pointer is cleared first, so that the page does not
    // end its life pointing to a texture released here.
    decalPage.texture = nullptr;
    orange->Release();
}

}  // namespace
