/*
 * Draws the HUD's small shared pieces and switches its panels on and off. Items and controls are
 * judged by what they report at the moment of the call, and nothing is stored here between calls.
 * The drawing helpers work on coordinates handed in by the caller, while the show and hide calls
 * all go through one lookup by control id.
 */
#include "shell/screens/HUDStatus.h"

#include "Core/Clock.h"
#include "objects/HUDUnitReads.h"
#include "player/LocalPlayer.h"
#include "render/ScreenEffects.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteSet.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenCtrls.h"

namespace hud_status {

constexpr uint32_t kStatusPanelId = 0x2D709F51u;
constexpr uint32_t kItemPanelId = 0xFFBC9E24u;
constexpr uint32_t kPulseIconId = 0x5499A099u;
constexpr uint32_t kActionIconId = 0x95B286BCu;
constexpr uint32_t kTimerPanelId = 0x6412152Bu;
constexpr uint32_t kAlarmLampsId = 0x9CC4EE71u;

void ShowById(CGUIScreen* screen, uint32_t id, int on) {
    if (!screen) return;
    SetScreenCtrlShown(screen->FindCtrl(id), on != 0);
}

}  // namespace hud_status

int32_t HUDItemSprite(const CHLOInventory* item) {
    HLOItemInfo info;
    if (!HLOInventoryGetItemInfo(item, &info)) return -1;
    if (info.kind == kItemKindWeapon) {
        if (info.subtype == 8 && info.ownValue == 256) return HLOAlternativeWeaponSprite();
        return info.spriteIndex;
    }
    switch (info.kind) {
        // These kinds lie inside the 6 to 31 range accepted below, so they have to be turned away
        // before it. For items that are not weapons, kind 15 gives -1, kind 16 its own sprite
        // index and kind 32 -1 again.
        case 13: case 15: case 19: case 21: case 23: case 28: case 30:
            return -1;
        default:
            break;
    }
    return info.kind >= 6 && info.kind <= 31 ? info.spriteIndex : -1;
}

CHLO* HUDControlledUnit() { return g_localPlayers[0].controlledUnit; }

bool IsCtrlVisibleWithAncestors(const CGUIBaseCtrl* control) {
    if (!control) return false;
    // The walk starts at the control itself, so a hidden control fails just as one under a hidden
    // group does.
    for (const CGUIObject* object = control; object; object = object->GetParent()) {
        const auto* base = dynamic_cast<const CGUIBaseCtrl*>(object);
        if (!base) break;   // the screen
        if (!(base->GetFlags() & GUI_FLAG_VISIBLE)) return false;
    }
    return true;
}

void DrawHUDFrame(float x, float y, float width, float height) {
    // The white quad goes first and the dark one covers its middle, which leaves a white border 2
    // pixels wide.
    CScreenEffects::DrawQuad(x - 3.0f, y - 3.0f, width + 6.0f, height + 6.0f, 255, 255, 255, 255, 1, 0);
    CScreenEffects::DrawQuad(x - 1.0f, y - 1.0f, width + 2.0f, height + 2.0f, 1, 1, 1, 255, 1, 0);
}

void DrawHUDBarSprite(float x, float y, float width, float height, float fraction, uint32_t argb) {
    // Not a number, none or less draws nothing; more than full (armour on top of full health, a
    // held partner healthier than when the hold began) draws the full bar, never past its end.
    if (!(fraction > 0.0f) || !g_pGUI) return;
    if (fraction > 1.0f) fraction = 1.0f;
    CGUISpriteSet* set = g_pGUI->Sprites().FindById(kHUDBarSpriteSetId);
    CGUISpriteSheet* sheet = set ? set->GetSheet() : nullptr;
    if (!sheet || kHUDBarSprite >= sheet->GetSpriteCount()) return;
    sheet->SetScale(100.0f);
    sheet->SetColour(argb);
    // The quad's right edge and the texture's use the same fraction, so the picture is cut, not
    // squeezed: width 80 at 0.25 covers 20 pixels with the first quarter of the texture.
    sheet->DrawRotated(kHUDBarSprite, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + width * fraction),
                       static_cast<int>(y + height), 0.0f, 0.0f, fraction, 1.0f, 0.0f);
}

uint32_t HUDPulseColour(uint32_t argb) {
    uint32_t d = GameMilliseconds() % 2000u;
    if (d > 1000u) d = 2000u - d;
    // Times 500 and 1500 both fold to d = 500 and give alpha 147; d = 1000 gives 255, the most the
    // alpha byte can hold.
    const auto alpha = static_cast<uint32_t>(40.0f + 0.215f * static_cast<float>(d));
    return (argb & 0x00FFFFFFu) | (alpha << 24);
}

void ShowHUDItemPanel(CGUIScreen* screen, int on) { hud_status::ShowById(screen, hud_status::kItemPanelId, on); }
void ShowHUDPulseIcon(CGUIScreen* screen, int on) { hud_status::ShowById(screen, hud_status::kPulseIconId, on); }
void ShowHUDActionIcon(CGUIScreen* screen, int on) { hud_status::ShowById(screen, hud_status::kActionIconId, on); }
void ShowHUDStatusPanel(CGUIScreen* screen, int on) { hud_status::ShowById(screen, hud_status::kStatusPanelId, on); }

void ShowHUDTimerPair(CGUIScreen* screen, int on) {
    // The panel decides for both: without it the lamps keep their state too.
    if (!screen || !screen->FindCtrl(hud_status::kTimerPanelId)) return;
    hud_status::ShowById(screen, hud_status::kTimerPanelId, on);
    hud_status::ShowById(screen, hud_status::kAlarmLampsId, on);
}
