// One of the inventory screen's two item lists: up to four entries, items of one statistics record
// stacked in one entry with their count. Each row shows the item's icon and name, and either the
// stack's count or the item's own count (rounds, pieces). Action on a row goes on to the screen.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

class CHLOInventory;
class CGUIBaseCtrl;

class CInventoryListCtrl : public CGUIListCtrl {
public:
    static constexpr int32_t kMaxEntries = 4;
    // The two lists and their children.
    static constexpr uint32_t kFirstListId = 0xDA7ABE30u;
    static constexpr uint32_t kSecondListId = 0x7ABE304Bu;
    static constexpr int kMoveSound = 677;

    struct Entry {
        CHLOInventory* item = nullptr;
        int32_t count = 0;
    };

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

    // Adds the item to the entry of its statistics record, or as a new entry (selected when
    // select is 1); 0 when four other records fill the list already or the item cannot be read.
    int AddItem(CHLOInventory* item, int32_t select);
    // No entries, no row selected.
    void Clear();

    int32_t GetEntryCount() const { return m_entryCount; }
    const Entry& GetEntry(int32_t index) const { return m_entries[index < 0 || index >= kMaxEntries ? 0 : index]; }

private:
    void FindChildren();

    Entry m_entries[kMaxEntries];
    int32_t m_entryCount = 0;
    CGUIBaseCtrl* m_picture = nullptr;
    CGUIBaseCtrl* m_name = nullptr;
    CGUIBaseCtrl* m_count = nullptr;
    CGUIBaseCtrl* m_stack = nullptr;
};
