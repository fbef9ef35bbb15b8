// A table of (key, value, extra) triples searched by binary search on 32-bit name hashes.
// Filled with Add, sorted by the first search, searched by key or by name.
#pragma once

#include <cstddef>
#include <cstdint>

class CTokenLookup {
public:
    struct Triple {
        uint32_t key;
        int32_t value;
        int32_t extra;
    };

    CTokenLookup() = default;
    ~CTokenLookup();
    CTokenLookup(const CTokenLookup&) = delete;
    CTokenLookup& operator=(const CTokenLookup&) = delete;

    // Room for capacity zeroed triples; any earlier table is freed. 1, or 0 without memory.
    int Create(uint32_t capacity);
    void Destroy();
    void Release() { Destroy(); }

    // Appends {key, value, extra} and marks the table unsorted. A full table reports the add and
    // ignores it (0); else 1.
    int Add(int32_t value, uint32_t key, int32_t extra);
    // The triple at the index, or null outside the entries in use.
    Triple* GetEntry(int32_t index);
    const Triple* GetEntry(int32_t index) const {
        return index < 0 || static_cast<uint32_t>(index) >= m_count ? nullptr : &m_triples[index];
    }

    // Sorts by key as unsigned numbers; the order of equal keys is not defined.
    void Sort();
    // The index of a triple with the key, or -1. Sorts first when needed.
    int32_t Find(uint32_t key);
    // Find of the name's case-insensitive hash.
    int32_t FindName(const char* name);

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsSorted() const { return m_sorted; }

private:
    bool m_sorted = false;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
    Triple* m_triples = nullptr;
};
