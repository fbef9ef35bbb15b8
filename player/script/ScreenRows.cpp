// Screen rows that are built: the screen rectangles (the overlay sprites) and the level's debug
// text.
#include "player/script/ScriptRows.h"

#include <cstdarg>
#include <cstdio>

#include "media/movie/OverlaySpriteList.h"
#include "render/Primitives.h"

void script::MovieAddScreenRect(int32_t id, const float* rectangle, float value) {
    if (rectangle) ::OverlaySpriteAdd(id, rectangle, value);
}

// The level's own text, formatted with a bound: a text that does not fit the 1024-byte buffer is
// cut there, and one that would take the debug text past 1022 characters adds nothing.
void script::AppendDebugText(const char* format, ...) {
    if (!format) return;
    char text[kDebugTextSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    ::AppendDebugText("%s", text);
}
