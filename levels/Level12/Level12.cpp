// Level12: the set-up, the first frame, the per-frame checks, the timers and the routines the
// event handler shares.
#include "levels/Level12/Level12.h"

#include "levels/frame/LevelSpeech.h"

LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 416)

Level12Banks banks;
uint8_t objectiveKeys[OBJ_COUNT];
int32_t contextKind = 0;

namespace {

const float timerLengths[kTimerCount] = {
    2.0f,  1.3f,  7.0f,  1.5f, 3.0f, 2.45f, 2.33f, 3.0f, 3.0f, 3.0f,  // 0-9
    60.0f, 2.0f,  0.125f, 3.0f, 2.5f, 10.0f, 10.0f, 5.0f, 1.5f, 40.0f,  // 10-19
    1.25f, 1.0f,  15.0f, 15.0f, 60.0f, 60.0f, 60.0f, 10.0f, 2.0f, 2.0f,  // 20-29
    2.0f,  2.0f,  2.0f,  1.0f, 1.0f, 1.0f, 7.5f, 7.5f,                   // 30-37
};

// The units the hut check visits, in order.
const int32_t kHutList[kHutListCount] = {257, 258, 259, 161, 162, 261, 262};
// The hut check looks at no more units than this in one frame.
constexpr int32_t kHutCheckMostPerFrame = 6;
constexpr int32_t kHutOccupiedFrames = 7;

// The route's points after the fence, objective stages 4 to 7.
constexpr int32_t kRouteFirstStage = 4;
const int32_t kRoutePoints[4] = {285, 286, 246, 287};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "Upright_relaxed_with_Flashlight.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "Upright_walk_with_Flashlight.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "Upright_relaxed_with_Flashlight.prs"},
    {"STANDING_WALK_WITH_RIFLE", "Upright_walk_with_Flashlight.prs"},
    {"JUMP_ACTION", "Jump.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"LOOK_AT_NOTICE", "Look_at_Notice.prs"},
    {"SURRENDER", "Surrender_Varnek.prs"},
    {"SURRENDER_2", "Surrender_Tallowin.prs"},
    {"STANDING_READING", "Standing_Reading.prs"},
    {"SAT_READING", "Sat_Reading.prs"},
    {"UPRIGHT_PUSH", "Upright_Push_narrow.prs"},
    {"UPRIGHT_PULL", "Upright_Pull_narrow.prs"},
    {"UPRIGHT_PUSH_IDLE", "Upright_Push_Idle_narrow.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.flags = 0;
    s.areaLegal = 0;
    s.spawningArmed = 0;
    s.fencePoint = 0;
    s.unused328 = 0;
    s.pushing = 0;
    s.tallowinPresent = 0;
    s.speakerLine = 0;
    s.pairPresent = 0;
    s.postsCovered = 0;
    s.hutOccupied = 0;
    s.hutOccupiedFrames = 0;
    s.objectiveStage = 0;
    s.cutScene = 0;
    s.tallowinTalk = 0;
    s.talk442 = 0;
    s.patrolTalking = 0;
    contextKind = 0;
    firstFrameDone = 0;
    s.unused324 = -1;
    s.pushedObject = -1;
    s.speakerUnit = -1;
    s.hidingRegion = -1;
    s.patrolUnit = -1;
    s.hutIndex = -1;
    s.campZone = 1;
    s.patrolQueue = 100;
    s.flags2 &= ~0x3FFu;
}

void Activate(const int32_t* objects, int32_t count, bool on) {
    for (int32_t i = 0; i < count; ++i) {
        if (on) {
            Game->HLOActivate(objects[i]);
        } else {
            Game->HLODeactivate(objects[i]);
        }
    }
}

bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }

// ---- Per-frame checks ---------------------------------------------------------------------------

void CampZone() {
    LevelState& s = levelState;
    const int32_t zone = s.campZone;
    int32_t next = zone;
    if (zone == 1) {
        if (PlayerIn(6)) {
            next = 2;
        } else if (!PlayerIn(9)) {
            next = 3;
        }
    } else if (zone == 2) {
        if (PlayerIn(5)) {
            next = 1;
        } else if (!PlayerIn(9)) {
            next = 3;
        }
    } else if (zone == 3) {
        if (PlayerIn(9)) next = PlayerIn(5) ? 1 : 2;
    }
    if (next == zone) return;
    if (zone == 1 && next == 2) {
        Game->HLODeactivate(251);
        Game->HLODeactivate(250);
    }
    if (zone == 2) {
        Game->HLODeactivate(243);
        Game->HLODeactivate(246);
    }
    if (next == 1 && zone == 2) {
        Game->HLOActivate(251);
        Game->HLOActivate(250);
    } else if (next == 2 && zone == 1) {
        Game->HLOActivate(243);
        Game->HLOActivate(246);
    } else if (next == 2 && zone == 3) {
        Game->SpawnPointAddUnit(161, 1);
        Game->SpawnPointAddUnit(162, 1);
    } else if (next == 3) {
        Game->SpawnPointAddUnit(161, 5);
        Game->SpawnPointAddUnit(162, 5);
        s.flags |= LF_BEEN_OUTSIDE;
    }
    s.campZone = next;
}

void Pair() {
    LevelState& s = levelState;
    if (s.pairPresent && PlayerIn(36)) {
        Game->HLODeactivate(266);
        Game->HLODeactivate(265);
        s.pairPresent = 0;
    } else if (!s.pairPresent && PlayerIn(37)) {
        Game->HLOActivate(266);
        Game->HLOActivate(265);
        s.pairPresent = 1;
    }
}

void Exit() {
    LevelState& s = levelState;
    if (s.flags & LF_EXIT_REACHED) return;
    if (PlayerIn(43) || PlayerIn(57) || PlayerIn(58)) {
        MissionSucceed(banks.standard.music);
        s.flags |= LF_EXIT_REACHED;
    }
}

// The workshop found: the player and Tallowin are stopped and the discovery cut-scene plays; its end
// fails the mission. Without the cut-scene in the level's data its end would never come and the
// level would go on as if nothing had been found: the failure ending runs at once.
void Discovery() {
    LevelState& s = levelState;
    if (s.pushedObject != -1) Game->GruntStopPushing(kPlayer, s.pushedObject);
    Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
    Game->UnitRequestActionOrIdle(kTallowin, 1, 125);
    Game->PlayerRequestMovementMode(2);
    if (!StartCutScene("Level12_ManufactureDiscovered", 2, s.sg_gameOrMovieStatus, s.cutScene)) {
        MissionFail(banks.standard.music);
        Game->HudShowMessage(0xB44879F2u);
    }
}

// One living unit of the hut list a frame: one in the hut region keeps the hut occupied for seven
// frames; one at the workshop while the watch is away from its posts discovers it.
void HutCheck() {
    LevelState& s = levelState;
    if (s.flags & LF_DISCOVERED) return;
    if (s.hutOccupiedFrames > 0 && --s.hutOccupiedFrames == 0) s.hutOccupied = 0;
    int32_t unit = -1;
    for (int32_t tried = 0; tried < kHutCheckMostPerFrame && unit == -1; ++tried) {
        s.hutIndex = s.hutIndex >= kHutListCount - 1 || s.hutIndex < 0 ? 0 : s.hutIndex + 1;
        const int32_t candidate = kHutList[s.hutIndex];
        if (Game->HLOIsActive(candidate) && !Game->UnitIsDead(candidate)) unit = candidate;
    }
    if (unit == -1) return;
    if (!Game->UnitInRegion(unit, 26)) return;
    s.hutOccupied = 1;
    s.hutOccupiedFrames = kHutOccupiedFrames;
    if (s.postsCovered || !Game->UnitInRegion(unit, 53) || Game->UnitIsOutOfAction(unit)) return;
    Game->UnitSetAIState(unit, 2);
    s.flags |= LF_DISCOVERED;
    if ((s.flags & LF_CUTTERS_PICKED) && !PlayerIn(26)) return;
    Discovery();
}

void TallowinPresence() {
    LevelState& s = levelState;
    if (s.tallowinPresent && !PlayerIn(26)) {
        Game->UnitStopSpeech(kTallowin);
        Game->HLODeactivate(kTallowin);
        SetWatchCombat(0);
        s.tallowinPresent = 0;
    } else if (!s.tallowinPresent && PlayerIn(26)) {
        Game->HLOActivate(kTallowin);
        SetWatchCombat(1);
        s.tallowinPresent = 1;
    }
}

void Route() {
    LevelState& s = levelState;
    const int32_t step = s.objectiveStage - kRouteFirstStage;
    if (step < 0 || step > 3) return;
    if (Game->UnitNearWaypoint(kPlayer, kRoutePoints[step], 1000.0f) != 1) return;
    Complete(OBJ_D + step);
    Show(OBJ_E + step);
    ++s.objectiveStage;
}

void WireCutters() {
    LevelState& s = levelState;
    if ((s.flags & LF_CUTTERS_AVAILABLE) || !(s.flags & LF_SEARCH_OVER) || s.hutOccupied) return;
    if (Game->UnitIsSpeaking(kTallowin) != 0) return;
    if (Game->UnitsWithinRange(kPlayer, kTallowin, 250.0f, 1) != 1 || !PlayerIn(53)) return;
    if (Game->UnitCanSee(kPlayer, kTallowin, 0, 0) != 1) return;
    Game->HLOActivate(kWireCutters);
    TallowinSpeaks(4);
    s.flags |= LF_CUTTERS_AVAILABLE;
}

// A chase sound behind the player: the given distance against his facing.
void ChaseSound(float distance, int32_t sound) {
    float position[3];
    float rotation[3];
    float direction[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(position, kPlayer);
    Game->HLOGetRotation(rotation, kPlayer);
    Game->ScriptAnglesToDirection(rotation, direction);
    for (int32_t i = 0; i < 3; ++i) position[i] -= distance * direction[i];
    Game->SoundPlayAt(banks.standard.speech, sound, position, 1000.0f);
    Game->UnitSetScriptValueA(240, 0);
    Game->UnitClearThreats(240);
}

void SendTruck() {
    const int32_t passengers[] = {272, 273, 274, 471, 269, 270};
    Game->HLOActivate(kTruck);
    Game->HLOActivate(kDriver);
    Game->UnitStartDistracted(kDriver, 200);
    Game->UnitSetCanMove(kDriver, 0);
    Game->VehicleSetDriving(kTruck, 1);
    Activate(passengers, 6, true);
    Game->VehicleSetValue(kTruck, 1.0f);
    Game->VehicleSetThrottle(kTruck, 35.0f);
    TimerStart(Timers(), 13);
}

void ChaseAndTruck() {
    LevelState& s = levelState;
    if ((s.flags & LF_FENCE_ALARM) && !(s.flags & LF_CHASE_SOUND_1) && PlayerIn(41)) {
        ChaseSound(900.0f, 856);
        s.flags |= LF_CHASE_SOUND_1;
    } else if ((s.flags & LF_FENCE_ALARM) && !(s.flags & LF_CHASE_SOUND_2) && PlayerIn(42)) {
        ChaseSound(1200.0f, 857);
        s.flags |= LF_CHASE_SOUND_2;
    } else if (!(s.flags & LF_TRUCK_SENT) && PlayerIn(40)) {
        SendTruck();
        s.flags |= LF_TRUCK_SENT;
    }
}

void Unit442() {
    LevelState& s = levelState;
    if (s.flags & LF_FENCE_ALARM) return;
    if ((s.flags2 & LF2_442_PRESENT) && Game->PlayerInRegion(27) == 0) {
        Game->HLODeactivate(kUnit442);
        s.flags2 &= ~LF2_442_PRESENT;
    } else if (!(s.flags2 & LF2_442_PRESENT) && Game->PlayerInRegion(27) == 1) {
        Game->HLOActivate(kUnit442);
        s.flags2 |= LF2_442_PRESENT;
    }
}

// The tower's gunner is set on the player; timer 0 is the time he has to get out of sight.
void EnterKillZone(int32_t gunner) {
    Game->UnitAttackFor(gunner, kPlayer, 16);
    Game->UnitSetScriptValueA(gunner, 1);
    TimerStart(Timers(), 0);
    Game->SetAlarmLevel(1, 1);
}

void KillZones() {
    LevelState& s = levelState;
    if (Game->UnitIsDead(kPlayer) || TimerRunning(Timers(), 0)) return;
    if (PlayerIn(39)) {
        EnterKillZone(240);
    } else if (PlayerIn(38)) {
        EnterKillZone(241);
    } else if ((s.flags & LF_BEEN_OUTSIDE) && PlayerIn(34)) {
        EnterKillZone(240);
    }
}

void PatrolAtTheCut() {
    LevelState& s = levelState;
    if (!(s.flags & LF_FENCE_CUT) || (s.flags & LF_FENCE_ALARM)) return;
    int32_t patrol = s.patrolUnit;
    if (Game->UnitInRegion(267, 59)) {
        patrol = 267;
    } else if (Game->UnitInRegion(268, 59)) {
        patrol = 268;
    } else if (Game->UnitInRegion(266, 59) || PlayerIn(61)) {
        patrol = 266;
    }
    if (patrol == -1) return;
    s.patrolUnit = patrol;
    PlayPatrolConversation(patrol, true);
    s.flags |= LF_FENCE_ALARM;
}

void AreaLegal() {
    LevelState& s = levelState;
    static const int32_t kLegal[] = {23, 31, 30, 29, 27, 28, 24, 25, 26};
    static const int32_t kHiding[] = {19, 18, 16, 17, 14, 15, 11, 12, 13};
    for (const int32_t region : kLegal) {
        if (PlayerIn(region)) {
            s.areaLegal = 1;
            return;
        }
    }
    s.areaLegal = 0;
    s.hidingRegion = -1;
    for (const int32_t region : kHiding) {
        if (!PlayerIn(region)) continue;
        if (Alarm() && Game->UnitIsMovementMode0(kPlayer) == 1) s.hidingRegion = region;
        return;
    }
}

void ReturnPair() {
    LevelState& s = levelState;
    s.flags2 = (s.flags2 & ~(LF2_266_ARRIVED | LF2_265_ARRIVED)) | LF2_PAIR_RETURNING;
    Game->UnitStartDistracted(266, 25);
    Game->UnitStartDistracted(265, 25);
    Game->UnitSetWaypoint(266, 171);
    Game->UnitSetWaypoint(265, 163);
    Game->UnitSetAIState(266, 0);
    Game->UnitSetAIState(265, 0);
    Game->UnitResumeWaypoints(266);
    Game->UnitResumeWaypoints(265);
}

void MonitorSpawning() {
    LevelState& s = levelState;
    const bool on = Alarm();
    if (on && !s.spawningArmed) {
        if (!(s.flags & LF_WOOD_HUT_AREA) && (s.campZone == 1 || s.campZone == 2)) Game->SpawnPointSetup(2, 2, 3, 1);
        s.spawningArmed = 1;
        s.flags2 &= ~LF2_PAIR_RETURNING;
    }
    if (on) {
        if (!(s.flags & LF_SEARCH_TRIGGERED) && PlayerIn(53)) {
            TriggerSearch();
            s.flags |= LF_SEARCH_TRIGGERED;
        }
    } else if (s.spawningArmed) {
        Game->SpawnPointReset(2, 0);
        s.spawningArmed = 0;
        if (s.flags & LF_SEARCH_RUNS) EndSearch();
        ReturnPair();
    }
}

void PairBack() {
    LevelState& s = levelState;
    const uint32_t all = LF2_PAIR_RETURNING | LF2_266_ARRIVED | LF2_265_ARRIVED;
    if ((s.flags2 & all) != all) return;
    Game->UnitEndDistracted(266);
    Game->UnitEndDistracted(265);
    Game->UnitSetWaypoint(266, 172);
    Game->UnitSetWaypoint(265, 164);
    Game->UnitSetAIState(266, 0);
    Game->UnitSetAIState(265, 0);
    s.flags2 &= ~LF2_PAIR_RETURNING;
}

void Unit481Seated() {
    LevelState& s = levelState;
    if (!(s.flags2 & LF2_481_WALKS) || Game->UnitNearWaypoint(kUnit481, 316, 100.0f) != 1) return;
    Game->UnitSetAIState(kUnit481, 2);
    s.flags2 &= ~LF2_481_WALKS;
    TimerStart(Timers(), 29);
}

void SearchWoods() {
    LevelState& s = levelState;
    Game->HLOActivate(460);
    Game->HLOActivate(461);
    Game->UnitStartDistracted(460, 25);
    Game->UnitStartDistracted(461, 25);
    Game->UnitSetWaypoint(460, 262);
    Game->UnitSetWaypoint(461, 263);
    Game->UnitResumeWaypoints(460);
    Game->UnitResumeWaypoints(461);
    if (s.flags & LF_FENCE_ALARM) {
        Game->UnitSetDistractedMode3(460);
        Game->UnitSetDistractedMode3(461);
    }
    TimerStart(Timers(), 25);
}

void TriggerDogs() {
    const struct {
        int32_t unit;
        int32_t waypoint;
    } team[] = {{463, 267}, {464, 269}, {465, 268}};
    for (const auto& member : team) Game->HLOActivate(member.unit);
    for (const auto& member : team) Game->UnitStartDistracted(member.unit, 25);
    for (const auto& member : team) Game->UnitSetWaypoint(member.unit, member.waypoint);
    for (const auto& member : team) Game->UnitResumeWaypoints(member.unit);
    Game->UnitAttack(465, kPlayer);
    Game->UnitSetScriptValueA(465, 1);
    Game->HLOSetFlag8Value(465, 1);
    TimerStart(Timers(), 26);
    TimerStart(Timers(), 37);
}

void TriggerWoodHutArea() {
    const int32_t away[] = {254, 251, 250, 240, 241, 243, 246, 247, 261, 262, 136, 256, 481, 266, 265};
    Activate(away, 15, false);
    Game->SpawnPointReset(2, 0);
    Game->UnitSetScriptValueA(321, 0);
    Game->UnitSetScriptValueA(265, 0);
    Game->HLOSetFlag8Value(265, 0);
    Game->HLOSetFlag8Value(266, 0);
    Game->SpawnPointReset(276, 0);
    Game->SpawnPointReset(182, 0);
    Game->SpawnPointReset(275, 0);
    const int32_t there[] = {470, 466, 275};
    Activate(there, 3, true);
}

void OnceEach() {
    LevelState& s = levelState;
    if (!(s.flags & LF_HINT_REGION35) && PlayerIn(35)) {
        Game->HudShowHint(0x4691A2ACu);
        s.flags |= LF_HINT_REGION35;
    }
    if (!(s.flags & LF_WOODS_SEARCHED) && PlayerIn(48)) {
        SearchWoods();
        s.flags |= LF_WOODS_SEARCHED;
    }
    if (!(s.flags & LF_WOOD_HUT_AREA) && PlayerIn(49)) {
        TriggerWoodHutArea();
        s.flags |= LF_WOOD_HUT_AREA;
    }
    if (!(s.flags & LF_DOGS) && PlayerIn(52)) {
        TriggerDogs();
        s.flags |= LF_DOGS;
    }
}

void SearchStart() {
    LevelState& s = levelState;
    if (s.flags & LF_SEARCH_TRIGGERED) return;
    if (s.hutOccupied) {
        TriggerSearch();
        s.flags |= LF_SEARCH_TRIGGERED;
        return;
    }
    if ((s.flags & LF_TALLOWIN_FIRST_LINE) || !PlayerIn(53)) return;
    Game->UnitSetAIState(kTallowin, 2);
    Game->UnitSetWaypoint(kTallowin, -1);
    TallowinSpeaks(1);
    s.flags |= LF_TALLOWIN_FIRST_LINE;
}

void FrameChecks() {
    CampZone();
    Pair();
    Exit();
    HutCheck();
    TallowinPresence();
    Route();
    WireCutters();
    ChaseAndTruck();
    Unit442();
    KillZones();
    PatrolAtTheCut();
    AreaLegal();
    MonitorSpawning();
    PairBack();
    Unit481Seated();
    OnceEach();
    SearchStart();
}

// A searcher goes back to his own post once he has stood 3 s in his state.
void SearcherHome(int32_t timer, int32_t searcher, int32_t replaced) {
    if (Game->UnitTimeInState(searcher) > 3000) {
        Game->HLODeactivate(searcher);
        Game->HLOActivate(replaced);
    } else {
        TimerStart(Timers(), timer);
    }
}

void TimerAction(int32_t timer) {
    const LevelState& s = levelState;
    switch (timer) {
    case 0:
        Game->UnitSay(240, 0, banks.mg42, 5000.0f, nullptr);
        Game->UnitKill(kPlayer);
        UnitKilled(kPlayer);
        break;
    case 2:
        Game->UnitRequestAction(kTallowin, 135);
        Game->UnitSetWaypoint(kTallowin, 98);
        break;
    case 3:
        Game->GruntExitVehicle(274);
        TimerStart(Timers(), 4);
        break;
    case 4:
        Game->GruntExitVehicle(kDriver);
        Game->UnitSetCanMove(kDriver, 1);
        Game->GruntExitVehicle(272);
        TimerStart(Timers(), 5);
        break;
    case 5:
        Game->GruntExitVehicle(471);
        TimerStart(Timers(), 6);
        break;
    case 6: Game->GruntExitVehicle(273); break;
    case 7: SearcherHome(7, 258, 247); break;
    case 8: SearcherHome(8, 259, 241); break;
    case 9: SearcherHome(9, kFerret, kUnit442); break;
    case 13: Game->UnitSetWaypoint(kTruck, 186); break;
    case 15:
        if (!Game->UnitIsSpeaking(kTallowin)) {
            Game->UnitSayDefault(kTallowin, 807, banks.standard.speech, 600.0f);
            TimerStart(Timers(), 15);
        }
        break;
    case 16:
        if (Game->UnitIsSeated(kUnit481) == 1 && Game->UnitNearWaypoint(kUnit481, 317, 100.0f) == 1) {
            Game->UnitRequestAction(kUnit481, 263);
        }
        break;
    case 17: EndSearch(); break;
    case 18:
        if (!(s.flags & LF_SEARCH_TRIGGERED)) {
            TriggerSearch();
            levelState.flags |= LF_SEARCH_TRIGGERED;
        }
        break;
    case 19:
        Game->UnitSetScriptValueA(240, 0);
        Game->UnitClearThreats(240);
        break;
    case 20:
        Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 805);
        break;
    case 21: Game->UnitRequestAction(kTallowin, 134); break;
    case 23:
        Game->UnitSetAIState(258, 0);
        Game->UnitSetAIState(259, 0);
        Game->UnitSetAIState(kFerret, 0);
        break;
    case 24:
        Game->UnitEndDistracted(267);
        Game->UnitEndDistracted(268);
        Game->UnitEndDistracted(321);
        break;
    case 25:
        Game->UnitEndDistracted(460);
        Game->UnitEndDistracted(461);
        Game->UnitSetDistractedMode2(460);
        Game->UnitSetDistractedMode2(461);
        break;
    case 26:
        Game->UnitEndDistracted(463);
        Game->UnitEndDistracted(464);
        Game->UnitEndDistracted(465);
        break;
    case 27:
        if (!Game->UnitIsSpeaking(kTallowin) && !s.postsCovered && !(s.flags & LF_DISCOVERED)) TallowinSpeaks(3);
        break;
    case 28:
        Game->GruntResetItemState(240);
        Game->UnitStopSpeech(240);
        Game->UnitSayDefault(240, 817, banks.standard.speech, 3000.0f);
        break;
    case 29:
        Game->SeatSitDown(317, kUnit481, 0);
        Game->UnitSetAIState(kUnit481, 2);
        break;
    case 33: TallowinSpeaks(2); break;
    case 34: SayLine(kUnit481, 854); break;
    case 35:
        Game->GruntPutAwayItem(240);
        TimerStart(Timers(), 28);
        break;
    case 36:
        Game->UnitSetScriptValueA(265, 0);
        Game->UnitSetScriptValueA(321, 0);
        Game->HLOSetFlag8Value(265, 0);
        break;
    case 37:
        Game->UnitSetScriptValueA(465, 0);
        Game->HLOSetFlag8Value(465, 0);
        break;
    default: break;
    }
}

void ActivateSearchUnits() {
    const int32_t away[] = {247, 241, kUnit442};
    const int32_t searchers[] = {258, 259, kFerret};
    Activate(away, 3, false);
    Activate(searchers, 3, true);
    for (const int32_t unit : searchers) {
        Game->UnitStartDistracted(unit, 50);
        Game->HLOSetFlag8(unit);
        Game->UnitSetAIState(unit, 2);
    }
}

// The searchers' own waypoints after the search.
const struct {
    int32_t unit;
    int32_t waypoint;
} kSearcherHomes[] = {{kFerret, 123}, {258, 132}, {259, 127}};

// EndSearch's part from the targets on: objective B, the flags, timer 16 and the hut guards.
void SearchOverCommon() {
    LevelState& s = levelState;
    Game->UnitClearTarget(258);
    Game->UnitClearTarget(259);
    Complete(OBJ_B);
    s.flags = (s.flags & ~LF_SEARCH_RUNS) | LF_SEARCH_OVER;
    TimerStart(Timers(), 16);
    const struct {
        int32_t unit;
        int32_t waypoint;
    } guards[] = {{261, 136}, {262, 146}};
    for (const auto& guard : guards) {
        if (!Game->UnitInRegion(guard.unit, 26)) continue;
        Game->UnitSetWaypoint(guard.unit, guard.waypoint);
        Game->UnitSetAIState(guard.unit, 0);
        Game->UnitResumeWaypoints(guard.unit);
    }
}

}  // namespace

LevelTimers Timers() {
    return LevelTimers{levelState.timerRunning, levelState.timerRemaining, kTimerCount, &levelState.timerClock,
                       timerLengths};
}

bool Alarm() { return Game->DetectionMonitorIsEnabled() != 0; }

bool BlockingLineRuns() { return levelState.speakerUnit != -1; }

void SayLine(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, unit, line, banks.standard.speech);
}

void ClearLine() { ClearBlockingLine(levelState.speakerLine, levelState.speakerUnit); }

void Complete(int32_t index) { Game->MissionCompleteObjective(Objective(index)); }
void Show(int32_t index) { Game->MissionShowObjective(Objective(index), 1); }

void SetWatchCombat(int32_t on) {
    Game->UnitSetCombatMode(416, on);
    Game->UnitSetCombatMode(414, on);
    Game->UnitSetCombatMode(422, on);
}

void TriggerSearch() {
    const LevelTimers timers = Timers();
    SetWatchCombat(1);
    Game->UnitRequestAction(kUnit481, 0);
    Game->UnitSetTarget(kUnit481, kPlayer);
    Game->UnitStopSpeech(kTallowin);
    TimerStart(timers, 34);
    ActivateSearchUnits();
    TimerStart(timers, 23);
    TimerStart(timers, 27);
    Game->UnitStartDistracted(kTallowin, 80);
    Game->UnitRequestAction(kTallowin, 0);
    levelState.flags |= LF_SEARCH_RUNS;
}

void EndSearch() {
    for (const auto& home : kSearcherHomes) {
        Game->UnitSetWaypoint(home.unit, home.waypoint);
        Game->UnitResumeWaypoints(home.unit);
    }
    SearchOverCommon();
}

void EndSearchEarly() {
    for (const auto& home : kSearcherHomes) Game->UnitEndDistracted(home.unit);
    for (const auto& home : kSearcherHomes) Game->UnitSetWaypoint(home.unit, home.waypoint);
    for (const auto& home : kSearcherHomes) {
        float position[3];
        Game->WaypointGetPosition(position, home.waypoint);
        Game->UnitSetHomePosition(home.unit, position[0], position[1], position[2]);
    }
    SearchOverCommon();
}

void RaiseFenceAlarm() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    const int32_t away[] = {kUnit442, kTallowin, kUnit481, 254, 251, 247, 246};
    Activate(away, 7, false);
    const struct {
        int32_t unit;
        int32_t waypoint;
    } guards[] = {{261, 162}, {262, 161}, {266, 180}, {265, 179}};
    for (const auto& guard : guards) {
        if (Game->UnitIsDead(guard.unit)) continue;
        float position[3];
        Game->UnitStartDistracted(guard.unit, 45);
        Game->UnitSetDistractedMode3(guard.unit);
        Game->WaypointGetPosition(position, guard.waypoint);
        Game->UnitMoveTo(guard.unit, position[0], position[1], position[2]);
    }
    Game->SpawnPointSetup(276, 1, 0, 2);
    Game->SpawnPointSetup(182, 1, 0, 3);
    Game->SpawnPointSetup(275, 1, 0, 4);
    Game->UnitAttack(265, kPlayer);
    Game->UnitSetScriptValueA(265, 1);
    Game->HLOSetFlag8Value(265, 1);
    Game->HLOSetFlag8Value(266, 1);
    TimerStart(timers, 24);
    TimerStart(timers, 36);
    if (Game->PlayerInRegion(59) == 1) {
        Game->HLOActivate(240);
        Game->UnitAttackFor(240, kPlayer, 16);
        Game->UnitSetScriptValueA(240, 1);
        TimerStart(timers, 19);
        Game->UnitSayDefault(240, 816, banks.standard.speech, 3000.0f);
        TimerStart(timers, 35);
    }
    Game->DetectionMonitorEnable(1);
    Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    s.flags |= LF_FENCE_ALARM;
    Game->AllUnitsSetAlertness(3);
}

void StopTruck() {
    Game->VehicleSetValue(kTruck, 0.0f);
    Game->VehicleSetDriving(kTruck, 0);
    TimerStart(Timers(), 3);
    levelState.flags2 |= LF2_TRUCK_STOPPED;
}

void TallowinSpeaks(int32_t selector) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    TimerStop(timers, 15);
    TimerStop(timers, 21);
    switch (selector) {
    case 1:
        Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 849);
        s.flags |= LF_TALLOWIN_FIRST_LINE;
        break;
    case 2:
        Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 850);
        break;
    case 3:
        if (!TimerRunning(timers, 2)) Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 851);
        break;
    case 4:
        Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 852);
        break;
    case 5:
        Game->UnitSetTarget(kTallowin, kPlayer);
        SayLine(kTallowin, 853);
        break;
    case 15:
        Game->UnitRequestAction(kTallowin, 135);
        Game->UnitSetTarget(kTallowin, kPlayer);
        TimerStart(timers, 20);
        break;
    case 16: SayLine(kTallowin, 806); break;
    case 17: SayLine(kTallowin, 807); break;
    default: break;
    }
}

int32_t TallowinSelector() {
    const LevelState& s = levelState;
    if (TimerRunning(Timers(), 20)) return 0;
    if (Alarm() || s.hutOccupied) return 16;
    if (s.flags & LF_LINE_853_ENDED) return 15;
    if ((s.flags & LF_SEARCH_RUNS) && (s.flags2 & LF2_BACK_AT_WORK)) return s.postsCovered ? 16 : 0;
    if ((s.flags & LF_SEARCH_OVER) && (s.flags & LF_CUTTERS_AVAILABLE) && !(s.flags & LF_FENCE_CUT)) return 5;
    return 0;
}

void RecomputePostsCovered() {
    levelState.postsCovered = Game->UnitNearWaypoint(416, 247, 10.0f) == 1 &&
                                      Game->UnitNearWaypoint(414, 249, 10.0f) == 1 &&
                                      Game->UnitNearWaypoint(422, 251, 10.0f) == 1
                                  ? 1
                                  : 0;
}

void UnitKilled(int32_t unit) {
    if (unit != kPlayer && unit != kTallowin && unit != kUnit481) return;
    if (Game->MissionGetEndState() != 0) return;
    MissionFail(banks.standard.music);
}

void PlayPatrolConversation(int32_t patrol, bool lookAtTheCut) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(patrol);
    if (lookAtTheCut) Game->UnitLookAt(patrol, 404);
    s.patrolQueue = Game->SpeechQueueCreate();
    const int32_t lines[] = {816, 817, 819};
    for (const int32_t line : lines) {
        Game->SpeechQueueAddUnitLine(s.patrolQueue, patrol, line, banks.standard.speech, 600.0f, 0, 0);
    }
    Game->SpeechQueuePlay(s.patrolQueue);
    s.patrolTalking = 1;
}

void LevelInit() {
    ResetLevelState();
    banks.standard.music = LoadMusicBank("12");
    banks.standard.level = LoadLevelBank("12");
    banks.mg42 = Game->SoundLoadBank("MG42.sbk");
    banks.wireCutters = Game->SoundLoadBank("WireCutters.sbk");
    banks.dog = Game->SoundLoadBank("Dog.sbk");
    banks.standard.speech = LoadSpeechBank("12");
    Game->AnimLoadStandardSet();
    Game->AnimLoadDogSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadTowerFallSet();
    Game->AnimLoadVehicleSet();
    Game->AnimLoadSittingSet();
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_STANDARD));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_Level12.env");
    Game->MissionLoadMapImages("MAPS_12.img");
    Game->LocaleSetLevelFile("OW_Level12.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    const struct {
        int32_t key;
        int32_t value;
    } points[] = {{2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 5}, {8, 5}, {7, 5}, {275, 4}, {276, 2}, {182, 3}};
    for (const auto& point : points) Game->SpawnPointAdd(point.key, point.value);
    const struct {
        int32_t unit;
        int32_t group;
    } pooled[] = {{161, 1}, {162, 1}, {321, 4}, {267, 2}, {268, 3}};
    for (const auto& unit : pooled) Game->SpawnPointAddUnit(unit.unit, unit.group);
    const struct {
        int32_t key;
        int32_t kind;
        int32_t target;
    } followUps[] = {{2, 1, kPlayer}, {3, 1, kPlayer}, {4, 1, kPlayer},  {5, 1, kPlayer},  {6, 1, kPlayer},
                     {8, 1, kPlayer}, {7, 1, kPlayer}, {275, 2, 222}, {276, 2, 213}, {182, 2, 183}};
    for (const auto& followUp : followUps) Game->SpawnPointSetFollowUp(followUp.key, followUp.kind, followUp.target);

    const int32_t regions[] = {3, 4, 1, 2, 20, 21, 22};
    for (const int32_t region : regions) Game->RegionSetValueOn(region, 3);

    s.postsCovered = 0;
    Game->UnitTeleportToWaypoint(416, 248);
    Game->UnitTeleportToWaypoint(414, 250);
    Game->UnitTeleportToWaypoint(422, 252);
    Game->UnitTeleportToWaypoint(422, 251);
    const struct {
        int32_t unit;
        int32_t from;
        int32_t to;
        float word;
    } tracks[] = {{416, 248, 247, 120.0f}, {414, 250, 249, 80.0f}, {422, 252, 251, 80.0f}};
    for (const auto& track : tracks) {
        float from[3];
        float to[3];
        Game->WaypointGetPosition(from, track.from);
        Game->WaypointGetPosition(to, track.to);
        Game->FeatureSetPushTrack(track.unit, from, to, 10.0f, track.word, Game->SoundGetInterfaceBank(), 965, 1, 1);
    }

    SetWatchCombat(0);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    s.flags2 |= LF2_442_PRESENT;

    Game->UnitSetFlagH(kTruck, 0);
    Game->GruntGiveItem(kUnit481, 482);
    Game->GruntSelectItemByKey(kUnit481, 482);
    Game->GruntSetMovementState(kUnit481, 308);
    Game->UnitDisableBehaviour(275, 4);

    s.campZone = 1;
    s.sg_gameOrMovieStatus = 2;
    s.pairPresent = 1;

    Game->UnitDisableDamage(kTallowin);
    Game->UnitDisableDamage(kUnit481);
    Game->UnitDisableDamage(kUnit442);
    Game->UnitSetFlagG(461, 0);
    Game->UnitSetFlagG(460, 0);
}

void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2) return;
    if (Game->MissionGetEndState() != 0) return;
    FrameChecks();
    TimersRun(Timers(), &TimerAction);
}

// The hut index picks an entry of the hut list, the fence point a fence piece pair and the
// objective stage a route point: a saved block with any of them outside its table is refused.
// The other words are only compared or passed on as ids.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    if (s.hutIndex < -1 || s.hutIndex >= kHutListCount) return false;
    if (s.fencePoint < 0 || s.fencePoint > 3) return false;
    return s.objectiveStage >= 0 && s.objectiveStage <= 8;
}
