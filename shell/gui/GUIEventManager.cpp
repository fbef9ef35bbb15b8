/*
 * Owns one input object per code, made in the constructor with its index as the code; Poll stops
 * at the first that fires, so lower codes win and later inputs are not polled in that call.
 */
#include "shell/gui/GUIEventManager.h"

#include "Core/MemTrack.h"

CGUIEventManager::CGUIEventManager() {
    for (int32_t i = 0; i < kGUIInputCount; ++i) {
        MEM_OWNER("GUIEventManager", "CGUIEventManager::CGUIEventManager");
        m_inputs[i] = new CGUIInput(i);
    }
}

CGUIEventManager::~CGUIEventManager() {
    for (CGUIInput*& input : m_inputs) {
        delete input;
        input = nullptr;
    }
}

int32_t CGUIEventManager::Poll() {
    for (int32_t i = 0; i < kGUIInputCount; ++i) {
        if (m_inputs[i]->Poll()) return i;
    }
    return -1;
}

void CGUIEventManager::SetPollFunction(GUIInputPollFunction function) {
    for (CGUIInput* input : m_inputs) input->SetPollFunction(function);
}

