// Fixed-size pools for the per-level objects that exist by the thousand (environment instances
// and objects, animation instances, vertex buffers, matrices). Elements are constructed once
// when the pool is made and handed out by bumping an index, so a level creates them without
// allocating; a pool that runs dry serves further requests one by one through the memory
// tracker and counts them as overflow, so that a ".FAS" file written after a load records what
// the level really needed. Pool slots are never recycled: only a reset or a new pool frees them.
#pragma once

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/TextScan.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// The placement form of the allocation operator that the pools construct their elements with.
// The size and tag are the allocation's own and have no use in place.
inline void* PlacementNew(size_t /*size*/, uint32_t /*tag*/, void* address) { return address; }

// The most elements a ".FAS" line may ask for, and the report a larger count gets (pool name, the
// count, the default size kept): a damaged file cannot ask for the whole address space.
constexpr int kFasMaxPoolSize = 1 << 20;
constexpr char kFasTooLargeFormat[] = "Pool \"%s\": size %d in the .FAS file is too large, using %d";

// Reads one pool line of a ".FAS" text at the cursor: a name (double-quoted, or one word whose
// following blank is consumed; longer than 29 characters never matches) and, only when the
// name is the pool's own or "UNKNOWN_RELEASE", the decimal count after it. True with the count
// when the line applies to this pool; otherwise nothing but the name is consumed.
inline bool FasReadPoolLine(const char** cursor, const char* poolName, int* count) {
    char name[30];
    if (!ReadLabelledStringN(cursor, nullptr, name, sizeof name)) return false;
    const bool ours = poolName != nullptr && std::strcmp(name, poolName) == 0;
    if (!ours && std::strcmp(name, "UNKNOWN_RELEASE") != 0) return false;
    int32_t value = 0;
    sscanf1(cursor, "%d", &value);
    *count = value;
    return true;
}

// One pool per element type. T may have a release operation Free(), which Delete calls before
// the element is forgotten or freed; plain structs (matrices) work as they are.
template <typename T>
class CFastAllocator {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "pool elements must fit the default allocation alignment");

public:
    static constexpr int kMaxFileCapacity = kFasMaxPoolSize;

    constexpr CFastAllocator() = default;
    ~CFastAllocator() { FreeHeap(); }
    CFastAllocator(const CFastAllocator&) = delete;
    CFastAllocator& operator=(const CFastAllocator&) = delete;

    // Sizes and creates the pool. With a cursor into the level's ".FAS" text, the next pool line
    // may replace the default capacity. A capacity below 1 makes no pool and succeeds. Returns 1
    // when the pool exists (or is meant to be empty), 0 when its memory could not be had.
    int AllocateHeap(const char* name, int defaultCapacity, uint32_t heapTag,
                     const char** cursor, uint32_t alignment) {
        int capacity = defaultCapacity;
        int fileCapacity = 0;
        if (cursor != nullptr && *cursor != nullptr &&
            FasReadPoolLine(cursor, name, &fileCapacity)) {
            if (fileCapacity > kMaxFileCapacity) {
                DebugMessage(kFasTooLargeFormat, name != nullptr ? name : "??", fileCapacity, defaultCapacity);
            } else {
                capacity = fileCapacity;
            }
        }
        FreeHeap();
        m_heapTag = heapTag;
        m_alignment = CheckedAlignment(alignment);
        if (capacity < 1) return 1;
        m_capacity = capacity;
        if (m_alignment != 0) {
            m_pool = AllocateAlignedBlock(capacity, "CFastAllocator<T>::AllocateHeap");
            m_poolAligned = true;
        } else {
            m_pool = AllocatePlainBlock(capacity);
            m_poolAligned = false;
        }
        if (m_pool == nullptr) {
            m_capacity = 0;
            return 0;
        }
        return 1;
    }

    // The pool's line for a ".FAS" file: what the level needed, pool and overflow together.
    // Returns the length of the line (as snprintf does).
    int Describe(char* out, size_t outSize) const {
        return std::snprintf(out, outSize, "\"%s\" %d\n", "UNKNOWN_RELEASE", m_used + m_overflow);
    }

    // One element: the next one of the pool, else one from outside counted as overflow (or
    // as unpooled). Never null: an outside allocation that fails throws std::bad_alloc.
    T* New() {
        if (m_unpooled != 0) {
            T* element = NewOutside(1);
            ++m_unpooledCount;
            return element;
        }
        if (m_pool != nullptr && m_closed == 0 && m_used < m_capacity) return m_pool + m_used++;
        T* element = NewOutside(1);
        ++m_overflow;
        return element;
    }

    // n consecutive elements, from the pool only when all n fit; null for n below 1.
    T* NewArray(int n) {
        if (n < 1) return nullptr;
        if (m_unpooled != 0) {
            T* elements = NewOutside(n);
            m_unpooledCount += n;
            return elements;
        }
        if (m_pool != nullptr && m_closed == 0 && n <= m_capacity - m_used) {
            T* elements = m_pool + m_used;
            m_used += n;
            return elements;
        }
        T* elements = NewOutside(n);
        m_overflow += n;
        return elements;
    }

    // Releases what the element holds; an element from outside the pool is destroyed and freed,
    // one inside stays in place until the pool is reset. The caller's pointer is cleared.
    void Delete(T** element) { DeleteArray(element, 1); }

    void DeleteArray(T** elements, int n) {
        if (elements == nullptr || *elements == nullptr) return;
        if (n < 1) n = 1;
        T* first = *elements;
        if constexpr (requires(T& t) { t.Free(); }) {
            for (int i = 0; i < n; ++i) first[i].Free();
        }
        if (!InPool(first)) FreeOutside(first, n);
        *elements = nullptr;
    }

    // One block of n elements on the pool's alignment (16 when it has none), each constructed.
    bool AllocateAligned(int n, T** out) {
        *out = AllocateAlignedBlock(n, "CFastAllocator<T>::AllocateAligned");
        return *out != nullptr;
    }

    // Destroys the n elements and frees the block from its true start, found through the
    // distance byte just before the first element.
    void FreeAlignedBlock(int n, T** block) {
        if (block == nullptr || *block == nullptr) return;
        T* first = *block;
        for (int i = 0; i < n; ++i) std::destroy_at(first + i);
        unsigned char* bytes = reinterpret_cast<unsigned char*>(first);
        const unsigned distance = bytes[-1];
        if (distance == 0 || distance > kMaxAlignment) {
            DebugMessage("CFastAllocator: aligned block %p has a damaged distance byte (%u), "
                         "not freed",
                         static_cast<void*>(first), distance);
        } else {
            MEM_OWNER("FastAllocator", "CFastAllocator<T>::FreeAlignedBlock");
            ::operator delete[](bytes - distance);
        }
        *block = nullptr;
    }

    // Frees the pool with its elements and clears every field.
    void FreeHeap() {
        if (m_pool != nullptr) {
            if (m_poolAligned) {
                FreeAlignedBlock(m_capacity, &m_pool);
            } else {
                for (int i = 0; i < m_capacity; ++i) std::destroy_at(m_pool + i);
                MEM_OWNER("FastAllocator", "CFastAllocator<T>::FreeHeap");
                ::operator delete[](static_cast<void*>(m_pool));
            }
        }
        m_capacity = 0;
        m_used = 0;
        m_overflow = 0;
        m_heapTag = 0;
        m_pool = nullptr;
        m_poolAligned = false;
        m_closed = 0;
        m_unpooled = 0;
        m_alignment = 0;
        m_unpooledCount = 0;
    }

    // Makes every slot available again without freeing or re-constructing the elements, so a
    // reloaded level reuses the pool as it stands.
    void Reset(uint32_t alignment) {
        m_used = 0;
        m_overflow = 0;
        m_closed = 0;
        m_unpooled = 0;
        m_unpooledCount = 0;
        m_alignment = CheckedAlignment(alignment);
    }

    // While unpooled, every request is served outside the pool (content that must outlive it).
    void SetUnpooled(bool unpooled) { m_unpooled = unpooled ? 1 : 0; }
    // A closed pool is skipped even when it has room.
    void SetClosed(bool closed) { m_closed = closed ? 1 : 0; }

    int Capacity() const { return m_capacity; }
    int Used() const { return m_used; }
    int Overflow() const { return m_overflow; }
    int UnpooledCount() const { return m_unpooledCount; }
    uint32_t HeapTag() const { return m_heapTag; }
    uint32_t Alignment() const { return m_alignment; }
    bool IsClosed() const { return m_closed != 0; }
    bool IsUnpooled() const { return m_unpooled != 0; }
    const T* Pool() const { return m_pool; }

private:
    // The distance to the first element is kept in one byte, so 128 is the largest alignment.
    static constexpr uint32_t kMaxAlignment = 128;
    static constexpr uint32_t kDefaultBlockAlignment = 16;

    static uint32_t CheckedAlignment(uint32_t alignment) {
        if (alignment == 0) return 0;
        if ((alignment & (alignment - 1)) != 0 || alignment > kMaxAlignment) {
            DebugMessage("CFastAllocator: alignment %u is not a power of two up to %u, using %u",
                         alignment, kMaxAlignment, kDefaultBlockAlignment);
            return kDefaultBlockAlignment;
        }
        return alignment < alignof(T) ? static_cast<uint32_t>(alignof(T)) : alignment;
    }

    bool InPool(const T* element) const {
        if (m_pool == nullptr) return false;
        const auto address = reinterpret_cast<uintptr_t>(element);
        const auto start = reinterpret_cast<uintptr_t>(m_pool);
        return address >= start && address < start + sizeof(T) * static_cast<size_t>(m_capacity);
    }

    // alignment + n x size bytes; the elements start at the first multiple of the alignment
    // above the start (a whole step when the start is aligned already), and the byte before
    // them holds the distance.
    T* AllocateAlignedBlock(int n, const char* ownerFunction) {
        if (n < 1) return nullptr;
        const size_t alignment = m_alignment != 0 ? m_alignment : kDefaultBlockAlignment;
        if (static_cast<size_t>(n) > (SIZE_MAX - alignment) / sizeof(T)) return nullptr;
        MemSetOwner("FastAllocator", __LINE__, ownerFunction);
        auto* start = static_cast<unsigned char*>(
            ::operator new[](alignment + sizeof(T) * static_cast<size_t>(n), std::nothrow));
        if (start == nullptr) return nullptr;
        const size_t distance = alignment - reinterpret_cast<uintptr_t>(start) % alignment;
        unsigned char* firstByte = start + distance;
        firstByte[-1] = static_cast<unsigned char>(distance);
        T* first = reinterpret_cast<T*>(firstByte);
        for (int i = 0; i < n; ++i) ::new (PlacementNew(sizeof(T), m_heapTag, first + i)) T;
        return first;
    }

    T* AllocatePlainBlock(int n) {
        if (static_cast<size_t>(n) > SIZE_MAX / sizeof(T)) return nullptr;
        MEM_OWNER("FastAllocator", "CFastAllocator<T>::AllocateHeap");
        void* block = ::operator new[](sizeof(T) * static_cast<size_t>(n), std::nothrow);
        if (block == nullptr) return nullptr;
        T* first = static_cast<T*>(block);
        for (int i = 0; i < n; ++i) ::new (PlacementNew(sizeof(T), m_heapTag, first + i)) T;
        return first;
    }

    // One allocation of n elements from outside the pool: an aligned block when the pool has an
    // alignment, else the tracked operators. Either way the block outlives a Reset or a new
    // pool, and may then be given back under another alignment (see FreeOutside).
    T* NewOutside(int n) {
        if (m_alignment != 0) {
            T* elements = AllocateAlignedBlock(n, "CFastAllocator<T>::New");
            if (elements == nullptr) throw std::bad_alloc();
            return elements;
        }
        // Raw memory from the tracked array operator (as the aligned blocks), constructed in
        // place, so that the first element is the tracked block's own address (new T[n] of a
        // type with a destructor would start after the runtime's count).
        if (static_cast<size_t>(n) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        MemSetOwner("FastAllocator", __LINE__,
                    n == 1 ? "CFastAllocator<T>::New" : "CFastAllocator<T>::NewArray");
        T* elements = static_cast<T*>(::operator new[](sizeof(T) * static_cast<size_t>(n)));
        for (int i = 0; i < n; ++i) ::new (PlacementNew(sizeof(T), m_heapTag, elements + i)) T;
        return elements;
    }

    // Frees outside elements by the way they were made, not by the pool's present alignment,
    // which a Reset or a new pool may have changed since. The tracked operator hands out the
    // block's own address; an aligned block's first element lies inside its block, so the
    // memory tracker knows it as no block of its own. Kept out of line: inlined beside the
    // allocation, the compiler would follow an aligned element into the branch it never takes.
    [[gnu::noinline]] void FreeOutside(T* elements, int n) {
        if (!MemFindUnit(elements).has_value()) {
            FreeAlignedBlock(n, &elements);
            return;
        }
        for (int i = 0; i < n; ++i) std::destroy_at(elements + i);
        MemSetOwner("FastAllocator", __LINE__,
                    n == 1 ? "CFastAllocator<T>::Delete" : "CFastAllocator<T>::DeleteArray");
        ::operator delete[](static_cast<void*>(elements));
    }

    int32_t m_capacity = 0;
    int32_t m_used = 0;
    int32_t m_overflow = 0;
    uint32_t m_heapTag = 0;
    T* m_pool = nullptr;
    uint32_t m_closed = 0;
    uint32_t m_unpooled = 0;
    uint32_t m_alignment = 0;
    int32_t m_unpooledCount = 0;
    // How the pool block was made, so that a Reset to another alignment frees it the right way.
    bool m_poolAligned = false;
};
