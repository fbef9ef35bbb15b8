/*
 * A small fixed table searched from front to back, where an empty name marks a free slot.
 */
#include "shell/gui/GUINameTable.h"

#include <cstring>

#include "shell/gui/GUILoadContext.h"

int CGUINameTable::Add(const char* name, int32_t value) {
    char shortName[kNameSize];
    GUICopyText(shortName, sizeof shortName, GUIStripFolder(name));
    int32_t existing = 0;
    // Tested after the cut to 51 characters, so names that differ only beyond that count as
    // duplicates; an empty name is refused.
    if (!shortName[0] || Find(shortName, existing)) return 0;
    for (Entry& entry : m_entries) {
        if (entry.name[0]) continue;
        std::memcpy(entry.name, shortName, sizeof shortName);
        entry.value = value;
        ++m_count;
        return 1;
    }
    return 0;
}

int CGUINameTable::Find(const char* name, int32_t& value) const {
    for (const Entry& entry : m_entries) {
        if (entry.name[0] && std::strcmp(entry.name, name) == 0) {
            value = entry.value;
            return 1;
        }
    }
    return 0;
}

