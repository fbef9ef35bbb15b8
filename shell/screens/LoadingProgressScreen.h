// A loading screen with a progress bar: the bar, its backdrop and the prompt that replaces the
// bar when the loading is done belong to the loading-bar screen; this screen only points at them.
#pragma once

#include <cstdint>

#include "shell/screens/LoadingScreen.h"

class CGUIBaseCtrl;
class CGUISliderCtrl;

class CLoadingProgressScreen : public CLoadingScreen {
public:
    void PrepareLoading() override;
    // The picture (once), then a frame with the empty bar.
    void Draw() override;
    // Counts the report; with status 0 draws a frame of the bar. The first report's total makes
    // the bar full; a total of 0 or less makes it pulse.
    void ReportProgress(int32_t total, int32_t status) override;
    // A frame in which the prompt takes the bar's place.
    void ShowPrompt() override;

    int32_t GetReportCount() const { return m_reportCount; }
    // The bar's fraction for the next report.
    float NextFraction() const;

private:
    void DrawBarFrame(float fraction);

    int32_t m_reportCount = 0;
    int32_t m_total = 0;
    CGUIBaseCtrl* m_backdrop = nullptr;
    CGUISliderCtrl* m_bar = nullptr;
    CGUIBaseCtrl* m_promptArea = nullptr;
    CGUIBaseCtrl* m_prompt = nullptr;
};
