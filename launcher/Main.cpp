// The launcher program: launcherMain on the real system and the hook library it is linked
// against.
#include <iostream>

#include "launcher/Launcher.h"
#include "launcher/hook/Hook.h"

namespace {

// Keeps no state of its own; the order of the calls, such as taking the lock before starting the
// game, rests with launcherMain.
class SystemLauncherPlatform final : public launcher::LauncherPlatform {
public:
    plat::MutexResult CreateNamedMutex(std::string_view name) override { return plat::CreateNamedMutex(name); }
    void ReleaseNamedMutex(std::string_view name) override { plat::ReleaseNamedMutex(name); }
    int MessageBox(std::string_view text, std::string_view caption, uint32_t flags) override {
        return plat::MessageBox(text, caption, flags);
    }
    std::string ProgramDirectory() override { return plat::ProgramDirectory(); }
    std::vector<std::string> GetEnvironment() override { return plat::GetEnvironment(); }
    plat::ProcessId StartProcess(const std::string& path, const std::vector<std::string>& environment) override {
        return plat::StartProcess(path, environment);
    }
    int WaitProcess(plat::ProcessId process) override { return plat::WaitProcess(process); }
    // The leading :: reaches the hook library's C entry; without it the name would find this
    // member and call itself without end. The entry's int result is dropped.
    void InstallHook(uint32_t threadId) override { ::InstallHook(threadId); }
    void UninstallHook() override { ::UninstallHook(); }
    void Report(const std::string& text) override { std::cerr << text << '\n'; }
};

}  // namespace

int main() {
    SystemLauncherPlatform platform;
    // The result becomes the exit status: 1 after a game that ran and ended, 0 when none was
    // started, so a script must not read 1 as failure.
    return launcher::launcherMain(platform);
}
