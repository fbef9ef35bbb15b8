/*
 * Parses the comma-separated table of switch kinds into a global list and looks kinds up in it by
 * name. The loader walks the text line by line, skips blank lines, splits the others into fields
 * and appends a row for each. Lookups return pointers into the list, which hold only until it is
 * loaded again or freed.
 */
#include "world/SwitchStats.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace switchstats {

std::vector<SwitchStats> g_kinds;

// Copies a name field, cut (with a report) to the buffer; a name ends at a comma or an
// apostrophe, which the names may not hold.
void CopySwitchName(const std::string& field, char* buffer, size_t size, int line, const char* what)
{
    size_t length = field.find('\'');
    if (length == std::string::npos) length = field.size();
    if (length >= size) {
        DebugMessage("Switches.txt line %d: %s \"%s\" longer than %zu characters, cut", line, what, field.c_str(),
                     size - 1);
        length = size - 1;
    }
    std::memcpy(buffer, field.data(), length);
    buffer[length] = '\0';
}

// The comma-separated fields of one line, without the line end.
std::vector<std::string> SplitSwitchLine(const char* begin, const char* finish)
{
    // Starts with one field, so callers may always read the first; "a,,b" gives three, the middle
    // one empty. Blanks are kept, so a space after a comma becomes part of a name.
    std::vector<std::string> fields(1);
    for (const char* c = begin; c < finish; ++c) {
        if (*c == ',') fields.emplace_back();
        else if (*c != '\r') fields.back() += *c;
    }
    return fields;
}

bool BlankSwitchLine(const char* begin, const char* finish)
{
    for (const char* c = begin; c < finish; ++c)
        if (*c != ' ' && *c != '\t' && *c != '\r') return false;
    return true;
}

}  // namespace switchstats

int loadSwitchStats(const char* text, const char* end, int32_t statsType)
{
    using namespace switchstats;
    MEM_OWNER("SwitchStats", "loadSwitchStats");
    // Cleared before the check, so a null text leaves no kinds.
    g_kinds.clear();
    if (!text || end < text) return 1;
    int line = 0;
    // A last line without its line feed is a kind as well.
    for (const char* begin = text; begin < end;) {
        const char* finish = begin;
        while (finish < end && *finish != '\n' && *finish != '\0') ++finish;
        // Blank lines count too, so reported numbers match the file.
        ++line;
        if (!BlankSwitchLine(begin, finish)) {
            const std::vector<std::string> fields = SplitSwitchLine(begin, finish);
            SwitchStats row;
            row.statsType = statsType;
            std::string kind = fields[0];
            const size_t apostrophe = kind.find('\'');
            if (apostrophe != std::string::npos) kind.resize(apostrophe);
            row.kindName = kind;
            if (fields.size() > 1) CopySwitchName(fields[1], row.offModel, sizeof row.offModel, line, "off model");
            if (fields.size() > 2) CopySwitchName(fields[2], row.onModel, sizeof row.onModel, line, "on model");
            float values[7] = {};
            // Fields 3 to 9 hold the numbers; a missing or unreadable one stays 0. A line of six
            // fields has a position offset but no rotation or duration.
            for (size_t i = 0; i < 7 && i + 3 < fields.size(); ++i)
                std::sscanf(fields[i + 3].c_str(), "%f", &values[i]);
            if (fields.size() < 10)
                DebugMessage("Switches.txt line %d: %zu of 10 values, the rest are 0", line, fields.size());
            row.positionOffset = FVEC3{values[0], values[1], values[2]};
            row.rotationOffset = FVEC3{values[3], values[4], values[5]};
            const double milliseconds = static_cast<double>(values[6]) * 1000.0;
            // 1.5 seconds becomes 1500. The range is checked before the cast, which is undefined
            // for values that do not fit; a NaN fails both comparisons and also ends up as 0.
            if (milliseconds >= 0.0 && milliseconds < 2147483647.0) {
                row.duration = static_cast<int32_t>(milliseconds);
            } else {
                DebugMessage("Switches.txt line %d: duration %g seconds outside the range, 0 used", line,
                             static_cast<double>(values[6]));
            }
            g_kinds.push_back(std::move(row));
        }
        // A zero byte ends the table even before end.
        if (finish >= end || *finish == '\0') break;
        begin = finish + 1;
    }
    return 1;
}

const SwitchStats* findSwitchStats(const char* kindName)
{
    if (!kindName) return nullptr;
    // With duplicate names the earliest line wins.
    for (const SwitchStats& row : switchstats::g_kinds)
        if (row.kindName == kindName) return &row;
    return nullptr;
}

void FreeSwitchStats()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<SwitchStats>().swap(switchstats::g_kinds);
}
