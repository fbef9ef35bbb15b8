// The save folder and the save/load prompt: a small state machine that the menus set going and
// the frame loop steps once per frame. It leads the player through the saved-games screen, the
// save-name screen and a yes/no question, then writes or reads the chosen save file.
#pragma once

#include <cstdint>
#include <string>

constexpr uint32_t kSavedGamesScreenId = 0xD23113D6;
constexpr uint32_t kSaveNameScreenId = 0x603B17F9;
constexpr uint32_t kQuestionScreenId = 0xD4026971;
// The longest save name a player may type, and the longest save path.
constexpr int kSaveNameMaxChars = 30;
constexpr int kSavePathMaxBytes = 512;
constexpr int kSavePromptFileChars = 510;

// Builds the save folder below the user's documents folder and creates what is missing of it.
void initSaveFolder();
const char* getSaveFolder();

// Turns a typed or localised name into a save's base name: the folder part ("\" or "/") and the
// extension are dropped; empty, ".", ".." and names with control characters or over 30
// characters are refused (false, reported). The result is UTF-8.
bool MakeSaveBaseName(const char16_t* text, std::string* base);

// UTF-8 (a save file's name on disk) to UTF-16; a malformed byte becomes U+FFFD. False when it
// does not fit in capacity units with the terminator.
bool SaveNameToUtf16(const std::string& text, char16_t* out, size_t capacity);

class SaveLoadPrompt {
public:
    void Begin(int32_t newMode);
    void Reset();
    void Finish();
    void SetState(int32_t newState) { state = newState; }
    // False (reported, file name unchanged) when no usable name or path came of it.
    bool ChooseNewSave();
    bool ChooseListedSave(const char* listedPath);
    // State 5 when the file exists, else 10; false (state unchanged) for a refused name.
    bool ConfirmName(const char16_t* typed);

    int32_t state = 0;
    int32_t mode = 0;
    char16_t fileName[kSavePromptFileChars] = {};
    int32_t savedFlag = 0;

private:
    bool SetFileName(const std::string& path);
};

extern SaveLoadPrompt g_saveLoadPrompt;

// One step of the prompt's state machine.
void updateSaveLoadPrompts();
