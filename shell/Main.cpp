// The process entry: the game takes nothing from the command line.
#include "platform/os/Os.h"
#include "shell/Shell.h"

int main() {
    static int instanceTag = 0;
    plat::ChooseProgramTime();
    return WinMain(&instanceTag, nullptr, "", plat::SW_SHOWNORMAL);
}
