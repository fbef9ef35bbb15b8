// The hook library: loaded by the launcher, which calls its two entries, and preloaded into the
// game, whose dialog layer finds its observer. It exports nothing else.
//
// OSTWICK_HOOK_LOG=<file> appends a line for each entry called ("InstallHook <id>",
// "UninstallHook"), so that tests can see what the launcher asked of it.
#include "launcher/hook/Hook.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "launcher/hook/Recaption.h"
#include "platform/dialog/DialogObserver.h"
#include "platform/os/Os.h"

namespace {

uint32_t g_hookedThread = 0;
launcher::RecaptionState g_recaption;

void logCall(const std::string& line) {
    const char* path = std::getenv("OSTWICK_HOOK_LOG");
    if (path == nullptr || path[0] == '\0') return;
    std::ofstream log(path, std::ios::app);
    log << line << '\n';
}

// Programs the game starts must not inherit the library: it takes itself out of the game's
// preload list as soon as it is loaded.
__attribute__((constructor)) void leavePreloadList() { plat::RemoveLibraryFromPreload(reinterpret_cast<const void*>(&leavePreloadList)); }

}  // namespace

OSTWICK_HOOK_EXPORT void OstwickDialogObserver(const OstwickDialogCalls* calls, OstwickDialog* dialog, int event) {
    if (calls == nullptr || calls->size < sizeof(OstwickDialogCalls)) return;
    launcher::recaptionSetupDialogs(g_recaption, *calls, dialog, event);
}

int InstallHook(uint32_t threadId) {
    g_hookedThread = threadId;
    // Formatted by hand: the standard library's number formatting would be exported.
    char line[32];
    std::snprintf(line, sizeof line, "InstallHook %u", threadId);
    logCall(line);
    return 1;
}

int UninstallHook() {
    g_hookedThread = 0;
    logCall("UninstallHook");
    return 1;
}
