// The inventory, opened from the HUD: it pauses the game, zooms the GUI in and lists what the
// player's unit carries in two item lists (or, in a vehicle, its seats). Choosing an entry, Cancel
// on a list or INVENTORY again zooms out and returns to the HUD once the zoom has finished. Input
// during a zoom is swallowed.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CGUIListCtrl;
class CInventoryListCtrl;
class CHLO;
class CHLOInventory;

// Uses the entry of the list's selected row with local player 0's unit: a uniform is put on
// (action 169, the dress reported), an item of kind 14 does nothing, anything else is taken in
// hand and the kind-29 items not held afterwards are dropped. Nothing without a unit or a row.
void UseInventoryEntry(const CInventoryListCtrl* list);

class CInventoryScreen : public CGUIScreen {
public:
    static constexpr uint32_t kFirstListId = 0xDA7ABE30u;
    static constexpr uint32_t kSecondListId = 0x7ABE304Bu;
    static constexpr uint32_t kSeatListId = 0xAE7520CDu;
    static constexpr uint32_t kTitleId = 0x824BE3CEu;
    static constexpr uint32_t kTitleString = 0x1FF79ED5u;
    static constexpr uint32_t kSeatTitleString = 0xD530494Bu;
    static constexpr int32_t kMaxOffered = 10;
    // Weapons of this class are not offered while empty.
    static constexpr int32_t kRefillableWeaponClass = 6;
    static constexpr int32_t kUniformKind = 6;
    static constexpr int32_t kInertKind = 14;
    static constexpr int32_t kDroppedKind = 29;
    static constexpr int32_t kDressAction = 169;
    static constexpr int kMoveSound = 677;
    static constexpr int kCloseSound = 3621;
    static constexpr int kOpenSound = 318;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    int HasBackEvent() const override { return 1; }

    int32_t IsClosing() const { return m_closing; }
    // The unit's items offered (at most ten, in slot order): empty class-6 weapons are left out
    // (unless the refill cheat refills them) and so is the uniform being worn.
    static int32_t CollectItems(CHLO* unit, CHLOInventory* items[kMaxOffered]);

private:
    static bool Zooming();
    void FillItemLists(CHLO* unit);
    void FillSeatList(CHLO* unit, CHLO* vehicle);
    void StartClosing();
    bool IsList(const CGUIObject* object) const;

    int32_t m_closing = 0;
    CGUIListCtrl* m_firstList = nullptr;
    CGUIListCtrl* m_secondList = nullptr;
    CGUIListCtrl* m_seatList = nullptr;
};
