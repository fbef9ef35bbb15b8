/*
 * Checks how paths as the game writes them, with backslashes, any letter case and a C: drive, are
 * turned into real paths, and that the file calls accept such paths directly. Each test builds a
 * small tree under the temporary root and compares results with the spelling on disk. Folder
 * listings are remembered between lookups, so several tests look a name up, change the folder and
 * look again. The per-user folders come from environment variables, which are replaced for a
 * scope. Searches with wildcards are checked on a folder and then on bare names.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace {

namespace fs = std::filesystem;
using ostest::ScopedEnv;

class OsPath : public ostest::TempHomeTest {};

TEST_F(OsPath, ResolvesEachComponentWithoutRegardToCase) {
    WriteFile("Data/EMovies/Intro.TXT");
    WriteFile("Data/Maps/Town.loc");
    struct Case {
        const char* gamePath;
        const char* onDisk;
    };
    // Both slashes separate, doubled ones count once, and a closing one is kept. Under the missing
    // NoSuch there is nothing to match, so "maps" stays in lower case; once ".." has led back to
    // Data, the same word becomes "Maps".
    const Case cases[] = {
        {"\\data\\emovies\\intro.txt", "/Data/EMovies/Intro.TXT"},
        {"/DATA/eMovies/INTRO.txt", "/Data/EMovies/Intro.TXT"},
        // Missing components are kept as written, so new files can be made under them.
        {"\\data\\emovies\\New\\Clip.AVI", "/Data/EMovies/New/Clip.AVI"},
        {"\\data\\NoSuch\\maps\\town.loc", "/Data/NoSuch/maps/town.loc"},
        {"\\data\\.\\emovies\\..\\MAPS\\town.LOC", "/Data/Maps/Town.loc"},
        // Leaving a missing folder with ".." makes the rest resolvable again.
        {"\\data\\NoSuch\\..\\maps\\TOWN.LOC", "/Data/Maps/Town.loc"},
        {"\\data\\\\maps\\", "/Data/Maps/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::ResolvePath(root_ + c.gamePath), root_ + c.onDisk) << c.gamePath;
    }
}

TEST_F(OsPath, RelativePathsStartAtTheCurrentFolderAndStayRelative) {
    WriteFile("Work/Data/Intro.TXT");
    // The change of folder itself takes a name in the wrong case.
    ASSERT_TRUE(plat::SetCurrentDirectory(root_ + "\\WORK"));
    EXPECT_EQ(plat::ResolvePath("data\\intro.txt"), "Data/Intro.TXT");
    EXPECT_EQ(plat::ResolvePath(".\\DATA\\..\\data"), "Data");
    // A leading ".." is kept and the names after it are looked up in the parent folder. A path
    // that cancels out to nothing stays "." and does not become empty.
    EXPECT_EQ(plat::ResolvePath("..\\work\\DATA"), "../Work/Data");
    EXPECT_EQ(plat::ResolvePath("."), ".");
    EXPECT_TRUE(plat::FileExists("DATA\\INTRO.TXT"));
}

TEST_F(OsPath, FindsFilesMadeAfterTheFolderWasListed) {
    WriteFile("Fresh/first.txt");
    WriteFile("Settled/first.txt");
    // A folder unchanged for an hour: its listing is trusted while its time stays the same.
    fs::last_write_time(root_ + "/Settled", fs::file_time_type::clock::now() - std::chrono::hours(1));
    // A file system's time stamps have limited precision, so a change made just after a listing
    // may leave a new folder's time the same. The two folders cover a listing of recent date and
    // one that has settled.
    for (const char* folder : {"/Fresh", "/Settled"}) {
        const std::string base = root_ + folder;
        ASSERT_EQ(plat::ResolvePath(base + "/FIRST.TXT"), base + "/first.txt");
        // This miss comes before the file exists, so it must not be remembered as a lasting
        // answer.
        EXPECT_EQ(plat::ResolvePath(base + "/late.dat"), base + "/late.dat");
        // The file is made in another case than the one just asked for; adding 1 skips the
        // folder's leading slash.
        WriteFile(std::string(folder + 1) + "/Late.Dat");
        EXPECT_EQ(plat::ResolvePath(base + "/LATE.DAT"), base + "/Late.Dat") << folder;
        EXPECT_TRUE(plat::FileExists(base + "\\late.dat")) << folder;
    }
}

TEST_F(OsPath, ExactCaseWinsAmongNamesThatDifferOnlyInCase) {
    // Both files can exist side by side only where the file system tells upper from lower case.
    WriteFile("Mixed/a.txt", "lower");
    WriteFile("Mixed/A.txt", "upper");
    const std::string base = root_ + "/Mixed/";
    EXPECT_EQ(plat::ResolvePath(base + "a.txt"), base + "a.txt");
    EXPECT_EQ(plat::ResolvePath(base + "A.txt"), base + "A.txt");
    // Neither matches exactly: the first in byte order, the same on every run.
    EXPECT_EQ(plat::ResolvePath(base + "A.TXT"), base + "A.txt");
}

TEST_F(OsPath, DriveCNamesTheStateFolder) {
    const std::string state = plat::StateDirectory();
    struct Case {
        const char* gamePath;
        std::string mapped;
    };
    // Only a C: at the very start is mapped, in either case. Other paths come back untouched,
    // backslashes included, and the bare drive gives the state folder without a closing slash.
    const Case cases[] = {
        {"C:\\OWSYSTEM.LOG", state + "/OWSYSTEM.LOG"},
        {"c:/Logs\\MEM.LOG", state + "/Logs/MEM.LOG"},
        {"C:\\", state},
        {"D:\\OWSYSTEM.LOG", "D:\\OWSYSTEM.LOG"},
        {"Data\\C:\\x", "Data\\C:\\x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::MapDrivePath(c.gamePath), c.mapped) << c.gamePath;
    }
    // Opening for writing does not need to create folders here: the state folder is made first.
    ASSERT_TRUE(plat::CreateDirectories(state));
    std::FILE* log = plat::OpenFile("C:\\OWSYSTEM.LOG", "wt");
    ASSERT_NE(log, nullptr);
    std::fclose(log);
    EXPECT_TRUE(fs::is_regular_file(state + "/OWSYSTEM.LOG"));
}

TEST_F(OsPath, PerUserRootsFollowOstwickHomeThenXdgThenHome) {
    EXPECT_EQ(plat::ConfigDirectory(), root_ + "/home/config");
    EXPECT_EQ(plat::DocumentsDirectory(), root_ + "/home/documents");
    EXPECT_EQ(plat::StateDirectory(), root_ + "/home/state");
    {
        // With OSTWICK_HOME unset the XDG folders count. Config and state get a subfolder of their
        // own, while documents go straight into the data folder.
        ScopedEnv noHome("OSTWICK_HOME", std::nullopt);
        ScopedEnv config("XDG_CONFIG_HOME", "/x/config");
        ScopedEnv data("XDG_DATA_HOME", "/x/data");
        ScopedEnv state("XDG_STATE_HOME", "/x/state");
        EXPECT_EQ(plat::ConfigDirectory(), "/x/config/ostwick");
        EXPECT_EQ(plat::DocumentsDirectory(), "/x/data");
        EXPECT_EQ(plat::StateDirectory(), "/x/state/ostwick");
    }
    {
        // An empty variable is treated as unset, so the search goes on to HOME and the usual
        // folders below it.
        ScopedEnv noHome("OSTWICK_HOME", "");
        ScopedEnv home("HOME", "/u/me");
        ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv data("XDG_DATA_HOME", "");
        ScopedEnv state("XDG_STATE_HOME", std::nullopt);
        EXPECT_EQ(plat::ConfigDirectory(), "/u/me/.config/ostwick");
        EXPECT_EQ(plat::DocumentsDirectory(), "/u/me/.local/share");
        EXPECT_EQ(plat::StateDirectory(), "/u/me/.local/state/ostwick");
    }
}

TEST_F(OsPath, FileOperationsWorkOnGamePaths) {
    const std::string base = root_ + "\\Saves";
    // CreateDirectories() makes each missing level, whereas CreateDirectory() makes one and fails
    // below when the parent is missing.
    ASSERT_TRUE(plat::CreateDirectories(base + "\\Slot1\\Deep"));
    EXPECT_TRUE(plat::CreateDirectory(root_ + "\\SAVES"));  // exists already, in another case
    EXPECT_TRUE(plat::DirectoryExists(root_ + "/saves/slot1"));
    EXPECT_FALSE(plat::FileExists(root_ + "/saves/slot1"));
    EXPECT_FALSE(plat::CreateDirectory(root_ + "\\NoParent\\Child"));

    WriteFile("Saves/Slot1/Game.sav", "old");
    WriteFile("Saves/Slot1/Game.new", "new");
    // The target exists under another spelling. The rename has to replace that file, not set a
    // second one beside it, so reading it back must give "new".
    ASSERT_TRUE(plat::RenameFile(base + "\\slot1\\game.new", base + "\\slot1\\GAME.SAV"));
    std::FILE* file = plat::OpenFile(base + "\\SLOT1\\game.sav", "rb");
    ASSERT_NE(file, nullptr);
    // Three bytes are read into four zeroed ones, so the text always ends in a zero.
    char text[4] = {};
    EXPECT_EQ(std::fread(text, 1, 3, file), 3u);
    std::fclose(file);
    EXPECT_STREQ(text, "new");
    EXPECT_TRUE(plat::DeleteFile(base + "\\slot1\\GAME.sav"));
    EXPECT_FALSE(plat::FileExists(base + "\\slot1\\game.sav"));
    EXPECT_FALSE(plat::DeleteFile(base + "\\slot1\\game.sav"));
}

// The game's own writes keep a folder's listing in step (it is not read again after each): files
// it makes, renames and deletes are found, or not, in any case, and a file another program makes
// after them is still found.
TEST_F(OsPath, TheGamesOwnChangesKeepTheFoldersListingInStep) {
    WriteFile("Cache/Walk.prs");
    const std::string base = root_ + "/Cache";
    // Listed once the folder has stood unchanged for a while, as the game's data folder has.
    fs::last_write_time(base, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(plat::ResolvePath(base + "/WALK.PRS"), base + "/Walk.prs");
    // Each round changes the folder after it has been listed: a file is made under a temporary
    // name and then renamed. The new name must be found in the wrong case and the temporary one
    // must be gone.
    for (int round = 0; round < 3; ++round) {
        const std::string name = "Run" + std::to_string(round);
        std::FILE* file = plat::OpenFile(base + "\\" + name + ".prb.tmp", "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        ASSERT_TRUE(plat::RenameFile(base + "\\" + name + ".prb.tmp", base + "\\" + name + ".prb"));
        // A file that was never made must not turn up because its neighbours were added to the
        // listing.
        EXPECT_FALSE(plat::FileExists(base + "/" + name + ".aed"));
        EXPECT_EQ(plat::ResolvePath(base + "/" + name + ".PRB"), base + "/" + name + ".prb");
        EXPECT_FALSE(plat::FileExists(base + "/" + name + ".PRB.TMP"));
    }
    ASSERT_TRUE(plat::CreateDirectory(base + "/Sub"));
    EXPECT_TRUE(plat::DirectoryExists(base + "/SUB"));
    ASSERT_TRUE(plat::DeleteFile(base + "/run1.PRB"));
    EXPECT_FALSE(plat::FileExists(base + "/Run1.prb"));
    // This file is written without the layer's own calls, so the listing has to notice it by
    // itself.
    WriteFile("Cache/Other.Dat");
    EXPECT_EQ(plat::ResolvePath(base + "/OTHER.DAT"), base + "/Other.Dat");
}

TEST_F(OsPath, FindFilesListsMatchesSortedWithSizesAndTimes) {
    WriteFile("Levels/LevelB.DLL", "12345");
    WriteFile("Levels/levela.dll", "1");
    WriteFile("Levels/Notes.txt");
    WriteFile("Levels/.hidden.dll");
    fs::create_directories(root_ + "/Levels/Maps");
    // 2004-03-03 09:05:07 UTC.
    const auto stamp = fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1078304707)));
    fs::last_write_time(root_ + "/Levels/LevelB.DLL", stamp);

    const std::vector<plat::FindData> dlls = plat::FindFiles(root_ + "\\levels\\*.DLL");
    // The pattern ignores case and also takes names that begin with a dot.
    ASSERT_EQ(dlls.size(), 3u);
    EXPECT_EQ(dlls[0].name, ".hidden.dll");
    // The order ignores case too: by bytes, "LevelB.DLL" would come before "levela.dll".
    EXPECT_EQ(dlls[1].name, "levela.dll");
    EXPECT_EQ(dlls[2].name, "LevelB.DLL");
    EXPECT_EQ(dlls[2].size, 5u);
    EXPECT_FALSE(dlls[2].isDirectory);
    // The time counts units of 100 ns from the start of 1601, which lies 11,644,473,600 seconds
    // before 1970.
    EXPECT_EQ(dlls[2].writeTime, (1078304707ull + 11644473600ull) * 10000000ull);

    const std::vector<plat::FindData> all = plat::FindFiles(root_ + "\\LEVELS\\*.*");
    // Four files and one folder; "." and ".." are not listed.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[3].name, "Maps");
    EXPECT_TRUE(all[3].isDirectory);

    // A missing folder and a path without a pattern give an empty list, not an error.
    EXPECT_TRUE(plat::FindFiles(root_ + "\\NoSuch\\*.*").empty());
    EXPECT_TRUE(plat::FindFiles(root_ + "\\Levels\\").empty());
}

TEST(OsWildcard, MatchesLikeTheOriginalFileSearch) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // "?" stands for exactly one character, and "*" for any number, none included. The long run of
    // a's has no b to end on, so each way of placing the stars fails; a matcher that tried them
    // all over again would grow slow here. A closing ".*" is the one place where the dot may be
    // missing, so "*.t*" does not take "Maps".
    const Case cases[] = {
        {"*.dll", "LevelA.DLL", true},
        {"*.DLL", "levela.dll", true},
        {"*.dll", "LevelA.dll.bak", false},
        {"*.dll", "dll", false},
        {"Level?.dll", "LevelA.dll", true},
        {"Level?.dll", "Level10.dll", false},
        {"Level??.dll", "Level10.dll", true},
        {"*", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXXbYYbZZc", true},
        {"a*b*c", "aXXbYYbZZ", false},
        {"*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"**.loa", "Start.LOA", true},
        // A trailing ".*" also takes names without an extension.
        {"*.*", "Maps", true},
        {"*.*", "a.b.c", true},
        {"Lev*.*", "Levels", true},
        {"Lev*.*", "Maps", false},
        {"*.t*", "Maps", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
    }
}

}  // namespace
