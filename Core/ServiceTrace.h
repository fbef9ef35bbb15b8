// The service trace: stand-ins for subsystems that are not built yet write one line per call
// (the operation and its arguments) here, so that tests can check what the game asked of them
// and in which order. Lines are kept only while a test has started the recording. Each stand-in
// also names itself once it is called, so that a run can say which stand-ins it leaned on.
#pragma once

#include <string>
#include <vector>

// Starts recording with an empty trace; Stop keeps the lines until the next start.
void ServiceTraceStart();
void ServiceTraceStop();
bool ServiceTraceRecording();
// Appends one formatted line while recording; nothing otherwise.
void ServiceTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
const std::vector<std::string>& ServiceTraceLines();
// The index of the first line that starts with the text at or after `from`; -1 when none does.
int ServiceTraceFind(const char* prefix, int from = 0);

// What every stand-in call does: marks the stand-in as used and appends the formatted line.
void TraceStandInCall(const char* standIn, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Marks a stand-in as used (once per name, in the order first used).
void RegisterStandIn(const char* name);
// "name, name, ..." of the stand-ins used so far; empty when none.
std::string StandInsInUse();
