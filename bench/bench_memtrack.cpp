// What the memory tracker costs per allocation and release, against plain malloc/free, for the
// small blocks that make up most of the program's requests (16 to 256 bytes). The goals: at most
// twice the plain pair on one thread, at most three times with four threads allocating at once.
// The BM_Ratio cases measure those in the same run: batches of plain and tracked pairs take turns,
// each timed on the thread's own processor clock, so that the machine's load falls on both alike.
//
// The benchmarks run in the order they are registered. The first ones run while the process has
// a single thread, in which the C library's locks and the tracker's skip their atomic
// instructions. The game itself always has other threads (sound, video, the graphics driver),
// so the last ones measure one thread again after the process has had a second one.
#include "Core/MemTrack.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <thread>

namespace {

// Once a process has had a second thread it never counts as single-threaded again.
void StartASecondThread() {
    static const bool started = [] {
        std::thread([] {}).join();
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

void BM_TrackedNewDelete(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        MEM_OWNER("bench_memtrack", "BM_TrackedNewDelete");
        void* block = MemNew(size);
        benchmark::DoNotOptimize(block);
        MEM_OWNER("bench_memtrack", "BM_TrackedNewDelete");
        MemDelete(block);
    }
}

// A working set of 512 live blocks of mixed sizes, each replaced in turn, so that the hash
// chains and the heap hold something as they do in the game.
constexpr int kLive = 512;

size_t MixedSize(int i) { return 16 + static_cast<size_t>((i * 37) % 241); }

void BM_MallocFreeMixed(benchmark::State& state) {
    void* blocks[kLive];
    for (int i = 0; i < kLive; ++i) blocks[i] = std::malloc(MixedSize(i));
    int next = 0;
    for (auto _ : state) {
        std::free(blocks[next]);
        blocks[next] = std::malloc(MixedSize(next + 1));
        benchmark::DoNotOptimize(blocks[next]);
        next = (next + 1) % kLive;
    }
    for (void* block : blocks) std::free(block);
}

void BM_TrackedNewDeleteMixed(benchmark::State& state) {
    void* blocks[kLive];
    for (int i = 0; i < kLive; ++i) blocks[i] = MemNew(MixedSize(i));
    int next = 0;
    for (auto _ : state) {
        MEM_OWNER("bench_memtrack", "BM_TrackedNewDeleteMixed");
        MemDelete(blocks[next]);
        MEM_OWNER("bench_memtrack", "BM_TrackedNewDeleteMixed");
        blocks[next] = MemNew(MixedSize(next + 1));
        benchmark::DoNotOptimize(blocks[next]);
        next = (next + 1) % kLive;
    }
    for (void* block : blocks) MemDelete(block);
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Plain pairs and tracked pairs of 64-byte blocks in turns; reports both costs and their ratio
// (tracked / plain), averaged over the threads.
void RatioAgainstMalloc(benchmark::State& state) {
    constexpr int kBatch = 4000;
    constexpr size_t kSize = 64;
    double plain = 0.0, tracked = 0.0;
    int64_t batches = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            void* block = std::malloc(kSize);
            benchmark::DoNotOptimize(block);
            std::free(block);
        }
        const double middle = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            MEM_OWNER("bench_memtrack", "RatioAgainstMalloc");
            void* block = MemNew(kSize);
            benchmark::DoNotOptimize(block);
            MEM_OWNER("bench_memtrack", "RatioAgainstMalloc");
            MemDelete(block);
        }
        tracked += ThreadSeconds() - middle;
        plain += middle - start;
        ++batches;
    }
    const double pairs = static_cast<double>(batches) * kBatch;
    using benchmark::Counter;
    state.counters["malloc_ns"] = Counter(plain * 1e9 / pairs, Counter::kAvgThreads);
    state.counters["tracked_ns"] = Counter(tracked * 1e9 / pairs, Counter::kAvgThreads);
    state.counters["ratio"] = Counter(plain > 0.0 ? tracked / plain : 0.0, Counter::kAvgThreads);
}

void BM_RatioOneThread(benchmark::State& state) { RatioAgainstMalloc(state); }

void BM_RatioFourThreads(benchmark::State& state) { RatioAgainstMalloc(state); }

void BM_RatioOneThreadThreadedProcess(benchmark::State& state) {
    StartASecondThread();
    RatioAgainstMalloc(state);
}

void BM_MallocFreeThreadedProcess(benchmark::State& state) {
    StartASecondThread();
    BM_MallocFree(state);
}

void BM_TrackedNewDeleteThreadedProcess(benchmark::State& state) {
    StartASecondThread();
    BM_TrackedNewDelete(state);
}

}  // namespace

BENCHMARK(BM_RatioOneThread)->MinTime(1.0);
BENCHMARK(BM_MallocFree)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(BM_TrackedNewDelete)->RangeMultiplier(2)->Range(16, 256);
BENCHMARK(BM_MallocFreeMixed);
BENCHMARK(BM_TrackedNewDeleteMixed);
BENCHMARK(BM_TrackedNewDelete)->Arg(64)->Threads(4);
BENCHMARK(BM_MallocFree)->Arg(64)->Threads(4);
BENCHMARK(BM_RatioFourThreads)->Threads(4)->MinTime(1.0);
BENCHMARK(BM_RatioOneThreadThreadedProcess)->MinTime(1.0);
BENCHMARK(BM_MallocFreeThreadedProcess)->RangeMultiplier(4)->Range(16, 256);
BENCHMARK(BM_TrackedNewDeleteThreadedProcess)->RangeMultiplier(4)->Range(16, 256);

BENCHMARK_MAIN();
