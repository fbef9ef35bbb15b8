// owshader: every shader of the demo data disassembles to text that assembles to the same token
// words, and broken token files and program texts are refused with the reason.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShaderTestSupport.h"
#include "platform/gfx/ShaderCode.h"
#include "platform/gfx/ShaderTokens.h"
#include "tools/owshader/ShaderAssembler.h"
// The tool's assembler and disassembler, compiled into the test as the layout tests do with owgui.
#include "tools/owshader/ShaderAssembler.cpp"

using namespace shadertest;
namespace fs = std::filesystem;

namespace {

class ShaderToolTest : public ostest::TempHomeTest {
protected:
    void SetUp() override {
        TempHomeTest::SetUp();
        tool_ = plat::ProgramDirectory() + "/owshader";
        if (!fs::exists(tool_)) GTEST_SKIP() << "owshader is not built";
    }

    // The tool's exit status; its error output is kept in errors_.
    int Run(const std::string& arguments) {
        const std::string errors = root_ + "/errors.txt";
        const int status = std::system((tool_ + " " + arguments + " 2> " + errors).c_str());
        errors_ = filetest::ReadWhole(errors);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string WriteWords(const std::string& name, const std::vector<uint32_t>& words) {
        const std::vector<uint8_t> bytes = Bytes(words);
        return WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    std::string tool_;
    std::string errors_;
};

}  // namespace

// Every demo shader goes through the tool's own assembler and disassembler in this process (a
// tool run per file would spend most of the test starting programs); the tool itself makes the
// same round trip on one shader of each kind.
TEST_F(ShaderToolTest, EveryDemoShaderSurvivesDisassemblyAndAssembly) {
    const fs::path folder = fs::path(plat::ProgramDirectory()) / "data" / "Shaders";
    if (!fs::exists(folder)) GTEST_SKIP() << "the demo data's shaders are not built";
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string path = entry.path().string();
        const std::string bytes = filetest::ReadWhole(path);
        ASSERT_TRUE(!bytes.empty() && bytes.size() % 4 == 0) << path;
        std::vector<uint32_t> words(bytes.size() / 4);
        std::memcpy(words.data(), bytes.data(), bytes.size());
        const auto kind = (words[0] & plat::shader::kVersionTagMask) == plat::shader::kPixelVersionTag
                              ? plat::ShaderCode::Kind::Pixel
                              : plat::ShaderCode::Kind::Vertex;
        plat::ShaderCode code;
        std::string error;
        ASSERT_TRUE(code.Decode(kind, words.data(), words.size(), 96, error)) << path << ": " << error;
        const std::string text = DisassembleShader(code);
        AssembledShader again;
        ASSERT_TRUE(AssembleShader(text, again, error)) << path << ": " << error;
        EXPECT_EQ(again.words, words) << path;
        plat::ShaderCode decodedAgain;
        ASSERT_TRUE(decodedAgain.Decode(kind, again.words.data(), again.words.size(), 96, error)) << path;
        EXPECT_EQ(DisassembleShader(decodedAgain), text) << path;
        ++files;
    }
    // Seven named vertex shaders, 105 light combinations and two pixel shaders.
    EXPECT_EQ(files, 114);

    for (const char* name : {"vsDot3.vso", "vsDot3_ddp.vso", "psDot3.pso"}) {
        const std::string path = (folder / name).string();
        ASSERT_TRUE(fs::exists(path)) << path;
        const std::string text = root_ + "/program.txt", again = root_ + "/again.bin", text2 = root_ + "/again.txt";
        ASSERT_EQ(Run("dis " + path + " -o " + text), 0) << path << ": " << errors_;
        ASSERT_EQ(Run("asm " + text + " -o " + again), 0) << path << ": " << errors_;
        EXPECT_EQ(filetest::ReadWhole(again), filetest::ReadWhole(path)) << path;
        ASSERT_EQ(Run("dis " + again + " -o " + text2), 0) << path;
        EXPECT_EQ(filetest::ReadWhole(text2), filetest::ReadWhole(text)) << path;
    }
}

TEST_F(ShaderToolTest, BrokenTokenFilesAreRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    const std::vector<uint8_t> unended = Bytes({VertexVersion(1, 1), Op(MOV), Dst(RASTOUT, 0), Src(V, 0)});
    const std::vector<uint8_t> unknown = Bytes({PixelVersion(1, 1), Op(200), Dst(R, 0), kEnd});
    const std::vector<uint8_t> whole = Bytes(PassPixelProgram());
    const Case cases[] = {
        {"no end word", std::string(unended.begin(), unended.end()), "end word"},
        {"an unknown opcode", std::string(unknown.begin(), unknown.end()), "unknown opcode"},
        {"a length that is not whole words", std::string(whole.begin(), whole.end() - 1), "32-bit words"},
        {"an empty file", "", "32-bit words"},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile("broken.pso", c.bytes);
        EXPECT_EQ(Run("dis " + path), 1) << c.what;
        EXPECT_NE(errors_.find(c.reason), std::string::npos) << c.what << ": " << errors_;
    }
}

TEST_F(ShaderToolTest, ProgramTextsThatBreakTheRulesAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"no version", "mov oPos, v0\n", "line 1: the first statement must be the version"},
        {"an unknown instruction", "vs.1.1\nmov oPos, v0\nfly r0, v0\n", "line 3: \"fly\" is not an instruction"},
        {"a wrong operand count", "vs.1.1\nmov oPos, v0, v1\n", "line 2:"},
        {"an unknown register", "vs.1.1\nmov oPos, q0\n", "line 2: \"q0\" is not a register"},
        {"components out of order", "vs.1.1\nmov oPos.yx, v0\n", "line 2:"},
        {"a temporary read unwritten", "vs.1.1\n; the position\nmov oPos, v0\nmov oT0, r3\n",
         "line 4: word 4: \"mov\" reads r3 before it is written"},
        {"no r0", "ps.1.1\ntex t0\nmov r1, t0\n", "does not write r0"},
    };
    for (const Case& c : cases) {
        const std::string source = WriteFile("program.txt", c.text);
        EXPECT_EQ(Run("asm " + source + " -o " + root_ + "/out.bin"), 1) << c.what;
        EXPECT_NE(errors_.find(c.reason), std::string::npos) << c.what << ": " << errors_;
    }
    EXPECT_EQ(Run("frobnicate x"), 2);
}

// The data build assembles the whole shader set in one run: each output is named after its
// source, with the extension of the program's kind, and one broken program fails the run
// without keeping the others from being written.
TEST_F(ShaderToolTest, ASetIsAssembledIntoAFolderByKind) {
    const std::string vertex = WriteFile("vsOne.vsh", "vs.1.1\nmov oPos, v0\n");
    const std::string pixel = WriteFile("psOne.psh", "ps.1.1\ntex t0\nmov r0, t0\n");
    const std::string broken = WriteFile("vsBroken.vsh", "vs.1.1\nfly r0, v0\n");
    const std::string out = root_ + "/set";
    fs::create_directories(out);

    ASSERT_EQ(Run("asm " + vertex + " " + pixel + " --out-dir " + out), 0) << errors_;
    EXPECT_TRUE(fs::exists(out + "/vsOne.vso"));
    EXPECT_TRUE(fs::exists(out + "/psOne.pso"));
    ASSERT_EQ(Run("asm " + vertex + " -o " + root_ + "/single.vso"), 0);
    EXPECT_EQ(filetest::ReadWhole(out + "/vsOne.vso"), filetest::ReadWhole(root_ + "/single.vso"));

    fs::remove(out + "/psOne.pso");
    EXPECT_EQ(Run("asm " + broken + " " + pixel + " --out-dir " + out), 1);
    EXPECT_NE(errors_.find("vsBroken.vsh"), std::string::npos) << errors_;
    EXPECT_TRUE(fs::exists(out + "/psOne.pso"));
    EXPECT_FALSE(fs::exists(out + "/vsBroken.vso"));

    EXPECT_EQ(Run("asm " + vertex + " --out-dir " + out + " -o " + root_ + "/x.vso"), 2);
}
