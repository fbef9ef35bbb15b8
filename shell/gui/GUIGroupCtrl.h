// A control that owns child controls, positioned relative to it, and draws, scales, states and
// loads them with itself.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"

class CGUIGroupCtrl : public CGUIBaseCtrl {
public:
    explicit CGUIGroupCtrl(int32_t type = GROUP_CTRL);
    ~CGUIGroupCtrl() override;

    int UsesSpriteSet(const CGUISpriteSet* set) const override;
    int UsesFont(const CGUIFont* font) const override;
    void ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) override;
    void ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) override;
    void BroadcastEvent(int32_t eventId, CGUIObject* argument) override;
    void Scale(float scaleX, float scaleY) override;
    void Reset() override;
    int SetState(int32_t state) override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    void GetContentSize(float& width, float& height) const override;
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;
    int IsGroup() const override { return 1; }

    virtual bool AddSubCtrl(CGUIBaseCtrl* control);
    virtual void DeleteAllSubCtrls();
    virtual void DeleteSubCtrl(CGUIBaseCtrl* control);
    virtual void RemoveSubCtrl(CGUIBaseCtrl* control);
    virtual void RemoveAllSubCtrls();
    virtual void Layout() {}

    CGUIBaseCtrl* FindChild(uint32_t id) const;
    uint32_t ChildCount() const { return m_children.Count(); }
    CGUIBaseCtrl* GetChild(uint32_t index) const { return m_children.Get(index); }
    // The union of the children's rectangles, leaving out those outside the layout; false when
    // no child counts.
    bool GetBounds(GUIRect& out) const;

protected:
    // The group block: the common block, then the children.
    bool LoadGroup(ByteReader& reader, const CGUILoadContext& context);

    CGUIList<CGUIBaseCtrl> m_children;

private:
    void ResetGroupFields();
};
