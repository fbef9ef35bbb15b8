// The inventory, opened from the HUD: it pauses the game, zooms the GUI in and lists what the
// player's unit carries in two item lists (or, in a vehicle, its seats). Choosing an entry, Cancel
// on a list or INVENTORY again zooms out and returns to the HUD once the zoom has finished. Input
// during a zoom is swallowed.
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CGUIListCtrl;

class CInventoryScreen : public CGUIScreen {
public:
    static constexpr uint32_t kFirstListId = 0xDA7ABE30u;
    static constexpr uint32_t kSecondListId = 0x7ABE304Bu;
    static constexpr uint32_t kSeatListId = 0xAE7520CDu;
    static constexpr uint32_t kTitleId = 0x824BE3CEu;
    static constexpr uint32_t kTitleString = 0x1FF79ED5u;
    static constexpr int kMoveSound = 677;
    static constexpr int kCloseSound = 3621;
    static constexpr int kOpenSound = 318;

    void Draw() override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void Update() override;
    int HasBackEvent() const override { return 1; }

    int32_t IsClosing() const { return m_closing; }

private:
    static bool Zooming();
    void StartClosing();
    bool IsList(const CGUIObject* object) const;

    int32_t m_closing = 0;
    CGUIListCtrl* m_firstList = nullptr;
    CGUIListCtrl* m_secondList = nullptr;
    CGUIListCtrl* m_seatList = nullptr;
};
