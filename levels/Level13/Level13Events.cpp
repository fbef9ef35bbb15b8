// Level13: the event handler, the context actions (talks, the generators, the rope), the
// conversations and what follows each cut-scene.
#include "levels/Level13/Level13.h"

#include "levels/frame/LevelSpeech.h"

namespace {

// Both helpers take an OBJ_ index, not a mission key; Objective looks the key up without a bounds
// check, so the index must stay below OBJ_COUNT.
void Complete(int32_t index) { Game->MissionCompleteObjective(Objective(index)); }
void Show(int32_t index, int32_t notify) { Game->MissionShowObjective(Objective(index), notify); }

// ---- Context actions ----------------------------------------------------------------------------

int32_t TalkContext() {
    const LevelState& s = levelState;
    const int32_t player = Player();
    // The order of these tests is the priority: the first unit that passes wins, so 453's open
    // offer comes before the other talks. The number returned is the kind that ContextAction
    // switches on.
    if (s.distractionState == DS_OFFERED && Game->UnitInViewCone(453, player, 1, 200.0f, 0, 1) == 1) return 4;
    if ((s.progress & PF_459_FIRST_LINE) && Game->UnitInViewCone(459, player, 1, 200.0f, 0, 0) == 1) return 1;
    // 452 can be talked to until the key scene has been started and item 351 has been picked up.
    // ContextAction uses the same PF_KEY_SCENE bit to choose between the scene and a plain line.
    if ((!(s.progress & PF_KEY_SCENE) || !(s.progress & PF_ITEM351)) &&
        Game->UnitInViewCone(452, player, 1, 200.0f, 0, 1) == 1) {
        return 5;
    }
    // 451 is offered until ContextAction sets PF_451_LINE on the first use.
    if (!(s.progress & PF_451_LINE) && Game->UnitInViewCone(451, player, 1, 200.0f, 0, 0) == 1) return 6;
    if (Game->UnitInViewCone(375, player, 1, 200.0f, 0, 0) == 1) return 7;
    return 0;
}

// The action offered to the player's unit (0 none); the kind is remembered for its use.
int32_t ContextQuery() {
    const LevelState& s = levelState;
    // Cleared first, so a query that finds nothing leaves kind 0, for which ContextAction does
    // nothing.
    contextKind = 0;
    // A tracked line holds back the talks, which would cut into its conversation, but not the
    // generator and rope actions below.
    if (!TrackedLinePlays()) {
        contextKind = TalkContext();
        if (contextKind) return 17;
    }
    // Holding 365 settles the query here, so the rope is not considered. Regions 43, 44 and 42
    // give kinds 8, 9 and 10, which Sabotage receives as generators 1, 2 and 3.
    if (Game->GruntIsHolding(Player(), 365) == 1) {
        if (PlayerUnitIn(43) && !(s.progress & PF_GEN1_DONE)) {
            contextKind = 8;
        } else if (PlayerUnitIn(44) && !(s.progress & PF_GEN2_DONE)) {
            contextKind = 9;
        } else if (PlayerUnitIn(42) && !(s.progress & PF_GEN3_DONE)) {
            contextKind = 10;
        }
        return contextKind ? 35 : 0;
    }
    if (s.progress & PF_ROPE_MADE) {
        // The odd rope states wait for a pull. PullRope moves 1, 3 and 5 on to 2, 4 and 6, where
        // nothing is offered until the state is odd again.
        const bool pull = s.ropeState == 1 || s.ropeState == 3 || s.ropeState == 5;
        // CutSceneEnded sets this bit after the rope-signal scene, so the first pull cannot be
        // offered while that scene is still playing.
        if ((s.escape & EF_ROPE_SCENE_ENDED) && pull && PlayerUnitIn(51)) {
            contextKind = 12;
            return 19;
        }
    } else if (Game->GruntIsHolding(Player(), 351) == 1 && PlayerUnitIn(51)) {
        contextKind = 11;
        return 35;
    }
    return 0;
}

// With lights out both generators 1 and 2 are done: the camp goes dark and the ferret goes to look.
void LightsOutCheck() {
    LevelState& s = levelState;
    // Called after generator 1 and after generator 2, in whichever order the player does them; the
    // first call returns here and the second goes on. PF_LIGHTS_OUT_REACHED keeps the rest from
    // running twice.
    if (!(s.progress & PF_GEN1_DONE) || !(s.progress & PF_GEN2_DONE) || (s.progress & PF_LIGHTS_OUT_REACHED)) return;
    Complete(OBJ_F);
    Game->SoundEnvOff(14);
    // A distraction still timed by timer 0 is ended before 325 is put into its new distracted
    // state below.
    if (TimerRunning(Timers(), 0)) DistractionOver();
    SetCampLights(0);
    Game->UnitStartDistracted(188, 40);
    Game->UnitStartDistracted(325, 40);
    // The current speech is stopped before 992 is said. WaypointReached carries on from here when
    // 188 gets to waypoint 148.
    Game->UnitStopSpeech(188);
    Game->UnitSayDefault(188, 992, banks.standard.speech, 600.0f);
    Game->UnitSetWaypoint(188, 148);
    Game->UnitResumeWaypoints(188);
    Game->UnitSetHomeWaypoint(199, 162);
    s.progress |= PF_LIGHTS_OUT | PF_LIGHTS_OUT_REACHED;
}

// One generator's data: the waypoint the player steps to, its two progress bits and the length
// handed to the timed action.
struct Generator {
    int32_t waypoint;
    uint32_t running;
    uint32_t done;
    float length;
};
// Indexed by generator number minus 1, so the order must match the kinds ContextQuery gives: kind
// 8 is number 1 and row 0, with waypoint 146.
const Generator kGenerators[3] = {
    {146, PF_GEN1_RUNNING, PF_GEN1_DONE, 4000.0f},
    {147, PF_GEN2_RUNNING, PF_GEN2_DONE, 4000.0f},
    {145, PF_GEN3_RUNNING, PF_GEN3_DONE, 6000.0f},
};

// The action is held: the first use starts the timed sabotage, a use after the game reports it
// done finishes it.
void Sabotage(int32_t number) {
    LevelState& s = levelState;
    // The number must be 1 to 3, as the row is read unchecked.
    const Generator& g = kGenerators[number - 1];
    const int32_t player = Player();
    if (!(s.progress & g.running)) {
        // If the unit does not take the action, no state has changed yet and the next use tries
        // again.
        if (Game->UnitRequestAction(player, 111) != 1) return;
        // Starting on generator 1 or 2 withdraws the distraction; generator 3 leaves it alone.
        if (number != 3) CancelDistraction();
        Game->GruntStepToWaypoint(player, g.waypoint);
        Game->PlayerStartTimedAction(player, 8, banks.tool, 1829, 112, 122, g.length);
        // This bit sends the next use to the finishing half below. ActionCancelled clears it, so a
        // sabotage that was broken off starts from the beginning.
        s.progress |= g.running;
        // Timer 14 starts with the first attempt on generator 1 or 2. The flag stays set when that
        // attempt is cancelled, so a second attempt does not restart the timer.
        if (number != 3 && !(s.progress & PF_FIRST_SABOTAGE)) {
            TimerStart(Timers(), 14);
            s.progress |= PF_FIRST_SABOTAGE;
        }
        return;
    }
    // Not finished yet: the running bit stays, and a later use asks again.
    if (Game->PlayerTimedActionDone() != 1) return;
    Game->UnitRequestAction(player, 113);
    // Running is exchanged for done in one step, leaving the other bits alone: for generator 1,
    // 0x404 becomes 0x420, with PF_FIRST_SABOTAGE (0x400) kept. The done bit stops ContextQuery
    // from offering this generator again.
    s.progress = (s.progress & ~g.running) | g.done;
    if (number != 3) {
        Game->SoundPlay(banks.standard.level, 2734);
        LightsOutCheck();
        return;
    }
    // Generator 3 has no part in lights-out: it completes its own objective and exchanges object
    // 484 for 485.
    Complete(OBJ_G);
    Game->SoundEnvOn(16);
    Game->SoundPlay(banks.standard.level, 1000);
    Game->EmitterRestart(0);
    Game->HLODeactivate(484);
    Game->HLOActivate(485);
}

void RopeSignal() {
    LevelState& s = levelState;
    const int32_t player = Player();
    // Works in two halves like Sabotage: the first use starts the timed action and a use after its
    // end makes the signal, with PF_ROPE_RUNNING telling them apart.
    if (!(s.progress & PF_ROPE_RUNNING)) {
        if (Game->UnitRequestAction(player, 311) != 1) return;
        Game->GruntStepToWaypoint(player, 163);
        Game->PlayerStartTimedAction(player, 8, banks.standard.level, 940, 319, 324, 2000.0f);
        s.progress |= PF_ROPE_RUNNING;
        return;
    }
    if (Game->PlayerTimedActionDone() != 1) return;
    Game->UnitRequestAction(player, 312);
    Game->PlayerRequestMovementMode(1);
    // The item is used up here. From now on PF_ROPE_MADE, not the held item, leads ContextQuery to
    // the rope.
    Game->GruntRemoveItemById(player, 351);
    Complete(OBJ_I);
    Show(OBJ_J, 1);
    StartLevelCutScene("Level13_MakeRopeSignal", CS_ROPE_SIGNAL);
    // State 1 readies the first pull, and it also makes sightings count, since EscapeeSpotted
    // ignores state 0.
    s.ropeState = 1;
    // LevelRestored makes this call again whenever PF_ROPE_MADE is set, so the alliance and the
    // flag below must go together.
    Game->SidesSetAllied(1, 2);
    s.progress = (s.progress & ~PF_ROPE_RUNNING) | PF_ROPE_MADE;
    Game->UnitSetWaypoint(382, 159);
    Game->UnitSetAIState(382, 0);
}

// Each pull sends the next group on its way; the rope state advances whether or not its cut-scene
// could start.
void PullRope() {
    LevelState& s = levelState;
    const int32_t player = Player();
    Game->SoundPlay(banks.standard.level, 940);
    Game->UnitRequestAction(player, 204);
    Game->UnitPlaceAtWaypointAndForget(player, 163);
    // One pull moves the state one step, from 1 to 2, 3 to 4 or 5 to 6. RopePulledFollowUp reads
    // the even value when the scene ends and picks the group from it.
    if (s.ropeState == 1) {
        StartLevelCutScene("Level13_RopePulled01", CS_ROPE_PULLED);
        s.ropeState = 2;
    } else if (s.ropeState == 3) {
        StartLevelCutScene("Level13_RopePulled02", CS_ROPE_PULLED);
        // The group sent by the previous pull is taken out as the next one goes: 323 here, 377 and
        // 378 at the third pull.
        Game->HLODeactivate(kFirstPlayer);
        s.ropeState = 4;
    } else if (s.ropeState == 5) {
        StartLevelCutScene("Level13_RopePulled03", CS_ROPE_PULLED);
        Game->HLODeactivate(377);
        Game->HLODeactivate(378);
        s.ropeState = 6;
    }
}

void ContextAction(int32_t unit) {
    LevelState& s = levelState;
    const int32_t player = Player();
    if (unit != player) return;
    // Acts on the kind remembered by the last ContextQuery without testing its conditions again,
    // so the two functions must agree on what each number means.
    switch (contextKind) {
    case 1:
        Game->UnitRequestAction(459, 160);
        Game->UnitSetTarget(459, player);
        SayLine(459, 793);
        break;
    case 4:
        Game->UnitSetTarget(453, player);
        // Control stays off through the conversation until DistractionAnswered gives it back. A
        // first talk goes 790, the player's 791, then 1000; once the distraction has been
        // accepted, 1000 comes at once. The end of 1000 opens the box.
        Game->PlayerSetControl(0);
        SayLine(453, (s.progress & PF_DISTRACTION_ACCEPTED) ? 1000 : 790);
        break;
    case 5:
        if (!(s.progress & PF_KEY_SCENE)) {
            StopChatter();
            Game->PlayerRequestMovementMode(2);
            if (StartLevelCutScene("Level13_Talk_to_Kessary_Key", CS_KEY)) s.progress |= PF_KEY_SCENE;
        } else {
            Game->UnitSetTarget(452, player);
            SayLine(452, 789);
        }
        break;
    case 6:
        Game->UnitRequestAction(451, 160);
        SayLine(451, 773);
        s.progress |= PF_451_LINE;
        break;
    case 7:
        Game->UnitSetTarget(375, player);
        SayLine(375, (s.progress & PF_ITEM351) ? 785 : 777);
        break;
    case 8:
    case 9:
    case 10: Sabotage(contextKind - 7); break;
    case 11: RopeSignal(); break;
    case 12: PullRope(); break;
    default: break;
    }
}

void ActionCancelled() {
    LevelState& s = levelState;
    const struct {
        uint32_t running;
        int32_t action;
    } actions[] = {{PF_GEN1_RUNNING, 113}, {PF_GEN2_RUNNING, 113}, {PF_GEN3_RUNNING, 113}, {PF_ROPE_RUNNING, 312}};
    // Handles the first running action found and stops. The unit gets the same closing action as
    // on success, 113 or 312, but no done bit is set, so the work must be started over.
    for (const auto& action : actions) {
        if (!(s.progress & action.running)) continue;
        Game->UnitRequestAction(Player(), action.action);
        s.progress &= ~action.running;
        return;
    }
}

// ---- Items, trolleys, cut-scenes ------------------------------------------------------------------

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    if (item == 351) {
        // An offer not yet taken up is cancelled; in the other states the distraction is ended
        // through DistractionOver.
        if (s.distractionState == DS_OFFERED) {
            CancelDistraction();
        } else {
            DistractionOver();
        }
        Complete(OBJ_C);
        if (Game->MissionCheckObjective(Objective(OBJ_H), 0, 0) == 1) {
            Show(OBJ_H, 1);
            Complete(OBJ_B);
        }
        // Timer 13 gets a random length between 3 and 6 seconds.
        TimerStartFor(Timers(), 13, Game->RandomFloat(3.0f, 6.0f));
        Game->HLODeactivate(398);
        // Both trolleys get the flag here; leaving one of them clears it again for that trolley.
        Game->UnitSetFlagH(399, 1);
        Game->UnitSetFlagH(400, 1);
        s.progress |= PF_ITEM351;
    } else if (item == 365) {
        CancelDistraction();
        Complete(OBJ_E);
        s.progress |= PF_ITEM365;
    }
}

bool OnTrolley(int32_t unit, int32_t vehicle) { return unit == Player() && (vehicle == 399 || vehicle == 400); }

void RopePulledFollowUp() {
    const LevelState& s = levelState;
    Game->MovieRewind("Level13_RopePulled");
    // One row per pull, giving unit, start waypoint and goal waypoint. The first group is one
    // unit, and its second entry of -1 is a filler that must not reach the game calls.
    const struct {
        int32_t unit;
        int32_t start;
        int32_t goal;
    } groups[3][2] = {
        {{kFirstPlayer, 164, 167}, {-1, 0, 0}},
        {{377, 164, 167}, {378, 165, 166}},
        {{380, 164, 167}, {379, 165, 166}},
    };
    // Rope states 2, 4 and 6 select rows 0, 1 and 2. With another value, such as the 0 left by a
    // sighting, nobody is sent.
    int32_t group = -1;
    if (s.ropeState == 2) group = 0;
    if (s.ropeState == 4) group = 1;
    if (s.ropeState == 6) group = 2;
    if (group < 0) return;
    // Handled apart so that the loops below never meet the -1 entry; 323 also has an item selected
    // before being moved.
    if (group == 0) {
        Game->GruntSelectItemAt(kFirstPlayer, 0);
        Game->UnitStartDistracted(kFirstPlayer, 200);
        Game->UnitPlaceAtWaypointAndForget(kFirstPlayer, 164);
        Game->UnitSetDistractedMode3(kFirstPlayer);
        Game->UnitSetWaypoint(kFirstPlayer, 167);
        Game->UnitSetAIState(kFirstPlayer, 0);
        return;
    }
    // Each step is done for both units before the next begins, so the pair is in place before
    // either gets its goal. WaypointReached takes up 377 at 167 and 378 at 166.
    for (const auto& e : groups[group]) Game->UnitStartDistracted(e.unit, 200);
    for (const auto& e : groups[group]) Game->UnitPlaceAtWaypointAndForget(e.unit, e.start);
    for (const auto& e : groups[group]) Game->UnitSetDistractedMode3(e.unit);
    for (const auto& e : groups[group]) Game->UnitSetWaypoint(e.unit, e.goal);
    for (const auto& e : groups[group]) Game->UnitSetAIState(e.unit, 0);
}

void CutSceneEnded() {
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    // Music 24 is played after each kind of scene; the spotted case then replaces it with 25.
    Game->SoundPlayMusic(banks.standard.music, 24, 1);
    // The kind was stored when the scene was started, and it chooses the follow-up.
    switch (s.cutScene) {
    case CS_ROPE_SIGNAL: s.escape |= EF_ROPE_SCENE_ENDED; break;
    case CS_ROPE_PULLED: RopePulledFollowUp(); break;
    case CS_SPOTTED:
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        Game->SoundPlayMusic(banks.standard.music, 25, 1);
        Game->MissionEnd(1, 0);
        break;
    case CS_KEY:
        Game->PlayerGiveItem(327);
        Complete(OBJ_A);
        Show(OBJ_B, 1);
        // The key scene is what opens the distraction, so 453's offer follows from having talked
        // to 452.
        ActivateDistraction();
        break;
    case CS_COMPLETE:
        Game->ScreenFadeOut(0.0f, 0, 0, 0);
        MissionSucceed(banks.standard.music);
        break;
    case CS_SWAP: SwapPlayer(); break;
    default: break;
    }
}

// The range takes in 381, the second player; callers that must leave out the unit being played
// test Player() themselves.
bool IsEscapee(int32_t unit) { return unit == kFirstPlayer || (unit >= 377 && unit <= 381); }

// An escapee seen during the escape: the spotted cut-scene, whose end fails the mission; the rope
// state falls back to 0 whether or not it could start.
void EscapeeSpotted(int32_t unit) {
    LevelState& s = levelState;
    if (unit == Player() || !IsEscapee(unit) || s.ropeState < 1 || s.ropeState > 6) return;
    // Once the mission has an end state, a sighting no longer starts a scene.
    if (Game->MissionGetEndState() != 0) return;
    // Two rope states share a scene: 1 and 2 give 01, 3 and 4 give 02, 5 and 6 give 03. The state
    // is read before it is reset below, and that reset keeps a second sighting from starting
    // another scene.
    const char* name = s.ropeState <= 2   ? "Level13_Escapees_Spotted01"
                       : s.ropeState <= 4 ? "Level13_Escapees_Spotted02"
                                          : "Level13_Escapees_Spotted03";
    StartLevelCutScene(name, CS_SPOTTED);
    s.ropeState = 0;
}

// ---- Conversations --------------------------------------------------------------------------------

void PlayerLineEnded(int32_t line) {
    // Switches on the tracked line that has just ended, and either starts the reply or clears the
    // line. The talk with 451, for example, runs 773, the player's 775, then 774, passing between
    // here and OtherLineEnded.
    switch (line) {
    case 775:
        Game->UnitRequestAction(451, 160);
        SayLine(451, 774);
        break;
    case 776:
    case 852:
    case 853:
    case 994: ClearLine(); break;
    case 791: SayLine(453, 1000); break;
    case 806:
        // Unit 473 enters the level when 806 ends. WaypointReached sets its AI state when it gets
        // to 224.
        Game->HLOActivate(473);
        Game->UnitSetWaypoint(473, 224);
        Game->UnitResumeWaypoints(473);
        AddProximity(473);
        ClearLine();
        break;
    case 1001:
        Game->UnitSetTarget(375, Player());
        SayLine(375, 784);
        break;
    default: break;
    }
}

void HutChatterEnded(int32_t unit) {
    LevelState& s = levelState;
    // The two units take turns in a fixed order: 447 says 768, 446 says 771, 447 says 769, 446
    // says 772 and 447 says 770. After 770 the stored line goes to 0 and timer 6 starts.
    const int32_t line = s.hutChatterLine;
    if (unit == 446 && (line == 771 || line == 772)) {
        Game->UnitRequestAction(446, 156);
        ChatterLine(447, line == 771 ? 769 : 770);
    } else if (unit == 447 && (line == 768 || line == 769)) {
        Game->UnitRequestAction(447, 156);
        ChatterLine(446, line == 768 ? 771 : 772);
    } else if (unit == 447 && line == 770) {
        Game->UnitRequestAction(447, 156);
        s.hutChatterLine = 0;
        TimerStart(Timers(), 6);
    }
}

void OtherLineEnded(int32_t unit) {
    LevelState& s = levelState;
    // The blocking conversations go by this tracked line. The chatter pairs 446/447 and 474/475
    // keep their own last line and do not look at it.
    const int32_t line = s.trackedLine;
    Game->UnitClearTarget(unit);
    switch (unit) {
    case 325:
        if (line == 802 || line == 803) ClearLine();
        break;
    case 375:
        if (line == 777) {
            SayLine(Player(), 1001);
        } else if (line == 784 || line == 785) {
            ClearLine();
        }
        break;
    case 377:
        if (line == 786) {
            Game->UnitRequestAction(451, 160);
            SayLine(378, 787);
        }
        break;
    case 378:
        if (line == 787) ClearLine();
        break;
    case 380:
        if (line == 817) ClearLine();
        break;
    case 446:
    case 447: HutChatterEnded(unit); break;
    case 451:
        if (line == 773) {
            SayLine(kFirstPlayer, 775);
        } else if (line == 774) {
            ClearLine();
        }
        break;
    case 452:
        if (line == 788 || line == 789 || line == 808) ClearLine();
        break;
    case 453:
        // While timer 0 runs, 453 says 851 again each time a line of its ends, so the call repeats
        // until the timer stops.
        if (TimerRunning(Timers(), 0)) {
            Game->UnitSayDefault(453, 851, banks.standard.speech, 1200.0f);
        } else if (line == 790) {
            Game->UnitSetTarget(453, Player());
            SayLine(kFirstPlayer, 791);
        } else if (line == 1000) {
            Game->UnitSetTarget(453, Player());
            // The answer comes back as EvScreenOpened and goes to DistractionAnswered, which
            // returns control to the player.
            Game->HudOpenBox();
            ClearLine();
        }
        break;
    case 459:
        if (line != 792 && line != 793) break;
        // Objective H is moved to unit 380 and region 69 once; EF_H_ON_380 keeps later talks with
        // 459 from doing it again.
        if (!(s.escape & EF_H_ON_380) && Game->MissionCheckObjective(Objective(OBJ_H), 1, 0) == 1) {
            Game->MissionSetObjectiveUnit(Objective(OBJ_H), 380);
            Game->MissionSetObjectiveRegion(Objective(OBJ_H), 69);
            s.escape |= EF_H_ON_380;
        }
        ClearLine();
        break;
    case 474:
        // A bench exchange is two lines long: 823 is answered by 825 and 824 by 826, and the end
        // of 475's line clears the stored one.
        if (s.benchChatterLine == 823) {
            Game->UnitRequestAction(474, 159);
            Game->UnitSetAIState(474, 13);
            ChatterLine(475, 825);
        } else if (s.benchChatterLine == 824) {
            Game->UnitRequestAction(474, 159);
            ChatterLine(475, 826);
        } else {
            s.benchChatterLine = 0;
        }
        break;
    case 475:
        Game->UnitRequestAction(475, 159);
        Game->UnitSetAIState(475, 13);
        s.benchChatterLine = 0;
        break;
    default: break;
    }
}

void DistractionAnswered(int32_t accepted) {
    LevelState& s = levelState;
    Game->UnitClearTarget(453);
    Game->PlayerSetControl(1);
    // A refusal leaves the state at DS_OFFERED, so ContextQuery can offer the talk with 453 again.
    if (accepted != 1) {
        SayLine(Player(), 853);
        s.distractionState = DS_OFFERED;
        return;
    }
    // The objectives move on at the first acceptance. 453 can come back and be sent again, and a
    // later acceptance then just triggers the distraction.
    if (!(s.progress & PF_DISTRACTION_ACCEPTED)) {
        Complete(OBJ_B);
        Show(OBJ_C, 1);
        Show(OBJ_H, 0);
        s.progress |= PF_DISTRACTION_ACCEPTED;
    }
    SayLine(Player(), 852);
    Game->MissionSetDistractionActive(s.distractionRecord, 0);
    TriggerDistraction();
}

void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    if (unit == 188 && waypoint == 148) {
        Game->UnitStopSpeech(188);
        Game->UnitSayDefault(188, 993, banks.standard.speech, 600.0f);
        Game->GruntStepToWaypoint(188, 148);
        Game->UnitRequestAction(188, 288);
    } else if ((unit == 199 && waypoint == 117) || (unit == 325 && waypoint == 114)) {
        Game->UnitSetRotationFromWaypoint(unit, waypoint);
    } else if (unit == 358 && (waypoint == 140 || waypoint == 141)) {
        Game->UnitResumeWaypoints(358);
    } else if (unit == 358 && waypoint == 144) {
        TimerStart(Timers(), 3);
    } else if (((unit == kFirstPlayer || unit == 377) && waypoint == 167) || (unit == 378 && waypoint == 166)) {
        EscapeeArrived(unit);
        Game->UnitSetDistractedMode0(unit);
    } else if (unit == 453 && (waypoint == 107 || waypoint == 108)) {
        Game->UnitResumeWaypoints(453);
    } else if (unit == 453 && waypoint == 112) {
        Game->UnitSetTarget(453, 325);
        Game->UnitRequestAction(453, 309);
        s.progress |= PF_453_AT_112;
    } else if (unit == 453 && waypoint == 113 && s.distractionState == DS_OVER && !(s.progress & PF_ITEM351)) {
        Game->UnitEndDistracted(453);
        Game->UnitSetWaypoint(453, -1);
        Game->UnitSetAIState(453, 2);
        Game->MissionSetDistractionActive(s.distractionRecord, 1);
        s.distractionState = DS_OFFERED;
    }
    if (waypoint == 109 || waypoint == 142 || waypoint == 224) Game->UnitSetAIState(unit, 0);
}

// The units whose death or surrender fails the mission: the one being played, the escapees and
// 453.
bool NeededForEscape(int32_t unit) { return unit == Player() || IsEscapee(unit) || unit == 453; }

void LevelRestored() {
    LevelState& s = levelState;
    // After the swap the saved player is 381, so the roles of both units are set again from
    // playerUnit.
    if (s.playerUnit == kSecondPlayer) {
        Game->HLOSetPlayer(kFirstPlayer, 2);
        Game->HLOSetPlayer(kSecondPlayer, 0);
    }
    // A line that was being spoken at the save is said again, because its end event is what moves
    // the conversation on.
    if (s.trackedSpeaker == -1) {
        ClearLine();
    } else {
        SayLine(s.trackedSpeaker, s.trackedLine);
    }
    // The lights, the ladder and the alliance are set again from their saved flags.
    SetCampLights((s.control & CF_CAMP_LIGHTS) ? 1 : 0);
    Game->LadderSetEnabled(374, (s.progress & PF_SWAP_STARTED) ? 1 : 0);
    if (s.progress & PF_ROPE_MADE) Game->SidesSetAllied(1, 2);
    // The attack of 241 on 453 is ordered again if the distraction was running and timer 9 had
    // stopped.
    if (s.distractionState == DS_RUNNING && !TimerRunning(Timers(), 9)) {
        Game->UnitAttackFor(241, 453, 4);
        Game->UnitSetScriptValueA(241, 1);
    }
    // A slot of -1 is free and is skipped; units found dead are dropped from the list.
    for (const int32_t unit : s.proximity) {
        if (unit != -1 && Game->UnitIsDead(unit) == 1) RemoveProximity(unit);
    }
    if (TimerRunning(Timers(), 0)) Game->UnitSayDefault(453, 851, banks.standard.speech, 1200.0f);
}

}  // namespace

// Entry point for the game's events: args holds the fields of the event named by code, and queries
// are answered by writing into it. Returns 1 for each code listed and 0 for the rest.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: StartMission(); return 1;
    case EvUnitKilled::code: {
        const int32_t unit = args[EvUnitKilled::unit];
        // These units fail the mission when killed but, unlike those in NeededForEscape, not when
        // they surrender.
        const bool prisoner = unit == 443 || unit == 446 || unit == 447 || unit == 451 || unit == 452 || unit == 474 ||
                              unit == 475;
        if (NeededForEscape(unit) || prisoner) FailMission();
        return 1;
    }
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
        if (args[EvUnitArrived::unit] == 199 && Game->UnitNearWaypoint(199, 117, 50.0f) == 1) {
            Game->UnitSetRotationFromWaypoint(199, 117);
        } else if (args[EvUnitArrived::unit] == 325 && TimerRunning(Timers(), 0)) {
            SayLine(325, 803);
        }
        return 1;
    case EvCompleteLevel::code: MissionSucceed(banks.standard.music); return 1;
    case EvMovieEnded::code: CutSceneEnded(); return 1;
    case EvContextActionUsed::code: ContextAction(args[EvContextActionUsed::unit]); return 1;
    case EvDoorChanged::code:
        // The closing of door 221 draws guard 325 if he is within 300 of it, the detection monitor
        // is off and lights-out has not been reached.
        if (args[EvDoorChanged::door] == 221 && args[EvDoorChanged::state] == 0 &&
            !(s.progress & PF_LIGHTS_OUT_REACHED) && Game->DetectionMonitorIsEnabled() == 0 &&
            Game->UnitsWithinRange(325, 221, 300.0f, 1) == 1) {
            Game->UnitSetAIState(325, 2);
            Game->UnitLookAt(325, 221);
        }
        return 1;
    case EvVehicleBoarded::code:
        if (OnTrolley(args[EvVehicleBoarded::unit], args[EvVehicleBoarded::vehicle])) {
            // Objects 454 to 457 are active just while the player rides a trolley; EvVehicleLeft
            // turns them off again.
            for (int32_t object = 454; object <= 457; ++object) Game->HLOActivate(object);
            Game->PlayerRequestMovementMode(0);
            s.control |= CF_ON_TROLLEY;
        }
        return 1;
    case EvVehicleLeft::code:
        if (OnTrolley(args[EvVehicleLeft::unit], args[EvVehicleLeft::vehicle])) {
            for (int32_t object = 454; object <= 457; ++object) Game->HLODeactivate(object);
            Game->UnitSetFlagH(args[EvVehicleLeft::vehicle], 0);
            s.control &= ~CF_ON_TROLLEY;
        }
        return 1;
    case EvSpeechEnded::code:
        // The player's lines are told apart by line number alone, the others by speaker first.
        if (args[EvSpeechEnded::unit] == Player()) {
            PlayerLineEnded(s.trackedLine);
        } else {
            OtherLineEnded(args[EvSpeechEnded::unit]);
        }
        return 1;
    case EvSighting::code:
        // A sighting of the player is answered with 10, or 0 while CF_PERMITTED is set. For
        // another unit the answer is 0, but an escapee seen may end the mission.
        if (args[EvSighting::seen] == Player()) {
            args[EvSighting::answer] = (s.control & CF_PERMITTED) ? 0 : 10;
        } else {
            args[EvSighting::answer] = 0;
            EscapeeSpotted(args[EvSighting::seen]);
        }
        return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 0; return 1;
    case EvContextActionQuery::code:
        if (args[EvContextActionQuery::unit] == Player()) {
            args[EvContextActionQuery::answer] = 0;
            args[EvContextActionQuery::answer] = ContextQuery();
        }
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = 1; return 1;
    case EvLeaveVehicleQuery::code: {
        const int32_t vehicle = args[EvLeaveVehicleQuery::vehicle];
        // Each trolley can be left in one region: 399 in region 74 and 400 in region 73. Other
        // vehicles can be left anywhere.
        if (vehicle == 399) {
            args[EvLeaveVehicleQuery::answer] = Game->PlayerInRegion(74) == 1 ? 1 : 0;
        } else if (vehicle == 400) {
            args[EvLeaveVehicleQuery::answer] = Game->PlayerInRegion(73) == 1 ? 1 : 0;
        } else {
            args[EvLeaveVehicleQuery::answer] = 1;
        }
        return 1;
    }
    case EvSurrenderQuery::code: {
        const int32_t unit = args[EvSurrenderQuery::unit];
        // 323 surrenders with action 124, 381 with 125 and the rest with 126.
        args[EvSurrenderQuery::action] = unit == kFirstPlayer ? 124 : unit == kSecondPlayer ? 125 : 126;
        args[EvSurrenderQuery::answer] = 1;
        return 1;
    }
    case EvUnitSurrendered::code:
        if (NeededForEscape(args[EvUnitSurrendered::unit])) FailMission();
        return 1;
    case EvAlarmTimeoutQuery::code: args[EvAlarmTimeoutQuery::answer] = s.hutRegion; return 1;
    case EvTimedActionCancelled::code: ActionCancelled(); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = (s.control & CF_PERMITTED) ? 1 : 0; return 1;
    case EvScreenOpened::code: DistractionAnswered(args[EvScreenOpened::open]); return 1;
    case EvUnitFellAsleep::code:
        if (args[EvUnitFellAsleep::unit] == 393) {
            if (Game->GruntIsCaptured(393) == 0) Game->UnitRequestAction(393, 0);
            Game->SeatSitDown(150, 393, 1);
        }
        return 1;
    case EvUnitHurt::code:
        if (args[EvUnitHurt::unit] == 188) {
            const int32_t state = Game->UnitGetMovementState(188);
            // Being hurt in one of these three movement states breaks off what 188 is doing and
            // ends its distracted state.
            if (state == 301 || state == 302 || state == 303) {
                Game->UnitRequestAction(188, 0);
                Game->UnitEndDistracted(188);
            }
        } else if (args[EvUnitHurt::unit] == 325) {
            DistractionOver();
        }
        return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    // These events are reported as handled although the level does nothing for them.
    case EvSpawnZoneEntered::code:
    case EvSpeechQueueEnded::code:
    case EvAlarmNoise::code:
    case EvSearchOver::code:
    case EvIdCheckJudged::code:
    case EvIdleAtPost::code:
    case EvUnitWoke::code: return 1;
    default: return 0;
    }
}
