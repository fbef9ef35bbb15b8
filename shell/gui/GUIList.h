// The framework's list of screens, controls, bitmaps and event records: pointers in load order
// with an iteration cursor. Loaders size the list for the records they are about to add, but a
// list also grows by itself when an add finds it full, so that a record count that lies cannot
// make an add write past the array.
#pragma once

#include <cstdint>

#include "Core/MemTrack.h"

template <typename T>
class CGUIList {
public:
    CGUIList() = default;
    ~CGUIList() { Reset(); }
    CGUIList(const CGUIList&) = delete;
    CGUIList& operator=(const CGUIList&) = delete;

    // Room for n pointers, or n more when the list already has an array.
    bool SetMaxSize(uint32_t n) {
        if (n == 0) return true;
        if (n > kMaxEntries - m_capacity) return false;
        return Reserve(m_capacity + n);
    }
    bool Add(T* item) {
        if (m_count == m_capacity) {
            uint32_t grown = m_capacity < 8 ? 8 : m_capacity * 2;
            if (grown > kMaxEntries) grown = kMaxEntries;
            if (grown <= m_count || !Reserve(grown)) return false;
        }
        m_items[m_count++] = item;
        return true;
    }
    // Takes the entry out of the list (the caller keeps or frees it). False when absent.
    bool Remove(const T* item) {
        for (uint32_t i = 0; i < m_count; ++i) {
            if (m_items[i] != item) continue;
            for (uint32_t j = i + 1; j < m_count; ++j) m_items[j - 1] = m_items[j];
            --m_count;
            if (m_cursor > i && m_cursor > 0) --m_cursor;
            return true;
        }
        return false;
    }
    bool Contains(const T* item) const {
        for (uint32_t i = 0; i < m_count; ++i) if (m_items[i] == item) return true;
        return false;
    }
    // Forgets the entries and keeps the array.
    void Clear() { m_count = 0; m_cursor = 0; }
    // Forgets the entries and frees the array.
    void Reset() {
        delete[] m_items;
        m_items = nullptr;
        m_count = m_capacity = m_cursor = 0;
    }

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    T* Get(uint32_t index) const { return index < m_count ? m_items[index] : nullptr; }
    T* operator[](uint32_t index) const { return Get(index); }

    // Cursor iteration: First and Next walk forward, Last and Prev backward; null at either end.
    T* First() { m_cursor = 0; return Get(0); }
    T* Next() { if (m_cursor + 1 >= m_count) return nullptr; return m_items[++m_cursor]; }
    T* Last() { if (m_count == 0) return nullptr; m_cursor = m_count - 1; return m_items[m_cursor]; }
    T* Prev() { if (m_cursor == 0 || m_cursor >= m_count) return nullptr; return m_items[--m_cursor]; }

private:
    // Far beyond any layout; keeps the doubling and the byte count inside 32 bits.
    static constexpr uint32_t kMaxEntries = 1u << 24;

    bool Reserve(uint32_t capacity) {
        if (capacity <= m_capacity) return true;
        MEM_OWNER("GUIList", "CGUIList::SetMaxSize");
        T** items = new T*[capacity];
        for (uint32_t i = 0; i < m_count; ++i) items[i] = m_items[i];
        delete[] m_items;
        m_items = items;
        m_capacity = capacity;
        return true;
    }

    T** m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    uint32_t m_cursor = 0;
};
