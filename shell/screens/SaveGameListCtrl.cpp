/*
 * Builds the rows of the save and load list and passes the chosen one to the prompt. BuildSaveList
 * fills g_saveList from the save folder, and the control then uses its row number as an index into
 * that list, for drawing and for choosing alike. The prompt's mode must therefore be set before
 * the list is built and stay the same while it is shown, since it decides whether row 0 is the
 * new-save row or a file.
 */
#include "shell/screens/SaveGameListCtrl.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Core/DebugMessage.h"
#include "Core/StrUtil.h"
#include "platform/os/Os.h"
#include "player/SaveLoadPrompt.h"
#include "shell/screens/ScreenCtrls.h"

// Shared by BuildSaveList and the list control; only the first count entries hold rows.
SaveList g_saveList;

namespace save_game_list {

constexpr int32_t kSaveMode = 1;
constexpr int32_t kLoadMode = 2;
// The prompt states that the list's Action leads to.
constexpr int32_t kSaveChosenState = 4;
constexpr int32_t kLoadChosenState = 15;

// In load mode row 0 is an ordinary file.
bool IsNewSaveRow(int32_t row) { return row == 0 && g_saveLoadPrompt.mode == kSaveMode; }

// Puts the file into the list by its write time, newer first; among equal times the file that
// came first (the scan is in name order) stays first. The last entry drops out of a full list.
void PlaceFile(SaveList& list, const plat::FindData& file, const std::string& path, int32_t first) {
    // The strict comparison keeps ties in scan order: with times 30, 20 and 10 listed, a new 20
    // goes to index 2, after the older 20.
    int32_t at = -1;
    for (int32_t i = first; i < list.count; ++i) {
        if (file.writeTime > list.entries[i].writeTime) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        // The list is full and this file is newer than none of its entries, so it is dropped.
        if (list.count >= SaveList::kCapacity) return;
        at = list.count;
    } else {
        // In a full list the shift starts at the last slot and overwrites its entry. It runs from
        // the end down so that no entry is overwritten before it has been copied.
        const int32_t last = list.count < SaveList::kCapacity ? list.count : SaveList::kCapacity - 1;
        for (int32_t i = last; i > at; --i) list.entries[i] = list.entries[i - 1];
    }
    SaveListEntry& entry = list.entries[at];
    // Clearing the entry first supplies the name's terminator, as memcpy copies only the
    // characters. The caller must have checked that the name is shorter than kNameSize.
    entry = SaveListEntry{};
    std::memcpy(entry.name, file.name.data(), file.name.size());
    entry.writeTime = file.writeTime;
    if (!GetFileTime(path.c_str(), &entry.time)) entry.time = FileTime{};
    if (list.count < SaveList::kCapacity) ++list.count;
}

void SetText(CGUIBaseCtrl* control, const char* text) {
    char16_t wide[64] = {};
    // Stops at 63 characters, so the zeroed last element still ends the text.
    for (size_t i = 0; text[i] && i + 1 < sizeof wide / sizeof wide[0]; ++i) wide[i] = static_cast<char16_t>(text[i]);
    SetScreenCtrlText(control, wide);
}

}  // namespace save_game_list

void BuildSaveList(CGUIListCtrl* list) {
    using save_game_list::kSaveMode;
    SaveList& saves = g_saveList;
    saves.count = 0;
    // Every entry is cleared, not just those in use, so nothing from an earlier build remains past
    // count.
    for (SaveListEntry& entry : saves.entries) entry = SaveListEntry{};
    const bool saving = g_saveLoadPrompt.mode == kSaveMode;
    if (saving) {
        const char16_t* text = ScreenString(CSaveGameListCtrl::kNewSaveString);
        size_t n = 0;
        // The new-save label goes into the name field of entry 0, cut to fit with its terminator.
        for (; text[n] && n + 1 < SaveListEntry::kNameSize; ++n) saves.entries[0].name[n] = static_cast<char>(text[n]);
        saves.entries[0].name[n] = 0;
        saves.count = 1;
    }
    const char* folder = getSaveFolder();
    if (folder && folder[0]) {
        for (const plat::FindData& file : plat::FindFiles(std::string(folder) + "\\*.sav")) {
            if (file.isDirectory || (file.attributes & plat::kFileAttributeDirectory)) continue;
            // A name of kNameSize characters would leave no room for its terminator.
            if (file.name.empty() || file.name.size() >= static_cast<size_t>(SaveListEntry::kNameSize)) {
                DebugMessage("Saved game \"%.60s...\" left out of the list: its name is too long", file.name.c_str());
                continue;
            }
            // When saving, files are placed from index 1, which keeps the new-save row at the top
            // whatever their times.
            save_game_list::PlaceFile(saves, file, std::string(folder) + "/" + file.name, saving ? 1 : 0);
        }
    }
    if (list) list->SetItemCount(saves.count);
}

bool CSaveGameListCtrl::RowTexts(int32_t row, char16_t* name, size_t nameSize, char* date, size_t dateSize,
                                 char* time, size_t timeSize) {
    // The row and the name buffer are required; date and time are each skipped when their buffer
    // is null or has no size.
    if (row < 0 || row >= g_saveList.count || !name || nameSize == 0) return false;
    const SaveListEntry& entry = g_saveList.entries[row];
    if (date && dateSize) {
        // The month comes first: 3 September 2004 gives "09-03-2004".
        std::snprintf(date, dateSize, "%02d-%02d-%4d", entry.time.month, entry.time.day, entry.time.year);
    }
    if (time && timeSize) std::snprintf(time, timeSize, "%02d:%02d", entry.time.hour, entry.time.minute);
    // This row holds a label and not a file name, so it is widened as it is, with no extension cut
    // off.
    if (save_game_list::IsNewSaveRow(row)) {
        size_t n = 0;
        for (; entry.name[n] && n + 1 < nameSize; ++n) name[n] = static_cast<char16_t>(static_cast<unsigned char>(entry.name[n]));
        name[n] = 0;
        return true;
    }
    // The file's name without its extension, as the player typed it: the folder keeps the case
    // of its names, so a name shown in lower case would not be the one the save was given.
    std::string base = entry.name;
    // Only the last dot counts: "a.b.sav" is shown as "a.b".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    std::vector<char16_t> wide(base.size() + 1);
    // A name that cannot be converted is shown empty; the row itself still counts as valid.
    if (!SaveNameToUtf16(base, wide.data(), wide.size())) wide[0] = 0;
    size_t length = WStrLen(wide.data());
    if (length > static_cast<size_t>(kMaxShownName)) {
        length = kMaxShownName;
        // The dots replace the last three characters kept, so a shortened name is exactly
        // kMaxShownName long.
        wide[length - 3] = wide[length - 2] = wide[length - 1] = u'.';
        wide[length] = 0;
    }
    size_t n = 0;
    for (; n < length && n + 1 < nameSize; ++n) name[n] = wide[n];
    name[n] = 0;
    return true;
}

int CSaveGameListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    using namespace save_game_list;
    if (eventId == GUI_EVENT_REFRESH) {
        // The children are looked up once here and reused by every DrawItem.
        m_time = FindChild(kTimeChildId);
        m_name = FindChild(kNameChildId);
        m_date = FindChild(kDateChildId);
        return 0;
    }
    if (eventId != GUI_EVENT_ACTION) return 0;
    SaveLoadPrompt& prompt = g_saveLoadPrompt;
    const int32_t row = GetSelection();
    if (prompt.mode == kSaveMode) {
        // The new-save row has to be tested first, because its entry holds a label that must not
        // be passed on as a file name.
        if (IsNewSaveRow(row)) {
            prompt.ChooseNewSave();
        } else if (row >= 0 && row < g_saveList.count) {
            prompt.ChooseListedSave(g_saveList.entries[row].name);
        }
        prompt.SetState(kSaveChosenState);
        return 0;
    }
    if (prompt.mode == kLoadMode) {
        // An empty list or a row outside it leaves the prompt in its present state.
        if (g_saveList.count == 0 || row < 0 || row >= g_saveList.count) return 0;
        // A save that cannot be named is not loaded (the prompt would load the name it held).
        if (prompt.ChooseListedSave(g_saveList.entries[row].name)) prompt.SetState(kLoadChosenState);
        return 0;
    }
    return 1;
}

void CSaveGameListCtrl::DrawItem(int32_t row) {
    // Has room for the longest name RowTexts gives, plus the terminator.
    char16_t name[kMaxShownName + 1];
    char date[32];
    char time[32];
    if (!RowTexts(row, name, sizeof name / sizeof name[0], date, sizeof date, time, sizeof time)) return;
    // The same three children serve each row in turn, so they are shown again here in case the
    // new-save row hid two of them.
    ShowScreenCtrl(m_time);
    ShowScreenCtrl(m_name);
    ShowScreenCtrl(m_date);
    if (save_game_list::IsNewSaveRow(row)) {
        HideScreenCtrl(m_time);
        HideScreenCtrl(m_date);
    } else {
        save_game_list::SetText(m_date, date);
        save_game_list::SetText(m_time, time);
    }
    SetScreenCtrlText(m_name, name);
}
