// The statistics tables: ScanRow over the rows of the demo "Weaps.txt" (74 columns) against the C
// library's sscanf with the same format on the same rows in the same run (goal: ScanRow within 2
// times sscanf's time), the whole 23-table load of the demo data through the shell's table loop and
// the file layer, and a "Weaps.txt" of a million blank lines (goal: under a second and 50 MB, as
// for `owstats dump` of such a file: the load's cost follows the rows, not the line feeds).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/TextScan.h"
#include "objects/Stats.h"
#include "platform/os/Os.h"
#include "shell/GameDataTables.h"

namespace {

std::string DemoData() { return plat::ProgramDirectory() + "/data"; }

// The demo weapon rows, each without its line end.
std::vector<std::string> WeaponRows()
{
    std::ifstream file(DemoData() + "/Weaps.txt", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> rows;
    std::string row;
    while (std::getline(text, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

constexpr size_t kColumns = 74;
constexpr size_t kText = 256;

// One set of destinations in the format's order, for both scanners.
struct Destinations {
    int32_t ints[kColumns] = {};
    float floats[kColumns] = {};
    char texts[kColumns][kText] = {};
    std::vector<ScanArg> args;
    std::vector<void*> pointers;

    explicit Destinations(const char* format)
    {
        size_t i = 0;
        for (const char* f = format; *f; ++f) {
            if (*f != '%') continue;
            const char letter = f[1];
            if (letter == 'd') {
                args.emplace_back(&ints[i]);
                pointers.push_back(&ints[i]);
            } else if (letter == 'f') {
                args.emplace_back(&floats[i]);
                pointers.push_back(&floats[i]);
            } else {
                args.emplace_back(ScanString{texts[i], kText});
                pointers.push_back(texts[i]);
            }
            ++i;
        }
    }
};

int CLibraryScan(const char* row, const char* format, void* const* a)
{
    return std::sscanf(row, format, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                       a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26],
                       a[27], a[28], a[29], a[30], a[31], a[32], a[33], a[34], a[35], a[36], a[37], a[38], a[39], a[40],
                       a[41], a[42], a[43], a[44], a[45], a[46], a[47], a[48], a[49], a[50], a[51], a[52], a[53], a[54],
                       a[55], a[56], a[57], a[58], a[59], a[60], a[61], a[62], a[63], a[64], a[65], a[66], a[67], a[68],
                       a[69], a[70], a[71], a[72], a[73]);
}

using Clock = std::chrono::steady_clock;

void BM_WeaponRows(benchmark::State& state)
{
    const std::vector<std::string> rows = WeaponRows();
    if (rows.empty()) {
        state.SkipWithError("the demo data is not built");
        return;
    }
    const char* format = StatRowFormat("Weaps.txt");
    Destinations ours(format), theirs(format);
    double scanRowSeconds = 0.0, sscanfSeconds = 0.0;
    int64_t scanned = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (const std::string& row : rows) {
            scanned += ScanRowv(row.data(), row.data() + row.size(), format, ours.args.data(), ours.args.size(),
                                nullptr, nullptr);
        }
        const Clock::time_point middle = Clock::now();
        for (const std::string& row : rows) scanned += CLibraryScan(row.c_str(), format, theirs.pointers.data());
        const Clock::time_point end = Clock::now();
        scanRowSeconds += std::chrono::duration<double>(middle - start).count();
        sscanfSeconds += std::chrono::duration<double>(end - middle).count();
    }
    benchmark::DoNotOptimize(scanned);
    const double count = static_cast<double>(state.iterations()) * static_cast<double>(rows.size());
    state.counters["rows"] = static_cast<double>(rows.size());
    state.counters["scanrow_ns_per_row"] = scanRowSeconds * 1e9 / count;
    state.counters["sscanf_ns_per_row"] = sscanfSeconds * 1e9 / count;
    state.counters["ratio"] = sscanfSeconds > 0.0 ? scanRowSeconds / sscanfSeconds : 0.0;
}
BENCHMARK(BM_WeaponRows)->Unit(benchmark::kMicrosecond);

void Quiet(const char*, void*) {}

void BM_GameDataTables(benchmark::State& state)
{
    if (!std::filesystem::exists(DemoData() + "/Weaps.txt")) {
        state.SkipWithError("the demo data is not built");
        return;
    }
    // The file layer on the demo data's folder, reading from disk.
    std::filesystem::current_path(DemoData());
    SetDebugMessageSink(&Quiet, nullptr);
    ClearWorkDirectory();
    SetWorkDirectory();
    InitialiseFileCaches();
    SetFilingFlags(0);
    SetFileSearchMode(1);
    FreePathList();
    int loaded = 1;
    for (auto _ : state) {
        loaded &= loadGameDataTables();
        statsShutDown();
    }
    SetDebugMessageSink(nullptr, nullptr);
    if (!loaded) state.SkipWithError("the demo tables did not load");
}
BENCHMARK(BM_GameDataTables)->Unit(benchmark::kMicrosecond);

void BM_BlankWeaponTable(benchmark::State& state)
{
    const std::string text(1000000, '\n');
    SetDebugMessageSink(&Quiet, nullptr);
    for (auto _ : state) {
        // No row holds the fist the table must have: the load refuses, having read everything.
        benchmark::DoNotOptimize(RunStatReader("loadWeaponStats", text.data(), static_cast<uint32_t>(text.size()), -1));
        state.counters["records"] = static_cast<double>(g_weaponStats.count);
        statsShutDown();
    }
    SetDebugMessageSink(nullptr, nullptr);
}
BENCHMARK(BM_BlankWeaponTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
