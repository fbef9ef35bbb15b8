// The game's shaders on the OpenGL backend, loaded from the demo data's shader files by the
// shader managers: a bump-mapped quad lit per pixel by a point light near its left edge (the
// dot3 set-up of shader mode 28), and a blade of grass drawn by the waving draw at two values of
// its sway; both also in fog. The pictures are kept as DotBumpQuad.png, DotBumpQuadFogged.png,
// WavingGrassStill.png, WavingGrassSwayed.png and WavingGrassFogged.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "PngWriter.h"
#include "platform/os/Os.h"
#include "render/Lights.h"
#include "render/PixelShader.h"
#include "render/PixelShaderManager.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/RenderEffect.h"
#include "render/ShaderWavingDraw.h"
#include "render/TexturePage.h"
#include "render/VertexBuffer.h"
#include "render/VertexShader.h"
#include "render/VertexShaderManager.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kShaderBackground = 0xFF202020;

int Luminance(uint32_t argb) {
    return static_cast<int>(((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF));
}

class ShaderScene : public testing::Test {
protected:
    void SetUp() override {
        const fs::path shaders = fs::path(plat::ProgramDirectory()) / "data" / "Shaders";
        if (!fs::exists(shaders / "vsSky.vso")) GTEST_SKIP() << "the demo data's shaders are not built";
        folder_ = fs::temp_directory_path() / ("ostwick-shaders-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        fs::copy(shaders, folder_ / "Shaders");
        previous_ = fs::current_path();
        fs::current_path(folder_);
        savedSearchMode_ = GetFileSearchMode();
        SetFilingFlags(0);
        SetFileSearchMode(1);
        ClearWorkDirectory();
        SetWorkDirectory();
        InitialiseFileCaches();
        GetFileCache()->Reset(0, nullptr);
        const char* const paths[] = {"@Shaders", nullptr};
        SetPathList(paths);

        MEM_OWNER("ShaderScene", "SetUp");
        device_ = std::make_unique<CRenderDevice>();
        ASSERT_EQ(device_->Create(nullptr, nullptr, nullptr, 0), 1);
        plat::AdapterIdentifier identifier;
        device_->GetGfxObject()->GetAdapterIdentifier(0, 0, identifier);
        ASSERT_EQ(std::string(identifier.description).rfind("OpenGL ", 0), 0u) << identifier.description;

        MEM_OWNER("ShaderScene", "SetUp");
        g_pVertexShaderManager = new CVertexShaderManager(device_.get(), 128);
        MEM_OWNER("ShaderScene", "SetUp");
        g_pPixelShaderManager = new CPixelShaderManager(device_.get(), 16);
        InstallShaderDraws(*device_);
        MEM_OWNER("ShaderScene", "SetUp");
        lights_ = std::make_unique<CLights>(8);
        device_->SetLights(lights_.get());
        RenderObjects objects;
        objects.device = device_.get();
        objects.lights = lights_.get();
        MEM_OWNER("ShaderScene", "SetUp");
        context_ = std::make_unique<CRenderContext>(objects);
    }

    void TearDown() override {
        buffer_.reset();
        pages_.clear();
        context_.reset();
        if (device_) {
            device_->SetLights(nullptr);
            RemoveShaderDraws(*device_);
        }
        lights_.reset();
        MEM_OWNER("ShaderScene", "TearDown");
        delete g_pVertexShaderManager;
        g_pVertexShaderManager = nullptr;
        MEM_OWNER("ShaderScene", "TearDown");
        delete g_pPixelShaderManager;
        g_pPixelShaderManager = nullptr;
        device_.reset();
        if (folder_.empty()) return;
        ShutdownFileCaches();
        FreePathList();
        SetFileSearchMode(savedSearchMode_);
        ClearWorkDirectory();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Identity world and view; a 90-degree left-handed projection from 1 to 100.
    void SetCamera() {
        _MATRIX identity;
        identity.Identity();
        _MATRIX projection;
        projection.Identity();
        projection._33 = 100.0f / 99.0f;
        projection._34 = 1.0f;
        projection._43 = -100.0f / 99.0f;
        projection._44 = 0.0f;
        device_->SetWorldMatrix(identity);
        device_->SetViewMatrix(identity);
        device_->SetProjectionMatrix(projection);
    }

    CTexturePage* Page(plat::GfxTexture* texture) {
        MEM_OWNER("ShaderScene", "Page");
        pages_.push_back(std::make_unique<CTexturePage>());
        pages_.back()->texture = texture;
        return pages_.back().get();
    }

    // A flat texture filled by the function of (x, y).
    template <typename Texel>
    plat::GfxTexture* FlatTexture(uint32_t size, Texel texel) {
        plat::GfxTexture* texture = nullptr;
        EXPECT_EQ(device_->GetGfxDevice()->CreateTexture(size, size, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED,
                                                         &texture),
                  plat::GFX_OK);
        plat::LockedRect locked;
        texture->LockRect(0, locked, nullptr, 0);
        for (uint32_t y = 0; y < size; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
            for (uint32_t x = 0; x < size; ++x) row[x] = texel(x, y);
        }
        texture->UnlockRect(0);
        return texture;
    }

    // The cube map that turns a direction into its unit vector, biased into colour.
    plat::GfxTexture* NormalisationCube(uint32_t size) {
        plat::GfxTexture* cube = nullptr;
        EXPECT_EQ(device_->GetGfxDevice()->CreateCubeTexture(size, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &cube),
                  plat::GFX_OK);
        for (uint32_t face = 0; face < 6; ++face) {
            plat::LockedRect locked;
            cube->LockRect(face, 0, locked, nullptr, 0);
            for (uint32_t y = 0; y < size; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch);
                for (uint32_t x = 0; x < size; ++x) {
                    const float s = 2.0f * (x + 0.5f) / size - 1.0f, t = 2.0f * (y + 0.5f) / size - 1.0f;
                    // +x, -x, +y, -y, +z, -z in the usual cube-map orientation.
                    const FVEC3 directions[6] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
                    const FVEC3 n = Vec3Normalize(directions[face]);
                    auto channel = [](float v) { return static_cast<uint32_t>((v * 0.5f + 0.5f) * 255.0f + 0.5f); };
                    row[x] = 0xFF000000u | channel(n.x) << 16 | channel(n.y) << 8 | channel(n.z);
                }
            }
            cube->UnlockRect(face, 0);
        }
        return cube;
    }

    // A part built from the vertices as a triangle list.
    void BuildPart(const std::vector<MeshVertex>& vertices, const std::vector<uint16_t>& indices) {
        MEM_OWNER("ShaderScene", "BuildPart");
        buffer_ = std::make_unique<CVertexBuffer>(context_.get());
        std::vector<int> welded;
        for (const MeshVertex& vertex : vertices) welded.push_back(buffer_->AddVertex(vertex));
        for (uint16_t index : indices) buffer_->AddIndex(static_cast<uint16_t>(welded[index]));
        ASSERT_EQ(buffer_->Close(0), 1);
    }

    std::vector<uint32_t> Render(const RenderEffect* effect, const char* picture) {
        device_->BeginScene();
        device_->SetClearColour(kShaderBackground);
        device_->Clear(1);
        SetCamera();
        buffer_->DrawNow(nullptr, effect);
        device_->EndScene();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(pixels, width_, height_));
        std::error_code ignored;
        fs::create_directories(previous_ / "images", ignored);
        WritePng((previous_ / "images" / picture).string(), pixels, width_, height_);
        return pixels;
    }

    fs::path folder_, previous_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CLights> lights_;
    std::unique_ptr<CRenderContext> context_;
    std::unique_ptr<CVertexBuffer> buffer_;
    std::vector<std::unique_ptr<CTexturePage>> pages_;
    uint32_t width_ = 0, height_ = 0;
    int savedSearchMode_ = 1;
};

TEST_F(ShaderScene, ShadersLoadAndTheDeviceReportsThem) {
    EXPECT_EQ(device_->HasVertexShaders(1, 1, 40), 1);
    EXPECT_EQ(device_->HasPixelShaders(1, 1), 1);
    EXPECT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    EXPECT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    ASSERT_EQ(g_pVertexShaderManager->GetCount(), 112);
    ASSERT_EQ(g_pPixelShaderManager->GetCount(), 2);
    for (int i = 0; i < 112; ++i) EXPECT_NE(g_pVertexShaderManager->GetShader(i)->GetHandle(), 0u) << i;
    for (int i = 0; i < 2; ++i) EXPECT_NE(g_pPixelShaderManager->GetShader(i)->GetHandle(), 0u) << i;
}

TEST_F(ShaderScene, DotBumpQuadIsBrighterTowardsItsPointLight) {
    ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    ASSERT_EQ(g_pPixelShaderManager->LoadShaders(), 1);
    ASSERT_EQ(g_dot3BumpOn, 1);

    // A quad at depth 10 facing the camera; its normal map has ridges across it.
    std::vector<MeshVertex> corners(4);
    const float c[4][4] = {{-5, 5, 0, 0}, {5, 5, 1, 0}, {-5, -5, 0, 1}, {5, -5, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        corners[i].position = FVEC3{c[i][0], c[i][1], 10.0f};
        corners[i].normal = FVEC3{0, 0, -1};
        corners[i].colour = 0xFFFFFFFF;
        corners[i].u = c[i][2];
        corners[i].v = c[i][3];
    }
    BuildPart(corners, {0, 1, 2, 1, 3, 2});
    buffer_->texture = Page(FlatTexture(64, [](uint32_t, uint32_t) { return 0xFFC0C0C0u; }));
    CTexturePage* ridges = Page(FlatTexture(64, [](uint32_t x, uint32_t) {
        // Normals tilted 30 degrees left and right in bands eight texels wide, biased into colour.
        return (x / 8) % 2 ? 0xFF4080EEu : 0xFFBF80EEu;
    }));
    buffer_->EnableBump(ridges);
    ASSERT_EQ(buffer_->bumpEnabled, 1);
    device_->SetGlossMapPage(Page(NormalisationCube(32)));

    // A white point light in front of the quad's left edge, alone in the object's selection.
    const int slot = lights_->AddPointLight(FVEC3{-6.0f, 0.0f, 7.0f}, CColour(1, 1, 1, 1), CColour(0, 0, 0, 1),
                                            30.0f, "Lamp", 0);
    ASSERT_EQ(slot, 0);
    const uint8_t ids[5] = {255, 255, 255, 255, 0};
    const float weights[5] = {0, 0, 0, 0, 1};
    device_->SetCurrentObjectLights(ids, weights);

    const std::vector<uint32_t> pixels = Render(nullptr, "DotBumpQuad.png");
    auto meanOfColumns = [&](float from, float to) {
        int64_t sum = 0, count = 0;
        for (uint32_t y = height_ * 3 / 8; y < height_ * 5 / 8; ++y) {
            for (uint32_t x = static_cast<uint32_t>(from * width_); x < static_cast<uint32_t>(to * width_); ++x) {
                sum += Luminance(pixels[y * width_ + x]);
                ++count;
            }
        }
        return static_cast<double>(sum) / static_cast<double>(count);
    };
    // The quad fills the middle half of the picture; its left side is near the light.
    const double left = meanOfColumns(0.27f, 0.37f), right = meanOfColumns(0.63f, 0.73f);
    EXPECT_GT(left, right + 60.0) << "left " << left << " right " << right;
    EXPECT_GT(right, 0.0);
    EXPECT_EQ(pixels[(height_ / 10) * width_ + width_ / 10], kShaderBackground);
    // The ridges show: neighbouring bands near the light differ.
    const uint32_t y = height_ / 2;
    int brightest = 0, darkest = 3 * 255;
    for (uint32_t x = width_ * 28 / 100; x < width_ * 40 / 100; ++x) {
        brightest = std::max(brightest, Luminance(pixels[y * width_ + x]));
        darkest = std::min(darkest, Luminance(pixels[y * width_ + x]));
    }
    EXPECT_GT(brightest - darkest, 30);

    // The pixel shader's result is fogged afterwards: half way to red at depth 10.
    device_->SetFog(0xFFFF0000, 0.0f, 20.0f, 1.0f);
    device_->SetFogEnable(1);
    const std::vector<uint32_t> fogged = Render(nullptr, "DotBumpQuadFogged.png");
    for (uint32_t x : {width_ * 3 / 10, width_ * 7 / 10}) {
        const uint32_t before = pixels[y * width_ + x], after = fogged[y * width_ + x];
        EXPECT_NEAR(static_cast<int>((after >> 16) & 0xFF), (((before >> 16) & 0xFF) + 0xFF) / 2, 4) << x;
        EXPECT_NEAR(static_cast<int>(after & 0xFF), (before & 0xFF) / 2, 4) << x;
    }
}

TEST_F(ShaderScene, WavingGrassBendsWithItsSway) {
    ASSERT_EQ(g_pVertexShaderManager->LoadShaders(), 1);
    // A blade one unit wide from 4 below to 4 above the object's origin, at depth 10.
    std::vector<MeshVertex> blade;
    for (int row = 0; row < 3; ++row) {
        for (int side = 0; side < 2; ++side) {
            MeshVertex v;
            v.position = FVEC3{side ? 0.5f : -0.5f, 4.0f - 4.0f * row, 10.0f};
            v.normal = FVEC3{0, 0, -1};
            v.colour = 0xFFFFFFFF;
            v.u = static_cast<float>(side);
            v.v = row * 0.5f;
            blade.push_back(v);
        }
    }
    BuildPart(blade, {0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4});
    buffer_->texture = Page(FlatTexture(8, [](uint32_t, uint32_t) { return 0xFF40E040u; }));

    // The sway record as the grass effect leaves it: the bend is axis x sin(a) x amplitude x 0.1
    // with a = pi sin(phase), the phase moving at the rate with the game clock.
    SwayRecord sway;
    sway.rate = 90.0f;
    sway.amplitude = 10.0f;
    sway.axis = FVEC3{1.0f, 0.0f, 0.0f};
    RenderEffect effect;
    effect.waving = &sway;
    auto advance = [&](float seconds) {
        const float phase = (sway.phase + sway.rate * seconds) * 3.14159265f / 180.0f;
        const float a = 3.14159265f * std::sin(phase);
        sway.output = Vec3Scale(sway.axis, std::sin(a) * sway.amplitude * 0.1f);
    };

    advance(0.0f);
    const std::vector<uint32_t> still = Render(&effect, "WavingGrassStill.png");
    advance(1.0f / 3.0f);  // 30 degrees on: a = pi / 2, a full bend of one unit a unit of height
    ASSERT_NEAR(sway.output.x, 1.0f, 1e-4f);
    const std::vector<uint32_t> swayed = Render(&effect, "WavingGrassSwayed.png");

    // The middle of the blade's pixels on a row.
    auto centre = [&](const std::vector<uint32_t>& pixels, uint32_t y) {
        double sum = 0, count = 0;
        for (uint32_t x = 0; x < width_; ++x) {
            if (pixels[y * width_ + x] != kShaderBackground) {
                sum += x;
                ++count;
            }
        }
        return count ? sum / count : -1.0;
    };
    // Depth 10 and a 90-degree view: one unit is a tenth of the half width (or height).
    const double unitX = width_ / 20.0, unitY = height_ / 20.0;
    const uint32_t tipRow = height_ / 2 - static_cast<uint32_t>(3.5 * unitY);
    const uint32_t rootRow = height_ / 2 + static_cast<uint32_t>(3.0 * unitY);
    EXPECT_NEAR(centre(still, tipRow), width_ / 2.0, 1.0);
    EXPECT_NEAR(centre(swayed, tipRow) - centre(still, tipRow), 3.5 * unitX, 1.5);
    EXPECT_NEAR(centre(swayed, rootRow), centre(still, rootRow), 0.5);
    EXPECT_GE(centre(still, rootRow), 0.0);

    // Fog from depth 0 to 20 covers the blade at depth 10 by half, as it would any other draw.
    device_->SetFog(0xFFFF0000, 0.0f, 20.0f, 1.0f);
    const std::vector<uint32_t> fogged = Render(&effect, "WavingGrassFogged.png");
    const uint32_t root = fogged[rootRow * width_ + width_ / 2];
    EXPECT_NEAR(static_cast<int>((root >> 16) & 0xFF), (0x40 + 0xFF) / 2, 4) << std::hex << root;
    EXPECT_NEAR(static_cast<int>((root >> 8) & 0xFF), 0xE0 / 2, 4) << std::hex << root;
}

}  // namespace
