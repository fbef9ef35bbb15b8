// The control mapper's key-binding table: rows of binding slots, each slot one entry per
// control; an empty entry holds -1. Only the row clearing the key-configuration screen uses is
// here until the controls' issue takes the mapper over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CControlMapper {
public:
    CControlMapper(int rows, int bindings, int controls);

    // Empties every entry of the row; a row outside the table is ignored.
    void ClearRow(int row);
    int32_t& Entry(int row, int binding, int control) {
        return entries[(static_cast<size_t>(row) * bindingsPerControl + binding) * controlCount + control];
    }

    int32_t rowCount = 0;
    int32_t bindingsPerControl = 0;
    int32_t controlCount = 0;
    std::vector<int32_t> entries;
};
