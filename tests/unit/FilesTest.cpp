// The file layer: the search-path list, resolution, whole-file loading, folder scans, file
// times and path texts.
#include "FileTestSupport.h"

#include "Core/MemBuffers.h"
#include "platform/os/Os.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

using filetest::FileLayerTest;
using filetest::ReportCatcher;

namespace {

// Copies the list up to its null end marker. A null list gives an empty vector too, so the tests
// cannot tell the two apart.
std::vector<std::string> PathEntries() {
    std::vector<std::string> entries;
    if (const char* const* list = GetPathList()) {
        for (int i = 0; list[i]; ++i) entries.push_back(list[i]);
    }
    return entries;
}

TEST_F(FileLayerTest, PathListTokensQuotesAndEnd) {
    // Spaces, tabs and line ends separate entries, and quotes keep the space in My Folder. The
    // word end stops the reading, so four entries remain and Ignored is dropped. The load then
    // asks for the file in another letter case.
    WriteFile("PathList.ini", "Data\\Maps  \"Data\\My Folder\"\r\n\t@\\Sound\n#\r\nend\nIgnored\n");
    ASSERT_EQ(LoadPathList("pathlist.INI"), 1);
    EXPECT_EQ(PathEntries(), (std::vector<std::string>{"Data\\Maps", "Data\\My Folder", "@\\Sound", "#"}));

    // The end word counts in capitals too and drops the rest of its own line. A list with no
    // entries is still a successful load.
    WriteFile("First.ini", "END Data\n");
    ASSERT_EQ(LoadPathList("First.ini"), 1);
    EXPECT_TRUE(PathEntries().empty());

    ReportCatcher reports;
    EXPECT_EQ(LoadPathList("missing.ini"), 0);
    EXPECT_TRUE(reports.Contains("Failed to load path list file \"missing.ini\""));
    EXPECT_TRUE(PathEntries().empty());
}

TEST_F(FileLayerTest, PathListKeepsTheFirst256AndReportsTheExcessOnce) {
    std::string text;
    // P0 to P299 are 300 entries: the first 256 end at P255, and the 44 left over must share one
    // report.
    for (int i = 0; i < 300; ++i) text += "P" + std::to_string(i) + "\n";
    WriteFile("Many.ini", text);
    ReportCatcher reports;
    ASSERT_EQ(LoadPathList("Many.ini"), 1);
    const std::vector<std::string> entries = PathEntries();
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.back(), "P255");
    EXPECT_EQ(reports.Count("exceeds 256"), 1u);
}

TEST_F(FileLayerTest, SearchTriesTheNameThenTheEntriesAndRemembersTheLastHit) {
    WriteFile("One/shared.txt", "one");
    WriteFile("Three/only3.txt", "three");
    WriteFile("Three/shared.txt", "three's");
    WriteFile("Maps/map.txt", "map");
    WriteFile("Data/Deep/by-own-folder.txt", "own");
    WriteFile("asis.txt", "as is");
    // The hit index counts from 0 in this order: One is 0, Three is 2, @Maps is 3. No folder Two
    // exists, so the search has to pass over it.
    const char* list[] = {"One", "Two", "Three", "@Maps", "#", nullptr};
    SetPathList(list);
    EXPECT_EQ(GetPathListLastHit(), -1);

    // There is no folder Somewhere: the file name alone is looked up under the entries, ignoring
    // case, and found in Three.
    EXPECT_EQ(Load("Somewhere\\Only3.TXT"), "three");
    EXPECT_EQ(GetPathListLastHit(), 2);
    // One comes earlier in the list and has a shared.txt as well, so this result depends on the
    // load of Only3.TXT just before it.
    EXPECT_EQ(Load("shared.txt"), "three's") << "the remembered entry is tried first";
    EXPECT_EQ(Load("map.txt"), "map");
    EXPECT_EQ(GetPathListLastHit(), 3);
    // None of One, Two, Three and Maps holds this file. It is reached through its own folder, with
    // the drive prefix ignored.
    EXPECT_EQ(Load("Z:Data\\Deep\\By-Own-Folder.txt"), "own");
    EXPECT_EQ(Load("asis.txt"), "as is");
    EXPECT_EQ(FindFile("asis.txt", 0), std::string("asis.txt"));
    EXPECT_EQ(FindFile("only3.txt", FINDFILE_ONLY_AS_PASSED), nullptr);

    // Mode 0 turns the list off: a bare name fails, while a name with its right folder is still
    // found. Mode 1 must be back before the next list is tried.
    SetFileSearchMode(0);
    EXPECT_EQ(FindFile("only3.txt", 0), nullptr);
    EXPECT_NE(FindFile("Three\\only3.txt", 0), nullptr);
    SetFileSearchMode(1);

    const char* atSlash[] = {"@\\Maps", nullptr};
    SetPathList(atSlash);
    EXPECT_EQ(Load("map.txt"), "map");
    // The file lies in the root, not in Maps, so without the name as passed nothing is left to
    // find it.
    EXPECT_EQ(FindFile("asis.txt", FINDFILE_SKIP_AS_PASSED), nullptr);
}

TEST_F(FileLayerTest, LoadFileAddsAZeroByteAndReportsFailures) {
    WriteFile("empty.bin", "");
    char* block = nullptr;
    // Starts at 99 so that the 0 below proves the length was written.
    uint32_t length = 99;
    ASSERT_EQ(loadFile("empty.bin", &block, &length), 1);
    EXPECT_EQ(length, 0u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0);
    // Loaded without an arena, the block belongs to the caller, who frees it with delete[]. The
    // arena's block further down is not deleted.
    MEM_OWNER("FilesTest", "LoadFileAddsAZeroByte");
    delete[] block;

    CLinearBuffer arena(256, "test");
    WriteFile("seven.bin", "1234567");
    ASSERT_EQ(loadFile("seven.bin", &block, &length, &arena), 1);
    // The length leaves out the added zero byte, which the string comparison below relies on.
    EXPECT_EQ(length, 7u);
    EXPECT_STREQ(block, "1234567");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4, 0u);

    // Seven bytes and the zero need 8, more than the 4 here. The block pointer still holds the
    // previous load's address, so null afterwards shows that a failure clears it.
    CLinearBuffer tiny(4, "tiny");
    ReportCatcher reports;
    EXPECT_EQ(loadFile("seven.bin", &block, &length, &tiny), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_TRUE(reports.Contains("Out of memory"));
    EXPECT_EQ(loadFile("nothing.bin", &block, &length), 0);
    EXPECT_TRUE(reports.Contains("Couldn't open nothing.bin"));
    EXPECT_EQ(GetFileCache()->IsOpen(), false) << "a failed load leaves the handle free";
}

TEST_F(FileLayerTest, ReadInt32IsLittleEndianAndZeroOnAShortRead) {
    // Six bytes make one whole integer and leave two over. The explicit length fixes the size of
    // the string.
    WriteFile("ints.bin", std::string("\x01\x02\x03\x04\xAA\xBB", 6));
    CFileCache2* handle = FileOpen("ints.bin", 0);
    ASSERT_NE(handle, nullptr);
    uint32_t value = 7;
    EXPECT_EQ(FileReadInt32(&value, handle), 1u);
    EXPECT_EQ(value, 0x04030201u);
    // Only AA and BB are left: the value becomes 0, neither a partial number nor the previous one.
    EXPECT_EQ(FileReadInt32(&value, handle), 0u);
    EXPECT_EQ(value, 0u);
    FileClose(handle);
}

TEST_F(FileLayerTest, ScanDirectorySkipsDotNamesAndFoldersAndStopsOnRequest) {
    WriteFile("Scan/a.txt");
    WriteFile("Scan/b.dat");
    WriteFile("Scan/.hidden.txt");
    WriteFile("Scan/Sub/c.txt");
    WriteFile("Scan/.git/d.txt");
    std::filesystem::create_directories(root_ + "/Scan/folder.txt");

    std::set<std::string> seen;
    // Returning 0 lets the scan go on; a result other than 0 ends it and comes back from
    // ScanDirectory, as the stop callback shows.
    auto collect = [](const char* path, void* user) {
        static_cast<std::set<std::string>*>(user)->insert(path);
        return 0;
    };
    EXPECT_EQ(ScanDirectory(0, "Scan", "", "*.txt", collect, &seen), 0);
    EXPECT_EQ(seen, (std::set<std::string>{"Scan\\a.txt"}));

    seen.clear();
    // With 1 as first argument subfolders are scanned too, but .git is not entered. A null third
    // argument works like the empty text above.
    EXPECT_EQ(ScanDirectory(1, "Scan", nullptr, "*.*", collect, &seen), 0);
    EXPECT_EQ(seen, (std::set<std::string>{"Scan\\a.txt", "Scan\\b.dat", "Scan\\Sub\\c.txt"}));

    int calls = 0;
    // Three files match, so ending at two calls proves that the scan stopped early.
    auto stop = [](const char*, void* user) { return ++*static_cast<int*>(user) == 2 ? 1 : 0; };
    EXPECT_EQ(ScanDirectory(1, "Scan", "", "*", stop, &calls), 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ScanDirectory(1, "NoSuchFolder", "", "*", collect, &seen), 0);

    // Only a plain folder is left out of the matches: a read-only one carries another attribute
    // and is reported as an entry, and is still scanned into.
    WriteFile("Scan/Locked.txt/e.txt");
    const std::filesystem::path locked = root_ + "/Scan/Locked.txt";
    // Has to come after e.txt is written, since a folder without write permission takes no new
    // files.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // FindFiles itself leaves out neither dot names nor folders; ScanDirectory does that
    // filtering.
    const std::vector<plat::FindData> entries = plat::FindFiles(root_ + "\\Scan\\*.txt");
    std::map<std::string, uint32_t> attributes;
    for (const plat::FindData& entry : entries) attributes[entry.name] = entry.attributes;
    EXPECT_EQ(attributes["a.txt"], plat::kFileAttributeNormal);
    EXPECT_EQ(attributes["folder.txt"], plat::kFileAttributeDirectory);
    EXPECT_EQ(attributes["Locked.txt"], plat::kFileAttributeDirectory | plat::kFileAttributeReadOnly);
    EXPECT_EQ(attributes[".hidden.txt"], plat::kFileAttributeHidden);
    seen.clear();
    EXPECT_EQ(ScanDirectory(1, "Scan", "", "*.txt", collect, &seen), 0);
    // Restored before the last check, so the folder's contents can be deleted again whatever the
    // outcome.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(seen, (std::set<std::string>{"Scan\\a.txt", "Scan\\Locked.txt", "Scan\\Sub\\c.txt",
                                           "Scan\\Locked.txt\\e.txt"}));
}

TEST_F(FileLayerTest, FileTimesCompareOnlyExistingFiles) {
    const std::string older = WriteFile("old.loc");
    const std::string newer = WriteFile("new.blf");
    const auto now = std::filesystem::file_time_type::clock::now();
    // Times set two hours apart keep the order independent of how fast the files were written.
    std::filesystem::last_write_time(older, now - std::chrono::hours(2));
    std::filesystem::last_write_time(newer, now);
    // The times were changed through std::filesystem, so whatever the path cache remembers of
    // these files is dropped first.
    plat::FlushPathCache();

    EXPECT_EQ(IsFileNewer("new.blf", "old.loc"), 1);
    EXPECT_EQ(IsFileNewer("old.loc", "new.blf"), 0);
    // A missing file on either side gives 0, so 0 does not prove that the second file is newer.
    EXPECT_EQ(IsFileNewer("missing", "old.loc"), 0);
    EXPECT_EQ(IsFileNewer("new.blf", "missing"), 0);
    FileTime time{};
    EXPECT_EQ(GetFileTime("new.blf", &time), 1);
    EXPECT_GE(time.year, 2020);
    EXPECT_EQ(GetFileTime("missing", &time), 0);
    EXPECT_EQ(FileExistsOnDisk("new.blf"), 1);
    EXPECT_EQ(FileExistsOnDisk("missing"), 0);
}

TEST(PathTextTest, SplitsLikeTheRuntimeAndChangesExtensions) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* ext;
        const char* nameExt;
        const char* noDrive;
    };
    // Both slashes separate folders, and the folder keeps its last one. Only the last dot of the
    // name starts the extension; a dot in a folder, as in Data.d, does not count.
    const Case cases[] = {
        {"C:\\Data\\Maps\\A.loc", "C:\\Data\\Maps\\", "A", ".loc", "A.loc", "\\Data\\Maps\\A.loc"},
        {"Data/x.tar.gz", "Data/", "x.tar", ".gz", "x.tar.gz", "Data/x.tar.gz"},
        {"Data.d\\name", "Data.d\\", "name", "", "name", "Data.d\\name"},
        {"plain", "", "plain", "", "plain", "plain"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(SplitPathFolder(c.path), c.folder) << c.path;
        EXPECT_STREQ(SplitPathName(c.path), c.name) << c.path;
        EXPECT_STREQ(SplitPathNameExt(c.path), c.nameExt) << c.path;
        EXPECT_STREQ(SplitPathNoDrive(c.path), c.noDrive) << c.path;
    }
    char path[24] = "Data\\Maps\\A.loc";
    EXPECT_EQ(ChangeExtension(path, sizeof(path), ".blf"), 1);
    EXPECT_STREQ(path, "Data\\Maps\\A.blf");
    // The 11 characters before the dot, 15 of extension and the end zero make 27, more than the 24
    // available. The path must then stay as it was.
    EXPECT_EQ(ChangeExtension(path, sizeof(path), ".muchtoolongext"), 0);
    EXPECT_STREQ(path, "Data\\Maps\\A.blf");
}

}  // namespace
