// Reading every entry of a 52 MB catalogue through the game's file layer, plain and
// gzip-compressed, against cat and zcat reading the same files in the same run. The data are
// generated in a temporary folder. Goals: at least 0.5 of cat's throughput for the plain
// catalogue and 0.8 of zcat's for the compressed one.
#include <benchmark/benchmark.h>

#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/Hash.h"

#include "platform/os/Os.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Filled once by Generate and then only read. The total counts the entries' uncompressed bytes
// without the index, and the largest size gives the read buffer its length.
struct Data {
    fs::path folder;
    std::vector<std::string> names;
    uint64_t totalBytes = 0;
    uint32_t largest = 0;
};
Data g_data;

// Game-like contents: runs of words and numbers with some noise, compressing about 3:1.
std::string Contents(size_t size, uint32_t seed)
{
    static const char* const words[] = {"vertex ", "matrix ", "ENDI\n", "0.250 ", "-12.5 ", "texture ", "GUARD_", "route ",
                                        "\x01\x00\x00\x00", "\xff\xfe", "waypoint ", "1024 "};
    std::string out;
    out.reserve(size);
    // The entry number is the seed, so contents differ between entries but are the same in every
    // run.
    uint32_t state = seed * 2654435761u + 7;
    while (out.size() < size) {
        state = state * 1664525u + 1013904223u;
        // The top four bits decide: 3 of their 16 values add one noise byte, the other 13 add a
        // word.
        if ((state >> 28) < 3) {
            out.push_back(static_cast<char>(state >> 16));
        } else {
            out += words[(state >> 20) % 12];
        }
    }
    // The last word can run past the end, so the text is cut to the exact size.
    out.resize(size);
    return out;
}

// Builds all entries in memory, then the index, and writes the same bytes to both files, so that
// the plain and the compressed runs deliver identical data.
void Generate()
{
    g_data.folder = fs::temp_directory_path() / ("ostwick-bench-files-" + std::to_string(plat::QueryPerformanceCounter()));
    fs::create_directories(g_data.folder);

    // Entry sizes from 1 KB to 1 MB, 52 MB in all.
    std::vector<std::pair<std::string, std::string>> entries;
    uint64_t total = 0;
    for (uint32_t i = 0; total < 52ull * 1024 * 1024; ++i) {
        // Sizes double from 1 KB at i = 0 to 1 MB at i = 10, then start over. A round of 11 holds
        // 2047 KB, so the loop stops after 26 rounds and 5 entries: 291 entries, 53253 KB.
        const size_t size = 1024u << (i % 11);
        char name[32];
        std::snprintf(name, sizeof(name), "E%04u.bin", i);
        entries.emplace_back(name, Contents(size, i));
        total += size;
        if (size > g_data.largest) g_data.largest = static_cast<uint32_t>(size);
    }
    ByteWriter index;
    // Entry data start right after the index area, one entry behind the other: the first, 1 KB
    // long, lies at 0x8000 and the second at 0x8400.
    uint32_t offset = 0x8000;
    for (const auto& entry : entries) {
        // An index record is 12 bytes: name hash, offset, size. The name itself is not stored.
        index.U32(CalcHashNoCase(entry.first.c_str()));
        index.U32(offset);
        index.U32(static_cast<uint32_t>(entry.second.size()));
        offset += static_cast<uint32_t>(entry.second.size());
        g_data.names.push_back(entry.first);
    }
    // Pads the index to the offset where the data begin. The records must fit in 0x8000 bytes,
    // which allows 2730 entries; the 291 here take 3492.
    index.Zeros(0x8000 - index.Position());
    g_data.totalBytes = total;

    std::ofstream plain(g_data.folder / "plain.dat", std::ios::binary);
    gzFile packed = gzopen((g_data.folder / "packed.dat.gz").c_str(), "wb6");
    plain.write(reinterpret_cast<const char*>(index.Buffer().data()), static_cast<std::streamsize>(index.Buffer().size()));
    gzwrite(packed, index.Buffer().data(), static_cast<unsigned>(index.Buffer().size()));
    for (const auto& entry : entries) {
        plain.write(entry.second.data(), static_cast<std::streamsize>(entry.second.size()));
        gzwrite(packed, entry.second.data(), static_cast<unsigned>(entry.second.size()));
    }
    // Closing flushes the remaining data and writes the gzip trailer, without which zcat would
    // report a truncated file.
    gzclose(packed);
}

// Opens the catalogue, reads every entry whole and closes it again in each iteration, since cat
// and zcat also open their file afresh on every run.
void ReadCatalogue(benchmark::State& state, const char* catalogue)
{
    SetFilingFlags(FILING_FROM_CATALOG);
    InitialiseFileCaches();
    std::vector<char> buffer(g_data.largest);
    const std::string path = (g_data.folder / catalogue).string();
    for (auto _ : state) {
        OpenCatalog(0, path.c_str(), 0, 0);
        uint64_t bytes = 0;
        for (const std::string& name : g_data.names) {
            CFileCache2* handle = FileOpen(name.c_str(), 0);
            if (!handle) {
                state.SkipWithError("an entry was not found");
                // Leaves only the loop over the names, so the catalogue is still closed below.
                break;
            }
            const uint32_t size = FileGetSize(handle);
            // With an item size of 1 the result is a byte count, which the check against the total
            // relies on.
            bytes += FileRead(buffer.data(), 1, size, handle);
            FileClose(handle);
        }
        CloseCatalog();
        if (bytes != g_data.totalBytes) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.totalBytes));
    ShutdownFilingSystem();
}

// The time includes starting a shell and the tool. Output is discarded, and the same byte total as
// in ReadCatalogue is credited, which makes the throughputs comparable.
void RunTool(benchmark::State& state, const char* tool, const char* file)
{
    const std::string command = std::string(tool) + " '" + (g_data.folder / file).string() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("the tool failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_data.totalBytes));
}

void BM_FileLayerPlain(benchmark::State& state) { ReadCatalogue(state, "plain.dat"); }
void BM_Cat(benchmark::State& state) { RunTool(state, "cat", "plain.dat"); }
// Generate writes this catalogue only as packed.dat.gz; the name is passed without the suffix, and
// finding the compressed file is left to the file layer.
void BM_FileLayerGzip(benchmark::State& state) { ReadCatalogue(state, "packed.dat"); }
void BM_Zcat(benchmark::State& state) { RunTool(state, "zcat", "packed.dat.gz"); }

// Real time is needed because the tools work in child processes, whose CPU time isn't counted for
// this one.
BENCHMARK(BM_FileLayerPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Cat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FileLayerGzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Zcat)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the runs as usual and keeps each one's throughput for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end() && !run.error_occurred) throughput[run.run_name.function_name] = it->second;
        }
    }
    std::map<std::string, double> throughput;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Must come before the benchmarks run, as all four read the generated files.
    Generate();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing if either run is missing, through a filter or a failure. Higher is better:
    // 600 MB/s against the tool's 1000 gives 0.60, which meets a goal of 0.5. A missed goal
    // changes only the text, not the exit code.
    auto ratio = [&](const char* ours, const char* tool, double goal) {
        if (!reporter.throughput.count(ours) || !reporter.throughput.count(tool)) return;
        const double r = reporter.throughput[ours] / reporter.throughput[tool];
        std::printf("%-18s / %-7s = %.2f (goal at least %.1f)%s\n", ours, tool, r, goal, r >= goal ? "" : "  BELOW GOAL");
    };
    ratio("BM_FileLayerPlain", "BM_Cat", 0.5);
    ratio("BM_FileLayerGzip", "BM_Zcat", 0.8);
    // The overload with an error code doesn't throw on a file system error, so a failed clean-up
    // can't spoil a finished run.
    std::error_code ignored;
    fs::remove_all(g_data.folder, ignored);
    benchmark::Shutdown();
    return 0;
}
