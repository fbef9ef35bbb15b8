#include "Core/ServiceTrace.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

bool s_traceRecording = false;

std::vector<std::string>& traceLines() {
    static std::vector<std::string> lines;
    return lines;
}

std::vector<std::string>& standInNames() {
    static std::vector<std::string> names;
    return names;
}

void appendTraceLine(const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    traceLines().emplace_back(line);
}

}  // namespace

void ServiceTraceStart() {
    traceLines().clear();
    s_traceRecording = true;
}

void ServiceTraceStop() { s_traceRecording = false; }

bool ServiceTraceRecording() { return s_traceRecording; }

void ServiceTrace(const char* format, ...) {
    if (!s_traceRecording) return;
    va_list args;
    va_start(args, format);
    appendTraceLine(format, args);
    va_end(args);
}

void TraceStandInCall(const char* standIn, const char* format, ...) {
    RegisterStandIn(standIn);
    if (!s_traceRecording) return;
    va_list args;
    va_start(args, format);
    appendTraceLine(format, args);
    va_end(args);
}

const std::vector<std::string>& ServiceTraceLines() { return traceLines(); }

int ServiceTraceFind(const char* prefix, int from) {
    const std::vector<std::string>& lines = traceLines();
    const size_t length = std::strlen(prefix);
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < lines.size(); ++i) {
        if (lines[i].compare(0, length, prefix) == 0) return static_cast<int>(i);
    }
    return -1;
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
