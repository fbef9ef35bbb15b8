// Level22, the final motorbike chase: the player's unit (44) rides motorbike 0 along a route of
// regions while waves of riders, a half-track and an ambush pursue it; set pieces (trucks, blasts,
// a destroyed building, two aircraft) are staged on the way, jumps run in slow motion, and
// pursuers that fell behind are moved in again behind the player out of sight.
#include "levels/frame/CatchUpPursuers.h"
#include "levels/frame/LevelFrame.h"
#include "levels/frame/LevelTimers.h"
#include "levels/Level22/Level22State.h"

// Runs the chase from one block of state that the per-frame update and the event handler share.
// Each LevelUpdate goes through Triggers, which turns region entries into waves, set pieces and
// timers, then through the timers, whose expiry comes back in TimerAction, and last through the
// catch-up pass over the pursuer list. LevelOnEvent changes the same block when a unit dies,
// boards, leaves a vehicle or reaches a waypoint. Progress is held as flags and small step values
// in the block, so a restored game carries on without firing past triggers again. Success, failure
// and the explosion in region 45 all set missionEnded, which keeps one ending from following
// another.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 232)

namespace {

constexpr int32_t kPlayer = 44;
constexpr int32_t kBike = 0;  // the player's motorbike: id 0 is a real object here
constexpr int32_t kHalftrack = 159;
constexpr int32_t kFirstTruck = 118;
constexpr int32_t kSecondTruck = 154;

// Default length of each timer in seconds, indexed by timer number; TimerStartFor is used where
// another length is wanted. Timer 0 gives the strafe 2 s, matching the 2000 ms of kStrafeSpread,
// and timer 4 gives the player 20 s to remount.
const float timerLengths[kTimerCount] = {2.0f, 1.0f, 2.0f, 0.16667f, 20.0f, 4.0f, 10.0f,
                                         10.0f, 1.0f, 3.0f, 1.0f, 2.0f, 2.0f};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"SURRENDER", "Surrender_Varnek.prs"},
};

FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

LevelBanks banks;
OwSoundBank* gunBank = nullptr;
OwSoundBank* bikeBank = nullptr;
// Not part of the state block: FirstFrameInit obtains it anew, for a restored game too, before
// RouteProgress uses it.
int32_t objectiveKey = -1;

constexpr float kStrafeSpread = 2000.0f;  // the strafe's line: impacts laid over this many ms

// Hands out the addresses of the timer fields inside levelState, so whatever is started or stopped
// through the result lands in the saved block.
LevelTimers Timers() {
    LevelState& s = levelState;
    return LevelTimers{s.timerOn, s.timerLeft, kTimerCount, &s.timerStamp, timerLengths};
}
void StartTimer(int32_t i) { TimerStart(Timers(), i); }

// Asks about unit 44 by id, while PlayerIn asks the engine for the player. Both accept exactly 1,
// so any other result counts as outside.
bool UnitIn(int32_t region) { return Game->UnitInRegion(kPlayer, region) == 1; }
bool PlayerIn(int32_t region) { return Game->PlayerInRegion(region) == 1; }

// Takes a braced list such as {76, 2} and lets the compiler deduce its length. Ids are handled in
// the order written; in the wave pairs the rider comes first and the bike second.
template <int N>
void Activate(const int32_t (&ids)[N]) {
    for (const int32_t id : ids) Game->HLOActivate(id);
}
template <int N>
void Deactivate(const int32_t (&ids)[N]) {
    for (const int32_t id : ids) Game->HLODeactivate(id);
}

// ---- The pursuer list ---------------------------------------------------------------------------

void ClearPursuers() {
    // Free slots hold -1 because 0 is a real vehicle id.
    for (int32_t& slot : levelState.pursuers) slot = -1;
}
// Adding a listed vehicle again changes nothing, so callers may repeat the call every frame. With
// no free slot the vehicle is dropped silently. The player's own vehicle is refused, and so is
// every vehicle once the pursuit has been stopped.
void AddPursuer(int32_t vehicle) {
    LevelState& s = levelState;
    if ((s.eventFlags & EF_PURSUIT_STOPPED) || vehicle == s.playerVehicle) return;
    // The whole list is searched before a slot is filled, because removals leave holes. With the
    // list at -1, 121, a single pass adding 121 would take the first slot and list it twice.
    for (const int32_t slot : s.pursuers) {
        if (slot == vehicle) return;
    }
    for (int32_t& slot : s.pursuers) {
        if (slot == -1) {
            slot = vehicle;
            return;
        }
    }
}
void RemovePursuer(int32_t vehicle) {
    for (int32_t& slot : levelState.pursuers) {
        if (slot == vehicle) slot = -1;
    }
}
// The player may have taken over a pursuer's bike, and the clean-up of a wave must not remove it
// from under him. Such a bike keeps both its activity and its place in the list.
void SwitchOffPursuer(int32_t vehicle) {
    if (vehicle == levelState.playerVehicle) {
        Game->AppendDebugText("Attempted to deactivate Varnek Bike!!");
        return;
    }
    RemovePursuer(vehicle);
    Game->HLODeactivate(vehicle);
}

void SendAway(int32_t unit, int32_t waypoint) {
    Game->UnitStartDistracted(unit, 25);
    Game->UnitSetWaypoint(unit, waypoint);
    Game->UnitSetDistractedMode3(unit);
}

void BikesOff() {
    // The nine bikes of the four waves and the player's own.
    for (const int32_t ids[] = {2, 121, 161, 86, 88, 89, 120, 33, 98, kBike}; const int32_t bike : ids) Game->VehicleCommand(bike, 1);
}

void Succeed() {
    LevelState& s = levelState;
    // A second success (event 19 after the end timer) must not end the mission again.
    if (s.missionEnded || Game->MissionGetEndState() != 0) return;
    // Set before the ending calls, so that a death or surrender event that comes afterwards finds
    // it and does not call Fail as well.
    s.missionEnded = 1;
    BikesOff();
    MissionSucceed(banks.music);
}

void PositionOf(int32_t hlo, float* out) {
    // Zeroed first so that callers get the origin, not stack garbage, if the engine writes
    // nothing.
    out[0] = out[1] = out[2] = 0.0f;
    Game->HLOGetPosition(out, hlo);
}

// ---- Pursuers that fell behind come in again behind the player ------------------------------------

// The chase's distances: farther than 1500, 500 to 1000 behind, 1000 clear ahead, 300 apart; the
// facing test asks the player's vehicle.
const CatchUpRules kCatchUp = {kPlayer, true, 1500.0f, 500.0f, 1000.0f, 1000.0f, 300.0f};

// ---- Timers ---------------------------------------------------------------------------------------

void Unload() {
    LevelState& s = levelState;
    Game->AppendDebugText("Disembark SPAWNED_TRUCK!!");
    // unloadState names who gets out next: 54 together with 53, then 157, then 156, then -1 for
    // nobody. Each step but the last restarts timer 2 for 2 to 3 s. With the 3 s wait set on
    // arrival, the last man is told to leave about 7 to 9 s after the truck stops.
    switch (s.unloadState) {
    case 54:
        Game->GruntExitVehicle(54);
        Game->GruntExitVehicle(53);
        s.unloadState = 157;
        TimerStartFor(Timers(), 2, Game->RandomFloat(2.0f, 3.0f));
        break;
    case 157:
        Game->GruntExitVehicle(157);
        s.unloadState = 156;
        TimerStartFor(Timers(), 2, Game->RandomFloat(2.0f, 3.0f));
        break;
    case 156:
        Game->GruntExitVehicle(156);
        s.unloadState = -1;
        break;
    default:
        break;
    }
}

void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    switch (timer) {
    case 0:
        Game->AppendDebugText("End Strafe");
        // Timer 3 restarts itself after each shot, so the strafe would go on sounding without this
        // stop.
        TimerStop(Timers(), 3);
        break;
    case 1:
        Game->AppendDebugText("BLowing Truck");
        Game->UnitKill(153);
        break;
    case 2: Unload(); break;
    // One shot sound at the player's present position, then the next is scheduled. At 0.16667 s
    // apart, the 2 s of timer 0 leave room for about twelve.
    case 3: {
        Game->AppendDebugText("MG Shot!");
        float at[3];
        PositionOf(kPlayer, at);
        Game->SoundPlayDesc(gunBank, 0, at[0], at[1], at[2], 3000.0f);
        StartTimer(3);
        break;
    }
    case 4: s.knockedOffTimerDone = 1; break;
    // Runs 4 s into a new game. If the player is already in region 46, unit 158 is placed further
    // on at waypoint 152; otherwise it walks to 151, where the waypoint event ends its
    // distraction.
    case 5:
        Game->HLOActivate(158);
        if (PlayerIn(46)) {
            Game->UnitPlaceAtWaypointAndForget(158, 152);
            Game->UnitSetWaypoint(158, 153);
        } else {
            Game->UnitSetWaypoint(158, 151);
        }
        Game->UnitStartDistracted(158, 200);
        Game->UnitSetDistractedMode3(158);
        break;
    case 6: Game->UnitEndDistracted(57); break;
    case 7:
        Game->UnitEndDistracted(58);
        Game->UnitEndDistracted(145);
        break;
    // Repeats the bike sound that FirstFrameInit played one second earlier, at wherever the bike
    // is now.
    case 8: {
        float at[3];
        PositionOf(kBike, at);
        Game->SoundPlayDesc(bikeBank, 3584, at[0], at[1], at[2], 1000.0f);
        break;
    }
    case 9:
        Game->GameSetTimeScale(1.0f);
        Game->CameraSetActive(0);
        // Clearing this lets Triggers start another jump. A player still inside a jump region
        // would go back into slow motion on the next update.
        s.slowMotion = 0;
        break;
    case 10: Succeed(); break;
    case 12: s.startSettled = 1; break;
    default: break;  // timer 11 only marks the time since the player remounted
    }
}

// ---- Triggers -------------------------------------------------------------------------------------

// Fires a one-time trigger: true the first time the player's unit is in the region.
bool Once(uint32_t flag, int32_t region) {
    LevelState& s = levelState;
    // The flag is tested first, so a spent trigger costs no region query. The flag is set just
    // when the call returns true, so any further condition has to be tested before Once and not
    // after it.
    if ((s.eventFlags & flag) || !UnitIn(region)) return false;
    s.eventFlags |= flag;
    return true;
}

void RouteProgress() {
    LevelState& s = levelState;
    struct Step {
        int32_t value;
        int32_t region;
        int32_t altRegion;
        int32_t line;  // 0: no line
    };
    // The values run without a gap from 140, where ResetLevelState starts. After the ninth row
    // progress is 149, which matches no row, and the function then does nothing.
    static const Step kSteps[] = {
        {140, 29, -1, 849}, {141, 30, -1, 850}, {142, 31, -1, 851}, {143, 32, -1, 0}, {144, 33, 59, 0},
        {145, 34, -1, 0},   {146, 35, -1, 0},   {147, 36, -1, 0},   {148, 37, -1, 0},
    };
    for (const Step& step : kSteps) {
        if (s.routeProgress != step.value) continue;
        // Only the current step's region is examined, so regions entered out of order do not
        // count. Step 144 accepts region 33 or 59; rows with -1 have no second choice.
        if (!UnitIn(step.region) && !(step.altRegion >= 0 && UnitIn(step.altRegion))) return;
        if (step.line) {
            float at[3], rotation[3] = {0.0f, 0.0f, 0.0f}, direction[3] = {0.0f, 0.0f, 0.0f};
            PositionOf(kPlayer, at);
            Game->HLOGetRotation(rotation, kPlayer);
            Game->ScriptAnglesToDirection(rotation, direction);
            // Puts the voice 800 units behind the player. At x 5000 and facing along positive x,
            // it sounds from x 4200.
            for (int i = 0; i < 3; ++i) at[i] -= 800.0f * direction[i];
            Game->SoundPlayAt(banks.speech, step.line, at, 1000.0f);
        }
        // One step at most is made per update, since the function returns here; the next region is
        // tested on the following frame.
        s.routeProgress = step.value + 1;
        Game->MissionSetObjectiveValue(objectiveKey, s.routeProgress);
        return;
    }
}

void Triggers() {
    LevelState& s = levelState;
    RouteProgress();

    if (Once(EF_WAVE_1, 5)) {
        Activate({76, 2});
        Activate({77, 121});
        Game->UnitAttack(76, kPlayer);
        Game->UnitAttack(77, kPlayer);
        Activate({119, kFirstTruck});
        Game->VehicleSetThrottle(kFirstTruck, 100.0f);
        Activate({70, 71});
        Game->UnitStartDistracted(119, 200);
        AddPursuer(2);
        AddPursuer(121);
    }
    if (Once(EF_WAVE_1_OFF, 28)) {
        Game->AppendDebugText("Deactivating Bikes A+B");
        Game->HLODeactivate(76);
        // The riders are deactivated outright, but bikes go through SwitchOffPursuer because the
        // player could be on one of them.
        SwitchOffPursuer(2);
        Game->HLODeactivate(77);
        SwitchOffPursuer(121);
    }
    if (Once(EF_REGION_26, 26)) {
        Game->HLODeactivate(158);
        Activate({115, 116});
    }
    if (Once(EF_FIRST_TRUCK_LEAVES, 27)) {
        Deactivate({119, kFirstTruck});
        Deactivate({70, 71});
        Activate({68, 69});
        Activate({117, 113});
        Game->HLOActivate(114);
    }
    // Unlike the one-time triggers this can repeat: region 17 starts the half-track and region 1
    // removes it and clears the running flag. EF_HALFTRACK_EVER stays set.
    if (s.eventFlags & EF_HALFTRACK_RUNS) {
        float d = 0.0f;
        // d starts at 0, which would count as a hit, so the distance is believed only when the
        // query returns 1. The dead check keeps the kill from being repeated each frame.
        if (Game->UnitsDistance(kHalftrack, kPlayer, &d, 1) == 1 && d < 1000.0f && Game->UnitIsDead(kPlayer) == 0) {
            Game->AppendDebugText("Killed by HANOMAG B!");
            Game->UnitKill(kPlayer);
        }
        if (UnitIn(1)) {
            Deactivate({160, kHalftrack});
            s.eventFlags &= ~EF_HALFTRACK_RUNS;
        }
    } else if (UnitIn(17)) {
        Activate({160, kHalftrack});
        Game->VehicleSetValue(kHalftrack, 1.0f);
        s.eventFlags |= EF_HALFTRACK_RUNS | EF_HALFTRACK_EVER;
        Game->AppendDebugText("Started Hanomag B");
    }
    // The wave flag must be tested before Once. The other way round, passing region 4 before the
    // wave started would use up the trigger. The bikes merely leave the catch-up list here and
    // stay active until region 28.
    if ((s.eventFlags & EF_WAVE_1) && Once(EF_WAVE_1_LEAVES, 4)) {
        RemovePursuer(2);
        RemovePursuer(121);
    }
    if (Once(EF_WAVE_2, 6)) {
        Activate({81, 161});
        Activate({87, 86});
        Activate({65, 64});
        AddPursuer(161);
        AddPursuer(86);
        Game->UnitAttack(81, kPlayer);
        Game->UnitAttack(87, kPlayer);
    }
    if (Once(EF_WAVE_3, 15)) {
        Activate({90, 88});
        Activate({91, 89});
        Game->UnitAttack(90, kPlayer);
        Game->UnitAttack(91, kPlayer);
        AddPursuer(88);
        AddPursuer(89);
    }
    if (Once(EF_AMBUSH, 2)) {
        RemovePursuer(88);
        RemovePursuer(89);
        Activate({57, 58});
        Activate({145, 25});
        Game->HLOActivate(75);
        for (const int32_t ids[] = {58, 57, 145}; const int32_t unit : ids) Game->UnitStartDistracted(unit, 200);
        for (const int32_t ids[] = {58, 57, 145}; const int32_t unit : ids) Game->UnitAttackFor(unit, kPlayer, 16);
    }
    if (Once(EF_AIRCRAFT_A, 9)) {
        Deactivate({68, 69});
        Deactivate({117, 113});
        Deactivate({114, 115});
        Game->HLODeactivate(116);
        Game->HLOActivate(78);
    }
    // While the strafe timer runs, each update inside region 41 or 40 costs 0.5. The else keeps a
    // player standing in both from being hit twice in one update, and the total grows with the
    // number of updates.
    if (TimerRunning(Timers(), 0)) {
        if (UnitIn(41)) {
            Game->UnitDamage(kPlayer, 0.5f);
        } else if (UnitIn(40)) {
            Game->UnitDamage(kPlayer, 0.5f);
        }
    }
    // Clears away wave 2 and stages the next scene. Unit 84, activated here, starts the strafe
    // later when LevelOnEvent sees it reach waypoint 33.
    if (Once(EF_REGION_8, 8)) {
        Game->HLODeactivate(81);
        SwitchOffPursuer(161);
        Game->HLODeactivate(87);
        SwitchOffPursuer(86);
        Deactivate({65, 64});
        Game->HLOActivate(84);
        Game->VehicleSetValue(84, 1.0f);
        Game->AppendDebugText("Triggered Avoid Truck!");
        Game->HLOActivate(92);
        Game->UnitSetWaypoint(92, -1);
        Game->VehicleSetDriving(92, 0);
        Game->VehicleSetValue(92, 0.0f);
        for (const int32_t ids[] = {95, 94, 96}; const int32_t unit : ids) Game->HLOActivate(unit);
        for (const int32_t ids[] = {95, 94, 96}; const int32_t unit : ids) {
            Game->UnitStartDistracted(unit, 25);
            Game->HLOSetFrozen(unit, 1);
        }
        Game->UnitSetDistractedMode1(94);
        Game->UnitSetDistractedMode0(96);
        for (const int32_t ids[] = {95, 94, 96}; const int32_t unit : ids) Game->UnitSetAIState(unit, 2);
    }
    if (Once(EF_BLAST_12, 11)) Game->BlastAtWaypointByUnit(12, 75, 3000.0f, 0.0f, 1);
    if (Once(EF_BLAST_13, 12)) Game->BlastAtWaypointByUnit(13, 75, 3000.0f, 0.0f, 1);
    if (Once(EF_BUILDING, 13)) {
        Game->BuildingDestroy(146);
        Game->BlastAtWaypointByUnit(41, 75, 4000.0f, 0.0f, 1);
        Game->SoundPlay(banks.level, 3381);
    }
    if (Once(EF_WAVE_4, 1)) {
        Game->AppendDebugText("Deactivating Bikes F-G");
        Deactivate({92, 95});
        Deactivate({94, 96});
        Game->HLODeactivate(90);
        SwitchOffPursuer(88);
        Game->HLODeactivate(91);
        SwitchOffPursuer(89);
        Deactivate({57, 75});
        Deactivate({58, 145});
        Game->HLODeactivate(25);
        Activate({83, 120});
        Activate({82, 33});
        Activate({97, 98});
        Game->UnitAttack(83, kPlayer);
        Game->UnitAttack(82, kPlayer);
        Game->UnitAttack(97, kPlayer);
    }
    // Has no flag and so runs on every update spent in region 19; it relies on AddPursuer to
    // ignore bikes already listed. Wave 4 was activated in region 1 but joins the catch-up list
    // here.
    if (UnitIn(19)) {
        AddPursuer(120);
        AddPursuer(33);
        AddPursuer(98);
    }
    // Any one of the eight regions, 0 included, starts the one-second timer that leads to Succeed.
    // The shared flag keeps the others from restarting it.
    if (!(s.eventFlags & EF_END)) {
        for (const int32_t ids[] = {47, 48, 49, 50, 51, 52, 0, 53}; const int32_t region : ids) {
            if (!PlayerIn(region)) continue;
            s.eventFlags |= EF_END;
            StartTimer(10);
            break;
        }
    }
    // Once has already set the flag when the list is cleared, so AddPursuer refuses newcomers and
    // region 19 cannot fill the list again.
    if (Once(EF_PURSUIT_STOPPED, 25)) {
        ClearPursuers();
        Game->AppendDebugText("****** BIKES STOPPED CHASING ******");
    }
    // Timers 6 and 7 each hold ambush units back for another 10 s after the player passes: 57
    // here, 58 and 145 below.
    if (!s.timer6Started && PlayerIn(14)) {
        s.timer6Started = 1;
        StartTimer(6);
    }
    if (!s.timer7Started && PlayerIn(12)) {
        s.timer7Started = 1;
        StartTimer(7);
    }
    // Hints: at most one a frame.
    if (Once(EF_HINT_20, 20)) {
        Game->HudShowHint(0x94cb1a82u);
    } else if (Once(EF_HINT_21, 21)) {
        Game->HudShowHint(0x5d302dfeu);
    } else if (Once(EF_HINT_22, 22)) {
        Game->HudShowHint(0xfab00154u);
    } else if (!(s.eventFlags & EF_SECOND_TRUCK) && (UnitIn(23) || UnitIn(24))) {
        // Set by hand because either of two regions will do, which Once cannot express. If an
        // earlier hint took this frame, the whole truck scene waits and is tried again on the
        // next.
        s.eventFlags |= EF_SECOND_TRUCK;
        Game->HLOActivate(54);
        Game->UnitStartDistracted(54, 200);
        for (const int32_t ids[] = {53, 157, 156, kSecondTruck}; const int32_t id : ids) Game->HLOActivate(id);
        Game->VehicleSetValue(kSecondTruck, 1.0f);
        for (const int32_t ids[] = {52, 51, 40}; const int32_t id : ids) Game->HLOActivate(id);
        Game->HudShowHint(0x488a0236u);
    }
    // When the remount time runs out elsewhere, the request waits until the player is in region
    // 39. gaveUp keeps it from being issued again.
    if (s.gaveUp == 0 && s.knockedOffTimerDone == 1 && UnitIn(39)) {
        Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
        s.gaveUp = 1;
    }
    if (s.slowMotion == 0 && Game->GruntIsInVehicle(kPlayer) == 1) {
        struct Jump {
            int32_t region;
            int32_t camera;
        };
        static const Jump kJumps[] = {{61, 1}, {44, 1}, {60, 1}, {56, 2}, {55, 2}, {57, 3}, {58, 4}};
        for (const Jump& jump : kJumps) {
            // The first matching row wins, so table order decides the camera where regions
            // overlap.
            if (!UnitIn(jump.region)) continue;
            Game->GameSetTimeScale(0.5f);
            Game->CameraSetActive(jump.camera);
            StartTimer(9);
            s.slowMotion = 1;
            break;
        }
    }
    if (!s.missionEnded && Game->UnitIsDead(kPlayer) == 0 && UnitIn(45) && Game->MissionGetEndState() == 0) {
        // Must come before UnitKill. The death handler would otherwise find the mission still open
        // and call Fail with the delayed ending, while this path ends it at once.
        s.missionEnded = 1;
        Game->BlastAtWaypointByUnit(41, 75, 4000.0f, 0.0f, 1);
        Game->UnitKill(kPlayer);
        Game->MissionEnd(1, 0);
        Game->SoundPlayMusic(banks.music, 25, 1);
    }
}

void SpawnArming() {
    LevelState& s = levelState;
    // Asks the engine and not playerVehicle, which holds 0 both on foot and on motorbike 0. The
    // spawn point is armed the first time the player is on foot, and timer 11 starts once, when he
    // is next in a vehicle.
    if (Game->GruntGetVehicle(kPlayer) == -1) {
        if (s.spawnArmed == 0) {
            Game->SpawnPointSetup(112, 3, 3, 0);
            s.spawnArmed = 1;
        }
    } else if (s.spawnArmed == 1 && s.timer11Started == 0) {
        StartTimer(11);
        s.timer11Started = 1;
    }
}

// Has no guard of its own: callers first check that the mission is still open.
void Fail(int32_t delayed) {
    LevelState& s = levelState;
    s.missionEnded = 1;
    Game->SoundPlayMusic(banks.music, 25, 1);
    Game->MissionEnd(1, delayed);
}

void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    s.eventFlags = 0;
    s.playerVehicle = 0;
    s.spawnArmed = 0;
    s.routeProgress = 140;
    s.unloadState = -1;
    // Keeps LevelUpdate from running the level until FirstFrameInit or the end of a cut-scene sets
    // 2.
    s.sg_gameOrMovieStatus = 0;
    s.gaveUp = 0;
    s.knockedOffTimerDone = 0;
    s.slowMotion = 0;
    s.timer6Started = 0;
    s.timer7Started = 0;
    s.timer11Started = 0;
    s.startSettled = 0;
    s.missionEnded = 0;
    ClearPursuers();
    s.pendingCutScene = 0;
    firstFrameDone = 0;
}

}  // namespace

void LevelInit() {
    // The state is cleared before anything is loaded. Objectives, spawn points and unit settings
    // wait for FirstFrameInit.
    ResetLevelState();
    banks.music = LoadMusicBank("22");
    banks.level = LoadLevelBank("22");
    gunBank = Game->SoundLoadBank("Vickers.sbk");
    bikeBank = Game->SoundLoadBank("Bike.sbk");
    banks.speech = LoadSpeechBank("22");
    Game->AnimLoadStandardSet();
    Game->AnimLoadBikeSet();
    Game->AnimLoadGrenadeSet();
    Game->AnimLoadVehicleSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_BARTER);
    Game->FaceTalkSetTable(faceTalkTable);
    LoadLevelData("OW_Level22.env", "OW_Level22.loc", "MAPS_22.img");
    FinishLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    // Without a fresh stamp the first timer pass would measure from an old time and could run
    // timers out at once.
    s.timerStamp = Game->GetGameTime();
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->MissionSetMapView(18, 0, 0.0f);
    objectiveKey = Game->MissionAddObjective(0x969da598u, 18, 38, -1, 0, 0.0f);
    Game->MissionAddObjectiveNote(objectiveKey, 0x8734ad84u);
    // The same value as the starting routeProgress; after a restore, EvLevelRestored replaces it
    // with the saved step.
    Game->MissionSetObjectiveValue(objectiveKey, 140);
    Game->MissionShowObjective(objectiveKey, 0);

    for (const int32_t ids[] = {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 125, 122, 123, 127, 126, 129, 128,
                                130, 131, 132, 133, 134, 135, 136, 137, 138, 139}; const int32_t point : ids) {
        Game->SpawnPointAdd(point, 0);
    }
    Game->SpawnPointSetFollowUp(112, 1, kPlayer);
    for (int32_t unit = 147; unit <= 152; ++unit) Game->SpawnPointAddUnit(unit, 0);

    for (const int32_t ids[] = {kHalftrack, kFirstTruck, 92, kSecondTruck, 153, 25}; const int32_t unit : ids) Game->UnitSetFlagH(unit, 0);
    for (const int32_t ids[] = {kHalftrack, 160, 58, 57, 145, kBike}; const int32_t hlo : ids) Game->HLOSetDamageable(hlo, 0);
    for (const int32_t ids[] = {115, 116}; const int32_t unit : ids) {
        for (const int32_t ids[] = {9, 4, 18}; const int32_t type : ids) Game->UnitDisableBehaviour(unit, type);
    }
    Game->EnvSetFogRange(17500.0f, 20000.0f);

    // For a new game only. A restored one has its timers, status and vehicle from the saved block,
    // and these lines would overwrite them.
    if (!restoredFromSave) {
        StartTimer(5);
        s.playerVehicle = 0;
        s.sg_gameOrMovieStatus = 2;
        float at[3];
        PositionOf(kBike, at);
        Game->SoundPlayDesc(bikeBank, 3584, at[0], at[1], at[2], 1000.0f);
        StartTimer(8);
        StartTimer(12);
        s.startSettled = 0;
    }
}

void LevelUpdate() {
    RunFirstFrameOnce();
    Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    // Tested after the first-frame setup, which may just have set the status to 2. Once the
    // mission has an end state the timers stand still too, so a pending timer 10 cannot bring
    // success after a death.
    if (levelState.sg_gameOrMovieStatus != 2 || Game->MissionGetEndState() != 0) return;
    Triggers();
    TimersRun(Timers(), &TimerAction);
    SpawnArming();
    CatchUpPursuers(levelState.pursuers, kPursuerSlots, kCatchUp);
}

// No saved word selects a table row: route progress and the unload state only compare equal to
// their steps, the pursuers and vehicles are ids handed to the rows, which check them.
bool ValidateLoadedState() { return true; }

// Returns 1 for a code the level handles, even where it does nothing, and 0 for the rest. Query
// events are answered by writing into args.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code:
        s.timerStamp = Game->GetGameTime();
        ClearPursuers();
        for (int32_t i = 0; i < kTimerCount; ++i) TimerStop(Timers(), i);
        return 1;
    case EvUnitKilled::code: {
        const int32_t victim = args[EvUnitKilled::unit];
        if (victim == kPlayer) {
            if (Game->MissionGetEndState() == 0) {
                Game->AppendDebugText("PLAYER DIED!!");
                BikesOff();
                if (!s.missionEnded) Fail(1);
            }
            if (Game->HLOIsActive(kFirstTruck) == 1) Game->VehicleSetDriving(kFirstTruck, 0);
        } else if (victim == 119) {
            Game->VehicleSetDriving(kFirstTruck, 0);
        }
        return 1;
    }
    case 5: case 12: case 18: case 21: case 42: case 53: case 54: case 55:
        return 1;
    case EvVehicleDestroyed::code:
        RemovePursuer(args[EvVehicleDestroyed::vehicle]);
        return 1;
    case EvWaypointReached::code: {
        const int32_t unit = args[EvWaypointReached::unit];
        const int32_t waypoint = args[EvWaypointReached::waypoint];
        if (unit == 78 && waypoint == 29) {
            Game->HLODeactivate(78);
        } else if (unit == 84 && waypoint == 33) {
            // Opens the strafe: timer 0 bounds the damage and the shots, timer 1 destroys unit 153
            // after one second, and timer 3 starts at zero length so that the first shot comes
            // without the usual gap.
            Game->EffectTableAdd(91, 92, static_cast<int32_t>(kStrafeSpread), 12);
            Game->EffectTableAdd(89, 90, static_cast<int32_t>(kStrafeSpread), 12);
            StartTimer(0);
            StartTimer(1);
            Game->CameraStartShake(1.5f, 0.5f, 2000.0f, 0);
            TimerStartFor(Timers(), 3, 0.0f);
        } else if (unit == 84 && waypoint == 39) {
            Game->HLODeactivate(84);
        } else if (unit == kFirstTruck && waypoint == 95) {
            Game->VehicleSetThrottle(kFirstTruck, 5.0f);
        } else if (unit == kFirstTruck && waypoint == 102) {
            Game->VehicleSetThrottle(kFirstTruck, 100.0f);
        } else if (unit == kFirstTruck && waypoint == 106) {
            Deactivate({119, kFirstTruck});
        } else if (unit == kSecondTruck && waypoint == 11) {
            Game->AppendDebugText("Second truck reached destination. Dumping cargo!");
            Game->VehicleSetDriving(kSecondTruck, 0);
            Game->VehicleSetValue(kSecondTruck, 0.0f);
            // Unload reads this when timer 2 expires; left at -1, the timer would run out with
            // nobody getting off.
            s.unloadState = 54;
            TimerStartFor(Timers(), 2, 3.0f);
        } else if (unit == 158 && waypoint == 151) {
            Game->UnitEndDistracted(158);
        }
        return 1;
    }
    case EvCompleteLevel::code: Succeed(); return 1;
    case EvMovieEnded::code:
        s.sg_gameOrMovieStatus = 2;
        Game->SoundPlayMusic(banks.music, 24, 1);
        return 1;
    case EvVehicleBoarded::code:
        if (args[EvVehicleBoarded::unit] == kPlayer) {
            s.playerVehicle = args[EvVehicleBoarded::vehicle];
            // Remounting within the 20 s cancels the countdown to giving up.
            TimerStop(Timers(), 4);
        }
        return 1;
    // The truck's men get their waypoints here, once they are out, and not in Unload, which merely
    // tells them to leave.
    case EvVehicleLeft::code:
        switch (args[EvVehicleLeft::unit]) {
        case kPlayer: s.playerVehicle = 0; break;
        case 53:
            Game->AppendDebugText("Goon B disembarked");
            SendAway(53, 110);
            break;
        case 54:
            Game->UnitSetCanMove(54, 1);
            SendAway(54, 111);
            break;
        case 156: SendAway(156, 108); break;
        case 157: SendAway(157, 109); break;
        default: break;
        }
        return 1;
    case EvSighting::code: args[EvSighting::answer] = 0; return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 1; return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = 1; return 1;
    case EvLeaveVehicleQuery::code:
        // Others may leave at any time. The player must wait for timer 12, two seconds into a new
        // game.
        args[EvLeaveVehicleQuery::answer] = (s.startSettled || args[EvLeaveVehicleQuery::unit] != kPlayer) ? 1 : 0;
        return 1;
    case EvSurrenderQuery::code: args[2] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0; return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer && !s.missionEnded && Game->MissionGetEndState() == 0) {
            Fail(1);
            s.gaveUp = 1;
        }
        return 1;
    case EvLevelRestored::code:
        // The blast and its sound belong to the first time; a restored game just puts the building
        // back into its destroyed state.
        if (s.eventFlags & EF_BUILDING) Game->UnitKill(146);
        Game->MissionSetObjectiveValue(objectiveKey, s.routeProgress);
        return 1;
    case EvKnockedOutOfVehicle::code:
        // A second fall while the countdown runs does not restart it, and after it has expired it
        // is not started again.
        if (args[EvKnockedOutOfVehicle::unit] == kPlayer && !s.knockedOffTimerDone && !TimerRunning(Timers(), 4)) {
            StartTimer(4);
        }
        return 1;
    default:
        return 0;
    }
}
