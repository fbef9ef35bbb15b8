// The script-function table as one list: the 698 rows by their names in row order, each row's
// place in GameFuncs, the other names rows go by, the rows other readers read differently, and
// that every row of the game's table is bound to a body.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "tests/support/RecordingGameFuncs.h"
#include "player/script/ScriptEventLog.h"

namespace {

// The row names as the table is written: row n is the n-th name.
const char* const kTranscribedRowNames[] = {
    "AnimLoadToSlot", "SoundLoadBank", "SoundLoadMusicBank", "SoundGetId", "SoundGetIdAny", "LoadEnvironment",
    "LocaleSetLevelFile", "AnimLoadStandardSet", "AnimLoadPistolAimSet", "AnimLoadRifleSet",
    "AnimLoadRifleStealthSet", "AnimLoadLawSet", "AnimLoadGrenadeSet", "AnimLoadSmgSet", "AnimLoadBikeSet",
    "AnimLoadPickpocketSet", "AnimLoadDogSet", "AnimLoadRabbitSet", "AnimLoadChickenSet", "AnimLoadGoatSet",
    "AnimLoadSheepSet", "AnimLoadHorseSet", "AnimLoadRatSet", "AnimLoadShowPassSet", "AnimLoadPushPullSet",
    "AnimLoadWireCuttersSet", "AnimLoadLadderSet", "AnimLoadTowerFallSet", "AnimLoadBarterSet",
    "AnimLoadDistractionFightSet", "AnimLoadLockpickSet", "AnimLoadVehicleSet", "AnimLoadSleepingSet",
    "AnimLoadSittingSet", "AnimLoadAAGunSet", "AnimLoadIdleSet", "ScriptFuncsInit", "ScriptFuncsShutdown",
    "GameGetRestoreFlag", "VecClear", "SoundEnvOn", "SoundEnvOff", "SoundEnvSetValue", "SoundEnvIsOn",
    "SoundPlay", "SoundStartEmitter", "SoundReleaseEmitter", "SoundPlaySample", "SoundStartSampleEmitter",
    "SoundReleaseEmitter2", "SoundPlayMusicSampleA", "SoundPlayMusicSampleB", "SoundStopMusic",
    "SoundStopMusic2", "SoundPlayMusic", "SoundPlayDesc", "SoundPlayAt", "SoundSequenceClear",
    "SoundSequenceAdd", "SoundSequencePlay", "UnitSay", "UnitSayFlat", "UnitStopSpeech", "SpeechQueueCreate",
    "SpeechQueueAddUnitLine", "SpeechQueuePlay", "SpeechQueueStop", "SoundGetInterfaceBank",
    "SoundSetMusicIntensity", "SoundSetMuted", "UnitSayDefault", "UnitSayFlatDefault", "UnitSpeak",
    "UnitSpeakFlat", "ScriptNop74", "ScriptReturnZero", "SetTimeLimitFlag", "SkySetTimeOfDay",
    "SkySetTimeRate", "ClockSetTimeScale", "WeatherStop", "WeatherStartSlow", "WeatherStartFast",
    "WeatherSetIntensity", "WeatherFadeIntensity", "ScriptNop85", "ScriptNop86", "ScriptNop87", "EnvFadeFogA",
    "EnvFadeFogB", "EnvSetFogRange", "EnvSetFog", "GetGameTime", "GetGameTimeSeconds", "GetGameFrameTime",
    "TimeSince", "GetFrameTime", "GameSetTimeScale", "PlayerCameraSetTarget", "CameraMoveBy",
    "CameraStartShake", "CameraStartShakeB", "CameraStopShake", "CameraStartShakeC", "CameraSetEffectValue",
    "CameraIsShaking", "CameraResetAll", "CameraReset", "CameraSetActive", "CameraSetActiveCallback",
    "CameraSetActiveAfter", "TimerAdd", "ScriptNop112", "ScriptNop113", "SetCameraMode", "UnitSetField",
    "SetCameraFlag", "PlayerCameraReset", "PlayerCameraMode8", "DoorMove", "DoorSetFlags", "DoorClose",
    "DoorOpen", "DoorLock", "DoorUnlock", "DoorIsOpen", "DoorGetMode", "DoorSetMode", "MissionAddPair",
    "MissionAddTriple", "HLOSetModelValue", "HLOSetModelFlag", "HLOPlayModelAnim", "LevelAnimsKept",
    "MissionGetEndState", "MissionEnd", "MissionSetNameId", "MissionAddMapOverlay", "MissionAddObjective",
    "MissionAddObjectiveNote", "MissionShowObjective", "MissionHideObjective", "MissionCompleteObjective",
    "MissionUncompleteObjective", "MissionCheckObjective", "MissionSetObjectiveValue",
    "MissionSetObjectiveUnit", "MissionSetObjectiveRegion", "MissionLoadMapImages", "MissionSetExitRegion",
    "MissionAddMapMarker", "MissionAddDistraction", "MissionAddDistractionUnit",
    "MissionSetDistractionActive", "UnitFollowHLO", "DogIsReady", "TimerAddWithObject", "TimerSendLevelEvent",
    "LevelTimerStart", "TimerRemoveFor", "RegionSetKindOff", "RegionSetKindOn", "RegionSetValueOn",
    "UnitTakeItemTask", "SetDisguiseThreshold", "GetDisguiseThreshold", "MissionSetState",
    "UnitStopFollowInMission", "SwitchSetState", "RegionAddEffect", "HLOEnableModel", "HLODisableModel",
    "BoidsPutInRegion", "BoidsStartle", "SetEffectParams", "BlastAtWaypoint", "BlastAtPosition",
    "BlastAtWaypointByUnit", "BlastAtWaypointOnModel", "EnvInstanceEnable", "EnvInstanceDisable",
    "LightsAllocateEffects", "LightSwitchOn", "LightSwitchOff", "LightSetSwitchedOn", "LightSetColour",
    "LightSetDiffuse", "LightAddEffect", "LightStopEffect", "LightRestoreColours", "LightSetSecondSwitch",
    "LightSwapSecondSwitch", "EmitterRestart", "EmitterStop", "EmitterKeepRunning", "ParticleSpawnAt",
    "SwarmsDeactivateAll", "FeatureSetSlide", "FeatureSetMode", "FeatureTurnToWaypoint", "RandomInt",
    "RandomFloat", "SetWorldRendering", "FeatureDynamicsPush", "FeatureDynamicsEnable",
    "FeatureDynamicsDisable", "FeatureDynamicsGetState", "VehicleDynamicsEnable", "VehicleDynamicsDisable",
    "UnitKnockSideways", "UnitRayHitsFlaggedInstance", "HLOGetModel", "EffectFireAt", "RouteAddLink",
    "RouteRemoveLink", "WaypointGetPosition", "WaypointGetDirection", "WaypointSetNext", "WaypointGetNext",
    "WaypointSetValue", "AnyUnitNearWaypoint", "AnyGruntNearWaypoint", "RouteConnect", "RouteDisconnect",
    "RouteRepathAfterCuts", "RouteIsConnected", "ScriptDebugPrint", "TerminalSwapValue", "ScriptIsKeyDown",
    "ScriptIsKeyPressed", "ScriptIsKeyReleased", "InputIsControlPressed", "InputIsControlHeld",
    "IsDebugOutputOn", "GameResumeCallback", "GamePauseFor", "TimeIsRunning", "ScreenTextAdd",
    "HudShowMessageTimed", "HudClearMessage", "HudShowMessage", "HudShowHint", "HudCloseMessage",
    "HudShowMessageFormatted", "LocaleGetCodeString", "MovieAddScreenRect", "SpawnResetCounters",
    "HudStartTimer", "HudShowTimer", "HudShowPanelA", "HudShowPanelB", "HudShowPanelC", "HudShowPanelD",
    "AppendDebugText", "CloneLevelInformation", "ReleaseLevelInformation", "SpawnSetLevelInformation",
    "CountBusyGrunts", "CountLivingGrunts", "InitSpawnSystem", "SpawnSetCap", "SpawnGetCap", "SpawnSetParamA",
    "SpawnSetParamB", "SpawnSetParamC", "SpawnSetZone", "SpawnGetZone", "SpawnEnableZone", "SpawnSetZoneUsed",
    "SpawnResetZones", "SpawnSetLiveCount", "SpawnGetFreeSlots", "SpawnGetZoneGroup", "SpawnFindUnitEntry",
    "SpawnSetUnitActive", "SpawnSetHLOActive", "SpawnCountActive", "SpawnApplyUnitList", "SpawnSyncUnitList",
    "SpawnUpdateZones", "ShutdownSpawnSystem", "HLOIsUnit", "HLOIsActive", "HLOActivate", "HLODeactivate",
    "UnitRespawn", "HLOSetPlayer", "HLOGetPlayer", "UnitSetCanDieOn", "UnitSetCanDieOff", "HLOGetPosition",
    "HLOGetRotation", "UnitHasNoWaypoint", "UnitKill", "UnitIsDead", "UnitIsOutOfAction", "HLOIsHit",
    "UnitGetWaypoint", "UnitSetWaypoint", "UnitSetWaypointEx", "UnitRestartIdle", "UnitSetAIState",
    "UnitGetAIState", "UnitSetLinkedUnit", "UnitGetLinkedUnit", "UnitGetValue", "UnitSetFollowLeader",
    "UnitMoveTo", "UnitTarget", "UnitNearWaypoint", "UnitDistanceToWaypoint", "UnitFacesWaypoint",
    "UnitsWithinRange", "UnitsDistance", "HLOPositionQuery", "UnitIsFacing", "UnitMakeNoise", "HLOIsGrunt",
    "UnitInRegion", "UnitGetHealth", "UnitGetHealthLevel", "UnitDamage", "UnitSetStatValue",
    "UnitResetStatValue", "UnitCanSee", "UnitSetFlag", "HLOSetFlag8", "HLOClearFlag8", "UnitSetWord",
    "HLOGetType", "HLOGetManagerValue", "UnitTeleportToWaypoint", "UnitSetRotationFromWaypoint",
    "UnitSetRotationIfUnit", "HLOModelSetTransform", "HLOModelApply", "HLOGetPositionAndModel",
    "HLOReplaceModel", "UnitEnableDamage", "UnitDisableDamage", "UnitSetScriptFlagOn", "UnitSetScriptFlagOff",
    "UnitLookAt", "UnitTurnToFace", "UnitAttack", "HLOGetKey", "UnitApplyValue", "DetectionMonitorEnable",
    "SetAlarmLevel", "DetectionMonitorIsEnabled", "GetAlarmLevel", "GruntsCancelAlarm", "UnitEnableBehaviour",
    "UnitDisableBehaviour", "UnitSetBehaviourPriority", "UnitSetHomePosition", "UnitSetHomeWaypoint",
    "UnitSetIdleValue", "UnitSetAssaultPoint", "UnitGetVector", "GruntStopAction", "UnitCheckIdInRegion",
    "UnitRemoveCheckIdRegion", "UnitSetCheckIdItem", "UnitClearCheckIdItem", "UnitSetCheckIdMode",
    "UnitSetCheckIdValue", "DogSearchRegion", "DogStopSearch", "UnitSetDistractedFlag",
    "UnitGetDistractedFlag", "HLOSetDamageable", "UnitResumeWaypoints", "UnitFollow", "UnitStopFollow",
    "UnitWaitHere", "UnitGetWaitMode", "UnitClearThreats", "UnitSetScriptValueA", "UnitSetScriptValueB",
    "UnitGetScriptValueB", "UnitSetWordIfUnit", "UnitStartDistracted", "UnitEndDistracted",
    "UnitGetCurrentBehaviour", "UnitSetFlagA", "CountActiveUnits", "UnitTimeInState", "UnitHasSeenTarget",
    "BuildingDestroy", "UnitRequestActionQuiet", "UnitSetEscortTarget", "UnitClearEscortTarget",
    "UnitPlaceFacingPoint", "UnitSetFlagB", "GruntHasAmmo", "UnitSetTargetable", "HLOSetFrozen",
    "HLOSetFlag10000", "UnitSetMinAlertness", "UnitSetAlertness", "UnitGetAlertness", "UnitRaiseAlertness",
    "UnitLowerAlertness", "HLOSetFlag20", "UnitSetDistractedMode2", "UnitSetDistractedMode3",
    "UnitSetDistractedMode1", "UnitIsMovementMode1", "UnitSetDistractedMode0", "UnitIsMovementMode0",
    "GruntIsEngaged", "UnitSetRunMode", "UnitIsRunMode", "UnitSetWalkMode", "UnitSetKneelMode",
    "UnitSetCrawlMode", "UnitSetCanMove", "UnitSetFlagD", "GruntResetPair", "UnitTurnToFaceWaypoint",
    "UnitAddExperience", "UnitSetExperienceLevel", "UnitRaiseExperienceLevel", "UnitGetExperienceLevel",
    "UnitGetMovementState", "UnitHasMovementStateAnim", "UnitPlaceAtWaypoint", "UnitSetCarriedObject",
    "GruntUseItemByKey", "GruntWearsItem", "GruntGetUniformValue", "UnitSetWordB", "GruntBoardVehicle",
    "UnitGetCurrentItemKey", "SpawnFindZoneGroup", "HLOGetGroundInstance", "UnitPlaceAtWaypointAndForget",
    "GruntPlaceAt", "UnitRequestActionOrIdle", "UnitsFaceEachOther", "GruntSelectItemByName", "GruntTakeItem",
    "GruntDropItem", "GruntDropItemByKey", "GruntDropCurrentItem", "GruntSetCurrentItem",
    "GruntMountNearestLadder", "UnitActionIfReady", "UnitQueryA", "UnitQueryB", "GruntPutAwayItem",
    "GruntResetItemState", "DetectionMonitorSetFlag", "DetectionMonitorClearFlag", "GruntGiveItem",
    "GruntRemoveItemById", "GruntRemoveItemByIdFlag", "GruntHasItem", "GruntIsHolding",
    "GruntSelectItemByKey", "UnitSetWordC", "UnitAttackFor", "UnitAttackWaypoint", "UnitAttackPoint",
    "UnitKillWithAction", "UnitFaceUnit", "UnitSetHeadRotation", "GruntMakeItemNoise", "GruntLeap",
    "UnitInViewCone", "UnitSetFlagE", "HLOSetFlag8Value", "UnitSetTarget", "UnitClearTarget",
    "UnitRequestAction", "UnitStateHasAnimInSet", "GruntApplyUpperBodyRule", "GruntSetMovementState",
    "UnitPlaceAtWaypointB", "GruntSelectItemAt", "UnitIsSpeaking", "GruntBoardVehicleSeat",
    "GruntIsInVehicle", "GruntExitVehicle", "GruntVehicleAction", "UnitLeapWithShout", "GruntIsCaptured",
    "GruntIsHeld", "GruntHiddenInRegion", "UnitStoreWaypointData", "GruntStepToWaypoint",
    "GruntStepToPosition", "UnitSetFlagF", "GruntReleaseCarried", "GruntSetBlend", "SetGlobalValueA",
    "UnitSetFlagG", "GruntRagDollPush", "VehicleDestroy", "ScriptNop500", "UnitSetPartner", "UnitToggle",
    "UnitSetFlagH", "AllUnitsSetFlag", "UnitsCheckPair", "VehicleSetConvoy", "VehicleSetValue",
    "VehicleSetDynamicsValue", "VehicleSetThrottle", "UnitCameraEffect", "VehiclePlaceAtWaypoint",
    "VehiclePlaceAt", "VehicleSetDriving", "VehicleHasActiveDriver", "VehicleSetSpeed", "VehicleSetOptionA",
    "VehicleSetOptionB", "VehicleSetOptionC", "VehicleCommand", "VehicleGetSpeed", "GruntVehicleUpdate",
    "VehicleSetParamA", "VehicleSetParamB", "VehicleSetParamC", "VehicleGetParamA", "VehicleGetParamB",
    "VehicleGetParamC", "HLOModelReset", "UnitFireWeapon", "UnitFireAtPosition", "UnitFireAtUnit",
    "ScriptNop532", "ItemAddClips", "MissionRememberItem", "MissionGiveRememberedItem", "EffectBurstAt",
    "ParticleAddFlash", "AllUnitsSetAlertness", "GetPlayerSideDamage", "PlayerUnitInRegion", "PlayerNearUnit",
    "PlayerGetUnitKey", "PlayerInRegion", "PlayerTeleport", "PlayerTeleportToWaypoint", "RegionMoveContents",
    "GetPlayerSide", "AnyGruntNearPosition", "PlayerUnitsSetAlertness", "SidesMakeFriendly",
    "SideMakeFriendlyOneWay", "SidesMakeHostile", "PlayerCameraIsMode4", "PlayerCameraLeaveMode16",
    "PlayerIsNotBusy", "PlayerSetControl", "PlayerSetScriptMode", "PlayerSetScriptModeB", "PlayerSetUnit",
    "PlayerSideDamageOn", "PlayerSideDamageOnB", "DetectionMonitorSetAttackTime", "SidesAreHostile",
    "HLOGetById", "PlayerStartTimedAction", "PlayerTimedActionDone", "PlayerSetOptionWord", "PlayerGiveItem",
    "PlayerRequestMovementMode", "PlayersClearWord", "ScreenNoiseOn", "ScreenNoiseOff", "ScreenFlash",
    "ScreenFadeIn", "ScreenFadeOut", "HLOModelShow", "AnimLoad", "AnimUnload", "UnitPlayCustomAnim",
    "ScriptReturnZero580", "ScriptNop581", "MovieRemoveTimer", "MovieSkipCheck", "MovieActorShowCallback",
    "MovieStartCallback", "MovieAbortCleanup", "MovieActorEndCallback", "MovieEnd", "MovieEndCallback",
    "MovieCheckVersion", "MovieGetVersion", "UnitClearAttackOrder", "UnitPlayCustomAnimOnce", "ScriptNop594",
    "ScriptNop595", "TextSetLocalised", "PlayerAttachToUnit", "PlayerDetachFromUnit",
    "PlayerCameraLeaveMode4", "PlayerCameraEnterMode4", "PlayerSetViewWord", "CameraPlayPlayerPath",
    "AnimTableSetValue", "TextSetPosition", "UnitEngage", "UnitDisengage", "WorldPointInside", "WorldRayHit",
    "UnitOnScreen", "GruntGetVehicle", "GruntIsDriving", "VehicleGetDriver", "WeaponSetValueA",
    "WeaponSetValueB", "LevelIntroMoviePlaying", "MovieReloadAll", "MovieAdd", "MovieFind", "TriggerEMovie",
    "TriggerEMovieScene", "MovieRewind", "ScriptAnglesToDirection", "VecRotate", "ScriptFastSin",
    "PlayerUpdatePlantExplosive", "ScriptDebugPrintf", "UnitPickWaypointInRange", "EffectTableAdd",
    "EffectTableRepeat", "SpawnPointAdd", "SpawnPointAddUnit", "SpawnPointRemove", "SpawnPointRemoveUnit",
    "SpawnPointSetup", "SpawnPointReset", "SpawnPointSetValue", "SpawnPointSetWordA", "SpawnPointSetPair",
    "SpawnPointSetWordC", "SpawnPointSetWordD", "SpawnPointSetMaxLive", "SpawnPointSetUnitValue",
    "SpawnPointGetLiveCount", "CountActiveUnitsB", "SoundStopAllAndReset", "UnitSetModeWord2",
    "UnitSetModeWord3", "LadderSetEnabled", "SwarmCreateInRegion", "SwarmSetValue", "SwarmCommand",
    "CritterCreateGroup", "CritterGroupSetA", "CritterGroupSetB", "CritterGroupSetRange", "HudOpenBox",
    "SeatAdd", "SeatRemove", "SeatSitDown", "SeatStandUp", "UnitIsSeated", "FaceAnimsLoadDefaults",
    "FaceTalkSetTable", "KeyAnimLoad", "GruntSetFaceAnimByIndex", "GruntSetFaceAnim", "CameraGetViewRay",
    "ClockSetHands", "ClockGetHands", "MissionSetFlag", "FeatureSetPartRotation", "PlayerSetControlSuspended",
    "HudSetValue", "TextureManagerSet", "UnitIsInStateGroupA", "UnitIsInStateGroupB",
    "PlayerGetContextActionsEnabled", "PlayerSetContextActionsEnabled", "ItemSetVisible", "UnitSetScriptMode",
    "UnitHasFlag26", "GameQuery", "AnimLoadTable", "CameraGetPointer", "CameraSetPosition",
    "CameraGetPosition", "CameraSetSecondVector", "CameraGetSecondVector", "SetLanguageSoundMode",
    "GetLanguageMode", "UnitSetHat", "UnitSetBackpack", "DogCallOff", "HLOModelHasFlag2", "HLOModelSetFlag2",
    "EnvSetFogLayer", "UnitSetInvestigateValue",
};
// The array takes its size from its initialiser, so a name left out or added twice stops the build
// here. A forgotten comma does too: the compiler joins neighbouring string literals, which turns
// two names into one and leaves the count one short.
static_assert(sizeof kTranscribedRowNames / sizeof kTranscribedRowNames[0] == kGameFuncsRows);

// The rows the level scripts or the movie events read differently, or whose open arguments were
// decided: each carries its mark.
const int kMarkedRows[] = {46,  49,  58,  63,  69,  76,  117, 137, 138, 149, 152, 160, 161, 162, 163, 172,
                           173, 177, 185, 186, 187, 194, 198, 199, 205, 210, 236, 244, 245, 346, 365,
                           412, 413, 414, 415, 416, 444, 468, 476, 489, 491, 492, 510, 517, 550, 551,
                           552, 560, 561, 566, 602, 613, 614, 617, 619, 628, 629, 680, 696};

// Compares the row list with the names written out above, which are a second copy on purpose:
// renaming or moving a row in the list alone fails here. A deliberate change therefore has to be
// made in both places, and a row put in the middle shifts the number of each row after it.
TEST(GameFuncsTableTest, TheListHoldsEveryRowOnceInOrderUnderItsName) {
    std::set<std::string> names;
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        const GameRowInfo& info = GameRow(row);
        // The entry states its own row number, and it must equal the index it was fetched by. An
        // entry that sits in the wrong place in the list fails here even when its name is right.
        EXPECT_EQ(info.row, row);
        EXPECT_STREQ(info.name, kTranscribedRowNames[row]) << "row " << row;
        // insert reports false in its second member when the name is already in the set, so a name
        // used for two rows is caught at the later one. The lookup by name needs this, since it
        // can give back only one row.
        EXPECT_TRUE(names.insert(info.name).second) << info.name << " twice";
        // The lookup has to undo the index: row 1 is "SoundLoadBank", and looking up
        // "SoundLoadBank" must give 1 again.
        EXPECT_EQ(FindGameRow(info.name), row);
        EXPECT_GE(info.owner, 17) << info.name;
        // Looks at the first character only, so it asks for a family that is not an empty string;
        // the pointer itself must not be null.
        EXPECT_NE(info.family[0], 0) << info.name;
    }
    // Each row's pointer lies at its row number: the compiler checks it too, row by row.
#define OW_TEST_ROW_OFFSET(row, name, ...) EXPECT_EQ(offsetof(GameFuncs, name), size_t{row} * sizeof(void*)) << #name;
    // Expands the test macro once for each row of the list, and its trailing dots swallow the
    // columns it does not use. With 8-byte pointers row 411 must lie at byte 3288 and the whole
    // table take 698 x 8 = 5584 bytes. The size check after it rules out anything stored behind
    // the last row, which the offsets alone would not show.
    OW_GAME_FUNC_ROWS(OW_TEST_ROW_OFFSET)
#undef OW_TEST_ROW_OFFSET
    EXPECT_EQ(sizeof(GameFuncs), size_t{kGameFuncsRows} * sizeof(void*));
}

// The event log's wrappers fill every row of the table the game hands out, so the bodies behind
// them are what must be whole; a table with holes is named row by row.
TEST(GameFuncsTableTest, EveryRowOfTheGamesTableHasABodyAndAHoleIsNamed) {
    // Read from the inside out: RowBodies takes the game's table and gives the bodies behind its
    // wrappers, RowsWithoutBody lists the rows whose pointer is null, and the report turns that
    // list into text. An empty text means no holes, and a failure prints the names of the rows
    // concerned rather than just a count.
    EXPECT_EQ(RowsWithoutBodyReport(RowsWithoutBody(RowBodies(*GetGameFuncs()))), "");
    // This is a table held by value, so the null pointers set below stay in this test and the
    // game's own table keeps its bodies.
    GameFuncs holes = RowBodies(*GetGameFuncs());
    // Row 0 is among the three holes on purpose: a search that took 0 for "nothing found" would
    // miss it. The other two lie far apart, at 411 and 680, so the scan has to carry on after its
    // first find.
    holes.AnimLoadToSlot = nullptr;
    holes.GruntIsEngaged = nullptr;
    holes.UnitSetScriptMode = nullptr;
    // The rows come back in ascending order, and the report names them in that same order, each
    // with its number, so both expectations depend on it.
    EXPECT_EQ(RowsWithoutBody(holes), (std::vector<int32_t>{0, 411, 680}));
    EXPECT_EQ(RowsWithoutBodyReport(RowsWithoutBody(holes)),
              "script rows without a body: AnimLoadToSlot (row 0), GruntIsEngaged (row 411), "
              "UnitSetScriptMode (row 680)");
}

// Checks the aliases twice: first as data, where each has to lead to a row by name, then as calls,
// where each has to reach that row's pointer. An alias takes no room in the table, whose size is
// exactly one pointer for each row.
TEST(GameFuncsTableTest, EveryAliasCallsItsRow) {
    int32_t count = 0;
    const GameRowAlias* aliases = GameRowAliases(&count);
    // Stops here on an empty list, because the loop below would then run zero times and pass
    // without having checked anything.
    ASSERT_GT(count, 0);
    std::set<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_TRUE(names.insert(aliases[i].alias).second) << aliases[i].alias << " twice";
        // The same lookup serves row names and aliases, so a script reader can use either.
        // "TimeIsStopped", for example, must give row 236, whose own name in the list is
        // "TimeIsRunning"; an alias may read a row quite differently from its name.
        EXPECT_EQ(FindGameRow(aliases[i].alias), aliases[i].row) << aliases[i].alias;
        // Goes through all the row names for each alias, since an alias spelt like some row's name
        // would make the shared lookup ambiguous. A set of the aliases alone would not notice
        // that.
        for (int32_t row = 0; row < kGameFuncsRows; ++row) EXPECT_STRNE(aliases[i].alias, GameRow(row).name);
    }
    // Through the recording table each alias reaches its row with the same arguments.
    CRecordingGameFuncs recording;
    const GameFuncs& table = recording.Table();
    table.MusicHoldIntensity(1);
    // This is the second call, so it is found at index 1 further down, where its third argument is
    // checked. 180 has an exact value in both float and double, so the recorded number can be
    // compared for equality.
    table.MissionSetMapView(6, 0, 180.0f);
    table.TimeIsStopped();
    table.SidesSetEnemies(0, 1);
    table.PlayerCameraFollowUnit(12);
    // Passed as a pointer to four floats. The check at the end reads element 1 back as 0.2, which
    // shows that the recorder took the contents and not just the address.
    const float rectangle[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    table.OverlaySpriteAdd(5, rectangle, 2.5f);
    table.UnitAimAtWaypoint(3, 4, 500u);
    table.FeatureDynamicsUnfreeze(7);
    // These four calls go to rows 412, 414, 415 and 416. Row 413 is "UnitIsRunMode" in the list
    // and is left out, so the numbers are not simply consecutive.
    table.UnitGoCrawl(8);
    table.UnitGoKneel(8);
    table.UnitTakePose(8);
    table.UnitLeavePose(8);
    table.GruntMountLadder(9);
    table.GruntQuery(9);
    // Takes no arguments, like the alias after it, so the row number is the only thing that can
    // tell the two apart: 560 here and 561 for the other.
    table.SetMovieSystemFlag();
    table.SetMovieSystemFlagB();
    table.UnitResetCounter(10);
    // One row for each of the seventeen calls above, in the same order. A call added, removed or
    // moved above needs the same change here, and the two argument checks at the end also count on
    // their calls staying at index 1 and index 5.
    const std::vector<int32_t> expected = {69, 149, 236, 550, 98, 245, 199, 205, 412, 414, 415, 416, 447, 468, 560, 561, 592};
    // Has to be fatal: the loop and the two lines after it index the recorded calls by the
    // expected positions, and with fewer calls they would read past the end.
    ASSERT_EQ(recording.Calls().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(recording.Calls()[i].row, expected[i]) << i;
    // A float argument is read back from the entry's real member; the index 2 is the argument's
    // place in the call, counted from 0.
    EXPECT_EQ(recording.Calls()[1].arguments[2].real, 180.0);
    EXPECT_EQ(recording.Calls()[5].arguments[1].vector[1], 0.2f);
}

// Ties the marks in the row list to the rows written out above, in both directions: a listed row
// without a mark fails, and so does a mark on a row that is not listed. Whoever marks another row
// has to add its number there as well.
TEST(GameFuncsTableTest, EveryRowReadDifferentlyElsewhereCarriesItsMark) {
    // Copied into a set for the lookup by row number, so neither the order of the array nor a
    // number written twice in it changes the result.
    const std::set<int> marked(std::begin(kMarkedRows), std::end(kMarkedRows));
    for (int32_t row = 0; row < kGameFuncsRows; ++row) {
        // An unmarked row has an empty string, not a null pointer, as its first character is read
        // for each row. Having an alias does not by itself call for a mark: row 98 is reached as
        // PlayerCameraFollowUnit above and is not among the marked ones.
        const bool hasMark = GameRow(row).mark[0] != 0;
        EXPECT_EQ(hasMark, marked.count(row) == 1) << "row " << row << " " << GameRow(row).name;
    }
}

}  // namespace
