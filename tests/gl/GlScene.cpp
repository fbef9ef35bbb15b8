/*
 * Supports tests that draw through the OpenGL backend and then check pixels. The fixture opens a
 * device and a scene before the test body runs; the body sets state and draws, Finish ends the
 * scene and copies the back buffer into m_pixels, and Pixel reads that copy, so pixel checks
 * belong after Finish. Textures gathered in m_textures live until TearDown. Separate helpers give
 * a test a scratch working folder, a render device or a floor mesh.
 */
#include "GlScene.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "Core/Catalogue.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "PngWriter.h"
#include "render/RenderDevice.h"

namespace {
std::string g_imageFolder = "images";
}

void SetSceneImageFolder(const std::string& folder) { g_imageFolder = folder; }
const std::string& SceneImageFolder() { return g_imageFolder; }

bool ColoursNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) return false;
    }
    return true;
}

::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance) {
    if (ColoursNear(actual, expected, tolerance)) return ::testing::AssertionSuccess();
    char text[96];
    // The masks drop alpha, which the comparison ignores too, and keep each colour at six digits.
    std::snprintf(text, sizeof text, "pixel %06X, expected %06X (within %d)", actual & 0xFFFFFF,
                  expected & 0xFFFFFF, tolerance);
    return ::testing::AssertionFailure() << text;
}

// A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which is why
// that checks its pointers for null.
void GlScene::SetUp() {
    m_object = plat::CreateGfxObject();
    ASSERT_NE(m_object, nullptr);
    plat::AdapterIdentifier identifier;
    ASSERT_EQ(m_object->GetAdapterIdentifier(0, 0, identifier), plat::GFX_OK);
    ASSERT_EQ(std::strncmp(identifier.description, "OpenGL ", 7), 0)
        << "these tests need the OpenGL backend; got " << identifier.description;
    plat::PresentParameters parameters;
    parameters.backBufferWidth = kSize;
    parameters.backBufferHeight = kSize;
    parameters.backBufferFormat = plat::FMT_X8R8G8B8;
    parameters.backBufferCount = 1;
    parameters.swapEffect = plat::SWAPEFFECT_DISCARD;
    parameters.windowed = 1;
    parameters.enableAutoDepthStencil = 1;
    parameters.autoDepthStencilFormat = plat::FMT_D24S8;
    ASSERT_EQ(m_object->CreateDevice(0, plat::DEVTYPE_HAL, nullptr, plat::CREATE_HARDWARE_VERTEXPROCESSING,
                                     parameters, &m_device),
              plat::GFX_OK);
    // The scene stays open for the whole test body; Finish closes it.
    ASSERT_EQ(m_device->BeginScene(), plat::GFX_OK);
}

void GlScene::TearDown() {
    for (plat::GfxTexture* texture : m_textures) texture->Release();
    if (m_device) m_device->Release();
    if (m_object) m_object->Release();
}

void GlScene::SetCamera() {
    plat::Matrix identity;
    m_device->SetTransform(plat::TS_WORLD, identity);
    m_device->SetTransform(plat::TS_VIEW, identity);
    plat::Matrix projection;
    const float zf = 100.0f, zn = 1.0f;
    // Depth 1 maps to 0 and depth 100 to 1: (100 * 100/99 - 100/99) / 100 = 1. Elements 0 and 5
    // keep the Matrix default, which has to be 1 for the 90-degree view.
    projection.m[10] = zf / (zf - zn);
    projection.m[11] = 1.0f;
    projection.m[14] = -zn * zf / (zf - zn);
    projection.m[15] = 0.0f;
    m_device->SetTransform(plat::TS_PROJECTION, projection);
}

void GlScene::DrawScreenQuad(float left, float top, float right, float bottom, uint32_t colour, float u0, float v0,
                             float u1, float v1) {
    const ScreenVertex quad[4] = {{left, top, 0.0f, 1.0f, colour, u0, v0},
                                  {right, top, 0.0f, 1.0f, colour, u1, v0},
                                  {right, bottom, 0.0f, 1.0f, colour, u1, v1},
                                  {left, bottom, 0.0f, 1.0f, colour, u0, v1}};
    m_device->SetVertexShader(plat::FVF_XYZRHW | plat::FVF_DIFFUSE | plat::FVF_TEX1);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(m_device->DrawPrimitiveUP(plat::PT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), plat::GFX_OK);
}

// The fixture keeps ownership and releases the texture in TearDown, so callers must not. texels
// needs at least width * height entries. EXPECT is used because ASSERT cannot return from a
// function with a result.
plat::GfxTexture* GlScene::MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels) {
    plat::GfxTexture* texture = nullptr;
    EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, plat::FMT_A8R8G8B8, plat::POOL_MANAGED, &texture),
              plat::GFX_OK);
    if (!texture) return nullptr;
    plat::LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), plat::GFX_OK);
    // Rows are copied one at a time because the pitch may exceed width * 4.
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * static_cast<uint32_t>(locked.pitch),
                    &texels[static_cast<size_t>(y) * width], width * 4);
    }
    texture->UnlockRect(0);
    m_textures.push_back(texture);
    return texture;
}

void GlScene::Finish() {
    m_device->EndScene();
    uint32_t width = 0, height = 0;
    // Read before Present, since the discard swap effect does not keep the back buffer's contents
    // afterwards.
    ASSERT_TRUE(m_device->ReadBackBuffer(m_pixels, width, height));
    ASSERT_EQ(width, kSize);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = g_imageFolder + "/" + info->name() + ".png";
    std::error_code error;
    // An error here is not reported by itself; it surfaces as a failed WritePng below.
    std::filesystem::create_directories(g_imageFolder, error);
    EXPECT_TRUE(WritePng(path, m_pixels, width, height)) << path;
    m_device->Present(nullptr, nullptr, nullptr);
}

uint32_t GlScene::Pixel(int x, int y) const {
    // Row 0 is the top, so (48, 80) is entry 80 * 128 + 48 = 10288. With m_pixels empty, at()
    // throws.
    return m_pixels.at(static_cast<size_t>(y) * kSize + static_cast<size_t>(x));
}

void SceneFolder::Open(const std::string& prefix)
{
    folder_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder_);
    // Saved before the folder changes, so that Close can return to it.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    SetFilingFlags(0);
    ClearWorkDirectory();
    SetWorkDirectory();
    InitialiseFileCaches();
    GetFileCache()->Reset(0, nullptr);
}

void SceneFolder::Close()
{
    // An empty folder_ means nothing is open, so a second Close does nothing.
    if (folder_.empty()) return;
    ShutdownFileCaches();
    ClearWorkDirectory();
    // Leave the scratch folder before deleting it, as some systems refuse to remove a process's
    // working folder.
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
}

void CreateGlRenderDevice(std::unique_ptr<CRenderDevice>& device)
{
    MEM_OWNER("GlScene", "CreateGlRenderDevice");
    device = std::make_unique<CRenderDevice>();
    ASSERT_EQ(device->Create(nullptr, nullptr, nullptr, 0), 1);
    plat::AdapterIdentifier identifier;
    device->GetGfxObject()->GetAdapterIdentifier(0, 0, identifier);
    // rfind with position 0 matches only at the start, making this a prefix test.
    ASSERT_EQ(std::string(identifier.description).rfind("OpenGL ", 0), 0u) << identifier.description;
}

// cells must be from 1 to 255: zero divides by zero, and 256 would need more vertices than 16-bit
// indices can reach. Two cells give 9 vertices and 24 indices.
FloorGrid MakeFloorGrid(int cells, float x0, float z0, float xSize, float zSize)
{
    FloorGrid grid;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            MeshVertex v;
            v.position = FVEC3{x0 + xSize * x / cells, 0, z0 + zSize * z / cells};
            v.normal = FVEC3{0, 1, 0};
            v.colour = 0xFFFFFFFF;
            grid.vertices.push_back(v);
        }
    }
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            // a is the cell's corner at low x and z, b the one a row further in z. With two cells,
            // x = 1 and z = 1 give a = 4 and b = 7, hence triangles 4, 7, 8 and 4, 8, 5.
            const uint16_t a = static_cast<uint16_t>(z * (cells + 1) + x);
            const uint16_t b = static_cast<uint16_t>(a + cells + 1);
            for (uint16_t i : {a, b, static_cast<uint16_t>(b + 1), a, static_cast<uint16_t>(b + 1),
                               static_cast<uint16_t>(a + 1)}) {
                grid.indices.push_back(i);
            }
        }
    }
    return grid;
}
