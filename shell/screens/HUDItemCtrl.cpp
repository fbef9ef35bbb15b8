/*
 * Refresh reads player 0's held item once, hands it to the icon and count children, then shows or
 * hides the whole panel. The restricted weapon depends on m_restrictedWeapon, which must be set
 * before the refresh that should use it.
 */
#include "shell/screens/HUDItemCtrl.h"

#include "objects/HUDUnitReads.h"
#include "player/LocalPlayer.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/ScreenCtrls.h"

namespace hud_item_ctrl {

bool TrainingStage() {
    const StageRecord* row = g_stageSequencer.GetCurrentRow();
    return row && (row->flags & SF_TRAINING);
}

}  // namespace hud_item_ctrl

void CHUDItemCtrl::Refresh() {
    CHLOInventory* item = HLOUnitGetCurrentItem(HUDControlledUnit());
    const int32_t busy = PlayerBusyWord(0);
    const int32_t sprite = HUDItemSprite(item);
    const bool training = hud_item_ctrl::TrainingStage();
    HLOItemInfo info;
    const bool restricted = HLOInventoryGetItemInfo(item, &info) && info.kind == kItemKindWeapon &&
                            info.subtype == kRestrictedSubtype;

    if (auto* picture = dynamic_cast<CGUIPictureCtrl*>(FindChild(kPictureChildId)); picture && sprite >= 0) {
        const bool standIn = restricted && m_restrictedWeapon && !training && busy == 1;
        picture->SetSprite(standIn ? kRestrictedSprite : sprite);
    }
    if (auto* count = dynamic_cast<CHUDItemCountCtrl*>(FindChild(kCountChildId))) {
        count->SetItem(item);
        count->SetTotalOnly(0);
    }

    // A negative sprite hides the panel and leaves the picture's old sprite untouched.
    bool show = sprite >= 0;
    if (restricted && (!m_restrictedWeapon || busy != 1)) show = false;
    // The panel is shown or hidden only when its state has to change. A training stage blocks
    // showing it, but a visible panel can still be hidden there.
    if (IsCtrlVisibleWithAncestors(this)) {
        if (!show) HideScreenCtrl(this);
    } else if (show && !training) {
        ShowScreenCtrl(this);
    }
}
