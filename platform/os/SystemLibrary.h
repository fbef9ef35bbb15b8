// Libraries of the operating system that the game checks for before it starts. The game was
// written for a system where a networking helper library might be missing; here nothing of the
// kind is needed, so every such library counts as present unless a test says otherwise.
#pragma once

#include <string_view>

namespace plat {

// True unless absence was asked for, by SetSystemLibrariesAbsent or OSTWICK_SYSTEM_LIBRARIES=absent.
bool SystemLibraryPresent(std::string_view name);
void SetSystemLibrariesAbsent(bool absent);

}  // namespace plat
