// The named values of the layout files: at most ten names, each kept once.
#pragma once

#include <cstdint>

class CGUINameTable {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr int kNameSize = 52;

    // Keeps the part after the last folder separator; 0 when the name is present or the table
    // is full.
    int Add(const char* name, int32_t value);
    // 1 with the value of the name, else 0.
    int Find(const char* name, int32_t& value) const;
    int Count() const { return m_count; }

private:
    struct Entry {
        char name[kNameSize] = {};
        int32_t value = 0;
    };
    Entry m_entries[kMaxEntries];
    int32_t m_count = 0;
};
