// Writes height-map files (".hmp"): a 16-bit version (0 or 1), the cell counts along x and z
// (32-bit signed), then the heights as signed 16-bit values in column order (every z of x = 0,
// then x = 1, ...), all little-endian. Also reads and writes the readable grid text that owenv
// hmp build takes and hmp dump prints. Shared by owenv and the tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"

namespace hmpwriter {

constexpr int16_t kBlocked = -32768;

// A grid with cell (x, z) at x + z * cellsX.
struct Grid {
    int32_t cellsX = 0;
    int32_t cellsZ = 0;
    std::vector<int16_t> heights;
    int16_t At(int32_t x, int32_t z) const { return heights[static_cast<size_t>(x + z * cellsX)]; }
};

// The file's bytes; empty when the heights do not fill the grid.
inline std::vector<uint8_t> Write(const Grid& grid, uint16_t version) {
    if (grid.cellsX < 0 || grid.cellsZ < 0 ||
        grid.heights.size() != static_cast<size_t>(grid.cellsX) * static_cast<size_t>(grid.cellsZ))
        return {};
    ByteWriter out;
    out.U16(version);
    out.I32(grid.cellsX);
    out.I32(grid.cellsZ);
    for (int32_t x = 0; x < grid.cellsX; ++x) {
        for (int32_t z = 0; z < grid.cellsZ; ++z) out.I16(grid.At(x, z));
    }
    return out.Buffer();
}

// The grid as text: one line per z row (z from 0), cells separated by spaces, "#" for blocked.
inline std::string ToText(const Grid& grid) {
    std::string text;
    for (int32_t z = 0; z < grid.cellsZ; ++z) {
        for (int32_t x = 0; x < grid.cellsX; ++x) {
            if (x > 0) text += ' ';
            const int16_t h = grid.At(x, z);
            text += h == kBlocked ? std::string("#") : std::to_string(h);
        }
        text += '\n';
    }
    return text;
}

// Reads the text of ToText (lines starting with ';' are comments): every row must have the same
// number of cells and every value must fit 16 bits. False with a message on a bad grid.
inline bool FromText(const std::string& text, Grid& grid, std::string& error) {
    grid = Grid{};
    std::istringstream lines(text);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        ++row;
        if (line.empty() || line[0] == ';' || line.find_first_not_of(" \t\r") == std::string::npos) continue;
        std::istringstream cells(line);
        std::string cell;
        int32_t count = 0;
        while (cells >> cell) {
            int16_t value = kBlocked;
            if (cell != "#") {
                char* stop = nullptr;
                const long parsed = std::strtol(cell.c_str(), &stop, 10);
                if (stop == cell.c_str() || *stop != 0 || parsed <= kBlocked || parsed > 32767) {
                    error = "line " + std::to_string(row) + ": bad height \"" + cell + "\"";
                    return false;
                }
                value = static_cast<int16_t>(parsed);
            }
            grid.heights.push_back(value);
            ++count;
        }
        if (grid.cellsZ > 0 && count != grid.cellsX) {
            error = "line " + std::to_string(row) + ": " + std::to_string(count) + " cells, the first row has " +
                    std::to_string(grid.cellsX);
            return false;
        }
        grid.cellsX = count;
        ++grid.cellsZ;
    }
    if (grid.cellsZ == 0) {
        error = "the grid has no rows";
        return false;
    }
    return true;
}

}  // namespace hmpwriter
