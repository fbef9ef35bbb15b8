/*
 * Lets the player rebind controls from a list built out of a fixed table. RebuildRows turns the
 * current page of the table and the mapper's bindings into rows. Action on a row starts an input
 * capture, Update waits for it to end and hands the result to AssignBinding, which clears
 * conflicts, stores the binding and rebuilds the rows. The bindings themselves live in the control
 * mapper; this list keeps just the rows and the state of the capture.
 */
#include "shell/screens/KeyConfigListCtrl.h"

#include "Core/Clock.h"
#include "Core/Input.h"
#include "Core/InputState.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "shell/gui/GUITextCtrl.h"

namespace key_config_list {

constexpr uint32_t kEscKey = 1;

// Real time drives the blink. Without a clock this stays 0, which leaves the highlight fully
// opaque.
uint32_t RealMilliseconds() { return g_pRealClock ? g_pRealClock->GetMilliseconds() : 0; }

}  // namespace key_config_list

// Order matters here: rows appear on their page in table order, and the two entries of an axis
// group receive the two directions of an axis in that order. Rows store an index into this table
// in 8 bits, so it must not outgrow 256 entries.
const KeyConfigEntry CKeyConfigListCtrl::kEntries[kEntryCount] = {
    {5, 0, 0xD09CB3A8u, 1, 3, 58},   {8, 0, 0x6A952543u, 1, 3, 58},   {7, 0, 0x8DB9DFB1u, 2, 3, 58},
    {6, 0, 0x2268D45Fu, 2, 3, 58},   {9, 0, 0xA53A09C2u, 3, 3, 58},   {10, 0, 0xA1BEA700u, 3, 3, 58},
    {11, 0, 0x3E05983Fu, 0, 1, 58},  {2, 0, 0x09947817u, 0, 7, 58},   {4, 0, 0x207ABC50u, 0, 1, 58},
    {54, 2, 0x3FB8CA9Bu, 0, 3, 58},  {55, 2, 0x1CD6F791u, 0, 3, 58},  {57, 2, 0x56FBB2FFu, 0, 3, 58},
    {56, 2, 0x07CD4CD7u, 0, 3, 58},  {47, 0, 0xF3858276u, 0, 1, 58},  {53, 0, 0xD81054F5u, 0, 3, 58},
    {0, 1, 0x0F0AED7Au, 0, 7, 58},   {1, 1, 0xDD18E3F6u, 0, 7, 58},   {17, 1, 0xB0BC00E4u, 0, 7, 58},
    {23, 1, 0xF92AB4C8u, 0, 7, 58},  {35, 1, 0xFC42AC26u, 0, 3, 58},  {36, 1, 0x5FFEE859u, 0, 3, 58},
    {50, 1, 0x42D8AC5Fu, 0, 3, 58},  {51, 1, 0x431B3AE7u, 0, 3, 58},  {52, 1, 0x1FFEA94Fu, 0, 3, 58},
    {48, 1, 0x71115093u, 0, 3, 58},
};

void CKeyConfigListCtrl::RebuildRows() {
    m_rowCount = 0;
    for (int32_t i = 0; i < kEntryCount && m_rowCount < kMaxRows; ++i) {
        const KeyConfigEntry& entry = kEntries[i];
        if (entry.page != m_page) continue;
        const uint32_t control = static_cast<uint32_t>(entry.control);
        const int32_t key = g_pControlMapper ? g_pControlMapper->FindBindingOfClass(BINDING_KEY, 0, control) : -1;
        const int32_t mouse =
            g_pControlMapper ? g_pControlMapper->FindBindingOfClass(BINDING_MOUSE_BUTTON, 0, control) : -1;
        // A control with no key and no mouse button still gets one key row, so there is something
        // to select and bind. With a mouse button alone it gets just the mouse row, and with both
        // it gets two rows.
        if (key != kBindingUnbound || mouse == kBindingUnbound) {
            m_rows[m_rowCount++] = Row{static_cast<uint8_t>(i), BINDING_KEY};
        }
        // The limit is tested again because the key row may just have taken the last place.
        if (mouse != kBindingUnbound && m_rowCount < kMaxRows) {
            m_rows[m_rowCount++] = Row{static_cast<uint8_t>(i), BINDING_MOUSE_BUTTON};
        }
    }
    SetItemCount(m_rowCount);
}

// A new binding replaces the first one of its own class, and an empty slot is used when there is
// none. With a key in slot 0 and a mouse button in slot 1, a new key overwrites slot 0 and a
// joystick button goes to slot 2.
void CKeyConfigListCtrl::SetControlBinding(int32_t control, int32_t binding) {
    if (!g_pControlMapper) return;
    const uint32_t c = static_cast<uint32_t>(control);
    const int32_t bindingClass = BindingClassOf(binding);
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        const int32_t old = g_pControlMapper->GetBinding(0, slot, c);
        if (old != kBindingUnbound && BindingClassOf(old) == bindingClass) {
            g_pControlMapper->SetBinding(0, slot, c, binding);
            return;
        }
    }
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        if (g_pControlMapper->GetBinding(0, slot, c) == kBindingUnbound) {
            g_pControlMapper->SetBinding(0, slot, c, binding);
            return;
        }
    }
    // Three slots of other classes: the control keeps them.
}

void CKeyConfigListCtrl::ClearBinding(int32_t binding, int32_t conflictGroup, int32_t onlyPage, bool firstOnly) {
    if (!g_pControlMapper) return;
    for (const KeyConfigEntry& entry : kEntries) {
        // An entry takes part when it belongs to the conflict group or when its own control number
        // equals the group's number.
        if (entry.conflictGroup != conflictGroup && entry.control != conflictGroup) continue;
        // A negative onlyPage means that entries of every page are searched.
        if (onlyPage >= 0 && entry.page != onlyPage) continue;
        for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
            const uint32_t control = static_cast<uint32_t>(entry.control);
            if (g_pControlMapper->GetBinding(0, slot, control) != binding) continue;
            g_pControlMapper->SetBinding(0, slot, control, kBindingUnbound);
            if (firstOnly) return;
        }
    }
}

void CKeyConfigListCtrl::AssignBinding(int32_t entryIndex, int32_t binding) {
    if (entryIndex < 0 || entryIndex >= kEntryCount || binding == kBindingUnbound) return;
    const KeyConfigEntry& entry = kEntries[entryIndex];
    // CapturedBinding gives an axis the code 3 * axis + 2. Axis 1 arrives as 5, and the group's
    // two controls get 3 and 4. Codes below 2 are kept out because the subtraction would take them
    // below zero.
    if (entry.axisGroup != 0 && BindingClassOf(binding) == BINDING_JOY_AXIS && BindingCodeOf(binding) >= 2) {
        // The axis's negative and positive codes go to the group's two rows in table order.
        int32_t direction = binding - 2;
        int32_t given = 0;
        for (const KeyConfigEntry& other : kEntries) {
            if (given == 2) break;
            if (other.axisGroup != entry.axisGroup) continue;
            SetControlBinding(other.control, direction++);
            ++given;
        }
    } else {
        // Page 2 gives up only the first slot holding the input; elsewhere every slot does.
        if (entry.page == 2) ClearBinding(binding, entry.conflictGroup, 2, true);
        else ClearBinding(binding, entry.conflictGroup, -1, false);
        SetControlBinding(entry.control, binding);
    }
    // A new binding can add or remove a key or mouse row, so the rows are built again and a
    // selection that no longer fits goes back to the first row.
    RebuildRows();
    if (GetSelection() < 0 || GetSelection() >= m_rowCount) Select(0);
}

// The first device with a captured input wins, in the order key, axis, joystick button, mouse
// button.
int32_t CKeyConfigListCtrl::CapturedBinding() {
    const uint16_t key = InputGetCapturedKey();
    if (key != kCapturedNone) return MakeBinding(BINDING_KEY, key);
    const uint16_t axis = InputGetCapturedAxis();
    if (axis != kCapturedNone) return MakeBinding(BINDING_JOY_AXIS, 3 * axis + 2);
    const uint16_t button = InputGetCapturedJoystickButton();
    if (button != kCapturedNone) return MakeBinding(BINDING_JOY_BUTTON, button);
    const uint16_t mouse = InputGetCapturedMouseButton();
    if (mouse != kCapturedNone) return MakeBinding(BINDING_MOUSE_BUTTON, mouse);
    return kBindingUnbound;
}

int CKeyConfigListCtrl::OnEvent(int32_t eventId, CGUIObject* /*sender*/) {
    if (eventId == GUI_EVENT_ACTION) {
        // A second Action during a capture is refused, so it cannot restart the capture or the
        // blink.
        if (m_capturing) return 0;
        const int32_t entry = GetRowEntry(GetSelection());
        if (entry < 0) return 0;
        // The joystick is left out of the PC capture.
        InputStartKeyCapture(kEntries[entry].deviceMask & ~static_cast<uint32_t>(CAPTURE_JOYSTICK));
        m_capturing = 1;
        m_highlightAlpha = 255;
        m_captureStart = key_config_list::RealMilliseconds();
        return 1;
    }
    return eventId == GUI_EVENT_CTRL_SELECTED ? 1 : 0;
}

void CKeyConfigListCtrl::Update() {
    if (m_capturing) {
        // A triangle blink of one second.
        uint32_t d = (key_config_list::RealMilliseconds() - m_captureStart) % 1000u;
        if (d > 500) d = 1000 - d;
        // The alpha falls from 255 to 0 in the first half second and climbs back in the second:
        // 250 ms and 750 ms both give 127.
        m_highlightAlpha = static_cast<uint8_t>(255.0f - 0.51f * static_cast<float>(d));
    } else {
        m_highlightAlpha = 255;
    }
    // Only a capture this list started is taken (the input layer keeps the last captured input).
    if (!m_capturing || GetSelection() < 0 || InputIsCapturingKey()) return;
    // Cleared before the result is examined, so a capture that gave nothing usable is over as well
    // and is not read again.
    m_capturing = 0;
    m_highlightAlpha = 255;
    const int32_t binding = CapturedBinding();
    // The escape key and an empty capture leave the existing bindings as they are.
    if (binding == kBindingUnbound || binding == MakeBinding(BINDING_KEY, key_config_list::kEscKey)) return;
    AssignBinding(GetRowEntry(GetSelection()), binding);
}

void CKeyConfigListCtrl::DrawItem(int32_t item) {
    const int32_t entry = GetRowEntry(item);
    if (entry < 0) return;
    // Just the selected row blinks; the others are drawn fully opaque.
    const uint8_t alpha = item == GetSelection() ? m_highlightAlpha : 255;
    auto* name = dynamic_cast<CGUITextCtrl*>(FindChild(kNameChildId));
    auto* binding = dynamic_cast<CGUITextCtrl*>(FindChild(kBindingChildId));
    for (CGUITextCtrl* child : {name, binding}) {
        if (!child) continue;
        const int32_t state = child->GetState();
        // The same two text controls serve the rows in turn, so the alpha is written for each row
        // drawn. The colour itself is kept and its top byte replaced.
        child->SetStateColour((child->GetStateColour(state) & 0x00FFFFFFu) | (uint32_t{alpha} << 24), state);
    }
    if (name) name->SetStringId(kEntries[entry].nameString);
    if (binding) {
        // The lookup uses the row's own kind, so a control with both a key and a mouse button
        // shows the key in one row and the button in the other.
        const int32_t word = g_pControlMapper
                                 ? g_pControlMapper->FindBindingOfClass(GetRowKind(item), 0,
                                                                        static_cast<uint32_t>(kEntries[entry].control))
                                 : kBindingUnbound;
        binding->SetText(bindingDisplayText(word));
    }
}
