/*
 * Refreshes the stage sequencer's two counts on entry and reports every event, that one included,
 * as unhandled.
 */
#include "shell/screens/LevelSelectScreen.h"

#include "shell/StageSequencer.h"

int CLevelSelectScreen::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        g_stageSequencer.CountAvailableLevels();
        g_stageSequencer.CountAvailableScreens();
    }
    return 0;
}
