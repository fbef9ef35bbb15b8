// Stand-in for the game's eight on-screen text items until the screen that draws them is built:
// each item only keeps its text and its position; nothing draws them yet. A movie's end clears
// them all.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

constexpr int kTextItems = 8;
constexpr int kTextItemSize = 256;

struct TextItemRecord {
    char16_t text[kTextItemSize] = {};
    FVEC4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

// The item at an index of 0..7, or null.
TextItemRecord* GetTextItem(int32_t item);
// The item shows the text (cut to the item's size; null is no text); 0 for an index outside 0..7.
int32_t SetTextItemText(int32_t item, const char16_t* text);
// 0 for an index outside 0..7.
int32_t SetTextItemPosition(int32_t item, const FVEC4& position);
void ClearTextItems();
