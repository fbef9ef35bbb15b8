#include "platform/os/Os.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace plat {

std::string GetUserName() {
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return found->pw_name;
    }
    // Containers often run under a numeric id with no account entry.
    std::string name = EnvText("LOGNAME");
    if (name.empty()) {
        name = EnvText("USER");
    }
    return name;
}

}  // namespace plat
