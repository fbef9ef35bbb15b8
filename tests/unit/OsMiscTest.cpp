/*
 * Checks the operating-system layer against the running system: locks between processes, started
 * programs, loadable modules, clocks, messages and settings from the environment. Where a result
 * depends on another process, the check runs in a forked child and comes back as its exit code.
 * Where it depends on files, they are written under a temporary root, and modules are made from
 * libraries this process has already loaded. Environment variables, the current folder and the
 * choice of clock belong to the whole process, so tests change variables for a scope and switch
 * fixed-step time off again when done.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "OsTestSupport.h"
#include "platform/os/Os.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;
using plat::MutexResult;
using ostest::ScopedEnv;

// The base gives each test a root folder, root_, and points OSTWICK_HOME at its home subfolder, so
// lock files land there and not in the user's own state folder.
class OsMisc : public ostest::TempHomeTest {};

// Runs `body` in a forked child and returns its exit code (its result), or -1.
template <typename Body>
int InChild(Body body) {
    const pid_t child = fork();
    if (child == 0) {
        // _exit() ends the child at once. A plain return would let it carry on with the test
        // program, and exit() would run the parent's exit handlers and flush its copied output a
        // second time.
        _exit(body());
    }
    int status = 0;
    // A failed fork, a failed wait and a child killed by a signal all give -1, which no exit code
    // can equal.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    // An exit code keeps just the low 8 bits, so a body has to return a value from 0 to 255.
    return WEXITSTATUS(status);
}

TEST_F(OsMisc, NamedMutexKeepsASecondProcessOut) {
    const char* name = "TOW-D3BCE827-2A75-11D4-8A490A0C9DF5BA0";
    // The first child takes the lock and exits, so the parent can take it on the next line.
    EXPECT_EQ(InChild([&] { return static_cast<int>(plat::CreateNamedMutex(name)); }),
              static_cast<int>(MutexResult::Created));  // the child's lock ended with it
    ASSERT_EQ(plat::CreateNamedMutex(name), MutexResult::Created);
    EXPECT_TRUE(fs::exists(plat::StateDirectory() + "/" + name + ".lock"));
    EXPECT_EQ(plat::CreateNamedMutex(name), MutexResult::Created);  // same process: no second lock
    // The child starts with a copy of the parent's memory, in which the mutex counts as held. It
    // must still hear that the mutex exists, so ownership has to be tied to the process and not to
    // the copied record.
    EXPECT_EQ(InChild([&] { return static_cast<int>(plat::CreateNamedMutex(name)); }),
              static_cast<int>(MutexResult::AlreadyExists));
    // A different name is a different lock, even while the first one is held.
    EXPECT_EQ(InChild([] { return static_cast<int>(plat::CreateNamedMutex("Other")); }),
              static_cast<int>(MutexResult::Created));
    // Only letters, digits, '-' and '_' of the name reach the file name.
    EXPECT_EQ(plat::CreateNamedMutex("Global\\My Mutex!/../x"), MutexResult::Created);
    // The backslash, space, exclamation mark, slashes and dots are dropped, so "Global\My
    // Mutex!/../x" shrinks to "GlobalMyMutexx" and cannot climb out of the state folder.
    EXPECT_TRUE(fs::exists(plat::StateDirectory() + "/GlobalMyMutexx.lock"));
}

TEST_F(OsMisc, AReleasedNamedMutexLetsTheNextProcessIn) {
    const char* name = "0xbe8e2ce1, 0xdab6";
    ASSERT_EQ(plat::CreateNamedMutex(name), MutexResult::Created);
    EXPECT_EQ(InChild([&] { return static_cast<int>(plat::CreateNamedMutex(name)); }),
              static_cast<int>(MutexResult::AlreadyExists));
    // A child holds none of its parent's locks, so it has none to release.
    EXPECT_EQ(InChild([&] { return plat::ReleaseNamedMutex(name) ? 1 : 0; }), 0);
    EXPECT_TRUE(plat::ReleaseNamedMutex(name));
    // A second release finds nothing held and says so.
    EXPECT_FALSE(plat::ReleaseNamedMutex(name));
    // This time the first owner is still running, so it is the release, not the end of a process,
    // that lets the child in.
    EXPECT_EQ(InChild([&] { return static_cast<int>(plat::CreateNamedMutex(name)); }),
              static_cast<int>(MutexResult::Created));
}

TEST_F(OsMisc, ProcessesStartByFullPathAndTellHowTheyEnded) {
    const auto program = [&](const char* name, const std::string& body) {
        const std::string path = WriteFile(name, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    };
    const std::string out = root_ + "/out.txt";
    // The script writes its argument count, one given variable and its working folder to the file
    // named by OUT, so the parent can read how it was started.
    const std::string report = program("report.sh", "echo \"$# $GREETING $(pwd)\" > \"$OUT\"\n");
    // Written without the chmod that program() does, so it lacks the execute permission.
    const std::string plain = WriteFile("plain.sh", "#!/bin/sh\nexit 0\n");
    struct Case {
        const char* name;
        std::string path;
        bool starts;
        int code;
    };
    // A program ended by a signal is reported the way a shell does it, as 128 plus the signal
    // number: 128 + 9 = 137 for KILL. One that never started gives -1.
    const std::vector<Case> cases = {
        {"ends with a code", program("three.sh", "exit 3\n"), true, 3},
        {"killed by a signal", program("killed.sh", "kill -KILL $$\n"), true, 128 + 9},
        {"no arguments, the environment given, the current folder", report, true, 0},
        {"missing", root_ + "/missing.sh", false, -1},
        {"not executable", plain, false, -1},
        {"a folder", root_, false, -1},
        // A bare or relative name is not looked up anywhere.
        {"relative", "report.sh", false, -1},
    };
    // With the root as the current folder, "report.sh" does exist by its relative name, so its
    // refusal shows that relative names are not accepted at all.
    fs::current_path(root_);
    for (const Case& c : cases) {
        const plat::ProcessId process = plat::StartProcess(c.path, {"GREETING=hello", "OUT=" + out});
        EXPECT_EQ(process > 0, c.starts) << c.name;
        // The wait is made for failed starts too: an id that is not positive must give -1 and not
        // wait for some other child.
        EXPECT_EQ(plat::WaitProcess(process), c.code) << c.name;
    }
    std::ifstream result(out);
    std::string line;
    std::getline(result, line);
    // The 0 is the argument count. canonical() resolves links in the temporary path, to compare
    // with the folder that pwd prints.
    EXPECT_EQ(line, "0 hello " + fs::canonical(root_).string());
    // Not a child of this process.
    EXPECT_EQ(plat::WaitProcess(getpid()), -1);
    EXPECT_NE(std::find(plat::GetEnvironment().begin(), plat::GetEnvironment().end(), "OSTWICK_HOME=" + root_ + "/home"),
              plat::GetEnvironment().end());
}

TEST(OsPreload, ALibraryTakesItselfOutOfThePreloadList) {
    // Colons and spaces both separate entries, and empty entries between them are dropped.
    const std::vector<std::pair<std::string, std::vector<std::string>>> splits = {
        {"", {}},
        {"/a.so", {"/a.so"}},
        {"/a.so:/b.so /c.so", {"/a.so", "/b.so", "/c.so"}},
        {" ::/a.so  :", {"/a.so"}},
    };
    for (const auto& [value, entries] : splits) EXPECT_EQ(plat::SplitPreloadList(value), entries) << value;

    // The C library stands in for a preloaded library: the address of one of its functions.
    Dl_info info{};
    // dladdr() names the file that contains an address, which is how a library can learn its own
    // path.
    ASSERT_NE(dladdr(reinterpret_cast<const void*>(&getpid), &info), 0);
    const std::string self = info.dli_fname;
    // The process id keeps test programs running side by side from sharing a link. A leftover
    // under the same name is removed first, because create_symlink() fails if the name is taken.
    const std::string link = (fs::temp_directory_path() / ("ostwick-preload-" + std::to_string(getpid()) + ".so")).string();
    fs::remove(link);
    // The link is another path to the same file, so its entry is recognised only if files are
    // compared and not just their names.
    fs::create_symlink(fs::canonical(self), link);
    // No value means that the variable must be gone altogether, not left empty. Entries that stay
    // are joined by colons, so the space in the second case turns into one.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {self, std::nullopt},
        {"/x/a.so:" + self + " /x/b.so", "/x/a.so:/x/b.so"},
        {self + ":" + self, std::nullopt},
        {link + ":/x/a.so", "/x/a.so"},
        {"/x/a.so", "/x/a.so"},
        // A name without a folder is a library to look for, not this file.
        {fs::path(self).filename().string(), fs::path(self).filename().string()},
    };
    for (const auto& [value, expected] : cases) {
        // The loader reads this variable when a program starts, so changing it here does not
        // affect the libraries of this process.
        ostest::ScopedEnv preload("LD_PRELOAD", value);
        plat::RemoveLibraryFromPreload(reinterpret_cast<const void*>(&getpid));
        const char* left = std::getenv("LD_PRELOAD");
        EXPECT_EQ(left != nullptr ? std::optional<std::string>(left) : std::nullopt, expected) << value;
    }
    fs::remove(link);
}

TEST_F(OsMisc, NamedMutexReportsAccessDenied) {
    ASSERT_TRUE(plat::CreateDirectories(plat::StateDirectory()));
    fs::permissions(plat::StateDirectory(), fs::perms::owner_all);
    // Has to differ from the MutexResult values, since both come back through the same exit code.
    constexpr int kCannotDropRights = 100;
    const int result = InChild([] {
        // Root opens any file, so the child becomes an unprivileged user first.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            return kCannotDropRights;
        }
        if (geteuid() != 0) {
            // A child that began as an ordinary user owns the folder and shuts itself out here.
            // One that began as root has just given up its rights, so this call fails for it, but
            // the owner-only permissions set above already keep it out.
            chmod(plat::StateDirectory().c_str(), 0);
        }
        return static_cast<int>(plat::CreateNamedMutex("Denied"));
    });
    // The child's chmod changed the real folder, which the parent shares, so the permissions are
    // put back before the temporary tree is cleared away.
    fs::permissions(plat::StateDirectory(), fs::perms::owner_all);
    if (result == kCannotDropRights) {
        GTEST_SKIP() << "cannot switch to an unprivileged user";
    }
    EXPECT_EQ(result, static_cast<int>(MutexResult::AccessDenied));
}

TEST_F(OsMisc, LevelModulesAreSharedObjectsInTheLevelFolder) {
    const std::string levels = root_ + "/levels";
    ScopedEnv levelDir("OSTWICK_LEVELS", levels);
    WriteFile("levels/LevelA.so", "not a shared object");
    struct Case {
        const char* name;
        const char* file;
    };
    // Folders in the name are dropped, ".dll" or no extension becomes ".so", and other extensions
    // stay. A file on disk lends its spelling, as LevelA.so does for "LEVELA"; with no Level22.so
    // present the name keeps the case it was written in.
    const Case cases[] = {
        {"LevelA.dll", "LevelA.so"},
        {"Data\\Levels\\levela.DLL", "LevelA.so"},
        {"LEVELA", "LevelA.so"},
        {"Level22.dll", "Level22.so"},
        {"Start.loa", "Start.loa"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::LibraryPath(c.name), levels + "/" + c.file) << c.name;
    }
    {
        // With the override unset for this scope, modules are looked for in the levels folder
        // beside the program.
        ScopedEnv noOverride("OSTWICK_LEVELS", std::nullopt);
        EXPECT_EQ(plat::LibraryPath("LevelQ.dll"), plat::ProgramDirectory() + "/levels/LevelQ.so");
    }

    // No such file exists, and the error has to name the module so that a log shows which one
    // failed.
    EXPECT_EQ(plat::LoadLibrary("Level22.dll"), nullptr);
    EXPECT_NE(plat::LastLibraryError().find("Level22"), std::string::npos);
    EXPECT_EQ(plat::LoadLibrary("LevelA.dll"), nullptr);  // a broken file is an error, not a crash
    EXPECT_FALSE(plat::LastLibraryError().empty());

    // A real module: the maths library of this process under a level's name.
    Dl_info info{};
    void* const cosine = dlsym(RTLD_DEFAULT, "cos");
    ASSERT_NE(dladdr(cosine, &info), 0);
    fs::create_symlink(info.dli_fname, levels + "/MathLib.so");
    // Folder, letter case and extension all differ from the link on disk, so this takes the whole
    // route from a level's name to an opened module.
    plat::LibraryHandle library = plat::LoadLibrary("Levels\\MATHLIB.dll");
    ASSERT_NE(library, nullptr) << plat::LastLibraryError();
    const auto cosineAgain = reinterpret_cast<double (*)(double)>(plat::GetProcAddress(library, "cos"));
    ASSERT_NE(cosineAgain, nullptr);
    // Calling through the pointer shows that a working function was found; the cosine of 0 is
    // exactly 1.
    EXPECT_EQ(cosineAgain(0.0), 1.0);
    EXPECT_EQ(plat::GetProcAddress(library, "NoSuchSymbol"), nullptr);
    // Null handles are accepted and give a plain failure, so a caller may pass on the result of a
    // failed load.
    EXPECT_EQ(plat::GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_TRUE(plat::FreeLibrary(library));
    EXPECT_FALSE(plat::FreeLibrary(nullptr));
}

// A module file that is not a whole shared object for this machine is refused before the system
// loader sees it (which may crash on a file cut short); the whole file loads.
TEST_F(OsMisc, DamagedModulesAreRefusedBeforeTheSystemLoader) {
    const std::string levels = root_ + "/levels";
    ScopedEnv levelDir("OSTWICK_LEVELS", levels);
    fs::create_directories(levels);
    Dl_info info{};
    // The maths library serves as a known good module: the damaged files are copies of it with one
    // thing changed.
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, "cos"), &info), 0);
    std::ifstream in(info.dli_fname, std::ios::binary);
    const std::vector<char> whole((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(whole.size(), sizeof(Elf64_Ehdr));
    Elf64_Ehdr header{};
    // The header is copied out because the byte buffer promises no alignment for a struct.
    std::memcpy(&header, whole.data(), sizeof header);
    // The first loaded segment's header, for the case that stretches it past the file's end.
    size_t firstLoad = 0;
    // Zero stands for "not found yet". That is unambiguous, because offset 0 holds the ELF header
    // and never a program header.
    for (size_t i = 0; i < header.e_phnum && firstLoad == 0; ++i) {
        const size_t at = header.e_phoff + i * sizeof(Elf64_Phdr);
        Elf64_Phdr segment{};
        std::memcpy(&segment, whole.data() + at, sizeof segment);
        if (segment.p_type == PT_LOAD) firstLoad = at;
    }
    ASSERT_NE(firstLoad, 0u);
    struct Case {
        const char* name;
        std::function<void(std::vector<char>&)> damage;
        const char* reason;
    };
    // The section headers lie at the end of the file, so losing a single byte already cuts them.
    // The header-only file lacks both tables, and its reason shows that the program headers are
    // checked first. The text is 100 bytes long, more than the 64 of an ELF header, so it is
    // refused for its content and not for its length.
    const Case cases[] = {
        {"half", [](std::vector<char>& b) { b.resize(b.size() / 2); }, "section headers run past"},
        {"one byte short", [](std::vector<char>& b) { b.pop_back(); }, "section headers run past"},
        {"header only", [](std::vector<char>& b) { b.resize(sizeof(Elf64_Ehdr)); }, "program headers run past"},
        {"32-bit", [](std::vector<char>& b) { b[EI_CLASS] = ELFCLASS32; }, "64-bit"},
        {"other machine", [](std::vector<char>& b) { b[offsetof(Elf64_Ehdr, e_machine)] ^= 0x7F; }, "another machine"},
        {"text", [](std::vector<char>& b) { b.assign(100, 'x'); }, "not an ELF file"},
        {"segment past the end",
         [&](std::vector<char>& b) {
             // A segment one byte larger than the whole file runs past the end wherever it starts.
             const uint64_t size = b.size() + 1;
             std::memcpy(b.data() + firstLoad + offsetof(Elf64_Phdr, p_filesz), &size, sizeof size);
         },
         "segments run past"},
    };
    for (const Case& c : cases) {
        std::vector<char> bytes = whole;
        c.damage(bytes);
        // The unnamed stream closes at the end of this statement, so the bytes are on disk before
        // the load. Opening it also empties the file left by the case before.
        std::ofstream(levels + "/Damaged.so", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(plat::LoadLibrary("Damaged.dll"), nullptr) << c.name;
        EXPECT_NE(plat::LastLibraryError().find("not a loadable module"), std::string::npos) << c.name;
        EXPECT_NE(plat::LastLibraryError().find(c.reason), std::string::npos) << c.name << ": " << plat::LastLibraryError();
    }
    // The undamaged bytes take the same route under another name, which shows that the refusals
    // came from the damage and not from the copying or the folder.
    std::ofstream(levels + "/Whole.so", std::ios::binary).write(whole.data(), static_cast<std::streamsize>(whole.size()));
    plat::LibraryHandle library = plat::LoadLibrary("Whole.dll");
    ASSERT_NE(library, nullptr) << plat::LastLibraryError();
    EXPECT_TRUE(plat::FreeLibrary(library));
}

TEST(OsTime, CountersRunAtTheirStatedRates) {
    // Ten million counts a second makes one unit 100 nanoseconds.
    EXPECT_EQ(plat::QueryPerformanceFrequency(), 10'000'000);
    // The standard clock is read first and last, so its stretch encloses the others and can serve
    // as an upper limit for them.
    const auto wallBefore = std::chrono::steady_clock::now();
    const int64_t counterBefore = plat::QueryPerformanceCounter();
    const uint32_t ticksBefore = plat::GetTickCount();
    plat::Sleep(30);
    const int64_t counterAfter = plat::QueryPerformanceCounter();
    const uint32_t ticksAfter = plat::GetTickCount();
    const auto elapsed = std::chrono::steady_clock::now() - wallBefore;
    // Both clocks measure the same stretch as the standard clock, in their own units.
    const int64_t elapsedUnits = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 100;
    // 30 ms is 300,000 units of 100 ns. The upper limit allows one more unit, since each reading
    // is rounded by itself.
    EXPECT_GE(counterAfter - counterBefore, 300'000);
    EXPECT_LE(counterAfter - counterBefore, elapsedUnits + 1);
    // Unsigned subtraction gives the right difference even if the tick count wraps round to 0
    // between the two readings.
    EXPECT_GE(static_cast<uint32_t>(ticksAfter - ticksBefore), 30u);
    EXPECT_LE(static_cast<int64_t>(static_cast<uint32_t>(ticksAfter - ticksBefore)), elapsedUnits / 10'000 + 1);
}

// Fixed-step time: the counter stands still between steps and Sleep does not wait; each frame the
// message loop begins (an idle peek) moves it by a 60th of a second; and when the machine's clock
// takes over again the counter runs on from where it stood.
TEST(OsTime, FixedStepTimeMovesOneSixtiethOfASecondAFrame) {
    // The switch holds for the whole process, so the test turns it off again before it ends.
    plat::SetFixedStepTime(true);
    const int64_t start = plat::QueryPerformanceCounter();
    const uint32_t startTicks = plat::GetTickCount();
    const auto wallBefore = std::chrono::steady_clock::now();
    plat::Sleep(300);
    EXPECT_LT(std::chrono::steady_clock::now() - wallBefore, std::chrono::milliseconds(250));
    EXPECT_EQ(plat::QueryPerformanceCounter(), start);
    plat::StepFixedTime();
    // A 60th of 10,000,000 is 166,666.67, cut to 166,666 after the first step.
    EXPECT_EQ(plat::QueryPerformanceCounter() - start, 166'666);
    plat::Msg msg;
    for (int frame = 1; frame < 60; ++frame) EXPECT_FALSE(plat::PeekMessage(msg, true));
    // One direct step and 59 idle peeks make 60 frames and must add up to exactly one second.
    // Adding 166,666 each time would reach only 9,999,960, so the fraction has to be carried
    // along.
    EXPECT_EQ(plat::QueryPerformanceCounter() - start, 10'000'000);
    EXPECT_EQ(plat::GetTickCount() - startTicks, 1000u);
    // 6000 more steps put the counter 100 seconds further on in almost no real time. The machine's
    // clock is then far behind, and the switch back must not let the counter fall.
    for (int frame = 0; frame < 6000; ++frame) plat::StepFixedTime();
    const int64_t stopped = plat::QueryPerformanceCounter();
    plat::SetFixedStepTime(false);
    EXPECT_GE(plat::QueryPerformanceCounter(), stopped);
}

// A step that is not a positive number of milliseconds is reported and the machine's clock kept.
TEST(OsTime, AFixedStepThatIsNoStepIsReportedAndTheMachinesClockKept) {
    ostest::ScopedEnv windowed("OSTWICK_HEADLESS", std::nullopt);
    // Zero, a negative number, a word, a number with text after it, and a number too large for an
    // integer.
    for (const char* bad : {"0", "-33", "fast", "33ms", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        ostest::ScopedEnv step("OSTWICK_FIXED_STEP", std::string(bad));
        testing::internal::CaptureStderr();
        plat::ChooseProgramTime();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("OSTWICK_FIXED_STEP"), std::string::npos) << said;
        EXPECT_FALSE(plat::FixedStepTime());
    }
}

TEST(OsTime, SystemTimeIsUniversalTime) {
    // In this notation the sign is reversed: "-5:30" lies 5 hours 30 minutes ahead of UTC. Local
    // time returned by mistake would be 19,800 seconds off.
    ScopedEnv zone("TZ", "IST-5:30");  // far from UTC, and not by whole hours
    tzset();
    const std::time_t before = std::time(nullptr);
    const plat::SystemTime now = plat::GetSystemTime();
    const std::time_t after = std::time(nullptr);
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = now.year - 1900;
    parts.tm_mon = now.month - 1;
    parts.tm_mday = now.day;
    parts.tm_hour = now.hour;
    parts.tm_min = now.minute;
    parts.tm_sec = now.second;
    // timegm() reads the parts as UTC, where mktime() would apply the zone set above. It also
    // fills in tm_wday, so the weekday can be compared only after this call.
    const std::time_t stamp = timegm(&parts);
    // time() reads the coarse clock, which may still show the last second while the fine
    // clock has moved on.
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 1);
    EXPECT_EQ(now.dayOfWeek, parts.tm_wday);
    EXPECT_GE(now.milliseconds, 0);
    EXPECT_LE(now.milliseconds, 999);
}

TEST(OsMessages, MessageBoxWritesToStderrAndGivesTheDefaultAnswerWithoutADesktop) {
    ScopedEnv headless("OSTWICK_HEADLESS", "1");
    struct Case {
        uint32_t flags;
        int answer;
    };
    // Without a desktop no one can answer, so the affirmative button is given: OK where there is
    // one, otherwise Yes.
    const Case cases[] = {
        {plat::MB_OK | plat::MB_ICONERROR, plat::IDOK},
        {plat::MB_OKCANCEL, plat::IDOK},
        {plat::MB_YESNO | plat::MB_ICONWARNING, plat::IDYES},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(plat::MessageBox("Disk full\nSecond line", "Error", c.flags), c.answer);
        // The caption and a colon go before the text, and a line end is added. With an empty
        // caption the colon goes as well.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Disk full\nSecond line\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat::MessageBox("No caption", "", plat::MB_OK), plat::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No caption\n");
}

TEST(OsMessages, DebugOutputOnlyWhenAskedFor) {
    {
        ScopedEnv debug("OSTWICK_DEBUG", std::nullopt);
        testing::internal::CaptureStderr();
        plat::OutputDebugString("hidden\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    ScopedEnv debug("OSTWICK_DEBUG", "1");
    testing::internal::CaptureStderr();
    plat::OutputDebugString("shown\n");
    // Unlike a message box, debug output adds no line end of its own.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\n");
}

TEST(OsEnvironment, DisplayAndNumbersAreReadFromTheEnvironment) {
    struct DisplayCase {
        std::optional<std::string> x11, wayland, driver;
        bool hasDisplay;
    };
    // An empty variable counts the same as an unset one. The "offscreen" and "dummy" drivers mean
    // no display, even when a display server is named.
    const DisplayCase displays[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {":99", std::nullopt, std::nullopt, true},
        {"", "wayland-0", "x11", true},
        {"", "", std::nullopt, false},
        {":0", std::nullopt, "offscreen", false},
        {":0", "wayland-0", "dummy", false},
    };
    for (const DisplayCase& c : displays) {
        ScopedEnv x11("DISPLAY", c.x11);
        ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        EXPECT_EQ(plat::HasDisplay(), c.hasDisplay) << c.x11.value_or("-") << c.wayland.value_or("-");
    }

    struct NumberCase {
        std::optional<std::string> text;
        long value;
    };
    // The fallback, 7, is taken for an unset or empty variable, for text after the digits and for
    // a number too large for a long.
    const NumberCase numbers[] = {
        {"250", 250}, {"-4", -4}, {std::nullopt, 7}, {"", 7}, {"3x", 7}, {"99999999999999999999", 7},
    };
    for (const NumberCase& c : numbers) {
        ScopedEnv frames("OSTWICK_FRAMES", c.text);
        EXPECT_EQ(plat::EnvInteger("OSTWICK_FRAMES", 7), c.value) << c.text.value_or("unset");
    }
    EXPECT_FALSE(plat::GetUserName().empty());
}

}  // namespace
