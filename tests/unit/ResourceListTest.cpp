// Resource lists read by the game's loader from files on disk: what each list loads, where it
// stops and what it answers, as one table; its bad input (NUL bytes, endless tokens, quotes that
// never close, lists that include themselves or nest too deep); and owloa on the same lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Core/Catalogue.h"
#include "FileTestSupport.h"
#include "media/anim/AnimManager.h"
#include "media/anim/TmKeyAnimManager.h"
#include "platform/os/Os.h"
#include "player/AnimSlots.h"
#include "player/script/Loader.h"

namespace resourcelisttest {

// The game's reading of the files; the loads are recorded, an ANIM of an unknown slot and an
// environment named "bad.env" fail as they do in the game.
class RecordingActions : public CLoader::Actions {
public:
    // The call is recorded before the answer is worked out, so a load that fails still shows in
    // calls. That lets the table prove that the list stopped after the failure and not before it.
    int32_t LoadEnvironment(const char* fileName) override {
        calls.push_back(std::string("ENVIRONMENT ") + fileName);
        // Building a std::string makes this compare the characters; comparing two const char
        // pointers would compare addresses.
        return std::string(fileName) != "bad.env";
    }
    // The answer comes from the game's own slot table, but nothing is bound. The lookup minds
    // case: SIT is a slot, while sit is unknown and answers 0.
    int32_t AnimLoadToSlot(const char* slotName, const char* fileName) override {
        calls.push_back(std::string("ANIM ") + slotName + " " + fileName);
        return FindAnimSlot(slotName) >= 0;
    }
    // Key animations succeed whatever their name, so in these tests a list can't be stopped by a
    // KEYANIM line.
    int32_t LoadKeyAnim(const char* name) override {
        calls.push_back(std::string("KEYANIM ") + name);
        return 1;
    }
    // One entry per call, in the order made: the keyword, then its arguments joined by single
    // blanks. Tests compare the whole vector, so an extra, lost or reordered load fails them.
    std::vector<std::string> calls;
};

class ResourceListTest : public filetest::FileLayerTest {
protected:
    // Binary mode keeps CR, LF and NUL bytes exactly as the case spells them. The stream is a
    // temporary, so the file is flushed and closed when the statement ends and can be read
    // straight away. An existing file is replaced.
    static void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // A chain of lists: l0 includes l1 ... up to the last, which includes nothing.
    static void WriteChain(int last) {
        // WriteChain(16) writes l0 to l15 here, each including the next, and l16 below: seventeen
        // files, sixteen of them beneath l0.
        for (int i = 0; i < last; ++i)
            Write("l" + std::to_string(i) + ".loa", "BEGIN INCLUDE l" + std::to_string(i + 1) + ".loa END");
        // The last list holds the chain's one load, so a recorded "KEYANIM Deepest" proves that
        // the whole chain was read.
        Write("l" + std::to_string(last) + ".loa", "BEGIN KEYANIM Deepest END");
    }
};

// One row of the table below: the files to write, then what Load must answer, call and report.
struct ListCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // the first is the list loaded
    int32_t result;
    std::vector<std::string> calls;
    // Null means that reports are not checked for the case, not that there must be none.
    const char* report;  // a report the list gives, or null
};

TEST_F(ResourceListTest, EachListLoadsWhatItNamesAndAnswersWhetherItEndedAtEnd) {
    const std::string megabyteToken(1 << 20, 'A');
    // BEGIN may be left out, as several rows show. SOUND's line leaves no entry in calls, because
    // the recorder has no action for it. The NUL row passes the length 24 (6 + 8 + 6 + 4 bytes,
    // each word with its NUL); without it the string would end after BEGIN. Its first NUL is
    // therefore at offset 5, which the report names. Where a list fails midway, calls still holds
    // what was loaded before that point, since nothing is undone.
    const std::vector<ListCase> cases = {
        {"an empty file", {{"a.loa", ""}}, 0, {}, "ends without END"},
        {"BEGIN END loads nothing", {{"a.loa", "BEGIN END"}}, 1, {}, nullptr},
        {"every keyword", {{"a.loa", "BEGIN\r\nENVIRONMENT Demo.env\n\tANIM SIT Sat_Down.prs\nKEYANIM Blink\nSOUND a b 1.0 2 3.5 4\nEND"}},
         1, {"ENVIRONMENT Demo.env", "ANIM SIT Sat_Down.prs", "KEYANIM Blink"}, nullptr},
        {"a misspelt keyword, a number and lower case are skipped",
         {{"a.loa", "BEGIN ANIMM 12 anim -3.5 KEYANIM Blink end END"}}, 1, {"KEYANIM Blink"}, nullptr},
        {"an unknown slot stops the list", {{"a.loa", "BEGIN ANIM sit x.prs KEYANIM Blink END"}}, 0, {"ANIM sit x.prs"}, nullptr},
        {"a failed environment stops the list", {{"a.loa", "BEGIN ENVIRONMENT bad.env KEYANIM Blink END"}}, 0,
         {"ENVIRONMENT bad.env"}, nullptr},
        {"a failing include makes the includer fail",
         {{"a.loa", "BEGIN INCLUDE b.loa KEYANIM After END"}, {"b.loa", "BEGIN KEYANIM Inside ANIM NOPE x.prs END"}}, 0,
         {"KEYANIM Inside", "ANIM NOPE x.prs"}, nullptr},
        {"an included list without END fails the includer",
         {{"a.loa", "BEGIN INCLUDE b.loa KEYANIM After END"}, {"b.loa", "BEGIN KEYANIM Inside"}}, 0, {"KEYANIM Inside"},
         nullptr},
        {"an include that succeeds goes on", {{"a.loa", "INCLUDE b.loa KEYANIM After END"}, {"b.loa", "KEYANIM Inside END"}},
         1, {"KEYANIM Inside", "KEYANIM After"}, nullptr},
        {"a missing include", {{"a.loa", "BEGIN INCLUDE nothere.loa KEYANIM After END"}}, 0, {},
         "For some reason I can't open file \"nothere.loa\""},
        {"no END carries everything out", {{"a.loa", "BEGIN ANIM SIT a.prs KEYANIM Blink"}}, 0,
         {"ANIM SIT a.prs", "KEYANIM Blink"}, "\"a.loa\" ends without END"},
        {"a quoted file name keeps its blanks", {{"a.loa", "ANIM SIT \"My Anims\\Sat Down.prs\" END"}}, 1,
         {"ANIM SIT My Anims\\Sat Down.prs"}, nullptr},
        {"a comment runs to the line's end", {{"a.loa", "// ANIM SIT a.prs END\rKEYANIM Blink // END\nEND"}}, 1,
         {"KEYANIM Blink"}, nullptr},
        {"a comment mark inside a word is no comment", {{"a.loa", "//x KEYANIM Blink END"}}, 1, {"KEYANIM Blink"}, nullptr},
        {"a list cut inside a keyword's tokens", {{"a.loa", "BEGIN ANIM SIT"}}, 0, {}, "ends inside ANIM"},
        {"a quote that never closes ends at the text's end", {{"a.loa", "BEGIN KEYANIM \"Blink END"}}, 0,
         {"KEYANIM Blink END"}, "runs to the end of the text"},
        {"NUL bytes read as blanks", {{"a.loa", std::string("BEGIN\0KEYANIM\0Blink\0END\0", 24)}}, 1, {"KEYANIM Blink"},
         "0 byte at offset 5"},
        {"a 1 MB token is cut", {{"a.loa", "BEGIN KEYANIM " + megabyteToken + " END"}}, 1,
         {"KEYANIM " + std::string(CLoader::kMaxTokenLength, 'A')}, "longer than 255 characters was cut"},
        {"a list that includes itself", {{"a.loa", "BEGIN KEYANIM Once INCLUDE A.LOA END"}}, 0, {"KEYANIM Once"},
         "already being read"},
        {"two lists that include each other", {{"a.loa", "INCLUDE b.loa END"}, {"b.loa", "KEYANIM B INCLUDE a.loa END"}}, 0,
         {"KEYANIM B"}, "includes \"a.loa\", which is already being read"},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole set has to be on disk before Load, because includes are opened while the first
        // list is being read.
        for (const auto& [name, text] : c.files) Write(name, text);
        // A new recorder and loader for each case keep the calls and error state of one list out
        // of the next.
        RecordingActions actions;
        CLoader loader(&actions);
        filetest::ReportCatcher reports;
        EXPECT_EQ(loader.Load(c.files.front().first.c_str()), c.result);
        EXPECT_EQ(actions.calls, c.calls);
        if (c.report != nullptr) {
            EXPECT_TRUE(reports.Contains(c.report)) << c.report;
        }
        // The cases share names such as a.loa and b.loa, so each clears its files away and can't
        // lend one to a later case.
        for (const auto& file : c.files) std::remove(file.first.c_str());
    }
}

TEST_F(ResourceListTest, AMissingListIsReportedAndLoadsNothing) {
    RecordingActions actions;
    CLoader loader(&actions);
    filetest::ReportCatcher reports;
    // A list without END also answers 0, so the report below is what tells a missing file apart.
    EXPECT_EQ(loader.Load("x.loa"), 0);
    EXPECT_TRUE(reports.Contains("For some reason I can't open file \"x.loa\""));
    EXPECT_TRUE(actions.calls.empty());
}

// Sixteen lists below the first still load; a seventeenth stops them all with a report.
TEST_F(ResourceListTest, IncludesNestSixteenDeepAndNoDeeper) {
    // l0 is at depth 0. With 16 the deepest list sits at depth 16 and loads; with 17 the include
    // of l17 is refused, and that failure passes up through each includer to l0. The second round
    // also rewrites l16, which now includes l17 instead of loading Deepest.
    for (const auto& [last, result] : {std::pair{16, 1}, std::pair{17, 0}}) {
        SCOPED_TRACE(last);
        WriteChain(last);
        RecordingActions actions;
        CLoader loader(&actions);
        filetest::ReportCatcher reports;
        EXPECT_EQ(loader.Load("l0.loa"), result);
        EXPECT_EQ(actions.calls.size(), result == 1 ? 1u : 0u);
        // Comparing the two truth values checks both ways: the report must appear at 17 and must
        // be absent at 16.
        EXPECT_EQ(reports.Contains("more than 16 lists deep"), result == 0);
    }
}

// An ANIM line reaches script row 0 in the game: an unknown slot is reported by its rule and the
// loader then stops the list.
TEST_F(ResourceListTest, TheGamesAnimLineBindsThroughRowZero) {
    Write("a.loa", "BEGIN ANIM sit x.prs END");
    // Made without a recorder, so the loader carries out its lines with its own default actions.
    CLoader loader;
    filetest::ReportCatcher reports;
    EXPECT_EQ(loader.Load("a.loa"), 0);
    EXPECT_TRUE(reports.Contains("Anim 'sit' slot name not defined in code!"));
    EXPECT_EQ(loader.errorFlag, 1);
}

// The demo's lists as the running game reads them, from the demo level's catalogue alone: the
// lists, the animations they bind and the key animations are all packed in it.
TEST_F(ResourceListTest, TheDemoListsLoadFromTheDemoCatalogue) {
    const std::string catalogue = plat::ProgramDirectory() + "/data/demo.dat";
    if (!std::filesystem::exists(catalogue)) GTEST_SKIP() << "the demo data is not built";
    std::filesystem::copy_file(catalogue, "demo.dat");
    UseCatalogue("demo.dat");
    CAnimManager anims;
    CTmKeyAnimManager keyAnims;
    g_pAnimManager = &anims;
    g_pTmKeyAnimManager = &keyAnims;
    // Slots are shared between tests, so they are emptied first; otherwise the count of 2 below
    // could include earlier bindings.
    ClearAnimSlots();
    // The world is the level start's to load; the rest is the game's.
    class NoWorld : public CLoader::Actions {
        // Just the environment is replaced; the other two actions keep the base class's behaviour
        // and really load. Any name but Demo.env answers 0 and would fail the list.
        int32_t LoadEnvironment(const char* fileName) override { return std::string(fileName) == "Demo.env"; }
    } actions;
    CLoader loader(&actions);
    filetest::ReportCatcher reports;
    EXPECT_EQ(loader.Load("Data\\Demo.loa"), 1) << (reports.lines.empty() ? "" : reports.lines.front());
    EXPECT_EQ(CountFilledAnimSlots(), 2);
    // Indices start at 0, so index 2 is the third key animation and exists only if the included
    // list was read too.
    EXPECT_EQ(keyAnims.GetAnim(2) != nullptr, true) << "Blink, then the included list's Nod and Talk";
    // The managers are locals, so the slots and both global pointers must be cleared before they
    // go out of scope. The checks above are EXPECTs for this reason: a failing ASSERT would return
    // early and leave the globals dangling.
    ClearAnimSlots();
    g_pTmKeyAnimManager = nullptr;
    g_pAnimManager = nullptr;
}

std::string OwloaPath() { return plat::ProgramDirectory() + "/owloa"; }

TEST_F(ResourceListTest, OwloaDumpsAListAndCheckFailsWhereTheGameWould) {
    if (!std::filesystem::exists(OwloaPath())) GTEST_SKIP() << "owloa is not built";
    std::filesystem::create_directories("Data");
    // The include is spelt data\more.loa but the file is Data/More.loa, so this passes only if the
    // lookup ignores case and takes a backslash as a separator.
    Write("Data/Main.loa", "// a list\nBEGIN ENVIRONMENT Demo.env ANIM SIT Sat_Down.prs INCLUDE \"data\\more.loa\" END\n");
    Write("Data/More.loa", "BEGIN KEYANIM Blink END");
    int code = -1;
    const std::string dump = filetest::RunCommand(OwloaPath() + " dump Data/Main.loa 2>&1", code);
    EXPECT_EQ(code, 0) << dump;
    // Each depth indents by two blanks, and list names are printed as they were written, not as
    // found on disk. Lines are searched for one by one, so their order is not tested.
    for (const char* line : {"list \"Data/Main.loa\" (depth 0)\n", "  ANIM \"SIT\" \"Sat_Down.prs\"\n",
                             "  list \"data\\more.loa\" (depth 1)\n", "    KEYANIM \"Blink\"\n",
                             "  end of \"data\\more.loa\": END, result 1\n", "result 1\n"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << dump;

    struct Bad {
        const char* text;
        const char* report;
    };
    // The second list is opened as Data/Bad.loa and includes itself as Data\Bad.loa, so the guard
    // against re-reading must see both spellings as one file.
    for (const Bad& bad : {Bad{"BEGIN ANIM SITTING x.prs END", "Anim 'SITTING' slot name not defined in code!"},
                           Bad{"BEGIN INCLUDE Data\\Bad.loa END", "already being read"},
                           Bad{"BEGIN KEYANIM Blink", "end of \"Data/Bad.loa\": end of text, result 0"}}) {
        Write("Data/Bad.loa", bad.text);
        const std::string out = filetest::RunCommand(OwloaPath() + " dump Data/Bad.loa 2>&1", code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find(bad.report), std::string::npos) << out;
        // The error output is dropped here because check is judged by its exit code alone, which
        // must agree with dump's.
        filetest::RunCommand(OwloaPath() + " check Data/Bad.loa 2>/dev/null", code);
        EXPECT_EQ(code, 1) << bad.text;
    }
    WriteChain(17);
    const std::string deep = filetest::RunCommand(OwloaPath() + " check l0.loa 2>&1", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(deep.find("more than 16 lists deep"), std::string::npos) << deep;
    // Standard error is not redirected, so the empty string covers standard output: check prints
    // nothing there for a good list.
    EXPECT_EQ(filetest::RunCommand(OwloaPath() + " check Data/Main.loa", code), "");
    EXPECT_EQ(code, 0);
    const std::string demo = plat::ProgramDirectory() + "/data/Data/Demo.loa";
    // A plain condition rather than a skip, so the checks above still count when the demo data is
    // not built.
    if (std::filesystem::exists(demo)) {
        const std::string out = filetest::RunCommand(OwloaPath() + " check " + demo + " 2>&1", code);
        EXPECT_EQ(code, 0) << out;
    }
}

}  // namespace resourcelisttest
