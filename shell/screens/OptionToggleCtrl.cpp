#include "shell/screens/OptionToggleCtrl.h"

#include "shell/gui/GUITextCtrl.h"

int COptionToggleCtrl::OnEvent(int32_t eventId, CGUIObject* /*sender*/) {
    switch (eventId) {
    case GUI_EVENT_REFRESH:
        SetCount(2);
        SetValue(ReadSetting() ? 1 : 0);
        UpdateCaption();
        return 1;
    case GUI_EVENT_INCREMENT:
    case GUI_EVENT_DECREMENT:
        WriteSetting(GetValue());
        UpdateCaption();
        return 1;
    default:
        return 0;
    }
}

void COptionToggleCtrl::UpdateCaption() {
    // A layout may lack the caption or give that id to a control that holds no text.
    auto* caption = dynamic_cast<CGUITextCtrl*>(FindChild(m_captionId));
    if (caption) caption->SetStringId(GetValue() == 1 ? kOnString : kOffString);
}

void COptionToggleCtrl::ShowValue(uint8_t value) {
    SetValue(value);
    UpdateCaption();
}
