// Level21: the set-up, the first frame, the per-frame checks, the timers and the catch-up pass.
#include "levels/Level21/Level21.h"

#include "levels/frame/CatchUpPursuers.h"

// Polls the story forward: in each frame of normal play, LevelUpdate compares regions, vehicles
// and clothing with the bits in levelState, runs the steps that have come due, then the timers and
// the pursuer pass. Most steps set a bit in progressA or progressB so that they run once. The
// event handlers share levelState: they keep playerVehicle current, set bits that the checks here
// read, and start timers that end in TimerAction. LevelInit has to run first, because it resets
// the state and loads the banks used by later speech, sound and music calls. What follows from a
// cut-scene is applied in CutSceneEnded, whether or not the scene could be started.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 172)

LevelBanks banks;
// Filled by MissionStart with the keys the game returns. Before that the entries are zero, so
// Objective() gives a usable key only after the mission start.
uint8_t objectiveKeys[OBJ_COUNT];

namespace {

// Default length by timer number; entries beyond those listed are zero. GuardCheck starts timer 1
// with a random length in place of its default.
const float timerLengths[kTimerCount] = {3.0f, 10.0f, 3.0f, 1.0f, 0.5f, 6.0f, 2.0f};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"FLAT_ON_BACK", "Flat_on_back.prs"},
    {"SURRENDER", "Surrender_Varnek.prs"},
    {"HOLD_BOX", "Hold_Box.prs"},
};

// Every line uses the default talking face: the table holds only its end entry.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// The pursuer catch-up of this level: moved when farther than 1500 and not faced by the player's
// unit, to 300-750 behind, with 500 clear ahead and 200 from the others.
const CatchUpRules kCatchUp = {kPlayer, false, 1500.0f, 300.0f, 750.0f, 500.0f, 200.0f};

// Unit and vehicle ids use -1 for none, because 0 is a real id (the player's unit).
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    for (int32_t& slot : s.pursuers) slot = -1;
    s.progressA = 0;
    s.playerVehicle = -1;
    s.lastVehicle = -1;
    s.guardLine = -1;
    s.movie = 0;
    s.trapSite = 0;
    s.tankId = 53;
    s.spawnStage = 0;
    // Has to match spawnStage 0: FirstFrameInit registers points 214 to 221 under 0.
    s.spawnPoint = 214;
    s.progressB &= ~(0x1u | 0x2u | 0x4u | 0x40u | 0x80u);
    firstFrameDone = 0;
}

// Taking the array by reference lets N be deduced from a braced list, so callers pass the ids
// without a count. The ids are handled in list order.
template <int N>
void SetActive(const int32_t (&objects)[N], bool on) {
    for (const int32_t object : objects) {
        if (on) {
            Game->HLOActivate(object);
        } else {
            Game->HLODeactivate(object);
        }
    }
}

// An answer other than exactly 1 counts as not being in the region; the same holds for InRegion
// and, for the item, WearsUniform.
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }
bool InRegion(int32_t unit, int32_t region) { return Game->UnitInRegion(unit, region) == 1; }
bool WearsUniform() { return Game->GruntWearsItem(kPlayer, kUniform) == 1; }
bool Running(int32_t i) { return TimerRunning(Timers(), i); }

void PlaySoundAt(int32_t object) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, object);
    Game->SoundPlayDesc(banks.level, 3288, p[0], p[1], p[2], 1000.0f);
}

// Takes the guard out of play and brings in the next group. Vehicle 32 becomes a pursuer here and
// stays one until the half-track step in Triggers releases it.
void TriggerTrucks() {
    Game->HLODeactivate(kGuard);
    Game->HLOActivate(30);
    Game->UnitStartDistracted(30, 200);
    SetActive({29, 32, 33}, true);
    TrackVehicle(32);
    Game->UnitSayDefault(32, 853, banks.speech, 3000.0f);
}

// Unit 40 is held distracted until its gunner is settled: VehicleBoarded releases it when 39
// boards 38, and UnitKilled releases it if 39 dies before that.
void TriggerTankA() {
    SetActive({15, 23, 20, 22}, false);
    SetActive({40, 38}, true);
    Game->UnitStartDistracted(40, 200);
}

void TriggerTankB() { SetActive({45, 46, 44}, true); }

// Entering the courtyard has two outcomes. A player in uniform, in a vehicle, with the detection
// monitor off and cover intact gets cut-scene 6, and the alarm follows later through timers. In
// other cases the alarm, the monitor and the blown cover come at once. Both ways track vehicles 27
// and 26 and lead to objective 4.
void CourtyardEntry() {
    LevelState& s = levelState;
    if (WearsUniform() && Game->DetectionMonitorIsEnabled() == 0 && s.playerVehicle != -1 &&
        !(s.progressA & PA_COVER_BLOWN)) {
        // StartCutScene is called directly, not through PlayCutScene, because the bike is moved to
        // waypoint 191 only if the scene really starts. CutSceneEnded(6) then puts it at 185 in
        // both cases.
        if (StartCutScene("Level21_Courtyard", 6, s.sg_gameOrMovieStatus, s.movie)) {
            Game->VehiclePlaceAtWaypoint(kBike, 191, 0);
        } else {
            CutSceneEnded(6);
        }
    } else {
        Game->SetAlarmLevel(1, 0);
        Game->DetectionMonitorEnable(1);
        // Both objectives are closed here, since the player may have come this far without picking
        // up the uniform.
        Game->MissionCompleteObjective(Objective(OBJ_2));
        Game->MissionCompleteObjective(Objective(OBJ_3));
        Game->MissionShowObjective(Objective(OBJ_4), 1);
        TrackVehicle(27);
        TrackVehicle(26);
        s.progressA |= PA_COVER_BLOWN;
    }
    s.progressA |= PA_COURTYARD;
}

// The road chain: the first step whose bit is clear and whose region holds the player runs, and
// no other in this frame.
void RoadChain() {
    LevelState& s = levelState;
    if (!(s.progressA & PA_COURTYARD) && PlayerIn(4)) {
        CourtyardEntry();
    } else if (!(s.progressA & PA_TRUCKS) && PlayerIn(6)) {
        TriggerTrucks();
        s.progressA |= PA_TRUCKS;
    } else if (!(s.progressA & PA_TANK_A) && PlayerIn(7)) {
        TriggerTankA();
        s.progressA |= PA_TANK_A;
    } else if (!(s.progressA & PA_TANK_B) && PlayerIn(9)) {
        TriggerTankB();
        s.progressA |= PA_TANK_B;
    } else if (!(s.progressA & PA_TANK_CREW) && (s.progressA & PA_TANK_A) && PlayerIn(22)) {
        // This step waits for PA_TANK_A because 39 is to man vehicle 38, which TriggerTankA
        // activates. WaypointReached makes 39 board when it gets to waypoint 62.
        Game->UnitStartDistracted(39, 200);
        Game->HLOActivate(39);
        Game->UnitSetAIState(39, 0);
        Game->UnitSetDistractedMode3(39);
        Game->UnitSayDefault(39, 856, banks.speech, 3000.0f);
        s.progressA |= PA_TANK_CREW;
    }
}

// Works like RoadChain, with at most one step per frame. The steps are not tied to each other by
// bits, so their order in play comes from the order in which the player meets the regions.
void CountryChain() {
    LevelState& s = levelState;
    if (!(s.progressA & PA_COUNTRY) && PlayerIn(10)) {
        // Puts away objects that the road steps brought in, such as 38, 40 and 44 to 46, before
        // the next set appears.
        SetActive({38, 44, 40, 39, 45, 46, 36, 37, 24, 25, 30, 29, 88}, false);
        SetActive({57, 58, 53, 48, 50, 47, 49}, true);
        TrackVehicle(50);
        TrackVehicle(49);
        s.progressA |= PA_COUNTRY;
    } else if (!(s.progressA & PA_MG_CREW) && PlayerIn(12)) {
        SetActive({60, 61}, true);
        Game->UnitStartDistracted(60, 90);
        Game->UnitSetWaypoint(60, 129);
        Game->UnitSetDistractedMode3(60);
        s.progressA |= PA_MG_CREW;
    } else if (!(s.progressA & PA_COUNTRY_B) && PlayerIn(13)) {
        SetActive({60, 61, 59}, false);
        SetActive({62, 65, 63, 64, 67, 68, 66}, true);
        // 67 stays distracted until it leaves its vehicle, when VehicleLeft releases it.
        Game->UnitStartDistracted(67, 200);
        Game->UnitSayDefault(68, 852, banks.speech, 3000.0f);
        s.progressA |= PA_COUNTRY_B;
    } else if (!(s.progressA & PA_BLOCKING_TRUCK) && PlayerIn(14)) {
        Game->UnitSayDefault(68, 854, banks.speech, 3000.0f);
        Game->UnitStartDistracted(67, 200);
        // Sets truck 66 moving. When it arrives at waypoint 163, WaypointReached halts it, sets
        // PB_TRUCK_PLACED and starts timer 6.
        Game->UnitSetWaypoint(66, 162);
        Game->VehicleSetDriving(66, 1);
        Game->VehicleSetValue(66, 1.0f);
        Game->VehicleSetThrottle(66, 100.0f);
        // 50 and 49 were tracked by the first country step; from here the catch-up pass no longer
        // moves them.
        UntrackVehicle(50);
        UntrackVehicle(49);
        s.progressA |= PA_BLOCKING_TRUCK;
    }
}

void GuardCheck() {
    LevelState& s = levelState;
    if (s.progressA & PA_GUARD_CHECK_OVER) return;
    if (PlayerIn(17)) {
        if (Game->DetectionMonitorIsEnabled() != 0 || !WearsUniform()) return;
        if (s.playerVehicle != -1) {
            if (!(s.progressA & PA_LINE_800) && Game->UnitIsOutOfAction(kGuard) == 0) {
                Game->UnitSayDefault(kGuard, 800, banks.speech, 3000.0f);
                // Remembers which line is being spoken, so that Triggers can cut it off if the
                // guard is put out of action and LineEnded can clear his target.
                s.guardLine = 10;
                Game->UnitSetTarget(kGuard, kPlayer);
                s.progressA |= PA_LINE_800;
            }
            s.progressA |= PA_GUARD_CHECK_OVER;
        } else if (!Running(1) && Game->UnitIsOutOfAction(kGuard) == 0 && Game->UnitIsSpeaking(kGuard) == 0) {
            Game->UnitSayDefault(kGuard, 857, banks.speech, 3000.0f);
            s.guardLine = 9;
            Game->UnitSetTarget(kGuard, kPlayer);
            // Timer 1 only spaces the repeats: while it runs the line is not said again, and
            // TimerAction does nothing when it ends.
            TimerStartFor(Timers(), 1, Game->RandomFloat(10.0f, 12.0f));
        }
    } else if (PlayerIn(18)) {
        s.progressA |= PA_GUARD_CHECK_OVER | PA_COVER_BLOWN;
        Game->UnitStopSpeech(kGuard);
        Game->SetAlarmLevel(1, 0);
        Game->HLOActivate(78);
    }
}

void TrapChecks() {
    LevelState& s = levelState;
    if ((s.progressA & PA_TRAP_LAID) && !(s.progressA & PA_TRAP_HIT) && InRegion(kBike, 5)) {
        // The bit goes up before the kill. If the rider's death also makes him leave the bike,
        // VehicleLeft finds it set and does not kill him a second time.
        s.progressA |= PA_TRAP_HIT;
        Game->UnitKill(kRider);
        Game->VehicleSetDriving(kBike, 0);
        PlaySoundAt(kBike);
    }
    // While the rider is dead and his body not yet thrown, this branch takes the frame and the
    // player's own trap test below is skipped.
    if (!(s.progressB & PB_BODY_THROWN) && Game->UnitIsDead(kRider) != 0) {
        // The first call makes the body a rag doll (0); the next frame's throws it (1).
        if (Game->GruntRagDollPush(kRider) != 0) {
            s.progressB |= PB_BODY_THROWN;
        } else {
            s.progressB &= ~PB_BODY_THROWN;
        }
    } else if ((s.progressA & PA_TRAP_LAID) && Game->GruntIsInVehicle(kPlayer) == 1 &&
               !(s.progressA & PA_SAFE_IN_TRAP) && !Running(3) && InRegion(s.playerVehicle, 5)) {
        // The player's vehicle can run into the trap too. Boarding outside region 5 starts timer 3
        // (1.0): if he is inside the region when it ends, TimerAction sets PA_SAFE_IN_TRAP and he
        // is spared, but if he drives in later he takes 10 damage here.
        Game->UnitDamage(kPlayer, 10.0f);
        Game->GruntVehicleAction(kPlayer, 0);
        PlaySoundAt(s.playerVehicle);
    }
    // The exemption covers one stay only. Once the vehicle is out of region 5, the next entry
    // counts as a hit.
    if ((s.progressA & PA_SAFE_IN_TRAP) && Game->UnitInRegion(s.playerVehicle, 5) == 0) {
        s.progressA &= ~PA_SAFE_IN_TRAP;
    }
}

// Runs only after the courtyard. Reinforcements are set up while the player is on foot and reset
// when he is in a vehicle; PB_SPAWN_SET makes each call happen once per change, not every frame.
void Reinforcements() {
    LevelState& s = levelState;
    if (!(s.progressA & PA_COURTYARD)) return;
    if (s.playerVehicle == -1 && !(s.progressB & PB_SPAWN_SET)) {
        Game->SpawnPointSetup(s.spawnPoint, 2, 3, 0);
        s.progressB |= PB_SPAWN_SET;
    } else if (s.playerVehicle != -1 && (s.progressB & PB_SPAWN_SET)) {
        Game->SpawnPointReset(s.spawnPoint, 0);
        s.progressB &= ~PB_SPAWN_SET;
    }
    // The stage only moves forward, and spawnPoint moves with it: 214, then 222, then 235. The old
    // point is reset before spawnPoint is overwritten, because afterwards its id is lost.
    if (s.spawnStage == 0 && PlayerIn(25)) {
        Game->SpawnPointReset(s.spawnPoint, 0);
        s.spawnStage = 1;
        s.spawnPoint = 222;
    } else if (s.spawnStage == 1 && PlayerIn(26)) {
        Game->SpawnPointReset(s.spawnPoint, 0);
        s.spawnStage = 2;
        s.spawnPoint = 235;
    }
}

void Triggers() {
    LevelState& s = levelState;
    if (Game->DetectionMonitorIsEnabled() == 1) Game->DetectionMonitorSetAttackTime(Game->GetGameTime());

    // The exit counts only in a vehicle. Timer 4, of length 0.5, is paired with the fade of 500,
    // and its end runs TheEnd.
    if (!(s.progressA & PA_EXIT_FADE) && s.playerVehicle != -1 && PlayerIn(15)) {
        StartTimer(4);
        Game->ScreenFadeOut(500.0f, 0, 0, 0);
        s.progressA |= PA_EXIT_FADE;
    }

    if ((s.progressB & PB_TRUCK_PLACED) && (PlayerIn(24) || PlayerIn(29))) {
        // The player has reached region 24 or 29 after the truck was placed, but the vehicle he
        // last left stands in neither. lastVehicle is -1 until he has left one.
        if (s.lastVehicle != -1 && !InRegion(s.lastVehicle, 24) && !InRegion(s.lastVehicle, 29)) {
            Game->PlayerCameraLeaveMode4();
            Game->GruntResetItemState(kPlayer);
            Game->PlayerSetControl(0);
            Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
            Game->MissionEnd(1, 1);
        }
    } else if (!(s.progressA & PA_CUTSCENE_ONE) && PlayerIn(0)) {
        s.progressA |= PA_CUTSCENE_ONE;
        PlayCutScene("Level21_CutSceneOne", 2);
    }

    // Sends the guard to waypoint 192 once the uniformed player is on the bike; WaypointReached
    // aims him at the player again when he arrives.
    if (!(s.progressA & PA_GUARD_SENT) && WearsUniform() && s.playerVehicle == kBike) {
        Game->UnitSetWaypoint(kGuard, 192);
        Game->UnitSetHomeWaypoint(kGuard, 192);
        Game->UnitSetTarget(kGuard, kPlayer);
        s.progressA |= PA_GUARD_SENT;
    }

    if ((s.guardLine == 9 || s.guardLine == 10) && Game->UnitIsOutOfAction(kGuard) == 1) {
        Game->UnitStopSpeech(kGuard);
        s.guardLine = -1;
    }

    // GuardCheck has to come before RoadChain. Cover blown in region 18 is then seen by
    // CourtyardEntry in the same frame, and the monitor that CourtyardEntry may switch on does not
    // disturb this frame's guard check.
    GuardCheck();
    RoadChain();

    if (s.progressA & PA_HALFTRACK) {
        float d = 0.0f;
        // Once the half-track is active, coming within 1000 of unit 36 kills the player outright.
        // The test starts in the frame after activation, because the two branches exclude each
        // other.
        if (Game->UnitsDistance(36, kPlayer, &d, 1) == 1 && d < 1000.0f && Game->UnitIsDead(kPlayer) == 0) {
            Game->UnitKill(kPlayer);
        }
    } else if (PlayerIn(8)) {
        Game->HLODeactivate(78);
        SetActive({37, 36}, true);
        Game->VehicleSetValue(36, 0.5f);
        s.progressA |= PA_HALFTRACK;
        UntrackVehicle(27);
        UntrackVehicle(26);
        UntrackVehicle(32);
    }

    CountryChain();
    TrapChecks();

    // The hint is also dropped when the bike passes waypoint 6, since WaypointReached sets the
    // same bit.
    if (!(s.progressA & (PA_TRAP_HINT_DONE | PA_TRAP_LAID)) && PlayerIn(3)) {
        Game->HudShowHint(0xDE2502D4u);
        s.progressA |= PA_TRAP_HINT_DONE;
    }

    Reinforcements();

    if (!(s.progressB & PB_REGION28) && PlayerIn(28)) {
        SetActive({98, 99}, true);
        Game->UnitStartDistracted(98, 65);
        Game->UnitStartDistracted(99, 65);
        Game->UnitSetDistractedMode3(98);
        Game->UnitSetDistractedMode3(99);
        s.progressB |= PB_REGION28;
    }
}

void TheEnd() {
    LevelState& s = levelState;
    if (s.playerVehicle == -1) {
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 200);
    } else {
        Game->VehiclePlaceAtWaypoint(s.playerVehicle, 199, 0);
    }
    const bool uniform = WearsUniform();
    // On foot playerVehicle is -1, so the player counts as not on the bike: in uniform and on foot
    // he gets Level21_End_Level_Blue_Uniform.
    const bool bike = s.playerVehicle == kBike;
    const char* name = uniform ? (bike ? "Level21_End_Level_Uniform" : "Level21_End_Level_Blue_Uniform")
                               : (bike ? "Level21_End_Level_Normal" : "Level21_End_Level_Blue_Normal");
    PlayCutScene(name, 7);
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 0: StopAndFail(); break;
    // Timers 2 and 5 start together when cut-scene 6 ends. With lengths 3.0 and 6.0, detection and
    // the blown cover come first and the alarm as much later again.
    case 2:
        Game->DetectionMonitorEnable(1);
        Game->UnitRequestAction(23, 268);
        s.progressA |= PA_COVER_BLOWN;
        break;
    case 3:
        if (s.playerVehicle != -1 && Game->GruntIsInVehicle(kPlayer) == 1 && InRegion(s.playerVehicle, 5)) {
            s.progressA |= PA_SAFE_IN_TRAP;
        }
        break;
    case 4: TheEnd(); break;
    case 5:
        s.progressB |= PB_ALARM;
        Game->SetAlarmLevel(1, 0);
        Game->UnitEndDistracted(88);
        break;
    case 6:
        // The end state is read again because Triggers may have ended the mission earlier in this
        // same frame.
        if (Game->MissionGetEndState() == 0 && Game->PlayerInRegion(24) == 0 && Game->PlayerInRegion(29) == 0) {
            StopAndFail();
        }
        break;
    default: break;
    }
}

}  // namespace

// Builds a small view that points into levelState, so starting or running a timer through it
// changes the level's own arrays.
LevelTimers Timers() {
    LevelState& s = levelState;
    return LevelTimers{s.timerOn, s.timerLeft, kTimerCount, &s.lastTickMs, timerLengths};
}

void StartTimer(int32_t i) { TimerStart(Timers(), i); }

// The whole list is searched for the id before a free slot is used. With slots {-1, 27}, a single
// pass adding 27 would fill slot 0 and list it twice. When no slot is free the id is dropped
// without notice.
void TrackVehicle(int32_t id) {
    int32_t* slots = levelState.pursuers;
    for (int32_t i = 0; i < kPursuerSlots; ++i) {
        if (slots[i] == id) return;
    }
    for (int32_t i = 0; i < kPursuerSlots; ++i) {
        if (slots[i] == -1) {
            slots[i] = id;
            return;
        }
    }
}

// Clearing the first match is enough, as TrackVehicle keeps ids unique. An id that is not listed
// changes nothing.
void UntrackVehicle(int32_t id) {
    int32_t* slots = levelState.pursuers;
    for (int32_t i = 0; i < kPursuerSlots; ++i) {
        if (slots[i] == id) {
            slots[i] = -1;
            return;
        }
    }
}

void MuteVehicles() {
    const int32_t kVehicles[] = {91, 84, 80, 51, 50, 49, 32, 27, 26, kBike, 26};
    for (const int32_t vehicle : kVehicles) Game->VehicleCommand(vehicle, 1);
}

// Called at the end of cut-scenes 3 and 4. It brings in the rider and the bike, and PA_TRAP_LAID
// lets TrapChecks act on them.
void SetTrap() {
    Game->GruntRemoveItemById(kPlayer, kTrapItem);
    Game->HLOActivate(6);
    Game->HLOActivate(kRider);
    Game->HLOActivate(kBike);
    Game->UnitStartDistracted(kRider, 200);
    Game->VehicleSetThrottle(kBike, 70.0f);
    Game->VehicleSetValue(kBike, 0.7f);
    levelState.progressA |= PA_TRAP_HINT_DONE | PA_TRAP_LAID;
    Game->HLODeactivate(87);
}

// Takes control from the player before failing the mission; for failures where he is still alive
// and able to act.
void StopAndFail() {
    Game->PlayerCameraLeaveMode4();
    Game->GruntResetItemState(kPlayer);
    Game->PlayerSetControl(0);
    MissionFail(banks.music);
}

void Succeed() { MissionSucceed(banks.music); }

// The number has to be one that CutSceneEnded knows, since that is where the scene's consequences
// are chosen.
void PlayCutScene(const char* name, int32_t number) {
    // A cut-scene the game cannot start ends at once, so that the story goes on.
    if (!StartCutScene(name, number, levelState.sg_gameOrMovieStatus, levelState.movie)) CutSceneEnded(number);
}

void LevelInit() {
    ResetLevelState();
    LoadStandardBanks("21", banks);
    Game->AnimLoadStandardSet();
    Game->AnimLoadBikeSet();
    Game->AnimLoadLockpickSet();
    Game->AnimLoadVehicleSet();
    // The count is taken from the table itself, so a row can be added without changing this call.
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_STANDARD);
    Game->LoadEnvironment("OW_Level21.env");
    Game->LocaleSetLevelFile("OW_Level21.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    Game->MissionLoadMapImages("MAPS_21.img");
    FinishLevelInit();
}

void FirstFrameInit() {
    // LevelUpdate goes no further than its first test unless this is 2.
    levelState.sg_gameOrMovieStatus = 2;
    // The second argument matches spawnStage: 214 to 221 for stage 0, 222 to 233 for stage 1, 234
    // and 235 for stage 2.
    for (int32_t k = 214; k <= 221; ++k) Game->SpawnPointAdd(k, 0);
    for (int32_t k = 222; k <= 233; ++k) Game->SpawnPointAdd(k, 1);
    Game->SpawnPointAdd(235, 2);
    Game->SpawnPointAdd(234, 2);
    for (int32_t k = 214; k <= 233; ++k) Game->SpawnPointSetPair(k, 1, 0);
    Game->SpawnPointSetPair(235, 1, 0);
    Game->SpawnPointSetPair(234, 1, 0);
    Game->SpawnPointAddUnit(94, 0);
    Game->SpawnPointAddUnit(95, 0);
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->GruntSelectItemAt(kPlayer, 0);
    Game->HLOSetDamageable(kBike, 0);
    const int32_t kNoVehicleAction[] = {38, 44, 53, 36, 66};
    for (const int32_t vehicle : kNoVehicleAction) Game->UnitSetFlagH(vehicle, 0);
    Game->UnitDisableBehaviour(kGuard, 4);
    Game->UnitDisableBehaviour(88, 4);
    Game->UnitSetFlagE(98, 1);
    Game->UnitSetFlagE(99, 1);
}

void LevelUpdate() {
    RunFirstFrameOnce();
    // Neither checks nor timers run during a cut-scene or after the mission has ended.
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    Triggers();
    TimersRun(Timers(), &TimerAction);
    // Comes last, so that it works on the pursuer list as this frame's steps and timers have left
    // it.
    CatchUpPursuers(levelState.pursuers, kPursuerSlots, kCatchUp);
}

// The trap site chooses the trap's cut-scene (0 to 2) and the spawn stage the next spawn point (0
// to 2): a value outside its table refuses the save. Pursuers, vehicles and the spawn point are
// ids handed to rows, which check them.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    // Trap site 0 is a normal value: ActionQuery stores it when the player is at neither site.
    return s.trapSite >= 0 && s.trapSite <= 2 && s.spawnStage >= 0 && s.spawnStage <= 2;
}
