// Level18: the conversations, the cut-scene ends and the event handler.
#include "levels/Level18/Level18.h"

namespace {

// One spoken line, as a unit and a line number. PlayConversation queues these in array order, so
// the order of a table below is the order of speech.
struct ConversationLine {
    int32_t unit;
    int32_t line;
};
// The count is kept by hand beside the pointer, so adding a line to a table also means raising its
// count in kConversations; a count above the array's length would read past its end.
struct Conversation {
    const ConversationLine* lines;
    int32_t count;
};
const ConversationLine kGuardsTalk[] = {{111, 826}, {111, 769}, {111, 768}, {111, 770}};
const ConversationLine kAgentComments[] = {{kAgent, 854}, {kAgent, 855}, {kAgent, 856}};
const ConversationLine kFightTalk[] = {{kFighterA, 801}, {kFighterB, 803}, {kFighterA, 802}};
const ConversationLine kBandsawTalk[] = {{kBandsawGuard, 820}, {kBandsawGuard, 821}, {kMechanic, 824}};
const ConversationLine kTrainTalk[] = {{kTrainGuard, 823}, {kEngineer, 824}};
// Indexed directly by conversation number. Entry 0 is an empty filler, because 0 in the state
// block means that no conversation is running.
const Conversation kConversations[6] = {
    {nullptr, 0}, {kGuardsTalk, 4}, {kAgentComments, 3}, {kFightTalk, 3}, {kBandsawTalk, 3}, {kTrainTalk, 2},
};

// The lines of conversation 1 to 5 into a new queue, played; no side effects of its start.
void PlayConversation(int32_t number) {
    LevelState& s = levelState;
    // There is no range check here: StartConversation and Restored both limit the number to 1 to 5
    // before calling. The agent's movement state is set here, not in StartConversation, so that a
    // conversation rebuilt after a load gets it too.
    if (number == 2) Game->GruntSetMovementState(kAgent, 313);
    s.speechQueue = Game->SpeechQueueCreate();
    const Conversation& conversation = kConversations[number];
    for (int32_t i = 0; i < conversation.count; ++i) {
        Game->SpeechQueueAddUnitLine(s.speechQueue, conversation.lines[i].unit, conversation.lines[i].line,
                                     banks.common.speech, 600.0f, 0, 1);
    }
    Game->SpeechQueuePlay(s.speechQueue);
    // ConversationEnded picks its follow-up by this number, and while it is not 0 LineEnded
    // ignores the end of single lines.
    s.conversation = number;
}

// Runs when the speech queue ends and applies what the finished conversation leads to. The number
// is cleared last because the switch reads it; a queue end that arrives with 0 changes nothing.
void ConversationEnded() {
    LevelState& s = levelState;
    switch (s.conversation) {
    case 1:
        Game->UnitSetAIState(111, 2);
        Game->UnitSetAIState(112, 2);
        break;
    case 2:
        // If the distraction is already available, the objectives were moved on by the second
        // cut-scene or by a pick-up, so they are not touched again.
        if (!(s.progressA & PA_DISTRACTION_AVAILABLE)) {
            Game->MissionCompleteObjective(Objective(OBJ_3));
            Game->MissionShowObjective(Objective(OBJ_4), 1);
            Game->MissionShowObjective(Objective(OBJ_5), 0);
            Game->MissionShowObjective(Objective(OBJ_6), 0);
        }
        // Reopening is held back once the distraction is spent or under way, so a late talk with
        // the agent can't offer a fight that is running or can no longer happen.
        if (!(s.progressA & PA_DISTRACTION_SPENT) && s.flags[FL_DISTRACTION_STARTED] == 0) OpenDistraction();
        s.progressA |= PA_AGENT_COMMENTS_DONE;
        break;
    case 3: {
        // The fight counts as started only when its opening talk is over. From here
        // AnimationFinished keeps the two fighters going, and guard 119 walks to waypoint 44,
        // where WaypointReached marks him distracted.
        s.flags[FL_FIGHT_STARTED] = 1;
        Game->HudStartTimer(20000);
        const int32_t kFightTimers[] = {1, 3, 4, 5, 6, 7};
        for (const int32_t timer : kFightTimers) StartTimer(timer);
        Game->UnitSetWaypoint(kGuard119, 44);
        Game->UnitResumeWaypoints(kGuard119);
        break;
    }
    case 4:
        // Takes back the item the mechanic was given at waypoint 79 and stops timer 19, which was
        // started there, before he walks to 68. His arrival at 68 begins the bandsaw repair.
        Game->GruntRemoveItemById(kMechanic, 171);
        Game->UnitRequestAction(kMechanic, 0);
        StopTimer(19);
        StopTimer(20);
        Game->UnitSetWaypoint(kMechanic, 68);
        Game->UnitResumeWaypoints(kMechanic);
        Game->UnitSetWaypoint(kBandsawGuard, 85);
        Game->UnitResumeWaypoints(kBandsawGuard);
        break;
    case 5:
        Game->UnitRequestAction(kEngineer, 135);
        Game->UnitSetWaypoint(kEngineer, 73);
        break;
    default: break;
    }
    s.conversation = 0;
}

void TalkWithAgent() {
    LevelState& s = levelState;
    Game->UnitRequestAction(kAgent, 135);
    Game->UnitSetTarget(kAgent, kPlayer);
    const bool has61 = Game->GruntHasItem(kPlayer, 61) == 1;
    const bool has80 = Game->GruntHasItem(kPlayer, 80) == 1;
    const bool has143 = Game->GruntHasItem(kPlayer, 143) == 1;
    if (Alarm()) {
        AgentSays(849);
    } else if (s.flags[FL_SPEECH_A] == 0 && !has61) {
        PlayCutScene("Resistance_Conversation_01", 2);
    } else if (s.flags[FL_SPEECH_B] == 0 && has61) {
        PlayCutScene("Resistance_Conversation_02", 3);
    } else if (s.flags[FL_SPEECH_B] == 1 && has80 && !has143) {
        AgentSays(853);
    } else if (!(s.progressA & PA_AGENT_COMMENTS_DONE) && !has80 && has143) {
        StartConversation(2);
    } else if (!has80) {
        AgentSays(857);
    } else if (has143) {
        AgentSays(856);
    } else {
        AgentSays(857);
    }
    if (s.flags[FL_AGENT_CONTACTED] == 0 && !Alarm()) {
        Game->MissionCompleteObjective(Objective(OBJ_1));
        Game->MissionShowObjective(Objective(OBJ_2), 1);
        s.flags[FL_AGENT_CONTACTED] = 1;
    }
}

// Carries out the action that ActionQuery offered: 7 is the exit, 17 a talk with whichever unit
// the query left in talkTarget, and 19 a sabotage.
void ContextAction(int32_t kind) {
    LevelState& s = levelState;
    if (kind == 7) {
        // Control passes from 138 to 131 before the closing movie. The 4 given to PlayCutScene
        // selects the branch of CutSceneEnded that fades the screen and ends play.
        Game->CameraSetActive(7);
        Game->HLOActivate(kTurncoat);
        Game->HLOSetPlayer(kPlayer, 2);
        Game->HLOSetPlayer(kTurncoat, 0);
        Game->HLODeactivate(kPlayer);
        PlayCutScene("EndLevel", 4);
    } else if (kind == 17) {
        if (talkTarget == kAgent) {
            TalkWithAgent();
        } else if (talkTarget == kFighterA) {
            Game->UnitStopSpeech(kFighterA);
            Game->UnitSayDefault(kFighterA, 800, banks.common.speech, 600.0f);
            Game->UnitRequestAction(kFighterA, 135);
            Game->UnitSetTarget(kFighterA, kPlayer);
            // The question box takes control away from the player, and DistractionAnswer gives it
            // back. A new way of closing the box must also end there, or the player stays frozen.
            Game->HudOpenBox();
            Game->PlayerSetControl(0);
            s.flags[FL_DISTRACTION_QUERY] = 1;
        } else if (talkTarget == kTurncoat) {
            Game->UnitStopSpeech(kTurncoat);
            Game->UnitSayDefault(kTurncoat, 825, banks.common.speech, 600.0f);
            Game->UnitSetTarget(kTurncoat, kPlayer);
        }
    } else if (kind == 19) {
        // ActionQuery answers 19 for both the bandsaw and the train, so the bandsaw's conditions
        // are tested again here and whatever fails them is taken as the train. A change to the
        // bandsaw test in one place needs the same change in the other.
        if (s.flags[FL_BANDSAW_BROKEN] == 0 && Game->GruntIsHolding(kPlayer, 144) == 1 && Game->PlayerInRegion(15) == 1) {
            Game->GruntStepToWaypoint(kPlayer, 68);
            Game->UnitRequestAction(kPlayer, 310);
            s.flags[FL_USING_SPANNER_BANDSAW] = 1;
        } else {
            Game->GruntStepToWaypoint(kPlayer, 70);
            Game->UnitRequestAction(kPlayer, 193);
            trainSpannerEmitter = Game->SoundStartEmitter(banks.common.level, 806, nullptr, 400.0f);
            s.flags[FL_USING_SPANNER_TRAIN] = 1;
        }
    }
}

// The sighting answer for the player (event 37).
int32_t Reaction(int32_t seen, int32_t seer, int32_t disguise) {
    // Besides its answer, this leaves legalArea behind for the disguise query, which returns it
    // unchanged. The value 0 goes with answer 10 and 1 goes with answer 0; the paths that answer 8
    // leave the previous value standing.
    LevelState& s = levelState;
    if (seen != kPlayer) {
        s.legalArea = 1;
        return 0;
    }
    if (disguise == 1 || Game->PlayerInRegion(10) == 1 || Game->PlayerInRegion(3) == 1 ||
        Game->PlayerInRegion(14) == 1 || Game->PlayerInRegion(27) == 1) {
        s.legalArea = 0;
        return 10;
    }
    // Region 41 gives the same answer as the four regions above, but only after the PA_TIMER9 bit
    // is set and while the train is not sabotaged.
    if ((s.progressA & PA_TIMER9) && s.flags[FL_SABOTAGED_TRAIN] == 0 && Game->PlayerInRegion(41) == 1) {
        s.legalArea = 0;
        return 10;
    }
    if (seer >= 0) {
        // Timer 11 is started by picking up item 80. While it runs and the train is not sabotaged,
        // a sighting with a valid seer gets 8 and never reaches the guard's remark below.
        if (levelState.timerOn[11] == 1 && s.flags[FL_SABOTAGED_TRAIN] == 0) return 8;
        if (!(s.progressA & PA_COMMENT_151) && Game->PlayerInRegion(28) == 1) {
            Game->UnitSayFlatDefault(kBandsawGuard, 822, banks.common.speech);
            s.progressA |= PA_COMMENT_151;
        }
    }
    if (s.flags[FL_USING_SPANNER_BANDSAW] == 1) return 8;
    s.legalArea = 1;
    return 0;
}

// The context-action answer (event 42): the talk table's scan, then the level's actions.
int32_t ActionQuery(int32_t answer) {
    LevelState& s = levelState;
    // The talk checks only fill in the answer, so a later match replaces an earlier one: the
    // agent, tested after the scan, wins over both units in it. The sabotage and exit checks
    // return at once and so outrank any talk. Each match also writes talkTarget, which
    // ContextAction relies on.
    for (const TalkEntry& entry : talkTable) {
        if (!entry.enabled) continue;
        if (entry.unit == kFighterA) {
            const bool spent = (s.progressA & PA_DISTRACTION_SPENT) != 0;
            // These two tests apply only when an earlier query already left talkTarget on the
            // fighter. They return 0 for the whole query, so no check further down is reached.
            if (spent && talkTarget == kFighterA && Alarm()) return 0;
            if (!spent && talkTarget == kFighterA && s.flags[FL_DISTRACTION_STARTED] == 1) return 0;
            if (Game->UnitInViewCone(kPlayer, kFighterA, 0, 200.0f, 0, 0) == 1) {
                talkTarget = kFighterA;
                answer = 17;
            }
        } else if (entry.unit == kTurncoat) {
            if (Game->UnitInViewCone(kPlayer, kTurncoat, 1, 200.0f, 0, 1) == 1) {
                talkTarget = kTurncoat;
                answer = 17;
            }
        }
    }
    // The scan has no branch for the agent; his talk is gated by the enabled word of entry 0, so
    // the table's first place must stay his.
    if (Game->UnitIsDead(kAgent) == 0 && Game->UnitIsSpeaking(kPlayer) == 0 && Game->UnitIsSpeaking(kAgent) == 0 &&
        talkTable[0].enabled && Game->PlayerInRegion(42) == 1) {
        talkTarget = kAgent;
        answer = 17;
    }
    // The in-use flag stops the action being offered again while the player's animation is still
    // running; AnimationFinished clears it and then sets the broken flag.
    if (s.flags[FL_BANDSAW_BROKEN] == 0 && s.flags[FL_USING_SPANNER_BANDSAW] == 0 &&
        Game->GruntIsHolding(kPlayer, 144) == 1 && Game->PlayerInRegion(15) == 1 &&
        Game->UnitCanTakeAction(kPlayer, 310) == 1) {
        return 19;
    }
    if (s.flags[FL_SABOTAGED_TRAIN] == 0 && s.flags[FL_USING_SPANNER_TRAIN] == 0 && Game->UnitIsDead(kTrainGuard) == 0 &&
        Game->PlayerInRegion(0) == 1 && Game->UnitCanTakeAction(kPlayer, 193) == 1) {
        return 19;
    }
    // The exit needs both items 80 and 143 in hand as well as region 40; either one alone falls
    // through to the answer found above.
    if (Game->GruntHasItem(kPlayer, 80) == 1 && Game->GruntHasItem(kPlayer, 143) == 1 && Game->PlayerInRegion(40) == 1) {
        return 7;
    }
    return answer;
}

// Closes the question ContextAction opened. On a yes both fighters are sent to their places, 40
// and 37, and WaypointReached notes each arrival. On a no fighter A returns to 78. Either way the
// query flag is cleared and the player regains control.
void DistractionAnswer(bool accepted) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(kPlayer);
    Game->UnitStopSpeech(kFighterA);
    if (accepted) {
        // A yes that comes when the fight is already running starts nothing, but the common ending
        // below still runs.
        if (s.flags[FL_FIGHT_STARTED] == 0) {
            Game->UnitSayDefault(kPlayer, 804, banks.common.speech, 600.0f);
            s.flags[FL_DISTRACTION_STARTED] = 1;
            s.flags[FL_DISTRACTION_ENDED] = 0;
            Game->UnitSetWaypoint(kFighterA, 40);
            Game->UnitSetWaypoint(kFighterB, 37);
            Game->UnitRequestAction(kFighterB, 135);
            Game->UnitResumeWaypoints(kFighterA);
            Game->UnitResumeWaypoints(kFighterB);
            Game->MissionSetDistractionActive(distraction, 0);
        }
    } else {
        Game->UnitSayDefault(kPlayer, 805, banks.common.speech, 600.0f);
        Game->GruntStepToWaypoint(kFighterA, 78);
        Game->UnitRequestAction(kFighterA, 134);
    }
    s.flags[FL_DISTRACTION_QUERY] = 0;
    Game->PlayerSetControl(1);
}

void LineEnded(int32_t unit) {
    LevelState& s = levelState;
    if (s.conversation != 0 || s.sg_gameOrMovieStatus == 0) return;
    if (unit == kAgent && (s.lastLine == 849 || s.lastLine == 853 || s.lastLine == 856 || s.lastLine == 857)) {
        Game->UnitRequestAction(kAgent, 0);
        Game->UnitSetTarget(kAgent, kPlayer);
        Game->UnitRequestAction(kAgent, 134);
        ClearBlocking();
    } else if (unit == kGuard119 && s.lastLine == 817) {
        StopFight();
        s.flags[FL_FIGHT_STARTED] = 0;
        ClearBlocking();
    }
}

// The agent's third objective opened by a pick-up of item 80 or 143 before his second talk.
void OpenThirdObjectives(bool showFour) {
    LevelState& s = levelState;
    // FL_SPEECH_B works as a latch: whichever of the second cut-scene and the first pick-up of 80
    // or 143 comes earlier does this work. Setting it also keeps TalkWithAgent from playing that
    // cut-scene later.
    if (s.flags[FL_SPEECH_B] != 0) return;
    Game->MissionCompleteObjective(Objective(OBJ_3));
    if (showFour) Game->MissionShowObjective(Objective(OBJ_4), 1);
    Game->MissionShowObjective(Objective(OBJ_5), 0);
    Game->MissionShowObjective(Objective(OBJ_6), 0);
    OpenDistraction();
    s.flags[FL_SPEECH_B] = 1;
}

void ItemPickedUp(int32_t unit, int32_t item) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (item == 61) {
        Game->MissionCompleteObjective(Objective(OBJ_2));
        // If item 61 is found before the first talk, FL_SPEECH_A is set as though that talk had
        // taken place, so with the item in hand the agent goes straight to the second cut-scene
        // when no alarm is on.
        if (s.flags[FL_SPEECH_A] == 1) {
            Game->MissionShowObjective(Objective(OBJ_3), 1);
        } else {
            s.flags[FL_SPEECH_A] = 1;
        }
        s.progressA |= PA_ITEM61 | PA_HINT_REGION17;
    } else if (item == 80) {
        // A timer that is already running is left alone, so picking item 80 up again does not
        // start it over.
        if (!levelState.timerOn[11]) StartTimer(11);
        OpenThirdObjectives(true);
        Game->MissionCompleteObjective(Objective(OBJ_6));
        // Each of the two items looks for the other's bit, so the region 20 hint is set by
        // whichever comes second. With 143 first, only PA_ITEM143 is stored; 80 then finds it and
        // adds PA_HINT_REGION20.
        const bool second = (s.progressA & PA_ITEM143) != 0;
        s.progressA |= PA_HAS_80 | PA_ITEM80 | PA_HINT_REGION17;
        if (second) s.progressA |= PA_HINT_REGION20;
    } else if (item == 143) {
        // OBJ_4 is not shown in this case because it is completed on the next line.
        OpenThirdObjectives(false);
        Game->MissionCompleteObjective(Objective(OBJ_4));
        const bool second = (s.progressA & PA_ITEM80) != 0;
        s.progressA |= PA_HAS_143 | PA_ITEM143 | PA_HINT_REGION17;
        if (second) s.progressA |= PA_HINT_REGION20;
    } else if (item == 144) {
        s.progressA |= PA_ITEM144;
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    const auto at = [&](int32_t u, int32_t w) { return unit == u && waypoint == w; };
    // Back at 78, fighter A drops the started flag, which lets ActionQuery offer him again.
    if (at(kFighterA, 78)) {
        Game->GruntStepToWaypoint(kFighterA, 78);
        Game->UnitRequestAction(kFighterA, 134);
        s.flags[FL_DISTRACTION_STARTED] = 0;
    } else if (at(kFighterA, 40)) {
        s.flags[FL_FIGHTER_A_IN_POSITION] = 1;
        Game->UnitSetWaypoint(kFighterA, -1);
        Game->UnitSetAIState(kFighterA, 2);
        Game->GruntStepToWaypoint(kFighterA, 40);
    } else if (at(kFighterB, 37)) {
        s.flags[FL_FIGHTER_B_IN_POSITION] = 1;
        Game->GruntStepToWaypoint(kFighterB, 37);
    } else if (at(kFighterB, 38)) {
        Game->GruntStepToWaypoint(kFighterB, 38);
        Game->UnitRequestAction(kFighterB, 134);
    } else if (at(kGuard119, 45)) {
        Game->GruntStepToWaypoint(kGuard119, 45);
    } else if (at(kGuard119, 44)) {
        Game->GruntStepToWaypoint(kGuard119, 44);
        Game->UnitSetAIState(kGuard119, 2);
        Game->UnitClearThreats(kGuard119);
        Game->UnitLookAt(kGuard119, kFighterA);
        Game->UnitSetDistractedFlag(kGuard119, 1);
    } else if (at(kEngineer, 70)) {
        Game->GruntStepToWaypoint(kEngineer, 70);
        Game->UnitRequestAction(kEngineer, 193);
    } else if (at(kEngineer, 72)) {
        Game->GruntStepToWaypoint(kEngineer, 72);
        Game->UnitRequestAction(kEngineer, 134);
    } else if (at(kFlyby, 62)) {
        Game->HLODeactivate(kFlyby);
    } else if (at(kBandsawGuard, 85)) {
        Game->UnitLookAt(kBandsawGuard, kMechanic);
    } else if (at(kMechanic, 68)) {
        Game->GruntStepToWaypoint(kMechanic, 68);
        Game->UnitRequestAction(kMechanic, 233);
        // Timer 0 running also tells Restored that the repair sound was on, so the timer and the
        // emitter must be started together.
        StartTimer(0);
        float position[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(position, kMechanic);
        bandsawRepairEmitter = Game->SoundStartEmitter(banks.wrench, 1829, position, 300.0f);
        Game->UnitLookAt(kBandsawGuard, kMechanic);
    } else if (at(kMechanic, 79)) {
        Game->GruntGiveItem(kMechanic, 171);
        Game->GruntSelectItemByKey(kMechanic, 171);
        Game->GruntStepToWaypoint(kMechanic, 79);
        Game->UnitRequestAction(kMechanic, 307);
        StartTimer(19);
    } else if (at(kMechanic, 85)) {
        Game->UnitSetWaypoint(kMechanic, 79);
        Game->UnitResumeWaypoints(kMechanic);
    }
}

// Whether the fighters' animation goes on (event 63's answer word).
bool AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    const int32_t state = Game->UnitGetMovementState(unit);
    if (((state >= 109 && state <= 112) || state == 203) && (unit == kFighterA || unit == kFighterB)) {
        // While all three flags say the fight is on, the move is requested again and the true
        // result puts 1 in the event's value. Once a flag changes, the fighter's current animation
        // is his last.
        if (s.flags[FL_DISTRACTION_STARTED] == 1 && s.flags[FL_FIGHT_STARTED] == 1 && s.flags[FL_FIGHT_ENDED] == 0) {
            Game->UnitRequestAction(unit, 100);
            return true;
        }
        return false;
    }
    if (state == 207 && unit == kPlayer) {
        Game->EmitterRestart(1);
        // The spanner's sound is released before the sabotaged train's sound begins. That second
        // emitter keeps its handle until the engineer's repair releases it.
        Game->SoundReleaseEmitter(&trainSpannerEmitter);
        sabotagedTrainEmitter = Game->SoundStartEmitter(banks.common.level, 771, nullptr, 400.0f);
        StartConversation(5);
        Game->UnitSetDistractedFlag(kTrainGuard, 1);
        Game->UnitClearThreats(kTrainGuard);
        Game->UnitSetScriptValueB(kTrainGuard, 1);
        s.flags[FL_USING_SPANNER_TRAIN] = 0;
        s.flags[FL_SABOTAGED_TRAIN] = 1;
    } else if (state == 207 && unit == kEngineer) {
        // The repair undoes the sabotage step by step: the effect, the sound, the train guard's
        // distraction and the flag. With the flag back at 0 the train can be sabotaged again while
        // its guard lives.
        Game->UnitSetWaypoint(kEngineer, 72);
        Game->UnitResumeWaypoints(kEngineer);
        Game->EmitterStop(1, 0);
        Game->SoundReleaseEmitter(&sabotagedTrainEmitter);
        Game->UnitSetDistractedFlag(kTrainGuard, 0);
        Game->UnitSetScriptValueB(kTrainGuard, 0);
        s.flags[FL_SABOTAGED_TRAIN] = 0;
    } else if (state == 323) {
        s.flags[FL_USING_SPANNER_BANDSAW] = 0;
        if (Game->GruntIsHolding(kPlayer, 144) == 1) Game->GruntRemoveItemById(kPlayer, 144);
        Game->SoundEnvOff(14);
        // A null animation stops the bandsaw's model.
        Game->HLOPlayModelAnim(kBandsaw, nullptr, -99999);
        Game->SoundPlay(banks.common.level, 2542);
        Game->EmitterRestart(4);
        if (!(s.progressA & PA_ZONE_C_ENTERED)) {
            StartConversation(4);
        }
        s.flags[FL_BANDSAW_BROKEN] = 1;
    } else if (state == 320) {
        // The action is asked for anew and each of the three units restarts its own timer: 17 for
        // 159, 19 for the mechanic and 21 for 160. Another unit gets the action without a timer.
        Game->UnitRequestAction(unit, 307);
        if (unit == 159) StartTimer(17);
        if (unit == kMechanic) StartTimer(19);
        if (unit == 160) StartTimer(21);
    }
    return false;
}

void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    if (unit == 111 || unit == 112) {
        s.progressA |= PA_GUARDS_TALKED;
    } else if (unit == kFighterA || unit == kFighterB || unit == kGuard119) {
        // StopFight depends on the flag cleared three lines below, so the test has to come first.
        // The spent bit outlives a save and keeps Restored from offering the distraction again.
        if (s.flags[FL_FIGHT_STARTED] == 1) StopFight();
        Game->MissionSetDistractionActive(distraction, 0);
        SetDistractionAvailable(false);
        s.flags[FL_FIGHT_STARTED] = 0;
        s.flags[FL_DISTRACTION_STARTED] = 0;
        s.progressA |= PA_DISTRACTION_SPENT;
    } else if (unit == kPlayer) {
        s.flags[FL_DEAD] = 1;
    }
}

void MissionStart() {
    Game->GruntSetMovementState(kPlayer, 329);
    Game->GruntSetMovementState(kPlayer, 18);
    // Seats are added at every start, but units are put on them only in a fresh mission; after a
    // load this step is skipped.
    Game->SeatAdd(77);
    Game->SeatAdd(71);
    if (!restoredFromSave) {
        Game->SeatSitDown(77, 111, 1);
        Game->UnitRequestAction(111, 159);
        Game->SeatSitDown(71, 156, 1);
    }
}

// After a load: the interrupted line again, the running conversation in a new queue, the
// distraction and the looping emitters as the block's flags say.
void Restored() {
    LevelState& s = levelState;
    // A last speaker of -1 means no line was interrupted.
    if (s.lastSpeaker != -1) {
        SayBlocking(s.lastSpeaker, s.lastLine);
    } else {
        ClearBlocking();
    }
    if (s.conversation >= 1 && s.conversation <= 5) {
        // PlayConversation is called directly so that the start effects in StartConversation are
        // not applied twice. The conversation begins again from its first line, wherever it was
        // when saved.
        PlayConversation(s.conversation);
    } else {
        s.conversation = 0;
    }
    SetDistractionAvailable((s.progressA & PA_DISTRACTION_AVAILABLE) && !(s.progressA & PA_DISTRACTION_SPENT));
    // The emitters are started afresh and their handles stored in the globals, since
    // AnimationFinished releases the two train sounds through them.
    if (s.flags[FL_SABOTAGED_TRAIN]) {
        sabotagedTrainEmitter = Game->SoundStartEmitter(banks.common.level, 771, nullptr, 400.0f);
    }
    if (s.flags[FL_USING_SPANNER_TRAIN]) {
        trainSpannerEmitter = Game->SoundStartEmitter(banks.common.level, 806, nullptr, 400.0f);
    }
    if (s.timerOn[0]) bandsawRepairEmitter = Game->SoundStartEmitter(banks.wrench, 1829, nullptr, 400.0f);
}

}  // namespace

void StartConversation(int32_t number) {
    if (number < 1 || number > 5) return;
    // Conversations 1 and 4 prepare their units first; the others need nothing beyond the queue.
    // In 4 the bandsaw guard becomes distracted as the talk starts, not when it ends.
    if (number == 1) {
        Game->UnitRequestAction(111, 160);
        Game->UnitSetAIState(111, 13);
        Game->UnitSetTarget(112, 111);
    } else if (number == 4) {
        Game->UnitSetAIState(kBandsawGuard, 2);
        Game->UnitClearThreats(kBandsawGuard);
        Game->UnitLookAt(kBandsawGuard, kMechanic);
        Game->UnitSetDistractedFlag(kBandsawGuard, 1);
    }
    PlayConversation(number);
}

void StopConversationIf(int32_t number) {
    // Only the queue is stopped here. The conversation number stays set until ConversationEnded
    // clears it.
    if (levelState.conversation == number) Game->SpeechQueueStop(levelState.speechQueue);
}

void CutSceneEnded(int32_t number) {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.common.music, 24, 1);
    // LineEnded ignores line ends while this status is 0, so it has to be set again once the movie
    // is over.
    s.sg_gameOrMovieStatus = 2;
    if (number == 2 || number == 3) {
        if (number == 3) {
            Game->MissionCompleteObjective(Objective(OBJ_3));
            Game->MissionShowObjective(Objective(OBJ_4), 1);
            Game->MissionShowObjective(Objective(OBJ_5), 0);
            Game->MissionShowObjective(Objective(OBJ_6), 0);
            OpenDistraction();
            s.flags[FL_SPEECH_B] = 1;
        } else {
            s.progressA |= PA_HINT_REGION17;
            s.flags[FL_SPEECH_A] = 1;
        }
        Game->UnitRequestAction(kAgent, 0);
        Game->UnitRequestAction(kAgent, 134);
        Game->GruntStepToWaypoint(kAgent, 98);
    } else if (number == 4) {
        s.flags[FL_TRAIN_IN_EXIT_ZONE] = 1;
        Game->ScreenNoiseOn();
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        Game->DetectionMonitorClearFlag();
        Game->PlayerSetControl(0);
    }
}

// Returns 1 for a code the level handles and 0 for the rest. Queries are answered by writing into
// args, so the caller's array carries the result and the return value does not.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: MissionStart(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::unit], args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
        // Guard 119 gets waypoint 45 only when he has come to a stop within 50 units of it; other
        // arrivals are accepted without effect.
        if (args[EvUnitArrived::unit] == kGuard119 && Game->UnitNearWaypoint(kGuard119, 45, 50.0f)) {
            Game->UnitSetWaypoint(kGuard119, 45);
        }
        return 1;
    case 18:
    case 28:
    case 52:
    case 53:
    case 54:
    case 55: return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.common.music); return 1;
    case EvMovieEnded::code: CutSceneEnded(s.movie); return 1;
    case EvContextActionUsed::code: ContextAction(args[EvContextActionUsed::kind]); return 1;
    case EvSpeechEnded::code: LineEnded(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] =
            Reaction(args[EvSighting::seen], args[EvSighting::seer], args[EvSighting::disguise]);
        return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 0; return 1;
    case EvContextActionQuery::code:
        args[EvContextActionQuery::answer] = ActionQuery(args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        int32_t answer = 1;
        // Item 143 can be taken only from high enough: the player's second coordinate may be at
        // most 10 below the item's. With the item at 100, a player at 90 may take it and one at 89
        // may not. Other items are always allowed.
        if (args[EvPickUpQuery::item] == 143) {
            float item[3] = {0.0f, 0.0f, 0.0f};
            float player[3] = {0.0f, 0.0f, 0.0f};
            Game->HLOGetPosition(item, 143);
            Game->HLOGetPosition(player, kPlayer);
            answer = (item[1] - 10.0f <= player[1]) ? 1 : 0;
        }
        args[EvPickUpQuery::answer] = answer;
        return 1;
    }
    case EvSpeechQueueEnded::code:
        ConversationEnded();
        return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0; return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer) s.flags[FL_PLAYER_ARRESTED] = 1;
        return 1;
    case EvAnimationFinished::code:
        // The value is written only when the fight goes on; otherwise it stays as the caller
        // passed it.
        if (AnimationFinished(args[EvAnimationFinished::unit])) args[EvAnimationFinished::value] = 1;
        return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = s.legalArea; return 1;
    // Any value other than 1 counts as a refusal.
    case EvScreenOpened::code: DistractionAnswer(args[EvScreenOpened::open] == 1); return 1;
    case EvUnitHurt::code:
        // Being hurt ends the distraction that the sabotage gave the train guard and turns him on
        // the player, even though the train stays sabotaged.
        if (args[EvUnitHurt::unit] == kTrainGuard) {
            Game->UnitSetDistractedFlag(kTrainGuard, 0);
            Game->UnitSetScriptValueB(kTrainGuard, 0);
            Game->UnitSetTarget(kTrainGuard, kPlayer);
        }
        return 1;
    case EvLevelRestored::code: Restored(); return 1;
    default: return 0;
    }
}
