#include "Core/DebugMessage.h"

#include "Core/LogFile.h"

#include <cstdio>
#include <cstring>

namespace debug_message {
DebugMessageSink g_sink = nullptr;
void* g_sinkUser = nullptr;
}  // namespace debug_message

int DebugMessageV(const char* format, va_list args)
{
    if (!format) return 1;
    // Reports are short; a longer one is cut rather than allocated, because this runs on the
    // error paths of loaders that may be short of memory.
    char line[1024];
    std::vsnprintf(line, sizeof(line), format, args);
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;

    g_SystemLog.WriteLine(line);
    if (debug_message::g_sink) {
        debug_message::g_sink(line, debug_message::g_sinkUser);
    } else {
        std::fprintf(stderr, "Ostwick: %s\n", line);
    }
    return 1;
}

int DebugMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DebugMessageV(format, args);
    va_end(args);
    return 1;
}
