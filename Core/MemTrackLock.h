// The lock of the memory tracker's shared tables. The tracker holds it for a few dozen
// instructions at a time, so a waiter spins briefly before it gives up its time slice; releasing
// is a plain store. A std::mutex would cost two locked instructions per operation once the
// process has threads, which on its own is more than the system heap's whole allocation.
//
// While the process has only one thread nobody can be waiting, and the atomic exchange is
// skipped altogether (the C library's own locks do the same). The C library clears its
// single-thread flag before it starts the second thread, so a lock taken without the exchange is
// always released before anyone else could look at it.
#pragma once

#include <atomic>
#include <chrono>
#include <ext/atomicity.h>
#include <thread>

class MemTrackLock {
public:
    constexpr MemTrackLock() = default;
    MemTrackLock(const MemTrackLock&) = delete;
    MemTrackLock& operator=(const MemTrackLock&) = delete;

    static bool ProcessIsSingleThreaded() { return __gnu_cxx::__is_single_threaded(); }

    void lock() {
        if (ProcessIsSingleThreaded()) {
            m_held.store(true, std::memory_order_relaxed);
            return;
        }
        if (!m_held.exchange(true, std::memory_order_acquire)) return;
        Wait();
    }

    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    // Waits while the holder is likely still running, backing off further each time so that the
    // waiters do not keep pulling the lock's cache line away from the holder; then yields; then
    // sleeps, so that a waiter of higher priority cannot starve a holder it shares a processor
    // with. Kept out of line so that the callers' fast paths stay small.
    [[gnu::noinline, gnu::cold]] void Wait() {
        int pauses = 1;
        for (int step = 0;; ++step) {
            if (step < kSpinSteps) {
                for (int i = 0; i < pauses; ++i) Pause();
                if (pauses < kMaxPauses) pauses *= 2;
            } else if (step < kSpinSteps + kYieldSteps) {
                std::this_thread::yield();
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            if (!m_held.load(std::memory_order_relaxed) &&
                !m_held.exchange(true, std::memory_order_acquire)) {
                return;
            }
        }
    }

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // Some 7000 pauses in all; a pause takes from a few to some 40 ns, depending on the
    // processor.
    static constexpr int kSpinSteps = 16;
    static constexpr int kMaxPauses = 1024;
    static constexpr int kYieldSteps = 50;

    std::atomic<bool> m_held{false};
};
