// The HUD panel of the item local player 0 holds: its icon child and its count child follow the
// held item whenever the game refreshes the panel. It answers no event, so events pass on.
#pragma once

#include <cstdint>

#include "shell/gui/GUIGroupCtrl.h"

class CHUDItemCtrl : public CGUIGroupCtrl {
public:
    static constexpr uint32_t kPictureChildId = 0x711E50CAu;
    static constexpr uint32_t kCountChildId = 0xE41C8577u;
    // The restricted weapon's stand-in icon while the player may not use it yet.
    static constexpr int32_t kRestrictedSprite = 92;
    static constexpr int32_t kRestrictedSubtype = 14;

    // Re-reads player 0's held item.
    void Refresh() override;
    int OnEvent(int32_t, CGUIObject*) override { return 0; }

    void SetRestrictedWeapon(int32_t on) { m_restrictedWeapon = on; }
    int32_t GetRestrictedWeapon() const { return m_restrictedWeapon; }

private:
    int32_t m_restrictedWeapon = 0;
};
