/*
 * Answers from one process-wide flag and an environment variable, ignoring the library's name;
 * either alone makes every library absent.
 */
#include "platform/os/SystemLibrary.h"

#include "platform/os/Os.h"

namespace plat {

namespace {

bool g_absent = false;

}  // namespace

bool SystemLibraryPresent(std::string_view) {
    return !g_absent && EnvText("OSTWICK_SYSTEM_LIBRARIES") != "absent";
}

void SetSystemLibrariesAbsent(bool absent) { g_absent = absent; }

}  // namespace plat
