// Dialogs by template number, their procedures and their controls. The records here are the
// truth; the presenter in use only shows them.
#include "platform/dialog/Dialog.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <strings.h>
#include <vector>

#include "platform/dialog/DialogAutomation.h"
#include "platform/dialog/DialogInternal.h"
#include "platform/os/Os.h"

namespace plat {

namespace {

// Open dialogs, innermost last (they are modal, so they nest).
std::vector<DialogObject*> g_openDialogs;
// When set, this wins over the environment; nullopt leaves the choice to
// UseDesktopFromEnvironment.
std::optional<DialogPresenterKind> g_presenterOverride;
// Grows with every MessageBox call until TakeDialogMessageLog empties it.
std::vector<std::string> g_messageLog;

// Only "auto" rules the desktop out by itself. An empty, "dialog" or unknown value goes on to the
// headless and display test.
bool UseDesktopFromEnvironment() {
    const std::string setup = EnvText("OSTWICK_SETUP");
    if (setup == "auto") return false;
    if (!setup.empty() && setup != "dialog") {
        // ChoosePresenter can come here for every dialog and message box, so the static flag
        // limits the complaint to one line per run.
        static bool reported = false;
        if (!reported) {
            std::cerr << "Ostwick: OSTWICK_SETUP=" << setup << " is neither auto nor dialog; using dialog\n";
            reported = true;
        }
    }
    return !IsHeadless() && HasDisplay();
}

// An override to Desktop skips the headless and display test, but still falls back to the
// automatic presenter when DesktopPresenter gives null. The choice is made anew at each call; an
// open dialog keeps the one stored in its record.
DialogPresenter& ChoosePresenter() {
    const bool desktop = g_presenterOverride ? *g_presenterOverride == DialogPresenterKind::Desktop
                                             : UseDesktopFromEnvironment();
    if (desktop) {
        if (DialogPresenter* presenter = DesktopPresenter()) return *presenter;
    }
    return AutoPresenter();
}

// Controls are searched in template order, so when several share an id only the first can be
// reached by it.
ControlObject* FindControl(DialogObject& dialog, int controlId) {
    for (ControlObject& control : dialog.controls) {
        if (control.id == controlId) return &control;
    }
    return nullptr;
}

bool IsOpen(const DialogObject* dialog) { return IsOpenDialog(dialog); }

// A control handle is good only while its dialog is open.
bool IsLive(const ControlObject* control) { return control != nullptr && IsOpen(control->dialog); }

// IsLive has to come first: it turns away null before kind is read.
bool IsCombo(const ControlObject* control) { return IsLive(control) && control->kind == ControlKind::DropDownList; }

// Runs one dialog from template to result and returns only when it is over. The record belongs to
// this call, so dialog and control handles end with it. A nested dialog is simply another call
// made from within the procedure, which keeps g_openDialogs in nesting order.
intptr_t RunDialog(int templateId, DialogObject* ownerDialog, DialogProc procedure, LPARAM initParam) {
    const DialogTemplate* source = FindDialogTemplate(templateId);
    if (source == nullptr || procedure == nullptr) return -1;

    auto dialog = std::make_unique<DialogObject>();
    dialog->source = source;
    dialog->caption = source->caption;
    dialog->procedure = procedure;
    dialog->ownerDialog = ownerDialog;
    // Control handles are addresses of elements of this vector. Reserving the full count keeps
    // emplace_back from moving them, and nothing may add or remove controls afterwards.
    dialog->controls.reserve(source->controls.size());
    for (const ControlTemplate& controlSource : source->controls) {
        ControlObject& control = dialog->controls.emplace_back();
        control.dialog = dialog.get();
        control.source = &controlSource;
        control.id = controlSource.id;
        control.kind = controlSource.kind;
        control.text = controlSource.text;
    }

    ChooseDialogObserver();
    DialogPresenter& presenter = ChoosePresenter();
    dialog->presenter = &presenter;
    // A failed Create leaves before the dialog joins the open list, so its procedure receives no
    // message at all.
    if (!presenter.Create(*dialog)) return -1;

    // The dialog must be listed before WM_INITDIALOG, because GetDlgItem, EndDialog and the other
    // calls refuse a dialog that is not in the list.
    g_openDialogs.push_back(dialog.get());
    SendToProcedure(*dialog, WM_INITDIALOG, 0, initParam);
    // A procedure that called EndDialog during WM_INITDIALOG has already set the result, so Run is
    // skipped.
    if (!dialog->ended) presenter.Run(*dialog);
    if (dialog->shown) NotifyDialogClosed(*dialog);
    presenter.Destroy(*dialog);
    // Taken off the list only after the closing notice and Destroy, so the handle still counts as
    // open during both.
    g_openDialogs.erase(std::find(g_openDialogs.begin(), g_openDialogs.end(), dialog.get()));
    return dialog->result;
}

}  // namespace

// The pointer is only compared with the listed addresses and never followed, so a handle to a
// dialog already gone simply gives false.
bool IsOpenDialog(const DialogObject* dialog) {
    return dialog != nullptr && std::find(g_openDialogs.begin(), g_openDialogs.end(), dialog) != g_openDialogs.end();
}

intptr_t SendToProcedure(DialogObject& dialog, uint32_t message, WPARAM wParam, LPARAM lParam) {
    return dialog.procedure(&dialog, message, wParam, lParam);
}

// Packs id and code into wParam and passes the control handle as lParam. For control 1029 and
// CBN_SELCHANGE (1), wParam is 1 * 65536 + 1029 = 66565.
void SendCommand(ControlObject& control, uint32_t code) {
    SendToProcedure(*control.dialog, WM_COMMAND, MakeCommandParam(control.id, code), reinterpret_cast<LPARAM>(&control));
}

void SetDialogPresenter(std::optional<DialogPresenterKind> kind) { g_presenterOverride = kind; }

// Makes the same choice the next dialog would, fallback included, so a Desktop override without a
// usable desktop reports Automatic.
DialogPresenterKind ActiveDialogPresenter() {
    return &ChoosePresenter() == &AutoPresenter() ? DialogPresenterKind::Automatic : DialogPresenterKind::Desktop;
}

// The owner window is only checked here; ownerDialog stays null because it can refer only to
// another dialog.
intptr_t DialogBoxParam(int templateId, WindowHandle owner, DialogProc procedure, LPARAM initParam) {
    if (owner != nullptr && !IsWindow(owner)) return 0;
    return RunDialog(templateId, nullptr, procedure, initParam);
}

// An owner that has been ended but has not yet returned still counts as open, so its procedure may
// show a further dialog.
intptr_t DialogBoxParam(int templateId, DialogHandle owner, DialogProc procedure, LPARAM initParam) {
    if (owner != nullptr && !IsOpen(owner)) return 0;
    return RunDialog(templateId, owner, procedure, initParam);
}

// Only records the outcome and tells the presenter; the record lives on until RunDialog returns
// this result. A second call before then replaces the first result.
bool EndDialog(DialogHandle dialog, intptr_t result) {
    if (!IsOpen(dialog)) return false;
    dialog->ended = true;
    dialog->result = result;
    dialog->presenter->EndRequested(*dialog);
    return true;
}

bool IsDialog(DialogHandle dialog) { return IsOpen(dialog) && !dialog->ended; }

int DialogTemplateId(DialogHandle dialog) { return IsOpen(dialog) ? dialog->source->id : 0; }

ControlHandle GetDlgItem(DialogHandle dialog, int controlId) {
    return IsOpen(dialog) ? FindControl(*dialog, controlId) : nullptr;
}

int GetDlgCtrlID(ControlHandle control) { return IsLive(control) ? control->id : 0; }

// The record is changed before the presenter is told, since the presenter is handed the record
// itself. The other setters keep this order.
bool SetWindowText(DialogHandle dialog, const std::string& text) {
    if (!IsOpen(dialog)) return false;
    dialog->caption = text;
    dialog->presenter->CaptionChanged(*dialog);
    return true;
}

std::string GetWindowText(DialogHandle dialog) { return IsOpen(dialog) ? dialog->caption : std::string(); }

bool SetWindowText(ControlHandle control, const std::string& text) {
    if (!IsLive(control)) return false;
    control->text = text;
    control->dialog->presenter->ControlChanged(*control);
    return true;
}

std::string GetWindowText(ControlHandle control) { return IsLive(control) ? control->text : std::string(); }

// A missing control or closed dialog gives a null handle, which the control overload of
// SetWindowText answers with false.
bool SetDlgItemText(DialogHandle dialog, int controlId, const std::string& text) {
    return SetWindowText(GetDlgItem(dialog, controlId), text);
}

bool RedrawWindow(ControlHandle control) {
    if (!IsLive(control)) return false;
    ++control->redraws;
    control->dialog->presenter->Redraw(*control);
    return true;
}

int ControlRedrawCount(DialogHandle dialog, int controlId) {
    const ControlObject* control = GetDlgItem(dialog, controlId);
    return control != nullptr ? control->redraws : 0;
}

bool EnableWindow(ControlHandle control, bool enable) {
    if (!IsLive(control)) return false;
    // As the original call, the answer is whether the control was disabled before.
    const bool wasDisabled = !control->enabled;
    control->enabled = enable;
    control->dialog->presenter->ControlChanged(*control);
    return wasDisabled;
}

bool IsWindowEnabled(ControlHandle control) { return IsLive(control) && control->enabled; }

// Returns the earlier visibility, so false can mean either a hidden control or a dead handle. Any
// command other than SW_HIDE shows the control.
bool ShowWindow(ControlHandle control, int command) {
    if (!IsLive(control)) return false;
    const bool wasVisible = control->visible;
    control->visible = command != SW_HIDE;
    control->dialog->presenter->ControlChanged(*control);
    return wasVisible;
}

bool IsWindowVisible(ControlHandle control) { return IsLive(control) && control->visible; }

// Any state other than BST_CHECKED is stored as unchecked. The procedure gets no BN_CLICKED for a
// change made this way.
bool CheckDlgButton(DialogHandle dialog, int controlId, uint32_t state) {
    ControlObject* control = GetDlgItem(dialog, controlId);
    if (control == nullptr || control->kind != ControlKind::CheckBox) return false;
    control->checked = state == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
    dialog->presenter->ControlChanged(*control);
    return true;
}

uint32_t IsDlgButtonChecked(DialogHandle dialog, int controlId) {
    const ControlObject* control = GetDlgItem(dialog, controlId);
    return control != nullptr && control->kind == ControlKind::CheckBox ? control->checked : BST_UNCHECKED;
}

// A sorted list takes the entry before the first one that compares greater. Adding "beta" to
// "Alpha", "Gamma" gives index 1, and a selection on "Gamma" moves from 1 to 2.
int ComboAddString(ControlHandle combo, std::string_view text) {
    if (!IsCombo(combo)) return CB_ERR;
    auto position = combo->items.end();
    if (combo->source->style & kStyleSorted) {
        // strcasecmp needs a terminated string, which a string_view does not promise.
        const std::string key(text);
        position = std::find_if(combo->items.begin(), combo->items.end(), [&key](const ComboItem& item) {
            return strcasecmp(item.text.c_str(), key.c_str()) > 0;
        });
    }
    // Worked out before the insert, which may invalidate the iterator.
    const int index = static_cast<int>(position - combo->items.begin());
    combo->items.insert(position, ComboItem{std::string(text), 0});
    // The selection stays on its entry when one is put before it.
    if (combo->selection >= index) ++combo->selection;
    combo->dialog->presenter->ItemsChanged(*combo);
    return index;
}

int ComboSetItemData(ControlHandle combo, int index, intptr_t data) {
    if (!IsCombo(combo) || index < 0 || index >= ComboGetCount(combo)) return CB_ERR;
    combo->items[static_cast<size_t>(index)].data = data;
    return 0;
}

// Data of -1 cannot be told from CB_ERR; an entry whose data was never set gives 0.
intptr_t ComboGetItemData(ControlHandle combo, int index) {
    if (!IsCombo(combo) || index < 0 || index >= ComboGetCount(combo)) return CB_ERR;
    return combo->items[static_cast<size_t>(index)].data;
}

// Sends no CBN_SELCHANGE, so a procedure that sets a selection itself must also do whatever it
// would do on that notification.
int ComboSetCurSel(ControlHandle combo, int index) {
    if (!IsCombo(combo)) return CB_ERR;
    const bool inRange = index >= 0 && index < ComboGetCount(combo);
    combo->selection = inRange ? index : CB_ERR;
    combo->dialog->presenter->ControlChanged(*combo);
    return inRange ? index : CB_ERR;
}

int ComboGetCurSel(ControlHandle combo) { return IsCombo(combo) ? combo->selection : CB_ERR; }

void ComboResetContent(ControlHandle combo) {
    if (!IsCombo(combo)) return;
    combo->items.clear();
    combo->selection = CB_ERR;
    combo->dialog->presenter->ItemsChanged(*combo);
}

int ComboGetCount(ControlHandle combo) { return IsCombo(combo) ? static_cast<int>(combo->items.size()) : CB_ERR; }

std::string ComboGetItemText(ControlHandle combo, int index) {
    if (!IsCombo(combo) || index < 0 || index >= ComboGetCount(combo)) return std::string();
    return combo->items[static_cast<size_t>(index)].text;
}

// The text is logged and flushed to stderr before the box is shown, so it is on record while the
// box waits. An open owner lends its own presenter; otherwise one is chosen afresh and gets a null
// owner.
int MessageBox(DialogHandle owner, std::string_view text, std::string_view caption, uint32_t flags) {
    std::string entry(caption);
    if (!entry.empty()) entry += ": ";
    entry += text;
    g_messageLog.push_back(entry);
    std::cerr << entry << '\n' << std::flush;
    DialogPresenter& presenter = IsOpen(owner) ? *owner->presenter : ChoosePresenter();
    return presenter.MessageBox(IsOpen(owner) ? owner : nullptr, text, caption, flags);
}

// Swapping hands the entries over and leaves the log empty, so each message is returned once.
std::vector<std::string> TakeDialogMessageLog() {
    std::vector<std::string> log;
    log.swap(g_messageLog);
    return log;
}

bool ClickDialogControl(DialogHandle dialog, int controlId) {
    ControlObject* control = GetDlgItem(dialog, controlId);
    // The null test must stay first: GetDlgItem gives null for a dialog that is not open, and only
    // then is it right to read dialog->ended.
    if (control == nullptr || dialog->ended || !control->visible || !control->enabled) return false;
    return dialog->presenter->Click(*control);
}

bool SelectDialogEntry(DialogHandle dialog, int controlId, int index) {
    ControlObject* control = GetDlgItem(dialog, controlId);
    if (!IsCombo(control) || dialog->ended || !control->visible || !control->enabled) return false;
    if (index < 0 || index >= ComboGetCount(control)) return false;
    return dialog->presenter->Select(*control, index);
}

// Compares texts exactly, case included, and tries only the first match. SelectDialogEntry then
// applies the ended, visible and enabled tests, so a match can still give false.
bool SelectDialogEntryText(DialogHandle dialog, int controlId, const std::string& text) {
    ControlObject* control = GetDlgItem(dialog, controlId);
    if (!IsCombo(control)) return false;
    for (size_t i = 0; i < control->items.size(); ++i) {
        if (control->items[i].text == text) return SelectDialogEntry(dialog, controlId, static_cast<int>(i));
    }
    return false;
}

// Asks the presenter for what is displayed, where GetWindowText reads the record.
std::string ShownDialogCaption(DialogHandle dialog) {
    return IsOpen(dialog) ? dialog->presenter->ShownCaption(*dialog) : std::string();
}

// For a drop-down list the automatic presenter gives the chosen entry, while GetWindowText gives
// the control's own text.
std::string ShownControlText(DialogHandle dialog, int controlId) {
    const ControlObject* control = GetDlgItem(dialog, controlId);
    return control != nullptr ? dialog->presenter->ShownText(*control) : std::string();
}

bool SaveDialogSnapshot(DialogHandle dialog, const std::string& pngPath) {
    return IsOpen(dialog) && dialog->presenter->Snapshot(*dialog, pngPath);
}

}  // namespace plat
