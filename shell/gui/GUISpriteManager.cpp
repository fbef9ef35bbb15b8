/*
 * Reads the list of sprite sheet paths from a layout, builds a set for each and keeps those that
 * Add accepts in a fixed table of slots. The manager deletes the sets it holds; lookups by name or
 * id scan the table.
 */
#include "shell/gui/GUISpriteManager.h"

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUISpriteSet.h"


CGUISpriteManager::~CGUISpriteManager() {
    for (CGUISpriteSet*& set : m_sets) {
        delete set;
        set = nullptr;
    }
}

bool CGUISpriteManager::Load(ByteReader& reader, uint16_t) {
    const uint32_t count = reader.U32();
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        char path[kGUINameSize];
        if (!GUIReadString(reader, path, sizeof path)) return false;
        MEM_OWNER("GUISpriteManager", "CGUISpriteManager::Load");
        CGUISpriteSet* set = new CGUISpriteSet;
        // Must come before Add, which compares the name that Read sets.
        set->Read(path);
        // A duplicate name or a full table drops the set, but the load goes on and still succeeds.
        if (!Add(set)) delete set;
    }
    return true;
}

// Takes ownership only when it returns 1; on 0 the caller must delete the set.
int CGUISpriteManager::Add(CGUISpriteSet* set) {
    if (!set || FindByName(set->GetName())) return 0;
    for (CGUISpriteSet*& slot : m_sets) {
        if (!slot) {
            slot = set;
            ++m_count;
            return 1;
        }
    }
    return 0;
}

CGUISpriteSet* CGUISpriteManager::FindByName(const char* name) const {
    for (CGUISpriteSet* set : m_sets) {
        if (set && StrEqualNoCase(set->GetName(), name)) return set;
    }
    return nullptr;
}

// Ids are hashes that ignore case, so spellings differing only in case share one.
CGUISpriteSet* CGUISpriteManager::FindById(uint32_t id) const {
    for (CGUISpriteSet* set : m_sets) {
        if (set && set->GetId() == id) return set;
    }
    return nullptr;
}
