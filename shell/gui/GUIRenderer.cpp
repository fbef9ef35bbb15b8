/*
 * Defines the shared renderer pointer, which is null until one is installed.
 */
#include "shell/gui/GUIRenderer.h"

CGUIRenderer* g_pGUIRenderer = nullptr;
