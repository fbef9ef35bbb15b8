/*
 * Draws loading frames straight to the render device with controls borrowed from the loading-bar
 * screen. PrepareLoading must run before each load, since it resets the report count and looks the
 * controls up. Each report takes its fraction from the count so far, then raises the count and,
 * with status 0, draws a complete scene ending in Present.
 */
#include "shell/screens/LoadingProgressScreen.h"

#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "shell/Mission.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/GuiSetup.h"

namespace loading_progress_screen {

constexpr uint32_t kBackdropId = 0xC6240592u;
constexpr uint32_t kBarId = 0x0990C9C4u;
constexpr uint32_t kPromptAreaId = 0x1AE4E2B6u;
constexpr uint32_t kPromptId = 0xB03F03F2u;

// While this is true the bar is neither moved nor drawn, and frames show the backdrop alone.
bool levelRestarted() { return g_pMission && g_pMission->levelRestarted != 0; }

}  // namespace loading_progress_screen

void CLoadingProgressScreen::PrepareLoading() {
    CLoadingScreen::PrepareLoading();
    m_reportCount = 0;
    const CGUIScreen* barScreen = g_gameScreens.loadingBar;
    m_backdrop = barScreen ? barScreen->FindCtrl(loading_progress_screen::kBackdropId) : nullptr;
    // A control of another type leaves m_bar null, and the frames then go without a bar.
    m_bar = barScreen ? dynamic_cast<CGUISliderCtrl*>(barScreen->FindCtrl(loading_progress_screen::kBarId)) : nullptr;
    m_promptArea = barScreen ? barScreen->FindCtrl(loading_progress_screen::kPromptAreaId) : nullptr;
    m_prompt = barScreen ? barScreen->FindCtrl(loading_progress_screen::kPromptId) : nullptr;
    if (m_bar) {
        m_bar->SetRange(0.0f, 1.0f, m_bar->GetStep());
        m_bar->SetValue(0.0f);
    }
}

void CLoadingProgressScreen::Draw() {
    CLoadingScreen::Draw();
    DrawBarFrame(0.0f);
}

float CLoadingProgressScreen::NextFraction() const {
    if (m_total > 0) {
        // With a total of 4 the reports give 0, 0.25, 0.5 and 0.75, and every later one gives 1.
        return m_reportCount >= m_total ? 1.0f : static_cast<float>(m_reportCount) / static_cast<float>(m_total);
    }
    // Rises to full over 150 reports and falls back over the next 150.
    float v = static_cast<float>(m_reportCount % 300) * 0.0066666668f;
    // Count 225 gives 1.5, which folds back to 0.5; count 300 starts again at 0.
    if (v > 1.0f) v = 2.0f - v;
    return v;
}

void CLoadingProgressScreen::ReportProgress(int32_t total, int32_t status) {
    if (m_reportCount == 0) m_total = total;
    // Taken before the count goes up, so the first report draws an empty bar.
    const float fraction = NextFraction();
    ++m_reportCount;
    // A report with another status has already been counted, so the next drawn frame moves ahead
    // by more than one step.
    if (status != 0) return;
    DrawBarFrame(fraction);
}

void CLoadingProgressScreen::DrawBarFrame(float fraction) {
    // The bar's value is the game's to read even where nothing can be drawn.
    const bool barShown = m_bar && !loading_progress_screen::levelRestarted();
    if (barShown) m_bar->SetValue(fraction);
    CRenderDevice* device = ReadyRenderDevice();
    if (!device) return;
    device->BeginScene();
    device->SetAlphaBlend(0);
    device->SetAlphaBlend(1);
    if (m_backdrop) m_backdrop->Draw();
    if (barShown) m_bar->DrawInState(0);
    device->EndScene();
    device->Present();
}

void CLoadingProgressScreen::ShowPrompt() {
    CRenderDevice* device = ReadyRenderDevice();
    if (!device) return;
    device->BeginScene();
    device->SetAlphaBlend(0);
    device->SetAlphaBlend(1);
    // This scene does not clear the buffer or redraw the backdrop, so a quad goes over the
    // prompt's area before the prompt.
    if (m_promptArea) {
        CScreenEffects::DrawQuad(static_cast<float>(static_cast<int32_t>(m_promptArea->GetX())),
                                 static_cast<float>(static_cast<int32_t>(m_promptArea->GetY())),
                                 static_cast<float>(static_cast<int32_t>(m_promptArea->GetWidth())),
                                 static_cast<float>(static_cast<int32_t>(m_promptArea->GetHeight())), 0, 0, 0, 255, 1, 0);
    }
    if (m_prompt) m_prompt->Draw();
    device->EndScene();
    device->Present();
}
