/*
 * Passes the text displays' size queries and state changes to the render device and their quads to
 * the static calls of the screen effects. Without a device the sizes and the setters answer 0; the
 * quads never touch m_device.
 */
#include "render/TextDisplayDevice.h"

#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"

int32_t CRenderTextDisplayDevice::GetScreenWidth() const { return m_device ? m_device->GetWidth() : 0; }
int32_t CRenderTextDisplayDevice::GetScreenHeight() const { return m_device ? m_device->GetHeight() : 0; }

int32_t CRenderTextDisplayDevice::SetLighting(int32_t on)
{
    // A previous state other than 1 is reported as 0.
    return m_device ? (m_device->SetLighting(on) == 1 ? 1 : 0) : 0;
}

int32_t CRenderTextDisplayDevice::SetShaderMode(int32_t mode) { return m_device ? m_device->SetShaderMode(mode) : 0; }

int32_t CRenderTextDisplayDevice::SetBilinearFiltering(int32_t on)
{
    return m_device ? m_device->SetBilinearFiltering(on) : 0;
}

void CRenderTextDisplayDevice::DrawQuad(float x, float y, float width, float height, uint32_t colour)
{
    // DrawRect takes two corners, so the size is turned into the far corner.
    CScreenEffects::DrawRect(x, y, x + width, y + height, colour, 1, 0);
}

void CRenderTextDisplayDevice::DrawFramedQuad(float x, float y, float width, float height, uint32_t fill,
                                              uint32_t outline)
{
    // Splits ARGB into red, green, blue, alpha: 0x80FF4020 gives {255, 64, 32, 128}.
    const int fillRgba[4] = {static_cast<int>(fill >> 16 & 0xFF), static_cast<int>(fill >> 8 & 0xFF),
                             static_cast<int>(fill & 0xFF), static_cast<int>(fill >> 24 & 0xFF)};
    const int outlineRgba[4] = {static_cast<int>(outline >> 16 & 0xFF), static_cast<int>(outline >> 8 & 0xFF),
                                static_cast<int>(outline & 0xFF), static_cast<int>(outline >> 24 & 0xFF)};
    CScreenEffects::DrawFramedQuad(x, y, width, height, fillRgba, outlineRgba, 0);
}
