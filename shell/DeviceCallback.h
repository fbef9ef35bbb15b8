// The render device calls back into the shell once, before it creates the graphics device: the
// player's language is applied, the launch dialog is shown, and the game window is made ready
// for the chosen mode. Also the language setting that the stage handlers apply.
#pragma once

#include "platform/window/Window.h"
#include "render/DeviceEnumeration.h"

class CRenderDevice;

extern const char* const kGameSettingsKey;

// 1 lets the render device create the graphics device; 0 ends the start-up (the start-up-
// abandoned flag tells the window's destruction that no level was started). The callback value
// is not used. The render device's creation calls it (a RenderDeviceCallback).
int selectDeviceCallback(CRenderDevice* device, void* instance, plat::WindowHandle window, int callbackValue);
// The callback's work over any enumeration of adapters, devices and modes.
int selectDeviceFromEnumeration(CDeviceEnumeration* enumeration, void* instance, plat::WindowHandle window);

// The stored "Language" (0 to 7); a missing or larger value is 0.
int languageSetting();
// Speech exists for languages 0 to 4; the others speak language 0.
int speechLanguageFor(int language);
// Applies the stored language to the localised strings (and the sound manager's speech).
void readLanguageSetting();
