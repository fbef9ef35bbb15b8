// The rows of sound, clock and weather, cameras and timers, the mission and the screen, called
// through the game's table in the script world: the sequence list's bound and its second play,
// sample ids, the kept music, environment sounds and released emitters; the clock rows and the
// weather's clamp and speed rules; one-shot, repeating and saved level timers; shakes, the timed
// camera switch and the timed pause; objectives and distraction labels; the key names of the
// controls; screen-text colours and refused formats; hints, panels and the message rows of the
// in-game screen.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "AnimSkeletonSupport.h"
#include "Core/ByteStream.h"
#include "GameStateTestSupport.h"
#include "ScriptWorld.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "media/anim/AnimData.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/camera/CameraRecord.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundSequence.h"
#include "objects/HLOGrunt.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "player/script/ScriptHandles.h"
#include "player/script/ScriptRows.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/TimerPool.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/Weather.h"

namespace {

using scriptworld::g_levelEvents;

// The timers named by the level-timer events the level was sent, in order.
std::vector<int> TimerEvents() {
    std::vector<int> timers;
    for (const scriptworld::LevelEvent& event : g_levelEvents) {
        if (event.code == EvLevelTimerExpired::code) timers.push_back(event.word);
    }
    return timers;
}

bool FormatTo(char16_t* buffer, size_t size, const char16_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool ok = script::FormatLocalisedText(buffer, size, format, arguments);
    va_end(arguments);
    return ok;
}

int g_moduleTimerCalls = 0;
void ModuleTimer(OwTimerItem*) { ++g_moduleTimerCalls; }

class ScriptRowFamiliesTest : public scriptworld::ScriptWorld {
protected:
    void SetUp() override {
        ScriptWorld::SetUp();
        g_moduleTimerCalls = 0;
    }
    OwSoundBank* Bank() { return reinterpret_cast<OwSoundBank*>(&bank_); }
};

TEST_F(ScriptRowFamiliesTest, SoundRowsOnTheManagerOfTheNullDevice) {
    const float at[3] = {1.0f, 2.0f, 3.0f};
    game_->SoundSequenceClear();
    for (int i = 0; i < kSoundSequenceEntries; ++i) EXPECT_EQ(game_->SoundSequenceAdd(Bank(), scriptworld::kBellEvent, i & 1, at), 1);
    const SoundSequence before = script::SoundSequenceList();
    EXPECT_EQ(game_->SoundSequenceAdd(Bank(), 2, 1, at), 0);
    EXPECT_EQ(script::SoundSequenceList().count, kSoundSequenceEntries);
    EXPECT_EQ(std::memcmp(&before, &script::SoundSequenceList(), sizeof before), 0) << "the 13th add changes nothing";
    EXPECT_EQ(script::SoundSequenceList().entries[1].position.z, 3.0f);
    EXPECT_EQ(script::SoundSequenceList().entries[0].position.z, 0.0f) << "not positioned: no position";
    EXPECT_EQ(game_->SoundSequencePlay(), 1);
    EXPECT_EQ(game_->SoundSequencePlay(), 1);
    EXPECT_GT(sound_->GetSequence(0).count, 0);
    EXPECT_GT(sound_->GetSequence(1).count, 0) << "the list is kept and played a second time";
    EXPECT_EQ(game_->SoundPlay(Bank(), -1), 0);
    EXPECT_NE(game_->SoundPlay(Bank(), scriptworld::kBellEvent), 0);

    // Rows 3 and 4 answer a sample's id only for a sample in the cache.
    struct IdCase {
        const char* name;
        uint32_t id;
    };
    const IdCase ids[] = {{"Bell", SoundSampleId("Bell")}, {"Nothing", 0u}, {"", 0u}};
    for (const IdCase& c : ids) {
        EXPECT_EQ(game_->SoundGetId(c.name), c.id) << c.name;
        EXPECT_EQ(game_->SoundGetIdAny(c.name), c.id) << c.name;
    }

    // The music: a sample id of 0 keeps it; the held intensity silences nothing.
    EXPECT_EQ(game_->SoundPlayMusic(Bank(), scriptworld::kMusicEvent, 1), 1);
    ASSERT_TRUE(MusicVoice().IsActive());
    game_->SoundPlayMusicSampleA(0);
    Frame(100);
    EXPECT_TRUE(MusicVoice().IsActive()) << "sample 0 keeps the music";
    game_->SoundSetMuted(1);
    EXPECT_TRUE(sound_->GetMusicIntensity().IsHeld());
    EXPECT_FALSE(sound_->IsSilent()) << "the hold silences nothing";
    Frame(100);
    EXPECT_TRUE(MusicVoice().IsActive());
    game_->SoundSetMuted(0);

    // Environment sounds: the fade rate is taken only by a sound that is on; 51 is no sound.
    EXPECT_EQ(game_->SoundEnvIsOn(0), 1);
    EXPECT_EQ(game_->SoundEnvIsOn(1), 0);
    EXPECT_EQ(game_->SoundEnvIsOn(51), 0);
    for (int32_t index : {0, 1, 51}) game_->SoundEnvSetValue(index, 3);
    EXPECT_EQ(sound_->GetEnvSound(0).fadeRate, 3.0f);
    EXPECT_EQ(sound_->GetEnvSound(1).fadeRate, 0.0f) << "a sound that is off keeps its rate";
    game_->SoundEnvOn(51);
    EXPECT_EQ(sound_->GetEnvSoundCount(), 2);

    // Row 46 releases and clears the caller's handle; the old handle released again does nothing,
    // not even to the emitter started after it.
    uint32_t emitter = game_->SoundStartEmitter(Bank(), scriptworld::kBellEvent, at, 500.0f);
    ASSERT_NE(emitter, 0u);
    uint32_t stale = emitter;
    game_->SoundReleaseEmitter(&emitter);
    EXPECT_EQ(emitter, 0u);
    EXPECT_EQ(sound_->FindEmitter(stale), nullptr);
    const uint32_t next = game_->SoundStartEmitter(Bank(), scriptworld::kBellEvent, at, 500.0f);
    ASSERT_NE(next, 0u);
    game_->SoundReleaseEmitter(&stale);
    EXPECT_NE(stale, 0u) << "a stale handle is left as it is";
    EXPECT_NE(sound_->FindEmitter(next), nullptr);
    game_->SoundReleaseEmitter(nullptr);
}

TEST_F(ScriptRowFamiliesTest, ClockAndWeatherRows) {
    uint32_t stored = 0;
    game_->TimeSince(&stored);
    EXPECT_EQ(game_->TimeSince(&stored), 0.0f) << "twice in a frame";
    EXPECT_EQ(game_->TimeSince(nullptr), 0.0f);
    clocks_.StepTo(1999);
    clocks_.Step(1999 - clocks_.game.GetMilliseconds());
    EXPECT_EQ(game_->GetGameTimeSeconds(), 1u);

    CWeather& weather = weather_;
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

    // The fog rows: a fade of no time sets the distance at once; one of 2000 ms gets there over
    // 2 s of game time, exactly, and stays.
    EXPECT_EQ(Sky().GetFogNear(), 1000.0f);
    game_->EnvFadeFogA(300, 0.0f);
    EXPECT_EQ(Sky().GetFogNear(), 300.0f);
    game_->EnvFadeFogB(5000, 0.0f);
    EXPECT_EQ(Sky().GetFogFar(), 5000.0f);
    game_->EnvFadeFogA(600, 2000.0f);
    struct Step {
        float near;
        const char* when;
    };
    const Step steps[] = {{360.0f, "0.4 s"}, {420.0f, "0.8 s"}, {480.0f, "1.2 s"}, {540.0f, "1.6 s"}, {600.0f, "2 s"},
                          {600.0f, "2.4 s"}};
    for (const Step& step : steps) {
        Frame(400);
        EXPECT_FLOAT_EQ(Sky().GetFogNear(), step.near) << step.when;
    }
    EXPECT_EQ(Sky().GetFogFar(), 5000.0f);
}

TEST_F(ScriptRowFamiliesTest, ScriptAndLevelTimersFireAsAsked) {
    game_->TimerAdd(&ModuleTimer, 0.0f);
    Frame(16);
    Frame(16);
    EXPECT_EQ(g_moduleTimerCalls, 1);

    game_->LevelTimerStart(1, 0.0f, 30000, 0);
    RunFor(29900);
    EXPECT_TRUE(TimerEvents().empty());
    RunFor(60000);
    EXPECT_EQ(TimerEvents(), std::vector<int>{1}) << "once, 30 s later";

    g_levelEvents.clear();
    game_->LevelTimerStart(2, 0.0f, 30000, 90000);
    game_->TimerRemoveFor(77);
    RunFor(200000);
    EXPECT_EQ(TimerEvents(), (std::vector<int>{2, 2, 2})) << "every 30 s until 90 s";
}

// Saved 10 s into its interval beside a camera switch and a pause, which are not saved, and with
// or without another saveable timer: the restore empties the pool and brings the level timer back
// once, at its phase, in place of the one the level's start armed again.
TEST_F(ScriptRowFamiliesTest, ALevelTimerSavedMidIntervalFiresOnceAfterALoad) {
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "with another saveable timer" : "alone");
        pool_.Clear();
        g_levelEvents.clear();
        game_->LevelTimerStart(3, 0.0f, 30000, 0);
        if (another) game_->LevelTimerStart(4, 0.0f, 100000, 0);
        game_->CameraSetActiveAfter(2, 50000.0f);
        game_->GamePauseFor(1);
        RunFor(10000);
        ASSERT_EQ(pool_.CountSaveable(), another ? 2u : 1u) << "the camera switch and the pause are not saved";
        std::vector<uint8_t> saved(CTimerManager::kSavedRecordSize * 4);
        ByteWriter out(saved.data(), saved.size());
        uint32_t written = 0;
        ASSERT_TRUE(pool_.Save(out, 4, written));
        game_->LevelTimerStart(3, 0.0f, 30000, 0);  // armed again by the level's own start
        ByteReader in(saved.data(), saved.size());
        pool_.Restore(in, written);
        RunFor(19000);
        EXPECT_TRUE(TimerEvents().empty());
        RunFor(60000);
        EXPECT_EQ(TimerEvents(), std::vector<int>{3}) << "exactly once";
        EXPECT_EQ(cameras_.GetActiveCamera(0), 0) << "the switch went with the load";
    }
}

TEST_F(ScriptRowFamiliesTest, ShakesSwitchesAndPauses) {
    // A second shake of a shaking camera changes nothing; stopping a still one changes nothing.
    game_->CameraStartShake(10.0f, 0.0f, 2000.0f, 1);
    game_->CameraStartShake(50.0f, 0.0f, 9000.0f, 1);
    EXPECT_EQ(cameras_.GetShakeAmplitude(1), 10.0f);
    EXPECT_EQ(cameras_.GetShakeDuration(1), 2000u);
    EXPECT_EQ(game_->CameraIsShaking(1), 1);
    const CameraRecord still = *cameras_.GetCamera(2);
    game_->CameraStopShake(2);
    EXPECT_EQ(cameras_.GetCamera(2)->flags, still.flags);
    EXPECT_EQ(std::memcmp(&cameras_.GetCamera(2)->position.point, &still.position.point, sizeof(FVEC3)), 0);
    game_->CameraStopShake(1);
    EXPECT_EQ(game_->CameraIsShaking(1), 0);

    // The timed switch acts on viewport 0 once 500 ms of game time have passed.
    game_->CameraSetActiveAfter(2, 500.0f);
    Frame(400);
    EXPECT_EQ(cameras_.GetActiveCamera(0), 0);
    Frame(100);
    EXPECT_EQ(cameras_.GetActiveCamera(0), 0) << "at 500 ms the delay has not yet passed";
    Frame(16);
    EXPECT_EQ(cameras_.GetActiveCamera(0), 2) << "the first frame after it";

    // The pause holds the game clock for 2000 ms of real time.
    const uint32_t paused = clocks_.game.GetMilliseconds();
    game_->GamePauseFor(2000);
    RunFor(2000);
    EXPECT_EQ(isGamePaused(), 1);
    EXPECT_EQ(clocks_.game.GetMilliseconds(), paused);
    Frame(16);
    EXPECT_EQ(isGamePaused(), 0) << "resumed once 2000 ms of real time have passed";
    Frame(100);
    EXPECT_GT(clocks_.game.GetMilliseconds(), paused);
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

TEST_F(ScriptRowFamiliesTest, ObjectRowsActOnTheObjectsModelsAndUnits) {
    // A crate with a plain model and a saw whose model is a hierarchy of nodes (an animated one).
    CHLO* crate = AddObject(5, HLOT_FEATURE);
    const FVEC3 one{1, 1, 1};
    crate->Instance = env_->CreateInstance("Crate", env_->FindOrLoadModel(-1, "Box"), &one, FVEC3{}, FVEC3{}, 0, 0);
    ASSERT_NE(crate->Instance, nullptr);
    animtest::Skeleton figure({{"BIP01", -1, 0, 0, 0, GEOM_MESH3, 0}});
    figure.Root()->objectType = OTYPE_TRANSFORMANIM;
    CAnimInstance* sawModel = NewAnimInstance(nullptr, 0);
    sawModel->Create(0, figure.Root(), nullptr, nullptr, FVEC3{}, FVEC3{}, "Saw");
    CHLO* saw = AddObject(6, HLOT_FEATURE);
    saw->Instance = sawModel;
    CAnim spin;
    spin.frameCount = 4;
    spin.frameRate = 10.0f;

    game_->HLOSetModelValue(5, 12.5f);
    game_->HLOSetModelFlag(5);
    game_->HLOSetModelValue(99, 3.0f);
    game_->HLOSetModelFlag(99);
    EXPECT_EQ(crate->Instance->animSpeed, 12.5f);
    EXPECT_EQ(crate->Instance->flags & INSTF_ANIMSTOPATEND, INSTF_ANIMSTOPATEND);
    game_->HLOPlayModelAnim(5, ToScript(&spin), kAnimLoopForever);  // a plain model has no layers
    game_->HLOPlayModelAnim(6, ToScript(&spin), kAnimLoopForever);
    EXPECT_EQ(sawModel->GetLayerAnim(0), &spin);
    EXPECT_EQ(sawModel->layers[0].loops, kAnimLoopForever);
    EXPECT_EQ(sawModel->layers[0].blendRate, 3.0f);
    game_->HLOPlayModelAnim(6, nullptr, 0);
    EXPECT_EQ(sawModel->GetLayerAnim(0), nullptr) << "no animation clears the layer";
    EXPECT_EQ(sawModel->IsLayerPlaying(0), 0);
    saw->Instance = nullptr;
    DeleteAnimInstance(&sawModel);

    // The objective's target unit, and a distraction's units (three at most).
    const int32_t key = game_->MissionAddObjective(1, -1, -1, -1, 0, 0.0f);
    CHLO* guards[3] = {AddObject(7, HLOT_SOLDIER), AddObject(8, HLOT_SOLDIER), AddObject(9, HLOT_SOLDIER)};
    EXPECT_EQ(game_->MissionSetObjectiveUnit(key, 7), ToScript(guards[0]));
    EXPECT_EQ(game_->MissionSetObjectiveUnit(key, 77), nullptr);
    EXPECT_EQ(game_->MissionSetObjectiveUnit(200, 8), ToScript(guards[1])) << "the unit, with no objective";
    EXPECT_EQ(mission_.FindObjective(key)->targetUnit, guards[0]);
    ASSERT_EQ(game_->MissionAddDistraction(16, "noise", -1, 1), 0);
    for (int32_t unit : {7, 77, 8, 9, 5}) game_->MissionAddDistractionUnit(0, unit);
    EXPECT_EQ(mission_.distractions[0].unitCount, 3);
    EXPECT_EQ(mission_.distractions[0].units[2], guards[2]) << "the unknown one skipped, the fourth ignored";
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

// The in-game screen's rows: hints by difficulty and level, panels and the timer display shown
// only by 1, the message rows silent while another screen is current, and a refused format shown
// as it stands with a report.
TEST_F(ScriptRowFamiliesTest, InGameScreenRows) {
    struct HintCase {
        int32_t difficulty;
        int16_t level;
        bool shown;
    };
    const HintCase hints[] = {{2, 2, true}, {2, 3, false}, {1, 8, true}, {1, 9, false}, {0, 17, true}};
    for (const HintCase& c : hints) {
        links_.difficulty = c.difficulty;
        SetLevelNumber(c.level);
        box_->ResetMessages();
        game_->HudShowHint(scriptworld::kMessageText);
        EXPECT_EQ(BoxCount(), c.shown ? 1 : 0) << "difficulty " << c.difficulty << ", level " << c.level;
    }

    struct PanelCase {
        void (*row)(int32_t);
        int index;
    };
    const PanelCase panels[] = {{game_->HudShowPanelA, 0}, {game_->HudShowPanelB, 1}, {game_->HudShowPanelC, 2},
                                {game_->HudShowPanelD, 3}};
    for (const PanelCase& c : panels) {
        for (const auto& [on, visible] : {std::pair{1, true}, std::pair{2, false}, std::pair{1, true}, std::pair{0, false}}) {
            c.row(on);
            EXPECT_EQ(Visible(panels_[c.index]), visible) << "panel " << c.index << " on " << on;
        }
    }
    game_->HudShowTimer(1);
    EXPECT_TRUE(Visible(hud_->FindCtrl(scriptworld::kTimerDisplayIds[1])));
    game_->HudShowTimer(2);
    EXPECT_FALSE(Visible(hud_->FindCtrl(scriptworld::kTimerDisplayIds[0])));

    // While the pause screen is current the message rows do nothing.
    links_.difficulty = 0;
    box_->ResetMessages();
    gui_.SetCurrentScreen(pause_);
    game_->HudShowMessage(scriptworld::kMessageText);
    game_->HudShowHint(scriptworld::kMessageText);
    game_->HudShowMessageFormatted(scriptworld::kHintText, 1, u"A");
    game_->HudShowMessageTimed(scriptworld::kMessageText, 1000);
    game_->HudClearMessage();
    game_->HudCloseMessage();
    EXPECT_EQ(BoxCount(), 0);
    gui_.SetCurrentScreen(hud_);
    game_->HudShowMessageFormatted(scriptworld::kHintText, 1, u"A");
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_EQ(std::u16string(box_->GetQueue().Current().text), u"Press A");

    gamestate::ReportCatcher reports;
    box_->ResetMessages();
    game_->HudShowMessageFormatted(scriptworld::kBadFormatText, 1, 5);
    ASSERT_EQ(BoxCount(), 1);
    EXPECT_EQ(std::u16string(box_->GetQueue().Current().text), u"done %n") << "shown as it stands";
    EXPECT_TRUE(reports.Contains("HudShowMessageFormatted")) << "and reported";
    game_->HudShowMessageFormatted(0x7777u, 1, 5);
    game_->HudShowMessage(0x7777u);
    EXPECT_EQ(BoxCount(), 1) << "a text id without text shows nothing";
}

}  // namespace
