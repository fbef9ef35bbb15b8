// The full-screen picture the interface shows behind its screens: a 24-bit bitmap (or a PNG)
// cut into tiles of at most 256 x 256 texels, each a 16-bit texture page, drawn scaled to the
// display mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BMPHandler;
class CLinearBuffer;
class CRenderCamera;
class CRenderDevice;
class CTextureManager;
class CTexturePage;

class CFullScreenImage {
public:
    static constexpr uint32_t kTileSize = 256;

    struct Tile {
        CTexturePage* page = nullptr;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // pixel rectangle, last column and row included
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture rectangle
    };

    CFullScreenImage(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures);
    // The tiles must have been released.
    ~CFullScreenImage();
    CFullScreenImage(const CFullScreenImage&) = delete;
    CFullScreenImage& operator=(const CFullScreenImage&) = delete;

    // Loads the picture (the kept name when none is given) and makes its tiles; 1 or 0.
    int LoadImageA(const char* name, CLinearBuffer* buffer);
    void CreateTiles(CLinearBuffer* buffer);
    void CreateImage(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, CLinearBuffer* buffer);
    // alpha 0-255.
    void Draw(uint32_t alpha);
    void ReleaseTiles();

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    int TileCount() const { return static_cast<int>(m_tiles.size()); }
    const Tile& GetTile(int index) const { return m_tiles[static_cast<size_t>(index)]; }

private:
    bool ReadPng(const char* name);

    CRenderDevice* m_device;
    CRenderCamera* m_camera;
    CTextureManager* m_textures;
    char* m_name = nullptr;
    BMPHandler* m_reader = nullptr;
    int m_sourceKind = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    // The picture's rows while tiles are made: blue, green, red bytes, top row first.
    const uint8_t* m_rows = nullptr;
    uint32_t m_rowStride = 0;
    std::vector<uint8_t> m_decoded;
    std::vector<Tile> m_tiles;
};
