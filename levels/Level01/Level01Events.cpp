// Level01: the event handler, the conversations and what follows each cut-scene.
#include "levels/Level01/Level01.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// Goes through objectiveKeys, so it is only meaningful once the objectives have been added and
// their keys stored there. Show and the direct Objective() calls below depend on the same table.
void Complete(ObjectiveIndex index) { Game->MissionCompleteObjective(Objective(index)); }
void Show(ObjectiveIndex index) { Game->MissionShowObjective(Objective(index), 1); }

// Registers the six seats on every start, but a restored game returns before anyone is seated or
// given an item. Code added below that return therefore runs for a fresh mission only, and
// anything a restored level needs as well must go above it or in LevelRestored.
void InitialiseMission() {
    const int32_t seats[] = {207, 26, 206, 205, 204, 101};
    for (const int32_t seat : seats) Game->SeatAdd(seat);
    if (restoredFromSave) return;
    Game->SeatSitDown(207, 241, 1);
    Game->SeatSitDown(26, kForger, 1);
    Game->SeatSitDown(206, 239, 1);
    Game->UnitRequestAction(239, 263);
    Game->GruntGiveItem(239, 240);
    Game->GruntSelectItemByKey(239, 240);
    Game->SeatSitDown(205, 237, 1);
    Game->SeatSitDown(204, 238, 1);
    Game->SeatSitDown(101, kGuard233, 1);
}

// ---- Talking (event 21, action 17) ------------------------------------------------------------

void TalkToOfficer() {
    LevelState& s = levelState;
    if ((s.flagsA & FA_OFFICER_TALKED) || !(s.flagsB & FB_ITEM212_DELIVERED)) {
        SayLine(kOfficer, 850);
        return;
    }
    SayLine(kOfficer, 816);
    Complete(OBJ_A);
    Game->HudShowTimer(1);
    s.flagsD |= FD_HUD_TIMER;
    // Objective J needs both this talk and item 212 handed to the receiver. Whichever comes second
    // shows it: this branch when the item went first, the matching branch in TalkToReceiver when
    // the officer was first.
    if (s.flagsA & FA_ITEM212_GIVEN) {
        Game->MissionShowObjective(Objective(OBJ_J), 1);
        s.flagsB |= FB_OBJECTIVE_J_SHOWN;
    }
    s.flagsA |= FA_OFFICER_TALKED;
}

// Picks the leader's line from progress alone and changes no state. The tests run from early to
// late progress and the first match wins. With item 138 picked up but not yet delivered, for
// example, the first three tests fail, item 140 has not been given, and the last line answers 807.
int32_t LeaderLine() {
    const uint32_t a = levelState.flagsA;
    const uint32_t b = levelState.flagsB;
    if (!(a & FA_ITEM138_PICKED) && !(a & FA_FORGER_MET)) return 821;
    if ((a & FA_ITEM138_PICKED) && (a & FA_ITEM138_DELIVERED) && !(a & FA_ITEM138_HANDED)) return 802;
    if ((a & FA_ITEM138_HANDED) && !(a & FA_TUNNELLER_MET) && !(a & FA_ITEM140_GIVEN)) return 803;
    if (a & FA_ITEM140_GIVEN) {
        const bool ready = (b & FB_OBJECTIVE_J_SHOWN) && (a & FA_ITEM138_DELIVERED) && (a & FA_ITEM138_HANDED) &&
                           !(a & FA_FORGER_THIRD_LINE);
        return ready ? 805 : 807;
    }
    return ((a & FA_ITEM138_HANDED) && (a & FA_TUNNELLER_MET)) ? 804 : 807;
}

// The branches work on a copy of flagsA taken at entry, so a flag set here takes effect at the
// next conversation and one talk advances the forger by one step at most.
void TalkToForger() {
    LevelState& s = levelState;
    const uint32_t a = s.flagsA;
    if (!(a & FA_FORGER_MET)) {
        Game->UnitRequestAction(kForger, 0);
        s.flagsA |= FA_FORGER_MET;
        Game->PlayerRequestMovementMode(2);
        // The rest of this meeting, including the objectives, is done by case 4 of CutSceneOver
        // when the movie ends.
        StartCutScene("L01_Talk_Forger", 4, s.sg_gameOrMovieStatus, s.cutScene);
    } else if ((a & FA_ITEM138_PICKED) && !(a & FA_ITEM138_DELIVERED)) {
        SayLine(kForger, 857);
        Complete(OBJ_E);
        Show(OBJ_F);
        // Records the conversation only; the player still carries item 138. ContextAction needs
        // this flag before it offers action 30, which is what takes the item away.
        s.flagsA |= FA_ITEM138_DELIVERED;
    } else if ((a & FA_ITEM140_GIVEN) && (s.flagsB & FB_OBJECTIVE_J_SHOWN) && (a & FA_ITEM138_DELIVERED) &&
               (a & FA_ITEM138_HANDED) && !(a & FA_FORGER_THIRD_LINE)) {
        SayLine(kForger, 800);
        s.flagsA |= FA_FORGER_THIRD_LINE;
        Game->PlayerGiveItem(199);
        const int32_t away[] = {219, 242, kReceiver, 249, 250, 251};
        for (const int32_t unit : away) Game->HLODeactivate(unit);
        // The tunneller was deactivated when item 140 was picked up; here he returns while the
        // receiver goes.
        Game->HLOActivate(kTunneller);
        Game->MissionSetObjectiveUnit(Objective(OBJ_J), kReceiver);
        Game->MissionSetObjectiveRegion(Objective(OBJ_J), 45);
        HintOnce(FB_HINT_FORGER_REGION, 0x5CD05AE6u);
    } else {
        SayLine(kForger, 856);
    }
}

void TalkToTunneller() {
    LevelState& s = levelState;
    const uint32_t a = s.flagsA;
    if (!(a & FA_TUNNELLER_MET)) {
        if (!(a & FA_ITEM138_HANDED)) {
            StartCutScene("L01_Talk_Tunneler_come_back", 5, s.sg_gameOrMovieStatus, s.cutScene);
        } else if (!(a & (FA_TUNNELLER_LAST_LINE | FA_ITEM140_PICKED))) {
            StartCutScene("L01_Talk_Tunneler_get_shovel", 6, s.sg_gameOrMovieStatus, s.cutScene);
        }
        // Set whichever scene was chosen, and also when neither was because item 140 is already
        // picked up, so later talks use the spoken lines.
        s.flagsA |= FA_TUNNELLER_MET;
    } else if (!(a & FA_ITEM138_HANDED)) {
        SayLine(kTunneller, 851);
    } else if (a & (FA_TUNNELLER_LAST_LINE | FA_ITEM140_PICKED)) {
        SayLine(kTunneller, 806);
    } else {
        SayLine(kTunneller, 852);
        Game->HLODeactivate(225);
        Game->HLOActivate(140);
        Complete(OBJ_G);
        Show(OBJ_H);
        s.flagsA |= FA_TUNNELLER_LAST_LINE;
    }
}

// Takes two deliveries in a fixed order, item 140 first and item 212 in a later conversation. The
// test for 212 requires 140 to have been given according to the copy of flagsA read at entry, so
// carrying both still takes two talks.
void TalkToReceiver() {
    LevelState& s = levelState;
    const uint32_t a = s.flagsA;
    if ((a & FA_ITEM140_PICKED) && !(a & FA_ITEM140_GIVEN)) {
        s.flagsA |= FA_ITEM140_GIVEN;
        Game->GruntRemoveItemById(kPlayer, 140);
        // Objective G is reused: picking up item 140 reopened it and pointed it at this unit, so
        // it is completed again here. Item 212 below follows the same cycle.
        Complete(OBJ_G);
        SayLine(kReceiver, 853);
        Game->UnitPlaceAtWaypointAndForget(kLeader, 196);
        Game->HLOActivate(kLeader);
        // Guards 227 and 228 leave while they are about, and are brought back later.
        const struct {
            int32_t unit;
            uint32_t bit;
        } guards[] = {{227, FB_BRING_BACK_227}, {228, FB_BRING_BACK_228}};
        for (const auto& g : guards) {
            // A guard who is already inactive is skipped and gets no bring-back bit, so the bits
            // name exactly the guards this conversation removed.
            if (!Game->HLOIsActive(g.unit)) continue;
            Game->HLODeactivate(g.unit);
            s.flagsB |= g.bit;
        }
        if (Game->MissionCheckObjective(Objective(OBJ_I), 0, 0) == 1 && !(s.flagsA & FA_ITEM212_PICKED)) {
            Game->PlayerGiveItem(222);
            Game->MissionShowObjective(Objective(OBJ_I), 1);
        }
    } else if ((a & FA_ITEM140_GIVEN) && (a & FA_ITEM212_PICKED) && !(a & (FA_ITEM212_GIVEN | FA_FORGER_THIRD_LINE))) {
        SayLine(kReceiver, 854);
        s.flagsA |= FA_ITEM212_GIVEN;
        Game->GruntRemoveItemById(kPlayer, 212);
        Complete(OBJ_G);
        s.flagsB |= FB_ITEM212_DELIVERED;
        if (s.flagsA & FA_OFFICER_TALKED) {
            Game->MissionShowObjective(Objective(OBJ_J), 1);
            s.flagsB |= FB_OBJECTIVE_J_SHOWN;
        } else {
            // ContextAction refuses the officer while this flag is clear, so setting it makes sure
            // he can be talked to next. TalkToOfficer then shows objective J.
            s.flagsD |= FD_HUD_TIMER;
        }
    } else {
        SayLine(kReceiver, 806);
    }
}

// The partner is lastSeer, which ContextAction stored when it offered action 17. The other
// conversation characters are silenced first so that their speech does not run over the new line.
void Talk() {
    const int32_t seer = levelState.lastSeer;
    for (const ConversationCharacter& character : kConversationCharacters) {
        if (character.unit != seer && Game->UnitIsSpeaking(character.unit)) Game->UnitStopSpeech(character.unit);
    }
    switch (seer) {
    case kOfficer: TalkToOfficer(); break;
    case kLeader:
        // Action 324 goes with his speaking; LineFinished requests 298 once the line is over.
        Game->UnitRequestAction(kLeader, 324);
        SayLine(kLeader, LeaderLine());
        break;
    case kForger: TalkToForger(); break;
    case kTunneller: TalkToTunneller(); break;
    case kReceiver: TalkToReceiver(); break;
    default: break;
    }
}

// Action 30: item 138 handed over.
void HandOverItem138() {
    LevelState& s = levelState;
    Game->GruntRemoveItemById(kPlayer, 138);
    // The item is made active again but hidden, and UseAnswer refuses to let it be picked up once
    // FA_ITEM138_HANDED is set.
    Game->HLOActivate(138);
    Game->ItemSetVisible(138, 0);
    const LevelTimers timers = Timers();
    // Timers 0 and 7 and the HUD countdown were started together when item 138 was picked up, so
    // they have to be stopped together.
    TimerStop(timers, 0);
    TimerStop(timers, 7);
    Game->HudStartTimer(0);
    Complete(OBJ_F);
    Show(OBJ_G);
    s.flagsA |= FA_ITEM138_HANDED;
}

// ---- Other events -----------------------------------------------------------------------------

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    // The two general messages appear at the first pickup of any item, before the handling of the
    // particular item.
    if (!(s.flagsA & FA_FIRST_PICKUP_SHOWN)) {
        Game->HudShowMessageFormatted(0x1D8BA9B1u, 0, Game->LocaleGetCodeString(6), 6, 0);
        Game->HudShowMessageFormatted(0xA621BAD1u, 0, Game->LocaleGetCodeString(6), 6, 0);
        s.flagsA |= FA_FIRST_PICKUP_SHOWN;
    }
    if (item == 138) {
        const LevelTimers timers = Timers();
        TimerStart(timers, 0);
        TimerStart(timers, 7);
        Game->HudStartTimer(390000);
        s.flagsA |= FA_ITEM138_PICKED;
        Game->HLOActivate(225);
        Game->UnitRequestAction(225, 155);
        // The player may find item 138 without having had the earlier conversations, so B, C and D
        // are all closed here rather than left open.
        Complete(OBJ_B);
        Complete(OBJ_C);
        Complete(OBJ_D);
        Show(OBJ_E);
        s.flagsA |= FA_FORGER_MET;
    } else if (item == 140) {
        s.flagsA |= FA_ITEM140_PICKED;
        // The tunneller gives way to the receiver, who takes items 140 and 212.
        Game->HLODeactivate(kTunneller);
        Game->HLOActivate(kReceiver);
        Game->UnitStartDistracted(kReceiver, 200);
        Game->UnitSetDistractedMode0(kReceiver);
        HintOnce(FB_HINT_ITEM140, 0xDC902274u);
        Complete(OBJ_H);
        // Objective G was completed by the tunneller's step; it is reopened and now points at the
        // receiver.
        Game->MissionUncompleteObjective(Objective(OBJ_G));
        Game->MissionSetObjectiveUnit(Objective(OBJ_G), kReceiver);
    } else if (item == 212) {
        s.flagsA |= FA_ITEM212_PICKED;
        HintOnce(FB_HINT_ITEM212, 0xF4CCB1E7u);
        Complete(OBJ_I);
        Game->MissionUncompleteObjective(Objective(OBJ_G));
    } else if (item == 236) {
        HintOnce(FB_HINT_ITEM236, 0x13EAC35Cu);
    }
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    switch (waypoint) {
    case 62:
    case 76: Game->UnitResumeWaypoints(unit); break;
    case 74:
        Game->UnitResumeWaypoints(unit);
        if (unit == 209) {
            Game->UnitSetWaypoint(208, 73);
            Game->UnitSetAIState(208, 0);
        }
        break;
    case 75:
        // The hut guards are posted once. UnitHurt sets the same FA_HUT_GUARDS_POSTED flag, so
        // whichever happens first rules out the other.
        if (unit == 209 && (s.flagsA & FA_HUT_GUARDS_RELEASED) && !(s.flagsA & FA_HUT_GUARDS_POSTED)) {
            HutGuardsToPosts(true);
            s.flagsA |= FA_HUT_GUARDS_POSTED;
        }
        // Runs for whichever unit reaches waypoint 75, whether or not the guards were just posted.
        Game->UnitSetAIState(unit, 0);
        break;
    case 77: Game->UnitSayDefault(unit, 777, banks.speech, 800.0f); break;
    case 81: Game->GruntStepToWaypoint(unit, 81); break;
    case 103:
    case 191:
    case 192:
    case 193:
    case 194:
    case 195: Game->UnitSetAIState(unit, 0); break;
    case 108:
        if (s.flagsA & FA_GUARD233_PATROL) {
            Game->UnitSetWaypoint(kGuard233, -1);
            Game->HudCloseMessage();
            Game->HudShowMessage(0x25634BCAu);
            CaughtRoutine();
        }
        break;
    default: break;
    }
}

// Runs when level timer 1 expires and starts that timer again, so the weather keeps alternating.
// Switching on fades for 30000 and waits 35000, leaving 5000 at full strength before the fade-out;
// switching off fades and waits 30000 each, so the next spell begins as the fade ends.
void ToggleWeather() {
    LevelState& s = levelState;
    if (!(s.flagsA & FA_WEATHER_ON)) {
        Game->WeatherStartSlow(0.0f);
        Game->WeatherFadeIntensity(0.45f, 30000);
        Game->LevelTimerStart(1, 0.0f, 35000, 0);
        s.flagsA |= FA_WEATHER_ON;
    } else {
        Game->WeatherFadeIntensity(0.0f, 30000);
        Game->LevelTimerStart(1, 0.0f, 30000, 0);
        s.flagsA &= ~FA_WEATHER_ON;
    }
}

// The count has to match the array, since only a pointer arrives here. Update the number at the
// call when a line is added to a list.
bool LineIn(int32_t line, const int32_t* lines, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (lines[i] == line) return true;
    }
    return false;
}

// A line finished: the level goes by its own speaker record.
void LineFinished(int32_t unit) {
    LevelState& s = levelState;
    if (s.sg_gameOrMovieStatus == 0) return;
    // With a chatter unit on record, the finished line is taken to be chatter: the record is
    // cleared and the blocking line is left alone.
    if (s.chatterUnit != -1) {
        s.chatterUnit = -1;
        return;
    }
    const int32_t line = s.speakerLine;
    static const int32_t kLeaderLines[] = {802, 803, 804, 805, 807, 821};
    static const int32_t kForgerLines[] = {857, 800, 856};
    static const int32_t kTunnellerLines[] = {806, 851, 852};
    static const int32_t kReceiverLines[] = {853, 854, 806};
    static const int32_t kOfficerLines[] = {816, 850};
    if (unit == kLeader && LineIn(line, kLeaderLines, 6)) {
        Game->UnitRequestAction(kLeader, 298);
    } else if (unit == kForger && LineIn(line, kForgerLines, 3)) {
    } else if (unit == kTunneller && LineIn(line, kTunnellerLines, 3)) {
        Game->UnitRequestAction(kTunneller, 0);
        Game->UnitRequestAction(kTunneller, 325);
    } else if (unit == kReceiver && LineIn(line, kReceiverLines, 3)) {
    } else if (unit == kOfficer && LineIn(line, kOfficerLines, 2)) {
        Game->UnitRequestAction(kOfficer, 297);
    } else {
        // An unlisted pair leaves the blocking line in place, so a new line given to SayLine for
        // one of these characters must also be added to his list.
        return;
    }
    ClearBlockingLine(s.speakerLine, s.speakerUnit);
}

// Event 37: whether the seer reacts to the player.
int32_t SightingAnswer(int32_t seen, int32_t seer) {
    // Answers 10 when the player is outside regions 7, 8 and 9. Inside one of them the answer is 8
    // if he is also in region 34 and pushing, and 0 otherwise. Anything other than the player gets
    // 0.
    LevelState& s = levelState;
    if (seen == kPlayer && !Game->UnitInRegion(kPlayer, 7) && !Game->UnitInRegion(kPlayer, 9) &&
        !Game->UnitInRegion(kPlayer, 8)) {
        if (seer == kGuard233) TimerStart(Timers(), 2);
        // This flag is what the disguise query answers from. Answer 10 clears it and answer 0 sets
        // it, while answer 8 leaves it as the previous sighting left it.
        s.flagsD &= ~FD_LAST_SIGHTING_ZERO;
        return 10;
    }
    if (seen == kPlayer && Game->UnitInRegion(kPlayer, 34) && Game->UnitIsPushing(kPlayer) == 1) return 8;
    s.flagsD |= FD_LAST_SIGHTING_ZERO;
    return 0;
}

// Event 42: the context action offered to the player.
int32_t ContextAction() {
    // Looks for a conversation partner first and then for the hand-over of item 138, which
    // replaces 17 with 30 when both apply. The hand-over test lies outside the alarm check, so
    // action 30 can be offered during an alarm, though TalkPrompt stays silent then.
    LevelState& s = levelState;
    int32_t answer = 0;
    if (!Alarm()) {
        for (const ConversationCharacter& character : kConversationCharacters) {
            if (!character.active) continue;
            const int32_t unit = character.unit;
            // The forger is considered only after the leader has been talked to and while the
            // player is in region 53.
            if (unit == kForger && !((s.flagsA & FA_LEADER_TALKED) && Game->PlayerInRegion(53))) continue;
            // The forger and the receiver are tested at 200 and the others at 150, with different
            // cone arguments as well.
            const bool wide = unit == kForger || unit == kReceiver;
            const bool inCone = wide ? Game->UnitInViewCone(unit, kPlayer, 0, 200.0f, 1, 1) != 0
                                     : Game->UnitInViewCone(unit, kPlayer, 1, 150.0f, 0, 1) != 0;
            if (!inCone) continue;
            // The loop does not stop at a match, so when several characters qualify the last one
            // in the table becomes the partner Talk uses.
            s.lastSeer = unit;
            // Leaves the whole query, so a 17 already found for an earlier character is dropped
            // and the hand-over is not tested either.
            if (unit == kOfficer && !(s.flagsD & FD_HUD_TIMER)) return 0;
            answer = 17;
            TalkPrompt();
        }
    }
    if ((s.flagsA & FA_ITEM138_DELIVERED) && Game->GruntHasItem(kPlayer, 138) &&
        Game->UnitIsMovementMode0(kPlayer) == 0 && Game->PlayerInRegion(16)) {
        answer = 30;
        TalkPrompt();
    }
    return answer;
}

// Answers the pick-up query: 1 allows it, 0 refuses. Item 138 is refused once handed over, item
// 212 needs door 224 or 221 open, and 234 and 235 are always refused.
int32_t UseAnswer(int32_t item) {
    switch (item) {
    case 138: return (levelState.flagsA & FA_ITEM138_HANDED) ? 0 : 1;
    case 212: return (Game->DoorIsOpen(224) || Game->DoorIsOpen(221)) ? 1 : 0;
    case 234:
    case 235: return 0;
    default: return 1;
    }
}

// Turns a guard to face as his post's waypoint does and records that he is there, provided he is
// within 50 of it. Guard 205 near waypoint 193 sets FA_POSTED_205; the same guard anywhere else
// changes nothing. The table holds a pointer to the flag word because the bits are split between
// flagsA and flagsB.
void GuardAtPost(int32_t unit) {
    LevelState& s = levelState;
    const struct {
        int32_t unit;
        int32_t post;
        uint32_t* word;
        uint32_t bit;
    } posts[] = {{205, 193, &s.flagsA, FA_POSTED_205}, {206, 194, &s.flagsA, FA_POSTED_206},
                 {207, 192, &s.flagsA, FA_POSTED_207}, {208, 195, &s.flagsB, FB_POSTED_208},
                 {209, 191, &s.flagsB, FB_POSTED_209}};
    for (const auto& p : posts) {
        if (p.unit != unit || !Game->UnitNearWaypoint(unit, p.post, 50.0f)) continue;
        Game->UnitSetRotationFromWaypoint(unit, p.post);
        *p.word |= p.bit;
    }
}

void UnitHurt(int32_t unit) {
    LevelState& s = levelState;
    // Reacts only to the two hut guards, and only until they have been posted or the alarm run has
    // begun, so a second hit does not repeat it.
    if ((unit != 208 && unit != 209) || (s.flagsA & FA_HUT_GUARDS_POSTED) || (s.flagsC & FC_ALARM_RUN)) return;
    Game->UnitStopSpeech(unit);
    float position[3];
    Game->HLOGetPosition(position, unit);
    Game->UnitMakeNoiseAt(unit, 760, 800.0f, 2, position[0], position[1], position[2]);
    // Here the guards go to their posts without resuming their waypoints, unlike the calm posting
    // at waypoint 75.
    HutGuardsToPosts(false);
    s.flagsA |= FA_HUT_GUARDS_POSTED;
    // From now on the second sighting event answers 12 for the player.
    s.flagsC |= FC_ALARM_RUN;
}

// Reapplies what the flags say about the HUD timer and the ladder. A blocking line that was in
// progress is said again from the saved unit and line; with no speaker the record is cleared.
void LevelRestored() {
    LevelState& s = levelState;
    Game->HudShowTimer((s.flagsD & FD_HUD_TIMER) ? 1 : 0);
    if (s.speakerUnit != -1) {
        SayLine(s.speakerUnit, s.speakerLine);
    } else {
        ClearBlockingLine(s.speakerLine, s.speakerUnit);
    }
    Game->LadderSetEnabled(kLadder, (s.flagsB & FB_LADDER_ACTIVE) ? 1 : 0);
    // A stale chatter unit would make LineFinished take the end of the next real line for chatter
    // and leave its blocking line uncleared.
    s.chatterUnit = -1;
    s.lastChatter = -1;
}

}  // namespace

void TalkPrompt() {
    LevelState& s = levelState;
    // During an alarm the function returns without setting the flag, so the prompt is postponed
    // rather than used up.
    if ((s.flagsB & FB_TALK_PROMPT) || Alarm()) return;
    Game->HudShowMessageFormatted(0x3F14D72Au, 0, Game->LocaleGetCodeString(5), 5, 1);
    s.flagsB |= FB_TALK_PROMPT;
}

// Applies the results of a finished scene, chosen by the number that was passed to StartCutScene.
// Cases 4, 5 and 6 finish conversations begun in TalkToForger and TalkToTunneller; an unknown
// number does nothing.
void CutSceneOver(int32_t number) {
    LevelState& s = levelState;
    switch (number) {
    case 2:
        Complete(OBJ_A);
        Show(OBJ_B);
        Game->HudShowTimer(1);
        s.flagsD |= FD_HUD_TIMER;
        Game->GruntGiveItem(kOfficer, 234);
        Game->GruntSelectItemByKey(kOfficer, 234);
        Game->UnitRequestAction(kOfficer, 297);
        break;
    case 3:
        Complete(OBJ_B);
        Show(OBJ_C);
        Game->UnitRequestAction(kLeader, 298);
        break;
    case 4:
        // B is completed as well as C, which covers a player who reached the forger without the
        // scene that closes B.
        Complete(OBJ_B);
        Complete(OBJ_C);
        Show(OBJ_D);
        Game->UnitSetRotationFromWaypoint(kForger, 26);
        Game->UnitRequestAction(kForger, 240);
        break;
    case 5: Game->UnitRequestAction(kTunneller, 325); break;
    case 6:
        Game->UnitRequestAction(kTunneller, 325);
        Game->HLODeactivate(225);
        Game->HLOActivate(140);
        Complete(OBJ_G);
        Show(OBJ_H);
        s.flagsA |= FA_TUNNELLER_LAST_LINE;
        break;
    case 7:
        // Trades the end cut-scene flag for the success flag in one assignment, so the two do not
        // overlap.
        s.flagsA = (s.flagsA & ~FA_END_CUTSCENE) | FA_SUCCESS;
        Game->ScreenNoiseOn();
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        Game->DetectionMonitorClearFlag();
        Game->PlayerSetControl(0);
        break;
    default: break;
    }
}

// Returns 1 for each event the level claims, even those it does nothing about, and 0 for the rest.
// Query events give their result by writing into args, so a new query case must fill its answer
// slot before returning.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code:
        if (args[EvUnitKilled::unit] == kPlayer) {
            // Being killed is only recorded here, as arrest is further down; neither case ends the
            // mission in this function.
            s.flagsA |= FA_FAILED_KILLED;
        } else if (args[EvUnitKilled::unit] == kGuard233) {
            // The death of guard 233 ends the countdown begun by picking up item 138, so both
            // timers and the HUD display are stopped as in HandOverItem138.
            const LevelTimers timers = Timers();
            TimerStop(timers, 0);
            Game->HudStartTimer(0);
            TimerStop(timers, 7);
            s.flagsA |= FA_TIMER2_OR_233_KILLED;
        }
        return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
        if (args[EvUnitArrived::unit] == kGuard233 && Game->UnitNearWaypoint(kGuard233, 109, 50.0f)) {
            Game->UnitSetWaypoint(kGuard233, 109);
        }
        return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.music); return 1;
    case EvMovieEnded::code:
        // LineFinished ignores every line while this status is 0, so it is set before the scene's
        // results are applied.
        s.sg_gameOrMovieStatus = 2;
        Game->SoundPlayMusic(banks.music, 24, 1);
        CutSceneOver(s.cutScene);
        return 1;
    case EvContextActionUsed::code:
        if (args[EvContextActionUsed::kind] == 17) {
            Talk();
        } else if (args[EvContextActionUsed::kind] == 30) {
            HandOverItem138();
        }
        return 1;
    case EvContextActionOffered::code: TalkPrompt(); return 1;
    case EvLevelTimerExpired::code:
        if (args[EvLevelTimerExpired::timer] == 1) ToggleWeather();
        return 1;
    case EvSpeechEnded::code: LineFinished(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code:
        args[EvSighting::answer] = SightingAnswer(args[EvSighting::seen], args[EvSighting::seer]);
        return 1;
    case EvSightingSecond::code:
        args[EvSightingSecond::answer] =
            (args[EvSightingSecond::seen] == kPlayer && (s.flagsC & FC_ALARM_RUN)) ? 12 : 0;
        return 1;
    case EvContextActionQuery::code: args[EvContextActionQuery::answer] = ContextAction(); return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = UseAnswer(args[EvPickUpQuery::item]); return 1;
    case EvSpeechQueueEnded::code:
        // The word is never set, so this clears nothing.
        if (s.chatterBlocked == 1 || s.chatterBlocked == 2) s.chatterBlocked = 0;
        return 1;
    // These events are claimed but need no work in this level.
    case EvAlarmNoise::code:
    case EvIdCheckJudged::code:
    case EvAnimationFinished::code:
    case EvBigObjectTaken::code:
    case EvUnitWoke::code: return 1;
    case EvIdleAtPost::code:
        if (args[EvIdleAtPost::unit] == kGuard233) Game->SeatSitDown(101, kGuard233, 0);
        return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0; return 1;
    case EvUnitSurrendered::code: s.flagsA |= FA_FAILED_ARREST; return 1;
    case EvDisguiseQuery::code:
        // Answers from the latest sighting that returned 0 or 10, whichever unit was the seer.
        args[EvDisguiseQuery::answer] = (s.flagsD & FD_LAST_SIGHTING_ZERO) ? 1 : 0;
        return 1;
    case EvUnitFellAsleep::code: GuardAtPost(args[EvUnitFellAsleep::unit]); return 1;
    case EvUnitHurt::code: UnitHurt(args[EvUnitHurt::unit]); return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    default: return 0;
    }
}
