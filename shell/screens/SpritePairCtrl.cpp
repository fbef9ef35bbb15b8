/*
 * Draws the first two sprites of the HUD's sprite-pair sheet, placed from the control's width, and
 * draws nothing when the sheet is absent or holds fewer than two.
 */
#include "shell/screens/SpritePairCtrl.h"

#include "shell/gui/GUI.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUISpriteSet.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDStatus.h"

void CSpritePairCtrl::DrawContent(float x, float y, float width, float /*height*/, int32_t /*state*/) {
    CGUISpriteSet* set = g_pGUI ? g_pGUI->Sprites().FindById(kHUDSpritePairSetId) : nullptr;
    CGUISpriteSheet* sheet = set ? set->GetSheet() : nullptr;
    if (!sheet || sheet->GetSpriteCount() < 2) return;
    sheet->SetScale(100.0f);
    sheet->SetColour(0xFFFFFFFFu);
    if (g_pGUIRenderer) {
        g_pGUIRenderer->SetFiltering(0);
        g_pGUIRenderer->SetShaderMode(3);
    }
    const float w0 = sheet->GetSpriteWidth(0);
    const float w1 = sheet->GetSpriteWidth(1);
    // With sprites 50 and 60 wide in a control of width 200, the pair counts as 140, so x0 lies 30
    // from the control's left edge.
    const float x0 = x + (width - (w0 + kGap + w1)) * 0.5f;
    sheet->DrawRotatedAt(0, static_cast<int>(x0), static_cast<int>(y), 0.0f);
    sheet->DrawRotatedAt(1, static_cast<int>(x0 + w0), static_cast<int>(y + 1.0f), 0.0f);
}
