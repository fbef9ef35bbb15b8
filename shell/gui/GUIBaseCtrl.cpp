/*
 * Keeps a control's rectangle relative to its parent and turns it into drawing, hit tests and
 * state changes. The draw variants end in DrawState, which checks visibility and the state's
 * presence before handing over to DrawContent, the hook that derived classes fill. Loading has two
 * steps: LoadCommon reads raw layout coordinates in a form that depends on the file version, then
 * Place fits them to the render target. Place changes the stored values themselves, so a second
 * run without a new read would move or scale the control again.
 */
#include "shell/gui/GUIBaseCtrl.h"

#include <cmath>

#include "Core/ByteStream.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUIScreen.h"

namespace {

constexpr uint32_t kPlaceholderRed = 0xFFFF0000u;

// One axis of the anchor placement: keeps the control's distance to the nearest of the layout
// rectangle's edges or centre, measured again from the safe rectangle.
float AnchorAxis(float position, float size, float layoutLow, float layoutHigh, float safeLow, float safeHigh) {
    const float low = position - layoutLow;
    const float high = layoutHigh - (position + size);
    const float centre = (position + size * 0.5f) - (layoutLow + layoutHigh) * 0.5f;
    const float safeCentre = (safeLow + safeHigh) * 0.5f;
    const float absCentre = std::fabs(centre);
    // A control that fills the axis to within 5 units on both sides stays centred at its own size.
    // With layout 0..640, safe 96..1184, position 0 and size 640, the result is 640 + 0 - 320 =
    // 320. Without this test such a control would match none of the cases below and keep its raw
    // position.
    if (low <= 5.0f && high <= 5.0f) return safeCentre + centre - size * 0.5f;
    // With the same rectangles, position 20 and size 100 give low 20, high 520 and a centre
    // distance of 250, so the result is 20 + 96 = 116.
    if (low < absCentre && low < high) return low + safeLow;
    if (low > absCentre && high > absCentre) return safeCentre + centre - size * 0.5f;
    // Position 500 and size 100 leave 40 to the high edge, so the result is 1184 - 140 = 1044,
    // again 40 short of the edge.
    if (high < absCentre && low > high) return safeHigh - (size + high);
    // Ties end here unchanged: position 150 with size 40 is 150 from both the low edge and the
    // centre.
    return position;
}

}  // namespace

// Derived parts are not yet constructed when the event goes out, so a virtual call made on this
// object during it reaches this class's version.
CGUIBaseCtrl::CGUIBaseCtrl(int32_t type) : CGUIObject(type) {
    ResetBaseFields();
    SendEvent(GUI_EVENT_SHOW);
}

void CGUIBaseCtrl::ResetBaseFields() {
    m_x = m_y = m_width = m_height = 0.0f;
    m_state = GUI_STATE_NORMAL;
    m_flags = kGUIResetFlags;
    for (StateData& state : m_states) state = StateData{};
}

void CGUIBaseCtrl::Reset() {
    ResetBaseFields();
    SendEvent(GUI_EVENT_SHOW);
}

void CGUIBaseCtrl::Draw() { DrawState(m_x, m_y, m_width, m_height, m_state); }

// The far edges are truncated from the sum, not from the size: x 10.6 with width 20.6 gives
// 10..31, which is 21 wide.
void CGUIBaseCtrl::GetRect(GUIRect& out) const {
    out.left = static_cast<int32_t>(m_x);
    out.top = static_cast<int32_t>(m_y);
    out.right = static_cast<int32_t>(m_x + m_width);
    out.bottom = static_cast<int32_t>(m_y + m_height);
}

void CGUIBaseCtrl::GetScreenRect(GUIRect& out) const {
    float x = 0.0f, y = 0.0f;
    GetScreenPosition(x, y);
    out.left = static_cast<int32_t>(x);
    out.top = static_cast<int32_t>(y);
    out.right = static_cast<int32_t>(x + m_width);
    out.bottom = static_cast<int32_t>(y + m_height);
}

void CGUIBaseCtrl::SetScreenPosition(float x, float y) {
    float px = 0.0f, py = 0.0f;
    GetParentScreenPosition(px, py);
    m_x = x - px;
    m_y = y - py;
}

void CGUIBaseCtrl::GetScreenPosition(float& x, float& y) const {
    GetParentScreenPosition(x, y);
    x += m_x;
    y += m_y;
}

// The factors are plain multipliers, while the state scales are percentages: a factor of 1.5 turns
// 100 into 150.
void CGUIBaseCtrl::Scale(float scaleX, float scaleY) {
    m_x *= scaleX;
    m_width *= scaleX;
    m_y *= scaleY;
    m_height *= scaleY;
    for (StateData& state : m_states) {
        state.scaleX *= scaleX;
        state.scaleY *= scaleY;
    }
}

// The "At" variants add an offset to the stored position and the "AtPosition" ones replace it.
// Neither the stored position nor the current state changes.
void CGUIBaseCtrl::DrawAt(float dx, float dy) { DrawState(m_x + dx, m_y + dy, m_width, m_height, m_state); }
void CGUIBaseCtrl::DrawInState(int32_t state) { DrawState(m_x, m_y, m_width, m_height, state); }
void CGUIBaseCtrl::DrawAtInState(float dx, float dy, int32_t state) {
    DrawState(m_x + dx, m_y + dy, m_width, m_height, state);
}
void CGUIBaseCtrl::DrawAtPosition(float px, float py) { DrawState(px, py, m_width, m_height, m_state); }
void CGUIBaseCtrl::DrawAtPositionInState(float px, float py, int32_t state) {
    DrawState(px, py, m_width, m_height, state);
}

void CGUIBaseCtrl::DrawState(float x, float y, float width, float height, int32_t state) {
    if (!IsDisplayed() || !IsValidState(state)) return;
    if (!IsStatePresent(state)) {
        DrawPlaceholder(x, y, width, height, kPlaceholderRed);
        return;
    }
    // With the matching flag set, the highlight or disabled content is an overlay, so the normal
    // content has to be drawn first, beneath it.
    const bool overNormal = (state == GUI_STATE_HIGHLIGHT && (m_flags & GUI_FLAG_OVER_SELECTED)) ||
                            (state == GUI_STATE_DISABLED && (m_flags & GUI_FLAG_OVER_DISABLED));
    if (overNormal) DrawContent(x, y, width, height, GUI_STATE_NORMAL);
    DrawContent(x, y, width, height, state);
}

void CGUIBaseCtrl::DrawPlaceholder(float x, float y, float width, float height, uint32_t argb) {
    if (!g_pGUIRenderer) return;
    const float r = x + width, b = y + height;
    g_pGUIRenderer->DrawLine(x, y, r, y, argb);
    g_pGUIRenderer->DrawLine(r, y, r, b, argb);
    g_pGUIRenderer->DrawLine(r, b, x, b, argb);
    g_pGUIRenderer->DrawLine(x, b, x, y, argb);
    g_pGUIRenderer->DrawLine(x, y, r, b, argb);
    g_pGUIRenderer->DrawLine(r, y, x, b, argb);
}

void CGUIBaseCtrl::SetStateAngle(float angle, int32_t state) {
    if (IsValidState(state)) m_states[state].angle = angle;
}
// The getters answer an invalid state with neutral values: angle 0, scale 100, opaque white and no
// flags. Having no flags also makes IsStatePresent false for it.
float CGUIBaseCtrl::GetStateAngle(int32_t state) const { return IsValidState(state) ? m_states[state].angle : 0.0f; }
void CGUIBaseCtrl::SetStateScaleX(float percent, int32_t state) {
    if (IsValidState(state)) m_states[state].scaleX = percent;
}
float CGUIBaseCtrl::GetStateScaleX(int32_t state) const {
    return IsValidState(state) ? m_states[state].scaleX : 100.0f;
}
void CGUIBaseCtrl::SetStateScaleY(float percent, int32_t state) {
    if (IsValidState(state)) m_states[state].scaleY = percent;
}
float CGUIBaseCtrl::GetStateScaleY(int32_t state) const {
    return IsValidState(state) ? m_states[state].scaleY : 100.0f;
}
void CGUIBaseCtrl::SetStateColour(uint32_t argb, int32_t state) {
    if (IsValidState(state)) m_states[state].colour = argb;
}
uint32_t CGUIBaseCtrl::GetStateColour(int32_t state) const {
    return IsValidState(state) ? m_states[state].colour : 0xFFFFFFFFu;
}
uint16_t CGUIBaseCtrl::GetStateFlags(int32_t state) const { return IsValidState(state) ? m_states[state].flags : 0; }
int CGUIBaseCtrl::HitTestRect(float x, float y) const {
    GUIRect rect;
    GetScreenRect(rect);
    // The borders are excluded: in 10..110, x = 10 and x = 110 miss. A control with no width or
    // height is never hit.
    return (rect.left < x && x < rect.right && rect.top < y && y < rect.bottom) ? 1 : 0;
}

int CGUIBaseCtrl::HitTestActive(float x, float y) {
    if (AcceptsPointer() == 1 && IsDisplayed()) return HitTestRect(x, y);
    return 0;
}

int CGUIBaseCtrl::AdjustRect(float dx, float dy, float dw, float dh) {
    // Both new sizes must exceed 10 or nothing changes, not even the position: width 50 with dw
    // -40 is refused.
    if (!(m_width + dw > 10.0f && m_height + dh > 10.0f)) return 0;
    Move(dx, dy);
    SetWidth(m_width + dw);
    SetHeight(m_height + dh);
    return 1;
}

void CGUIBaseCtrl::GetContentRect(GUIRect& out) const {
    float width = 0.0f, height = 0.0f;
    GetContentSize(width, height);
    out.left = static_cast<int32_t>(m_x);
    out.top = static_cast<int32_t>(m_y);
    out.right = static_cast<int32_t>(m_x + width);
    out.bottom = static_cast<int32_t>(m_y + height);
}

int CGUIBaseCtrl::SetState(int32_t state) {
    if (!IsValidState(state) || !IsStatePresent(state) || state == m_state) return 0;
    // The state is stored before the event is sent, so a handler that asks for it sees the new
    // one.
    m_state = state;
    SendEvent(GUI_EVENT_STATE_CHANGE);
    return 1;
}

// Changes the flag alone; IsFocused ignores it and asks the screen instead.
void CGUIBaseCtrl::SetSelected(int on) {
    if (on) {
        m_flags = static_cast<uint16_t>(m_flags | GUI_FLAG_SELECTED);
    } else {
        m_flags = static_cast<uint16_t>(m_flags & ~GUI_FLAG_SELECTED);
    }
}

bool CGUIBaseCtrl::IsFocused() const {
    const CGUIScreen* screen = static_cast<const CGUIScreen*>(FindAncestor(GUI_SCREEN));
    return screen && screen->GetSelected() == this;
}

// The control must be attached to its parent first, because Place finds the screen through the
// ancestors.
bool CGUIBaseCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadCommon(reader, context)) return false;
    Place(context);
    return true;
}

bool CGUIBaseCtrl::LoadCommon(ByteReader& reader, const CGUILoadContext& context) {
    const uint16_t v = context.version;
    if (!LoadName(reader, v)) return false;
    if (v >= 13) {
        m_flags = reader.U16();
        // Files of versions 13 to 24 get bits 7 to 10 set, whatever they store.
        if (v <= 24) m_flags = static_cast<uint16_t>(m_flags | 0x0780);
    }
    m_x = GUIClampFloat(reader.F32(), 0.0f);
    m_y = GUIClampFloat(reader.F32(), 0.0f);
    m_width = GUIClampFloat(reader.F32(), 0.0f);
    m_height = GUIClampFloat(reader.F32(), 0.0f);
    const uint32_t stateCount = reader.U32();
    // The count indexes m_states, so a larger one is rejected before the loop. Fewer states are
    // accepted, and the rest keep their values.
    if (reader.Failed() || stateCount > kGUIStateCount) return false;
    for (uint32_t i = 0; i < stateCount; ++i) {
        StateData& state = m_states[i];
        if (v >= 13) state.flags = reader.U16();
        state.angle = GUIClampFloat(reader.F32(), 0.0f);
        state.scaleX = GUIClampFloat(reader.F32(), 100.0f);
        state.scaleY = GUIClampFloat(reader.F32(), 100.0f);
        if (v <= 12) {
            if (reader.U32()) state.flags |= GUI_STATE_OLD;
            else state.flags = static_cast<uint16_t>(state.flags & ~GUI_STATE_OLD);
        }
        if (v >= 27) {
            // Separate declarators are evaluated in order, which matches the byte order in the
            // file. Bytes 11 22 33 44 (hex) become 0x44112233.
            const uint32_t r = reader.U8(), g = reader.U8(), b = reader.U8(), a = reader.U8();
            state.colour = (a << 24) | (r << 16) | (g << 8) | b;
        } else {
            state.colour = reader.U32();
        }
        if (v <= 12) {
            // The value is read for the third state too, to keep the reader in step, but its bit
            // is 0 and changes nothing.
            const uint32_t over = reader.U32();
            const uint16_t bit = i == 0 ? GUI_FLAG_OVER_SELECTED : (i == 1 ? GUI_FLAG_OVER_DISABLED : 0);
            if (over) m_flags = static_cast<uint16_t>(m_flags | bit);
            else m_flags = static_cast<uint16_t>(m_flags & ~bit);
        }
        if (v >= 3 && v <= 12) {
            if (reader.U32()) state.flags |= GUI_STATE_FILTERED;
            else state.flags = static_cast<uint16_t>(state.flags & ~GUI_STATE_FILTERED);
        }
    }
    if (v <= 12) {
        reader.Skip(1);
        // Bit i marks state i, so 5 marks states 0 and 2. A clear bit leaves the flag as it was.
        const uint8_t present = reader.U8();
        for (int i = 0; i < kGUIStateCount; ++i) {
            if (present & (1u << i)) m_states[i].flags |= GUI_STATE_PRESENT;
        }
    }
    if (v <= 3) {
        // Event records of the oldest files lived in the control block; the events section
        // that replaced them is what counts, so these are read past.
        const uint32_t oldEvents = reader.U32();
        // The count is checked against 16-byte records before it is used to skip.
        if (reader.Failed() || !reader.CanRead(oldEvents, 16)) return false;
        reader.Skip(static_cast<size_t>(oldEvents) * 16);
    }
    if (v >= 5 && v <= 12) {
        if (reader.U32()) m_flags = static_cast<uint16_t>(m_flags | GUI_FLAG_VISIBLE);
        else m_flags = static_cast<uint16_t>(m_flags & ~GUI_FLAG_VISIBLE);
    }
    // Most reads above are not checked one by one; a failure among them shows here, after fields
    // may already have been overwritten.
    return reader.Ok();
}

void CGUIBaseCtrl::Place(const CGUILoadContext& context) {
    const CGUIScreen* screen = static_cast<const CGUIScreen*>(FindAncestor(GUI_SCREEN));
    // Without a screen, centre mode applies but onScreen is false, so the control stays as read.
    const uint8_t mode = screen ? screen->GetLayoutMode() : kGUILayoutCentre;
    const bool onScreen = screen && GetParent() == screen;
    if (mode & kGUILayoutCentre) {
        // Only direct children of the screen are shifted; deeper controls store positions relative
        // to their parent and follow it.
        if (onScreen) {
            m_x += g_GUIScale.extraWidth * 0.5f;
            m_y += g_GUIScale.extraHeight * 0.5f;
        }
    } else if (!(mode & kGUILayoutAnchor)) {
        // Stretching applies at every depth, since a parent passes on its position but not its
        // scale.
        m_x *= g_GUIScale.scaleX;
        m_width *= g_GUIScale.scaleX;
        m_y *= g_GUIScale.scaleY;
        m_height *= g_GUIScale.scaleY;
        for (StateData& state : m_states) {
            state.scaleX *= g_GUIScale.scaleX;
            state.scaleY *= g_GUIScale.scaleY;
        }
    } else if (onScreen) {
        const GUIRect& layout = context.layout;
        const GUIRect& safe = context.safe;
        // Anchoring moves the control but keeps its size.
        m_x = AnchorAxis(m_x, m_width, static_cast<float>(layout.left), static_cast<float>(layout.right),
                         static_cast<float>(safe.left), static_cast<float>(safe.right));
        m_y = AnchorAxis(m_y, m_height, static_cast<float>(layout.top), static_cast<float>(layout.bottom),
                         static_cast<float>(safe.top), static_cast<float>(safe.bottom));
    }
}
