// The switch kinds of "Switches.txt": per kind the off and on models, the pose change of the
// models while the switch moves and the time the movement takes. Read once at start-up; the
// ".env" switch section looks kinds up by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Vector.h"

struct SwitchStats {
    static constexpr size_t OFF_MODEL_SIZE = 35;
    static constexpr size_t ON_MODEL_SIZE = 45;

    int32_t statsType = 0;
    std::string kindName;
    char offModel[OFF_MODEL_SIZE] = {};
    char onModel[ON_MODEL_SIZE] = {};
    FVEC3 positionOffset;
    FVEC3 rotationOffset;  // degrees
    int32_t duration = 0;  // milliseconds
};

// Reads one kind per line of the text up to end: kind name, off model, on model (none holding a
// comma or an apostrophe), position offset x, y, z, rotation offset x, y, z and the duration in
// seconds, separated by commas. Replaces the kinds read before. Returns 1.
int loadSwitchStats(const char* text, const char* end, int32_t statsType);
// The first kind whose name equals the name exactly (case matters); null when none.
const SwitchStats* findSwitchStats(const char* kindName);
namespace switchstats {
extern std::vector<SwitchStats> g_kinds;
}
inline int32_t GetSwitchStatsCount() { return static_cast<int32_t>(switchstats::g_kinds.size()); }
inline const SwitchStats* GetSwitchStats(int32_t index) {
    if (index < 0 || index >= GetSwitchStatsCount()) return nullptr;
    return &switchstats::g_kinds[static_cast<size_t>(index)];
}
void FreeSwitchStats();
