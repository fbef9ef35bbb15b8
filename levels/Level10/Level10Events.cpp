// Level10: the event handler, the talks and what follows each cut-scene.
#include "levels/Level10/Level10.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// The ten objectives: text hash, second region, note hash, unit (or -1) and value.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    // A value of 0 or more ties the objective to that unit. With -1, InitialiseMission falls back
    // to the value field.
    int32_t unit;
    int32_t value;
};
// Row order must follow the OBJ_ numbering, because one loop index picks both the row here and the
// slot in objectiveKeys. Row 0 has a unit, so it goes through MissionSetObjectiveUnit; row 2 has
// -1 and 60, so it goes through MissionSetObjectiveValue with 60.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 68, 0x8734AD84u, kTailor, 0},     {0x969DA52Eu, 69, 0xE94DB9DCu, kKnife, 0},
    {0x969DA5F5u, 69, 0x5D1C5E4Cu, -1, 60},         {0x969DA575u, 69, 0x5E7133F0u, kPass, 0},
    {0x969DA5AEu, 69, 0xEA20D460u, -1, 42},         {0x969DA518u, 68, 0x8459C038u, -1, 255},
    {0x969DA5C3u, 68, 0x300827A8u, kPrisoner140, 0}, {0x969DA558u, 69, 0x85EF76E6u, -1, 73},
    {0x969DA583u, 69, 0x31BE9176u, kTimetable, 0},  {0x9DA59850u, 69, 0x55FD8482u, -1, 19},
};

// Runs on EvMissionStart. Timers are stopped and their clock set before anything else, then the
// objectives are registered, and last come the units, part of which depends on whether a save is
// being loaded.
void InitialiseMission() {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    for (int32_t i = 0; i < kTimerCount; ++i) TimerStop(timers, i);
    s.timerClock = Game->GetGameTime();
    Game->MissionSetMapView(13, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        // The returned key is narrowed to eight bits, so it must stay within 0 to 255. It is
        // stored first because the note, unit and value calls below address the objective by this
        // key, not by its index.
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 13, row.secondRegion, 0, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    // The other objectives are registered but not shown here. They come up as earlier ones are
    // completed, in ItemPickedUp, AnimationFinished and CutSceneEnded.
    Game->MissionShowObjective(Objective(OBJ_A), 0);
    Game->SeatAdd(149);
    Game->SeatAdd(147);
    // On a restored game this block is skipped, so that the opening poses, the tailor's item and
    // the two activations are not laid over the situation that was saved.
    if (!restoredFromSave) {
        Game->SeatSitDown(149, kUnit460, 1);
        Game->UnitSetAIState(kUnit460, 2);
        Game->SeatSitDown(147, kGuard459, 1);
        Game->UnitSetAIState(kGuard459, 2);
        Game->GruntGiveItem(kTailor, 542);
        Game->GruntSelectItemByKey(kTailor, 542);
        Game->GruntSetMovementState(kTailor, 309);
        Game->HLOActivate(kGateOfficer);
        Game->HLOActivate(kGateChecker);
    }
    static const int32_t kDistracted[] = {552, 553, 554, 517, 520, 519, 518, 525, 523, 522, 521, 524,
                                          526, 527, 548, 549, 550, 551, 486, 487, 488, 514, 513};
    // Stands outside the test above, so it applies to fresh and restored starts alike. Units 513
    // and 514 get the same call again after the roll call, with 200 in place of 1.
    for (const int32_t unit : kDistracted) Game->UnitStartDistracted(unit, 1);
}

void MissionFailed() { MissionFail(banks.common.music); }

void MissionCompleted() {
    Game->MissionSetNameId(0xEB4EEB36u);
    MissionSucceed(banks.common.music);
}

// ---- Items, waypoints, animations ---------------------------------------------------------------

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    // Each item moves the objective chain on: the uniform closes A, the knife B, the pass D and
    // the timetable I. The flags set here are what the talks and offers further down look at
    // later.
    switch (item) {
    case kKnife:
        SayLine(kPlayer, 787);
        Complete(OBJ_B);
        Show(OBJ_C);
        break;
    case kUniform:
        Complete(OBJ_A);
        Show(OBJ_B);
        // The uniform opens two objectives at once, B and D. AnimationFinished relies on this: it
        // shows D itself only when the uniform was not picked up.
        Game->MissionShowObjective(Objective(OBJ_D), 0);
        s.lf |= LF_UNIFORM_PICKED;
        break;
    case kTimetable:
        Complete(OBJ_I);
        Show(OBJ_J);
        SayLine(kPlayer, 790);
        // While timer 0 runs, SightingAnswer returns 8 when kGuard459 sees the player.
        TimerStart(Timers(), 0);
        // The guard reacts only if he is still in his seat. If he has already got up, for example
        // to deal with the gramophone, taking the timetable does not turn him on the player here.
        if (Game->UnitIsSeated(kGuard459) == 1) {
            Game->SeatStandUp(kGuard459, 0);
            Game->UnitSetTarget(kGuard459, kPlayer);
            Game->DetectionMonitorEnable(1);
            Game->DetectionMonitorSetAttackTime(Game->GetGameTime());
        }
        s.lf |= LF_TIMETABLE_PICKED;
        break;
    case kPass:
        Complete(OBJ_D);
        Show(OBJ_E);
        // When this line ends, LineFinished starts timer 13, and that timer is one of the two that
        // let ContextQuery offer the answer to kUnit149.
        if (!(s.lf3 & LF3_149_DONE) && !Monitor()) SayLine(kUnit149, 1008);
        s.lf |= LF_PASS_PICKED;
        break;
    default: break;
    }
}

// Waits for both prisoners in either order. If kPrisoner140 comes first, his bit is set and the
// missing bit of the other ends the call; when kPrisoner141 arrives, both bits are there and the
// exit officer is set up. LF3_EXIT_ASKS_PASS keeps that setup to a single time, however often they
// arrive again.
void PrisonerAtExit(uint32_t own, uint32_t other) {
    LevelState& s = levelState;
    s.lf2 |= own;
    if (!(s.lf2 & other)) return;
    s.lf2 |= LF2_BOTH_AT_EXIT;
    if (s.lf3 & LF3_EXIT_ASKS_PASS) return;
    Game->UnitSetCheckIdItem(kExitOfficer, kStampedPass);
    s.lf3 |= LF3_EXIT_ASKS_PASS;
}

// Shared by the aide's two stopping points. The waypoint is set to -1 before he is stepped into
// place and given his action; the callers add what differs, a home waypoint at 41 and timer 29 at
// 267.
void AideStops(int32_t waypoint) {
    Game->UnitSetAIState(kAide, 2);
    Game->UnitSetWaypoint(kAide, -1);
    Game->GruntStepToWaypoint(kAide, waypoint);
    Game->UnitRequestAction(kAide, 288);
}

// Works in two passes: the switch goes by waypoint number alone and applies to whichever unit
// arrived, then the chain below goes by unit. A spawned camp unit can therefore be handled by both
// in one call.
void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    switch (waypoint) {
    case 158:
    case 163:
    case 171:
    case 179:
    case 189: Game->UnitResumeWaypoints(unit); break;
    // These pair with the group above: 158 lets the unit go on and 159 puts it in state 0, and
    // likewise 163 and 164, 171 and 172, 179 and 180, 189 and 190.
    case 159:
    case 164:
    case 172:
    case 180:
    case 190: Game->UnitSetAIState(unit, 0); break;
    default: break;
    }
    if (unit == kPrisoner140 && waypoint == 250) {
        PrisonerAtExit(LF2_140_AT_EXIT, LF2_141_AT_EXIT);
    } else if (unit == kPrisoner141 && waypoint == 245) {
        PrisonerAtExit(LF2_141_AT_EXIT, LF2_140_AT_EXIT);
    } else if (unit == kAide) {
        if (waypoint == 30 || waypoint == 34 || waypoint == 35 || waypoint == 37 || waypoint == 38) {
            Game->UnitResumeWaypoints(kAide);
        } else if (waypoint == 41) {
            AideStops(41);
            Game->UnitSetHomeWaypoint(kAide, 41);
        } else if (waypoint == 267) {
            AideStops(267);
            TimerStart(Timers(), 29);
        }
    } else if (unit == kKommandant && waypoint == 84) {
        Game->UnitSetAIState(kKommandant, 2);
        Game->UnitSetAIState(kCompanion, 2);
        // The two halt whatever Monitor() says, but face the exit officer and start talking only
        // when it returns zero. ConversationFinished is what clears these targets and sends the
        // pair on.
        if (!Monitor()) {
            Game->UnitSetTarget(kKommandant, kExitOfficer);
            Game->UnitSetTarget(kCompanion, kExitOfficer);
            Game->UnitSetTarget(kExitOfficer, kKommandant);
            StartInspectionConversation();
        }
    } else if (unit == kGuard459) {
        // Waypoint 148 and action 208 are also what ContextAction uses when the player breaks the
        // gramophone. The broken flag tells the guard's repair visit from an ordinary arrival.
        if (waypoint == 148 && (s.lf & LF_GRAMOPHONE_BROKEN)) {
            Game->GruntStepToWaypoint(kGuard459, 148);
            Game->UnitRequestAction(kGuard459, 208);
        } else if (waypoint == 237) {
            Game->UnitSetAIState(kGuard459, 2);
            TimerStart(Timers(), 17);
        }
    } else if (IsSpawnedCampUnit(unit)) {
        CampUnitAtWaypoint(unit);
    }
}

// Receives the whole argument array rather than just the unit, because the idle camp unit branch
// writes an answer back into it. For the player and the guard, the movement state tells which
// animation has ended.
void AnimationFinished(int* args) {
    LevelState& s = levelState;
    const int32_t unit = args[EvAnimationFinished::unit];
    if (unit == kPlayer) {
        const int32_t state = Game->UnitGetMovementState(kPlayer);
        // The state number alone is not enough: the flag set by ContextAction shows that the
        // player meant to break the gramophone.
        if (state == 221 && (s.lf & LF_BUSTING_GRAMOPHONE)) {
            Game->SoundEnvOff(33);
            Game->SoundEnvOn(34);
            // Clearing the pending flag and setting the result in one step leaves no gap, so
            // ContextQuery, which tests both, cannot offer the action again in between.
            s.lf = (s.lf & ~LF_BUSTING_GRAMOPHONE) | LF_GRAMOPHONE_BROKEN;
        } else if (state == 211) {
            Complete(OBJ_E);
            if (!(s.lf2 & LF2_COUNTDOWN_STARTED)) {
                StartRollCallCountdown();
                s.lf2 |= LF2_COUNTDOWN_STARTED;
            }
            // The plain pass is exchanged for the stamped one only now, at the end of the
            // animation, although LF_PASS_STAMPED was already set when it began.
            Game->GruntRemoveItemById(kPlayer, kPass);
            Game->PlayerGiveItem(kStampedPass);
            Game->GruntSelectItemByKey(kPlayer, kStampedPass);
            Game->SoundPlay(banks.common.level, 807);
        } else if (state == 129 && (s.lf & LF_CHANGING_UNIFORM)) {
            Game->HLODeactivate(440);
            Game->HLOActivate(442);
            // Without the pass the player says 788. With it he says 789, but once at most and only
            // while timer 10 is running; otherwise he changes in silence.
            if (!(s.lf & LF_PASS_PICKED)) {
                Game->UnitSayFlatDefault(kPlayer, 788, banks.common.speech);
            } else if (!(s.lf2 & LF2_COMMENT_789) && TimerRunning(Timers(), 10)) {
                Game->UnitSayFlatDefault(kPlayer, 789, banks.common.speech);
                s.lf2 |= LF2_COMMENT_789;
            }
            Complete(OBJ_C);
            // If the uniform was picked up, ItemPickedUp has already shown objective D, so showing
            // it again is left out.
            if (!(s.lf & LF_UNIFORM_PICKED)) Show(OBJ_D);
            s.lf = (s.lf & ~LF_CHANGING_UNIFORM) | LF_WEARS_UNIFORM;
        }
    } else if (unit == kGuard459) {
        if (Game->UnitGetMovementState(kGuard459) == 221 && (s.lf2 & LF2_GUARD_TO_GRAMOPHONE)) {
            Game->SoundEnvOff(34);
            Game->SoundEnvOn(33);
            Game->UnitSetWaypoint(kGuard459, 237);
            Game->UnitResumeWaypoints(kGuard459);
            // The gramophone counts as whole again, so the player can be offered to break it once
            // more.
            s.lf &= ~LF_GRAMOPHONE_BROKEN;
            s.lf2 &= ~LF2_GUARD_TO_GRAMOPHONE;
        }
    } else if (IsIdleCampUnit(unit)) {
        NextIdleAction(unit);
        // Tells the sender of the event, through the value slot, that the next idle action has
        // been chosen here.
        args[EvAnimationFinished::value] = 1;
    }
}

// ---- Speech -------------------------------------------------------------------------------------

void Unit460Done() {
    Game->UnitClearTarget(kUnit460);
    Game->UnitSetAIState(kUnit460, 2);
    if (levelState.lf2 & LF2_ESCORT_STARTED) TimerStart(Timers(), 27);
}

// Follows up the blocking line that has just ended. Branches that break reach ClearLine and free
// the slot; branches that return leave it as it is, either because the line does not belong to
// this speaker or because a new line has just taken the slot.
void LineFinished(int32_t speaker) {
    LevelState& s = levelState;
    if (s.conversation != 0 || s.sg_gameOrMovieStatus == 0) return;
    // A pending ambient line uses up this ending, whoever the speaker is, and the blocking line
    // stays in place until a later ending.
    if (s.ambientSpeaker != -1) {
        s.ambientSpeaker = -1;
        return;
    }
    const int32_t line = s.blockingLine;
    switch (speaker) {
    case kGateOfficer:
        if (line != 1011) return;
        Game->UnitClearTarget(kGateOfficer);
        break;
    case kPrisoner140:
    case kPrisoner141:
        if (line != 854) return;
        Game->UnitSetAIState(speaker, 2);
        break;
    case kTailor:
        if (line < 850 || line > 852) return;
        Game->UnitSetAIState(kTailor, 2);
        break;
    case kUnit149:
        if (line != 1008) return;
        Game->UnitSetAIState(kUnit149, 2);
        TimerStart(Timers(), 13);
        break;
    case kPlayer:
        if (line == 825) {
            SayLine(kPlayer, 826);
            return;
        }
        if (line == 826) {
            if (!(s.lf2 & LF2_COUNTDOWN_STARTED)) {
                StartRollCallCountdown();
                s.lf2 |= LF2_COUNTDOWN_STARTED;
            }
        } else if (line == 995) {
            Unit460Done();
        } else if (line != 775 && line != 787 && line != 789 && line != 790 && line != 791 && line != 1009) {
            return;
        }
        break;
    case kAide:
        if (line != 768) return;
        break;
    case kExitOfficer:
        if (line != 774) return;
        Game->UnitClearTarget(kExitOfficer);
        Game->UnitSetAIState(kExitOfficer, 2);
        break;
    case kKommandant:
        if (line != 849) return;
        break;
    case kGuard459:
        if (line != 857) return;
        Game->UnitClearTarget(kGuard459);
        Game->UnitSetAIState(kGuard459, 2);
        break;
    case kUnit460:
        if (line != 792 && line != 793 && line != 992) return;
        // With the player within 250 he answers first, and the unit's wrap-up waits for that
        // answer: 992 ends, 995 is spoken, and its end calls Unit460Done, which starts timer 27.
        // Out of range, the wrap-up happens at once.
        if (Game->UnitsWithinRange(kPlayer, kUnit460, 250.0f, 1) == 1) {
            SayLine(kPlayer, 995);
            return;
        }
        Unit460Done();
        break;
    default: return;
    }
    ClearLine();
}

// Conversation 3, the inspection, is the one with an aftermath: both visitors are released and
// sent to separate waypoints. Resetting the number matters in every case, since LineFinished
// ignores line endings and ContextQuery holds back its talks while it is not 0.
void ConversationFinished() {
    LevelState& s = levelState;
    if (s.conversation == 3) {
        Game->UnitClearTarget(kKommandant);
        Game->UnitClearTarget(kCompanion);
        Game->UnitClearTarget(kExitOfficer);
        Game->UnitSetWaypoint(kKommandant, 111);
        Game->UnitSetWaypoint(kCompanion, 128);
        Game->UnitSetAIState(kKommandant, 0);
        Game->UnitSetAIState(kCompanion, 0);
        Game->UnitResumeWaypoints(kKommandant);
        Game->UnitResumeWaypoints(kCompanion);
    }
    s.conversation = 0;
}

// ---- Identity checks ----------------------------------------------------------------------------

void IdCheckPassed(int32_t checked, int32_t checker, int32_t accepted) {
    LevelState& s = levelState;
    // Checks of other units and refused passes have no effect here. CutSceneEnded also calls this
    // directly, with accepted set to 1, so that the talk at the gate counts as a passed check.
    if (checked != kPlayer || accepted != 1) return;
    if (checker == kGateOfficer) {
        // Moving from 2 to 3 makes this happen once: the prisoners set off on the first accepted
        // check, and later checks merely open the gate.
        if (s.escortState == 2) {
            s.escortState = 3;
            Game->UnitSetWaypoint(kPrisoner140, 45);
            Game->UnitSetWaypoint(kPrisoner141, 44);
            Game->UnitSetAIState(kPrisoner140, 0);
            Game->UnitSetAIState(kPrisoner141, 0);
        }
        OpenCampGate();
        if (s.lf & LF_ESCAPED) SetGateChecker(0);
    } else if (checker == kGateChecker) {
        OpenCampGate();
        if (s.lf & LF_ESCAPED) SetGateChecker(1);
    } else if (checker == kExitOfficer) {
        Game->UnitStopSpeech(kExitOfficer);
        Game->GruntSelectItemAt(kExitOfficer, 0);
        // The uniform decides the outcome even though the pass was accepted: with it the escape
        // scene is requested, without it the capture.
        if (s.lf & LF_WEARS_UNIFORM) {
            RequestCutScene("Level10_Pows_Escape", CS_ESCAPE);
            s.lf |= LF_ESCAPED;
            // LevelRestored repeats these three calls when LF_ESCAPED is set, so a change here has
            // to be made there too.
            Game->UnitSetCheckIdDone(kExitOfficer, 0);
            Game->RegionSetKindOff(50, 4);
            Game->RegionSetKindOn(51, 4);
        } else {
            RequestCutScene("Level10_Pows_Captured", CS_CAPTURED);
        }
    }
}

// ---- Queries ------------------------------------------------------------------------------------

int32_t SightingAnswer(int32_t seen, int32_t seer) {
    const LevelState& s = levelState;
    if (seen != kPlayer) return 0;
    // The order of the tests decides the answer. A player who is not allowed where he is gets 10
    // whatever else is true; one holding a pass without the uniform gets 6 even from kGuard459
    // while timer 0 runs, which alone would give 8.
    if (!(s.lf3 & LF3_ALLOWED)) return 10;
    if (Game->GruntWearsUniform(kPlayer, kUniform) != 1 &&
        (Game->GruntIsHolding(kPlayer, kPass) == 1 || Game->GruntIsHolding(kPlayer, kStampedPass) == 1)) {
        return 6;
    }
    if (TimerRunning(Timers(), 0) && seer == kGuard459) return 8;
    if ((seer == kAide || seer == kKommandant) && Game->UnitsWithinRange(seer, kPlayer, 1000.0f, 1) == 1) return 1;
    return 0;
}

bool InCone(int32_t unit, float range, int32_t mutual) {
    return Game->UnitInViewCone(unit, kPlayer, 1, range, 0, mutual) == 1;
}

// Records the kind and hands back the action in one expression, so that a returned offer cannot
// leave contextKind out of step. ContextAction reads the kind when the player accepts.
int32_t Offer(int32_t action, int32_t kind) {
    contextKind = kind;
    return action;
}

// Returns the first offer that fits, so order is priority: with the prisoner and the tailor both
// in view, the prisoner wins. Talks are held back while a blocking line is being spoken; the
// actions with the pass, knife and gramophone are not. If nothing fits, both the result and
// contextKind are 0.
int32_t ContextQuery() {
    const LevelState& s = levelState;
    const LevelTimers timers = Timers();
    contextKind = 0;
    if (s.blockingLine == 0) {
        if (s.conversation == 0) {
            if (s.escortState == 0 && !TimerRunning(timers, 14) && !Monitor() && !(s.lf2 & LF2_ESCAPE_TALK) &&
                InCone(kPrisoner141, 200.0f, 1)) {
                return Offer(17, 2);
            }
            if (InCone(kTailor, 200.0f, 1)) return Offer(17, 1);
            if (!(s.lf2 & LF2_ESCORT_STARTED) && InCone(kUnit460, 200.0f, 0)) return Offer(17, 4);
        }
        if (!(s.lf2 & LF2_ESCAPE_TALK) && (s.lf & LF_ROLL_CALL_PASSED) && InCone(kGateOfficer, 200.0f, 1)) {
            return Offer(17, 9);
        }
        // Action 28 is also the code for handing over a pass. Kind 5 is what lets ContextAction
        // tell this answer from that.
        if (!(s.lf3 & LF3_149_DONE) && (TimerRunning(timers, 13) || TimerRunning(timers, 22)) && s.conversation == 0 &&
            !Monitor() && InCone(kUnit149, 300.0f, 1)) {
            return Offer(28, 5);
        }
    }
    if (!(s.lf & LF_PASS_STAMPED) && Game->GruntIsHolding(kPlayer, kPass) == 1 &&
        Game->UnitIsMovementMode0(kPlayer) == 0 && PlayerIn(38)) {
        return Offer(19, 7);
    }
    // Testing both flags in one mask withholds the offer during the change as well as after it.
    if (!(s.lf & (LF_WEARS_UNIFORM | LF_CHANGING_UNIFORM)) && Game->GruntIsHolding(kPlayer, kKnife) == 1 &&
        PlayerIn(11) && Game->UnitCanTakeAction(kPlayer, 118) == 1) {
        return Offer(19, 6);
    }
    if (!(s.lf & (LF_GRAMOPHONE_BROKEN | LF_BUSTING_GRAMOPHONE)) && Game->SoundEnvIsOn(33) == 1 && PlayerIn(53) &&
        Game->UnitCanTakeAction(kPlayer, 208) == 1) {
        return Offer(19, 8);
    }
    return 0;
}

// Deals first with code 28 when no offer of ContextQuery stands behind it, and finds the person to
// hand the pass to from the region the player is in. Kind 0 has no case in the switch, so that
// path ends there.
void ContextAction(int32_t code) {
    LevelState& s = levelState;
    if (code == 28 && s.conversation == 0 && contextKind == 0) {
        if (PlayerIn(0)) {
            // Three situations at region 0: the plain pass once LF_LEFT_CAMP is set, the stamped
            // pass if the officer has taken it before, and otherwise the cut-scene with the
            // stamped pass.
            if (s.lf & LF_LEFT_CAMP) {
                Game->UnitTakeItemTask(kPass, kPlayer, kGateOfficer);
            } else if (s.lf & LF_GATE_OFFICER_TOOK_PASS) {
                Game->UnitTakeItemTask(kStampedPass, kPlayer, kGateOfficer);
            } else {
                Game->PlayerRequestMovementMode(2);
                RequestCutScene("Level10_Talk_to_Gate_Officer", CS_GATE_OFFICER);
                Game->UnitTakeItemTask(kStampedPass, kPlayer, kGateOfficer);
            }
            return;
        }
        if (PlayerIn(12)) {
            Game->UnitTakeItemTask(kPass, kPlayer, kGateChecker);
        } else if (PlayerIn(50)) {
            Game->UnitTakeItemTask(kPass, kPlayer, kExitOfficer);
        }
    }
    switch (contextKind) {
    case 1:
        // The tailor says 850 before the uniform is picked up, 851 between that and the roll call,
        // and 852 once the roll call is passed.
        if (!(s.lf & LF_UNIFORM_PICKED)) {
            SayLine(kTailor, 850);
        } else {
            SayLine(kTailor, (s.lf & LF_ROLL_CALL_PASSED) ? 852 : 851);
        }
        break;
    case 2:
        Game->UnitSetTarget(kPrisoner141, kPlayer);
        Game->UnitSetTarget(kPrisoner140, kPlayer);
        if (Game->GruntWearsUniform(kPlayer, kUniform) == 1) {
            Game->PlayerRequestMovementMode(2);
            RequestCutScene("Level10_Talk_to_Sorvin_Escape", CS_ESCAPE_TALK);
        } else {
            StopAmbientLine();
            Game->UnitSayDefault(kPrisoner141, 854, banks.common.speech, 600.0f);
        }
        break;
    case 4:
        Game->UnitSetTarget(kUnit460, kPlayer);
        if (Game->UnitIsSeated(kUnit460) == 1) Game->UnitRequestAction(kUnit460, 160);
        if (!(s.lf & LF_UNIFORM_PICKED)) {
            SayLine(kUnit460, 792);
        } else if (s.lf & LF_ROLL_CALL_PASSED) {
            SayLine(kUnit460, 992);
            // Setting the flag ends the offer to talk to this unit in ContextQuery and makes
            // Unit460Done start timer 27.
            s.lf2 |= LF2_ESCORT_STARTED;
        } else {
            SayLine(kUnit460, 793);
        }
        break;
    case 5:
        SayLine(kPlayer, 1009);
        // Either timer would keep the offer alive, so both are stopped. Timer 22 also drives the
        // answer to EvOffenceQuery, which drops to 0 with it.
        TimerStop(Timers(), 13);
        TimerStop(Timers(), 22);
        s.lf2 |= LF2_FERRET_ANSWERED;
        break;
    case 6:
        Game->GruntStepToWaypoint(kPlayer, 60);
        Game->UnitRequestAction(kPlayer, 118);
        TimerStart(Timers(), 37);
        // Only marks the change as begun. AnimationFinished replaces it with LF_WEARS_UNIFORM when
        // the animation ends in state 129.
        s.lf |= LF_CHANGING_UNIFORM;
        break;
    case 7:
        Game->GruntStepToWaypoint(kPlayer, 42);
        Game->GruntSetMovementState(kPlayer, 211);
        // Set at the start so that the offer is not repeated during the animation.
        // AnimationFinished exchanges the items when state 211 is over.
        s.lf |= LF_PASS_STAMPED;
        break;
    case 8:
        Game->GruntStepToWaypoint(kPlayer, 148);
        Game->UnitRequestAction(kPlayer, 208);
        s.lf |= LF_BUSTING_GRAMOPHONE;
        break;
    case 9:
        Game->UnitSetTarget(kGateOfficer, kPlayer);
        Game->UnitStopSpeech(kGateOfficer);
        SayLine(kGateOfficer, 1011);
        break;
    default: break;
    }
}

void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    switch (unit) {
    case kGateOfficer:
        TimerStop(Timers(), 1);
        s.lf |= LF_REGION0_FORBIDDEN;
        break;
    case kUnit205:
        TimerStop(Timers(), 4);
        s.lf |= LF_REGION8_FORBIDDEN;
        break;
    case kPrisoner140:
    case kPrisoner141:
    case kPlayer:
        // The end state is tested so that a further death among these three does not fail a
        // mission that has already ended.
        if (Game->MissionGetEndState() == 0) MissionFailed();
        break;
    case kExitOfficer: MissionFailed(); break;
    default: break;
    }
}

// Also called by CutSceneEnded after the capture scene, so that being caught fails the mission in
// the same way as a surrender.
void UnitSurrendered(int32_t unit) {
    if ((unit == kPrisoner140 || unit == kPrisoner141 || unit == kPlayer) && Game->MissionGetEndState() == 0) {
        MissionFailed();
    }
}

void UnitHurt(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kUnit149 && !(s.lf3 & LF3_149_DONE)) {
        Game->UnitStopSpeech(kUnit149);
        Game->GruntSelectItemAt(kUnit149, 1);
        if (Game->UnitGetMovementState(kUnit149) == 309) Game->UnitRequestAction(kUnit149, 0);
        s.lf3 |= LF3_149_DONE;
    } else if (unit == kAide) {
        Game->UnitStopSpeech(kAide);
        const int32_t state = Game->UnitGetMovementState(kAide);
        if (state == 301 || state == 302 || state == 303) Game->UnitRequestAction(kAide, 0);
    } else if (unit == kGuard459 && Game->UnitGetMovementState(kGuard459) == 221 &&
               (s.lf2 & LF2_GUARD_TO_GRAMOPHONE)) {
        Game->UnitRequestAction(kGuard459, 0);
        Game->UnitEndDistracted(kGuard459);
        Game->UnitSetTarget(kGuard459, kPlayer);
        Game->DetectionMonitorEnable(1);
        // With the flag gone, AnimationFinished no longer treats the end of state 221 as a repair,
        // and LF_GRAMOPHONE_BROKEN stays set.
        s.lf2 &= ~LF2_GUARD_TO_GRAMOPHONE;
    }
}

void AlarmShouted(int32_t unit) {
    LevelState& s = levelState;
    // Once per mission, unlike the line of kKommandant below, which is requested at each alarm of
    // his.
    if (unit == kAide && !(s.lf3 & LF3_AIDE_COMMENT)) {
        s.lf3 |= LF3_AIDE_COMMENT;
        SayLine(kAide, 768);
    } else if (unit == kKommandant) {
        SayLine(kKommandant, 849);
    }
}

// Decides what happens when the gate reaches state 3 after having been opened. Without
// LF2_GATE_CLOSING it is opened again, so the gate stays available until that flag is set; with
// it, both flags are cleared and later changes are ignored.
void DoorChanged(int32_t door, int32_t state) {
    LevelState& s = levelState;
    if (door != kGate || state != 3 || !(s.lf2 & LF2_GATE_OPENED)) return;
    if (s.lf2 & LF2_GATE_CLOSING) {
        s.lf2 &= ~(LF2_GATE_OPENED | LF2_GATE_CLOSING);
        Game->DoorSetFlags(kGate, 0, 16);
    } else {
        Game->DoorOpen(kGate);
    }
}

// Rebuilds from the saved flags what the engine has to be told again: region kinds, the line being
// spoken, the inspection talk and the state of the exit. Kind 3 ends up on exactly one of regions
// 0 and 12.
void LevelRestored() {
    LevelState& s = levelState;
    if (s.lf3 & LF3_OFFICER_CHECKS) {
        Game->RegionSetKindOff(0, 3);
        Game->RegionSetKindOn(12, 3);
    } else {
        Game->RegionSetKindOff(12, 3);
        Game->RegionSetKindOn(0, 3);
    }
    if (s.blockingSpeaker != -1) {
        SayLine(s.blockingSpeaker, s.blockingLine);
    } else {
        ClearLine();
    }
    // The inspection is begun anew. Any other conversation is dropped, since a number left
    // standing would keep talks and line endings blocked.
    if (s.conversation == 3) {
        StartInspectionConversation();
    } else {
        s.conversation = 0;
    }
    if (s.lf & LF_ESCAPED) {
        Game->UnitSetCheckIdDone(kExitOfficer, 0);
        Game->RegionSetKindOff(50, 4);
        Game->RegionSetKindOn(51, 4);
    }
    // Without this, a saved ambient speaker would make LineFinished swallow the first line ending
    // after loading.
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
}

}  // namespace

// The steps before the switch apply to every scene. Status 2 matters most, as LineFinished ignores
// line endings while it is 0. The cases then set up the world that the scene leaves behind.
void CutSceneEnded(int32_t number) {
    LevelState& s = levelState;
    Game->TimeSince(&s.timerClock);
    Game->UnitSetWord(kPlayer, 0);
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.common.music, 24, 1);
    switch (number) {
    case CS_AIDE:
        Game->UnitPlaceAtWaypointAndForget(kAide, 30);
        Game->UnitSetWaypoint(kAide, 267);
        Game->UnitResumeWaypoints(kAide);
        // The ferret is moved only if he is not already in region 10, and timer 22 decides between
        // waypoints 74 and 144.
        if (Game->UnitInRegion(kFerret, 10) == 0) {
            Game->UnitPlaceAtWaypointAndForget(kFerret, TimerRunning(Timers(), 22) ? 74 : 144);
        }
        Game->UnitSetAIState(kFerret, 2);
        Game->UnitSetWaypoint(kFerret, -1);
        if (Game->UnitInRegion(127, 10) == 0) Game->UnitPlaceAtWaypointAndForget(127, 0);
        break;
    case CS_ROLL_CALL_FAILED:
    case CS_ROLL_CALL_MISSED:
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        Game->SoundPlayMusic(banks.common.music, 25, 1);
        Game->MissionEnd(1, 0);
        break;
    case CS_ROLL_CALL: {
        s.lf3 |= LF3_CAMP_PRISONERS;
        s.proximityZone = 0;
        SetOutsideGroup(1);
        // The range holds 24 units; leaving out 472 and 473, the loop deactivates 22.
        for (int32_t unit = 462; unit <= 485; ++unit) {
            if (unit == 472 || unit == 473) continue;
            Game->HLODeactivate(unit);
        }
        Game->HLODeactivate(176);
        Game->HLOActivate(kPrisoner140);
        Game->HLOActivate(kPrisoner141);
        Game->HLOActivate(514);
        Game->HLOActivate(513);
        Game->UnitStartDistracted(514, 200);
        Game->UnitStartDistracted(513, 200);
        Game->UnitSetAIState(514, 0);
        Game->UnitSetAIState(513, 0);
        TimerStart(Timers(), 18);
        TimerStart(Timers(), 19);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 255);
        Game->HLOActivate(kUnit460);
        // He was seated at the start of the mission, so he is stood up before being placed at
        // waypoint 202, which also becomes his home.
        Game->SeatStandUp(kUnit460, 1);
        Game->GruntSetMovementState(kUnit460, 1);
        Game->UnitPlaceAtWaypointAndForget(kUnit460, 202);
        Game->UnitSetRotationFromWaypoint(kUnit460, 202);
        Game->UnitSetHomeWaypoint(kUnit460, 202);
        Complete(OBJ_F);
        Show(OBJ_G);
        ClearLine();
        s.lf |= LF_ROLL_CALL_PASSED;
        break;
    }
    case CS_ESCAPE:
        Complete(OBJ_H);
        Show(OBJ_I);
        Game->HLOActivate(kGuard459);
        Game->HLOActivate(kTimetable);
        Game->SoundEnvOn(33);
        TimerStart(Timers(), 23);
        Game->HLODeactivate(kPrisoner140);
        Game->HLODeactivate(kPrisoner141);
        Game->HLODeactivate(448);
        Game->HLOActivate(kKommandant);
        Game->HLOActivate(kCompanion);
        TimerStart(Timers(), 38);
        Game->UnitSetTarget(kExitOfficer, kPlayer);
        Game->GruntSelectItemAt(kExitOfficer, 1);
        s.lf |= LF_ESCAPED;
        s.escortState = 0;
        SetGateChecker(0);
        break;
    case CS_CAPTURED:
        Game->PlayerSetControl(0);
        Game->UnitRequestActionOrIdle(kPlayer, 1, 124);
        Game->UnitRequestActionOrIdle(kPrisoner140, 1, 125);
        Game->UnitRequestActionOrIdle(kPrisoner141, 1, 125);
        Game->GruntSelectItemAt(kExitOfficer, 1);
        Game->UnitAttackFor(kExitOfficer, kPlayer, 21);
        UnitSurrendered(kPlayer);
        break;
    case CS_END:
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        MissionCompleted();
        break;
    case CS_ESCAPE_TALK:
        s.lf2 |= LF2_ESCAPE_TALK;
        Complete(OBJ_G);
        Show(OBJ_H);
        TimerStart(Timers(), 21);
        // Being static, the array may be jumped over by the case labels below. An ordinary local
        // array with an initialiser would need braces round this case to compile.
        static const int32_t kLeaveAfterTalk[] = {kUnit460, kTailor, 514, 513};
        for (const int32_t unit : kLeaveAfterTalk) Game->HLODeactivate(unit);
        break;
    case CS_GATE_OFFICER:
        Game->UnitTakeItemTask(kStampedPass, kPlayer, kGateOfficer);
        Game->UnitSetCheckIdDone(kGateOfficer, 1);
        Game->UnitSay(kGateOfficer, 3875, banks.officer, 600.0f, nullptr);
        IdCheckPassed(kPlayer, kGateOfficer, 1);
        // From now on EvIdCheckStartQuery is answered with 1 for this officer, until LF_LEFT_CAMP
        // is set.
        s.lf |= LF_GATE_OFFICER_TOOK_PASS;
        break;
    default: break;
    }
}

// Returns 1 for events the level knows, including those it deliberately does nothing about, and 0
// for the rest. Queries are answered by writing into the answer slot of args, so a case that skips
// the write leaves the sender's value standing.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
    case EvVehicleBoarded::code:
    case EvVehicleLeft::code:
    case EvSearchOver::code:
    case EvIdleAtPost::code: return 1;
    case EvCompleteLevel::code: MissionCompleted(); return 1;
    case EvMovieEnded::code: CutSceneEnded(s.cutScene); return 1;
    case EvContextActionUsed::code:
        if (args[EvContextActionUsed::unit] == kPlayer) ContextAction(args[EvContextActionUsed::kind]);
        return 1;
    case EvDoorChanged::code: DoorChanged(args[EvDoorChanged::door], args[EvDoorChanged::state]); return 1;
    case EvSpeechEnded::code: LineFinished(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] = SightingAnswer(args[EvSighting::seen], args[EvSighting::seer]);
        return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 0; return 1;
    case EvContextActionQuery::code:
        if (args[EvContextActionQuery::unit] == kPlayer) args[EvContextActionQuery::answer] = ContextQuery();
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code:
        // The knife can be taken only while the player is in region 25; other items are always
        // allowed.
        args[EvPickUpQuery::answer] = args[EvPickUpQuery::item] == kKnife ? (PlayerIn(25) ? 1 : 0) : 1;
        return 1;
    case EvSpeechQueueEnded::code: ConversationFinished(); return 1;
    case EvAlarmNoise::code: AlarmShouted(args[EvAlarmNoise::unit]); return 1;
    case EvIdCheckJudged::code:
        IdCheckPassed(args[EvIdCheckJudged::checked], args[EvIdCheckJudged::checker], args[EvIdCheckJudged::accepted]);
        return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = 1; return 1;
    case EvUnitSurrendered::code: UnitSurrendered(args[EvUnitSurrendered::unit]); return 1;
    case EvAlarmTimeoutQuery::code: args[EvAlarmTimeoutQuery::answer] = s.hidingRegion; return 1;
    case EvAnimationFinished::code: AnimationFinished(args); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = (s.lf3 & LF3_ALLOWED) ? 1 : 0; return 1;
    case EvUnitSpawned::code:
        CampUnitSpawned(args[EvUnitSpawned::unit], args[EvUnitSpawned::waypoint]);
        return 1;
    case EvUnitRetired::code: CampUnitRetired(args[EvUnitRetired::unit]); return 1;
    case EvIdCheckStartQuery::code:
        if (args[EvIdCheckStartQuery::checker] == kGateOfficer && (s.lf & LF_GATE_OFFICER_TOOK_PASS) &&
            !(s.lf & LF_LEFT_CAMP)) {
            args[EvIdCheckStartQuery::answer] = 1;
        }
        return 1;
    case EvUnitHurt::code: UnitHurt(args[EvUnitHurt::unit]); return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    case EvOffenceQuery::code:
        if (args[EvOffenceQuery::soldier] == kPlayer) args[EvOffenceQuery::answer] = TimerRunning(Timers(), 22) ? 1 : 0;
        return 1;
    default: return 0;
    }
}
