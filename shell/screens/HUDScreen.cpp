/*
 * Runs the in-game HUD: events set its controls up, Update turns player 0's controls into screens
 * and lists, and Draw paints the result. Selecting the screen caches the control pointers that
 * later updates use, so it has to come before them. A running fade stops Update, the notebook
 * toggle and all drawing but the message strip. The item panel is refreshed through one helper,
 * whether the held item, the restricted flag or an outside call asks for it, so the vehicle rule
 * holds in each case.
 */
#include "shell/screens/HUDScreen.h"

#include "media/sound/Sound.h"
#include "player/LocalPlayer.h"
#include "render/ScreenEffects.h"
#include "Core/Clock.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIGroupCtrl.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/Notebook.h"
#include "shell/screens/AlarmLampsCtrl.h"
#include "shell/screens/CommandListCtrl.h"
#include "shell/screens/CompassCtrl.h"
#include "shell/screens/HUDItemCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "ai/brain/FollowBehaviours.h"
#include "media/movie/SpeechQueue.h"
#include "objects/HUDUnitReads.h"
#include "objects/HUDVehicleReads.h"
#include "player/LocalPlayer.h"
#include "shell/GameLinks.h"
#include "shell/screens/ScreenCtrls.h"

bool CHUDScreen::EffectRuns() { return g_pScreenEffects && g_pScreenEffects->IsFadeActive(); }

void CloseHUDBox(CGUIScreen* hud) {
    auto* box = hud ? dynamic_cast<CHUDMessageBoxCtrl*>(hud->FindCtrl(CHUDScreen::kMessageBoxId)) : nullptr;
    if (!box) return;
    box->ResetMessages();
    HideScreenCtrl(box);
}

namespace hud_screen {

// The item panel of the HUD follows the held item, or hides while the unit is in a vehicle.
void RefreshItemPanel(CGUIScreen* hud) {
    CHLO* unit = HUDControlledUnit();
    if (!hud || !unit) return;
    CGUIBaseCtrl* panel = hud->FindCtrl(CHUDScreen::kItemPanelId);
    if (HLOUnitGetVehicle(unit)) {
        HideScreenCtrl(panel);
    } else if (panel) {
        panel->Refresh();
    }
}

// The compass of the timer panel starts afresh (its swing and the sides of earlier hits); a layout
// that puts the compass beside the panel rather than in it has it found there.
void ResetCompass(CGUIScreen* hud) {
    CGUIBaseCtrl* found = nullptr;
    if (auto* panel = dynamic_cast<CGUIGroupCtrl*>(hud->FindCtrl(CHUDScreen::kTimerPanelId))) {
        found = panel->FindChild(CHUDScreen::kCompassId);
    }
    if (!found) found = hud->FindCtrl(CHUDScreen::kCompassId);
    if (auto* compass = dynamic_cast<CCompassCtrl*>(found)) compass->ResetCompass();
}

}  // namespace hud_screen

void RefreshHUDItem() { hud_screen::RefreshItemPanel(g_gameScreens.hud); }

void RestartHUDTimer(uint32_t durationMs, uint32_t startMs) {
    if (g_pHUDTimerCtrl) g_pHUDTimerCtrl->Resume(durationMs, startMs);
}

int CHUDScreen::OnEvent(int32_t eventId, CGUIObject*) {
    switch (eventId) {
    case GUI_EVENT_REFRESH: {
        ShowHUDTimerPair(this, 1);
        ShowHUDStatusPanel(this, 0);
        ShowHUDActionIcon(this, 1);
        ShowHUDPulseIcon(this, 1);
        ShowHUDItemPanel(this, 1);
        m_inventoryAllowed = 1;
        // Update compares this with the player's change count, so a count other than 1 refreshes
        // the panel at the next update that runs.
        m_lastItemChange = 1;
        CloseHUDBox(this);
        if (auto* lamps = dynamic_cast<CAlarmLampsCtrl*>(FindCtrl(kAlarmLampsId))) lamps->SetUpLamps();
        // The stage start has let every sound go: a handle kept from before would name a slot
        // that is no longer the tick's.
        g_hudTick.emitter = 0;
        return 1;
    }
    case GUI_EVENT_SCREEN_SELECTED: {
        // UpdateRestrictedWeapon can look the panel up again if this pointer is null, but
        // UpdateOrders cannot open a list that was not found here.
        m_itemPanel = FindCtrl(kItemPanelId);
        hud_screen::RefreshItemPanel(this);
        m_ordersList = FindCtrl(kOrdersListId);
        HideScreenCtrl(m_ordersList);
        m_actionIcon = FindCtrl(kActionIconId);
        m_distractionList = FindCtrl(kDistractionListId);
        m_holdBar = FindCtrl(kHoldBarId);
        HideScreenCtrl(m_holdBar);
        const bool training = g_stageSequencer.HasFlag(SF_TRAINING) != 0;
        SetScreenCtrlShown(FindCtrl(kHUDBarId), !training);
        SetScreenCtrlShown(FindCtrl(kTrainingHiddenId), !training);
        HideScreenCtrl(FindCtrl(kHiddenOnSelectId));
        hud_screen::ResetCompass(this);
        if (auto* strip = dynamic_cast<CHUDMessageCtrl*>(FindCtrl(kMessageStripId))) {
            strip->ResetMessages();
            HideScreenCtrl(strip);
        }
        m_clock = FindCtrl(kClockId);
        SetScreenCtrlShown(m_clock, g_stageSequencer.IsTimedRun());
        m_ordersFlag = 0;
        return 1;
    }
    case GUI_EVENT_SELECT:
        if (!EffectRuns()) ToggleNotebook();
        return 1;
    default: return 0;
    }
}

void CHUDScreen::Draw() {
    // During a fade only the message strip (subtitles) stays on the screen.
    if (EffectRuns()) {
        // The base Draw is skipped in a fade, so the strip's own visibility has to be tested here.
        if (CGUIBaseCtrl* strip = FindCtrl(kMessageStripId)) {
            if (strip->IsDisplayed()) strip->Draw();
        }
        return;
    }
    CGUIScreen::Draw();
}

bool CHUDScreen::InventoryMayOpen() const {
    // Each test can only refuse; the inventory opens when none does. With an outcome time of 5000
    // it stays shut at 4999 and may open from 5000 on.
    if (!m_inventoryAllowed) return false;
    // A pending outcome keeps it shut until the outcome's time has passed.
    if (g_pMission && g_pMission->outcomeTime != 0 && GameMilliseconds() < g_pMission->outcomeTime) return false;
    CHLO* unit = HUDControlledUnit();
    // An empty weapon of subtype 5 in hand keeps it shut.
    HLOItemInfo held;
    if (HLOInventoryGetItemInfo(HLOUnitGetCurrentItem(unit), &held) && held.kind == kItemKindWeapon &&
        held.subtype == 5 && held.quantity == 0) {
        return false;
    }
    // A unit on foot has no vehicle and passes this test.
    CHLO* vehicle = HLOUnitGetVehicle(unit);
    if (vehicle && HLOVehicleGetKind(vehicle) != kInventoryVehicleKind) return false;
    return HLOUnitGetMovementState(unit) != kNoInventoryState;
}

void CHUDScreen::Update() {
    if (EffectRuns()) return;
    const int32_t itemChanges = PlayerItemChangeCount(0);
    // Comparing counts keeps the panel from being refreshed every frame.
    if (itemChanges != m_lastItemChange) {
        hud_screen::RefreshItemPanel(this);
        m_lastItemChange = itemChanges;
    }
    CLocalPlayer& player = g_localPlayers[0];
    // While the latch is set, another press is ignored. Pause is tested before the inventory and
    // returns, so pressing both in one frame opens only the pause menu.
    if ((player.GetControlState(CONTROL_PAUSE) & CONTROL_PRESSED) && !g_guiPauseLatch) {
        g_guiPauseLatch = 1;
        setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
        PlayScreenSound(kPauseSound, 0);
        if (g_pScreenEffects) g_pScreenEffects->SetLetterbox(1);
        if (g_pGUI && g_gameScreens.pause) g_pGUI->SetCurrentScreen(g_gameScreens.pause);
        // An action under way does not go on behind the pause menu.
        if (PlayerBusyWord(0) != 0) player.CancelAction();
        return;
    }
    if ((player.GetControlState(kInventoryControl) & CONTROL_PRESSED) && InventoryMayOpen()) {
        if (g_pGUI) {
            // If the inventory screen is not found, the frame goes on as usual.
            if (CGUIScreen* inventory = g_pGUI->Screens().FindScreen(kInventoryScreenId)) {
                g_pGUI->SetCurrentScreen(inventory);
                return;
            }
        }
    }
    // Reached only when no other screen was opened this frame, so the orders list does not change
    // behind a new screen.
    UpdateOrders();
    for (uint32_t id : kHiddenEachFrameIds) HideScreenCtrl(FindCtrl(id));
    const int32_t movement = HLOUnitGetMovementState(HUDControlledUnit());
    SetScreenCtrlShown(m_holdBar, movement == kHoldStates[0] || movement == kHoldStates[1]);
    SetScreenCtrlShown(FindCtrl(kProgressBarId), PlayerShowsTimedActionProgress(0) != 0);
    UpdateRestrictedWeapon(movement);
    CGUIScreen::Update();
}

// Does nothing unless the restricted weapon is in hand, so the flag keeps its last value while
// another item is held. A target used in mode 3 sets the flag from use state 2 on, but not in
// states 0 and 1. Movement state 142 sets it by itself; 160 shows the hold bar without setting it.
void CHUDScreen::UpdateRestrictedWeapon(int32_t movementState) {
    auto* panel = dynamic_cast<CHUDItemCtrl*>(m_itemPanel ? m_itemPanel : FindCtrl(kItemPanelId));
    CHLO* unit = HUDControlledUnit();
    HLOItemInfo held;
    if (!panel || !HLOInventoryGetItemInfo(HLOUnitGetCurrentItem(unit), &held) || held.kind != kItemKindWeapon ||
        held.subtype != CHUDItemCtrl::kRestrictedSubtype) {
        return;
    }
    HLOUnitUse use;
    const bool usingTarget = HLOUnitGetUse(unit, &use) && use.target && use.mode == kRestrictedUseMode &&
                             use.state != 0 && use.state != 1;
    // The flag follows the use and is then set again in strangle state 142; the panel refreshes
    // once, when the frame's outcome differs from the flag it had.
    const int32_t restricted = usingTarget || movementState == kHoldStates[0] ? 1 : 0;
    if (restricted == panel->GetRestrictedWeapon()) return;
    panel->SetRestrictedWeapon(restricted);
    hud_screen::RefreshItemPanel(this);
}

// The distance is compared squared, which saves a root: offsets of 900 and 1200 give 810000 +
// 1440000 = 2250000, just within range. Without a unit or a companion the player calls out as if
// it were too far away.
int32_t CHUDScreen::CallCompanionForOrders() {
    CHLO* unit = HUDControlledUnit();
    CHLO* companion = CallCompanion();
    if (unit && companion) {
        const FVEC3 a = GameLinks().GetHLOPosition(unit);
        const FVEC3 b = GameLinks().GetHLOPosition(companion);
        const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        if (dx * dx + dy * dy + dz * dz <= kCompanionRangeSquared) return 1;
    }
    auto* orders = dynamic_cast<CCommandListCtrl*>(m_ordersList ? m_ordersList : FindCtrl(kOrdersListId));
    // A call still playing is left to finish rather than started again by each press.
    if (orders && SpeechQueueIsPlaying(orders->GetSpeechQueue())) return 0;
    const int queue = SpeechQueueAlloc();
    if (orders) orders->SetSpeechQueue(queue);
    SpeechQueueAddLine(queue, unit, UnitSpeechBank(unit), kCompanionCallLine, 1000.0f, 0, nullptr, 1);
    SpeechQueueStart(queue);
    // UpdateOrders reads this time to cut the call short in SF_SHORTRANGE stages.
    g_ordersSpeechEndTime = GameMilliseconds() + CCommandListCtrl::kSpeechTimeMs;
    return 0;
}

// A press decides through m_ordersFlag whether the list may open; holding the button keeps it
// open. While the player is busy or holds the inventory control the flag is left alone but the
// list closes, so it can reopen afterwards if the button is still held.
void CHUDScreen::UpdateOrders() {
    const CLocalPlayer& player = g_localPlayers[0];
    const uint32_t orders = player.GetControlState(kOrdersControl);
    const bool running = g_pMission && g_pMission->state == 1;
    const bool inventoryHeld = (player.GetControlState(kInventoryControl) & CONTROL_HELD) != 0;
    const bool busy = PlayerBusyWord(0) != 0;
    if (running && !inventoryHeld && !busy) {
        if (orders & CONTROL_PRESSED) m_ordersFlag = CallCompanionForOrders();
        // The queue is read after the press is handled, so a call started this frame already
        // counts as playing.
        const auto* list = dynamic_cast<const CCommandListCtrl*>(m_ordersList);
        const int queue = list ? list->GetSpeechQueue() : kSpeechQueueNone;
        if (SpeechQueueIsPlaying(queue)) {
            // In these stages a playing call leaves the flag as it is and is cancelled once its
            // end time passes; 0 means no end time is set. In other stages the flag stays 0 while
            // the call plays, which keeps the list shut.
            if (g_stageSequencer.HasFlag(SF_SHORTRANGE)) {
                if (g_ordersSpeechEndTime != 0 && GameMilliseconds() > g_ordersSpeechEndTime) {
                    SpeechQueueCancel(queue);
                    g_ordersSpeechEndTime = 0;
                }
            } else {
                m_ordersFlag = 0;
            }
        }
        if (orders & CONTROL_RELEASED) m_ordersFlag = 0;
    }
    const bool open = running && (orders & CONTROL_HELD) && !inventoryHeld && !busy && m_ordersFlag &&
                      !HLOUnitGetStranglePartner(HUDControlledUnit()) && !player.engaged;
    if (!m_ordersList) return;
    if (open) {
        // The selected control serves as the open state, so showing and hiding run once per
        // change, and hudMenu changes with them.
        if (GetSelected() != m_ordersList) {
            ShowScreenCtrl(m_ordersList);
            SelectCtrl(m_ordersList);
            g_localPlayers[0].hudMenu = 1;
        }
    } else if (GetSelected() == m_ordersList) {
        HideScreenCtrl(m_ordersList);
        SelectCtrl(nullptr);
        g_localPlayers[0].hudMenu = 0;
    }
}
