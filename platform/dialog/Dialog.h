// Modal set-up dialogs in the vocabulary of the Windows dialog manager the game was written for:
// a dialog is made from a template number, its procedure receives WM_INITDIALOG and WM_COMMAND,
// and it reaches its controls by id (combo boxes with item data and a selection, check boxes,
// enable, show or hide, set text, end the dialog).
//
// Two presenters show the dialogs. On a desktop they are real GTK 3 windows laid out from the
// templates of DialogTemplate.h. Without a display, in a headless run or with OSTWICK_SETUP=auto
// no window appears: the dialog is accepted as the player would accept it unchanged (OK), or
// driven by a script (DialogAutomation.h).
//
// Texts are UTF-8. A '&' in a control text marks the next letter as the keyboard short-cut ("&&"
// is a literal '&'), as in the templates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/Os.h"
#include "platform/window/Window.h"

namespace plat {

struct DialogObject;
struct ControlObject;
using DialogHandle = DialogObject*;
using ControlHandle = ControlObject*;
// Answers TRUE (non-zero) when it handled the message.
using DialogProc = intptr_t (*)(DialogHandle dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

// Messages a dialog procedure receives. WM_INITDIALOG: lParam is the creation parameter.
// WM_COMMAND: wParam holds the control id in its low 16 bits and the notification code above.
// Closing the window or pressing Esc sends WM_COMMAND from IDCANCEL (2); Enter presses the
// default button (IDOK, 1).
enum : uint32_t { WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111 };
// Push-button ids of OK and Cancel are IDOK (1) and IDCANCEL (2) of Os.h.
// Notification codes of WM_COMMAND.
enum : uint32_t { BN_CLICKED = 0, CBN_SELCHANGE = 1 };
// Check-box states.
enum : uint32_t { BST_UNCHECKED = 0, BST_CHECKED = 1 };
// Combo-box failure value.
enum : int { CB_ERR = -1 };

constexpr WPARAM MakeCommandParam(int controlId, uint32_t code) {
    return (static_cast<WPARAM>(code & 0xFFFF) << 16) | static_cast<WPARAM>(controlId & 0xFFFF);
}
constexpr int CommandId(WPARAM wParam) { return static_cast<int>(wParam & 0xFFFF); }
constexpr uint32_t CommandCode(WPARAM wParam) { return static_cast<uint32_t>((wParam >> 16) & 0xFFFF); }

// Shows the dialog of the template modally and returns the value given to EndDialog. 0 when
// the owner is not a live window (or dialog); -1 when the template is unknown or the dialog
// cannot be made. A null owner is allowed. When the procedure ends the dialog during
// WM_INITDIALOG, the dialog is never shown.
intptr_t DialogBoxParam(int templateId, WindowHandle owner, DialogProc procedure, LPARAM initParam);
intptr_t DialogBoxParam(int templateId, DialogHandle owner, DialogProc procedure, LPARAM initParam);
// Marks the dialog to close with the result once the procedure returns. False for a dialog that
// is not open.
bool EndDialog(DialogHandle dialog, intptr_t result);
// True from WM_INITDIALOG until EndDialog. Its controls stay usable to the procedure until
// DialogBoxParam returns.
bool IsDialog(DialogHandle dialog);
int DialogTemplateId(DialogHandle dialog);

// Null when the dialog has no control of that id.
ControlHandle GetDlgItem(DialogHandle dialog, int controlId);
int GetDlgCtrlID(ControlHandle control);

// Caption of a dialog, text of a control.
bool SetWindowText(DialogHandle dialog, const std::string& text);
std::string GetWindowText(DialogHandle dialog);
bool SetWindowText(ControlHandle control, const std::string& text);
std::string GetWindowText(ControlHandle control);
bool SetDlgItemText(DialogHandle dialog, int controlId, const std::string& text);
// Draws the control again.
bool RedrawWindow(ControlHandle control);

// A disabled control does not react to the player.
bool EnableWindow(ControlHandle control, bool enable);
bool IsWindowEnabled(ControlHandle control);
// SW_HIDE or SW_SHOW.
bool ShowWindow(ControlHandle control, int command);
bool IsWindowVisible(ControlHandle control);

// Check boxes (BST_CHECKED or BST_UNCHECKED); 0 for anything that is not a check box.
bool CheckDlgButton(DialogHandle dialog, int controlId, uint32_t state);
uint32_t IsDlgButtonChecked(DialogHandle dialog, int controlId);

// Drop-down lists. Adding to a sorted list puts the entry in order (without regard to case,
// after entries of equal text) and returns its index. Indexes out of range give CB_ERR.
int ComboAddString(ControlHandle combo, std::string_view text);
int ComboSetItemData(ControlHandle combo, int index, intptr_t data);
// CB_ERR also for an index out of range.
intptr_t ComboGetItemData(ControlHandle combo, int index);
// -1 clears the selection. An index out of range clears it too and gives CB_ERR.
int ComboSetCurSel(ControlHandle combo, int index);
// CB_ERR when nothing is selected.
int ComboGetCurSel(ControlHandle combo);
void ComboResetContent(ControlHandle combo);
int ComboGetCount(ControlHandle combo);
std::string ComboGetItemText(ControlHandle combo, int index);

// A message box owned by the dialog (shown over it on a desktop). Always written to stderr;
// without a desktop box the default answer (OK or Yes) is returned.
int MessageBox(DialogHandle owner, std::string_view text, std::string_view caption, uint32_t flags);

}  // namespace plat
