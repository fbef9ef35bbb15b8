/*
 * Draws the frame and then the bar over it, filled by a fraction that Progress reads afresh at
 * each draw.
 */
#include "shell/screens/ProgressBarCtrl.h"

#include "player/LocalPlayer.h"
#include "shell/gui/GUITypes.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"

int CProgressBarCtrl::OnEvent(int32_t eventId, CGUIObject* /*sender*/) {
    if (eventId != GUI_EVENT_REFRESH) return 0;
    HideScreenCtrl(this);
    return 1;
}

float CProgressBarCtrl::Progress() {
    const TimedActionProgress progress = PlayerTimedActionProgress(0);
    float fraction = 0.0f;
    if (progress.timed == 1) {
        // A zero duration, like a zero total below, leaves the fraction at 0 instead of dividing
        // by it.
        if (progress.duration != 0.0f) fraction = progress.elapsed / progress.duration;
    } else if (progress.total != 0) {
        // Untimed actions count steps: 3 done of 4 gives 0.75. The casts keep this from being an
        // integer division.
        fraction = static_cast<float>(progress.done) / static_cast<float>(progress.total);
    }
    if (!(fraction > 0.0f)) return 0.0f;   // also a fraction that is not a number
    return fraction > 1.0f ? 1.0f : fraction;
}

void CProgressBarCtrl::DrawContent(float x, float y, float width, float height, int32_t /*state*/) {
    DrawHUDFrame(x, y, width, height);
    DrawHUDBarSprite(x, y, width, height, Progress(), 0xFFFFFFFFu);
}
