// owcat round trip: a folder of mixed files packed plain and gzip-compressed reads back byte
// for byte through the game's file layer, from the catalogue and as loose files.
#include "FileTestSupport.h"

#include <cstdlib>

using filetest::FileLayerTest;
using filetest::Pattern;

namespace {

// An empty result stands for a missing tool; SetUp turns it into a skip.
std::string Owcat() {
    const std::string path = plat::ProgramDirectory() + "/owcat";
    return std::filesystem::exists(path) ? path : std::string();
}

class OwcatTest : public FileLayerTest {
protected:
    // The base SetUp has to come first: the commands name their files relative to the working
    // directory, while the checks look for the same files under root_.
    void SetUp() override {
        FileLayerTest::SetUp();
        owcat_ = Owcat();
        // GTEST_SKIP returns from SetUp here, so nothing is written and the test body does not
        // run.
        if (owcat_.empty()) GTEST_SKIP() << "owcat is not built";
        // Disk names; the game asks for them in other letter cases.
        files_ = {
            {"Data/Big.bin", "DATA\\BIG.BIN", Pattern(80000, 1)},
            {"Data/readme.TXT", "Data\\README.txt", "read me\r\n"},
            {"Data/Sub/Deep.dat", "data\\sub\\deep.DAT", Pattern(3000, 2)},
            {"Data/Anims/walk.kan", "Data\\Anims\\walk.kan", "first walk"},
            {"Data/ANIMS2/WALK.KAN", "data\\anims2\\Walk.Kan", "second walk, same name but for case"},
            {"Data/empty.bin", "Data\\Empty.bin", ""},
        };
        for (const File& file : files_) WriteFile("pack/" + file.disk, file.bytes);
        // The count of 6 entries in the list test and the FileExists check on the plain catalogue
        // both rest on this file being left out.
        WriteFile("pack/.hidden", "not packed");
    }

    // Gives the raw status of std::system: 0 is success, but a particular exit code has to be
    // taken out with WEXITSTATUS.
    int Run(const std::string& arguments) { return std::system((owcat_ + " " + arguments).c_str()); }

    void ExpectEveryEntryReadsBack(const char* label) {
        for (const File& file : files_) {
            EXPECT_EQ(Load(file.game.c_str()), file.bytes) << label << ": " << file.game;
        }
    }

    struct File {
        std::string disk;
        std::string game;
        std::string bytes;
    };
    // Tests pick entries by position (0 Big.bin, 2 Deep.dat, 4 the second walk), so new files
    // belong at the end, and the list test's count of 6 changes with them.
    std::vector<File> files_;
    std::string owcat_;
};

TEST_F(OwcatTest, PlainAndGzipCataloguesAndLooseFilesReadBackByteForByte) {
    ASSERT_EQ(Run("pack pack cat.dat > /dev/null"), 0);
    ASSERT_EQ(Run("pack pack zipped.dat.gz --gzip > /dev/null"), 0);
    EXPECT_LT(std::filesystem::file_size(root_ + "/zipped.dat.gz"), std::filesystem::file_size(root_ + "/cat.dat"));

    UseCatalogue("cat.dat");
    ExpectEveryEntryReadsBack("plain");
    EXPECT_EQ(FileExists(".hidden"), 0);
    CloseCatalog();
    // The game asks for "zipped.dat" and falls back to the compressed name.
    UseCatalogue("zipped.dat");
    ExpectEveryEntryReadsBack("gzip");
    CloseCatalog();

    // Loose files: by their paths, and by bare names through the search paths.
    SetFilingFlags(0);
    // The game names start at Data, so the pack folder itself becomes the working directory; the
    // path cache and the work directory are renewed after the move.
    std::filesystem::current_path(root_ + "/pack");
    plat::FlushPathCache();
    SetWorkDirectory();
    WriteFile("pack/PathList.ini", "Data\n\"Data\\Sub\"\n@Data\\Anims\nEND\n");
    ASSERT_EQ(LoadPathList("PathList.ini"), 1);
    ExpectEveryEntryReadsBack("loose");
    EXPECT_EQ(Load("DEEP.dat"), files_[2].bytes);
    EXPECT_EQ(Load("big.BIN"), files_[0].bytes);
    // Data\Anims is on the path list and Data\ANIMS2 is not, so the bare name can only mean the
    // first walk.
    EXPECT_EQ(Load("Walk.kan"), "first walk");
}

TEST_F(OwcatTest, ListAndExtractUseTheGameKeys) {
    ASSERT_EQ(Run("pack pack cat.dat > /dev/null"), 0);
    ASSERT_EQ(Run("list cat.dat --names pack > list.txt"), 0);
    const std::string list = filetest::ReadWhole(root_ + "/list.txt");
    EXPECT_NE(list.find("Data\\Anims\\walk.kan"), std::string::npos) << list;
    EXPECT_NE(list.find("80000"), std::string::npos) << list;
    EXPECT_NE(list.find("6 of 2600 entries used"), std::string::npos) << list;

    // The single quotes keep the shell from eating the backslashes. The folder tells the two
    // walk.kan files apart, while Big.bin below is found even under a folder that does not exist.
    ASSERT_EQ(Run("extract cat.dat 'DATA\\ANIMS2\\walk.kan' -o out.bin"), 0);
    EXPECT_EQ(filetest::ReadWhole(root_ + "/out.bin"), files_[4].bytes);
    ASSERT_EQ(Run("extract cat.dat 'Somewhere\\BIG.bin' -o big.bin"), 0);
    EXPECT_EQ(filetest::ReadWhole(root_ + "/big.bin"), files_[0].bytes);
    EXPECT_NE(Run("extract cat.dat nothing.txt -o none.bin 2> /dev/null"), 0);
    EXPECT_EQ(Run("--help > /dev/null"), 0);
    EXPECT_EQ(WEXITSTATUS(Run("frobnicate 2> /dev/null")), 2);
}

TEST_F(OwcatTest, NamesTheGameCannotTellApartAreRefused) {
    WriteFile("clash/Tex/Wall.dds", "one");
    WriteFile("clash/Tex2/wall.DDS", "two");
    EXPECT_EQ(WEXITSTATUS(Run("pack clash clash.dat 2> err.txt")), 1);
    const std::string err = filetest::ReadWhole(root_ + "/err.txt");
    EXPECT_NE(err.find("Tex\\Wall.dds"), std::string::npos) << err;
    EXPECT_NE(err.find("Tex2\\wall.DDS"), std::string::npos) << err;
    // A refused pack leaves no catalogue behind.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/clash.dat"));
}

TEST_F(OwcatTest, TheOrderListDecidesTheStorageOrder) {
    // Only two of the six files are listed, in other letter cases than on disk; the last check
    // shows that the unlisted four are packed too.
    WriteFile("order.txt", "Data\\Sub\\Deep.dat\ndata\\big.bin\n");
    ASSERT_EQ(Run("pack pack cat.dat --order order.txt > /dev/null"), 0);
    UseCatalogue("cat.dat");
    const CCatalog::Entry* entries = GetCurrentCatalog()->GetEntries();
    EXPECT_EQ(entries[0].key, CatalogKey("Deep.dat"));
    EXPECT_EQ(entries[0].offset, 0x8000u);
    EXPECT_EQ(entries[1].key, CatalogKey("Big.bin"));
    // Data starts at 0x8000 and the files follow without padding: Deep.dat's 3000 bytes put
    // Big.bin at 32768 + 3000 = 35768.
    EXPECT_EQ(entries[1].offset, 0x8000u + 3000u);
    ExpectEveryEntryReadsBack("ordered");
}

}  // namespace
