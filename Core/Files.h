// The file layer: every data file of the game is reached by name through it. While catalogue
// reading is on, a name must be an entry of the current catalogue; otherwise the disk is
// searched: the name as passed, then the folders of the search-path list ("PathList.ini").
// The same calls serve catalogue entries and loose files alike.
//
// Names keep the game's Windows form ("Data\Maps\A.loc"); the platform layer maps them.
#pragma once

#include "Core/FileHandle.h"

#include <cstddef>
#include <cstdint>

class CLinearBuffer;

// FindFile and FileOpen flags.
constexpr uint32_t FINDFILE_SKIP_AS_PASSED = 0x1;  // do not try the name as passed first
constexpr uint32_t FINDFILE_ONLY_AS_PASSED = 0x2;  // use the name as passed and nothing else

constexpr int kMaxSearchPaths = 256;
constexpr size_t kWorkDirectorySize = 512;

// Records the process's current directory as the working directory, ending in '\'.
void SetWorkDirectory();
// The working directory; shows the "No Working Directory Set" box first when it is not set.
const char* GetWorkDirectory();
// 1 when the working directory is set; otherwise shows the box and returns 0.
int CheckWorkDirectory();
namespace files {
extern char g_workDirectory[kWorkDirectorySize + 2];
extern bool g_workDirectorySet;
extern int g_searchMode;
extern char** g_pathList;
extern int g_lastHit;
extern uint32_t g_fileOpenCount;
}  // namespace files

// Forgets the working directory (tests and tools; the program sets it once).
inline void ClearWorkDirectory() {
    files::g_workDirectory[0] = 0;
    files::g_workDirectorySet = false;
}

// 1 (the default) searches the path list; any other value uses names exactly as passed (the
// tests and tools switch it; the game keeps the default).
inline void SetFileSearchMode(int mode) { files::g_searchMode = mode; }
inline int GetFileSearchMode() { return files::g_searchMode; }

// Reads the search paths from a disk file: tokens separated by blanks or line ends, double
// quotes keep blanks, "END" (any case) or the file's end closes the list; at most 256 paths.
// 1, or 0 when the file cannot be opened (the search then has no path entries).
int LoadPathList(const char* fileName);
void FreePathList();
// Installs copies of a list ended by a null entry (at most 256 are taken) and forgets the
// last hit. Entries: a folder; "@folder" or "@\folder" under the working directory; "#" the
// name's own folder without its drive.
void SetPathList(const char* const* list);
// The installed entries (null-ended) and the index of the entry that answered last (-1).
inline const char* const* GetPathList() { return files::g_pathList; }
inline int GetPathListLastHit() { return files::g_lastHit; }

// Resolves a name to the text to open (the name itself or a static buffer that the next
// resolution overwrites), or null.
const char* FindFile(const char* name, uint32_t flags);
// Resolves the name and opens it on the file handle; null when it is not found, cannot be
// opened, or the handle is in use.
CFileCache2* FileOpen(const char* name, uint32_t flags);
// The files FileOpen has opened since the program started (tests count what a step reads).
inline uint32_t FileOpenCount() { return files::g_fileOpenCount; }
// 1 when the name can be found (in the current catalogue while reading from catalogues).
int FileExists(const char* name);

// Reads a whole file into one new block holding the file and a 0 byte: from the arena (aligned
// to 4; released with the arena) or else from the heap (the caller frees it with delete[]).
// 1 with the block and its length (without the 0), or 0 with the block null: the failure is
// reported, and a heap block is not left behind.
int loadFile(const char* name, char** block, uint32_t* length, CLinearBuffer* arena = nullptr);

// Reads one little-endian 32-bit value; returns the items read (1), or 0 with the value 0.
uint32_t FileReadInt32(uint32_t* value, CFileCache2* handle);

// Calls the callback with base\sub\name (or base\name) for each file matching the pattern;
// names beginning with '.' and folders are skipped. With recurse the sub-folders are scanned
// too. Stops with the callback's result as soon as it is non-zero; 0 when it ran to the end.
using ScanDirectoryCallback = int (*)(const char* path, void* user);
int ScanDirectory(int recurse, const char* base, const char* sub, const char* pattern,
                  ScanDirectoryCallback callback, void* user);

// 1 when the file or folder exists on disk.
int FileExistsOnDisk(const char* path);
struct FileTime {
    int year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
// The last-write time of a disk file in local time; 1, or 0 when the file is missing.
int GetFileTime(const char* path, FileTime* time);
// 1 when both files exist and the first was written later than the second.
int IsFileNewer(const char* first, const char* second);

// Parts of a path as the runtime's path splitter gives them, each in its own static buffer that
// the next call of the same function overwrites.
const char* SplitPathFolder(const char* path);   // drive and folder
const char* SplitPathName(const char* path);     // file name without extension
const char* SplitPathNameExt(const char* path);  // file name with extension
const char* SplitPathNoDrive(const char* path);  // folder, name and extension
// The dot that starts the extension of the path's last component, or null when it has none; a
// dot in a folder name (before a backslash, slash or drive colon) is no extension.
const char* FindPathExtension(const char* path);
// Rebuilds the path in place with a new extension (given with its dot). 1, or 0 (path
// unchanged) when the result would not fit in capacity bytes.
int ChangeExtension(char* path, size_t capacity, const char* extension);
