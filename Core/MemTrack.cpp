// The memory tracker. One record per live block sits in a 4096-way hash table keyed by the
// block's address; records come from a reservoir of 256-unit blocks so that tracking needs no
// system allocation of its own for most requests.
//
// The global operators run before main, inside other statics' constructors and on the threads
// of the libraries in the process (Mesa, OpenAL, FFmpeg, SDL). So every global here is
// constant-initialised, the shared state sits under one lock, the owner is kept per thread, and
// nothing in this file allocates through operator new (that would recurse into the tracker):
// the tracker's own memory comes from malloc/realloc and its log is written with stdio.
#include "Core/MemTrack.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

namespace {

// Build-time switches; the program never changes them.
constexpr bool kFillBlocks = true;
constexpr bool kRandomFill = false;
constexpr bool kLogEveryOperation = false;
constexpr bool kValidateEveryOperation = false;

constexpr uint32_t kHashBuckets = 4096;
constexpr uint32_t kUnitsPerBlock = 256;
constexpr uint32_t kFreshPattern = 0xFEEDFACEu;
constexpr uint32_t kReleasedPattern = 0xDEADBEEFu;
// A failed global allocation is tried this many more times before it gives up.
constexpr int kAllocRetries = 3;
constexpr size_t kOwnerTextLimit = 39;
constexpr size_t kLogLineSize = 1024;

const char* const kTypeNames[] = {"Unknown", "new", "new[]", "malloc", "calloc",
                                  "realloc", "delete", "delete[]", "free"};

// Failures are raised as these texts and caught by the operation that raised them.
const char* const kNoTrackingMemory = "Unable to allocate RAM for internal memory tracking data";
const char* const kOutOfMemory = "Request for allocation failed. Out of memory.";
const char* const kNeverAllocated = "Request to deallocate RAM that was never allocated";

thread_local constinit const char* t_ownerFile = "??";
thread_local constinit int t_ownerLine = 0;
thread_local constinit const char* t_ownerFunction = "??";
thread_local constinit uint32_t t_randomState = 0x12345678u;

// Guards everything below it. Held only for the table and reservoir work: the system heap and
// the fills are handled outside it. (A spinning lock measured no faster here when uncontended
// and several times slower when threads compete.)
constinit std::mutex g_lock;
constinit MemAllocUnit* g_buckets[kHashBuckets] = {};
constinit MemAllocUnit* g_reservoir = nullptr;
constinit MemAllocUnit** g_reservoirBlocks = nullptr;
constinit uint32_t g_reservoirBlockCount = 0;
constinit uint32_t g_reservoirFree = 0;
constinit uint32_t g_allocationCounter = 0;
constinit uint32_t g_liveUnits = 0;
constinit bool g_deleteLogOnce = true;
constinit char g_logPath[4096] = "memory.log";

const char* TypeName(uint32_t type) {
    return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : kTypeNames[0];
}

uint32_t BucketOf(const void* address) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(address) >> 4) & (kHashBuckets - 1));
}

void ResetOwner() {
    t_ownerFile = "??";
    t_ownerLine = 0;
    t_ownerFunction = "??";
}

uint32_t FillPatternFor(uint32_t pattern) {
    if constexpr (kRandomFill) {
        uint32_t x = t_randomState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        t_randomState = x;
        return x;
    }
    return pattern;
}

// The pattern repeated little-endian whatever the host order: whole words, then the pattern's
// low bytes for a tail of 1 to 3 bytes. Written 16 bytes at a time from two 64-bit values (not a
// byte array, whose load would stall on the byte stores), as this runs on every allocation and
// release.
void FillBytes(void* start, size_t size, uint32_t pattern) {
    if constexpr (!kFillBlocks) return;
    uint32_t littleEndian = pattern;
    if constexpr (std::endian::native == std::endian::big) {
        littleEndian = __builtin_bswap32(pattern);
    }
    const uint64_t wide = littleEndian * 0x0000000100000001ull;
    auto* bytes = static_cast<unsigned char*>(start);
    size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        std::memcpy(bytes + i, &wide, 8);
        std::memcpy(bytes + i + 8, &wide, 8);
    }
    if (i + 8 <= size) {
        std::memcpy(bytes + i, &wide, 8);
        i += 8;
    }
    for (; i < size; ++i) bytes[i] = static_cast<unsigned char>(pattern >> (8 * (i % 4)));
}

void CopyOwnerText(char* out, const char* text) {
    if (text == nullptr) text = "??";
    // memchr reads no further than the terminator it finds.
    const auto* end = static_cast<const char*>(std::memchr(text, 0, kOwnerTextLimit));
    const size_t length = end != nullptr ? static_cast<size_t>(end - text) : kOwnerTextLimit;
    std::memcpy(out, text, length);
    out[length] = 0;
}

// MemStripPath in one pass over the text.
const char* FilePart(const char* path) {
    const char* lastBackslash = nullptr;
    const char* lastSlash = nullptr;
    for (const char* p = path; *p != 0; ++p) {
        if (*p == '\\') lastBackslash = p;
        else if (*p == '/') lastSlash = p;
    }
    if (lastBackslash != nullptr) return lastBackslash + 1;
    return lastSlash != nullptr ? lastSlash + 1 : path;
}

// Owner texts are constant texts, so each thread keeps the cut text of the owners it used last,
// by address, and copies it whole instead of scanning the owner text again on every request.
struct OwnerTextCache {
    static constexpr size_t kSlots = 16;
    const char* keys[kSlots];
    char texts[kSlots][sizeof(MemAllocUnit::function)];
};
thread_local constinit OwnerTextCache t_fileTexts = {};
thread_local constinit OwnerTextCache t_functionTexts = {};

void CopyCachedOwnerText(OwnerTextCache& cache, char* out, const char* text, bool filePart) {
    if (text == nullptr) {
        CopyOwnerText(out, nullptr);
        return;
    }
    const auto address = reinterpret_cast<uintptr_t>(text);
    const size_t slot = (address ^ (address >> 5)) % OwnerTextCache::kSlots;
    if (cache.keys[slot] != text) {
        CopyOwnerText(cache.texts[slot], filePart ? FilePart(text) : text);
        cache.keys[slot] = text;
    }
    std::memcpy(out, cache.texts[slot], sizeof cache.texts[slot]);
}

void WriteLogLineLocked(const char* text) {
    if (g_deleteLogOnce) {
        std::remove(g_logPath);
        g_deleteLogOnce = false;
    }
    std::FILE* file = std::fopen(g_logPath, "ab");
    if (file == nullptr) return;
    std::fprintf(file, "%s\r\n", text);
    std::fclose(file);
}

__attribute__((format(printf, 1, 0))) void LogLockedV(const char* format, va_list args) {
    char line[kLogLineSize];
    std::vsnprintf(line, sizeof line, format, args);
    WriteLogLineLocked(line);
}

__attribute__((format(printf, 1, 2))) void LogLocked(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogLockedV(format, args);
    va_end(args);
}

// "%010p" as the runtime prints it, without the warning that the 0 flag draws on %p.
const char* PointerText(const void* address, char (&out)[24]) {
    std::snprintf(out, sizeof out, "0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return out;
}

size_t ClampToU32(size_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value; }

// Takes a block of 256 units from the system heap and chains its units in order.
bool GrowReservoirLocked() {
    auto* block = static_cast<MemAllocUnit*>(std::malloc(sizeof(MemAllocUnit) * kUnitsPerBlock));
    if (block == nullptr) return false;
    auto** blocks = static_cast<MemAllocUnit**>(
        std::realloc(g_reservoirBlocks, sizeof(MemAllocUnit*) * (g_reservoirBlockCount + 1)));
    if (blocks == nullptr) {
        std::free(block);
        return false;
    }
    g_reservoirBlocks = blocks;
    g_reservoirBlocks[g_reservoirBlockCount++] = block;
    std::memset(static_cast<void*>(block), 0, sizeof(MemAllocUnit) * kUnitsPerBlock);
    for (uint32_t i = 0; i + 1 < kUnitsPerBlock; ++i) block[i].next = &block[i + 1];
    block[kUnitsPerBlock - 1].next = g_reservoir;
    g_reservoir = block;
    g_reservoirFree += kUnitsPerBlock;
    return true;
}

MemAllocUnit* TakeUnitLocked() {
    if (g_reservoir == nullptr && !GrowReservoirLocked()) return nullptr;
    MemAllocUnit* unit = g_reservoir;
    g_reservoir = unit->next;
    unit->next = nullptr;
    --g_reservoirFree;
    return unit;
}

// Every field is written again when the unit is taken, so only what identifies a live block is
// cleared here: a stale pointer to a spare unit then shows no block.
void ReturnUnitLocked(MemAllocUnit* unit) {
    unit->actualSize = 0;
    unit->reportedSize = 0;
    unit->actualAddress = nullptr;
    unit->reportedAddress = nullptr;
    unit->prev = nullptr;
    unit->next = g_reservoir;
    g_reservoir = unit;
    ++g_reservoirFree;
}

MemAllocUnit* FindUnitLocked(const void* address) {
    for (MemAllocUnit* unit = g_buckets[BucketOf(address)]; unit != nullptr; unit = unit->next) {
        if (unit->reportedAddress == address) return unit;
    }
    return nullptr;
}

void LinkUnitLocked(MemAllocUnit* unit) {
    MemAllocUnit*& head = g_buckets[BucketOf(unit->reportedAddress)];
    unit->prev = nullptr;
    unit->next = head;
    if (head != nullptr) head->prev = unit;
    head = unit;
    ++g_liveUnits;
}

void UnlinkUnitLocked(MemAllocUnit* unit) {
    MemAllocUnit*& head = g_buckets[BucketOf(unit->reportedAddress)];
    if (head == unit) head = unit->next;
    if (unit->prev != nullptr) unit->prev->next = unit->next;
    if (unit->next != nullptr) unit->next->prev = unit->prev;
    --g_liveUnits;
}

int ValidateAllLocked() {
    uint32_t faults = 0;
    uint32_t counted = 0;
    for (MemAllocUnit* head : g_buckets) {
        for (MemAllocUnit* unit = head; unit != nullptr; unit = unit->next) ++counted;
    }
    if (counted != g_liveUnits) {
        LogLocked("Memory tracking hash table corrupt!");
        ++faults;
    }
    if (faults != 0) LogLocked("%u memory allocation faults detected", faults);
    return faults != 0 ? 1 : 0;
}

void* AllocateTracked(const char* file, int line, const char* function, uint32_t type,
                      size_t size, size_t alignment) {
    if (size == 0) size = 1;
    // The system heap is asked outside the lock: it is the slow part, and the block is not
    // visible to any other thread before it is returned.
    void* block = nullptr;
    if (alignment == 0) {
        block = std::malloc(size);
    } else if (size <= SIZE_MAX - alignment) {
        // aligned_alloc wants a multiple of the alignment; the tail is never handed out.
        block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }

    const char* failure = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        const uint32_t number = ++g_allocationCounter;
        if constexpr (kLogEveryOperation) {
            LogLocked("%05u %-40s %8s            : %s", number,
                      MemOwnerString(file, line, function), TypeName(type),
                      MemSizeString(static_cast<uint32_t>(ClampToU32(size))));
        }
        MemAllocUnit* unit = TakeUnitLocked();
        if (unit == nullptr) {
            failure = kNoTrackingMemory;
        } else if (block == nullptr) {
            // The refused request's unit goes straight back to the reservoir.
            ReturnUnitLocked(unit);
            failure = kOutOfMemory;
        } else {
            unit->actualSize = size;
            unit->reportedSize = size;
            unit->actualAddress = block;
            unit->reportedAddress = block;
            unit->allocationType = type;
            unit->line = static_cast<uint32_t>(line);
            unit->allocationNumber = number;
            CopyCachedOwnerText(t_fileTexts, unit->sourceFile, file, true);
            CopyCachedOwnerText(t_functionTexts, unit->function, function, false);
            LinkUnitLocked(unit);
        }
        if (failure != nullptr) {
            LogLocked("%s", failure);
        } else {
            if constexpr (kValidateEveryOperation) ValidateAllLocked();
            if constexpr (kLogEveryOperation) {
                char text[24];
                LogLocked("%65sOK: %s (hash: %u)", "", PointerText(block, text), BucketOf(block));
            }
        }
    }
    ResetOwner();
    if (failure != nullptr) {
        std::free(block);
        return nullptr;
    }
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

void DeallocateTracked(const char* file, int line, const char* function, uint32_t type,
                       void* address) {
    void* actualAddress = nullptr;
    size_t reportedSize = 0;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if constexpr (kLogEveryOperation) {
            char text[24];
            LogLocked("      %-40s %8s(%s)", MemOwnerString(file, line, function), TypeName(type),
                      PointerText(address, text));
        }
        MemAllocUnit* unit = FindUnitLocked(address);
        if (unit == nullptr) {
            LogLocked("%s", kNeverAllocated);
            ResetOwner();
            return;
        }
        if constexpr (kLogEveryOperation) LogLocked("      hash=%u", BucketOf(address));
        // Unlinked before the block goes back to the heap, so that a second release of the
        // same address on another thread finds nothing instead of freeing a reused block.
        UnlinkUnitLocked(unit);
        actualAddress = unit->actualAddress;
        reportedSize = unit->reportedSize;
        ReturnUnitLocked(unit);
        if constexpr (kValidateEveryOperation) ValidateAllLocked();
    }
    FillBytes(address, reportedSize, FillPatternFor(kReleasedPattern));
    std::free(actualAddress);
    ResetOwner();
}

// Every run starts a fresh log in the per-user state folder; the folder is made here, as the
// log itself is written with plain stdio.
struct LogStartUp {
    LogStartUp() {
        char path[sizeof g_logPath];
        if (MemStateLogPath(std::getenv("OSTWICK_HOME"), std::getenv("XDG_STATE_HOME"),
                            std::getenv("HOME"), path, sizeof path)) {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
            MemSetLogPath(path);
        }
        MemLogDeleteOnce();
    }
};
LogStartUp g_logStartUp;

}  // namespace

void MemSetOwner(const char* file, int line, const char* function) {
    t_ownerFile = file;
    t_ownerLine = line;
    t_ownerFunction = function;
}

void MemResetOwner() { ResetOwner(); }

void* MemAllocate(const char* file, int line, const char* function, uint32_t type, size_t size) {
    return AllocateTracked(file, line, function, type, size, 0);
}

void* MemAllocateAligned(const char* file, int line, const char* function, uint32_t type,
                         size_t size, size_t alignment) {
    return AllocateTracked(file, line, function, type, size, alignment);
}

void MemDeallocate(const char* file, int line, const char* function, uint32_t type, void* address) {
    DeallocateTracked(file, line, function, type, address);
}

void* MemNewTracked(size_t size, size_t alignment, uint32_t type, bool mayThrow) {
    if (size == 0) size = 1;
    // The first attempt consumes the owner; the retries are charged to the same one.
    const char* const file = t_ownerFile;
    const int line = t_ownerLine;
    const char* const function = t_ownerFunction;
    for (int attempt = 0;; ++attempt) {
        void* block = AllocateTracked(file, line, function, type, size, alignment);
        if (block != nullptr) return block;
        if (attempt >= kAllocRetries) break;
        if (std::new_handler handler = std::get_new_handler()) {
            if (mayThrow) {
                handler();
            } else {
                try {
                    handler();
                } catch (...) {
                    return nullptr;
                }
            }
        }
    }
    if (mayThrow) throw std::bad_alloc();
    return nullptr;
}

void* MemNew(size_t size) { return MemNewTracked(size, 0, MEM_NEW, true); }
void* MemNewArray(size_t size) { return MemNewTracked(size, 0, MEM_NEW_ARRAY, true); }

void MemDelete(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(t_ownerFile, t_ownerLine, t_ownerFunction, MEM_DELETE, address);
}

void MemDeleteArray(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(t_ownerFile, t_ownerLine, t_ownerFunction, MEM_DELETE_ARRAY, address);
}

const MemAllocUnit* MemFindUnit(const void* address) {
    std::lock_guard<std::mutex> guard(g_lock);
    return FindUnitLocked(address);
}

void MemFillPattern(size_t startOffset, const MemAllocUnit* unit, uint32_t pattern) {
    if (unit == nullptr || unit->reportedSize <= startOffset) return;
    FillBytes(static_cast<unsigned char*>(unit->reportedAddress) + startOffset,
              unit->reportedSize - startOffset, pattern);
}

int MemValidateAll() {
    std::lock_guard<std::mutex> guard(g_lock);
    return ValidateAllLocked();
}

void MemLog(const char* format, ...) {
    std::lock_guard<std::mutex> guard(g_lock);
    va_list args;
    va_start(args, format);
    LogLockedV(format, args);
    va_end(args);
}

void MemLogDeleteOnce() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_deleteLogOnce) return;
    std::remove(g_logPath);
    g_deleteLogOnce = false;
}

const char* MemStripPath(const char* path) {
    if (path == nullptr) return "??";
    if (const char* backslash = std::strrchr(path, '\\')) return backslash + 1;
    if (const char* slash = std::strrchr(path, '/')) return slash + 1;
    return path;
}

const char* MemOwnerString(const char* file, int line, const char* function) {
    thread_local char text[kLogLineSize];
    std::snprintf(text, sizeof text, "%s(%05d)::%s", MemStripPath(file), line,
                  function != nullptr ? function : "??");
    return text;
}

const char* MemThousands(uint32_t value) {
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

const char* MemSizeString(uint32_t size) {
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

uint32_t MemLiveUnitCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_liveUnits;
}

uint32_t MemAllocationCounter() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_allocationCounter;
}

uint32_t MemReservoirBlockCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_reservoirBlockCount;
}

uint32_t MemReservoirFreeCount() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_reservoirFree;
}

void MemSetLogPath(const char* path) {
    if (path == nullptr || path[0] == 0) return;
    const size_t length = std::strlen(path);
    std::lock_guard<std::mutex> guard(g_lock);
    if (length >= sizeof g_logPath) {
        std::fprintf(stderr, "memory tracker: log path too long (%zu characters), kept %s\n",
                     length, g_logPath);
        return;
    }
    std::memcpy(g_logPath, path, length + 1);
}

const char* MemLogPath() { return g_logPath; }

bool MemStateLogPath(const char* ostwickHome, const char* xdgStateHome, const char* home,
                     char* out, size_t outSize) {
    auto isSet = [](const char* value) { return value != nullptr && value[0] != 0; };
    int length = -1;
    if (isSet(ostwickHome)) {
        length = std::snprintf(out, outSize, "%s/state/memory.log", ostwickHome);
    } else if (isSet(xdgStateHome)) {
        length = std::snprintf(out, outSize, "%s/ostwick/memory.log", xdgStateHome);
    } else if (isSet(home)) {
        length = std::snprintf(out, outSize, "%s/.local/state/ostwick/memory.log", home);
    }
    if (length >= 0 && static_cast<size_t>(length) < outSize) return true;
    if (outSize > 0) std::snprintf(out, outSize, "%s", "memory.log");
    return false;
}
