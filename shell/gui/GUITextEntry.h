// The program's one text entry: which text control takes typed characters, where its caret is,
// and how typed characters are filtered.
#pragma once

#include <cstdint>

class CGUITextCtrl;

struct GUITextEntryState {
    CGUITextCtrl* target = nullptr;
    char16_t* buffer = nullptr;
    int32_t capacity = 0;   // characters including the terminator
    int32_t caret = -1;     // -1 while no entry runs
    int32_t insertMode = 1; // 1 insert, 2 overwrite
    int32_t filterMode = 0;
};

extern GUITextEntryState g_GUITextEntry;

// Filter modes of CGUITextCtrl::BeginEdit.
enum GUITextFilter : int32_t {
    GUI_FILTER_ANY = 0,
    GUI_FILTER_LETTERS = 1,
    GUI_FILTER_DIGITS = 2,
    GUI_FILTER_LETTERS_DIGITS_SPACE = 3,
    GUI_FILTER_LOWER = 4,
    GUI_FILTER_FILE_NAME = 6,
    GUI_FILTER_NONE = 8,
};
