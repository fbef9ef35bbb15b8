/*
 * Formats a printf-style line into a fixed stack buffer and appends it to the debug text, unless
 * the switch is zero.
 */
#include "player/PlayerCameraDebug.h"

#include <cstdarg>
#include <cstdio>

#include "render/Primitives.h"

int32_t g_playerCameraDebugText = 0;

void CameraDebugText(const char* format, ...) {
    if (g_playerCameraDebugText == 0) return;
    char text[kDebugTextSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    AppendDebugText("%s", text);
}
