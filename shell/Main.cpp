// The process entry: the game takes nothing from the command line.
#include "shell/Shell.h"

int main() {
    static int instanceTag = 0;
    return WinMain(&instanceTag, nullptr, "", plat::SW_SHOWNORMAL);
}
