// The game's script-function table, the same for the whole run: every row starts as its stand-in
// and the rows that are built are bound to their bodies below. Building a row adds it here (and
// takes it off the table test's list of expected stand-ins); the compiler checks each body against
// the row's prototype in the contract header.
#include "objects/HLOCritter.h"
#include "player/script/LevelModule.h"

#include "player/script/ScriptLevelState.h"
#include "player/script/ScriptEventLog.h"
#include "player/script/ScriptRows.h"
#include "player/script/SpawnRows.h"
#include "player/script/StandInRows.h"
#include "shell/LevelEnvironment.h"

namespace gamefuncs {

GameFuncs MakeGameFuncs() {
    GameFuncs t{};
    FillStandInRows(t);

    // Animation slots.
    t.AnimLoadToSlot = &script::AnimLoadToSlot;
    t.AnimLoadStandardSet = &script::AnimLoadStandardSet;
    t.AnimLoadPistolAimSet = &script::AnimLoadPistolAimSet;
    t.AnimLoadRifleSet = &script::AnimLoadRifleSet;
    t.AnimLoadRifleStealthSet = &script::AnimLoadRifleStealthSet;
    t.AnimLoadLawSet = &script::AnimLoadLawSet;
    t.AnimLoadGrenadeSet = &script::AnimLoadGrenadeSet;
    t.AnimLoadSmgSet = &script::AnimLoadSmgSet;
    t.AnimLoadBikeSet = &script::AnimLoadBikeSet;
    t.AnimLoadPickpocketSet = &script::AnimLoadPickpocketSet;
    t.AnimLoadDogSet = &script::AnimLoadDogSet;
    t.AnimLoadRabbitSet = &script::AnimLoadRabbitSet;
    t.AnimLoadChickenSet = &script::AnimLoadChickenSet;
    t.AnimLoadGoatSet = &script::AnimLoadGoatSet;
    t.AnimLoadSheepSet = &script::AnimLoadSheepSet;
    t.AnimLoadHorseSet = &script::AnimLoadHorseSet;
    t.AnimLoadRatSet = &script::AnimLoadRatSet;
    t.AnimLoadShowPassSet = &script::AnimLoadShowPassSet;
    t.AnimLoadPushPullSet = &script::AnimLoadPushPullSet;
    t.AnimLoadWireCuttersSet = &script::AnimLoadWireCuttersSet;
    t.AnimLoadLadderSet = &script::AnimLoadLadderSet;
    t.AnimLoadTowerFallSet = &script::AnimLoadTowerFallSet;
    t.AnimLoadBarterSet = &script::AnimLoadBarterSet;
    t.AnimLoadDistractionFightSet = &script::AnimLoadDistractionFightSet;
    t.AnimLoadLockpickSet = &script::AnimLoadLockpickSet;
    t.AnimLoadVehicleSet = &script::AnimLoadVehicleSet;
    t.AnimLoadSleepingSet = &script::AnimLoadSleepingSet;
    t.AnimLoadSittingSet = &script::AnimLoadSittingSet;
    t.AnimLoadAAGunSet = &script::AnimLoadAAGunSet;
    t.AnimLoadIdleSet = &script::AnimLoadIdleSet;
    // Sound.
    t.SoundLoadBank = &script::SoundLoadBank;
    t.SoundLoadMusicBank = &script::SoundLoadMusicBank;
    t.SoundGetId = &script::SoundGetId;
    t.SoundGetIdAny = &script::SoundGetIdAny;
    t.SoundEnvOn = &script::SoundEnvOn;
    t.SoundEnvOff = &script::SoundEnvOff;
    t.SoundEnvSetValue = &script::SoundEnvSetValue;
    t.SoundEnvIsOn = &script::SoundEnvIsOn;
    t.SoundPlay = &script::SoundPlay;
    t.SoundStartEmitter = &script::SoundStartEmitter;
    t.SoundReleaseEmitter = &script::SoundReleaseEmitter;
    t.SoundPlaySample = &script::SoundPlaySample;
    t.SoundStartSampleEmitter = &script::SoundStartSampleEmitter;
    t.SoundReleaseEmitter2 = &script::SoundReleaseEmitter;
    t.SoundPlayMusicSampleA = &script::SoundPlayMusicSampleA;
    t.SoundPlayMusicSampleB = &script::SoundPlayMusicSampleB;
    t.SoundStopMusic = &script::SoundStopMusic;
    t.SoundStopMusic2 = &script::SoundStopMusic;
    t.SoundPlayMusic = &script::SoundPlayMusic;
    t.SoundPlayDesc = &script::SoundPlayDesc;
    t.SoundPlayAt = &script::SoundPlayAt;
    t.SoundSequenceClear = &script::SoundSequenceClear;
    t.SoundSequenceAdd = &script::SoundSequenceAdd;
    t.SoundSequencePlay = &script::SoundSequencePlay;
    t.SoundGetInterfaceBank = &script::SoundGetInterfaceBank;
    t.SoundSetMusicIntensity = &script::SoundSetMusicIntensity;
    t.SoundSetMuted = &script::SoundSetMuted;
    // Locale, clock, weather, sky and fog.
    t.LocaleSetLevelFile = &script::LocaleSetLevelFile;
    t.ScriptNop74 = &script::ScriptNop;
    t.ScriptReturnZero = &script::ScriptReturnZero;
    t.SetTimeLimitFlag = &script::SetTimeLimitFlag;
    t.SkySetTimeOfDay = &script::SkySetTimeOfDay;
    t.SkySetTimeRate = &script::SkySetTimeRate;
    t.ClockSetTimeScale = &script::ClockSetTimeScale;
    t.WeatherStop = &script::WeatherStop;
    t.WeatherStartSlow = &script::WeatherStartSlow;
    t.WeatherStartFast = &script::WeatherStartFast;
    t.WeatherSetIntensity = &script::WeatherSetIntensity;
    t.WeatherFadeIntensity = &script::WeatherFadeIntensity;
    t.ScriptNop85 = &script::ScriptNop;
    t.ScriptNop86 = &script::ScriptNop;
    t.ScriptNop87 = &script::ScriptNop;
    t.EnvFadeFogA = &script::EnvFadeFogA;
    t.EnvFadeFogB = &script::EnvFadeFogB;
    t.EnvSetFogRange = &script::EnvSetFogRange;
    t.EnvSetFog = &script::EnvSetFog;
    t.GetGameTime = &script::GetGameTime;
    t.GetGameTimeSeconds = &script::GetGameTimeSeconds;
    t.GetGameFrameTime = &script::GetGameFrameTime;
    t.TimeSince = &script::TimeSince;
    t.GetFrameTime = &script::GetFrameTime;
    t.GameSetTimeScale = &script::ClockSetTimeScale;
    // Cameras and script timers.
    t.PlayerCameraSetTarget = &script::PlayerCameraSetTarget;
    t.PlayerCameraReset = &script::PlayerCameraReset;
    t.PlayerCameraMode8 = &script::PlayerCameraMode8;
    t.CameraMoveBy = &script::CameraMoveBy;
    t.CameraStartShake = &script::CameraStartShake;
    t.CameraStartShakeB = &script::CameraStartShakeB;
    t.CameraStopShake = &script::CameraStopShake;
    t.CameraStartShakeC = &script::CameraStartShakeC;
    t.CameraSetEffectValue = &script::CameraSetEffectValue;
    t.CameraIsShaking = &script::CameraIsShaking;
    t.CameraResetAll = &script::CameraResetAll;
    t.CameraReset = &script::CameraReset;
    t.CameraSetActive = &script::CameraSetActive;
    t.CameraSetActiveCallback = &script::CameraSetActiveCallback;
    t.CameraSetActiveAfter = &script::CameraSetActiveAfter;
    t.TimerAdd = &script::TimerAdd;
    t.ScriptNop112 = &script::ScriptNop;
    t.ScriptNop113 = &script::ScriptNop;
    // Mission, objectives, map, distractions, level timers and regions.
    t.MissionAddPair = &script::MissionAddPair;
    t.MissionAddTriple = &script::MissionAddTriple;
    t.HLOSetModelValue = &script::HLOSetModelValue;
    t.HLOSetModelFlag = &script::HLOSetModelFlag;
    t.HLOPlayModelAnim = &script::HLOPlayModelAnim;
    t.MissionGetEndState = &script::MissionGetEndState;
    t.MissionEnd = &script::MissionEnd;
    t.MissionSetNameId = &script::MissionSetNameId;
    t.MissionAddMapOverlay = &script::MissionAddMapOverlay;
    t.MissionAddObjective = &script::MissionAddObjective;
    t.MissionAddObjectiveNote = &script::MissionAddObjectiveNote;
    t.MissionShowObjective = &script::MissionShowObjective;
    t.MissionHideObjective = &script::MissionHideObjective;
    t.MissionCompleteObjective = &script::MissionCompleteObjective;
    t.MissionUncompleteObjective = &script::MissionUncompleteObjective;
    t.MissionCheckObjective = &script::MissionCheckObjective;
    t.MissionSetObjectiveValue = &script::MissionSetObjectiveValue;
    t.MissionSetObjectiveUnit = &script::MissionSetObjectiveUnit;
    t.MissionSetObjectiveRegion = &script::MissionSetObjectiveRegion;
    t.MissionLoadMapImages = &script::MissionLoadMapImages;
    t.MissionSetExitRegion = &script::MissionSetExitRegion;
    t.MissionAddMapMarker = &script::MissionAddMapMarker;
    t.MissionAddDistraction = &script::MissionAddDistraction;
    t.MissionAddDistractionUnit = &script::MissionAddDistractionUnit;
    t.MissionSetDistractionActive = &script::MissionSetDistractionActive;
    t.TimerAddWithObject = &script::TimerAddWithObject;
    t.TimerSendLevelEvent = &script::TimerSendLevelEvent;
    t.LevelTimerStart = &script::LevelTimerStart;
    t.TimerRemoveFor = &script::TimerRemoveFor;
    t.RegionSetKindOff = &script::RegionSetKindOff;
    t.RegionSetKindOn = &script::RegionSetKindOn;
    t.RegionSetValueOn = &script::RegionSetValueOn;
    t.UnitTakeItemTask = &script::UnitTakeItemTask;
    t.MissionSetState = &script::MissionSetState;
    // Pause, screen texts and the in-game screen.
    t.GameResumeCallback = &script::GameResumeCallback;
    t.GamePauseFor = &script::GamePauseFor;
    t.ScreenTextAdd = &script::ScreenTextAdd;
    t.HudShowMessageTimed = &script::HudShowMessageTimed;
    t.HudClearMessage = &script::HudClearMessage;
    t.HudShowMessage = &script::HudShowMessage;
    t.HudShowHint = &script::HudShowHint;
    t.HudCloseMessage = &script::HudCloseMessage;
    t.HudShowMessageFormatted = &script::HudShowMessageFormatted;
    t.LocaleGetCodeString = &script::LocaleGetCodeString;
    t.MovieAddScreenRect = &script::MovieAddScreenRect;
    t.HudStartTimer = &script::HudStartTimer;
    t.HudShowTimer = &script::HudShowTimer;
    t.HudShowPanelA = &script::HudShowPanelA;
    t.HudShowPanelB = &script::HudShowPanelB;
    t.HudShowPanelC = &script::HudShowPanelC;
    t.HudShowPanelD = &script::HudShowPanelD;
    t.AppendDebugText = &script::AppendDebugText;
    // Rows of other families.
    t.LoadEnvironment = &LoadEnvironment;
    t.ScriptFuncsInit = &ScriptFuncsInit;
    t.ScriptFuncsShutdown = &ScriptFuncsShutdown;
    t.GameGetRestoreFlag = &GameGetRestoreFlag;
    t.VecClear = &VecClear;
    t.LevelAnimsKept = &LevelAnimsKept;
    t.SetEffectParams = &script::SetEffectParams;
    t.EnvInstanceEnable = &script::EnvInstanceEnable;
    t.EnvInstanceDisable = &script::EnvInstanceDisable;
    t.LightSwitchOn = &script::LightSwitchOn;
    t.LightSwitchOff = &script::LightSwitchOff;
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
    // Unit speech and speech queues.
    t.UnitSay = &script::UnitSay;
    t.UnitSayFlat = &script::UnitSayFlat;
    t.UnitStopSpeech = &script::UnitStopSpeech;
    t.SpeechQueueCreate = &script::SpeechQueueCreate;
    t.SpeechQueueAddUnitLine = &script::SpeechQueueAddUnitLine;
    t.SpeechQueuePlay = &script::SpeechQueuePlay;
    t.SpeechQueueStop = &script::SpeechQueueStop;
    t.UnitSayDefault = &script::UnitSayDefault;
    t.UnitSayFlatDefault = &script::UnitSayFlatDefault;
    t.UnitSpeak = &script::UnitSpeak;
    t.UnitSpeakFlat = &script::UnitSpeakFlat;
    // World effects.
    t.SwitchSetState = &script::SwitchSetState;
    t.RegionAddEffect = &script::RegionAddEffect;
    t.HLOEnableModel = &script::HLOEnableModel;
    t.HLODisableModel = &script::HLODisableModel;
    t.BoidsPutInRegion = &script::BoidsPutInRegion;
    t.BoidsStartle = &script::BoidsStartle;
    t.CritterCreateGroup = &critterscript::CritterCreateGroup;
    t.CritterGroupSetA = [](int32_t group, int32_t value) { critterscript::CritterGroupSetA(group, value); };
    t.CritterGroupSetB = [](int32_t group, int32_t value) { critterscript::CritterGroupSetB(group, value); };
    t.CritterGroupSetRange = [](int32_t group, float range) { critterscript::CritterGroupSetRange(group, range); };
    t.BlastAtWaypoint = &script::BlastAtWaypoint;
    t.BlastAtPosition = &script::BlastAtPosition;
    t.BlastAtWaypointByUnit = &script::BlastAtWaypointByUnit;
    t.BlastAtWaypointOnModel = &script::BlastAtWaypointOnModel;
    t.LightsAllocateEffects = &script::LightsAllocateEffects;
    t.LightSetSwitchedOn = &script::LightSetSwitchedOn;
    t.LightSetColour = &script::LightSetColour;
    t.LightSetDiffuse = &script::LightSetDiffuse;
    t.LightAddEffect = &script::LightAddEffect;
    t.LightStopEffect = &script::LightStopEffect;
    t.LightRestoreColours = &script::LightRestoreColours;
    t.LightSetSecondSwitch = &script::LightSetSecondSwitch;
    t.LightSwapSecondSwitch = &script::LightSwapSecondSwitch;
    t.EmitterRestart = &script::EmitterRestart;
    t.EmitterStop = &script::EmitterStop;
    t.EmitterKeepRunning = &script::EmitterKeepRunning;
    t.ParticleSpawnAt = &script::ParticleSpawnAt;
    t.SwarmsDeactivateAll = &script::SwarmsDeactivateAll;
    t.FeatureSetSlide = &script::FeatureSetSlide;
    t.FeatureSetMode = &script::FeatureSetMode;
    t.FeatureTurnToWaypoint = &script::FeatureTurnToWaypoint;
    t.RandomInt = &script::RandomInt;
    t.RandomFloat = &script::RandomFloat;
    t.SetWorldRendering = &script::SetWorldRendering;
    t.FeatureDynamicsPush = &script::FeatureDynamicsPush;
    t.FeatureDynamicsEnable = &script::FeatureDynamicsEnable;
    t.FeatureDynamicsDisable = &script::FeatureDynamicsDisable;
    t.FeatureDynamicsGetState = &script::FeatureDynamicsGetState;
    t.VehicleDynamicsEnable = &script::VehicleDynamicsEnable;
    t.VehicleDynamicsDisable = &script::VehicleDynamicsDisable;
    t.UnitKnockSideways = &script::UnitKnockSideways;
    t.UnitRayHitsFlaggedInstance = &script::UnitRayHitsFlaggedInstance;
    t.HLOGetModel = &script::HLOGetModel;
    t.EffectFireAt = &script::EffectFireAt;
    // Faces, animations, clocks, hats and the world's odd rows.
    t.SetGlobalValueA = &script::SetGlobalValueA;
    t.AnimUnload = &script::AnimUnload;
    t.ScriptAnglesToDirection = &script::ScriptAnglesToDirection;
    t.VecRotate = &script::VecRotate;
    t.ScriptFastSin = &script::ScriptFastSin;
    t.ScriptDebugPrintf = &script::ScriptDebugPrintf;
    t.HudOpenBox = &script::HudOpenBox;
    t.FaceAnimsLoadDefaults = &script::FaceAnimsLoadDefaults;
    t.FaceTalkSetTable = &script::FaceTalkSetTable;
    t.GruntSetFaceAnimByIndex = &script::GruntSetFaceAnimByIndex;
    t.GruntSetFaceAnim = &script::GruntSetFaceAnim;
    t.ClockSetHands = &script::ClockSetHands;
    t.ClockGetHands = &script::ClockGetHands;
    t.FeatureSetPartRotation = &script::FeatureSetPartRotation;
    t.GameQuery = &script::GameQuery;
    t.AnimLoadTable = &script::AnimLoadTable;
    t.SetLanguageSoundMode = &script::SetLanguageSoundMode;
    t.GetLanguageMode = &script::GetLanguageMode;
    t.UnitSetHat = &script::UnitSetHat;
    t.UnitSetBackpack = &script::UnitSetBackpack;
    t.TextSetLocalised = &script::TextSetLocalised;
    t.TextSetPosition = &script::TextSetPosition;
    t.MissionSetFlag = &script::MissionSetFlag;
    t.HudSetValue = &script::HudSetValue;
    t.TextureManagerSet = &script::TextureManagerSet;
    t.EnvSetFogLayer = &script::EnvSetFogLayer;
    // Spawn points, spawn zones, unit counts, swarms and the spawn family's effects.
    FillSpawnRows(t);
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
