// The memory tracker: every allocation and release of the program goes through it. Each
// allocation site names its owner first, so that the accounts in "memory.log" say who holds what:
//
//     MEM_OWNER("Files", "CFileCache2::CFileCache2");
//     cache = new CFileCache2;
//
// The owner is kept per thread and consumed by the very next tracked operation on that thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

struct MemOwnerTexts;

// One owner as a call site names it. MEM_OWNER keeps one per call site for the life of the
// process, so that naming the owner costs the site a single store, and the tracker cuts the
// site's texts once and remembers them in `texts`; MemSetOwner fills a per-thread one.
struct MemOwnerSite {
    const char* file;
    int line;
    const char* function;
    const MemOwnerTexts* texts;  // the texts cut from this site, once known; set by the tracker
};

// The owner of the calling thread's next tracked operation; only MemSetOwner, MEM_OWNER and the
// tracker touch them.
namespace mem_owner {
[[gnu::tls_model("initial-exec")]] extern thread_local constinit const MemOwnerSite* site;
[[gnu::tls_model("initial-exec")]] extern thread_local constinit MemOwnerSite named;
}  // namespace mem_owner

// The texts must be constant texts (string literals): the tracker remembers what it cut from
// them by their address. Inline, as it comes before every allocation and release of the program.
inline void MemSetOwner(const char* file, int line, const char* function) {
    mem_owner::named.file = file;
    mem_owner::named.line = line;
    mem_owner::named.function = function;
    mem_owner::named.texts = nullptr;
    mem_owner::site = &mem_owner::named;
}

// Constant texts (string literals, as nearly every site has) get a site of their own, decided
// when the program is compiled; texts known only when it runs go through MemSetOwner.
#define MEM_OWNER(file, function)                                                                       \
    do {                                                                                               \
        static constexpr bool memOwnerConstant_ = __builtin_constant_p(file) && __builtin_constant_p(function); \
        static constinit MemOwnerSite memOwnerSite_ = {memOwnerConstant_ ? (file) : nullptr, __LINE__,   \
                                                       memOwnerConstant_ ? (function) : nullptr, nullptr}; \
        if constexpr (memOwnerConstant_) {                                                              \
            mem_owner::site = &memOwnerSite_;                                                            \
        } else {                                                                                        \
            MemSetOwner((file), __LINE__, (function));                                                  \
        }                                                                                               \
    } while (false)

// Allocation types, the index into the type-name table of the log.
enum MemAllocType : uint32_t {
    MEM_UNKNOWN = 0, MEM_NEW, MEM_NEW_ARRAY, MEM_MALLOC, MEM_CALLOC, MEM_REALLOC,
    MEM_DELETE, MEM_DELETE_ARRAY, MEM_FREE
};

// One record per live block, kept in the tracker's hash table. Sizes are size_t so that a block
// of 4 GB or more is recorded with its true size.
struct MemAllocUnit {
    size_t actualSize;           // bytes obtained from the system heap
    size_t reportedSize;         // bytes the caller asked for (0 became 1)
    void* actualAddress;
    void* reportedAddress;       // the hash key
    char sourceFile[40];         // file part of the owner's path, at most 39 characters
    char function[40];           // owner's class and method, at most 39 characters
    uint32_t line;
    uint32_t allocationType;     // MemAllocType
    uint32_t allocationNumber;   // allocation counter at the request
    MemAllocUnit* next;          // bucket chain; also the reservoir's free-list link
    MemAllocUnit* prev;
};

// Tracked allocation; null after a logged failure.
void* MemAllocate(const char* file, int line, const char* function, uint32_t type, size_t size);
// Tracked release; an address the tracker never handed out is logged and left alone.
void MemDeallocate(const char* file, int line, const char* function, uint32_t type, void* address);

// The global operators' work. MemNew and MemNewArray never return null: a failed request is
// retried a few times (calling the installed new-handler in between) and then std::bad_alloc
// is thrown. A size of 0 becomes 1. Releases of null are ignored and leave the owner alone.
void* MemNew(size_t size);
void* MemNewArray(size_t size);
void MemDelete(void* address);
void MemDeleteArray(void* address);
// Entry for every operator form: type MEM_NEW or MEM_NEW_ARRAY, alignment 0 for the default
// one; with mayThrow false the result is null once the retries are spent.
void* MemNewTracked(size_t size, size_t alignment, uint32_t type, bool mayThrow);

// A copy of the unit of a live block, taken under the table's lock, or nothing. It is a copy
// because the record itself goes back to the reservoir (and may be reused by another thread)
// as soon as the block is released; its chain links are cleared.
std::optional<MemAllocUnit> MemFindUnit(const void* address);

// Fills the unit's block from startOffset to its reported size with the 32-bit pattern repeated
// little-endian (a trailing part takes the pattern's low bytes first).
void MemFillPattern(size_t startOffset, const MemAllocUnit* unit, uint32_t pattern);

// 1 when the hash table disagrees with the live count (logged), else 0.
int MemValidateAll();
void MemLogDeleteOnce();

// Texts for the log (written only under the tracker's log-every-operation switch). Each returns a
// buffer of the calling thread that the next call reuses.
// The file part of a path: after the last '\', else after the last '/', else the whole text.
inline const char* MemStripPath(const char* path) {
    if (path == nullptr) return "??";
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    return path;
}
inline const char* MemOwnerString(const char* file, int line, const char* function) {
    thread_local char text[1024];
    std::snprintf(text, sizeof text, "%s(%05d)::%s", MemStripPath(file), line, function != nullptr ? function : "??");
    return text;
}
inline const char* MemThousands(uint32_t value) {
    thread_local char text[16];
    char digits[12];
    const int count = std::snprintf(digits, sizeof digits, "%u", value);
    int out = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) text[out++] = ',';
        text[out++] = digits[i];
    }
    text[out] = 0;
    return text;
}
inline const char* MemSizeString(uint32_t size) {
    thread_local char text[64];
    if (size <= 1024) {
        std::snprintf(text, sizeof text, "%10s bytes     ", MemThousands(size));
    } else if (size <= 1048576) {
        std::snprintf(text, sizeof text, "%10s (%7.2fK)", MemThousands(size), size / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%10s (%7.2fM)", MemThousands(size), size / 1048576.0);
    }
    return text;
}

// Figures for tests and reports.
uint32_t MemLiveUnitCount();
uint32_t MemAllocationCounter();
uint32_t MemReservoirBlockCount();
// Spare units in the reservoir; the next allocation takes a new block of 256 when this is 0.
uint32_t MemReservoirFreeCount();
// True when the tracker was built under AddressSanitizer, whose allocator stands under it (and
// stops the program at requests far beyond the address space instead of refusing them).
namespace mem_track {
extern const bool g_underAddressSanitizer;  // as the tracker itself was built
}
inline bool MemUnderAddressSanitizer() { return mem_track::g_underAddressSanitizer; }
// The log file's path; set before the first line is written (the program sets it at start-up
// to the per-user state folder). The text is copied; a path too long for the buffer is refused
// (reported on stderr) and the previous one kept.
void MemSetLogPath(const char* path);
namespace mem_track {
extern char g_logPath[4096];
}
inline const char* MemLogPath() { return mem_track::g_logPath; }

// The per-user path of "memory.log" from the three environment values (null or empty = unset):
// <ostwickHome>/state/memory.log, else <xdgStateHome>/ostwick/memory.log, else
// <home>/.local/state/ostwick/memory.log. False, with "memory.log" in out, when none is set or
// the path does not fit in outSize.
bool MemStateLogPath(const char* ostwickHome, const char* xdgStateHome, const char* home,
                     char* out, size_t outSize);
