/*
 * Gathers items into stacked entries and draws them row by row. The refresh event looks up the
 * child controls, the inventory screen clears and fills the entries, and DrawItem then loads one
 * entry at a time into the same four children. Action uses the selected entry through
 * UseInventoryEntry and is then passed on as not handled.
 */
#include "shell/screens/InventoryListCtrl.h"

#include <cstdio>

#include "objects/HUDUnitReads.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/HUDItemCountCtrl.h"
#include "shell/screens/HUDStatus.h"
#include "shell/screens/InventoryScreen.h"
#include "shell/screens/ScreenCtrls.h"

namespace inventory_list {

// The children of each list: picture, name, count, stack.
struct ChildIds {
    uint32_t list, picture, name, count, stack;
};
constexpr ChildIds kChildIds[] = {
    {CInventoryListCtrl::kFirstListId, 0xC6A7319Cu, 0xDA9B59FBu, 0x057D21E6u, 0xA65B14A4u},
    {CInventoryListCtrl::kSecondListId, 0xA7319C1Eu, 0x9B59FBF9u, 0x7D21E627u, 0x5B14A4DEu},
};

}  // namespace inventory_list

// The list's own id picks its row of child ids; a list with another id finds no match and its
// child pointers stay as they were.
void CInventoryListCtrl::FindChildren() {
    for (const inventory_list::ChildIds& ids : inventory_list::kChildIds) {
        if (ids.list != GetId()) continue;
        m_picture = FindChild(ids.picture);
        m_name = FindChild(ids.name);
        m_count = FindChild(ids.count);
        m_stack = FindChild(ids.stack);
    }
}

int CInventoryListCtrl::AddItem(CHLOInventory* item, int32_t select) {
    HLOItemInfo info;
    if (!HLOInventoryGetItemInfo(item, &info)) return 0;
    for (int32_t i = 0; i < m_entryCount; ++i) {
        HLOItemInfo held;
        // Items are the same when their statistics records match, not their pointers. The entry
        // keeps the first item added, so that one stands for the whole stack when it is drawn or
        // used.
        if (HLOInventoryGetItemInfo(m_entries[i].item, &held) && held.statistics == info.statistics) {
            ++m_entries[i].count;
            return 1;
        }
    }
    // Checked after the search for a match, so a full list still takes another item of a record it
    // already holds.
    if (m_entryCount >= kMaxEntries) return 0;
    m_entries[m_entryCount] = Entry{item, 1};
    // The row count grows before the selection, so the new row already exists when it is selected.
    SetItemCount(m_entryCount + 1);
    if (select == 1) Select(m_entryCount);
    ++m_entryCount;
    return 1;
}

void CInventoryListCtrl::Clear() {
    for (Entry& entry : m_entries) entry = Entry{};
    m_entryCount = 0;
    SetItemCount(0);
    Select(-1);
}

int CInventoryListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_REFRESH) {
        FindChildren();
        return 1;
    }
    // The chosen entry is used before Action goes on to the inventory screen, which closes.
    if (eventId == GUI_EVENT_ACTION) UseInventoryEntry(this);
    return 0;
}

int CInventoryListCtrl::OnNotify(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_LEFT || eventId == GUI_EVENT_RIGHT || eventId == GUI_EVENT_INCREMENT ||
        eventId == GUI_EVENT_DECREMENT) {
        PlayScreenSound(kMoveSound, 0);
    }
    return 1;
}

void CInventoryListCtrl::DrawItem(int32_t row) {
    if (row < 0 || row >= m_entryCount) return;
    const Entry& entry = m_entries[row];
    if (auto* picture = dynamic_cast<CGUIPictureCtrl*>(m_picture)) picture->SetSprite(HUDItemSprite(entry.item));
    HLOItemInfo info;
    if (HLOInventoryGetItemInfo(entry.item, &info)) SetScreenCtrlString(m_name, info.nameStringId);
    // The children are shared by the rows, so the last row's stack text has to be hidden before
    // this row decides what to show.
    HideScreenCtrl(m_stack);
    if (entry.count > 1) {
        char narrow[16];
        std::snprintf(narrow, sizeof narrow, "%2d", static_cast<int>(entry.count));
        char16_t wide[16] = {};
        // At most 15 characters are copied, which leaves the zero that ends the string in place. A
        // count of 3 becomes a space and a 3.
        for (int i = 0; narrow[i] && i < 15; ++i) wide[i] = static_cast<char16_t>(narrow[i]);
        SetScreenCtrlText(m_stack, wide);
        ShowScreenCtrl(m_stack);
        HideScreenCtrl(m_count);
    } else if (auto* count = dynamic_cast<CHUDItemCountCtrl*>(m_count)) {
        count->SetItem(entry.item);
        count->SetTotalOnly(0);
        ShowScreenCtrl(count);
    } else {
        ShowScreenCtrl(m_count);
    }
}
