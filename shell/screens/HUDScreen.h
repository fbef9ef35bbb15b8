// The screen that is current while a level is played: the HUD's controls, and the local player's
// PAUSE and INVENTORY controls turned into the pause menu and the inventory. Beside it, the small
// HUD operations that the script functions and other subsystems call.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CHLOInventory;

class CHUDScreen : public CGUIScreen {
public:
    static constexpr uint32_t kItemPanelId = 0xFFBC9E24u;
    static constexpr uint32_t kOrdersListId = 0x05797650u;
    static constexpr uint32_t kActionIconId = 0x95B286BCu;
    static constexpr uint32_t kDistractionListId = 0xD5F27C7Du;
    static constexpr uint32_t kHoldBarId = 0xE27FCC22u;
    static constexpr uint32_t kClockId = 0x459533B4u;
    static constexpr uint32_t kTimerPanelId = 0x6412152Bu;
    static constexpr uint32_t kCompassId = 0x80264F34u;
    static constexpr uint32_t kAlarmLampsId = 0x9CC4EE71u;
    static constexpr uint32_t kHiddenAtStartId = 0x2D709F51u;
    static constexpr uint32_t kPulseIconId = 0x5499A099u;
    static constexpr uint32_t kHUDBarId = 0xDF56D5F0u;
    static constexpr uint32_t kTrainingHiddenId = 0xC6E40856u;
    static constexpr uint32_t kHiddenOnSelectId = 0x686E699Eu;
    static constexpr uint32_t kMessageStripId = 0xBF8FAA6Fu;
    static constexpr uint32_t kMessageBoxId = 0x21F64387u;
    static constexpr uint32_t kHiddenEachFrameIds[4] = {0x74629D4Cu, 0x74629DFAu, 0x74629DA1u, 0x74629D21u};
    static constexpr uint32_t kProgressBarId = 0xA9844168u;
    static constexpr uint32_t kInventoryScreenId = 0xFEC51087u;
    // The local player's controls the HUD reads.
    static constexpr int32_t kInventoryControl = 23;
    static constexpr int32_t kOrdersControl = 48;
    // The companion answers orders within this squared distance (1500 units); farther away the
    // player calls it with line 966.
    static constexpr float kCompanionRangeSquared = 2250000.0f;
    static constexpr int kCompanionCallLine = 966;
    // Movement states: the inventory stays shut in the first, the hold bar shows in the others.
    static constexpr int32_t kNoInventoryState = 186;
    static constexpr int32_t kHoldStates[2] = {142, 160};
    // A unit using a target in this mode (and past its first two use states) may not use the
    // restricted weapon yet.
    static constexpr int32_t kRestrictedUseMode = 3;
    // The only vehicle kind from which the inventory opens.
    static constexpr int32_t kInventoryVehicleKind = 6;
    static constexpr int kPauseSound = 677;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    int AcceptsPointer() const override { return 0; }

    // The action bar word: 0 while the player's timed action runs, 1 otherwise; levels set it too.
    int32_t GetActionBar() const { return m_actionBar; }
    void SetActionBar(int32_t value) { m_actionBar = value; }

    int32_t IsInventoryAllowed() const { return m_inventoryAllowed; }
    void SetInventoryAllowed(int32_t on) { m_inventoryAllowed = on; }

    // ORDERS_BUTTON pressed: 1 when the companion is near enough for orders; otherwise the player
    // calls it (unless the call still plays) and the answer is 0.
    int32_t CallCompanionForOrders();

private:
    // Whether a screen effect (a fade) runs: the HUD then waits.
    static bool EffectRuns();
    // Opens the orders list while ORDERS_BUTTON is held (and the companion answered), closes it
    // otherwise; closing it gives the highlighted order.
    void UpdateOrders();
    bool InventoryMayOpen() const;
    // With a restricted weapon in hand: the item panel's restricted-weapon flag follows the unit's
    // use of a target and its strangle state; the panel refreshes when the flag changes.
    void UpdateRestrictedWeapon(int32_t movementState);

    CGUIBaseCtrl* m_itemPanel = nullptr;
    CGUIBaseCtrl* m_ordersList = nullptr;
    CGUIBaseCtrl* m_actionIcon = nullptr;
    CGUIBaseCtrl* m_distractionList = nullptr;
    CGUIBaseCtrl* m_holdBar = nullptr;
    CGUIBaseCtrl* m_clock = nullptr;
    int32_t m_inventoryAllowed = 1;
    int32_t m_actionBar = 1;
    int32_t m_ordersFlag = 0;
    // The player's item-change count when the item panel last followed it.
    int32_t m_lastItemChange = 1;
};

// Hides the message box and clears its queue.
void CloseHUDBox(CGUIScreen* hud);
// The held item changed: the item panel shows it, or hides while the unit is in a vehicle.
// Nothing without the HUD or the unit.
void RefreshHUDItem();
// After a load: the countdown goes on from its saved start and duration, and stops at once when
// that time has run out (a duration of 0 stops it).
void RestartHUDTimer(uint32_t durationMs, uint32_t startMs);
