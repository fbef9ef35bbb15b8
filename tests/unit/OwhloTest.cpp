// owhlo on the built demo data: the level's objects listed after a headless level start, the
// crate-blast scenario run twice with one seed printing the same blast, pieces and event, and
// scenario lines it cannot follow reported by line number.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FileTestSupport.h"
#include "platform/os/Os.h"

namespace owhlotest {

std::string Owhlo() { return plat::ProgramDirectory() + "/owhlo"; }
std::string SourceDir() {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    return source != nullptr ? source : ".";
}
std::string Data() { return plat::ProgramDirectory() + "/data"; }
std::string Levels() { return plat::ProgramDirectory() + "/levels"; }

class OwhloTest : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(Owhlo()) || !std::filesystem::exists(Data() + "/Demo.env") ||
            !std::filesystem::exists(Levels() + "/Demo.so"))
            GTEST_SKIP() << "owhlo or the demo level is not built";
    }
    static std::string Run(const std::string& arguments, int& status) {
        return filetest::RunCommand(Owhlo() + " " + arguments + " 2>&1", status);
    }
    static std::string RunScenario(const std::string& path, const std::string& extra, int& status) {
        return Run("run " + path + " --data " + Data() + " --levels " + Levels() + extra, status);
    }
};

TEST_F(OwhloTest, ListPrintsTheDemoLevelsObjectsByPlayerAndType) {
    int status = -1;
    const std::string out = Run("list " + Data() + " Demo --levels " + Levels(), status);
    ASSERT_EQ(status, 0) << out;
    for (const char* line : {"level Demo: 9 objects\n", "player 0 feature active:\n",
                             "  13 feature CHLOFeature stat OilDrum hash 0xDDF6D6A1 at 750.00 -13.22 -900.00 flags 0x201\n",
                             "  16 building CHLOBuilding stat Hut ", "  1 door plain: kind not built stat DoorB ",
                             "  17 target CHLOTarget stat TargetBoard ",
                             "objects: kind 7 (door) not built yet, made as a plain object"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Manager order: the crates newest first within their priority.
    EXPECT_LT(out.find("  12 feature"), out.find("  10 feature")) << out;
}

TEST_F(OwhloTest, CrateBlastPrintsTheBlastThePiecesAndTheEventAndRepeatsWithItsSeed) {
    const std::string scenario = SourceDir() + "/data/objects/scenarios/crate-blast.scn";
    int status = -1;
    const std::string first = RunScenario(scenario, " --seed 7", status);
    ASSERT_EQ(status, 0) << first;
    for (const char* line : {"frame 10 event 9 FeatureDestroyed 13 -1\n", "frame 10 blast 0 at 750.00 61.78 -900.00 radius 400.0",
                             "frame 10 pieces thrown: ", "frame 130 event 9 FeatureDestroyed 14 -1\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << "\n" << first;
    const std::string second = RunScenario(scenario, " --seed 7", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, second);
}

TEST_F(OwhloTest, LinesItCannotFollowAreReportedByNumberAndTheRunStops) {
    struct Case {
        const char* text;
        const char* report;
    };
    const std::string longLine = "# " + std::string(300, 'x');
    const Case cases[] = {
        {"level Demo\nrun 20\nat 5 explode YardCrate1\n", ":3: unknown command \"explode\""},
        {"level Demo\nrun 20\nat 10 hit YardCrate1 5\nat 5 hit YardCrate1 5\n",
         ":4: frame 5 comes before the frame of the line above"},
        {nullptr, ":3: the line is longer than 255 characters"},
    };
    const std::string path = testing::TempDir() + "/owhlo-bad.scn";
    for (const Case& c : cases) {
        std::ofstream(path) << (c.text != nullptr ? std::string(c.text) : "level Demo\nrun 20\n" + longLine + "\n");
        int status = -1;
        const std::string out = RunScenario(path, "", status);
        EXPECT_EQ(status, 1) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << c.report << "\n" << out;
        EXPECT_EQ(out.find("frame 0 "), std::string::npos) << "refused before the level runs\n" << out;
    }
    std::filesystem::remove(path);
}

}  // namespace owhlotest
