/*
 * Loads a sprite sheet into parallel arrays of records, texture coordinates and page pointers,
 * then turns a sprite index into a four-corner quad and sends it to the device. Screen draws
 * compute pixel corners, while world draws first set a matrix and then compute corners around the
 * sprite's anchor. Both end in a shared helper that switches fog off, binds the sprite's page and
 * draws a fan. Scale and colour are kept per sheet and stay in force until changed, but the
 * device, camera and texture manager are shared by all sheets. A sheet must be read before its
 * sprites can be drawn.
 */
#include "render/SpriteRender.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Hash.h"
#include "Core/MatrixStack.h"
#include "Core/MemTrack.h"
#include "Core/VectorUtil.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"

namespace {

// Shared by every sprite renderer: the last constructor's device, camera and texture manager.
CRenderDevice* g_device = nullptr;
CRenderCamera* g_camera = nullptr;
CTextureManager* g_textures = nullptr;

// Pages are taken as 256 x 256 texels.
float TexelToUV(int texel) { return static_cast<float>(texel) / (256.0f + 1.0f / 256.0f) + 1.0f / 512.0f; }

// Returns one 8-bit channel multiplied by the factor and put back at its own bit position. The
// fraction is cut off, not rounded: 0xFF at factor 0.5 gives 127.5 and so 127.
uint32_t ScaleChannel(uint32_t colour, int shift, float factor)
{
    const float channel = static_cast<float>((colour >> shift) & 0xFF) / 255.0f * factor;
    float scaled = channel * 255.0f;
    // Both clamps must come before the cast and shift. A negative float has no defined conversion
    // to unsigned, and a value above 255 would spill into the next channel.
    if (scaled < 0.0f) scaled = 0.0f;
    if (scaled > 255.0f) scaled = 255.0f;
    return static_cast<uint32_t>(scaled) << shift;
}

// Saves the fog setting, switches fog off, and puts it back when the draw is done.
class FogOff {
public:
    explicit FogOff(CRenderDevice* device) : m_device(device)
    {
        // Any state other than 1 is taken as off, so the destructor passes back exactly 0 or 1.
        m_previous = device->GetState(plat::RS_FOGENABLE) == 1 ? 1 : 0;
        device->SetFogEnable(0);
    }
    ~FogOff() { m_device->SetFogEnable(m_previous); }
    FogOff(const FogOff&) = delete;
    FogOff& operator=(const FogOff&) = delete;

private:
    CRenderDevice* m_device;
    int m_previous;
};

}  // namespace

CSpriteRender::CSpriteRender(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures)
{
    // Sheets built earlier switch to these pointers too. Null is tolerated by the users below:
    // without a texture manager pages stay null, and without a camera the billboard draws return
    // 0.
    g_device = device;
    g_camera = camera;
    g_textures = textures;
    Defaults();
}

CSpriteRender::~CSpriteRender() { CleanUp(); }

CRenderDevice* CSpriteRender::GetDevice() { return g_device; }
CRenderCamera* CSpriteRender::GetCamera() { return g_camera; }
CTextureManager* CSpriteRender::GetTextureManager() { return g_textures; }

// Runs from the constructor but not from a read, so the scale and colour set by a caller survive
// loading another sheet.
void CSpriteRender::Defaults()
{
    m_offsetMode = 0;
    m_offsetX = m_offsetY = m_offsetZ = 0.0f;
    m_scaleMode = 0;
    m_scaleX = m_scaleY = 1.0f;
    for (float& channel : m_tint) channel = 1.0f;
    m_requestedColour = 0xFFFFFFFF;
    m_currentColour = 0xFFFFFFFF;
    m_rememberedColour = 0xFFFFFFFF;
    m_rememberCount = 0;
}

// Can be called repeatedly, since the pointers are nulled and the counts zeroed. With zero counts
// the index checks refuse every sprite and page. Pointers handed out by GetSprite and GetSpriteUV
// are dead after this.
void CSpriteRender::CleanUp()
{
    MEM_OWNER("SpriteRender", "CSpriteRender::CleanUp");
    delete[] m_header;
    m_header = nullptr;
    MEM_OWNER("SpriteRender", "CSpriteRender::CleanUp");
    delete[] m_sprites;
    m_sprites = nullptr;
    MEM_OWNER("SpriteRender", "CSpriteRender::CleanUp");
    delete[] m_uvs;
    m_uvs = nullptr;
    MEM_OWNER("SpriteRender", "CSpriteRender::CleanUp");
    // Frees only the array of pointers. The pages themselves came from the texture manager and are
    // left alone.
    delete[] m_pages;
    m_pages = nullptr;
    m_spriteCount = 0;
    m_pageCount = 0;
}

// Loads the whole file into a temporary buffer and hands it to ReadFromMemory, which copies what
// it keeps. If opening or reading fails, the sheet already loaded stays as it was, because CleanUp
// has not run yet.
int CSpriteRender::Read(const char* fileName, uint32_t pageFlags, int, int, int)
{
    if (!fileName) return 0;
    CFileCache2* file = FileOpen(fileName, 0);
    if (!file) {
        DebugMessage("%s: Failed to open", fileName);
        return 0;
    }
    const uint32_t size = FileGetSize(file);
    std::vector<uint8_t> bytes(size);
    const uint32_t read = size ? FileRead(bytes.data(), 1, size, file) : 0;
    FileClose(file);
    if (read != size) {
        DebugMessage("%s: Failed to open (short read)", fileName);
        return 0;
    }
    std::string folder = SplitPathFolder(fileName);
    return ReadFromMemory(bytes.data(), size, folder.c_str(), pageFlags);
}

// Parses the fixed header, then the sprite entries, then the page names stored in the header. The
// old sheet is dropped first and the checks come before any allocation, so a refused sheet leaves
// this object empty.
int CSpriteRender::ReadFromMemory(const uint8_t* data, uint32_t size, const char* folder, uint32_t pageFlags)
{
    CleanUp();
    ByteReader reader(data, size);
    if (size < static_cast<uint32_t>(kHeaderSize)) {
        DebugMessage("Sprite sheet too short for its header (%u bytes)", size);
        return 0;
    }
    reader.Skip(4);
    const uint16_t version = reader.U16();
    const uint16_t spriteCount = reader.U16();
    reader.Skip(2);
    const uint16_t pageCount = reader.U16();
    // The limit keeps the page names inside the header whose size was checked above: names start
    // at byte 12 and take 16 bytes each, so 17 of them end at 12 + 272 = 284, the header size.
    if (pageCount > kMaxPages) {
        DebugMessage("Sprite sheet names %u pages; at most %d are allowed", pageCount, kMaxPages);
        return 0;
    }
    // Newer entries carry a 256-byte name: 2 for the page, 256 for the name, 8 for the rectangle,
    // 4 for the offsets and 2 skipped make 272. Without the name that is 16.
    const size_t entrySize = version >= 2 ? 272 : 16;
    // The whole entry table is checked once here, so the loop below reads without testing each
    // field. Ten entries with names need 2720 bytes after the header.
    if (!reader.Seek(kHeaderSize) || !reader.CanRead(spriteCount, entrySize)) {
        DebugMessage("Sprite sheet lists %u sprites but holds only %zu bytes of entries", spriteCount,
                     reader.Remaining());
        return 0;
    }

    MEM_OWNER("SpriteRender", "CSpriteRender::Read");
    m_header = new uint8_t[kHeaderSize];
    std::memcpy(m_header, data, kHeaderSize);
    if (spriteCount > 0) {
        MEM_OWNER("SpriteRender", "CSpriteRender::Read");
        m_sprites = new SpriteRecord[spriteCount];
        MEM_OWNER("SpriteRender", "CSpriteRender::Read");
        m_uvs = new SpriteUV[spriteCount];
    }
    m_spriteCount = spriteCount;
    for (int i = 0; i < spriteCount; ++i) {
        SpriteRecord& sprite = m_sprites[i];
        sprite.page = reader.U16();
        if (version >= 2) {
            const std::string name = reader.FixedString(256);
            // The name itself is not kept. Entries of older versions have none and keep the hash
            // 0, which FindSprite skips.
            sprite.nameHash = CalcHashNoCase(name.c_str());
        }
        sprite.x = reader.U16();
        sprite.y = reader.U16();
        sprite.width = reader.U16();
        sprite.height = reader.U16();
        sprite.xOffset = reader.I16();
        sprite.yOffset = reader.I16();
        reader.Skip(2);  // the entry's two reserved bytes (docs/DESIGN.md)
        sprite.name = "";
        if (sprite.page >= pageCount) {
            DebugMessage("Sprite %d names page %u of a sheet with %u pages; it is drawn untextured", i, sprite.page,
                         pageCount);
            // 0xFFFF is beyond any allowed page count, so GetPage returns null for it and the
            // sprite remains usable for its size and offsets.
            sprite.page = kNoPage;
        }
        SpriteUV& uv = m_uvs[i];
        uv.left = TexelToUV(sprite.x);
        // The right and bottom edges are taken one past the last texel, at x + width and y +
        // height.
        uv.right = TexelToUV(sprite.x + sprite.width);
        uv.top = TexelToUV(sprite.y);
        uv.bottom = TexelToUV(sprite.y + sprite.height);
    }

    if (pageCount > 0) {
        MEM_OWNER("SpriteRender", "CSpriteRender::Read");
        m_pages = new CTexturePage*[pageCount];
        m_pageCount = pageCount;
        for (int p = 0; p < pageCount; ++p) {
            // One byte longer than the stored name and zero-filled, so a name using all 16 bytes
            // is still terminated.
            char pageName[kPageNameSize + 1] = {};
            std::memcpy(pageName, data + 12 + p * kPageNameSize, kPageNameSize);
            // Folder and name are joined directly, so the folder must bring its own trailing
            // separator. A null folder counts as none.
            const std::string path = std::string(folder ? folder : "") + pageName;
            m_pages[p] = g_textures ? g_textures->AddTexture(path.c_str(), pageFlags | 0x400) : nullptr;
        }
    }
    return 1;
}

const SpriteRecord* CSpriteRender::GetSprite(int sprite) const { return Valid(sprite) ? &m_sprites[sprite] : nullptr; }
const SpriteUV* CSpriteRender::GetSpriteUV(int sprite) const { return Valid(sprite) ? &m_uvs[sprite] : nullptr; }

// Null can mean a number outside the sheet or a slot without a texture. Callers must handle both
// alike.
CTexturePage* CSpriteRender::GetPage(int page) const
{
    return (page >= 0 && page < m_pageCount) ? m_pages[page] : nullptr;
}

// These getters give unscaled sheet values. A bad index yields 0, which cannot be told from a real
// 0.
int CSpriteRender::GetWidth(int sprite) const { return Valid(sprite) ? m_sprites[sprite].width : 0; }
int CSpriteRender::GetHeight(int sprite) const { return Valid(sprite) ? m_sprites[sprite].height : 0; }
int CSpriteRender::GetXOffset(int sprite) const { return Valid(sprite) ? m_sprites[sprite].xOffset : 0; }
int CSpriteRender::GetYOffset(int sprite) const { return Valid(sprite) ? m_sprites[sprite].yOffset : 0; }

// Applies the scale only when bit 1 of the mode is set: a 20-wide sprite at 50 percent gives 10.
float CSpriteRender::GetSpriteWidth(int sprite) const
{
    const float width = static_cast<float>(GetWidth(sprite));
    return (m_scaleMode & 1) ? width * m_scaleX : width;
}

float CSpriteRender::GetSpriteHeight(int sprite) const
{
    const float height = static_cast<float>(GetHeight(sprite));
    return (m_scaleMode & 1) ? height * m_scaleY : height;
}

// Scans from the start and compares hashes, so two names with the same hash cannot be told apart
// and the lowest index wins.
int CSpriteRender::FindSprite(const char* name) const
{
    if (!name) return -1;
    const uint32_t hash = CalcHashNoCase(name);
    for (int i = 0; i < m_spriteCount; ++i) {
        if (m_sprites[i].nameHash == hash && m_sprites[i].nameHash != 0) return i;
    }
    return -1;
}

// Replaces the whole mode, so position scaling chosen through SetScaleXY is switched off here. At
// exactly 100 percent the mode is 0 and the draws skip the multiplication.
void CSpriteRender::SetScale(float percent)
{
    m_scaleX = m_scaleY = percent * 0.01f;
    m_scaleMode = percent != 100.0f ? 1 : 0;
}

// In the mode, bit 1 scales the sprite's size and offsets and bit 2 scales the screen position, so
// 3 does both. The mode is ignored when both percentages are 100.
void CSpriteRender::SetScaleXY(float percentX, float percentY, int mode)
{
    m_scaleX = percentX * 0.01f;
    m_scaleY = percentY * 0.01f;
    m_scaleMode = (percentX != 100.0f || percentY != 100.0f) ? mode : 0;
}

// The tint is multiplied in here and not at draw time, so a new tint shows only after the next
// call. With a red tint of 0.5, 0xFFFF0000 becomes 0xFF7F0000.
void CSpriteRender::SetColour(uint32_t argb, int remember)
{
    if (remember == 1) {
        m_rememberedColour = m_currentColour;
        ++m_rememberCount;
    }
    m_requestedColour = argb;
    m_currentColour = ScaleChannel(argb, 16, m_tint[0]) | ScaleChannel(argb, 8, m_tint[1]) |
                      ScaleChannel(argb, 0, m_tint[2]) | ScaleChannel(argb, 24, m_tint[3]);
}

void CSpriteRender::SetAlpha(uint32_t alpha)
{
    // Keeps the colour bits and uses only the low eight bits of the argument, so 0x180 acts as
    // 0x80.
    SetColour((m_currentColour & 0x00FFFFFF) | (alpha & 0xFF) << 24, 0);
}

int CSpriteRender::SetShaderMode(int mode) { return g_device ? g_device->SetShaderMode(mode) : 0; }

void CSpriteRender::BindTexture(int sprite)
{
    if (!g_device) return;
    const CTexturePage* page = Valid(sprite) ? GetPage(m_sprites[sprite].page) : nullptr;
    if (page && page->palette >= 0) DebugMessage("Texture %s is palletized", page->name);
    // The call is made even with a null page, so that an untextured sprite also replaces the
    // previous selection. A palettized page is reported but still bound.
    g_device->SelectPage(0, page);
}

// Works out the corners relative to the anchor, then moves them to the position. With xOffset -8,
// width 16, mode 3 and 50 percent, x = 101 gives edges -4 and 4 around 50, so 46 to 54. In mode 1
// the position stays 101 and the edges are 97 and 105.
int CSpriteRender::BuildQuad(int sprite, int x, int y, SpriteVertex2D out[4]) const
{
    if (!Valid(sprite)) return 0;
    const SpriteRecord& s = m_sprites[sprite];
    const SpriteUV& uv = m_uvs[sprite];
    float left = s.xOffset, top = s.yOffset;
    float right = left + s.width, bottom = top + s.height;
    // The offset is added before scaling, so it is scaled along with the sprite here, unlike in
    // BillboardCorners.
    if (m_offsetMode) {
        left += m_offsetX;
        right += m_offsetX;
        top += m_offsetY;
        bottom += m_offsetY;
    }
    if (m_scaleMode & 1) {
        left *= m_scaleX;
        right *= m_scaleX;
        top *= m_scaleY;
        bottom *= m_scaleY;
    }
    float px = static_cast<float>(x), py = static_cast<float>(y);
    if (m_scaleMode & 2) {
        // Cutting off the fraction keeps a scaled position on a whole pixel: 50.5 becomes 50.
        px = static_cast<float>(static_cast<int>(px * m_scaleX));
        py = static_cast<float>(static_cast<int>(py * m_scaleY));
    }
    // Corners run around the rectangle from the top left. The fan needs this order, as its two
    // triangles are 0-1-2 and 0-2-3.
    out[0] = {left + px, top + py, 0.0f, 1.0f, m_currentColour, uv.left, uv.top};
    out[1] = {right + px, top + py, 0.0f, 1.0f, m_currentColour, uv.right, uv.top};
    out[2] = {right + px, bottom + py, 0.0f, 1.0f, m_currentColour, uv.right, uv.bottom};
    out[3] = {left + px, bottom + py, 0.0f, 1.0f, m_currentColour, uv.left, uv.bottom};
    return 1;
}

void CSpriteRender::DrawScreenQuad(int sprite, SpriteVertex2D quad[4])
{
    if (!g_device) return;
    // Must live until the end of the function, since its destructor restores fog after the draw
    // call.
    FogOff fog(g_device);
    BindTexture(sprite);
    g_device->SetVertexShader(kFvf2D);
    g_device->DrawFanUP(2, quad, sizeof(SpriteVertex2D));
}

// Sets no matrix itself: the caller must have put the world or billboard matrix in place, because
// the corners are relative to the anchor.
void CSpriteRender::DrawWorldQuad(int sprite, SpriteVertex3D quad[4])
{
    if (!g_device) return;
    FogOff fog(g_device);
    BindTexture(sprite);
    g_device->SetVertexShader(kFvf3D);
    g_device->DrawFanUP(2, quad, sizeof(SpriteVertex3D));
}

int CSpriteRender::Draw(int sprite, int x, int y)
{
    SpriteVertex2D quad[4];
    if (!BuildQuad(sprite, x, y, quad)) return 0;
    DrawScreenQuad(sprite, quad);
    return 1;
}

// Fills the given rectangle and turns it about its centre. The sheet's offsets and the current
// scale play no part. The u and v arguments are fractions of the sprite: with edges 0.25 and 0.5,
// a uStart of 0.5 gives 0.375.
int CSpriteRender::DrawRotated(int sprite, int left, int top, int right, int bottom, float uStart, float vStart,
                               float uEnd, float vEnd, float angle)
{
    if (!Valid(sprite)) return 0;
    const SpriteUV& uv = m_uvs[sprite];
    const FVEC2 corners[4] = {{static_cast<float>(left), static_cast<float>(top)},
                              {static_cast<float>(right), static_cast<float>(top)},
                              {static_cast<float>(right), static_cast<float>(bottom)},
                              {static_cast<float>(left), static_cast<float>(bottom)}};
    FVEC2 turned[4];
    // Multiplying by 0.5f keeps half pixels: edges 0 and 5 give a centre of 2.5.
    const FVEC2 centre{(left + right) * 0.5f, (top + bottom) * 0.5f};
    Rotate2DPointsAbout(corners, turned, &centre, angle, 4);
    const float u0 = uv.left + (uv.right - uv.left) * uStart;
    const float u1 = uv.left + (uv.right - uv.left) * uEnd;
    const float v0 = uv.top + (uv.bottom - uv.top) * vStart;
    const float v1 = uv.top + (uv.bottom - uv.top) * vEnd;
    SpriteVertex2D quad[4] = {{turned[0].x, turned[0].y, 0.0f, 0.5f, m_currentColour, u0, v0},
                              {turned[1].x, turned[1].y, 0.0f, 0.5f, m_currentColour, u1, v0},
                              {turned[2].x, turned[2].y, 0.0f, 0.5f, m_currentColour, u1, v1},
                              {turned[3].x, turned[3].y, 0.0f, 0.5f, m_currentColour, u0, v1}};
    DrawScreenQuad(sprite, quad);
    return 1;
}

int CSpriteRender::DrawStretched(int sprite, int left, int top, int right, int bottom)
{
    return DrawStretchedOriented(sprite, left, top, right, bottom, 0);
}

int CSpriteRender::DrawStretchedOriented(int sprite, int left, int top, int right, int bottom, int orientation)
{
    if (!Valid(sprite)) return 0;
    const SpriteUV& uv = m_uvs[sprite];
    float ul = uv.left, ur = uv.right, vt = uv.top, vb = uv.bottom;
    // Orientation 1 mirrors left to right, 3 mirrors top to bottom, and 2 does both, which is a
    // half turn. Other values leave the picture as it is. Only texture coordinates are swapped, so
    // the corner order of the fan is unchanged.
    if (orientation == 1 || orientation == 2) std::swap(ul, ur);
    if (orientation == 2 || orientation == 3) std::swap(vt, vb);
    const float l = static_cast<float>(left), t = static_cast<float>(top);
    const float r = static_cast<float>(right), b = static_cast<float>(bottom);
    SpriteVertex2D quad[4] = {{l, t, 0.0f, 0.5f, m_currentColour, ul, vt},
                              {r, t, 0.0f, 0.5f, m_currentColour, ur, vt},
                              {r, b, 0.0f, 0.5f, m_currentColour, ur, vb},
                              {l, b, 0.0f, 0.5f, m_currentColour, ul, vb}};
    DrawScreenQuad(sprite, quad);
    return 1;
}

int CSpriteRender::DrawRotatedAt(int sprite, int x, int y, float angle)
{
    SpriteVertex2D quad[4];
    // Built at 0, 0 so that the turn is about the sprite's anchor; the position is supplied to the
    // rotation separately.
    if (!BuildQuad(sprite, 0, 0, quad)) return 0;
    FVEC2 corners[4], turned[4];
    for (int i = 0; i < 4; ++i) corners[i] = FVEC2{quad[i].x, quad[i].y};
    FVEC2 offset{static_cast<float>(x), static_cast<float>(y)};
    if (m_scaleMode & 2) {
        offset.x *= m_scaleX;
        offset.y *= m_scaleX;
    }
    Rotate2DPointsOffset(corners, turned, &offset, angle, 4);
    for (int i = 0; i < 4; ++i) {
        quad[i].x = turned[i].x;
        quad[i].y = turned[i].y;
    }
    DrawScreenQuad(sprite, quad);
    return 1;
}

// Does not check the index, so callers must do so first. The y values are negated because sheet
// rows grow downwards and world y grows upwards: yOffset -10 and height 20 at 50 percent give top
// 5 and bottom -5.
void CSpriteRender::BillboardCorners(int sprite, float scale, SpriteVertex3D quad[4]) const
{
    const SpriteRecord& s = m_sprites[sprite];
    const SpriteUV& uv = m_uvs[sprite];
    const float k = scale * 0.01f;
    float sx = k, sy = k;
    if (m_scaleMode & 1) {
        sx *= m_scaleX;
        sy *= m_scaleY;
    }
    float left = s.xOffset * sx, right = (s.xOffset + s.width) * sx;
    float top = -s.yOffset * sy, bottom = -(s.yOffset + s.height) * sy;
    float z = 0.0f;
    // Added after scaling, so the offset is in the quad's own units whatever the scale.
    if (m_offsetMode) {
        left += m_offsetX;
        right += m_offsetX;
        top += m_offsetY;
        bottom += m_offsetY;
        z = m_offsetZ;
    }
    quad[0] = {left, top, z, m_currentColour, uv.left, uv.top};
    quad[1] = {right, top, z, m_currentColour, uv.right, uv.top};
    quad[2] = {right, bottom, z, m_currentColour, uv.right, uv.bottom};
    quad[3] = {left, bottom, z, m_currentColour, uv.left, uv.bottom};
}

// Takes size and placement from the caller instead of the sheet, ignoring offsets and scale. With
// x and y at -1 and both sizes 2, the quad spans -1 to 1 on both axes.
int CSpriteRender::DrawBillboardRect(int sprite, const FVEC3& position, float width, float height, float x,
                                     float y)
{
    if (!Valid(sprite) || !g_camera) return 0;
    g_camera->SetBillboardMatrix(position);
    g_camera->ApplyBillboardMatrix();
    const SpriteUV& uv = m_uvs[sprite];
    SpriteVertex3D quad[4] = {{x, -y, 0.0f, m_currentColour, uv.left, uv.top},
                              {x + width, -y, 0.0f, m_currentColour, uv.right, uv.top},
                              {x + width, -y - height, 0.0f, m_currentColour, uv.right, uv.bottom},
                              {x, -y - height, 0.0f, m_currentColour, uv.left, uv.bottom}};
    DrawWorldQuad(sprite, quad);
    return 1;
}

int CSpriteRender::DrawBillboard(int sprite, const FVEC3& position, float scale)
{
    if (!Valid(sprite) || !g_camera) return 0;
    g_camera->SetBillboardMatrix(position);
    g_camera->ApplyBillboardMatrix();
    SpriteVertex3D quad[4];
    BillboardCorners(sprite, scale, quad);
    DrawWorldQuad(sprite, quad);
    return 1;
}

int CSpriteRender::DrawBillboardRotated(int sprite, const FVEC3& position, float angle, float scale)
{
    if (!Valid(sprite) || !g_camera) return 0;
    g_camera->SetBillboardMatrix(position);
    g_camera->ApplyBillboardMatrix();
    SpriteVertex3D quad[4];
    BillboardCorners(sprite, scale, quad);
    FVEC2 corners[4], turned[4];
    for (int i = 0; i < 4; ++i) corners[i] = FVEC2{quad[i].x, quad[i].y};
    // A null offset is passed because the billboard matrix already carries the position. Only x
    // and y are turned, so the quad stays in its plane.
    Rotate2DPointsOffset(corners, turned, nullptr, angle, 4);
    for (int i = 0; i < 4; ++i) {
        quad[i].x = turned[i].x;
        quad[i].y = turned[i].y;
    }
    DrawWorldQuad(sprite, quad);
    return 1;
}

// Uses fixed angles instead of facing the camera, so it needs the device but no camera.
int CSpriteRender::DrawOriented(int sprite, const FVEC3& position, float angleX, float angleY, float angleZ,
                                float scale)
{
    if (!Valid(sprite) || !g_device) return 0;
    CTempMatrix matrix;
    matrix->Identity();
    // Rotations do not commute, so changing the order Z, X, Y would change the orientation for the
    // same angles.
    matrix->RotateZ(angleZ);
    matrix->RotateX(angleX);
    matrix->RotateY(angleY);
    matrix->SetTranslation(position);
    g_device->SetWorldMatrix(*matrix);
    SpriteVertex3D quad[4];
    BillboardCorners(sprite, scale, quad);
    DrawWorldQuad(sprite, quad);
    return 1;
}
