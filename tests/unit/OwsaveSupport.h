// owsave run on a save the game wrote: the dump, and the seat section it prints next to the lines
// the game's seat table would give.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OsTestSupport.h"
#include "ai/SeatTable.h"
#include "objects/HLO.h"
#include "platform/os/Os.h"

namespace owsavetest {

// "owsave dump PATH OPTIONS" of the bytes written to PATH; empty when owsave is not built.
inline std::string Dump(const std::vector<uint8_t>& save, const std::string& path, const std::string& options,
                        int& status) {
    const std::string owsave = plat::ProgramDirectory() + "/owsave";
    if (!std::filesystem::exists(owsave)) return {};
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()), static_cast<std::streamsize>(save.size()));
    return ostest::RunCommand(owsave + " dump " + path + " " + options + " 2>&1", status);
}

// The dump's seat section: its title and the seat lines that follow it.
inline std::string SeatSection(const std::string& dump) {
    std::string listed;
    const size_t at = dump.find("seats:\n");
    for (size_t from = at; at != std::string::npos && from < dump.size();) {
        const size_t to = dump.find('\n', from);
        const std::string text = dump.substr(from, to == std::string::npos ? std::string::npos : to + 1 - from);
        if (from != at && text.rfind("  seat ", 0) != 0) break;
        listed += text;
        if (to == std::string::npos) break;
        from = to + 1;
    }
    return listed;
}

// The section owsave prints for the seat table the game holds.
inline std::string SeatSectionOf(const SeatTable& table) {
    std::string seats = "seats:\n";
    char line[96];
    for (int i = 0; i < SeatTable::kSeats; ++i) {
        if (table.keys[i] == -1) continue;
        const CHLO* occupant = table.occupants[i];
        std::snprintf(line, sizeof line, "  seat %2d waypoint %d pending %d occupant %d\n", i, table.keys[i],
                      table.pending[i], occupant != nullptr ? occupant->ID : -1);
        seats += line;
    }
    return seats;
}

}  // namespace owsavetest
