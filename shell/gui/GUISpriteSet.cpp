/*
 * Loads a sprite sheet through the GUI renderer, owns it, and derives the set's name and id from
 * the file name.
 */
#include "shell/gui/GUISpriteSet.h"

#include "Core/Hash.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUISpriteSheet.h"

CGUISpriteSet::~CGUISpriteSet() { delete m_sheet; }

// Drops the old sheet first, so a failed reload leaves none. The full path stays in m_file on
// failure; success replaces it with the bare file name.
int CGUISpriteSet::Read(const char* fileName) {
    GUICopyText(m_file, sizeof m_file, fileName);
    delete m_sheet;
    m_sheet = nullptr;
    m_loaded = 0;
    m_name[0] = 0;
    m_id = 0;
    if (g_pGUIRenderer) m_sheet = g_pGUIRenderer->LoadSpriteSheet(fileName);
    if (!m_sheet) return 0;
    GUICopyText(m_file, sizeof m_file, GUIStripFolder(fileName));
    GUIBaseName(fileName, m_name, sizeof m_name);
    m_id = CalcHashNoCase(m_name);
    m_loaded = 1;
    return 1;
}

int CGUISpriteSet::GetSpriteCount() const { return m_sheet ? m_sheet->GetSpriteCount() : 0; }
