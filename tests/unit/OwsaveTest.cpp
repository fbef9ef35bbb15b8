// owsave places the blocks of a save the game wrote where the game wrote them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "SaveTestSupport.h"
#include "platform/os/Os.h"

namespace {

std::string Owsave() {
    const std::string path = plat::ProgramDirectory() + "/owsave";
    return std::filesystem::exists(path) ? path : std::string();
}

std::string RunAndRead(const std::string& command, int& status) { return ostest::RunCommand(command, status); }

class OwsaveTest : public savetest::SaveWorldTest {};

TEST_F(OwsaveTest, DumpPlacesEveryBlockWhereTheGameWroteIt) {
    const std::string owsave = Owsave();
    if (owsave.empty()) GTEST_SKIP() << "owsave is not built";
    BuildLevel();
    g_pLevelTable = nullptr;  // no level module: the chain starts with the objects
    const std::string path = root_ + "/dump.sav";
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(writeSaveFile(0, wide.c_str(), game.get()), 1);

    int status = -1;
    const std::string output = RunAndRead(owsave + " dump " + path +
                                              " --block trails=96 --block particles=40 --block projectiles=52"
                                              " --block movies=64 --block cameras=36",
                                          status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(output.find("accepted: yes"), std::string::npos) << output;
    EXPECT_NE(output.find("stage hash          0x"), std::string::npos);
    EXPECT_NE(output.find("(Level05.dll)"), std::string::npos);
    EXPECT_NE(output.find("soldiers            2"), std::string::npos);

    // Objects: 2 soldiers, a dog, a vehicle, a weapon and a door; then the fixed-size blocks.
    const size_t objects = 2 * 1352 + 1008 + 628 + 136 + 124;
    const size_t seats = 232 + objects + 116 + 2 * 8 + 96 + 40 + 52 + 72 + 640 + 64 + 36;
    char line[64];
    std::snprintf(line, sizeof line, "  %-8zu %-8zu seats", seats, size_t{384});
    EXPECT_NE(output.find(line), std::string::npos) << output;
    // The seat table written there holds seat 4's key 12 and its occupant, object 8.
    EXPECT_EQ(game->saveBuffer[seats + 16], 12);
    EXPECT_EQ(game->saveBuffer[seats + 256 + 16], 8);

    const std::string usage = RunAndRead(owsave + " dump " + path + " --block nothing=3 2>&1", status);
    EXPECT_NE(status, 0);
}

}  // namespace
