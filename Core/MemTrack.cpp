// The memory tracker. One record per live block sits in a hash table keyed by the block's
// address; records come from a reservoir of 256-unit blocks so that tracking needs no system
// allocation of its own for most requests.
//
// The global operators run before main, inside other statics' constructors and on the threads
// of the libraries in the process (Mesa, OpenAL, FFmpeg, SDL). So every global here is
// constant-initialised, the owner is kept per thread, and nothing in the request paths allocates
// through operator new (that would recurse into the tracker): the tracker's own memory comes
// from malloc and its log is written with stdio.
//
// Every allocation and release of the process passes through here. On this kind of processor a
// single locked instruction costs about as much as the system heap's whole allocation, and a
// cache line written by several processors costs several times more, so the paths a thread
// takes for its own blocks use neither:
//
// - Each thread links the units of the blocks it allocates into a table of its own (4096 buckets
//   on the block address's bits 4 to 15 to begin with, four times more whenever it holds more
//   than two units a bucket), and only that thread changes the table. A block released by the thread
//   that allocated it is unlinked there with plain stores.
// - Other threads read a table without a lock: each stripe of buckets (every 64th bucket) has a
//   sequence number that its owner makes odd while it changes the stripe and even again after,
//   and a reader keeps what it read only when the number was even and unchanged around it (the
//   same holds for a table-wide number while the table grows). Units and bucket arrays are never
//   given back to the system, so a reader that races an owner reads stale memory at worst, never
//   freed memory, and then reads again.
// - A block released on another thread is found by looking through the other threads' tables.
//   The releasing thread claims the unit by marking its address with one compare-and-swap (so
//   a second release of the block finds nothing), fills and frees the block, and hands the unit
//   to the owner's inbox; the owner unlinks it when it next takes a run of allocation numbers
//   (every 256 allocations) or its spare units overflow.
// - When a thread ends its table loses its owner: it is then changed only under its lock, until
//   a new thread takes it over (tables are reused, never freed). Requests of a thread that has
//   ended (the runtime's clean-up) go to a shared table that always works under its lock.
// - Spare units are kept per thread without a lock, as a stack of at most 64 pointers; a thread
//   moves 32 at a time from the shared reservoir, or half its stack back to it, under the
//   reservoir lock, and hands its spares back when it ends.
// - The allocation counter is a count per table, summed when read. Allocation numbers come from
//   one shared counter in runs of 256 that a table takes at a time: each number is given once,
//   and while one thread allocates they are consecutive, the order of its requests.
// - Owner texts are cut once per (file, function) pair and kept for the life of the process;
//   a unit points to its owner's texts, and copies them only when a caller asks for the unit.
//   A MEM_OWNER site of constant texts remembers its cut texts, so that naming the owner is one
//   store at the site and one load here; naming no one (after each operation) is one store.
// - The plain operators (new and new[]) have their own copy of the request path, in which
//   everything rare (a refill, a run of numbers, texts to cut, a refusal, a growing table) is
//   handed to the general path with a jump, so that the request saves almost no registers.
// - Blocks are filled with 16-byte stores, or by the C library when they are large.
// - Logging and validation after every operation are build-time switches that are off; their
//   code drops out of the request paths entirely. Rare paths (refusals, refills, other threads'
//   blocks, the first request of a thread) are kept out of line.
// - The system heap and the fills run outside every lock. A block is unlinked (or claimed)
//   before it goes back to the heap, so that a second release of the same address finds nothing
//   instead of freeing a block that was handed out again.
//
// Locks: the registry lock (the list of tables) may be held while a table's lock is taken, when
// a thread takes over a table; otherwise a request holds one lock at a time.
#include "Core/MemTrack.h"

#include "Core/MemTrackLock.h"

#include <atomic>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

// Under AddressSanitizer the release fill must first take back the bytes that the sanitizer keeps
// poisoned inside a live block (see ReleaseBlock).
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

constinit char mem_track::g_logPath[4096] = "memory.log";

#ifdef OSTWICK_MEMTRACK_ASAN
const bool mem_track::g_underAddressSanitizer = true;
#else
const bool mem_track::g_underAddressSanitizer = false;
#endif

// The cut texts of one owner, made once and never freed.
struct MemOwnerTexts {
    const char* file;
    const char* function;
    char fileText[sizeof(MemAllocUnit::sourceFile)];
    char functionText[sizeof(MemAllocUnit::function)];
    MemOwnerTexts* next;
};

namespace {
constexpr const char* kUnknownOwner = "??";
constinit const MemOwnerTexts kUnknownTexts = {kUnknownOwner, kUnknownOwner, "??", "??", nullptr};
// The owner of an operation no one named.
constinit MemOwnerSite g_unknownSite = {kUnknownOwner, 0, kUnknownOwner, &kUnknownTexts};
}  // namespace

[[gnu::tls_model("initial-exec")]] thread_local constinit const MemOwnerSite* mem_owner::site = &g_unknownSite;
[[gnu::tls_model("initial-exec")]] thread_local constinit MemOwnerSite mem_owner::named = {kUnknownOwner, 0, kUnknownOwner,
                                                                                          nullptr};

namespace {

// Build-time switches; the program never changes them.
constexpr bool kFillBlocks = true;
constexpr bool kRandomFill = false;
constexpr bool kLogEveryOperation = false;
constexpr bool kValidateEveryOperation = false;

// The bucket of an address in a table of the first size, which the log reports.
constexpr uint32_t kHashBuckets = 4096;
constexpr uint32_t kStripes = 64;
// A table grows (by four times) once it holds more than this many units a bucket, up to its
// largest size.
constexpr uint32_t kUnitsPerBucket = 2;
constexpr uint32_t kLargestTable = 1u << 22;
constexpr uint32_t kUnitsPerBlock = 256;
// A thread's own spare units: it moves kUnitBatch at a time from or to the shared reservoir and
// keeps at most kThreadSpareLimit.
constexpr uint32_t kUnitBatch = 32;
constexpr uint32_t kThreadSpareLimit = 64;
// Allocation numbers a table takes from the shared counter at a time.
constexpr uint32_t kNumberRun = 256;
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

// The thread-local values of the request paths use the initial-exec model: the code is built
// position-independent, and the default model for that would make every access a call into the
// runtime, with the registers saved around it.
//
// The owner of the calling thread's next tracked operation (mem_owner in the header) is read
// and passed on as three separate values: MemSetOwner stores them one by one right before the
// request, and a copy of them as one record would read them back wider than they were stored,
// which stalls the processor until the stores have left for the cache.
[[maybe_unused]] [[gnu::tls_model("initial-exec")]] thread_local constinit uint32_t t_randomState = 0x12345678u;

// Fields that other threads read while their owner may write them are read and written as
// relaxed atomics (plain moves on this processor); the sequence numbers order them.
template <class T>
T Load(const T& field) {
    return __atomic_load_n(&field, __ATOMIC_RELAXED);
}
template <class T>
void Store(T& field, T value) {
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

// ---- owner texts

using OwnerTexts = MemOwnerTexts;

// The record of a live block, under the block's address. When another thread releases the block
// it marks the address as claimed (its lowest bit set: blocks are aligned), and the unit stays
// linked under the address until its owner unlinks it. A spare unit's address is null. One unit
// to a cache line, so that a claim by another thread touches no neighbour.
struct alignas(64) TrackedUnit {
    void* address;
    size_t size;
    const OwnerTexts* owner;
    uint64_t lineAndType;     // the owner's line (the low half) and the MemAllocType, stored together
    uint32_t number;
    TrackedUnit* next;        // bucket chain
    TrackedUnit* pendingNext; // the owner's inbox of units released by other threads
};

// One stripe of a table: every 64th bucket. Its state holds its sequence number (the high half),
// odd while the stripe changes, and the count of its units (the low half), so that a change
// reads and writes them together: adding to the count never carries into the number, and the
// number wraps round on its own.
struct alignas(64) TableStripe {
    std::atomic<uint64_t> state{0};
};

constexpr uint64_t kSeqStep = uint64_t{1} << 32;
uint32_t SeqOf(uint64_t state) { return static_cast<uint32_t>(state >> 32); }
uint32_t LinkedOf(uint64_t state) { return static_cast<uint32_t>(state); }
uint64_t StripeState(uint32_t seq, uint32_t linked) { return uint64_t{seq} << 32 | linked; }

// A thread's table. Only its owner changes it, or, while it has no owner, whoever holds its lock.
struct ThreadTable {
    TrackedUnit** buckets = nullptr;
    uint32_t mask = 0;
    uint32_t growAt = 0;  // a stripe holding more units than this makes the table grow
    std::atomic<uint32_t> resizeSeq{0};
    // The run of allocation numbers the table hands out next, and the runs it took: the requests
    // it counted are the runs' numbers less those still to come.
    uint32_t nextNumber = 0;
    uint32_t numberEnd = 0;
    uint32_t runs = 0;
    TableStripe stripes[kStripes];
    alignas(64) std::atomic<TrackedUnit*> inbox{nullptr};
    std::atomic<uint32_t> pending{0};
    std::atomic<bool> owned{false};
    bool shared = false;  // the table of ended threads, never taken over
    MemTrackLock lock;
    std::atomic<ThreadTable*> nextTable{nullptr};
    // The bucket arrays a growth replaced: readers on other threads may still be walking one, so
    // they are kept (a table lives as long as the process) rather than freed or dropped.
    TrackedUnit** replaced[16] = {};
    uint32_t replacedCount = 0;
};

// A thread's own spare units, a stack of pointers (taking or returning one touches no other
// unit). Only its thread touches it; the count is atomic because the reports read it from other
// threads. The limit is 0 (every returned unit goes straight back to the shared reservoir) until
// the cache is entered in the list of caches, and again once its thread has ended.
struct UnitCache {
    std::atomic<uint32_t> count{0};
    uint32_t limit = 0;
    bool registered = false;
    bool retired = false;
    UnitCache* nextCache = nullptr;
    UnitCache* prevCache = nullptr;
    // The units are units[1] to units[count]; units[0] stays null, so that the unit below the
    // top can always be asked for.
    TrackedUnit* units[kThreadSpareLimit + 1] = {};
};

// The calling thread's table (null before its first request and after it ended), its cache of
// recent owners' texts, and the table it last found another thread's block in.
// An empty slot stands for the null owner, whose texts are "??".
struct OwnerSlot {
    const char* file = nullptr;
    const char* function = nullptr;
    const OwnerTexts* texts = &kUnknownTexts;
};
struct ThreadState {
    static constexpr size_t kOwnerSlots = 32;
    ThreadTable* table = nullptr;
    // The table's bucket array and mask as the owner last set them, one load nearer.
    TrackedUnit** buckets = nullptr;
    uint32_t mask = 0;
    bool ended = false;
    ThreadTable* lastOther = nullptr;
    OwnerSlot owners[kOwnerSlots];
};
[[gnu::tls_model("initial-exec")]] thread_local constinit ThreadState t_state;
[[gnu::tls_model("initial-exec")]] thread_local constinit UnitCache t_units;

// Allocation numbers given out or taken in runs, and the requests counted outside any table.
constinit std::atomic<uint32_t> g_numbers{0};
constinit std::atomic<uint32_t> g_countedElsewhere{0};

// The list of tables (new ones at the front; never shortened), under g_registryLock for
// changes; readers walk it without the lock.
constinit MemTrackLock g_registryLock;
constinit std::atomic<ThreadTable*> g_tables{nullptr};
constinit std::atomic<ThreadTable*> g_sharedTable{nullptr};

// Owner texts by a hash of their two addresses; entries are only ever added.
constexpr uint32_t kOwnerHeads = 1024;
constinit std::atomic<OwnerTexts*> g_ownerTexts[kOwnerHeads] = {};

// The shared reservoir and the list of the threads' caches, under g_reservoirLock. The
// reservoir's spare units are a stack of pointers with room for every unit there is, so that
// moving units between it and a thread's cache copies pointers and touches no unit (units that
// wait there long leave the processor's caches; a thread taking them one at a time prefetches
// the next).
constinit MemTrackLock g_reservoirLock;
constinit TrackedUnit** g_reservoirUnits = nullptr;
constinit uint32_t g_reservoirCapacity = 0;
constinit uint32_t g_reservoirFree = 0;
constinit uint32_t g_reservoirBlockCount = 0;
constinit UnitCache* g_caches = nullptr;

// The log file, under g_logLock.
constinit MemTrackLock g_logLock;
constinit bool g_deleteLogOnce = true;
using mem_track::g_logPath;

[[maybe_unused]] inline const char* TypeName(uint32_t type) {
    return type < sizeof(kTypeNames) / sizeof(kTypeNames[0]) ? kTypeNames[type] : kTypeNames[0];
}

// The bucket the log names: the block address's bits 4 to 15.
[[maybe_unused]] inline uint32_t ReportedBucket(const void* address) {
    return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(address) >> 4) & (kHashBuckets - 1));
}

uint32_t BucketIn(uint32_t mask, uintptr_t key) { return static_cast<uint32_t>(key >> 4) & mask; }

// The address a linked unit is kept under, claimed or not.
constexpr uintptr_t kClaimed = 1;
uintptr_t KeyOf(const TrackedUnit& unit) { return reinterpret_cast<uintptr_t>(Load(unit.address)) & ~kClaimed; }

void ResetOwner() { mem_owner::site = &g_unknownSite; }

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
        unsigned char* at = bytes;
        unsigned char* const end = bytes + size;
        for (; end - at >= 64; at += 64) {
            std::memcpy(at, &whole, 16);
            std::memcpy(at + 16, &whole, 16);
            std::memcpy(at + 32, &whole, 16);
            std::memcpy(at + 48, &whole, 16);
        }
        for (; end - at >= 16; at += 16) std::memcpy(at, &whole, 16);
        if (at != end) {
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

// The texts of an owner, cut on first use and kept for the life of the process (owners are
// string literals, so the pairs are few).
[[gnu::noinline]] const OwnerTexts* InternOwner(const char* file, const char* function) {
    const auto fileKey = reinterpret_cast<uintptr_t>(file);
    const auto functionKey = reinterpret_cast<uintptr_t>(function);
    std::atomic<OwnerTexts*>& head = g_ownerTexts[((functionKey >> 3) ^ (fileKey >> 5)) % kOwnerHeads];
    for (const OwnerTexts* texts = head.load(std::memory_order_acquire); texts != nullptr; texts = texts->next) {
        if (texts->file == file && texts->function == function) return texts;
    }
    auto* texts = static_cast<OwnerTexts*>(std::malloc(sizeof(OwnerTexts)));
    if (texts == nullptr) return &kUnknownTexts;
    texts->file = file;
    texts->function = function;
    CopyOwnerText(texts->fileText, FilePart(file));
    CopyOwnerText(texts->functionText, function);
    // Two threads may enter the same owner at once; either entry serves.
    texts->next = head.load(std::memory_order_relaxed);
    while (!head.compare_exchange_weak(texts->next, texts, std::memory_order_release, std::memory_order_relaxed)) {
    }
    return texts;
}

// A null text stands for "??".
[[gnu::noinline]] const OwnerTexts* FillOwnerSlot(OwnerSlot& slot, const char* file, const char* function) {
    slot.texts = InternOwner(file != nullptr ? file : kUnknownOwner, function != nullptr ? function : kUnknownOwner);
    slot.file = file;
    slot.function = function;
    return slot.texts;
}

// The owner's texts through the thread's small cache of recent owners.
[[gnu::always_inline]] inline const OwnerTexts* OwnerTextsOf(const char* file, const char* function) {
    const auto fileKey = reinterpret_cast<uintptr_t>(file);
    const auto functionKey = reinterpret_cast<uintptr_t>(function);
    OwnerSlot& slot = t_state.owners[(functionKey ^ (fileKey >> 2)) % ThreadState::kOwnerSlots];
    if (slot.file != file || slot.function != function) [[unlikely]] return FillOwnerSlot(slot, file, function);
    return slot.texts;
}

// The texts of a site: cut on its first request and kept in the site (a named owner's site is
// cleared each time it is named). Sites of different threads may cut their texts at once; either
// result serves. Texts that could not be kept (the heap had no room) are tried again next time.
[[gnu::noinline]] const OwnerTexts* CutSiteTexts(const MemOwnerSite& site) {
    const OwnerTexts* texts = OwnerTextsOf(site.file, site.function);
    if (texts != &kUnknownTexts) __atomic_store_n(&const_cast<MemOwnerSite&>(site).texts, texts, __ATOMIC_RELEASE);
    return texts;
}

[[gnu::always_inline]] inline const OwnerTexts* SiteTexts(const MemOwnerSite& site) {
    const OwnerTexts* texts = __atomic_load_n(&site.texts, __ATOMIC_ACQUIRE);
    if (texts == nullptr) [[unlikely]] return CutSiteTexts(site);
    return texts;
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
[[maybe_unused]] inline const char* PointerText(const void* address, char (&out)[24]) {
    std::snprintf(out, sizeof out, "0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return out;
}

[[maybe_unused]] inline size_t ClampToU32(size_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value; }

// ---- the unit reservoir

void SetCount(UnitCache& cache, uint32_t count) {
    cache.count.store(count, std::memory_order_relaxed);
}
uint32_t CountOf(const UnitCache& cache) { return cache.count.load(std::memory_order_relaxed); }

// Takes a block of 256 units from the system heap and stacks them, the block's first on top. The
// blocks stay allocated until the program ends (other threads may still read a unit of them).
bool GrowReservoirLocked() {
    const uint32_t units = (g_reservoirBlockCount + 1) * kUnitsPerBlock;
    if (units > g_reservoirCapacity) {
        const uint32_t capacity = units > g_reservoirCapacity * 2 ? units : g_reservoirCapacity * 2;
        void* grown = std::realloc(static_cast<void*>(g_reservoirUnits), size_t{capacity} * sizeof(TrackedUnit*));
        if (grown == nullptr) return false;
        g_reservoirUnits = static_cast<TrackedUnit**>(grown);
        g_reservoirCapacity = capacity;
    }
    auto* block = static_cast<TrackedUnit*>(std::aligned_alloc(alignof(TrackedUnit), sizeof(TrackedUnit) * kUnitsPerBlock));
    if (block == nullptr) return false;
    std::memset(static_cast<void*>(block), 0, sizeof(TrackedUnit) * kUnitsPerBlock);
    for (uint32_t i = kUnitsPerBlock; i-- > 0;) g_reservoirUnits[g_reservoirFree++] = &block[i];
    ++g_reservoirBlockCount;
    return true;
}

// The cache's top units go back to the reservoir.
void MoveToReservoirLocked(UnitCache& cache, uint32_t count) {
    uint32_t left = CountOf(cache);
    if (count > left) count = left;
    for (uint32_t i = 0; i < count; ++i) g_reservoirUnits[g_reservoirFree++] = cache.units[left--];
    SetCount(cache, left);
}

// The reservoir's top units go to the cache, at most as many as it has room for.
void MoveFromReservoirLocked(UnitCache& cache, uint32_t count) {
    uint32_t held = CountOf(cache);
    if (count > g_reservoirFree) count = g_reservoirFree;
    if (count > kThreadSpareLimit - held) count = kThreadSpareLimit - held;
    for (uint32_t i = 0; i < count; ++i) cache.units[++held] = g_reservoirUnits[--g_reservoirFree];
    SetCount(cache, held);
}

void RetireThread();

// Hands the thread's table and spare units back when the thread ends. Reaching it the first
// time makes the runtime call its destructor at the thread's end, so only threads that used
// the tracker pay.
struct ThreadRetirer {
    bool armed = false;
    ~ThreadRetirer() {
        if (armed) RetireThread();
    }
};
thread_local ThreadRetirer t_threadRetirer;

// A thread's list starts keeping units once it is in the list of caches, which the reports
// walk, and once its thread will hand them back at its end.
void RegisterCacheLocked(UnitCache& cache) {
    if (cache.registered || cache.retired) return;
    t_threadRetirer.armed = true;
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

void DrainInboxOf(ThreadTable* table);

// Units other threads released from the thread's table are taken back before any other.
[[gnu::noinline]] bool RefillCache(UnitCache& cache) {
    DrainInboxOf(t_state.table);
    if (CountOf(cache) != 0) return true;
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    RegisterCacheLocked(cache);
    if (g_reservoirFree == 0 && !GrowReservoirLocked()) return false;
    MoveFromReservoirLocked(cache, cache.limit == 0 ? 1 : kUnitBatch);
    return true;
}

// A unit returned to a full cache (or to one that keeps none): half the cache goes back to the
// reservoir first.
[[gnu::noinline]] void ReturnUnitToReservoir(UnitCache& cache, TrackedUnit* unit) {
    // A thread that releases more than it allocates unlinks what other threads released here.
    DrainInboxOf(t_state.table);
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    RegisterCacheLocked(cache);
    const uint32_t count = CountOf(cache);
    if (count >= cache.limit) MoveToReservoirLocked(cache, count - cache.limit / 2);
    if (CountOf(cache) < cache.limit) {
        cache.units[CountOf(cache) + 1] = unit;
        SetCount(cache, CountOf(cache) + 1);
    } else {
        g_reservoirUnits[g_reservoirFree++] = unit;
    }
}

// Takes the top unit of a cache that holds some; the next one, which may have left the processor's
// caches long ago, is asked for.
[[gnu::always_inline]] inline TrackedUnit* PopUnit(UnitCache& cache, uint32_t count) {
    TrackedUnit* const unit = cache.units[count];
    __builtin_prefetch(cache.units[count - 1], 1);
    SetCount(cache, count - 1);
    return unit;
}

[[gnu::always_inline]] inline TrackedUnit* TakeUnit() {
    UnitCache& cache = t_units;
    if (CountOf(cache) == 0 && !RefillCache(cache)) [[unlikely]] return nullptr;
    return PopUnit(cache, CountOf(cache));
}

// Every field is written again when the unit is taken, so only the address is cleared here: a
// stale pointer to a spare unit then shows no block.
[[gnu::always_inline]] inline void ReturnUnit(TrackedUnit* unit) {
    Store(unit->address, static_cast<void*>(nullptr));
    UnitCache& cache = t_units;
    const uint32_t count = CountOf(cache);
    if (count >= cache.limit) [[unlikely]] return ReturnUnitToReservoir(cache, unit);
    cache.units[count + 1] = unit;
    SetCount(cache, count + 1);
}

// ---- tables

// A table grows (by four times) once a stripe holds more than two units a bucket, up to its
// largest size.
uint32_t GrowAtFor(uint32_t mask) {
    return mask + 1 >= kLargestTable ? UINT32_MAX : (mask + 1) / kStripes * kUnitsPerBucket;
}

// A table with the first number of buckets; null when the heap has no room for it.
ThreadTable* MakeTable(bool shared) {
    void* memory = std::aligned_alloc(alignof(ThreadTable), sizeof(ThreadTable));
    auto* buckets = static_cast<TrackedUnit**>(std::calloc(kHashBuckets, sizeof(TrackedUnit*)));
    if (memory == nullptr || buckets == nullptr) {
        std::free(memory);
        std::free(buckets);
        return nullptr;
    }
    auto* table = new (memory) ThreadTable;
    table->buckets = buckets;
    table->mask = kHashBuckets - 1;
    table->growAt = GrowAtFor(table->mask);
    table->shared = shared;
    return table;
}

void PublishTableLocked(ThreadTable* table) {
    table->nextTable.store(g_tables.load(std::memory_order_relaxed), std::memory_order_relaxed);
    g_tables.store(table, std::memory_order_release);
}

// The writer's half of a sequence number: odd around a change. Only the table's writer changes
// it, so the value it began from is the one to end on.
uint32_t BeginChange(std::atomic<uint32_t>& seq) {
    const uint32_t before = seq.load(std::memory_order_relaxed);
    seq.store(before + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    return before;
}
void EndChange(std::atomic<uint32_t>& seq, uint32_t before) { seq.store(before + 2, std::memory_order_release); }

// The same for a stripe, whose end also adds one unit to its count or takes one away.
uint64_t BeginStripeChange(TableStripe& stripe) {
    const uint64_t before = stripe.state.load(std::memory_order_relaxed);
    stripe.state.store(before + kSeqStep, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    return before;
}
void EndStripeChange(TableStripe& stripe, uint64_t before, uint64_t linkedChange) {
    stripe.state.store(before + 2 * kSeqStep + linkedChange, std::memory_order_release);
}

// Grows the table by four times once a stripe holds more than two units a bucket. The old bucket
// array is kept as it is (readers may still be walking it).
[[gnu::noinline]] void GrowTable(ThreadTable& table) {
    const uint32_t size = table.mask + 1;
    if (size >= kLargestTable || table.replacedCount >= std::size(table.replaced)) return;
    auto* buckets = static_cast<TrackedUnit**>(std::calloc(size_t{size} * 4, sizeof(TrackedUnit*)));
    if (buckets == nullptr) return;
    const uint32_t mask = size * 4 - 1;
    uint32_t linked[kStripes] = {};
    const uint32_t before = BeginChange(table.resizeSeq);
    for (uint32_t b = 0; b < size; ++b) {
        TrackedUnit* unit = table.buckets[b];
        while (unit != nullptr) {
            TrackedUnit* next = unit->next;
            const uint32_t to = BucketIn(mask, KeyOf(*unit));
            Store(unit->next, buckets[to]);
            buckets[to] = unit;
            ++linked[to % kStripes];
            unit = next;
        }
    }
    table.replaced[table.replacedCount++] = table.buckets;
    Store(table.buckets, buckets);
    Store(table.mask, mask);
    table.growAt = GrowAtFor(mask);
    if (t_state.table == &table) {
        t_state.buckets = buckets;
        t_state.mask = mask;
    }
    for (uint32_t s = 0; s < kStripes; ++s) {
        std::atomic<uint64_t>& state = table.stripes[s].state;
        state.store(StripeState(SeqOf(state.load(std::memory_order_relaxed)), linked[s]), std::memory_order_relaxed);
    }
    EndChange(table.resizeSeq, before);
}

// Links a unit into a table the caller may change (its own, or one under its lock); true when the
// table should now grow.
[[gnu::always_inline]] inline bool LinkUnitNoGrow(ThreadTable& table, TrackedUnit** buckets, uint32_t mask,
                                                  TrackedUnit* unit, uintptr_t key) {
    const uint32_t bucket = BucketIn(mask, key);
    TableStripe& stripe = table.stripes[bucket % kStripes];
    const uint64_t before = BeginStripeChange(stripe);
    Store(unit->next, buckets[bucket]);
    Store(buckets[bucket], unit);
    EndStripeChange(stripe, before, 1);
    return LinkedOf(before) + 1 > table.growAt;
}

[[gnu::always_inline]] inline void LinkUnit(ThreadTable& table, TrackedUnit* unit) {
    if (LinkUnitNoGrow(table, table.buckets, table.mask, unit, KeyOf(*unit))) [[unlikely]] GrowTable(table);
}

// Unlinks the unit that `link` points to.
[[gnu::always_inline]] inline void UnlinkAt(ThreadTable& table, uint32_t bucket, TrackedUnit** link) {
    TableStripe& stripe = table.stripes[bucket % kStripes];
    const uint64_t before = BeginStripeChange(stripe);
    Store(*link, (*link)->next);
    EndStripeChange(stripe, before, ~uint64_t{0});
}

// The link that points to the live unit of the address in a table the caller may change, or
// null.
[[gnu::always_inline]] inline TrackedUnit** FindLinkIn(TrackedUnit** buckets, uint32_t bucket, const void* address) {
    TrackedUnit** link = &buckets[bucket];
    for (TrackedUnit* unit = *link; unit != nullptr; unit = *link) {
        if (Load(unit->address) == address) return link;
        link = &unit->next;
    }
    return nullptr;
}
[[gnu::always_inline]] inline TrackedUnit** FindLink(ThreadTable& table, uint32_t bucket, const void* address) {
    return FindLinkIn(table.buckets, bucket, address);
}

// Unlinks the units other threads released; the table is the caller's to change.
[[gnu::noinline]] void DrainInbox(ThreadTable& table) {
    TrackedUnit* unit = table.inbox.exchange(nullptr, std::memory_order_acquire);
    while (unit != nullptr) {
        TrackedUnit* next = unit->pendingNext;
        const uint32_t bucket = BucketIn(table.mask, KeyOf(*unit));
        for (TrackedUnit** link = &table.buckets[bucket]; *link != nullptr; link = &(*link)->next) {
            if (*link == unit) {
                UnlinkAt(table, bucket, link);
                break;
            }
        }
        table.pending.fetch_sub(1, std::memory_order_relaxed);
        ReturnUnit(unit);
        unit = next;
    }
}

void DrainInboxOf(ThreadTable* table) {
    if (table != nullptr && table->inbox.load(std::memory_order_relaxed) != nullptr) DrainInbox(*table);
}

// What a reader took from a unit of another thread's table.
struct FoundUnit {
    TrackedUnit* unit = nullptr;
    size_t size = 0;
    const OwnerTexts* owner = nullptr;
    uint32_t line = 0;
    uint32_t type = 0;
    uint32_t number = 0;
};

// Looks for the live unit of an address in a table another thread may be changing: the walk is
// kept only when neither the stripe nor the table changed while it ran.
bool ReadTable(const ThreadTable& table, const void* address, FoundUnit& found) {
    for (int attempt = 0;; ++attempt) {
        if (attempt > 16) std::this_thread::yield();
        const uint32_t resize = table.resizeSeq.load(std::memory_order_acquire);
        if (resize & 1) continue;
        TrackedUnit* const* buckets = Load(table.buckets);
        const uint32_t mask = Load(table.mask);
        const uint32_t bucket = BucketIn(mask, reinterpret_cast<uintptr_t>(address));
        const TableStripe& stripe = table.stripes[bucket % kStripes];
        const uint64_t state = stripe.state.load(std::memory_order_acquire);
        if (SeqOf(state) & 1) continue;
        // A walk that raced a change may follow a unit into another chain; it is cut short and
        // thrown away.
        const uint32_t limit = LinkedOf(state) + 64;
        found = FoundUnit{};
        uint32_t steps = 0;
        for (TrackedUnit* unit = Load(buckets[bucket]); unit != nullptr && steps < limit; unit = Load(unit->next), ++steps) {
            if (Load(unit->address) != address) continue;
            found.unit = unit;
            found.size = Load(unit->size);
            found.owner = Load(unit->owner);
            const uint64_t lineAndType = Load(unit->lineAndType);
            found.line = static_cast<uint32_t>(lineAndType);
            found.type = static_cast<uint32_t>(lineAndType >> 32);
            found.number = Load(unit->number);
            break;
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (stripe.state.load(std::memory_order_relaxed) != state ||
            table.resizeSeq.load(std::memory_order_relaxed) != resize || steps >= limit) {
            continue;
        }
        return found.unit != nullptr;
    }
}

// The owner's table: units other threads released wait in its inbox until the owner takes its
// next run of numbers (every 256 allocations) or its spare units overflow.
[[gnu::noinline]] void TakeNumberRun(ThreadTable& table) {
    DrainInboxOf(&table);
    const uint32_t first = g_numbers.fetch_add(kNumberRun, std::memory_order_relaxed) + 1;
    Store(table.nextNumber, first);
    Store(table.numberEnd, first + kNumberRun);
    Store(table.runs, table.runs + 1);
}

// Allocation numbers: each table takes runs of 256 from the shared counter, so that while one
// thread allocates they are consecutive.
[[gnu::always_inline]] inline uint32_t NextNumber(ThreadTable& table) {
    if (table.nextNumber == table.numberEnd) [[unlikely]] TakeNumberRun(table);
    const uint32_t number = table.nextNumber;
    Store(table.nextNumber, number + 1);
    return number;
}

// A number for a request counted in no table (a refusal before the thread has one).
uint32_t NumberElsewhere() {
    g_countedElsewhere.fetch_add(1, std::memory_order_relaxed);
    return g_numbers.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Takes over a table that lost its owner, or makes one, for the calling thread; null when the
// thread has ended or the heap has no room.
[[gnu::noinline]] ThreadTable* AcquireTable() {
    if (t_state.ended) return nullptr;
    t_threadRetirer.armed = true;
    std::lock_guard<MemTrackLock> registry(g_registryLock);
    ThreadTable* table = g_tables.load(std::memory_order_relaxed);
    for (; table != nullptr; table = table->nextTable.load(std::memory_order_relaxed)) {
        if (table->shared || table->owned.load(std::memory_order_relaxed)) continue;
        std::lock_guard<MemTrackLock> guard(table->lock);
        table->owned.store(true, std::memory_order_seq_cst);
        DrainInbox(*table);
        break;
    }
    if (table == nullptr) {
        table = MakeTable(false);
        if (table == nullptr) return nullptr;
        table->owned.store(true, std::memory_order_relaxed);
        PublishTableLocked(table);
    }
    t_state.table = table;
    t_state.buckets = table->buckets;
    t_state.mask = table->mask;
    return table;
}

// The table of ended threads, made on first use.
[[gnu::noinline]] ThreadTable* SharedTable() {
    ThreadTable* table = g_sharedTable.load(std::memory_order_acquire);
    if (table != nullptr) return table;
    std::lock_guard<MemTrackLock> registry(g_registryLock);
    table = g_sharedTable.load(std::memory_order_relaxed);
    if (table == nullptr) {
        table = MakeTable(true);
        if (table == nullptr) return nullptr;
        PublishTableLocked(table);
        g_sharedTable.store(table, std::memory_order_release);
    }
    return table;
}

// The thread's table loses its owner: from now on it is changed only under its lock, until a
// new thread takes it over. The inbox is emptied after the table is marked, so that a unit
// handed in by a thread that still saw the owner is unlinked either here or by that thread.
void RetireThread() {
    ThreadTable* table = t_state.table;
    t_state.table = nullptr;
    t_state.buckets = nullptr;
    t_state.ended = true;
    if (table != nullptr) {
        std::lock_guard<MemTrackLock> guard(table->lock);
        table->owned.store(false, std::memory_order_seq_cst);
        DrainInbox(*table);
    }
    RetireCache(t_units);
}

// ---- validation

// ---- requests

// What a refused request does next: a tracked allocation gives up at once; the global operators
// try again a few times (see RetryNew), then return null or throw.
enum class OnRefusal { kGiveUp, kRetryThenNull, kRetryThenThrow };

void* RetryNew(const MemOwnerSite& owner, uint32_t type, size_t size, size_t alignment, OnRefusal onRefusal);

// The operation log, when it is on, starts a request's lines here.
uint32_t CountRequest(uint32_t number, [[maybe_unused]] const MemOwnerSite& owner, [[maybe_unused]] uint32_t type,
                      [[maybe_unused]] size_t size) {
    if constexpr (kLogEveryOperation) {
        Log("%05u %-40s %8s            : %s", number, MemOwnerString(owner.file, owner.line, owner.function),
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
[[gnu::noinline]] void* RefuseAllocation(TrackedUnit* unit, void* block, const MemOwnerSite& owner, uint32_t type,
                                         size_t size, size_t alignment, OnRefusal onRefusal) {
    const char* failure = kNoTrackingMemory;
    if (unit != nullptr) {
        // The refused request's unit goes straight back to the reservoir.
        ReturnUnit(unit);
        failure = kOutOfMemory;
    }
    Log("%s", failure);
    ResetOwner();
    std::free(block);
    if (onRefusal == OnRefusal::kGiveUp) return nullptr;
    return RetryNew(owner, type, size, alignment, onRefusal);
}

// The block of a request of the given size (0 already made 1) from the system heap.
void* ObtainBlock(size_t size, size_t alignment) {
    return alignment == 0 ? std::malloc(size) : AlignedBlock(size, alignment);
}

// Tracks a block just obtained for a request (null when the heap refused it) in the given table:
// the caller's own, or the shared one under its lock. Inlined into its callers, so that each
// global operator is one call deep; the callers read the owner only after the heap call, so
// that it need not be kept across that call.
[[gnu::always_inline]] inline void* RecordIn(ThreadTable& table, bool shared, void* block, const MemOwnerSite& owner,
                                             uint32_t type, size_t size, size_t alignment, OnRefusal onRefusal) {
    TrackedUnit* const unit = TakeUnit();
    if (unit == nullptr || block == nullptr) [[unlikely]] {
        CountRequest(shared ? NumberElsewhere() : NextNumber(table), owner, type, size);
        return RefuseAllocation(unit, block, owner, type, size, alignment, onRefusal);
    }
    Store(unit->address, block);
    Store(unit->size, size);
    Store(unit->owner, SiteTexts(owner));
    Store(unit->lineAndType, uint64_t{type} << 32 | static_cast<uint32_t>(owner.line));
    if (shared) {
        std::lock_guard<MemTrackLock> guard(table.lock);
        Store(unit->number, CountRequest(NumberElsewhere(), owner, type, size));
        LinkUnit(table, unit);
    } else {
        Store(unit->number, CountRequest(NextNumber(table), owner, type, size));
        LinkUnit(table, unit);
    }

    if constexpr (kValidateEveryOperation) MemValidateAll();
    if constexpr (kLogEveryOperation) {
        char text[24];
        Log("%65sOK: %s (hash: %u)", "", PointerText(block, text), ReportedBucket(block));
    }
    ResetOwner();
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

// The first request of a thread makes or takes over its table; a thread that has ended records
// its blocks in the shared table.
[[gnu::noinline]] void* RecordElsewhere(void* block, const MemOwnerSite& owner, uint32_t type, size_t size,
                                        size_t alignment, OnRefusal onRefusal) {
    if (ThreadTable* table = AcquireTable()) return RecordIn(*table, false, block, owner, type, size, alignment, onRefusal);
    if (ThreadTable* table = SharedTable()) return RecordIn(*table, true, block, owner, type, size, alignment, onRefusal);
    CountRequest(NumberElsewhere(), owner, type, size);
    return RefuseAllocation(nullptr, block, owner, type, size, alignment, onRefusal);
}

[[gnu::always_inline]] inline void* RecordAllocation(void* block, const MemOwnerSite& owner, uint32_t type, size_t size,
                                                     size_t alignment, OnRefusal onRefusal) {
    ThreadTable* const table = t_state.table;
    if (table == nullptr) [[unlikely]] return RecordElsewhere(block, owner, type, size, alignment, onRefusal);
    return RecordIn(*table, false, block, owner, type, size, alignment, onRefusal);
}

[[gnu::noinline]] void* RecordAllocationOutOfLine(void* block, const MemOwnerSite& owner, uint32_t type, size_t size,
                                                  OnRefusal onRefusal) {
    return RecordAllocation(block, owner, type, size, 0, onRefusal);
}

// The end of a request whose link made its table grow.
[[gnu::noinline]] void* GrowAndFill(ThreadTable& table, void* block, size_t size) {
    GrowTable(table);
    ResetOwner();
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

[[gnu::noinline]] void* FillLargeAndReturn(void* block, size_t size) {
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

// RecordAllocation for the thread's own table when nothing rare is due: no unit to take from the
// reservoir, no run of numbers to take, no owner texts to cut, no refusal. Whatever is rare goes
// to the general path with a jump, not a call, so that the request keeps almost nothing across
// the system heap's call.
[[gnu::always_inline]] inline void* RecordOwn(void* block, const MemOwnerSite& owner, uint32_t type, size_t size,
                                              OnRefusal onRefusal) {
    ThreadTable* const table = t_state.table;
    UnitCache& cache = t_units;
    const uint32_t spare = CountOf(cache);
    const OwnerTexts* const texts = __atomic_load_n(&owner.texts, __ATOMIC_ACQUIRE);
    if (table == nullptr || spare == 0 || block == nullptr || texts == nullptr ||
        table->nextNumber == table->numberEnd) [[unlikely]] {
        return RecordAllocationOutOfLine(block, owner, type, size, onRefusal);
    }
    TrackedUnit* const unit = PopUnit(cache, spare);
    Store(unit->address, block);
    Store(unit->size, size);
    Store(unit->owner, texts);
    Store(unit->lineAndType, uint64_t{type} << 32 | static_cast<uint32_t>(owner.line));
    const uint32_t number = table->nextNumber;
    Store(table->nextNumber, number + 1);
    Store(unit->number, CountRequest(number, owner, type, size));
    if (LinkUnitNoGrow(*table, t_state.buckets, t_state.mask, unit, reinterpret_cast<uintptr_t>(block))) [[unlikely]] {
        return GrowAndFill(*table, block, size);
    }
    if constexpr (kValidateEveryOperation) MemValidateAll();
    if constexpr (kLogEveryOperation) {
        char text[24];
        Log("%65sOK: %s (hash: %u)", "", PointerText(block, text), ReportedBucket(block));
    }
    ResetOwner();
    if (size >= kLibraryFillFrom) return FillLargeAndReturn(block, size);
    FillBytes(block, size, FillPatternFor(kFreshPattern));
    return block;
}

void* AllocateTracked(const MemOwnerSite& owner, uint32_t type, size_t size, size_t alignment, OnRefusal onRefusal) {
    if (size == 0) size = 1;
    void* const block = ObtainBlock(size, alignment);
    return RecordAllocation(block, owner, type, size, alignment, onRefusal);
}

[[gnu::noinline]] void RefuseRelease() {
    Log("%s", kNeverAllocated);
    ResetOwner();
}

// A released block: its unit is already unlinked or claimed.
[[gnu::always_inline]] inline void ReleaseBlock(void* address, size_t size) {
    if constexpr (kValidateEveryOperation) MemValidateAll();
#ifdef OSTWICK_MEMTRACK_ASAN
    // An array of objects with destructors starts with the element count, which clang's
    // AddressSanitizer keeps poisoned while the array lives. The array is gone and the block is
    // the tracker's again, so the whole block is made addressable before it is filled.
    __asan_unpoison_memory_region(address, size);
#endif
    // The owner is named no more before the heap's call, so that the call can end the release.
    ResetOwner();
    FillBytes(address, size, FillPatternFor(kReleasedPattern));
    std::free(address);
}

#ifdef OSTWICK_MEMTRACK_ASAN
constexpr bool kUnderAsan = true;
#else
constexpr bool kUnderAsan = false;
#endif

[[gnu::noinline]] void ReturnAndRelease(TrackedUnit* unit, void* address, size_t size) {
    ReturnUnit(unit);
    ReleaseBlock(address, size);
}

// Releases a block recorded in another thread's table (or in a table that has no owner); false
// when the table holds no live unit of the address.
bool ReleaseFrom(ThreadTable& table, void* address) {
    if (table.owned.load(std::memory_order_acquire)) {
        FoundUnit found;
        if (!ReadTable(table, address, found)) return false;
        // The claim: whoever marks the address as claimed releases the block.
        void* expected = address;
        void* const claimed = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) | kClaimed);
        if (!__atomic_compare_exchange_n(&found.unit->address, &expected, claimed, false, __ATOMIC_ACQ_REL,
                                         __ATOMIC_RELAXED)) {
            return false;
        }
        table.pending.fetch_add(1, std::memory_order_relaxed);
        ReleaseBlock(address, found.size);
        TrackedUnit* head = table.inbox.load(std::memory_order_relaxed);
        do {
            found.unit->pendingNext = head;
        } while (!table.inbox.compare_exchange_weak(head, found.unit, std::memory_order_seq_cst,
                                                    std::memory_order_relaxed));
        // The owner may have ended after the claim; then its last look at the inbox may have
        // come too early, and the unit is unlinked here.
        if (!table.owned.load(std::memory_order_seq_cst)) {
            std::lock_guard<MemTrackLock> guard(table.lock);
            if (!table.owned.load(std::memory_order_relaxed)) DrainInbox(table);
        }
        return true;
    }
    table.lock.lock();
    if (table.owned.load(std::memory_order_relaxed)) {
        // A new thread took the table over meanwhile.
        table.lock.unlock();
        return ReleaseFrom(table, address);
    }
    const uint32_t bucket = BucketIn(table.mask, reinterpret_cast<uintptr_t>(address));
    TrackedUnit** link = FindLink(table, bucket, address);
    if (link == nullptr) {
        table.lock.unlock();
        return false;
    }
    TrackedUnit* unit = *link;
    UnlinkAt(table, bucket, link);
    table.lock.unlock();
    const size_t size = unit->size;
    ReturnUnit(unit);
    ReleaseBlock(address, size);
    return true;
}

// A block the calling thread's table does not hold: the table another thread's block was last
// found in is tried first, then every other one.
[[gnu::noinline]] void ReleaseElsewhere(void* address) {
    ThreadTable* const own = t_state.table;
    ThreadTable* const hint = t_state.lastOther;
    if (hint != nullptr && hint != own && ReleaseFrom(*hint, address)) return;
    for (ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr;
         table = table->nextTable.load(std::memory_order_acquire)) {
        if (table == own || table == hint) continue;
        if (ReleaseFrom(*table, address)) {
            t_state.lastOther = table;
            return;
        }
    }
    RefuseRelease();
}

void DeallocateTracked([[maybe_unused]] const MemOwnerSite& owner, [[maybe_unused]] uint32_t type, void* address) {
    if constexpr (kLogEveryOperation) {
        char text[24];
        Log("      %-40s %8s(%s)", MemOwnerString(owner.file, owner.line, owner.function), TypeName(type),
            PointerText(address, text));
        Log("      hash=%u", ReportedBucket(address));
    }
    ThreadTable* const table = t_state.table;
    if (table != nullptr) [[likely]] {
        const uint32_t bucket = BucketIn(t_state.mask, reinterpret_cast<uintptr_t>(address));
        if (TrackedUnit** link = FindLinkIn(t_state.buckets, bucket, address)) [[likely]] {
            // Unlinked before the block goes back to the heap, so that a second release of the
            // same address finds nothing instead of freeing a reused block.
            TrackedUnit* const unit = *link;
            UnlinkAt(*table, bucket, link);
            const size_t size = unit->size;
            // Whatever is rare (a full cache, a large block) ends the release out of line, so
            // that the heap's call ends it here and nothing is kept across it.
            UnitCache& cache = t_units;
            const uint32_t spare = CountOf(cache);
            if (spare >= cache.limit || size >= kLibraryFillFrom || kValidateEveryOperation || kUnderAsan)
                [[unlikely]] {
                return ReturnAndRelease(unit, address, size);
            }
            Store(unit->address, static_cast<void*>(nullptr));
            cache.units[spare + 1] = unit;
            SetCount(cache, spare + 1);
            ResetOwner();
            FillBytes(address, size, FillPatternFor(kReleasedPattern));
            return std::free(address);
        }
    }
    ReleaseElsewhere(address);
}

// A refused global allocation: the installed new-handler may free something, then the request is
// tried again, a few times, charged to the same owner.
[[gnu::noinline]] void* RetryNew(const MemOwnerSite& named, uint32_t type, size_t size, size_t alignment,
                                 OnRefusal onRefusal) {
    // A copy: the new-handler may name owners of its own (and so change the thread's site).
    const MemOwnerSite owner = {named.file, named.line, named.function, nullptr};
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
            AllocateTracked(owner, type, size, alignment, OnRefusal::kGiveUp);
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

void* MemAllocate(const char* file, int line, const char* function, uint32_t type, size_t size) {
    const MemOwnerSite owner = {file, line, function, nullptr};
    return AllocateTracked(owner, type, size, 0, OnRefusal::kGiveUp);
}

void MemDeallocate(const char* file, int line, const char* function, uint32_t type, void* address) {
    const MemOwnerSite owner = {file, line, function, nullptr};
    DeallocateTracked(owner, type, address);
}

void* MemNewTracked(size_t size, size_t alignment, uint32_t type, bool mayThrow) {
    if (size == 0) size = 1;
    void* const block = ObtainBlock(size, alignment);
    return RecordAllocation(block, *mem_owner::site, type, size, alignment,
                            mayThrow ? OnRefusal::kRetryThenThrow : OnRefusal::kRetryThenNull);
}

// The plain operators' own copies, with their type and refusal fixed: they are most of the
// program's requests.
void* MemNew(size_t size) {
    if (size == 0) size = 1;
    void* const block = std::malloc(size);
    return RecordOwn(block, *mem_owner::site, MEM_NEW, size, OnRefusal::kRetryThenThrow);
}
void* MemNewArray(size_t size) {
    if (size == 0) size = 1;
    void* const block = std::malloc(size);
    return RecordOwn(block, *mem_owner::site, MEM_NEW_ARRAY, size, OnRefusal::kRetryThenThrow);
}

void MemDelete(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(*mem_owner::site, MEM_DELETE, address);
}

void MemDeleteArray(void* address) {
    if (address == nullptr) return;
    DeallocateTracked(*mem_owner::site, MEM_DELETE_ARRAY, address);
}

std::optional<MemAllocUnit> MemFindUnit(const void* address) {
    FoundUnit found;
    bool inTable = false;
    if (ThreadTable* own = t_state.table) inTable = ReadTable(*own, address, found);
    for (const ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr && !inTable;
         table = table->nextTable.load(std::memory_order_acquire)) {
        if (table != t_state.table) inTable = ReadTable(*table, address, found);
    }
    if (!inTable) return std::nullopt;
    MemAllocUnit unit = {};
    unit.actualSize = found.size;
    unit.reportedSize = found.size;
    unit.actualAddress = const_cast<void*>(address);
    unit.reportedAddress = const_cast<void*>(address);
    std::memcpy(unit.sourceFile, found.owner->fileText, sizeof unit.sourceFile);
    std::memcpy(unit.function, found.owner->functionText, sizeof unit.function);
    unit.line = found.line;
    unit.allocationType = found.type;
    unit.allocationNumber = found.number;
    return unit;
}

void MemFillPattern(size_t startOffset, const MemAllocUnit* unit, uint32_t pattern) {
    if (unit == nullptr || unit->reportedSize <= startOffset) return;
    FillBytes(static_cast<unsigned char*>(unit->reportedAddress) + startOffset,
              unit->reportedSize - startOffset, pattern);
}

int MemValidateAll() {
    // Counts a stripe's units across every bucket it holds and compares the count with the
    // stripe's own, from a view in which the stripe did not change.
    const auto stripeAgrees = [](const ThreadTable& table, uint32_t stripeIndex) {
        const TableStripe& stripe = table.stripes[stripeIndex];
        for (int attempt = 0;; ++attempt) {
            if (attempt > 16) std::this_thread::yield();
            const uint32_t resize = table.resizeSeq.load(std::memory_order_acquire);
            const uint64_t state = stripe.state.load(std::memory_order_acquire);
            if ((resize | SeqOf(state)) & 1) continue;
            TrackedUnit* const* buckets = Load(table.buckets);
            const uint32_t mask = Load(table.mask);
            const uint32_t linked = LinkedOf(state);
            const uint32_t limit = linked * 2 + 1024;
            uint32_t counted = 0;
            for (uint32_t bucket = stripeIndex; bucket <= mask && counted <= limit; bucket += kStripes) {
                for (TrackedUnit* unit = Load(buckets[bucket]); unit != nullptr && counted <= limit;
                     unit = Load(unit->next)) {
                    ++counted;
                }
            }
            std::atomic_thread_fence(std::memory_order_acquire);
            if (stripe.state.load(std::memory_order_relaxed) != state ||
                table.resizeSeq.load(std::memory_order_relaxed) != resize) {
                continue;
            }
            return counted == linked;
        }
    };
    bool corrupt = false;
    for (const ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr;
         table = table->nextTable.load(std::memory_order_acquire)) {
        for (uint32_t s = 0; s < kStripes; ++s) {
            if (!stripeAgrees(*table, s)) corrupt = true;
        }
    }
    uint32_t faults = 0;
    if (corrupt) {
        Log("Memory tracking hash table corrupt!");
        ++faults;
    }
    if (faults != 0) Log("%u memory allocation faults detected", faults);
    return faults != 0 ? 1 : 0;
}

void MemLogDeleteOnce() {
    std::lock_guard<MemTrackLock> guard(g_logLock);
    if (!g_deleteLogOnce) return;
    std::remove(g_logPath);
    g_deleteLogOnce = false;
}

// Units released by other threads but not yet unlinked by their owners count as spare, not live.
uint32_t MemLiveUnitCount() {
    uint32_t live = 0;
    for (const ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr;
         table = table->nextTable.load(std::memory_order_acquire)) {
        for (const TableStripe& stripe : table->stripes) live += LinkedOf(stripe.state.load(std::memory_order_relaxed));
        live -= table->pending.load(std::memory_order_relaxed);
    }
    return live;
}

uint32_t MemAllocationCounter() {
    uint32_t counted = g_countedElsewhere.load(std::memory_order_relaxed);
    for (const ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr;
         table = table->nextTable.load(std::memory_order_acquire)) {
        // The requests the table counted, as read from any thread.
        counted += Load(table->runs) * kNumberRun - (Load(table->numberEnd) - Load(table->nextNumber));
    }
    return counted;
}

uint32_t MemReservoirBlockCount() {
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    return g_reservoirBlockCount;
}

uint32_t MemReservoirFreeCount() {
    uint32_t spare = 0;
    for (const ThreadTable* table = g_tables.load(std::memory_order_acquire); table != nullptr;
         table = table->nextTable.load(std::memory_order_acquire)) {
        spare += table->pending.load(std::memory_order_relaxed);
    }
    std::lock_guard<MemTrackLock> guard(g_reservoirLock);
    spare += g_reservoirFree;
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
