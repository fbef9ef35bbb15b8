// The screen that is current while the notebook is open: Left and Right turn pages, Cancel goes
// from a detail page back to its objective page (else closes), Select closes. Input is swallowed
// while a page turns and while the book closes; the current page's own screens get what the
// notebook screen leaves.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CNotebookPage;

class CNotebookScreen : public CGUIScreen {
public:
    static constexpr uint32_t kNavigationIds[3] = {0xBE78433Bu, 0x4EE88687u, 0x6C6FF9B8u};
    static constexpr uint32_t kZoomId = 0x5D6989DAu;
    static constexpr uint32_t kPageTurnId = 0x3D29939Bu;
    static constexpr int kOpenSound = 318;
    static constexpr int kCloseSound = 3621;
    static constexpr int kTurnSound = 3957;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    CGUIEvent* FireEvent(int32_t inputCode) override;
    void Update() override;
    int AcceptsPointer() const override { return 1; }

    int32_t IsClosing() const { return m_closing; }
    CNotebookPage* GetDisplayed() const { return m_displayed; }

private:
    static void ShowPageScreens(CNotebookPage* page);
    void StartClosing();

    CNotebookPage* m_displayed = nullptr;
    CNotebookPage* m_other = nullptr;
    CGUIBaseCtrl* m_navigation[3] = {};
    int32_t m_closing = 0;
};
