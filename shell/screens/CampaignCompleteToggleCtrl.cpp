/*
 * Passes the toggle's value to and from the stage sequencer, where anything but exactly 1 counts
 * as not complete.
 */
#include "shell/screens/CampaignCompleteToggleCtrl.h"

#include "shell/StageSequencer.h"

int CCampaignCompleteToggleCtrl::ReadSetting() const {
    return g_stageSequencer.IsCampaignComplete() == 1;
}

void CCampaignCompleteToggleCtrl::WriteSetting(uint8_t value) {
    g_stageSequencer.SetCampaignComplete(value == 1 ? 1 : 0);
}
