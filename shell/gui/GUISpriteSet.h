// One GUI sprite set: a sprite sheet read from a ".img" file, known by its name (file name
// without folder and extension) and that name's id.
#pragma once

#include <cstdint>

class CGUISpriteSheet;

class CGUISpriteSet {
public:
    static constexpr int kNameSize = 100;

    CGUISpriteSet() = default;
    ~CGUISpriteSet();
    CGUISpriteSet(const CGUISpriteSet&) = delete;
    CGUISpriteSet& operator=(const CGUISpriteSet&) = delete;

    // 1 when the sheet was read; otherwise the set stays nameless and not loaded.
    int Read(const char* fileName);

    const char* GetName() const { return m_name; }
    const char* GetFile() const { return m_file; }
    uint32_t GetId() const { return m_id; }
    int IsLoaded() const { return m_loaded; }
    // Null while not loaded.
    CGUISpriteSheet* GetSheet() const { return m_sheet; }
    int GetSpriteCount() const;

private:
    CGUISpriteSheet* m_sheet = nullptr;
    int m_loaded = 0;
    char m_name[kNameSize] = {};
    char m_file[kNameSize] = {};
    uint32_t m_id = 0;
};
