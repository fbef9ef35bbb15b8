// Statistics tables for tests, written by owstats' writer: the demo description (data/stats/Demo.txt)
// with any table a test describes written over it, loaded as the game loads a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "StatsDescription.h"
#include "StatsDump.h"
#include "objects/Stats.h"

namespace statstest {

inline std::string SourceDir()
{
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    return source ? source : ".";
}

inline std::string DemoDescriptionPath() { return SourceDir() + "/data/stats/Demo.txt"; }

// The demo description, read once.
inline const statsdesc::Description& Demo()
{
    static const statsdesc::Description demo = [] {
        statsdesc::Description description;
        std::string error;
        EXPECT_TRUE(statsdesc::ReadFile(DemoDescriptionPath(), &description, &error)) << error;
        return description;
    }();
    return demo;
}

// The demo's defaults block of one table, as description lines to start a test's own table with.
inline std::string Defaults(const std::string& file)
{
    std::string text = "table " + file + "\ndefaults\n";
    for (const statsdesc::Table& table : Demo().tables) {
        if (file != table.spec->file) continue;
        for (const auto& [column, value] : table.defaults) text += "  " + column + " " + value + "\n";
    }
    return text;
}

// The demo's whole description of one table (its defaults and records) with more records after.
inline std::string DemoTableWith(const std::string& file, const std::string& records = "")
{
    std::string text = Defaults(file);
    for (const statsdesc::Table& table : Demo().tables) {
        if (file != table.spec->file) continue;
        for (const statsdesc::Record& record : table.records) {
            text += "record\n";
            for (const auto& [column, value] : record.values) text += "  " + column + " " + value + "\n";
        }
    }
    return text + records;
}

// The text of the one table a description gives.
inline std::string TableText(const std::string& description)
{
    statsdesc::Description parsed;
    std::string error;
    EXPECT_TRUE(statsdesc::Read(description, &parsed, &error)) << error;
    std::string text;
    EXPECT_EQ(parsed.tables.size(), 1u);
    if (parsed.tables.size() == 1) {
        EXPECT_TRUE(statsdesc::TableText(parsed.tables[0], &text, &error)) << error;
    }
    return text;
}

// Writes the demo tables and switch kinds into the folder, then the tables the description gives over them (a
// table given with no records is written empty).
inline void WriteFolder(const std::string& folder, const std::string& overrides = "")
{
    std::string error;
    ASSERT_TRUE(statsdesc::WriteTables(Demo(), folder, &error)) << error;
    std::filesystem::copy_file(SourceDir() + "/data/Switches.txt", folder + "/Switches.txt",
                               std::filesystem::copy_options::overwrite_existing);
    statsdesc::Description own;
    ASSERT_TRUE(statsdesc::Read(overrides, &own, &error)) << error;
    ASSERT_TRUE(statsdesc::WriteTables(own, folder, &error)) << error;
}

// Writes a file's bytes as they are.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Whether one of the reports holds the text.
inline bool Reported(const statsdump::LoadResult& result, const std::string& text)
{
    for (const std::string& report : result.reports) {
        if (report.find(text) != std::string::npos) return true;
    }
    return false;
}

}  // namespace statstest
