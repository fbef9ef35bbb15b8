// Level02: the event handler: the prisoner and his distraction, the gate, the generator lever,
// the loudspeaker, waypoint arrivals, cut-scene ends and the queries' answers.
#include "levels/Level02/Level02.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// Turns the engine's events into changes of levelState and calls on Game. LevelOnEvent, the last
// function, is the way in: it picks a handler by event code, and queries are answered by writing
// into the argument array. The handlers rarely call each other; they meet through the progress
// bits and flags, so a bit set by a context action later decides a spoken line, an offered action
// or a guard's reaction. Longer scenes run as chains, where the end of a line, an arrival or a
// finished animation starts the next step.
void Complete(ObjectiveIndex index) { Game->MissionCompleteObjective(Objective(index)); }

// Moves the unit's home position to waypoint 16. The laundry and generator guards both get this
// before being sent there, so that the place they walk to is also the one they belong to.
void SetHomeToWaypoint16(int32_t unit) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, 16);
    Game->UnitSetHomePosition(unit, position[0], position[1], position[2]);
}

// Picks the prisoner's line from the progress so far; the first matching branch wins, so their
// order matters. With PA_POW_TALKED alone he says 819. Once PA_GATE_CUT is added he offers the
// distraction with 820, and after PA_ITEM58 he says 854 instead. Except for 817, which returns
// early, each path sets PB_POW_ANSWERING, and LineEnded clears it.
void PrisonerAnswers() {
    LevelState& s = levelState;
    const uint32_t a = s.progressA;
    if (s.flags[18] == 0 && Game->GruntIsHolding(kPlayer, 121) == 1 && PlayerIn(24)) {
        Say(kPrisoner, 817);
        return;
    }
    int32_t line = 0;
    if ((a & PA_POW_TALKED) && !(a & PA_GATE_CUT)) {
        line = 819;
    } else if (!(a & PA_DISTRACTION_SPENT) && !(a & PA_ITEM58) && (a & PA_GATE_CUT) && s.flags[22] == 0 &&
               s.lastLine != 824 && s.lastLine != 825) {
        // The offer takes control from the player and raises flags[17]. DistractionAnswer undoes
        // both, whichever answer is given.
        Say(kPrisoner, 820);
        Game->HudOpenBox();
        Game->PlayerSetControl(0);
        s.flags[17] = 1;
        s.progressB |= PB_POW_ANSWERING;
        return;
    } else if ((a & PA_ITEM58) && !(a & PA_ITEM27)) {
        line = 854;
    } else if ((a & PA_ITEM27) && !(a & PA_GENERATOR_SWITCHED)) {
        line = 855;
    } else {
        // Besides the case after the generator has been switched, this catches a gate that is cut
        // with the distraction spent or refused and item 58 not yet taken.
        line = 856;
    }
    Say(kPrisoner, line);
    s.progressB |= PB_POW_ANSWERING;
}

void DistractionAnswer(int32_t answer) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(kPrisoner);
    ClearLine();
    if (answer == 1) {
        Say(kPlayer, 824);
        // Withdraws the distraction that cutting the gate had made available under the same
        // handle.
        Game->MissionSetDistractionActive(s.distraction, 0);
        s.progressA |= PA_DISTRACTION_ACCEPTED;
    } else {
        Say(kPlayer, 825);
    }
    s.flags[17] = 0;
    Game->PlayerSetControl(1);
}

// Moves the speech chains on. Both the speaker and the remembered line must match, so the end of
// some other unit's speech changes nothing. During a cut-scene, status 0, speech ends are ignored.
void LineEnded(int32_t unit) {
    LevelState& s = levelState;
    if (s.sg_gameOrMovieStatus == 0) return;
    const int32_t line = s.lastLine;
    if (unit == kDistractedGuard && line == 809) {
        Say(kPrisoner, 800);
        Game->HudStartTimer(20500);
        StartTimer(12);
        if (s.flags[15] == 0) {
            Game->HudShowHint(0x349B3A68u);
            s.flags[15] = 1;
        }
    } else if (unit == kDistractedGuard && line == 816) {
        EndDistraction();
        ClearLine();
    } else if (unit == kPlayer && line == 1659) {
        ClearLine();
        // Second step of the gate scene: 1659 leads to 823, and the end of 823 gives back the
        // control and the camera that ContextAction took when the cut was finished. If the chain
        // broke here, the player would stay without control.
        Say(kPlayer, 823);
    } else if (unit == kPlayer && line == 824) {
        ClearLine();
        Say(kPrisoner, 821);
    } else if (unit == kPlayer && line == 825) {
        ClearLine();
    } else if (unit == kPlayer && line == 768) {
        ClearLine();
        Game->UnitTakeItemTask(122, kPlayer, kOfficer);
    } else if (unit == kPlayer && line == 823) {
        Game->UnitRequestAction(kPlayer, 113);
        Game->PlayerSetControl(1);
        Game->CameraSetActive(0);
        Game->GruntRemoveItemById(kPlayer, 121);
        ClearLine();
    } else if (unit == kPrisoner && line == 821) {
        Game->UnitSetDistractedMode2(kPrisoner);
        Game->UnitSetWaypoint(kPrisoner, 99);
        s.progressB |= PB_POW_WALKING;
        s.flags[23] = 1;
        s.flags[22] = 1;
        ClearLine();
    } else if (unit == kPrisoner && line == 857) {
        s.progressB |= PB_LINE857_OVER;
        ClearLine();
    } else if (unit == kPrisoner &&
               (line == 817 || line == 819 || line == 820 || line == 854 || line == 855 || line == 856)) {
        Game->UnitRequestAction(kPrisoner, 0);
        Game->UnitRequestAction(kPlayer, 0);
        s.progressB &= ~PB_POW_ANSWERING;
        ClearLine();
    }
}

// Acts on the waypoint number first; the unit is compared only where several could arrive or where
// the step belongs to one of them.
void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    switch (waypoint) {
    case 16:
        if (unit == kLaundryGuard) s.progressA |= PA_LAUNDRY_AT_16;
        if (unit == kGeneratorGuard) s.progressB |= PB_GENERATOR_GUARD_AT_16;
        break;
    case 50:
        Game->UnitResumeWaypoints(unit);
        StartTimer(13);
        break;
    case 51: case 63: case 119: case 123: Game->UnitSetAIState(unit, 0); break;
    case 62: case 118: case 122: Game->UnitResumeWaypoints(unit); break;
    case 75: Game->UnitResumeWaypoints(kLaundryGuard); break;
    case 76:
        Game->UnitSetAIState(unit, 0);
        if (unit == kLaundryGuard && Game->DetectionMonitorIsEnabled() == 0) {
            Game->UnitSayDefault(kLaundryGuard, 806, banks.speech, 600.0f);
        }
        break;
    case 85:
        if (s.flags[23] == 1) {
            Game->GruntStepToWaypoint(kDistractedGuard, 85);
            s.progressB |= PB_GUARD_AT_85;
        }
        break;
    case 99:
        Game->GruntStepToWaypoint(kPrisoner, 99);
        if ((s.progressA & PA_DISTRACTION_ACCEPTED) && !(s.progressB & PB_LINE857_OVER)) {
            Say(kPrisoner, 857);
            Game->UnitSetFlagG(kDistractedGuard, 0);
            Game->UnitSetDistractedFlag(kDistractedGuard, 1);
            Game->UnitSetWaypoint(kDistractedGuard, 85);
        }
        break;
    case 105:
        // Units 108 to 110 raise flags 32 to 34, so 109 raises flags[33]. The range test also
        // keeps the index inside that group.
        if (unit >= 108 && unit <= 110) s.flags[32 + (unit - 108)] = 1;
        break;
    case 124:
        // With timer 4 running the guard goes to work at waypoint 124. If the lever was put back
        // while he walked, state 209 has already stopped that timer and he turns for home at 16.
        if (TimerOn(4)) {
            Game->GruntStepToWaypoint(kGeneratorGuard, 124);
            Game->UnitRequestAction(kGeneratorGuard, 233);
        } else {
            SetHomeToWaypoint16(kGeneratorGuard);
            Game->UnitSetWaypoint(kGeneratorGuard, 16);
            Game->UnitResumeWaypoints(kGeneratorGuard);
        }
        break;
    case 128:
        if (unit != kOfficer) break;
        // The officer has arrived, so the loudspeaker is made ready again: the movie is rewound,
        // and clearing PA_PA_SYSTEM lets ActionQuery offer region 9 once timer 14 is over. The two
        // identity check regions added here are removed when cut-scene 3 ends.
        Game->UnitSetWaypoint(kOfficer, -1);
        Game->GruntStepToWaypoint(kOfficer, 128);
        Game->UnitCheckIdInRegion(kOfficer, 1, nullptr);
        Game->UnitCheckIdInRegion(kOfficer, 4, nullptr);
        Game->MovieRewind("PA_System");
        s.progressA &= ~PA_PA_SYSTEM;
        break;
    case 133:
        SetHomeToWaypoint16(kLaundryGuard);
        Game->UnitSetWaypoint(kLaundryGuard, 16);
        Game->UnitResumeWaypoints(kLaundryGuard);
        s.progressA |= PA_LAUNDRY_AT_133;
        break;
    case 134:
        Game->GruntStepToWaypoint(kLaundryGuard, 134);
        Game->UnitRequestAction(kLaundryGuard, 210);
        break;
    default: break;
    }
}

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    switch (item) {
    // Sets the same bit as the end of cut-scene 2, so obtaining item 121 either way opens the
    // prisoner's later answers.
    case 121: s.progressA |= PA_POW_TALKED; break;
    case 58:
        s.progressA |= PA_ITEM58;
        Complete(OBJ_2);
        if (s.flags[1] == 0) {
            Game->HudShowHint(0x7BE3A36Bu);
            s.flags[1] = 1;
        }
        break;
    case 27:
        Complete(OBJ_3);
        s.progressA |= PA_ITEM27;
        break;
    case 129:
        Complete(OBJ_4);
        Game->ItemSetVisible(151, 0);
        s.progressA |= PA_ITEM129;
        break;
    default: break;
    }
}

// Finishes what an animation began, told by the movement state. 208 is the lever going off and 209
// the lever going on; the lines after the branches run for these two alone, because the others
// return first.
void AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    const int32_t state = Game->UnitGetMovementState(unit);
    if (unit == kLaundryGuard && state == 224) {
        Game->UnitSetWaypoint(kLaundryGuard, 78);
        Game->UnitSetAIState(kLaundryGuard, 0);
        return;
    }
    if (state == 208) {
        GeneratorOff();
        Game->HLODeactivate(64);
        Game->HLOActivate(65);
        // If the generator guard is not in the level yet, he is placed at waypoint 109 and
        // activated, with timer 10 set to between 1 and 4 seconds. If he is already there, he
        // walks to 124 from where he stands.
        if (Game->HLOIsActive(kGeneratorGuard) == 0) {
            SetHomeToWaypoint16(kGeneratorGuard);
            Game->UnitPlaceAtWaypointAndForget(kGeneratorGuard, 109);
            Game->UnitSetWaypoint(kGeneratorGuard, 109);
            Game->HLOActivate(kGeneratorGuard);
            TimerStartFor(Timers(), 10, Game->RandomFloat(1.0f, 4.0f));
        } else {
            Game->UnitSetWaypoint(kGeneratorGuard, 124);
            Game->UnitResumeWaypoints(kGeneratorGuard);
        }
        s.progressA |= PA_GENERATOR_SWITCHED;
    } else if (state == 209) {
        GeneratorOn();
        Game->HLODeactivate(65);
        Game->HLOActivate(64);
        s.timerOn[4] = 0;
        // With the power back, a guard still in region 25 is taken off his task unless he is
        // captured. He then turns on the player if the player is there too, and otherwise goes
        // back to 16.
        if (Game->UnitInRegion(kGeneratorGuard, 25) == 1) {
            if (Game->GruntIsCaptured(kGeneratorGuard) == 0) Game->UnitRequestAction(kGeneratorGuard, 0);
            if (PlayerIn(25)) {
                Game->UnitSetTarget(kGeneratorGuard, kPlayer);
                StartTimer(11);
            } else {
                Game->UnitSetWaypoint(kGeneratorGuard, 16);
                Game->UnitResumeWaypoints(kGeneratorGuard);
            }
        }
    } else {
        return;
    }
    s.flags[44] = 0;
    StartTimer(0);
    // Until this bit is cleared ActionQuery does not offer the lever, so leaving it set would end
    // its use for good.
    s.progressA &= ~PA_LEVER_BUSY;
}

// The generator guard reacts only when hurt in movement state 247. Timer 1, started for him, makes
// Reaction answer 8 while it runs.
void UnitHurt(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kGeneratorGuard && Game->UnitGetMovementState(kGeneratorGuard) == 247) {
        Game->UnitRequestAction(kGeneratorGuard, 0);
        Game->UnitSetTarget(kGeneratorGuard, kPlayer);
        s.flags[45] = 0;
        StartTimer(1);
    } else if (unit == kLaundryGuard) {
        Game->UnitStopSpeech(kLaundryGuard);
        s.progressB |= PB_LAUNDRY_HURT;
    } else if (unit == kDistractedGuard) {
        EndDistraction();
    }
}

// Sets the status back to 2 and then finishes the cut-scene whose number StartMovie or an earlier
// step left in s.movie.
void CutSceneEnded() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.music, 24, 1);
    switch (s.movie) {
    case 1: Game->UnitPlaceAtWaypointAndForget(kPlayer, 107); break;
    case 2:
        Game->PlayerGiveItem(121);
        Complete(OBJ_1);
        Game->MissionShowObjective(Objective(OBJ_2), 1);
        Game->MissionShowObjective(Objective(OBJ_3), 0);
        Game->MissionShowObjective(Objective(OBJ_4), 0);
        Game->MissionShowObjective(Objective(OBJ_5), 0);
        s.progressA |= PA_POW_TALKED;
        break;
    case 3:
        Game->UnitSetWaypoint(kOfficer, 45);
        Game->UnitRemoveCheckIdRegion(kOfficer, 1);
        Game->UnitRemoveCheckIdRegion(kOfficer, 4);
        Game->UnitClearTarget(kOfficer);
        StartTimer(3);
        break;
    case 4:
        Game->ScreenNoiseOn();
        Game->UnitRequestAction(kPlayer, 0);
        Game->CameraSetActive(2);
        Game->DetectionMonitorClearFlag();
        Game->PlayerSetControl(0);
        s.flags[48] = 1;
        break;
    default: break;
    }
}

// The number must match a case in CutSceneEnded, and status 0 holds until that function runs.
void StartMovie(const char* name, int32_t number) {
    Game->TriggerEMovie(name, 6);
    levelState.sg_gameOrMovieStatus = 0;
    levelState.movie = number;
}

// Carries out the action ActionQuery offered. Action 19 stands for four different places, so the
// regions are tested again here in the order 24, 28, 9, 0.
void ContextAction(int32_t action) {
    LevelState& s = levelState;
    if (action == 5) {
        // The same pair of requests that ActionQuery tests: 195 while timer 4 runs, 194 otherwise.
        // The lever counts as busy only if the request is granted.
        const int32_t request = TimerOn(4) ? 195 : 194;
        if (Game->UnitRequestAction(kPlayer, request) == 1) {
            Game->GruntStepToWaypoint(kPlayer, 42);
            s.progressA |= PA_LEVER_BUSY;
        }
    } else if (action == 17) {
        PrisonerAnswers();
    } else if (action == 19) {
        if (PlayerIn(24)) {
            PrisonerAnswers();
            Game->SoundPlayMusic(banks.music, 24, 1);
        } else if (PlayerIn(28)) {
            Game->GruntStepToWaypoint(kPlayer, 108);
            Game->HudShowMessage(0x1B71D9A5u);
            s.flags[10] = 1;
        } else if (PlayerIn(9)) {
            // Started before the choice, so the hint and the movie both keep region 9 from being
            // offered again at once.
            StartTimer(14);
            if (TimerOn(4)) {
                Game->HudShowHint(0x04848D14u);
            } else {
                s.progressA |= PA_PA_SYSTEM;
                StartMovie("PA_System", 3);
            }
        } else if (s.flags[47] == 0 && PlayerIn(0)) {
            Game->GruntSelectItemByKey(kPlayer, 27);
            const int32_t away[] = {103, 74, 81, 80, 104, 75};
            for (const int32_t unit : away) Game->HLODeactivate(unit);
            Game->SetMovieSystemFlagB();
            StartMovie("EndLevel", 4);
            Game->SoundPlayMusic(banks.music, 23, 1);
        }
    } else if (action == 28) {
        if (Game->PlayerInRegion(1) != 0 && Game->UnitInViewCone(kPlayer, kOfficer, 1, 1000.0f, 0, 1) == 1) {
            Say(kPlayer, 768);
        }
    } else if (action == 35 && PlayerIn(8)) {
        // The cut takes two actions: the first starts the timed action and raises flags[42], a
        // later one completes it once the time is up. A cancellation lowers the flag, so the next
        // attempt starts from the beginning.
        if (s.flags[42] == 0 && Game->UnitRequestAction(kPlayer, 111) == 1) {
            Game->GruntStepToWaypoint(kPlayer, 102);
            Game->PlayerStartTimedAction(kPlayer, 10, banks.level, 2935, 112, 122, 5000.0f);
            s.flags[42] = 1;
        } else if (s.flags[42] == 1 && Game->PlayerTimedActionDone() == 1) {
            s.flags[42] = 0;
            Say(kPlayer, 1659);
            Game->GruntRemoveItemById(kPlayer, 121);
            Game->CameraSetActive(6);
            Game->PlayerSetControl(0);
            Game->HLODeactivate(97);
            Game->HLOActivate(98);
            Game->MissionSetDistractionActive(s.distraction, 1);
            s.progressA |= PA_GATE_CUT;
        }
    }
}

// Offers the first action that fits and changes no state. If none does, the proposal that came in
// is handed back. Region 24 comes first, so holding item 121 there gives 19 even where 17 would
// fit too.
int32_t ActionQuery(int32_t current) {
    const LevelState& s = levelState;
    const uint32_t a = s.progressA;
    if ((a & PA_POW_TALKED) && s.flags[18] == 0 && Game->GruntIsHolding(kPlayer, 121) == 1 &&
        Game->UnitIsSpeaking(kPrisoner) == 0 && PlayerIn(24)) {
        return 19;
    }
    if ((a & PA_POW_TALKED) && !(s.progressB & PB_POW_WALKING) && s.lastLine == 0 &&
        Game->UnitInViewCone(kPlayer, kPrisoner, 0, 200.0f, 0, 1) == 1) {
        return 17;
    }
    if ((a & PA_POW_TALKED) && !(a & PA_GATE_CUT) && Game->GruntIsHolding(kPlayer, 121) == 1 && PlayerIn(8)) return 35;
    if (!TimerOn(14) && !(a & PA_PA_SYSTEM) && PlayerIn(9)) return 19;
    if (s.flags[10] == 0 && PlayerIn(28)) return 19;
    if (!(a & PA_LEVER_BUSY) && PlayerIn(2) &&
        Game->UnitCanTakeAction(kPlayer, TimerOn(4) ? 195 : 194) == 1) {
        return 5;
    }
    if ((a & PA_ITEM27) && s.flags[47] == 0 && Game->GruntHasItem(kPlayer, 27) == 1 && PlayerIn(0)) return 19;
    return current;
}

// Answers a sighting and, for most results, leaves in flags[40] what EvDisguiseQuery will answer;
// results 8 and 1 leave that flag as it was. With disguise 1 in region 7, and no earlier test
// matching, the answer is 0 before the gate is cut and 10 after.
int32_t Reaction(int32_t seen, int32_t disguise) {
    LevelState& s = levelState;
    if (seen != kPlayer) {
        s.flags[40] = 1;
        return 0;
    }
    if (TimerOn(0) || TimerOn(1) || s.flags[42] == 1) return 8;
    if (s.flags[41] == 1) return 1;
    if (PlayerIn(13) || (s.flags[36] == 1 && PlayerIn(5)) ||
        (disguise == 1 && ((s.progressA & PA_GATE_CUT) || !PlayerIn(7)))) {
        s.flags[40] = 0;
        return 10;
    }
    s.flags[40] = 1;
    return 0;
}

// Swaps between fading out and fading in by flags[43], and starts timer 1 again each time, for
// 60000 or 70000, so that its expiry leads back here.
void WeatherCycle() {
    LevelState& s = levelState;
    if (s.flags[43] == 1) {
        Game->WeatherFadeIntensity(0.0f, 30000);
        s.flags[43] = 0;
        Game->LevelTimerStart(1, 0.0f, 60000, 0);
    } else {
        Game->WeatherStartSlow(0.0f);
        Game->WeatherFadeIntensity(0.6f, 60000);
        s.flags[43] = 1;
        Game->LevelTimerStart(1, 0.0f, 70000, 0);
    }
}

void LevelRestored() {
    LevelState& s = levelState;
    // A line interrupted by the save is spoken again from the start, because LineEnded needs its
    // end to continue the chain. A speaker of -1 means none was running.
    if (s.lastSpeaker == -1) {
        ClearLine();
    } else {
        Say(s.lastSpeaker, s.lastLine);
    }
    // Only the light steps are repeated, not the whole generator switch. PA_GENERATOR_SWITCHED
    // would not serve as the test, since it stays set after the lights return.
    if (s.progressA & PA_GENERATOR_OFF) {
        LightsOff();
    } else {
        LightsOn();
    }
    SetClocks();
}

}  // namespace

// Returns 1 for a code the level knows, even where nothing is done, and 0 for the rest. The Ev
// types give each value's slot in args.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: ResetTimersAndFlags(); return 1;
    case EvUnitKilled::code: {
        const int32_t unit = args[EvUnitKilled::unit];
        if (unit == kPlayer) s.flags[47] = 1;
        if (unit == kLaundryGuard) Game->UnitStopSpeech(kLaundryGuard);
        if (unit == kDistractedGuard) EndDistraction();
        return 1;
    }
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
    case EvAlarmNoise::code:
    case EvIdCheckStartQuery::code: return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code: CutSceneEnded(); return 1;
    case EvContextActionUsed::code: ContextAction(args[EvContextActionUsed::kind]); return 1;
    case EvDoorChanged::code:
        if (args[EvDoorChanged::door] == 155 && args[EvDoorChanged::state] == 2 && s.flags[23] == 0 &&
            Game->DetectionMonitorIsEnabled() == 0) {
            Game->UnitSetWaypoint(kDistractedGuard, 93);
        }
        return 1;
    case EvLevelTimerExpired::code:
        if (args[EvLevelTimerExpired::timer] == 1) WeatherCycle();
        return 1;
    case EvSpeechEnded::code: LineEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] = Reaction(args[EvSighting::seen], args[EvSighting::disguise]);
        return 1;
    case EvSightingSecond::code:
        if (args[EvSightingSecond::seen] == kPlayer && s.flags[36] == 1 && PlayerIn(5)) {
            s.flags[40] = 0;
            args[EvSightingSecond::answer] = 10;
        } else {
            args[EvSightingSecond::answer] = 0;
        }
        return 1;
    case EvContextActionQuery::code:
        args[EvContextActionQuery::answer] = ActionQuery(args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = args[EvPickUpQuery::item] == 151 ? 0 : 1; return 1;
    case EvIdCheckJudged::code: StartTimer(2); return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0; return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer) s.flags[46] = 1;
        return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvTimedActionCancelled::code:
        if (s.flags[42] == 1) {
            s.flags[42] = 0;
            Game->UnitRequestAction(kPlayer, 113);
        }
        return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = s.flags[40]; return 1;
    case EvScreenOpened::code: DistractionAnswer(args[EvScreenOpened::open]); return 1;
    case EvUnitHurt::code: UnitHurt(args[EvUnitHurt::unit]); return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    case EvDistractionQuery::code:
        // The player, within 300 of guard 152 and outside region 7, ends the distraction.
        // Otherwise the answer that came in is left alone.
        if (Game->UnitsWithinRange(kDistractedGuard, kPlayer, 300.0f, 1) == 1 && !PlayerIn(7)) {
            args[EvDistractionQuery::answer] = 1;
            EndDistraction();
        }
        return 1;
    default: return 0;
    }
}
