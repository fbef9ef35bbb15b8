// A loaded sprite sheet as the GUI uses it: sprite sizes for placement and drawing of sprites as
// screen quads. The GUI renderer makes these (CGUIRenderer::LoadSpriteSheet); the GUI owns them.
#pragma once

#include <cstdint>

class CGUISpriteSheet {
public:
    virtual ~CGUISpriteSheet() = default;

    virtual int GetSpriteCount() const = 0;
    // Unscaled size and anchor offsets of a sprite (callers keep 0 <= sprite < count).
    virtual int GetWidth(int sprite) const = 0;
    virtual int GetHeight(int sprite) const = 0;
    virtual int GetXOffset(int sprite) const = 0;
    virtual int GetYOffset(int sprite) const = 0;
    // The case-insensitive hash of the sprite's name (0 when the sheet keeps no names).
    virtual uint32_t GetNameHash(int sprite) const = 0;

    // Scale in percent for both axes; size scaling is on when it is not 100.
    virtual void SetScale(float percent) = 0;
    // Per-axis scale in percent with the scale mode (bit 0 sizes, bit 1 positions too).
    virtual void SetScaleXY(float percentX, float percentY, int mode) = 0;
    // Size at the current scale.
    virtual float GetSpriteWidth(int sprite) const = 0;
    virtual float GetSpriteHeight(int sprite) const = 0;
    virtual void SetColour(uint32_t argb) = 0;

    // The sprite at (x, y) by its anchor, rotated about the anchor by the angle in degrees.
    virtual void DrawRotatedAt(int sprite, int x, int y, float angle) = 0;
    // The rectangle showing the part of the sprite between the fractions of its width and
    // height, rotated about the rectangle's centre.
    virtual void DrawRotated(int sprite, int left, int top, int right, int bottom, float uStart, float vStart,
                             float uEnd, float vEnd, float angle) = 0;
};
