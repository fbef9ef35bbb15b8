// Which interface is in charge, shared by the stage walk, the mission, the screens, the units and
// the local players. While the GUI is hidden (an in-engine cut-scene runs) nobody changes the mode.
#pragma once

#include <cstdint>

enum InterfaceMode : int32_t {
    IM_FRONTEND = 1,
    IM_NOTEBOOK = 2,
    IM_PLAY = 3,
    IM_OUTCOME = 5,
};

extern int32_t g_interfaceMode;
// 1 while the GUI is neither run nor drawn.
extern int32_t g_guiHidden;

// Sets the mode unless the GUI is hidden.
void SetInterfaceMode(int32_t mode);
