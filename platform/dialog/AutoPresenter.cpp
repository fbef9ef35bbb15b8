// The presenter without a window: the dialog exists only as its records, and is answered by the
// shown hook, the script and the default answer (DialogScript.cpp).
#include "platform/dialog/DialogInternal.h"

namespace plat {

namespace {

// Answers dialogs with no window, working on the records alone. Run hands the dialog to
// RunScriptAndDefaults, while Click and Select do what a player's action would: they change the
// record first and then send WM_COMMAND, so the procedure already reads the new state. The change
// notifications are empty because the Shown functions read the same records the callers changed.
// It keeps no state of its own, so one instance serves nested dialogs too.
class AutoDialogPresenter final : public DialogPresenter {
public:
    bool Create(DialogObject&) override { return true; }
    void Run(DialogObject& dialog) override { RunScriptAndDefaults(dialog); }
    void Destroy(DialogObject&) override {}
    void CaptionChanged(DialogObject&) override {}
    void ControlChanged(ControlObject&) override {}
    void ItemsChanged(ControlObject&) override {}
    void Redraw(ControlObject&) override {}
    void EndRequested(DialogObject&) override {}

    int MessageBox(DialogObject*, std::string_view, std::string_view, uint32_t flags) override {
        // The mask keeps the button set and drops icon and other higher flags, so a yes/no box
        // with an icon still answers IDYES.
        return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
    }

    bool Click(ControlObject& control) override {
        switch (control.kind) {
        case ControlKind::CheckBox:
            control.checked = control.checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
            SendCommand(control, BN_CLICKED);
            return true;
        case ControlKind::PushButton:
            SendCommand(control, BN_CLICKED);
            return true;
        default:
            return false;
        }
    }

    bool Select(ControlObject& control, int index) override {
        control.selection = index;
        SendCommand(control, CBN_SELCHANGE);
        return true;
    }

    std::string ShownCaption(const DialogObject& dialog) override { return dialog.caption; }

    std::string ShownText(const ControlObject& control) override {
        if (control.kind != ControlKind::DropDownList) return control.text;
        // A closed drop-down list shows its chosen entry.
        if (control.selection < 0 || control.selection >= static_cast<int>(control.items.size())) return std::string();
        return control.items[static_cast<size_t>(control.selection)].text;
    }

    bool Snapshot(DialogObject&, const std::string&) override { return false; }
};

}  // namespace

// One instance for the whole run; ActiveDialogPresenter relies on this when it compares addresses.
DialogPresenter& AutoPresenter() {
    static AutoDialogPresenter presenter;
    return presenter;
}

}  // namespace plat
