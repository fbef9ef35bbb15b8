// Packed catalogues and the one file handle: keys, reading plain and gzip catalogues in 32 KB
// blocks, the single-handle rules and damaged catalogues.
#include "FileTestSupport.h"

#include "Core/Hash.h"

#include <cstring>

using filetest::CatalogueImage;
using filetest::FileLayerTest;
using filetest::Pattern;
using filetest::ReportCatcher;

namespace {

// The extension of the last path component alone decides whether folders stay. A ".kan" in a
// folder name does not count, and ".kanx" is a different extension. Where folders stay, the drive
// prefix and leading backslashes still go, so "C:\\Scenes\\Intro.mvs" becomes "Scenes\\Intro.mvs".
// A colon ends the dropped part just as either slash does, and the letter case is left as it came.
TEST(CatalogueKeyTest, FoldersAreKeptOnlyForKeyAnimationsAndMovies) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"Data\\Tex\\Wall.dds", "Wall.dds"},
        {"wall.DDS", "wall.DDS"},
        {"Data/Tex/Wall.dds", "Wall.dds"},
        {"C:Wall.dds", "Wall.dds"},
        {"Data\\Anims\\Walk.kan", "Data\\Anims\\Walk.kan"},
        {"\\\\Data\\Anims\\Walk.KAN", "Data\\Anims\\Walk.KAN"},
        {"C:\\Scenes\\Intro.mvs", "Scenes\\Intro.mvs"},
        {"Data\\Anims.kan\\Walk.txt", "Walk.txt"},
        {"Data\\Walk.kanx", "Walk.kanx"},
    };
    for (const Case& c : cases) {
        char name[256];
        CatalogName(c.path, name, sizeof(name));
        EXPECT_STREQ(name, c.name) << c.path;
    }
    // Case is folded by the hash and not by CatalogName, so both spellings of the wall texture
    // share one key. The animation's key covers its folders, which is why the bare file name gives
    // another key.
    EXPECT_EQ(CatalogKey("Data\\Tex\\Wall.dds"), CatalogKey("wall.DDS"));
    EXPECT_EQ(CatalogKey("Data\\Tex\\Wall.dds"), CalcHashNoCase("WALL.DDS"));
    EXPECT_NE(CatalogKey("Data\\Anims\\Walk.kan"), CatalogKey("WALK.KAN"));
    EXPECT_EQ(CatalogKey("Data\\Anims\\Walk.kan"), CalcHashNoCase("DATA\\ANIMS\\WALK.KAN"));
}

// Each test here runs twice, once on a plain catalogue and once on a gzip one, and must give the
// same results unless it branches on GetParam().
class CatalogueReadTest : public FileLayerTest, public testing::WithParamInterface<bool> {
protected:
    // Writes a catalogue of the entries, plain or (parameter) compressed, and opens it.
    void Make(const std::vector<std::pair<std::string, std::string>>& files, const char* name = "test.dat") {
        std::vector<std::pair<uint32_t, std::string>> entries;
        // Names are hashed as given, without going through CatalogName, so a test must pass them
        // in the reduced form: "A.TXT" without folders, but "DATA\\ANIMS\\WALK.KAN" with them.
        for (const auto& file : files) entries.emplace_back(CalcHashNoCase(file.first.c_str()), file.second);
        const std::vector<uint8_t> image = CatalogueImage(entries);
        if (GetParam()) {
            // The compressed image gets the same name with no ".gz" added, so the name does not
            // tell the two formats apart.
            filetest::WriteGzip(root_ + "/" + name, image);
        } else {
            filetest::WriteBytes(root_ + "/" + name, image);
        }
        UseCatalogue(name);
    }
};

TEST_P(CatalogueReadTest, EntriesReadBackByNameInAnyCaseAndOnlyFromTheCatalogue) {
    const std::string big = Pattern(70000, 1);
    Make({{"A.TXT", "alpha"}, {"BIG.BIN", big}, {"DATA\\ANIMS\\WALK.KAN", "walk"}, {"EMPTY.DAT", ""}});
    WriteFile("loose.txt", "on disk only");

    EXPECT_EQ(Load("Data\\a.txt"), "alpha");
    EXPECT_EQ(Load("big.bin"), big);
    EXPECT_EQ(Load("data\\anims\\walk.kan"), "walk");
    EXPECT_EQ(Load("Empty.dat"), "");
    // The animation was stored under its full path, so the bare name hashes to a key the index
    // does not hold.
    EXPECT_FALSE(Load("walk.kan"));
    // While a catalogue is open there is no fallback to the disk, even though the file exists in
    // the test folder.
    EXPECT_FALSE(Load("loose.txt"));
    EXPECT_EQ(FileExists("A.txt"), 1);
    EXPECT_EQ(FileExists("loose.txt"), 0);
}

TEST_P(CatalogueReadTest, ALargeEntryReadInOneCallCrossesThreeFills) {
    const std::string big = Pattern(70000, 2);
    Make({{"BIG.BIN", big}});
    CFileCache2* handle = FileOpen("big.bin", 0);
    ASSERT_NE(handle, nullptr);
    // Counted from after the open, so that blocks read for the index do not enter the difference.
    const uint64_t fillsBefore = handle->GetStats().fills;
    std::string out(70000, 0);
    EXPECT_EQ(FileRead(out.data(), 1, 70000, handle), 70000u);
    // 70000 bytes are two full blocks of 32768 and a rest of 4464, hence three fills.
    EXPECT_EQ(handle->GetStats().fills - fillsBefore, 3u);
    EXPECT_EQ(out, big);
    FileClose(handle);
}

TEST_P(CatalogueReadTest, ClosingDrainsTheEntrySoTheNextOneNeedsNoSeek) {
    const std::string first = Pattern(100000, 3);
    const std::string second = Pattern(5000, 4);
    Make({{"FIRST.BIN", first}, {"SECOND.BIN", second}});

    CFileCache2* handle = FileOpen("first.bin", 0);
    ASSERT_NE(handle, nullptr);
    char ten[10];
    EXPECT_EQ(FileRead(ten, 1, 10, handle), 10u);
    EXPECT_EQ(std::string(ten, 10), first.substr(0, 10));
    FileClose(handle);
    // The index takes 32768 bytes and the first entry 100000, so the stream must have reached at
    // least 132768 although only ten bytes were asked for. The close has read the rest.
    EXPECT_GE(GetFileCache()->GetCatalogueStreamPosition(), 0x8000u + first.size());

    EXPECT_EQ(Load("second.bin"), second);
    // The second entry starts where the drained first one ended, so loading it only continues the
    // stream.
    EXPECT_EQ(GetFileCache()->GetStats().seeks, 0u);
}

TEST_P(CatalogueReadTest, ReadingAgainstStorageOrderSeeksBack) {
    const std::string first = Pattern(90000, 8);
    const std::string second = Pattern(90000, 9);
    Make({{"FIRST.BIN", first}, {"SECOND.BIN", second}});
    EXPECT_EQ(Load("second.bin"), second);
    EXPECT_EQ(Load("first.bin"), first) << "a compressed stream starts again from its beginning";
    EXPECT_EQ(Load("second.bin"), second);
    // The first load has to pass over FIRST.BIN and the second has to go back to it, which makes
    // two. The third finds the stream already at the end of FIRST.BIN, so two is the lower bound.
    EXPECT_GE(GetFileCache()->GetStats().seeks, 2u);
}

TEST_P(CatalogueReadTest, OneHandleOnlyAndNullDestinationSkips) {
    Make({{"A.TXT", "0123456789"}, {"B.TXT", "b"}});
    CFileCache2* handle = FileOpen("a.txt", 0);
    ASSERT_NE(handle, nullptr);
    // The handle is shared and still in use, so a second open is refused with null and must not
    // disturb the entry being read.
    EXPECT_EQ(FileOpen("b.txt", 0), nullptr);

    // Two items of two bytes are passed over without being stored, which leaves "456789" of the
    // ten digits.
    EXPECT_EQ(FileRead(nullptr, 2, 2, handle), 2u);
    char rest[8] = {};
    EXPECT_EQ(FileRead(rest, 3, 3, handle), 2u) << "6 bytes are left: two whole items of 3";
    EXPECT_STREQ(rest, "456789");
    // An item size of zero reads nothing and returns zero items.
    EXPECT_EQ(FileRead(rest, 0, 5, handle), 0u);
    FileClose(handle);

    EXPECT_NE(FileOpen("b.txt", 0), nullptr);
    // The open handle is the shared cache object itself, so it can be closed without having kept
    // the returned pointer.
    FileClose(GetFileCache());
}

TEST_P(CatalogueReadTest, AFullIndexIsSearchedToItsLastEntryAndFreeKeysNeverMatch) {
    std::vector<std::pair<std::string, std::string>> files;
    // An index record is three 32-bit values, so 2600 of them take 31200 of the index's 32768
    // bytes. Looking up the last one shows that the search does not stop early.
    for (int i = 0; i < 2600; ++i) files.emplace_back("F" + std::to_string(i) + ".TXT", std::to_string(i));
    Make(files);
    EXPECT_EQ(Load("f2599.txt"), "2599");
    EXPECT_EQ(Load("F0.txt"), "0");
    // Zero is the key a zero-filled unused record would hold, so a lookup of it must give null and
    // not a free slot.
    EXPECT_EQ(GetCurrentCatalog()->FindEntry(0, 0), nullptr);
}

TEST_P(CatalogueReadTest, ADiskFileReadInBetweenDoesNotDisturbTheCatalogueStream) {
    const std::string first = Pattern(40000, 5);
    const std::string second = Pattern(40000, 6);
    Make({{"FIRST.BIN", first}, {"SECOND.BIN", second}});
    WriteFile("disk.bin", Pattern(50000, 7));

    EXPECT_EQ(Load("first.bin"), first);
    // With the catalogue active the disk file would not be found. Suspending it sends the load to
    // the disk through the same handle, and SECOND.BIN must still read correctly after the
    // catalogue is restored.
    SuspendCatalogs();
    EXPECT_EQ(Load("disk.bin"), Pattern(50000, 7));
    RestoreCatalogs();
    EXPECT_EQ(Load("second.bin"), second);
}

TEST_P(CatalogueReadTest, ReopenTakesTheStoredPathAndReadsTheIndexAgain) {
    Make({{"A.TXT", "a"}}, "slot.dat");
    if (GetParam()) {
        // Only the compressed name exists: the open falls back to it and keeps it.
        std::filesystem::rename(root_ + "/slot.dat", root_ + "/only.dat.gz");
        // The file was renamed outside the file layer, so remembered path lookups have to be
        // dropped before the new name is opened.
        plat::FlushPathCache();
        CloseCatalog();
        OpenCatalog(0, "only.dat", 0, 0);
        EXPECT_STREQ(GetCurrentCatalog()->GetPath(), "only.dat.gz");
    }
    EXPECT_EQ(CloseCatalog(), 0);
    EXPECT_EQ(IsCatalogOpen(), 0);
    EXPECT_FALSE(Load("a.txt"));
    // Only the slot number is passed, so the path must be the one kept from the last open,
    // "only.dat.gz" in the gzip run. The load then succeeds only if the index was read again.
    ReopenCatalog(0);
    EXPECT_EQ(GetCurrentCatalogSlot(), 0);
    EXPECT_EQ(Load("a.txt"), "a");
}

TEST_P(CatalogueReadTest, EntriesClaimingMoreThanTheFileHoldsAreIgnoredWhenTheIndexIsRead) {
    ReportCatcher reports;
    // The entry that fills the file exactly is kept; one byte more, or nearly 4 GB, is not.
    const std::string data = Pattern(3000, 3);
    ByteWriter index;
    // Each record is key, offset and size. The file is 32768 + 3000 = 35768 bytes long: EXACT ends
    // right there, while OVER and TAIL both end at 35769. HUGE ends at 0xFFFFFFFF, the largest sum
    // that still fits 32 bits.
    index.U32(CalcHashNoCase("EXACT.BIN")); index.U32(0x8000); index.U32(3000);
    index.U32(CalcHashNoCase("OVER.BIN")); index.U32(0x8000); index.U32(3001);
    index.U32(CalcHashNoCase("HUGE.BIN")); index.U32(0x8000); index.U32(0xFFFF7FFFu);
    index.U32(CalcHashNoCase("TAIL.BIN")); index.U32(0x8000 + 2999); index.U32(2);
    // The padding brings the data to offset 0x8000, where the records say it starts.
    index.Zeros(0x8000 - index.Position());
    index.Bytes(data.data(), data.size());
    if (GetParam()) {
        filetest::WriteGzip(root_ + "/claims.dat", index.Buffer());
    } else {
        filetest::WriteBytes(root_ + "/claims.dat", index.Buffer());
    }
    UseCatalogue("claims.dat");
    EXPECT_EQ(Load("exact.bin"), data);
    EXPECT_EQ(FileExists("huge.bin"), 0);
    EXPECT_FALSE(Load("huge.bin"));
    if (!GetParam()) {
        // A plain file's size is exact; a compressed one is bounded by deflate's expansion.
        EXPECT_TRUE(reports.Contains("3 index entries claim more bytes than the file holds"));
        EXPECT_EQ(FileExists("over.bin"), 0);
        EXPECT_EQ(FileExists("tail.bin"), 0);
    } else {
        // Only HUGE exceeds the bound for a compressed file. OVER and TAIL are a single byte too
        // long and stay below it, so they are not counted.
        EXPECT_TRUE(reports.Contains("1 index entries claim more bytes than the file holds"));
    }
}

// The name generator makes the runs end in "Plain" and "Gzip" instead of an index.
INSTANTIATE_TEST_SUITE_P(PlainAndGzip, CatalogueReadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Gzip" : "Plain"; });

TEST_F(FileLayerTest, DamagedCataloguesAreReportedAndAnswerNotFound) {
    ReportCatcher reports;
    // An index cut short.
    std::vector<uint8_t> image = CatalogueImage({{CalcHashNoCase("A.TXT"), "a"}});
    // 20000 bytes are fewer than the 32768 of the index, so the cut falls inside it.
    image.resize(20000);
    filetest::WriteBytes(root_ + "/short.dat", image);
    UseCatalogue("short.dat");
    EXPECT_TRUE(reports.Contains("index is incomplete"));
    EXPECT_FALSE(Load("a.txt"));

    // An entry inside the index, and one that claims more bytes than the file holds.
    ByteWriter index;
    // Offset 16 lies below 0x8000, so this entry would hand out index bytes as file data. LONG.TXT
    // starts correctly but claims 1000 bytes where five follow. Each fault is counted in its own
    // message.
    index.U32(CalcHashNoCase("INSIDE.TXT")); index.U32(16); index.U32(4);
    index.U32(CalcHashNoCase("LONG.TXT")); index.U32(0x8000); index.U32(1000);
    index.Zeros(0x8000 - index.Position());
    index.Bytes("short", 5);
    filetest::WriteBytes(root_ + "/lying.dat", index.Buffer());
    CloseCatalog();
    UseCatalogue("lying.dat");
    EXPECT_TRUE(reports.Contains("1 index entries point into the index"));
    EXPECT_TRUE(reports.Contains("1 index entries claim more bytes than the file holds"));
    EXPECT_EQ(FileExists("inside.txt"), 0);
    EXPECT_EQ(FileExists("long.txt"), 0);
    EXPECT_FALSE(Load("long.txt"));

    // No file at all.
    CloseCatalog();
    // A failed open must leave lookups answering "not found" instead of failing in some other way.
    UseCatalogue("missing.dat");
    EXPECT_TRUE(reports.Contains("cannot be opened"));
    EXPECT_EQ(FileExists("a.txt"), 0);
}

// A size of zero must not be taken for a free handle: the second open is refused until FileClose,
// whatever the length of the file.
TEST_F(FileLayerTest, AnEmptyDiskFileKeepsTheHandleInUseUntilClosed) {
    WriteFile("empty.txt", "");
    WriteFile("other.txt", "x");
    CFileCache2* handle = FileOpen("empty.txt", 0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(FileGetSize(handle), 0u);
    EXPECT_EQ(FileOpen("other.txt", 0), nullptr);
    FileClose(handle);
    EXPECT_EQ(Load("other.txt"), "x");
}

}  // namespace
