// Level16: the set-up, the first frame, the per-frame checks, the timers and the routines the
// event handler shares.
#include "levels/Level16/Level16.h"

// Shared state of the level: timers, flag words, phase and zone step. The per-frame checks and the
// shared routines steer each other through it, so a bit set in one routine often decides a branch
// in another later in the same frame.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 188)

Level16Banks banks;
// Sound handles for siren, rumble and steam. Zero means no emitter is held, which is what
// ReleaseEmitter tests and restores.
Level16Emitters emitters;
uint8_t objectiveKeys[OBJ_COUNT];
int32_t pendingInteraction = 0;
int32_t conversationQueue = kNoQueue;
// The bank stays null until LevelInit has loaded the level bank and fills it in for all three. The
// first two differ in the last line number alone, 776 against 777, and ArmTicketCheck swaps one
// for the other. Their addresses are handed to the engine, so they live at file scope.
IdCheckLines ticketCheck = {nullptr, {850, 0, 775, 776}};
IdCheckLines boughtTicketCheck = {nullptr, {850, 0, 775, 777}};
IdCheckLines papersCheck = {nullptr, {0, 0, 0, 775}};

namespace {

// Indexed by timer number, with what happens on expiry in TimerAction. Entry 14, for example, is
// the 6.0 between CoverBlownAfterCutScene and the moment FA_COVER_BLOWN is set. Adding a timer
// means extending this table, kTimerCount and that switch together.
const float timerLengths[kTimerCount] = {60.0f, 60.0f, 45.0f, 50.0f, 5.0f, 3.0f, 15.0f, 1.0f,
                                         5.0f,  5.0f,  5.0f,  10.0f, 1.5f, 2.75f, 6.0f, 1.0f};

// The units ApplyCivilianAlarm walks. ZoneStreaming switches many of them on and off, so at a
// given moment some are inactive and get skipped.
const int32_t kCivilians[] = {156, 188, 153, 152, 151, 150, 149, 148, 147, 146, 145, 143, 142};

// The passing trains: id, its second carriage, emitters, start and end waypoints, speed value,
// timer, running phase.
struct Train {
    int32_t id;
    int32_t carriage;
    int32_t emitters[2];
    int32_t startWaypoint;
    float value;
    int32_t endWaypoint;
    int32_t timer;
    int32_t phase;
};
// Row order must match TrainIndex, and row i belongs to timer i + 1, because TimerAction turns the
// timer number into a row by subtracting one. PhaseOne stops the emitters of the first two rows by
// literal number, so a change to them here has to be repeated there.
const Train kTrains[3] = {
    {95, 99, {0, 8}, 32, 1.0f, 33, 1, 1},
    {97, 100, {3, 7}, 34, 0.4f, 35, 2, 1},
    {98, 101, {5, 9}, 36, 1.0f, 37, 3, 3},
};
enum TrainIndex : int32_t { TRAIN_A, TRAIN_B, TRAIN_C };

// Per phase (index phase - 1): the alert spawn point and its kind, the spawn point reset when the
// phase is left.
struct PhaseSpawn {
    int32_t alertPoint;
    int32_t alertKind;
    int32_t leavePoint;
};
// Row 0 is phase 1, so a phase must be 1 to kPhaseCount before it is used as an index. The kind in
// each row equals phase - 1, the same numbering AssignReinforcement and the point list in
// FirstFrameInit use.
const PhaseSpawn kPhaseSpawns[kPhaseCount] = {{23, 0, 23}, {20, 1, 20}, {24, 2, 72}};

// Loaded by LevelInit only when the engine reports that no level animations were kept.
const LevelAnimSlot kSlots[] = {
    {"SURRENDER", "Surrender_Brodwyn.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"TURN_STEAM_TAP", "Turn_Steam_Tap.prs"},
    {"BUY_TICKET", "Buy_ticket.prs"},
    {"PRESS_SWITCH", "upright_press_button.prs"},
    {"UPRIGHT_FIX_VEHICLE", "Upright_Fix_Vehicle.prs"},
    {"UPRIGHT_TALK01", "upright_Talk01.prs"},
    {"UPRIGHT_TALK03", "upright_Talk03.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;   // -1: a value instead
    int32_t value;
};
// Row i becomes objectiveKeys[i], so the order has to follow the OBJ_ constants. The unit column
// picks the call: row 0 ties its objective to unit 52, while row 2 has unit -1 and so passes the
// value 75 instead.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x1742344Cu, 44, 0x915B0BE6u, 52, 0},   {0x174234FAu, 44, 0xFF221FBEu, 163, 0},
    {0x17423421u, 43, 0x4B73F82Eu, -1, 75},  {0x174234A1u, 43, 0x481E9592u, -1, 76},
    {0x1742347Au, 42, 0xFC4F7202u, -1, 139},
};

// Fixed position written to kPlatformTrain at the end of FirstFrameInit and again on each
// LevelUpdate.
constexpr float kPlatformTrainX = -1191.85f;
constexpr float kPlatformTrainY = -90.0f;
constexpr float kPlatformTrainZ = -1615.0f;

// Takes a braced list directly, as in Activate({66, 89}, false); the array size is deduced from
// the list. Objects are switched in list order.
template <size_t N>
void Activate(const int32_t (&objects)[N], bool on) {
    for (const int32_t object : objects) {
        if (on) {
            Game->HLOActivate(object);
        } else {
            Game->HLODeactivate(object);
        }
    }
}

void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    s.flagsA = 0;
    s.flagsB = 0;
    s.flagsC = 0;
    // Clears just these four bits, unlike the other three flag words, which are zeroed whole.
    // Other bits of flagsD survive a reset.
    s.flagsD &= ~(FD_DISGUISED | FD_MONITOR_WAS_ON | FD_ALARM_LEVEL1 | FD_RUMBLE);
    // Phases count from 1, because the spawn table is read at phase - 1; zero here would index
    // before its start.
    s.phase = 1;
    s.zoneStep = 0;
    s.alertSpawnMode = 0;
    pendingInteraction = 0;
    firstFrameDone = 0;
    conversationQueue = kNoQueue;
    emitters.siren = 0;
    s.lastLine = 0;
    s.lastLineBank = kLineBankSpeech;
    s.lastSpeaker = -1;
    s.reserved176 = -1;
    s.reserved180 = -1;
}

// ---- Trains, spawning and the civilians ----------------------------------------------------------

void StartTrain(TrainIndex index) {
    // Activates the train before placing and driving it. TRAIN_B, for instance, restarts emitters
    // 3 and 7, puts 97 at waypoint 34 and sets the value 0.4. The region checks, the entry to
    // phase 3 and timers 1 to 3 all start trains through here, so a second run begins again at the
    // start waypoint.
    const Train& train = kTrains[index];
    Game->HLOActivate(train.id);
    Game->EmitterRestart(train.emitters[0]);
    Game->EmitterRestart(train.emitters[1]);
    Game->VehiclePlaceAtWaypoint(train.id, train.startWaypoint, 0);
    Game->VehicleSetDriving(train.id, 1);
    Game->VehicleSetValue(train.id, train.value);
    Game->UnitSayDefault(train.id, 805, banks.standard.speech, 1000.0f);
}

// Sets up the alert point of the current phase and remembers that phase in alertSpawnMode. The
// phase may move on while the alarm lasts, so DisarmAlertSpawning goes by the remembered value:
// armed in phase 1 and ended in phase 2, it still resets point 23 and not 20. The phase must be in
// range, as it is not checked here.
void ArmAlertSpawning() {
    LevelState& s = levelState;
    const PhaseSpawn& spawn = kPhaseSpawns[s.phase - 1];
    Game->SpawnPointSetup(spawn.alertPoint, 2, 3, spawn.alertKind);
    s.alertSpawnMode = s.phase;
}

void DisarmAlertSpawning() {
    const int32_t mode = levelState.alertSpawnMode;
    // Mode 0 means nothing was armed yet, so there is no point to reset. The mode itself is left
    // unchanged; FD_MONITOR_WAS_ON in CommonTriggers limits the call to once per alarm.
    if (mode < 1 || mode > kPhaseCount) return;
    Game->SpawnPointReset(kPhaseSpawns[mode - 1].alertPoint, 1);
}

// Resets the point of the phase being left, then notes which of units 80 and 81 are active at that
// moment. It sets the two bits but does not clear them, and ReassignReinforcements reads them
// straight after.
void ResetPhaseSpawning(int32_t oldPhase) {
    LevelState& s = levelState;
    Game->SpawnPointReset(kPhaseSpawns[oldPhase - 1].leavePoint, 0);
    if (Game->HLOIsActive(80) == 1) s.flagsB |= FB_REINFORCEMENT80_ACTIVE;
    if (Game->HLOIsActive(81) == 1) s.flagsB |= FB_REINFORCEMENT81_ACTIVE;
}

// Moves 80 and 81 to the current phase's spawn group unless they were noted as active. Call it
// after ResetPhaseSpawning, which sets the bits, and after levelState.phase has its new value,
// which AssignReinforcement reads.
void ReassignReinforcements() {
    const uint32_t b = levelState.flagsB;
    if (!(b & FB_REINFORCEMENT80_ACTIVE)) AssignReinforcement(80);
    if (!(b & FB_REINFORCEMENT81_ACTIVE)) AssignReinforcement(81);
}

void ApplyCivilianAlarm(bool on) {
    for (const int32_t id : kCivilians) {
        // Inactive units are passed over and get no catch-up later by themselves. That is why
        // ZoneStreaming calls CivilianState after switching units on.
        if (Game->HLOIsActive(id) != 1) continue;
        // Seated units change by an action request, 165 for alarm and 156 for calm, and standing
        // ones by AI state and distracted mode. UnitSetFlagB is flipped for both kinds.
        const bool seated = Game->UnitIsSeated(id) == 1;
        if (on) {
            if (seated) {
                Game->UnitRequestAction(id, 165);
            } else {
                Game->UnitStartDistracted(id, 10);
                Game->UnitSetAIState(id, 2);
                Game->UnitSetDistractedMode1(id);
            }
            Game->UnitSetFlagB(id, 0);
        } else {
            if (seated) {
                Game->UnitRequestAction(id, 156);
            } else {
                Game->UnitSetAIState(id, 0);
                Game->UnitSetDistractedMode2(id);
            }
            Game->UnitSetFlagB(id, 1);
            Game->UnitEndDistracted(id);
        }
    }
}

// Brings newly activated civilians in line with the alarm state already applied to the others. It
// goes by the remembered FD_ALARM_LEVEL1 bit and not the live level; a change in this same frame
// is picked up by CommonTriggers, which runs after ZoneStreaming.
void CivilianState() { ApplyCivilianAlarm((levelState.flagsD & FD_ALARM_LEVEL1) != 0); }

void SeatIfStanding(int32_t unit, int32_t seat) {
    if (Game->UnitIsSeated(unit) == 0) Game->SeatSitDown(seat, unit, 1);
}

// One number serves as both waypoint and seat: PlaceSeated(142, 91) puts unit 142 at waypoint 91
// and sits it on seat 91. The two sets must therefore stay numbered alike for the ids passed here.
void PlaceSeated(int32_t unit, int32_t waypointAndSeat) {
    Game->HLOActivate(unit);
    Game->UnitPlaceAtWaypointAndForget(unit, waypointAndSeat);
    Game->SeatSitDown(waypointAndSeat, unit, 1);
}

void StartGuardTalk() {
    LevelState& s = levelState;
    for (const int32_t unit : List<int32_t>({kSeated68, kSeated69})) {
        Game->UnitRequestAction(unit, 160);
        Game->UnitSetAIState(unit, 13);
    }
    conversationQueue = Game->SpeechQueueCreate();
    // Pairs of speaker and line number, queued in this order, so the two units alternate.
    const int32_t lines[6][2] = {{69, 770}, {68, 772}, {69, 773}, {68, 768}, {69, 771}, {68, 769}};
    for (const auto& line : lines) {
        Game->SpeechQueueAddUnitLine(conversationQueue, line[0], line[1], banks.standard.speech, 600.0f, 0, 1);
    }
    Game->SpeechQueuePlay(conversationQueue);
    // Conversation 1 is this talk; 2 and 3 are the ones ArrestScene cuts short. FB_GUARD_TALK_DONE
    // is set as soon as the talk starts, which keeps PhaseTwo from starting it twice and sends it
    // to the branch that watches for an alarm.
    s.conversation = 1;
    s.flagsB |= FB_GUARD_TALK_DONE;
}

// ---- Per-frame checks ---------------------------------------------------------------------------

void CommonTriggers() {
    LevelState& s = levelState;
    // Worked out afresh each frame: true while cover holds and the player is outside all seven
    // regions. Leaving a region restores the disguise bit, but blown cover keeps it off wherever
    // the player stands.
    bool disguised = !(s.flagsA & FA_COVER_BLOWN);
    for (const int32_t region : List<int32_t>({14, 15, 16, 17, 10, 9, 53})) {
        if (!disguised) break;
        if (PlayerUnitIn(region)) disguised = false;
    }
    s.flagsD = disguised ? (s.flagsD | FD_DISGUISED) : (s.flagsD & ~FD_DISGUISED);

    // Acts on the way out of region 9: the bit remembers being inside, and the first frame outside
    // clears it and starts timer 5 unless that timer is still running.
    if (PlayerIn(9)) {
        s.flagsB |= FB_IN_REGION9;
    } else if (s.flagsB & FB_IN_REGION9) {
        s.flagsB &= ~FB_IN_REGION9;
        if (!TimerRuns(5)) StartTimer(5);
    }

    // Leaving region 4 after the identity scene costs the player the cover. BlowCover clears the
    // first bit and sets FA_COVER_BLOWN, so the branch cannot repeat on the next frame.
    if ((s.flagsB & FB_ID_CUTSCENE_ENDED) && !PlayerUnitIn(4) && !(s.flagsA & FA_COVER_BLOWN)) {
        SayBlockingLine(kGateGuard2, 849, 300.0f);
        BlowCover();
    }

    if (Alarm()) {
        // Arms once when the alarm begins, not on each frame it lasts. FB_REARM_ALERT_SPAWNING
        // forces another arming during a running alarm and is consumed here.
        if (!(s.flagsD & FD_MONITOR_WAS_ON) || (s.flagsB & FB_REARM_ALERT_SPAWNING)) {
            ArmAlertSpawning();
            s.flagsD |= FD_MONITOR_WAS_ON;
            s.flagsB &= ~FB_REARM_ALERT_SPAWNING;
        }
    } else if (s.flagsD & FD_MONITOR_WAS_ON) {
        DisarmAlertSpawning();
        s.flagsD &= ~FD_MONITOR_WAS_ON;
        // With the steam still running when the alarm ends, timer 13 sends kSteamSoldier to
        // waypoint 89 after its 2.75.
        if (s.flagsB & FB_STEAM_RUNNING) StartTimer(13);
    }

    // Level 1 exactly counts. A rise to another level is treated like the end of level 1 and calms
    // the civilians, since the comparison is for equality. The bit makes ApplyCivilianAlarm run on
    // changes only.
    const bool level1 = Game->GetAlarmLevel() == 1;
    if (!(s.flagsD & FD_ALARM_LEVEL1) && level1) {
        ApplyCivilianAlarm(true);
        s.flagsD |= FD_ALARM_LEVEL1;
    } else if ((s.flagsD & FD_ALARM_LEVEL1) && !level1) {
        ApplyCivilianAlarm(false);
        s.flagsD &= ~FD_ALARM_LEVEL1;
    }
}

// Ends the shake for good: FC_SHAKE_ENDED also blocks the starting check in PhaseOne. It may run
// before a shake has begun, when the rumble handle is zero and ReleaseEmitter has nothing to
// release.
void StopShake() {
    LevelState& s = levelState;
    Game->CameraStopShake(0);
    ReleaseEmitter(emitters.rumble);
    s.flagsD &= ~FD_RUMBLE;
    s.flagsC |= FC_SHAKE_ENDED;
}

void PhaseOne() {
    LevelState& s = levelState;
    // Each train is started once by its region, and the else lets at most one of them start per
    // frame.
    if (!(s.flagsA & FA_TRAIN_A_STARTED) && PlayerUnitIn(5)) {
        StartTrain(TRAIN_A);
        s.flagsA |= FA_TRAIN_A_STARTED;
    } else if (!(s.flagsA & FA_TRAIN_B_STARTED) && PlayerUnitIn(6)) {
        StartTrain(TRAIN_B);
        s.flagsA |= FA_TRAIN_B_STARTED;
    }

    // Starts once, when the player is in one of three regions and unit 95 is within 2000. The
    // check below ends it when 95 is out of that range.
    if (!(s.flagsC & (FC_SHAKE_STARTED | FC_SHAKE_ENDED)) && (PlayerIn(54) || PlayerIn(55) || PlayerIn(56)) &&
        Game->UnitsWithinRange(kPlayer, 95, 2000.0f, 1) == 1) {
        Game->CameraSetEffectValue(10.0f, 0);
        Game->CameraStartShakeC(10.0f, 0.0f, 0);
        emitters.rumble = StartLoopingEmitter(banks.train, 3790);
        s.flagsD |= FD_RUMBLE;
        s.flagsC |= FC_SHAKE_STARTED;
    }
    if ((s.flagsC & FC_SHAKE_STARTED) && !(s.flagsC & FC_SHAKE_ENDED) &&
        Game->UnitsWithinRange(kPlayer, 95, 2000.0f, 1) == 0) {
        StopShake();
    }
    // Also true before the shake has started: if 95 or the player reaches region 57 first, the
    // shake is marked as ended and will not start at all.
    if (!(s.flagsC & FC_SHAKE_ENDED) && (Game->UnitInRegion(95, 57) == 1 || PlayerIn(57))) StopShake();

    if (!(s.flagsA & FA_PHASE2_ENTERED) && PlayerUnitIn(7)) {
        // The phase changes first because ReassignReinforcements below files the units under the
        // new phase, here group 1. ResetPhaseSpawning gets the old phase as an argument for the
        // same reason.
        s.phase = 2;
        ResetPhaseSpawning(1);
        ReassignReinforcements();
        // Trains A and B leave with their phase, along with the emitters StartTrain restarted for
        // them: 0 and 8, then 3 and 7. Their timers may still expire later, but TimerAction
        // compares the phase and does nothing.
        Game->HLODeactivate(95);
        Game->EmitterStop(0, 0);
        Game->EmitterStop(8, 0);
        Game->HLODeactivate(97);
        Game->EmitterStop(3, 0);
        Game->EmitterStop(7, 0);
        Activate({66, 89, 88, 141}, false);
        Activate({kSeated68, kSeated69}, true);
        Game->SeatSitDown(175, kSeated68, 1);
        Game->SeatSitDown(176, kSeated69, 1);
        s.flagsA |= FA_PHASE2_ENTERED;
    }

    const struct {
        int32_t region;
        uint32_t bit;
        uint32_t hint;
    } hints[] = {{5, FA_HINT_REGION5, 0x992704C5u},
                 {27, FA_HINT_REGION27, 0x681252E4u},
                 {26, FA_HINT_REGION26, 0x11E8481Bu},
                 {28, FA_HINT_REGION28, 0x7CAD8A55u},
                 {29, FA_HINT_REGION29, 0x2FD705BAu}};
    // Shows at most one hint per frame, in table order. Where two regions overlap, the second hint
    // waits for a later frame, as its bit is still clear. Each bit makes its hint appear once.
    for (const auto& hint : hints) {
        if ((s.flagsA & hint.bit) || !PlayerUnitIn(hint.region)) continue;
        Game->HudShowHint(hint.hint);
        s.flagsA |= hint.bit;
        break;
    }
}

void PhaseTwo() {
    LevelState& s = levelState;
    if (PlayerUnitIn(9)) {
        s.phase = 3;
        Game->SetDisguiseThreshold(2);
        // The phase and the disguise threshold are set on each pass through region 9, while the
        // steps below are taken once.
        if (!(s.flagsA & FA_PHASE3_ENTERED)) {
            StartTrain(TRAIN_C);
            Game->HLOActivate(kPlatformTrain);
            Game->VehicleSetThrottle(kPlatformTrain, 0.01f);
            Game->VehicleSetThrottle(kPlatformTrain, 0.0f);
            Game->DoorClose(3, 0);
            Game->DoorLock(3);
            s.flagsB |= FB_GUARD_TALK_DONE;
            ReleaseEmitter(emitters.siren);
            // Clears an alarm raised in phase 2, including its timer 0, so that it does not run on
            // into phase 3. SetAlarm(false) does not require the alarm to be on.
            SetAlarm(false);
            Activate({kSteamSoldier, kArrested, kSoldier77, kSoldier78, kClerk}, true);
            Game->UnitSetTarget(kSoldier78, kSoldier77);
            Game->UnitSetTarget(kSoldier77, kSoldier78);
            Game->GruntStepToWaypoint(kSteamSoldier, 144);
            Game->UnitSetRotationFromWaypoint(kSteamSoldier, 144);
            Game->UnitRequestAction(kSteamSoldier, 134);
            // Brings train C round again: on expiry TimerAction starts row 2, provided the phase
            // is still 3.
            StartTimer(3);
            Game->MissionCompleteObjective(Objective(OBJ_C));
            Game->MissionShowObjective(Objective(OBJ_D), 1);
            s.flagsA |= FA_PHASE3_ENTERED;
        }
        return;
    }
    // The hint for region 30 is shown only after the one for region 31. SetAlarm(true) sets the
    // region 30 bit too, so an alarm raised beforehand suppresses that hint.
    if (PlayerUnitIn(31) && !(s.flagsA & FA_HINT_REGION31)) {
        Game->HudShowHint(0xAA72C82Eu);
        s.flagsA |= FA_HINT_REGION31;
    } else if (PlayerUnitIn(30) && (s.flagsA & FA_HINT_REGION31) && !(s.flagsA & FA_HINT_REGION30)) {
        Game->HudShowHint(0x8ECD9DAAu);
        s.flagsA |= FA_HINT_REGION30;
    }
    if (!(s.flagsB & FB_GUARD_TALK_DONE)) {
        // Starts the talk when the player is within 500 and both units are actually seated. Once
        // it runs, either kind of alarm ends it: the detection monitor or the level's own
        // FB_ALARM_ON.
        if (s.conversation == 0 && Game->UnitsWithinRange(kPlayer, kSeated68, 500.0f, 1) == 1 &&
            Game->UnitIsSeated(kSeated68) == 1 && Game->UnitIsSeated(kSeated69) == 1) {
            StartGuardTalk();
        }
    } else if (s.conversation == 1 && (Alarm() || (s.flagsB & FB_ALARM_ON))) {
        StopGuardTalk();
    }
}

void ArrestScene() {
    LevelState& s = levelState;
    // The branches form one chain, so a frame takes at most one step, and the alarm comes before
    // the rest. It interrupts the scene once; FC_ARREST_INTERRUPTED then lets the later branches
    // be reached during an alarm.
    if (!(s.flagsC & FC_ARREST_INTERRUPTED) && Alarm()) {
        Game->UnitRequestAction(kSoldier78, 333);
        Game->UnitRequestAction(kSoldier77, 333);
        Game->UnitEndDistracted(kSoldier78);
        Game->UnitEndDistracted(kSoldier77);
        Game->UnitStopSpeech(kSoldier78);
        Game->UnitStopSpeech(kSoldier77);
        StopConversationQueue();
        s.conversation = 0;
        s.flagsC |= FC_ARREST_INTERRUPTED;
    } else if ((s.flagsB & FB_TICKET_WAIT_LEAVE) && !PlayerUnitIn(34)) {
        // Cleared before the early return, so leaving region 34 is handled once even if item 126
        // has already been picked.
        s.flagsB &= ~FB_TICKET_WAIT_LEAVE;
        if (s.flagsA & FA_ITEM126_PICKED) return;
        if (!Alarm()) {
            if (s.conversation == 2 || s.conversation == 3) {
                StopConversationQueue();
                s.conversation = 0;
            }
            StartTimer(15);
        }
        // Timer 4 can switch on item 126 as well. Whichever comes first sets FA_ITEM126_ACTIVE,
        // and the other then leaves the item alone.
        if (!(s.flagsA & FA_ITEM126_ACTIVE)) {
            Game->HLOActivate(126);
            s.flagsA |= FA_ITEM126_ACTIVE;
        }
        Game->UnitSetScriptValueB(kSoldier78, 0);
        Game->UnitEndDistracted(kSoldier78);
        Game->UnitSetTarget(kSoldier78, kPlayer);
        s.flagsC |= FC_SOLDIER78_SUSPICIOUS;
        s.flagsA |= FA_SOLDIER78_TURNED;
    } else if (!(s.flagsA & FA_ARREST_STARTED) && PlayerUnitIn(0)) {
        SayBlockingLine(kSoldier78, 849, 300.0f);
        Game->UnitRestartIdle(kSoldier78);
        Game->UnitRestartIdle(kSoldier77);
        Game->UnitRequestAction(kSoldier78, 333);
        Game->UnitRequestAction(kSoldier77, 333);
        Game->UnitStartDistracted(kSoldier78, 34);
        Game->UnitStartDistracted(kSoldier77, 84);
        Game->UnitStartDistracted(kArrested, 84);
        Game->UnitSetScriptValueB(kSoldier77, 1);
        Game->UnitSetTarget(kSoldier78, kArrested);
        Game->UnitSetTarget(kSoldier77, kArrested);
        Game->UnitSetTarget(kArrested, kSoldier77);
        Game->UnitSetWaypoint(kSoldier77, 47);
        Game->UnitSetWaypoint(kSoldier78, 43);
        Game->UnitSetDistractedMode3(kSoldier77);
        s.flagsA |= FA_ARREST_STARTED;
    } else if (!(s.flagsA & FA_PASSED_CIVILIAN) && PlayerUnitIn(21)) {
        Game->UnitStopSpeech(kGateGuard);
        Game->UnitSetWaypoint(125, 79);
        Game->UnitSetAIState(125, 0);
        s.flagsA |= FA_PASSED_CIVILIAN;
    }
}

void ChaseRegions() {
    LevelState& s = levelState;
    // With cover blown, the steps below are held back until the player reaches a refuge, and the
    // frame that reaches it returns too. After CoverBlownAfterCutScene only region 58 counts;
    // otherwise 39, 59 or 10 will do. With cover intact, the steps are open at once.
    if (!(s.flagsB & FB_REFUGE_REACHED) && (s.flagsA & FA_COVER_BLOWN)) {
        const bool refuge = (s.flagsC & FC_REFUGE_58_ONLY) ? PlayerIn(58) : (PlayerIn(39) || PlayerIn(59) || PlayerIn(10));
        if (refuge) s.flagsB |= FB_REFUGE_REACHED;
        return;
    }
    if (PlayerUnitIn(19) && !(s.flagsB & FB_CHASE1)) {
        Game->HLODeactivate(kArrested);
        Game->UnitEndDistracted(kSoldier77);
        Game->UnitSetScriptValueB(kSoldier77, 0);
        Game->UnitClearThreats(kSoldier77);
        Game->UnitStopSpeech(kSoldier77);
        Game->UnitSetWaypoint(kSoldier77, -1);
        Game->HLOActivate(111);
        Game->UnitStartDistracted(111, 49);
        Game->UnitSetDistractedMode3(111);
        s.flagsB |= FB_CHASE1;
    } else if (PlayerUnitIn(20) && !(s.flagsB & FB_CHASE2)) {
        // The soldiers from the arrest scene are switched off as 112 and 113 take over. Both are
        // activated before they get waypoints and modes.
        Activate({kSteamSoldier, kSoldier78, kSoldier77}, false);
        Activate({112, 113}, true);
        Game->UnitStartDistracted(112, 49);
        Game->UnitStartDistracted(113, 49);
        Game->UnitSetDistractedMode3(112);
        Game->UnitSetDistractedMode3(113);
        const int32_t chasers[2][2] = {{113, 193}, {112, 192}};
        for (const auto& chaser : chasers) {
            Game->UnitSetWaypoint(chaser[0], chaser[1]);
            Game->UnitSetAIState(chaser[0], 0);
            Game->UnitSetDistractedMode3(chaser[0]);
            Game->UnitResumeWaypoints(chaser[0]);
        }
        SayBlockingLine(113, 819, 600.0f);
        s.flagsB |= FB_CHASE2;
    } else if (PlayerUnitIn(50) && !(s.flagsC & FC_DOGS_RELEASED)) {
        Activate({149, 187}, false);
        Activate({181, 183}, true);
        Game->UnitStartDistracted(181, 49);
        Game->UnitStartDistracted(183, 49);
        Game->UnitSetDistractedMode3(112);
        Game->UnitSetDistractedMode3(113);
        Game->UnitTarget(183, kPlayer);
        s.flagsC |= FC_DOGS_RELEASED;
    } else if (PlayerUnitIn(33) && !(s.flagsA & FA_HINT_REGION33)) {
        Game->HudShowHint(0xF785E6BEu);
        s.flagsA |= FA_HINT_REGION33;
    }
}

void PhaseThree() {
    LevelState& s = levelState;
    if (!(s.flagsB & FB_ACCOMPLISHED) && PlayerUnitIn(3)) {
        // Stops every timer directly, so TimersRun later in this frame finds none of these still
        // pending and no action breaks into the movie.
        for (int32_t i = 0; i < kTimerCount; ++i) {
            s.timerRunning[i] = 0;
            s.timerRemaining[i] = 0.0f;
        }
        Game->SetMovieSystemFlagB();
        Activate({181, 183}, false);
        Game->DetectionMonitorEnable(0);
        for (const int32_t unit : List<int32_t>({181, 112, 113, 80, 81, 83, 84})) {
            Game->UnitSetScriptValueB(unit, 1);
            Game->UnitClearThreats(unit);
        }
        Game->TriggerEMovie("Level16_Complete", 6);
        // LevelUpdate runs the phases only at status 2, so this keeps the block from starting the
        // movie again on the next frame. The remaining checks of this frame still run.
        s.sg_gameOrMovieStatus = 0;
        s.movieKind = 3;
    }
    if (!(s.flagsC & FC_REGION0_DONE) && PlayerIn(0)) {
        // Phase 2's spawn point is reset here, on reaching region 0, and not when the phase
        // changes. The phase is already 3, so the units are reassigned to group 2.
        ResetPhaseSpawning(2);
        ReassignReinforcements();
        Activate({kSoldier120, kSeated68, kSeated69}, false);
        Activate({kGateGuard2, 167, kGateGuard, 125}, true);
        s.flagsC |= FC_REGION0_DONE;
    }
    ArrestScene();
    // Needs both the bought ticket and the player in region 21, in whichever order they come
    // about.
    if (!(s.flagsB & FB_UNIT167_SENT) && (s.flagsA & FA_TICKET_BOUGHT) && PlayerIn(21)) {
        Game->UnitSetWaypoint(167, 168);
        s.flagsB |= FB_UNIT167_SENT;
    }
    if (!(s.flagsB & FB_GATE_TARGETED) && PlayerUnitIn(4)) {
        Game->UnitSetTarget(kGateGuard, kPlayer);
        Game->UnitSetTarget(kGateGuard2, kPlayer);
        s.flagsB |= FB_GATE_TARGETED;
    }
    ChaseRegions();
    if (!(s.flagsA & FA_COVER_BLOWN)) {
        if (PlayerUnitIn(12) || PlayerUnitIn(10)) {
            BlowCover();
        } else if ((s.flagsB & FB_ID_CUTSCENE_ENDED) && !PlayerUnitIn(4)) {
            BlowCover();
        }
    }
}

void ZoneStreaming() {
    const SectionTimer timer(0, "zone streaming");
    LevelState& s = levelState;
    // A chain of steps in which step 1 goes with FB_ZONE_A, 2 with B, 3 with C and 4 with D. Step
    // and bit must change together, since each move tests both. Moves ask for one region and the
    // absence of its neighbour, so standing in the overlap changes nothing and the groups do not
    // flicker.
    switch (s.zoneStep) {
    case 0:
        if (!(s.flagsB & FB_ZONE_A) && PlayerIn(33)) {
            PlaceSeated(142, 91);
            PlaceSeated(145, 93);
            PlaceSeated(143, 92);
            CivilianState();
            s.flagsB |= FB_ZONE_A;
            s.zoneStep = 1;
        }
        break;
    case 1:
        if (!(s.flagsB & FB_ZONE_B) && PlayerIn(36) && !PlayerIn(40)) {
            Activate({kClerk, 142, 145, 143}, false);
            // The four units are switched on at the first entry only, as FC_ZONE_B_ONCE is set
            // just below. CivilianState has to follow the switching, because it skips inactive
            // units.
            if (!(s.flagsC & FC_ZONE_B_ONCE)) Activate({147, 148, 149, 187}, true);
            SeatIfStanding(187, 124);
            CivilianState();
            s.flagsC |= FC_ZONE_B_ONCE;
            s.flagsB = (s.flagsB & ~FB_ZONE_A) | FB_ZONE_B;
            s.zoneStep = 2;
        }
        break;
    case 2:
        if (!(s.flagsB & FB_ZONE_A) && PlayerIn(40) && !PlayerIn(36)) {
            Activate({147, 148, 149, 187}, false);
            Activate({kClerk, 142, 145}, true);
            CivilianState();
            s.flagsB = (s.flagsB & ~FB_ZONE_B) | FB_ZONE_A;
            s.zoneStep = 1;
        }
        if (!(s.flagsB & FB_ZONE_C) && PlayerIn(45) && !PlayerIn(20)) {
            Activate({147, 148}, false);
            Activate({151, 152}, true);
            CivilianState();
            s.flagsB = (s.flagsB & ~FB_ZONE_B) | FB_ZONE_C;
            s.zoneStep = 3;
        }
        break;
    case 3:
        // Going back from step 3 moves the bits and the step but switches no objects.
        if (!(s.flagsB & FB_ZONE_B) && PlayerIn(20) && !PlayerIn(45)) {
            CivilianState();
            s.flagsB = (s.flagsB & ~FB_ZONE_C) | FB_ZONE_B;
            s.zoneStep = 2;
        }
        if (!(s.flagsB & FB_ZONE_D) && !PlayerIn(52) && PlayerIn(41)) {
            // Units are activated first, then seated if they are still standing, and last given
            // the current alarm state, which depends on whether they sit.
            Game->HLODeactivate(125);
            Activate({153, 150, 188}, true);
            SeatIfStanding(153, 136);
            SeatIfStanding(150, 135);
            SeatIfStanding(188, 134);
            CivilianState();
            s.flagsB = (s.flagsB & ~FB_ZONE_C) | FB_ZONE_D;
            s.zoneStep = 4;
        }
        break;
    case 4:
        if (!(s.flagsB & FB_ZONE_C) && !PlayerIn(41) && PlayerIn(52)) {
            Activate({153, 150, 188}, false);
            CivilianState();
            s.flagsB = (s.flagsB & ~FB_ZONE_D) | FB_ZONE_C;
            s.zoneStep = 3;
        }
        break;
    default: break;
    }
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 0: SetAlarm(false); break;
    case 1:
    case 2:
    case 3: {
        // Timers 1, 2 and 3 map to rows 0, 1 and 2, so timer 2 starts TRAIN_B. The phase test
        // drops a timer that was started in one phase and expires in another.
        const TrainIndex index = static_cast<TrainIndex>(timer - 1);
        if (s.phase == kTrains[index].phase) StartTrain(index);
        break;
    }
    case 4:
        if (!(s.flagsA & FA_ITEM126_ACTIVE)) {
            Game->HLOActivate(126);
            s.flagsA |= FA_ITEM126_ACTIVE;
        }
        break;
    case 6: SteamOff(); break;
    case 7:
        Game->PlayerSetControl(1);
        Game->CameraSetActive(0);
        break;
    case 8:
    case 9:
        // Timer 8 says the line and starts timer 9, which says it once more after 5.0 and starts
        // nothing, so the line is heard twice.
        ClearLine();
        SayLevelLine(kClerk, 855, 600.0f);
        if (timer == 8) StartTimer(9);
        break;
    case 10: SayLevelLine(kGateGuard, 775, 600.0f); break;
    case 11: BlowCover(); break;
    case 12:
        Game->UnitSetScriptValueB(kSoldier77, 0);
        Game->UnitAttack(kSoldier77, kArrested);
        Game->UnitSetScriptValueA(kSoldier77, 1);
        break;
    case 13:
        Game->UnitStartDistracted(kSteamSoldier, 95);
        if (Game->GruntIsCaptured(kSteamSoldier) == 0) Game->UnitRequestAction(kSteamSoldier, 0);
        Game->UnitSetDistractedMode3(kSteamSoldier);
        Game->UnitSetWaypoint(kSteamSoldier, 89);
        break;
    // Sets the bit alone, without the target and waypoint changes of BlowCover.
    case 14: s.flagsA |= FA_COVER_BLOWN; break;
    case 15: SayBlockingLine(kSoldier78, 856, 300.0f); break;
    default: break;  // timer 5 only runs
    }
}

}  // namespace

// ---- Shared routines ------------------------------------------------------------------------------

LevelTimers Timers() {
    // A view onto the arrays in levelState, not a copy. Starting, stopping and running timers
    // through it changes the level state itself.
    LevelState& s = levelState;
    return LevelTimers{s.timerRunning, s.timerRemaining, kTimerCount, &s.timerClock, timerLengths};
}
void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
void StopTimer(int32_t timer) { TimerStop(Timers(), timer); }
bool TimerRuns(int32_t timer) { return TimerRunning(Timers(), timer); }
// Asks the detection monitor. This is separate from FB_ALARM_ON, which SetAlarm keeps for the
// siren and its soldiers; either can be on without the other.
bool Alarm() { return Game->DetectionMonitorIsEnabled() == 1; }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }
bool PlayerUnitIn(int32_t region) { return Game->UnitInRegion(kPlayer, region) == 1; }

void ReleaseEmitter(uint32_t& handle) {
    if (handle != 0) Game->SoundReleaseEmitter(&handle);
    // The handle is passed by reference and ends at zero whatever happens, so releasing it a
    // second time does nothing.
    handle = 0;
}

uint32_t StartLoopingEmitter(OwSoundBank* bank, int32_t sound) {
    return Game->SoundStartEmitter(bank, sound, nullptr, 400.0f);
}

void StopConversationQueue() {
    // Stops playback but leaves both the handle and levelState.conversation as they are. Callers
    // set conversation to 0 themselves, or the scene checks would still see a talk in progress.
    if (conversationQueue != kNoQueue) Game->SpeechQueueStop(conversationQueue);
}

void SayBlockingLine(int32_t unit, int32_t line, float range) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(unit);
    Game->UnitSayDefault(unit, line, banks.standard.speech, range);
    // Line, bank and speaker are recorded together. The bank word must name the bank really used,
    // which is the only difference between this routine's record and that of SayLevelLine.
    s.lastLine = static_cast<uint16_t>(line);
    s.lastLineBank = kLineBankSpeech;
    s.lastSpeaker = unit;
}

void SayLevelLine(int32_t unit, int32_t line, float range) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(unit);
    Game->UnitSay(unit, line, banks.standard.level, range, nullptr);
    s.lastLine = static_cast<uint16_t>(line);
    s.lastLineBank = kLineBankLevel;
    s.lastSpeaker = unit;
}

void ClearLine() {
    LevelState& s = levelState;
    s.lastLine = 0;
    s.lastLineBank = kLineBankSpeech;
    s.lastSpeaker = -1;
}

void SetAlarm(bool on) {
    LevelState& s = levelState;
    if (on) {
        s.flagsB |= FB_ALARM_ON;
        Game->HLOActivate(54);
        Game->HLODeactivate(55);
        // The old siren is released first; otherwise a second call during an alarm would overwrite
        // its handle and leave nothing to stop it with.
        ReleaseEmitter(emitters.siren);
        emitters.siren = StartLoopingEmitter(banks.standard.level, 2845);
        s.flagsA |= FA_HINT_REGION30;
        StartTimer(0);
        // If the detection monitor is already on, the siren and timer 0 start but the three
        // soldiers are not sent to new places.
        if (Alarm()) return;
        if (s.conversation == 1) StopGuardTalk();
        // The talk is stopped and seated units stand up before they are moved and given waypoints
        // below.
        for (const int32_t unit : List<int32_t>({kSeated68, kSeated69})) {
            if (Game->UnitIsSeated(unit) == 1) Game->SeatStandUp(unit, 0);
        }
        for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitStartDistracted(unit, 65);
        Game->UnitPlaceAtWaypointAndForget(kSeated68, 30);
        Game->UnitPlaceAtWaypointAndForget(kSeated69, 38);
        Game->UnitSetWaypoint(kSoldier120, 27);
        Game->UnitSetWaypoint(kSeated68, 39);
        Game->UnitSetWaypoint(kSeated69, 27);
        for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitResumeWaypoints(unit);
        for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitSetDistractedMode3(unit);
        return;
    }
    s.flagsB &= ~FB_ALARM_ON;
    Game->HLOActivate(55);
    Game->HLODeactivate(54);
    ReleaseEmitter(emitters.siren);
    // Timer 0 ends the alarm by calling this same path. Stopping it here keeps an alarm ended
    // early from being ended a second time by its expiry.
    StopTimer(0);
    if (Game->GruntIsCaptured(kSeated69) == 0) {
        Game->UnitRequestAction(kSeated69, 0);
        Game->GruntSelectItemAt(kSeated69, 1);
    }
    for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitSetDistractedMode2(unit);
    for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitEndDistracted(unit);
    Game->UnitSetWaypoint(kSoldier120, 7);
    Game->UnitSetWaypoint(kSeated68, 142);
    Game->UnitSetWaypoint(kSeated69, 143);
    for (const int32_t unit : List<int32_t>({kSoldier120, kSeated68, kSeated69})) Game->UnitSetAIState(unit, 0);
}

void AssignReinforcement(int32_t unit) {
    const int32_t phase = levelState.phase;
    Game->SpawnPointRemoveUnit(unit);
    // Group is phase - 1, so phase 3 gives group 2. The unit has already been removed from its old
    // point, so a phase outside the range would leave it without a group.
    if (phase >= 1 && phase <= kPhaseCount) {
        Game->SpawnPointAddUnit(unit, phase - 1);
        Game->SpawnUnitSetGroup(unit, phase - 1);
    }
    levelState.flagsB &= ~FB_REARM_ALERT_SPAWNING;
}

void BlowCover() {
    LevelState& s = levelState;
    Game->UnitEndDistracted(kGateGuard);
    // The region 4 checks in CommonTriggers and PhaseThree depend on this bit, so clearing it
    // stops them from blowing the cover again.
    s.flagsB &= ~FB_ID_CUTSCENE_ENDED;
    Game->UnitSetTarget(kGateGuard2, kPlayer);
    Game->UnitTarget(kGateGuard2, kPlayer);
    Game->UnitSetDistractedMode3(kGateGuard2);
    // Cancels the pending attack of kSoldier77 on kArrested, which timer 12 would otherwise still
    // carry out after the scene has been dissolved.
    s.timerRunning[12] = 0;
    s.timerRemaining[12] = 0.0f;
    Game->UnitEndDistracted(kSoldier78);
    Game->UnitEndDistracted(kSoldier77);
    Game->UnitSetScriptValueB(kSoldier78, 0);
    Game->UnitSetScriptValueB(kSoldier77, 0);
    Game->UnitClearThreats(kSoldier77);
    Game->UnitStopSpeech(kSoldier78);
    Game->UnitStopSpeech(kSoldier77);
    StopConversationQueue();
    s.conversation = 0;
    Game->UnitSetWaypoint(kSoldier78, -1);
    Game->UnitSetWaypoint(kSoldier77, -1);
    Game->UnitSetWaypoint(kArrested, -1);
    s.flagsA |= FA_COVER_BLOWN;
}

void StopGuardTalk() {
    StopConversationQueue();
    levelState.conversation = 0;
    Game->UnitSetAIState(kSeated68, 2);
    Game->UnitSetAIState(kSeated69, 2);
}

void SteamOff() {
    Game->UnitEndDistracted(kSteamSoldier);
    if (Game->GruntIsCaptured(kSteamSoldier) == 0) Game->UnitRequestAction(kSteamSoldier, 0);
    Game->UnitSetDistractedMode2(kSteamSoldier);
    Game->UnitSetWaypoint(kSteamSoldier, 144);
    Game->EmitterStop(1, 0);
    ReleaseEmitter(emitters.steam);
    // With this bit clear, the end of a later alarm does not start timer 13. Timer 6 is stopped as
    // well, for when the steam is turned off before that timer calls this routine.
    levelState.flagsB &= ~FB_STEAM_RUNNING;
    StopTimer(6);
}

void CompleteLevel() {
    Game->PlayerSetControl(0);
    MissionSucceed(banks.standard.music);
    Game->ScreenFadeOut(0.0f, 1, 1, 1);
}

void CoverBlownAfterCutScene() {
    LevelState& s = levelState;
    // FA_COVER_BLOWN is not set here: timer 14 sets it after 6.0. Until then FB_ID_CUTSCENE_ENDED
    // is in force, and stepping out of region 4 calls BlowCover at once.
    s.flagsA |= FA_IDENTIFIED;
    s.flagsB |= FB_ID_CUTSCENE_ENDED;
    Game->HudShowHint(0x7A89C278u);
    Game->UnitRequestAction(kPlayer, 0);
    if (Game->GruntIsCaptured(kGateGuard) == 0) Game->UnitRequestAction(kGateGuard, 0);
    Game->UnitPlaceAtWaypointAndForget(kPlayer, 181);
    Game->UnitPlaceAtWaypointAndForget(kGateGuard, 56);
    Game->UnitClearTarget(kGateGuard);
    // Drops both checks registered in FirstFrameInit, for regions 4 and 12, so kGateGuard no
    // longer asks for papers there.
    Game->UnitRemoveCheckIdRegion(kGateGuard, 4);
    Game->UnitRemoveCheckIdRegion(kGateGuard, 12);
    Game->UnitStartDistracted(kGateGuard, 75);
    Game->UnitSetAIState(kGateGuard, 0);
    Game->UnitSetWaypoint(kGateGuard, 58);
    StartTimer(14);
    s.flagsC |= FC_REFUGE_58_ONLY;
}

// Region 4's check after the ticket is bought.
void ArmTicketCheck() {
    // The earlier check is removed before the new one is added for the same region. Region 12
    // keeps ticketCheck.
    Game->UnitRemoveCheckIdRegion(kGateGuard, 4);
    Game->UnitCheckIdInRegion(kGateGuard, 4, &boughtTicketCheck);
}

void QueueArrestLines(const int32_t (*lines)[2], int32_t count, int32_t state) {
    conversationQueue = Game->SpeechQueueCreate();
    for (int32_t i = 0; i < count; ++i) {
        Game->SpeechQueueAddUnitLine(conversationQueue, lines[i][0], lines[i][1], banks.standard.speech, 600.0f, 0, 1);
    }
    Game->SpeechQueuePlay(conversationQueue);
    // The caller chooses the state; ArrestScene recognises 2 and 3 when it cuts a conversation
    // short. Each entry of lines is a speaker and a line number.
    levelState.conversation = state;
}

// ---- The frame's hooks ----------------------------------------------------------------------------

void LevelInit() {
    ResetLevelState();
    banks.standard.music = LoadMusicBank("16");
    banks.standard.level = LoadLevelBank("16");
    banks.standard.speech = LoadSpeechBank("16");
    banks.train = Game->SoundLoadBank("Train.sbk");
    // Must follow the bank loading above and precede FirstFrameInit, which registers ticketCheck
    // with the engine.
    ticketCheck.bank = boughtTicketCheck.bank = papersCheck.bank = banks.standard.level;
    Game->SetGameWord(banks.standard.speech);
    Game->AnimLoadStandardSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadWireCuttersSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadSleepingSet();
    Game->AnimLoadDogSet();
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_STANDARD));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_Level16.env");
    Game->LocaleSetLevelFile("OW_Level16.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    Game->MissionLoadMapImages("MAPS_16.img");
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    Game->SetDisguiseThreshold(2);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    // Set before the AssignReinforcement calls below, which derive the spawn group from it: phase
    // 1 puts units 80 and 81 in group 0.
    s.phase = 1;
    s.zoneStep = 0;

    Game->MissionSetMapView(13, 0, 180.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 13, row.secondRegion, -1, 0, 180.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);

    const int32_t points[7][2] = {{23, 0}, {22, 0}, {20, 1}, {31, 1}, {72, 2}, {24, 2}, {73, 2}};
    for (const auto& point : points) Game->SpawnPointAdd(point[0], point[1]);
    AssignReinforcement(80);
    AssignReinforcement(81);
    for (const int32_t point : List<int32_t>({23, 22, 21, 20, 31, 72, 24, 73})) Game->SpawnPointSetFollowUp(point, 1, kPlayer);

    // Starting items are given on a fresh start only, not when the level is restored from a save.
    if (!restoredFromSave) {
        Game->GruntGiveItem(kPlayer, kMoneyItem);
        Game->GruntGiveItem(kPlayer, kPapersItem);
        Game->GruntSelectItemAt(kPlayer, 0);
    }

    Activate({89, 66, 88, 55}, true);
    // Trains and their second carriages stay off until StartTrain activates a train.
    for (const auto& train : kTrains) {
        Game->HLODeactivate(train.id);
        Game->HLODeactivate(train.carriage);
        Game->UnitSetFlagH(train.id, 0);
    }
    Activate({80, 81, kSeated68, kSeated69, kSoldier120, 54, kSteamSoldier, kArrested, kSoldier77, kSoldier78, kClerk,
              kGateGuard2, kGateGuard, 45},
             false);

    Game->RegionSetKindOff(4, 2);
    Game->RegionSetKindOn(12, 2);
    Game->UnitCheckIdInRegion(kGateGuard, 4, &ticketCheck);
    Game->UnitCheckIdInRegion(kGateGuard, 12, &ticketCheck);
    Game->UnitSetCheckIdItem(kGateGuard, kTicketItem);

    Game->EmitterStop(1, 0);
    Game->HLOSetFrozen(187, 1);
    for (const int32_t unit : List<int32_t>({143, 147, 150, 188})) Game->UnitSetFlagF(unit, 1);
    Game->UnitStartDistracted(kClerk, 49);
    for (const int32_t unit : List<int32_t>({kSoldier77, kSoldier78, kSteamSoldier, kSeated68, kSeated69})) Game->UnitSetFlagE(unit, 1);
    Game->HLOSetFlag8(kSeated68);
    Game->HLOSetFlag8(kSeated69);
    Game->UnitSetFlagE(112, 1);
    Game->UnitSetFlagE(113, 1);
    Game->HLOSetFlag8(112);
    Game->HLOSetFlag8(113);
    Game->EnvSetFogRange(12500.0f, 15000.0f);

    // Without an intro movie, play starts at once with status 2. With one, the seated units, the
    // clerk and the platform train are set up for it, and status 0 holds back the phase checks,
    // zones and timers.
    if (Game->LevelIntroMoviePlaying() == 0) {
        s.sg_gameOrMovieStatus = 2;
    } else {
        for (const int32_t unit : List<int32_t>({142, 143, 153, kClerk})) Game->UnitSetFlagE(unit, 1);
        PlaceSeated(142, 91);
        PlaceSeated(143, 92);
        Game->HLOActivate(153);
        Game->SeatSitDown(136, 153, 1);
        Activate({kClerk, kPlatformTrain}, true);
        Game->VehicleSetThrottle(kPlatformTrain, 0.0f);
        s.sg_gameOrMovieStatus = 0;
        s.movieKind = 1;
    }
    Game->UnitSetFlagE(141, 1);
    Game->HLOModelSetTransform(kPlatformTrain, kPlatformTrainX, kPlatformTrainY, kPlatformTrainZ);
}

void LevelUpdate() {
    SectionUpdateBegins();
    LevelState& s = levelState;
    RunFirstFrameOnce();
    // All game logic stands still during movies and once the mission has ended. The first-frame
    // set-up and the platform train's position are handled regardless.
    if (s.sg_gameOrMovieStatus == 2 && Game->MissionGetEndState() == 0) {
        // The else chain runs one phase per frame, so a change made in PhaseOne takes effect in
        // PhaseTwo on the next frame. Zones, triggers and timers follow in that order, and already
        // see the new phase.
        if (s.phase == 1) {
            PhaseOne();
        } else if (s.phase == 2) {
            PhaseTwo();
        } else if (s.phase == 3) {
            PhaseThree();
        }
        ZoneStreaming();
        CommonTriggers();
        TimersRun(Timers(), &TimerAction);
    }
    Game->HLOModelSetTransform(kPlatformTrain, kPlatformTrainX, kPlatformTrainY, kPlatformTrainZ);
}

// The phase picks the per-phase spawn points and trains, the alert spawn mode the point to reset,
// the zone step the streaming state; the line's bank word picks a bank. A saved block with any of
// them outside its table is refused; the other words are only compared.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    // Phase 0 is refused because the tables are read at phase - 1, while alertSpawnMode 0 is
    // accepted as meaning that nothing is armed.
    if (s.phase < 1 || s.phase > kPhaseCount) return false;
    if (s.zoneStep < 0 || s.zoneStep > kZoneStepMost) return false;
    if (s.alertSpawnMode < 0 || s.alertSpawnMode > kPhaseCount) return false;
    return s.lastLineBank == kLineBankSpeech || s.lastLineBank == kLineBankLevel;
}
