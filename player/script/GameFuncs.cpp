// The game's script-function table, the same for the whole run: every row starts as its stand-in
// and the rows that are built are bound to their bodies below. Building a row adds it here (and
// takes it off the table test's list of expected stand-ins); the compiler checks each body against
// the row's prototype in the contract header.
#include "player/script/LevelModule.h"

#include "player/script/ScriptLevelState.h"
#include "player/script/ScriptEventLog.h"
#include "player/script/ScriptRows.h"
#include "player/script/StandInRows.h"
#include "shell/LevelEnvironment.h"

namespace gamefuncs {

GameFuncs MakeGameFuncs() {
    GameFuncs t{};
    FillStandInRows(t);

    t.SoundGetId = &script::SoundGetId;
    t.SoundGetIdAny = &script::SoundGetIdAny;
    t.LoadEnvironment = &LoadEnvironment;
    t.ScriptFuncsInit = &ScriptFuncsInit;
    t.ScriptFuncsShutdown = &ScriptFuncsShutdown;
    t.GameGetRestoreFlag = &GameGetRestoreFlag;
    t.VecClear = &VecClear;
    t.SoundPlaySample = &script::SoundPlaySample;
    t.SoundStartSampleEmitter = &script::SoundStartSampleEmitter;
    t.SoundReleaseEmitter2 = &script::SoundReleaseEmitter2;
    t.SoundPlayMusicSampleA = &script::SoundPlayMusicSampleA;
    t.SoundPlayMusicSampleB = &script::SoundPlayMusicSampleB;
    t.SoundStopMusic = &script::SoundStopMusic;
    t.SoundStopMusic2 = &script::SoundStopMusic;
    t.ScriptNop74 = &script::ScriptNop;
    t.ScriptReturnZero = &script::ScriptReturnZero;
    t.SkySetTimeOfDay = &script::SkySetTimeOfDay;
    t.SkySetTimeRate = &script::SkySetTimeRate;
    t.ClockSetTimeScale = &script::ClockSetTimeScale;
    t.ScriptNop85 = &script::ScriptNop;
    t.ScriptNop86 = &script::ScriptNop;
    t.ScriptNop87 = &script::ScriptNop;
    t.GameSetTimeScale = &script::ClockSetTimeScale;
    t.CameraStartShake = &script::CameraStartShake;
    t.CameraResetAll = &script::CameraResetAll;
    t.CameraReset = &script::CameraReset;
    t.CameraSetActive = &script::CameraSetActive;
    t.TimerAdd = &script::TimerAdd;
    t.ScriptNop112 = &script::ScriptNop;
    t.ScriptNop113 = &script::ScriptNop;
    t.LevelAnimsKept = &LevelAnimsKept;
    t.MissionAddObjective = &script::MissionAddObjective;
    t.MissionAddObjectiveNote = &script::MissionAddObjectiveNote;
    t.MissionShowObjective = &script::MissionShowObjective;
    t.SetEffectParams = &script::SetEffectParams;
    t.EnvInstanceEnable = &script::EnvInstanceEnable;
    t.EnvInstanceDisable = &script::EnvInstanceDisable;
    t.LightSwitchOn = &script::LightSwitchOn;
    t.LightSwitchOff = &script::LightSwitchOff;
    t.MovieAddScreenRect = &script::MovieAddScreenRect;
    t.AppendDebugText = &script::AppendDebugText;
    t.DetectionMonitorSetFlag = &script::DetectionMonitorSetFlag;
    t.DetectionMonitorClearFlag = &script::DetectionMonitorClearFlag;
    t.ScriptNop500 = &script::ScriptNopAny;
    t.ScriptNop532 = &script::ScriptNopAny;
    t.PlayerSideDamageOn = &script::PlayerSideDamageOn;
    t.PlayerSideDamageOnB = &script::PlayerSideDamageOn;
    t.ScreenNoiseOn = &script::ScreenNoiseOn;
    t.ScreenNoiseOff = &script::ScreenNoiseOff;
    t.ScreenFlash = &script::ScreenFlash;
    t.ScreenFadeIn = &script::ScreenFadeIn;
    t.ScreenFadeOut = &script::ScreenFadeOut;
    t.AnimLoad = &script::AnimLoad;
    t.ScriptReturnZero580 = &script::ScriptReturnZero;
    t.ScriptNop581 = &script::ScriptNopAny;
    t.MovieRemoveTimer = &script::MovieRemoveTimer;
    t.MovieEnd = &script::MovieEnd;
    t.MovieEndCallback = &script::MovieEndCallback;
    t.ScriptNop594 = &script::ScriptNopAny;
    t.ScriptNop595 = &script::ScriptNopAny;
    t.AnimTableSetValue = &script::AnimTableSetValue;
    t.MovieAdd = &script::MovieAdd;
    t.MovieFind = &script::MovieFind;
    t.TriggerEMovie = &script::TriggerEMovie;
    t.TriggerEMovieScene = &script::TriggerEMovieScene;
    t.MovieRewind = &script::MovieRewind;
    t.KeyAnimLoad = &script::KeyAnimLoad;
    return t;
}

}  // namespace gamefuncs

GameFuncs* GetGameFuncs() {
    // The module keeps this address for all its later calls, so it lives for the whole run. Its
    // rows write the event log's script lines around the bodies.
    static GameFuncs s_bodies = gamefuncs::MakeGameFuncs();
    static GameFuncs s_gameFuncs = s_bodies;
    static const bool s_wrapped = (WrapRowsForEventLog(s_gameFuncs, s_bodies), true);
    (void)s_wrapped;
    return &s_gameFuncs;
}
