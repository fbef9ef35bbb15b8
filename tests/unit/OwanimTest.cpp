// owanim as a data author runs it on the demo sources: the figure's animations and the demo's
// set files built, the walk dumped from its text and its cache alike, the rule files' tables and
// the slot table with the sets that bind each slot.
#include "FileTestSupport.h"

#include "Core/Hash.h"
#include "platform/os/Os.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace {

// Looks beside the running test program. An empty result means the tool was not built, which the
// tests turn into a skip and not a failure.
std::string OwanimPath() {
    const std::string path = plat::ProgramDirectory() + "/owanim";
    return std::filesystem::exists(path) ? path : std::string();
}

// Runs the tool through the shell and returns what it printed, with standard error merged in so
// that tests can search for error messages too. The exit code goes to *code, or -1 if the tool did
// not exit normally, for instance when a signal ended it.
std::string RunOwanim(const std::string& arguments, int* code) {
    std::string out;
    FILE* pipe = popen((OwanimPath() + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return out;
    // A line longer than the buffer arrives in several pieces, which the appending joins again
    // unchanged.
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) out += line;
    // Called only after the output has been read to its end, so the tool is never cut off while
    // still writing.
    const int status = pclose(pipe);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Everything after the first line (which names the file).
std::string Body(const std::string& dump) { return dump.substr(dump.find('\n') + 1); }

// The tests use relative file names throughout: the tool inherits the working directory of the
// test, so a file written here as Bad.txt is the one that the command line names.
class OwanimTest : public filetest::FileLayerTest {};

TEST_F(OwanimTest, DemoAnimationsBuildAndDumpAlikeFromTextAndCache) {
    if (OwanimPath().empty()) GTEST_SKIP() << "owanim is not built";
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    // Unlike a missing tool, a missing source folder is a failure, because the demo data is read
    // from there.
    ASSERT_NE(source, nullptr);
    int code = -1;
    // Both texts go into one build, and the dumps below read its results from the anims folder:
    // the text form as .prs and the cache as .prb.
    RunOwanim(std::string("build ") + source + "/data/anims/Figure.txt " + source + "/data/anims/DemoSets.txt -o anims",
              &code);
    ASSERT_EQ(code, 0);
    const std::string text = RunOwanim("dump anims/Walk.prs", &code);
    ASSERT_EQ(code, 0);
    EXPECT_NE(text.find("30 frames at 30 per second"), std::string::npos) << text;
    EXPECT_NE(text.find("BIP01 L THIGH, 30 keys"), std::string::npos) << text;
    EXPECT_NE(text.find("event type 1 at 0.5 position 10 0 0"), std::string::npos) << text;
    const std::string cache = RunOwanim("dump anims/Walk.prb", &code);
    ASSERT_EQ(code, 0);
    // Only the first lines may differ, since they name the dumped file. Everything after them must
    // match, which shows that the cache loses nothing the dump prints.
    EXPECT_EQ(Body(text), Body(cache));
    // A set's file written as an alias of the walk is the walk, footsteps and all.
    const std::string alias = RunOwanim("dump anims/Standing_Walk_With_Pistol.prs", &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Body(alias), Body(text));

    const std::string rules = RunOwanim(std::string("rules ") + source + "/data/rules/MovementStateRules.txt", &code);
    EXPECT_EQ(code, 0);
    // These totals, like the slot lines further down, are tied to the demo data and the game's
    // tables, and have to be updated when those change.
    EXPECT_NE(rules.find("345 states, 334 rules"), std::string::npos) << rules;
    EXPECT_NE(rules.find("rule 1: -1 -1 -1 -1 -1 -1 -1 -1 -1 10 3 "), std::string::npos) << rules;

    // Slots count from 0, so slot 490 in the list below is the last of the 491.
    const std::string slots = RunOwanim("slots", &code);
    EXPECT_EQ(code, 0);
    // Each slot with the set row and file that bind it; the rifle stances every level binds itself.
    for (const char* line : {"animation slots: 491\n", "  slot 490 GETINKUBELWAGEN: row 31 AnimLoadVehicleSet, Getinkubelwagen.prs\n",
                             "  slot 318 SIT: row 33 AnimLoadSittingSet, Sat_Down.prs\n",
                             "  slot 87 SHOTGUN_DEATH_FORWARD: row 7 AnimLoadStandardSet, hunched_knocked_down_forward_with_gun.prs\n",
                             "  slot 36 STANDING_WALK_WITH_RIFLE: no set, the level binds it\n",
                             "  posture 0 (normal) stance 2 (rifle):\n    kind 0 slot 34 STANDING_PATROL_STANCE_WITH_RIFLE\n",
                             "  posture 2 (sneaking) stance 1 (pistol):\n    kind 0 slot 0 STANDING_PATROL_STANCE_WITH_PISTOL\n"
                             "    kind 1 slot 214 STANDING_STEALTHY_STANCE_WITH_PISTOL\n"})
        EXPECT_NE(slots.find(line), std::string::npos) << line;

    // The text stops in the middle of a rule, and that rule's name Q is not among the declared
    // names (only R is). The tool must exit with 1.
    std::ofstream("Broken.txt") << "VERSION 1 STATE_NAMES 1 A END_STATE_NAMES RULE_NAMES 1 R END_RULE_NAMES RULES RULE Q";
    RunOwanim("rules Broken.txt", &code);
    EXPECT_EQ(code, 1);
    // No bone is declared in this file, so the key has nothing to attach to.
    std::ofstream("Bad.txt") << "anim X\nkey 0 NOBONE pos 1 2 3\n";
    const std::string bad = RunOwanim("build Bad.txt -o out", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(bad.find("unknown bone"), std::string::npos) << bad;
    // Built together with the real figure below, so that the unknown animation name is the only
    // thing wrong.
    std::ofstream("BadAlias.txt") << "alias Copy NoSuchAnim\n";
    const std::string badAlias = RunOwanim(std::string("build ") + source + "/data/anims/Figure.txt BadAlias.txt -o out", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(badAlias.find("no animation \"NoSuchAnim\" to alias"), std::string::npos) << badAlias;
}

// Bones may rest turned; offsets, key positions and key turns stay in the figure's axes: a key
// position goes into the parent's turned space, a turn applies after the rest turn. Bad rest
// turns are refused.
TEST_F(OwanimTest, RestTurnsKeepKeysInTheFiguresAxes) {
    if (OwanimPath().empty()) GTEST_SKIP() << "owanim is not built";
    // The leg rests a quarter turn about x (its third axis down), the foot turns back.
    std::ofstream("Turned.txt") << "bone ROOT parent NULL offset 0 0 0\n"
                                   "bone LEG parent ROOT offset 0 -10 0 rot 90 -180 -180\n"
                                   "bone FOOT parent LEG offset 0 -40 0 rot -90 -180 -180\n"
                                   "anim A\nlength 2\nkey 0 LEG\nkey 0 FOOT\nkey 1 FOOT pos 0 -40 5\n";
    // In the file above, the keys at frame 0 give no position, so the bones take their offsets
    // there. Only the foot's key at frame 1 moves it, from 0 -40 0 to 0 -40 5.
    int code = -1;
    RunOwanim("build Turned.txt -o turned", &code);
    ASSERT_EQ(code, 0);
    const std::string dump = RunOwanim("dump turned/A.prs", &code);
    ASSERT_EQ(code, 0);
    // The leg's parent is the unturned root, so its offset is printed just as written.
    const size_t leg = dump.find("first pos 0 -10 0 scale 1 1 1 rot ");
    ASSERT_NE(leg, std::string::npos) << dump;
    float q[4] = {};
    // 34 is the length of the text searched for above, which puts the scan right at the four
    // rotation numbers. Change the two together.
    ASSERT_EQ(std::sscanf(dump.c_str() + leg + 34, "%f %f %f %f", &q[0], &q[1], &q[2], &q[3]), 4) << dump;
    // A quarter turn about x has the quaternion parts sin 45° and cos 45°, both 0.7071, in x and
    // w. The absolute values are compared because a quaternion and its negative are the same turn.
    EXPECT_NEAR(std::fabs(q[0]), 0.7071f, 1e-3f) << dump;
    EXPECT_NEAR(std::fabs(q[3]), 0.7071f, 1e-3f) << dump;
    // 40 down is 40 along the leg's third axis, 5 forward 5 along its second.
    EXPECT_NE(dump.find("first pos 0 0 40 scale 1 1 1 rot"), std::string::npos) << dump;
    // In the leg's turned axes the key 0 -40 5 becomes 0 5 40.
    EXPECT_NE(dump.find("last  pos 0 5 40 scale 1 1 1 rot"), std::string::npos) << dump;

    // In order: an angle missing after rot, a word other than rot, and a child listed ahead of its
    // parent. Each row names a part of the message expected for it.
    const struct {
        const char* lines;
        const char* says;
    } bad[] = {
        {"bone ROOT parent NULL offset 0 0 0 rot 1 2\n", "only by rot and three angles"},
        {"bone ROOT parent NULL offset 0 0 0 turn 1 2 3\n", "only by rot and three angles"},
        {"bone LEG parent ROOT offset 0 0 0\nbone ROOT parent NULL offset 0 0 0\n", "comes before its parent"},
    };
    for (const auto& c : bad) {
        // Every round truncates and rewrites the same file, so nothing of the previous row
        // remains.
        std::ofstream("BadTurn.txt") << c.lines;
        const std::string out = RunOwanim("build BadTurn.txt -o bad", &code);
        EXPECT_EQ(code, 1) << c.lines;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(OwanimTest, DemoKeyAnimationsBuildAndDumpAsTheGameReadsThem) {
    if (OwanimPath().empty()) GTEST_SKIP() << "owanim is not built";
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    int code = -1;
    RunOwanim(std::string("kan build ") + source + "/data/keyanims/LookAround.txt -o Look.kan", &code);
    ASSERT_EQ(code, 0);
    const std::string dump = RunOwanim("kan dump Look.kan", &code);
    ASSERT_EQ(code, 0);
    char influence[64];
    // The dump shows an influence as the hash of its bone name, in eight upper-case hex digits.
    // Computing it here ties the check to the same CalcHash and avoids a fixed number.
    std::snprintf(influence, sizeof influence, "influence 0x%08X", CalcHash("BIP01 HEAD"));
    EXPECT_NE(dump.find("flags 0x1 repeat delay 1 3, 2 keys, 1 influences"), std::string::npos) << dump;
    EXPECT_NE(dump.find(influence), std::string::npos) << dump;
    EXPECT_NE(dump.find("rotation angles 0.0 35.0 0.0"), std::string::npos) << dump;
    // 325 degrees is 35 degrees to the other side, since 360 - 35 = 325.
    EXPECT_NE(dump.find("rotation angles 0.0 325.0 0.0"), std::string::npos) << dump;

    // Axis order and negation by name.
    std::ofstream("Axes.txt") << "track T\ninfluence BIP01 HEAD\nkey flags 0x1200 rot 10 20 30\n";
    RunOwanim("kan build Axes.txt -o Axes.kan", &code);
    ASSERT_EQ(code, 0);
    const std::string axes = RunOwanim("kan dump Axes.kan", &code);
    // The source gave the flags as a bare number, while the dump has to spell out the axis order
    // and the negated axis.
    EXPECT_NE(axes.find("axes z x y negate y"), std::string::npos) << axes;

    // A key belongs to the track opened before it, and here there is none.
    std::ofstream("BadKan.txt") << "key start 0\n";
    const std::string bad = RunOwanim("kan build BadKan.txt -o Bad.kan", &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(bad.find("before any track"), std::string::npos) << bad;
    // Five bytes cannot hold a valid file, so the dump must fail with exit code 1.
    std::ofstream("Cut.kan") << "short";
    RunOwanim("kan dump Cut.kan", &code);
    EXPECT_EQ(code, 1);
}

TEST_F(OwanimTest, PoseOnTheRecordingDevicePrintsTheNodesOfThePose) {
    const std::string owevo = plat::ProgramDirectory() + "/owevo";
    if (OwanimPath().empty() || !std::filesystem::exists(owevo)) GTEST_SKIP() << "owanim or owevo is not built";
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The model comes from a second tool, and the rows below pose this Figure.evo. A result of 0
    // from std::system means that the shell ran it and it succeeded, and without it the test stops
    // here.
    ASSERT_EQ(std::system((owevo + " build " + source + "/data/models/figure/Figure.txt -o Figure.evo").c_str()), 0);
    int code = -1;
    RunOwanim(std::string("build ") + source + "/data/anims/Figure.txt " + source + "/data/anims/DemoSets.txt -o anims",
              &code);
    ASSERT_EQ(code, 0);

    // The right hand's height in the printed pose: hanging while walking, raised by the wave on
    // the upper body (from its text or its cache alike).
    struct Row {
        const char* arguments;
        int code;
        float handLow, handHigh;
    };
    // Exit code 2 stands for a command line that is refused: --null left out, a frame that is not
    // a number, an unknown option. Exit code 1 stands for a file that cannot be found. The height
    // limits count only in rows with code 0.
    const Row rows[] = {
        {"Figure.evo anims/Walk.prs --frame 10 --null", 0, 90.0f, 110.0f},
        {"Figure.evo anims/Walk.prs --frame 10 --layer1 anims/Wave.prs --frame1 20 --null", 0, 185.0f, 200.0f},
        {"Figure.evo anims/Walk.prb --frame 10 --layer1 anims/Wave.prb --frame1 20 --null", 0, 185.0f, 200.0f},
        {"Figure.evo anims/Walk.prs --frame 10", 2, 0, 0},
        {"Figure.evo anims/Walk.prs --frame ten --null", 2, 0, 0},
        {"Figure.evo anims/Walk.prs --wobble --null", 2, 0, 0},
        {"Figure.evo anims/Missing.prs --null", 1, 0, 0},
        {"Missing.evo anims/Walk.prs --null", 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const std::string out = RunOwanim(std::string("pose ") + row.arguments, &code);
        EXPECT_EQ(code, row.code) << out;
        // Failing rows print no pose to measure, and their limits of 0 and 0 could not be met by
        // any height.
        if (row.code != 0) continue;
        const size_t at = out.find("BIP01 R HAND at ");
        ASSERT_NE(at, std::string::npos) << out;
        float x = 0, y = 0, z = 0;
        ASSERT_EQ(std::sscanf(out.c_str() + at, "BIP01 R HAND at %f %f %f", &x, &y, &z), 3);
        // The second number is the height. At walk frame 10 the hand must lie between 90 and 110,
        // and with the wave layered on top between 185 and 200, so the ranges cannot be mistaken
        // for each other.
        EXPECT_GT(y, row.handLow);
        EXPECT_LT(y, row.handHigh);
        EXPECT_NE(out.find("node 43 "), std::string::npos);
        // The name of the draw call in the output shows that the posed figure was really drawn on
        // the recording device, not just calculated.
        EXPECT_NE(out.find("DrawIndexedPrimitive"), std::string::npos);
    }
}

}  // namespace
