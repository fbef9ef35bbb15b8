/*
 * Steps a byte value between 0 and a highest value as increment and decrement events arrive.
 * ProcessEvent first lets the base class turn a click on an arrow into one of those actions, then
 * changes the value, sends the event and calls Refresh, which asks CanStep which arrows to
 * disable.
 */
#include "shell/gui/GUIToggleCtrl.h"

#include "Core/ByteStream.h"
#include "shell/gui/GUIDataSet.h"
#include "shell/gui/GUILoadContext.h"

CGUIToggleCtrl::CGUIToggleCtrl() : CGUIValueCtrl(TOGGLE_CTRL) { ResetToggleFields(); }

void CGUIToggleCtrl::ResetToggleFields() {
    m_value = 0;
    m_highest = 4;
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
}

void CGUIToggleCtrl::Reset() {
    CGUIValueCtrl::Reset();
    ResetToggleFields();
}

int CGUIToggleCtrl::CanStep(int32_t direction) const {
    if (direction == kIncrement) return m_value != m_highest;
    if (direction == kDecrement) return m_value != 0;
    return 1;
}

void CGUIToggleCtrl::SetValue(uint8_t value) {
    m_value = value;
    Refresh();
}

void CGUIToggleCtrl::SetCount(uint32_t count) {
    // A count of 0 would make the highest value wrap to 255.
    if (count == 0) count = 1;
    if (count > 256) count = 256;
    // Storing the highest value instead of the count lets 256 values fit a byte: 256 is kept as
    // 255.
    m_highest = static_cast<uint8_t>(count - 1);
    Refresh();
}

CGUIEvent* CGUIToggleCtrl::ProcessEvent(CGUIEvent* record) {
    CGUIEvent* left = CGUIValueCtrl::ProcessEvent(record);
    if (!left) return nullptr;
    if (left->action == GUI_ACTION_INCREMENT) {
        if (m_value < m_highest) {
            ++m_value;
            // Sent after the change, so a handler that reads GetValue gets the new value.
            SendEvent(GUI_EVENT_INCREMENT);
            Refresh();
        }
        return nullptr;
    }
    if (left->action == GUI_ACTION_DECREMENT) {
        if (m_value > 0) {
            --m_value;
            SendEvent(GUI_EVENT_DECREMENT);
            Refresh();
        }
        return nullptr;
    }
    return left;
}

bool CGUIToggleCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    if (!LoadValue(reader, context)) return false;
    if (context.version <= 23) SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    if (context.version < 20) {
        // Old toggles listed their entries as data sets; the game now fills toggles itself.
        const uint32_t count = reader.U32();
        // Rejects a count that the rest of the file could not hold at 16 bytes an entry, before
        // the loop starts.
        if (reader.Failed() || !reader.CanRead(count, 16)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            CGUIDataSet entry;
            if (!entry.Load(reader, context)) return false;
        }
        m_value = 0;
    }
    return true;
}
