/*
 * Keeps the GUI renderer's texture pages in numbered slots, so that a page can be fetched by the
 * index FindByName gives.
 */
#include "shell/gui/GUITextureTable.h"

#include <cstring>

#include "render/TexturePage.h"
#include "shell/gui/GUIRenderer.h"

CTexturePage* CGUITextureTable::Add(const char* fileName) {
    int freeSlot = -1;
    for (int i = 0; i < kMaxTextures && freeSlot < 0; ++i) {
        if (!m_pages[i]) freeSlot = i;
    }
    // The slot is found before the renderer is asked, so a full table does not request a page it
    // could not keep.
    if (freeSlot < 0 || !g_pGUIRenderer) return nullptr;
    CTexturePage* page = g_pGUIRenderer->AddTexture(fileName);
    if (!page) return nullptr;
    m_pages[freeSlot] = page;
    ++m_count;
    return page;
}

CTexturePage* CGUITextureTable::Get(int index) const {
    return index >= 0 && index < kMaxTextures ? m_pages[index] : nullptr;
}

int CGUITextureTable::FindByName(const char* name) const {
    for (int i = 0; i < kMaxTextures; ++i) {
        if (m_pages[i] && std::strcmp(m_pages[i]->name, name) == 0) return i;
    }
    return -1;
}

