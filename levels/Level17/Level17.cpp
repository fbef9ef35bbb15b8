// Level17: the set-up, the first frame, the crowd, the per-frame checks and the timers.
#include "levels/Level17/Level17.h"

// Runs one level from its scripted state block: it loads the banks, animations and objectives,
// sets the scene on the first frame, then polls regions, flags and timers on later frames.
// LevelUpdate drives this in a fixed order: triggers, timers, then the crowd's awareness. The
// steps rarely call one another; they pass work on through flags in the state block, which a
// region or an expired timer raises and a later step reads. The crowd stage ties the crowd code
// together, since placement, gestures, chatter and alarm handling depend on it. LevelInit has to
// come before the first update, because it resets the state and fills the banks and objective
// keys.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 580)

Level17Banks banks;
// Filled by LevelInit, where row i of kObjectives gives key i. Mission calls need these keys, so
// none may be made for an objective before that loop has run.
uint8_t objectiveKeys[OBJ_COUNT];
// LevelUpdate runs the level's logic only at 2. LevelInit picks 0 while the intro movie plays, and
// FirstFrameInit sets 2.
int32_t runState = 0;
// The order matters. The first kAwarenessCount entries are the units that Awareness, SettleCrowd,
// RemoveCrowd and AlarmTracking loop over; 67 and 89 stand last because they are switched on, off
// and alarmed by their own code. Chatter scans the whole list.
const int32_t kCrowd[kCrowdCount] = {126, 125, 122, 121, 120, 148, 67, 89};

namespace {

// Default lengths in seconds, indexed by timer number: timer 12 lasts 11 seconds and timer 17
// lasts 0.85. StartTimerFor takes its own length instead, as timers 1 and 14 do when they are
// restarted at random.
const float timerLengths[kTimerCount] = {5.0f, 2.5f, 1.5f, 1.5f, 5.0f, 5.0f, 2.0f, 1.0f, 0.75f, 5.3f,
                                         7.7f, 1.0f, 11.0f, 1.0f, 1.0f, 2.0f, 5.0f, 0.85f, 1.5f, 1.0f};

// The bystanders who hide, with their hiding waypoints.
const int32_t kBystanders[6][2] = {{78, 156}, {86, 158}, {74, 157}, {77, 154}, {76, 155}, {75, 159}};

// Loaded by LevelInit only when the level's animations were not kept from before.
const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"JUMP_ACTION", "Jump.prs"},
    {"CLIMB_WALL", "Climb_Wall.prs"},
    {"BIKE_THROWN_GETUP_BACK", "Bike_Thrown_Getup_back.prs"},
    {"FLAT_ON_BACK", "Flat_on_back.prs"},
    {"KNEELING_TWIDDLING", "kneeling_generic_action.prs"},
    {"CHANGE_CLOTHES", "Change_Uniform.prs"},
    {"CHANGE_CLOTHES_KNEEL", "Change_Uniform_Kneeling.prs"},
    {"CHANGE_CLOTHES_CRAWL", "Change_Uniform_Prone.prs"},
    {"SURRENDER", "Surrender_Brodwyn.prs"},
};

// Holds nothing but the end marker, so the level registers an empty table.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// LevelInit stores the key of row i in objectiveKeys[i], so the rows must keep the order of the
// OBJ_ constants.
struct ObjectiveRow {
    uint32_t textId;
    int32_t region;
    uint32_t noteId;
    int32_t value;
};
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 41, 0x8734AD84u, 95}, {0x969DA52Eu, 42, 0xE94DB9DCu, 96}, {0x969DA5F5u, -1, 0x5D1C5E4Cu, 88}};

// A crowd stage's placements: unit and key (waypoint, and for 258..260 a seat).
struct Placement {
    int32_t unit;
    int32_t key;
};
// Only the first count placements are used; the rest are zero-filled and must not be placed. Order
// is priority, because SetCrowdStage drops placements from the end when unit places run short.
struct Stage {
    Placement placements[4];
    int32_t count;
};
const Stage kStages[kCrowdStageMost + 1] = {
    {{{126, 162}, {120, 180}, {148, 288}}, 3},
    {{{126, 274}, {125, 194}}, 2},
    {{{126, 204}}, 1},
    {{{126, 209}, {125, 216}, {122, 221}, {121, 229}}, 4},
    {{{126, 233}, {125, 234}, {122, 235}, {121, 244}}, 4},
    {{{126, 257}, {125, 258}, {122, 259}, {121, 260}}, 4},
};

// Switches a list of objects on or off in list order. The template below takes the length from a
// braced list, so callers need not count.
void Activate(const int32_t* objects, int32_t count, bool on) {
    for (int32_t i = 0; i < count; ++i) {
        if (on) {
            Game->HLOActivate(objects[i]);
        } else {
            Game->HLODeactivate(objects[i]);
        }
    }
}
template <size_t N>
void Activate(const int32_t (&objects)[N], bool on) {
    Activate(objects, static_cast<int32_t>(N), on);
}

// Stops all timers and restores the table that says which flag each one raises.
// ValidateLoadedState compares a loaded block with that same table.
void ResetTimers() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
        s.timerFlag[i] = kTimerFlagTable[i];
    }
}

void ResetLevelState() {
    LevelState& s = levelState;
    // Only these three control bits are cleared; the other bits of the word keep their values.
    s.control &= ~(CF_PUSHABLE_ACTIVE | CF_BYSTANDERS_HIDING | CF_REGION44_ATTACKER);
    // -1 means "no unit" in these fields. Zero would not do, as the code tests for -1 or for a
    // negative number.
    s.dogAtFood90 = -1;
    s.dogAtFood91 = -1;
    s.chatterSpeaker = -1;
    s.lastChatterer = -1;
    s.trackedSpeaker = -1;
    s.crowdStage = 0;
    s.awarenessIndex = 0;
    s.doorBlows = 0;
    s.reserved244 = 0;
    s.reserved566 = 0;
    s.trackedLine = 0;
    s.conversationState = 3;
    ResetTimers();
    for (int32_t& flag : s.flags) flag = 0;
    for (int32_t& word : s.reserved532) word = 3;
}

bool IsDead(int32_t unit) { return Game->UnitIsDead(unit) == 1; }

// Moves a crowd unit to its place in a stage, whatever it was doing. A dead unit is respawned
// first so that the calls after it act on a live one, and its old target is dropped so that it
// does not carry over. The alarm flag then decides the state the unit starts in.
void PlaceCrowdUnit(int32_t unit, int32_t key) {
    if (IsDead(unit)) Game->UnitRespawn(unit, -1);
    Game->UnitClearTarget(unit);
    Game->HLOActivate(unit);
    Game->UnitPlaceAtWaypointAndForget(unit, key);
    Game->UnitSetWaypoint(unit, key);
    Game->UnitSetDistractedMode2(unit);
    Game->UnitRequestAction(unit, 0);
    const bool alarm = F(F_ALARM) != 0;
    // Keys 258 to 260 are seats as well as waypoints. In stage 5 unit 126 goes to 257 and stands,
    // while 125, 122 and 121 are seated at 258, 259 and 260.
    if (key >= 258 && key <= 260) {
        Game->GruntSetMovementState(unit, alarm ? 182 : 172);
        Game->UnitStartDistracted(unit, 200);
        Game->SeatSitDown(key, unit, 1);
        Game->UnitSetAIState(unit, 2);
    } else if (alarm) {
        Game->UnitSetAIState(unit, 2);
        Game->UnitSetDistractedMode1(unit);
    } else {
        Game->UnitSetAIState(unit, 0);
    }
}

// Unit 89's (and 67's) alarm treatment.
void AlarmedBystander(int32_t unit) {
    // Called when the alarm rises and also when unit 67 appears during an alarm. A captured unit
    // skips action 63 but still gets the distracted mode.
    Game->UnitStartDistracted(unit, 200);
    if (Game->GruntIsCaptured(unit) == 0) Game->UnitRequestAction(unit, 63);
    Game->UnitSetDistractedMode1(unit);
}

// Sends the bystanders to their hiding waypoints, or releases them. Waypoints are set for all
// before anyone is told to resume, so nobody sets off on an old route. The control bit records
// which of the two was done last.
void SetBystandersHiding(bool on) {
    if (on) {
        for (const auto& b : kBystanders) {
            Game->UnitStartDistracted(b[0], 200);
            Game->UnitSetDistractedMode3(b[0]);
        }
        for (const auto& b : kBystanders) Game->UnitSetWaypoint(b[0], b[1]);
        for (const auto& b : kBystanders) Game->UnitResumeWaypoints(b[0]);
        levelState.control |= CF_BYSTANDERS_HIDING;
        return;
    }
    for (const auto& b : kBystanders) {
        Game->UnitSetDistractedMode2(b[0]);
        Game->UnitEndDistracted(b[0]);
        Game->HLOSetFrozen(b[0], 0);
    }
    levelState.control &= ~CF_BYSTANDERS_HIDING;
}

// Removes the first kAwarenessCount crowd units and leaves 67 and 89 to their callers. Chatter and
// its timer stop as well, otherwise timer 14 would go on picking speakers until the next stage.
void RemoveCrowd() {
    Activate(kCrowd, kAwarenessCount, false);
    StopCrowdChatter();
    StopTimer(14);
}

// Lowers the alarm. If F_ALARM is still set from the last AlarmTracking pass, SettleCrowd here
// only starts the gesture timer; the units are settled when AlarmTracking sees the level fall and
// calls SettleCrowd again.
void CancelAlertness() {
    Game->SetAlarmLevel(0, 1);
    Game->GruntsCancelAlarm();
    SettleCrowd();
}

// Says who may chat in the current stage. Before stage 4 it accepts nobody. Awareness uses it too,
// to leave these units alone.
bool ChatterCandidate(int32_t unit) {
    const int32_t stage = levelState.crowdStage;
    if (stage == 4) return unit == 89 || unit == 125 || unit == 126;
    if (stage == 5) return unit == 126 || unit == 67;
    return false;
}

// Reacts to changes of the alarm, not to its level: F_ALARM holds the value from the previous
// pass, and an unchanged value returns at once. Without that, each frame would restart the units'
// actions.
void AlarmTracking() {
    LevelState& s = levelState;
    // Any level other than 1 counts as no alarm.
    const int32_t level = Game->GetAlarmLevel() == 1 ? 1 : 0;
    if (level == F(F_ALARM)) return;
    // Stored before the reactions, because SettleCrowd below reads F_ALARM and would skip the
    // units if it were still 1.
    F(F_ALARM) = level;
    if (level == 1) {
        for (int32_t i = 0; i < kAwarenessCount; ++i) {
            const int32_t u = kCrowd[i];
            if (IsDead(u)) continue;
            Game->UnitStartDistracted(u, 200);
            Game->UnitRequestAction(u, 0);
            Game->UnitSetAIState(u, 2);
            Game->UnitSetDistractedMode1(u);
        }
        if (s.crowdStage == 4 && !IsDead(kUnit89)) AlarmedBystander(kUnit89);
        if (s.crowdStage == 5) {
            for (const int32_t u : List({125, 122, 121})) Game->UnitRequestAction(u, 165);
            AlarmedBystander(67);
        }
        return;
    }
    // 67 and 89 lie outside the range SettleCrowd covers, so their alarm treatment is undone here.
    for (const int32_t u : List({67, 89})) {
        Game->UnitSetDistractedMode2(u);
        Game->UnitEndDistracted(u);
    }
    SettleCrowd();
}

// Active from the sewer trigger until the door scene begins. It watches three goons arriving in
// region 40, then switches the pushable on and off as the player enters and leaves region 43.
void Sewer() {
    LevelState& s = levelState;
    if (F(F_DOOR_SCENE) || !F(F_SEWER)) return;
    const struct {
        int32_t goon;
        Flag flag;
    } goons[] = {{87, F_GOON87}, {62, F_GOON62}, {106, F_GOON106}};
    for (const auto& g : goons) {
        if (F(g.flag) || Game->UnitInRegion(g.goon, 40) != 1) continue;
        F(g.flag) = 1;
        Game->UnitStartDistracted(g.goon, 25);
        Game->UnitSetAIState(g.goon, 2);
        Game->UnitSetCanMove(g.goon, 0);
        // The first goon to arrive raises the alarm; later ones only stop and take their state.
        // F_AGGRESSIVE is shared with AlertRegions, which runs later in the same frame and may
        // clear it.
        if (!F(F_GOON_ALERT)) {
            F(F_GOON_ALERT) = 1;
            F(F_AGGRESSIVE) = 1;
            Game->SetAlarmLevel(1, 0);
            Game->DetectionMonitorEnable(1);
        }
    }
    // DoorBlow sets this flag once the door is down, and from then on the pushable must not be
    // switched on again.
    if (F(F_PUSHABLE_OUT)) return;
    // The control bit remembers the last switch, so the combat mode changes only on entering or
    // leaving region 43.
    if (!(s.control & CF_PUSHABLE_ACTIVE) && In(43)) {
        s.control |= CF_PUSHABLE_ACTIVE;
        Game->UnitSetCombatMode(kPushable, 2);
        if (F(F_AGGRESSIVE)) {
            Game->SetAlarmLevel(0, 1);
            Game->GruntsCancelAlarm();
            F(F_AGGRESSIVE) = 0;
            SettleCrowd();
        }
    } else if ((s.control & CF_PUSHABLE_ACTIVE) && !In(43)) {
        s.control &= ~CF_PUSHABLE_ACTIVE;
        Game->UnitSetCombatMode(kPushable, 0);
    }
}

// Handles one blow on the door each time F_BLOW is raised. With doorBlows at 3, the first two
// blows leave 2 and 1 and start another round; the third leaves 0 and the door breaks. A count of
// 0 or less breaks it on the next blow.
void DoorBlow() {
    LevelState& s = levelState;
    if (!F(F_BLOW)) return;
    F(F_BLOW) = 0;
    if (--s.doorBlows > 0) {
        Game->UnitRequestAction(98, 177);
        // Timer 17 plays the impact sound 0.85 seconds after the action starts.
        StartTimer(17);
        StartTimerFor(1, Game->RandomFloat(2.5f, 4.0f));
        return;
    }
    if (Game->GruntIsCaptured(98) == 0) Game->UnitRequestAction(98, 0);
    float position[3];
    ObjectPosition(kPushable, position);
    Game->SoundPlayDesc(banks.standard.level, 1358, position[0], position[1], position[2], 1000.0f);
    // Joins the two route links that the set-up cuts, so units can path through the broken door.
    Game->RouteConnect(44, 34, 1, 32, 400.0f);
    Game->RouteConnect(34, 33, 1, 32, 400.0f);
    Game->UnitKill(kDoor);
    Game->PlayerCameraLeaveMode16();
    // With the pushable at the door it is destroyed along with it and no alarm is raised.
    // Otherwise the alarm goes up and the pushable is only put back to combat mode 0.
    if (F(F_PUSHABLE_AT_DOOR)) {
        Game->UnitKill(kPushable);
    } else {
        Game->DetectionMonitorEnable(1);
        Game->SetAlarmLevel(1, 1);
        Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        Game->UnitSetCombatMode(kPushable, 0);
    }
    s.control &= ~CF_PUSHABLE_ACTIVE;
    F(F_PUSHABLE_OUT) = 1;
    // The same goons and waypoints as in SendGoonsToPosts. Here the waypoint also becomes the
    // unit's home.
    const int32_t goons[3][2] = {{98, 102}, {84, 100}, {85, 101}};
    for (const auto& g : goons) {
        Game->UnitStartDistracted(g[0], 25);
        Game->UnitSetDistractedMode3(g[0]);
        Game->UnitSetWaypoint(g[0], g[1]);
        Game->UnitSetHomeWaypoint(g[0], g[1]);
        Game->UnitSetAIState(g[0], 0);
        Game->UnitResumeWaypoints(g[0]);
    }
    StopTimer(17);
}

// Raises the alarm while the player is in any of regions 11 to 16. Leaving them does not end it:
// that only marks a reset as pending, and the alarm is cancelled once the player reaches one of
// regions 30 to 33.
void AlertRegions() {
    bool inside = false;
    for (int32_t region = 11; region <= 16 && !inside; ++region) inside = In(region);
    if (inside) {
        if (!F(F_AGGRESSIVE)) {
            F(F_AGGRESSIVE) = 1;
            Game->SetAlarmLevel(1, 0);
            Game->DetectionMonitorEnable(1);
            SetBystandersHiding(true);
        }
        // Renewed each frame spent inside, so the attack time stays current until the player
        // leaves.
        Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
    } else if (F(F_AGGRESSIVE)) {
        F(F_AGGRESSIVE) = 0;
        F(F_RESET_PENDING) = 1;
        SetBystandersHiding(false);
    }
    if (F(F_RESET_PENDING) && (Game->PlayerInRegion(31) == 1 || Game->PlayerInRegion(30) == 1 ||
                               Game->PlayerInRegion(32) == 1 || Game->PlayerInRegion(33) == 1)) {
        F(F_RESET_PENDING) = 0;
        CancelAlertness();
    }
}

void DogAtFood(Flag arrived, int32_t dog, int32_t item) {
    // A negative dog means that none was assigned. Nothing here clears the arrived flag, so the
    // hold is applied again each frame while the dog is within 50 of the food.
    if (!F(arrived) || dog < 0 || Game->UnitsWithinRange(dog, item, 50.0f, 1) != 1) return;
    float position[3];
    float rotation[3];
    ObjectPosition(item, position);
    Game->HLOGetRotation(rotation, dog);
    Game->UnitSetAIState(dog, 2);
    Game->UnitSetEscortTarget(dog, item);
    Game->UnitPlaceAtHeading(dog, position, rotation, 50.0f);
    Game->UnitClearThreats(dog);
    Game->UnitSetScriptValueB(dog, 1);
    Game->UnitRequestActionQuiet(dog, 16);
}

void DogFood() {
    LevelState& s = levelState;
    const struct {
        Flag go;
        Flag arrived;
        int32_t* dog;
        int32_t item;
    } foods[] = {{F_DOG_TO90, F_DOG_AT90, &s.dogAtFood90, 90}, {F_DOG_TO91, F_DOG_AT91, &s.dogAtFood91, 91}};
    for (const auto& food : foods) {
        // Each go flag is used up as the dog is sent, so the move order is given once per request.
        if (!F(food.go)) continue;
        F(food.go) = 0;
        float position[3];
        ObjectPosition(food.item, position);
        Game->UnitMoveTo(*food.dog, position[0], position[1], position[2]);
        // Set when the dog is sent, not when it gets there. The distance test in DogAtFood tells
        // the real arrival.
        F(food.arrived) = 1;
    }
    for (const auto& food : foods) DogAtFood(food.arrived, *food.dog, food.item);
}

// Runs the two questionings, the woman's in region 9 and the guard's in region 34. Both start
// once, and both fail if the player walks off while their answer timer runs: timer 4 with region
// 9, timer 5 with a distance of 400 from the guard.
void Questioning() {
    if (!F(F_WOMAN_STARTED) && In(9)) {
        F(F_WOMAN_STARTED) = 1;
        Game->UnitStartDistracted(kWoman, 25);
        Game->UnitSetAIState(kWoman, 2);
        Game->UnitSetTarget(kWoman, kPlayer);
        StartTimer(11);
    }
    if (TimerRuns(4) && !In(9)) {
        StopTimer(4);
        F(F_WOMAN_FAILED) = 1;
    }
    // F_WOMAN_ALARM makes this reaction happen once, although F_WOMAN_FAILED stays set. Her speech
    // is stopped first so that the new line does not run into the old one.
    if (F(F_WOMAN_FAILED) && !F(F_WOMAN_ALARM)) {
        Game->UnitStopSpeech(kWoman);
        Game->UnitSay(kWoman, 3, banks.female, 300.0f, nullptr);
        if (Game->UnitNearWaypoint(kWoman, 103, 200.0f) == 1) Game->UnitSetWaypoint(kWoman, 106);
        Game->SeatStandUp(105, 0);
        Game->UnitTarget(105, kWoman);
        F(F_WOMAN_ALARM) = 1;
    }
    // The guard must be alive, both he and the player must be in region 34, and the detection
    // monitor must be off. Gathering is one place that turns it off.
    if (!F(F_GUARD_STARTED) && !IsDead(kGuard70) && Game->UnitInRegion(kGuard70, 34) == 1 && In(34) &&
        Game->DetectionMonitorIsEnabled() == 0) {
        F(F_GUARD_STARTED) = 1;
        Game->UnitSetTarget(kGuard70, kPlayer);
        SayLine(kGuard70, 851, 600.0f);
    }
    if (TimerRuns(5) && Game->UnitsWithinRange(kPlayer, kGuard70, 400.0f, 1) == 0) {
        StopTimer(5);
        F(F_GUARD_FAILED) = 1;
    }
}

// Happens once, when the player reaches region 39: the pursuers are drawn off to waypoint 148 and
// the detection monitor is switched off.
void Gathering() {
    if (F(F_REGION39) || !In(39)) return;
    F(F_REGION39) = 1;
    Game->HLODeactivate(kUnit89);
    float position[3];
    WaypointPosition(148, position);
    for (const int32_t u : List({29, 81, 80, 79, 146, 112})) {
        Game->UnitStartDistracted(u, 200);
        Game->UnitSetDistractedMode3(u);
        Game->UnitMoveTo(u, position[0], position[1], position[2]);
        // Takes back the script value that Attack gave unit 146 when region 38 was entered.
        if (u == 146) Game->UnitSetScriptValueA(146, 0);
    }
    Game->HLOActivate(kWoman);
    Game->HLOActivate(67);
    if (F(F_ALARM)) {
        AlarmedBystander(67);
    } else {
        CrowdIdleAction(67);
    }
    Game->DetectionMonitorEnable(0);
}

void Attack(int32_t unit) {
    Game->UnitAttack(unit, kPlayer);
    Game->UnitSetScriptValueA(unit, 1);
}

// A latch for one-time events: true the first time the condition holds, false ever after. The flag
// is set before the caller's block runs. The condition is an argument, so it is still evaluated on
// later frames and must have no side effects.
bool Once(Flag flag, bool condition) {
    if (F(flag) || !condition) return false;
    F(flag) = 1;
    return true;
}

// One-time region events that bring units on and off and move the crowd through stages 1, 2, 4 and
// 5. The order within a block matters: units are removed before SetCrowdStage, because it counts
// active units to find free places.
void RegionTriggers() {
    LevelState& s = levelState;
    if (Once(F_REGION27, In(27))) Activate({60, 88}, true);
    if (Once(F_STAGE1, In(25))) {
        Activate({54, 55, 58, 59}, false);
        SetCrowdStage(1);
        // Turns on the behaviours that FirstFrameInit disabled for units 60 and 88.
        for (const int32_t b : List({7, 8, 9, 18})) Game->UnitEnableBehaviour(60, b);
        for (const int32_t b : List({7, 9, 18})) Game->UnitEnableBehaviour(88, b);
        StartTimer(6);
    }
    if (Once(F_REGION4, In(4))) Activate({64, 65}, true);
    if (Once(F_SEWER, In(24) || In(23))) {
        Activate({64, 65, 60, 88, 147}, false);
        RemoveCrowd();
        Activate({87, 62, 61, 106}, true);
        for (const int32_t g : List({87, 62, 61})) Game->UnitDisableBehaviour(g, 18);
        SetCrowdStage(2);
        float position[3];
        ObjectPosition(106, position);
        Game->SoundPlayDesc(banks.standard.level, 849, position[0], position[1], position[2], 1000.0f);
    }
    if (Once(F_REGION16, In(16) || In(29))) Activate({98, 84, 85}, false);
    if (Once(F_REGION1, In(1))) {
        Activate({81, 80, 79}, true);
        for (const int32_t u : List({81, 80, 79})) Attack(u);
        // The dog follows after five seconds through timer 16. Reaching region 48 first stops the
        // timer and releases the dog at once.
        StartTimer(16);
    }
    if (Once(F_REGION48, Game->PlayerInRegion(48) == 1)) {
        StopTimer(16);
        DogAttacks();
    }
    if (Once(F_REGION49, In(49))) Game->HLODeactivate(86);
    if (Once(F_REGION26, In(26))) {
        Activate({76, 77, 78, 75, 74}, false);
        // Brought on before the stage is set, so that it is included in the count of active units
        // and can chat in stage 4.
        Game->HLOActivate(kUnit89);
        if (F(F_ALARM)) {
            Game->UnitStartDistracted(kUnit89, 200);
            Game->UnitSetDistractedMode1(kUnit89);
        } else {
            CrowdIdleAction(kUnit89);
        }
        SetCrowdStage(4);
    }
    if (Once(F_REGION38, In(38))) {
        Activate({146, 112}, true);
        Attack(146);
    }
    if (Once(F_REGION9, In(9))) {
        Activate({81, 80, 79, 29, 146, 112, 89}, false);
        Game->HLOActivate(105);
        Game->SeatSitDown(119, 105, 1);
        Game->UnitSetAIState(105, 2);
        RemoveCrowd();
        SetCrowdStage(5);
    }
    // Latched by a control bit instead of a flag, with the same one-time effect as Once.
    if (!(s.control & CF_REGION44_ATTACKER) && Game->PlayerInRegion(44) == 1) {
        s.control |= CF_REGION44_ATTACKER;
        Game->HLOActivate(147);
        Attack(147);
    }
    if (Once(F_HINT17, In(17))) Game->HudShowHint(0x61119F60u);
    if (Once(F_HINT19, In(19) && Game->GruntHasItem(kPlayer, 10) == 0)) Game->HudShowHint(0x6EFEBDCBu);
    if (Once(F_HINT12, In(12))) Game->HudShowHint(0xFF132719u);
    if (Once(F_CAFE_TARGETS, Game->PlayerInRegion(45) == 1)) {
        Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        for (const int32_t u : List({113, 71, 68, 69, 70})) Game->UnitSetTarget(u, kPlayer);
    }
}

// The per-frame checks in order. AlarmTracking comes early so that the later steps see this
// frame's alarm flag.
void Triggers() {
    // Repeated each frame until the first objective is done; completing it below releases the
    // hold.
    if (!F(F_OBJECTIVE_A)) {
        Game->MusicSetIntensity(4.5f);
        Game->MusicHoldIntensity(1);
    }
    AlarmTracking();
    if (Once(F_END, In(3))) {
        Game->MissionCompleteObjective(Objective(OBJ_C));
        Game->PlayerRequestMovementMode(3);
        Game->SetMovieSystemFlagB();
        Game->TriggerEMovie("Level_End", 6);
    }
    if (Game->MissionCheckObjective(Objective(OBJ_A), 1, 0) == 1 && Game->PlayerInRegion(31) == 1) {
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_B), 1);
        Game->MusicHoldIntensity(0);
        F(F_OBJECTIVE_A) = 1;
    }
    Sewer();
    if (Once(F_CAFE, In(2))) {
        Activate({70, 68, 69, 71, 113}, true);
        for (const int32_t u : List({70, 68, 69})) Game->HLOSetDamageable(u, 0);
        Game->UnitSetCanMove(71, 0);
        Game->TriggerEMovie("Level17_Cafe_Scene", 6);
    }
    // Before the door scene, the door is shut again whenever the player in region 18 opens it.
    if (!F(F_DOOR_SCENE) && Game->DoorIsOpen(kDoor) == 1 && Game->PlayerInRegion(18) == 1) Game->DoorClose(kDoor, 1);
    // Setting this flag ends Sewer for good. The sewer goons leave as the bystanders and the door
    // goons 98, 84 and 85 come on.
    if (Once(F_DOOR_SCENE, In(0))) {
        Activate({87, 106, 62, 61}, false);
        Activate({76, 75, 77, 74, 78, 86, 98, 84, 85}, true);
        Game->TriggerEMovie("Level17_Goon_Breaking_down_Door", 6);
    }
    DoorBlow();
    AlertRegions();
    DogFood();
    Questioning();
    Gathering();
    RegionTriggers();
}

// Run by timer 13, which SettleCrowd starts. During an alarm it does nothing, as the alarm has
// given the units their own actions.
void Gestures() {
    if (F(F_ALARM)) return;
    switch (levelState.crowdStage) {
    case 0:
        Game->UnitRequestAction(126, 245);
        Game->UnitRequestAction(125, 244);
        break;
    case 4:
        for (const int32_t u : List({126, 125, 89})) CrowdIdleAction(u);
        Game->UnitRequestAction(121, 134);
        break;
    case 5:
        CrowdIdleAction(67);
        CrowdIdleAction(126);
        for (const int32_t u : List({125, 122, 121})) Game->UnitRequestAction(u, 156);
        break;
    default: break;
    }
}

// Picks the nearest candidate within 600 who did not speak last, provided nobody is chatting, no
// tracked line is playing and there is no alarm.
void Chatter() {
    LevelState& s = levelState;
    if (s.trackedSpeaker == -1 && s.trackedLine == 0 && s.chatterSpeaker == -1 && Game->GetAlarmLevel() != 1) {
        const int32_t start = Game->RandomInt(0, 7);
        int32_t best = -1;
        float bestDistance = 600.0f;
        for (int32_t i = 0; i < kCrowdCount; ++i) {
            // Scans the list in a circle from a random start. A start of 5 visits 148, 67, 89,
            // then wraps to 126. As only a strictly shorter distance replaces the best, the start
            // decides ties alone.
            const int32_t unit = kCrowd[((start % kCrowdCount) + kCrowdCount + i) % kCrowdCount];
            if (!ChatterCandidate(unit) || unit == s.lastChatterer || Game->HLOIsActive(unit) != 1) continue;
            float distance = 0.0f;
            if (Game->UnitsDistance(kPlayer, unit, &distance, 1) != 1 || distance >= bestDistance) continue;
            best = unit;
            bestDistance = distance;
        }
        // Also stored when nobody was found. With a single candidate in range, one round is
        // silent, the field becomes -1, and the same unit may speak again in the next.
        s.lastChatterer = best;
        if (best != -1) {
            const int32_t line = (best == 125 || best == 126) ? 2725 : 1797;
            Game->UnitSayDefault(best, line, banks.standard.speech, 200.0f);
            s.chatterSpeaker = best;
        }
    }
    // Restarted even when nobody spoke, otherwise chatter would end at the first silent round.
    StartTimerFor(14, Game->RandomFloat(1.0f, 4.0f));
}

// Called as a timer runs out. It raises the timer's flag first, then does any direct action. The
// index must be valid for both arrays, as nothing is checked here.
void TimerAction(int32_t timer) {
    LevelState& s = levelState;
    // The timer-flag field was checked against the table at load.
    s.flags[s.timerFlag[timer]] = 1;
    switch (timer) {
    case 7:
        // Polls once a second until the companion has been in its state for more than 1000, then
        // removes it.
        if (Game->UnitTimeInState(kCompanion) > 1000u) {
            Game->HLODeactivate(kCompanion);
        } else {
            StartTimer(7);
        }
        break;
    case 8: Game->UnitRequestAction(kCompanion, 266); break;
    case 9: Game->UnitRequestAction(58, 268); break;
    case 10: Game->UnitRequestAction(59, 268); break;
    case 11: SayLine(kWoman, 853, 600.0f); break;
    case 12: SayLine(kCompanion, 806, 800.0f); break;
    case 13: Gestures(); break;
    case 14: Chatter(); break;
    case 16: DogAttacks(); break;
    case 17: {
        float position[3];
        ObjectPosition(kPushable, position);
        Game->SoundPlayDesc(banks.standard.level, 565, position[0], position[1], position[2], 1000.0f);
        break;
    }
    case 18: SayLine(kCompanion, 800, 800.0f); break;
    case 19:
        // Ends the hold that FirstFrameInit put on unit 55, then lets it attack.
        Game->UnitEndDistracted(55);
        Game->UnitSetScriptValueB(55, 0);
        Game->UnitSetScriptValueA(55, 0);
        Game->UnitAttackFor(55, kPlayer, 16);
        break;
    default: break;  // the others act through their flags
    }
}

// One of the first six crowd units a frame; in stages 4 and 5 the index stays on a chatter
// candidate, as the level has always done.
void Awareness() {
    LevelState& s = levelState;
    if (F(F_ALARM)) return;
    // One unit is checked per call to spread the cost. In stage 4 an index of 2 goes through 122,
    // 121, 120 and 148, wraps to 0 and stays at 126.
    const int32_t unit = kCrowd[s.awarenessIndex];
    if (ChatterCandidate(unit)) return;
    const bool near = Game->UnitsWithinRange(unit, kPlayer, 400.0f, 1) == 1;
    const bool state9 = Game->UnitGetAIState(unit) == 9;
    if (near && !state9) {
        Game->UnitSetAIState(unit, 2);
        Game->UnitSetTarget(unit, kPlayer);
    } else if (!near && state9) {
        Game->UnitSetAIState(unit, 0);
        Game->UnitClearTarget(unit);
    }
    s.awarenessIndex = (s.awarenessIndex + 1) % kAwarenessCount;
}

}  // namespace

LevelTimers Timers() {
    LevelState& s = levelState;
    // A view made of pointers into the state block, so the timer calls change the saved values
    // directly. It is cheap to build for each call and owns nothing.
    return LevelTimers{s.timerRunning, s.timerRemaining, kTimerCount, &s.timerClock, timerLengths};
}
void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
void StartTimerFor(int32_t timer, float seconds) { TimerStartFor(Timers(), timer, seconds); }
void StopTimer(int32_t timer) { TimerStop(Timers(), timer); }
bool TimerRuns(int32_t timer) { return TimerRunning(Timers(), timer); }
bool In(int32_t region) { return Game->UnitInRegion(kPlayer, region) == 1; }

// Silences the chatting unit and frees the slot. With -1 there is nobody to stop, so it can be
// called at any time.
void StopCrowdChatter() {
    LevelState& s = levelState;
    if (s.chatterSpeaker == -1) return;
    Game->UnitStopSpeech(s.chatterSpeaker);
    s.chatterSpeaker = -1;
}

// Speaks a scripted line that takes precedence over crowd chatter. The tracked line and speaker
// then keep Chatter quiet until ClearLine resets them. The line number must fit in 16 signed bits;
// the ones used here, such as 853, do.
void SayLine(int32_t unit, int32_t line, float range) {
    LevelState& s = levelState;
    StopCrowdChatter();
    Game->UnitStopSpeech(unit);
    Game->UnitSayDefault(unit, line, banks.standard.speech, range);
    s.trackedLine = static_cast<int16_t>(line);
    s.trackedSpeaker = unit;
}

void ClearLine() {
    levelState.trackedLine = 0;
    levelState.trackedSpeaker = -1;
}

void WaypointPosition(int32_t waypoint, float out[3]) {
    // Zeroed first so that the caller has defined values even if the engine call writes nothing.
    out[0] = out[1] = out[2] = 0.0f;
    Game->WaypointGetPosition(out, waypoint);
}

void ObjectPosition(int32_t object, float out[3]) {
    out[0] = out[1] = out[2] = 0.0f;
    Game->HLOGetPosition(out, object);
}

// Places a stage's units as far as the limit of 16 active units allows, then records the stage and
// settles the crowd. A stage outside the table is ignored. The stage is recorded even when some
// units found no place.
void SetCrowdStage(int32_t stage) {
    const SectionTimer timer(0, "crowd stage");
    LevelState& s = levelState;
    if (stage < 0 || stage > kCrowdStageMost) return;
    // Taken once, before anything is placed. With 14 units active, 2 places are free, so stage 3
    // places 126 and 125 and skips 122 and 121.
    const int32_t free = 16 - Game->CountActiveUnits();
    const Stage& table = kStages[stage];
    for (int32_t i = 0; i < table.count; ++i) {
        // Stage 0 places all; stages 1 to 4 while the count is below the free places; stage 5
        // places its i-th unit when more than i places are free (the same rule).
        if (stage != 0 && i >= free) break;
        PlaceCrowdUnit(table.placements[i].unit, table.placements[i].key);
    }
    // Only stages 4 and 5 have chatter candidates, so earlier stages need no chatter timer.
    if (stage >= 4) StartTimer(14);
    s.crowdStage = stage;
    SettleCrowd();
}

void SettleCrowd() {
    for (int32_t i = 0; i < kAwarenessCount; ++i) {
        const int32_t u = kCrowd[i];
        // Leaves the loop, not the method, so timer 13 starts even in an alarm. Gestures makes its
        // own alarm test when the timer ends.
        if (F(F_ALARM)) break;
        if (Game->HLOIsActive(u) != 1 || IsDead(u)) continue;
        Game->UnitStartDistracted(u, 10);
        Game->UnitSetAIState(u, 0);
        Game->UnitSetDistractedMode2(u);
    }
    StartTimer(13);
}

void CrowdIdleAction(int32_t unit) {
    if (IsDead(unit)) return;
    // Gives an action number from 241 up to at most 256.
    Game->UnitRequestAction(unit, 241 + Game->RandomInt(0, 15));
}

void SendGoonsToPosts() {
    Game->UnitSetWaypoint(98, 102);
    Game->UnitSetWaypoint(84, 100);
    Game->UnitSetWaypoint(85, 101);
    for (const int32_t g : List({98, 84, 85})) {
        Game->UnitResumeWaypoints(g);
        Game->UnitEndDistracted(g);
    }
}

void DogAttacks() {
    Game->HLOActivate(kDog);
    Game->UnitAttack(kDog, kPlayer);
    Game->UnitSetScriptValueA(kDog, 1);
    Game->HLOSetFlag8Value(kDog, 1);
}

// Loads the level and registers its objectives. The state is reset first, before anything writes
// to it; units are left to FirstFrameInit.
void LevelInit() {
    ResetLevelState();
    banks.standard.music = LoadMusicBank("17");
    banks.standard.level = LoadLevelBank("17");
    banks.female = Game->SoundLoadBank("CivilianFemale.sbk");
    banks.standard.speech = LoadSpeechBank("17");
    Game->SetGameWord(banks.standard.speech);
    Game->AnimLoadStandardSet();
    Game->AnimLoadDogSet();
    Game->AnimLoadPushPullSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadBarterSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadVehicleSet();
    // Kept animations are already in their slots, so the tables are loaded only when none were
    // kept.
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_STANDARD));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_Level17.env");
    Game->MissionLoadMapImages("MAPS_17.img");
    Game->LocaleSetLevelFile("OW_Level17.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    runState = Game->LevelIntroMoviePlaying() != 0 ? 0 : 2;
    Game->MissionSetMapView(10, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 10, row.region, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
    FinishLevelInit();
    F(F_SETUP) = firstFrameDone;
    // Cuts the routes through the closed door here if the animations were kept; FirstFrameInit
    // does it in the other case. DoorBlow joins them again.
    if (Game->LevelAnimsKept() == 1 && Game->RouteIsConnected(44, 34) == 1) {
        Game->RouteDisconnect(44, 34, 1);
        Game->RouteDisconnect(34, 33, 1);
    }
}

// Sets up units and world on the first update. Settings outside the restored test are applied to a
// loaded game as well; the opening placements, orders and timers inside it are for a fresh start
// only.
void FirstFrameInit() {
    runState = 2;
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(1, 2);
    for (int32_t point = 127; point <= 132; ++point) Game->SpawnPointAdd(point, 0);
    Game->SpawnPointSetFollowUp(127, 1, kPlayer);
    Game->UnitSetFlagH(46, 0);
    Game->UnitSetHomeWaypoint(68, 64);
    Game->UnitSetHomeWaypoint(70, 66);
    Game->UnitSetHomeWaypoint(69, 65);
    float start[3];
    float end[3];
    WaypointPosition(112, start);
    WaypointPosition(113, end);
    Game->FeatureSetPushTrack(kPushable, start, end, 40.0f, 120.0f, Game->SoundGetInterfaceBank(), 965, 2, 0);
    for (int32_t i = 0; i < kAwarenessCount; ++i) Game->UnitStartDistracted(kCrowd[i], 10);
    for (const int32_t u : List({122, 126, 125})) Game->UnitSetFlagF(u, 1);
    if (!restoredFromSave) {
        // Set before any timer starts, so that the first timer pass measures from now.
        levelState.timerClock = Game->GetGameTime();
        SetCrowdStage(0);
        Game->UnitRequestAction(kCompanion, 0);
        Game->UnitStartDistracted(kCompanion, 25);
        Game->UnitSetWaypoint(kCompanion, 56);
        Game->UnitSetAIState(kCompanion, 0);
        Game->UnitResumeWaypoints(kCompanion);
        Game->UnitSetDistractedMode3(kCompanion);
        for (const int32_t timer : List({9, 10, 18, 12})) StartTimer(timer);
        Game->DetectionMonitorEnable(1);
        Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        Game->UnitAttackFor(54, kPlayer, 16);
        Game->UnitStartDistracted(55, 200);
        Game->UnitClearThreats(55);
        Game->UnitSetScriptValueB(55, 1);
        Game->UnitSetScriptValueA(55, 1);
        StartTimer(19);
        Game->UnitSetCombatMode(kPushable, 0);
    }
    Game->UnitSetFlagE(54, 1);
    Game->UnitSetFlagE(55, 1);
    // Cleared after a load too, so that a speaker from the save does not block Chatter.
    levelState.chatterSpeaker = -1;
    levelState.lastChatterer = -1;
    Game->HLOSetDamageable(kCompanion, 0);
    for (const int32_t u : List({80, 79, 81})) Game->UnitSetFlagE(u, 1);
    Game->UnitSetFlagB(98, 0);
    for (const int32_t b : List({7, 8, 9, 18})) Game->UnitDisableBehaviour(60, b);
    for (const int32_t b : List({7, 9, 18})) Game->UnitDisableBehaviour(88, b);
    if (Game->LevelAnimsKept() == 0 && Game->RouteIsConnected(44, 34) == 1) {
        Game->RouteDisconnect(44, 34, 1);
        Game->RouteDisconnect(34, 33, 1);
    }
    Game->RouteRepathAfterCuts();
}

void LevelUpdate() {
    SectionUpdateBegins();
    if (!F(F_SETUP)) {
        FirstFrameInit();
        F(F_SETUP) = 1;
    }
    if (runState != 2 || Game->MissionGetEndState() != 0) return;
    // Triggers runs before the timers, so a flag raised by an expiring timer is acted on in the
    // next frame.
    Triggers();
    TimersRun(Timers(), &TimerAction);
    Awareness();
}

// The timer-flag words index the flag array: they must be the module's own table. The awareness
// index picks one of the first six crowd units and the crowd stage is placed again after a load.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        if (s.timerFlag[i] != kTimerFlagTable[i]) return false;
    }
    // Awareness indexes kCrowd with this value unchecked, so a block with a value outside the
    // range must be refused here.
    if (s.awarenessIndex < 0 || s.awarenessIndex >= kAwarenessCount) return false;
    return s.crowdStage >= 0 && s.crowdStage <= kCrowdStageMost;
}
