// The base of every control: a rectangle, three visual states (each with a size scale, rotation,
// colour and flags), the control flags, the drawing pipeline, hit testing, and the common block
// of the layout file with the placement that loading applies.
#pragma once

#include <cstdint>

#include "shell/gui/GUIObject.h"

struct CGUILoadContext;

class CGUIBaseCtrl : public CGUIObject {
public:
    explicit CGUIBaseCtrl(int32_t type = BASE_CTRL);

    // CGUIObject
    void Draw() override;
    void GetRect(GUIRect& out) const override;
    void GetScreenRect(GUIRect& out) const override;
    void SetScreenPosition(float x, float y) override;
    void GetScreenPosition(float& x, float& y) const override;
    void Scale(float scaleX, float scaleY) override;
    int AcceptsPointer() const override { return (m_flags & GUI_FLAG_POINTER) ? 1 : 0; }

    // Back to the defaults, then "Show" is sent.
    virtual void Reset();
    virtual void DrawAt(float dx, float dy);
    virtual void DrawInState(int32_t state);
    virtual void DrawAtInState(float dx, float dy, int32_t state);
    virtual void DrawAtPosition(float px, float py);
    virtual void DrawAtPositionInState(float px, float py, int32_t state);
    virtual void DrawState(float x, float y, float width, float height, int32_t state);
    virtual void DrawContent(float, float, float, float, int32_t) {}
    virtual void SetPosition(float x, float y) { m_x = x; m_y = y; }
    virtual void GetPosition(float& x, float& y) const { x = m_x; y = m_y; }
    virtual float GetX() const { return m_x; }
    virtual float GetY() const { return m_y; }
    virtual void Move(float dx, float dy) { m_x += dx; m_y += dy; }
    virtual void GetSize(float& width, float& height) const { width = GetWidth(); height = GetHeight(); }
    virtual void GetContentSize(float& width, float& height) const { GetSize(width, height); }
    virtual void SetWidth(float width) { m_width = width; }
    virtual float GetWidth() const { return m_width; }
    virtual void SetHeight(float height) { m_height = height; }
    virtual float GetHeight() const { return m_height; }
    virtual void SetStateAngle(float angle, int32_t state);
    virtual float GetStateAngle(int32_t state) const;
    virtual void SetStateScaleX(float percent, int32_t state);
    virtual float GetStateScaleX(int32_t state) const;
    virtual void SetStateScaleY(float percent, int32_t state);
    virtual float GetStateScaleY(int32_t state) const;
    virtual int HitTestRect(float x, float y) const;
    virtual int HitTestActive(float x, float y);
    virtual int AdjustRect(float dx, float dy, float dw, float dh);
    virtual void GetContentRect(GUIRect& out) const;
    virtual void SetStateColour(uint32_t argb, int32_t state);
    virtual uint32_t GetStateColour(int32_t state) const;
    // 1 when the control entered the state (which must be present and not current).
    virtual int SetState(int32_t state);
    virtual int32_t GetState() const { return m_state; }
    virtual void SetSelected(int on);
    // The control's block of a layout file; false when the file is damaged (the load stops).
    virtual bool Load(ByteReader& reader, const CGUILoadContext& context);
    virtual int IsGroup() const { return 0; }

    uint16_t GetFlags() const { return m_flags; }
    void SetFlags(uint16_t flags) { m_flags = flags; }
    uint16_t GetStateFlags(int32_t state) const;
    void SetStateFlags(int32_t state, uint16_t flags) {
        if (IsValidState(state)) m_states[state].flags = flags;
    }
    bool IsStatePresent(int32_t state) const { return (GetStateFlags(state) & GUI_STATE_PRESENT) != 0; }
    // Visible and shown on this platform.
    bool IsDisplayed() const { return (m_flags & GUI_FLAG_VISIBLE) && (m_flags & GUI_FLAG_SHOWN); }
    // The selected control of its screen.
    bool IsFocused() const;
    bool IsShown() const { return (m_flags & GUI_FLAG_SHOWN) != 0; }

    static bool IsValidState(int32_t state) { return state >= 0 && state < kGUIStateCount; }

protected:
    // The common block, without placement (groups read their children between the two).
    bool LoadCommon(ByteReader& reader, const CGUILoadContext& context);
    // Moves and sizes the control for the render target by its screen's layout mode.
    void Place(const CGUILoadContext& context);
    // A red (or other) rectangle outline with both diagonals, for what has nothing to draw.
    static void DrawPlaceholder(float x, float y, float width, float height, uint32_t argb);

    struct StateData {
        float angle = 0.0f;
        float scaleX = 100.0f;
        float scaleY = 100.0f;
        uint32_t colour = 0xFFFFFFFFu;
        uint16_t flags = GUI_STATE_OLD;
    };
    StateData m_states[kGUIStateCount];

private:
    void ResetBaseFields();

    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    int32_t m_state = GUI_STATE_NORMAL;
    uint16_t m_flags = kGUIResetFlags;
};
