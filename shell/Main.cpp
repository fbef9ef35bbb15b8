// The process entry: the game takes nothing from the command line.
#include "platform/gfx/NullGfxDevice.h"
#include "platform/os/Os.h"
#include "shell/Shell.h"

int main() {
    static int instanceTag = 0;
    // Only tests read the null graphics device's trace in memory; a headless run writes it to
    // a file when OSTWICK_TRACE names one and otherwise does not format it at all.
    plat::KeepNullTraceInMemory(false);
    plat::ChooseProgramTime();
    return WinMain(&instanceTag, nullptr, "", plat::SW_SHOWNORMAL);
}
