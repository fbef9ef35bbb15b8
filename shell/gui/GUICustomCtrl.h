// A control drawn by a function that the game attaches; a green placeholder until it does.
#pragma once

#include <cstdint>

#include "shell/gui/GUIBaseCtrl.h"

using GUICustomDrawFunction = int (*)(float x, float y, float width, float height, int32_t state);

class CGUICustomCtrl : public CGUIBaseCtrl {
public:
    CGUICustomCtrl();

    void Reset() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    void SetDrawFunction(GUICustomDrawFunction function) { m_draw = function; }
    GUICustomDrawFunction GetDrawFunction() const { return m_draw; }

private:
    void ResetCustomFields();

    GUICustomDrawFunction m_draw = nullptr;
};
