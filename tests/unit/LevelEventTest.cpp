// Level events as the game sends them: nothing while no level runs, blocks filled from the event
// list with their answers pre-set, the two-step sighting question, the answers a level that says
// nothing leaves, the pointer block of code 20, the noise handle of code 52, the senders moved onto
// the helpers, and the event log's lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/EventLog.h"
#include "OsTestSupport.h"
#include "objects/HLOManager.h"
#include "objects/HLOGrunt.h"
#include "objects/PlayerObject.h"
#include "player/LocalPlayer.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "world/SwitchManager.h"

namespace {

// A level that keeps every event it gets with a copy of its words, and writes the answers a test
// sets: {code -> {word -> value}}.
struct SeenEvent {
    int code;
    std::vector<int> words;
    const LevelMovieEndBlock* movieEnd;
};
std::vector<SeenEvent> g_seen;
std::map<int, std::map<int, int>> g_answers;
LevelMovieEndBlock g_lastMovieEnd{};

int KeepingLevelOnEvent(int code, int* block) {
    SeenEvent seen{code, {}, nullptr};
    if (code == EvMovieEnded::code && block) {
        g_lastMovieEnd = *LevelMovieEndFromBlock(block);
        seen.movieEnd = &g_lastMovieEnd;
    } else if (block) {
        seen.words.assign(block, block + GetLevelEventInfo(code).wordCount);
    }
    g_seen.push_back(seen);
    for (const auto& [word, value] : g_answers[code]) block[word] = value;
    return 1;
}

LevelFuncs g_keepingLevel{nullptr, nullptr, &KeepingLevelOnEvent, nullptr, nullptr, nullptr};

class LevelEventTest : public testing::Test {
protected:
    LevelEventTest() {
        g_seen.clear();
        g_answers.clear();
        g_pLevelTable = &g_keepingLevel;
    }
    ~LevelEventTest() override {
        g_pLevelTable = nullptr;
        g_localPlayers[0].controlledUnit = nullptr;
    }
    static std::vector<int> Codes() {
        std::vector<int> codes;
        for (const SeenEvent& seen : g_seen) codes.push_back(seen.code);
        return codes;
    }
};

TEST_F(LevelEventTest, WithNoLevelNoCodeReachesAnythingAndEveryQuestionKeepsItsDefault) {
    g_pLevelTable = nullptr;
    for (int code = 0; code < kLevelEventCount; ++code) {
        const LevelEventInfo& info = GetLevelEventInfo(code);
        LevelEventBlock block(code);
        EXPECT_EQ(block.Send(), 0) << code;
        if (info.answerCount > 0) {
            EXPECT_EQ(AskLevel(code, {1, 2, 3}), info.presets[0]) << code;
        } else {
            TellLevel(code, {1, 2, 3});
        }
    }
    EXPECT_TRUE(g_seen.empty());
    // A table without an event entry is the same as none.
    LevelFuncs silent{};
    g_pLevelTable = &silent;
    TellLevel(EvUnitKilled::code, {4, -1});
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(LevelEventTest, AQuestionFillsItsInputsAroundThePresetAnswers) {
    struct Case {
        int code;
        std::vector<int> inputs;
        std::vector<int> expectedBlock;
        int answer;  // when the level says nothing
    } const cases[] = {
        {EvApproachReached::code, {3, 4}, {3, 4, 0}, 0},
        {EvContextActionQuery::code, {9}, {9, 0}, 0},
        {EvDropQuery::code, {5, 6}, {5, 6, 0}, 0},              // nothing is dropped
        {EvPickUpQuery::code, {5, 6}, {5, 6, 0}, 0},
        {EvLeaveVehicleQuery::code, {5, 8}, {5, 8, 1}, 1},      // leaving stays on offer
        {EvTakeoverQuery::code, {}, {0}, 0},                    // no takeover
        {EvSurrenderQuery::code, {5}, {5, 124, 1}, 124},        // the action word comes first
        {EvAlarmTimeoutQuery::code, {5}, {5, -1}, -1},          // the alarm ends
        {EvDisguiseQuery::code, {5}, {5, 0}, 0},
        {EvIdCheckStartQuery::code, {5, 6}, {5, 6, 0}, 0},
        {EvOffenceQuery::code, {5}, {5, 0}, 0},
        {EvDistractionQuery::code, {}, {0}, 0},
        {EvSighting::code, {5, 6, 1}, {5, 6, 0, 1}, 0},         // the disguise word follows the answer
    };
    for (const Case& c : cases) {
        g_seen.clear();
        const std::vector<int>& in = c.inputs;
        const int32_t answer = in.empty()       ? AskLevel(c.code, {})
                               : in.size() == 1 ? AskLevel(c.code, {in[0]})
                               : in.size() == 2 ? AskLevel(c.code, {in[0], in[1]})
                                                : AskLevel(c.code, {in[0], in[1], in[2]});
        EXPECT_EQ(answer, c.answer) << c.code;
        ASSERT_EQ(g_seen.size(), 1u) << c.code;
        EXPECT_EQ(g_seen[0].words, c.expectedBlock) << c.code;
    }
    // A level that writes only words nobody reads leaves the default.
    g_answers[EvLeaveVehicleQuery::code] = {{0, 77}, {1, 78}};
    EXPECT_EQ(AskLevel(EvLeaveVehicleQuery::code, {5, 8}), 1);
    g_answers[EvLeaveVehicleQuery::code] = {{EvLeaveVehicleQuery::answer, 0}};
    EXPECT_EQ(AskLevel(EvLeaveVehicleQuery::code, {5, 8}), 0);
    // Both answers of the surrender come back.
    g_answers[EvSurrenderQuery::code] = {{EvSurrenderQuery::action, 130}, {EvSurrenderQuery::answer, 0}};
    LevelEventBlock surrender(EvSurrenderQuery::code);
    surrender[EvSurrenderQuery::unit] = 5;
    surrender.Send();
    EXPECT_EQ(surrender.Answer(0), 130);
    EXPECT_EQ(surrender.Answer(1), 0);
}

TEST_F(LevelEventTest, ASightingAnsweredAtOnceIsNotAskedAgain) {
    g_answers[EvSighting::code] = {{EvSighting::answer, 5}};
    EXPECT_EQ(AskLevelSighting(10, 11, 1, true), 5);
    EXPECT_EQ(Codes(), (std::vector<int>{37}));
    EXPECT_EQ(g_seen[0].words, (std::vector<int>{10, 11, 0, 1})) << "the level got the pre-set answer";

    g_seen.clear();
    g_answers.clear();
    g_answers[EvSightingSecond::code] = {{EvSightingSecond::answer, 2}};
    EXPECT_EQ(AskLevelSighting(10, 11, 0, true), 2);
    EXPECT_EQ(Codes(), (std::vector<int>{37, 38}));
    EXPECT_EQ(g_seen[1].words, (std::vector<int>{10, 11, 0, 0})) << "38 gets the same block";

    // The music step asks the first question only.
    g_seen.clear();
    g_answers.clear();
    const std::unique_ptr<CHLOGrunt> player(CHLOGrunt::MakeBare(0, 5, 100.0f));
    g_localPlayers[0].controlledUnit = player.get();
    EXPECT_FLOAT_EQ(musicIntensityFor(), 1.0f);
    EXPECT_EQ(Codes(), (std::vector<int>{37}));
    EXPECT_EQ(g_seen[0].words, (std::vector<int>{5, -1, 0, 0}));
    g_answers[EvSighting::code] = {{EvSighting::answer, 1}};
    EXPECT_FLOAT_EQ(musicIntensityFor(), 2.5f);
    g_localPlayers[0].controlledUnit = nullptr;
}

TEST_F(LevelEventTest, TheMovieEndHandsTheLevelPointersAndTheNameWhole) {
    // Addresses above 4 GiB: the block carries pointers, not 32-bit words.
    CEMovie* movie = reinterpret_cast<CEMovie*>(uintptr_t{0x00007F1234567890});
    CEMovieScene* scene = reinterpret_cast<CEMovieScene*>(uintptr_t{0x00007F12345678A0});
    EXPECT_EQ(TellLevelMovieEnded(movie, scene, "CutSceneJump"), 1);
    ASSERT_EQ(Codes(), (std::vector<int>{20}));
    ASSERT_NE(g_seen[0].movieEnd, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_lastMovieEnd.movie), uintptr_t{0x00007F1234567890});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g_lastMovieEnd.scene), uintptr_t{0x00007F12345678A0});
    EXPECT_STREQ(g_lastMovieEnd.name, "CutSceneJump");
}

TEST_F(LevelEventTest, TheAlarmNoiseCarriesTheNoiseHandleNotAnAddress) {
    TellLevelAlarmNoise(7, 0xDEADBEEFu);
    ASSERT_EQ(Codes(), (std::vector<int>{52}));
    EXPECT_EQ(g_seen[0].words, (std::vector<int>{7, static_cast<int>(0xDEADBEEFu)}));
}

TEST_F(LevelEventTest, TheMovedSendersFillTheirBlocksFromTheList) {
    SendSwitchLevelEvent(0x12345678u, 1.0f, nullptr);
    CMission mission;
    mission.StartMission("Demo.dll");
    ASSERT_EQ(Codes(), (std::vector<int>{15, 0}));
    EXPECT_EQ(g_seen[0].words[0], 0x12345678);
    EXPECT_EQ(LevelBlockFloat(g_seen[0].words.data(), EvSwitchChanged::value), 1.0f);
    EXPECT_TRUE(g_seen[1].words.empty()) << "code 0 has no block";
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(LevelEventTest, TheEventLogHasALineForEachEventSent) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ostwick-event-log-" + std::to_string(getpid()) + ".txt")).string();
    {
        ostest::ScopedEnv log("OSTWICK_EVENT_LOG", path);
        // No level's objects (an earlier test's level may have left some): ids go unchecked.
        if (g_pHLOManager != nullptr) g_pHLOManager->PurgeHLOs();
        EventLogReset();
        TellLevel(EvMissionStart::code);
        AskLevel(EvDropQuery::code, {4, 9});
        g_answers[EvAlarmTimeoutQuery::code] = {{EvAlarmTimeoutQuery::answer, 3}};
        AskLevel(EvAlarmTimeoutQuery::code, {2});
        g_pLevelTable = nullptr;
        TellLevel(EvUnitKilled::code, {1, 2});  // not sent: no line
        EventLogReset();
    }
    EventLogReset();
    const std::vector<std::string> lines = ReadLines(path);
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "0 event 0 -> none");
    EXPECT_EQ(lines[1], "0 event 44 4 9 0 -> 0");
    EXPECT_EQ(lines[2], "0 event 61 2 3 -> 3");
}

}  // namespace
