/*
 * Turns a file name into a path that can be opened, reads whole files through it, and adds folder
 * scans, write times and path splitting. FindFile asks the catalogue when the filing flags say so;
 * otherwise it tries the name as passed, then one candidate for each path-list entry, built in a
 * shared buffer. FileOpen, FileExists and loadFile rest on that search, so they all depend on the
 * path list, search mode and last hit kept in namespace files. SetWorkDirectory must come before a
 * path-list search. The state is shared without a lock, so searches must not run on two threads at
 * once.
 */
#include "Core/Files.h"

#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"

#include "platform/os/Os.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

namespace files {
// The two extra bytes hold an added '\' and the closing 0 when the directory fills all 512
// characters.
char g_workDirectory[kWorkDirectorySize + 2] = {};
bool g_workDirectorySet = false;
int g_searchMode = 1;
char** g_pathList = nullptr;
// An index into g_pathList, or -1 for none. It must be reset whenever the list changes, because
// FindFile indexes the list with it directly.
int g_lastHit = -1;
uint32_t g_fileOpenCount = 0;
}  // namespace files

namespace {

using files::g_fileOpenCount;
using files::g_lastHit;
using files::g_pathList;
using files::g_searchMode;
using files::g_workDirectory;
using files::g_workDirectorySet;

constexpr size_t kResultSize = 1024;
constexpr size_t kTokenSize = 512;

char g_result[kResultSize];

// The copy belongs to the path list; FreePathList releases it with delete[].
char* CopyText(const char* text, const char* function)
{
    const size_t length = std::strlen(text);
    MEM_OWNER("Files", function);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

// A candidate name can be opened for reading (folders do not count).
bool CanOpen(const char* name)
{
    return plat::FileExists(name) && !plat::DirectoryExists(name);
}

// Builds the candidate of one path-list entry into g_result; false when it does not fit.
bool BuildCandidate(const char* entry, const char* name)
{
    // Except for "#", an entry replaces the name's own folder: "Data\A.loc" under the entry
    // "D:\Maps" becomes "D:\Maps\A.loc".
    const char* fileName = SplitPathNameExt(name);
    int written;
    if (entry[0] == '#' && entry[1] == 0) {
        written = std::snprintf(g_result, kResultSize, "%s", SplitPathNoDrive(name));
    } else if (entry[0] == '@') {
        // The working directory already ends in '\', so one at the start of the entry is dropped:
        // with "C:\Game\", both "@Maps" and "@\Maps" give "C:\Game\Maps\A.loc".
        const char* folder = entry + 1;
        if (*folder == '\\') ++folder;
        written = std::snprintf(g_result, kResultSize, "%s%s\\%s", GetWorkDirectory(), folder, fileName);
    } else {
        written = std::snprintf(g_result, kResultSize, "%s\\%s", entry, fileName);
    }
    // snprintf returns the length the full text needs, so 1024 or more means the candidate was
    // cut. A cut name must not be tried, as it could match a different file.
    return written >= 0 && static_cast<size_t>(written) < kResultSize;
}

bool TryEntry(int index, const char* name)
{
    // A candidate that does not fit never reaches the disk check. g_result is an answer only when
    // this returns true.
    return BuildCandidate(g_pathList[index], name) && CanOpen(g_result);
}

// One token of a path-list file; false at the end of the file.
bool ReadPathToken(std::FILE* file, char* token, size_t size, const char* fileName)
{
    // An int keeps EOF distinct from a byte of value 0xFF.
    int c;
    do {
        c = std::fgetc(file);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r');
    if (c == EOF) return false;

    size_t length = 0;
    bool cut = false;
    auto append = [&](int ch) {
        // One byte stays free for the closing 0. Characters that do not fit are still consumed, so
        // the next call starts at the next token and not in this one's tail.
        if (length + 1 < size) token[length++] = static_cast<char>(ch);
        else cut = true;
    };
    // The quotes themselves are dropped. Without a closing quote the token runs to the end of the
    // file.
    if (c == '"') {
        while ((c = std::fgetc(file)) != EOF && c != '"') append(c);
    } else {
        for (; c != EOF && c != ' ' && c != '\t' && c != '\n'; c = std::fgetc(file)) {
            // A carriage return is left out without ending the token, so files with CR LF and with
            // LF line ends give the same paths.
            if (c != '\r') append(c);
        }
    }
    token[length] = 0;
    if (cut) DebugMessage("A path in path list file \"%s\" is longer than %zu characters and was cut", fileName, size - 1);
    return true;
}

// The parts of a path as the runtime's splitter gives them.
struct PathParts {
    std::string drive, folder, name, ext;
};

// Cuts from both ends: "C:\Data\A.b.loc" gives "C:", "\Data\", "A.b" and ".loc". The folder keeps
// its last separator, so joining the four parts restores the path. A null path gives four empty
// parts.
PathParts Split(const char* path)
{
    PathParts parts;
    if (!path) return parts;
    std::string_view rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        parts.drive = rest.substr(0, 2);
        rest.remove_prefix(2);
    }
    const size_t slash = rest.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        parts.folder = rest.substr(0, slash + 1);
        rest.remove_prefix(slash + 1);
    }
    // The folder is already removed, so a dot in a folder name cannot be taken for the extension.
    const size_t dot = rest.find_last_of('.');
    if (dot != std::string_view::npos) {
        parts.ext = rest.substr(dot);
        rest = rest.substr(0, dot);
    }
    parts.name = rest;
    return parts;
}

// A text longer than size - 1 characters is cut without a report.
const char* Store(char* buffer, size_t size, const std::string& text)
{
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}

constexpr size_t kSplitSize = 1024;

}  // namespace

// ---- Working directory and search mode -----------------------------------------------------

void SetWorkDirectory()
{
    const std::string current = plat::GetCurrentDirectory();
    size_t length = current.size() < kWorkDirectorySize ? current.size() : kWorkDirectorySize;
    std::memcpy(g_workDirectory, current.data(), length);
    // The length test comes first so that an empty directory does not read before the buffer; it
    // is stored as a lone '\'.
    if (length == 0 || (g_workDirectory[length - 1] != '\\' && g_workDirectory[length - 1] != '/'))
        g_workDirectory[length++] = '\\';
    g_workDirectory[length] = 0;
    g_workDirectorySet = true;
}

int CheckWorkDirectory()
{
    if (g_workDirectorySet) return 1;
    plat::MessageBox("No Working Directory Set\nSetWorkDirectory() # called\n", "Error", plat::MB_OK);
    return 0;
}

const char* GetWorkDirectory()
{
    CheckWorkDirectory();
    return g_workDirectory;
}

// ---- Path list -----------------------------------------------------------------------------

void FreePathList()
{
    if (!g_pathList) return;
    for (int i = 0; g_pathList[i]; ++i) {
        MEM_OWNER("Files", "FreePathList");
        delete[] g_pathList[i];
    }
    // The entries go before the table, since the loop above finds them through it.
    MEM_OWNER("Files", "FreePathList");
    delete[] g_pathList;
    g_pathList = nullptr;
    g_lastHit = -1;
}

static void InstallPathList(char** list)
{
    // LoadPathList has already put its table into g_pathList. Without this test the table would be
    // freed just before it is installed.
    if (g_pathList != list) FreePathList();
    g_pathList = list;
    g_lastHit = -1;
}

void SetPathList(const char* const* list)
{
    FreePathList();
    if (!list) return;
    MEM_OWNER("Files", "SetPathList");
    // The parentheses zero the table, and the one extra slot stays null even with 256 entries.
    // That null is the end mark FindFile and FreePathList loop to.
    char** table = new char*[kMaxSearchPaths + 1]();
    for (int i = 0; i < kMaxSearchPaths && list[i]; ++i) table[i] = CopyText(list[i], "SetPathList");
    InstallPathList(table);
}

int LoadPathList(const char* fileName)
{
    FreePathList();
    MEM_OWNER("Files", "LoadPathList");
    char** table = new char*[kMaxSearchPaths + 1]();
    // Installed while still empty, so a file that cannot be opened leaves a valid list without
    // entries.
    g_pathList = table;

    std::FILE* file = fileName ? plat::OpenFile(fileName, "rb") : nullptr;
    if (!file) {
        DebugMessage("Failed to load path list file \"%s\" in \"%s\"", fileName ? fileName : "",
                     plat::GetCurrentDirectory().c_str());
        return 0;
    }
    char token[kTokenSize];
    int count = 0;
    while (ReadPathToken(file, token, sizeof(token), fileName)) {
        // The tests run left to right and stop at the first mismatch, so a token shorter than
        // three characters is not read past its 0. Checking this before the limit lets a file with
        // exactly 256 paths and "END" load without the warning.
        if ((token[0] == 'E' || token[0] == 'e') && (token[1] == 'N' || token[1] == 'n') &&
            (token[2] == 'D' || token[2] == 'd') && token[3] == 0)
            break;
        if (count >= kMaxSearchPaths) {
            DebugMessage("Number of paths in path list file \"%s\" exceeds %d\nExcess paths will be ignored",
                         fileName, kMaxSearchPaths);
            break;
        }
        table[count++] = CopyText(token, "LoadPathList");
    }
    std::fclose(file);
    InstallPathList(table);
    return 1;
}

// ---- Resolution and opening ----------------------------------------------------------------

const char* FindPathExtension(const char* path)
{
    if (!path) return nullptr;
    const char* dot = nullptr;
    for (const char* p = path; *p; ++p) {
        // A separator forgets the dots before it: "Data.v2\A" gives null, while "Data.v2\A.loc"
        // gives ".loc". The result points into the caller's text.
        if (*p == '.') dot = p;
        else if (*p == '\\' || *p == '/' || *p == ':') dot = nullptr;
    }
    return dot;
}

const char* FindFile(const char* name, uint32_t flags)
{
    if (!name) return nullptr;
    // In this mode the flags and the path list play no part, and the caller gets its own pointer
    // back.
    if (GetFilingFlags() & FILING_FROM_CATALOG) return CatalogFindFile(name) ? name : nullptr;

    // Both settings act as if the caller had passed the flag. It is tested before
    // FINDFILE_SKIP_AS_PASSED and so wins when both are set.
    if (g_searchMode != 1 || (GetFilingFlags() & FILING_NAMES_AS_PASSED)) flags |= FINDFILE_ONLY_AS_PASSED;
    if (flags & FINDFILE_ONLY_AS_PASSED) {
        if (std::snprintf(g_result, kResultSize, "%s", name) >= static_cast<int>(kResultSize)) return nullptr;
        return CanOpen(g_result) ? g_result : nullptr;
    }

    CheckWorkDirectory();
    if (!(flags & FINDFILE_SKIP_AS_PASSED) && CanOpen(name)) return name;
    if (!g_pathList) return nullptr;

    // The folder that answered last is tried first: files of one kind are usually asked for
    // in a row.
    if (g_lastHit >= 0 && g_pathList[g_lastHit] && TryEntry(g_lastHit, name)) return g_result;
    // The last hit was tried above, ahead of the list's order. With entries A and B and the last
    // hit on B, a name present in both folders is therefore found in B.
    for (int i = 0; g_pathList[i]; ++i) {
        if (i == g_lastHit) continue;
        if (TryEntry(i, name)) {
            g_lastHit = i;
            return g_result;
        }
    }
    return nullptr;
}

CFileCache2* FileOpen(const char* name, uint32_t flags)
{
    const char* found = FindFile(name, flags);
    if (!found) return nullptr;
    // The search result may be the shared g_result, so the name is copied before anything else can
    // resolve another one.
    char resolved[kResultSize];
    std::snprintf(resolved, sizeof(resolved), "%s", found);
    CFileCache2* handle = OpenFileHandle(resolved);
    if (handle) ++g_fileOpenCount;
    return handle;
}

int FileExists(const char* name)
{
    if (GetFilingFlags() & FILING_FROM_CATALOG) return CatalogFindFile(name);
    // Resolving needs no handle, so the answer is right even while a file is open.
    return FindFile(name, 0) ? 1 : 0;
}

int loadFile(const char* name, char** block, uint32_t* length, CLinearBuffer* arena)
{
    if (block) *block = nullptr;
    if (length) *length = 0;
    if (!name || !block) return 0;

    CFileCache2* handle = FileOpen(name, 0);
    if (!handle) {
        DebugMessage("Couldn't open %s", name);
        return 0;
    }
    const uint32_t size = FileGetSize(handle);
    char* data = nullptr;
    // At 0xFFFFFFFF the size + 1 for the arena would wrap to 0, so that size is treated like a
    // failed allocation.
    if (size < 0xFFFFFFFFu) {
        if (arena) {
            data = static_cast<char*>(arena->Allocate(size + 1, 4));
        } else {
            MEM_OWNER("Files", "loadFile");
            data = new (std::nothrow) char[static_cast<size_t>(size) + 1];
        }
    }
    if (!data) {
        DebugMessage("Out of memory");
        FileClose(handle);
        return 0;
    }
    // With an item size of 1 the returned item count is a byte count, so any short read counts as
    // a failure.
    if (FileRead(data, 1, size, handle) != size) {
        DebugMessage("Read failed for %s", name);
        FileClose(handle);
        // An arena block goes back with the arena; a heap block would be lost to the caller.
        if (!arena) {
            MEM_OWNER("Files", "loadFile");
            delete[] data;
        }
        return 0;
    }
    FileClose(handle);
    data[size] = 0;
    *block = data;
    if (length) *length = size;
    return 1;
}

uint32_t FileReadInt32(uint32_t* value, CFileCache2* handle)
{
    uint8_t bytes[4] = {};
    const uint32_t items = FileRead(bytes, 4, 1, handle);
    // One item of four bytes, put together by shifts so that the host's byte order does not
    // matter: 78 56 34 12 (hex) becomes 0x12345678. With a null value the four bytes are still
    // read.
    if (value) {
        *value = items == 1 ? static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                                  static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24
                            : 0;
    }
    return items;
}

// ---- Folders and times ---------------------------------------------------------------------

int ScanDirectory(int recurse, const char* base, const char* sub, const char* pattern,
                  ScanDirectoryCallback callback, void* user)
{
    if (!base || !pattern || !callback) return 0;
    const bool hasSub = sub && sub[0];
    std::string folder = base;
    if (hasSub) folder += std::string("\\") + sub;
    // "*.*" means every name, with or without a dot.
    const std::string wanted = std::strcmp(pattern, "*.*") == 0 ? "*" : pattern;

    for (const plat::FindData& found : plat::FindFiles(folder + "\\" + wanted)) {
        // Only a plain folder is left out here: one with another attribute as well (read-only,
        // say) is reported like a file, as the original scan did.
        if (found.name.empty() || found.name[0] == '.' ||
            found.attributes == plat::kFileAttributeDirectory) {
            continue;
        }
        const std::string path = folder + "\\" + found.name;
        // Only a result of 1 stops the scan; other values let it go on.
        if (callback(path.c_str(), user) == 1) return 1;
    }
    if (recurse) {
        // Folders are listed with "*" and not with the pattern, so a scan for "*.loc" still enters
        // a folder named "Maps".
        for (const plat::FindData& found : plat::FindFiles(folder + "\\*")) {
            if (found.name.empty() || found.name[0] == '.' || !found.isDirectory) continue;
            // The sub path stays relative to base, because each level joins the two again.
            const std::string next = hasSub ? std::string(sub) + "\\" + found.name : found.name;
            const int result = ScanDirectory(recurse, base, next.c_str(), pattern, callback, user);
            if (result != 0) return result;
        }
    }
    return 0;
}

int FileExistsOnDisk(const char* path)
{
    return path && (plat::FileExists(path) || plat::DirectoryExists(path)) ? 1 : 0;
}

static bool WriteTime(const char* path, uint64_t* time)
{
    if (!path || !FileExistsOnDisk(path)) return false;
    // The path itself serves as the search pattern, and the first entry found supplies the time.
    const std::vector<plat::FindData> found = plat::FindFiles(path);
    if (found.empty()) return false;
    *time = found.front().writeTime;
    return true;
}

int GetFileTime(const char* path, FileTime* time)
{
    uint64_t fileTime = 0;
    if (!time || !WriteTime(path, &fileTime)) return 0;
    // 100-nanosecond units since 1601 to seconds since 1970.
    constexpr uint64_t kUnitsPerSecond = 10'000'000;
    // The seconds between the two epochs. Earlier times are held at 1970, as the subtraction would
    // wrap below zero.
    constexpr uint64_t kEpochDifference = 11'644'473'600ull;
    const uint64_t seconds = fileTime / kUnitsPerSecond;
    const std::time_t unixTime = static_cast<std::time_t>(seconds >= kEpochDifference ? seconds - kEpochDifference : 0);
    const std::tm* local = std::localtime(&unixTime);
    if (!local) return 0;
    time->year = local->tm_year + 1900;
    time->month = local->tm_mon + 1;
    time->dayOfWeek = local->tm_wday;
    time->day = local->tm_mday;
    time->hour = local->tm_hour;
    time->minute = local->tm_min;
    time->second = local->tm_sec;
    // Taken from the part below one second: a remainder of 1,230,000 units is 123 ms.
    time->milliseconds = static_cast<int>((fileTime % kUnitsPerSecond) / 10'000);
    return 1;
}

// Compares the raw 100-nanosecond values, so two times within the same second still differ. Equal
// times give 0.
int IsFileNewer(const char* first, const char* second)
{
    uint64_t a = 0, b = 0;
    if (!WriteTime(first, &a) || !WriteTime(second, &b)) return 0;
    return a > b ? 1 : 0;
}

// ---- Path texts ----------------------------------------------------------------------------

const char* SplitPathFolder(const char* path)
{
    static char buffer[kSplitSize];
    const PathParts parts = Split(path);
    return Store(buffer, sizeof(buffer), parts.drive + parts.folder);
}

const char* SplitPathName(const char* path)
{
    static char buffer[kSplitSize];
    return Store(buffer, sizeof(buffer), Split(path).name);
}

const char* SplitPathNameExt(const char* path)
{
    static char buffer[kSplitSize];
    const PathParts parts = Split(path);
    return Store(buffer, sizeof(buffer), parts.name + parts.ext);
}

const char* SplitPathNoDrive(const char* path)
{
    static char buffer[kSplitSize];
    const PathParts parts = Split(path);
    return Store(buffer, sizeof(buffer), parts.folder + parts.name + parts.ext);
}

int ChangeExtension(char* path, size_t capacity, const char* extension)
{
    if (!path || capacity == 0) return 0;
    const PathParts parts = Split(path);
    const std::string rebuilt = parts.drive + parts.folder + parts.name + (extension ? extension : "");
    // The added 1 is the closing 0: "Maps\A.loc" with ".jpeg" becomes 11 characters and needs a
    // capacity of 12. Checking before the copy leaves the path untouched on failure.
    if (rebuilt.size() + 1 > capacity) return 0;
    std::memcpy(path, rebuilt.c_str(), rebuilt.size() + 1);
    return 1;
}
