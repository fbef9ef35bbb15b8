/*
 * Keeps a picture's file name, base name and hashed id, and loads the picture on demand; each load
 * frees the old picture first, and without a renderer or after a failed read m_picture stays null.
 */
#include "shell/gui/GUIBitmap.h"

#include "Core/Hash.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIPicture.h"
#include "shell/gui/GUIRenderer.h"

CGUIBitmap::~CGUIBitmap() { UnloadBitmap(); }

void CGUIBitmap::SetPath(const char* path) {
    GUICopyText(m_file, sizeof m_file, GUIStripFolder(path));
    GUIBaseName(path, m_name, sizeof m_name);
    m_id = CalcHashNoCase(m_name);
}

int CGUIBitmap::LoadBitmapA() {
    UnloadBitmap();
    if (g_pGUIRenderer) m_picture = g_pGUIRenderer->LoadPicture(m_file);
    return m_picture ? 1 : 0;
}

void CGUIBitmap::UnloadBitmap() {
    delete m_picture;
    m_picture = nullptr;
}
