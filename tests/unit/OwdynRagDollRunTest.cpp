// owdyn run's "ragdoll-fall" on the built demo figure in the demo yard: the states it prints, and
// a figure line it cannot serve. Skipped when owdyn, the demo level or the figure is not built.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace owdynragdollruntest {

std::string OwdynBin() { return plat::ProgramDirectory() + "/owdyn"; }
std::string OwdynDynamicsFolder() { return plat::ProgramDirectory() + "/data/Dynamics"; }

// The printed line of the named soldier at the time, or "" when there is none.
std::string StateLine(const std::string& output, int ms, const std::string& name) {
    std::istringstream lines(output);
    std::string line;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "t=%5d ", ms);
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0 && line.compare(8, name.size() + 1, name + " ") == 0) return line;
    }
    return "";
}

class OwdynRagDollRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string data = plat::ProgramDirectory() + "/data";
        for (const std::string& file : {OwdynBin(), data + "/Demo.env", data + "/Demo.OCT", data + "/Models/Figure.evo"}) {
            if (!std::filesystem::exists(file)) GTEST_SKIP() << file << " is not built";
        }
        const char* source = std::getenv("OSTWICK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        source_ = source;
    }
    std::string Run(const std::string& scenario, int& status) {
        return ostest::RunCommand(OwdynBin() + " run " + scenario + " --data " + OwdynDynamicsFolder() + " 2>&1", status);
    }
    std::string source_;
};

// The soldier taken over 1 m above the terrace at 200 ms is on the ground by 2 s later and at rest
// by 5 s later; the seventh soldier evicts the least recently taken rag-doll.
TEST_F(OwdynRagDollRunTest, RagDollFallPrintsTheFigureLandingAndComingToRest) {
    int status = -1;
    const std::string out = Run(source_ + "/data/dynamics/scenarios/RagDollFall.scn", status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(StateLine(out, 0, "fallen").find("animated at   -600.0    105.0   -300.0"), std::string::npos) << out;
    EXPECT_NE(StateLine(out, 2000, "fallen").find(" on-ground"), std::string::npos) << out;
    EXPECT_NE(StateLine(out, 5000, "fallen").find(" at-rest"), std::string::npos) << out;
    EXPECT_NE(out.find("late: rag-doll 0 taken from pushed"), std::string::npos) << out;
    EXPECT_NE(out.find("fallen: pose handed back"), std::string::npos) << out;
    // Handed back, it stands on the terrace (top y 5) under its pelvis, not a root height below.
    const std::string lying = StateLine(out, 5000, "fallen");
    const std::string standing = StateLine(out, 5500, "fallen");
    float pelvis[3] = {};
    float at[3] = {};
    ASSERT_EQ(std::sscanf(lying.c_str() + lying.find(" pos ") + 5, "%f %f %f", &pelvis[0], &pelvis[1], &pelvis[2]), 3)
        << out;
    ASSERT_EQ(std::sscanf(standing.c_str() + standing.find("animated at") + 11, "%f %f %f", &at[0], &at[1], &at[2]), 3)
        << out;
    EXPECT_NEAR(at[0], pelvis[0], 0.2f) << out;
    EXPECT_NEAR(at[1], 5.0f, 0.2f) << out;
    EXPECT_NEAR(at[2], pelvis[2], 0.2f) << out;
    EXPECT_NE(out.find("fallen: pose handed back, ground at 5.0"), std::string::npos) << out;
}

// A figure line before any world, or naming a model the level cannot load, is reported and the
// run fails; its soldiers stand on the code-made skeleton instead.
TEST_F(OwdynRagDollRunTest, AFigureItCannotLoadIsReported) {
    const struct {
        const char* what;
        const char* lines;
    } cases[] = {
        {"no world yet", "figure Figure\n"},
        {"no such model", "world Demo Yard\nfigure NoSuchFigure\n"},
    };
    for (const auto& c : cases) {
        const std::filesystem::path scenario = std::filesystem::temp_directory_path() /
                                               ("owdyn_figure_" + std::to_string(getpid()) + ".scn");
        std::ofstream(scenario) << "run 100\n" << c.lines << "soldier one 0 100 0\n";
        int status = -1;
        const std::string out = Run(scenario.string(), status);
        std::filesystem::remove(scenario);
        EXPECT_NE(status, 0) << c.what;
        EXPECT_NE(out.find("not loaded"), std::string::npos) << c.what << "\n" << out;
        EXPECT_NE(StateLine(out, 0, "one").find("animated at"), std::string::npos) << c.what << "\n" << out;
    }
}

}  // namespace owdynragdollruntest
