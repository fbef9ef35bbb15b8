// Operating-system services for the game: files and folders, the per-user settings store,
// time, libraries, the single-instance lock, message boxes and debug output.
//
// Game code keeps Windows-style relative paths ("Data\EMovies\a.txt"); every function here that
// takes a path maps '\' to '/' and resolves each component without regard to case. A path on
// drive C: ("C:\OWSYSTEM.LOG") names a file in the state folder (see MapDrivePath).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Run mode -------------------------------------------------------------------------------

// True when OSTWICK_HEADLESS=1: no window, null graphics and sound.
bool IsHeadless();
// True when a desktop is reachable, whatever the run mode: DISPLAY or WAYLAND_DISPLAY is set and
// SDL_VIDEODRIVER is not "offscreen" or "dummy".
bool HasDisplay();
// An automation variable as an integer, or the fallback when it is unset or not a number.
long EnvInteger(const char* name, long fallback);
// An automation variable as text; empty when unset.
std::string EnvText(const char* name);

// ---- Paths ----------------------------------------------------------------------------------

// Maps '\' to '/' without touching the disk.
std::string MapSlashes(std::string_view gamePath);
// The path as it exists on disk: every component that exists is matched without regard to case;
// components that do not exist yet are kept as written (so a file can be created under them).
// Relative paths are taken from the current directory and stay relative; "." and ".." are
// applied to the text. Where names differ only in case, the one written exactly wins, else
// the first in byte order.
std::string ResolvePath(std::string_view gamePath);
// Drops the cached folder listings (the cache also refreshes itself when a lookup misses).
void FlushPathCache();

// True for anything on the path but a folder.
bool FileExists(std::string_view gamePath);
bool DirectoryExists(std::string_view gamePath);
// fopen on the resolved path.
std::FILE* OpenFile(std::string_view gamePath, const char* mode);
bool DeleteFile(std::string_view gamePath);
// Replaces the target if it exists (atomic on one file system).
bool RenameFile(std::string_view from, std::string_view to);
// Creates one folder; true when it exists afterwards.
bool CreateDirectory(std::string_view gamePath);
// Creates every missing folder along the path.
bool CreateDirectories(std::string_view gamePath);

std::string GetCurrentDirectory();
bool SetCurrentDirectory(std::string_view gamePath);
// The folder that holds the running program.
std::string ProgramDirectory();

// ---- Per-user roots -------------------------------------------------------------------------
// OSTWICK_HOME=<dir> puts all three below one folder.

// Holds registry.ini.
std::string ConfigDirectory();
// The user's documents folder (saves go below it in Velde/Ostwick/).
std::string DocumentsDirectory();
// Log files that the game names on drive C: go here.
std::string StateDirectory();
// Maps a game path that names drive C: ("C:\OWSYSTEM.LOG") into the state folder; other
// paths are returned unchanged.
std::string MapDrivePath(std::string_view gamePath);

// ---- Directory scans ------------------------------------------------------------------------

// The attribute bits of a folder entry, with their documented values.
constexpr uint32_t kFileAttributeReadOnly = 0x01;   // the owner may not write it
constexpr uint32_t kFileAttributeHidden = 0x02;     // its name begins with "."
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;     // a file with no other attribute

struct FindData {
    std::string name;        // the entry's name as stored on disk
    bool isDirectory = false;
    uint32_t attributes = 0;  // kFileAttribute... bits
    uint64_t size = 0;
    uint64_t writeTime = 0;  // 100-nanosecond units since 1601-01-01 (UTC)
};
// Lists the entries of a folder whose names match the pattern's last component ('*' and '?',
// without regard to case), as "Data\Levels\*.dll" would. Sorted by name without regard to case;
// "." and ".." excluded; a missing folder gives an empty list.
std::vector<FindData> FindFiles(std::string_view gamePattern);
// As the original file search: a trailing ".*" also matches a name without a dot, so "*.*"
// matches every name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// ---- Time -----------------------------------------------------------------------------------

// The high-resolution counter runs at a fixed 10 MHz on every machine.
constexpr int64_t kPerformanceFrequency = 10'000'000;
int64_t QueryPerformanceCounter();
int64_t QueryPerformanceFrequency();
// Milliseconds since an arbitrary start, wrapping at 2^32 (the same counter in milliseconds).
uint32_t GetTickCount();

// Fixed-step time: while on, the counter (and the tick count with it) moves only when
// StepFixedTime is called, by one 60th of a second each time, and Sleep returns at once. The
// message loop steps it as each frame begins.
constexpr int64_t kFixedStepsPerSecond = 60;
void SetFixedStepTime(bool on);
bool FixedStepTime();
void StepFixedTime();
// The program's choice at start-up, before any clock exists: fixed steps of a 60th of a second in
// a headless run; OSTWICK_FIXED_STEP=<ms> steps any run, headless or in a window, by that many
// milliseconds a frame; a value that is not a positive number (0 too) is reported and the
// machine's clock is used.
void ChooseProgramTime();

struct SystemTime {
    int year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
// Coordinated universal time.
SystemTime GetSystemTime();

void Sleep(uint32_t milliseconds);

// ---- User -----------------------------------------------------------------------------------

std::string GetUserName();

// ---- Libraries ------------------------------------------------------------------------------

using LibraryHandle = void*;
// "LevelA.dll" (any folder, any case) is the file LevelA.so in levels/ beside the program
// (OSTWICK_LEVELS=<dir> names another folder), opened by absolute path; a name without an
// extension gets ".so". A file that is not a whole shared object for this machine (cut short,
// or built for another) is refused before the system loader sees it ("not a loadable module").
// Null on failure, with the reason in LastLibraryError().
LibraryHandle LoadLibrary(std::string_view name);
void* GetProcAddress(LibraryHandle library, const char* symbol);
bool FreeLibrary(LibraryHandle library);
std::string LastLibraryError();
// Empty when the bytes are a whole shared object for this machine that LoadLibrary would hand
// to the system loader; otherwise why not ("its segments run past the end of the file").
std::string CheckModuleImage(const uint8_t* bytes, size_t size);
// Whether the library of that name is loaded in this process now (without loading it).
bool LibraryIsLoaded(std::string_view name);
// Whether the address (code or data) lies in one of the loaded library's segments.
bool LibraryContains(LibraryHandle library, const void* address);
// Where a library name is looked for.
std::string LibraryPath(std::string_view name);

// ---- Single-instance lock -------------------------------------------------------------------

enum class MutexResult { Created, AlreadyExists, AccessDenied, Failed };
// A named lock held until the process ends: an exclusive flock on StateDirectory()/<name>.lock,
// keeping only [A-Za-z0-9_-] of the name. A second process that asks for the same name gets
// AlreadyExists (a forked child too); the same process asking again gets Created. AccessDenied
// when the lock file may not be opened.
MutexResult CreateNamedMutex(std::string_view name);
// Gives up a lock this process took (closes its file). False when this process does not hold it.
bool ReleaseNamedMutex(std::string_view name);

// ---- Processes ------------------------------------------------------------------------------

using ProcessId = int32_t;
// Starts the program at an absolute path, without arguments, in the current folder, with the
// environment given ("NAME=value" each) and at normal priority. No folder or search path is
// looked through. 0 when it cannot be started (missing, not a program, not executable).
ProcessId StartProcess(const std::string& path, const std::vector<std::string>& environment);
// Waits until the process has ended and reaps it. Its exit code, 128 + the signal's number when
// a signal ended it, or -1 when it is not a child of this process.
int WaitProcess(ProcessId process);
// This process's own id (names a scratch file no other running copy of the game writes).
ProcessId CurrentProcessId();
// This process's environment, "NAME=value" each.
std::vector<std::string> GetEnvironment();

// A preloaded library (LD_PRELOAD) is loaded into every program its process starts. Called by
// such a library as it loads: removes the library that holds the address from this process's
// LD_PRELOAD, keeping the other entries in order, and the variable itself when none is left.
void RemoveLibraryFromPreload(const void* addressInLibrary);
// The LD_PRELOAD entries of a value, which the loader separates by spaces or colons.
std::vector<std::string> SplitPreloadList(std::string_view value);

// ---- Messages -------------------------------------------------------------------------------

enum MessageBoxFlags : uint32_t {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxResult : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };
// Always written to stderr as "caption: text" (the text alone when there is no caption); also
// shown as a desktop message box when a display exists and the run is not headless. Without a
// desktop box the default answer (OK or Yes) is returned.
int MessageBox(std::string_view text, std::string_view caption, uint32_t flags);

// Debugger output: written to stderr as it stands when OSTWICK_DEBUG=1, otherwise dropped.
void OutputDebugString(std::string_view text);

// ---- Settings store -------------------------------------------------------------------------
// A registry-shaped store kept as text in ConfigDirectory()/registry.ini. Keys are full paths
// from a root ("HKEY_LOCAL_MACHINE\SOFTWARE\Quenby Games\Ostwick\Device Settings"), compared
// without regard to case, with or without a trailing '\'; value names likewise. Names keep the
// case they were first written with. The file is created on the first write and rewritten
// (atomically) on every change; a damaged file is reported once on stderr and read as an empty
// store, which the next write replaces. Values of any bytes round-trip.

enum class RegRoot : uint32_t {
    ClassesRoot = 0x80000000u,
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
    Users = 0x80000003u,
};

enum class RegResult { Ok, NotFound, WrongType, TooSmall, Failed };

bool RegKeyExists(RegRoot root, std::string_view key);
// Creates the key (and its parents) when missing; written through at once.
bool RegCreateKey(RegRoot root, std::string_view key);
RegResult RegQueryDword(RegRoot root, std::string_view key, std::string_view name, uint32_t& value);
RegResult RegQueryString(RegRoot root, std::string_view key, std::string_view name, std::string& value);
// Setting a value needs an existing key (RegCreateKey); false when it is missing or the store
// cannot be written, and then nothing changes.
bool RegSetDword(RegRoot root, std::string_view key, std::string_view name, uint32_t value);
bool RegSetString(RegRoot root, std::string_view key, std::string_view name, std::string_view value);
// False when there was no such value.
bool RegDeleteValue(RegRoot root, std::string_view key, std::string_view name);
// Re-reads the store file (tests; another process may have written it).
void RegReload();

}  // namespace plat
