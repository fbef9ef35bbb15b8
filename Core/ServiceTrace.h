// The service trace: subsystems write one line per call (the operation and its arguments) here,
// so that tests can check what the game asked of them and in which order. Lines are kept only
// while a test has started the recording.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace service_trace {
extern bool g_recording;
extern std::vector<std::string> g_lines;
}  // namespace service_trace

// Starts recording with an empty trace; Stop keeps the lines until the next start.
inline void ServiceTraceStart() {
    service_trace::g_lines.clear();
    service_trace::g_recording = true;
}
inline void ServiceTraceStop() { service_trace::g_recording = false; }
bool ServiceTraceRecording();
// Appends one formatted line while recording; nothing otherwise.
void ServiceTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline const std::vector<std::string>& ServiceTraceLines() { return service_trace::g_lines; }
// The index of the first line that starts with the text at or after `from`; -1 when none does.
inline int ServiceTraceFind(const char* prefix, int from = 0) {
    const std::string start(prefix);
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < service_trace::g_lines.size(); ++i) {
        if (service_trace::g_lines[i].compare(0, start.size(), start) == 0) return static_cast<int>(i);
    }
    return -1;
}
