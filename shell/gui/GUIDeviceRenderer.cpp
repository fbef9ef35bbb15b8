/*
 * Connects the GUI's abstract renderer to the game's render device. The local classes wrap a
 * sprite renderer, a text renderer and a full-screen image behind the GUI's sheet, font and
 * picture interfaces, and each Load method makes one, reads its file and returns it or null. The
 * state setters and size queries pass straight to the device and give 0 when there is none. Tiled
 * drawing is the one operation here that changes device state and restores it itself.
 */
#include "shell/gui/GUIDeviceRenderer.h"

#include <cstdio>

#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "Core/VectorUtil.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxTexture.h"
#include "platform/gfx/GfxTypes.h"
#include "render/FullScreenImage.h"
#include "render/Primitives.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "render/SpriteRender.h"
#include "render/TextRender.h"
#include "render/TextureManager.h"
#include "render/TexturePage.h"
#include "shell/gui/GUIPicture.h"
#include "shell/gui/GUISpriteRenderSheet.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/gui/GUITextRenderer.h"

namespace {

// The render device's addressing modes (CRenderDevice::SetAddressU), not the stage-state values.
constexpr int kAddressWrap = 0;
constexpr int kAddressClamp = 1;

// The device's mode for stage 0's addressing in one direction, so that it can be put back.
int StageAddressMode(const CRenderDevice* device, uint32_t type) {
    // Starts as wrap, so that is the answer without an underlying device; every value other than
    // clamp also counts as wrap.
    uint32_t value = plat::TADDRESS_WRAP;
    if (plat::GfxDevice* gfx = device->GetGfxDevice()) gfx->GetTextureStageState(0, type, value);
    return value == plat::TADDRESS_CLAMP ? kAddressClamp : kAddressWrap;
}

// A sheet that owns its sprite renderer.
class DeviceSheet : public CGUISpriteRenderSheet {
public:
    DeviceSheet(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures)
        : m_sprites(device, camera, textures) {
        // Done in the body because the base class is constructed before m_sprites. The base holds
        // a pointer into this object, which is why the renderer has to live as long as the sheet.
        SetSprites(&m_sprites);
    }

    bool Read(const char* fileName) { return m_sprites.Read(fileName, 0) != 0; }

private:
    CSpriteRender m_sprites;
};

class DeviceText : public CGUITextRenderer {
public:
    // m_text is given the address of m_sprites in Load, so m_sprites is declared first and
    // destroyed last.
    DeviceText(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures)
        : m_sprites(device, camera, textures), m_text(CTextRender::StandardGlyphTable(), 256, 256) {}

    bool Load(const char* name) {
        char file[512];
        std::snprintf(file, sizeof file, "%s.img", name);
        // The glyph image is required, but the kerning file is optional: without a .krn file the
        // font still loads.
        if (!m_sprites.Read(file, 0)) return false;
        m_text.SetUp(&m_sprites, 0, 255, 8, 0);
        std::snprintf(file, sizeof file, "%s.krn", name);
        if (FindFile(file, 0)) m_text.LoadKerning(file);
        return true;
    }

    void SetScale(float percent) override { m_sprites.SetScale(percent); }
    void SetColour(uint32_t argb) override { m_text.SetColour(argb); }
    int GetLineHeight() const override {
        // The text renderer's height is unscaled, so the sprite scale is applied here and the
        // result truncated: 21 at a scale of 0.5 gives 10.
        return static_cast<int>(static_cast<float>(m_text.GetLineHeight()) * m_sprites.GetScaleX());
    }
    int MeasureLine(const char16_t* text) override { return m_text.MeasureLine(text); }
    int PrintFormatted(const char16_t* text, const GUIRect* rect, uint32_t alignment, uint32_t style, int filtered,
                       GUIRect* outRect, int fitLines, const char16_t** continuation, int cursor) override {
        TextRectangle area;
        // GUIRect and TextRectangle are separate types, so the rectangles are copied field by
        // field in both directions. A null rect or outRect is passed on as null, not as an empty
        // rectangle.
        if (rect) area = TextRectangle{rect->left, rect->top, rect->right, rect->bottom};
        TextRectangle measured;
        const int baseline = m_text.PrintFormatted(text, rect ? &area : nullptr, alignment, style, filtered,
                                                   outRect ? &measured : nullptr, fitLines, continuation, cursor);
        if (outRect) *outRect = GUIRect{measured.left, measured.top, measured.right, measured.bottom};
        return baseline;
    }

private:
    CSpriteRender m_sprites;
    CTextRender m_text;
};

class DevicePicture : public CGUIPicture {
public:
    DevicePicture(CRenderDevice* device, CRenderCamera* camera, CTextureManager* textures)
        : m_image(device, camera, textures) {}
    // The tiles are released while m_image still exists, as members are destroyed only after this
    // body has run.
    ~DevicePicture() override { m_image.ReleaseTiles(); }

    bool Load(const char* fileName) { return m_image.LoadImageA(fileName, nullptr) != 0; }
    void Draw(uint8_t alpha) override { m_image.Draw(alpha); }

private:
    CFullScreenImage m_image;
};

}  // namespace

CGUIDeviceRenderer::CGUIDeviceRenderer(CRenderDevice* device, CRenderCamera* camera,
                                       CTextureManager* interfaceTextures,
                                       CTextureManager* const* currentWorldTextures)
    : m_device(device),
      m_camera(camera),
      m_interfaceTextures(interfaceTextures),
      m_currentWorldTextures(currentWorldTextures) {}

void CGUIDeviceRenderer::GetRenderSize(int32_t& width, int32_t& height) {
    width = m_device ? m_device->GetWidth() : 0;
    height = m_device ? m_device->GetHeight() : 0;
}

void CGUIDeviceRenderer::GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    // Zeroed first, so a caller without a device gets an empty viewport and not stale values.
    x = y = width = height = 0;
    if (!m_device) return;
    const plat::Viewport& viewport = m_device->GetCurrentViewport();
    x = static_cast<int32_t>(viewport.x);
    y = static_cast<int32_t>(viewport.y);
    width = static_cast<int32_t>(viewport.width);
    height = static_cast<int32_t>(viewport.height);
}

int CGUIDeviceRenderer::SetShaderMode(int mode) { return m_device ? m_device->SetShaderMode(mode) : 0; }
int CGUIDeviceRenderer::SetFiltering(int bilinear) { return m_device ? m_device->SetBilinearFiltering(bilinear) : 0; }
int CGUIDeviceRenderer::SetAlphaBlend(int on) { return m_device ? m_device->SetAlphaBlend(on) : 0; }
int CGUIDeviceRenderer::SetDepthTest(int on) { return m_device ? static_cast<int>(m_device->SetZEnable(on)) : 0; }

void CGUIDeviceRenderer::DrawLine(float x0, float y0, float x1, float y1, uint32_t argb) {
    // Splits the packed colour into red, green, blue and alpha, in that order: 0x80FF4000 becomes
    // 255, 64, 0 and 128. The alpha needs no mask because the shift is unsigned.
    CScreenEffects::DrawLine(x0, y0, x1, y1, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24);
}

void CGUIDeviceRenderer::DrawTiledTexture(CTexturePage* page, float x, float y, float width, float height,
                                          uint32_t argb, float originX, float originY, float pivotX, float pivotY,
                                          float angle, float scaleX, float scaleY) {
    if (!m_device) return;
    // The page repeats across the rectangle; sprites drawn afterwards get the addressing back
    // that they were drawn with before.
    const int previousU = StageAddressMode(m_device, plat::TSS_ADDRESSU);
    const int previousV = StageAddressMode(m_device, plat::TSS_ADDRESSV);
    // Both modes must be read before this point, or the restore at the end would only put wrap
    // back.
    m_device->SetAddressU(kAddressWrap);
    m_device->SetAddressV(kAddressWrap);
    // The window's corners are measured from the rectangle's top left: the pivot relative to it,
    // and the offset that puts the page's origin on the anchor point.
    FVEC2 pivot{pivotX - x, pivotY - y};
    // With x 100, a pivotX of 150 becomes 50 and an originX of 80 gives an offset of 20, so the
    // page's pattern stays fixed to the anchor when the rectangle moves.
    FVEC2 offset{x - originX, y - originY};
    DrawTextureWindow2D(x, y, width, height, argb, page, &pivot, angle, &offset, scaleX, scaleY);
    m_device->SetAddressU(previousU);
    m_device->SetAddressV(previousV);
}

CGUISpriteSheet* CGUIDeviceRenderer::LoadSpriteSheet(const char* fileName) {
    MEM_OWNER("GUIDeviceRenderer", "CGUIDeviceRenderer::LoadSpriteSheet");
    DeviceSheet* sheet = new DeviceSheet(m_device, m_camera, m_interfaceTextures);
    // Ownership passes to the caller on success; a sheet whose file cannot be read is deleted
    // here, so no half-loaded object gets out. LoadFont and LoadPicture follow the same pattern.
    if (sheet->Read(fileName)) return sheet;
    delete sheet;
    return nullptr;
}

CGUITextRenderer* CGUIDeviceRenderer::LoadFont(const char* name) {
    MEM_OWNER("GUIDeviceRenderer", "CGUIDeviceRenderer::LoadFont");
    DeviceText* text = new DeviceText(m_device, m_camera, m_interfaceTextures);
    if (text->Load(name)) return text;
    delete text;
    return nullptr;
}

CGUIPicture* CGUIDeviceRenderer::LoadPicture(const char* fileName) {
    MEM_OWNER("GUIDeviceRenderer", "CGUIDeviceRenderer::LoadPicture");
    // The outer pointer may be null as well as the manager it leads to; either way the picture is
    // made with a null manager.
    CTextureManager* worldTextures = m_currentWorldTextures ? *m_currentWorldTextures : nullptr;
    DevicePicture* picture = new DevicePicture(m_device, m_camera, worldTextures);
    if (picture->Load(fileName)) return picture;
    delete picture;
    return nullptr;
}

CTexturePage* CGUIDeviceRenderer::AddTexture(const char* fileName) {
    return m_interfaceTextures ? m_interfaceTextures->AddTexture(fileName, 0) : nullptr;
}

// The size of level 0 of the page's texture as the device made it, which may differ from what
// the page recorded when its file was read (a device that scales textures down, say).
bool CGUIDeviceRenderer::GetTextureSize(const CTexturePage* page, uint32_t& width, uint32_t& height) {
    if (!page || !page->texture) return false;
    plat::SurfaceDesc desc;
    // On failure width and height are left untouched, so callers must test the result before using
    // them.
    if (plat::GfxFailed(page->texture->GetLevelDesc(0, desc))) return false;
    width = desc.width;
    height = desc.height;
    // A zero size counts as failure, which lets callers divide by either value after a true
    // result.
    return width != 0 && height != 0;
}
