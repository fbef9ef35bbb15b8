// Start-up of the solver, its reports and its memory, and the value checks every entry point uses.
#include "platform/physics/PhysicsInternal.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace plat {

namespace phys_setup {
PhysReportHook g_reportHook = nullptr;
bool g_started = false;
bool g_haveAllocator = false;
PhysAllocator g_allocator{};

void ForwardSolverText(const char* kind, int errnum, const char* msg, va_list ap) {
    char text[512];
    vsnprintf(text, sizeof text, msg, ap);
    PhysReport("physics %s %d: %s", kind, errnum, text);
}
void SolverError(int errnum, const char* msg, va_list ap) { ForwardSolverText("error", errnum, msg, ap); }
void SolverDebug(int errnum, const char* msg, va_list ap) { ForwardSolverText("check failed", errnum, msg, ap); }
void SolverMessage(int errnum, const char* msg, va_list ap) { ForwardSolverText("message", errnum, msg, ap); }

void* Allocate(dsizeint size) { return g_allocator.allocate(size); }
void* Reallocate(void* block, dsizeint oldSize, dsizeint newSize) {
    return g_allocator.reallocate(block, oldSize, newSize);
}
void Release(void* block, dsizeint size) { g_allocator.release(block, size); }
}  // namespace phys_setup

void PhysReport(const char* format, ...) {
    char line[768];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (phys_setup::g_reportHook != nullptr) {
        phys_setup::g_reportHook(line);
    } else {
        fprintf(stderr, "%s\n", line);
    }
}

void PhysSetReportHook(PhysReportHook hook) { phys_setup::g_reportHook = hook; }

void PhysSetAllocator(const PhysAllocator& allocator) {
    if (phys_setup::g_started) {
        PhysReport("physics allocator not changed: the solver has already started");
        return;
    }
    if (allocator.allocate == nullptr || allocator.reallocate == nullptr || allocator.release == nullptr) {
        PhysReport("physics allocator refused: a function is missing");
        return;
    }
    phys_setup::g_allocator = allocator;
    phys_setup::g_haveAllocator = true;
}

void PhysStart() {
    if (phys_setup::g_started) {
        return;
    }
    dSetErrorHandler(&phys_setup::SolverError);
    dSetDebugHandler(&phys_setup::SolverDebug);
    dSetMessageHandler(&phys_setup::SolverMessage);
    if (phys_setup::g_haveAllocator) {
        dSetAllocHandler(&phys_setup::Allocate);
        dSetReallocHandler(&phys_setup::Reallocate);
        dSetFreeHandler(&phys_setup::Release);
    }
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    phys_setup::g_started = true;
}

void PhysClose() {
    if (!phys_setup::g_started) {
        return;
    }
    dCloseODE();
    phys_setup::g_started = false;
}

bool PhysIsStarted() { return phys_setup::g_started; }

bool PhysFinite(float value) { return std::isfinite(value); }
bool PhysFinite(const PhysVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool PhysCheckVec(const char* what, const PhysVec3& v) {
    if (PhysFinite(v)) {
        return true;
    }
    PhysReport("physics: %s (%g, %g, %g) refused: not a finite value", what, static_cast<double>(v.x),
               static_cast<double>(v.y), static_cast<double>(v.z));
    return false;
}

bool PhysCheckFloat(const char* what, float value) {
    if (std::isfinite(value)) {
        return true;
    }
    PhysReport("physics: %s %g refused: not a finite value", what, static_cast<double>(value));
    return false;
}

// The largest float stands for "no limit", as the callers' tables use it.
dReal PhysLimitValue(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 3.0e38f) {
        return dInfinity;
    }
    return value;
}

}  // namespace plat
