// The game's script-function table, the same for the whole run: every row is bound to its body
// below, and the compiler checks each body against the row's prototype in the contract header. A
// row left unbound stops the game at its first use of the table, naming the row.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "objects/HLOCritter.h"
#include "player/script/ItemRows.h"
#include "player/script/LevelModule.h"

#include "player/script/ScriptLevelState.h"
#include "player/script/ScriptEventLog.h"
#include "player/script/ScriptRows.h"
#include "player/script/SpawnRows.h"
#include "player/script/UnitQueryRows.h"
#include "shell/LevelEnvironment.h"

namespace gamefuncs {

// Starts from a table of null pointers and binds rows by member name, so the order of these
// assignments does not decide the row numbers; the struct does. Several rows may share one body.
// The groups at the end are filled by helpers that are given the same table. A row that neither
// binds stays null and is found by RowsWithoutBody, so a row added to the contract header needs a
// binding here or in one of the helpers.
GameFuncs MakeGameFuncs() {
    // The empty braces set the function pointers to null. Without them an unassigned row would
    // hold an indeterminate value, and the later null test could take a missing row for a bound
    // one.
    GameFuncs t{};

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
    // Two rows share this body, so a change to SoundReleaseEmitter changes both. Both members have
    // to stay in the struct, because a row is reached by its place there and removing one would
    // shift the rows after it.
    t.SoundReleaseEmitter2 = &script::SoundReleaseEmitter;
    t.SoundPlayMusicSampleA = &script::SoundPlayMusicSampleA;
    t.SoundPlayMusicSampleB = &script::SoundPlayMusicSampleB;
    t.SoundStopMusic = &script::SoundStopMusic;
    // Shared in the same way as the emitter release: the two music rows cannot drift apart, and
    // giving one of them a different behaviour takes a separate body.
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
    // One ScriptNop serves several rows of this table. Even such a row needs a binding, since a
    // null pointer left here makes CheckedGameFuncs end the run.
    t.ScriptNop74 = &script::ScriptNop;
    // ScriptReturnZero580 further down is bound to this body as well, so its prototype has to fit
    // both rows.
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
    // The same body as the ClockSetTimeScale row above. A level that calls both rows is setting
    // one thing twice, and the later call follows the earlier one through the same code.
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
    t.SetCameraMode = &script::SetCameraMode;
    t.SetCameraFlag = &script::SetCameraFlag;
    // Units that follow another and the companion.
    t.UnitSetField = &script::UnitSetField;
    // Nothing happens when either id finds no object of the needed kind, or when the follower is
    // dead or unconscious. An object that exists but is not a unit is refused too, and only that
    // case writes a debug message. The row returns nothing, so the level is not told of a refusal.
    // The third argument is handed to FollowUnit unchanged.
    t.UnitFollowHLO = &script::UnitFollowHLO;
    // Three things must hold at once: the id names a living dog, the dog is not unconscious, and
    // its FollowTarget is set. A healthy dog with nobody to follow therefore answers 0, the same
    // as an id that names no dog.
    t.DogIsReady = &script::DogIsReady;
    // In any mission state other than 1 the row does nothing. Otherwise the companion's follow
    // behaviour loses its target, if its brain has that behaviour, and its move is cancelled in
    // either case. A companion without a brain thus still has its move cancelled.
    t.UnitStopFollowInMission = &script::UnitStopFollowInMission;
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
    t.SetDisguiseThreshold = &script::SetDisguiseThreshold;
    t.GetDisguiseThreshold = &script::GetDisguiseThreshold;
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
    // Doors.
    t.DoorMove = &script::DoorMove;
    t.DoorSetFlags = &script::DoorSetFlags;
    t.DoorClose = &script::DoorClose;
    t.DoorOpen = &script::DoorOpen;
    t.DoorLock = &script::DoorLock;
    t.DoorUnlock = &script::DoorUnlock;
    t.DoorIsOpen = &script::DoorIsOpen;
    t.DoorGetMode = &script::DoorGetMode;
    t.DoorSetMode = &script::DoorSetMode;
    // Objects, activation, sides and models.
    t.HLOIsUnit = &script::HLOIsUnit;
    t.HLOIsActive = &script::HLOIsActive;
    t.HLOActivate = &script::HLOActivate;
    t.HLODeactivate = &script::HLODeactivate;
    t.HLOSetPlayer = &script::HLOSetPlayer;
    t.HLOGetPlayer = &script::HLOGetPlayer;
    t.HLOGetPosition = &script::HLOGetPosition;
    t.HLOGetRotation = &script::HLOGetRotation;
    t.HLOIsHit = &script::HLOIsHit;
    t.HLOIsGrunt = &script::HLOIsGrunt;
    t.HLOSetFlag8 = &script::HLOSetFlag8;
    t.HLOClearFlag8 = &script::HLOClearFlag8;
    t.HLOGetType = &script::HLOGetType;
    t.HLOGetManagerValue = &script::HLOGetManagerValue;
    t.HLOModelSetTransform = &script::HLOModelSetTransform;
    t.HLOModelApply = &script::HLOModelApply;
    t.HLOGetPositionAndModel = &script::HLOGetPositionAndModel;
    t.HLOReplaceModel = &script::HLOReplaceModel;
    t.HLOGetKey = &script::HLOGetKey;
    t.HLOSetDamageable = &script::HLOSetDamageable;
    t.HLOSetFrozen = &script::HLOSetFrozen;
    t.HLOGetGroundInstance = &script::HLOGetGroundInstance;
    t.HLOSetFlag8Value = &script::HLOSetFlag8Value;
    t.HLOModelReset = &script::HLOModelReset;
    t.GetPlayerSide = &script::GetPlayerSide;
    t.SidesMakeFriendly = &script::SidesMakeFriendly;
    t.SideMakeFriendlyOneWay = &script::SideMakeFriendlyOneWay;
    t.SidesMakeHostile = &script::SidesMakeHostile;
    t.SidesAreHostile = &script::SidesAreHostile;
    t.HLOGetById = &script::HLOGetById;
    t.HLOModelShow = &script::HLOModelShow;
    t.ItemSetVisible = &script::ItemSetVisible;
    t.HLOModelHasFlag2 = &script::HLOModelHasFlag2;
    t.HLOModelSetFlag2 = &script::HLOModelSetFlag2;
    // Unit life, damage, capture and experience.
    t.UnitSetCanDieOn = &script::UnitSetCanDieOn;
    t.UnitSetCanDieOff = &script::UnitSetCanDieOff;
    t.UnitKill = &script::UnitKill;
    t.UnitIsDead = &script::UnitIsDead;
    t.UnitIsOutOfAction = &script::UnitIsOutOfAction;
    t.UnitGetHealth = &script::UnitGetHealth;
    t.UnitGetHealthLevel = &script::UnitGetHealthLevel;
    t.UnitDamage = &script::UnitDamage;
    t.UnitSetStatValue = &script::UnitSetStatValue;
    t.UnitResetStatValue = &script::UnitResetStatValue;
    t.UnitEnableDamage = &script::UnitEnableDamage;
    t.UnitDisableDamage = &script::UnitDisableDamage;
    t.UnitApplyValue = &script::UnitApplyValue;
    t.BuildingDestroy = &script::BuildingDestroy;
    t.GruntIsEngaged = &script::GruntIsEngaged;
    t.UnitAddExperience = &script::UnitAddExperience;
    t.UnitSetExperienceLevel = &script::UnitSetExperienceLevel;
    t.UnitRaiseExperienceLevel = &script::UnitRaiseExperienceLevel;
    t.UnitGetExperienceLevel = &script::UnitGetExperienceLevel;
    t.UnitKillWithAction = &script::UnitKillWithAction;
    t.GruntIsCaptured = &script::GruntIsCaptured;
    t.GruntIsHeld = &script::GruntIsHeld;
    t.GruntReleaseCarried = &script::GruntReleaseCarried;
    t.VehicleDestroy = &script::VehicleDestroy;
    t.UnitSetScriptMode = &script::UnitSetScriptMode;
    t.UnitHasFlag26 = &script::UnitHasFlag26;
    // Unit orders, waypoints and placement.
    t.UnitRespawn = &script::UnitRespawn;
    t.UnitHasNoWaypoint = &script::UnitHasNoWaypoint;
    t.UnitGetWaypoint = &script::UnitGetWaypoint;
    t.UnitSetWaypoint = &script::UnitSetWaypoint;
    t.UnitSetWaypointEx = &script::UnitSetWaypointEx;
    t.UnitRestartIdle = &script::UnitRestartIdle;
    t.UnitSetAIState = &script::UnitSetAIState;
    t.UnitGetAIState = &script::UnitGetAIState;
    t.UnitMoveTo = &script::UnitMoveTo;
    t.UnitTeleportToWaypoint = &script::UnitTeleportToWaypoint;
    t.UnitSetRotationFromWaypoint = &script::UnitSetRotationFromWaypoint;
    t.UnitSetRotationIfUnit = &script::UnitSetRotationIfUnit;
    t.UnitLookAt = &script::UnitLookAt;
    t.UnitTurnToFace = &script::UnitTurnToFace;
    t.UnitSetHomePosition = &script::UnitSetHomePosition;
    t.UnitSetHomeWaypoint = &script::UnitSetHomeWaypoint;
    t.UnitGetVector = &script::UnitGetVector;
    t.GruntStopAction = &script::GruntStopAction;
    t.UnitResumeWaypoints = &script::UnitResumeWaypoints;
    t.UnitRequestActionQuiet = &script::UnitRequestActionQuiet;
    t.UnitPlaceFacingPoint = &script::UnitPlaceFacingPoint;
    t.UnitSetCanMove = &script::UnitSetCanMove;
    t.GruntResetPair = &script::GruntResetPair;
    t.UnitTurnToFaceWaypoint = &script::UnitTurnToFaceWaypoint;
    t.UnitGetMovementState = &script::UnitGetMovementState;
    t.UnitHasMovementStateAnim = &script::UnitHasMovementStateAnim;
    t.UnitPlaceAtWaypoint = &script::UnitPlaceAtWaypoint;
    t.UnitPlaceAtWaypointAndForget = &script::UnitPlaceAtWaypointAndForget;
    t.GruntPlaceAt = &script::GruntPlaceAt;
    t.UnitRequestActionOrIdle = &script::UnitRequestActionOrIdle;
    t.UnitFaceUnit = &script::UnitFaceUnit;
    t.UnitSetHeadRotation = &script::UnitSetHeadRotation;
    t.GruntLeap = &script::GruntLeap;
    t.UnitRequestAction = &script::UnitRequestAction;
    t.UnitStateHasAnimInSet = &script::UnitStateHasAnimInSet;
    t.GruntApplyUpperBodyRule = &script::GruntApplyUpperBodyRule;
    t.GruntSetMovementState = &script::GruntSetMovementState;
    t.UnitPlaceAtWaypointB = &script::UnitPlaceAtWaypointB;
    t.UnitLeapWithShout = &script::UnitLeapWithShout;
    t.UnitStoreWaypointData = &script::UnitStoreWaypointData;
    t.GruntStepToWaypoint = &script::GruntStepToWaypoint;
    t.GruntStepToPosition = &script::GruntStepToPosition;
    t.GruntRagDollPush = &script::GruntRagDollPush;
    t.UnitPlayCustomAnim = &script::UnitPlayCustomAnim;
    t.UnitPlayCustomAnimOnce = &script::UnitPlayCustomAnimOnce;
    t.UnitPickWaypointInRange = &script::UnitPickWaypointInRange;
    t.UnitIsInStateGroupA = &script::UnitIsInStateGroupA;
    t.UnitIsInStateGroupB = &script::UnitIsInStateGroupB;
    // Unit targets, alertness and the detection monitor.
    t.UnitSetLinkedUnit = &script::UnitSetLinkedUnit;
    t.UnitGetLinkedUnit = &script::UnitGetLinkedUnit;
    t.UnitGetValue = &script::UnitGetValue;
    t.UnitSetFollowLeader = &script::UnitSetFollowLeader;
    t.UnitTarget = &script::UnitTarget;
    t.UnitMakeNoise = &script::UnitMakeNoise;
    t.UnitSetFlag = &script::UnitSetFlag;
    t.UnitAttack = &script::UnitAttack;
    t.DetectionMonitorSetFlag = &script::DetectionMonitorSetFlag;
    t.DetectionMonitorClearFlag = &script::DetectionMonitorClearFlag;
    t.DetectionMonitorEnable = &script::DetectionMonitorEnable;
    t.SetAlarmLevel = &script::SetAlarmLevel;
    t.DetectionMonitorIsEnabled = &script::DetectionMonitorIsEnabled;
    t.GetAlarmLevel = &script::GetAlarmLevel;
    t.GruntsCancelAlarm = &script::GruntsCancelAlarm;
    t.UnitClearThreats = &script::UnitClearThreats;
    t.UnitSetScriptValueA = &script::UnitSetScriptValueA;
    t.UnitSetScriptValueB = &script::UnitSetScriptValueB;
    t.UnitGetScriptValueB = &script::UnitGetScriptValueB;
    t.UnitSetWordIfUnit = &script::UnitSetWordIfUnit;
    t.UnitHasSeenTarget = &script::UnitHasSeenTarget;
    t.UnitSetEscortTarget = &script::UnitSetEscortTarget;
    t.UnitClearEscortTarget = &script::UnitClearEscortTarget;
    t.UnitSetMinAlertness = &script::UnitSetMinAlertness;
    t.UnitSetAlertness = &script::UnitSetAlertness;
    t.UnitGetAlertness = &script::UnitGetAlertness;
    t.UnitRaiseAlertness = &script::UnitRaiseAlertness;
    t.UnitLowerAlertness = &script::UnitLowerAlertness;
    t.UnitAttackFor = &script::UnitAttackFor;
    t.UnitAttackWaypoint = &script::UnitAttackWaypoint;
    t.UnitAttackPoint = &script::UnitAttackPoint;
    t.UnitSetTarget = &script::UnitSetTarget;
    t.UnitClearTarget = &script::UnitClearTarget;
    t.AllUnitsSetAlertness = &script::AllUnitsSetAlertness;
    t.PlayerUnitsSetAlertness = &script::PlayerUnitsSetAlertness;
    t.DetectionMonitorSetAttackTime = &script::DetectionMonitorSetAttackTime;
    t.UnitClearAttackOrder = &script::UnitClearAttackOrder;
    t.UnitEngage = &script::UnitEngage;
    t.UnitDisengage = &script::UnitDisengage;
    t.DogCallOff = &script::DogCallOff;
    // Rows of other families.
    t.LoadEnvironment = &LoadEnvironment;
    // These bodies are named without script:: because they live outside that namespace; lookup
    // from gamefuncs goes on to the enclosing scope. A function of the same name added to
    // gamefuncs would hide the one meant here.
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
    // Bound to ScriptNopAny where the earlier empty rows use ScriptNop. A function pointer takes
    // only a body of a matching type, so the two cannot be exchanged freely; the row's prototype
    // decides which one fits.
    t.ScriptNop500 = &script::ScriptNopAny;
    t.ScriptNop532 = &script::ScriptNopAny;
    t.GetPlayerSideDamage = &script::GetPlayerSideDamage;
    t.PlayerCameraIsMode4 = &script::PlayerCameraIsMode4;
    t.PlayerCameraLeaveMode16 = &script::PlayerCameraLeaveMode16;
    t.PlayerIsNotBusy = &script::PlayerIsNotBusy;
    t.PlayerSetControl = &script::PlayerSetControl;
    t.PlayerSetScriptMode = &script::PlayerSetScriptMode;
    t.PlayerSetScriptModeB = &script::PlayerSetScriptModeB;
    t.PlayerSetUnit = &script::PlayerSetUnit;
    t.PlayerStartTimedAction = &script::PlayerStartTimedAction;
    t.PlayerTimedActionDone = &script::PlayerTimedActionDone;
    t.PlayerSetOptionWord = &script::PlayerSetOptionWord;
    t.PlayerRequestMovementMode = &script::PlayerRequestMovementMode;
    t.PlayersClearWord = &script::PlayersClearWord;
    t.PlayerAttachToUnit = &script::PlayerAttachToUnit;
    t.PlayerDetachFromUnit = &script::PlayerDetachFromUnit;
    t.PlayerCameraLeaveMode4 = &script::PlayerCameraLeaveMode4;
    t.PlayerCameraEnterMode4 = &script::PlayerCameraEnterMode4;
    t.PlayerSetViewWord = &script::PlayerSetViewWord;
    t.CameraPlayPlayerPath = &script::CameraPlayPlayerPath;
    t.PlayerUpdatePlantExplosive = &script::PlayerUpdatePlantExplosive;
    t.CameraGetViewRay = &script::CameraGetViewRay;
    t.PlayerSetControlSuspended = &script::PlayerSetControlSuspended;
    t.PlayerGetContextActionsEnabled = &script::PlayerGetContextActionsEnabled;
    t.PlayerSetContextActionsEnabled = &script::PlayerSetContextActionsEnabled;
    t.CameraGetPointer = &script::CameraGetPointer;
    t.CameraSetPosition = &script::CameraSetPosition;
    t.CameraGetPosition = &script::CameraGetPosition;
    t.CameraSetSecondVector = &script::CameraSetSecondVector;
    t.CameraGetSecondVector = &script::CameraGetSecondVector;
    t.PlayerSideDamageOn = &script::PlayerSideDamageOn;
    // PlayerSideDamageOn and this row run the same body, so calling one after the other is the
    // same as calling either of them twice.
    t.PlayerSideDamageOnB = &script::PlayerSideDamageOn;
    t.ScreenNoiseOn = &script::ScreenNoiseOn;
    t.ScreenNoiseOff = &script::ScreenNoiseOff;
    t.ScreenFlash = &script::ScreenFlash;
    t.ScreenFadeIn = &script::ScreenFadeIn;
    t.ScreenFadeOut = &script::ScreenFadeOut;
    // Answers null when there is no animation manager or the file name is null or empty, so a
    // level must expect a null handle. AnimUnload ignores a null handle, which lets the two rows
    // be paired without a test in between.
    t.AnimLoad = &script::AnimLoad;
    t.ScriptReturnZero580 = &script::ScriptReturnZero;
    t.ScriptNop581 = &script::ScriptNopAny;
    t.MovieRemoveTimer = &script::MovieRemoveTimer;
    t.MovieSkipCheck = &script::MovieSkipCheck;
    t.MovieActorShowCallback = &script::MovieActorShowCallback;
    t.MovieStartCallback = &script::MovieStartCallback;
    t.MovieAbortCleanup = &script::MovieAbortCleanup;
    t.MovieActorEndCallback = &script::MovieActorEndCallback;
    t.MovieEnd = &script::MovieEnd;
    t.MovieEndCallback = &script::MovieEndCallback;
    t.MovieCheckVersion = &script::MovieCheckVersion;
    t.MovieGetVersion = &script::MovieGetVersion;
    t.LevelIntroMoviePlaying = &script::LevelIntroMoviePlaying;
    t.SoundStopAllAndReset = &script::SoundStopAllAndReset;
    t.ScriptNop594 = &script::ScriptNopAny;
    t.ScriptNop595 = &script::ScriptNopAny;
    // No animation table is touched, whatever the name suggests: the number is stored as
    // movieFinishState in g_scriptGameWords and replaces the value held there.
    t.AnimTableSetValue = &script::AnimTableSetValue;
    t.MovieReloadAll = &script::MovieReloadAll;
    t.MovieAdd = &script::MovieAdd;
    t.MovieFind = &script::MovieFind;
    t.TriggerEMovie = &script::TriggerEMovie;
    t.TriggerEMovieScene = &script::TriggerEMovieScene;
    t.MovieRewind = &script::MovieRewind;
    // Loads through the key animation manager, not the one AnimLoad uses. The handle is an
    // OwKeyAnim, which belongs with GruntSetFaceAnim and cannot be given to AnimUnload. A missing
    // manager and a null or empty name all give null.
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
    // A lambda without captures converts to a plain function pointer, so the critter function is
    // called through one that has exactly the row's type. The lambda returns nothing, so any
    // result of the inner call would be dropped. The next two rows are bound in the same way.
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
    t.GruntSetBlend = &script::GruntSetBlend;
    // The value is stored as playerActionSwitch in g_scriptGameWords, the same block
    // AnimTableSetValue writes to but another member. It is stored as given, with no range check,
    // and the last call wins.
    t.SetGlobalValueA = &script::SetGlobalValueA;
    t.AnimUnload = &script::AnimUnload;
    // Reads three floats from the first pointer and writes three to the second, so both need room
    // for three. The direction is built in a local vector and copied out at the end; if either
    // pointer is null the output is left untouched.
    t.ScriptAnglesToDirection = &script::ScriptAnglesToDirection;
    // The angle is in degrees. For (1, 0, 0) and 90 the cosine is 0 and the sine 1, to within
    // rounding, so x becomes 1*0 - 0*1 = 0 and z becomes 1*1 + 0*0 = 1, giving (0, 0, 1). The
    // components are copied to locals before the first write, so the input and output may be the
    // same array.
    t.VecRotate = &script::VecRotate;
    t.ScriptFastSin = &script::ScriptFastSin;
    // The body is empty, so nothing is printed and the format is not read. The caller still
    // evaluates its arguments, so any side effects in them do take place.
    t.ScriptDebugPrintf = &script::ScriptDebugPrintf;
    // The answer depends on the path taken: the result of SetCurrentScreen when the prompt has a
    // screen of its own, 1 when the in-game screen's box is shown instead, and 0 when neither can
    // be found.
    t.HudOpenBox = &script::HudOpenBox;
    // Three animations are loaded, but only the handle of the last, FaceSleepingDefault, comes
    // back. Reordering the loads without care would change which face the level receives. Without
    // a key animation manager nothing is loaded and the answer is null.
    t.FaceAnimsLoadDefaults = &script::FaceAnimsLoadDefaults;
    // The table's address is kept, not a copy, and a handle is written into each entry that is
    // read. The level must therefore pass writable memory that stays alive while speech rows may
    // use it. A second call replaces the stored pointer. Without a key animation manager the
    // handles become null, yet the table is still stored.
    t.FaceTalkSetTable = &script::FaceTalkSetTable;
    // There are three outcomes for a soldier: a negative index passes a null face to PlayFaceAnim,
    // an index the manager knows plays that animation, and an index it has no animation for
    // changes nothing. So -1 and a number that is too large are not equivalent.
    t.GruntSetFaceAnimByIndex = &script::GruntSetFaceAnimByIndex;
    // Unlike the row that takes an index, this one does not filter out a null handle: it reaches
    // PlayFaceAnim just as a negative index does there. An id that names no soldier is ignored.
    t.GruntSetFaceAnim = &script::GruntSetFaceAnim;
    // For 3 hours 30 minutes, m is 30/60 = 0.5 and h is 3/12 + 0.5/12 = 0.2917, so the hour hand
    // goes to -105 degrees and the minute hand to -180. The part rotations come first because they
    // create the node controllers that the angles are then set on. Those are addressed by number,
    // hour first, so the order of the two calls matters.
    t.ClockSetHands = &script::ClockSetHands;
    // An hour angle of -105 gives 105/30 = 3.5, floored to 3, and a minute angle of -180 gives
    // 180/6 = 30. The added 0.001 keeps an angle that rounding left just short of a step from
    // falling to the one below. An hour of 12 stays 12, while others wrap into 0 to 11, so 13
    // becomes 1. Without controllers both answers are 0, and a null output pointer is skipped.
    t.ClockGetHands = &script::ClockGetHands;
    // An active entry with the part's hash is preferred, then the first inactive one, then a new
    // one from Add. The search goes on after meeting an inactive entry: with entries inactive,
    // another part, this part, it ends on slot 2 and not 0. Stopping early would give one part two
    // controllers. If Add has no slot to give, nothing changes.
    t.FeatureSetPartRotation = &script::FeatureSetPartRotation;
    // The first argument is ignored and a null position schedules nothing. Since the answer is the
    // same in both cases, a level cannot learn from it whether a trail was scheduled.
    t.GameQuery = &script::GameQuery;
    // Usable entries go straight to script::AnimLoadToSlot rather than through the table's first
    // row, so a wrapper placed around that row is not passed on the way.
    t.AnimLoadTable = &script::AnimLoadTable;
    // The locale receives the mode as given, while the sound manager gets it only when it is 1 to
    // 4 and gets 0 otherwise: mode 5 sets the locale to 5 and the sound to 0. The answer is the
    // mode the sound manager reports afterwards, or the limited value when there is none.
    t.SetLanguageSoundMode = &script::SetLanguageSoundMode;
    // Reads the locale and not the sound manager, so it can differ from what SetLanguageSoundMode
    // answered when the mode lay outside 1 to 4. Without a locale the answer is 0.
    t.GetLanguageMode = &script::GetLanguageMode;
    // The model is looked up by name in the environment, so it has to be loaded beforehand. An
    // unknown name, a unit without an animated model or a model without the hat connector leaves
    // things as they were, and the level is not told.
    t.UnitSetHat = &script::UnitSetHat;
    // Goes through the same helper as the hat and differs only in the connector's name, so a
    // change to AttachToConnector affects both rows.
    t.UnitSetBackpack = &script::UnitSetBackpack;
    // Answers 0 at once when the item does not exist, before any string is looked up. When there
    // is no locale, SetTextItemText is called with a null text, and its result is the answer.
    t.TextSetLocalised = &script::TextSetLocalised;
    // The three coordinates are widened to four with 1 as the last, the usual form of a point as
    // opposed to a direction.
    t.TextSetPosition = &script::TextSetPosition;
    // Writes the mission's scriptFlag. Without a mission the value is dropped and not kept for a
    // later one, so a level must call this once the mission exists.
    t.MissionSetFlag = &script::MissionSetFlag;
    // The value goes to SetActionBar, but only if the current in-game screen really is a
    // CHUDScreen. The dynamic_cast gives null for another kind of screen and for no screen, and
    // the call then does nothing.
    t.HudSetValue = &script::HudSetValue;
    t.TextureManagerSet = &script::TextureManagerSet;
    // The first three floats fill the layer's first triple and the last three its second,
    // replacing all six at once; a level that wants to change one value must pass the other five
    // again. A layer the fog controller does not return is ignored.
    t.EnvSetFogLayer = &script::EnvSetFogLayer;
    // Spawn points, spawn zones, unit counts, swarms and the spawn family's effects.
    FillSpawnRows(t);
    // Soldiers' items and weapons; vehicles, crews, seats and ladders.
    FillItemRows(t);
    // The helpers run after the bindings above, so if one of them set a row already bound here,
    // its body would replace the earlier one without a message.
    FillVehicleRows(t);
    // Routes, waypoints, input and the clock; unit behaviours and flags; distance, region and sight.
    FillRouteRows(t);
    FillUnitBehaviourRows(t);
    FillQueryRows(t);
    return t;
}

}  // namespace gamefuncs

// Treats the table as a plain array of pointers and lists the null ones in ascending order. This
// relies on GameFuncs being exactly kGameFuncsRows pointers in row order, with function pointers
// the size of void*; another kind of member in the struct would break both the copy and the
// numbering.
std::vector<int32_t> RowsWithoutBody(const GameFuncs& table) {
    void* bodies[kGameFuncsRows];
    // Copying the bytes avoids reading the struct through a pointer of an unrelated type. The size
    // is that of the array, so the struct must be at least as large.
    std::memcpy(bodies, &table, sizeof bodies);
    std::vector<int32_t> rows;
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        if (!bodies[row]) rows.push_back(row);
    }
    return rows;
}

// Gives an empty string for an empty list, which the caller takes to mean that the table is
// complete. For rows 3 and 9 the text has the form "script rows without a body: A (row 3), B (row
// 9)", with the names taken from the row list.
std::string RowsWithoutBodyReport(const std::vector<int32_t>& rows) {
    std::string text;
    for (const int32_t row : rows) {
        // While text is still empty no comma is added, which keeps one from leading the list.
        // Making the separator a std::string first lets the following + operators join text
        // instead of trying to add character pointers.
        text += std::string(text.empty() ? "" : ", ") + GameRow(row).name + " (row " + std::to_string(row) + ")";
    }
    return text.empty() ? text : "script rows without a body: " + text;
}

namespace gamefuncs {

// A module calling an unbound row would jump to address 0 somewhere in a level, so the game
// refuses to go on with a table that has one.
GameFuncs CheckedGameFuncs() {
    // The table is built and tested before anyone receives it, so the failure shows at the first
    // request for the table and not at some later call of the missing row.
    const GameFuncs table = MakeGameFuncs();
    const std::string report = RowsWithoutBodyReport(RowsWithoutBody(table));
    if (!report.empty()) {
        // The report names all the missing rows at once and is written before abort, which ends
        // the process without unwinding the stack or destroying static objects.
        std::fprintf(stderr, "%s\n", report.c_str());
        std::abort();
    }
    return table;
}

}  // namespace gamefuncs

// Builds the table on the first call and returns the same address on each later one. The three
// statics depend on their order: the checked bodies first, then the copy to be handed out, then
// the wrapping of that copy. The language runs each initialiser once, even if several threads make
// the first call together.
GameFuncs* GetGameFuncs() {
    // The module keeps this address for all its later calls, so it lives for the whole run. Its
    // rows write the event log's script lines around the bodies.
    static GameFuncs s_bodies = gamefuncs::CheckedGameFuncs();
    // Two tables are kept on purpose: this copy is the one to be wrapped and handed out, while
    // s_bodies holds the plain bodies for the wrapping to refer to. Passing one table for both
    // would lose that separation.
    static GameFuncs s_gameFuncs = s_bodies;
    // The comma operator drops the result of the call and yields true, which turns the call into
    // the initialiser of a static. Wrapping therefore happens once; as an ordinary statement it
    // would run again on each request for the table.
    static const bool s_wrapped = (WrapRowsForEventLog(s_gameFuncs, s_bodies), true);
    (void)s_wrapped;
    return &s_gameFuncs;
}
