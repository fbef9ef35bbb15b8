// Key files: plain text lines "CONTROL,slot=BINDING" that fill the control mapper. The default file
// lies beside the data; the player's own file is kept in the save folder and read over it. The
// names of the controls and keys, the texts of bindings and what the key-configuration screen
// shows for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CControlMapper;

// A line the reader skipped, for the report and for `owkey`.
struct KeyFileIssue {
    int32_t line = 0;
    std::string reason;
};

struct KeyFileNames {
    const char* defaultFile;
    const char* userFile;
};

// The pair of files for the game pads the input layer found; the first kind wins.
KeyFileNames ChooseKeyFiles(int wingman, int rumblepad);
// The pair chosen at the mapper's creation (the tests read it).
namespace key_file {
extern KeyFileNames g_currentFiles;
}  // namespace key_file
inline KeyFileNames CurrentKeyFiles() { return key_file::g_currentFiles; }

// False when the file cannot be opened. Lines stop at the first empty line; each skipped line is
// reported and, when issues is given, listed there.
bool readKeyFile(const char* fileName, CControlMapper* mapper, uint32_t set,
                 std::vector<KeyFileIssue>* issues = nullptr);
// The same from text in memory (the file's bytes).
void readKeyText(const char* data, size_t size, CControlMapper* mapper, uint32_t set, const char* sourceName,
                 std::vector<KeyFileIssue>* issues);
// Writes every slot of the set through a temporary file renamed over the old one; false (the old
// file kept) when it cannot be written.
bool writeKeyFile(const char* fileName, const CControlMapper* mapper, uint32_t set);

// Appends the binding's text to the text in the buffer (never past size); false, nothing appended,
// for -1 and for classes that are not bindings.
bool bindingToText(char* buffer, size_t size, int32_t binding);
// Upper-cases the text in place and reads a binding text; -1 when it is none.
int32_t bindingFromText(char* text);
// "UnknownKey" for a code without a name.
const char* keyNameFromCode(int32_t code);
// -1 when no key has the name (compared exactly).
int32_t keyCodeFromName(const char* name);
// Null for an id that names no control.
const char* controlNameFromId(int32_t id);
// -1 when no control has the name (compared without regard to case).
int32_t controlIdFromName(const char* name);
// What the key-configuration screen shows for a binding, in lower case, in a shared buffer that
// the next call overwrites.
const char16_t* bindingDisplayText(int32_t binding);

// Creates the mapper and reads the default file of the controller kind from the current folder,
// then the user file from the save folder. 1 when the mapper exists.
int CreateControlMapper();
// Writes the user file into the save folder; false when it could not be written.
bool SaveUserKeyFile();
// Writes the user file and frees the mapper.
void DestroyControlMapper();
