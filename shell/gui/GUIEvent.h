// One event record: what an object does when one of the GUI inputs fires while it has the input.
#pragma once

#include <cstdint>

#include "shell/gui/GUITypes.h"

class CGUIObject;

class CGUIEvent {
public:
    int32_t inputCode = -1;
    int32_t action = GUI_ACTION_NOTIFY;
    // The screen (Select Screen) or control (Select Control, Notify Control) the record names;
    // null when the layout's id named nothing.
    CGUIObject* target = nullptr;
    // The layout's target number for the other actions.
    uint32_t value = 0;
    CGUIObject* owner = nullptr;
};
