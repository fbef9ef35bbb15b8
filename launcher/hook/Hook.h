// The hook library's entries the launcher calls, as it is linked against the library.
// InstallHook is given the game's main thread (on Linux the game's process id); UninstallHook
// undoes it once the game has ended. In the launcher's process they only note the call: the
// dialogs are re-captioned inside the game, where the library is preloaded (Recaption.h).
#pragma once

#include <stdint.h>

#define OSTWICK_HOOK_EXPORT extern "C" __attribute__((visibility("default")))

OSTWICK_HOOK_EXPORT int InstallHook(uint32_t threadId);
OSTWICK_HOOK_EXPORT int UninstallHook();
