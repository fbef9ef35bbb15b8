// A library loaded into the game can watch its dialogs: when the layer makes its first dialog it
// looks in every library of the process for a function exported (with C linkage) under the name
// OstwickDialogObserver. When there is one, it is called with every dialog once the dialog is on
// screen (after its procedure has set it up in WM_INITDIALOG and before the automation script and
// the test hook) and once more as the dialog closes. In an ordinary run there is none.
//
// The observer reaches the dialog only through the table of calls it is handed, so it needs
// nothing of the layer at link time. Texts are UTF-8, with '&' marking a short-cut as in the
// templates. A text returned stays valid until that text changes or the observer returns.
// Every call accepts a null handle and then does nothing (0, null or "").
#pragma once

#include <stdint.h>

extern "C" {

struct OstwickDialog;
struct OstwickControl;

enum OstwickDialogEvent : int {
    OSTWICK_DIALOG_SHOWN = 1,
    OSTWICK_DIALOG_CLOSED = 2,
};

struct OstwickDialogCalls {
    uint32_t size;  // sizeof(OstwickDialogCalls): calls may be added at the end
    int (*templateId)(const OstwickDialog* dialog);
    // Dialogs are of the dialog class "#32770".
    const char* (*dialogClass)(const OstwickDialog* dialog);
    const char* (*caption)(const OstwickDialog* dialog);
    int (*setCaption)(OstwickDialog* dialog, const char* text);
    // The first control whose class and text match: the class without regard to case ("Button"
    // for push buttons and check boxes, "Static" for labels and pictures, "ComboBox" for
    // drop-down lists), the text exactly.
    OstwickControl* (*findControl)(OstwickDialog* dialog, const char* className, const char* text);
    const char* (*controlText)(const OstwickControl* control);
    int (*setControlText)(OstwickControl* control, const char* text);
    // Draws the control again.
    int (*redrawControl)(OstwickControl* control);
};

typedef void (*OstwickDialogObserverProc)(const OstwickDialogCalls* calls, OstwickDialog* dialog, int event);

}  // extern "C"

// The name the observer is exported by.
#define OSTWICK_DIALOG_OBSERVER_NAME "OstwickDialogObserver"
