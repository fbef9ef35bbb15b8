/*
 * Moves one zoom value by the real clock and passes it on to the render device. ZoomIn and ZoomOut
 * set the direction, Update steps the value until it reaches an end and stops itself there, and
 * EndGUIZoomTransform puts scale and alpha back.
 */
#include "shell/screens/GUIZoomCtrl.h"

#include "Core/Clock.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/screens/GameControlFactory.h"

void CGUIZoomCtrl::ZoomOut() {
    m_rate = -1.0f;
    if (!m_active) {
        m_active = 1;
        m_zoom = 0.5f;
    }
}

void CGUIZoomCtrl::ZoomIn() {
    m_rate = 1.0f;
    if (!m_active) {
        m_active = 1;
        m_zoom = 0.0f;
    }
}

void CGUIZoomCtrl::Update() {
    if (!m_active) return;
    const float frameTime = g_pRealClock ? g_pRealClock->GetFrameTime() : 0.0f;
    // Shrinking from 0.5, after 0.25 seconds the zoom is 0.25, so scale and alpha are both 0.5.
    m_zoom += frameTime * m_rate;
    if (m_zoom <= 0.0f) {
        m_zoom = 0.0f;
        m_active = 0;
    } else if (m_zoom >= 0.5f) {
        m_zoom = 0.5f;
        m_active = 0;
    }
    if (g_pRenderDevice) {
        g_pRenderDevice->SetScreenTransformEnabled(1);
        g_pRenderDevice->SetScreenScale(2.0f * m_zoom);
        g_pRenderDevice->SetScreenAlpha(2.0f * m_zoom);
    }
}

void CGUIZoomCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    CScreenEffects::DrawQuad(x, y, width, height, 0, 255, 0, 255, 0, 0);
}

void EndGUIZoomTransform() {
    if (!g_pRenderDevice) return;
    g_pRenderDevice->SetScreenScale(1.0f);
    g_pRenderDevice->SetScreenAlpha(1.0f);
}

void RunGUIZoom(const CGUIBaseCtrl* selected) {
    // A second Update in one frame would double the speed.
    if (g_pGUIZoomCtrl && g_pGUIZoomCtrl->IsActive() && g_pGUIZoomCtrl != selected) g_pGUIZoomCtrl->Update();
}
