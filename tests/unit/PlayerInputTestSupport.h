// Drives local player 0's controls through the input layer as a keyboard would: the control is
// bound to the key in slot 0 of binding set 0 (test homes may lack the key file) and the key's
// window message goes in; the game's frame then reads it.
#pragma once

#include <cstdint>

#include "Core/Input.h"
#include "platform/window/Window.h"
#include "player/ControlMapper.h"

inline void BindControlKey(int32_t control, int key) {
    if (g_pControlMapper != nullptr) {
        g_pControlMapper->SetBinding(0, 0, static_cast<uint32_t>(control), MakeBinding(BINDING_KEY, key));
    }
}

inline void HoldControlKey(int32_t control, int key, bool down) {
    BindControlKey(control, key);
    const plat::LPARAM lParam = static_cast<plat::LPARAM>(key) << 16 | 1;
    InputHandleMessage(down ? plat::WM_KEYDOWN : plat::WM_KEYUP, 0, lParam);
}
