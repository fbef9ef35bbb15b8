// Helpers of the operating-system tests: an environment variable set for one test, and a fixture
// that roots the per-user folders in a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/os/Os.h"

namespace ostest {

// Sets (or, with nullopt, unsets) a variable and puts the old state back when it goes.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

class TempHomeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostwick-os-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_.emplace("OSTWICK_HOME", root_ + "/home");
        savedCwd_ = std::filesystem::current_path();
    }
    void TearDown() override {
        std::filesystem::current_path(savedCwd_);
        home_.reset();
        std::error_code ignored;
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }

    // Writes a file (and its folders) below the temporary folder; returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& bytes = "x") const {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::string root_;

private:
    std::optional<ScopedEnv> home_;
    std::filesystem::path savedCwd_;
};

// Runs a shell command and gives its standard output; status takes pclose's result.
inline std::string RunCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 512> chunk;
    while (fgets(chunk.data(), chunk.size(), pipe)) output += chunk.data();
    status = pclose(pipe);
    return output;
}

}  // namespace ostest
