// Registry keys on the settings store with their status codes, the log files, the message
// reporter and the floating-point control word.
#include "OsTestSupport.h"

#include "FileTestSupport.h"

#include "Core/DebugMessage.h"
#include "Core/Fpu.h"
#include "Core/LogFile.h"
#include "Core/RegistryKey.h"

#include <cfenv>
#include <cstring>

namespace {

// Checks registry keys, log files, the message reporter and the floating-point control word by
// their results, status codes and written files. The tests that touch the store or files share a
// fixture that reloads the settings store around each test, so values do not pass from one to the
// next through memory. The key test is one long sequence in which the later steps need the key and
// values made by earlier ones. The control word test needs no files and instead has to put back
// the rounding mode it changes.
const char kRegistryGameKey[] = "SOFTWARE\\Quenby Games\\Ostwick\\";
const plat::RegRoot kRegistryMachine = plat::RegRoot::LocalMachine;

class RegistryKeyTest : public ostest::TempHomeTest {
protected:
    // The base fixture goes first, so that the store is read again with its folders in place;
    // TearDown runs the other way round.
    void SetUp() override {
        TempHomeTest::SetUp();
        plat::RegReload();
    }
    void TearDown() override {
        plat::RegReload();
        TempHomeTest::TearDown();
    }
};

TEST_F(RegistryKeyTest, StatusCodesOfEveryOperation) {
    CRegistryKey key;
    // The value and the text start with marks of their own, so that a failing query which wrote to
    // them would be noticed.
    uint32_t value = 77;
    char text[16] = "untouched";
    EXPECT_EQ(key.QueryDWORD("Language", &value), 0);
    EXPECT_EQ(key.GetStatus(), CRegistryKey::STATUS_NOT_OPEN);
    EXPECT_EQ(value, 77u) << "a closed key leaves the value alone";
    EXPECT_EQ(key.SetDWORD("Language", 1), 0);
    EXPECT_EQ(key.GetStatus(), -1);
    EXPECT_EQ(key.SetString("Name", "x"), 0);
    EXPECT_EQ(key.QueryString("Name", text, sizeof(text)), 0);
    EXPECT_STREQ(text, "untouched");

    // Open does not make a missing key: it fails with -2, and Create is needed. The next failure
    // differs: the key is open but the value is absent, which gives -4.
    EXPECT_EQ(key.Open(kRegistryMachine, kRegistryGameKey), 0);
    EXPECT_EQ(key.GetStatus(), -2);

    ASSERT_EQ(key.Create(kRegistryMachine, kRegistryGameKey), 1);
    EXPECT_EQ(key.GetStatus(), 1);
    EXPECT_EQ(key.QueryDWORD("Language", &value), 0);
    EXPECT_EQ(key.GetStatus(), -4);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(key.SetDWORD("Language", 6), 1);
    // Quotes and a line break have to survive storing. The text has 13 characters and a
    // terminator, so it fits the 16 bytes of text but not the 4 of small. Value names are found
    // whatever their case.
    EXPECT_EQ(key.SetString("Player", "Ann \"quoted\"\n"), 1);
    EXPECT_EQ(key.QueryDWORD("language", &value), 1);
    EXPECT_EQ(value, 6u);
    EXPECT_EQ(key.QueryString("PLAYER", text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Ann \"quoted\"\n");
    char small[4] = "abc";
    EXPECT_EQ(key.QueryString("Player", small, sizeof(small)), 0) << "a text that does not fit is not read";
    EXPECT_EQ(key.GetStatus(), -4);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(key.QueryDWORD("Player", &value), 0) << "a text is no DWORD";

    EXPECT_EQ(key.Close(), 1);
    EXPECT_EQ(key.GetStatus(), 1);
    // The second Close finds nothing open, answers 0 and sets the status of a closed key.
    EXPECT_EQ(key.Close(), 0);
    EXPECT_EQ(key.GetStatus(), -1);

    // Another key object, after the store was read again, sees the values; creating an
    // existing key opens it.
    plat::RegReload();
    CRegistryKey again;
    // The path is written in lower case and without the last backslash, and must still reach the
    // same key.
    ASSERT_EQ(again.Open(kRegistryMachine, "software\\quenby games\\ostwick"), 1);
    EXPECT_EQ(again.QueryDWORD("Language", &value), 1);
    EXPECT_EQ(value, 6u);
    ASSERT_EQ(again.Create(kRegistryMachine, kRegistryGameKey), 1);
    EXPECT_EQ(again.GetStatus(), 1);
    // The text is still there, so Create on an existing key does not empty it.
    EXPECT_EQ(again.QueryString("Player", text, sizeof(text)), 1);

    const std::string tooLong(300, 'k');
    EXPECT_EQ(again.Create(kRegistryMachine, tooLong.c_str()), 0);
    EXPECT_EQ(again.GetStatus(), -3);
}

TEST_F(RegistryKeyTest, LogsStartWithTheirCreationLineInTheStateFolder) {
    char line[96];
    plat::SystemTime time{2004, 3, 3, 3, 9, 5, 7, 0};
    // Single digits are padded to two, so 9, 5 and 7 become 09:05:07.
    CLogFile::FormatCreationLine(time, line, sizeof(line));
    EXPECT_STREQ(line, "<Log created, date 03/03/2004, time 09:05:07>");

    CLogFile log("C:\\TEST.LOG", 1);
    EXPECT_FALSE(log.WasOpened());
    ASSERT_EQ(log.Open(), 1);
    log.WriteLine("first line");
    const std::string path = plat::StateDirectory() + "/TEST.LOG";
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    // The log is still open here, so WriteLine must already have brought its line to the file.
    const std::string text = filetest::ReadWhole(path);
    ASSERT_GE(text.size(), 47u);
    EXPECT_EQ(text.rfind("<Log created, date ", 0), 0u);
    EXPECT_EQ(text.substr(text.find('\n') + 1), "first line\n");

    CLogFile plain("plain.log", 0);
    std::filesystem::current_path(root_);
    // The working folder has just changed; the flush keeps the relative name from being resolved
    // by what was cached for the old one.
    plat::FlushPathCache();
    ASSERT_EQ(plain.Open(), 1);
    plain.Close();
    EXPECT_EQ(filetest::ReadWhole(root_ + "/plain.log"), "") << "no creation line without time stamps";

    CLogFile bad("missing-folder/sub/x.log", 1);
    EXPECT_EQ(bad.Open(), 0);
    // WasOpened tells that Open was tried, not that it worked. Writing to such a log must simply
    // return.
    EXPECT_TRUE(bad.WasOpened());
    bad.WriteLine("goes nowhere");
}

TEST_F(RegistryKeyTest, TheReporterWritesItsLinesToTheSystemLog) {
    ASSERT_EQ(g_SystemLog.Open(), 1);
    {
        // The catcher takes the message only while this block lasts; after it the next message
        // goes to the error stream. The log receives both.
        filetest::ReportCatcher reports;
        EXPECT_EQ(DebugMessage("Couldn't open %s", "Data\\x.txt"), 1);
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_EQ(reports.lines[0], "Couldn't open Data\\x.txt");
    }
    testing::internal::CaptureStderr();
    DebugMessage("to stderr %d\n", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Ostwick: to stderr 5\n");
    g_SystemLog.Close();

    const std::string text = filetest::ReadWhole(plat::StateDirectory() + "/OWSYSTEM.LOG");
    // The match starts at the end of the creation line, so both messages must follow it directly.
    // The first gets a line break added, the second brings its own and is not given another.
    EXPECT_NE(text.find(">\nCouldn't open Data\\x.txt\nto stderr 5\n"), std::string::npos) << text;
}

TEST(FpuTest, TheControlWordCarriesTheRoundingModeAndRestoresTheStartUpState) {
    // Sets a known mode before the save, so that the later restore can be checked against it.
    std::fesetround(FE_TONEAREST);
    FpuSaveControlWord();
    EXPECT_EQ(FpuGetControlWord() & FPU_RC_MASK, FPU_RC_NEAR);
    const uint32_t modes[] = {FPU_RC_DOWN, FPU_RC_UP, FPU_RC_CHOP, FPU_RC_NEAR};
    for (uint32_t mode : modes) {
        FpuSetControlWord(mode);
        EXPECT_EQ(FpuGetControlWord(), mode);
    }
    FpuSetControlWord(FPU_RC_CHOP);
    // The volatile operand keeps the division at run time, so that arithmetic really happens in
    // chopping mode.
    volatile float third = 1.0f;
    third = third / 3.0f;
    const uint32_t word = FpuGetControlWord();
    FpuRestoreControlWord();
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    FpuSetControlWord(word);
    EXPECT_EQ(std::fegetround(), FE_TOWARDZERO);
    // The rounding mode outlives the test, so it is put back for the code that runs afterwards.
    FpuRestoreControlWord();
}

}  // namespace
