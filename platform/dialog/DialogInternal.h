// The dialog layer's own records and the presenter interface. Not for game code.
//
// The records are the model: the procedure's calls change them, and the presenter mirrors every
// change on screen. The player's actions come back the other way: the presenter updates the
// model (a ticked box, a chosen entry) and then sends WM_COMMAND to the procedure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog/Dialog.h"
#include "platform/dialog/DialogTemplate.h"

namespace plat {

struct ComboItem {
    std::string text;
    intptr_t data = 0;
};

struct ControlObject {
    DialogObject* dialog = nullptr;
    const ControlTemplate* source = nullptr;
    int id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;
    bool enabled = true;
    bool visible = true;
    uint32_t checked = BST_UNCHECKED;
    std::vector<ComboItem> items;
    int selection = CB_ERR;
    int redraws = 0;         // times the control was asked to draw itself again
    void* native = nullptr;  // the presenter's widget
};

class DialogPresenter;

struct DialogObject {
    const DialogTemplate* source = nullptr;
    std::string caption;
    std::vector<ControlObject> controls;
    DialogProc procedure = nullptr;
    DialogObject* ownerDialog = nullptr;
    DialogPresenter* presenter = nullptr;
    bool ended = false;
    intptr_t result = 0;
    bool shown = false;
    void* native = nullptr;  // the presenter's window
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // Makes the dialog's window (hidden); false when it cannot be made.
    virtual bool Create(DialogObject& dialog) = 0;
    // Shows the dialog and returns once it has ended.
    virtual void Run(DialogObject& dialog) = 0;
    virtual void Destroy(DialogObject& dialog) = 0;
    // The model changed; the screen follows.
    virtual void CaptionChanged(DialogObject& dialog) = 0;
    virtual void ControlChanged(ControlObject& control) = 0;
    virtual void ItemsChanged(ControlObject& control) = 0;
    // The control is to be drawn again although its model has not changed.
    virtual void Redraw(ControlObject& control) = 0;
    virtual void EndRequested(DialogObject& dialog) = 0;
    virtual int MessageBox(DialogObject* owner, std::string_view text, std::string_view caption, uint32_t flags) = 0;

    // The player's actions, as on screen: press a button, tick a box, choose an entry.
    virtual bool Click(ControlObject& control) = 0;
    virtual bool Select(ControlObject& control, int index) = 0;
    // What the screen shows; the model's own text where nothing is shown.
    virtual std::string ShownCaption(const DialogObject& dialog) = 0;
    virtual std::string ShownText(const ControlObject& control) = 0;
    virtual bool Snapshot(DialogObject& dialog, const std::string& pngPath) = 0;
};

// Sends a message to the dialog's procedure.
intptr_t SendToProcedure(DialogObject& dialog, uint32_t message, WPARAM wParam, LPARAM lParam);
// The command a player's action on the control gives.
void SendCommand(ControlObject& control, uint32_t code);
// True from the dialog's creation until its DialogBoxParam returns.
bool IsOpenDialog(const DialogObject* dialog);
// Called by the presenter once the dialog is on screen; runs the observer, the shown hook and
// the script.
void DialogShown(DialogObject& dialog);
// The observer's call, the dialog log's line and the dialog's picture for a dialog just shown
// (DialogObserver.cpp).
void NotifyDialogShown(DialogObject& dialog);
// The same as a dialog that was shown closes; its controls are still there.
void NotifyDialogClosed(DialogObject& dialog);
// Looks for an observer in the process, once.
void ChooseDialogObserver();
// The window class a control answers to ("Button", "Static", "ComboBox").
const char* ControlClassName(ControlKind kind);

DialogPresenter& AutoPresenter();
// Null when no desktop can be reached.
DialogPresenter* DesktopPresenter();

// For the automatic presenter: how a dialog that nobody else ends is answered.
void RunScriptAndDefaults(DialogObject& dialog);

}  // namespace plat
