#include "shell/screens/InventoryScreen.h"

#include "media/sound/Sound.h"
#include "player/LocalPlayer.h"
#include "render/RenderDevice.h"
#include "shell/GamePause.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/ScreenCtrls.h"

bool CInventoryScreen::Zooming() { return g_pGUIZoomCtrl && g_pGUIZoomCtrl->IsActive(); }

bool CInventoryScreen::IsList(const CGUIObject* object) const {
    return object && (object == m_firstList || object == m_secondList || object == m_seatList);
}

void CInventoryScreen::StartClosing() {
    if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomOut();
    m_closing = 1;
}

int CInventoryScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    if (Zooming()) return 1;
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED: {
        m_firstList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kFirstListId));
        m_secondList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kSecondListId));
        m_seatList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kSeatListId));
        m_closing = 0;
        if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomIn();
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        // The unit's items fill the lists once the unit's inventory can be read; the lists are
        // shown (empty) and the seat list hidden, as on foot.
        SetScreenCtrlString(FindCtrl(kTitleId), kTitleString);
        ShowScreenCtrl(m_firstList);
        ShowScreenCtrl(m_secondList);
        HideScreenCtrl(m_seatList);
        return 1;
    }
    case GUI_EVENT_ACTION:
    case GUI_EVENT_CANCEL:
        if (!IsList(sender)) return 0;
        StartClosing();
        return 1;
    case GUI_EVENT_LEFT:
    case GUI_EVENT_RIGHT: {
        CGUIBaseCtrl* selected = GetSelected();
        if (!selected || (selected != m_firstList && selected != m_secondList)) return 0;
        CGUIListCtrl* source = static_cast<CGUIListCtrl*>(selected);
        CGUIListCtrl* target = eventId == GUI_EVENT_LEFT ? m_firstList : m_secondList;
        if (!target || target == source || target->GetItemCount() == 0) return 0;
        PlayScreenSound(kMoveSound, eventId);
        SelectCtrl(target);
        target->Select(source->GetSelection());
        source->Select(-1);
        return 1;
    }
    default: return 0;
    }
}

int CInventoryScreen::OnNotify(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_ACTION || eventId == GUI_EVENT_CANCEL) {
        PlayScreenSound(kCloseSound, 0);
        return 1;
    }
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        PlayScreenSound(kOpenSound, 0);
        return 1;
    }
    return CGUIScreen::OnNotify(eventId, sender);
}

void CInventoryScreen::Update() {
    if ((g_localPlayers[0].GetControlState(CHUDScreen::kInventoryControl) & CONTROL_PRESSED) && !Zooming()) {
        StartClosing();
    }
    if (m_closing && !Zooming()) {
        m_closing = 0;
        setGamePaused(0, 0);
        if (g_pGUI) g_pGUI->Screens().Back();
        return;
    }
    CGUIScreen::Update();
}

void CInventoryScreen::Draw() {
    CGUIScreen::Draw();
    // The zoom scales the whole 2-D screen; nothing after it is drawn zoomed.
    if (CRenderDevice* device = ReadyRenderDevice()) {
        device->SetScreenScale(1.0f);
        device->SetScreenAlpha(1.0f);
    }
}
