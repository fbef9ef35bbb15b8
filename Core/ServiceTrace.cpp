/*
 * Holds the trace's flag and lines, and turns each printf-style call into one stored line while
 * the flag is set.
 */
#include "Core/ServiceTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace service_trace {
bool g_recording = false;
std::vector<std::string> g_lines;
}  // namespace service_trace

namespace {

void appendTraceLine(const char* format, va_list args) {
    // vsnprintf cuts a longer line to 511 characters plus the terminator.
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    service_trace::g_lines.emplace_back(line);
}

}  // namespace

bool ServiceTraceRecording() { return service_trace::g_recording; }

void ServiceTrace(const char* format, ...) {
    if (!service_trace::g_recording) return;
    va_list args;
    va_start(args, format);
    appendTraceLine(format, args);
    va_end(args);
}
