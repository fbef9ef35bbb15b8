// A sprite sheet of the render layer seen as a GUI sprite sheet: every call goes to the sprite
// renderer it is given (which it does not own). The device renderer's sheets and the mission's map
// images are drawn through it.
#pragma once

#include <cstdint>

#include "render/SpriteRender.h"
#include "shell/gui/GUISpriteSheet.h"

class CGUISpriteRenderSheet : public CGUISpriteSheet {
public:
    explicit CGUISpriteRenderSheet(CSpriteRender* sprites = nullptr) : m_sprites(sprites) {}

    void SetSprites(CSpriteRender* sprites) { m_sprites = sprites; }
    CSpriteRender* GetSprites() const { return m_sprites; }

    int GetSpriteCount() const override { return m_sprites ? m_sprites->GetSpriteCount() : 0; }
    int GetWidth(int sprite) const override { return m_sprites ? m_sprites->GetWidth(sprite) : 0; }
    int GetHeight(int sprite) const override { return m_sprites ? m_sprites->GetHeight(sprite) : 0; }
    int GetXOffset(int sprite) const override { return m_sprites ? m_sprites->GetXOffset(sprite) : 0; }
    int GetYOffset(int sprite) const override { return m_sprites ? m_sprites->GetYOffset(sprite) : 0; }
    uint32_t GetNameHash(int sprite) const override {
        const SpriteRecord* record = m_sprites ? m_sprites->GetSprite(sprite) : nullptr;
        return record ? record->nameHash : 0;
    }
    void SetScale(float percent) override {
        if (m_sprites) m_sprites->SetScale(percent);
    }
    void SetScaleXY(float x, float y, int mode) override {
        if (m_sprites) m_sprites->SetScaleXY(x, y, mode);
    }
    float GetSpriteWidth(int sprite) const override { return m_sprites ? m_sprites->GetSpriteWidth(sprite) : 0.0f; }
    float GetSpriteHeight(int sprite) const override { return m_sprites ? m_sprites->GetSpriteHeight(sprite) : 0.0f; }
    void SetColour(uint32_t argb) override {
        if (m_sprites) m_sprites->SetColour(argb);
    }
    void DrawRotatedAt(int sprite, int x, int y, float angle) override {
        if (m_sprites) m_sprites->DrawRotatedAt(sprite, x, y, angle);
    }
    void DrawRotated(int sprite, int l, int t, int r, int b, float u0, float v0, float u1, float v1,
                     float angle) override {
        if (m_sprites) m_sprites->DrawRotated(sprite, l, t, r, b, u0, v0, u1, v1, angle);
    }

private:
    CSpriteRender* m_sprites;
};
