// The physics of a level for tests that run vehicles in a loaded world: a game clock the test
// advances, a level heap, and a dynamics manager of 100 entries installed as the program's with
// its world-triangle buffers. Everything is put back when it goes.
#pragma once

#include <memory>

#include "Core/Clock.h"
#include "Core/MemBuffers.h"
#include "Core/MemTrack.h"
#include "Core/TimeSource.h"
#include "dynamics/DynamicsManager.h"

namespace dynlevel {

class DynamicsLevel {
public:
    DynamicsLevel() {
        savedClock_ = g_pGameClock;
        clock_ = std::make_unique<CClock>(&time_);
        g_pGameClock = clock_.get();
        MEM_OWNER("DynamicsLevel", "heap");
        heap_ = std::make_unique<CLinearBuffer>(256 * 1024, "DynamicsLevelHeap");
        savedHeap_ = g_pGlobalHeap;
        g_pGlobalHeap = heap_.get();
        manager_ = std::make_unique<CDynamicsManager>(100);
        g_pDynamicsManager = manager_.get();
        manager_->AllocateLevelBuffers();
    }
    ~DynamicsLevel() {
        manager_->ReleaseLevelBuffers();
        g_pDynamicsManager = nullptr;
        manager_.reset();
        g_pGlobalHeap = savedHeap_;
        heap_.reset();
        g_pGameClock = savedClock_;
    }
    DynamicsLevel(const DynamicsLevel&) = delete;
    DynamicsLevel& operator=(const DynamicsLevel&) = delete;

    CDynamicsManager& Manager() { return *manager_; }
    CClock& Clock() { return *clock_; }
    // Frames of the given length, each with the manager's step.
    void Step(int frames, uint32_t frameMs = 20) {
        for (int i = 0; i < frames; ++i) {
            clock_->AdvanceMs(frameMs);
            manager_->Step();
        }
    }

private:
    CHandTimeSource time_;
    std::unique_ptr<CClock> clock_;
    CClock* savedClock_ = nullptr;
    std::unique_ptr<CLinearBuffer> heap_;
    CLinearBuffer* savedHeap_ = nullptr;
    std::unique_ptr<CDynamicsManager> manager_;
};

}  // namespace dynlevel
