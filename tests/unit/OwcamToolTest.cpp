// owcam: a description built into camera sections at several versions and dumped back as the
// game reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace {

// Every kind of camera, a name in the case the game does not keep, values in blocks whose flags
// are off (the game drops them) and a second view named "PLAYERVIEW", which takes entry 0. Up to
// version 20 the section is the single player view.
const char* const kOwcamDescription =
    "count 10\n"
    "player Yard 4 5 6 10 20 30\n"
    "camera CAMFREE PLAYERVIEW\n"
    "  position 1 2 3\n"
    "  angles 0 90 0\n"
    "camera CAMTARGPOS Yard\n"
    "  flags 0x100444   # spline path, shake, zoom, screen noise (a bit above 17)\n"
    "  zone Gate\n"
    "  position 10 20 30.5\n"
    "  target 7 8 9\n"
    "  path 0x1 0 250 0.25 2\n"
    "  targetpath 0x20 3 12 0.5 1500\n"
    "  dolly 1 0 1 0 0.1 0.9 600\n"
    "  zoom 10 45 40 20 800\n"
    "  shake 5 3 100\n"
    "camera CAMTARGOBJ Railcam\n"
    "  flags 0x2000000\n"
    "  object Tower\n"
    "  objectid 7\n"
    "  look 0 60 0\n"
    "  path 0 2 0 0 900\n"
    "  rail 400 0 4\n"
    "camera CAMCHASEOBJ Chaser\n"
    "  flags 0x4000000\n"
    "  object Figure\n"
    "  second Dog\n"
    "  chase 0 40 -120\n"
    "  look 0 20 0\n"
    "  switch 250 1500 3 1 2\n"
    "camera CAMFREE playerview\n"
    "  position -1 -2 -3\n";

std::string OwcamReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class OwcamToolTest : public ostest::TempHomeTest {};

// build, dump, build gives the same section at each version whose fields differ, and the dump
// shows what the game made of it.
TEST_F(OwcamToolTest, DumpBuildsBackTheSameSectionAtEachVersion)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    if (!std::filesystem::exists(owcam)) GTEST_SKIP() << "owcam is missing";
    const std::string desc = WriteFile("cameras.desc", kOwcamDescription);
    struct Case {
        int version;
        const char* expected[3];
    };
    const Case cases[] = {
        {13, {"128 records, viewport table 0 1 2 3", "player Yard 4 5 6 10 20 30", "# camera 0 hash 0x6CA6CB3E"}},
        {20, {"128 records, viewport table 0 1 2 3", "# camera 0 hash 0x6CA6CB3E", "player Yard 4 5 6 10 20 30"}},
        {21, {"switch 250 1500 3\n", "path 0x1 0 250 0.25 2", "targetpath 0x20 3 12 0.5 1500"}},
        {31, {"switch 250 1500 3 1 2\n", "second Dog", "chase 0 40 -120"}},
        {41, {"object Tower", "path 0x0 2 0 0 900", "look 0 60 0"}},
        {46, {"path 0x0 2 0 0 900", "kept flags 0x03008001", "dolly 1 0 1 0 0.1 0.9 600"}},
        {47, {"rail 400 0 4", "path 0x0 -1 0 0 0", "camera CAMFREE playerview"}},
        {83, {"128 records, viewport table 4 5 6 7", "zone Gate", "kept flags 0x01108445 inuse pos-spline shaking zoom"}},
        {84, {"13 records, viewport table 4 5 6 7", "count 10", "position -1 -2 -3"}},
        {97, {"objectid 7", "target 7 8 9", "zoom 10 45 40 20 800"}},
    };
    for (const Case& c : cases) {
        const std::string v = " --version " + std::to_string(c.version);
        const std::string section = root_ + "/cameras" + std::to_string(c.version) + ".txt";
        const std::string again = root_ + "/again" + std::to_string(c.version) + ".txt";
        int status = -1;
        ostest::RunCommand(owcam + " build " + desc + v + " -o " + section, status);
        ASSERT_EQ(status, 0) << c.version;
        const std::string dump = ostest::RunCommand(owcam + " dump " + section + v, status);
        EXPECT_EQ(status, 0);
        for (const char* line : c.expected) EXPECT_NE(dump.find(line), std::string::npos) << c.version << ": " << line << "\n" << dump;
        const std::string dumped = WriteFile("dumped" + std::to_string(c.version) + ".desc", dump);
        ostest::RunCommand(owcam + " build " + dumped + v + " -o " + again, status);
        ASSERT_EQ(status, 0) << c.version << "\n" << dump;
        EXPECT_EQ(OwcamReadBytes(again), OwcamReadBytes(section)) << c.version << "\n" << dump;
    }
}

// A section with more cameras than its count: the dump gives only what the game adds and says
// which it left out. Bad descriptions and bad usage.
TEST_F(OwcamToolTest, DumpShowsCamerasTheGameLeavesOutAndBadInputFails)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    if (!std::filesystem::exists(owcam)) GTEST_SKIP() << "owcam is missing";
    const std::string desc = WriteFile("over.desc", "count 1\ncamera CAMFREE A\ncamera CAMFREE B\n");
    const std::string section = root_ + "/over.txt";
    int status = -1;
    ostest::RunCommand(owcam + " build " + desc + " --version 90 -o " + section, status);
    ASSERT_EQ(status, 0);
    const std::string dump = ostest::RunCommand(owcam + " dump " + section + " --version 90", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(dump.find("camera CAMFREE A\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("# CAMFREE B: not added by the game"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("camera CAMFREE B"), std::string::npos) << dump;

    const std::string bad = WriteFile("bad.desc", "camera CAMFREE A\n  position 1 2\n");
    ostest::RunCommand(owcam + " build " + bad + " --version 90 -o " + root_ + "/bad.txt", status);
    EXPECT_EQ(status >> 8, 1);  // the exit code in the wait status
    ostest::RunCommand(owcam + " dump " + bad, status);
    EXPECT_EQ(status >> 8, 2);
    ostest::RunCommand(owcam + " dump " + root_ + "/missing.txt --version 90", status);
    EXPECT_EQ(status >> 8, 1);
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
    EXPECT_EQ(status >> 8, 1);  // a viewport out of range, named with its limits
}

}  // namespace

// --player-camera runs the follow camera on a placed soldier: the standing anchor 165 above him,
// the prone one lifted 70, the left peek sweeping the anchor sideways; a bad posture is refused.
TEST_F(OwcamToolTest, SimRunsThePlayerCameraOnAPlacedSoldier)
{
    const std::string owcam = plat::ProgramDirectory() + "/owcam";
    const std::string level = plat::ProgramDirectory() + "/data/Demo";
    if (!std::filesystem::exists(owcam) || !std::filesystem::exists(level + ".env"))
        GTEST_SKIP() << "owcam or the demo level is missing";
    int status = -1;
    const std::string stand =
        ostest::RunCommand(owcam + " sim " + level + " --player-camera --soldier 0 0 0 0 --posture stand --frames 3", status);
    EXPECT_EQ(status, 0) << stand;
    EXPECT_NE(stand.find("    2 mode 2 anchor 0.00 165.00 0.00 look 0.00 165.00 0.00 "), std::string::npos) << stand;
    EXPECT_NE(stand.find("rays 0 spheres 0 clips 1"), std::string::npos) << "the remembered ground spares the ray\n" << stand;
    const std::string peek = ostest::RunCommand(
        owcam + " sim " + level + " --player-camera --soldier 0 0 0 0 --posture prone --peek left --frames 2", status);
    EXPECT_EQ(status, 0) << peek;
    EXPECT_NE(peek.find("    1 mode 32 "), std::string::npos) << peek;
    EXPECT_NE(peek.find("look -105.00 70.00 0.00"), std::string::npos) << "120 to the left less the 15 back-off\n" << peek;
    ostest::RunCommand(owcam + " sim " + level + " --player-camera --soldier 0 0 0 0 --posture sit", status);
    EXPECT_EQ(status >> 8, 2);
}
