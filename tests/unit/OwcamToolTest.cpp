// owcam: a description built into camera sections at several versions and dumped back as the
// game reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace {

const char* const kOwcamDescription =
    "# three cameras and the old single player view\n"
    "count 3\n"
    "player UNDEFINED 4 5 6 10 20 30\n"
    "camera CAMFREE PLAYERVIEW\n"
    "  position 1 2 3\n"
    "  angles 0 90 0\n"
    "camera CAMTARGPOS Yard\n"
    "  flags 0x100444   # spline path, shake, zoom, screen noise (a bit above 17)\n"
    "  position 10 20 30\n"
    "  path 0x1 0 250 0 2\n"
    "  zoom 10 45 40 20 800\n"
    "  shake 5 3 100\n"
    "camera CAMTARGOBJ Railcam\n"
    "  flags 0x2000000\n"
    "  look 0 60 0\n"
    "  path 0 2 0 0 900\n"
    "  rail 400 0 4\n";

class OwcamToolTest : public ostest::TempHomeTest {};

TEST_F(OwcamToolTest, BuildsEachVersionAndDumpsWhatTheGameReads)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    if (!std::filesystem::exists(owcam)) GTEST_SKIP() << "owcam is missing";
    const std::filesystem::path folder = root_;
    const std::string desc = (folder / "cameras.desc").string();
    std::ofstream(desc) << kOwcamDescription;
    struct Case {
        int version;
        const char* expected[3];
    };
    const Case cases[] = {
        {20, {"128 records, viewport table 0", "camera 0 hash 0x6CA6CB3E CAMFREE", "position 4 5 6 angles 10 20 30"}},
        {46, {"128 records", "rail radius2 900 waypoints 2", "look 0 60 0"}},
        {47, {"rail radius2 400 waypoints 0 4", "look 0 60 0", "zoom delay 10 from 40 to 20 over 800"}},
        {83, {"128 records", "flags 0x01108445 inuse pos-spline shaking zoom collide screen-noise",
              "shake delay 5 amplitude 3 duration 100"}},
        {84, {"6 records, viewport table 0 3 4 5", "position 1 2 3 angles 0 90 0", "path mode 0x21"}},
    };
    for (const Case& c : cases) {
        const std::string section = (folder / ("cameras" + std::to_string(c.version) + ".txt")).string();
        const std::string v = " --version " + std::to_string(c.version);
        int status = -1;
        ostest::RunCommand(owcam + " build " + desc + v + " -o " + section, status);
        ASSERT_EQ(status, 0) << c.version;
        const std::string dump = ostest::RunCommand(owcam + " dump " + section + v, status);
        EXPECT_EQ(status, 0);
        for (const char* line : c.expected) EXPECT_NE(dump.find(line), std::string::npos) << c.version << ": " << line << "\n" << dump;
    }
    // A bad description line and bad usage.
    std::ofstream(desc) << "camera CAMFREE A\n  position 1 2\n";
    int status = -1;
    ostest::RunCommand(owcam + " build " + desc + " --version 90 -o " + (folder / "bad.txt").string(), status);
    EXPECT_EQ(status >> 8, 1);  // the exit code in the wait status
    ostest::RunCommand(owcam + " dump " + desc, status);
    EXPECT_EQ(status >> 8, 2);
}

// sim loads the demo world with a section of its own and flies a looping spline over the patrol
// waypoints at one segment a second.
TEST_F(OwcamToolTest, SimFliesACameraThroughTheDemoWorld)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    const std::string level = plat::ProgramDirectory() + "/data/Demo";
    if (!std::filesystem::exists(owcam) || !std::filesystem::exists(level + ".env"))
        GTEST_SKIP() << "owcam or the demo level is missing";
    const std::filesystem::path folder = root_;
    const std::string desc = (folder / "loop.desc").string();
    const std::string section = (folder / "loop.txt").string();
    std::ofstream(desc) << "camera CAMFREE PLAYERVIEW\ncamera CAMTARGPOS Loop\n  flags 0x4\n  path 0x1 0 0 0 1.0\n";
    int status = -1;
    ostest::RunCommand(owcam + " build " + desc + " --version 97 -o " + section, status);
    ASSERT_EQ(status, 0);
    const std::string run = ostest::RunCommand(
        owcam + " sim " + level + " --camera Loop --frames 12 --dt 0.1 --section " + section + " --version 97", status);
    EXPECT_EQ(status, 0) << run;
    EXPECT_NE(run.find("   11 v0 cam 1 "), std::string::npos) << run;
    EXPECT_NE(run.find("path 1.000/0x21"), std::string::npos) << run;
    EXPECT_EQ(run.find("   12 v0"), std::string::npos) << run;
    ostest::RunCommand(owcam + " sim " + level + " --camera Nobody --section " + section + " --version 97", status);
    EXPECT_EQ(status >> 8, 1);
}

// --activate switches viewports' cameras between frames under the game's rules: a once-only
// camera shows once and is refused when asked for again.
TEST_F(OwcamToolTest, SimActivatesFurtherCamerasAtTheirFrames)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    const std::string level = plat::ProgramDirectory() + "/data/Demo";
    if (!std::filesystem::exists(owcam) || !std::filesystem::exists(level + ".env"))
        GTEST_SKIP() << "owcam or the demo level is missing";
    const std::string desc = WriteFile("cams.desc", "camera CAMFREE PLAYERVIEW\n"
                                                    "camera CAMFREE Still\n  position 1 2 3\n"
                                                    "camera CAMFREE Once\n  flags 0x200000\n  position 7 8 9\n");
    const std::string section = root_ + "/cams.txt";
    int status = -1;
    ostest::RunCommand(owcam + " build " + desc + " --version 97 -o " + section, status);
    ASSERT_EQ(status, 0);
    const std::string common = owcam + " sim " + level + " --section " + section + " --version 97 --frames 6";
    const std::string run = ostest::RunCommand(
        common + " --camera Still --activate 2 1 Once --activate 3 1 Still --activate 4 1 Once", status);
    EXPECT_EQ(status, 0) << run;
    const int still = 1, once = 2;
    const auto shown = [&](int frame, int viewport, int camera) {
        char line[32];
        std::snprintf(line, sizeof line, "%5d v%d cam %d ", frame, viewport, camera);
        return run.find(line) != std::string::npos;
    };
    EXPECT_TRUE(shown(0, 0, still)) << run;
    EXPECT_FALSE(shown(1, 1, still)) << "viewport 1 shows nothing before its activation\n" << run;
    EXPECT_TRUE(shown(2, 1, once)) << run;
    EXPECT_TRUE(shown(3, 1, still)) << run;
    EXPECT_TRUE(shown(4, 1, still)) << "the used once-only camera is refused\n" << run;
    EXPECT_NE(run.find("pos 7.00 8.00 9.00"), std::string::npos) << run;

    ostest::RunCommand(common + " --camera Still --activate 1 0 Nobody", status);
    EXPECT_EQ(status >> 8, 1);
    ostest::RunCommand(common + " --camera Still --activate 1 4 Once", status);
    EXPECT_EQ(status >> 8, 2);
}

}  // namespace
