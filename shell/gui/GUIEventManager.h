// The eighteen GUI input sources, polled in order each frame.
#pragma once

#include <cstdint>

#include "shell/gui/GUIInput.h"
#include "shell/gui/GUITypes.h"

class CGUIEventManager {
public:
    CGUIEventManager();
    ~CGUIEventManager();
    CGUIEventManager(const CGUIEventManager&) = delete;
    CGUIEventManager& operator=(const CGUIEventManager&) = delete;

    // The input code of the first input that fires, or -1.
    int32_t Poll();
    void SetPollFunction(GUIInputPollFunction function);
    CGUIInput* GetInput(int32_t index) const {
        return index >= 0 && index < kGUIInputCount ? m_inputs[index] : nullptr;
    }

private:
    CGUIInput* m_inputs[kGUIInputCount] = {};
};
