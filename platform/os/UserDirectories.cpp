// The per-user roots. The memory tracker works out the state folder by the same rules without
// allocating (it runs before the heap may be used), so any change here must be made there too.
#include "platform/os/Os.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// Unset and empty are the same: an empty XDG variable must not put files in the current folder.
std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] != '\0') ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return found->pw_dir;
    }
    return "/tmp";
}

// OSTWICK_HOME first, then the XDG variable, then the XDG default below the home folder.
std::string Root(const char* homeSub, const char* xdgName, const char* xdgDefault, const char* xdgSub) {
    const std::string ostwickHome = NonEmptyEnv("OSTWICK_HOME");
    if (!ostwickHome.empty()) {
        return ostwickHome + "/" + homeSub;
    }
    std::string base = NonEmptyEnv(xdgName);
    if (base.empty()) {
        base = HomeDirectory() + "/" + xdgDefault;
    }
    return xdgSub[0] != '\0' ? base + "/" + xdgSub : base;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::string ConfigDirectory() {
    return Root("config", "XDG_CONFIG_HOME", ".config", "ostwick");
}

std::string DocumentsDirectory() {
    return Root("documents", "XDG_DATA_HOME", ".local/share", "");
}

std::string StateDirectory() {
    return Root("state", "XDG_STATE_HOME", ".local/state", "ostwick");
}

std::string MapDrivePath(std::string_view gamePath) {
    if (gamePath.size() < 2 || (gamePath[0] != 'C' && gamePath[0] != 'c') || gamePath[1] != ':') {
        return std::string(gamePath);
    }
    std::string_view rest = gamePath.substr(2);
    while (!rest.empty() && IsSeparator(rest.front())) {
        rest.remove_prefix(1);
    }
    std::string mapped = StateDirectory();
    if (!rest.empty()) {
        mapped += '/';
        mapped += MapSlashes(rest);
    }
    return mapped;
}

}  // namespace plat
