// One page of the interface: a background bitmap, its top-level controls, the selected control
// (which has the focus) and the control selected when the screen is first entered.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIObject.h"

class CGUIBitmap;
struct CGUILoadContext;

class CGUIScreen : public CGUIObject {
public:
    CGUIScreen();
    ~CGUIScreen() override;

    // CGUIObject
    void Draw() override;
    void GetRect(GUIRect& out) const override;
    void GetScreenRect(GUIRect& out) const override;
    int UsesBitmap(const CGUIBitmap* bitmap) const override { return bitmap && bitmap == m_bitmap; }
    void ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) override;
    void ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) override;
    CGUIEvent* FireEvent(int32_t inputCode) override;
    CGUIEvent* ProcessEvent(CGUIEvent* record) override;
    void BroadcastEvent(int32_t eventId, CGUIObject* argument) override;
    void Update() override;
    void SetScreenPosition(float x, float y) override { m_originX = x; m_originY = y; }
    void GetScreenPosition(float& x, float& y) const override { x = m_originX; y = m_originY; }
    void Scale(float scaleX, float scaleY) override;
    int AcceptsPointer() const override { return 1; }

    virtual void DrawInState(int32_t state);
    // Selects the top-level control under the point and returns it, or null.
    virtual CGUIBaseCtrl* HitTest(float x, float y);
    // The screen block of a layout file; false when the file is damaged (the load stops).
    virtual bool Load(ByteReader& reader, const CGUILoadContext& context);
    virtual int IsActive() { return 1; }
    virtual int IsVisible() { return 1; }
    virtual int HasBackEvent() const;
    virtual int AddToHistory() { return 1; }

    // The first top-level control with the id (groups are not searched), or null.
    CGUIBaseCtrl* FindCtrl(uint32_t id) const;
    // Makes the control the selected one (null deselects); the result of the last event sent,
    // or 0 when nothing changed.
    int SelectCtrl(CGUIBaseCtrl* control);
    int SelectCtrlById(uint32_t id);
    // Called when the screen becomes current.
    void Enter();
    // Takes the control into the screen's list (its parent becomes the screen).
    bool AddCtrl(CGUIBaseCtrl* control) {
        if (!control || !m_controls.Add(control)) return false;
        control->SetParent(this);
        return true;
    }

    CGUIBaseCtrl* GetSelected() const { return m_selected; }
    CGUIBaseCtrl* GetDefault() const { return m_default; }
    void SetDefault(CGUIBaseCtrl* control);
    CGUIBitmap* GetBitmap() const { return m_bitmap; }
    void SetBitmap(CGUIBitmap* bitmap) { m_bitmap = bitmap; }
    uint8_t GetLayoutMode() const { return m_layoutMode; }
    void SetLayoutMode(uint8_t mode) { m_layoutMode = mode; }
    uint32_t CtrlCount() const { return m_controls.Count(); }
    CGUIBaseCtrl* GetCtrl(uint32_t index) const { return m_controls.Get(index); }

    // The record left after Notify Control and Select Control records were followed, or null.
    CGUIEvent* FollowLinks(CGUIEvent* record);

private:
    CGUIList<CGUIBaseCtrl> m_controls;
    CGUIBitmap* m_bitmap = nullptr;
    CGUIBaseCtrl* m_selected = nullptr;
    CGUIBaseCtrl* m_default = nullptr;
    float m_originX = 0.0f;
    float m_originY = 0.0f;
    int32_t m_reselect = 0;
    uint8_t m_layoutMode = kGUILayoutCentre;
};
