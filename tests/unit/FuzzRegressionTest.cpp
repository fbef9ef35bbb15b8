// The inputs that fuzzing found faults with, kept in the fuzz corpus, handed to the data tools as
// files: each is refused with a report and a failure status, within a 1 GB address space (a tool
// that sized a buffer from what the file claims would die of it).
#include "FileTestSupport.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string FuzzTool(const char* name)
{
    const std::string path = plat::ProgramDirectory() + "/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

std::vector<uint8_t> CorpusFile(const std::string& relative)
{
    // CTest names the checkout; run by hand, the test expects to be started in it.
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") + "/tests/fuzz/corpus/" + relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Runs the command in a shell limited to 1 GB of address space; its output (both streams) and
// exit code.
std::string RunLimited(const std::string& command, int* code)
{
    std::string out;
    FILE* pipe = popen(("ulimit -v 1048576; " + command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

using FuzzRegressionTest = filetest::FileLayerTest;

TEST_F(FuzzRegressionTest, OwcatRefusesAnEntryLargerThanItsCatalogue)
{
    const std::string owcat = FuzzTool("owcat");
    if (owcat.empty()) GTEST_SKIP() << "owcat is not built";
    // The target's input is the front of the index, then the data behind the index.
    const std::vector<uint8_t> input = CorpusFile("catalogue/regress-entry-larger-than-file");
    ASSERT_GT(input.size(), 480u);
    std::vector<uint8_t> image(input.begin(), input.begin() + 480);
    image.resize(0x8000, 0);
    image.insert(image.end(), input.begin() + 480, input.end());
    filetest::WriteBytes(root_ + "/cat.dat", image);
    filetest::WriteGzip(root_ + "/cat.dat.gz", image);
    for (const char* name : {"cat.dat", "cat.dat.gz"}) {
        int code = -1;
        const std::string out = RunLimited(owcat + " extract " + root_ + "/" + name + " A.TXT -o " + root_ + "/a.bin", &code);
        EXPECT_EQ(code, 1) << name << ": " << out;
        EXPECT_NE(out.find("1 index entries point into the index or past the catalogue's end"), std::string::npos)
            << name << ": " << out;
        EXPECT_NE(out.find("is not in"), std::string::npos) << name << ": " << out;
    }
}

TEST_F(FuzzRegressionTest, OwtexRefusesImagesDeclaringMorePixelsThanTheyHold)
{
    const std::string owtex = FuzzTool("owtex");
    if (owtex.empty()) GTEST_SKIP() << "owtex is not built";
    const struct {
        const char* corpus;
        const char* file;
    } cases[] = {
        {"texture/regress-tga-8224-declared", "big.tga"},
        {"texture/regress-tga-rle-8224-declared", "runs.tga"},
        {"texture/regress-png-8224-declared", "big.png"},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> input = CorpusFile(c.corpus);
        ASSERT_GT(input.size(), 2u) << c.corpus;
        // The target's two steering bytes come first.
        filetest::WriteBytes(root_ + "/" + c.file, std::vector<uint8_t>(input.begin() + 2, input.end()));
        int code = -1;
        const std::string out = RunLimited(owtex + " info " + root_ + "/" + c.file, &code);
        EXPECT_EQ(code, 1) << c.file << ": " << out;
        EXPECT_NE(out.find("declares"), std::string::npos) << c.file << ": " << out;
        EXPECT_NE(out.find("not loaded"), std::string::npos) << c.file << ": " << out;
    }
}

}  // namespace
