// What every section, screen and control loader of a layout file is given: the file's version,
// the resource managers to look names up in, and the rectangles that placement works from.
// Also the bounded readers of the file's strings.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shell/gui/GUITypes.h"

class ByteReader;
class CGUIBitmapManager;
class CGUIFontManager;
class CGUISpriteManager;
class CGUITextureTable;

// The size of the name buffers names are copied into (longer names are cut).
constexpr size_t kGUINameSize = 256;
// The longest literal text a text control keeps from a layout file.
constexpr size_t kGUIMaxTextLength = 1023;

struct CGUILoadContext {
    uint16_t version = kGUIMaxVersion;
    CGUISpriteManager* spriteManager = nullptr;
    CGUIFontManager* fontManager = nullptr;
    CGUIBitmapManager* bitmapManager = nullptr;
    CGUITextureTable* textureTable = nullptr;
    GUIRect design;
    GUIRect layout{0, 0, 640, 480};
    GUIRect screen;
    GUIRect safe;
};

// Reads a layout string (unsigned 32-bit byte count, then the bytes) into out, cut to
// outSize - 1 bytes and terminated. False, with out empty, when the count runs past the file.
bool GUIReadString(ByteReader& reader, char* out, size_t outSize);
// Steps over a layout string; false when it runs past the file.
bool GUISkipString(ByteReader& reader);
// The name part of a path: after the last '\' or '/'.
const char* GUIStripFolder(const char* path);
// Copies the name of a path without folder and extension, cut to outSize - 1 bytes.
void GUIBaseName(const char* path, char* out, size_t outSize);
// Layout numbers kept within what a screen can use, so that a damaged file cannot push the
// drawing arithmetic past the integer range: non-finite values become the fallback.
constexpr float kGUIMaxCoordinate = 100000.0f;
float GUIClampFloat(float value, float fallback, float limit = kGUIMaxCoordinate);
int32_t GUIClampInt(int32_t value, int32_t low, int32_t high);
// Copies at most outSize - 1 bytes and terminates.
void GUICopyText(char* out, size_t outSize, const char* text);
