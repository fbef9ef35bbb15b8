// The GUI framework reaches the game only through these hooks, which the game's GUI set-up
// installs; each is null until then. Also the scale values that every layout load sets and the
// control loaders read.
#pragma once

#include <cstdint>

class CGUIBaseCtrl;
class CGUIObject;
class CGUIScreen;

using GUIScreenFactoryHook = CGUIScreen* (*)(uint32_t kind);
using GUIControlFactoryHook = CGUIBaseCtrl* (*)(int32_t type, uint32_t kind);
using GUINotifyHook = int (*)(int32_t eventId, CGUIObject* object);
using GUIScreenChangeHook = void (*)(int acceptsPointer);
using GUIPointerHook = int (*)(float* x, float* y);
using GUIEventCallback = int (*)(int32_t eventId, CGUIObject* object);
using GUIInputPollFunction = int (*)(int32_t inputCode);

extern GUIScreenFactoryHook g_GUIScreenFactoryHook;
extern GUIControlFactoryHook g_GUIControlFactoryHook;
extern GUINotifyHook g_GUINotifyHook;
extern GUIScreenChangeHook g_GUIScreenChangeHook;
extern GUIPointerHook g_GUIPointerHook;

// Render size over design size, and their differences, from the last layout load.
struct GUIScaleValues {
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float extraWidth = 0.0f;
    float extraHeight = 0.0f;
};
extern GUIScaleValues g_GUIScale;

// Back to no hooks and unit scale (the GUI's shut-down and tests).
void ResetGUIHooks();
