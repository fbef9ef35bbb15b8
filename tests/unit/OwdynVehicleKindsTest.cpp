// owdyn run's vehicle lines and timed commands for every kind: a vehicle whose record is missing is
// reported as not made, each kind takes its own commands and no other kind's, and a command it does
// not know is reported under the kind's name. Skipped when owdyn or the demo vehicles are not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace owdynvehiclekindstest {

struct KindCase {
    const char* key;
    const char* dyn;
    const char* known;    // a command of the kind's own
    const char* foreign;  // another kind's command the kind does not take
    const char* noun;     // what "unknown ... command" calls the kind
};

const KindCase kKindCases[] = {
    {"car", "DemoCar", "save", "track", "car"},
    {"tank", "DemoTank", "save", "throttle", "tank"},
    {"train", "DemoTrain", "lock", "drive", "train"},
    {"halftrack", "DemoHalfTrack", "drive", "lock", "half-track"},
    {"taxiplane", "DemoTaxiPlane", "static", "track", "taxiing plane"},
    {"heli", "DemoHeli", "speedlimits", "ride", "flying"},
    {"plane", "DemoPlane", "turn", "wreck", "flying"},
    {"bike", "DemoBike", "wheelie", "lock", "motorbike"},
};

class OwdynVehicleKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string dynamics = plat::ProgramDirectory() + "/data/Dynamics";
        for (const KindCase& k : kKindCases) {
            const std::string file = dynamics + "/" + k.dyn + ".dyn";
            if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not built";
        }
        if (!std::filesystem::exists(plat::ProgramDirectory() + "/owdyn")) GTEST_SKIP() << "owdyn is not built";
        scenario_ = (std::filesystem::temp_directory_path() /
                     ("owdyn-kinds-" + std::to_string(::getpid()) + ".scn"))
                        .string();
    }
    void TearDown() override {
        if (!scenario_.empty()) std::filesystem::remove(scenario_);
    }
    // Runs the scenario text; the output (both streams) and the exit status.
    std::string Run(const std::string& text, int& status) {
        std::ofstream(scenario_) << text;
        return ostest::RunCommand(plat::ProgramDirectory() + "/owdyn run " + scenario_ + " --data " +
                                      plat::ProgramDirectory() + "/data/Dynamics 2>&1",
                                  status);
    }
    std::string scenario_;
};

TEST_F(OwdynVehicleKindsTest, EachKindTakesItsOwnCommandsAndNamesItselfForOthers) {
    for (const KindCase& k : kKindCases) {
        SCOPED_TRACE(k.key);
        const std::string text = std::string("run 40\nprint 20\n") + k.key + " v " + k.dyn +
                                 " 0 500 0 0\nat 0 " + k.known + " v 1\nat 0 " + k.foreign + " v 1\n";
        int status = -1;
        const std::string out = Run(text, status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_NE(out.find(std::string("owdyn: unknown ") + k.noun + " command " + k.foreign + "\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find(std::string(" command ") + k.known + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("not made"), std::string::npos) << out;
        EXPECT_NE(out.find("t=   20 v "), std::string::npos) << out;
    }
}

TEST_F(OwdynVehicleKindsTest, AVehicleWithoutItsRecordIsNotMadeAndTheRunGoesOn) {
    std::string text = "run 20\nprint 20\n";
    for (const KindCase& k : kKindCases) text += std::string(k.key) + " " + k.key + "1 NoSuchRecord 0 0 0 0\n";
    text += "at 0 ride tank1 1\n";
    int status = -1;
    const std::string out = Run(text, status);
    EXPECT_NE(status, 0) << out;
    int line = 3;
    for (const KindCase& k : kKindCases) {
        const std::string expected =
            scenario_ + ":" + std::to_string(line++) + ": " + k.key + " " + k.key + "1 not made\n";
        EXPECT_NE(out.find(expected), std::string::npos) << expected << out;
    }
    // The vehicle not made takes no commands: the run says there is no such object.
    EXPECT_NE(out.find("owdyn: no object tank1\n"), std::string::npos) << out;
}

}  // namespace owdynvehiclekindstest
