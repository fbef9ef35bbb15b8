/*
 * Shows many items with one set of template children, which is restated, refilled by DrawItem and
 * redrawn at a shifted position for each visible item. Layout caches the template's bounds, and
 * from them come the item size, the visible count and the origins used for drawing and pointer
 * tests. Select changes the selection for step actions and the pointer, and Scroll then moves the
 * window of visible items to it. Both DrawContent and HitTestActive call Scroll first, so they
 * work on the same window.
 */
#include "shell/gui/GUIListCtrl.h"

#include <algorithm>

#include "Core/ByteStream.h"
#include "shell/gui/GUILoadContext.h"

CGUIListCtrl::CGUIListCtrl() : CGUIValueCtrl(LIST_CTRL) { ResetListFields(); }

void CGUIListCtrl::ResetListFields() {
    m_spacingX = m_spacingY = 0;
    m_itemCount = 5;
    m_itemOffsetX = 0;
    m_selection = -1;
    m_direction = kTopDown;
    m_itemState = GUI_STATE_NORMAL;
    for (StateData& state : m_states) state.flags |= GUI_STATE_PRESENT;
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    m_firstVisible = 0;
    m_firstVisibleMinimum = 0;
    m_pointerItem = -1;
    // Comes last because it needs the item count and the cleared selection. During construction
    // the base IsItemSelectable answers, so item 0 is chosen; on a later Reset an override is
    // asked.
    Select(0);
}

void CGUIListCtrl::Reset() {
    CGUIValueCtrl::Reset();
    ResetListFields();
}

void CGUIListCtrl::SetItemCount(int32_t count) {
    m_itemCount = count < 0 ? 0 : count;
    // Shrinking to 3 items moves selection 4 to 2, and shrinking to 0 items leaves -1, no
    // selection. The new last item is not tested for being selectable.
    if (m_selection >= m_itemCount) m_selection = m_itemCount - 1;
    Refresh();
}

// Compares the selection with the ends only, without asking whether a selectable item lies beyond
// it.
int CGUIListCtrl::CanStep(int32_t direction) const {
    if (m_selection == -1) return 0;
    if (direction == kIncrement) return m_selection != m_itemCount - 1;
    if (direction == kDecrement) return m_selection != m_firstVisibleMinimum;
    return 1;
}

int32_t CGUIListCtrl::Select(int32_t index, bool backwards) {
    // The index is limited to -1 up to the last item, so an empty list always yields -1.
    int32_t n = index < -1 ? -1 : std::min(index, m_itemCount - 1);
    if (n != -1 && !IsItemSelectable(n)) {
        const int32_t start = n;
        for (;;) {
            n += backwards ? -1 : 1;
            // Running off either end keeps the old selection and skips the refresh. With 5 items
            // and item 2 unselectable, Select(2) tries 3 and then 4; if neither is selectable,
            // nothing changes.
            if (n >= m_itemCount || n < 0) return m_selection;
            if (n == start) {
                n = -1;
                break;
            }
            if (IsItemSelectable(n)) break;
        }
    }
    m_selection = n;
    Refresh();
    return m_selection;
}

CGUIEvent* CGUIListCtrl::ProcessEvent(CGUIEvent* record) {
    CGUIEvent* left = CGUIValueCtrl::ProcessEvent(record);
    if (!left) return nullptr;
    if (left->action == GUI_ACTION_INCREMENT) {
        const int32_t before = m_selection;
        // The event is sent only when the selection really moved, but the action is consumed even
        // at the end of the list. From -1, an increment tries item 0.
        if (m_selection < m_itemCount - 1 && Select(m_selection + 1, false) != before) {
            SendEvent(GUI_EVENT_INCREMENT);
            Refresh();
        }
        return nullptr;
    }
    if (left->action == GUI_ACTION_DECREMENT) {
        const int32_t before = m_selection;
        if (m_selection > 0 && Select(m_selection - 1, true) != before) {
            SendEvent(GUI_EVENT_DECREMENT);
            Refresh();
        }
        return nullptr;
    }
    return left;
}

void CGUIListCtrl::Layout() {
    if (!GetBounds(m_template)) m_template = GUIRect{};
}

float CGUIListCtrl::GetItemWidth() const {
    // This is the distance from one item to the next, spacing included: a template 100 wide with
    // spacing 4 gives 104.
    return static_cast<float>(m_template.right - m_template.left + m_spacingX);
}

float CGUIListCtrl::GetItemHeight() const {
    return static_cast<float>(m_template.bottom - m_template.top + m_spacingY);
}

int32_t CGUIListCtrl::GetVisibleCount() const {
    const bool across = m_direction == kLeftToRight || m_direction == kRightToLeft;
    const float itemSize = across ? GetItemWidth() : GetItemHeight();
    const float space = across ? GetWidth() : GetHeight();
    // A template without size shows nothing rather than dividing by zero.
    if (itemSize <= 0.0f || space <= 0.0f) return 0;
    const float fit = space / itemSize;
    // Only whole items count: a space of 250 with items of 60 gives 4. Comparing with the item
    // count before the cast keeps a huge quotient from overflowing the integer.
    if (fit >= static_cast<float>(m_itemCount)) return m_itemCount;
    return static_cast<int32_t>(fit);
}

void CGUIListCtrl::Scroll() {
    const int32_t visible = GetVisibleCount();
    // The end limit is applied before the minimum, so the minimum wins when they conflict. The
    // selection comes last and can override both: with 4 visible, first item 0 and selection 6,
    // the window starts at 6 - 4 + 1 = 3.
    m_firstVisible = std::min(m_firstVisible, m_itemCount - visible);
    m_firstVisible = std::max(m_firstVisible, m_firstVisibleMinimum);
    if (m_selection >= 0 && visible > 0) {
        if (m_selection < m_firstVisible) m_firstVisible = m_selection;
        else if (m_selection >= m_firstVisible + visible) m_firstVisible = m_selection - visible + 1;
    }
}

void CGUIListCtrl::ItemOrigin(float& x, float& y, float& stepX, float& stepY) const {
    const float itemWidth = GetItemWidth(), itemHeight = GetItemHeight();
    const float left = static_cast<float>(m_template.left), top = static_cast<float>(m_template.top);
    const float offset = static_cast<float>(m_itemOffsetX);
    switch (m_direction) {
    case kBottomUp:
        // The template's left and top are subtracted because drawing adds each child's own
        // position back. A child at the template's left edge thus lands exactly on the item
        // offset.
        x = offset - left;
        // Items stack upward from the bottom edge: with height 200, item height 40 and top 0, the
        // first is at 160 and the next at 120.
        y = GetHeight() - itemHeight - top;
        stepX = static_cast<float>(m_spacingX);
        stepY = -itemHeight;
        break;
    case kLeftToRight:
        x = offset - left;
        y = -top;
        stepX = itemWidth;
        stepY = static_cast<float>(m_spacingY);
        break;
    case kRightToLeft:
        x = GetWidth() - itemWidth - left + offset;
        y = -top;
        stepX = -itemWidth;
        stepY = static_cast<float>(m_spacingY);
        break;
    // Also catches direction values outside the enum, which Load does not filter.
    default:
        x = offset - left;
        y = -top;
        stepX = static_cast<float>(m_spacingX);
        stepY = itemHeight;
        break;
    }
}

void CGUIListCtrl::DrawContent(float x, float y, float, float, int32_t) {
    Scroll();
    const int32_t visible = GetVisibleCount();
    float originX = 0.0f, originY = 0.0f, stepX = 0.0f, stepY = 0.0f;
    ItemOrigin(originX, originY, stepX, stepY);
    const bool focused = IsFocused();
    for (int32_t item = m_firstVisible; item < m_firstVisible + visible && item < m_itemCount; ++item) {
        // The highlight shows only while the list has focus; otherwise the selected item looks
        // like the rest.
        const int32_t rowState = (item == m_selection && focused) ? static_cast<int32_t>(GUI_STATE_HIGHLIGHT) : static_cast<int32_t>(m_itemState);
        for (uint32_t i = 0; i < m_children.Count(); ++i) {
            CGUIBaseCtrl* child = m_children.Get(i);
            if (!(child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT)) child->SetState(rowState);
        }
        // Called after the states are set and before drawing, so an override can fill in the
        // children and still change their state for this item.
        DrawItem(item);
        for (uint32_t i = 0; i < m_children.Count(); ++i) {
            CGUIBaseCtrl* child = m_children.Get(i);
            if (child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT) continue;
            child->DrawAtPosition(x + originX + child->GetX(), y + originY + child->GetY());
        }
        originX += stepX;
        originY += stepY;
    }
    // Children outside the layout are drawn once, after the items and at their own positions, so
    // they appear on top.
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CGUIBaseCtrl* child = m_children.Get(i);
        if (child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT) child->DrawAtPosition(x + child->GetX(), y + child->GetY());
    }
}

int CGUIListCtrl::HitTestActive(float px, float py) {
    const int hit = CGUIValueCtrl::HitTestActive(px, py);
    // Cleared before the early return, so a pointer that misses the list also leaves no pointer
    // item.
    m_pointerItem = -1;
    if (!hit) return hit;
    Scroll();
    float x = 0.0f, y = 0.0f;
    GetScreenPosition(x, y);
    const float itemWidth = GetItemWidth(), itemHeight = GetItemHeight();
    float stepX = 0.0f, stepY = 0.0f;
    // Mirrors the directions in ItemOrigin and must change with it. Template left and top are not
    // subtracted here, because no child position is added and x, y is the item's own corner.
    switch (m_direction) {
    case kBottomUp:
        x += m_itemOffsetX;
        y += GetHeight() - itemHeight;
        stepX = static_cast<float>(m_spacingX);
        stepY = -itemHeight;
        break;
    case kLeftToRight:
        x += m_itemOffsetX;
        stepX = itemWidth;
        stepY = static_cast<float>(m_spacingY);
        break;
    case kRightToLeft:
        x += GetWidth() - itemWidth + m_itemOffsetX;
        stepX = -itemWidth;
        stepY = static_cast<float>(m_spacingY);
        break;
    default:
        x += m_itemOffsetX;
        stepX = static_cast<float>(m_spacingX);
        stepY = itemHeight;
        break;
    }
    const int32_t visible = GetVisibleCount();
    for (int32_t item = m_firstVisible; item < m_firstVisible + visible && item < m_itemCount; ++item) {
        // The comparisons are strict, so a point exactly on an edge belongs to no item. The
        // spacing is part of the item's area.
        if (x < px && px < x + itemWidth && y < py && py < y + itemHeight && IsItemSelectable(item)) {
            if (m_selection != item) Select(item);
            m_pointerItem = item;
            break;
        }
        x += stepX;
        y += stepY;
    }
    // A point on the list but on no item still counts as a hit; m_pointerItem tells the two cases
    // apart.
    return hit;
}

bool CGUIListCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadValue(reader, context)) return false;
    const uint16_t v = context.version;
    // Older files keep the values the list already has, such as 5 items and no spacing after a
    // reset.
    if (v >= 10) {
        const int32_t limit = static_cast<int32_t>(kGUIMaxCoordinate);
        m_spacingX = GUIClampInt(reader.I32(), -limit, limit);
        m_spacingY = GUIClampInt(reader.I32(), -limit, limit);
        m_itemOffsetX = GUIClampInt(reader.I32(), -limit, limit);
        m_itemCount = GUIClampInt(reader.I32(), 0, limit);
    }
    if (v >= 16) m_direction = reader.I32();
    // Up to version 22 the list takes the pointer flag whatever the file stored.
    if (v <= 22) SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    return reader.Ok();
}
