// ScriptWorld: the managers a level's script rows reach, real and headless, for the row tests.
// Both clocks on a hand-moved counter; the timer pool on them with the script's saveable
// callbacks; the mission; a level table that records the events the game sends it; the sound
// manager on the null device with a bank of three events (a short bell, a long tone, and event
// 24, the music); a small world read from its ".env" text on the null render device (a room, a
// light, waypoints, a region and its switch, an emitter, two environment sounds, the second off,
// and the sky's fog); the weather; three cameras; the screen-text list; the control mapper on the
// strafe keys; the localised texts of a message, a format and a refused format; and the GUI with
// the in-game screen (its message box, timer displays and four panels) and the pause screen, the
// in-game screen current; the object manager, empty until a test adds plain objects by type and
// identifier (AddObject); the demo statistics tables when a test asks for them (LoadStatistics), for
// objects made through the game's own factory. Rows are called through the game's table. The row
// tests that come later add their objects here.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Locale.h"
#include "Core/MemBuffers.h"
#include "FileTestSupport.h"
#include "WorldTestSupport.h"
#include "GameStateTestSupport.h"
#include "GuiTestSupport.h"
#include "SetupTestSupport.h"
#include "SoundTestSupport.h"
#include "SoundWriters.h"
#include "StatsTestSupport.h"
#include "media/camera/CameraManager.h"
#include "tools/owcam/CameraSectionWriter.h"
#include "media/sound/InformationBank.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "platform/sound/NullSound.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "player/LevelTable.h"
#include "player/script/LevelModule.h"
#include "player/script/ScriptRows.h"
#include "shell/GameDataTables.h"
#include "shell/GameLinks.h"
#include "shell/GamePause.h"
#include "shell/Mission.h"
#include "shell/ScreenText.h"
#include "shell/StageSequencer.h"
#include "shell/TimerPool.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUICustomCtrl.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/HUDMessageBoxCtrl.h"
#include "shell/screens/HUDScreen.h"
#include "render/Lights.h"
#include "tools/owenv/EnvDescription.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/ScratchWorldManagers.h"
#include "world/Sky.h"
#include "world/Weather.h"

namespace scriptworld {

// What the game told the level: the event's code and its first word (0 without a block).
struct LevelEvent {
    int code;
    int word;
    bool operator==(const LevelEvent&) const = default;
};
inline std::vector<LevelEvent> g_levelEvents;
inline int RecordEvent(int code, int* block) {
    g_levelEvents.push_back({code, block ? block[0] : 0});
    return 1;
}
inline void NoInit() {}
inline char* NoSave(char* dst) { return dst; }
inline const char* NoLoad(const char* src) { return src; }
inline int NoSize() { return 0; }

// The difficulty the player chose.
class Links : public CGameLinks {
public:
    int32_t GetDifficulty() const override { return difficulty; }
    int32_t difficulty = 0;
};

constexpr uint32_t kBellSample = 0x1001;
constexpr uint32_t kMusicSample = 0x1002;
constexpr int32_t kBellEvent = 1;
constexpr int32_t kMusicEvent = 24;
constexpr uint32_t kMessageText = 0x10000001u;
constexpr uint32_t kHintText = 0x10000002u;
constexpr uint32_t kBadFormatText = 0x10000003u;
constexpr uint32_t kHudId = 0x82B9E96Bu;
constexpr uint32_t kPauseId = 0x0556F2D1u;
constexpr uint32_t kTimerDisplayIds[2] = {0x6412152Bu, 0x9CC4EE71u};
constexpr uint32_t kPanelIds[4] = {0x2D709F51u, 0x95B286BCu, 0x5499A099u, 0xFFBC9E24u};

// The world: a room, a light, two waypoints, a region with a switch in it, an emitter, two
// environment sounds (the second off) and the sky's fog, read as the game reads a level's ".env".
constexpr char kWorld[] =
    "title \"Script world\"\n"
    "total 8\n"
    "instance yard Box kind 1\n"
    "light PLGT 3 yard at 0 200 0 range 500\n"
    "waypoints 900\n"
    "waypoint a at 0 0 0 next 1\n"
    "waypoint b at 100 0 0 next 0\n"
    "region Yard 0 sphere 0 0 0 400\n"
    "switch lever yard Lever Yard at 5 0 5 value 7\n"
    "sound wind.wav positional 0\n"
    "sound bird.wav positional 0 enabled 0\n"
    "sky fog 1000 8000\n"
    "emitter smoke 3 at 1 2 3 interval 0.5 0.5 flags 1 region Yard instance yard\n"
    "tail\n";

inline CHLO* NoObject(_HLODEF*) { return nullptr; }

// The level's objects are plain ones made by a test with the type and identifier it names; a test
// gives one a model by setting its instance.
class Object : public CHLO {
public:
    Object(int32_t type, int32_t id) : CHLO(type, 0, id) { Flags |= HLOF_ACTIVE; }
};
inline CHLO* MakeObject(_HLODEF* def) { return new Object(def->Type, def->ID); }

class ScriptWorld : public worldtest::WorldFileTest {
protected:
    ScriptWorld() : heap_(64 * 1024, "Script World Heap"), scope_(&renderer_) {}

    void SetUp() override {
        WorldFileTest::SetUp();
        if (HasFatalFailure()) return;
        game_ = GetGameFuncs();
        g_levelEvents.clear();
        clocks_.Step(1000);
        StartSound();
        LoadWorld();
        if (HasFatalFailure()) return;

        pool_.SetClocks(&clocks_.game, &clocks_.real);
        pool_.SetConverters(&timerCodeFromCallback, &timerCallbackFromCode);
        ASSERT_EQ(pool_.allocateStorage(&heap_), 1);
        script::RegisterScriptTimerCallbacks();
        g_pTimerManager = &pool_;
        g_pLevelTable = &table_;
        mission_.Init();
        g_pMission = &mission_;
        SetGameLinks(&links_);

        objects_.SetFactory(&MakeObject);
        g_pHLOManager = &objects_;

        g_pWeather = &weather_;
        StartCameras();
        g_pScreenText = &texts_;
        StartControls();
        StartTexts();
        StartScreens();
    }
    void TearDown() override {
        setGamePaused(0, PAUSE_KEEP_REAL_CLOCK);
        game_->SoundSequenceClear();
        objects_.PurgeHLOs();
        g_pHLOManager = nullptr;
        if (statsLoaded_) FreeStatTables();
        statsLoaded_ = false;
        g_pTimerManager = nullptr;
        g_pLevelTable = nullptr;
        g_pMission = nullptr;
        SetGameLinks(nullptr);
        g_pSoundManager = nullptr;
        sound_.reset();
        g_pWeather = nullptr;
        g_pCameraManager = nullptr;
        g_pScreenText = nullptr;
        g_pControlMapper = nullptr;
        g_pLocale = nullptr;
        g_pGUI = nullptr;
        g_gameScreens = GameScreens{};
        g_stageSequencer.ClearStage();
        // SetLevelNumber may have passed a stage of several parts: its parts end with the test.
        g_stageSequencer.EndParts();
        g_pEnvironment = nullptr;
        env_.reset();
        managers_.reset();
        lights_.reset();
        WorldFileTest::TearDown();
    }

    // One frame: the clocks, the timer pool, the sky, the cameras and the sound manager.
    void Frame(uint32_t ms) {
        clocks_.Step(ms);
        pool_.Update();
        env_->GetSky()->UpdateTimeOfDay();
        cameras_.Update();
        const FVEC3 listener{};
        sound_->Update(1, &listener, &listener);
    }
    // Frames of 100 ms until the clocks have moved on by the time.
    void RunFor(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 100) Frame(100);
    }
    // Makes the stage current whose level number (levels before it in the campaign) is the one given.
    static void SetLevelNumber(int16_t number) {
        for (int32_t row = 0; row < 200; ++row) {
            g_stageSequencer.SetStage(row);
            if (g_stageSequencer.GetLevelNumber() == number) return;
        }
        ADD_FAILURE() << "no stage has level number " << number;
    }
    static bool Visible(const CGUIBaseCtrl* control) { return (control->GetFlags() & GUI_FLAG_VISIBLE) != 0; }
    int BoxCount() const { return box_->GetQueue().Count(); }
    const CSoundVoice& MusicVoice() const { return sound_->GetVoice(kSoundMusicVoice); }

    const CSky& Sky() const { return *env_->GetSky(); }
    // The demo statistics tables, written into the test's folder and loaded as the game loads its
    // data folder, and a box for the model their vehicles' guns name; freed with the world.
    void LoadStatistics() {
        evo::Model gun;
        gun.nodes.push_back(worldtest::BoxNode("Weapon", OTYPE_ENV));
        worldtest::WriteFile("Weapon.evo", evo::WriteModel(gun));
        statstest::WriteFolder(root_);
        ASSERT_EQ(loadGameDataTables(), 1);
        statsLoaded_ = true;
    }
    CHLO* AddObject(int32_t id, int32_t type) {
        HLODefLease def;
        def->ID = id;
        def->Type = type;
        return objects_.CreateHLO(*def);
    }

    GameFuncs* game_ = nullptr;
    gamestate::TestClocks clocks_;
    std::unique_ptr<CLights> lights_;
    std::unique_ptr<CScratchWorldManagers> managers_;
    std::unique_ptr<CEnvironment> env_;
    std::string worldText_;
    CLinearBuffer heap_;
    CTimerManager pool_;
    CMission mission_;
    CHLOManager objects_{kHLOPlayers, kHLOTypes};
    LevelFuncs table_{&NoInit, &NoInit, &RecordEvent, &NoSave, &NoLoad, &NoSize};
    Links links_;
    std::unique_ptr<CSoundManager> sound_;
    CSoundBank bank_;
    CWeather weather_;
    CCameraManager cameras_{nullptr};
    std::string cameraText_;
    CScreenText texts_{20};
    CControlMapper mapper_;
    CLocale locale_;
    guitest::FakeRenderer renderer_;
    guitest::ScopedGUI scope_;
    CGUI gui_;
    CHUDScreen* hud_ = nullptr;
    CGUIScreen* pause_ = nullptr;
    CHUDMessageBoxCtrl* box_ = nullptr;
    CGUIBaseCtrl* panels_[4] = {};
    bool statsLoaded_ = false;

private:
    void LoadWorld() {
        for (const char* name : {"Box", "InvisPoly"}) {
            evo::Model model;
            model.nodes.push_back(worldtest::BoxNode(name, OTYPE_ENV));
            worldtest::WriteFile(std::string(name) + ".evo", evo::WriteModel(model));
        }
        envdesc::Description world;
        std::string error;
        ASSERT_TRUE(envdesc::Parse(kWorld, world, error)) << error;
        worldText_ = envdesc::Write(world, 99);
        lights_ = std::make_unique<CLights>(16);
        managers_ = std::make_unique<CScratchWorldManagers>();
        env_ = std::make_unique<CEnvironment>(device_.device.get(), textures_.get(), materials_.get(), nullptr, nullptr,
                                              nullptr, lights_.get(), nullptr, nullptr);
        g_pEnvironment = env_.get();
        env_->InitialiseGlassManager(16);
        const char* cursor = worldText_.c_str();
        ASSERT_EQ(env_->Read(&cursor, worldText_.c_str() + worldText_.size(), &NoObject, nullptr, nullptr, 0), 1);
        ASSERT_NE(env_->GetSky(), nullptr);
    }
    void StartSound() {
        plat::NullSoundConfig config;
        config.counter = [this] { return clocks_.source.counter; };
        plat::SoundDevice* device = nullptr;
        ASSERT_EQ(plat::CreateNullSoundDevice(config, &device), plat::SoundResult::Ok);
        sound_ = std::make_unique<CSoundManager>(&clocks_.source);
        ASSERT_EQ(sound_->InitialiseWithDevice(device, nullptr), 1);
        sound_->AddSource(new soundtest::ToneSource(kBellSample, 44100, 44100 * 2 * 3 / 2));
        sound_->AddSource(new soundtest::ToneSource(kMusicSample, 44100, 44100 * 2 * 20));
        sound_->AddSource(new soundtest::ToneSource(SoundSampleId("Bell"), 44100, 44100));
        const std::vector<uint8_t> bytes = soundtest::SbkFile(
            {}, {{kBellEvent, {{kBellSample}}}, {2, {{kMusicSample}}}, {kMusicEvent, {{kMusicSample}}}});
        ByteReader reader(bytes.data(), bytes.size());
        CInformationBank information;
        ASSERT_TRUE(bank_.Load(reader, information));
        for (const char* name : {"wind.wav", "bird.wav"})
            sound_->AddSource(new soundtest::ToneSource(SoundEnvironmentSampleId(name), 44100, 44100 * 2 * 4));
        g_pSoundManager = sound_.get();
    }
    void StartCameras() {
        CameraSectionDesc section;
        section.cameras.resize(3);
        for (size_t i = 0; i < section.cameras.size(); ++i) {
            section.cameras[i].name = "cam" + std::to_string(i);
            section.cameras[i].position = FVEC3{100.0f * static_cast<float>(i), 0, 0};
        }
        cameraText_ = WriteCameraSection(section, 90);
        cameras_.SetClock(&clocks_.game);
        cameras_.ReadSection(cameraText_.c_str(), 90);
        cameras_.SetActiveCamera(0, 0);
        g_pCameraManager = &cameras_;
    }
    void StartControls() {
        ASSERT_TRUE(mapper_.Create(1, kBindingsPerControl, kControlCount));
        const std::string keys = "STRAFE_LEFT,0=KEY_A\nSTRAFE_RIGHT,0=KEY_D\nFORWARD,0=JOY_AXIS_1\n";
        readKeyText(keys.data(), keys.size(), &mapper_, 0, "test", nullptr);
        g_pControlMapper = &mapper_;
    }
    void StartTexts() {
        filetest::WriteBytes(root_ + "/Script.loc", setuptest::LocFileImage({{kMessageText, u"Hello"}, {kHintText, u"Press %s"}, {kBadFormatText, u"done %n"}}));
        locale_.SetCurrentLanguage(0);
        ASSERT_EQ(locale_.SetLocaleFile("Script.loc", 0), 1);
        g_pLocale = &locale_;
    }
    void StartScreens() {
        g_pGUI = &gui_;
        hud_ = new CHUDScreen;
        hud_->SetId(kHudId);
        gui_.Screens().AddScreen(hud_);
        pause_ = new CGUIScreen;
        pause_->SetId(kPauseId);
        gui_.Screens().AddScreen(pause_);
        box_ = new CHUDMessageBoxCtrl;
        box_->SetId(CHUDScreen::kMessageBoxId);
        hud_->AddCtrl(box_);
        for (uint32_t id : kTimerDisplayIds) {
            auto* display = new CGUICustomCtrl;
            display->SetId(id);
            hud_->AddCtrl(display);
        }
        for (int i = 0; i < 4; ++i) {
            panels_[i] = new CGUICustomCtrl;
            panels_[i]->SetId(kPanelIds[i]);
            hud_->AddCtrl(panels_[i]);
        }
        g_gameScreens.hud = hud_;
        gui_.SetCurrentScreen(hud_);
    }
};

}  // namespace scriptworld
