// The HUD's item panel as the layouts build it: the panel with its icon picture and, when the
// test wants one, its count, under the child ids the panel looks for.
#pragma once

#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDItemCtrl.h"

namespace huditempanel {

struct ItemPanelChildren {
    CGUIPictureCtrl* picture = nullptr;
    CHUDItemCountCtrl* count = nullptr;  // null unless asked for
};

// The children go to the panel, which owns them from then on.
inline ItemPanelChildren AddItemPanelChildren(CHUDItemCtrl& panel, bool withCount) {
    ItemPanelChildren children;
    children.picture = new CGUIPictureCtrl;
    children.picture->SetId(CHUDItemCtrl::kPictureChildId);
    panel.AddSubCtrl(children.picture);
    if (withCount) {
        children.count = new CHUDItemCountCtrl;
        children.count->SetId(CHUDItemCtrl::kCountChildId);
        panel.AddSubCtrl(children.count);
    }
    return children;
}

}  // namespace huditempanel
