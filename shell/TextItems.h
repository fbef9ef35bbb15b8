// The game's eight on-screen text items: a level script gives an item a localised text and a place
// (x and y as fractions of the screen width and height, like its screen texts; z and w kept as
// given). Every rendered frame of play the items with a text are handed to the game's screen-text
// list and drawn with it. A movie's end clears them all.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CScreenText;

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
// Adds every item that has a text to the list (white, at its place); the number added.
int32_t AddTextItemsTo(CScreenText& list);
