// All screens of all loaded layout files, the current screen, the history that Back Screen
// walks, and the pointer tracking that selects the control under the pointer.
#pragma once

#include <cstdint>

#include "shell/gui/GUIList.h"

class CGUIBaseCtrl;
class CGUIObject;
class CGUIScreen;

class CGUIScreenManager {
public:
    static constexpr int kHistorySize = 30;

    CGUIScreenManager() = default;
    ~CGUIScreenManager();
    CGUIScreenManager(const CGUIScreenManager&) = delete;
    CGUIScreenManager& operator=(const CGUIScreenManager&) = delete;

    // Appends a loaded screen; the first screen ever added becomes current when none is.
    bool AddScreen(CGUIScreen* screen);
    bool GrowScreens(uint32_t count) { return m_screens.SetMaxSize(count); }
    void SetScreenSize(float width, float height);

    CGUIScreen* FindScreen(uint32_t id) const;
    CGUIBaseCtrl* FindCtrl(uint32_t id) const;
    CGUIObject* FindObject(uint32_t id) const;

    int SetCurrentScreen(CGUIScreen* screen);
    CGUIScreen* GetCurrentScreen() const { return m_current; }
    int Back();
    void PushHistory(CGUIScreen* screen);
    void TrackPointer();
    int IsPointerOverControl() const;

    int GetHistoryDepth() const { return m_depth; }
    void SetHistoryDepth(int depth);
    CGUIScreen* GetHistory(int index) const {
        return index >= 0 && index < m_depth ? m_history[index] : nullptr;
    }
    CGUIBaseCtrl* GetPointerHit() const { return m_pointerHit; }
    uint32_t ScreenCount() const { return m_screens.Count(); }
    CGUIScreen* GetScreen(uint32_t index) const { return m_screens.Get(index); }
    float GetRenderWidth() const { return m_renderWidth; }
    float GetRenderHeight() const { return m_renderHeight; }

private:
    CGUIList<CGUIScreen> m_screens;
    CGUIScreen* m_current = nullptr;
    CGUIScreen* m_history[kHistorySize] = {};
    int32_t m_depth = 0;
    int32_t m_recordHistory = 1;
    float m_renderWidth = 0.0f;
    float m_renderHeight = 0.0f;
    float m_lastPointerY = 0.0f;
    float m_lastPointerX = 0.0f;
    CGUIBaseCtrl* m_pointerHit = nullptr;
};
