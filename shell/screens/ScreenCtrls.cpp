/*
 * Changes the visibility, state and text of controls on behalf of the screens, and reads strings
 * and event senders for them. Text passes through a cast to the text control, so a control of
 * another kind is left as it is, just like a null one. Strings come from ScreenString, which turns
 * a missing one into an empty text, so its result needs no null test.
 */
#include "shell/screens/ScreenCtrls.h"

#include "Core/Locale.h"
#include "media/sound/Sound.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUITextCtrl.h"

void ShowScreenCtrl(CGUIBaseCtrl* control) {
    if (!control) return;
    // The flag changes before the event goes out, so a handler of the event already finds the
    // control visible.
    control->SetFlags(static_cast<uint16_t>(control->GetFlags() | GUI_FLAG_VISIBLE));
    control->SendEvent(GUI_EVENT_SHOW);
}

void HideScreenCtrl(CGUIBaseCtrl* control) {
    if (!control) return;
    control->SetFlags(static_cast<uint16_t>(control->GetFlags() & ~GUI_FLAG_VISIBLE));
    control->SendEvent(GUI_EVENT_HIDE);
}

void SetScreenCtrlShown(CGUIBaseCtrl* control, bool shown) {
    if (shown) {
        ShowScreenCtrl(control);
    } else {
        HideScreenCtrl(control);
    }
}

void SetScreenCtrlDisabled(CGUIBaseCtrl* control, bool disabled) {
    if (!control) return;
    // Enabling sets the normal state whatever the state was before, so it also resets a control
    // that was not disabled.
    control->SetState(disabled ? GUI_STATE_DISABLED : GUI_STATE_NORMAL);
}

bool IsScreenCtrlDisabled(const CGUIBaseCtrl* control) {
    return control && control->GetState() == GUI_STATE_DISABLED;
}

const char16_t* ScreenString(uint32_t stringId) {
    const char16_t* text = g_pLocale ? g_pLocale->GetString(stringId) : nullptr;
    return text ? text : u"";
}

void SetScreenCtrlString(CGUIBaseCtrl* control, uint32_t stringId) {
    auto* text = dynamic_cast<CGUITextCtrl*>(control);
    if (!text) return;
    // A layout's text is either localised (it holds string ids) or plain (it holds a buffer).
    if (text->IsStateLocalised(GUI_STATE_NORMAL)) {
        text->SetStringId(stringId);
    } else {
        text->SetTextFitted(ScreenString(stringId), u"...");
    }
}

void SetScreenCtrlText(CGUIBaseCtrl* control, const char16_t* value) {
    auto* text = dynamic_cast<CGUITextCtrl*>(control);
    // A null value keeps the old text, while an empty one replaces it.
    if (text && value) text->SetTextFitted(value, u"...");
}

bool IsEventFromCtrl(const CGUIObject* sender) {
    if (!sender) return false;
    const int32_t type = sender->GetType();
    // Relies on the control types lying together between these two enumerators.
    return type >= PICTURE_CTRL && type <= GROUP_CTRL;
}

uint32_t EventCtrlId(const CGUIObject* sender) { return IsEventFromCtrl(sender) ? sender->GetId() : 0u; }

void PlayScreenSound(int sound, int argument) {
    if (g_pSoundManager && g_pSoundManager->interfaceBank) {
        g_pSoundManager->PlaySound2D(g_pSoundManager->interfaceBank, sound, argument);
    }
}
