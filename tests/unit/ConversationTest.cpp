// Conversations: the data read at versions 1 to 3 from blocks written here from the format's
// tables (other languages passed over, missing samples and cameras, refused versions, actor
// counts and cut blocks), starting and finishing conversations, and clearing a row of the
// control mapper's key-binding table.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "GameStateTestSupport.h"
#include "media/camera/CameraManager.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "media/cutscene/CutSceneObjectQueries.h"
#include "media/movie/ConversationManager.h"
#include "platform/os/Os.h"
#include "player/LevelTable.h"

namespace conversation_test {

// Plain source data for one line of speech. Names stay as text here, since the block stores text
// and the reader turns it into a sample and a camera index. An empty camera means the line has
// none.
struct WLine {
    std::string sample, camera;
    uint32_t subtitle = 0, start = 0, duration = 0;
};
// One actor's lines in one language. An actor may have several of these, in no fixed order, or
// none.
struct WBlock {
    uint32_t language = 0;
    std::vector<WLine> lines;
};
struct WActor {
    std::vector<WBlock> blocks;
};
struct WConv {
    uint32_t id = 0;
    std::string name;
    std::vector<WActor> actors;
};

// Strings are stored as a 32-bit length followed by the bytes, with no terminator, so an empty
// string still takes four bytes.
void PutString(ByteWriter& out, const std::string& text) {
    out.U32(static_cast<uint32_t>(text.size()));
    for (char c : text) out.U8(static_cast<uint8_t>(c));
}

// A conversation data block: version, (from 3) the strings file, the conversations.
std::vector<uint8_t> WriteConversations(uint32_t version, const std::vector<WConv>& conversations,
                                        const std::string& strings = "Conv.loc") {
    ByteWriter out;
    out.U32(version);
    // The layouts differ in two places: the strings file name is there from version 3, and the
    // camera name of a line from version 2. Version 4 is written like 3, which lets a test change
    // the version number and nothing else.
    if (version >= 3) PutString(out, strings);
    out.U32(static_cast<uint32_t>(conversations.size()));
    for (const WConv& conv : conversations) {
        out.U32(conv.id);
        PutString(out, conv.name);
        out.U32(static_cast<uint32_t>(conv.actors.size()));
        for (const WActor& actor : conv.actors) {
            out.U32(static_cast<uint32_t>(actor.blocks.size()));
            for (const WBlock& block : actor.blocks) {
                out.U32(block.language);
                out.U32(static_cast<uint32_t>(block.lines.size()));
                for (const WLine& line : block.lines) {
                    PutString(out, line.sample);
                    if (version >= 2) PutString(out, line.camera);
                    out.U32(line.subtitle);
                    out.U32(line.start);
                    out.U32(line.duration);
                }
            }
        }
    }
    return out.Buffer();
}

// Two conversations; actor 0 of the first speaks English (0) and German (2), the German block
// longer than the English one.
std::vector<WConv> DemoConversations() {
    WActor first;
    // German stands first, so a reader asked for English has to step over three lines of varying
    // length to reach its block. Subtitles in the twenties are German and those from 11 to 13
    // English, which shows which block was taken.
    first.blocks = {{2, {{"Speech\\de1.wav", "CamA", 21, 0, 900}, {"de2", "", 22, 1000, 500}, {"de3", "", 23, 1600, 400}}},
                    {0, {{"Speech\\en1.wav", "CamB", 11, 0, 800}, {"en2", "Nowhere", 12, 900, 700}}}};
    WActor second;
    second.blocks = {{0, {{"en3", "CamA", 13, 100, 200}}}};
    // An actor without any block is valid data and simply has no lines.
    WActor quiet;
    return {{0x51, "Greeting", {first, second}}, {0x52, "Alone", {quiet}}};
}

// Gives the tests a camera manager with known cameras, installed through the global pointer
// because Read resolves camera names while it loads. The previous pointer is kept and put back
// afterwards.
class ConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCameras = g_pCameraManager;
        g_pCameraManager = &cameras;
        CameraSectionDesc section;
        // Other leads the section so that CamB is not its first camera: a later test expects
        // viewport 0 to go from CamB back to camera 0, which would show nothing if they were the
        // same.
        for (const char* name : {"Other", "CamA", "CamB"}) {
            CameraDesc camera;
            camera.name = name;
            section.cameras.push_back(camera);
        }
        cameraText = WriteCameraSection(section, 60);
        cameras.ReadSection(cameraText.c_str(), 60);
        // Cameras are found by a hash that ignores case, so the indices are looked up here instead
        // of being assumed from the order above.
        camA = cameras.FindCamera(CalcHashNoCase("CamA"));
        camB = cameras.FindCamera(CalcHashNoCase("CamB"));
        ASSERT_GE(camA, 0);
        ASSERT_GE(camB, 0);
    }
    // Both globals outlive the fixture. The manager pointer would be left on a destroyed member,
    // and the query hooks set by one test would still act in the next.
    void TearDown() override {
        g_pCameraManager = savedCameras;
        g_cutSceneObjectQueries = CutSceneObjectQueries{};
    }
    CCameraManager cameras{nullptr};
    CCameraManager* savedCameras = nullptr;
    std::string cameraText;
    int32_t camA = -1, camB = -1;
};

TEST_F(ConversationTest, EachVersionReadsTheCurrentLanguagesLinesOnly) {
    // The same conversations are written in the three layouts, so the differences in what is read
    // back come from the version alone.
    for (uint32_t version : {1u, 2u, 3u}) {
        const std::vector<uint8_t> block = WriteConversations(version, DemoConversations());
        CConversationSet set;
        std::string strings;
        ASSERT_EQ(set.Read(block.data(), block.size(), 0, &strings), 1) << "version " << version;
        // Versions 1 and 2 have no strings file name, and the output string stays empty.
        EXPECT_EQ(strings, version >= 3 ? "Conv.loc" : "");
        ASSERT_EQ(set.count, 2);
        EXPECT_EQ(set.conversations[0].id, 0x51u);
        ASSERT_EQ(set.conversations[0].actorCount, 2);
        const CActorConv& actor = set.conversations[0].actors[0];
        ASSERT_EQ(actor.lineCount, 2) << "the English block, past the German one";
        EXPECT_EQ(actor.lines[1].subtitle, 12u);
        EXPECT_EQ(actor.lines[1].start, 900u);
        EXPECT_EQ(actor.lines[1].duration, 700u);
        EXPECT_EQ(actor.lines[0].sample, 0u) << "no sound manager holds the sample";
        // A version 1 line has no camera name, and it gets the same -1 as a name that finds no
        // camera.
        EXPECT_EQ(actor.lines[0].camera, version >= 2 ? camB : -1);
        EXPECT_EQ(actor.lines[1].camera, -1) << "a camera the manager lacks";
        EXPECT_EQ(set.conversations[0].actors[1].lines[0].camera, version >= 2 ? camA : -1);
        EXPECT_EQ(set.conversations[1].actors[0].lineCount, 0);
    }
    const std::vector<uint8_t> block = WriteConversations(2, DemoConversations());
    CConversationSet german;
    // The caller may pass null when it does not want the strings file name.
    ASSERT_EQ(german.Read(block.data(), block.size(), 2, nullptr), 1);
    EXPECT_EQ(german.conversations[0].actors[0].lineCount, 3);
    EXPECT_EQ(german.conversations[0].actors[0].lines[2].subtitle, 23u);
    // A language an actor has no block for is not an error: the read succeeds and the actor has
    // zero lines.
    EXPECT_EQ(german.conversations[0].actors[1].lineCount, 0) << "no German block";
}

TEST_F(ConversationTest, RefusedBlocksLoadNothing) {
    gamestate::ReportCatcher reports;
    CConversationSet set;
    // The body follows the version 3 layout, so the number 4 is the sole reason for refusal.
    const std::vector<uint8_t> later = WriteConversations(4, DemoConversations());
    EXPECT_EQ(set.Read(later.data(), later.size(), 0, nullptr), 0);
    EXPECT_EQ(set.count, 0);
    std::vector<WConv> crowd = DemoConversations();
    // The four added actors have no blocks, so the data is well formed and the refusal comes from
    // the count of five.
    crowd[1].actors.resize(5);
    const std::vector<uint8_t> five = WriteConversations(3, crowd);
    EXPECT_EQ(set.Read(five.data(), five.size(), 0, nullptr), 0);
    EXPECT_TRUE(reports.Contains("5 actors"));
    // Every cut of a good block is refused, whatever it lands in.
    const std::vector<uint8_t> good = WriteConversations(3, DemoConversations());
    // The cuts run from an empty buffer to one byte short of the whole block. The assertion stops
    // at the first cut that is accepted, and the count check shows that no conversations from the
    // part read before the cut are kept.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        ASSERT_EQ(set.Read(part.data(), part.size(), 0, nullptr), 0) << "cut at " << cut;
        EXPECT_EQ(set.count, 0);
    }
    // Counts and lengths that lie, set to huge values: the strings file's length, the
    // conversation count, the name's length, the actor count, the block count, the line count.
    for (size_t at : {size_t{4}, size_t{16}, size_t{24}, size_t{36}, size_t{40}, size_t{48}}) {
        // The offsets follow the version 3 layout: version at 0, strings length at 4, the 8 bytes
        // of Conv.loc, conversation count at 16, id at 20, name length at 24, the 8 bytes of
        // Greeting, actor count at 36, block count at 40, language at 44, line count at 48.
        // Changing a name in the demo data moves these.
        std::vector<uint8_t> lying = good;
        // Setting the first and last byte of the field turns a count of 2, stored low byte first,
        // into 0x7F0000FF, far more than the block could hold.
        lying[at] = 0xFF;
        lying[at + 3] = 0x7F;
        EXPECT_EQ(set.Read(lying.data(), lying.size(), 0, nullptr), 0) << "field at " << at;
    }
}

// Units are addresses; even ones are soldiers, which talk until the test says otherwise.
char g_convUnits[8];
// The talking flag of each unit, by index. The hooks below read and write it, and the test clears
// it to end a speech.
int g_convTalking[8];
// The pointer is a label and must not be dereferenced: there is no CHLO behind it, just one byte
// of the array.
CHLO* Unit(int n) { return reinterpret_cast<CHLO*>(&g_convUnits[n]); }
// Turns the label back into its number by distance from the array start, so Unit(3) gives 3.
int UnitIndex(const CHLO* hlo) { return static_cast<int>(reinterpret_cast<const char*>(hlo) - g_convUnits); }
int UnitType(const CHLO* hlo) { return UnitIndex(hlo) % 2 == 0 ? kHLOTypeSoldier : 2; }
int UnitTalking(const CHLO* hlo) { return g_convTalking[UnitIndex(hlo)]; }
void UnitSetTalking(CHLO* hlo, int talking) { g_convTalking[UnitIndex(hlo)] = talking; }
// Stands in for a soldier beginning its lines. It raises the flag and plays nothing, so the unit
// talks until the test or a stop lowers the flag.
void UnitStart(CHLO* hlo, const CActorConv*) { g_convTalking[UnitIndex(hlo)] = 1; }
std::vector<std::pair<int, int>> g_convEvents;
// Keeps the event code with its first argument, which for a finished conversation is the slot that
// Start returned.
int RecordConvEvent(int code, int* args) {
    g_convEvents.emplace_back(code, args[0]);
    return 1;
}

TEST_F(ConversationTest, StartedConversationsFinishWhenNoActorTalks) {
    // The manager learns about units through this table, so these four hooks are enough to run
    // conversations without real objects.
    g_cutSceneObjectQueries.getType = UnitType;
    g_cutSceneObjectQueries.getTalking = UnitTalking;
    g_cutSceneObjectQueries.setTalking = UnitSetTalking;
    g_cutSceneObjectQueries.startConversation = UnitStart;
    // The flags and the event list are globals and would carry over if the test is repeated in the
    // same process.
    for (int& t : g_convTalking) t = 0;
    g_convEvents.clear();
    LevelFuncs level{};
    level.LevelOnEvent = RecordConvEvent;
    LevelFuncs* saved = g_pLevelTable;
    g_pLevelTable = &level;

    CConversationManager manager;
    const std::vector<uint8_t> block = WriteConversations(3, DemoConversations());
    ASSERT_EQ(manager.set.Read(block.data(), block.size(), 0, nullptr), 1);
    CHLO* pair[2] = {Unit(0), Unit(1)};
    CHLO* lone[1] = {Unit(3)};
    // The actor count has to match the data exactly: conversation 0 has two actors, so one is
    // refused, and index 2 is the first past the end of the two conversations.
    EXPECT_EQ(manager.Start(0, pair, 1), -1) << "the wrong actor count";
    EXPECT_EQ(manager.Start(2, pair, 2), -1) << "no such conversation";
    EXPECT_EQ(manager.Start(-1, pair, 2), -1);
    EXPECT_EQ(manager.GetActorLines(0, 2), nullptr);
    EXPECT_EQ(manager.GetActorLines(0, 1), &manager.set.conversations[0].actors[1]);

    // Start returns the slot, not the conversation number. Unit 0 is even and so a soldier, which
    // makes its flag the one that keeps this conversation alive.
    const int talk = manager.Start(0, pair, 2);
    ASSERT_EQ(talk, 0);
    EXPECT_EQ(g_convTalking[0], 1) << "the soldier took its lines";
    // Unit 3 is no soldier, so nothing holds this conversation open once Update looks at it.
    const int silent = manager.Start(1, lone, 1);
    ASSERT_EQ(silent, 1);
    EXPECT_EQ(manager.activeCount, 2);
    // Viewport 0 is moved off camera 0 first, so that the return to it can be seen.
    cameras.SetActiveCamera(0, camB);
    manager.Update();
    // One event, for the slot without a soldier; the other conversation stays because unit 0 still
    // has its flag up.
    EXPECT_EQ(g_convEvents, (std::vector<std::pair<int, int>>{{kConversationFinishedEvent, silent}}))
        << "a conversation of non-soldiers finishes at the next update";
    EXPECT_EQ(cameras.GetActiveCamera(0), 0) << "a finished conversation gives viewport 0 camera 0";
    EXPECT_EQ(manager.activeCount, 1);
    g_convTalking[0] = 0;
    manager.Update();
    EXPECT_EQ(g_convEvents.back(), std::make_pair(kConversationFinishedEvent, talk));
    EXPECT_EQ(manager.activeCount, 0);

    // Slots 0 and 1 were released when their conversations finished, so numbering starts from 0
    // again. One conversation can run in several slots at once, even with the same units.
    for (int i = 0; i < kConversationSlots; ++i) EXPECT_EQ(manager.Start(0, pair, 2), i);
    EXPECT_EQ(manager.Start(0, pair, 2), -1) << "an eleventh";
    g_convTalking[0] = 1;
    EXPECT_EQ(manager.Stop(3), 1);
    EXPECT_EQ(g_convTalking[0], 0) << "stopping clears the soldier's talking flag";
    EXPECT_EQ(manager.slots[3].used, 0);
    // Stop returns 1 here just as it does for a running slot, so its result does not tell whether
    // anything was stopped.
    EXPECT_EQ(manager.Stop(10), 1) << "a slot out of range is ignored";
    EXPECT_EQ(manager.Stop(-1), 1);
    // Reset ends the conversations still running and also drops the loaded set, so a new Read is
    // needed before Start can work again.
    manager.Reset();
    EXPECT_EQ(manager.activeCount, 0);
    EXPECT_EQ(manager.set.count, 0);
    // The level table is a local of this test, and the global must not keep pointing at it after
    // the return.
    g_pLevelTable = saved;
}

// Runs the tool that lies beside the test program. Error output is joined to normal output, so a
// message from the tool shows up in the compared text. The exit status is not passed on, and a
// pipe that cannot be opened gives an empty string.
std::string RunOwconv(const std::string& arguments) {
    std::string out;
    FILE* pipe = popen((plat::ProgramDirectory() + "/owconv " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    pclose(pipe);
    return out;
}

TEST_F(ConversationTest, OwconvWritesWhatTheGameReads) {
    if (!std::filesystem::exists(plat::ProgramDirectory() + "/owconv")) GTEST_SKIP() << "owconv is not built";
    // mkdtemp overwrites the six X characters in place, so the string has to be writable and holds
    // the real folder name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "ostwick-owconv-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the tool starts.
    std::ofstream(folder + "/c.txt") << "conversation 81 Greeting\nactor\nblock 2\nline de1 CamA 21 0 900\n"
                                        "block 0\nline Speech\\en1.wav CamB 11 0 800\nline en2 - 12 900 700\n";
    RunOwconv("build " + folder + "/c.txt -o " + folder + "/c.cnv --version 2");
    std::ifstream in(folder + "/c.cnv", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The tool's bytes are compared with those of the writer above, made from the same content. 81
    // is 0x51, and the dash in the text stands for no camera, stored as an empty string.
    EXPECT_EQ(bytes, WriteConversations(2, {{81, "Greeting", {{{{2, {{"de1", "CamA", 21, 0, 900}}},
                                                                {0, {{"Speech\\en1.wav", "CamB", 11, 0, 800},
                                                                     {"en2", "", 12, 900, 700}}}}}}}}));
    // Language 2 picks the German block. Its line names de1 and CamA, yet the dump shows sample 0
    // and camera -1, the same values Read gives for names it cannot match.
    EXPECT_EQ(RunOwconv("dump " + folder + "/c.cnv --language 2"),
              "conversation 0 id 81 actors 1\n  actor 0 lines 1\n"
              "    sample 0 subtitle 21 start 0 duration 900 camera -1\n");
    // With an error code passed in, a failed clean-up does not throw and so cannot fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The demo data's conversation, as the build makes it: two guards, their lines in English with
// the demo world's cameras, and every subtitle present in the strings file it names.
TEST_F(ConversationTest, TheDemoConversationNamesTheDemoCamerasAndSubtitles) {
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/Data/Conversations/Demo.cnv")) GTEST_SKIP() << "demo data is not built";
    CameraSectionDesc section;
    for (const char* name : {"YardCam", "LedgeCam"}) {
        CameraDesc camera;
        camera.name = name;
        section.cameras.push_back(camera);
    }
    const std::string text = WriteCameraSection(section, 60);
    CCameraManager demoCameras{nullptr};
    demoCameras.ReadSection(text.c_str(), 60);
    // The manager has to be in place before Read below, which resolves the names. TearDown puts
    // the saved pointer back, also when the test is skipped part way.
    g_pCameraManager = &demoCameras;
    const int32_t yard = demoCameras.FindCamera(CalcHashNoCase("YardCam"));
    const int32_t ledge = demoCameras.FindCamera(CalcHashNoCase("LedgeCam"));

    std::ifstream in(data + "/Data/Conversations/Demo.cnv", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CConversationSet set;
    std::string strings;
    ASSERT_EQ(set.Read(bytes.data(), bytes.size(), 0, &strings), 1);
    EXPECT_EQ(strings, "Conversations.loc");
    ASSERT_EQ(set.count, 1);
    const CConv& talk = set.conversations[0];
    ASSERT_EQ(talk.actorCount, 2);
    ASSERT_EQ(talk.actors[0].lineCount, 2);
    ASSERT_EQ(talk.actors[1].lineCount, 1);
    EXPECT_EQ(talk.actors[0].lines[0].camera, yard);
    EXPECT_EQ(talk.actors[0].lines[1].camera, ledge);
    EXPECT_EQ(talk.actors[1].lines[0].camera, yard);
    // The lines take turns: each starts after the one before has ended.
    EXPECT_LT(talk.actors[0].lines[0].start + talk.actors[0].lines[0].duration, talk.actors[1].lines[0].start);
    // The order is actor 0, actor 1, then actor 0 again. The strict comparison asks for a gap, so
    // a line starting at the very moment the last one ends would fail.
    EXPECT_LT(talk.actors[1].lines[0].start + talk.actors[1].lines[0].duration, talk.actors[0].lines[1].start);

    const std::string owloc = plat::ProgramDirectory() + "/owloc";
    // The skip comes after the checks on the data, so those still count where the tool is not
    // built.
    if (!std::filesystem::exists(owloc)) GTEST_SKIP() << "owloc is not built";
    for (const CActorConv* actor : {&talk.actors[0], &talk.actors[1]}) {
        for (const ConversationLine& line : actor->lines) {
            char id[16];
            // The id takes ten characters, 0x and eight hex digits, and fits the buffer with its
            // terminator.
            std::snprintf(id, sizeof id, "0x%08X", line.subtitle);
            const std::string command = owloc + " lookup " + data + "/Strings/" + strings + " 0 " + id + " 2>&1";
            std::string out;
            FILE* pipe = popen(command.c_str(), "r");
            ASSERT_NE(pipe, nullptr);
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
            // pclose returns a wait status, from which the exit code has to be extracted; zero
            // means the lookup succeeded.
            EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0) << out;
            // The id itself is ten characters long, so output that merely repeated it would not
            // pass.
            EXPECT_GT(out.size(), 10u) << "subtitle " << line.subtitle;
        }
    }
}

}  // namespace conversation_test
