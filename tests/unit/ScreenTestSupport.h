// Screens for the screen tests, made as a layout load makes them: by the game's screen factory
// (a plain screen for an id the factory leaves to the GUI), given their id and added to the GUI.
#pragma once

#include <cstdint>

#include "shell/gui/GUI.h"
#include "shell/gui/GUIScreen.h"
#include "shell/screens/GuiSetup.h"

namespace screentest {

inline CGUIScreen* AddFactoryScreen(CGUI& gui, uint32_t id) {
    CGUIScreen* screen = CreateScreenCallback(id);
    if (!screen) screen = new CGUIScreen;
    screen->SetId(id);
    gui.Screens().AddScreen(screen);
    return screen;
}

}  // namespace screentest
