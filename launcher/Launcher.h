// The launcher of the localised edition: keeps one copy of itself running, starts the game with
// the hook library preloaded (the library re-captions the game's set-up dialogs from inside),
// and waits for the game to end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/Os.h"

namespace launcher {

inline constexpr const char* kMutexName = "0xbe8e2ce1, 0xdab6, 0x11d6, 0xad, 0xd0, 0x0, 0xe0, 0x4c, 0x53, 0xf6, 0xe6";
inline constexpr const char* kGameImage = "Ostwick.bin";
inline constexpr const char* kHookLibrary = "libOstwickHook.so";
inline constexpr const char* kAlreadyRunningText = "应用程序已经运行";
inline constexpr const char* kAlreadyRunningCaption = "错误";

// What the launcher asks of the system and of the hook library.
class LauncherPlatform {
public:
    virtual ~LauncherPlatform() = default;
    virtual plat::MutexResult CreateNamedMutex(std::string_view name) = 0;
    virtual void ReleaseNamedMutex(std::string_view name) = 0;
    virtual int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) = 0;
    virtual std::string ProgramDirectory() = 0;
    virtual std::vector<std::string> GetEnvironment() = 0;
    // 0 when the program cannot be started.
    virtual plat::ProcessId StartProcess(const std::string& path, const std::vector<std::string>& environment) = 0;
    virtual int WaitProcess(plat::ProcessId process) = 0;
    virtual void InstallHook(uint32_t threadId) = 0;
    virtual void UninstallHook() = 0;
    // Reports what goes wrong without stopping the launcher.
    virtual void Report(const std::string& text) = 0;
};

// The environment the game starts with: the launcher's own, with the hook library first in
// LD_PRELOAD and whatever the user preloads after it. A path the loader cannot take (one with a
// space or a colon) is reported, and the game starts without the hook.
std::vector<std::string> gameEnvironment(const std::vector<std::string>& environment, const std::string& hookPath,
                                         LauncherPlatform& platform);

// The program's entry: 0 when a copy already runs or the game cannot be started, 1 after the
// game has ended.
int launcherMain(LauncherPlatform& platform);

}  // namespace launcher
