// owenv's surface-property and surface decal commands: a build writes the file its dump reads
// back, and a missing, unreadable or unwritable file or a malformed source is reported with its
// name and a failing status. Skipped when owenv is not built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace owenvsurfacefilestest {

// Runs the owenv program as a child process on small text files and judges it by exit code and
// printed text. SetUp writes three sources into a temporary directory, the tests hand their paths
// to Run through Path, and TearDown deletes the directory together with whatever the builds left
// in it. The tests share no files, since each one starts from a freshly written directory.
class OwenvSurfaceFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip returns before dir_ is set, and TearDown still runs after it, so the empty path
        // is what tells TearDown there is nothing to delete.
        if (!std::filesystem::exists(Owenv())) GTEST_SKIP() << "owenv is not built";
        // The process id keeps test programs running side by side out of each other's directories.
        dir_ = std::filesystem::temp_directory_path() / ("owenv-surfaces-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        Write("spl.txt", "surface Stone\ncolour ff808080\nflags 3\nsound Steps\n");
        Write("sdl.txt", "kinds 2\nsurface Stone Crack 1.5 Dust 2\n");
        Write("bad.txt", "nonsense here\n");
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    static std::string Owenv() { return plat::ProgramDirectory() + "/owenv"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before owenv
    // is started.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    // Runs owenv with the arguments; both streams, and the exit code.
    std::string Run(const std::string& args, int& code) {
        int status = -1;
        const std::string out = ostest::RunCommand(Owenv() + " " + args + " 2>&1", status);
        // The status is in the form wait() gives, so the exit code has to be unpacked; a run ended
        // by a signal gives -1, which matches no expected code.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return out;
    }
    std::filesystem::path dir_;
};

TEST_F(OwenvSurfaceFilesTest, ABuiltFileDumpsBackItsSurfaces) {
    int code = -1;
    std::string out = Run("spl build " + Path("spl.txt") + " -o " + Path("out.spl"), code);
    ASSERT_EQ(code, 0) << out;
    out = Run("spl dump " + Path("out.spl"), code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("surfaces: 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sound \"Steps\""), std::string::npos) << out;

    out = Run("sdl build " + Path("sdl.txt") + " -o " + Path("out.sdl"), code);
    ASSERT_EQ(code, 0) << out;
    out = Run("sdl dump " + Path("out.sdl"), code);
    EXPECT_EQ(code, 0) << out;
    // The text spans two lines, so the entry for surface 0 must follow the counts directly.
    EXPECT_NE(out.find("surfaces 1, kinds 2\n0: Crack 1.5 Dust 2\n"), std::string::npos) << out;
}

TEST_F(OwenvSurfaceFilesTest, BadFilesAndArgumentsAreReported) {
    struct BadCase {
        std::string args;
        int code;
        std::string message;
    };
    // Code 1 stands for a file or its contents, 2 for wrong arguments. The bad.txt messages stop
    // after the line number, which leaves the wording of the reason free.
    const BadCase cases[] = {
        {"spl build " + Path("none.txt") + " -o " + Path("x"), 1, "owenv: cannot read " + Path("none.txt") + "\n"},
        {"sdl build " + Path("none.txt") + " -o " + Path("x"), 1, "owenv: cannot read " + Path("none.txt") + "\n"},
        {"spl build " + Path("bad.txt") + " -o " + Path("x"), 1, "owenv: " + Path("bad.txt") + ": line 1: "},
        {"sdl build " + Path("bad.txt") + " -o " + Path("x"), 1, "owenv: " + Path("bad.txt") + ": line 1: "},
        {"spl build " + Path("spl.txt") + " -o " + Path("no/such/x"), 1, "owenv: cannot write " + Path("no/such/x")},
        {"sdl build " + Path("sdl.txt") + " -o " + Path("no/such/x"), 1, "owenv: cannot write " + Path("no/such/x")},
        {"spl dump " + Path("none.spl"), 1, "owenv: cannot read " + Path("none.spl") + "\n"},
        {"sdl dump " + Path("none.sdl"), 1, "owenv: cannot read " + Path("none.sdl") + "\n"},
        {"spl build " + Path("spl.txt") + " " + Path("x"), 2, "usage: owenv"},
        {"sdl dump", 2, "usage: owenv"},
        {"spl", 2, "usage: owenv"},
        {"surfaces", 2, "usage: owenv"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args);
        int code = -1;
        const std::string out = Run(c.args, code);
        EXPECT_EQ(code, c.code) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // A malformed source writes nothing.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

}  // namespace owenvsurfacefilestest
