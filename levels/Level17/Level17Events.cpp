// Level17: the event handler: the questioning and the food, the conversations, items, the
// cut-scenes' ends, sightings, the crowd's animations, the door and the pushable, and the restore.
#include "levels/Level17/Level17.h"

#include "levels/frame/LevelUtility.h"

namespace {

// Answers the game's events for the level. LevelOnEvent dispatches by code to the helpers, and
// some codes want a reply written back into args. Progress lives in levelState: flags mark what
// has happened, and a timer that runs out sets its own flag, so stopping a timer in time is what
// prevents a failure. Speech works as a chain, where SpeechEnded reads the tracked line and
// speaker to choose the next line or start an answer timer. ContextQuery offers an action number
// and ContextUsed carries out the same number, so the two must change together.
void StartMission() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
        // The flag comes from the table by timer number: timer 4 gets 25 (F_WOMAN_FAILED), timer 5
        // gets 29 (F_GUARD_FAILED), timer 1 gets 21 (F_BLOW).
        s.timerFlag[i] = kTimerFlagTable[i];
    }
    s.timerClock = Game->GetGameTime();
    for (int32_t& flag : s.flags) flag = 0;
    for (int32_t& word : s.reserved532) word = 3;
    s.doorBlows = 0;
    s.reserved244 = 0;
    s.dogAtFood90 = -1;
    s.dogAtFood91 = -1;
    for (const int32_t seat : List({258, 259, 260, 119})) Game->SeatAdd(seat);
    // A restored game keeps the two units as they were saved; only a new start puts them in state
    // 280. AnimationEnded later waits for state 281 on the same pair.
    if (!restoredFromSave) {
        for (const int32_t u : List({58, 59})) {
            Game->GruntSetMovementState(u, 280);
            Game->UnitStartDistracted(u, 200);
            Game->UnitSetScriptValueB(u, 1);
            Game->UnitClearThreats(u);
        }
    }
    Game->UnitSetAIState(58, 2);
    Game->UnitSetAIState(59, 2);
}

bool Holding(int32_t item) { return Game->GruntIsHolding(kPlayer, item) != 0; }
bool Sees(int32_t unit, int32_t other) { return Game->UnitInViewCone(unit, other, 1, 200.0f, 0, 1) == 1; }

// Later tests overwrite earlier ones, so 28 beats 31 and 31 beats 30. A player who holds item 90
// while hidden in region 8 is offered 31, not 30.
int32_t ContextQuery() {
    int32_t answer = 0;
    if (Holding(90) || Holding(91)) answer = 30;
    for (const int32_t region : List({8, 5, 6, 7, 22, 21})) {
        if (Game->GruntHiddenInRegion(kPlayer, region, 45.0f) != 0) {
            answer = 31;
            break;
        }
    }
    if (F(F_WOMAN_STARTED) && !F(F_WOMAN_ANSWERED) && !F(F_WOMAN_FAILED) && TimerRuns(4) && Sees(kPlayer, kWoman)) answer = 28;
    if (F(F_GUARD_STARTED) && TimerRuns(5) && !F(F_GUARD_ANSWERED) && Game->GruntWearsUniform(kPlayer, 101) == 1 &&
        Sees(kPlayer, kGuard70)) {
        answer = 28;
    }
    return answer;
}

// Expects the player to hold item 90 or 91, which ContextQuery checks before it offers 30. With
// both in hand, 90 goes first and 91 stays for a second use.
void DropFood(int32_t unit) {
    LevelState& s = levelState;
    const bool first = Holding(90);
    const int32_t item = first ? 90 : (Holding(91) ? 91 : -1);
    if (item == 90) {
        F(F_FOOD90) = 1;
        Game->ItemSetVisible(90, 0);
    } else if (item == 91) {
        F(F_FOOD91) = 1;
        Game->ItemSetVisible(91, 0);
    }
    // The row takes the unit and the item; the third word the level once passed is dropped.
    Game->GruntDropItemByKey(unit, item);
    F(F_FOOD_DROPPED) = 1;
    Game->DogCallOff(kPlayer);
    Game->UnitStartDistracted(kDog, 200);
    Game->UnitSetDistractedMode3(kDog);
    // Timer 2 ends by setting F_DOG_TO90 and timer 3 by setting F_DOG_TO91, so the timer must
    // match the item that was dropped.
    if (item == 90) {
        StartTimer(2);
        s.dogAtFood90 = kDog;
    } else {
        StartTimer(3);
        s.dogAtFood91 = kDog;
    }
}

void ContextUsed(int32_t unit, int32_t answer) {
    if (answer == 28) {
        // Number 28 serves both questioners. The woman is tried first; the guard gets the answer
        // only when she has been answered, has failed or is out of the unit's view.
        if (!F(F_WOMAN_ANSWERED) && !F(F_WOMAN_FAILED) && Sees(unit, kWoman)) {
            F(F_WOMAN_ANSWERED) = 1;
            SayLine(kPlayer, 849, 600.0f);
            StopTimer(4);
        } else if (!F(F_GUARD_ANSWERED) && !F(F_GUARD_FAILED) && Sees(unit, kGuard70)) {
            SayLine(kPlayer, 850, 600.0f);
            // The line is spoken either way, but only uniform 101 counts as an answer. Without it
            // timer 5 runs on, and its end sets F_GUARD_FAILED.
            if (Game->GruntWearsUniform(kPlayer, 101) == 1) {
                F(F_GUARD_ANSWERED) = 1;
                StopTimer(5);
            }
        }
    } else if (answer == 30) {
        DropFood(unit);
    } else if (answer == 31) {
        Game->UnitLeapWithShout(kPlayer, 500.0f);
        // The goons are sent off by the first leap alone; later leaps just move the player.
        if (!F(F_FIRST_LEAP)) {
            F(F_FIRST_LEAP) = 1;
            SendGoonsToPosts();
        }
    }
}

// Moves a conversation on by one step, for example 849 by the player, then 854 by the woman, then
// clear. A unit and line that match no pair change nothing.
void SpeechEnded(int32_t unit) {
    LevelState& s = levelState;
    if (runState == 0) return;
    // While crowd chatter is marked, the end of speech is taken as the chatter's and the tracked
    // conversation is left alone.
    if (s.chatterSpeaker != -1) {
        s.chatterSpeaker = -1;
        return;
    }
    const int32_t line = s.trackedLine;
    if (unit == kPlayer && line == 849) {
        SayLine(kWoman, 854, 600.0f);
    } else if (unit == kPlayer && line == 850) {
        if (Game->GruntIsHolding(kPlayer, 101) != 0) {
            SayLine(kGuard70, 852, 600.0f);
        } else {
            ClearLine();
        }
    } else if (unit == kCompanion && (line == 800 || line == 806)) {
        ClearLine();
    } else if (unit == kGuard70 && line == 851) {
        // The time to answer starts when the guard's question has been spoken, not when it begins.
        StartTimer(5);
        ClearLine();
    } else if (unit == kUnit89 && line == 801) {
        SayLine(kUnit89, 802, 600.0f);
    } else if (unit == kUnit89 && line == 802) {
        ClearLine();
    } else if (unit == kWoman && line == 853) {
        StartTimer(4);
        ClearLine();
    } else if (unit == kWoman && line == 854) {
        ClearLine();
    }
}

void ItemPickedUp(int32_t item) {
    if (item == 10) {
        // This replaces the count instead of adding to it: 6 blows with the pushable at the door,
        // otherwise 2.
        levelState.doorBlows = F(F_PUSHABLE_AT_DOOR) ? 6 : 2;
    } else if ((item == 90 || item == 91) && !F(F_UNIT89_REACTED) && Game->UnitIsDead(kUnit89) == 0) {
        if (Game->GruntIsCaptured(kUnit89) == 0) Game->UnitRequestAction(kUnit89, 0);
        Game->UnitSetTarget(kUnit89, kPlayer);
        SayLine(kUnit89, 801, 600.0f);
        Game->UnitRequestAction(126, 0);
        Game->UnitRequestAction(125, 0);
        Game->UnitSetTarget(126, kPlayer);
        Game->UnitSetTarget(125, kPlayer);
        StopTimer(14);
        F(F_UNIT89_REACTED) = 1;
    } else if (item == 101) {
        Game->MissionCompleteObjective(Objective(OBJ_B));
        Game->MissionShowObjective(Objective(OBJ_C), 1);
    }
}

void GoonSceneOver() {
    const int32_t goons[3][2] = {{98, 116}, {84, 115}, {85, 114}};
    for (const auto& g : goons) {
        Game->UnitSetAIState(g[0], 2);
        Game->UnitStartDistracted(g[0], 200);
    }
    for (const auto& g : goons) Game->UnitPlaceAtWaypointAndForget(g[0], g[1]);
    // Same total in either order: with the pushable there first the count is 20 here; otherwise it
    // is 10, and PushableAtDoor adds 10 when the pushable comes within 200 of the door.
    levelState.doorBlows = F(F_PUSHABLE_AT_DOOR) ? 20 : 10;
    // Timer 1 sets F_BLOW when it runs out.
    StartTimer(1);
    // A pending reset is carried out now that the scene is over, and before stage 3 is set, so the
    // crowd is settled first and then given its new stage.
    if (F(F_RESET_PENDING)) {
        F(F_RESET_PENDING) = 0;
        Game->SetAlarmLevel(0, 1);
        Game->GruntsCancelAlarm();
        SettleCrowd();
    }
    SetCrowdStage(3);
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    if (!F(F_HINT_DOOR)) {
        F(F_HINT_DOOR) = 1;
        Game->HudShowHint(0x4FA1048Du);
    }
}

void CafeSceneOver() {
    Game->VehiclePlaceAtWaypoint(46, 63, 0);
    // The units leave the vehicle before they are put on their waypoints. Home position, rotation
    // and place all come from the same waypoint, so a changed pair in the table moves all three.
    for (const int32_t u : List({68, 69, 70})) Game->GruntExitVehicle(u);
    const int32_t places[3][2] = {{68, 64}, {69, 65}, {70, 66}};
    for (const auto& p : places) {
        float position[3];
        WaypointPosition(p[1], position);
        Game->UnitSetHomePosition(p[0], position[0], position[1], position[2]);
        Game->UnitSetRotationFromWaypoint(p[0], p[1]);
        Game->UnitPlaceAtWaypointAndForget(p[0], p[1]);
        Game->HLOSetDamageable(p[0], 1);
    }
    Game->GruntExitVehicle(71);
    Game->VehicleSetDriving(46, 0);
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    Game->HudShowHint(0x58E88ED3u);
}

// The cut-scene is told by its name, without regard to case.
void MovieEnded(const int* args) {
    // The crowd is settled after any cut-scene, even one that comes without a block or a name.
    SettleCrowd();
    const LevelMovieEndBlock* block = args ? LevelMovieEndFromBlock(args) : nullptr;
    const char* name = block ? block->name : nullptr;
    if (!name) return;
    if (LevelTextEqualNoCase(name, "Level17_Goon_Breaking_down_Door")) {
        GoonSceneOver();
    } else if (LevelTextEqualNoCase(name, "Level17_Cafe_Scene")) {
        CafeSceneOver();
    } else if (LevelTextEqualNoCase(name, "Level_End")) {
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        MissionSucceed(banks.standard.music);
    }
}

// The woman goes by F_WOMAN_FAILED alone. For others the result is 10 once F_CAFE_TARGETS is set,
// whatever the uniform; before that it needs disguiseTest 1 and a player without uniform 101.
// Guard 70 falls through to this rule until F_GUARD_FAILED is set.
int32_t Sighting(int32_t seen, int32_t seer, int32_t disguiseTest) {
    if (seen != kPlayer) return 0;
    if (seer == kWoman) return F(F_WOMAN_FAILED) ? 1 : 0;
    if (seer == kGuard70 && F(F_GUARD_FAILED)) return 1;
    const bool exposed = F(F_CAFE_TARGETS) || Game->GruntWearsUniform(kPlayer, 101) == 0;
    return exposed && (disguiseTest == 1 || F(F_CAFE_TARGETS)) ? 10 : 0;
}

// Returns 1 only where a crowd action was chosen here, which event 63 passes back to the game. The
// companion and units 58 and 59 are handled first, as their states 279 and 281 lie outside the
// crowd's range of 255 to 270.
int32_t AnimationEnded(int32_t unit) {
    const int32_t stage = levelState.crowdStage;
    if (Game->UnitIsDead(unit) == 1) return 0;
    const int32_t state = Game->UnitGetMovementState(unit);
    if (unit == kCompanion && state == 279) {
        Game->GruntStepToWaypoint(kCompanion, 151);
        Game->UnitSetWaypoint(kCompanion, 151);
        Game->UnitSetAIState(kCompanion, 0);
        StartTimer(7);
        return 0;
    }
    if ((unit == 58 || unit == 59) && state == 281) {
        Game->UnitSetScriptValueB(unit, 0);
        Game->UnitStartDistracted(unit, 5);
        Game->UnitSetDistractedMode3(unit);
        Game->UnitTarget(unit, kPlayer);
        return 0;
    }
    if (state < 255 || state > 270) return 0;
    if (stage == 0) {
        const int32_t pick = Game->RandomInt(0, 2);
        // The pick is 0, 1 or 2: 1 gives action 244, 2 gives 245 and 0 gives 241.
        Game->UnitRequestAction(unit, pick == 1 ? 244 : (pick == 2 ? 245 : 241));
        return 1;
    }
    if ((stage == 4 && !F(F_UNIT89_REACTED)) || stage == 5) {
        CrowdIdleAction(unit);
        return 1;
    }
    return 0;
}

void PushableAtDoor() {
    if (F(F_PUSHABLE_AT_DOOR)) return;
    if (Game->UnitsWithinRange(kPushable, kDoor, 200.0f, 1) == 1) {
        Game->UnitSetCombatMode(kPushable, 0);
        levelState.doorBlows += 10;
    }
    levelState.control &= ~CF_PUSHABLE_ACTIVE;
    F(F_PUSHABLE_OUT) = 1;
    F(F_PUSHABLE_AT_DOOR) = 1;
}

void Restored() {
    LevelState& s = levelState;
    if (s.trackedSpeaker != -1) {
        SayLine(s.trackedSpeaker, s.trackedLine, 600.0f);
    } else {
        ClearLine();
    }
    SetCrowdStage(s.crowdStage);
    // Chatter is not replayed; a speaker left over from the save would make SpeechEnded swallow
    // the next end of speech.
    s.chatterSpeaker = -1;
    s.lastChatterer = -1;
    Game->MusicHoldIntensity(0);
    if (F(F_PUSHABLE_OUT)) Game->UnitSetCombatMode(kPushable, 0);
}

void Fail() {
    // A mission that has already ended keeps its result.
    if (Game->MissionGetEndState() != 0) return;
    MissionFail(banks.standard.music);
}

}  // namespace

// Returns 1 for a code the level handles and 0 for an unknown one. Replies go into args[1] for
// codes 42 and 63, and into args[2] for 37, 38, 44, 45 and 59.
int LevelOnEvent(int code, int* args) {
    switch (code) {
    case 0: StartMission(); return 1;
    case 1:
        if (args[0] == kPlayer || args[0] == kCompanion) Fail();
        return 1;
    case 5: ItemPickedUp(args[1]); return 1;
    case 10: {
        const int32_t unit = args[0];
        const int32_t waypoint = args[1];
        if (unit == kCompanion && waypoint == 56) {
            Game->GruntStepToWaypoint(kCompanion, 56);
            StartTimer(8);
        }
        if (waypoint == 10 || waypoint == 52 || waypoint == 100 || waypoint == 101 || waypoint == 102) {
            Game->GruntStepToWaypoint(unit, waypoint);
        }
        if (waypoint == 106 && F(F_WOMAN_ALARM)) {
            Game->UnitSetAIState(kWoman, 2);
            Game->UnitSetTarget(kWoman, kPlayer);
        }
        // These waypoints matter only while the bystanders are hiding: a unit that arrives is
        // frozen there and turned to the waypoint's rotation.
        if (waypoint >= 154 && waypoint <= 160 && (levelState.control & CF_BYSTANDERS_HIDING)) {
            Game->HLOSetFrozen(unit, 1);
            Game->GruntStepToWaypoint(unit, waypoint);
            Game->UnitSetRotationFromWaypoint(unit, waypoint);
            Game->UnitStartDistracted(unit, 65);
        }
        return 1;
    }
    case 19:
        MissionSucceed(banks.standard.music);
        return 1;
    case 20: MovieEnded(args); return 1;
    case 21: ContextUsed(args[0], args[1]); return 1;
    case 34:
        // The game sends this code without a block; a block, when there is one, names the item.
        if (args && args[0] == kPlayer && args[1] == 101) F(F_ITEM101_PASSED) = 1;
        return 1;
    case 35: SpeechEnded(args[0]); return 1;
    case 37: args[2] = Sighting(args[0], args[1], args[3]); return 1;
    case 38: args[2] = 0; return 1;
    case 42: args[1] = ContextQuery(); return 1;
    case 44: args[2] = 1; return 1;
    // The reply is 0 for a food item that DropFood has already flagged, and 1 for everything else.
    case 45: args[2] = ((args[1] == 90 && F(F_FOOD90)) || (args[1] == 91 && F(F_FOOD91))) ? 0 : 1; return 1;
    case 50: levelState.conversationState = 3; return 1;
    case 52:
        // Only the first event 52 is looked at, so the three units get behaviour 18 here only if
        // it names one of them.
        if (!F(F_FIRST52)) {
            F(F_FIRST52) = 1;
            if (args[0] == 61 || args[0] == 62 || args[0] == 87) {
                for (const int32_t u : List({87, 62, 61})) Game->UnitEnableBehaviour(u, 18);
            }
        }
        return 1;
    case 59: args[2] = (args[0] == kPlayer && !TimerRuns(6)) ? 1 : 0; return 1;
    case 60:
        if (args[0] == kPlayer) Fail();
        return 1;
    case 63:
        // The second word says the script gave the unit a new action; otherwise it stays the game's.
        if (AnimationEnded(args[0])) args[1] = 1;
        return 1;
    case 70:
        Game->DoorClose(kDoor, 1);
        Game->DoorLock(kDoor);
        return 1;
    case 71: PushableAtDoor(); return 1;
    case 76:
        if (args[0] == kWoman && (F(F_WOMAN_STARTED) || (!F(F_WOMAN_FAILED) && TimerRuns(4)))) {
            Game->UnitStopSpeech(kWoman);
            // The timer is stopped because the flag it would set, F_WOMAN_FAILED, is set here at
            // once.
            StopTimer(4);
            F(F_WOMAN_FAILED) = 1;
        }
        return 1;
    case 77: Restored(); return 1;
    case 84:
        if (args[0] == kPlayer) F(F_UNIT56_84) = 1;
        return 1;
    // These codes need no work but are still reported as handled.
    case 12:
    case 18:
    case 53:
    case 54:
    case 55:
    case 62: return 1;
    default: return 0;
    }
}
