// The demo world's effects run headless by owenv effects: the chimney smokes, the yard's gun fires,
// scripted launches fly and end, and a fixed seed prints the same run every time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "platform/os/Os.h"

#include <unistd.h>

namespace demo_effects_test {

std::string EffectsData() { return plat::ProgramDirectory() + "/data"; }
std::string EffectsOwenv() { return plat::ProgramDirectory() + "/owenv"; }

std::string RunEffects(const std::string& arguments, int& code)
{
    return filetest::RunCommand(EffectsOwenv() + " effects " + EffectsData() + " Demo " + arguments + " 2>&1", code);
}

struct Second {
    int second = 0, particles = 0, trails = 0, projectiles = 0;
};

std::vector<Second> Seconds(const std::string& text)
{
    std::vector<Second> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Second s;
        if (std::sscanf(line.c_str(), "second %d: particles %d trails %d projectiles %d", &s.second, &s.particles,
                        &s.trails, &s.projectiles) == 4)
            out.push_back(s);
    }
    return out;
}

class DemoEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists(EffectsOwenv()) || !std::filesystem::exists(EffectsData() + "/Demo.env"))
            GTEST_SKIP() << "owenv or the demo data is not built";
    }
};

TEST_F(DemoEffectsTest, ASeededRunOfTheChimneyGivesTheSameCountsEveryTime)
{
    int code = -1;
    const std::string first = RunEffects("--seconds 5 --seed 7", code);
    ASSERT_EQ(code, 0) << first;
    EXPECT_EQ(RunEffects("--seconds 5 --seed 7", code), first);
    const std::vector<Second> seconds = Seconds(first);
    ASSERT_EQ(seconds.size(), 5u) << first;
    // The chimney keeps a few puffs alive (one every 0.25 to 0.4 s, living 2 to 3 s); the gun's
    // rounds fly with their trails.
    for (size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_GE(seconds[i].particles, 3) << first;
        EXPECT_LE(seconds[i].particles, 15) << first;
    }
    int rounds = 0;
    for (const Second& s : seconds) rounds += s.projectiles;
    EXPECT_GT(rounds, 0) << first;
    EXPECT_NE(first.find("guns 1"), std::string::npos) << first;
}

TEST_F(DemoEffectsTest, ScriptedLaunchesEndOnTheirTargetOrOnTheWallOrPaneTheyHit)
{
    const std::string script =
        (std::filesystem::temp_directory_path() / ("demo-effects-" + std::to_string(getpid()) + ".txt")).string();
    {
        std::ofstream out(script);
        // An arc over the yard to a point on the ground, and a straight colliding shot into room
        // C's south wall (z 989 on its yard side, away from the door).
        out << "# launches\n";
        out << "at 0.2 kind 101 from 0 100 0 to 600 0 800 speed 900\n";
        out << "at 0.2 kind 100 from 150 100 500 to 0 0 0 speed 2000 angles 0 0 flags 0x10\n";
        // A fast round at room B's window from the yard (800 units a frame, past the pane and
        // room B's far wall at z -1400 in one step): it ends on the intact pane, which breaks;
        // the same round later flies through the open window to that wall.
        out << "at 0.2 kind 100 from 70 150 -700 to 0 0 0 speed 20000 angles 180 0 flags 0x10\n";
        out << "at 0.6 kind 100 from 70 150 -700 to 0 0 0 speed 20000 angles 180 0 flags 0x10\n";
    }
    int code = -1;
    const std::string output = RunEffects("--seconds 2 --seed 1 --fire " + script, code);
    std::filesystem::remove(script);
    ASSERT_EQ(code, 0) << output;
    float x = 0, y = 0, z = 0;
    const size_t arc = output.find("launch 0 ended at");
    ASSERT_NE(arc, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + arc, "launch 0 ended at (%f %f %f)", &x, &y, &z), 3);
    EXPECT_NEAR(x, 600.0f, 15.0f) << output;
    EXPECT_NEAR(z, 800.0f, 15.0f) << output;
    const size_t wall = output.find("launch 1 ended at");
    ASSERT_NE(wall, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + wall, "launch 1 ended at (%f %f %f)", &x, &y, &z), 3);
    EXPECT_NEAR(z, 989.0f, 1.0f) << output;
    EXPECT_NE(output.find("on a hit", wall), std::string::npos) << output;
    int pane = -1, shards = 0;
    const size_t window = output.find("launch 2 ended on pane");
    ASSERT_NE(window, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + window, "launch 2 ended on pane %d at (%f %f %f) after %*u ms: %d shards",
                          &pane, &x, &y, &z, &shards),
              5)
        << output;
    EXPECT_EQ(pane, 0);
    EXPECT_NEAR(z, -1000.0f, 1.0f) << output;
    EXPECT_GT(shards, 0) << output;
    const size_t through = output.find("launch 3 ended at");
    ASSERT_NE(through, std::string::npos) << output;
    ASSERT_EQ(std::sscanf(output.c_str() + through, "launch 3 ended at (%f %f %f)", &x, &y, &z), 3);
    EXPECT_NEAR(z, -1400.0f, 1.0f) << output;

    // A line that is no launch is refused before the world is loaded.
    {
        std::ofstream out(script);
        out << "at 1 kind 99 from 0 0\n";
    }
    const std::string refused = RunEffects("--fire " + script, code);
    std::filesystem::remove(script);
    EXPECT_EQ(code, 1);
    EXPECT_NE(refused.find("line 1 is not a launch"), std::string::npos) << refused;
}

}  // namespace demo_effects_test
