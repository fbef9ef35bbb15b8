// Grows or shrinks the whole 2-D screen through the render device's screen transform: the zoom
// runs between 0 and 0.5 at one unit a second and sets the screen's scale and alpha to twice it.
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

class CGUIZoomCtrl : public CGUICustomCtrl {
public:
    void Update() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    // A zoom already running keeps its current zoom and only turns round.
    void ZoomIn();
    void ZoomOut();

    int32_t IsActive() const { return m_active; }
    float GetZoom() const { return m_zoom; }
    float GetRate() const { return m_rate; }

private:
    int32_t m_active = 0;
    float m_zoom = 0.5f;
    float m_rate = 0.0f;
};

// The zoom control sits on the inventory screen and a screen updates only its selected control,
// so the screens that wait for a zoom (inventory, notebook) run it here, once a frame; `selected`
// is the screen's selected control, which the screen's own update runs already.
void RunGUIZoom(const CGUIBaseCtrl* selected);

// Sets the render device's 2-D screen scale and alpha back to 1. A zoomed screen does it after
// drawing itself, and again as it leaves: the zoom-out's last step leaves scale and alpha at 0,
// and the screen that leaves in that step is not drawn again to set them back, so every screen
// after it would be drawn at nothing.
void EndGUIZoomTransform();
