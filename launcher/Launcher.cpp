// The launcher's steps. It never polls: the dialogs are re-captioned inside the game by the
// preloaded hook library, so the launcher only waits for the game's end.
#include "launcher/Launcher.h"

namespace launcher {

namespace {

constexpr std::string_view kPreloadPrefix = "LD_PRELOAD=";

std::string joinPath(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::vector<std::string> gameEnvironment(const std::vector<std::string>& environment, const std::string& hookPath,
                                         LauncherPlatform& platform) {
    // The loader splits the list at spaces and colons; such a path would name other files.
    if (hookPath.find_first_of(" :") != std::string::npos) {
        platform.Report("launcher: the hook library's path \"" + hookPath +
                        "\" holds a space or a colon, which LD_PRELOAD cannot carry; the game starts without it");
        return environment;
    }
    std::vector<std::string> result;
    result.reserve(environment.size() + 1);
    std::string preload = std::string(kPreloadPrefix) + hookPath;
    for (const std::string& variable : environment) {
        if (variable.starts_with(kPreloadPrefix)) {
            const std::string_view userValue = std::string_view(variable).substr(kPreloadPrefix.size());
            if (!userValue.empty()) preload += ":" + std::string(userValue);
        } else {
            result.push_back(variable);
        }
    }
    result.push_back(preload);
    return result;
}

int launcherMain(LauncherPlatform& platform) {
    // One copy at a time; the lock is held until the game has ended.
    const plat::MutexResult mutex = platform.CreateNamedMutex(kMutexName);
    if (mutex == plat::MutexResult::AlreadyExists) {
        platform.MessageBox(kAlreadyRunningText, kAlreadyRunningCaption, plat::MB_OK);
        return 0;
    }
    if (mutex != plat::MutexResult::Created) {
        platform.Report("launcher: the single-instance lock cannot be taken; going on without it");
    }

    // The game beside the launcher, by its full path: a program of that name in the working
    // folder or on the search path is never started.
    const std::string programDirectory = platform.ProgramDirectory();
    const std::string game = joinPath(programDirectory, kGameImage);
    const std::vector<std::string> environment =
        gameEnvironment(platform.GetEnvironment(), joinPath(programDirectory, kHookLibrary), platform);
    const plat::ProcessId process = platform.StartProcess(game, environment);
    if (process <= 0) return 0;

    platform.InstallHook(static_cast<uint32_t>(process));
    // The wait also ends when the game ends or dies before its launch dialog appears.
    platform.WaitProcess(process);
    platform.UninstallHook();
    platform.ReleaseNamedMutex(kMutexName);
    return 1;
}

}  // namespace launcher
