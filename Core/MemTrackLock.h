// The lock of the memory tracker's shared tables. The tracker holds it for a few dozen
// instructions at a time, so a waiter spins briefly before it gives up its time slice; releasing
// is a plain store. A std::mutex would cost two locked instructions per operation once the
// process has threads, which on its own is more than the system heap's whole allocation.
//
// While the process has only one thread nobody can be waiting, and the lock is not touched at
// all (the C library's own locks skip their atomic instructions in the same way). The C library
// clears its single-thread flag before it starts the second thread, and no thread is started
// while the tracker holds a lock, so a lock taken that way is always released before another
// thread could look at it.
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
        if (ProcessIsSingleThreaded()) return;
        if (!m_held.exchange(true, std::memory_order_acquire)) return;
        Wait();
    }

    // A lock taken while the process had one thread was never marked as held.
    void unlock() {
        if (m_held.load(std::memory_order_relaxed)) m_held.store(false, std::memory_order_release);
    }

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
