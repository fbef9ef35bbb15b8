// Bad vehicle records and bad scenario lines through owdyn as a user meets them: a demo vehicle's
// source with one value spoiled is built, dumped (refused, the file and the cell named) and run
// (no vehicle made, the rest of the scenario carries on); a scenario line with a number out of its
// range refuses the file by its line. Skipped when owdyn or the demo records are not built.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace owdynrefusaltest {

class OwdynRefusalTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        if (source == nullptr) GTEST_SKIP() << "OSTWICK_SOURCE_DIR is not set";
        sources_ = std::string(source) + "/data/dynamics";
        if (!std::filesystem::exists(Tool())) GTEST_SKIP() << "owdyn is not built";
        if (!std::filesystem::exists(Built("Crate"))) GTEST_SKIP() << "the demo records are not built";
        folder_ = std::filesystem::temp_directory_path() / ("owdyn-refusal-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(Built("Crate"), folder_ / "Crate.dyn");
    }
    void TearDown() override {
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }
    static std::string Tool() { return plat::ProgramDirectory() + "/owdyn"; }
    static std::string Built(const char* name) { return plat::ProgramDirectory() + "/data/Dynamics/" + name + ".dyn"; }
    // The output (both streams) and the exit status.
    std::string Run(const std::string& arguments, int& status) {
        std::string out = ostest::RunCommand(Tool() + " " + arguments + " 2>&1", status);
        status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    // The demo source with the first line starting with the field (after blanks) replaced by the
    // field and the value, built into the folder as NAME.dyn.
    bool BuildSpoiled(const char* source, const char* name, const char* field, const char* value) {
        std::ifstream in(sources_ + "/" + source + ".txt");
        std::stringstream out;
        std::string line;
        bool replaced = false;
        while (std::getline(in, line)) {
            const size_t start = line.find_first_not_of(' ');
            if (!replaced && start != std::string::npos && line.compare(start, std::strlen(field) + 1,
                                                                     std::string(field) + " ") == 0) {
                line = line.substr(0, start) + field + " " + value;
                replaced = true;
            }
            out << line << '\n';
        }
        const std::filesystem::path text = folder_ / (std::string(name) + ".txt");
        std::ofstream(text) << out.str();
        int status = -1;
        Run("build " + text.string() + " -o " + (folder_ / (std::string(name) + ".dyn")).string(), status);
        return replaced && status == 0;
    }

    std::string sources_;
    std::filesystem::path folder_;
};

TEST_F(OwdynRefusalTest, BadVehicleRecordsAreRefusedByFileAndCellAndMakeNoVehicle) {
    const struct {
        const char* what;
        const char* source;  // the demo source spoiled (null: an empty file)
        const char* kind;    // owdyn's kind name
        const char* line;    // the scenario line's word
        const char* field;
        const char* value;
        int cell;
    } cases[] = {
        {"zero inertia", "DemoTank", "tank", "tank", "inertiaBox", "0 0 0", 4},
        {"mass 0", "DemoCar", "car", "car", "mass", "0", 4},
        {"mass -100", "Crate", "simple", "object", "mass", "-100", 0},
        {"an empty file", nullptr, "bike", "bike", nullptr, nullptr, 0},
        {"a zero box size", "Crate", "simple", "object", "boxSize", "100 0 100", 15},
        {"a zero sphere radius", "Ball", "simple", "object", "sphereRadius", "0", 10},
        {"a zero hull size", "DemoTank", "tank", "tank", "hullSize", "300 100 0", 12},
        {"a zero collision size", "DemoBike", "bike", "bike", "collisionSize", "0 50 120", 11},
        {"a zero wheel sphere", "DemoTrain", "train", "train", "sphereRadius", "0", 32},
        {"a mass of 1e35", "DemoHalfTrack", "halftrack", "halftrack", "mass",
         "100000000000000000000000000000000000", 3},
        // Written in plain digits by the build, so that the game judges the mass itself.
        {"a mass written 1e35", "DemoCar", "car", "car", "mass", "1e35", 4},
        {"a size written 1e-40", "DemoCar", "car", "car", "inertiaBox", "180 1e-40 400", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = "Spoiled";
        if (c.source != nullptr) {
            ASSERT_TRUE(BuildSpoiled(c.source, name, c.field, c.value));
        } else {
            std::ofstream(folder_ / "Spoiled.dyn") << "  \n";
        }
        const std::string file = (folder_ / "Spoiled.dyn").string();
        int status = -1;
        const std::string dump = Run("dump " + file + " --kind " + c.kind, status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(dump.find("verdict: refused"), std::string::npos) << dump;
        EXPECT_NE(dump.find("report: " + file + ": cell " + std::to_string(c.cell) + ": "), std::string::npos) << dump;
        EXPECT_EQ(dump.find("not a plain number"), std::string::npos) << "the build writes what the game reads\n" << dump;
        // Run: the vehicle is not made, the crate beside it falls as ever.
        const std::filesystem::path scenario = folder_ / "Spoiled.scn";
        std::ofstream(scenario) << "run 1000\nprint 1000\n"
                                << c.line << " v Spoiled 0 100 0" << (std::strcmp(c.line, "object") == 0 ? "" : " 0")
                                << "\nobject crate Crate 500 100 0\n";
        const std::string run = Run("run " + scenario.string() + " --data " + folder_.string(), status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(run.find(std::string(c.line) + " v not " + (std::strcmp(c.line, "object") == 0 ? "placed" : "made")),
                  std::string::npos)
            << run;
        EXPECT_NE(run.find("t= 1000 crate"), std::string::npos) << run;
        EXPECT_EQ(run.find("t= 1000 v "), std::string::npos) << run;
    }
}

TEST_F(OwdynRefusalTest, AScenarioNumberOutOfItsRangeRefusesTheFileByItsLine) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"print 100\nframe 0\nobject c Crate 0 100 0\n", 2, "the frame time 0"},
        {"frame -20\n", 1, "the frame time -20"},
        {"object c Crate 0 100 0\nrun 500\nat 100 push c 1e39 0 0\n", 3, "a value 1e39"},
        {"object c Crate 0 100 nan\n", 1, "the place nan"},
        {"block 0 0 0 100 0 100 0\n", 1, "a size 0"},
        {"run\n", 1, "the run time is missing"},
    };
    const std::filesystem::path scenario = folder_ / "Bad.scn";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(scenario) << c.text;
        int status = -1;
        const std::string out = Run("run " + scenario.string() + " --data " + folder_.string(), status);
        EXPECT_EQ(status, 1);
        EXPECT_NE(out.find(scenario.string() + ":" + std::to_string(c.line) + ": " + c.says), std::string::npos) << out;
        EXPECT_NE(out.find("scenario refused"), std::string::npos) << out;
        EXPECT_EQ(out.find("t="), std::string::npos) << "nothing of a refused file runs: " << out;
    }
}

// Each object's line counts its own contacts: a crate on the ground has some, one still falling
// beside it none.
TEST_F(OwdynRefusalTest, ContactsArePrintedPerObject) {
    const std::filesystem::path scenario = folder_ / "Contacts.scn";
    std::ofstream(scenario) << "run 600\nprint 600\nobject low Crate 0 60 0\nobject high Crate 500 2000 0\n"
                               "at 0 push low 0 0 1000000 0 0 0\n";
    int status = -1;
    const std::string out = Run("run " + scenario.string() + " --data " + folder_.string(), status);
    EXPECT_EQ(status, 0) << out;
    const size_t low = out.find("t=  600 low");
    const size_t high = out.find("t=  600 high");
    ASSERT_NE(low, std::string::npos) << out;
    ASSERT_NE(high, std::string::npos) << out;
    const auto contacts = [&out](size_t at) {
        const size_t word = out.find("contacts ", at);
        return std::atoi(out.c_str() + word + 9);
    };
    EXPECT_GT(contacts(low), 0) << out;
    EXPECT_EQ(contacts(high), 0) << out;
}

}  // namespace owdynrefusaltest
