/*
 * Defines the shared hook pointers and scale values; ResetGUIHooks restores the state they have at
 * program start, so the hooks must be installed again afterwards.
 */
#include "shell/gui/GUIHooks.h"

GUIScreenFactoryHook g_GUIScreenFactoryHook = nullptr;
GUIControlFactoryHook g_GUIControlFactoryHook = nullptr;
GUINotifyHook g_GUINotifyHook = nullptr;
GUIScreenChangeHook g_GUIScreenChangeHook = nullptr;
GUIPointerHook g_GUIPointerHook = nullptr;
GUIScaleValues g_GUIScale;

void ResetGUIHooks() {
    g_GUIScreenFactoryHook = nullptr;
    g_GUIControlFactoryHook = nullptr;
    g_GUINotifyHook = nullptr;
    g_GUIScreenChangeHook = nullptr;
    g_GUIPointerHook = nullptr;
    g_GUIScale = GUIScaleValues{};
}
