// Start-up of the solver, its reports and its memory, and the value checks every entry point uses.
#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Blocks the solver gives back are kept, by power-of-two size, for its next requests: some of its
// arrays are made anew in every step (the sweep-and-prune space's list of overlapping pairs grows
// from nothing in each collision pass), and from the second step on they then come from here
// instead of the caller's allocator. Requests up to 1 MB are rounded up to their size class.
constexpr int kSmallestClass = 4;   // 16 bytes
constexpr int kLargestClass = 20;   // 1 MB
constexpr int kKeptPerClass = 8;
struct KeptBlocks {
    void* blocks[kKeptPerClass];
    int count = 0;
};
KeptBlocks g_kept[kLargestClass + 1];

int SizeClass(dsizeint size) {
    int c = kSmallestClass;
    while (c <= kLargestClass && (static_cast<dsizeint>(1) << c) < size) {
        ++c;
    }
    return c;  // past kLargestClass: not rounded, not kept
}
dsizeint ClassBytes(int c, dsizeint size) { return c <= kLargestClass ? static_cast<dsizeint>(1) << c : size; }

void* Allocate(dsizeint size) {
    const int c = SizeClass(size);
    if (c <= kLargestClass && g_kept[c].count > 0) {
        return g_kept[c].blocks[--g_kept[c].count];
    }
    return g_allocator.allocate(ClassBytes(c, size));
}
void Release(void* block, dsizeint size) {
    if (block == nullptr) {
        return;
    }
    const int c = SizeClass(size);
    if (c <= kLargestClass && g_kept[c].count < kKeptPerClass) {
        g_kept[c].blocks[g_kept[c].count++] = block;
        return;
    }
    g_allocator.release(block, ClassBytes(c, size));
}
void* Reallocate(void* block, dsizeint oldSize, dsizeint newSize) {
    const int before = SizeClass(oldSize);
    if (block != nullptr && before <= kLargestClass && before == SizeClass(newSize)) {
        return block;  // the block already holds its class's bytes
    }
    void* fresh = Allocate(newSize);
    if (fresh != nullptr && block != nullptr) {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
    }
    Release(block, oldSize);
    return fresh;
}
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
    // Closing frees the solver's mesh colliders with their triangle lists.
    PhysMeshForgetSizedLists();
    PhysReleaseKeptMemory();
    phys_setup::g_started = false;
}

void PhysReleaseKeptMemory() {
    for (int c = phys_setup::kSmallestClass; c <= phys_setup::kLargestClass; ++c) {
        phys_setup::KeptBlocks& kept = phys_setup::g_kept[c];
        while (kept.count > 0) {
            phys_setup::g_allocator.release(kept.blocks[--kept.count], static_cast<dsizeint>(1) << c);
        }
    }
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
