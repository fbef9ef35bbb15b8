/*
 * Keeps GUI_FLAG_POINTER set from construction and after each Reset; Load empties the group first,
 * and sets the flag again after loading layouts up to version 22, while later ones keep the flags
 * LoadGroup leaves.
 */
#include "shell/gui/GUIButtonCtrl.h"

#include "shell/gui/GUILoadContext.h"

CGUIButtonCtrl::CGUIButtonCtrl() : CGUIGroupCtrl(BUTTON_CTRL) {
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
}

void CGUIButtonCtrl::Reset() {
    CGUIGroupCtrl::Reset();
    SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
}

bool CGUIButtonCtrl::Load(ByteReader& reader, const CGUILoadContext& context) {
    DeleteAllSubCtrls();
    // Buttons of the first layout versions were stored as their type alone.
    if (context.version >= 7 && !LoadGroup(reader, context)) return false;
    if (context.version <= 22) SetFlags(static_cast<uint16_t>(GetFlags() | GUI_FLAG_POINTER));
    return true;
}
