/*
 * Claims only the button's Action; every other event returns 0.
 */
#include "shell/screens/MessageScreen.h"

#include "shell/screens/ScreenCtrls.h"

int CMessageScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    return eventId == GUI_EVENT_ACTION && EventCtrlId(sender) == kButtonId ? 1 : 0;
}
