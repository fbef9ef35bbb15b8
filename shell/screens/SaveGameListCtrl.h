// The saved-games list of the save and load prompts: the saves of the save folder, newest first,
// each with its date and time in local time; in save mode a first row makes a new save. Action
// hands the chosen row to the save prompt.
#pragma once

#include <cstdint>

#include "Core/Files.h"
#include "shell/gui/GUIListCtrl.h"

// The program's one list of saves, rebuilt from the save folder each time the list is shown.
struct SaveListEntry {
    static constexpr int kNameSize = 256;
    FileTime time = {};
    uint64_t writeTime = 0;       // the order key, 100-ns units
    char name[kNameSize] = {};    // the file's name in the save folder (the new-save row: its text)
};

struct SaveList {
    static constexpr int32_t kCapacity = 45;
    SaveListEntry entries[kCapacity];
    int32_t count = 0;
};

extern SaveList g_saveList;

// Refills g_saveList from the save folder ("*.sav" files; folders and names that do not fit are
// left out) and sets the list's item count. In save mode row 0 is the new-save row.
void BuildSaveList(CGUIListCtrl* list);

class CSaveGameListCtrl : public CGUIListCtrl {
public:
    static constexpr uint32_t kTimeChildId = 0xFBC89C4Du;
    static constexpr uint32_t kNameChildId = 0x80BE461Cu;
    static constexpr uint32_t kDateChildId = 0xF665E708u;
    static constexpr uint32_t kNewSaveString = 0x8C8D75EAu;
    // Shown names are cut to this many characters.
    static constexpr int kMaxShownName = 90;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

    // The texts a row shows: name (without folder and extension, lower case, at most 90
    // characters), date "MM-DD-YYYY" and time "hh:mm". False for a row beyond the list.
    static bool RowTexts(int32_t row, char16_t* name, size_t nameSize, char* date, size_t dateSize, char* time,
                         size_t timeSize);

private:
    CGUIBaseCtrl* m_time = nullptr;
    CGUIBaseCtrl* m_name = nullptr;
    CGUIBaseCtrl* m_date = nullptr;
};
