// A HUD gauge that slides down from the top edge over one second of real time; the screen that
// shows it starts the slide and names the two children that ride at 18 and 43 pixels below its
// top.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"

class CHUDGaugeCtrl : public CGUIGroupCtrl {
public:
    static constexpr float kFirstChildY = 18.0f;
    static constexpr float kSecondChildY = 43.0f;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    void StartSlide();
    void SetSlideChildren(CGUIBaseCtrl* first, CGUIBaseCtrl* second) {
        m_slideChildren[0] = first;
        m_slideChildren[1] = second;
    }

private:
    uint32_t m_slideStart = 0;
    CGUIBaseCtrl* m_slideChildren[2] = {};
};
