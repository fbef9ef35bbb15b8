// Key files and the control mapper: the reader's edge cases as a table of lines, the user file
// over the default, our writer's lines read back, codes outside the input layer's ranges, the
// file pairs of the game pads, the display texts and their localised formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/Locale.h"
#include "FileTestSupport.h"
#include "SetupTestSupport.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "player/SaveLoadPrompt.h"
#include "platform/os/Os.h"
#include "shell/GameSystem.h"

namespace {

using filetest::FileLayerTest;

// Checks key bindings in both directions between text and the mapper's table of rows, slots and
// controls. Lines go through the reader into row 0 of the fixture's mapper and are looked up again
// by control name; bindings set by hand go through the writer and are compared as exact file text.
// The display texts, the choice of file pair and the owkey tool are checked against the same
// bindings. Reads add to what the mapper already holds, so a test that needs an empty row has to
// clear it. The global mapper exists between CreateControlMapper and DestroyControlMapper, and the
// second call is what writes the player's file.
constexpr int32_t kNone = kBindingUnbound;

int32_t Key(int32_t code) { return MakeBinding(BINDING_KEY, code); }

class KeyFileTest : public FileLayerTest {
protected:
    void SetUp() override {
        FileLayerTest::SetUp();
        ASSERT_TRUE(mapper.Create(1, kBindingsPerControl, kControlCount));
    }
    // The display text test points g_pLocale at a CLocale on its own stack, so the pointer is
    // dropped here before anything in the base class's teardown could follow it.
    void TearDown() override {
        g_pLocale = nullptr;
        FileLayerTest::TearDown();
    }

    // Binary mode keeps "\r\n" as given on every platform. The stream is a temporary, so the file
    // is flushed and closed before the function returns.
    void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed text comparison.
    std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Reads into row 0 without clearing it first: a second call lays its lines over those of the
    // first. The length is passed along with the pointer, which lets a text hold a zero byte.
    std::vector<KeyFileIssue> Read(const std::string& text) {
        std::vector<KeyFileIssue> issues;
        readKeyText(text.data(), text.size(), &mapper, 0, "test", &issues);
        return issues;
    }
    // The name's id is cast to unsigned unchecked, so pass a control name that exists. For a line
    // with a bad name the table below therefore looks at ACTION.
    int32_t Slot(const char* control, uint32_t slot) const {
        return mapper.GetBinding(0, slot, static_cast<uint32_t>(controlIdFromName(control)));
    }

    CControlMapper mapper;
};

TEST_F(KeyFileTest, LinesAreReadAsTheKeyFilesDefineThem) {
    struct Case {
        // A std::string, not a char pointer, because one case carries a zero byte in the middle
        // and would otherwise be cut short there.
        std::string line;
        const char* control;
        uint32_t slot;
        int32_t binding;   // kNone with a control: the line is skipped
    };
    // Accepted lines come first, then the skipped ones. Control and key names match in either
    // case, and a code is cut to 16 bits: 70000 - 65536 = 4464. A button without digits counts as
    // 0, and KEY_#600 gives a key by number. The skipped lines include slots outside 0 to 2, one
    // of them too large for 64 bits, and a line of 314 characters whose first 14 would be valid
    // alone.
    const Case cases[] = {
        {"fire,1=key_space", "FIRE", 1, Key(57)},
        {"FIRE,0=KEY_Space", "FIRE", 0, Key(57)},
        {"WALK,2=JOY_AXIS_70000", "WALK", 2, MakeBinding(BINDING_JOY_AXIS, 4464)},
        {"PEEK_LEFT,0=KEY_A", "PEEK_LEFT", 0, Key(30)},
        {"KBPEEK_RIGHT,1=MOUSE_BUTTON_1", "KBPEEK_RIGHT", 1, MakeBinding(BINDING_MOUSE_BUTTON, 1)},
        {"JUMP,0=JOY_BUTTON_", "JUMP", 0, MakeBinding(BINDING_JOY_BUTTON, 0)},
        {"RUN, 2=KEY_KPENTER", "RUN", 2, Key(284)},
        {"RUN,1=KEY_#600", "RUN", 1, Key(600)},
        {"RUN,0=KEY_UnknownKey", "RUN", 0, kNone},
        {"ACTION0=KEY_A", "ACTION", 0, kNone},
        {"ACTION,0KEY_A", "ACTION", 0, kNone},
        {"NOSUCH,0=KEY_A", "ACTION", 0, kNone},
        {"ACTION,3=KEY_A", "ACTION", 0, kNone},
        {"ACTION,-1=KEY_A", "ACTION", 0, kNone},
        {"ACTION,99999999999999999999=KEY_A", "ACTION", 0, kNone},
        {"ACTION,0=PAD_1", "ACTION", 0, kNone},
        {"ACTION" + std::string(1, '\0') + ",0=KEY_A", "ACTION", 0, kNone},
        {"ACTION,0=KEY_A" + std::string(300, ' '), "ACTION", 0, kNone},
    };
    for (const Case& c : cases) {
        // Several cases look at the same slot of ACTION, so a binding left by an earlier line
        // would hide or fake a result.
        mapper.ClearRow(0);
        const auto issues = Read(c.line + "\r\n");
        EXPECT_EQ(Slot(c.control, c.slot), c.binding) << c.line.substr(0, 40);
        // Ties the two outcomes together: a skipped line must leave an issue behind, and an
        // accepted one must leave none.
        EXPECT_EQ(issues.empty(), c.binding != kNone) << c.line.substr(0, 40);
    }
    EXPECT_EQ(controlIdFromName("PEEK_LEFT"), 31);
    EXPECT_STREQ(controlNameFromId(31), "PEEK_LEFT");
    // The spelling is the one the name table holds; key files are matched against it, so
    // correcting it would change which lines are read.
    EXPECT_STREQ(controlNameFromId(22), "HEAD_ZOON_NEXT");
    // Ids run from 0 to 57, so 58 is the first one without a name.
    EXPECT_EQ(controlNameFromId(58), nullptr);
}

// Restoring the default keys clears the whole row first: 3 slots of 58 controls, and nothing of
// another row; a row outside the table and a mapper without a table are left alone.
TEST(ControlMapperTest, ClearRowUnbindsEveryEntryOfItsRowOnly) {
    CControlMapper twoRows;
    ASSERT_TRUE(twoRows.Create(2, kBindingsPerControl, kControlCount));
    // Binds every entry of both rows, so each entry that is unbound afterwards was cleared by the
    // call under test.
    auto fill = [&twoRows] {
        for (uint32_t row = 0; row < 2; ++row)
            for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot)
                for (uint32_t control = 0; control < kControlCount; ++control)
                    twoRows.SetBinding(row, slot, control, Key(static_cast<int32_t>(control)));
    };
    auto unbound = [&twoRows](uint32_t row) {
        int count = 0;
        for (uint32_t slot = 0; slot < kBindingsPerControl; ++slot)
            for (uint32_t control = 0; control < kControlCount; ++control)
                count += twoRows.GetBinding(row, slot, control) == kNone;
        return count;
    };
    fill();
    twoRows.ClearRow(0);
    // 3 slots times 58 controls make 174 entries.
    EXPECT_EQ(unbound(0), 174);
    EXPECT_EQ(unbound(1), 0);
    fill();
    // Row 2 is the first past the table, and 0xFFFFFFFF is what -1 becomes as an unsigned row.
    twoRows.ClearRow(2);
    twoRows.ClearRow(0xFFFFFFFFu);
    EXPECT_EQ(unbound(0) + unbound(1), 0) << "a row out of range is ignored";
    // Shape 0 asks for no slots and shape 1 for no controls. Create refuses both, and the mapper
    // must still take a clear and answer a lookup with "unbound".
    for (const uint32_t shape : {0u, 1u}) {
        CControlMapper empty;
        EXPECT_FALSE(empty.Create(1, shape == 0 ? 0 : kBindingsPerControl, shape == 0 ? kControlCount : 0));
        empty.ClearRow(0);
        EXPECT_EQ(empty.GetBinding(0, 0, 0), kNone);
    }
}

TEST_F(KeyFileTest, AnEmptyLineEndsTheFileAndALastLineNeedsNoLineEnd) {
    // STANCE stands behind the empty line and so stays unbound, although its own line is well
    // formed.
    Read("FIRE,0=KEY_A\nACTION,0=KEY_B\n\nSTANCE,0=KEY_C\n");
    EXPECT_EQ(Slot("FIRE", 0), Key(30));
    EXPECT_EQ(Slot("ACTION", 0), Key(48));
    EXPECT_EQ(Slot("STANCE", 0), kNone);
    Read("PAUSE,0=KEY_ESC");
    EXPECT_EQ(Slot("PAUSE", 0), Key(1));
}

TEST_F(KeyFileTest, AMegabyteOfNoiseIsSkippedLineByLine) {
    std::string noise;
    // Seven lines take 401 + 6 * 15 = 491 bytes, so a megabyte holds over 2,100 of the long ones,
    // well above the bound of 1000 issues. No line is empty, since that would end the reading
    // before the valid last line.
    for (int i = 0; noise.size() < (1u << 20); ++i) noise += i % 7 == 0 ? std::string(400, 'x') + "\n" : "FIRE,0=KEY_Q,=\n";
    noise += "FIRE,1=KEY_W\n";
    const auto issues = Read(noise);
    EXPECT_GT(issues.size(), 1000u);
    EXPECT_EQ(Slot("FIRE", 1), Key(17));
}

TEST_F(KeyFileTest, CodesOutsideTheInputRangesAreKeptButShowAsUnbound) {
    struct Case {
        int32_t binding;
        int usable;
    };
    // The cases stand on both sides of each limit: keys end at 511, axes at 11, pad buttons at 15
    // and mouse buttons at 7. A binding of no kind or of an unknown kind is unusable whatever its
    // code.
    const Case cases[] = {
        {Key(511), 1}, {Key(512), 0}, {Key(4422), 0}, {MakeBinding(BINDING_JOY_AXIS, 11), 1},
        {MakeBinding(BINDING_JOY_AXIS, 12), 0}, {MakeBinding(BINDING_JOY_BUTTON, 15), 1},
        {MakeBinding(BINDING_JOY_BUTTON, 16), 0}, {MakeBinding(BINDING_MOUSE_BUTTON, 7), 1},
        {MakeBinding(BINDING_MOUSE_BUTTON, 8), 0}, {MakeBinding(BINDING_NONE, 1), 0}, {MakeBinding(5, 1), 0},
        {kNone, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(IsBindingUsable(c.binding), c.usable) << std::hex << c.binding;

    // The axis is out of range but still stored. It displays like an unbound slot, while its text
    // form keeps the number, so saving does not lose it.
    Read("WALK,2=JOY_AXIS_70000\n");
    EXPECT_EQ(std::u16string(bindingDisplayText(Slot("WALK", 2))), std::u16string(bindingDisplayText(kNone)));
    char text[64] = "";
    ASSERT_TRUE(bindingToText(text, sizeof text, Slot("WALK", 2)));
    EXPECT_STREQ(text, "JOY_AXIS_4464");
}

TEST_F(KeyFileTest, TheWriterLeavesUnboundSlotsOutAndNamesUnknownKeysUnknownKey) {
    // Set out of control order on purpose: the file below comes out by control id, then by slot,
    // with WALK (11) ahead of PEEK_LEFT (31).
    mapper.SetBinding(0, 0, 0, MakeBinding(BINDING_MOUSE_BUTTON, 0));
    mapper.SetBinding(0, 2, 0, Key(600));
    mapper.SetBinding(0, 1, 31, Key(57));
    mapper.SetBinding(0, 0, 11, MakeBinding(BINDING_JOY_AXIS, 4464));
    mapper.SetBinding(0, 0, 41, MakeBinding(BINDING_JOY_BUTTON, 0));
    ASSERT_TRUE(writeKeyFile("out.key", &mapper, 0));
    const std::string text = ReadText(root_ + "/out.key");
    EXPECT_EQ(text,
              "FIRE,0=MOUSE_BUTTON_0\r\nFIRE,2=KEY_UnknownKey\r\nWALK,0=JOY_AXIS_4464\r\n"
              "PEEK_LEFT,1=KEY_SPACE\r\nMENU_FORWARD,0=JOY_BUTTON_0\r\n");
    // After a successful write no file with the added .tmp ending may remain beside the real one.
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out.key.tmp"));

    // Read back over a table where every slot is bound: the written bindings come back, the unknown
    // key's line is ignored and the slots that were unbound keep what they had.
    CControlMapper other;
    ASSERT_TRUE(other.Create(1, kBindingsPerControl, kControlCount));
    // Key 2 is not among the written bindings, so an untouched entry can be told from one that was
    // read back.
    for (uint32_t slot = 0; slot < 3; ++slot) {
        for (uint32_t control = 0; control < kControlCount; ++control) other.SetBinding(0, slot, control, Key(2));
    }
    ASSERT_TRUE(readKeyFile("out.key", &other, 0));
    for (uint32_t slot = 0; slot < 3; ++slot) {
        for (uint32_t control = 0; control < kControlCount; ++control) {
            const int32_t written = mapper.GetBinding(0, slot, control);
            // Slot 2 of control 0 held key 600, which was written as KEY_UnknownKey; the reader
            // skips that name, so the entry keeps key 2.
            const bool kept = written == kNone || (slot == 2 && control == 0);
            EXPECT_EQ(other.GetBinding(0, slot, control), kept ? Key(2) : written) << slot << " " << control;
        }
    }
}

TEST_F(KeyFileTest, UnwritableUserFileKeepsTheOldOne) {
    std::filesystem::create_directory(root_ + "/locked");
    WriteText(root_ + "/locked/current.key", "FIRE,0=KEY_A\r\n");
    // Without write permission on the folder no file can be created or replaced in it, though
    // current.key itself stays writable.
    std::filesystem::permissions(root_ + "/locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool written = writeKeyFile((root_ + "/locked/current.key").c_str(), &mapper, 0);
    // Permission is given back before any check, so the folder can be read and removed even when a
    // check fails.
    std::filesystem::permissions(root_ + "/locked", std::filesystem::perms::owner_all);
    // (Run with the right to write anywhere, the write succeeds and there is nothing to check.)
    if (!written) {
        EXPECT_EQ(ReadText(root_ + "/locked/current.key"), "FIRE,0=KEY_A\r\n");
    }
    // A missing folder is not created on the way; the write reports failure.
    EXPECT_FALSE(writeKeyFile((root_ + "/missing/current.key").c_str(), &mapper, 0));
}

TEST_F(KeyFileTest, TheUserFileIsReadOverTheDefaultAndWrittenBack) {
    // Has to run first, because the player's file is placed in the folder that getSaveFolder
    // returns.
    initSaveFolder();
    WriteText(root_ + "/default.key", "FIRE,0=MOUSE_BUTTON_0\r\nFIRE,1=KEY_SPACE\r\nACTION,0=KEY_E\r\n");
    WriteText(std::string(getSaveFolder()) + "/current.key", "FIRE,1=NONE\r\nACTION,0=KEY_SPACE\r\n");
    ASSERT_EQ(CreateControlMapper(), 1);
    ASSERT_NE(g_pControlMapper, nullptr);
    EXPECT_EQ(g_pControlMapper->GetBinding(0, 0, 0), MakeBinding(BINDING_MOUSE_BUTTON, 0));
    // NONE in the player's file takes away the default's KEY_SPACE, while FIRE's slot 0, which
    // that file does not mention, keeps the default's mouse button.
    EXPECT_EQ(g_pControlMapper->GetBinding(0, 1, 0), kNone);
    EXPECT_EQ(g_pControlMapper->GetBinding(0, 0, 1), Key(57));
    EXPECT_STREQ(CurrentKeyFiles().userFile, "current.key");
    g_pControlMapper->SetBinding(0, 2, 2, Key(16));
    // Saves the row to the player's file before the mapper goes, so the file is read only after
    // this call.
    DestroyControlMapper();
    EXPECT_EQ(g_pControlMapper, nullptr);
    const std::string user = ReadText(std::string(getSaveFolder()) + "/current.key");
    // A slot the player's file cleared is not written back: the default's binding returns next time.
    EXPECT_EQ(user, "FIRE,0=MOUSE_BUTTON_0\r\nACTION,0=KEY_SPACE\r\nSTANCE,2=KEY_Q\r\n");
}

TEST_F(KeyFileTest, ThePadsChooseTheirFilePairs) {
    struct Case {
        int wingman, rumblepad;
        const char* defaultFile;
        const char* userFile;
    };
    // With both pads present the wingman pair wins over the rumble pair.
    const Case cases[] = {
        {0, 0, "default.key", "current.key"},
        {1, 0, "wingman.key", "wcurrent.key"},
        {0, 1, "wingmanrumble.key", "rcurrent.key"},
        {1, 1, "wingman.key", "wcurrent.key"},
    };
    for (const Case& c : cases) {
        const KeyFileNames names = ChooseKeyFiles(c.wingman, c.rumblepad);
        EXPECT_STREQ(names.defaultFile, c.defaultFile);
        EXPECT_STREQ(names.userFile, c.userFile);
    }
}

TEST_F(KeyFileTest, DisplayTextsNumberAxesAndButtonsFromOne) {
    // No locale is set yet, so the bare number is shown. Axis code 5 shows as 2, not 6: an axis
    // number is not simply its code plus one.
    EXPECT_EQ(std::u16string(bindingDisplayText(MakeBinding(BINDING_JOY_AXIS, 5))), u"2");
    EXPECT_EQ(std::u16string(bindingDisplayText(MakeBinding(BINDING_JOY_BUTTON, 0))), u"1");

    // The texts are stored with capitals but expected in lower case below. The button and mouse
    // formats do not fit a single number, so those two must fall back to the bare number.
    filetest::WriteBytes(root_ + "/Keys.loc", setuptest::LocFileImage({{0x46400DEDu, u"Not Set"},
                                       {0xD3AD8A9Bu, u"Axis %d"},
                                       {0xC460C084u, u"Button %s"},
                                       {0xEBB0B866u, u"Mouse %d of %d"}}));
    CLocale locale;
    ASSERT_EQ(locale.SetLocaleFile("Keys.loc", 0), 1);
    g_pLocale = &locale;
    struct Case {
        int32_t binding;
        std::u16string shown;
    };
    // Mouse button 9 lies past the last usable code, 7, and gets the unbound text instead of a
    // number.
    const Case cases[] = {
        {kNone, u"not set"},
        {MakeBinding(BINDING_JOY_AXIS, 5), u"axis 2"},
        {MakeBinding(BINDING_JOY_BUTTON, 0), u"1"},     // "%s" is not a number's format
        {MakeBinding(BINDING_MOUSE_BUTTON, 2), u"3"},   // nor are two conversions
        {MakeBinding(BINDING_MOUSE_BUTTON, 9), u"not set"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::u16string(bindingDisplayText(c.binding)), c.shown) << std::hex << c.binding;
}

TEST_F(KeyFileTest, OwkeyDumpsWhatTheGameReadsAndCheckFailsOnASkippedLine) {
    const std::string owkey = plat::ProgramDirectory() + "/owkey";
    if (!std::filesystem::exists(owkey)) GTEST_SKIP() << "owkey is not built";
    WriteText(root_ + "/good.key", "FIRE,0=MOUSE_BUTTON_0\r\nWALK,2=JOY_AXIS_70000\r\n");
    WriteText(root_ + "/bad.key", "FIRE,0=MOUSE_BUTTON_0\r\nFIRE,7=KEY_A\r\n");
    const auto run = ostest::RunCommand;
    // Starts at -1 so that a 0 can only come from the command that was run.
    int status = -1;
    const std::string dump = run(owkey + " dump " + root_ + "/good.key", status);
    EXPECT_EQ(status, 0);
    // The column spacing is part of the match, so a change to the dump's layout fails here.
    EXPECT_NE(dump.find(" 0 FIRE             MOUSE_BUTTON_0"), std::string::npos) << dump;
    EXPECT_NE(dump.find("JOY_AXIS_4464 (no such input)"), std::string::npos) << dump;
    const std::string check = run(owkey + " check " + root_ + "/bad.key", status);
    EXPECT_NE(status, 0);
    // The message carries the file name and the line number counted from 1: slot 7 stands on the
    // second line.
    EXPECT_NE(check.find("bad.key:2: skipped: slot outside 0 to 2"), std::string::npos) << check;
}

}  // namespace
