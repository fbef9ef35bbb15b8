// The player camera's lines for the on-screen debug text, written only while the camera's debug
// output is switched on (off by default), so that a frame's text is not filled by them.
#pragma once

#include <cstdint>

extern int32_t g_playerCameraDebugText;
void CameraDebugText(const char* format, ...) __attribute__((format(printf, 1, 2)));
