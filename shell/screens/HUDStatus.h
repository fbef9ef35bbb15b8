// What the HUD's status controls share: the sprite an inventory item shows, the experience-level
// names, the frame, the stretched bar sprite and the pulsing alpha they draw with, the unit of
// local player 0, and the show/hide operations the in-game screen and the scripts call.
#pragma once

#include <cstdint>

class CGUIBaseCtrl;
class CGUIScreen;
class CHLO;
class CHLOInventory;

// The HUD sprite sets, by id.
constexpr uint32_t kHUDBarSpriteSetId = 0x258CD7B1u;
constexpr int32_t kHUDBarSprite = 13;
constexpr uint32_t kHUDSpritePairSetId = 0x211A4472u;

// The item's icon in the HUD sprite set; -1 for none (no item, a kind without an icon).
int32_t HUDItemSprite(const CHLOInventory* item);


// The unit local player 0 controls, or null.
CHLO* HUDControlledUnit();

// Visible flag set on the control and on every control above it.
bool IsCtrlVisibleWithAncestors(const CGUIBaseCtrl* control);

// A white rectangle 3 pixels around the control's and a near-black one 1 pixel around it.
void DrawHUDFrame(float x, float y, float width, float height);
// The bar sprite stretched from x over the fraction of the width (the texture cut at the same
// fraction), in the colour. A fraction at or below 0 draws nothing.
void DrawHUDBarSprite(float x, float y, float width, float height, float fraction, uint32_t argb);
// The colour with its alpha pulsing from 40 to 255 and back every 2 seconds of game time.
uint32_t HUDPulseColour(uint32_t argb);

// Each finds one control of the screen by id and shows (on) or hides it; nothing when the
// screen or the control is absent.
void ShowHUDItemPanel(CGUIScreen* screen, int on);
void ShowHUDPulseIcon(CGUIScreen* screen, int on);
void ShowHUDActionIcon(CGUIScreen* screen, int on);
void ShowHUDStatusPanel(CGUIScreen* screen, int on);
// The timer panel together with the alarm lamps; nothing when the screen lacks the panel.
void ShowHUDTimerPair(CGUIScreen* screen, int on);
