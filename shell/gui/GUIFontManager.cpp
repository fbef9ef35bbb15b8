/*
 * Keeps the GUI fonts in a fixed table of slots and fills it from a layout's font list. Load names
 * each font, offers it to Add and reads its glyph sheet only once it holds a slot, so a refused
 * font costs no sheet read. Stored fonts belong to the table until the destructor frees them.
 */
#include "shell/gui/GUIFontManager.h"

#include <cstring>

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "shell/gui/GUIFont.h"
#include "shell/gui/GUILoadContext.h"

CGUIFontManager::~CGUIFontManager() {
    for (CGUIFont*& font : m_fonts) {
        delete font;
        font = nullptr;
    }
}

bool CGUIFontManager::Load(ByteReader& reader, uint16_t) {
    const uint32_t count = reader.U32();
    // Rejects a count that the remaining data cannot hold at four bytes an entry, before any font
    // is made.
    if (reader.Failed() || !reader.CanRead(count, 4)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        char path[kGUINameSize];
        if (!GUIReadString(reader, path, sizeof path)) return false;
        MEM_OWNER("GUIFontManager", "CGUIFontManager::Load");
        CGUIFont* font = new CGUIFont;
        // Named before the duplicate test, so that two files naming one font by different
        // folders still load it once.
        font->SetName(path);
        // Add takes ownership only when it returns 1. A font whose sheet cannot be read still
        // keeps its slot and can be found by name.
        if (Add(font)) {
            font->LoadFont(path);
        } else {
            delete font;
        }
    }
    return true;
}

int CGUIFontManager::Add(CGUIFont* font) {
    if (!font || FindByName(font->GetName())) return 0;
    for (CGUIFont*& slot : m_fonts) {
        if (!slot) {
            slot = font;
            ++m_count;
            return 1;
        }
    }
    return 0;
}

CGUIFont* CGUIFontManager::FindByName(const char* name) const {
    for (CGUIFont* font : m_fonts) {
        if (font && std::strcmp(font->GetName(), name) == 0) return font;
    }
    return nullptr;
}

CGUIFont* CGUIFontManager::FindById(uint32_t id) const {
    for (CGUIFont* font : m_fonts) {
        if (font && font->GetId() == id) return font;
    }
    return nullptr;
}
