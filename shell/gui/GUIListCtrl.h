// A scrolling list of items, each drawn with the list's template children (the children outside
// the layout are its arrows). A derived list fills the template in for each item (DrawItem).
#pragma once

#include <cstdint>

#include "shell/gui/GUIValueCtrl.h"

class CGUIListCtrl : public CGUIValueCtrl {
public:
    enum ListDirection : int32_t { kTopDown = 0, kBottomUp = 1, kLeftToRight = 2, kRightToLeft = 3 };

    CGUIListCtrl();

    CGUIEvent* ProcessEvent(CGUIEvent* record) override;
    int HitTestActive(float x, float y) override;
    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    void Layout() override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;
    int CanStep(int32_t direction) const override;

    virtual void DrawItem(int32_t item) { (void)item; }
    virtual int IsItemSelectable(int32_t item) const { (void)item; return 1; }

    // Moves the selection to the item (searching onward, or backward, for a selectable one);
    // returns the selection.
    int32_t Select(int32_t index, bool backwards = false);
    int32_t GetSelection() const { return m_selection; }
    int32_t GetFirstVisible() const { return m_firstVisible; }
    void SetFirstVisibleMinimum(int32_t minimum) { m_firstVisibleMinimum = minimum; }
    int32_t GetItemCount() const { return m_itemCount; }
    void SetItemCount(int32_t count);
    int32_t GetDirection() const { return m_direction; }
    void SetSpacing(int32_t x, int32_t y) { m_spacingX = x; m_spacingY = y; }
    void SetItemOffset(int32_t x) { m_itemOffsetX = x; }
    void SetItemState(uint8_t state) { m_itemState = state; }
    int32_t GetPointerItem() const { return m_pointerItem; }
    bool IsPointerOutsideItems() const { return m_pointerItem == -1; }

    float GetItemWidth() const;
    float GetItemHeight() const;
    int32_t GetVisibleCount() const;
    // Clamps the first visible item and brings the selection into view.
    void Scroll();

private:
    void ResetListFields();
    // Where the first item's template origin is and how far each item moves.
    void ItemOrigin(float& x, float& y, float& stepX, float& stepY) const;

    int32_t m_selection = -1;
    int32_t m_firstVisible = 0;
    int32_t m_itemOffsetX = 0;
    int32_t m_spacingX = 0;
    int32_t m_spacingY = 0;
    int32_t m_itemCount = 5;
    GUIRect m_template;
    int32_t m_direction = kTopDown;
    uint8_t m_itemState = GUI_STATE_NORMAL;
    int32_t m_pointerItem = -1;
    int32_t m_firstVisibleMinimum = 0;
};
