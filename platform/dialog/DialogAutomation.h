// Steering the set-up dialogs without a player: for tests, for scripted runs and for reading
// back what a desktop dialog shows.
//
// OSTWICK_SETUP=auto|dialog chooses the presenter: "auto" never opens a window; "dialog" (the
// default) opens GTK windows when a display exists and the run is not headless, and falls back
// to the automatic presenter otherwise.
//
// The automatic presenter answers each dialog once it is "shown": first the shown hook runs,
// then the script's steps for that dialog, then OK. A dialog that stays open after OK gets
// Cancel; one that still stays open is closed with IDCANCEL (each fallback is reported).
//
// Script (OSTWICK_SETUP_SCRIPT=<file>, or SetDialogScript): one step per line,
//     <template> click <control id>
//     <template> check <control id> 0|1      (clicks the box when its state differs)
//     <template> select <control id> <entry text>
//     <template> ok | cancel
// Blank lines and lines starting with '#' are skipped. Steps are taken in order while the front
// step names the open dialog; a step for a dialog that opens later waits (nested dialogs take
// theirs while their owner waits). A bad line is reported with its number and skipped.
//
// OSTWICK_DIALOG_LOG=<file> appends one UTF-8 line for each dialog shown and closed, written
// after the dialog observer has run, with what the screen shows:
//     shown 106 "Ostwick" | 1042 Static "" | 1 Button "OK" | 1029 Button "Settings..." | ...
// (template, caption, then each control's id, class and text; '"' and '\' in a text are
// escaped with '\', a line break is \n). OSTWICK_DIALOG_PICTURES=<dir> writes a picture of each
// dialog the desktop presenter shows, <template>-<n>.png for its n-th opening in the run.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogObserver.h"

namespace plat {

enum class DialogPresenterKind { Automatic, Desktop };

// Overrides the choice made from the environment; nullopt goes back to it.
void SetDialogPresenter(std::optional<DialogPresenterKind> kind);
// The presenter the next dialog will use (Desktop only when GTK could start).
DialogPresenterKind ActiveDialogPresenter();

// Replaces the script; the lines use the file's format. False (with the reasons on stderr) when
// a line was bad; the good lines are kept.
bool SetDialogScript(const std::string& text);
// Steps not yet taken.
size_t PendingDialogScriptSteps();

// Called with every dialog once it is on screen, before the script. Empty to remove.
using DialogShownHook = std::function<void(DialogHandle dialog)>;
void SetDialogShownHook(DialogShownHook hook);

// Replaces the dialog observer found in the process (DialogObserver.h); null for none.
void SetDialogObserver(OstwickDialogObserverProc observer);

// How often the control was asked to draw itself again (RedrawWindow).
int ControlRedrawCount(DialogHandle dialog, int controlId);

// The player's actions, through the presenter in use (on a desktop through the real widgets).
// A click on a check box toggles it. False for a control that is missing, hidden or disabled,
// or an entry out of range.
bool ClickDialogControl(DialogHandle dialog, int controlId);
bool SelectDialogEntry(DialogHandle dialog, int controlId, int index);
// Selects the first entry whose text matches; false when none does.
bool SelectDialogEntryText(DialogHandle dialog, int controlId, const std::string& text);

// What is on screen: on a desktop read from the widgets, with '&' for the short-cut mark.
std::string ShownDialogCaption(DialogHandle dialog);
std::string ShownControlText(DialogHandle dialog, int controlId);
// Writes a picture of the dialog as it is drawn; false without a desktop presenter.
bool SaveDialogSnapshot(DialogHandle dialog, const std::string& pngPath);

// Message boxes shown over dialogs since the last call, as "caption: text".
std::vector<std::string> TakeDialogMessageLog();

}  // namespace plat
