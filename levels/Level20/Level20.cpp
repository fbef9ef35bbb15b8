// Level20: the set-up, the first frame, the per-frame checks, the timers and the shared routines.
#include "levels/Level20/Level20.h"

#include "levels/frame/LevelSpeech.h"

// Event handlers mostly just record here (a flag, a pending movie, a line being spoken) and
// LevelUpdate acts on it in a later pass.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 132)

Level20Banks banks;
uint8_t objectiveKeys[OBJ_COUNT];
int32_t companionTalkable = 1;

namespace {

// Indexed by timer; any entry past the ten given is 0.0. StartTimer passes no length of its own,
// so StartTimer(0) relies on 6.0 and StartTimer(9) on 8.0, while timers 4, 7 and 8 are started
// with random lengths through StartTimerFor.
const float timerLengths[kTimerCount] = {6.0f, 3.5f, 10.0f, 2.0f, 10.0f, 2.0f, 5.0f, 4.0f, 4.0f, 8.0f};

// The units active only near the player, examined one every second frame.
const int32_t kProximityUnits[3] = {105, 129, 120};
constexpr float kProximityRange = 1600.0f;
// Counts calls of ProximityActivation: calls 2, 4 and 6 examine 105, 129 and 120, and call 8 is
// back at 105, so each unit waits six calls between looks.
int32_t proximityFrame = 0;
int32_t proximityIndex = 0;

// The fence places: link, the section and its cut version.
struct FenceLink {
    int32_t a;
    int32_t b;
};
// The index is the cut place's number and must stay in step with kCutPlaces in the events source:
// place 0 joins 91 to 86 and is cut from region 1.
const FenceLink kFenceLinks[3] = {{91, 86}, {90, 87}, {89, 88}};

const LevelAnimSlot kSlots[] = {
    {"SURRENDER", "Surrender_Kessary.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"GET_IN_PLANE", "GetInPlane.prs"},
    {"PILOT_SMALL_PLANE", "Pilot_Small_Plane.prs"},
    {"STANDING_GIVE_STOP_SIGNAL", "upright_signal_stop.prs"},
    {"START_PLANE", "Start_Plane.prs"},
    {"USE_BINOCULARS", "Use_binoculars.prs"},
    {"LOOK_AT_NOTICE", "Look_At_Notice_Mid.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;  // -1: a value instead
    int32_t value;
};
// One row per ObjectiveIndex, in that order, because FirstFrameInit stores the key of row i at
// objectiveKeys[i]. Swapping two rows would make a call with O4 complete another objective.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 33, 0x8734AD84u, -1, 168},    {0x969DA52Eu, 34, 0xE94DB9DCu, kPlane, 0},
    {0x969DA5F5u, 35, 0x5D1C5E4Cu, 148, 0},     {0x969DA575u, 34, 0x5E7133F0u, 7, 0},
    {0x969DA5AEu, 39, 0xEA20D460u, 150, 0},     {0x969DA518u, 39, 0x8459C038u, 113, 0},
    {0x969DA5C3u, 40, 0x300827A8u, -1, 198},    {0x969DA558u, 36, 0x85EF76E6u, kPlane, 0},
};

// Leaves sg_gameOrMovieStatus alone, since IntroCheck sets it at the end of LevelInit.
// disguiseAnswer starts at 1, the answer event 65 gives until Spotted writes another.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.spawnArmed = 0;
    s.flagsA = 0;
    s.flagsB = 0;
    s.talkPartner = 0;
    s.pendingMovie = 0;
    s.vehicleKills = 0;
    s.disguiseAnswer = 1;
    s.proximityOn = 1;
    s.timerClock = Game->GetGameTime();
    firstFrameDone = 0;
    proximityFrame = 0;
    proximityIndex = 0;
    ClearLine();
    s.guardNextWaypoint = -1;
}

bool AnyFenceLinkWhole() {
    for (const FenceLink& link : kFenceLinks) {
        if (Game->RouteIsConnected(link.a, link.b) == 1) return true;
    }
    return false;
}

void CutFenceLinks() {
    for (const FenceLink& link : kFenceLinks) {
        if (Game->RouteIsConnected(link.a, link.b) == 1) Game->RouteDisconnect(link.a, link.b, 1);
    }
    Game->RouteRepathAfterCuts();
}

// While the intro plays, status 0 holds back the triggers, timers and hints, and pendingMovie 1
// leaves the kneeling to MovieEnded. With no intro the two kneel at once and play begins with
// status 2.
void IntroCheck() {
    LevelState& s = levelState;
    if (Game->LevelIntroMoviePlaying() != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.pendingMovie = 1;
    } else {
        Game->UnitGoKneel(kPlayer);
        Game->UnitGoKneel(kCompanion);
        s.sg_gameOrMovieStatus = 2;
    }
}

void ExamineProximityUnit(int32_t unit) {
    const bool near = Game->UnitsWithinRange(kPlayer, unit, kProximityRange, 0) == 1;
    const bool active = Game->HLOIsActive(unit) == 1;
    if (near && !active) Game->HLOActivate(unit);
    if (!near && active) Game->HLODeactivate(unit);
}

void ProximityActivation() {
    if (levelState.proximityOn != 1) return;
    if (++proximityFrame % 2 != 0) return;
    ExamineProximityUnit(kProximityUnits[proximityIndex]);
    proximityIndex = (proximityIndex + 1) % 3;
}

void SendVehicle(int32_t vehicle, int32_t waypoint) {
    Game->HLOActivate(vehicle);
    Game->UnitSetWaypoint(vehicle, waypoint);
    Game->VehicleSetValue(vehicle, 1.0f);
    Game->VehicleSetThrottle(vehicle, 100.0f);
}

void FailureCheck() {
    // Failure flags stay set once raised, so without this test MissionFail would be called again
    // on every update after the end.
    if (Game->MissionGetEndState() != 0) return;
    const uint32_t failures = FA_FAIL_KILLED | FA_FAIL_SURRENDER | FA_FAIL_COMPANION_SURRENDER | FA_FAIL_COMPANION_KILLED;
    if (levelState.flagsA & failures) MissionFail(banks.standard.music);
}

void Triggers() {
    LevelState& s = levelState;
    ProximityActivation();
    if (!(s.flagsA & FA_VEHICLES_SENT) && Game->PlayerInRegion(30) != 0) {
        SendVehicle(163, 179);
        SendVehicle(172, 57);
        s.flagsA |= FA_VEHICLES_SENT;
    }
    if (!(s.flagsB & FB_VEHICLE173_SENT) && PlayerIn(38)) {
        SendVehicle(173, 191);
        s.flagsB |= FB_VEHICLE173_SENT;
    }
    if (!(s.flagsA & FA_REGION7) && PlayerIn(7)) {
        Game->HudShowMessage(0x98FC51CEu);
        Game->MissionCompleteObjective(Objective(O2));
        Game->MissionShowObjective(Objective(O4), 1);
        Game->MissionShowObjective(Objective(O5), 0);
        Game->MissionShowObjective(Objective(O6), 0);
        Game->MissionShowObjective(Objective(O7), 0);
        s.flagsA |= FA_REGION7;
    }
    if (!(s.flagsA & FA_OBJECT107) && Has(7) && Has(150) && PlayerIn(4)) {
        Game->HLOActivate(107);
        s.flagsA |= FA_OBJECT107;
    }
    if (!(s.flagsB & FB_REMARKS_STARTED) && PlayerIn(13)) {
        // The first remark comes 5 to 10 seconds after the player enters region 13; from then on
        // event 35 restarts timer 7 when a remark ends.
        StartTimerFor(7, Game->RandomFloat(5.0f, 10.0f));
        s.flagsB |= FB_REMARKS_STARTED;
    }
    // Last step of a chain: item 7 picked up, timer 4 (10 to 20 seconds), timer 5 (2 seconds),
    // then here. The due bit is dropped whether or not the companion is still in region 24, so if
    // the companion has left, 162 gets no target here.
    if (s.flagsB & FB_ATTACKER_DUE) {
        if (Game->UnitInRegion(kCompanion, 24) == 1) {
            Game->HLOActivate(162);
            Game->UnitTarget(162, kCompanion);
            s.flagsB |= FB_ATTACKER_SET;
        }
        s.flagsB &= ~FB_ATTACKER_DUE;
    }
    // FA_ROLLING lasts as long as timer 6, 5.0 seconds, whose action clears it; while it is set,
    // the next test lets the plane's arrival in region 20 end the level.
    if (!(s.flagsA & FA_ROLLING) && (s.flagsA & FA_STARTED) && PlayerIn(21) && Game->VehicleGetSpeed(kPlane) > 0.0f) {
        StartTimer(6);
        s.flagsA |= FA_ROLLING;
    }
    if (!(s.flagsA & FA_END_STARTED) && (s.flagsA & FA_ROLLING) && (s.flagsA & FA_STARTED) &&
        Game->UnitInRegion(kPlane, 20) == 1) {
        s.flagsA |= FA_END_STARTED;
        Game->TriggerEMovie("END_LEVEL", 6);
        // Status 0 stops play until MovieEnded finds pendingMovie 4 and calls Succeed.
        s.sg_gameOrMovieStatus = 0;
        s.pendingMovie = 4;
    }
    if (Game->HLOIsActive(120) == 1 && Game->UnitInRegion(120, 41) == 1) {
        Game->HLOSetFrozen(120, Game->DetectionMonitorIsEnabled() == 1 ? 1 : 0);
    }
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 1:
        if (!(s.flagsA & FA_HINT_11687F3F)) {
            Game->HudShowHint(0x11687F3Fu);
            s.flagsA |= FA_HINT_11687F3F;
        }
        break;
    case 4:
        Game->HLOActivate(162);
        StartTimer(5);
        break;
    case 5: s.flagsB |= FB_ATTACKER_DUE; break;
    case 6: s.flagsA &= ~FA_ROLLING; break;
    case 7: {
        // Leaving without a line ends the chain of remarks, because after the first start only the
        // end of a spoken remark starts timer 7 again.
        if (Game->GruntIsCaptured(kGuard) == 1 || Game->UnitIsDead(kGuard) == 1 || Game->DetectionMonitorIsEnabled() == 1) break;
        const struct {
            uint32_t bit;
            int32_t line;
        } remarks[] = {{FB_SAID821, 821}, {FB_SAID822, 822}, {FB_SAID823, 823}};
        // Takes the first remark not yet said and stops, so successive runs of the timer give 821,
        // 822 and 823 in turn.
        for (const auto& remark : remarks) {
            if (s.flagsB & remark.bit) continue;
            SayLine(kGuard, remark.line);
            s.flagsB |= remark.bit;
            break;
        }
        break;
    }
    case 8:
        // Undoes the halt WaypointReached made: upper-body rule 12 goes back to 13 and AI state 2
        // to 0, and the guard goes on to the waypoint stored there.
        Game->GruntApplyUpperBodyRule(kGuard, 13);
        Game->UnitSetWaypoint(kGuard, s.guardNextWaypoint);
        Game->UnitResumeWaypoints(kGuard);
        Game->UnitEndDistracted(kGuard);
        Game->UnitSetAIState(kGuard, 0);
        break;
    default: break;  // 0 and 9 only run; 2 and 3 are never started
    }
}

// spawnArmed remembers the last change made, so point 155 is set up once when the monitor goes on
// and reset once when it goes off, not on each update.
void SpawnArming() {
    LevelState& s = levelState;
    const bool on = Game->DetectionMonitorIsEnabled() == 1;
    if (on && s.spawnArmed == 0) {
        Game->SpawnPointSetup(155, 2, 3, 0);
        s.spawnArmed = 1;
    } else if (!on && s.spawnArmed == 1) {
        Game->SpawnPointReset(155, 1);
        s.spawnArmed = 0;
    }
}

void HintOnce(uint32_t bit, uint32_t hint) {
    if (levelState.flagsA & bit) return;
    Game->HudShowHint(hint);
    levelState.flagsA |= bit;
}

void Hints() {
    LevelState& s = levelState;
    if (Game->GruntIsInVehicle(kPlayer) == 1) return;
    // Regions 5, 6 and 32 share one hint but have their own bits, so the player can see it up to
    // three times.
    if (PlayerIn(5)) HintOnce(FA_HINT_REGION5, 0x9A732CEEu);
    if (PlayerIn(6)) HintOnce(FA_HINT_REGION6, 0x9A732CEEu);
    if (PlayerIn(32)) HintOnce(FA_HINT_REGION32, 0x9A732CEEu);
    if (PlayerIn(12)) HintOnce(FA_HINT_REGION12, 0x7847F6A1u);
    if (PlayerIn(13)) HintOnce(FA_HINT_REGION13, 0x2B6FD4ABu);
    if (PlayerIn(14)) HintOnce(FA_HINT_REGION14, 0x3E5FE35Cu);
    if (PlayerIn(3) && !(s.flagsA & FA_REFUELLED)) HintOnce(FA_HINT_A4D3EF23, 0xA4D3EF23u);
    if (PlayerIn(3) && (s.flagsA & FA_REFUELLED) && !(s.flagsA & FA_STARTED)) HintOnce(FA_HINT_A4D3EF95, 0xA4D3EF95u);
    if (!Has(113)) {
        if (Game->UnitsWithinRange(kPlayer, kFuel155, 500.0f, 1) == 1) HintOnce(FA_HINT_NEAR155, 0xB37081FBu);
        if (Game->UnitsWithinRange(kPlayer, kFuel154, 500.0f, 1) == 1) HintOnce(FA_HINT_NEAR154, 0xB37081FBu);
    }
    if ((s.flagsB & FB_IN_FUEL_VEHICLE) && !(s.flagsB & FB_HINT_288B9C9B) && PlayerIn(37)) {
        Game->HudShowHint(0x288B9C9Bu);
        s.flagsB |= FB_HINT_288B9C9B;
    }
}

}  // namespace

// A temporary view of the state's own arrays and clock, so timer calls made through it change
// levelState itself and the view need not be kept.
LevelTimers Timers() {
    LevelState& s = levelState;
    return LevelTimers{s.timerRunning, s.timerRemaining, kTimerCount, &s.timerClock, timerLengths};
}
void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
void StartTimerFor(int32_t timer, float seconds) { TimerStartFor(Timers(), timer, seconds); }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) != 0; }
bool Has(int32_t item) { return Game->GruntHasItem(kPlayer, item) == 1; }
// speakerLine and speakerUnit record the line being said: event 35 reads speakerLine to tell which
// line ended, and Restored uses both to say the line again after a load.
void SayLine(int32_t unit, int32_t line) {
    SayBlockingLine(levelState.speakerLine, levelState.speakerUnit, unit, line, banks.standard.speech);
}
void ClearLine() { ClearBlockingLine(levelState.speakerLine, levelState.speakerUnit); }

void Succeed() {
    MissionSucceed(banks.standard.music);
    Game->ScreenFadeOut(0.0f, 1, 1, 1);
}

// place is not range-checked: it must be 0 to 2, as CutFence's test for -1 and Restored's loop
// ensure. Both callers call RouteRepathAfterCuts afterwards.
void ConnectFenceLink(int32_t place, float cost) {
    Game->RouteConnect(kFenceLinks[place].a, kFenceLinks[place].b, 1, 3, cost);
}

void LevelInit() {
    // Must come before IntroCheck below, which sets pendingMovie to 1 for a playing intro; a later
    // reset would wipe it and MovieEnded would skip the kneeling.
    ResetLevelState();
    banks.standard.music = LoadMusicBank("20");
    banks.standard.level = LoadLevelBank("20");
    banks.wireCutters = Game->SoundLoadBank("WireCutters.sbk");
    banks.standard.speech = LoadSpeechBank("20");
    Game->AnimLoadStandardSet();
    Game->AnimLoadPickpocketSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadVehicleSet();
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_LOOKABOUT));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_Level20.env");
    Game->LocaleSetLevelFile("OW_Level20.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    Game->MissionLoadMapImages("MAPS_20.img");
    FinishLevelInit();
    // The fence is whole in a fresh world: its three links are cut until the player cuts through.
    if (Game->LevelAnimsKept() == 0) CutFenceLinks();
    IntroCheck();
}

void FirstFrameInit() {
    // The set-up above runs before the game has loaded the level's routes, so its cuts found no
    // links and the fence's links came back whole with the routes. They are cut once the routes
    // exist: on the first frame of a fresh start, and before a load joins again those cut through.
    if (Game->LevelAnimsKept() == 0 && AnyFenceLinkWhole()) CutFenceLinks();
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetAllied(1, 2);
    Game->MissionSetState(1);
    Game->GruntGiveItem(kPlayer, 114);

    Game->RegionSetKindOff(11, 3);
    Game->RegionSetKindOn(10, 3);
    Game->UnitCheckIdInRegion(129, 11, nullptr);
    Game->UnitCheckIdInRegion(129, 10, nullptr);
    Game->UnitSetTarget(129, kPlayer);

    Game->HLODeactivate(171);
    Game->GruntGiveItem(kGuard, 171);
    Game->GruntSelectItemByKey(kGuard, 171);
    Game->UnitSetFlagE(174, 1);
    Game->UnitSetFlagE(162, 1);

    Game->UnitToggle(kPlane, 0);
    Game->VehicleDynamicsEnable(kPlane);
    // After a load, Restored hands out item 113 instead, and only if FB_ITEM113_DONE is clear;
    // giving it here too could return an item already dealt with.
    if (!restoredFromSave) {
        Game->GruntGiveItem(kGuard, 113);
        Game->GruntSetCurrentItem(kGuard, 113);
    }

    for (int32_t point = 155; point <= 160; ++point) Game->SpawnPointAdd(point, 0);
    Game->SpawnPointSetFollowUp(155, 1, kPlayer);
    Game->SpawnPointAddUnit(110, 0);
    Game->SpawnPointAddUnit(145, 0);

    Game->MissionSetMapView(8, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 8, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    // Needs the loop above to have stored O1's key. The other objectives are shown later, as the
    // fence is cut, region 7 is reached and the plane is refuelled.
    Game->MissionShowObjective(Objective(O1), 0);

    // Settles all three units at once; left to ProximityActivation, the third would keep its state
    // until the sixth call.
    for (const int32_t unit : kProximityUnits) ExamineProximityUnit(unit);
    IntroCheck();
}

void LevelUpdate() {
    LevelState& s = levelState;
    RunFirstFrameOnce();
    // Comes before the status test so that a failure still ends the mission during a movie.
    FailureCheck();
    if (s.sg_gameOrMovieStatus == 0) return;
    if (s.sg_gameOrMovieStatus != 2) {
        Game->ScriptDebugPrint("Weirdy LevelState.sg_gameOrMovieStatus value in mission script!");
        return;
    }
    // Triggers run before the timers, so a bit set by a timer's action, such as FB_ATTACKER_DUE,
    // is acted on in the next update.
    Triggers();
    TimersRun(Timers(), &TimerAction);
    SpawnArming();
    Hints();
}

// Nothing in the block selects a table row: every word is only compared, tested as a flag or
// passed to the game as an id. A restore restarts the proximity list at its first unit.
bool ValidateLoadedState() {
    proximityIndex = 0;
    return true;
}
