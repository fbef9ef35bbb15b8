#include "Core/ServiceTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace service_trace {
bool g_recording = false;
std::vector<std::string> g_lines;
}  // namespace service_trace

namespace {

std::vector<std::string>& standInNames() {
    static std::vector<std::string> names;
    return names;
}

void appendTraceLine(const char* format, va_list args) {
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

void TraceStandInCall(const char* standIn, const char* format, ...) {
    RegisterStandIn(standIn);
    if (!service_trace::g_recording) return;
    va_list args;
    va_start(args, format);
    appendTraceLine(format, args);
    va_end(args);
}

void RegisterStandIn(const char* name) {
    for (const std::string& known : standInNames()) {
        if (known == name) return;
    }
    standInNames().emplace_back(name);
}

std::string StandInsInUse() {
    std::string text;
    for (const std::string& name : standInNames()) {
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}
