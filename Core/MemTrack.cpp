// The memory tracker. One record per live block sits in a 4096-way hash table keyed by the
// block's address; records come from a reservoir of 256-unit blocks so that tracking needs no
// system allocation of its own for most requests.
//
// The global operators run before main, inside other statics' constructors and on the threads
// of the libraries in the process (Mesa, OpenAL, FFmpeg, SDL). So every global here is
// constant-initialised, the owner is kept per thread, and nothing in the request paths allocates
// through operator new (that would recurse into the tracker): the tracker's own memory comes
// from malloc/realloc and its log is written with stdio.
//
// Every allocation and release of the process passes through here, so the request paths are
// kept to a few dozen instructions and, once the process has threads, one locked instruction
// per release and two per allocation:
//
// - The hash table is split into 64 stripes of 64 neighbouring buckets, each stripe with its own
//   lock, its own live count and its buckets on cache lines of their own. A request knows its
//   bucket from the address before it locks, so threads working on different stripes never
//   meet, and a request holds its stripe only to link or unlink one unit.
// - Spare units are kept per thread: each thread takes units from, and returns them to, a small
//   list of its own without any lock. Only when that list runs dry (or grows past 64) does the
//   thread move 32 units from (or to) the shared reservoir under the reservoir lock. The
//   reservoir grows by one block of 256 units when the calling thread has no spare unit and the
//   shared list is empty; on a single thread that is exactly when no spare unit is left. A
//   thread hands its spare units back when it ends. The spare count of the reservoir counts the
//   threads' lists too.
// - The allocation counter is one atomic counter, as the numbers must follow the order of the
//   requests across threads. It is counted under the stripe's lock (see NextAllocationNumber).
// - The locks (MemTrackLock) back off while they wait and release with a plain store. While the
//   process has a single thread, the locks are not touched and the counter takes no locked
//   instruction, as the C library's own locks do.
// - The texts of an owner are cut once per thread and owner and copied from a small cache of
//   ready records, as owners are string literals that repeat from request to request.
// - Blocks are filled with 16-byte stores, or by the C library when they are large.
// - Logging and validation after every operation are build-time switches that are off; their
//   code drops out of the request paths entirely. Rare paths (refusals, refills, the first use
//   of an owner) are kept out of line, so that the common path needs few registers.
// - The system heap and the fills run outside every lock. A block is unlinked before it goes
//   back to the heap, so that a second release of the same address on another thread finds
//   nothing instead of freeing a block that was handed out again.
//
// Locks never nest: a request takes either the reservoir lock or one stripe lock at a time; the
// log lock is taken alone, or inside a stripe's lock when every operation is logged.
#include "Core/MemTrack.h"

#include "Core/MemTrackLock.h"

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

// Under AddressSanitizer the release fill must first take back the bytes that the sanitizer keeps
// poisoned inside a live block (see DeallocateTracked).
#if defined(__SANITIZE_ADDRESS__)
#define OSTWICK_MEMTRACK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTWICK_MEMTRACK_ASAN 1
#endif
#endif
#ifdef OSTWICK_MEMTRACK_ASAN
#include <sanitizer/asan_interface.h>
#endif

[[gnu::tls_model("initial-exec")]] thread_local constinit const char* mem_owner::file = "??";
[[gnu::tls_model("initial-exec")]] thread_local constinit int mem_owner::line = 0;
[[gnu::tls_model("initial-exec")]] thread_local constinit const char* mem_owner::function = "??";

namespace {

// Build-time switches; the program never changes them.
constexpr bool kFillBlocks = true;
constexpr bool kRandomFill = false;
constexpr bool kLogEveryOperation = false;
constexpr bool kValidateEveryOperation = false;

constexpr uint32_t kHashBuckets = 4096;
constexpr uint32_t kStripes = 64;
constexpr uint32_t kBucketsPerStripe = kHashBuckets / kStripes;
constexpr uint32_t kUnitsPerBlock = 256;
// A thread's own spare units: it moves kUnitBatch at a time from or to the shared reservoir and
// keeps at most kThreadSpareLimit.
constexpr uint32_t kUnitBatch = 32;
constexpr uint32_t kThreadSpareLimit = 64;
constexpr uint32_t kFreshPattern = 0xFEEDFACEu;
constexpr uint32_t kReleasedPattern = 0xDEADBEEFu;
// Fills of at least this many bytes go to the C library (see FillBytes).
constexpr size_t kLibraryFillFrom = 512;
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
const char* const kUnknownOwner = "??";

// The thread-local values of the request paths use the initial-exec model: the code is built
// position-independent, and the default model for that would make every access a call into the
// runtime, with the registers saved around it.
//
// The owner of the calling thread's next tracked operation (mem_owner in the header) is read
// and passed on as three separate values: MemSetOwner stores them one by one right before the
// request, and a copy of them as one record would read them back wider than they were stored,
// which stalls the processor until the stores have left for the cache.
[[maybe_unused]] [[gnu::tls_model("initial-exec")]] thread_local constinit uint32_t t_randomState = 0x12345678u;

// One stripe of the hash table: 64 neighbouring buckets under one lock. Each stripe starts on a
// cache line of its own, so that threads on different stripes do not pass lines to and fro.
struct alignas(64) HashStripe {
    MemTrackLock lock;
    uint32_t liveUnits = 0;
    MemAllocUnit* buckets[kBucketsPerStripe] = {};
};
constinit HashStripe g_stripes[kStripes];

constinit std::atomic<uint32_t> g_allocationCounter{0};

// A thread's own spare units. Only its thread touches the list; the count is atomic because the
// reports read it from other threads. The limit is 0 (every returned unit goes straight back to
// the shared reservoir) until the list is entered in the list of caches, and again once its
// thread has ended.
struct UnitCache {
    MemAllocUnit* head = nullptr;
    std::atomic<uint32_t> count{0};
    uint32_t limit = 0;
    bool registered = false;
    bool retired = false;
    UnitCache* nextCache = nullptr;
    UnitCache* prevCache = nullptr;
};
[[gnu::tls_model("initial-exec")]] thread_local constinit UnitCache t_units;

// The shared reservoir and the list of the threads' caches, under g_reservoirLock.
constinit MemTrackLock g_reservoirLock;
constinit MemAllocUnit* g_reservoir = nullptr;
constinit uint32_t g_reservoirFree = 0;
constinit MemAllocUnit** g_reservoirBlocks = nullptr;
constinit uint32_t g_reservoirBlockCount = 0;
constinit UnitCache* g_caches = nullptr;

// The log file, under g_logLock.
constinit MemTrackLock g_logLock;
constinit bool g_deleteLogOnce = true;
constinit char g_logPath[4096] = "memory.log";

[[maybe_unused]] const char* TypeName(uint32_t type) {
    return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : kTypeNames[0];
}

uint32_t BucketOf(const void* address) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(address) >> 4) & (kHashBuckets - 1));
}

HashStripe& StripeOf(uint32_t bucket) { return g_stripes[bucket / kBucketsPerStripe]; }

MemAllocUnit*& BucketHead(uint32_t bucket) {
    return StripeOf(bucket).buckets[bucket % kBucketsPerStripe];
}

void ResetOwner() {
    mem_owner::file = kUnknownOwner;
    mem_owner::line = 0;
    mem_owner::function = kUnknownOwner;
}

// Counts a request and gives its number. Requests that get a block are counted under the lock
// of the block's stripe: when threads compete for a stripe, the counter's cache line then moves
// along with the lock instead of being fought over on its own.
uint32_t NextAllocationNumber() {
    if (MemTrackLock::ProcessIsSingleThreaded()) {
        const uint32_t number = g_allocationCounter.load(std::memory_order_relaxed) + 1;
        g_allocationCounter.store(number, std::memory_order_relaxed);
        return number;
    }
    return g_allocationCounter.fetch_add(1, std::memory_order_relaxed) + 1;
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

void FillTail(unsigned char* bytes, size_t from, size_t size, uint32_t pattern) {
    for (size_t i = from; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>(pattern >> (8 * (i % 4)));
    }
}

// Large blocks take the C library's wide-character fill, which uses the widest stores the
// processor has and bypasses the cache for huge blocks.
[[gnu::noinline]] void FillWide(unsigned char* bytes, size_t size, uint32_t pattern) {
    static_assert(sizeof(wchar_t) == sizeof pattern);
    std::wmemset(reinterpret_cast<wchar_t*>(bytes), static_cast<wchar_t>(pattern), size / 4);
    FillTail(bytes, size & ~size_t{3}, size, pattern);
}

// The pattern repeated little-endian from the start: whole words, then the pattern's low bytes
// for a tail of 1 to 3 bytes. This runs on every allocation and release. Blocks below 512 bytes
// are written here in 16-byte stores, four to a round (which measured clearly faster than fewer),
// the rest with one store that overlaps the one before it, its pattern turned to the phase of the
// offset where it starts.
[[gnu::always_inline]] inline void FillBytes(void* start, size_t size, uint32_t pattern) {
    if constexpr (!kFillBlocks) return;
    auto* bytes = static_cast<unsigned char*>(start);
    if constexpr (std::endian::native != std::endian::little) {
        FillTail(bytes, 0, size, pattern);
        return;
    }
    if (size >= kLibraryFillFrom && reinterpret_cast<uintptr_t>(start) % alignof(wchar_t) == 0) {
        FillWide(bytes, size, pattern);
        return;
    }
    const uint64_t wide = pattern * 0x0000000100000001ull;
    // The eight pattern bytes that belong at the given offset.
    auto wideAt = [wide](size_t offset) {
        return std::rotr(wide, static_cast<int>(8 * (offset % 4)));
    };
    struct Sixteen {
        uint64_t low;
        uint64_t high;
    };
    if (size >= 16) {
        const Sixteen whole = {wide, wide};
        size_t i = 0;
        for (; i + 64 <= size; i += 64) {
            std::memcpy(bytes + i, &whole, 16);
            std::memcpy(bytes + i + 16, &whole, 16);
            std::memcpy(bytes + i + 32, &whole, 16);
            std::memcpy(bytes + i + 48, &whole, 16);
        }
        for (; i + 16 <= size; i += 16) std::memcpy(bytes + i, &whole, 16);
        if (i < size) {
            const Sixteen last = {wideAt(size - 16), wideAt(size - 16)};
            std::memcpy(bytes + size - 16, &last, 16);
        }
    } else if (size >= 8) {
        const uint64_t last = wideAt(size - 8);
        std::memcpy(bytes, &wide, 8);
        std::memcpy(bytes + size - 8, &last, 8);
    } else if (size >= 4) {
        const auto last = static_cast<uint32_t>(wideAt(size - 4));
        std::memcpy(bytes, &pattern, 4);
        std::memcpy(bytes + size - 4, &last, 4);
    } else {
        FillTail(bytes, 0, size, pattern);
    }
}

void CopyOwnerText(char* out, const char* text) {
    // memchr reads no further than the terminator it finds.
    const auto* end = static_cast<const char*>(std::memchr(text, 0, kOwnerTextLimit));
    const size_t length = end != nullptr ? static_cast<size_t>(end - text) : kOwnerTextLimit;
    std::memcpy(out, text, length);
    std::memset(out + length, 0, sizeof(MemAllocUnit::function) - length);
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

// Owner texts are string literals, so each thread keeps the cut texts of the owners it used
// last, by the addresses of the file and function texts together, and copies them whole instead
// of scanning the owner texts again on every request.
struct OwnerTexts {
    const char* file;
    const char* function;
    char fileText[sizeof(MemAllocUnit::sourceFile)];
    char functionText[sizeof(MemAllocUnit::function)];
};
struct OwnerTextCache {
    static constexpr size_t kSlots = 32;
    OwnerTexts slots[kSlots];
};
[[gnu::tls_model("initial-exec")]] thread_local constinit OwnerTextCache t_ownerTexts = {};

// Cuts an owner's texts into its slot; the first request of an owner on a thread comes here.
[[gnu::noinline]] void CutOwnerTexts(OwnerTexts& texts, const char* file, const char* function) {
    CopyOwnerText(texts.fileText, FilePart(file));
    CopyOwnerText(texts.functionText, function);
    texts.file = file;
    texts.function = function;
}

// A null text stands for "??"; mapping it first also keeps the empty slots (null keys) from
// ever matching.
void CopyOwnerTexts(MemAllocUnit* unit, const char* file, const char* function) {
    if (file == nullptr) file = kUnknownOwner;
    if (function == nullptr) function = kUnknownOwner;
    const auto fileKey = reinterpret_cast<uintptr_t>(file);
    const auto functionKey = reinterpret_cast<uintptr_t>(function);
    OwnerTexts& texts = t_ownerTexts.slots[(functionKey ^ (fileKey >> 2)) % OwnerTextCache::kSlots];
    if (texts.file != file || texts.function != function) CutOwnerTexts(texts, file, function);
    std::memcpy(unit->sourceFile, texts.fileText, sizeof unit->sourceFile);
    std::memcpy(unit->function, texts.functionText, sizeof unit->function);
}

// ---- the log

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

__attribute__((format(printf, 1, 0))) void LogV(const char* format, va_list args) {
    char line[kLogLineSize];
    std::vsnprintf(line, sizeof line, format, args);
    std::lock_guard<MemTrackLock> guard(g_logLock);
    WriteLogLineLocked(line);
}

__attribute__((format(printf, 1, 2))) void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

// "%010p" as the runtime prints it, without the warning that the 0 flag draws on %p.
[[maybe_unused]] const char* PointerText(const void* address, char (&out)[24]) {
    std::snprintf(out, sizeof out, "0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return out;
}

[[maybe_unused]] size_t ClampToU32(size_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value; }

// ---- the unit reservoir

void SetCount(UnitCache& cache, uint32_t count) {
    cache.count.store(count, std::memory_order_relaxed);
}
uint32_t CountOf(const UnitCache& cache) { return cache.count.load(std::memory_order_relaxed); }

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

void MoveToReservoirLocked(UnitCache& cache, uint32_t count) {
    uint32_t moved = 0;
    for (; moved < count && cache.head != nullptr; ++moved) {
        MemAllocUnit* unit = cache.head;
        cache.head = unit->next;
        unit->next = g_reservoir;
        g_reservoir = unit;
    }
    g_reservoirFree += moved;
    SetCount(cache, CountOf(cache) - moved);
}

void MoveFromReservoirLocked(UnitCache& cache, uint32_t count) {
    uint32_t moved = 0;
    for (; moved < count && g_reservoir != nullptr; ++moved) {
        MemAllocUnit* unit = g_reservoir;
        g_reservoir = unit->next;
        unit->next = cache.head;
        cache.head = unit;
    }
    g_reservoirFree -= moved;
    SetCount(cache, CountOf(cache) + moved);
}

void RetireCache(UnitCache& cache);

// Hands the thread's spare units back when the thread ends. Reaching it the first time makes
// the runtime call its destructor at the thread's end, so only threads that keep units pay.
struct UnitCacheRetirer {
    bool armed = false;
    ~UnitCacheRetirer() {
        if (armed) RetireCache(t_units);
    }
};
thread_local UnitCacheRetirer t_unitCacheRetirer;

// A thread's list starts keeping units once it is in the list of caches, which the reports
// walk, and once its thread will hand them back at its end.
void RegisterCacheLocked(UnitCache& cache) {
    if (cache.registered || cache.retired) return;
    t_unitCacheRetirer.armed = true;
    cache.registered = true;
    cache.limit = kThreadSpareLimit;
    cache.prevCache = nullptr;
    cache.nextCache = g_caches;
    if (g_caches != nullptr) g_caches->prevCache = &cache;
    g_caches = &cache;
}

// After this the thread's requests still work, one unit at a time through the reservoir: the
// runtime's later clean-up on this thread may allocate and release.
void RetireCache(UnitCache& cache) {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    MoveToReservoirLocked(cache, CountOf(cache));
    if (cache.registered) {
        if (cache.prevCache != nullptr) cache.prevCache->nextCache = cache.nextCache;
        else g_caches = cache.nextCache;
        if (cache.nextCache != nullptr) cache.nextCache->prevCache = cache.prevCache;
    }
    cache.registered = false;
    cache.retired = true;
    cache.limit = 0;
}

[[gnu::noinline]] bool RefillCache(UnitCache& cache) {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    RegisterCacheLocked(cache);
    if (g_reservoir == nullptr && !GrowReservoirLocked()) return false;
    MoveFromReservoirLocked(cache, cache.limit == 0 ? 1 : kUnitBatch);
    return true;
}

[[gnu::noinline]] void DrainCache(UnitCache& cache) {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    RegisterCacheLocked(cache);
    if (CountOf(cache) <= cache.limit) return;
    MoveToReservoirLocked(cache, CountOf(cache) - cache.limit / 2);
}

MemAllocUnit* TakeUnit() {
    UnitCache& cache = t_units;
    if (cache.head == nullptr && !RefillCache(cache)) return nullptr;
    MemAllocUnit* unit = cache.head;
    cache.head = unit->next;
    SetCount(cache, CountOf(cache) - 1);
    return unit;
}

// Every field is written again when the unit is taken, so only the addresses are cleared here:
// a stale pointer to a spare unit then shows no block.
void ReturnUnit(MemAllocUnit* unit) {
    unit->actualAddress = nullptr;
    unit->reportedAddress = nullptr;
    UnitCache& cache = t_units;
    unit->next = cache.head;
    cache.head = unit;
    const uint32_t count = CountOf(cache) + 1;
    SetCount(cache, count);
    if (count > cache.limit) DrainCache(cache);
}

// ---- the hash table

MemAllocUnit* FindUnitLocked(uint32_t bucket, const void* address) {
    for (MemAllocUnit* unit = BucketHead(bucket); unit != nullptr; unit = unit->next) {
        if (unit->reportedAddress == address) return unit;
    }
    return nullptr;
}

void LinkUnitLocked(HashStripe& stripe, uint32_t bucket, MemAllocUnit* unit) {
    MemAllocUnit*& head = BucketHead(bucket);
    unit->prev = nullptr;
    unit->next = head;
    if (head != nullptr) head->prev = unit;
    head = unit;
    ++stripe.liveUnits;
}

void UnlinkUnitLocked(HashStripe& stripe, uint32_t bucket, MemAllocUnit* unit) {
    MemAllocUnit*& head = BucketHead(bucket);
    if (head == unit) head = unit->next;
    if (unit->prev != nullptr) unit->prev->next = unit->next;
    if (unit->next != nullptr) unit->next->prev = unit->prev;
    --stripe.liveUnits;
}

// Each stripe is counted under its own lock, so the counts agree stripe by stripe even while
// other threads work on the rest of the table.
int ValidateAll() {
    bool corrupt = false;
    for (HashStripe& stripe : g_stripes) {
        std::lock_guard<MemTrackLock> guard(stripe.lock);
        uint32_t counted = 0;
        for (MemAllocUnit* head : stripe.buckets) {
            for (MemAllocUnit* unit = head; unit != nullptr; unit = unit->next) ++counted;
        }
        if (counted != stripe.liveUnits) corrupt = true;
    }
    uint32_t faults = 0;
    if (corrupt) {
        Log("Memory tracking hash table corrupt!");
        ++faults;
    }
    if (faults != 0) Log("%u memory allocation faults detected", faults);
    return faults != 0 ? 1 : 0;
}

// ---- requests

// What a refused request does next: a tracked allocation gives up at once; the global operators
// try again a few times (see RetryNew), then return null or throw.
enum class OnRefusal { kGiveUp, kRetryThenNull, kRetryThenThrow };

void* RetryNew(const char* file, int line, const char* function, uint32_t type, size_t size,
               size_t alignment, OnRefusal onRefusal);

// Counts the request; the operation log, when it is on, starts the request's lines here.
uint32_t CountRequest([[maybe_unused]] const char* file, [[maybe_unused]] int line,
                      [[maybe_unused]] const char* function, [[maybe_unused]] uint32_t type,
                      [[maybe_unused]] size_t size) {
    const uint32_t number = NextAllocationNumber();
    if constexpr (kLogEveryOperation) {
        Log("%05u %-40s %8s            : %s", number, MemOwnerString(file, line, function),
            TypeName(type), MemSizeString(static_cast<uint32_t>(ClampToU32(size))));
    }
    return number;
}

[[gnu::noinline]] void* AlignedBlock(size_t size, size_t alignment) {
    if (size > SIZE_MAX - alignment) return nullptr;
    // aligned_alloc wants a multiple of the alignment; the tail is never handed out.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

// The end of a request that has no unit or no block: the failure is logged and the request
// comes to nothing.
[[gnu::noinline]] void RefuseAllocation(MemAllocUnit* unit, void* block) {
    const char* failure = kNoTrackingMemory;
    if (unit != nullptr) {
        // The refused request's unit goes straight back to the reservoir.
        ReturnUnit(unit);
        failure = kOutOfMemory;
    }
    Log("%s", failure);
    ResetOwner();
    std::free(block);
}

// The block of a request of the given size (0 already made 1) from the system heap.
void* ObtainBlock(size_t size, size_t alignment) {
    return alignment == 0 ? std::malloc(size) : AlignedBlock(size, alignment);
}

// Tracks a block just obtained for a request (null when the heap refused it). Inlined into its
// few callers, so that each global operator is one call deep; the callers read the owner only
// after the heap call, so that it need not be kept across that call.
[[gnu::always_inline]] inline void* RecordAllocation(void* block, const char* file, int line,
                                                     const char* function, uint32_t type,
                                                     size_t size, size_t alignment,
                                                     OnRefusal onRefusal) {
    MemAllocUnit* const unit = TakeUnit();
    if (unit == nullptr || block == nullptr) [[unlikely]] {
        CountRequest(file, line, function, type, size);
        RefuseAllocation(unit, block);
        if (onRefusal == OnRefusal::kGiveUp) return nullptr;
        return RetryNew(file, line, function, type, size, alignment, onRefusal);
    }

    unit->actualSize = size;
    unit->reportedSize = size;
    unit->actualAddress = block;
    unit->reportedAddress = block;
    unit->allocationType = type;
    unit->line = static_cast<uint32_t>(line);
    CopyOwnerTexts(unit, file, function);
    // The block is not visible to any other thread before the unit is linked.
    const uint32_t bucket = BucketOf(block);
    HashStripe& stripe = StripeOf(bucket);
    stripe.lock.lock();
    unit->allocationNumber = CountRequest(file, line, function, type, size);
    LinkUnitLocked(stripe, bucket, unit);
    stripe.lock.unlock();

    if constexpr (kValidateEveryOperation) ValidateAll();
    if constexpr (kLogEveryOperation) {
        char text[24];
        Log("%65sOK: %s (hash: %u)", "", PointerText(block, text), bucket);
    }
    ResetOwner();
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

void* AllocateTracked(const char* file, int line, const char* function, uint32_t type,
                      size_t size, size_t alignment, OnRefusal onRefusal) {
    if (size == 0) size = 1;
    void* const block = ObtainBlock(size, alignment);
    return RecordAllocation(block, file, line, function, type, size, alignment, onRefusal);
}

[[gnu::noinline]] void RefuseRelease() {
    Log("%s", kNeverAllocated);
    ResetOwner();
}

void DeallocateTracked(const char* file, int line, const char* function, uint32_t type,
                       void* address) {
    if constexpr (kLogEveryOperation) {
        char text[24];
        Log("      %-40s %8s(%s)", MemOwnerString(file, line, function), TypeName(type),
            PointerText(address, text));
    }
    const uint32_t bucket = BucketOf(address);
    HashStripe& stripe = StripeOf(bucket);
    stripe.lock.lock();
    MemAllocUnit* unit = FindUnitLocked(bucket, address);
    // Unlinked before the block goes back to the heap, so that a second release of the same
    // address on another thread finds nothing instead of freeing a reused block.
    if (unit != nullptr) UnlinkUnitLocked(stripe, bucket, unit);
    stripe.lock.unlock();
    if (unit == nullptr) [[unlikely]] {
        RefuseRelease();
        return;
    }
    if constexpr (kLogEveryOperation) Log("      hash=%u", bucket);

    void* const actualAddress = unit->actualAddress;
    const size_t reportedSize = unit->reportedSize;
    ReturnUnit(unit);
    if constexpr (kValidateEveryOperation) ValidateAll();
#ifdef OSTWICK_MEMTRACK_ASAN
    // An array of objects with destructors starts with the element count, which clang's
    // AddressSanitizer keeps poisoned while the array lives. The array is gone and the block is
    // the tracker's again, so the whole block is made addressable before it is filled.
    __asan_unpoison_memory_region(address, reportedSize);
#endif
    FillBytes(address, reportedSize, FillPatternFor(kReleasedPattern));
    std::free(actualAddress);
    ResetOwner();
}

// A refused global allocation: the installed new-handler may free something, then the request is
// tried again, a few times, charged to the same owner.
[[gnu::noinline]] void* RetryNew(const char* file, int line, const char* function, uint32_t type,
                                 size_t size, size_t alignment, OnRefusal onRefusal) {
    for (int retry = 0; retry < kAllocRetries; ++retry) {
        if (std::new_handler handler = std::get_new_handler()) {
            if (onRefusal == OnRefusal::kRetryThenThrow) {
                handler();
            } else {
                try {
                    handler();
                } catch (...) {
                    return nullptr;
                }
            }
        }
        void* block =
            AllocateTracked(file, line, function, type, size, alignment, OnRefusal::kGiveUp);
        if (block != nullptr) return block;
    }
    if (onRefusal == OnRefusal::kRetryThenThrow) throw std::bad_alloc();
    return nullptr;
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

void MemResetOwner() { ResetOwner(); }

void* MemAllocate(const char* file, int line, const char* function, uint32_t type, size_t size) {
    return AllocateTracked(file, line, function, type, size, 0, OnRefusal::kGiveUp);
}

void* MemAllocateAligned(const char* file, int line, const char* function, uint32_t type,
                         size_t size, size_t alignment) {
    return AllocateTracked(file, line, function, type, size, alignment, OnRefusal::kGiveUp);
}

void MemDeallocate(const char* file, int line, const char* function, uint32_t type, void* address) {
    DeallocateTracked(file, line, function, type, address);
}

void* MemNewTracked(size_t size, size_t alignment, uint32_t type, bool mayThrow) {
    if (size == 0) size = 1;
    void* const block = ObtainBlock(size, alignment);
    return RecordAllocation(block, mem_owner::file, mem_owner::line, mem_owner::function, type, size,
                            alignment,
                            mayThrow ? OnRefusal::kRetryThenThrow : OnRefusal::kRetryThenNull);
}

void* MemNew(size_t size) { return MemNewTracked(size, 0, MEM_NEW, true); }
void* MemNewArray(size_t size) { return MemNewTracked(size, 0, MEM_NEW_ARRAY, true); }

void MemDelete(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(mem_owner::file, mem_owner::line, mem_owner::function, MEM_DELETE, address);
}

void MemDeleteArray(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(mem_owner::file, mem_owner::line, mem_owner::function, MEM_DELETE_ARRAY, address);
}

std::optional<MemAllocUnit> MemFindUnit(const void* address) {
    const uint32_t bucket = BucketOf(address);
    std::lock_guard<MemTrackLock> guard(StripeOf(bucket).lock);
    const MemAllocUnit* unit = FindUnitLocked(bucket, address);
    if (unit == nullptr) return std::nullopt;
    MemAllocUnit copy = *unit;
    copy.next = nullptr;
    copy.prev = nullptr;
    return copy;
}

void MemFillPattern(size_t startOffset, const MemAllocUnit* unit, uint32_t pattern) {
    if (unit == nullptr || unit->reportedSize <= startOffset) return;
    FillBytes(static_cast<unsigned char*>(unit->reportedAddress) + startOffset,
              unit->reportedSize - startOffset, pattern);
}

int MemValidateAll() { return ValidateAll(); }

void MemLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void MemLogDeleteOnce() {
    std::lock_guard<MemTrackLock> guard(g_logLock);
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

bool MemUnderAddressSanitizer() {
#ifdef OSTWICK_MEMTRACK_ASAN
    return true;
#else
    return false;
#endif
}

uint32_t MemLiveUnitCount() {
    uint32_t live = 0;
    for (HashStripe& stripe : g_stripes) {
        std::lock_guard<MemTrackLock> guard(stripe.lock);
        live += stripe.liveUnits;
    }
    return live;
}

uint32_t MemAllocationCounter() { return g_allocationCounter.load(std::memory_order_relaxed); }

uint32_t MemReservoirBlockCount() {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    return g_reservoirBlockCount;
}

uint32_t MemReservoirFreeCount() {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    uint32_t spare = g_reservoirFree;
    for (const UnitCache* cache = g_caches; cache != nullptr; cache = cache->nextCache) {
        spare += CountOf(*cache);
    }
    return spare;
}

void MemSetLogPath(const char* path) {
    if (path == nullptr || path[0] == 0) return;
    const size_t length = std::strlen(path);
    std::lock_guard<MemTrackLock> guard(g_logLock);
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
