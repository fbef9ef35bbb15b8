// A control that shows, per state, one sprite of a sprite set or a texture page of the GUI's
// texture table.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"

class CGUISpriteSet;
class CTexturePage;

class CGUIPictureCtrl : public CGUIBaseCtrl {
public:
    explicit CGUIPictureCtrl(int32_t type = PICTURE_CTRL);

    int UsesSpriteSet(const CGUISpriteSet* set) const override;
    void ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) override;
    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    void GetContentSize(float& width, float& height) const override;
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;

    virtual void SetStateSprite(int32_t sprite, int32_t state);
    // The same sprite in all three states.
    void SetSprite(int32_t sprite);

    void SetStateSpriteSet(CGUISpriteSet* set, int32_t state) {
        if (!IsValidState(state)) return;
        m_states[state].flags = static_cast<uint16_t>(m_states[state].flags & ~GUI_STATE_TEXTURE);
        m_pictures[state].spriteSet = set;
        m_pictures[state].texture = nullptr;
    }
    void SetStateTexture(CTexturePage* page, int32_t state) {
        if (!IsValidState(state)) return;
        m_states[state].flags |= GUI_STATE_TEXTURE;
        m_pictures[state].texture = page;
        m_pictures[state].spriteSet = nullptr;
        m_pictures[state].sprite = 0;
    }
    CTexturePage* GetStateTexture(int32_t state) const;
    int32_t GetStateSprite(int32_t state) const {
        return IsValidState(state) ? m_pictures[state].sprite : 0;
    }
    uint8_t GetStateAnchor(int32_t state) const {
        return IsValidState(state) ? m_pictures[state].anchor : 0;
    }
    void SetStateAnchor(uint8_t anchor, int32_t state) {
        if (IsValidState(state)) m_pictures[state].anchor = anchor;
    }
    // Size of the state's sprite at the state's scales; 0 without one.
    float GetStateSpriteWidth(int32_t state) const;
    float GetStateSpriteHeight(int32_t state) const;

protected:
    // The picture block after the common block.
    bool LoadPictureStates(ByteReader& reader, const CGUILoadContext& context);
    // The sprite of a sprite state that can be drawn, or -1.
    int DrawableSprite(int32_t state) const;

    struct PictureState {
        CGUISpriteSet* spriteSet = nullptr;
        CTexturePage* texture = nullptr;
        int32_t sprite = 0;
        uint8_t anchor = 0;
    };
    PictureState m_pictures[kGUIStateCount];

private:
    void ResetPictureFields();
};
