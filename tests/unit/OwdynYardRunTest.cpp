// owdyn run's demo-yard scenarios of the train on its track, the taxiing plane, the helicopter,
// the car's lap on the proving ground and the crate drop, on the built demo level and vehicles:
// the states they print. Skipped when owdyn, the demo level
// or the vehicles are not built.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace owdynyardruntest {

// One printed state: the time, the position and the angles (degrees) as the line gives them, and
// the rest of the line.
struct YardState {
    float x = 0, y = 0, z = 0;
    float pitch = 0, yaw = 0, roll = 0;
    std::string rest;
};

// The states of the named object by time ("t=  500 NAME pos X Y Z rot A B C ...").
std::map<int, YardState> YardStates(const std::string& output, const std::string& name) {
    std::map<int, YardState> states;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        int ms = 0;
        char who[32] = {};
        YardState s;
        int used = 0;
        if (std::sscanf(line.c_str(), "t=%d %31s pos %f %f %f rot %f %f %f%n", &ms, who, &s.x, &s.y, &s.z, &s.pitch,
                        &s.yaw, &s.roll, &used) != 8 ||
            name != who)
            continue;
        s.rest = line.substr(static_cast<size_t>(used));
        states[ms] = s;
    }
    return states;
}

class OwdynYardRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = plat::ProgramDirectory() + "/data";
        for (const std::string& file : {plat::ProgramDirectory() + "/owdyn", data + "/Demo.env", data + "/Demo.OCT",
                                        data + "/Dynamics/DemoTrain.dyn", data + "/Dynamics/DemoTaxiPlane.dyn",
                                        data + "/Dynamics/DemoHeli.dyn"}) {
            if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not built";
        }
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        source_ = source;
    }
    // The scenario's states of the named object; the run must succeed.
    std::map<int, YardState> Run(const char* scenario, const char* name) {
        int status = -1;
        const std::string out =
            ostest::RunCommand(plat::ProgramDirectory() + "/owdyn run " + source_ + "/data/dynamics/scenarios/" +
                                   scenario + " --data " + plat::ProgramDirectory() + "/data/Dynamics 2>&1",
                               status);
        EXPECT_EQ(status, 0) << out;
        auto states = YardStates(out, name);
        EXPECT_FALSE(states.empty()) << out;
        return states;
    }
    std::string source_;
};

// On the rails (body 0.14 m above the bed) the whole run; north along the track, locked at 2 s,
// stopped and parked, unlocked at 5.5 s, never off the track's middle nor turned.
TEST_F(OwdynYardRunTest, YardTrainRunsAlongTheTrackLockedAndParks) {
    auto states = Run("YardTrain.scn", "train");
    ASSERT_TRUE(states.count(0) && states.count(1000) && states.count(2500) && states.count(5000) &&
                states.count(7000));
    for (const auto& [ms, s] : states) {
        if (ms < 1000) continue;  // settling onto the rails
        EXPECT_NEAR(s.x, 285.0f, 0.5f) << ms;
        EXPECT_NEAR(s.y, 55.0f, 2.5f) << ms << ": on the rails";
        EXPECT_NEAR(std::fmod(s.yaw, 360.0f), 0.0f, 0.2f) << ms;
    }
    EXPECT_GT(states[2500].z, states[1000].z + 100.0f) << "ran north";
    EXPECT_NE(states[2500].rest.find(" locked"), std::string::npos) << states[2500].rest;
    EXPECT_NE(states[5000].rest.find(" locked parked"), std::string::npos) << states[5000].rest;
    EXPECT_EQ(states[7000].rest.find(" locked"), std::string::npos) << states[7000].rest;
    EXPECT_NEAR(states[7000].z, states[5000].z, 0.5f) << "stopped";
}

// Rolls north under thrust, turned right (east) by steering 1 beyond the ground's own pull, and
// stops short of room C; static and dynamic again in place; the canopy opens and closes.
TEST_F(OwdynYardRunTest, YardPlaneTaxisTurnsStopsAndOpensItsCanopy) {
    auto states = Run("YardPlane.scn", "plane");
    for (const int ms : {500, 1500, 3000, 5500, 6000, 7000, 7500, 9000}) ASSERT_TRUE(states.count(ms)) << ms;
    EXPECT_GT(states[3000].z, states[500].z + 200.0f) << "rolled north";
    EXPECT_GT(states[3000].yaw, states[1500].yaw + 5.0f) << "turned right on steering 1";
    // The fuselage reaches 3.5 m ahead of the plane's middle; room C's front wall stands at z 994.
    EXPECT_LT(states[5500].z + 350.0f, 994.0f) << "its nose short of room C";
    EXPECT_GT(states[5500].y, -60.0f) << "on the yard";
    EXPECT_NE(states[6000].rest.find("flags disabled static"), std::string::npos) << states[6000].rest;
    EXPECT_NE(states[7000].rest.find("flags enabled"), std::string::npos) << states[7000].rest;
    EXPECT_LT(std::hypot(states[7000].x - states[5500].x, states[7000].z - states[5500].z), 5.0f) << "kept its place";
    EXPECT_NE(states[7500].rest.find("part  0.75"), std::string::npos) << "opening: " << states[7500].rest;
    EXPECT_NE(states[9000].rest.find("part  0.00"), std::string::npos) << "closed: " << states[9000].rest;
}

// Climbs from the ground, turns right through 90 degrees, hovers, comes down and winds down.
TEST_F(OwdynYardRunTest, YardHeliClimbsTurnsHoversAndWindsDown) {
    auto states = Run("YardHeli.scn", "heli");
    ASSERT_TRUE(states.count(0) && states.count(2000) && states.count(4500) && states.count(6000) &&
                states.count(10000));
    EXPECT_GT(states[2000].y, states[0].y + 500.0f) << "climbed";
    EXPECT_NEAR(std::fmod(states[4500].yaw + 360.0f, 360.0f), 90.0f, 10.0f) << "turned right";
    const YardState& a = states[4500];
    const YardState& b = states[6000];
    EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), 1.0f) << "hovered";
    EXPECT_GT(states[10000].y, 45.0f + 100.0f) << "still above the apron";
    EXPECT_NE(states[10000].rest.find(" mode 2"), std::string::npos) << states[10000].rest;
}

// The lap on the proving ground east of the yard: down the 100 m straight at speed, round the
// pad's corner north onto the road, braked to a stop there, up the 30-degree ramp and stopped on
// the deck, upright throughout; the door and the save round trip on the deck keep it there.
TEST_F(OwdynYardRunTest, CarLapRunsTheStraightTheCornerAndClimbsTheRamp) {
    auto states = Run("CarLap.scn", "car");
    for (const int ms : {13000, 16000, 24000, 34000, 35000, 38000, 41000, 46000}) ASSERT_TRUE(states.count(ms)) << ms;
    // Down the straight (along z -6000, x 2000..12000) at speed.
    EXPECT_GT(states[13000].x, 9000.0f);
    EXPECT_NEAR(states[13000].z, -6000.0f, 20.0f);
    EXPECT_GT(std::atof(states[13000].rest.c_str() + states[13000].rest.find("speed") + 5), 8.0f);
    EXPECT_NEAR(states[16000].yaw, 90.0f, 2.0f) << "still heading east before the corner";
    // Round the corner: heading north on the road north (x 12600..13400).
    EXPECT_NEAR(std::fmod(states[24000].yaw, 360.0f), 0.0f, 5.0f);
    EXPECT_GT(states[24000].x, 12700.0f);
    EXPECT_LT(states[24000].x, 13300.0f);
    EXPECT_GT(states[24000].z, -4800.0f);
    // Braked to a stop short of the ramp (its foot at z 0).
    EXPECT_NEAR(states[35000].z, states[34000].z, 100.0f);
    EXPECT_NE(states[35000].rest.find("speed   0.0"), std::string::npos) << states[35000].rest;
    EXPECT_LT(states[35000].z, -100.0f);
    // Up the ramp and stopped on the deck (top y 151, z 260..1260), upright.
    EXPECT_GT(states[38000].y, states[35000].y + 50.0f) << "climbing";
    for (const int ms : {41000, 46000}) {
        EXPECT_NEAR(states[ms].y, 151.0f + 26.0f, 5.0f) << ms << ": on the deck";
        EXPECT_GT(states[ms].z, 260.0f) << ms;
        EXPECT_LT(states[ms].z, 1260.0f) << ms;
    }
    // Never turned further from level than the ramp's 30 degrees, about either axis.
    for (const auto& [ms, s] : states) {
        for (const float angle : {s.pitch, s.roll}) {
            const float a = std::fmod(angle + 360.0f, 360.0f);
            EXPECT_TRUE(a < 35.0f || a > 325.0f) << ms << ": " << angle;
        }
    }
}

// The crate drop in the yard: the three land on the yard's ground; the crate, pushed, topples onto
// its side, is frozen there and released again where it lies.
TEST_F(OwdynYardRunTest, CrateDropLandsInTheYardAndTheCrateIsPushedOverFrozenAndReleased) {
    int status = -1;
    const std::string out = ostest::RunCommand(plat::ProgramDirectory() + "/owdyn run " + source_ +
                                                   "/data/dynamics/scenarios/CrateDrop.scn --data " +
                                                   plat::ProgramDirectory() + "/data/Dynamics 2>&1",
                                               status);
    ASSERT_EQ(status, 0) << out;
    struct Crate {
        float x = 0, y = 0, z = 0, tilt = 0;
        unsigned flags = 0;
    };
    std::map<std::string, std::map<int, Crate>> objects;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int ms = 0;
        char who[32] = {};
        Crate c;
        char sleep[8] = {};
        float speed = 0;
        if (std::sscanf(line.c_str(), "t=%d %31s pos %f %f %f tilt %f speed %f %7s flags 0x%x", &ms, who, &c.x, &c.y,
                        &c.z, &c.tilt, &speed, sleep, &c.flags) == 9)
            objects[who][ms] = c;
    }
    ASSERT_EQ(objects.size(), 3u) << out;
    for (const auto& [name, states] : objects) {
        ASSERT_TRUE(states.count(1500)) << name;
        // The yard's ground lies within 40 of y 0 there: landed, not fallen through.
        EXPECT_GT(states.at(1500).y, -40.0f) << name;
        EXPECT_LT(states.at(1500).y, 100.0f) << name;
    }
    const auto& crate = objects["crate"];
    EXPECT_LT(crate.at(1500).tilt, 30.0f) << "landed upright";
    EXPECT_GT(crate.at(3500).tilt, 60.0f) << "pushed over";
    EXPECT_EQ(crate.at(4000).flags, 0xAu) << "frozen (static and disabled)";
    EXPECT_EQ(crate.at(5500).flags, 0x1u) << "released";
    EXPECT_NEAR(crate.at(5500).x, crate.at(4000).x, 5.0f) << "where it lay";
    EXPECT_NEAR(crate.at(5500).z, crate.at(4000).z, 5.0f);
}

}  // namespace owdynyardruntest
