// The per-frame pool that order-table entries come from: a bump pool carved once from an arena
// and emptied every viewport. Entries are never freed one by one.
#pragma once

#include <cstddef>
#include <cstdint>

class CLinearBuffer;

class COrderTableHeap {
public:
    // Entries hold pointers, so a pool is sized by the number of entries it must hold rather
    // than by the byte count of the 32-bit layout; this is the room one entry is given.
    static constexpr uint32_t kBytesPerEntry = 64;
    // The world's pool: as many entries as the original 64 KB pool held of its common kinds.
    static constexpr uint32_t kWorldEntries = 2048;
    // The pool starts on the strictest alignment an entry asks for (entries holding a matrix).
    static constexpr size_t kPoolAlignment = 16;

    explicit COrderTableHeap(uint32_t entryCount);
    ~COrderTableHeap();
    COrderTableHeap(const COrderTableHeap&) = delete;
    COrderTableHeap& operator=(const COrderTableHeap&) = delete;

    // Carves the pool from the arena (the global heap when null; the heap itself when there
    // is neither). 1, or 0 when the arena has no room.
    int AllocPool(CLinearBuffer* arena);
    // Forgets a pool carved from an arena that is about to be reset.
    void ForgetPool();
    // n bytes (rounded up to the pointer alignment) at an address aligned as asked (a power of
    // two, at most 16), or null with nothing changed when they would pass the end.
    void* Alloc(size_t n, size_t alignment = alignof(void*));
    template <class Entry>
    Entry* AllocEntry(uint32_t kind)
    {
        // Entries that hold a matrix by value need its 16-byte alignment.
        void* memory = Alloc(sizeof(Entry), alignof(Entry));
        if (!memory) return nullptr;
        Entry* entry = new (memory) Entry();
        entry->kind = kind;
        return entry;
    }
    void Reset() { m_top = m_base; }

    size_t Size() const { return m_size; }
    size_t Used() const { return static_cast<size_t>(m_top - m_base); }

private:
    CLinearBuffer* m_arena = nullptr;
    size_t m_size = 0;
    uint8_t* m_base = nullptr;
    uint8_t* m_end = nullptr;
    uint8_t* m_top = nullptr;
    uint8_t* m_owned = nullptr;
};
