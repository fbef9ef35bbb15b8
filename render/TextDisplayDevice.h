// The device side of the text displays' drawing: screen size, the three states they change, and
// the screen effects' filled and framed quads, served by the render device.
#pragma once

#include "render/TextDisplayRenderer.h"

class CRenderDevice;

class CRenderTextDisplayDevice : public CTextDisplayDevice {
public:
    explicit CRenderTextDisplayDevice(CRenderDevice* device) : m_device(device) {}

    int32_t GetScreenWidth() const override;
    int32_t GetScreenHeight() const override;
    int32_t SetLighting(int32_t on) override;
    int32_t SetShaderMode(int32_t mode) override;
    int32_t SetBilinearFiltering(int32_t on) override;
    void DrawQuad(float x, float y, float width, float height, uint32_t colour) override;
    void DrawFramedQuad(float x, float y, float width, float height, uint32_t fill, uint32_t outline) override;

private:
    CRenderDevice* m_device;
};
