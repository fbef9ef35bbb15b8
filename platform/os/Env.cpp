// Run mode and automation variables. The game reads no command line; the platform layer alone
// reads these variables, so tests and scripts can steer a run without touching game code.
#include "platform/os/Os.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

long EnvInteger(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || text[0] == '\0') {
        return fallback;
    }
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // A half-number ("3x") or one out of range is as good as unset: guessing would hide a typo.
    if (errno != 0 || end == text || *end != '\0') {
        return fallback;
    }
    return value;
}

std::string EnvText(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::string(text) : std::string();
}

bool IsHeadless() {
    return EnvInteger("OSTWICK_HEADLESS", 0) != 0;
}

bool HasDisplay() {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        return false;
    }
    // These drivers open no desktop, so a message box through them would never be seen.
    const std::string driver = EnvText("SDL_VIDEODRIVER");
    return driver != "offscreen" && driver != "dummy";
}

}  // namespace plat
