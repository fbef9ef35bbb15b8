// A fixture for pixel checks of the OpenGL backend: a device with a 128 x 128 back buffer and a
// depth-stencil buffer, vertex records of the formats the game uses, and helpers to read
// pixels and to write the picture as a PNG file named after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Core/VertexWeld.h"
#include "platform/gfx/GfxObject.h"

class CRenderDevice;

void SetSceneImageFolder(const std::string& folder);
// The folder the pictures go to ("images" unless --images= named one).
const std::string& SceneImageFolder();

// XYZ | NORMAL | DIFFUSE | TEX1 (0x152), 36 bytes.
struct LitVertex {
    float x, y, z, nx, ny, nz;
    uint32_t diffuse;
    float u, v;
};
// XYZRHW | DIFFUSE | TEX1 (0x144), 28 bytes.
struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u, v;
};
// XYZ | DIFFUSE | TEX1 (0x142), 24 bytes.
struct ColourVertex {
    float x, y, z;
    uint32_t diffuse;
    float u, v;
};

// A scratch folder of a scene test's own as the working folder, with the file layer reading loose
// files there. Close puts the previous working folder back and removes the scratch folder.
class SceneFolder {
public:
    void Open(const std::string& prefix);
    void Close();
    // The working folder before Open, where relative output paths of the test run point.
    const std::filesystem::path& Previous() const { return previous_; }

private:
    std::filesystem::path folder_, previous_;
};

// Creates the render device of a scene test and checks that it draws through OpenGL.
void CreateGlRenderDevice(std::unique_ptr<CRenderDevice>& device);

class GlScene : public testing::Test {
protected:
    static constexpr uint32_t kSize = 128;

    void SetUp() override;
    void TearDown() override;

    // Identity world and view, a 90-degree left-handed projection from 1 to 100.
    void SetCamera();
    // A screen-space rectangle as a fan of four vertices.
    void DrawScreenQuad(float left, float top, float right, float bottom, uint32_t colour, float u0 = 0,
                        float v0 = 0, float u1 = 1, float v1 = 1);
    // A flat texture of the size with the texels (ARGB) written row by row.
    plat::GfxTexture* MakeTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels);
    // Reads the back buffer, writes it as <test name>.png and keeps the pixels for Pixel.
    void Finish();
    uint32_t Pixel(int x, int y) const;

    plat::GfxObject* m_object = nullptr;
    plat::GfxDevice* m_device = nullptr;
    std::vector<plat::GfxTexture*> m_textures;
    std::vector<uint32_t> m_pixels;
};

// A flat white floor at height 0 facing up, cells x cells squares from (x0, z0) over the sizes,
// each cell clockwise seen from above (the lights are worked out at the vertices, so a pool of
// light needs cells small enough to show it).
struct FloorGrid {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
};
FloorGrid MakeFloorGrid(int cells, float x0, float z0, float xSize, float zSize);

// Expects the pixel's red, green, blue (and alpha ignored) each within the tolerance.
::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance);
// The same test without the failure's text, for scans over a whole picture (formatting a message
// for every pixel of another colour cost a fifth of such a test's time).
bool ColoursNear(uint32_t actual, uint32_t expected, int tolerance);
