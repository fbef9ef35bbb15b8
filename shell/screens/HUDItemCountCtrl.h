// A HUD count of an inventory item: loaded and reserve rounds of a weapon with magazines
// ("15/90"), the pieces of a thrown weapon or of a counted item; nothing for other items.
#pragma once

#include <cstdint>

#include "shell/gui/GUITextCtrl.h"

class CHLOInventory;

class CHUDItemCountCtrl : public CGUITextCtrl {
public:
    // Weapons, thrown ones too, show no count from this quantity on (an endless magazine).
    static constexpr int32_t kHiddenQuantity = 255;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    void SetItem(CHLOInventory* item) { m_item = item; }
    CHLOInventory* GetItem() const { return m_item; }
    // 1: only the total quantity, without the magazine split.
    void SetTotalOnly(int32_t on) { m_totalOnly = on; }

    // The text the item's count shows; false when it shows none.
    static bool CountText(CHLOInventory* item, int32_t totalOnly, char* text, int size);

private:
    CHLOInventory* m_item = nullptr;
    int32_t m_totalOnly = 0;
};
