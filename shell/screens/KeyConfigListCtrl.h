// The list of the key-configuration screen: one page of the configurable controls, a row for a
// control's key binding and one for its mouse-button binding (an empty key row when it has
// neither). Action on a row captures the next input and binds it, taking it away from the other
// controls first.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

struct KeyConfigEntry {
    int32_t control;
    int32_t page;
    uint32_t nameString;
    int32_t axisGroup;      // rows of one group take the two directions of a joystick axis
    uint32_t deviceMask;    // 1 keyboard, 2 joystick, 4 mouse buttons
    int32_t conflictGroup;
};

class CKeyConfigListCtrl : public CGUIListCtrl {
public:
    static constexpr int32_t kEntryCount = 25;
    static const KeyConfigEntry kEntries[kEntryCount];
    static constexpr int32_t kMaxRows = 30;
    static constexpr uint32_t kNameChildId = 0xDB6B96B5u;
    static constexpr uint32_t kBindingChildId = 0x0EDADD01u;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    void DrawItem(int32_t item) override;

    void SetPage(int32_t page) { m_page = page; }
    int32_t GetPage() const { return m_page; }
    void RebuildRows();
    // Binds the input to the control of table entry, clearing it from the others as the
    // entry's page and axis group say, then rebuilds the rows.
    void AssignBinding(int32_t entry, int32_t binding);
    // The binding a finished capture produced, or -1.
    static int32_t CapturedBinding();

    int32_t GetRowCount() const { return m_rowCount; }
    int32_t GetRowEntry(int32_t row) const { return row >= 0 && row < m_rowCount ? m_rows[row].entry : -1; }
    int32_t GetRowKind(int32_t row) const { return row >= 0 && row < m_rowCount ? m_rows[row].kind : -1; }
    uint8_t GetHighlightAlpha() const { return m_highlightAlpha; }
    int32_t IsCapturing() const { return m_capturing; }

private:
    struct Row {
        uint8_t entry;
        int32_t kind;   // the binding class the row shows: 0 key, 4 mouse button
    };
    static void SetControlBinding(int32_t control, int32_t binding);
    // Clears the input from the rows of the conflict group (one page, or any with -1).
    static void ClearBinding(int32_t binding, int32_t conflictGroup, int32_t onlyPage, bool firstOnly);

    int32_t m_page = 0;
    Row m_rows[kMaxRows] = {};
    uint8_t m_rowCount = 0;
    uint8_t m_highlightAlpha = 255;
    int32_t m_capturing = 0;
    uint32_t m_captureStart = 0;
};
