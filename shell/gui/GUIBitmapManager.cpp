/*
 * Builds one CGUIBitmap per path in a layout section, without reading pictures, and owns the
 * bitmaps until its destructor deletes them.
 */
#include "shell/gui/GUIBitmapManager.h"

#include <cstring>

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "shell/gui/GUIBitmap.h"
#include "shell/gui/GUILoadContext.h"

CGUIBitmapManager::~CGUIBitmapManager() {
    for (uint32_t i = 0; i < m_bitmaps.Count(); ++i) delete m_bitmaps.Get(i);
}

bool CGUIBitmapManager::Load(ByteReader& reader, uint16_t) {
    const uint32_t count = reader.U32();
    // Checks that four bytes per entry can still be read, so a damaged count never sizes the list.
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    m_bitmaps.SetMaxSize(count);
    for (uint32_t i = 0; i < count; ++i) {
        char path[kGUINameSize];
        if (!GUIReadString(reader, path, sizeof path)) return false;
        MEM_OWNER("GUIBitmapManager", "CGUIBitmapManager::Load");
        CGUIBitmap* bitmap = new CGUIBitmap;
        bitmap->SetPath(path);
        // A bitmap the list refuses has no other owner.
        if (!m_bitmaps.Add(bitmap)) delete bitmap;
    }
    return true;
}

CGUIBitmap* CGUIBitmapManager::FindByName(const char* name) const {
    for (uint32_t i = 0; i < m_bitmaps.Count(); ++i) {
        CGUIBitmap* bitmap = m_bitmaps.Get(i);
        if (std::strcmp(bitmap->GetName(), name) == 0) return bitmap;
    }
    return nullptr;
}
