// The rows of sound, clock and weather, script timers, the mission and the screen, called through
// the game's table on the real managers: the sequence list's bound, the clock rows, the weather's
// clamp and speed rules, one-shot and repeating level timers (and a level timer saved and brought
// back), objectives, distraction labels, the key names of the controls, screen-text colours and
// the refused formats.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/MemBuffers.h"
#include "GameStateTestSupport.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundSequence.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptRows.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/TimerPool.h"
#include "world/Weather.h"

namespace {

std::vector<int> g_levelEvents;
int RecordEvent(int code, int* block) {
    if (code == EvLevelTimerExpired::code && block) g_levelEvents.push_back(block[EvLevelTimerExpired::timer]);
    return 1;
}
void NoInit() {}
char* NoSave(char* dst) { return dst; }
const char* NoLoad(const char* src) { return src; }
int NoSize() { return 0; }

bool FormatTo(char16_t* buffer, size_t size, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool ok = script::FormatLocalisedText(buffer, size, format, arguments);
    va_end(arguments);
    return ok;
}

int g_moduleTimerCalls = 0;
void ModuleTimer(OwTimerItem*) { ++g_moduleTimerCalls; }

class ScriptRowFamiliesTest : public testing::Test {
protected:
    ScriptRowFamiliesTest() : heap_(64 * 1024, "Test Heap") {
        game_ = GetGameFuncs();
        pool_.SetClocks(&clocks_.game, &clocks_.real);
        pool_.SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        EXPECT_EQ(pool_.allocateStorage(&heap_), 1);
        script::RegisterScriptTimerCallbacks();
        savedPool_ = g_pTimerManager;
        savedTable_ = g_pLevelTable;
        savedMission_ = g_pMission;
        g_pTimerManager = &pool_;
        g_pLevelTable = &table_;
        g_pMission = &mission_;
        mission_.Init();
        g_levelEvents.clear();
        g_moduleTimerCalls = 0;
        clocks_.Step(1000);
    }
    ~ScriptRowFamiliesTest() override {
        g_pTimerManager = savedPool_;
        g_pLevelTable = savedTable_;
        g_pMission = savedMission_;
    }
    void Frame(uint32_t ms) {
        clocks_.Step(ms);
        pool_.Update();
    }
    // Runs frames of 100 ms until the game clock has moved on by the time.
    void RunFor(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) Frame(100);
    }

    GameFuncs* game_ = nullptr;
    gamestate::TestClocks clocks_;
    CLinearBuffer heap_;
    CTimerManager pool_;
    CMission mission_;
    LevelFuncs table_{&NoInit, &NoInit, &RecordEvent, &NoSave, &NoLoad, &NoSize};
    CTimerManager* savedPool_ = nullptr;
    LevelFuncs* savedTable_ = nullptr;
    CMission* savedMission_ = nullptr;
};

TEST_F(ScriptRowFamiliesTest, TheSequenceListHoldsTwelveAndAPlayThatCannotSoundAnswersZero) {
    CSoundManager sound;
    CSoundManager* saved = g_pSoundManager;
    g_pSoundManager = &sound;
    const float at[3] = {1.0f, 2.0f, 3.0f};
    game_->SoundSequenceClear();
    for (int i = 0; i < kSoundSequenceEntries; ++i) EXPECT_EQ(game_->SoundSequenceAdd(nullptr, 100 + i, i & 1, at), 1);
    const SoundSequence before = script::SoundSequenceList();
    EXPECT_EQ(game_->SoundSequenceAdd(nullptr, 999, 1, at), 0);
    EXPECT_EQ(script::SoundSequenceList().count, kSoundSequenceEntries);
    EXPECT_EQ(std::memcmp(&before, &script::SoundSequenceList(), sizeof before), 0) << "the 13th add changes nothing";
    EXPECT_EQ(script::SoundSequenceList().entries[1].position.z, 3.0f);
    EXPECT_EQ(script::SoundSequenceList().entries[0].position.z, 0.0f) << "not positioned: no position";
    EXPECT_EQ(game_->SoundSequencePlay(), 1);
    EXPECT_EQ(game_->SoundSequencePlay(), 1) << "the list is kept for a second play";
    EXPECT_EQ(game_->SoundPlay(nullptr, -1), 0);
    EXPECT_EQ(game_->SoundEnvIsOn(51), 0);
    game_->SoundEnvSetValue(51, 3);
    game_->SoundSetMuted(1);
    EXPECT_TRUE(sound.GetMusicIntensity().IsHeld());
    EXPECT_FALSE(sound.IsSilent()) << "the hold silences nothing";
    game_->SoundSetMuted(0);
    game_->SoundSequenceClear();
    g_pSoundManager = saved;
}

TEST_F(ScriptRowFamiliesTest, ClockAndWeatherRows) {
    uint32_t stored = 0;
    game_->TimeSince(&stored);
    EXPECT_EQ(game_->TimeSince(&stored), 0.0f) << "twice in a frame";
    EXPECT_EQ(game_->TimeSince(nullptr), 0.0f);
    clocks_.StepTo(1999);
    clocks_.Step(1999 - clocks_.game.GetMilliseconds());
    EXPECT_EQ(game_->GetGameTimeSeconds(), 1u);

    CWeather weather;
    CWeather* saved = g_pWeather;
    g_pWeather = &weather;
    struct Case {
        float intensity;
        float rainBefore;
        bool fast;
        float intensityAfter;
        float rainAfter;
    };
    const Case cases[] = {
        {1.5f, 20.0f, false, 1.0f, 3.0f},  // slow: above 4 becomes 3
        {-1.0f, 4.0f, false, 0.0f, 4.0f},  // slow: 4 stays
        {0.5f, 4.0f, true, 0.5f, 5.0f},    // fast: 4 or less becomes 5
        {0.5f, 4.5f, true, 0.5f, 4.5f},    // fast: above 4 stays
    };
    for (const Case& c : cases) {
        weather.SetRainValue(c.rainBefore);
        if (c.fast) {
            game_->WeatherStartFast(c.intensity);
        } else {
            game_->WeatherStartSlow(c.intensity);
        }
        EXPECT_EQ(weather.GetIntensity(), c.intensityAfter) << c.intensity;
        EXPECT_EQ(weather.GetRainValue(), c.rainAfter) << c.rainBefore;
    }
    game_->WeatherSetIntensity(1.5f);
    EXPECT_EQ(weather.GetIntensity(), 1.0f);
    game_->WeatherSetIntensity(-1.0f);
    EXPECT_EQ(weather.GetIntensity(), 0.0f);
    g_pWeather = saved;
}

TEST_F(ScriptRowFamiliesTest, ScriptAndLevelTimersFireAsAskedAndALevelTimerIsSaved) {
    game_->TimerAdd(&ModuleTimer, 0.0f);
    Frame(16);
    Frame(16);
    EXPECT_EQ(g_moduleTimerCalls, 1);

    game_->LevelTimerStart(1, 0.0f, 30000, 0);
    RunFor(29900);
    EXPECT_TRUE(g_levelEvents.empty());
    RunFor(60000);
    EXPECT_EQ(g_levelEvents, std::vector<int>{1}) << "once, 30 s later";

    g_levelEvents.clear();
    game_->LevelTimerStart(2, 0.0f, 30000, 90000);
    game_->TimerRemoveFor(77);
    RunFor(200000);
    EXPECT_EQ(g_levelEvents, (std::vector<int>{2, 2, 2})) << "every 30 s until 90 s";

    // Saved 10 s into its interval beside a camera switch, which is not saved; the restore empties
    // the pool and brings the level timer back once, at its phase.
    g_levelEvents.clear();
    game_->LevelTimerStart(3, 0.0f, 30000, 0);
    game_->CameraSetActiveAfter(0, 500.0f);
    RunFor(10000);
    EXPECT_EQ(pool_.CountSaveable(), 1u);
    std::vector<uint8_t> saved(CTimerManager::kSavedRecordSize * 4);
    ByteWriter out(saved.data(), saved.size());
    uint32_t written = 0;
    ASSERT_TRUE(pool_.Save(out, 4, written));
    ASSERT_EQ(written, 1u);
    game_->LevelTimerStart(3, 0.0f, 30000, 0);  // armed again by the level's own start
    ByteReader in(saved.data(), saved.size());
    pool_.Restore(in, written);
    RunFor(19000);
    EXPECT_TRUE(g_levelEvents.empty());
    RunFor(60000);
    EXPECT_EQ(g_levelEvents, std::vector<int>{3});
}

TEST_F(ScriptRowFamiliesTest, ObjectivesAndDistractions) {
    const int32_t a = game_->MissionAddObjective(1, -1, -1, -1, 0, 0.0f);
    const int32_t b = game_->MissionAddObjective(2, -1, -1, -1, 0, 0.0f);
    const int32_t c = game_->MissionAddObjective(3, -1, -1, -1, 0, 0.0f);
    for (int32_t key : {a, b, c}) game_->MissionShowObjective(key, 0);
    game_->MissionCompleteObjective(b);
    game_->MissionCompleteObjective(a);
    EXPECT_EQ(mission_.currentObjective, mission_.FindObjective(c)) << "the next shown, uncompleted one";
    EXPECT_EQ(game_->MissionCheckObjective(a, 1, 1), 1);
    EXPECT_EQ(game_->MissionCheckObjective(77, 1, 0), 0);
    EXPECT_EQ(game_->MissionCheckObjective(200, 0, 0), 0);

    std::string label(500, 'x');
    {
        std::vector<char> module(label.begin(), label.end());
        module.push_back('\0');
        EXPECT_EQ(game_->MissionAddDistraction(16, module.data(), -1, 1), 0);
    }  // the module's text is gone
    EXPECT_EQ(std::string(mission_.distractions[0].label), label.substr(0, MissionDistraction::kLabelSize - 1));
    EXPECT_EQ(game_->MissionAddDistraction(18, "second", -1, 1), 1);
    EXPECT_EQ(game_->MissionAddDistraction(19, "third", -1, 1), -1);
    game_->MissionSetDistractionActive(5, 0);
    game_->MissionAddDistractionUnit(-3, 1);
}

TEST_F(ScriptRowFamiliesTest, KeyNamesOfControlsComeFromTheFirstKeyBinding) {
    CControlMapper mapper;
    ASSERT_TRUE(mapper.Create(1, kBindingsPerControl, kControlCount));
    const std::string keys = "STRAFE_LEFT,0=KEY_A\nSTRAFE_RIGHT,1=KEY_D\nSTRAFE_RIGHT,0=JOY_BUTTON_2\nFORWARD,0=JOY_AXIS_1\n";
    readKeyText(keys.data(), keys.size(), &mapper, 0, "test", nullptr);
    CControlMapper* saved = g_pControlMapper;
    g_pControlMapper = &mapper;
    const std::u16string strafe = game_->LocaleGetCodeString(2);
    const std::u16string left = bindingDisplayText(mapper.GetBinding(0, 0, 9));
    const std::u16string right = bindingDisplayText(mapper.GetBinding(0, 1, 10));
    EXPECT_EQ(strafe, left + u"+" + right);
    EXPECT_EQ(std::u16string(game_->LocaleGetCodeString(0)), u"We don't have a string for this");
    EXPECT_EQ(std::u16string(game_->LocaleGetCodeString(31)), u"We don't have a string for this");
    const char16_t* first = game_->LocaleGetCodeString(2);
    for (int i = 0; i < 4; ++i) game_->LocaleGetCodeString(0);
    EXPECT_EQ(std::u16string(first), strafe);
    EXPECT_EQ(game_->LocaleGetCodeString(0), first) << "the sixth call takes the first buffer again";
    g_pControlMapper = saved;
}

TEST_F(ScriptRowFamiliesTest, ScreenTextColoursAndLocalisedFormats) {
    CScreenText texts(20);
    CScreenText* saved = g_pScreenText;
    g_pScreenText = &texts;
    EXPECT_EQ(game_->ScreenTextAdd("hello", 0.5f, 0.5f, 0x81, 100.0f, 0.5f, 0.25f, 1.0f), 1);
    EXPECT_EQ(texts.Item(0).colour, 0xFF7F3FFFu);
    EXPECT_EQ(texts.Item(0).alignment, 1);
    for (int i = 0; i < 25; ++i) game_->ScreenTextAdd("more", 0, 0, 0, 1, 0, 0, 0);
    EXPECT_EQ(texts.Count(), 20) << "texts beyond the list's 20 are dropped";
    g_pScreenText = saved;

    struct Case {
        const char16_t* format;
        bool accepted;
        const char16_t* shown;
    };
    const Case cases[] = {
        {u"%d of %5.2x %%", true, u"7 of    0b %"},
        {u"done %n", false, u"done %n"},
        {u"%p", false, u"%p"},
        {u"%f", false, u"%f"},
        {u"%d%d%d%d%d%d%d%d%d", false, u"%d%d%d%d%d%d%d%d%d"},
    };
    for (const Case& c : cases) {
        char16_t buffer[64];
        EXPECT_EQ(FormatTo(buffer, 64, c.format, 7, 11), c.accepted);
        EXPECT_EQ(std::u16string(buffer), c.shown);
    }
}

}  // namespace
