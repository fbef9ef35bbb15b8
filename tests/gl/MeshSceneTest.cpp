// A textured, lit mesh read from an object file's sections (texture list, material list and a
// vertex buffer) and drawn by the mesh code through the render device on the OpenGL backend;
// its pixels are checked quadrant by quadrant. The sections and the texture file are written
// from the formats' tables.
#include <gtest/gtest.h>

#include "../unit/EvoWriter.h"
#include "../unit/ImageWriters.h"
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
        folder_ = fs::temp_directory_path() / ("ostwick-mesh-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        SetFilingFlags(0);
        ClearWorkDirectory();
        SetWorkDirectory();
        InitialiseFileCaches();
        GetFileCache()->Reset(0, nullptr);
        MEM_OWNER("MeshScene", "SetUp");
        device_ = std::make_unique<CRenderDevice>();
        ASSERT_EQ(device_->Create(nullptr, nullptr, nullptr, 0), 1);
        plat::AdapterIdentifier identifier;
        device_->GetGfxObject()->GetAdapterIdentifier(0, 0, identifier);
        ASSERT_EQ(std::string(identifier.description).rfind("OpenGL ", 0), 0u) << identifier.description;
    }
    void TearDown() override
    {
        buffer_.reset();
        context_.reset();
        materials_.reset();
        textures_.reset();
        device_.reset();
        ShutdownFileCaches();
        ClearWorkDirectory();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    fs::path folder_, previous_;
    std::unique_ptr<CRenderDevice> device_;
    std::unique_ptr<CTextureManager> textures_;
    std::unique_ptr<CMaterialManager> materials_;
    std::unique_ptr<CRenderContext> context_;
    std::unique_ptr<CVertexBuffer> buffer_;
};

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
    fs::create_directories(previous_ / "images", ignored);
    WritePng((previous_ / "images" / "TexturedLitMeshFromAnObjectFile.png").string(), pixels, width, height);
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
