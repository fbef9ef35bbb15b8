/*
 * Turns type numbers into screens and controls, and reads single controls from a layout. The Ex
 * functions ask the game's hook first and fall back to the built-in classes when there is no hook
 * or it returns null. LoadControl reads the type, creates the control, sets its parent and lets it
 * load itself; the caller owns the result.
 */
#include "shell/gui/GUIFactory.h"

#include "Core/ByteStream.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "shell/gui/GUIBorderCtrl.h"
#include "shell/gui/GUIButtonCtrl.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/gui/GUIGroupCtrl.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUIToggleCtrl.h"

CGUIScreen* CreateScreen() {
    MEM_OWNER("GUIFactory", "CreateScreen");
    return new CGUIScreen;
}

CGUIScreen* CreateScreenEx(uint32_t kind) {
    CGUIScreen* screen = g_GUIScreenFactoryHook ? g_GUIScreenFactoryHook(kind) : nullptr;
    return screen ? screen : CreateScreen();
}

CGUIBaseCtrl* CreateCtrl(int32_t type) {
    MEM_OWNER("GUIFactory", "CreateCtrl");
    switch (type) {
    case PICTURE_CTRL: return new CGUIPictureCtrl;
    case TEXT_CTRL: return new CGUITextCtrl;
    case BUTTON_CTRL: return new CGUIButtonCtrl;
    case BORDER_CTRL: return new CGUIBorderCtrl;
    case CUSTOM_CTRL: return new CGUICustomCtrl;
    case SLIDER_CTRL: return new CGUISliderCtrl;
    case TOGGLE_CTRL: return new CGUIToggleCtrl;
    case LIST_CTRL: return new CGUIListCtrl;
    case GROUP_CTRL: return new CGUIGroupCtrl;
    default: return nullptr;
    }
}

CGUIBaseCtrl* CreateCtrlEx(int32_t type, uint32_t kind) {
    CGUIBaseCtrl* control = g_GUIControlFactoryHook ? g_GUIControlFactoryHook(type, kind) : nullptr;
    return control ? control : CreateCtrl(type);
}

CGUIBaseCtrl* LoadControl(ByteReader& reader, const CGUILoadContext& context, CGUIObject* parent) {
    const size_t start = reader.Position();
    const int32_t type = static_cast<int32_t>(reader.U32());
    // Layouts before version 11 have no kind field, and their controls bypass the hook.
    const uint32_t kind = context.version >= 11 ? reader.U32() : 0;
    // Checked once for both reads, before either value is used.
    if (reader.Failed()) return nullptr;
    CGUIBaseCtrl* control = context.version >= 11 ? CreateCtrlEx(type, kind) : CreateCtrl(type);
    if (!control) {
        DebugMessage("GUI layout: control type %d at offset %zu makes no control", type, start);
        return nullptr;
    }
    // Set before Load, so the parent is in place while the control reads itself.
    control->SetParent(parent);
    if (!control->Load(reader, context)) {
        DebugMessage("GUI layout: control of type %d at offset %zu is damaged", type, start);
        // Controls from the hook are deleted here too, so the hook must allocate them with new.
        delete control;
        return nullptr;
    }
    return control;
}
