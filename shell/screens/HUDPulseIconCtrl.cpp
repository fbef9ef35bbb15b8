/*
 * Each draw looks up the pending item's icon and writes the pulsed colour back into the state
 * before the base class draws; without a pick-up action or icon nothing is drawn.
 */
#include "shell/screens/HUDPulseIconCtrl.h"

#include "objects/HUDUnitReads.h"
#include "player/LocalPlayer.h"
#include "shell/screens/HUDStatus.h"

void CHUDPulseIconCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    if (PlayerContextAction(0) != kPickUpAction) return;
    const int32_t sprite = HUDItemSprite(HLOUnitGetPendingInteractionItem(HUDControlledUnit()));
    if (sprite < 0) return;
    SetSprite(sprite);
    if (IsValidState(state)) SetStateColour(HUDPulseColour(GetStateColour(state)), state);
    CGUIPictureCtrl::DrawContent(x, y, width, height, state);
}
