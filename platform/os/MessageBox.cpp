// Message boxes and debugger output. The text always reaches stderr, so that a headless run or a
// log of a run on a desktop still shows what the player would have seen.
#include "platform/os/Os.h"

#include <SDL.h>

#include <iostream>

namespace plat {

namespace {

constexpr uint32_t kButtonMask = 0x0F;
constexpr uint32_t kIconMask = 0xF0;

uint32_t IconFlags(uint32_t flags) {
    switch (flags & kIconMask) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    case MB_ICONINFORMATION:
        return SDL_MESSAGEBOX_INFORMATION;
    default:
        return 0;
    }
}

int DefaultAnswer(uint32_t flags) {
    return (flags & kButtonMask) == MB_YESNO ? IDYES : IDOK;
}

int ShowDesktopBox(const std::string& text, const std::string& caption, uint32_t flags) {
    const uint32_t buttonsKind = flags & kButtonMask;
    if (buttonsKind != MB_OKCANCEL && buttonsKind != MB_YESNO) {
        if (SDL_ShowSimpleMessageBox(IconFlags(flags), caption.c_str(), text.c_str(), nullptr) != 0) {
            std::cerr << "message box not shown: " << SDL_GetError() << '\n';
        }
        return IDOK;
    }
    const bool yesNo = buttonsKind == MB_YESNO;
    const SDL_MessageBoxButtonData buttons[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, yesNo ? IDYES : IDOK, yesNo ? "Yes" : "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, yesNo ? IDNO : IDCANCEL, yesNo ? "No" : "Cancel"},
    };
    SDL_MessageBoxData data{};
    data.flags = IconFlags(flags);
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int chosen = -1;
    if (SDL_ShowMessageBox(&data, &chosen) != 0) {
        std::cerr << "message box not shown: " << SDL_GetError() << '\n';
        return DefaultAnswer(flags);
    }
    // Closing the box without a button counts as the escape button.
    return chosen < 0 ? buttons[1].buttonid : chosen;
}

}  // namespace

int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) {
    // Some boxes have no caption; a bare ": " would only look like a lost word.
    if (!caption.empty()) {
        std::cerr << caption << ": ";
    }
    std::cerr << text << '\n' << std::flush;
    if (!HasDisplay() || IsHeadless()) {
        return DefaultAnswer(flags);
    }
    return ShowDesktopBox(std::string(text), std::string(caption), flags);
}

void OutputDebugString(std::string_view text) {
    if (EnvInteger("OSTWICK_DEBUG", 0) == 1) {
        std::cerr << text << std::flush;
    }
}

}  // namespace plat
