/*
 * Loads a picture from a bitmap or PNG file, cuts it into tiles held as 16-bit texture pages, and
 * draws them stretched over the whole screen. Both loading paths leave the same thing behind for
 * the tiling step: a size, a row stride and a pointer to rows of three-byte pixels, blue first.
 * Those pixels are needed only while the tiles are being made and are dropped straight afterwards.
 * Drawing then works from the tile list and the picture size alone.
 */
#include "render/FullScreenImage.h"

#include "Core/BMPHandler.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "platform/image/ImageFile.h"
#include "render/RenderDevice.h"
#include "render/TextureDevice.h"
#include "render/TextureManager.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool EndsWithPng(const char* name)
{
    const size_t n = std::strlen(name);
    if (n < 4) return false;
    const char* e = name + n - 4;
    return e[0] == '.' && (e[1] == 'p' || e[1] == 'P') && (e[2] == 'n' || e[2] == 'N') && (e[3] == 'g' || e[3] == 'G');
}

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// The size is also the stride handed to DrawFanUP, so padding or an extra field would shift every
// vertex after the first.
static_assert(sizeof(ScreenVertex) == 28, "screen vertices are 28 bytes");

}  // namespace

CFullScreenImage::CFullScreenImage(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures)
    : m_device(device), m_camera(camera), m_textures(textures)
{
}

CFullScreenImage::~CFullScreenImage()
{
    MEM_OWNER("FullScreenImage", "CFullScreenImage::~CFullScreenImage");
    delete[] m_name;
    MEM_OWNER("FullScreenImage", "CFullScreenImage::~CFullScreenImage");
    delete m_reader;
}

// Unpacks the decoded picture into the layout a 24-bit bitmap has, so that CreateImage needs only
// one pixel format. The members are changed only once decoding has succeeded.
bool CFullScreenImage::ReadPng(const char* name)
{
    char* file = nullptr;
    uint32_t length = 0;
    if (!loadFile(name, &file, &length)) return false;
    plat::DecodedImage image;
    std::string error;
    const bool decoded = plat::DecodeImageFile(file, length, image, error) && image.dataFormat == plat::FMT_A8R8G8B8;
    MEM_OWNER("FullScreenImage", "CFullScreenImage::ReadPng");
    delete[] file;
    // A picture that decodes to some other pixel format ends up here too.
    if (!decoded) {
        DebugMessage("Unable to load png file\n\"%s\"\n%s", name, error.c_str());
        return false;
    }
    m_width = image.width;
    m_height = image.height;
    // The rows are packed without padding: a width of 5 gives a stride of 15 bytes.
    m_rowStride = m_width * 3;
    MEM_OWNER("FullScreenImage", "CFullScreenImage::ReadPng");
    m_decoded.assign(static_cast<size_t>(m_rowStride) * m_height, 0);
    const std::vector<uint8_t>& argb = image.surfaces[0];
    // A8R8G8B8 is stored in memory as blue, green, red, alpha, so the first three bytes are copied
    // in order and alpha is dropped.
    for (size_t i = 0; i < static_cast<size_t>(m_width) * m_height; ++i) {
        m_decoded[i * 3 + 0] = argb[i * 4 + 0];
        m_decoded[i * 3 + 1] = argb[i * 4 + 1];
        m_decoded[i * 3 + 2] = argb[i * 4 + 2];
    }
    m_rows = m_decoded.data();
    return true;
}

// A null name loads the last remembered file again; with none remembered the result is 0. A failed
// load keeps the previous tiles and picture size, although the new name has already been stored.
int CFullScreenImage::LoadImageA(const char* name, CLinearBuffer* buffer)
{
    if (name != nullptr) {
        MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
        delete[] m_name;
        const size_t length = std::strlen(name);
        MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
        m_name = new char[length + 1];
        std::memcpy(m_name, name, length + 1);
    }
    if (m_name == nullptr) return 0;

    // PNG pictures have no bitmap reader: they are decoded by the image layer and tiled alike.
    if (EndsWithPng(m_name)) {
        if (!ReadPng(m_name)) return 0;
        CreateTiles(buffer);
        MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
        // Swapping with an empty vector gives the memory back, which clear() would not. m_rows
        // pointed into that memory, so it is reset as well.
        std::vector<uint8_t>().swap(m_decoded);
        m_rows = nullptr;
        return 1;
    }

    MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
    delete m_reader;
    MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
    m_reader = new BMPHandler;
    m_sourceKind = 0;
    // The rows belong to the reader, so the pointer to them must go whenever the reader does.
    auto dropReader = [&]() {
        MEM_OWNER("FullScreenImage", "CFullScreenImage::LoadImageA");
        delete m_reader;
        m_reader = nullptr;
        m_rows = nullptr;
    };
    if (!m_reader->ReadBMP(m_name, 1, 0)) {
        DebugMessage("Unable to load bmp file\n\"%s\"\n", m_name);
        dropReader();
        return 0;
    }
    // CreateImage steps through the rows three bytes at a time, so no other depth can be tiled.
    if (m_reader->GetBitsPerPixel() != 24) {
        DebugMessage("Bitmap \"%s\" has an illegal bit depth\n", m_name);
        dropReader();
        return 0;
    }
    const int32_t height = m_reader->GetHeight();
    m_width = static_cast<uint32_t>(m_reader->GetWidth());
    // Bitmaps stored top-down carry a negative height: -480 means 480 rows.
    m_height = static_cast<uint32_t>(height < 0 ? -height : height);
    m_rows = m_reader->GetPixels();
    m_rowStride = m_reader->GetRowStride();
    CreateTiles(buffer);
    dropReader();
    return 1;
}

void CFullScreenImage::CreateTiles(CLinearBuffer* buffer)
{
    ReleaseTiles();
    if (m_rows == nullptr) return;
    // The tile table has room for any picture: as many tiles as it takes.
    for (uint32_t x = 0; x < m_width; x += kTileSize) {
        for (uint32_t y = 0; y < m_height; y += kTileSize) {
            // Tiles at the right and bottom edges get whatever is left. With a tile size of 256, a
            // width of 800 would split into 256, 256, 256 and 32.
            const uint32_t w = m_width - x < kTileSize ? m_width - x : kTileSize;
            const uint32_t h = m_height - y < kTileSize ? m_height - y : kTileSize;
            CreateImage(x, y, x + w - 1, y + h - 1, buffer);
        }
    }
}

// Makes one tile from a rectangle whose x1 and y1 are inclusive. The texture image is built in
// temporary memory, taken from the linear buffer if a mark could be set there and allocated
// separately otherwise.
void CFullScreenImage::CreateImage(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, CLinearBuffer* buffer)
{
    if (m_rows == nullptr || m_textures == nullptr || x1 < x0 || y1 < y0 || x1 >= m_width || y1 >= m_height) return;
    const uint32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    const uint32_t textureWidth = NextPowerOfTwo(w), textureHeight = NextPowerOfTwo(h);
    int mark = -1;
    if (buffer != nullptr) mark = buffer->PushMark();
    uint8_t* image = nullptr;
    const uint32_t size =
        CreateTextureBuffer(textureWidth, textureHeight, plat::FMT_R5G6B5, &image, mark >= 0 ? buffer : nullptr);
    if (size == 0 || image == nullptr) {
        if (mark >= 0) buffer->PopToMark(mark);
        return;
    }
    const uint32_t pitch = textureWidth * 2;
    for (uint32_t y = y0; y <= y1; ++y) {
        // Texels start 128 bytes into the buffer; the bytes before them are left as
        // CreateTextureBuffer made them.
        uint8_t* row = image + 128 + static_cast<size_t>(y - y0) * pitch;
        const uint8_t* source = m_rows + static_cast<size_t>(y) * m_rowStride;
        for (uint32_t x = x0; x <= x1; ++x) {
            const uint8_t* p = source + static_cast<size_t>(x) * 3;
            // Packs 5 bits of red, 6 of green and 5 of blue. Blue 0, green 128, red 255 becomes 31
            // << 11 | 32 << 5 | 0 = 0xFC00, stored low byte first.
            const uint16_t texel = static_cast<uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | (p[0] >> 3));
            row[(x - x0) * 2] = static_cast<uint8_t>(texel);
            row[(x - x0) * 2 + 1] = static_cast<uint8_t>(texel >> 8);
        }
    }
    char pageName[32];
    // The tile's index keeps the names within one picture apart; the third tile's name ends in _2.
    std::snprintf(pageName, sizeof pageName, "%d_%d", static_cast<int>(GetNameHash(m_name != nullptr ? m_name : "")),
                  static_cast<int>(m_tiles.size()));
    Tile tile;
    tile.page = m_textures->AddTexture(pageName, 0);
    tile.x0 = static_cast<float>(x0);
    tile.y0 = static_cast<float>(y0);
    tile.x1 = static_cast<float>(x1);
    tile.y1 = static_cast<float>(y1);
    // Only part of a rounded-up texture is filled, so the coordinates stop there: 88 texels in a
    // 128-wide texture give u1 = 0.6875.
    tile.u1 = static_cast<float>(w) / static_cast<float>(textureWidth);
    tile.v1 = static_cast<float>(h) / static_cast<float>(textureHeight);
    if (tile.page != nullptr) {
        tile.page->SetImage(image, size);
        tile.page->flags |= TEXFLAG_IMAGE_TILE;
        // The page has to load while the image still exists. Its pointer is then cleared, because
        // the memory is released below.
        tile.page->EnsureLoaded();
        tile.page->SetImage(nullptr, 0);
    }
    MEM_OWNER("FullScreenImage", "CFullScreenImage::CreateImage");
    m_tiles.push_back(tile);
    // Must mirror how the memory was obtained: a mark is popped, a separate allocation is freed.
    if (mark >= 0) {
        buffer->PopToMark(mark);
    } else {
        FreeTextureBuffer(image);
    }
}

void CFullScreenImage::Draw(uint32_t alpha)
{
    if (m_device == nullptr || m_width == 0 || m_height == 0) return;
    const float sx = static_cast<float>(m_device->GetWidth()) / static_cast<float>(m_width);
    const float sy = static_cast<float>(m_device->GetHeight()) / static_cast<float>(m_height);
    m_device->SetAddressU(1);
    m_device->SetAddressV(1);
    // Filtering is needed only when the picture is stretched or shrunk; the previous setting is
    // put back after the last tile.
    const int previous = m_device->SetBilinearFiltering(sx != 1.0f || sy != 1.0f ? 1 : 0);
    m_device->SetFogEnable(0);
    m_device->SetShaderMode(alpha >= 255 ? 1 : 3);
    // White with the alpha on top, so the texture colours stay unchanged: alpha 128 gives
    // 0x80FFFFFF.
    const uint32_t colour = (alpha > 255 ? 255u : alpha) << 24 | 0xFFFFFFu;
    for (const Tile& t : m_tiles) {
        // Adding 1 turns the inclusive end into the edge where the next tile starts, so neighbours
        // meet without a gap. At sx = 2, a tile covering 0 to 255 ends at 512, exactly where the
        // one starting at 256 begins.
        ScreenVertex quad[4] = {
            {t.x0 * sx, t.y0 * sy, 0.0f, 0.5f, colour, t.u0, t.v0},
            {(t.x1 + 1.0f) * sx, t.y0 * sy, 0.0f, 0.5f, colour, t.u1, t.v0},
            {(t.x1 + 1.0f) * sx, (t.y1 + 1.0f) * sy, 0.0f, 0.5f, colour, t.u1, t.v1},
            {t.x0 * sx, (t.y1 + 1.0f) * sy, 0.0f, 0.5f, colour, t.u0, t.v1},
        };
        m_device->SelectPage(0, t.page);
        m_device->SetVertexShader(CRenderDevice::kScreenFvf);
        m_device->DrawFanUP(2, quad, sizeof(ScreenVertex));
    }
    m_device->SetBilinearFiltering(previous);
}

void CFullScreenImage::ReleaseTiles()
{
    // Tiles are created only when there is a texture manager, so without one there are no pages to
    // hand back.
    if (m_textures != nullptr) {
        for (const Tile& t : m_tiles) m_textures->RemoveTexture(t.page);
    }
    m_tiles.clear();
}
