// A screen shown while a stage loads: it draws its stage picture straight to the render device,
// once per showing, outside the GUI's own render pass. Progress reports do nothing here; the
// progress screen draws a bar for them.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CLoadingScreen : public CGUIScreen {
public:
    // Ready for the next showing: the picture is drawn again by the next Draw.
    virtual void PrepareLoading();
    // Draws the picture (black frames on a blank stage) into both buffers of the swap chain.
    void Draw() override;
    virtual void ReportProgress(int32_t total, int32_t status);
    virtual void ShowPrompt() {}

    int32_t IsDrawn() const { return m_drawn; }

private:
    int32_t m_drawn = 0;
};
