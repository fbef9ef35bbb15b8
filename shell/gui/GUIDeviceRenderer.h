// The GUI renderer of the game: draws through the render device, the sprite and text renderers,
// the screen primitives and the full-screen pictures, and loads texture pages into the
// interface texture manager (which the caller loads with CTextureManager::LoadTextures once the
// layouts are read).
#pragma once

#include <cstdint>

#include "shell/gui/GUIRenderer.h"

class CRenderCamera;
class CRenderDevice;
class CTextureManager;

class CGUIDeviceRenderer : public CGUIRenderer {
public:
    // Pictures go to the world texture manager, sheets and texture pages to the interface one.
    // The world manager is looked up where it is kept (the engine root's g_pWorldTextureManager)
    // each time a picture is loaded, as an environment reset replaces it.
    CGUIDeviceRenderer(CRenderDevice* device, CRenderCamera* camera, CTextureManager* interfaceTextures,
                       CTextureManager* const* currentWorldTextures);

    void GetRenderSize(int32_t& width, int32_t& height) override;
    void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override;
    int SetShaderMode(int mode) override;
    int SetFiltering(int bilinear) override;
    int SetAlphaBlend(int on) override;
    int SetDepthTest(int on) override;
    void DrawLine(float x0, float y0, float x1, float y1, uint32_t argb) override;
    void DrawTiledTexture(CTexturePage* page, float x, float y, float width, float height, uint32_t argb, float originX,
                          float originY, float pivotX, float pivotY, float angle, float scaleX, float scaleY) override;
    CGUISpriteSheet* LoadSpriteSheet(const char* fileName) override;
    CGUITextRenderer* LoadFont(const char* name) override;
    CGUIPicture* LoadPicture(const char* fileName) override;
    CTexturePage* AddTexture(const char* fileName) override;
    bool GetTextureSize(const CTexturePage* page, uint32_t& width, uint32_t& height) override;

private:
    CRenderDevice* m_device;
    CRenderCamera* m_camera;
    CTextureManager* m_interfaceTextures;
    CTextureManager* const* m_currentWorldTextures;
};
