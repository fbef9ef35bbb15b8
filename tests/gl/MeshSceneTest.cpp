// A textured, lit mesh read from an object file's sections (texture list, material list and a
// vertex buffer) and drawn by the mesh code through the render device on the OpenGL backend;
// its pixels are checked quadrant by quadrant. The same quad with a detail texture and with a
// reflection shows the second texture's pattern across the surface. The sections and the
// texture files are written from the formats' tables.
#include <gtest/gtest.h>

#include "../unit/EvoWriter.h"
#include "../unit/ImageWriters.h"
#include "GlScene.h"
#include "PngWriter.h"

#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/VertexBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

::testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "pixel %06X, expected %06X", actual & 0xFFFFFF, expected & 0xFFFFFF);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

class MeshScene : public testing::Test {
protected:
    void SetUp() override
    {
        folder_.Open("ostwick-mesh-");
        ASSERT_NO_FATAL_FAILURE(CreateGlRenderDevice(device_));
    }
    void TearDown() override
    {
        buffer_.reset();
        context_.reset();
        materials_.reset();
        textures_.reset();
        device_.reset();
        folder_.Close();
    }

    SceneFolder folder_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CTextureManager> textures_;
    std::unique_ptr<CMaterialManager> materials_;
    std::unique_ptr<CRenderContext> context_;
    std::unique_ptr<CVertexBuffer> buffer_;
};

// Writes an opaque 32-bit texture file of size x size texels whose colour comes from the
// function of (x, y).
template <typename Colour>
void WriteOpaqueDds(const char* name, uint32_t size, Colour colour)
{
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t c = colour(x, y);
            for (int k = 0; k < 4; ++k) texels.push_back(static_cast<uint8_t>(c >> (8 * k)));
        }
    }
    imagefile::DdsSpec spec;
    spec.width = spec.height = size;
    spec.pixelFlags = 0x40;
    spec.alpha = 0;
    const std::vector<uint8_t> dds = imagefile::Dds(spec, {texels});
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(dds.data()), dds.size());
}

// 16 x 16 checkers of white and dark grey blocks: 8 texels a block, and 2.
uint32_t CheckerTexel(uint32_t x, uint32_t y)
{
    return ((x / 8 + y / 8) & 1) ? 0xFF404040u : 0xFFFFFFFFu;
}
uint32_t FineCheckerTexel(uint32_t x, uint32_t y)
{
    return ((x / 2 + y / 2) & 1) ? 0xFF404040u : 0xFFFFFFFFu;
}

class SecondTextureScene : public MeshScene {
protected:
    // A quad from -5 to 5 at depth 10 (the middle half of the picture) with a plain grey texture,
    // read from an object file, with the named second texture added to the manager.
    void BuildQuad(const char* second)
    {
        WriteOpaqueDds("Plain.dds", 16, [](uint32_t, uint32_t) { return 0xFFC0C0C0u; });
        WriteOpaqueDds("Checker.dds", 16, CheckerTexel);
        WriteOpaqueDds("FineChecker.dds", 16, FineCheckerTexel);
        ByteWriter w;
        evo::WriteTextureList(w, {"Plain"});
        evo::MaterialSpec white;
        evo::WriteMaterialList(w, {white});
        evo::VertexBufferSpec part;
        part.textureHash = CalcHashNoCase("Plain");
        part.vertices.resize(4);
        const float corners[4][4] = {{-5, 5, 0, 0}, {5, 5, 1, 0}, {-5, -5, 0, 1}, {5, -5, 1, 1}};
        for (int i = 0; i < 4; ++i) {
            part.vertices[i].x = corners[i][0];
            part.vertices[i].y = corners[i][1];
            part.vertices[i].z = 10.0f;
            part.vertices[i].nz = -1;
            part.vertices[i].u = corners[i][2];
            part.vertices[i].v = corners[i][3];
        }
        part.listIndices = {0, 1, 2, 1, 3, 2};
        evo::WriteVertexBuffer(w, part);

        MEM_OWNER("SecondTextureScene", "BuildQuad");
        textures_ = std::make_unique<CTextureManager>();
        MEM_OWNER("SecondTextureScene", "BuildQuad");
        materials_ = std::make_unique<CMaterialManager>();
        RenderObjects objects;
        objects.device = device_.get();
        objects.textures = textures_.get();
        objects.materials = materials_.get();
        MEM_OWNER("SecondTextureScene", "BuildQuad");
        context_ = std::make_unique<CRenderContext>(objects);
        MEM_OWNER("SecondTextureScene", "BuildQuad");
        buffer_ = std::make_unique<CVertexBuffer>(context_.get());
        {
            // (Closed before the textures load: the file layer has one handle.)
            evo::SectionFile file(w.Buffer(), "Quad.evo");
            ASSERT_EQ(textures_->ReadTextureList(file.handle()), 1);
            ASSERT_EQ(materials_->ReadMaterialList(file.handle()), 1);
            ASSERT_EQ(buffer_->Read(file.handle()), 1);
        }
        secondPage_ = textures_->AddTexture(second, 0);
        textures_->LoadTextures(nullptr);
        ASSERT_NE(buffer_->texture->texture, nullptr);
        ASSERT_NE(secondPage_->texture, nullptr);
    }

    // Draws the quad unlit (white vertices) and keeps the picture under the given name.
    void DrawQuad(const std::string& image)
    {
        device_->BeginScene();
        device_->SetClearColour(0xFF202020);
        device_->Clear(1);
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
        device_->SetLighting(0);
        buffer_->Draw(nullptr, nullptr, nullptr);
        device_->EndScene();
        ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(pixels_, width_, height_));
        std::error_code ignored;
        fs::create_directories(folder_.Previous() / "images", ignored);
        WritePng((folder_.Previous() / "images" / (image + ".png")).string(), pixels_, width_, height_);
    }

    uint32_t Pixel(float fx, float fy) const
    {
        return pixels_.at(static_cast<size_t>(fy * height_) * width_ + static_cast<size_t>(fx * width_));
    }

    // Along the row at fy across the quad: how often the picture changes between its bright and
    // its dark level, with every pixel near one of the two.
    int CountChanges(float fy, uint32_t bright, uint32_t dark, int tolerance) const
    {
        int changes = 0;
        int last = -1;
        const size_t row = static_cast<size_t>(fy * height_) * width_;
        for (uint32_t x = width_ / 4 + 2; x < width_ * 3 / 4 - 2; ++x) {
            const uint32_t p = pixels_[row + x];
            int level = -1;
            if (Near(p, bright, tolerance)) level = 1;
            else if (Near(p, dark, tolerance)) level = 0;
            if (level < 0) continue;  // a filtered edge between two blocks
            if (last >= 0 && level != last) ++changes;
            last = level;
        }
        return changes;
    }

    CTexturePage* secondPage_ = nullptr;
    std::vector<uint32_t> pixels_;
    uint32_t width_ = 0, height_ = 0;
};

TEST_F(SecondTextureScene, DetailTextureRepeatsAcrossTheSurface)
{
    BuildQuad("Checker");
    ASSERT_TRUE(g_detailTexturesOn) << "the device offers no detail textures";
    // Four repeats of the two-block checker across the quad: eight blocks a row.
    buffer_->SetDetail(secondPage_, CRenderDevice::SHADERMODE_DETAILMODULATE, 0.5f, 4.0f, 4.0f);
    DrawQuad("DetailTexture");
    // Grey C0 times white, and times 40.
    const uint32_t bright = 0xC0C0C0, dark = 0x303030;
    // (Rows through the middle of the third and the sixth row of blocks.)
    EXPECT_GE(CountChanges(0.25f + 2.5f / 16.0f, bright, dark, 6), 6);
    EXPECT_GE(CountChanges(0.25f + 5.5f / 16.0f, bright, dark, 6), 6);
    // The blocks of neighbouring rows alternate.
    EXPECT_TRUE(Near(Pixel(0.25f + 0.5f / 16.0f, 0.25f + 0.5f / 16.0f), bright, 6));
    EXPECT_TRUE(Near(Pixel(0.25f + 1.5f / 16.0f, 0.25f + 0.5f / 16.0f), dark, 6));
    EXPECT_TRUE(Near(Pixel(0.25f + 0.5f / 16.0f, 0.25f + 1.5f / 16.0f), dark, 6));
    EXPECT_TRUE(Near(Pixel(0.1f, 0.1f), 0x202020, 0));
}

TEST_F(SecondTextureScene, FlatReflectionVariesAcrossTheSurface)
{
    BuildQuad("FineChecker");
    ASSERT_TRUE(g_reflectionsOn) << "the device offers no reflections";
    buffer_->SetTexture(secondPage_, 0.5f);
    DrawQuad("FlatReflection");
    // Half grey C0 and half the reflection: white gives DF, dark grey 80.
    const uint32_t bright = 0xDFDFDF, dark = 0x808080;
    // The most changes along a row in the upper and in the lower half of the quad.
    int upper = 0, lower = 0;
    for (float fy = 0.26f; fy < 0.5f; fy += 0.01f) upper = std::max(upper, CountChanges(fy, bright, dark, 8));
    for (float fy = 0.51f; fy < 0.75f; fy += 0.01f) lower = std::max(lower, CountChanges(fy, bright, dark, 8));
    EXPECT_GE(upper, 4) << "the reflection does not change across the surface";
    EXPECT_GE(lower, 4) << "the reflection does not change across the surface";
    EXPECT_TRUE(Near(Pixel(0.1f, 0.1f), 0x202020, 0));
}

TEST_F(MeshScene, TexturedLitMeshFromAnObjectFile)
{
    // A 64 x 64 texture with red, blue, green and white quadrants.
    std::vector<uint8_t> texels;
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint32_t c = y < 32 ? (x < 32 ? 0xFFFF0000u : 0xFF0000FFu) : (x < 32 ? 0xFF00FF00u : 0xFFFFFFFFu);
            for (int k = 0; k < 4; ++k) texels.push_back(static_cast<uint8_t>(c >> (8 * k)));
        }
    }
    imagefile::DdsSpec spec;
    spec.width = spec.height = 64;
    spec.pixelFlags = 0x40;
    spec.alpha = 0;
    const std::vector<uint8_t> dds = imagefile::Dds(spec, {texels});
    std::ofstream("Quads.dds", std::ios::binary).write(reinterpret_cast<const char*>(dds.data()), dds.size());

    // The object's sections in the order the object reader meets them.
    ByteWriter w;
    evo::WriteTextureList(w, {"Quads"});
    evo::MaterialSpec white;
    evo::WriteMaterialList(w, {white});
    evo::VertexBufferSpec part;
    part.textureHash = CalcHashNoCase("Quads");
    part.vertices.resize(4);
    const float corners[4][4] = {{-5, 5, 0, 0}, {5, 5, 1, 0}, {-5, -5, 0, 1}, {5, -5, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        part.vertices[i].x = corners[i][0];
        part.vertices[i].y = corners[i][1];
        part.vertices[i].z = 10.0f;
        part.vertices[i].nx = 0;
        part.vertices[i].ny = 0;
        part.vertices[i].nz = -1;
        part.vertices[i].u = corners[i][2];
        part.vertices[i].v = corners[i][3];
    }
    part.listIndices = {0, 1, 2, 1, 3, 2};
    evo::WriteVertexBuffer(w, part);

    MEM_OWNER("MeshScene", "Managers");
    textures_ = std::make_unique<CTextureManager>();
    MEM_OWNER("MeshScene", "Managers");
    materials_ = std::make_unique<CMaterialManager>();
    RenderObjects objects;
    objects.device = device_.get();
    objects.textures = textures_.get();
    objects.materials = materials_.get();
    MEM_OWNER("MeshScene", "Managers");
    context_ = std::make_unique<CRenderContext>(objects);
    MEM_OWNER("MeshScene", "Managers");
    buffer_ = std::make_unique<CVertexBuffer>(context_.get());
    {
        evo::SectionFile file(w.Buffer(), "Mesh.evo");
        ASSERT_EQ(textures_->ReadTextureList(file.handle()), 1);
        ASSERT_EQ(materials_->ReadMaterialList(file.handle()), 1);
        ASSERT_EQ(buffer_->Read(file.handle()), 1);
    }
    textures_->LoadTextures(nullptr);
    ASSERT_NE(buffer_->texture->texture, nullptr);

    device_->BeginScene();
    device_->SetClearColour(0xFF202020);
    device_->Clear(1);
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
    plat::Light light;
    light.type = plat::LIGHT_DIRECTIONAL;
    light.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    light.direction = {0.0f, 0.0f, 1.0f};
    device_->SetLight(0, light);
    device_->LightEnable(0, 1);
    device_->SetLighting(1);
    device_->SetAmbient(0xFF000000);
    buffer_->Draw(nullptr, nullptr, nullptr);
    device_->EndScene();

    std::vector<uint32_t> pixels;
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(device_->GetGfxDevice()->ReadBackBuffer(pixels, width, height));
    // The picture goes beside the other scenes' (images/ of the folder the tests run in).
    std::error_code ignored;
    fs::create_directories(folder_.Previous() / "images", ignored);
    WritePng((folder_.Previous() / "images" / "TexturedLitMeshFromAnObjectFile.png").string(), pixels, width, height);
    auto pixel = [&](float fx, float fy) {
        return pixels.at(static_cast<size_t>(fy * height) * width + static_cast<size_t>(fx * width));
    };
    // x and y from -5 to 5 at depth 10 fill the middle half of the picture in both directions.
    EXPECT_TRUE(Near(pixel(0.375f, 0.375f), 0x800000, 4));  // red at half light
    EXPECT_TRUE(Near(pixel(0.625f, 0.375f), 0x000080, 4));
    EXPECT_TRUE(Near(pixel(0.375f, 0.625f), 0x008000, 4));
    EXPECT_TRUE(Near(pixel(0.625f, 0.625f), 0x808080, 4));
    EXPECT_TRUE(Near(pixel(0.1f, 0.1f), 0x202020, 0));
    EXPECT_TRUE(Near(pixel(0.9f, 0.5f), 0x202020, 0));
}

}  // namespace
