/*
 * Holds the two volumes in fields that the sliders are bound to, and passes them on to the sound
 * manager and the settings store. Selecting or refreshing the screen loads the fields, a stored
 * setting taking precedence over the manager's volume, and then binds the sliders. A later step
 * event finds the new value already in the field, so the handler only has to apply and store it.
 */
#include "shell/screens/SoundOptionsScreen.h"

#include "media/sound/Sound.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/GameSettings.h"

namespace sound_options_screen {

float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

void BindSlider(CGUIScreen& screen, uint32_t id, float* field) {
    if (auto* slider = dynamic_cast<CGUISliderCtrl*>(screen.FindCtrl(id))) {
        // The slider works on the field itself, so the field must outlive the binding, as the
        // screen's members do.
        slider->SetValuePointer(field);
        slider->SetRange(0.0f, 1.0f, 0.1f);
        slider->Refresh();
    }
}

}  // namespace sound_options_screen

int CSoundOptionsScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    using namespace sound_options_screen;
    if (eventId == GUI_EVENT_SCREEN_SELECTED || eventId == GUI_EVENT_REFRESH) {
        if (g_pSoundManager) {
            m_soundVolume = g_pSoundManager->GetSoundVolume();
            m_musicVolume = g_pSoundManager->GetMusicVolume();
        }
        // A stored value is clamped before the slider sees it: 1.4 becomes 1.0.
        if (CGameSettings::ReadFloat("SoundVol", m_soundVolume)) m_soundVolume = Clamp01(m_soundVolume);
        if (CGameSettings::ReadFloat("MusicVol", m_musicVolume)) m_musicVolume = Clamp01(m_musicVolume);
        BindSlider(*this, kSoundSliderId, &m_soundVolume);
        BindSlider(*this, kMusicSliderId, &m_musicVolume);
        // Only a refresh applies the loaded volumes; selecting the screen leaves the manager
        // alone.
        if (eventId == GUI_EVENT_REFRESH && g_pSoundManager) {
            g_pSoundManager->SetSoundVolume(m_soundVolume);
            g_pSoundManager->SetMusicVolume(m_musicVolume);
        }
        return 1;
    }
    if (eventId != GUI_EVENT_INCREMENT && eventId != GUI_EVENT_DECREMENT) return 0;
    // Without the null test, a null sender would match a slider that the layout lacks.
    if (sender && sender == FindCtrl(kSoundSliderId)) {
        if (g_pSoundManager) g_pSoundManager->SetSoundVolume(m_soundVolume);
        CGameSettings::WriteFloat("SoundVol", m_soundVolume);
        return 1;
    }
    if (sender && sender == FindCtrl(kMusicSliderId)) {
        if (g_pSoundManager) g_pSoundManager->SetMusicVolume(m_musicVolume);
        CGameSettings::WriteFloat("MusicVol", m_musicVolume);
        return 1;
    }
    return 0;
}
