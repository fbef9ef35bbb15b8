// Helpers of the file-layer, catalogue and localisation tests: a fixture that runs in a fresh
// temporary folder with the filing system started, a catcher for the message reporter's lines,
// and a catalogue writer written from the catalogue's format tables.
#pragma once

#include <gtest/gtest.h>

#include "OsTestSupport.h"

#include "Core/ByteStream.h"
#include "Core/Catalogue.h"
#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"

#include <sys/wait.h>
#include <zlib.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace filetest {

// Collects the reporter's lines while it lives.
class ReportCatcher {
public:
    ReportCatcher() { SetDebugMessageSink(&Take, this); }
    ~ReportCatcher() { SetDebugMessageSink(nullptr, nullptr); }
    ReportCatcher(const ReportCatcher&) = delete;
    ReportCatcher& operator=(const ReportCatcher&) = delete;

    size_t Count(const std::string& part) const {
        size_t n = 0;
        for (const std::string& line : lines) n += line.find(part) != std::string::npos;
        return n;
    }
    bool Contains(const std::string& part) const { return Count(part) > 0; }

    std::vector<std::string> lines;

private:
    static void Take(const char* line, void* user) { static_cast<ReportCatcher*>(user)->lines.push_back(line); }
};

// A catalogue image: 2600 index entries {key, offset, size}, a zero filler up to 0x8000, then
// the entries' bytes in the order given.
inline std::vector<uint8_t> CatalogueImage(const std::vector<std::pair<uint32_t, std::string>>& entries) {
    ByteWriter out;
    uint32_t offset = 0x8000;
    for (size_t i = 0; i < 2600; ++i) {
        if (i < entries.size()) {
            out.U32(entries[i].first);
            out.U32(offset);
            out.U32(static_cast<uint32_t>(entries[i].second.size()));
            offset += static_cast<uint32_t>(entries[i].second.size());
        } else {
            out.Zeros(12);
        }
    }
    out.Zeros(0x8000 - out.Position());
    for (const auto& entry : entries) out.Bytes(entry.second.data(), entry.second.size());
    return out.Buffer();
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline void WriteGzip(const std::string& path, const std::vector<uint8_t>& bytes) {
    gzFile file = gzopen(path.c_str(), "wb6");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(file);
}

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Deterministic bytes that differ from entry to entry.
inline std::string Pattern(size_t size, uint32_t seed) {
    std::string bytes(size, 0);
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Runs each test in a fresh folder that is also the working directory, with the file handle
// created and disk reading on.
class FileLayerTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        std::filesystem::current_path(root_);
        plat::FlushPathCache();
        ClearWorkDirectory();
        SetWorkDirectory();
        SetFileSearchMode(1);
        FreePathList();
        SetFilingFlags(0);
        InitialiseFileCaches();
        GetFileCache()->Reset(0, nullptr);
    }
    void TearDown() override {
        CloseCatalog();
        FreePathList();
        ShutdownFilingSystem();
        SetFilingFlags(0);
        ClearWorkDirectory();
        TempHomeTest::TearDown();
    }

    // The whole file through loadFile, or nothing.
    std::optional<std::string> Load(const char* name) {
        char* block = nullptr;
        uint32_t length = 0;
        if (!loadFile(name, &block, &length)) return std::nullopt;
        std::string bytes(block, length);
        EXPECT_EQ(block[length], 0);
        MEM_OWNER("FileTest", "Load");
        delete[] block;
        return bytes;
    }

    void UseCatalogue(const char* name) {
        SetFilingFlags(FILING_FROM_CATALOG);
        OpenCatalog(0, name, 0, 0);
    }
};

// Runs a shell command and gives its standard output; code is its exit status (-1 when it did
// not exit normally or could not start).
inline std::string RunCommand(const std::string& command, int& code) {
    std::string out;
    code = -1;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    const int status = pclose(pipe);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

}  // namespace filetest
