/*
 * Ties two arrow controls to a value that can be stepped up and down; the derived class says
 * through CanStep whether a step is possible. HitTestActive remembers the arrow under the pointer,
 * and a following ProcessEvent turns an action input on a highlighted arrow into an increment or
 * decrement. Refresh sets the arrows' states again and has to be called after the value changes.
 */
#include "shell/gui/GUIValueCtrl.h"

#include "Core/ByteStream.h"
#include "shell/gui/GUILoadContext.h"

CGUIValueCtrl::CGUIValueCtrl(int32_t type) : CGUIGroupCtrl(type) { ResetValueFields(); }

void CGUIValueCtrl::ResetValueFields() {
    m_arrows[0] = m_arrows[1] = nullptr;
    m_pointerArrow = nullptr;
    m_clickEvent = CGUIEvent{};
    m_clickEvent.owner = this;
}

void CGUIValueCtrl::Reset() {
    CGUIGroupCtrl::Reset();
    ResetValueFields();
}

void CGUIValueCtrl::SetArrow(CGUIBaseCtrl* arrow, int32_t direction) {
    if (direction != kIncrement && direction != kDecrement) return;
    CGUIBaseCtrl* previous = m_arrows[direction];
    // One control may serve both directions, so its flag is cleared only when the other direction
    // does not use it as well.
    if (previous && previous != m_arrows[1 - direction]) {
        previous->SetFlags(static_cast<uint16_t>(previous->GetFlags() & ~GUI_FLAG_OUTSIDE_LAYOUT));
    }
    m_arrows[direction] = arrow;
    if (arrow) arrow->SetFlags(static_cast<uint16_t>(arrow->GetFlags() | GUI_FLAG_OUTSIDE_LAYOUT));
}

int32_t CGUIValueCtrl::RestingState(int32_t direction) const {
    return CanStep(direction) ? GUI_STATE_NORMAL : GUI_STATE_DISABLED;
}

void CGUIValueCtrl::Refresh() {
    for (int32_t i = 0; i < 2; ++i) {
        CGUIBaseCtrl* arrow = m_arrows[i];
        if (!arrow) continue;
        if (ShowsArrow(i) && !arrow->IsDisplayed()) {
            arrow->SetFlags(static_cast<uint16_t>(arrow->GetFlags() | GUI_FLAG_VISIBLE));
            arrow->SendEvent(GUI_EVENT_SHOW);
        }
        if (CanStep(i)) {
            // An arrow highlighted under the pointer keeps its highlight, so that it can be
            // clicked again straight away; ProcessEvent sets a step action only in that state.
            if (!(arrow == m_pointerArrow && arrow->GetState() == GUI_STATE_HIGHLIGHT)) {
                arrow->SetState(GUI_STATE_NORMAL);
            }
        } else {
            arrow->SetState(GUI_STATE_DISABLED);
        }
    }
}

int CGUIValueCtrl::HitTestActive(float x, float y) {
    const int hit = CGUIBaseCtrl::HitTestActive(x, y);
    for (int32_t i = 0; i < 2; ++i) {
        CGUIBaseCtrl* arrow = m_arrows[i];
        if (!arrow || !arrow->IsDisplayed()) continue;
        if (hit && arrow->HitTestRect(x, y)) {
            if (arrow->GetState() != GUI_STATE_DISABLED) arrow->SetState(GUI_STATE_HIGHLIGHT);
            m_pointerArrow = arrow;
        } else if (arrow->GetState() == GUI_STATE_HIGHLIGHT || arrow == m_pointerArrow) {
            // Also when the pointer left the whole control: an arrow must not stay armed for a
            // click made elsewhere.
            arrow->SetState(RestingState(i));
            if (arrow == m_pointerArrow) m_pointerArrow = nullptr;
        }
    }
    return hit;
}

CGUIEvent* CGUIValueCtrl::ProcessEvent(CGUIEvent* record) {
    if (m_pointerArrow && record->inputCode == GUI_INPUT_ACTION) {
        // The click is rewritten in a member copy, so the caller's record keeps its action; the
        // next click overwrites what the returned pointer shows.
        m_clickEvent = *record;
        if (m_pointerArrow->GetState() == GUI_STATE_HIGHLIGHT) {
            m_clickEvent.action = m_pointerArrow == m_arrows[kIncrement] ? GUI_ACTION_INCREMENT : GUI_ACTION_DECREMENT;
        }
        return &m_clickEvent;
    }
    return CGUIGroupCtrl::ProcessEvent(record);
}

bool CGUIValueCtrl::Load(ByteReader& reader, const CGUILoadContext& context) { return LoadValue(reader, context); }

bool CGUIValueCtrl::LoadValue(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadGroup(reader, context)) return false;
    const uint16_t v = context.version;
    // Sliders carry arrow ids from version 21 on, other value controls from version 24.
    if (!(v >= 24 || (v >= 21 && GetType() == SLIDER_CTRL))) return true;
    const uint32_t count = reader.U32();
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = reader.U32();
        // Ids past the second are read and dropped, which keeps the reader in step; 0 means no
        // arrow.
        if (i < 2 && id != 0) {
            if (CGUIBaseCtrl* child = FindChild(id)) SetArrow(child, static_cast<int32_t>(i));
        }
    }
    return reader.Ok();
}
