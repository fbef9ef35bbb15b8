// One entry of a toggle or list in old layout files: a sprite and a text.
#pragma once

#include <cstdint>

class ByteReader;
class CGUISpriteSet;
struct CGUILoadContext;

class CGUIDataSet {
public:
    CGUIDataSet() = default;
    ~CGUIDataSet();
    CGUIDataSet(const CGUIDataSet&) = delete;
    CGUIDataSet& operator=(const CGUIDataSet&) = delete;

    // False when the file ends inside the record.
    bool Load(ByteReader& reader, const CGUILoadContext& context);

    CGUISpriteSet* spriteSet = nullptr;
    int32_t sprite = 0;
    uint32_t stringId = 0;
    uint32_t localised = 1;
    // Owned; null unless the entry holds a literal text.
    char16_t* text = nullptr;
};
