// Game paths are resolved on every file open; these figures show what the folder cache saves
// over reading each folder on each lookup.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/Os.h"

namespace {

namespace fs = std::filesystem;

// A data tree of a few folders with a few hundred files each, removed at exit.
class DataTree {
public:
    DataTree() {
        std::string pattern = (fs::temp_directory_path() / "ostwick-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        for (const char* folder : {"Data/Maps", "Data/EMovies", "Data/Sounds/Banks"}) {
            fs::create_directories(root_ + "/" + folder);
            for (int i = 0; i < 300; ++i) {
                std::ofstream(root_ + "/" + folder + "/File" + std::to_string(i) + ".Dat") << 'x';
            }
        }
        // Installed data has not changed for a while; a folder changed a moment ago is re-read
        // on every miss until it settles.
        const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.is_directory()) fs::last_write_time(entry.path(), anHourAgo);
        }
        fs::last_write_time(root_, anHourAgo);
    }
    ~DataTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
};

const DataTree& Tree() {
    static const DataTree tree;
    return tree;
}

void BM_ResolveCachedHit(benchmark::State& state) {
    const std::string path = Tree().Root() + "\\data\\SOUNDS\\banks\\file150.dat";
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::ResolvePath(path));
    }
}
BENCHMARK(BM_ResolveCachedHit);

void BM_ResolveCachedMiss(benchmark::State& state) {
    // A search through a path list mostly asks for files that are not there.
    const std::string path = Tree().Root() + "\\data\\maps\\missing.dat";
    for (auto _ : state) {
        benchmark::DoNotOptimize(plat::ResolvePath(path));
    }
}
BENCHMARK(BM_ResolveCachedMiss);

void BM_ResolveUncached(benchmark::State& state) {
    const std::string path = Tree().Root() + "\\data\\SOUNDS\\banks\\file150.dat";
    for (auto _ : state) {
        plat::FlushPathCache();
        benchmark::DoNotOptimize(plat::ResolvePath(path));
    }
}
BENCHMARK(BM_ResolveUncached);

}  // namespace

BENCHMARK_MAIN();
