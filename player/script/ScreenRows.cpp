// Pause, screen-text and in-game screen rows: pausing for a time, one-frame texts, the message
// strip and the message box of the in-game screen (only while it is current), its timer and
// panels, the display name of the player's own key for a control, the overlay sprites and the
// level's debug text.
#include "player/script/ScriptRows.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Core/DebugMessage.h"
#include "Core/Locale.h"
#include "Core/StrUtil.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "render/Primitives.h"
#include "shell/GameLinks.h"
#include "shell/GamePause.h"
#include "shell/GameSystem.h"
#include "shell/ScreenText.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIScreen.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDMessageCtrl.h"
#include "shell/screens/HUDMessages.h"
#include "shell/screens/HUDScreen.h"
#include "shell/screens/HUDTimerCtrl.h"
#include "shell/screens/ScreenCtrls.h"

namespace screenrows {

constexpr uint32_t kResumeTimerFlags = TF_PROTECTED | TF_ONESHOT | TF_REALCLOCK;
constexpr uint32_t kTimerDisplayIds[2] = {0x6412152Bu, 0x9CC4EE71u};
constexpr uint32_t kPanelIds[4] = {0x2D709F51u, 0x95B286BCu, 0x5499A099u, 0xFFBC9E24u};

// The controls of codes 0 to 30; strafe-left and turn-left are followed by their other side.
constexpr int32_t kCodeControls[31] = {5,  8,  9,  7,  2,  1,  23, 0,  14, 15, 17, 18, 22, 12, 4, 48,
                                       20, 21, 16, 35, 47, 50, 51, 49, 52, 53, 54, 55, 56, 57, 3};
constexpr const char16_t* kNoKeyText = u"We don't have a string for this";
constexpr int kCodeBuffers = 5;
constexpr int kCodeBufferSize = 64;
char16_t g_codeBuffers[kCodeBuffers][kCodeBufferSize];
int g_nextCodeBuffer = 0;

// The game's shared message buffer of the formatted row.
char16_t g_message[kMessageSize];
constexpr int kMostConversions = 8;

CGUIScreen* Hud() { return g_gameScreens.hud; }

bool HudIsCurrent() { return g_pGUI && Hud() && g_pGUI->GetCurrentScreen() == Hud(); }

// The hint rule: on difficulty 1 no hints past the ninth level, on difficulty 2 none past the third.
bool HintShown() {
    const int32_t difficulty = GameLinks().GetDifficulty();
    const int32_t level = g_stageSequencer.GetLevelNumber();
    return !(difficulty == 1 && level > 8) && !(difficulty == 2 && level > 2);
}

// Null for an id without text: the locale's "*no string*" is not shown to the player.
const char16_t* LocalisedText(uint32_t textId) {
    if (!g_pLocale || !g_pLocale->HasString(textId)) return nullptr;
    const char16_t* text = g_pLocale->GetString(textId);
    return text && text[0] ? text : nullptr;
}

void QueueInBox(const char16_t* text) {
    if (!HudIsCurrent() || !text) return;
    if (auto* box = dynamic_cast<CHUDMessageBoxCtrl*>(Hud()->FindCtrl(CHUDScreen::kMessageBoxId))) {
        box->AddMessage(text, 0, 1);
    }
}

void ShowHudCtrl(uint32_t id, int32_t on) {
    CGUIBaseCtrl* control = Hud() ? Hud()->FindCtrl(id) : nullptr;
    if (!control) return;
    if (on == 1) {
        ShowScreenCtrl(control);
    } else {
        HideScreenCtrl(control);
    }
}

void ResumeFromTimer(TimerRecord* timer) { script::GameResumeCallback(reinterpret_cast<OwTimerItem*>(timer)); }

void Append(char16_t* buffer, size_t size, const char16_t* text) {
    size_t length = 0;
    while (length < size && buffer[length]) ++length;
    for (; text && *text && length + 1 < size; ++text) buffer[length++] = *text;
    if (length < size) buffer[length] = 0;
}

// The display text of the first key or mouse binding of the control in binding set 0.
void AppendBindingText(char16_t* buffer, size_t size, int32_t control) {
    for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot) {
        const int32_t binding = g_pControlMapper->GetBinding(0, slot, static_cast<uint32_t>(control));
        const int32_t kind = BindingClassOf(binding);
        if (binding == kBindingUnbound || kind == BINDING_JOY_AXIS || kind == BINDING_JOY_BUTTON || kind == BINDING_NONE)
            continue;
        Append(buffer, size, bindingDisplayText(binding));
        return;
    }
    Append(buffer, size, kNoKeyText);
}

// Whether a localised format may be given the level's arguments: integer and character
// conversions and UTF-16 texts, with flags, width and precision, at most eight of them.
bool IsSafeFormat(const char16_t* format) {
    int conversions = 0;
    for (const char16_t* c = format; *c; ++c) {
        if (*c != u'%') continue;
        ++c;
        if (*c == u'%') continue;
        while (*c == u'-' || *c == u'+' || *c == u' ' || *c == u'#' || *c == u'0') ++c;
        while (*c >= u'0' && *c <= u'9') ++c;
        if (*c == u'.') {
            ++c;
            while (*c >= u'0' && *c <= u'9') ++c;
        }
        switch (*c) {
        case u'd': case u'i': case u'u': case u'x': case u'X': case u'c': case u's':
            if (++conversions > kMostConversions) return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace screenrows

bool script::FormatLocalisedText(char16_t* buffer, size_t size, const char16_t* format, va_list arguments) {
    if (!buffer || size == 0) return false;
    buffer[0] = 0;
    if (!format) return false;
    if (!screenrows::IsSafeFormat(format)) {
        screenrows::Append(buffer, size, format);
        return false;
    }
    WVsnprintf(buffer, size, format, arguments);
    return true;
}

void script::GameResumeCallback(OwTimerItem* /*item*/) { setGamePaused(0, 0); }

// The resume runs on the real clock, which goes on while the game clock stands. A time of 0
// leaves the game paused until something else resumes it. The timer is not saved.
void script::GamePauseFor(uint32_t duration) {
    if (duration != 0 && g_pTimerManager) {
        TimerRequest request;
        request.callback = &screenrows::ResumeFromTimer;
        request.delay = duration;
        request.flags = screenrows::kResumeTimerFlags;
        g_pTimerManager->AddTimer(request);
    }
    setGamePaused(1, PAUSE_KEEP_REAL_CLOCK);
}

// The colour's channels are truncated to 8 bits each, as the levels' colours always were.
int32_t script::ScreenTextAdd(const char* text, float x, float y, int32_t placement, float scale, float red,
                              float green, float blue) {
    if (!g_pScreenText || !text) return g_pScreenText ? g_pScreenText->Count() : 0;
    const auto channel = [](float value) {
        const float scaled = std::clamp(value * 255.0f, -1.0e9f, 1.0e9f);
        return static_cast<uint32_t>(static_cast<int32_t>(scaled)) & 0xFFu;
    };
    const uint32_t colour = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
    return g_pScreenText->AddA(text, x, y, static_cast<uint8_t>(placement & 0x7F), scale, colour, 0);
}

void script::HudShowMessageTimed(uint32_t textId, uint32_t duration) {
    if (screenrows::HudIsCurrent()) ShowHUDMessage(textId, static_cast<float>(duration));
}

void script::HudClearMessage() {
    if (!screenrows::HudIsCurrent()) return;
    if (auto* strip = dynamic_cast<CHUDMessageCtrl*>(screenrows::Hud()->FindCtrl(CHUDScreen::kMessageStripId))) {
        strip->ResetMessages();
    }
}

void script::HudShowMessage(uint32_t textId) { screenrows::QueueInBox(screenrows::LocalisedText(textId)); }

void script::HudShowHint(uint32_t textId) {
    if (screenrows::HintShown()) HudShowMessage(textId);
}

void script::HudCloseMessage() {
    if (screenrows::HudIsCurrent()) CloseHUDBox(screenrows::Hud());
}

// A text id without text shows nothing (the shared buffer keeps the last message but is not shown
// again). A format with other conversions than the levels' own is shown as it stands.
void script::HudShowMessageFormatted(uint32_t textId, int32_t always, ...) {
    if (always == 0 && !screenrows::HintShown()) return;
    const char16_t* format = screenrows::LocalisedText(textId);
    if (!format) return;
    va_list arguments;
    va_start(arguments, always);
    const bool formatted = FormatLocalisedText(screenrows::g_message, screenrows::kMessageSize, format, arguments);
    va_end(arguments);
    if (!formatted) DebugMessage("HudShowMessageFormatted: text %08x is not a format the levels may fill; shown as it stands", textId);
    screenrows::QueueInBox(screenrows::g_message);
}

// Five buffers in turn: an answer stays as it is for five further calls.
// Null without the control mapper (before the game's start-up).
const char16_t* script::LocaleGetCodeString(int32_t code) {
    if (!g_pControlMapper) return nullptr;
    char16_t* buffer = screenrows::g_codeBuffers[screenrows::g_nextCodeBuffer];
    screenrows::g_nextCodeBuffer = (screenrows::g_nextCodeBuffer + 1) % screenrows::kCodeBuffers;
    buffer[0] = 0;
    const size_t size = screenrows::kCodeBufferSize;
    if (code < 0 || code >= static_cast<int32_t>(std::size(screenrows::kCodeControls))) {
        screenrows::Append(buffer, size, screenrows::kNoKeyText);
        return buffer;
    }
    const int32_t control = screenrows::kCodeControls[code];
    screenrows::AppendBindingText(buffer, size, control);
    if (control == 9 || control == 7) {
        screenrows::Append(buffer, size, u"+");
        screenrows::AppendBindingText(buffer, size, control == 9 ? 10 : 6);
    }
    return buffer;
}

void script::MovieAddScreenRect(int32_t id, const float* rectangle, float value) {
    if (rectangle) ::OverlaySpriteAdd(id, rectangle, value);
}

void script::HudStartTimer(uint32_t duration) {
    if (g_pHUDTimerCtrl) g_pHUDTimerCtrl->Start(duration);
}

// Nothing without the first display; a missing second one is skipped.
void script::HudShowTimer(int32_t on) {
    if (!screenrows::Hud() || !screenrows::Hud()->FindCtrl(screenrows::kTimerDisplayIds[0])) return;
    for (uint32_t id : screenrows::kTimerDisplayIds) screenrows::ShowHudCtrl(id, on);
}

void script::HudShowPanelA(int32_t on) { screenrows::ShowHudCtrl(screenrows::kPanelIds[0], on); }
void script::HudShowPanelB(int32_t on) { screenrows::ShowHudCtrl(screenrows::kPanelIds[1], on); }
void script::HudShowPanelC(int32_t on) { screenrows::ShowHudCtrl(screenrows::kPanelIds[2], on); }
void script::HudShowPanelD(int32_t on) { screenrows::ShowHudCtrl(screenrows::kPanelIds[3], on); }

// The level's own text, formatted with a bound: a text that does not fit the 1024-byte buffer is
// cut there, and one that would take the debug text past 1022 characters adds nothing.
void script::AppendDebugText(const char* format, ...) {
    if (!format) return;
    char text[kDebugTextSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ::AppendDebugText("%s", text);
}
