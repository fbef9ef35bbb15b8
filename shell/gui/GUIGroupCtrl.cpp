/*
 * Passes drawing, scaling, state changes, events and resource queries on to a list of owned
 * children, so nested groups are reached by recursion. Children arrive through AddSubCtrl, either
 * from code or from LoadGroup, and changes made through the add, remove and delete methods end in
 * the virtual Layout so that a derived class can recompute what depends on them. The group's size
 * follows from its children: GetBounds feeds GetContentSize, which sets the lower limit in
 * SetWidth and SetHeight.
 */
#include "shell/gui/GUIGroupCtrl.h"

#include <algorithm>

#include "Core/ByteStream.h"
#include "shell/gui/GUIFactory.h"
#include "shell/gui/GUILoadContext.h"

CGUIGroupCtrl::CGUIGroupCtrl(int32_t type) : CGUIBaseCtrl(type) { ResetGroupFields(); }

CGUIGroupCtrl::~CGUIGroupCtrl() {
    // The list's own destructor frees only its pointer array, so the children must be deleted
    // here.
    for (uint32_t i = 0; i < m_children.Count(); ++i) delete m_children.Get(i);
}

// Runs from the constructor as well as from Reset. It empties the list directly instead of through
// DeleteAllSubCtrls, so Layout is not called.
void CGUIGroupCtrl::ResetGroupFields() {
    for (uint32_t i = 0; i < m_children.Count(); ++i) delete m_children.Get(i);
    m_children.Clear();
    for (StateData& state : m_states) state.flags |= GUI_STATE_PRESENT;
}

void CGUIGroupCtrl::Reset() {
    CGUIBaseCtrl::Reset();
    ResetGroupFields();
}

int CGUIGroupCtrl::UsesSpriteSet(const CGUISpriteSet* set) const {
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        if (m_children.Get(i)->UsesSpriteSet(set)) return 1;
    }
    return 0;
}

int CGUIGroupCtrl::UsesFont(const CGUIFont* font) const {
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        if (m_children.Get(i)->UsesFont(font)) return 1;
    }
    return 0;
}

void CGUIGroupCtrl::ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) {
    for (uint32_t i = 0; i < m_children.Count(); ++i) m_children.Get(i)->ReplaceSpriteSet(oldSet, newSet);
}

void CGUIGroupCtrl::ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) {
    for (uint32_t i = 0; i < m_children.Count(); ++i) m_children.Get(i)->ReplaceFont(oldFont, newFont);
}

void CGUIGroupCtrl::BroadcastEvent(int32_t eventId, CGUIObject* argument) {
    // The group handles the event before its children do.
    OnEvent(eventId, argument);
    for (uint32_t i = 0; i < m_children.Count(); ++i) m_children.Get(i)->BroadcastEvent(eventId, argument);
}

void CGUIGroupCtrl::Scale(float scaleX, float scaleY) {
    for (uint32_t i = 0; i < m_children.Count(); ++i) m_children.Get(i)->Scale(scaleX, scaleY);
    CGUIBaseCtrl::Scale(scaleX, scaleY);
}

int CGUIGroupCtrl::SetState(int32_t state) {
    // When the base class refuses the state, the children keep theirs. After that their own
    // results are ignored, so one child's refusal does not fail the group.
    if (!CGUIBaseCtrl::SetState(state)) return 0;
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CGUIBaseCtrl* child = m_children.Get(i);
        if (!(child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT)) child->SetState(state);
    }
    return 1;
}

bool CGUIGroupCtrl::GetBounds(GUIRect& out) const {
    bool any = false;
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        const CGUIBaseCtrl* child = m_children.Get(i);
        if (child->GetFlags() & GUI_FLAG_OUTSIDE_LAYOUT) continue;
        GUIRect rect;
        // SetWidth and SetHeight stretch a following child to the group's size. Measuring its
        // content instead keeps that stretched size from counting as content, which would stop the
        // group from shrinking again.
        if (child->GetFlags() & GUI_FLAG_FOLLOW_GROUP) child->GetContentRect(rect);
        else child->GetRect(rect);
        // The first counted child seeds the union, so the caller's rectangle needs no starting
        // value; it stays untouched when the result is false.
        if (!any) {
            out = rect;
            any = true;
        } else {
            out.left = std::min(out.left, rect.left);
            out.top = std::min(out.top, rect.top);
            out.right = std::max(out.right, rect.right);
            out.bottom = std::max(out.bottom, rect.bottom);
        }
    }
    return any;
}

void CGUIGroupCtrl::GetContentSize(float& width, float& height) const {
    // A group without children measures 20 by 20. One whose children are all outside the layout
    // takes the other path and gets the size of a default rectangle.
    if (m_children.Count() == 0) {
        width = height = 20.0f;
        return;
    }
    GUIRect bounds;
    if (!GetBounds(bounds)) bounds = GUIRect{};
    width = static_cast<float>(bounds.right - bounds.left);
    height = static_cast<float>(bounds.bottom - bounds.top);
}

void CGUIGroupCtrl::SetWidth(float width) {
    float contentWidth = 0.0f, contentHeight = 0.0f;
    GetContentSize(contentWidth, contentHeight);
    // The group never becomes narrower than its content: asking for 80 with content 120 gives 120,
    // and the following children receive that same 120.
    width = std::max(width, contentWidth);
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CGUIBaseCtrl* child = m_children.Get(i);
        if (!(child->GetFlags() & GUI_FLAG_FOLLOW_GROUP)) continue;
        // Both coordinates are zeroed, here and in SetHeight, so a following child starts at the
        // group's origin.
        child->SetPosition(0.0f, 0.0f);
        child->SetWidth(width);
    }
    CGUIBaseCtrl::SetWidth(width);
}

void CGUIGroupCtrl::SetHeight(float height) {
    float contentWidth = 0.0f, contentHeight = 0.0f;
    GetContentSize(contentWidth, contentHeight);
    height = std::max(height, contentHeight);
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CGUIBaseCtrl* child = m_children.Get(i);
        if (!(child->GetFlags() & GUI_FLAG_FOLLOW_GROUP)) continue;
        child->SetPosition(0.0f, 0.0f);
        child->SetHeight(height);
    }
    CGUIBaseCtrl::SetHeight(height);
}

void CGUIGroupCtrl::DrawContent(float x, float y, float, float, int32_t) {
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        CGUIBaseCtrl* child = m_children.Get(i);
        // Child positions are relative to the group, and each child is drawn in its own state, not
        // in the one passed in.
        child->DrawAtPositionInState(x + child->GetX(), y + child->GetY(), child->GetState());
    }
}

bool CGUIGroupCtrl::AddSubCtrl(CGUIBaseCtrl* control) {
    // On false the caller still owns the control; on true the group does. The parent is set before
    // Layout runs.
    if (!control || !m_children.Add(control)) return false;
    control->SetParent(this);
    Layout();
    return true;
}

void CGUIGroupCtrl::DeleteSubCtrl(CGUIBaseCtrl* control) {
    // Only a control found in this list is deleted, so a pointer to another group's child is left
    // alone.
    if (m_children.Remove(control)) delete control;
    Layout();
}

void CGUIGroupCtrl::RemoveSubCtrl(CGUIBaseCtrl* control) {
    // Ownership goes back to the caller, as it does for each child in RemoveAllSubCtrls.
    m_children.Remove(control);
    Layout();
}

void CGUIGroupCtrl::RemoveAllSubCtrls() {
    m_children.Clear();
    Layout();
}

void CGUIGroupCtrl::DeleteAllSubCtrls() {
    for (uint32_t i = 0; i < m_children.Count(); ++i) delete m_children.Get(i);
    m_children.Clear();
    Layout();
}

CGUIBaseCtrl* CGUIGroupCtrl::FindChild(uint32_t id) const {
    // Looks at direct children only, not inside nested groups; the first match wins.
    for (uint32_t i = 0; i < m_children.Count(); ++i) {
        if (m_children.Get(i)->GetId() == id) return m_children.Get(i);
    }
    return nullptr;
}

bool CGUIGroupCtrl::Load(ByteReader& reader, const CGUILoadContext& context) { return LoadGroup(reader, context); }

bool CGUIGroupCtrl::LoadGroup(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadCommon(reader, context)) return false;
    Place(context);
    // Loading replaces earlier children instead of adding to them.
    DeleteAllSubCtrls();
    const uint32_t count = reader.U32();
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    m_children.SetMaxSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        CGUIBaseCtrl* child = LoadControl(reader, context, this);
        // Children added before a damaged record stay in the group and are freed with it.
        if (!child) return false;
        // Before version 20 a child that is not displayed is dropped, but only after its record
        // has been read, so that the reader stands at the next one.
        if (context.version >= 20 || child->IsDisplayed()) {
            AddSubCtrl(child);
        } else {
            delete child;
        }
    }
    return true;
}
