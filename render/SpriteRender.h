// A sprite sheet (".img": up to 17 texture pages and rectangles on them) and the drawing of its
// sprites as screen quads (GUI pictures, HUD, glyphs, screen effects) or as camera-facing world
// quads (world text, glows, particles, markers).
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CRenderCamera;
class CRenderDevice;
class CTextureManager;
class CTexturePage;

// One sprite as the sheet gives it. A page of kNoPage marks an entry whose page number lay
// beyond the sheet's pages: it draws without a texture.
struct SpriteRecord {
    uint16_t page = 0;
    const char* name = "";
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0;
    uint32_t nameHash = 0;
};

struct SpriteUV {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The quad a sprite draw sends: four corners, in the order of the fan.
struct SpriteVertex2D {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
struct SpriteVertex3D {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class CSpriteRender {
public:
    static constexpr int kMaxPages = 17;
    static constexpr int kHeaderSize = 284;
    static constexpr int kPageNameSize = 16;
    static constexpr uint16_t kNoPage = 0xFFFF;
    static constexpr uint32_t kFvf2D = 0x144;
    static constexpr uint32_t kFvf3D = 0x142;

    // The device, camera and texture manager become the ones every sprite renderer draws with.
    CSpriteRender(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures);
    ~CSpriteRender();
    CSpriteRender(const CSpriteRender&) = delete;
    CSpriteRender& operator=(const CSpriteRender&) = delete;

    // 1, or 0 when the file cannot be opened or is not a sheet this reader can trust (reported).
    int Read(const char* fileName, uint32_t pageFlags, int unused1 = 0, int unused2 = 0, int unused3 = 0);
    // Reads a sheet held in memory; the pages are looked for in the folder.
    int ReadFromMemory(const uint8_t* data, uint32_t size, const char* folder, uint32_t pageFlags);
    void CleanUp();

    int GetSpriteCount() const { return m_spriteCount; }
    int GetPageCount() const { return m_pageCount; }
    const SpriteRecord* GetSprite(int sprite) const;
    const SpriteUV* GetSpriteUV(int sprite) const;
    CTexturePage* GetPage(int page) const;
    int GetWidth(int sprite) const;
    int GetHeight(int sprite) const;
    int GetXOffset(int sprite) const;
    int GetYOffset(int sprite) const;
    float GetSpriteWidth(int sprite) const;
    float GetSpriteHeight(int sprite) const;
    // The first sprite with exactly this name; sheets keep only name hashes, so the name's
    // case-blind hash is compared. -1 when none.
    int FindSprite(const char* name) const;

    void SetScale(float percent);
    void SetScaleXY(float percentX, float percentY, int mode);
    void SetScaleMode(int mode) { m_scaleMode = mode; }
    int GetScaleMode() const { return m_scaleMode; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    int Scales() const { return (m_scaleMode & 1) != 0; }
    // The game draws untinted; the tests tint.
    void SetTint(float r, float g, float b, float a) {
        m_tint[0] = r;
        m_tint[1] = g;
        m_tint[2] = b;
        m_tint[3] = a;
    }
    void SetColour(uint32_t argb, int remember = 0);
    void SetAlpha(uint32_t alpha);
    // Takes the remembered colour back (when one was remembered).
    uint32_t GetColour() const { return m_currentColour; }
    uint32_t GetRequestedColour() const { return m_requestedColour; }
    int SetShaderMode(int mode);
    void BindTexture(int sprite);

    // Every draw returns 1, or 0 for a sprite index outside the sheet (nothing drawn).
    int Draw(int sprite, int x, int y);
    int DrawRotated(int sprite, int left, int top, int right, int bottom, float uStart, float vStart, float uEnd,
                    float vEnd, float angle);
    int DrawStretched(int sprite, int left, int top, int right, int bottom);
    int DrawStretchedOriented(int sprite, int left, int top, int right, int bottom, int orientation);
    int DrawRotatedAt(int sprite, int x, int y, float angle);
    int DrawBillboardRect(int sprite, const FVEC3& position, float width, float height, float x, float y);
    int DrawBillboard(int sprite, const FVEC3& position, float scale);
    int DrawBillboardRotated(int sprite, const FVEC3& position, float angle, float scale);
    int DrawOriented(int sprite, const FVEC3& position, float angleX, float angleY, float angleZ, float scale);

    // The corners Draw would send (screen quad), without drawing; 0 for a bad index.
    int BuildQuad(int sprite, int x, int y, SpriteVertex2D out[4]) const;

    static CRenderDevice* GetDevice();
    static CRenderCamera* GetCamera();
    static CTextureManager* GetTextureManager();

private:
    bool Valid(int sprite) const { return sprite >= 0 && sprite < m_spriteCount; }
    void Defaults();
    void DrawScreenQuad(int sprite, SpriteVertex2D quad[4]);
    void DrawWorldQuad(int sprite, SpriteVertex3D quad[4]);
    // The sprite's corners relative to its anchor for a world quad at the scale (percent).
    void BillboardCorners(int sprite, float scale, SpriteVertex3D quad[4]) const;

    uint8_t* m_header = nullptr;
    SpriteRecord* m_sprites = nullptr;
    SpriteUV* m_uvs = nullptr;
    CTexturePage** m_pages = nullptr;
    int m_spriteCount = 0;
    int m_pageCount = 0;
    int m_offsetMode = 0;
    float m_offsetX = 0, m_offsetY = 0, m_offsetZ = 0;
    int m_scaleMode = 0;
    float m_scaleX = 1.0f, m_scaleY = 1.0f;
    float m_tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t m_requestedColour = 0xFFFFFFFF;
    uint32_t m_currentColour = 0xFFFFFFFF;
    uint32_t m_rememberedColour = 0xFFFFFFFF;
    int m_rememberCount = 0;
};
