// Turns the texts of the game's three set-up dialogs (launch, settings, advanced settings) into
// the edition's language. It runs inside the game as the dialog layer's observer: the launch
// dialog is re-captioned as it appears, and while it is open every opening of the settings and
// advanced-settings dialogs is re-labelled once. Only the English texts are matched; a dialog
// in another language is left as it is.
#pragma once

#include "platform/dialog/DialogObserver.h"

namespace launcher {

// The edition's product title, which replaces the launch dialog's caption.
inline constexpr const char* kLocalisedTitle = "Ostwick 中文版";

// What the observer remembers between dialogs.
struct RecaptionState {
    const OstwickDialog* launchDialog = nullptr;  // while it is open
    bool launchDialogClosed = false;              // after that nothing more is changed
};

void recaptionSetupDialogs(RecaptionState& state, const OstwickDialogCalls& calls, OstwickDialog* dialog, int event);

}  // namespace launcher
