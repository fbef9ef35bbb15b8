#include "shell/gui/GUIFont.h"

#include "Core/Hash.h"
#include "shell/gui/GUILoadContext.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUITextRenderer.h"

CGUIFont::~CGUIFont() { UnLoadFont(); }

void CGUIFont::SetName(const char* path) {
    GUIBaseName(path, m_name, sizeof m_name);
    m_id = CalcHashNoCase(m_name);
}

int CGUIFont::LoadFont(const char* path) {
    UnLoadFont();
    SetName(path);
    if (!g_pGUIRenderer) return 0;
    // A sheet read can fail once on a busy catalogue; the original tried a second time.
    m_text = g_pGUIRenderer->LoadFont(path);
    if (!m_text) m_text = g_pGUIRenderer->LoadFont(path);
    if (!m_text) return 0;
    m_text->SetScale(100.0f);
    return 1;
}

void CGUIFont::UnLoadFont() {
    delete m_text;
    m_text = nullptr;
}
