#include "player/ControlAxes.h"

#include "player/LocalPlayer.h"

LocalPlayerAxes g_controlAxesStandIn[kControlAxesPlayers];

LocalPlayerAxes GetControlAxis(int32_t player)
{
    return player >= 0 && player < kControlAxesPlayers ? g_controlAxesStandIn[player] : LocalPlayerAxes{};
}

int32_t LocalPlayerOf(const void* unit)
{
    if (unit == nullptr) return -1;
    for (int32_t i = 0; i < kMaxLocalPlayers; ++i)
        if (g_localPlayers[i].controlledUnit == unit) return i;
    return -1;
}
