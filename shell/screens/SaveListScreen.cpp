/*
 * Sets up the saves screen when it is selected and ends the prompt on Cancel. Selection first
 * rebuilds the shared save list, then reads the prompt's mode to pick the title and to decide
 * whether the saves-left line shows. Other events return 0 and change nothing here.
 */
#include "shell/screens/SaveListScreen.h"

#include <cstdio>

#include "player/SaveLoadPrompt.h"
#include "shell/Mission.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/screens/SaveGameListCtrl.h"
#include "shell/screens/ScreenCtrls.h"

namespace save_list_screen {

constexpr int32_t kSaveMode = 1;
constexpr int32_t kLoadMode = 2;

// "%s %d" of a wide string and a number, in at most size - 1 characters.
void FormatCountLine(const char16_t* text, int32_t count, char16_t* out, size_t size) {
    // One index runs through both loops, so the number follows the text directly. The test n + 1 <
    // size keeps a place for the terminator, which is always written, so size must be at least 1.
    // With size 8, "Saves" and 12 give "Saves 1".
    size_t n = 0;
    for (; text && text[n] && n + 1 < size; ++n) out[n] = text[n];
    char digits[16];
    std::snprintf(digits, sizeof digits, " %d", static_cast<int>(count));
    for (const char* d = digits; *d && n + 1 < size; ++d) out[n++] = static_cast<char16_t>(*d);
    out[n] = 0;
}

}  // namespace save_list_screen

int CSaveListScreen::OnEvent(int32_t eventId, CGUIObject*) {
    using save_list_screen::kLoadMode;
    using save_list_screen::kSaveMode;
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        // The list is filled afresh from the save folder with its first row selected.
        if (auto* list = dynamic_cast<CGUIListCtrl*>(FindCtrl(kListId))) {
            BuildSaveList(list);
            // Comes after BuildSaveList, which sets the item count that the row index refers to.
            list->Select(0);
            SelectCtrl(list);
        }
        const int32_t mode = g_saveLoadPrompt.mode;
        if (mode == kLoadMode) SetScreenCtrlString(FindCtrl(kTitleId), kLoadTitleString);
        if (mode == kSaveMode) SetScreenCtrlString(FindCtrl(kTitleId), kSaveTitleString);
        CGUIBaseCtrl* savesLeft = FindCtrl(kSavesLeftId);
        // Loading, having no mission and a completed mission all take the else branch, which hides
        // the line explicitly in case an earlier visit left it visible.
        if (mode == kSaveMode && g_pMission && g_pMission->outcome != MO_COMPLETED) {
            char16_t line[128];
            save_list_screen::FormatCountLine(ScreenString(kSavesLeftString), g_pMission->GetSavesLeft(), line,
                                              sizeof line / sizeof line[0]);
            SetScreenCtrlText(savesLeft, line);
            ShowScreenCtrl(savesLeft);
        } else {
            HideScreenCtrl(savesLeft);
        }
        return 1;
    }
    if (eventId == GUI_EVENT_CANCEL) {
        g_saveLoadPrompt.Finish();
        return 1;
    }
    return 0;
}
