/*
 * Fills an overlay entry, turning screen fractions into pixel edges once, so a later change of
 * screen size does not move it.
 */
#include "media/movie/OverlaySprite.h"

#include "render/RenderDevice.h"

void COverlaySprite::Set(int spriteIndex, const float rectangle[4], float seconds, int screenWidth, int screenHeight) {
    sprite = spriteIndex;
    timeLeft = seconds;
    const float width = static_cast<float>(screenWidth), height = static_cast<float>(screenHeight);
    // On a 640 by 480 screen, {0.25, 0.75, 0.5, 1} gives left 160, right 480, top 240 and bottom
    // 480.
    left = static_cast<int>(width * rectangle[0]);
    top = static_cast<int>(height * rectangle[2]);
    right = static_cast<int>(width * rectangle[1]);
    bottom = static_cast<int>(height * rectangle[3]);
}

void COverlaySprite::Set(int spriteIndex, const float rectangle[4], float seconds) {
    const CRenderDevice* device = ReadyRenderDevice();
    // With no device ready the size is 0 and the rectangle collapses to a point.
    Set(spriteIndex, rectangle, seconds, device ? device->GetWidth() : 0, device ? device->GetHeight() : 0);
}
