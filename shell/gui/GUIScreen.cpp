/*
 * Draws a page's background and controls, keeps one control selected and turns an input code into
 * an event record or a change of selection. Load fills the control list and the default; Enter
 * then picks the first selection, and HitTest or followed links move it later, through SelectCtrl.
 * FireEvent asks the screen's own records before the selected control's and passes the latter's
 * answer through FollowLinks. The screen deletes its controls but not its bitmap, which belongs
 * elsewhere.
 */
#include "shell/gui/GUIScreen.h"

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIBitmap.h"
#include "shell/gui/GUIBitmapManager.h"
#include "shell/gui/GUIFactory.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIPicture.h"
#include "shell/gui/GUIRenderer.h"

namespace {

// Bounds the walk through Select Control records: a layout can link controls in a ring.
constexpr int kMaxLinkSteps = 64;

bool IsSelectableTarget(const CGUIBaseCtrl* control) {
    return control->GetState() != GUI_STATE_DISABLED && control->IsDisplayed();
}

}  // namespace

CGUIScreen::CGUIScreen() : CGUIObject(GUI_SCREEN) {}

CGUIScreen::~CGUIScreen() {
    for (uint32_t i = 0; i < m_controls.Count(); ++i) delete m_controls.Get(i);
}

void CGUIScreen::Draw() {
    if (m_bitmap && m_bitmap->GetPicture()) m_bitmap->GetPicture()->Draw(255);
    for (uint32_t i = 0; i < m_controls.Count(); ++i) m_controls.Get(i)->DrawAt(m_originX, m_originY);
}

void CGUIScreen::DrawInState(int32_t state) {
    if (m_bitmap && m_bitmap->GetPicture()) m_bitmap->GetPicture()->Draw(255);
    for (uint32_t i = 0; i < m_controls.Count(); ++i) {
        m_controls.Get(i)->DrawAtInState(m_originX, m_originY, state);
    }
}

void CGUIScreen::GetRect(GUIRect& out) const {
    int32_t width = 0, height = 0;
    if (g_pGUIRenderer) g_pGUIRenderer->GetRenderSize(width, height);
    out = GUIRect{0, 0, width, height};
}

void CGUIScreen::GetScreenRect(GUIRect& out) const {
    int32_t width = 0, height = 0;
    if (g_pGUIRenderer) g_pGUIRenderer->GetRenderSize(width, height);
    out = GUIRect{static_cast<int32_t>(m_originX), static_cast<int32_t>(m_originY), width, height};
}

void CGUIScreen::ReplaceSpriteSet(CGUISpriteSet* oldSet, CGUISpriteSet* newSet) {
    for (uint32_t i = 0; i < m_controls.Count(); ++i) m_controls.Get(i)->ReplaceSpriteSet(oldSet, newSet);
}

void CGUIScreen::ReplaceFont(CGUIFont* oldFont, CGUIFont* newFont) {
    for (uint32_t i = 0; i < m_controls.Count(); ++i) m_controls.Get(i)->ReplaceFont(oldFont, newFont);
}

void CGUIScreen::BroadcastEvent(int32_t eventId, CGUIObject* argument) {
    OnEvent(eventId, argument);
    for (uint32_t i = 0; i < m_controls.Count(); ++i) m_controls.Get(i)->BroadcastEvent(eventId, argument);
}

// Only the selected control is updated; the others get no call from here.
void CGUIScreen::Update() {
    if (m_selected) m_selected->Update();
}

void CGUIScreen::Scale(float scaleX, float scaleY) {
    for (uint32_t i = 0; i < m_controls.Count(); ++i) m_controls.Get(i)->Scale(scaleX, scaleY);
    m_originX *= scaleX;
    m_originY *= scaleY;
}

// Looks at the screen's own records only, not its controls'. The manager's PushHistory relies on
// the answer: a screen without a way back starts a new history.
int CGUIScreen::HasBackEvent() const {
    for (uint32_t i = 0; i < EventCount(); ++i) {
        const CGUIEvent* record = GetEvent(i);
        if (record->inputCode >= 0 && record->inputCode < kGUIInputCount &&
            record->action == GUI_ACTION_BACK_SCREEN) {
            return 1;
        }
    }
    return 0;
}

CGUIBaseCtrl* CGUIScreen::FindCtrl(uint32_t id) const {
    for (uint32_t i = 0; i < m_controls.Count(); ++i) {
        if (m_controls.Get(i)->GetId() == id) return m_controls.Get(i);
    }
    return nullptr;
}

// A non-null default also sets m_reselect, so the next Enter moves the selection there even if
// another control was left selected.
void CGUIScreen::SetDefault(CGUIBaseCtrl* control) {
    m_default = control;
    m_reselect = control ? 1 : 0;
}

// A control that is not selectable is refused before anything changes, so the old selection
// survives. During the deselected event m_selected still names the old control. Selecting the same
// control again sends both events again.
int CGUIScreen::SelectCtrl(CGUIBaseCtrl* control) {
    if (control && !(control->GetFlags() & GUI_FLAG_SELECTABLE)) return 0;
    int result = 0;
    if (m_selected) {
        CGUIBaseCtrl* previous = m_selected;
        previous->SetState(GUI_STATE_NORMAL);
        previous->SetSelected(0);
        result = previous->SendEvent(GUI_EVENT_CTRL_DESELECTED);
    }
    m_selected = control;
    if (control) {
        control->SetState(GUI_STATE_HIGHLIGHT);
        control->SetSelected(1);
        result = control->SendEvent(GUI_EVENT_CTRL_SELECTED);
    }
    return result;
}

// An unknown id gives null, which clears the selection instead of leaving it alone.
int CGUIScreen::SelectCtrlById(uint32_t id) { return SelectCtrl(FindCtrl(id)); }

// Keeps the selection from an earlier visit unless m_reselect asks for the default again. Without
// a default the last control in the list is tried, and nothing gets selected if it refuses. The
// event mode ends at 1 whatever it was before, so a caller needing another mode must restore it,
// as SetCurrentScreen does.
void CGUIScreen::Enter() {
    SetGUIEventMode(0);
    if (!m_selected || m_reselect) {
        if (m_default) {
            SelectCtrl(m_default);
        } else if (m_controls.Count() > 0) {
            SelectCtrl(m_controls.Get(m_controls.Count() - 1));
        }
    }
    m_reselect = 0;
    SetGUIEventMode(1);
}

// Null from the screen's own records ends the input here. Otherwise a record that changes screens
// wins over the selected control; any other is dropped in favour of what the control answers.
CGUIEvent* CGUIScreen::FireEvent(int32_t inputCode) {
    CGUIEvent* record = CGUIObject::FireEvent(inputCode);
    if (!record || record->action == GUI_ACTION_SELECT_SCREEN || record->action == GUI_ACTION_BACK_SCREEN ||
        !m_selected) {
        return record;
    }
    CGUIEvent* controlRecord = m_selected->FireEvent(inputCode);
    return controlRecord ? FollowLinks(controlRecord) : nullptr;
}

CGUIEvent* CGUIScreen::ProcessEvent(CGUIEvent* record) {
    CGUIEvent* left = CGUIObject::ProcessEvent(record);
    return left ? FollowLinks(left) : nullptr;
}

// Resolves links by firing the same input code on each target. Null means the input was used up,
// or that a Notify Control chain met a missing or disabled target or passed 64 steps.
CGUIEvent* CGUIScreen::FollowLinks(CGUIEvent* record) {
    int steps = 0;
    while (record && record->action == GUI_ACTION_NOTIFY_CONTROL) {
        CGUIBaseCtrl* target = static_cast<CGUIBaseCtrl*>(record->target);
        if (!target || target->GetState() == GUI_STATE_DISABLED || ++steps > kMaxLinkSteps) return nullptr;
        record = target->FireEvent(record->inputCode);
    }
    CGUIEvent* first = record;
    steps = 0;
    // Steps over targets that are disabled or hidden by asking them where the same input leads. If
    // A links to B, B is disabled and B links to C, then C is selected. When no usable target
    // turns up, the first Select Control record is returned unfollowed. The comparison with first
    // ends a ring that comes back to it; the step limit ends a ring that does not.
    while (record && record->action == GUI_ACTION_SELECT_CONTROL) {
        CGUIBaseCtrl* target = static_cast<CGUIBaseCtrl*>(record->target);
        if (!target) break;
        if (IsSelectableTarget(target)) {
            SelectCtrl(target);
            return nullptr;
        }
        record = target->FireEvent(record->inputCode);
        if (record == first || ++steps > kMaxLinkSteps) break;
    }
    return first;
}

// Walks backwards because later controls are drawn on top. A disabled or hidden control under the
// point ends the search with null, so it shields those beneath it. A control that refuses
// selection is still returned.
CGUIBaseCtrl* CGUIScreen::HitTest(float x, float y) {
    if (!AcceptsPointer()) return nullptr;
    for (uint32_t i = m_controls.Count(); i-- > 0;) {
        CGUIBaseCtrl* control = m_controls.Get(i);
        if (!control->HitTestActive(x, y)) continue;
        if (control->GetState() == GUI_STATE_DISABLED || !control->IsDisplayed()) return nullptr;
        if (control != m_selected) SelectCtrl(control);
        return control;
    }
    return nullptr;
}

bool CGUIScreen::Load(ByteReader& reader, const CGUILoadContext& context) {
    const uint16_t v = context.version;
    if (!LoadName(reader, v)) return false;
    if (v >= 28) m_layoutMode = reader.U8();
    char bitmapName[kGUINameSize];
    if (!GUIReadString(reader, bitmapName, sizeof bitmapName)) return false;
    if (bitmapName[0] && context.bitmapManager) m_bitmap = context.bitmapManager->FindByName(bitmapName);
    const uint32_t count = reader.U32();
    // Every control record holds at least its type.
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    // The count has been checked against the remaining bytes by now, so a damaged file cannot ask
    // for a huge list.
    m_controls.SetMaxSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        CGUIBaseCtrl* control = LoadControl(reader, context, this);
        // Controls added before a failure stay in the list and are deleted with the screen.
        if (!control) return false;
        // Files before version 20 lose their hidden controls here, so a default id naming one of
        // them finds nothing below.
        if (v >= 20 || control->IsDisplayed()) {
            m_controls.Add(control);
        } else {
            delete control;
        }
    }
    if (v >= 2) {
        const uint32_t defaultId = reader.U32();
        if (reader.Failed()) return false;
        if (defaultId != 0) {
            m_default = FindCtrl(defaultId);
            m_reselect = m_default ? 1 : 0;
        }
    }
    return true;
}
