/*
 * Rewrites the text child from the stage sequencer's timer before the group draws, so the time
 * shown is this frame's. Outside a timed run the child keeps whatever text it had.
 */
#include "shell/screens/HUDClockCtrl.h"

#include "Core/StrUtil.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUITextCtrl.h"

void CHUDClockCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (g_stageSequencer.IsTimedRun()) {
        if (auto* text = dynamic_cast<CGUITextCtrl*>(FindChild(kTextChildId))) {
            char16_t clock[32];
            WSnprintfA(clock, 32, "%02d:%02d", static_cast<int>(g_stageSequencer.GetTimerMinutes()),
                       static_cast<int>(g_stageSequencer.GetTimerSeconds()));
            text->SetText(clock);
        }
    }
    CGUIGroupCtrl::DrawContent(x, y, width, height, state);
}
