/*
 * Owns the screens, switches between them with the matching events, and moves the selection as the
 * pointer moves. SetCurrentScreen is the central step: it tells the old screen, swaps, enters the
 * new one and records it in the history. Back goes through the same step with recording turned
 * off. The history holds plain pointers into the screen list.
 */
#include "shell/gui/GUIScreenManager.h"

#include "shell/gui/GUIBaseCtrl.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIListCtrl.h"
#include "shell/gui/GUIScreen.h"

CGUIScreenManager::~CGUIScreenManager() {
    for (uint32_t i = 0; i < m_screens.Count(); ++i) delete m_screens.Get(i);
}

// On false the caller still owns the screen. The first screen becomes current without events or
// Enter, so nothing on it is selected yet.
bool CGUIScreenManager::AddScreen(CGUIScreen* screen) {
    if (!screen || !m_screens.Add(screen)) return false;
    if (!m_current && m_screens.Count() == 1) m_current = screen;
    return true;
}

void CGUIScreenManager::SetScreenSize(float width, float height) {
    m_renderWidth = width;
    m_renderHeight = height;
}

CGUIScreen* CGUIScreenManager::FindScreen(uint32_t id) const {
    for (uint32_t i = 0; i < m_screens.Count(); ++i) {
        if (m_screens.Get(i)->GetId() == id) return m_screens.Get(i);
    }
    return nullptr;
}

CGUIBaseCtrl* CGUIScreenManager::FindCtrl(uint32_t id) const {
    for (uint32_t i = 0; i < m_screens.Count(); ++i) {
        if (CGUIBaseCtrl* control = m_screens.Get(i)->FindCtrl(id)) return control;
    }
    return nullptr;
}

// Goes screen by screen, so a control of an earlier screen wins over a later screen with the same
// id.
CGUIObject* CGUIScreenManager::FindObject(uint32_t id) const {
    for (uint32_t i = 0; i < m_screens.Count(); ++i) {
        CGUIScreen* screen = m_screens.Get(i);
        if (screen->GetId() == id) return screen;
        if (CGUIBaseCtrl* control = screen->FindCtrl(id)) return control;
    }
    return nullptr;
}

int CGUIScreenManager::SetCurrentScreen(CGUIScreen* screen) {
    const int32_t mode = SetGUIEventMode(0);
    if (m_current) m_current->SendEvent(GUI_EVENT_SCREEN_DESELECTED);
    m_current = screen;
    if (!screen) {
        if (g_GUIScreenChangeHook) g_GUIScreenChangeHook(0);
        SetGUIEventMode(mode);
        return 1;
    }
    if (g_GUIScreenChangeHook) {
        g_GUIScreenChangeHook(screen->AcceptsPointer());
        m_pointerHit = nullptr;
    }
    // The screen hears of its selection before Enter selects a control on it.
    screen->SendEvent(GUI_EVENT_SCREEN_SELECTED);
    screen->Enter();
    if (m_recordHistory) PushHistory(screen);
    SetGUIEventMode(mode);
    return 1;
}

// Null empties the history. A screen without a Back record also empties it, even if the screen
// itself is then not added.
void CGUIScreenManager::PushHistory(CGUIScreen* screen) {
    if (!screen) {
        m_depth = 0;
        return;
    }
    if (!screen->HasBackEvent()) m_depth = 0;
    if (screen->AddToHistory() != 1) return;
    // A layout whose screens all lead back could walk past the history's end; the oldest
    // entry then gives way, so Back still returns through the most recent screens.
    if (m_depth >= kHistorySize) {
        for (int i = 1; i < kHistorySize; ++i) m_history[i - 1] = m_history[i];
        m_depth = kHistorySize - 1;
    }
    m_history[m_depth++] = screen;
}

// The current screen may or may not be the newest history entry, which decides how far to step.
// With A, B, C stored and C current, depth 3 leads to index 1, B, and the depth drops to 2. If the
// current screen is not kept in history, index 2, C, is taken and the depth stays 3.
int CGUIScreenManager::Back() {
    if (!m_current) return 0;
    const int32_t depth = m_depth;
    const int inHistory = m_current->AddToHistory();
    if (depth == 0) return 0;
    if (depth == 1 && inHistory) return 1;
    m_current->SendEvent(GUI_EVENT_BACK_LEAVE);
    // Without this SetCurrentScreen would push the screen being returned to a second time.
    m_recordHistory = 0;
    SetCurrentScreen(m_history[inHistory ? depth - 2 : depth - 1]);
    m_recordHistory = 1;
    if (inHistory) --m_depth;
    return m_current ? m_current->SendEvent(GUI_EVENT_BACK_RETURN) : 0;
}

void CGUIScreenManager::TrackPointer() {
    if (!m_current || !m_current->AcceptsPointer() || !g_GUIPointerHook) return;
    float x = 0.0f, y = 0.0f;
    g_GUIPointerHook(&x, &y);
    // A resting pointer is ignored, so it does not take the selection back after other input has
    // moved it.
    if (x == m_lastPointerX && y == m_lastPointerY) return;
    m_pointerHit = m_current->HitTest(x, y);
    m_lastPointerX = x;
    m_lastPointerY = y;
}

int CGUIScreenManager::IsPointerOverControl() const {
    if (!m_pointerHit) return 0;
    const CGUIBaseCtrl* selected = m_current ? m_current->GetSelected() : nullptr;
    const CGUIListCtrl* list = selected && selected->GetType() == LIST_CTRL
                                   ? dynamic_cast<const CGUIListCtrl*>(selected) : nullptr;
    // A selected list can be hit outside its items; that does not count as being over a control.
    if (list && list->IsPointerOutsideItems()) return 0;
    return 1;
}

// Leaves the entries alone: raising the depth exposes whatever the slots still hold.
void CGUIScreenManager::SetHistoryDepth(int depth) {
    if (depth < 0) depth = 0;
    if (depth > kHistorySize) depth = kHistorySize;
    m_depth = depth;
}

