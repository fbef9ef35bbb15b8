// The GUI's sprite sets: at most twenty, named once (without regard to case).
#pragma once

#include <cstdint>

class ByteReader;
class CGUISpriteSet;

class CGUISpriteManager {
public:
    static constexpr int kMaxSets = 20;

    CGUISpriteManager() = default;
    ~CGUISpriteManager();
    CGUISpriteManager(const CGUISpriteManager&) = delete;
    CGUISpriteManager& operator=(const CGUISpriteManager&) = delete;

    // The sprite-sets section of a layout file; false when the file ends inside it.
    bool Load(ByteReader& reader, uint16_t version);
    int Add(CGUISpriteSet* set);
    CGUISpriteSet* FindByName(const char* name) const;
    CGUISpriteSet* FindById(uint32_t id) const;
    CGUISpriteSet* Get(int slot) const { return slot >= 0 && slot < kMaxSets ? m_sets[slot] : nullptr; }
    int Count() const { return m_count; }

private:
    CGUISpriteSet* m_sets[kMaxSets] = {};
    int m_count = 0;
};
