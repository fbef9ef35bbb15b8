// Per-vertex colours an animated instance writes into its skin when it is drawn: the first
// `used` entries are applied, each the diffuse colour of one vertex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CColourizeSkin {
    struct Entry {
        uint16_t vertex = 0;
        uint32_t colour = 0;
    };

    explicit CColourizeSkin(int count) : capacity(count > 0 ? count : 0), entries(static_cast<size_t>(capacity)) {}
    // The entries applied: never more than the capacity.
    int AppliedCount() const { return used < 0 ? 0 : (used > capacity ? capacity : used); }

    int32_t capacity = 0;
    int32_t used = 0;
    std::vector<Entry> entries;
};
