// The level-select list: one row per level the player may play, with its picture and name.
// Action re-initialises the mission, makes the chosen level the current stage and closes the
// GUI, so the stage flow starts it.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

class CStageListCtrl : public CGUIListCtrl {
public:
    static constexpr uint32_t kIconChildId = 0x6104A417u;
    static constexpr uint32_t kNameChildId = 0x44A5C84Cu;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

private:
    CGUIBaseCtrl* m_icon = nullptr;
    CGUIBaseCtrl* m_name = nullptr;
};
