// The texture pages that picture controls can show instead of sprites: twenty slots filled by
// the textures sections of the layout files.
#pragma once

#include <cstdint>

class CTexturePage;

class CGUITextureTable {
public:
    static constexpr int kMaxTextures = 20;

    // Hands the file to the interface texture manager and keeps the page in the first free
    // slot; null when every slot is taken or the manager refused it.
    CTexturePage* Add(const char* fileName);
    CTexturePage* Get(int index) const;
    // The slot of the page with exactly this name, or -1.
    int FindByName(const char* name) const;
    int Count() const { return m_count; }

private:
    CTexturePage* m_pages[kMaxTextures] = {};
    int32_t m_count = 0;
};
