/*
 * Ties two sliders to player 0's mouse sensitivities, which run the opposite way to the slider
 * values. Being selected fills the slider fields and binds the sliders to them; each step of a
 * slider is then turned back into a sensitivity, given to the player and stored. The defaults
 * button changes the fields, the player and the toggles in memory.
 */
#include "shell/screens/MouseOptionsScreen.h"

#include "player/LocalPlayer.h"
#include "shell/gui/GUISliderCtrl.h"
#include "shell/screens/GameSettings.h"
#include "shell/screens/OptionToggleCtrl.h"

namespace mouse_options_screen {

// Subtracting from 300 converts in both directions: slider 0 is sensitivity 300, and slider 200 is
// sensitivity 100.
constexpr float kSliderTop = 300.0f;

// A stored sensitivity within 100..300 gives the slider 300 - sensitivity.
void ReadSensitivity(const char* name, float& sliderValue) {
    float stored = 0.0f;
    // On a failed read the slider value stays as the caller set it.
    if (!CGameSettings::ReadFloat(name, stored)) return;
    // Clamping keeps the result inside the slider's range of 0 to 200: a stored 350 becomes 300
    // and gives 0.
    if (stored < 100.0f) stored = 100.0f;
    if (stored > 300.0f) stored = 300.0f;
    sliderValue = kSliderTop - stored;
}

void BindSlider(CGUIScreen& screen, uint32_t id, float* field) {
    if (auto* slider = dynamic_cast<CGUISliderCtrl*>(screen.FindCtrl(id))) {
        // The slider works directly on the screen's field, so the field must live as long as the
        // slider uses it.
        slider->SetValuePointer(field);
        slider->SetRange(0.0f, 200.0f, 10.0f);
        slider->Refresh();
    }
}

void ShowToggle(CGUIScreen& screen, uint32_t id, uint8_t value) {
    if (auto* toggle = dynamic_cast<COptionToggleCtrl*>(screen.FindCtrl(id))) {
        toggle->ShowValue(value);
        toggle->Refresh();
    }
}

}  // namespace mouse_options_screen

CMouseOptionsScreen::CMouseOptionsScreen()
    : m_horizontal(mouse_options_screen::kSliderTop - g_localPlayers[0].mouseHorizontalSensitivity),
      m_vertical(mouse_options_screen::kSliderTop - g_localPlayers[0].mouseVerticalSensitivity) {}

int CMouseOptionsScreen::OnEvent(int32_t eventId, CGUIObject* sender) {
    using namespace mouse_options_screen;
    CLocalPlayer& player = g_localPlayers[0];
    if (eventId == GUI_EVENT_SCREEN_SELECTED) {
        // The player's values go in first as the fallback for a setting that cannot be read.
        m_horizontal = kSliderTop - player.mouseHorizontalSensitivity;
        m_vertical = kSliderTop - player.mouseVerticalSensitivity;
        ReadSensitivity("MouseHSens", m_horizontal);
        ReadSensitivity("MouseVSens", m_vertical);
        BindSlider(*this, kHorizontalSliderId, &m_horizontal);
        BindSlider(*this, kVerticalSliderId, &m_vertical);
        if (CGUIBaseCtrl* accel = FindCtrl(kAccelToggleId)) {
            accel->SetFlags(static_cast<uint16_t>(accel->GetFlags() & ~GUI_FLAG_VISIBLE));
            accel->SendEvent(GUI_EVENT_HIDE);
        }
        return 1;
    }
    if ((eventId == GUI_EVENT_INCREMENT || eventId == GUI_EVENT_DECREMENT) && sender) {
        if (sender == FindCtrl(kHorizontalSliderId)) {
            // The slider has already changed the field when this event arrives, so a field of 60
            // gives sensitivity 240.
            player.mouseHorizontalSensitivity = kSliderTop - m_horizontal;
            CGameSettings::WriteFloat("MouseHSens", player.mouseHorizontalSensitivity);
            return 1;
        }
        if (sender == FindCtrl(kVerticalSliderId)) {
            player.mouseVerticalSensitivity = kSliderTop - m_vertical;
            CGameSettings::WriteFloat("MouseVSens", player.mouseVerticalSensitivity);
            return 1;
        }
        return 0;
    }
    if (eventId == GUI_EVENT_ACTION && sender && sender == FindCtrl(kDefaultsButtonId)) {
        // The store is left alone: each value is written when its control next changes.
        m_horizontal = 100.0f;
        m_vertical = 100.0f;
        player.mouseHorizontalSensitivity = 200.0f;
        player.mouseVerticalSensitivity = 200.0f;
        player.mouseInvert = 0;
        player.mouseVerticalInvert = 0;
        ShowToggle(*this, kInvertToggleId, 0);
        player.mouseAcceleration = 1;
        ShowToggle(*this, kAccelToggleId, 1);
        return 1;
    }
    return 0;
}
