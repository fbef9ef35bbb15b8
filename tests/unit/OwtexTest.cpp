// owtex info: the texture the game makes of each file, as the tool prints it.
#include "FileTestSupport.h"
#include "ImageWriters.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Empty when the tool is not built, which the test answers with a skip.
std::string Owtex()
{
    const std::string path = plat::ProgramDirectory() + "/owtex";
    return std::filesystem::exists(path) ? path : std::string();
}

// The tool's standard output and exit code.
std::string RunTool(const std::string& command, int* code)
{
    std::string out;
    // Only standard output is collected, so the message about a missing file, looked for below,
    // has to be printed there.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

using OwtexTest = filetest::FileLayerTest;

TEST_F(OwtexTest, PrintsSizeFormatAndLevelsPerFile)
{
    const std::string owtex = Owtex();
    if (owtex.empty()) GTEST_SKIP() << "owtex is not built";
    imagefile::DdsSpec cube;
    cube.width = cube.height = 16;
    cube.cube = true;
    // A cube needs six faces. Each is 16 pixels wide, giving the five levels 16, 8, 4, 2 and 1.
    std::vector<std::vector<uint8_t>> faces(6, imagefile::Level8888(16, 16, 0xFF000000u));
    filetest::WriteBytes(root_ + "/sky.dds", imagefile::Dds(cube, faces));
    // Alpha 0x80 is half transparent, so the format must keep alpha. The 8x4 picture halves to
    // 4x2, 2x1 and 1x1: four levels.
    filetest::WriteBytes(root_ + "/leaf.png", imagefile::Png(8, 4, std::vector<uint32_t>(32, 0x80FF0000u)));
    filetest::WriteBytes(root_ + "/wall.tga", imagefile::Tga(4, 4, 24, std::vector<uint32_t>(16, 0xFF808080u)));

    int code = -1;
    const std::string out = RunTool(owtex + " info " + root_ + "/sky.dds " + root_ + "/leaf.png " + root_ + "/wall.tga", &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(out.find("sky.dds: 16x16 A8R8G8B8 levels 5 cube\n"), std::string::npos) << out;
    EXPECT_NE(out.find("leaf.png: 8x4 A4R4G4B4 levels 4 alpha"), std::string::npos) << out;
    EXPECT_NE(out.find("wall.tga: 4x4 R5G6B5 levels 3 alpha"), std::string::npos) << out;

    // With flags 2 the same picture keeps eight bits a channel and a single level.
    const std::string kept = RunTool(owtex + " info --flags 2 " + root_ + "/leaf.png " + root_ + "/missing.dds", &code);
    // One file that fails sets the status to 1, but the line for the good file before it must
    // still be printed.
    EXPECT_EQ(code, 1);
    EXPECT_NE(kept.find("leaf.png: 8x4 A8R8G8B8 levels 1 alpha"), std::string::npos) << kept;
    EXPECT_NE(kept.find("missing.dds: cannot be opened"), std::string::npos) << kept;
}

}  // namespace
