// The event log: one line for each thing that tells a level's story, for tests and for anyone
// following a run. OSTWICK_EVENT_LOG=<file> (read by the platform layer) names the file; without it
// nothing is written. Lines are "<frame> <kind> <fields>", the frame being the real clock's frame
// count; each line is flushed as it is written, so a run that stops still leaves its log.
// Kinds written here: "event" (a level event sent, with its words and answers); the other kinds
// are written by their owners.
#pragma once

#include <cstdio>

namespace eventlog {
// The log's file, once the variable has been read (g_checked); File() reads it the first time.
extern std::FILE* g_file;
extern bool g_checked;
std::FILE* File();
}  // namespace eventlog

// Appends one line when the log is on; the fields are formatted like printf.
void EventLogLine(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether a log file is being written (the variable is read once, at the first line). Inline:
// every script row call asks it, and with the log off that is all the row's logging costs.
inline bool EventLogOn() { return (eventlog::g_checked ? eventlog::g_file : eventlog::File()) != nullptr; }
namespace eventlog {
extern std::FILE* g_file;
extern bool g_checked;
}  // namespace eventlog
// Closes the log and reads the variable again at the next line (tests).
inline void EventLogReset() {
    if (eventlog::g_file) std::fclose(eventlog::g_file);
    eventlog::g_file = nullptr;
    eventlog::g_checked = false;
}
