/*
 * Holds the interface mode; its setter drops requests while g_guiHidden is nonzero.
 */
#include "shell/InterfaceMode.h"

int32_t g_interfaceMode = 0;
int32_t g_guiHidden = 0;

void SetInterfaceMode(int32_t mode) {
    if (g_guiHidden) return;
    g_interfaceMode = mode;
}
