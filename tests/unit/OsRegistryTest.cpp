/*
 * Exercises the registry functions of platform/os against the text file that backs them,
 * registry.ini in the config folder. The fixture gives each test an empty home folder and a
 * reload, so no test sees keys left by another. From there a test either writes through the Reg
 * calls and looks at the resulting file, or puts a file in place by hand, reloads and queries it.
 * A reload between writing and reading is what proves that a value came from the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "OsTestSupport.h"
#include "platform/os/Os.h"

namespace {

namespace fs = std::filesystem;
using plat::RegResult;
using plat::RegRoot;
using ostest::ScopedEnv;

constexpr RegRoot kMachine = RegRoot::LocalMachine;
// The trailing backslash is deliberate: keys must be found with or without it, and the section
// header in the file is expected without it.
constexpr const char* kGameKey = "SOFTWARE\\Quenby Games\\Ostwick\\";
constexpr const char* kDeviceKey = "SOFTWARE\\Quenby Games\\Ostwick\\Device Settings";

class OsRegistry : public ostest::TempHomeTest {
protected:
    // The order matters: the base class first points OSTWICK_HOME at the fresh folder, and only
    // then can the reload pick up that folder's (absent) store.
    void SetUp() override {
        TempHomeTest::SetUp();
        plat::RegReload();
    }

    std::string StorePath() const { return plat::ConfigDirectory() + "/registry.ini"; }

    // Reads in binary so that a stray carriage return would show up in the checks. A missing file
    // gives an empty string.
    std::string StoreText() const {
        std::ifstream in(StorePath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Changes the disk only, so a test must call RegReload afterwards. The temporary stream closes
    // at the end of its statement, which puts the text in the file before that reload. Binary mode
    // keeps the mixed line ends as given.
    void WriteStore(const std::string& text) const {
        fs::create_directories(plat::ConfigDirectory());
        std::ofstream(StorePath(), std::ios::binary) << text;
    }
};

// All 256 byte values, including the zero byte, followed by text that looks like the file's own
// syntax. The tail holds a literal backslash-x41: a writer that left backslashes unescaped would
// get it back as the letter A.
std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes + "\"quoted\" C:\\path\\ \\x41 \\n\r\n";
}

TEST_F(OsRegistry, ValuesSurviveAReloadFromTheFile) {
    EXPECT_FALSE(fs::exists(StorePath()));
    ASSERT_TRUE(plat::RegCreateKey(kMachine, kDeviceKey));
    ASSERT_TRUE(fs::exists(StorePath()));  // created, folders and all, by the first write
    // The largest and the smallest dword, to catch a signed or shortened conversion on the way
    // through the text.
    ASSERT_TRUE(plat::RegSetDword(kMachine, kDeviceKey, "AdapterIndex", 0xFFFFFFFFu));
    ASSERT_TRUE(plat::RegSetDword(kMachine, kDeviceKey, "Shadows", 0));
    ASSERT_TRUE(plat::RegSetString(kMachine, kGameKey, "MusicVol", EveryByte()));
    // An empty value name is valid and is stored beside the named values of the key.
    ASSERT_TRUE(plat::RegSetString(kMachine, kGameKey, "", "default value"));

    plat::RegReload();
    uint32_t dword = 7;
    EXPECT_EQ(plat::RegQueryDword(kMachine, kDeviceKey, "AdapterIndex", dword), RegResult::Ok);
    EXPECT_EQ(dword, 0xFFFFFFFFu);
    EXPECT_EQ(plat::RegQueryDword(kMachine, kDeviceKey, "Shadows", dword), RegResult::Ok);
    EXPECT_EQ(dword, 0u);
    std::string text;
    EXPECT_EQ(plat::RegQueryString(kMachine, kGameKey, "MusicVol", text), RegResult::Ok);
    EXPECT_EQ(text, EveryByte());
    EXPECT_EQ(plat::RegQueryString(kMachine, kGameKey, "", text), RegResult::Ok);
    EXPECT_EQ(text, "default value");

    // The file is plain text, one line per value, whatever the values hold.
    const std::string file = StoreText();
    // Line feeds and the range 0x20 to 0x7E are all that may appear, so zero bytes, carriage
    // returns and bytes from 0x80 up have to be written as escapes. Where char is signed, those
    // high bytes are negative and fail the first comparison.
    for (const char c : file) {
        EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == '\n') << static_cast<int>(c);
    }
    // Written through a new file and a rename: nothing else is left in the folder.
    for (const auto& entry : fs::directory_iterator(plat::ConfigDirectory())) {
        EXPECT_EQ(entry.path().filename(), "registry.ini");
    }
}

TEST_F(OsRegistry, KeyAndValueNamesIgnoreCaseAndKeepTheirFirstCase) {
    ASSERT_TRUE(plat::RegCreateKey(kMachine, kGameKey));
    ASSERT_TRUE(plat::RegSetDword(kMachine, kGameKey, "MouseInvert", 1));
    // Differs from the line above only in case and the missing end backslash, so it must overwrite
    // the 1 and not add a second value.
    ASSERT_TRUE(plat::RegSetDword(kMachine, "software\\QUENBY GAMES\\ostwick", "MOUSEINVERT", 2));
    uint32_t value = 0;
    EXPECT_EQ(plat::RegQueryDword(kMachine, "Software\\Quenby Games\\OSTWICK\\", "mouseinvert", value), RegResult::Ok);
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(plat::RegKeyExists(kMachine, "SOFTWARE\\QUENBY GAMES"));  // parents exist too
    // An empty path means the root itself, which exists without being created.
    EXPECT_TRUE(plat::RegKeyExists(kMachine, ""));
    EXPECT_FALSE(plat::RegKeyExists(RegRoot::CurrentUser, kGameKey));

    const std::string file = StoreText();
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenby Games\\Ostwick]"), std::string::npos) << file;
    EXPECT_NE(file.find("\"MouseInvert\"=dword:00000002"), std::string::npos) << file;
    // The first spelling stays in the file although the last write used capitals.
    EXPECT_EQ(file.find("MOUSEINVERT"), std::string::npos) << file;
}

TEST_F(OsRegistry, MissingKeysValuesAndWrongTypesLeaveTheCallersValue) {
    // Recognisable start values: the failing queries below must leave both untouched, so that
    // callers can preset their defaults.
    uint32_t dword = 42;
    std::string text = "kept";
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Language", dword), RegResult::NotFound);
    EXPECT_FALSE(plat::RegSetDword(kMachine, kGameKey, "Language", 3));  // no key yet
    // The refused write must not create a store either.
    EXPECT_FALSE(fs::exists(StorePath()));

    ASSERT_TRUE(plat::RegCreateKey(kMachine, kGameKey));
    ASSERT_TRUE(plat::RegSetDword(kMachine, kGameKey, "Language", 3));
    ASSERT_TRUE(plat::RegSetString(kMachine, kGameKey, "SoundVol", "0.5"));
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "SoundVol", dword), RegResult::WrongType);
    EXPECT_EQ(plat::RegQueryString(kMachine, kGameKey, "Language", text), RegResult::WrongType);
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Controller", dword), RegResult::NotFound);
    EXPECT_EQ(dword, 42u);
    EXPECT_EQ(text, "kept");

    EXPECT_TRUE(plat::RegDeleteValue(kMachine, kGameKey, "LANGUAGE"));
    // The first delete, under another case, already removed the value, so there is nothing left to
    // report as deleted. The reload that follows shows that the removal reached the file.
    EXPECT_FALSE(plat::RegDeleteValue(kMachine, kGameKey, "Language"));
    plat::RegReload();
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Language", dword), RegResult::NotFound);
    EXPECT_TRUE(plat::RegKeyExists(kMachine, kGameKey));  // a key without values is kept
}

TEST_F(OsRegistry, ReadsTheDocumentedTextForm) {
    // Covers what a hand-edited file may hold: a byte order mark, both comment signs, blank lines,
    // mixed line ends, spaces around names and values, short or lower-case hex, and a key opened
    // twice in different case. Language is first 0x1f (31), then 2.
    WriteStore(
        "\xEF\xBB\xBF; written by hand\r\n"
        "\r\n"
        "# another comment\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenby Games\\Ostwick]\n"
        "  \"Language\" = dword:1f\t\n"
        "\"Name\"=\"a\\\"b\\\\c\\n\\r\\t\\x41\\xfe\"\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenby Games\\Ostwick\\Window Placement]\n"
        "\"Flags\"=dword:FFFFFFFF\n"
        "[hkey_local_machine\\software\\quenby games\\ostwick]\n"
        "\"Language\"=dword:00000002\n");
    testing::internal::CaptureStderr();
    plat::RegReload();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    uint32_t dword = 0;
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Language", dword), RegResult::Ok);
    EXPECT_EQ(dword, 2u);  // a later line for the same value wins
    EXPECT_EQ(plat::RegQueryDword(kMachine, "SOFTWARE\\Quenby Games\\Ostwick\\Window Placement", "flags", dword),
              RegResult::Ok);
    EXPECT_EQ(dword, 0xFFFFFFFFu);
    std::string text;
    EXPECT_EQ(plat::RegQueryString(kMachine, kGameKey, "Name", text), RegResult::Ok);
    EXPECT_EQ(text, "a\"b\\c\n\r\tA\xFE");
}

TEST_F(OsRegistry, ADamagedFileIsReportedOnceAndReadAsDefaults) {
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Quenby Games\\Ostwick]\n";
    const std::string good = "\"Language\"=dword:00000001\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Most cases put a valid Language line before the damage. It must be lost too, since one bad
    // line makes the whole file count as unreadable. The junk string needs its explicit length of
    // 10 because it starts with a zero byte.
    const Case cases[] = {
        {"unparsable line", key + good + "Language=1\n"},
        {"bad escape", key + good + "\"Name\"=\"a\\qb\"\n"},
        {"short hex escape", key + good + "\"Name\"=\"a\\x4\"\n"},
        {"unterminated text", key + good + "\"Name\"=\"abc\n"},
        {"text after value", key + good + "\"Name\"=\"abc\" x\n"},
        {"bad number", key + good + "\"Size\"=dword:12G4\n"},
        {"number too long", key + good + "\"Size\"=dword:123456789\n"},
        {"empty number", key + good + "\"Size\"=dword:\n"},
        {"value before key", good + key},
        {"unknown root", "[HKEY_NOWHERE\\SOFTWARE]\n" + good},
        {"unclosed key", "[HKEY_LOCAL_MACHINE\\SOFTWARE\n" + good},
        {"binary junk", key + good + std::string("\x00\x01\x02\xFF\x7F junk", 10)},
        {"raw byte in text", key + "\"Name\"=\"caf\xC3\xA9\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStore(c.text);
        // The capture spans the reload and both queries, so a report repeated by a later access
        // would be caught as well.
        testing::internal::CaptureStderr();
        plat::RegReload();
        uint32_t dword = 99;
        EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Language", dword), RegResult::NotFound);
        EXPECT_FALSE(plat::RegKeyExists(kMachine, kGameKey));
        EXPECT_EQ(dword, 99u);
        const std::string report = testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find(StorePath()), std::string::npos) << report;
        // The first and the last place of the word differ as soon as it occurs twice.
        EXPECT_EQ(report.find("damaged"), report.rfind("damaged")) << "reported more than once: " << report;

        // The next write replaces the damaged file with a good one.
        ASSERT_TRUE(plat::RegCreateKey(kMachine, kGameKey));
        ASSERT_TRUE(plat::RegSetDword(kMachine, kGameKey, "Language", 5));
        testing::internal::CaptureStderr();
        plat::RegReload();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Language", dword), RegResult::Ok);
        EXPECT_EQ(dword, 5u);
    }
}

TEST_F(OsRegistry, AFailedWriteChangesNothing) {
    // The config folder cannot be made below a plain file, even by root.
    WriteFile("blocker");
    ScopedEnv home("OSTWICK_HOME", root_ + "/blocker/home");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plat::RegCreateKey(kMachine, kGameKey));
    // The key must not linger in memory when it could not be saved, or the game would see a
    // setting that is gone at the next start.
    EXPECT_FALSE(plat::RegKeyExists(kMachine, kGameKey));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(OsRegistry, TheStoreFollowsOstwickHome) {
    ASSERT_TRUE(plat::RegCreateKey(kMachine, kGameKey));
    ASSERT_TRUE(plat::RegSetDword(kMachine, kGameKey, "Controller", 4));
    uint32_t value = 0;
    {
        // No reload is called here: the change of the variable alone must switch stores. The end
        // of the block restores the old home, and the value 4 has to be back.
        ScopedEnv other("OSTWICK_HOME", root_ + "/other");
        EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Controller", value), RegResult::NotFound);
    }
    EXPECT_EQ(plat::RegQueryDword(kMachine, kGameKey, "Controller", value), RegResult::Ok);
    EXPECT_EQ(value, 4u);
}

}  // namespace
