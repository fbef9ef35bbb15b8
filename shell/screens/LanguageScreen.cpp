/*
 * Holds the choice as an index into kNameStrings, which the arrows move and Action passes to the
 * locale and the sound manager before the next stage. Entering the screen puts the index back to
 * 0.
 */
#include "shell/screens/LanguageScreen.h"

#include "Core/Locale.h"
#include "media/sound/Sound.h"
#include "shell/GameSystem.h"
#include "shell/StageSequencer.h"
#include "shell/screens/ScreenCtrls.h"

void CLanguageScreen::ShowName() { SetScreenCtrlString(FindCtrl(kNameTextId), kNameStrings[m_index]); }

int CLanguageScreen::OnEvent(int32_t eventId, CGUIObject*) {
    switch (eventId) {
    case GUI_EVENT_SCREEN_SELECTED:
        m_index = 0;
        ShowName();
        return 1;
    case GUI_EVENT_LEFT:
        m_index = m_index == 0 ? kLanguageCount - 1 : m_index - 1;
        ShowName();
        return 1;
    case GUI_EVENT_RIGHT:
        m_index = m_index == kLanguageCount - 1 ? 0 : m_index + 1;
        ShowName();
        return 1;
    case GUI_EVENT_ACTION:
        if (g_pLocale) g_pLocale->SetCurrentLanguage(m_index);
        // An index outside 1 to 4 selects speech language 0, so 3 gives 3 and 0 gives 0.
        if (g_pSoundManager) g_pSoundManager->SetSpeechLanguage(m_index >= 1 && m_index <= 4 ? m_index : 0);
        g_stageSequencer.NextStage();
        return 1;
    default: return 0;
    }
}
