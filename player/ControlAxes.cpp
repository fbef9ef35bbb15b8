/*
 * Copies a local player's record into a fresh axes struct, and finds which local player controls a
 * given object.
 */
#include "player/ControlAxes.h"

#include "player/LocalPlayer.h"

LocalPlayerAxes GetControlAxis(int32_t player)
{
    // Member defaults make this neutral, so player 4 or -1 gets zeros.
    LocalPlayerAxes axes;
    if (player < 0 || player >= kControlAxesPlayers) return axes;
    const CLocalPlayer& p = g_localPlayers[player];
    axes.stickX = p.turn;
    // A recorded forward of -1 becomes stickForward 1.
    axes.stickForward = -p.forward;
    axes.stickSide = p.strafe;
    axes.analogueTurn = p.analogueTurn;
    axes.analogueForward = p.analogueForward;
    axes.controlMode = p.controlMode;
    axes.freeLook = p.freeLook;
    axes.preciseAim = p.preciseAim;
    axes.fineTurn = p.fineTurn;
    axes.inputLocked = p.controlSuspended;
    axes.lookX = p.aimYaw;
    axes.lookY = p.aimPitch;
    return axes;
}

int32_t LocalPlayerOf(const void* unit)
{
    // A null would match a record whose controlledUnit is null.
    if (unit == nullptr) return -1;
    for (int32_t i = 0; i < kMaxLocalPlayers; ++i)
        if (g_localPlayers[i].controlledUnit == unit) return i;
    return -1;
}
