// The reporting hook for bad or missing data and failed checks. Loaders pass their texts here
// and carry on without the item; nothing is shown to the player. Each report is one line in the
// system log (when it is open) and on stderr, so a broken data set can be diagnosed afterwards.
#pragma once

#include <cstdarg>

// Formats the report like printf and writes it; always returns 1. The owner window that the
// reports of the original named is not needed, since no box is shown.
int DebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
int DebugMessageV(const char* format, va_list args);

// Tests and tools may take the reports instead of stderr (the system log still gets them).
// The sink gets the finished line without its line end; null restores stderr.
using DebugMessageSink = void (*)(const char* line, void* user);
namespace debug_message {
extern DebugMessageSink g_sink;
extern void* g_sinkUser;
}  // namespace debug_message
// Only the tools and the tests divert the reports; the game keeps them on stderr.
inline void SetDebugMessageSink(DebugMessageSink sink, void* user) {
    debug_message::g_sink = sink;
    debug_message::g_sinkUser = user;
}
