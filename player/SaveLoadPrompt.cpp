/*
 * Drives the save and load prompts as a state machine and builds the path of the file they use.
 * initSaveFolder has to run first, since SetFileName refuses every path while the folder is empty.
 * Begin enters a save (mode 1) at state 1 or a load (mode 2) at state 12, and each
 * updateSaveLoadPrompts call handles one state. States 3, 6, 9, 14 and 17 have no case there, so
 * the prompt rests in them until something else sets the next state, as ConfirmName and Finish do.
 */
#include "player/SaveLoadPrompt.h"

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "Core/Locale.h"
#include "platform/os/Os.h"
#include "platform/os/Utf8.h"
#include "shell/Cheat.h"
#include "shell/Game.h"
#include "shell/GameSystem.h"
#include "shell/Mission.h"
#include "shell/StageSequencer.h"
#include "shell/screens/PromptScreens.h"

#include <cstdio>
#include <string>

SaveLoadPrompt g_saveLoadPrompt;

namespace {

std::string g_saveFolder;

// UTF-8 to UTF-16; a malformed byte becomes U+FFFD. False when it does not fit in capacity units
// with the terminator.
bool savePromptUtf16(const std::string& text, char16_t* out, size_t capacity) {
    size_t n = 0;
    auto put = [&](uint32_t unit) {
        // Keeps one unit free for the terminator: a capacity of 4 takes three units.
        if (n + 1 >= capacity) return false;
        out[n++] = static_cast<char16_t>(unit);
        return true;
    };
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        size_t extra = 0;
        if (byte < 0x80) {
            c = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            c = byte & 0x1F, extra = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            c = byte & 0x0F, extra = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            c = byte & 0x07, extra = 3;
        }
        size_t used = 1;
        for (size_t k = 0; k < extra; ++k) {
            // A broken sequence consumes only the bytes that fitted, so the one that broke it is
            // decoded afresh: the bytes C3 41 give U+FFFD and then "A".
            if (i + used >= text.size() || (static_cast<unsigned char>(text[i + used]) & 0xC0) != 0x80) {
                c = 0xFFFD;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(text[i + used]) & 0x3F);
            ++used;
        }
        i += used;
        bool ok = true;
        if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
            c -= 0x10000;
            ok = put(0xD800 + (c >> 10)) && put(0xDC00 + (c & 0x3FF));
        } else {
            ok = put(c);
        }
        // On this path out has no terminator, so a caller must not read it after a false result.
        if (!ok) return false;
    }
    out[n] = 0;
    return true;
}

}  // namespace

void initSaveFolder() {
    std::string folder = plat::DocumentsDirectory() + "/Velde/Ostwick";
    if (folder.size() >= static_cast<size_t>(kSavePathMaxBytes)) {
        DebugMessage("Save folder \"%s\" is too long; saving will fail", folder.c_str());
        // An empty folder is the mark by which SetFileName later refuses to build a path.
        folder.clear();
    }
    g_saveFolder = folder;
    // Every missing folder along the path is made, the documents folder's own too.
    for (size_t slash = folder.find('/', 1); !folder.empty(); slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!plat::FileExists(part) && !plat::CreateDirectory(part)) {
            DebugMessage("Save folder \"%s\" cannot be made", part.c_str());
            break;
        }
        // The last pass handles the whole path, as "/a/b" gives "/a" and then "/a/b". Without the
        // break, npos + 1 would wrap to 0 and the search would start over.
        if (slash == std::string::npos) break;
    }
}

const char* getSaveFolder() {
    return g_saveFolder.c_str();
}

// Keeps what follows the last slash or backslash and drops the last extension: "a/b.c.sav" gives
// "b.c". Null or empty text is refused like any name without characters, and a refusal leaves base
// untouched.
bool MakeSaveBaseName(const char16_t* text, std::string* base) {
    size_t length = 0;
    while (text && text[length]) ++length;
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == u'\\' || text[i] == u'/') start = i + 1;
    }
    size_t end = length;
    for (size_t i = start; i < length; ++i) {
        if (text[i] < 0x20 || text[i] == 0x7F) {
            DebugMessage("Save name refused: it holds a control character");
            return false;
        }
    }
    const size_t count = length - start;
    // These two are folder names. They are recognised before the extension is cut, because ".."
    // would otherwise be shortened to "." and pass.
    const bool dots = (count == 1 && text[start] == u'.') || (count == 2 && text[start] == u'.' && text[start + 1] == u'.');
    if (!dots) {
        for (size_t i = length; i > start; --i) {
            if (text[i - 1] == u'.') {
                end = i - 1;
                break;
            }
        }
    }
    if (dots || end == start) {
        DebugMessage("Save name refused: it names no file");
        return false;
    }
    if (end - start > static_cast<size_t>(kSaveNameMaxChars)) {
        DebugMessage("Save name refused: it is longer than %d characters", kSaveNameMaxChars);
        return false;
    }
    *base = plat::Utf16ToUtf8(text + start, end - start);
    return true;
}

bool SaveNameToUtf16(const std::string& text, char16_t* out, size_t capacity) {
    return savePromptUtf16(text, out, capacity);
}

// Converts into a local buffer first, so a refused path leaves the previous fileName whole.
bool SaveLoadPrompt::SetFileName(const std::string& path) {
    char16_t wide[kSavePromptFileChars];
    if (g_saveFolder.empty() || path.size() >= static_cast<size_t>(kSavePathMaxBytes) ||
        !savePromptUtf16(path, wide, kSavePromptFileChars)) {
        DebugMessage("Save path \"%s\" is too long or has no save folder", path.c_str());
        return false;
    }
    for (int i = 0; i < kSavePromptFileChars; ++i) {
        fileName[i] = wide[i];
        if (!wide[i]) break;
    }
    return true;
}

// Clearing savedFlag keeps an earlier save from being counted again. A mode other than 1 or 2 is
// stored but leaves the state alone.
void SaveLoadPrompt::Begin(int32_t newMode) {
    savedFlag = 0;
    mode = newMode;
    if (newMode == 1) state = 1;
    else if (newMode == 2) state = 12;
}

void SaveLoadPrompt::Reset() {
    state = 0;
    mode = 0;
    savedFlag = 0;
}

// Jumps to the mode's closing state, so the next update goes back from the screen without writing
// or reading a file; with mode 0 nothing happens.
void SaveLoadPrompt::Finish() {
    if (mode == 1) state = 11;
    else if (mode == 2) state = 19;
}

bool SaveLoadPrompt::ChooseNewSave() {
    uint32_t stageHash = g_stageSequencer.GetCurrentNameHash();
    // After a completed mission the save takes the next level's name; -1 means there is none, and
    // the current stage's name is kept.
    if (g_pMission && g_pMission->GetOutcome() == MO_COMPLETED) {
        const int32_t next = g_stageSequencer.GetNextLevelHash(stageHash);
        if (next != -1) stageHash = static_cast<uint32_t>(next);
    }
    const uint32_t nameId = g_stageSequencer.GetDisplayNameId(stageHash);
    // A name the locale lacks reads "*no string*": the save is then named after the stage itself
    // (its module's name without the extension), never after the locale's placeholder.
    const char16_t* display = g_pLocale && g_pLocale->HasString(nameId) ? g_pLocale->GetString(nameId) : nullptr;
    std::string base;
    if (!display || !MakeSaveBaseName(display, &base)) {
        const StageRecord* row = g_stageSequencer.GetRow(g_stageSequencer.FindStageIndexByHash(stageHash));
        std::u16string stem;
        for (const char* c = row != nullptr ? row->name : nullptr; c != nullptr && *c != 0; ++c) {
            stem.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
        }
        // A save is still wanted when the stage has no usable name at all.
        if (stem.empty() || !MakeSaveBaseName(stem.c_str(), &base)) base = "Save";
    }
    const std::string stem = g_saveFolder + "/" + base;
    std::string candidate = stem + ".sav";
    // Picks a free name instead of overwriting: with "Alpha.sav" and "Alpha 1.sav" on disk, the
    // result is "Alpha 2.sav".
    for (int n = 1; FileExistsOnDisk(candidate.c_str()); ++n) {
        char number[16];
        std::snprintf(number, sizeof number, " %d", n);
        candidate = stem + number + ".sav";
    }
    return SetFileName(candidate);
}

bool SaveLoadPrompt::ChooseListedSave(const char* listedPath) {
    const std::string base = listedPath ? SplitPathName(listedPath) : "";
    if (base.empty()) {
        DebugMessage("Save entry \"%s\" names no file", listedPath ? listedPath : "");
        return false;
    }
    // The path is rebuilt from the save folder and the base name, so the folder part of the listed
    // path is not used.
    return SetFileName(g_saveFolder + "/" + base + ".sav");
}

bool SaveLoadPrompt::ConfirmName(const char16_t* typed) {
    std::string base;
    if (!MakeSaveBaseName(typed, &base)) return false;
    const std::string path = g_saveFolder + "/" + base + ".sav";
    if (!SetFileName(path)) return false;
    // An existing file leads to the question opened by state 5, a new name straight to the write
    // in state 10. A refused name returns earlier and leaves the state as it was.
    state = FileExistsOnDisk(path.c_str()) ? 5 : 10;
    return true;
}

void updateSaveLoadPrompts() {
    SaveLoadPrompt& prompt = g_saveLoadPrompt;
    switch (prompt.state) {
    // States 1, 4, 7, 12 and 15 only pass to the next one, which puts off its work until the
    // following call.
    case 1: prompt.state = 2; break;
    case 2:
        ShowGUIScreen(kSavedGamesScreenId);
        prompt.state = 3;
        break;
    case 4: prompt.state = 8; break;
    case 5:
        OpenQuestionScreen(2, 0x5568AB42, 0xE2242E1B);
        prompt.state = 6;
        break;
    case 7: prompt.state = 10; break;
    case 8:
        ShowGUIScreen(kSaveNameScreenId);
        prompt.state = 9;
        break;
    case 10:
        // A save that was not written is not counted.
        if (writeSaveFile(0, prompt.fileName, g_pGame)) {
            prompt.savedFlag = 1;
        } else {
            DebugMessage("The game could not be saved");
        }
        prompt.state = 11;
        break;
    case 12: prompt.state = 13; break;
    case 13:
        ShowGUIScreen(kSavedGamesScreenId);
        prompt.state = 14;
        break;
    case 15: prompt.state = 16; break;
    case 16:
        OpenQuestionScreen(1, 0xA25309CA, 0x9083B631);
        prompt.state = 17;
        break;
    case 18:
        readSaveFile(prompt.fileName, g_pGame);
        prompt.state = 19;
        break;
    case 11:
    case 19:
        // A cancelled or failed save also closes through here, and savedFlag, set only after a
        // successful write, keeps it from being counted.
        if (prompt.mode == 1 && prompt.savedFlag && !g_cheatFlagA && g_pMission) ++g_pMission->saveCount;
        BackGUIScreen();
        prompt.state = 0;
        break;
    default: break;
    }
}
