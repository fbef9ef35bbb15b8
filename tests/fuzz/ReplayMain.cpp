// Runs a fuzz target over files, as the unit tests do with each target's committed corpus:
//   ostwick_fuzz_replay TARGET FILE-OR-FOLDER...
// every file named, and every file below each folder named, is handed to the target once. The
// sanitizers of the build report any fault; the exit status is 0 when every input ran.
#include "FuzzSupport.h"
#include "ReplayTargets.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const FuzzReplayTarget* target = nullptr;
    for (const FuzzReplayTarget* t = kFuzzReplayTargets; argc > 1 && t->name != nullptr; ++t) {
        if (std::string(argv[1]) == t->name) target = t;
    }
    if (target == nullptr) {
        std::fprintf(stderr, "usage: ostwick_fuzz_replay TARGET FILE-OR-FOLDER...; targets:");
        for (const FuzzReplayTarget* t = kFuzzReplayTargets; t->name != nullptr; ++t) std::fprintf(stderr, " %s", t->name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    for (int i = 2; i < argc; ++i) {
        // Absolute, since the targets work in a folder of their own.
        const std::filesystem::path path = std::filesystem::absolute(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) inputs.push_back(entry.path());
            }
        } else if (std::filesystem::is_regular_file(path)) {
            inputs.push_back(path);
        } else {
            std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", argv[i]);
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    if (inputs.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    for (const std::filesystem::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
        target->run(bytes.data(), bytes.size());
    }
    std::printf("replay: %zu inputs ran\n", inputs.size());
    return 0;
}
