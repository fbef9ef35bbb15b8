#include "shell/screens/HUDItemCountCtrl.h"

#include <cstdio>

#include "objects/HUDUnitReads.h"
#include "shell/Cheat.h"

namespace hud_item_count {

// The item's quantity, first refilled from its statistics when the endless-ammunition cheat is
// on and it has run out.
int32_t Quantity(CHLOInventory* item, HLOItemInfo& info) {
    if (g_cheatFlagC && info.quantity == 0) {
        HLOInventoryInitQuantity(item);
        HLOInventoryGetItemInfo(item, &info);
    }
    return info.quantity;
}

}  // namespace hud_item_count

bool CHUDItemCountCtrl::CountText(CHLOInventory* item, int32_t totalOnly, char* text, int size) {
    HLOItemInfo info;
    if (!text || size <= 0 || !HLOInventoryGetItemInfo(item, &info)) return false;
    if (info.kind == kItemKindWeapon && !info.thrown) {
        const int32_t magazine = info.roundsPerMagazine;
        if (magazine <= 0 || info.subtype == 5 || info.subtype == 6) return false;
        int32_t quantity = hud_item_count::Quantity(item, info);
        if (quantity < 0) quantity = 0;
        if (quantity >= kHiddenQuantity) return false;
        if (totalOnly) {
            std::snprintf(text, static_cast<size_t>(size), "%d", quantity);
            return true;
        }
        int32_t loaded = 0;
        if (info.loadedRounds != magazine) {
            loaded = quantity % magazine;
            if (loaded == 0) loaded = magazine;
        }
        // In 64 bits: the reserve field comes from the game and may be anything.
        const long long rest = static_cast<long long>(info.reserve) - loaded + quantity;
        std::snprintf(text, static_cast<size_t>(size), "%d/%lld", loaded, rest);
        return true;
    }
    if (info.kind == kItemKindWeapon || info.kind == kItemKindPieces) {
        int32_t quantity = hud_item_count::Quantity(item, info);
        if (info.kind == kItemKindWeapon && quantity < 0) quantity = 0;
        // A thrown weapon's endless supply (the magazine of 255) is no count, as for other weapons.
        if (info.kind == kItemKindWeapon && quantity >= kHiddenQuantity) return false;
        std::snprintf(text, static_cast<size_t>(size), "%d", quantity);
        return true;
    }
    return false;
}

void CHUDItemCountCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    char narrow[48];
    if (!CountText(m_item, m_totalOnly, narrow, sizeof narrow)) return;
    char16_t wide[48];
    int i = 0;
    for (; narrow[i] && i < 47; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
    wide[i] = 0;
    SetText(wide, state);
    CGUITextCtrl::DrawContent(x, y, width, height, state);
}
