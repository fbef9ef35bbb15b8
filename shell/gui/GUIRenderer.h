// What the GUI framework needs of the renderer: the render target's size and viewport, the few
// render states it changes, screen primitives, and the loading of sprite sheets, fonts, pictures
// and texture pages. The game installs one (g_pGUIRenderer); while none is installed the GUI
// loads no drawable resources and draws nothing, which keeps layouts loadable without a device.
#pragma once

#include <cstdint>

class CGUIPicture;
class CGUISpriteSheet;
class CGUITextRenderer;
class CTexturePage;

class CGUIRenderer {
public:
    virtual ~CGUIRenderer() = default;

    virtual void GetRenderSize(int32_t& width, int32_t& height) = 0;
    virtual void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) = 0;

    // Each returns the previous value so that the caller can restore it.
    virtual int SetShaderMode(int mode) = 0;
    virtual int SetFiltering(int bilinear) = 0;
    virtual int SetAlphaBlend(int on) = 0;
    virtual int SetDepthTest(int on) = 0;

    // A one-pixel screen line.
    virtual void DrawLine(float x0, float y0, float x1, float y1, uint32_t argb) = 0;
    // The rectangle (x, y, width, height) filled with the page repeated at the scales (1 = the
    // page's own size), its origin at (originX, originY), rotated by the angle in degrees about
    // (pivotX, pivotY), wrapped in both directions.
    virtual void DrawTiledTexture(CTexturePage* page, float x, float y, float width, float height, uint32_t argb,
                                  float originX, float originY, float pivotX, float pivotY, float angle,
                                  float scaleX, float scaleY) = 0;

    // Each returns a new object the caller owns, or null when the file cannot be read.
    virtual CGUISpriteSheet* LoadSpriteSheet(const char* fileName) = 0;
    // Reads the font's sheet "<name>.img" and, when present, its kerning "<name>.krn".
    virtual CGUITextRenderer* LoadFont(const char* name) = 0;
    virtual CGUIPicture* LoadPicture(const char* fileName) = 0;
    // The interface texture manager's page of the file (shared; null when refused).
    virtual CTexturePage* AddTexture(const char* fileName) = 0;
    // The size of the page's texture (level 0); false without a texture.
    virtual bool GetTextureSize(const CTexturePage* page, uint32_t& width, uint32_t& height) = 0;
};

extern CGUIRenderer* g_pGUIRenderer;
