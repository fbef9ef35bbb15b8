// Level19: the set-up, the spawn points, the first frame and the per-frame checks.
#include "levels/Level19/Level19.h"

#include "levels/frame/LevelSpeech.h"

// The per-frame checks rarely call one another; they pass results through this block. One check
// sets a bit in flagsA, flagsB or flagsC, and another tests it later in the same frame or on a
// following one. Most bits also act as latches that keep a step from running on every frame, so
// clearing one makes its step possible again.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 500)

LevelBanks banks;
// FirstFrameInit fills entry i from row i of kObjectives, with the key from MissionAddObjective
// cut down to one byte.
uint8_t objectiveKeys[OBJ_COUNT];
// The chicken group this start made; a load keeps it over the saved handle.
int32_t chickenGroupThisStart = -1;

// Entry i is the unit attached to spawn point i, so the order must match kSpawnRows: point 1 has
// unit 135 here and key 129 there. Index 0 holds -1 and is not in kAddOrder, so it is not handed
// to the game.
const int32_t kSpawnSoldiers[kSpawnPointCount] = {-1,  135, 192, 149, 193, 195, 202, 213, 293, 196,
                                                  295, 198, 294, 205, 207, 204, 206, 203, 146, 268,
                                                  266, 267, 200, 190, 237, 238, 224, 225, 226};

namespace {

// Length of timer i in seconds. The 34.0 of timer 23 matches the 34000 that StartConvoy gives the
// HUD countdown, so change the two together. Timer 5 is also started with a random length in place
// of its 20.0.
const float timerLengths[kTimerCount] = {3.0f, 3.0f, 2.0f, 2.5f, 1.0f, 20.0f, 0.6f, 0.8f, 1.0f,
                                         1.3f, 1.7f, 2.0f, 0.6f, 0.8f, 1.0f, 1.3f, 1.7f, 2.0f,
                                         2.2f, 2.4f, 2.6f, 2.8f, 3.0f, 34.0f, 2.5f, 10.0f};

// Key and lives are starting values that SetUpSpawnPoints copies into the state block, where they
// change during play. The pair is read straight from this table and is not copied.
struct SpawnRow {
    int32_t key;
    int32_t lives;
    int32_t pairA;
    int32_t pairB;
};
// Point i's key, lives and follow-up pair (index 0 unused).
const SpawnRow kSpawnRows[kSpawnPointCount] = {
    {-1, 0, 0, 0},    {129, 2, 2, 98},  {137, 2, 2, 48},  {138, 2, 2, 58}, {139, 2, 2, 67},
    {136, 2, 2, 74},  {135, 2, 2, 88},  {115, 2, 2, 104}, {124, 1, 0, 0},  {123, 1, 0, 0},
    {210, 1, 0, 0},   {121, 1, 0, 0},   {120, 1, 2, 20},  {118, 2, 2, 94}, {116, 1, 0, 0},
    {92, 2, 0, 0},    {117, 2, 0, 0},   {130, 2, 0, 0},   {131, 2, 0, 0},  {239, 1, 0, 0},
    {249, 1, 0, 0},   {252, 1, 0, 0},   {119, 1, 2, 46},  {125, 2, 2, 82}, {191, 2, 0, 0},
    {190, 2, 0, 0},   {132, 2, 1, 127}, {133, 2, 1, 127}, {134, 2, 1, 127},
};
// Holds every point from 1 to 28 exactly once. A point left out would get neither its key nor its
// soldier.
const int32_t kAddOrder[] = {4, 7, 8, 9, 10, 11, 12, 1, 2, 3, 5, 22, 23, 6, 13, 14,
                             15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28};
// Points 15 to 21 are left out; their rows have a 0, 0 pair. Giving one of them a real pair in
// kSpawnRows has no effect until it is listed here too.
const int32_t kFollowUpOrder[] = {4, 7, 8, 9, 10, 11, 12, 1, 2, 3, 5, 22, 23, 6, 13, 14, 24, 25, 26, 27, 28};

// The list is passed without a count, so the closing -1 has to stay last.
const int32_t kGuard132Waypoints[] = {21, 28, 29, 30, 31, 32, 18, 19, 22, 23, 24, 25, 26, 27, -1};
// CutRoutes and RestoreRoutes both walk this table, so what is reconnected is exactly what was
// cut. LevelInit tests the pair 241, 240 to learn whether the set is cut, so that pair has to stay
// in it.
const int32_t kRoutePairs[10][2] = {{241, 240}, {241, 242}, {241, 243}, {240, 242}, {243, 242},
                                    {243, 238}, {243, 239}, {242, 238}, {242, 239}, {239, 238}};
// The same four units that kSpawnSoldiers gives to points 15 to 18.
const int32_t kSquad[] = {204, 206, 203, 146};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SURRENDER", "Surrender_Tallowin.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
    {"PLUNGE_DETONATOR", "Plunge_Detonator.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// FirstFrameInit sets a unit when it is 0 or more and a value when it is not 0. The row for region
// 40 with kPrisoner sets just the unit; the row for region 43 with -1 and 17 sets just the value.
struct ObjectiveRow {
    uint32_t textId;
    int32_t region;
    uint32_t noteId;
    int32_t unit;   // -1 none
    int32_t value;  // 0 none
};
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x70572b39u, 40, 0x71e1c89fu, kPrisoner, 0}, {0x70572b8fu, 40, 0x1f98dcc7u, kGuard, 0},
    {0x70572b54u, 41, 0xabc93b57u, 221, 0},      {0x70572bd4u, 42, 0xa8a456ebu, -1, 0},
    {0x70572b0fu, 43, 0x1cf5b17bu, -1, 17},      {0x70572bb9u, 44, 0x728ca523u, -1, 177},
    {0x70572b62u, 45, 0xc6dd42b3u, 59, 0},       {0x70572bf9u, 46, 0x733a13fdu, 227, 0},
    {0x70572b22u, 47, 0xc76bf46du, -1, 215},
};

// Clears the flags, timers and conversation state. The spawn keys and lives are left to
// SetUpSpawnPoints, and the chicken group and play status to LevelInit, so this has to run before
// them.
void ResetLevelState() {
    LevelState& s = levelState;
    s.flagsA = s.flagsB = s.flagsC = 0;
    s.waveCount = 0;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    s.playerSubRegion = 0;
    s.conversation = 0;
    s.speechQueue = 100;
    s.reserved = 0;
    s.lastLine = 0;
    s.lastSpeaker = -1;
    s.cutScene = 0;
    s.guardStruck = 0;
    firstFrameDone = 0;
}

// Copies the rows into the state block first, because the later calls and ArmSpawnPoint take their
// keys from there. Point 1, for example, ends up with key 129, two lives, unit 135 and follow-up
// pair 2, 98.
void SetUpSpawnPoints() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kSpawnPointCount; ++i) {
        s.spawnKeys[i] = kSpawnRows[i].key;
        s.spawnLives[i] = kSpawnRows[i].lives;
    }
    Game->SpawnPointSetMaxLive(5);
    // Three separate passes: every point is added before a unit is attached to one, and the
    // follow-up pairs come last.
    for (const int32_t i : kAddOrder) Game->SpawnPointAdd(s.spawnKeys[i], i);
    for (const int32_t i : kAddOrder) Game->SpawnPointAddUnit(kSpawnSoldiers[i], i);
    for (const int32_t i : kFollowUpOrder) {
        Game->SpawnPointSetFollowUp(s.spawnKeys[i], kSpawnRows[i].pairA, kSpawnRows[i].pairB);
    }
}

// Undoes CutRoutes: reconnects all ten pairs, asks for one repath after the last of them, then
// drops the flag that records the cut.
void RestoreRoutes() {
    for (const auto& pair : kRoutePairs) Game->RouteConnect(pair[0], pair[1], 1, 32, 400.0f);
    Game->RouteRepathAfterCuts();
    levelState.flagsC &= ~C_ROUTES_CUT;
}

void Blast(int32_t waypoint, int32_t building, float strength) {
    Game->BlastAtWaypointByUnit(waypoint, building, 1000.0f, strength, 1);
}

// Reached from timer 1 and from the region 38 check in Watches. It sends 156 to waypoint 169 and
// 157 to waypoint 160, the same places where OfficersStandGround later pins them.
void UnloadOfficers() {
    Game->GruntExitVehicle(156);
    Game->GruntExitVehicle(157);
    Game->UnitSetCanMove(156, 1);
    Game->UnitSetCanMove(157, 1);
    Game->UnitSetWaypoint(156, 169);
    Game->UnitSetWaypoint(157, 160);
    Game->UnitResumeWaypoints(156);
    Game->UnitResumeWaypoints(157);
    Game->UnitSetDistractedMode3(156);
    Game->UnitSetDistractedMode3(157);
    Game->HLOActivate(227);
}

// Fixes both officers at their waypoints. They lose their route and their freedom to move before
// being placed, and are frozen last. Swapping C_OFFICER_WATCH for C_OFFICERS_PLACED keeps Watches
// from repeating this and keeps timer 1 from sending the officers walking again.
void OfficersStandGround() {
    LevelState& s = levelState;
    const int32_t officers[2][2] = {{156, 169}, {157, 160}};
    Game->UnitEndDistracted(156);
    Game->UnitEndDistracted(157);
    for (const auto& o : officers) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, o[1]);
        Game->UnitSetHomePosition(o[0], position[0], position[1], position[2]);
    }
    for (const auto& o : officers) Game->UnitSetWaypoint(o[0], -1);
    for (const auto& o : officers) Game->UnitSetCanMove(o[0], 0);
    for (const auto& o : officers) Game->UnitPlaceAtWaypointAndForget(o[0], o[1]);
    for (const auto& o : officers) Game->UnitSetAIState(o[0], 2);
    for (const auto& o : officers) Game->HLOSetFrozen(o[0], 1);
    Game->UnitSetTarget(157, kPlayer);
    Game->UnitSetTarget(156, kPlayer);
    Game->HLOSetDamageable(157, 1);
    s.flagsA |= A_OFFICER_OUT;
    // StartConvoy made 55 undamageable, so that is lifted before the vehicle is destroyed. 59 was
    // not protected there and needs no such call.
    Game->HLOSetDamageable(55, 1);
    Game->VehicleDestroy(59);
    Game->VehicleDestroy(55);
    // After 2.5 seconds timer 24 makes 155, 156 and 157 damageable again, which StartConvoy had
    // switched off. 157 already became so a few lines above.
    StartTimer(24);
    s.flagsC = (s.flagsC & ~C_OFFICER_WATCH) | C_OFFICERS_PLACED;
}

// Sets A_CONVOY_STARTED, which the region 29 check in Watches tests, so that check starts the
// convoy once.
void StartConvoy() {
    const int32_t crew[] = {155, 156, 157, 154, 152, 55, 59, 58};
    for (const int32_t h : crew) Game->HLOActivate(h);
    for (const int32_t u : Ids({155, 156, 157, 154})) Game->UnitStartDistracted(u, 200);
    for (const int32_t v : Ids({55, 59, 58})) Game->VehicleSetDriving(v, 1);
    for (const int32_t u : Ids({155, 156, 157, 154, 152})) Game->UnitSetCanMove(u, 0);
    // The chain runs 55, 59, 58: 59 is linked to the other two, and the -1 for 58 marks that
    // nothing follows it.
    Game->VehicleSetConvoy(59, 55, 58, 850.0f);
    Game->VehicleSetConvoy(58, 59, -1, 850.0f);
    Game->VehicleSetValue(55, 0.37f);
    Game->SpawnPointSetMaxLive(0);
    for (const int32_t h : Ids({55, 155, 156, 157})) Game->HLOSetDamageable(h, 0);
    // Timer 23 and the HUD countdown both last 34 seconds. If the timer runs out, TimerAction
    // clears the HUD; if the convoy is halted sooner, StopConvoy ends both.
    StartTimer(23);
    Game->HudStartTimer(34000);
    levelState.flagsA |= A_CONVOY_STARTED;
}

// Does not check whether the wave is already armed. Both callers test B_ALARM_WAVE first and set
// it afterwards, and a new caller has to do the same.
void ArmAlarmWave() {
    for (const int32_t i : Ids({22, 23, 6, 14})) ArmSpawnPoint(i);
}

// Stages the scene between the guard and the prisoners: control is taken from the player, the
// camera switched on and the two-line queue started. Watches sets C_CONFRONTATION right after the
// call so that it does not start again on the next frame.
void GuardConfrontation() {
    LevelState& s = levelState;
    Game->DetectionMonitorClearFlag();
    for (const int32_t u : Ids({kPrisoner, kPrisoner2, kGuard})) Game->UnitSetFlagG(u, 0);
    Game->UnitRequestActionOrIdle(kPrisoner, 0, 125);
    Game->UnitRequestActionOrIdle(kPrisoner2, 0, 125);
    Game->UnitFaceUnit(kPrisoner, kGuard, 16);
    Game->UnitFaceUnit(kPrisoner2, kGuard, 16);
    Game->UnitSetTarget(kGuard, kPrisoner);
    Game->UnitAttack(kGuard, kPrisoner);
    Game->PlayerSetControl(0);
    Game->CameraSetActive(1);
    // Timer 5 would repeat kLine849, which is also the first line of the queue, so it is stopped
    // and the blocking line forgotten before the queue starts.
    StopTimer(5);
    ClearBlocking();
    StartGuardQueue();
    s.conversation = 1;
}

// ---- Per-frame checks -------------------------------------------------------------------------

void SpawnAreaChecks() {
    LevelState& s = levelState;
    // No spawn point is closed here while the guard is alive.
    if (!(s.flagsA & A_GUARD_DEAD)) return;
    // Open from the moment RegionTriggers arms the inner points until CheckAreaCleared reports the
    // areas done. Region 16 counts as being in each area, but one step is taken per frame: a
    // player who stands there from the start closes points 7 to 12 on the first frame, then points
    // 1, 2, 5, 4 and 3 on the next five.
    if (!(s.flagsA & A_AREAS_CLEARED) && (s.flagsA & A_INNER_AREAS)) {
        const bool in16 = PlayerIn(16);
        if (!(s.flagsA & A_AREA_7_12) && in16) {
            for (int32_t i = 7; i <= 12; ++i) DisableSpawnPoint(i);
            s.flagsA |= A_AREA_7_12;
        } else {
            struct Area {
                uint32_t bit;
                int32_t region;
                int32_t point;
                const char* name;
            };
            // The printed names count from 0 and the points from 1, so "Disabled SP0" closes point
            // 1.
            const Area areas[] = {{A_AREA_SP0, 19, 1, "Disabled SP0"}, {A_AREA_SP1, 14, 2, "Disabled SP1"},
                                  {A_AREA_SP4, 15, 5, "Disabled SP4"}, {A_AREA_SP3, 20, 4, "Disabled SP3"},
                                  {A_AREA_SP2, 21, 3, "Disabled SP2"}};
            for (const Area& area : areas) {
                if ((s.flagsA & area.bit) || !(in16 || PlayerIn(area.region))) continue;
                Game->ScriptDebugPrint(area.name);
                DisableSpawnPoint(area.point);
                s.flagsA |= area.bit;
                break;
            }
        }
        // Asked on every frame while the areas are open, because waveCount may reach 0 after the
        // last area bit has been set.
        CheckAreaCleared();
    }
    // These four closures form one chain, so at most one happens per frame; another that is also
    // due waits for the next frame. Each has its own bit and runs once.
    if (!(s.flagsA & A_SP5_OFF) && PlayerIn(22)) {
        Game->ScriptDebugPrint("Disabled SP5");
        DisableSpawnPoint(6);
        s.flagsA |= A_SP5_OFF;
    } else if (!(s.flagsB & B_COMBAT_OFF) && PlayerIn(24)) {
        Game->ScriptDebugPrint("Disabled SG_COMBAT_1-4");
        for (int32_t i = 15; i <= 18; ++i) DisableSpawnPoint(i);
        s.flagsB |= B_COMBAT_OFF;
    } else if (!(s.flagsA & A_FINAL_WAVE_OFF) && PlayerIn(11)) {
        Game->ScriptDebugPrint("Disabled Finalwave");
        for (int32_t i = 26; i <= 28; ++i) DisableSpawnPoint(i);
        s.flagsA |= A_FINAL_WAVE_OFF;
    } else if (!(s.flagsB & B_MG_OFF) && (PlayerIn(13) || PlayerIn(12))) {
        Game->ScriptDebugPrint("Disabled MG_GUNNER");
        DisableSpawnPoint(23);
        s.flagsB |= B_MG_OFF;
    }
}

// One branch at most acts per frame, and the order of the tests is their priority. Each trigger
// sets a bit so that it does not fire again.
void RegionTriggers() {
    LevelState& s = levelState;
    if (!(s.flagsA & A_INNER_AREAS) && PlayerIn(18)) {
        // While the guard lives, region 18 gives a single warning and arms nothing. Once he is
        // dead, the same region arms the inner points and opens the area checks in
        // SpawnAreaChecks.
        if (!(s.flagsC & C_WARNING) && !(s.flagsA & A_GUARD_DEAD)) {
            Game->HudShowMessage(0x81b919c1u);
            s.flagsC |= C_WARNING;
        } else if (s.flagsA & A_GUARD_DEAD) {
            // Points 1, 2 and 5 are not armed here, although SpawnAreaChecks closes them along
            // with these eight.
            for (const int32_t i : Ids({7, 8, 9, 10, 11, 12, 3, 4})) ArmSpawnPoint(i);
            s.flagsA |= A_INNER_AREAS;
        }
    } else if (!(s.flagsA & A_MID_REGION) && (s.flagsA & A_AREAS_CLEARED) && PlayerIn(6)) {
        if (s.flagsA & A_GUARD_DEAD) {
            Game->PlayerRequestMovementMode(2);
            Game->GruntGiveItem(kArlise, 223);
            Game->GruntSelectItemByKey(kArlise, 223);
            PlayCutScene("ArliseOnBridge", 3);
        }
        Game->ScriptDebugPrint("Triggered Region Mid (Arlise)");
        s.flagsA |= A_MID_REGION;
    } else if (!(s.flagsC & C_SG11) && (s.flagsA & A_AREAS_CLEARED) && PlayerIn(24)) {
        for (const int32_t i : Ids({19, 20, 21})) ArmSpawnPoint(i);
        Game->ScriptDebugPrint("Triggered SG11,12,13");
        s.flagsC |= C_SG11 | C_SG12;
    } else if (!(s.flagsA & A_FINAL_WAVE) && PlayerIn(10)) {
        Game->HLODeactivate(200);
        for (const int32_t i : Ids({26, 27, 28})) ArmSpawnPoint(i);
        s.flagsA |= A_FINAL_WAVE;
    }
}

// The first matching outcome wins, and a mission that already has an end state is left alone. A
// player who dies in region 0 with the dossier therefore fails, because death is tested before the
// final cut-scene.
void EndChecks() {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0) return;
    if (Game->UnitIsDead(kPlayer) == 1) {
        MissionFail(banks.music);
    } else if (Game->HLOIsActive(59) == 1 && Game->UnitIsDead(59) == 0 && UnitIn(59, 16)) {
        FailMission(0xfb0f1324u);
    } else if ((s.flagsA & A_DOSSIER) && (s.flagsA & A_GUARD_DEAD) && UnitIn(kPlayer, 0)) {
        Game->SetMovieSystemFlagB();
        PlayCutScene("Level19_End_Level", 5);
    }
}

// TimersRun receives this as its callback, with the timer's index. Of the cases here, only 0 and 5
// start their own timer again.
void TimerAction(int32_t timer) {
    switch (timer) {
    case 0: {
        Game->ScriptDebugPrint("STOPPING WAIT TMER: HLO_RESISTANCE_GUARD1");
        const int32_t w = Game->UnitPickWaypointInRange(132, 300.0f, kGuard132Waypoints);
        // With no waypoint in range, timer 0 runs another 3 seconds and the search is repeated.
        // Once one is found the timer is not restarted here.
        if (w == -1) {
            StartTimer(0);
        } else {
            Game->UnitSetWaypoint(132, w);
            Game->ScriptDebugPrintf("NEW ROUTE SELECTED: HLO_RESISTANCE_GUARD1 - WAYPOINT %d", w);
        }
        break;
    }
    case 1:
        // OfficersStandGround may have placed the officers during the 3 seconds since StopConvoy.
        // Unloading them then would let them move and send them off again.
        if (!(levelState.flagsC & C_OFFICERS_PLACED)) UnloadOfficers();
        Game->GruntExitVehicle(155);
        Game->UnitSetCanMove(155, 1);
        Game->UnitEndDistracted(155);
        Game->UnitSetWaypoint(55, -1);
        Game->VehicleSetDriving(55, 0);
        break;
    case 2:
        Game->GruntExitVehicle(154);
        Game->UnitEndDistracted(154);
        Game->UnitSetCanMove(154, 1);
        // Tells HaltRearTruck that 154 is already out, so that timer 2 is not started a second
        // time.
        levelState.flagsB |= B_REAR_OUT;
        break;
    case 4:
        Game->UnitSetWaypoint(kArlise, 108);
        Game->UnitStartDistracted(kArlise, 200);
        Game->UnitSetDistractedMode3(kArlise);
        break;
    case 5:
        // The line repeats after a random 7 to 25 seconds as long as the guard is alive, free and
        // detection is off. When one of these fails the timer is not restarted, which ends the
        // repetition.
        if (Game->UnitIsDead(kGuard) == 0 && !(levelState.flagsA & A_GUARD_DEAD) &&
            Game->DetectionMonitorIsEnabled() == 0 && Game->GruntIsCaptured(kGuard) == 0) {
            SayBlocking(kGuard, kLine849);
            TimerStartFor(Timers(), 5, Game->RandomFloat(7.0f, 25.0f));
        }
        break;
    // Timers 6 to 11 have rising lengths, 0.6 to 2.0 seconds, so when started together they go off
    // in case order. Timer 11 comes last and destroys 235, the building that the earlier blasts
    // name.
    case 6:
        Game->CameraStartShake(5.0f, 0.0f, 2000.0f, 0);
        Blast(275, 235, 100.0f);
        break;
    case 7: Blast(272, 235, 100.0f); break;
    case 8: Blast(274, 235, 100.0f); break;
    case 9: Blast(271, 235, 100.0f); break;
    case 10: Blast(273, 235, 100.0f); break;
    case 11:
        Blast(276, 235, 100.0f);
        Game->HLOSetDamageable(235, 1);
        Game->UnitKill(235);
        Game->UnitPlaceAtWaypointAndForget(207, 116);
        Game->UnitEndDistracted(207);
        Game->UnitSetWaypoint(207, -1);
        break;
    case 12:
        Game->CameraStartShake(5.0f, 0.0f, 3000.0f, 0);
        Blast(146, 236, 0.0f);
        break;
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 20: {
        // Indexed by timer minus 13: timer 13 takes 222 and timer 20 the last entry, 267. The
        // table needs one entry for each case label above.
        const int32_t waypoints[] = {222, 267, 221, 143, 219, 146, 222, 267};
        Blast(waypoints[timer - 13], 236, 0.0f);
        break;
    }
    case 21:
        // 236 is made damageable before it is killed, then replaced by 278. The remaining blasts,
        // here and in timer 22, name 278 because 236 is no longer active.
        Game->HLOSetDamageable(236, 1);
        Game->UnitKill(236);
        Game->HLODeactivate(236);
        Game->HLOActivate(278);
        Blast(143, 278, 0.0f);
        break;
    case 22: Blast(267, 278, 0.0f); break;
    case 23: Game->HudStartTimer(0); break;
    case 24:
        for (const int32_t u : Ids({155, 156, 157})) Game->HLOSetDamageable(u, 1);
        break;
    case 25:
        Game->HudShowMessage(0x020e987fu);
        Game->SoundPlayMusic(banks.music, 25, 1);
        Game->MissionSetFlag(0);
        Game->MissionEnd(1, 1);
        break;
    default: break;
    }
}

// Tried every frame until all conditions hold, then latched by B_RESCUE_DONE. It is no longer
// tried once the inner areas are open.
void RescueFollowUp() {
    LevelState& s = levelState;
    if ((s.flagsB & B_RESCUE_DONE) || (s.flagsA & A_INNER_AREAS)) return;
    const uint32_t needB = B_GUARD167 | B_GUARD168 | B_GUARD169 | B_GUARD133 | B_ITEM221;
    // Comparing with the whole mask requires all five B bits; a plain test for non-zero would pass
    // with just one of them.
    if (!(s.flagsC & C_GUARD132) || (s.flagsB & needB) != needB) return;
    // Without the first talk the prisoner gets no orders, but the step still counts as done, so he
    // is not sent to waypoint 45 from here later.
    if (s.flagsA & A_FIRST_TALK) {
        Game->UnitSetWaypoint(kPrisoner, 45);
        Game->UnitResumeWaypoints(kPrisoner);
        Game->UnitSetDistractedMode3(kPrisoner);
    }
    s.flagsC &= ~C_AT_44;
    s.flagsB |= B_RESCUE_DONE;
}

// Maps regions 32 to 37 to 1 to 6, so region 34 gives 3. Where regions overlap the lowest number
// wins, and 0 means the player is in none of them.
int32_t PlayerSubRegion() {
    for (int32_t k = 1; k <= 6; ++k) {
        if (PlayerIn(31 + k)) return k;
    }
    return 0;
}

// Gives the squad new orders when the player's sub-region changes, and not on every frame. It
// works between the fall of building 236 and the first visit to sub-region 6.
void SquadFollow() {
    LevelState& s = levelState;
    if (!(s.flagsC & C_BUILDING236_DOWN) || (s.flagsC & C_SQUAD_DONE)) return;
    // The stored sub-region holds until the player leaves it, even if a lower-numbered one
    // overlaps it. Going from region 33 to region 36 changes 2 to 5 and picks waypoint 237.
    // Leaving for no sub-region stores 0 and gives no orders, so the squad keeps its last ones.
    const int32_t k = s.playerSubRegion;
    if ((k == 0 && PlayerSubRegion() != 0) || (k >= 1 && k <= 6 && !PlayerIn(31 + k))) {
        s.playerSubRegion = PlayerSubRegion();
        s.flagsC |= C_SUBREGION_CHANGED;
    }
    if (!(s.flagsC & C_SUBREGION_CHANGED)) return;
    const int32_t assaultWaypoints[] = {230, 231, 232, 233, 237};
    if (s.playerSubRegion >= 1 && s.playerSubRegion <= 5) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->WaypointGetPosition(position, assaultWaypoints[s.playerSubRegion - 1]);
        for (const int32_t u : kSquad) Game->UnitSetAssaultPoint(u, 0, position);
        for (const int32_t u : kSquad) Game->UnitSetMinAlertness(u, 4);
        for (const int32_t u : kSquad) Game->UnitStartDistracted(u, 5);
        for (const int32_t u : kSquad) Game->UnitSetDistractedMode3(u);
    } else if (s.playerSubRegion == 6) {
        // Points 15 and 16 change from keys 92 and 117 to 250 and 251. The new keys must be stored
        // before ArmSpawnPoint, which reads them from the state block, and DisableSpawnPoint will
        // use them from then on too.
        s.spawnKeys[15] = 250;
        s.spawnKeys[16] = 251;
        s.spawnLives[15] = 1;
        s.spawnLives[16] = 1;
        Game->SpawnPointAdd(250, 15);
        Game->SpawnPointAdd(251, 16);
        ArmSpawnPoint(15);
        ArmSpawnPoint(16);
        s.flagsC |= C_SQUAD_DONE;
    }
    s.flagsC &= ~C_SUBREGION_CHANGED;
}

// Apart from the hints, these blocks are independent of one another, so several can act on the
// same frame.
void Watches() {
    LevelState& s = levelState;
    // Chickens.
    if (PlayerIn(27)) {
        // B_CHICKENS remembers that the group was set off, so the mode is switched once on the way
        // in and once on the way out, not on every frame.
        if (!(s.flagsB & B_CHICKENS) && Game->InputIsActionHeld(47) == 0) {
            Game->UnitTarget(132, kPlayer);
            Game->CritterGroupSetGoMode(s.chickenGroup, 1);
            s.flagsB |= B_CHICKENS;
        }
    } else if (s.flagsB & B_CHICKENS) {
        Game->CritterGroupSetGoMode(s.chickenGroup, 0);
        s.flagsB &= ~B_CHICKENS;
    }
    // Guard 129's line.
    if (!(s.flagsA & A_GUARD_LINE) && Game->UnitInRegion(kPlayer, 2) != 0 && Game->DetectionMonitorIsEnabled() == 0) {
        SayBlocking(kGuard, kLine849);
        TimerStartFor(Timers(), 5, Game->RandomFloat(7.0f, 25.0f));
        s.flagsA |= A_GUARD_LINE;
    }
    // When detection comes on, the guard drops his line. Clearing A_GUARD_LINE lets the block
    // above start it again once detection is off and the player is in region 2.
    if ((s.flagsA & A_GUARD_LINE) && !(s.flagsA & A_GUARD_DEAD) && Game->DetectionMonitorIsEnabled() == 1) {
        Game->UnitClearThreats(kGuard);
        Game->UnitEndDistracted(kGuard);
        Game->UnitClearTarget(kGuard);
        // Speech and timer are stopped only if the blocking line is this one. lastLine keeps just
        // 16 bits, so the test relies on kLine849 fitting in them.
        if (s.lastLine == kLine849) {
            Game->UnitStopSpeech(kGuard);
            s.lastLine = 0;
            StopTimer(5);
        }
        s.flagsA &= ~A_GUARD_LINE;
    }
    if ((s.flagsA & A_GUARD_DEAD) && !(s.flagsA & A_TARGET_PLAYER) && PlayerIn(9)) {
        Game->UnitSetTarget(kPrisoner, kPlayer);
        Game->UnitSetTarget(kPrisoner2, kPlayer);
        s.flagsA |= A_TARGET_PLAYER;
    }
    // From the alarm wave on, detection is held on: each frame either moves the attack time up to
    // now or, if the monitor was switched off, enables it again.
    if (s.flagsB & B_ALARM_WAVE) {
        if (Game->DetectionMonitorIsEnabled() != 0) {
            Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        } else {
            Game->DetectionMonitorEnable(1);
            Game->SetAlarmLevel(1, 1);
        }
    }
    if (!(s.flagsC & C_CONFRONTATION) && !(s.flagsA & A_GUARD_DEAD) && PlayerIn(6)) {
        GuardConfrontation();
        s.flagsC |= C_CONFRONTATION;
    }
    if (!(s.flagsA & A_CONVOY_STARTED) && PlayerIn(29)) {
        Game->UnitStartDistracted(kPrisoner, 110);
        Game->UnitSetWaypoint(kPrisoner, 270);
        Game->UnitSetHomeWaypoint(kPrisoner, 270);
        Game->UnitResumeWaypoints(kPrisoner);
        Game->UnitSetDistractedMode3(kPrisoner);
        // StopConvoy arms the same wave, so whichever comes first sets the bit and the other skips
        // it.
        if (!(s.flagsB & B_ALARM_WAVE)) {
            ArmAlarmWave();
            s.flagsB |= B_ALARM_WAVE;
        }
        StartConvoy();
        Game->UnitStartDistracted(kArlise, 200);
        Game->UnitSetDistractedMode3(kArlise);
        s.flagsB &= ~B_AT_144;
    }
    // At most one hint appears per frame, and each appears once. Having item 221 suppresses the
    // region 30 hint, and halting the convoy suppresses those for regions 28 and 29.
    if (!(s.flagsB & B_HINT31) && UnitIn(kPlayer, 31)) {
        Game->HudShowHint(0x44754d61u);
        s.flagsB |= B_HINT31;
    } else if (!(s.flagsB & (B_HINT30 | B_ITEM221)) && UnitIn(kPlayer, 30)) {
        Game->HudShowHint(0x7f7593a3u);
        s.flagsB |= B_HINT30;
    } else if (!(s.flagsB & B_HINT28) && (s.flagsA & A_AREAS_CLEARED) && !(s.flagsA & A_CONVOY_HALTED) &&
               UnitIn(kPlayer, 28)) {
        Game->HudShowHint(0x0bea2605u);
        s.flagsB |= B_HINT28;
    } else if (!(s.flagsB & B_HINT29) && !(s.flagsA & A_CONVOY_HALTED) && UnitIn(kPlayer, 29)) {
        Game->HudShowHint(0x3c2246fbu);
        s.flagsB |= B_HINT29;
    }
    // StopConvoy opens this watch and OfficersStandGround closes it. Unloading comes first because
    // the second call freezes the officers and destroys vehicles 55 and 59.
    if ((s.flagsC & C_OFFICER_WATCH) && PlayerIn(38)) {
        UnloadOfficers();
        OfficersStandGround();
    }
    // Has no latch: both officers are given the player as target on every frame spent near
    // waypoint 253, until the dossier is taken.
    if (!(s.flagsA & A_DOSSIER) && (s.flagsC & C_OFFICERS_PLACED) && Game->UnitNearWaypoint(kPlayer, 253, 100.0f) == 1) {
        Game->UnitSetTarget(157, kPlayer);
        Game->UnitSetTarget(156, kPlayer);
    }
}

}  // namespace

// The list is the soldiers of spawn points 1 to 5 and 7 to 12 in kSpawnSoldiers, the points closed
// by the area checks. A changed soldier there has to be changed here as well.
bool IsWaveSoldier(int32_t unit) {
    for (const int32_t u : Ids({135, 149, 192, 193, 195, 196, 198, 213, 293, 294, 295})) {
        if (u == unit) return true;
    }
    return false;
}
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }
bool UnitIn(int32_t unit, int32_t region) { return Game->UnitInRegion(unit, region) == 1; }

// Built afresh for each call but refers to the arrays in levelState, so starting or stopping a
// timer changes the state block itself.
LevelTimers Timers() {
    return LevelTimers{levelState.timerOn, levelState.timerLeft, kTimerCount, &levelState.timerClock, timerLengths};
}
void StartTimer(int32_t i) { TimerStart(Timers(), i); }
void StopTimer(int32_t i) { TimerStop(Timers(), i); }

// The block keeps the line's low 16 bits.
void SayBlocking(int32_t unit, int32_t line) {
    int32_t lineWord = 0;
    int32_t speaker = levelState.lastSpeaker;
    SayBlockingLine(lineWord, speaker, unit, line, banks.speech);
    levelState.lastLine = static_cast<uint16_t>(lineWord);
    levelState.lastSpeaker = speaker;
}
// Only forgets the line; speech that is already playing has to be stopped separately, as
// StartGuardQueue does.
void ClearBlocking() {
    levelState.lastLine = 0;
    levelState.lastSpeaker = -1;
}

void ArmSpawnPoint(int32_t i) { Game->SpawnPointSetup(levelState.spawnKeys[i], 1, 0, i); }
void StopSpawnPoint(int32_t i) { Game->SpawnPointReset(levelState.spawnKeys[i], 0); }
// A point with living soldiers is not reset; its lives are set to 0 instead. A point with none is
// reset at once and its stored lives stay as they were.
void DisableSpawnPoint(int32_t i) {
    if (Game->SpawnPointGetLiveCount(levelState.spawnKeys[i]) != 0) {
        levelState.spawnLives[i] = 0;
    } else {
        StopSpawnPoint(i);
    }
}

// Needs every area bit and a waveCount of 0, in whichever order they come. A_AREAS_CLEARED keeps
// the objectives from being reported twice and lets RegionTriggers go on to regions 6 and 24.
void CheckAreaCleared() {
    LevelState& s = levelState;
    if (s.waveCount != 0 || (s.flagsA & A_AREAS_CLEARED) || (s.flagsA & A_AREA_BITS) != A_AREA_BITS) return;
    Game->MissionCompleteObjective(Objective(O4));
    Game->MissionShowObjective(Objective(O5), 1);
    s.flagsA |= A_AREAS_CLEARED;
}

// The old threats and target are cleared before the player becomes the target. Timer 5 is stopped
// too, or the guard would soon be given his repeated line again.
void GuardTurnsOnPlayer() {
    Game->UnitClearThreats(kGuard);
    Game->UnitEndDistracted(kGuard);
    Game->UnitClearTarget(kGuard);
    Game->UnitSetTarget(kGuard, kPlayer);
    Game->UnitStopSpeech(kGuard);
    levelState.lastLine = 0;
    StopTimer(5);
}

// Puts the guard and both prisoners into their starting scene. LevelInit calls it directly when no
// intro movie is playing.
void EndBriefing() {
    Game->ScriptDebugPrint("END BRIEFING");
    Game->UnitRequestAction(kPlayer, 0);
    Game->HLOActivate(kGuard);
    Game->HLOActivate(132);
    for (const int32_t u : Ids({kPrisoner, kPrisoner2})) Game->UnitRequestAction(u, 0);
    for (const int32_t u : Ids({kPrisoner, kPrisoner2})) Game->GruntSelectItemAt(u, 0);
    Game->UnitStartDistracted(kPrisoner, 200);
    Game->UnitStartDistracted(kPrisoner2, 200);
    Game->UnitStartDistracted(kGuard, 40);
    // Both prisoners are moved before they are turned, because the direction to the guard depends
    // on where they stand.
    Game->UnitPlaceAtWaypointAndForget(kPrisoner, 214);
    Game->UnitPlaceAtWaypointAndForget(kPrisoner2, 213);
    Game->UnitFaceUnit(kPrisoner, kGuard, 16);
    Game->UnitFaceUnit(kPrisoner2, kGuard, 16);
    Game->UnitRequestActionOrIdle(kPrisoner, 1, 125);
    Game->UnitRequestActionOrIdle(kPrisoner2, 1, 125);
}

// Silences both speakers before queueing kLine849 and 856, so that nothing already being said
// overlaps them. The queue's handle is kept in the state block.
void StartGuardQueue() {
    LevelState& s = levelState;
    Game->UnitStopSpeech(kGuard);
    Game->UnitStopSpeech(kPrisoner);
    s.speechQueue = Game->SpeechQueueCreate();
    Game->SpeechQueueAddUnitLine(s.speechQueue, kGuard, kLine849, banks.speech, 800.0f, 0, 1);
    Game->SpeechQueueAddUnitLine(s.speechQueue, kPrisoner, 856, banks.speech, 800.0f, 0, 1);
    Game->SpeechQueuePlay(s.speechQueue);
}

// Takes 58 out of the convoy and relinks 59 behind 55 with nothing following it, so the other two
// can drive on.
void HaltRearTruck() {
    Game->VehicleSetValue(58, 0.0f);
    Game->VehicleSetDriving(58, 0);
    Game->VehicleSetConvoy(59, 55, -1, 850.0f);
    Game->VehicleSetConvoy(58, -1, -1, 1250.0f);
    // A second halt neither restarts the running 2 seconds nor unloads 154 again once he is out.
    if (!TimerRunning(Timers(), 2) && !(levelState.flagsB & B_REAR_OUT)) StartTimer(2);
}

// Halts whatever still drives, moves the objectives on and brings in the reinforcements. The rear
// truck, the alarm wave and point 13 have their own bits, but timer 1 is restarted on every call.
void StopConvoy() {
    LevelState& s = levelState;
    if (!(s.flagsB & B_REAR_HALTED)) {
        HaltRearTruck();
        s.flagsB |= B_REAR_HALTED;
    }
    for (const int32_t v : Ids({55, 59})) {
        Game->VehicleSetValue(v, 0.0f);
        Game->VehicleSetDriving(v, 0);
    }
    Game->VehicleSetConvoy(59, -1, -1, 1250.0f);
    Game->VehicleSetConvoy(58, -1, -1, 1250.0f);
    StartTimer(1);
    for (const int32_t o : Ids({O5, O6, O7})) Game->MissionCompleteObjective(Objective(static_cast<ObjectiveIndex>(o)));
    Game->MissionShowObjective(Objective(O8), 1);
    if (!(s.flagsB & B_ALARM_WAVE)) {
        ArmAlarmWave();
        s.flagsB |= B_ALARM_WAVE;
    }
    if (!(s.flagsB & B_POINT13)) {
        ArmSpawnPoint(13);
        s.flagsB |= B_POINT13;
    }
    StopTimer(23);
    Game->HudStartTimer(0);
    // From here on, the player entering region 38 makes Watches place the officers.
    s.flagsC |= C_OFFICER_WATCH;
}

// The repath is requested once, after all ten cuts, so that it sees the finished network.
// C_ROUTES_CUT records the state for later.
void CutRoutes() {
    for (const auto& pair : kRoutePairs) Game->RouteDisconnect(pair[0], pair[1], 1);
    Game->RouteRepathAfterCuts();
    levelState.flagsC |= C_ROUTES_CUT;
}

void FailMission(uint32_t message) {
    Game->PlayerCameraLeaveMode4();
    Game->GruntResetItemState(kPlayer);
    Game->PlayerSetControl(0);
    Game->HudShowMessage(message);
    MissionFail(banks.music);
}

// If the start fails, CutSceneEnded runs inside this call, so anything the caller does afterwards
// comes after the end handling.
void PlayCutScene(const char* name, int32_t number) {
    // A cut-scene the game cannot start ends at once, so that the story goes on.
    if (!StartCutScene(name, number, levelState.sg_gameOrMovieStatus, levelState.cutScene)) CutSceneEnded(number);
}

// The reset comes first, because everything stored later, such as the chicken group and the play
// status, has to survive it.
void LevelInit() {
    LevelState& s = levelState;
    ResetLevelState();
    Game->AnimLoadStandardSet();
    Game->AnimLoadLawSet();
    Game->AnimLoadChickenSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadGrenadeSet();
    Game->AnimLoadVehicleSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->LoadEnvironment("OW_Level19.env");
    Game->BoidsPutInRegion(5, 6, 1);
    Game->BoidsPutInRegion(4, 6, 1);
    LoadStandardBanks("19", banks);
    Game->SetGameWord(banks.speech);
    Game->MissionLoadMapImages("MAPS_19.img");
    Game->LocaleSetLevelFile("OW_Level19.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    s.chickenGroup = Game->CritterCreateGroup(1, 12, 27, -1.0f);
    // Kept outside the state block so that loading a save cannot overwrite it; ValidateLoadedState
    // copies it back.
    chickenGroupThisStart = s.chickenGroup;
    // Routes may still be cut from an earlier run when the level was kept. One pair stands for all
    // ten, since they are cut and restored together.
    if (Game->LevelAnimsKept() == 1 && Game->RouteIsConnected(241, 240) == 0) RestoreRoutes();
    FinishLevelInit();
    // With the intro playing, status 0 holds back the checks in LevelUpdate. Without it the
    // briefing is ended at once and play begins.
    if (Game->LevelIntroMoviePlaying() != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.cutScene = 1;
    } else {
        EndBriefing();
        s.sg_gameOrMovieStatus = 2;
    }
}

void FirstFrameInit() {
    Game->WeatherStartFast(0.6f);
    Game->SoundPlayMusic(banks.music, 24, 1);
    SetUpSpawnPoints();
    Game->GruntGiveItem(kPlayer, 165);
    Game->UnitDisableDamage(kPrisoner2);
    Game->UnitDisableDamage(kPrisoner);
    Game->UnitSetFlagE(132, 1);
    Game->UnitSetFlagE(204, 1);
    for (const int32_t u : Ids({kPrisoner2, kPrisoner, kGuard})) Game->HLOModelSetFlag2(u, 0);
    // Starts the search for guard 132's first waypoint, which TimerAction makes 3 seconds later.
    StartTimer(0);
    Game->MissionSetMapView(3, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The key has to be stored first, because the note, unit and value calls all name the
        // objective by it.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 3, row.region, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        if (row.value != 0) Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
    }
    Game->MissionShowObjective(Objective(O1), 0);
}

// First-frame work runs even during a cut-scene; the checks need status 2 and a mission still
// open. The status is tested only at the top, so a cut-scene started by RegionTriggers does not
// cut this frame short.
void LevelUpdate() {
    RunFirstFrameOnce();
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    SpawnAreaChecks();
    RegionTriggers();
    EndChecks();
    // Tested again because EndChecks may just have ended the mission, and no timer action or story
    // step should follow that.
    if (Game->MissionGetEndState() != 0) return;
    TimersRun(Timers(), &TimerAction);
    RescueFollowUp();
    SquadFollow();
    Watches();
}

// The player's sub-region picks a waypoint from a five-entry table: a value outside 0..6 refuses
// the save. The spawn keys go to the spawn rows, which check them; the chicken group is this
// start's (Init's CritterCreateGroup), not the saved handle.
bool ValidateLoadedState() {
    // 0 and 6 are both valid: 0 is outside every sub-region, and 6 is the one that re-keys points
    // 15 and 16 without using a waypoint.
    if (levelState.playerSubRegion < 0 || levelState.playerSubRegion > 6) return false;
    levelState.chickenGroup = chickenGroupThisStart;
    return true;
}
