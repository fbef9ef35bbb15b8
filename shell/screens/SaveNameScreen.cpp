#include "shell/screens/SaveNameScreen.h"

#include <string>

#include "player/SaveLoadPrompt.h"
#include "shell/gui/GUITextCtrl.h"
#include "shell/gui/GUITextEntry.h"

namespace save_name_screen {

// The prompt's file name without its folder and extension.
std::u16string PromptBaseName() {
    std::u16string name(g_saveLoadPrompt.fileName);
    const size_t slash = name.find_last_of(u"\\/");
    if (slash != std::u16string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos) name.erase(dot);
    return name;
}

}  // namespace save_name_screen

void CSaveNameScreen::BeginNameEntry() {
    // The entry's limit counts the terminator: the player may type the longest save name.
    m_name->BeginEdit(-1, GUI_FILTER_ANY, kSaveNameMaxChars + 1);
    m_editing = m_name->IsEditing() ? 1 : 0;
}

int CSaveNameScreen::OnEvent(int32_t eventId, CGUIObject*) {
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED:
        m_name = dynamic_cast<CGUITextCtrl*>(FindCtrl(kNameId));
        m_editing = 0;
        if (m_name) {
            m_name->SetText(save_name_screen::PromptBaseName().c_str());
            SelectCtrl(m_name);
            BeginNameEntry();
        }
        return 1;
    case GUI_EVENT_CANCEL:
        m_editing = 0;
        if (m_name && m_name->IsEditing()) CGUITextCtrl::EndEdit();
        g_saveLoadPrompt.SetState(kSavedGamesState);
        return 1;
    default: return 0;
    }
}

void CSaveNameScreen::Update() {
    if (!m_name) {
        CGUIScreen::Update();
        return;
    }
    if (m_name->IsEditing()) m_name->ProcessTyping();
    if (!m_editing || m_name->IsEditing()) return;
    // The entry has just ended.
    m_editing = 0;
    const char16_t* typed = m_name->GetText(m_name->GetState());
    // An empty name, or one the prompt refuses (it says why), is typed again.
    if (!typed || typed[0] == 0 || !g_saveLoadPrompt.ConfirmName(typed)) BeginNameEntry();
}
