/*
 * Moves a float in steps between two limits and reports each move with an event. The value is read
 * and written through m_valuePointer, which aims at the slider's own m_value or at a float of the
 * game. Increment and Decrement records reach it through ProcessEvent, after the base class has
 * had its turn.
 */
#include "shell/gui/GUISliderCtrl.h"

#include "Core/ByteStream.h"
#include "shell/gui/GUILoadContext.h"

CGUISliderCtrl::CGUISliderCtrl() : CGUIValueCtrl(SLIDER_CTRL) { ResetSliderFields(); }

// Also aims the value pointer back at m_value, so a Reset drops a binding to the game's float and
// SetValuePointer must be called again.
void CGUISliderCtrl::ResetSliderFields() {
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    m_kind = 0;
    m_initial = 0.0f;
    m_minimum = 0.0f;
    m_maximum = 100.0f;
    m_step = 1.0f;
    m_value = 0.0f;
    m_valuePointer = &m_value;
}

void CGUISliderCtrl::Reset() {
    CGUIValueCtrl::Reset();
    ResetSliderFields();
}

// The current value is not clamped to the new range; the next step brings it to a limit if needed.
void CGUISliderCtrl::SetRange(float minimum, float maximum, float step) {
    m_minimum = minimum;
    m_maximum = maximum;
    m_step = step;
    Refresh();
}

int CGUISliderCtrl::CanStep(int32_t direction) const {
    if (direction == kIncrement) return *m_valuePointer < m_maximum;
    if (direction == kDecrement) return *m_valuePointer > m_minimum;
    return 1;
}

// With maximum 100 and step 30 the values run 0, 30, 60, 100: 60 + 30 = 90 lies above 100 - 15 =
// 85 and snaps to the end.
int CGUISliderCtrl::Increment() {
    const float before = *m_valuePointer;
    float value = before + m_step;
    // Within half a step of the end counts as the end, so float steps cannot stop just short.
    if (value > m_maximum - m_step * 0.5f) value = m_maximum;
    *m_valuePointer = value;
    // Already at the end: no event is sent.
    if (value == before) return 0;
    SendEvent(GUI_EVENT_INCREMENT);
    Refresh();
    return 1;
}

// With minimum 0 and step 30 the values run 100, 70, 40, 0, since 40 - 30 = 10 is below 15.
int CGUISliderCtrl::Decrement() {
    const float before = *m_valuePointer;
    float value = before - m_step;
    if (value < m_minimum + m_step * 0.5f) value = m_minimum;
    *m_valuePointer = value;
    if (value == before) return 0;
    SendEvent(GUI_EVENT_DECREMENT);
    Refresh();
    return 1;
}

CGUIEvent* CGUISliderCtrl::ProcessEvent(CGUIEvent* record) {
    CGUIEvent* left = CGUIValueCtrl::ProcessEvent(record);
    if (!left) return nullptr;
    // The record is used up even when the value is already at its limit.
    if (left->action == GUI_ACTION_INCREMENT) {
        Increment();
        return nullptr;
    }
    if (left->action == GUI_ACTION_DECREMENT) {
        Decrement();
        return nullptr;
    }
    return left;
}

bool CGUISliderCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadValue(reader, context)) return false;
    m_kind = reader.U32();
    const float limit = 1e30f;
    m_initial = GUIClampFloat(reader.F32(), 0.0f, limit);
    m_minimum = GUIClampFloat(reader.F32(), 0.0f, limit);
    m_maximum = GUIClampFloat(reader.F32(), 100.0f, limit);
    m_step = GUIClampFloat(reader.F32(), 1.0f, limit);
    // Written to m_value directly, so a bound game float keeps its value.
    m_value = m_initial;
    if (context.version <= 22) SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    return reader.Ok();
}
