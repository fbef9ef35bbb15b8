#include "shell/screens/HUDMessages.h"

HUDMessagesStandIn g_hudMessagesStandIn;

void ShowHUDMessage(uint32_t stringId, float time) { g_hudMessagesStandIn.shown.push_back({stringId, time}); }
