/*
 * Opens as a paused, zoomed-in menu and hands the chosen item to the player's unit. The selected
 * event looks up the three lists, pauses the game and fills either the item lists or the seat
 * list. Choosing, cancelling or pressing the inventory control just starts the zoom out; Update
 * waits for it to finish before it resumes the game and goes back. The list uses its entry before
 * its event reaches this screen, so closing does not need to know what was chosen.
 */
#include "shell/screens/InventoryScreen.h"

#include "media/sound/Sound.h"
#include "player/LocalPlayer.h"
#include "shell/GamePause.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/screens/GUIZoomCtrl.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/InventoryListCtrl.h"
#include "shell/screens/VehicleSeatListCtrl.h"
#include "objects/HUDUnitReads.h"
#include "objects/HUDVehicleReads.h"
#include "shell/Cheat.h"
#include "shell/GameLinks.h"
#include "shell/screens/ScreenCtrls.h"

// Without a zoom control nothing counts as zooming, so input is accepted and closing completes at
// the next check in Update.
bool CInventoryScreen::Zooming() { return g_pGUIZoomCtrl && g_pGUIZoomCtrl->IsActive(); }

bool CInventoryScreen::IsList(const CGUIObject* object) const {
    return object && (object == m_firstList || object == m_secondList || object == m_seatList);
}

void CInventoryScreen::StartClosing() {
    if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomOut();
    // The flag leaves the rest to Update, which must not go back to the previous screen until the
    // zoom has ended.
    m_closing = 1;
}

void UseInventoryEntry(const CInventoryListCtrl* list) {
    CHLO* unit = HUDControlledUnit();
    if (!list || !unit) return;
    const int32_t row = list->GetSelection();
    if (row < 0 || row >= list->GetEntryCount()) return;
    CHLOInventory* item = list->GetEntry(row).item;
    HLOItemInfo info;
    const bool known = HLOInventoryGetItemInfo(item, &info);
    // A uniform is worn, not held, so this path returns before the selection and the dropping
    // below.
    if (known && info.kind == CInventoryScreen::kUniformKind) {
        HLOUnitWearUniform(unit, item);
        GameLinks().RequestUnitAction(unit, CInventoryScreen::kDressAction);
        g_localPlayers[0].ReportDress();
        return;
    }
    if (known && info.kind == CInventoryScreen::kInertKind) return;
    HLOUnitSelectItem(unit, item, 0);
    // Read back after the selection, so the loop spares whatever the unit really holds now, even
    // if that is not the chosen item.
    CHLOInventory* held = HLOUnitGetCurrentItem(unit);
    for (int32_t slot = 0; slot < kUnitInventorySlots; ++slot) {
        CHLOInventory* other = HLOUnitGetInventorySlot(unit, slot);
        HLOItemInfo otherInfo;
        if (other && other != held && HLOInventoryGetItemInfo(other, &otherInfo) &&
            otherInfo.kind == CInventoryScreen::kDroppedKind) {
            HLOUnitDropItem(unit, other, 0);
        }
    }
}

int32_t CInventoryScreen::CollectItems(CHLO* unit, CHLOInventory* items[kMaxOffered]) {
    int32_t count = 0;
    // Both limits matter: the caller's array has room for kMaxOffered items, and the loop stops
    // there even when more slots are filled.
    for (int32_t slot = 0; slot < kUnitInventorySlots && count < kMaxOffered; ++slot) {
        CHLOInventory* item = HLOUnitGetInventorySlot(unit, slot);
        HLOItemInfo info;
        if (!HLOInventoryGetItemInfo(item, &info)) continue;
        if (info.kind == kItemKindWeapon && info.subtype == kRefillableWeaponClass && info.quantity == 0) {
            if (!g_cheatFlagC) continue;
            HLOInventoryInitQuantity(item);
            // The info was read before the refill, so it is read again; a weapon that is still
            // empty is left out.
            if (!HLOInventoryGetItemInfo(item, &info) || info.quantity == 0) continue;
        }
        if (info.kind == kUniformKind && info.inUse) continue;
        items[count++] = item;
    }
    return count;
}

void CInventoryScreen::FillItemLists(CHLO* unit) {
    SetScreenCtrlString(FindCtrl(kTitleId), kTitleString);
    CHLOInventory* items[kMaxOffered] = {};
    // Filled before the lists are cleared and counted by offered items, so slots that were skipped
    // leave no gaps in the array.
    const int32_t count = CollectItems(unit, items);
    auto* first = dynamic_cast<CInventoryListCtrl*>(m_firstList);
    auto* second = dynamic_cast<CInventoryListCtrl*>(m_secondList);
    if (first) first->Clear();
    if (second) second->Clear();
    CHLOInventory* current = HLOUnitGetCurrentItem(unit);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t select = items[i] == current ? 1 : 0;
        CInventoryListCtrl* taker = nullptr;
        // The second list is tried when the first refuses. With five different records, four fill
        // the first list and the fifth opens the second; a later item of the first record still
        // stacks in the first list.
        if (first && first->AddItem(items[i], select)) {
            taker = first;
        } else if (second && second->AddItem(items[i], select)) {
            taker = second;
        }
        // The list that took the item in hand becomes the selected control, so the screen opens on
        // the current item.
        if (taker && select) SelectCtrl(taker);
    }
    ShowScreenCtrl(m_firstList);
    ShowScreenCtrl(m_secondList);
    HideScreenCtrl(m_seatList);
}

void CInventoryScreen::FillSeatList(CHLO* unit, CHLO* vehicle) {
    SetScreenCtrlString(FindCtrl(kTitleId), kSeatTitleString);
    if (auto* seats = dynamic_cast<CVehicleSeatListCtrl*>(m_seatList)) {
        seats->SetUp(vehicle, unit);
        SelectCtrl(seats);
    }
    // The two kinds of list take turns on the same screen, so each fill also hides what the other
    // one shows.
    HideScreenCtrl(m_firstList);
    HideScreenCtrl(m_secondList);
    ShowScreenCtrl(m_seatList);
}

int CInventoryScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    // Returning 1 marks the event as handled, which keeps a second Action from using an entry
    // while the screen is already zooming out.
    if (Zooming()) return 1;
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED: {
        m_firstList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kFirstListId));
        m_secondList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kSecondListId));
        m_seatList = dynamic_cast<CGUIListCtrl*>(FindCtrl(kSeatListId));
        m_closing = 0;
        if (g_pGUIZoomCtrl) g_pGUIZoomCtrl->ZoomIn();
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        g_localPlayers[0].hudMenu = 1;
        CHLO* unit = HUDControlledUnit();
        if (CHLO* vehicle = HLOUnitGetVehicle(unit)) {
            FillSeatList(unit, vehicle);
        } else {
            FillItemLists(unit);
        }
        return 1;
    }
    case GUI_EVENT_ACTION:
    case GUI_EVENT_CANCEL:
        // Events from other controls are left unhandled. For a list's Action, the entry has been
        // used by now and closing is all that remains.
        if (!IsList(sender)) return 0;
        StartClosing();
        return 1;
    case GUI_EVENT_LEFT:
    case GUI_EVENT_RIGHT: {
        CGUIBaseCtrl* selected = GetSelected();
        if (!selected || (selected != m_firstList && selected != m_secondList)) return 0;
        CGUIListCtrl* source = static_cast<CGUIListCtrl*>(selected);
        CGUIListCtrl* target = eventId == GUI_EVENT_LEFT ? m_firstList : m_secondList;
        // An empty list is not entered, nor the one already selected; the event then counts as not
        // handled and no sound is played.
        if (!target || target == source || target->GetItemCount() == 0) return 0;
        PlayScreenSound(kMoveSound, eventId);
        SelectCtrl(target);
        // The row is carried across, so moving sideways from row 2 asks for row 2. It must be read
        // before the source loses its selection.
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
    // The zoom is advanced first, so the checks below see its state for this update.
    RunGUIZoom(GetSelected());
    if ((g_localPlayers[0].GetControlState(CHUDScreen::kInventoryControl) & CONTROL_PRESSED) && !Zooming()) {
        StartClosing();
    }
    if (m_closing && !Zooming()) {
        // Undoes what the selected event set up: the menu flag, the pause and the zoom transform
        // go before the screen itself is left.
        m_closing = 0;
        g_localPlayers[0].hudMenu = 0;
        setGamePaused(0, 0);
        EndGUIZoomTransform();
        if (g_pGUI) g_pGUI->Screens().Back();
        // The screen has been left at this point, so its normal update is skipped.
        return;
    }
    CGUIScreen::Update();
}

void CInventoryScreen::Draw() {
    CGUIScreen::Draw();
    // The zoom scales the whole 2-D screen; nothing after it is drawn zoomed.
    EndGUIZoomTransform();
}
