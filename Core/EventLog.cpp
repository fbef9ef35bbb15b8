/*
 * Writes event lines through one shared file handle, which File() opens at its first call and then
 * reuses.
 */
#include "Core/EventLog.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Core/Clock.h"
#include "platform/os/Os.h"

namespace eventlog {

std::FILE* g_file = nullptr;
bool g_checked = false;

std::FILE* File() {
    if (!g_checked) {
        // Marked even when the open fails, so a bad path is not retried at every line.
        g_checked = true;
        const std::string path = plat::EnvText("OSTWICK_EVENT_LOG");
        if (!path.empty()) g_file = std::fopen(path.c_str(), "w");
    }
    return g_file;
}

}  // namespace eventlog

void EventLogLine(const char* kind, const char* format, ...) {
    std::FILE* file = eventlog::File();
    if (!file) return;
    char fields[1024];
    va_list args;
    va_start(args, format);
    // Fields beyond 1023 characters are cut.
    std::vsnprintf(fields, sizeof fields, format, args);
    va_end(args);
    // Without a clock the line carries frame 0.
    const unsigned frame = g_pRealClock ? g_pRealClock->GetFrameCounter() : 0u;
    std::fprintf(file, "%u %s %s\n", frame, kind ? kind : "", fields);
    std::fflush(file);
}
