// The GUI's screen bitmaps, in load order.
#pragma once

#include <cstdint>

#include "shell/gui/GUIList.h"

class ByteReader;
class CGUIBitmap;

class CGUIBitmapManager {
public:
    CGUIBitmapManager() = default;
    ~CGUIBitmapManager();
    CGUIBitmapManager(const CGUIBitmapManager&) = delete;
    CGUIBitmapManager& operator=(const CGUIBitmapManager&) = delete;

    // The bitmaps section of a layout file; false when the file ends inside it.
    bool Load(ByteReader& reader, uint16_t version);
    // Exact comparison of names, first match.
    CGUIBitmap* FindByName(const char* name) const;
    uint32_t Count() const { return m_bitmaps.Count(); }
    CGUIBitmap* Get(uint32_t index) const { return m_bitmaps.Get(index); }

private:
    CGUIList<CGUIBitmap> m_bitmaps;
};
