/*
 * Passes the one choice on to the level and ties the description's visibility to the selection.
 * The refresh event has to come first, because it looks up the description control that later
 * selection events show or hide.
 */
#include "shell/screens/LevelChoiceScreen.h"

#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/screens/ScreenCtrls.h"

int CLevelChoiceScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    switch (eventId) {
    case GUI_EVENT_REFRESH: m_description = FindCtrl(kDescriptionId); return 0;
    case GUI_EVENT_ACTION:
        if (EventCtrlId(sender) != kChoiceId) return 0;
        TellLevel(kChoiceEvent);
        return 1;
    case GUI_EVENT_CTRL_SELECTED: {
        const CGUIBaseCtrl* selected = GetSelected();
        SetScreenCtrlShown(m_description, selected && selected->GetId() == kChoiceId);
        return 0;
    }
    default: return 0;
    }
}
