// The PC screen of the sound and music volumes: two sliders over 0..1 that set the sound manager's
// volumes at once and keep them in the settings store ("SoundVol", "MusicVol").
#pragma once

#include <cstdint>

#include "shell/gui/GUIScreen.h"

class CSoundOptionsScreen : public CGUIScreen {
public:
    static constexpr uint32_t kSoundSliderId = 0x2CF5712Eu;
    static constexpr uint32_t kMusicSliderId = 0xEF12DF31u;

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    float GetSoundVolume() const { return m_soundVolume; }
    float GetMusicVolume() const { return m_musicVolume; }

private:
    float m_soundVolume = 0.0f;
    float m_musicVolume = 0.0f;
};
