// Level16: the event handler: the interactions (clerk, steam taps, valve, alarm switch), speech and
// conversations, the arrest scene, sightings, the identity check at the gate, pick-ups, doors,
// reinforcements, the endings and the restore after a load.
#include "levels/Level16/Level16.h"

namespace {

// Runs on event 0, for a new mission and for a restored one alike. Timers, phase and flag words A
// to C start from nothing, but flagsD loses just two bits, so its others, FD_RUMBLE among them,
// keep their values.
void InitialiseMission() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerRunning[i] = 0;
        s.timerRemaining[i] = 0.0f;
    }
    // The clock starts at the current game time, so that time from before the mission is not taken
    // for elapsed time.
    s.timerClock = Game->GetGameTime();
    s.flagsD &= ~(FD_DISGUISED | FD_MONITOR_WAS_ON);
    s.flagsA = 0;
    s.flagsB = 0;
    s.flagsC = 0;
    s.phase = 1;
    s.zoneStep = 0;
    s.alertSpawnMode = 0;
    for (const int32_t seat : List<int32_t>({141, 91, 93, 94, 92, 175, 176, 167, 172, 135, 134, 136, 123, 124})) Game->SeatAdd(seat);
    // Both kinds of start register the seats above. A restored mission stops here, so the two
    // units below are not seated afresh over their saved state.
    if (restoredFromSave) return;
    Game->SeatSitDown(141, 141, 1);
    Game->SeatSitDown(123, 149, 1);
}

bool LineIs(int32_t line) { return levelState.lastLine == line; }

// ---- Interactions ---------------------------------------------------------------------------------

// The steam taps: step waypoint, running bit, camera (0 none), objects swapped, done bit.
struct Tap {
    int32_t stepWaypoint;
    // The first two rows of the table share this bit and the done bit: they are two ways to turn
    // the same tap, from different waypoints and with different cameras. Finishing either one
    // closes both.
    uint32_t runningBit;
    int32_t camera;
    int32_t closed;
    int32_t open;
    uint32_t doneBit;
};
// The row order matters: ContextUsed picks the row as pendingInteraction minus 2, so interactions
// 2 to 5 map to rows 0 to 3. A row added or moved here must also change in ContextQuery's list.
const Tap kTaps[4] = {
    {147, FA_TAP1_RUNNING, 4, 133, 134, FA_TAP1_DONE},
    {146, FA_TAP1_RUNNING, 5, 133, 135, FA_TAP1_DONE},
    {148, FA_TAP2_RUNNING, 6, 138, 136, FA_TAP2_DONE},
    {149, FA_TAP3_RUNNING, 0, 139, 140, FA_TAP3_DONE},
};

// Works in two steps over separate uses. The first use starts the timed action and sets the
// running bit; a later use, once the action reports done, swaps the objects and sets the done bit.
// Uses in between return without changing anything.
void TurnTap(const Tap& tap) {
    LevelState& s = levelState;
    if (!(s.flagsA & tap.runningBit)) {
        // The running bit is set only if the request is granted. After a refusal the next use
        // begins again from here.
        if (Game->UnitRequestAction(kPlayer, 111) == 1) {
            Game->GruntStepToWaypoint(kPlayer, tap.stepWaypoint);
            Game->PlayerStartTimedAction(kPlayer, 10, banks.standard.level, 2935, 112, 122, 5000.0f);
            s.flagsA |= tap.runningBit;
        }
        return;
    }
    if (Game->PlayerTimedActionDone() != 1) return;
    // The row with camera 0 keeps the current camera.
    if (tap.camera != 0) Game->CameraSetActive(tap.camera);
    Game->PlayerSetControl(0);
    StartTimer(7);
    Game->UnitRequestAction(kPlayer, 113);
    Game->HLODeactivate(tap.closed);
    Game->HLOActivate(tap.open);
    // The running bit goes and the done bit comes in one assignment. From then on ContextQuery
    // skips the regions that carry this done bit.
    s.flagsA = (s.flagsA & ~tap.runningBit) | tap.doneBit;
}

bool ClerkInView() { return Game->UnitInViewCone(kPlayer, kClerk, 1, 200.0f, 0, 1) == 1; }

// The action offered to the player's unit (0 none); the pending interaction is set with it.
int32_t ContextQuery() {
    const LevelState& s = levelState;
    // Cleared at the start of each query, so an offer from an earlier place or moment cannot be
    // used by a later event 21.
    pendingInteraction = 0;
    int32_t action = 0;
    // Phase 2 has its own offers and returns before the valve, the clerk and soldier 78 are looked
    // at.
    if (s.phase == 2) {
        if (Game->GruntIsHolding(kPlayer, kTapTool) == 1) {
            const struct {
                uint32_t doneBit;
                int32_t region;
                int32_t pending;
            } taps[] = {{FA_TAP1_DONE, 24, 2}, {FA_TAP1_DONE, 25, 3}, {FA_TAP2_DONE, 22, 4}, {FA_TAP3_DONE, 23, 5}};
            // The first tap that is not done and whose region holds the player's unit wins. With
            // FA_TAP1_DONE set, regions 24 and 25 are both skipped, and standing in region 22
            // gives interaction 4 as long as FA_TAP2_DONE is clear.
            for (const auto& tap : taps) {
                if ((s.flagsA & tap.doneBit) || !PlayerUnitIn(tap.region)) continue;
                pendingInteraction = tap.pending;
                action = 35;
                break;
            }
        }
        // Tested after the taps and without an else, so where both apply the alarm switch replaces
        // the tap: interaction 1 with action 5.
        if (!(s.flagsB & FB_ALARM_ON) && PlayerUnitIn(8) && Game->UnitCanTakeAction(kPlayer, 46) == 1) {
            pendingInteraction = 1;
            action = 5;
        }
        return action;
    }
    // The valve is tested before the check on lastLine, so it can be offered while a line is still
    // being spoken. It is held back both while it turns and while the steam runs.
    if (!(s.flagsB & (FB_STEAM_RUNNING | FB_VALVE_TURNING)) && PlayerUnitIn(35) && !Alarm() &&
        Game->UnitCanTakeAction(kPlayer, 193) == 1) {
        pendingInteraction = 9;
        return 19;
    }
    // Everything below starts or continues a talk, so it waits until no line is current.
    if (s.lastLine != 0) return 0;
    // With the clerk in view this block always returns, so soldier 78's question cannot be offered
    // at the same time.
    if (!(s.flagsB & FB_NO_INTERACTIONS) && !Alarm() && ClerkInView()) {
        if (!(s.flagsA & FA_CLERK_TALKED)) {
            pendingInteraction = 6;
            return 28;
        }
        // Both bits are needed. FB_MONEY_HANDED covers the time between handing over the money and
        // getting the ticket; AnimationFinished then clears it and sets FA_TICKET_BOUGHT, which
        // closes the offer for good.
        if (!(s.flagsA & FA_TICKET_BOUGHT) && !(s.flagsB & FB_MONEY_HANDED) &&
            Game->GruntIsHolding(kPlayer, kMoneyItem) == 1 && Game->UnitCanTakeAction(kPlayer, 260) == 1 &&
            ClerkInView()) {
            pendingInteraction = 7;
            return 19;
        }
        return 0;
    }
    // Soldier 78's question can also come from ItemPickedUp. FC_QUESTION_ASKED is shared by both
    // routes, so it is asked once whichever comes first.
    if (!(s.flagsA & FA_ITEM126_PICKED) && (s.flagsA & FA_SOLDIER78_TURNED) && !(s.flagsC & FC_QUESTION_ASKED) &&
        !Alarm() && Game->UnitInViewCone(kPlayer, kSoldier78, 1, 200.0f, 0, 1) == 1) {
        pendingInteraction = 10;
        return 28;
    }
    return 0;
}

void HandMoney() {
    Game->UnitRequestAction(kPlayer, 260);
    Game->GruntRemoveItemById(kPlayer, kMoneyItem);
    levelState.flagsB |= FB_MONEY_HANDED;
    StopTimer(8);
    StopTimer(9);
}

void ContextUsed(int32_t unit, int32_t action) {
    LevelState& s = levelState;
    // This comes before the unit test, so it applies whichever unit raised the event. It needs
    // action 28 with no interaction of this module pending.
    if (action == 28 && pendingInteraction == 0 && Game->PlayerInRegion(4) != 0) Game->UnitTakeItemTask(169, kPlayer, kGateGuard);
    if (unit != kPlayer) return;
    switch (pendingInteraction) {
    case 1:
        Game->GruntStepToWaypoint(kPlayer, 27);
        Game->UnitRequestAction(kPlayer, 46);
        break;
    case 2:
    case 3:
    case 4:
    // Interaction 2 gives row 0 and interaction 5 gives row 3.
    case 5: TurnTap(kTaps[pendingInteraction - 2]); break;
    case 6:
        if (s.flagsA & FA_CLERK_TALKED) break;
        Game->UnitSetFlagB(kClerk, 0);
        SayLevelLine(kPlayer, 852, 600.0f);
        s.flagsB |= FB_WAIT_CLERK_ANSWER;
        s.flagsA |= FA_CLERK_TALKED;
        break;
    case 7:
        Game->UnitSetRotationFromWaypoint(kPlayer, 45);
        HandMoney();
        break;
    case 9:
        Game->GruntStepToWaypoint(kPlayer, 88);
        Game->UnitRequestAction(kPlayer, 193);
        // Release first: the new handle overwrites the old one, and an emitter still looping under
        // the old handle could no longer be stopped through it.
        ReleaseEmitter(emitters.hiss);
        emitters.hiss = StartLoopingEmitter(banks.standard.level, 785);
        // Keeps the valve from being offered again until movement state 207 finishes, where
        // AnimationFinished clears the bit.
        s.flagsB |= FB_VALVE_TURNING;
        break;
    case 10:
        if (s.flagsC & FC_QUESTION_ASKED) break;
        SayBlockingLine(kSoldier78, 857, 600.0f);
        s.flagsC |= FC_QUESTION_ASKED;
        break;
    default: break;
    }
}

// Clears the first running bit it finds and leaves the done bits alone, so the interrupted tap can
// be started again from TurnTap's first step.
void TimedActionCancelled() {
    LevelState& s = levelState;
    for (const uint32_t bit : List<uint32_t>({FA_TAP1_RUNNING, FA_TAP2_RUNNING, FA_TAP3_RUNNING})) {
        if (!(s.flagsA & bit)) continue;
        s.flagsA &= ~bit;
        break;
    }
    Game->UnitRequestAction(kPlayer, 113);
}

// The event names just the unit, so the finished animation is told apart by the unit's movement
// state. The actions requested in ContextUsed and HandMoney get their results here, not at the
// time of the request.
void AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    switch (Game->UnitGetMovementState(unit)) {
    case 207:
        // State 207 works as a toggle: with the steam off it stops the hiss, starts the steam loop
        // and timer 13; with the steam on it shuts the steam off.
        if (!(s.flagsB & FB_STEAM_RUNNING)) {
            ReleaseEmitter(emitters.hiss);
            Game->EmitterRestart(1);
            ReleaseEmitter(emitters.steam);
            emitters.steam = StartLoopingEmitter(banks.standard.level, 784);
            StartTimer(13);
            s.flagsB |= FB_STEAM_RUNNING;
        } else {
            SteamOff();
        }
        // Cleared on both paths, otherwise ContextQuery would hold the valve back for the rest of
        // the level.
        s.flagsB &= ~FB_VALVE_TURNING;
        break;
    case 248: SteamOff(); break;
    // The sale is finished here: the ticket changes hands, objective D gives way to E, and the
    // check at the gate is armed for the bought ticket.
    case 274:
        Game->HLOActivate(kTicketItem);
        Game->PlayerGiveItem(kTicketItem);
        Game->GruntGiveItem(kPlayer, 185);
        s.flagsB |= FB_TICKET_HANDED;
        SayLevelLine(kClerk, 806, 600.0f);
        Game->MissionCompleteObjective(Objective(OBJ_D));
        Game->MissionShowObjective(Objective(OBJ_E), 1);
        ArmTicketCheck();
        s.flagsB |= FB_TICKET_WAIT_LEAVE;
        StartTimer(4);
        s.flagsB &= ~FB_MONEY_HANDED;
        s.flagsA |= FA_TICKET_BOUGHT;
        break;
    case 4: SetAlarm(true); break;
    default: break;
    }
}

// ---- Speech and conversations -------------------------------------------------------------------

void SpeechEnded(int32_t speaker) {
    LevelState& s = levelState;
    // For these two speakers the end of a line is ignored while a conversation is under way or the
    // movie status is 0. Any follow-up for them below therefore needs conversation to be 0 first.
    if (speaker == kSoldier78 || speaker == kGateGuard2) {
        if (s.conversation != 0 || s.sg_gameOrMovieStatus == 0) return;
    }
    switch (speaker) {
    case kPlayer:
        if (LineIs(852)) {
            ClearLine();
            SayLevelLine(kClerk, 854, 600.0f);
            // A player who already holds the money pays at once, without a second interaction.
            // Otherwise timer 8 starts, and HandMoney stops it if the money comes later.
            if (Game->GruntIsHolding(kPlayer, kMoneyItem) == 1) {
                HandMoney();
            } else {
                StartTimer(8);
                s.flagsB &= ~FB_WAIT_CLERK_ANSWER;
            }
        } else if (LineIs(853)) {
            ClearLine();
            // Closes the offers at the clerk in ContextQuery once the player has answered soldier
            // 78.
            s.flagsB |= FB_NO_INTERACTIONS;
        }
        break;
    case kClerk:
        if (LineIs(854) || LineIs(855) || LineIs(806)) ClearLine();
        break;
    case kSteamSoldier:
        if (LineIs(800)) ClearLine();
        break;
    case kGateGuard:
        if (LineIs(849) || LineIs(775)) ClearLine();
        break;
    case kSoldier78:
        if (LineIs(849) || LineIs(856)) {
            ClearLine();
        } else if (LineIs(857)) {
            ClearLine();
            // The player's answer to the question. Its own end, handled above, sets
            // FB_NO_INTERACTIONS.
            SayLevelLine(kPlayer, 853, 600.0f);
        }
        break;
    case 113:
        if (LineIs(819)) ClearLine();
        break;
    case kGateGuard2:
        if (LineIs(849)) ClearLine();
        break;
    default: break;
    }
}

// Pairs of speaking unit and line. The tail is the full talk without its first two lines and its
// last one: 821, 825, 822, 826.
const int32_t kArrestTail[4][2] = {{78, 821}, {93, 825}, {78, 822}, {93, 826}};
const int32_t kArrestTalk[7][2] = {{78, 820}, {93, 824}, {78, 821}, {93, 825}, {78, 822}, {93, 826}, {78, 823}};

// Moves the arrest scene on: after the full talk (2) the tail is queued with state 3, and after
// the tail the conversation goes back to 0. Restored calls this too, so a talk saved in state 2
// goes on with the tail rather than from its first line.
void ConversationEnded() {
    LevelState& s = levelState;
    switch (s.conversation) {
    case 1: StopGuardTalk(); break;
    case 2: QueueArrestLines(kArrestTail, 4, 3); break;
    case 3: s.conversation = 0; break;
    default: break;
    }
}

void SetHomeAt(int32_t unit, int32_t waypoint) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, waypoint);
    Game->UnitSetHomePosition(unit, position[0], position[1], position[2]);
}

// ---- Waypoints ----------------------------------------------------------------------------------

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    // Each row is train, waypoint and timer, and trainEmitters follows the same row order. When
    // unit 97 reaches waypoint 35, it is deactivated, emitters 3 and 7 stop and timer 2 starts.
    const int32_t trains[3][3] = {{95, 33, 1}, {97, 35, 2}, {98, 37, 3}};
    const int32_t trainEmitters[3][2] = {{0, 8}, {3, 7}, {5, 9}};
    for (int32_t i = 0; i < 3; ++i) {
        if (unit != trains[i][0] || waypoint != trains[i][1]) continue;
        Game->HLODeactivate(unit);
        Game->EmitterStop(trainEmitters[i][0], 0);
        Game->EmitterStop(trainEmitters[i][1], 0);
        StartTimer(trains[i][2]);
    }
    if (unit == kSeated69 && waypoint == 7) Game->UnitSetDistractedMode2(kSeated69);
    if (unit == kSoldier77 && waypoint == 52) {
        Game->UnitRequestActionOrIdle(kArrested, 1, 125);
        Game->UnitSetDistractedMode2(kSoldier77);
        Game->UnitSetTarget(kSoldier77, kArrested);
        SetHomeAt(kSoldier77, 52);
        StartTimer(12);
    }
    // Once the cover is blown, soldier 78 no longer takes up his place in the arrest scene, even
    // if he still reaches the waypoint.
    if (unit == kSoldier78 && waypoint == 46 && !(s.flagsA & FA_COVER_BLOWN)) {
        Game->UnitClearThreats(kSoldier78);
        Game->UnitSetScriptValueB(kSoldier78, 0);
        Game->UnitSetTarget(kSoldier78, kArrested);
        SetHomeAt(kSoldier78, 46);
        // The full talk needs movie status 2, the value MovieEnded sets, and a player not yet
        // identified. Without them the soldier still takes his post, but silently.
        if (s.sg_gameOrMovieStatus == 2 && !(s.flagsA & FA_IDENTIFIED)) QueueArrestLines(kArrestTalk, 7, 2);
    }
    switch (waypoint) {
    case 27:
        Game->UnitSetDistractedMode2(unit);
        Game->GruntStepToWaypoint(unit, 27);
        Game->GruntSelectItemAt(unit, 0);
        Game->UnitRequestAction(unit, 233);
        break;
    case 39:
    case 95:
    case 151:
    case 193: Game->UnitSetAIState(unit, 0); break;
    case 109:
        // Waypoint 95 is the next stop, and its case above then sets AI state 0.
        Game->UnitSetWaypoint(unit, 95);
        Game->UnitResumeWaypoints(unit);
        break;
    case 123:
    case 134:
    case 135:
    case 136:
        // For these four the same number names both the waypoint and the seat, so the unit is
        // placed exactly there before it sits down.
        Game->UnitPlaceAtWaypointAndForget(unit, waypoint);
        Game->SeatSitDown(waypoint, unit, 1);
        break;
    case 127:
    case 133:
    case 140:
        Game->UnitRequestAction(unit, 165);
        Game->UnitSetAIState(unit, 13);
        break;
    case 142: Game->SeatSitDown(175, unit, 1); break;
    case 143: Game->SeatSitDown(176, unit, 1); break;
    case 144:
        Game->UnitStartDistracted(kSteamSoldier, 25);
        Game->GruntStepToWaypoint(kSteamSoldier, 144);
        Game->UnitRequestAction(kSteamSoldier, 134);
        break;
    case 150:
        if (unit != kSteamSoldier) break;
        Game->UnitSetDistractedMode2(kSteamSoldier);
        Game->GruntStepToWaypoint(kSteamSoldier, 150);
        Game->UnitRequestAction(kSteamSoldier, 234);
        break;
    case 157: Game->UnitSetHomeWaypoint(89, 157); break;
    case 160:
        // Sends the unit on to waypoint 150, whose case does its work for soldier 92 alone.
        Game->UnitSetWaypoint(unit, 150);
        Game->UnitResumeWaypoints(unit);
        break;
    case 166:
        Game->GruntStepToWaypoint(unit, 166);
        Game->SeatSitDown(167, unit, 1);
        break;
    case 172: Game->SeatSitDown(172, unit, 1); break;
    case 173:
    case 174:
        Game->UnitSetDistractedMode2(unit);
        Game->GruntStepToWaypoint(unit, waypoint);
        break;
    case 187:
    case 192: Game->UnitSetTarget(unit, kPlayer); break;
    default: break;
    }
}

void IdleAtPost(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kSoldier77) s.flagsC |= FC_IDLE77;
    if (unit == kSoldier78) s.flagsC |= FC_IDLE78;
    // The two soldiers can become idle in either order. Each event leaves its bit set, and the
    // pair is started when both are present.
    if ((s.flagsC & (FC_IDLE77 | FC_IDLE78)) != (FC_IDLE77 | FC_IDLE78)) return;
    // If they are too far apart the bits stay set, so the next event 55 tries again without both
    // having to become idle anew.
    if (Game->UnitsWithinRange(kSoldier78, kSoldier77, 200.0f, 1) != 1) return;
    Game->UnitStartDistracted(kSoldier78, 34);
    Game->UnitStartDistracted(kSoldier77, 34);
    Game->UnitSetTarget(kSoldier78, kSoldier77);
    Game->UnitSetTarget(kSoldier77, kSoldier78);
    Game->UnitRequestAction(kSoldier78, 303);
    Game->UnitRequestAction(kSoldier77, 305);
    // Clearing the idle bits means both soldiers must report idle again before the talk can
    // restart.
    s.flagsC &= ~(FC_ARREST_INTERRUPTED | FC_IDLE78 | FC_IDLE77);
}

// ---- Sightings ------------------------------------------------------------------------------------

int32_t Sighting(int32_t seen, int32_t seer, int32_t uniform) {
    // The result goes into args[2] of event 37 and is either 10 or 0. The tests run from general
    // to particular: uniform and disguise settle the matter for any seer, then come the two
    // soldiers with their timers, and last the blown cover.
    const LevelState& s = levelState;
    if (seen != kPlayer) return 0;
    if (uniform == 1) return 10;
    if (!(s.flagsD & FD_DISGUISED)) return 10;
    // While timer 5 runs, the disguise does not work on soldier 92. A captured soldier still gives
    // 10, but is not asked for the action.
    if (seer == kSteamSoldier && TimerRuns(5)) {
        if (Game->GruntIsCaptured(kSteamSoldier) == 0) Game->UnitRequestAction(kSteamSoldier, 0);
        return 10;
    }
    if (seer == kGateGuard && TimerRuns(14)) return 10;
    return (s.flagsA & FA_COVER_BLOWN) ? 10 : 0;
}

int32_t SightingSecond(int32_t seen) {
    const LevelState& s = levelState;
    if (seen != kPlayer) return 0;
    // These four regions count in phase 1 whatever the player wears, since the disguise is not
    // looked at here.
    if (s.phase == 1) {
        for (const int32_t region : List<int32_t>({46, 47, 49, 48})) {
            if (PlayerIn(region)) return 10;
        }
    }
    return (s.flagsB & FB_REFUGE_REACHED) ? 10 : 0;
}

// ---- Alarm raisers, the identity check ----------------------------------------------------------

void AlarmNoise(int32_t unit) {
    LevelState& s = levelState;
    if (unit == kGateGuard && !(s.flagsA & FA_COVER_BLOWN)) {
        SayBlockingLine(kGateGuard, 849, 300.0f);
        BlowCover();
    } else if (unit == kSteamSoldier && !(s.flagsA & FA_UNIT92_ANSWERED) && (TimerRuns(5) || PlayerUnitIn(9))) {
        SayBlockingLine(kSteamSoldier, 800, 300.0f);
        if (Game->GruntIsCaptured(kSteamSoldier) == 0) Game->UnitRequestAction(kSteamSoldier, 0);
        Game->UnitSetAIState(kSteamSoldier, 2);
        Game->UnitEndDistracted(kSteamSoldier);
        BlowCover();
        // Makes the reaction of soldier 92 happen once, however often the noise event comes.
        s.flagsA |= FA_UNIT92_ANSWERED;
    }
}

// Called for each verdict at the gate, and a verdict of 0 changes nothing. The first accepted one
// stands for the ticket and sets up the papers check; the next one stands for the papers and leads
// to the cut-scene.
void IdCheckJudged(int32_t accepted) {
    LevelState& s = levelState;
    if (accepted == 0) return;
    if (!(s.flagsB & FB_SECOND_CHECK_ARMED)) {
        // The region still carries the ticket's record, so it is removed before the papers' record
        // is put on the same region. The item changes with it, from 127 to 45.
        Game->UnitRemoveCheckIdRegion(kGateGuard, 4);
        Game->UnitCheckIdInRegion(kGateGuard, 4, &papersCheck);
        Game->UnitClearCheckIdItem(kGateGuard, kTicketItem);
        // The check just accepted is marked as not done, as the same guard has to make a second
        // one.
        Game->UnitSetCheckIdDone(kGateGuard, 0);
        Game->UnitSetCheckIdItem(kGateGuard, kPapersItem);
        s.flagsB |= FB_SECOND_CHECK_ARMED;
        return;
    }
    StopTimer(10);
    StopTimer(11);
    // Status and movie kind change only if the movie starts. Kind 2 is what MovieEnded later uses
    // to go on to the blown cover. FA_IDENTIFIED is set either way.
    if (Game->TriggerEMovie("Level16_Identified", 6) != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.movieKind = 2;
    }
    s.flagsA |= FA_IDENTIFIED;
}

void IdCheckStarted() {
    LevelState& s = levelState;
    // Counts only for the second check and only once, so repeated start events do not restart
    // timers 10 and 11.
    if (!(s.flagsB & FB_SECOND_CHECK_ARMED) || (s.flagsB & FB_SECOND_CHECK_STARTED)) return;
    StartTimer(10);
    StartTimer(11);
    s.flagsB |= FB_SECOND_CHECK_STARTED;
}

void PapersShown() {
    const uint32_t both = FB_SECOND_CHECK_ARMED | FB_SECOND_CHECK_STARTED;
    if ((levelState.flagsB & both) != both) return;
    StopTimer(10);
    // Showing anything stops timer 10, but timer 11 runs on unless the item in hand is the papers.
    if (Game->GruntIsHolding(kPlayer, kPapersItem) == 1) StopTimer(11);
}

// ---- Items, doors, reinforcements -----------------------------------------------------------------

void ItemPickedUp(int32_t unit, int32_t item) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (item == 52) {
        Game->UnitSetWaypoint(89, 151);
        Game->UnitResumeWaypoints(89);
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_B), 1);
    } else if (item == kTapTool) {
        Game->HudShowHint(0xA8DC5C50u);
    } else if (item == 126) {
        if (s.flagsA & FA_SOLDIER78_TURNED) {
            // With his cover intact the player draws soldier 78 to waypoint 46, where
            // WaypointReached takes over.
            if (!(s.flagsA & FA_COVER_BLOWN)) {
                Game->UnitSetInvestigateValue(kSoldier78, static_cast<int32_t>(Game->GetGameTime()));
                Game->UnitStartDistracted(kSoldier78, 34);
                Game->UnitSetWaypoint(kSoldier78, 46);
                Game->UnitResumeWaypoints(kSoldier78);
            }
            if (!Alarm()) {
                if (s.conversation == 2 || s.conversation == 3) {
                    StopConversationQueue();
                    s.conversation = 0;
                }
                if (!(s.flagsC & FC_QUESTION_ASKED)) {
                    SayBlockingLine(kSoldier78, 857, 600.0f);
                    s.flagsC |= FC_QUESTION_ASKED;
                }
            } else {
                s.flagsB |= FB_NO_INTERACTIONS;
            }
            s.flagsC &= ~FC_SOLDIER78_SUSPICIOUS;
        }
        Game->UnitSetFlagB(kClerk, 1);
        // From here on ContextQuery no longer offers soldier 78's question.
        s.flagsA |= FA_ITEM126_PICKED;
    }
}

void DoorChanged(int32_t door, int32_t state) {
    LevelState& s = levelState;
    // The flag lets the objective and the spawn point change just once, however often the door is
    // opened again.
    if (door == 163 && state == 2 && !(s.flagsB & FB_DOOR163_OPENED)) {
        Game->MissionCompleteObjective(Objective(OBJ_B));
        Game->MissionShowObjective(Objective(OBJ_C), 1);
        Game->SpawnPointAdd(21, 0);
        s.flagsB |= FB_DOOR163_OPENED;
    } else if (door == 16 && state == 0 && !(s.flagsB & FB_STEAM_RUNNING)) {
        if (Game->GruntIsCaptured(kSteamSoldier) == 0) Game->UnitRequestAction(kSteamSoldier, 0);
        Game->UnitSetTarget(kSteamSoldier, kPlayer);
    }
}

void UnitRetired(int32_t unit) {
    LevelState& s = levelState;
    if (unit == 80) {
        s.flagsB &= ~FB_REINFORCEMENT80_ACTIVE;
        AssignReinforcement(80);
    } else if (unit == 81) {
        s.flagsB &= ~FB_REINFORCEMENT81_ACTIVE;
        AssignReinforcement(81);
    }
    // Tested after the reassignment above, so it sees the bits as AssignReinforcement left them.
    // Spawning is re-armed only if neither unit is active and the alarm is on.
    if (!(s.flagsB & (FB_REINFORCEMENT80_ACTIVE | FB_REINFORCEMENT81_ACTIVE)) && Alarm()) s.flagsB |= FB_REARM_ALERT_SPAWNING;
}

// ---- Restore ----------------------------------------------------------------------------------------

void Restored() {
    LevelState& s = levelState;
    // A speaker of -1 means no line was being said when the game was saved. Otherwise the line is
    // said again from its start, so that its end event can carry the talk on.
    if (s.lastSpeaker != -1) {
        // The line comes back from the bank it was first said from.
        if (s.lastLineBank == kLineBankLevel) {
            SayLevelLine(s.lastSpeaker, s.lastLine, 600.0f);
        } else {
            SayBlockingLine(s.lastSpeaker, s.lastLine, 600.0f);
        }
    } else {
        ClearLine();
    }
    // The queue is not rebuilt as it was. The conversation is treated as ended and moves to its
    // next state.
    if (s.conversation != 0) ConversationEnded();
    // The loops are started again from the saved flags, which gives the handles in emitters fresh
    // values for later releases.
    if (s.flagsB & FB_ALARM_ON) emitters.siren = StartLoopingEmitter(banks.standard.level, 2845);
    if (s.flagsB & FB_VALVE_TURNING) emitters.hiss = StartLoopingEmitter(banks.standard.level, 785);
    if (s.flagsB & FB_STEAM_RUNNING) emitters.steam = StartLoopingEmitter(banks.standard.level, 784);
    if (s.flagsD & FD_RUMBLE) emitters.rumble = StartLoopingEmitter(banks.train, 3790);
    const bool ticket = (s.flagsA & FA_TICKET_BOUGHT) != 0;
    const bool papers = (s.flagsB & FB_SECOND_CHECK_ARMED) != 0;
    // Rebuilds the gate check for the stage reached: no ticket yet, ticket bought, or papers asked
    // for. The flags decide which record and item the guard gets.
    if (!ticket && !papers) {
        Game->UnitRemoveCheckIdRegion(kGateGuard, 4);
        Game->UnitRemoveCheckIdRegion(kGateGuard, 12);
        Game->RegionSetKindOff(4, 2);
        Game->RegionSetKindOn(12, 2);
        Game->UnitCheckIdInRegion(kGateGuard, 4, &ticketCheck);
        Game->UnitCheckIdInRegion(kGateGuard, 12, &ticketCheck);
        Game->UnitSetCheckIdItem(kGateGuard, kTicketItem);
    } else if (ticket && !papers) {
        ArmTicketCheck();
    } else if (ticket && papers) {
        Game->UnitRemoveCheckIdRegion(kGateGuard, 4);
        Game->UnitCheckIdInRegion(kGateGuard, 4, &papersCheck);
        Game->UnitSetCheckIdItem(kGateGuard, kPapersItem);
    }
}

void MovieEnded() {
    LevelState& s = levelState;
    // Back to 2, so that SpeechEnded listens to soldiers 78 and 84 again and the arrest talk can
    // be queued.
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    if (s.movieKind == 2) {
        // The cut-scene's time does not count on the level's timers.
        Game->TimeSince(&s.timerClock);
        CoverBlownAfterCutScene();
    } else if (s.movieKind == 3) {
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        s.flagsB |= FB_ACCOMPLISHED;
        Game->MissionCompleteObjective(Objective(OBJ_E));
        CompleteLevel();
    }
}

}  // namespace

// Returns 1 for a code it handles and 0 for one it does not know. The array args carries the
// event's data in and, for the query events, the answer out, in args[1] or args[2] depending on
// the code.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case 0: InitialiseMission(); return 1;
    case 1:
        // The end state must still be 0, so the player's loss does not fail a mission that has
        // already ended. Event 60 has the same guard.
        if (args[0] == kPlayer && Game->MissionGetEndState() == 0) MissionFail(banks.standard.music);
        if (args[0] == kSeated68 || args[0] == kSeated69) s.flagsB |= FB_GUARD_TALK_DONE;
        return 1;
    case 5: ItemPickedUp(args[0], args[1]); return 1;
    case 10: WaypointReached(args[0], args[1]); return 1;
    case 12:
    case 18:
    case 53:
    case 66: return 1;
    case 19: CompleteLevel(); return 1;
    case 20: MovieEnded(); return 1;
    case 21: ContextUsed(args[0], args[1]); return 1;
    case 42:
        if (args[0] == kPlayer) {
            const int32_t action = ContextQuery();
            // With nothing pending, args[1] keeps the value it came with.
            if (pendingInteraction != 0) args[1] = action;
        }
        return 1;
    case 23: DoorChanged(args[0], args[1]); return 1;
    case 35: SpeechEnded(args[0]); return 1;
    case 37: args[2] = Sighting(args[0], args[1], args[3]); return 1;
    case 38: args[2] = SightingSecond(args[0]); return 1;
    case 65: args[1] = (s.flagsD & FD_DISGUISED) ? 1 : 0; return 1;
    case 78: args[1] = (args[0] == kPlayer && (s.flagsC & FC_SOLDIER78_SUSPICIOUS)) ? 1 : 0; return 1;
    case 44:
    case 45: args[2] = 1; return 1;
    case 50: ConversationEnded(); return 1;
    case 52: AlarmNoise(args[0]); return 1;
    case 76:
        if ((args[0] == kSoldier77 || args[0] == kSoldier78) && !(s.flagsA & FA_COVER_BLOWN)) BlowCover();
        return 1;
    case 79:
        if (args[0] == kSoldier78 && !(s.flagsA & FA_COVER_BLOWN)) {
            Game->UnitStartDistracted(kSoldier78, 34);
            Game->UnitSetWaypoint(kSoldier78, 46);
            Game->UnitResumeWaypoints(kSoldier78);
        }
        return 1;
    case 54: IdCheckJudged(args[2]); return 1;
    case 68: IdCheckStarted(); return 1;
    case 86: PapersShown(); return 1;
    case 55: IdleAtPost(args[0]); return 1;
    case 59: args[2] = args[0] == kPlayer ? 1 : 0; return 1;
    case 60:
        if (args[0] == kPlayer && Game->MissionGetEndState() == 0) MissionFail(banks.standard.music);
        if (args[0] == kArrested && !(s.flagsA & FA_CIVILIAN_ARRESTED)) s.flagsA |= FA_CIVILIAN_ARRESTED;
        return 1;
    case 63: AnimationFinished(args[0]); return 1;
    case 64: TimedActionCancelled(); return 1;
    case 67: UnitRetired(args[0]); return 1;
    case 75:
        // Releases unit 141 from the seat InitialiseMission put it on.
        if (args[0] == 141) Game->SeatSitDown(141, 141, 0);
        return 1;
    case 77: Restored(); return 1;
    default: return 0;
    }
}
