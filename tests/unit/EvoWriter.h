// The ".evo" section writers (shared with the object tool) and a helper that puts a section in
// a file and opens the file handle on it the way the world's object reader hands it over.
#pragma once

#include <gtest/gtest.h>

#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "tools/evowriter/EvoSections.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace evo {

// Puts the bytes in a file of the current folder and opens the file handle on it, as the
// object reader hands it to the section readers. The file layer must be running.
class SectionFile {
public:
    SectionFile(const std::vector<uint8_t>& bytes, const std::string& name = "section.evo") {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        handle_ = FileOpen(name.c_str(), 0);
        EXPECT_NE(handle_, nullptr) << "cannot open " << name;
    }
    ~SectionFile() {
        if (handle_ != nullptr) FileClose(handle_);
    }
    SectionFile(const SectionFile&) = delete;
    SectionFile& operator=(const SectionFile&) = delete;
    CFileCache2* handle() const { return handle_; }

private:
    CFileCache2* handle_ = nullptr;
};

}  // namespace evo
