// LevelA: the event handler, the context actions, the ends of the cut-scenes and of the
// conversations, and what a restore re-applies.
#include "levels/LevelA/LevelA.h"

namespace {

// Item ids. kBurnItem gives way to kBurntItem when the lighter animation ends, and that also makes
// kJumpItem visible and available.
constexpr int32_t kExtinguisher = 33;
constexpr int32_t kBurnItem = 14;
constexpr int32_t kBurntItem = 15;
constexpr int32_t kLighter = 36;
constexpr int32_t kJumpItem = 32;

void Complete(ObjectiveIndex index) { Game->MissionCompleteObjective(Objective(index)); }
void Show(ObjectiveIndex index) { Game->MissionShowObjective(Objective(index), 0); }

bool NearWaypoint(int32_t waypoint) { return Game->UnitNearWaypoint(kPlayer, waypoint, 100.0f) == 1; }
bool InMovementMode0() { return Game->UnitIsMovementMode0(kPlayer) != 0; }

void InitialiseMission() {
    Game->SeatAdd(31);
    // The seat is added on every mission start, but the crewman is put on it on a fresh start, not
    // after a restore.
    if (!restoredFromSave) Game->SeatSitDown(31, kCrewman, 1);
}

// ---- Context actions ---------------------------------------------------------------------------------

int32_t ContextAction(int32_t preset) {
    // Answers the number of the action on offer: 35 to put out a fire, 19 to burn item 14, 17 to
    // talk to the crewman. The first that fits wins, and if none does the preset goes back
    // unchanged. ActionPerformed needs a case for each number answered here.
    const uint32_t story = levelState.sg_storyFlags;
    // Waypoint 1 belongs to fire 1 and waypoint 3 to fire 2; a fire that is out no longer offers
    // the action.
    if (!InMovementMode0() && Game->GruntIsHolding(kPlayer, kExtinguisher) == 1 &&
        ((!(story & SF_FIRE1_OUT) && NearWaypoint(1)) || (!(story & SF_FIRE2_OUT) && NearWaypoint(3)))) {
        return 35;
    }
    // SF_LIGHTER closes this action while the lighter is in use, and SF_ITEM14_BURNT closes it
    // afterwards.
    if (!(story & (SF_ITEM14_BURNT | SF_LIGHTER)) && (story & SF_ABANDON) && !InMovementMode0() && NearWaypoint(23) &&
        Game->UnitCanTakeAction(kPlayer, 116) == 1) {
        return 19;
    }
    // FireCountdown clears SF_GUNNER_DEAD, so that flag blocks talking until the countdown starts;
    // taking item 32 closes it for the rest of the level.
    if (!(story & (SF_GUNNER_DEAD | SF_ITEM32_TAKEN)) && CrewQuiet() &&
        Game->UnitInViewCone(kPlayer, kCrewman, 0, 90.0f, 1, 0) != 0) {
        return 17;
    }
    return preset;
}

// The line depends on how far the story has come: with the extinguisher taken and a fire still
// burning, for example, it is 801. SpeechFinished must list each line said here, because it ends
// action 313 and clears the blocking line.
void TalkToCrew() {
    const uint32_t story = levelState.sg_storyFlags;
    Game->UnitRequestAction(kCrewman, 313);
    if (!(story & SF_EXTINGUISHER_TAKEN) && !(story & SF_GUNNER_DEAD)) {
        SayLine(kCrewman, 857);
    } else if ((story & SF_EXTINGUISHER_TAKEN) && !(story & SF_FIRES_OUT)) {
        SayLine(kCrewman, 801);
    } else if ((story & SF_FIRES_OUT) && !(story & SF_ABANDON)) {
        SayLine(kCrewman, 806);
    } else if ((story & SF_ABANDON) && !(story & SF_ITEM14_BURNT)) {
        SayLine(kCrewman, 816);
    } else if ((story & SF_ITEM14_BURNT) && !(story & SF_ITEM32_TAKEN)) {
        SayLine(kCrewman, 817);
    }
}

// If action 116 is refused, nothing changes and the player can try again. Otherwise SF_LIGHTER
// marks the time until AnimationFinished sees state 127 and swaps item 14 for item 15.
void UseLighter() {
    LevelState& s = levelState;
    if (Game->UnitRequestAction(kPlayer, 116) != 1) return;
    Game->PlayerCameraLeaveMode4();
    Game->PlayerLockViewToggle(1);
    Game->ItemSetVisible(kBurnItem, 0);
    Game->GruntGiveItem(kPlayer, kLighter);
    Game->GruntSelectItemByKey(kPlayer, kLighter);
    s.sg_effectFlags |= EF_HIDE_PANEL_D;
    Game->GruntStepToWaypoint(kPlayer, 23);
    StartConversation(8);
    s.sg_storyFlags |= SF_LIGHTER;
}

// Fire 1 consists of emitter 0, object 40 and the flare emitter 9, all stopped here. Both fire 1
// bits must be set, because Extinguish asks for the pair before it completes objective B.
void FireOneOut() {
    LevelState& s = levelState;
    // Spreads the panel slots over 1.3 seconds. kSteps has 13 entries, so the range from
    // SLOT_PANEL_FIRST to SLOT_PANEL_LAST must not be longer.
    for (int32_t slot = SLOT_PANEL_FIRST; slot <= SLOT_PANEL_LAST; ++slot) {
        static const float kSteps[] = {100.0f, 200.0f, 300.0f, 400.0f, 500.0f, 600.0f, 699.0f,
                                       800.0f, 899.0f, 1000.0f, 1100.0f, 1200.0f, 1299.0f};
        Arm(slot, kSteps[slot - SLOT_PANEL_FIRST]);
    }
    s.sg_effectFlags &= ~EF_FIRE1_FLARE;
    Disarm(SLOT_FLARE_END);
    Disarm(SLOT_FLARE_STOP);
    Game->EmitterStop(9, 1);
    Game->HLODeactivate(40);
    Game->EmitterStop(0, 1);
    // LevelRestored sets this blend to 1 as long as fire 1 is not out.
    Game->GruntSetBlend(kBurningGunner, 0.0f);
    s.sg_storyFlags |= SF_FIRE1_OUT | SF_FIRE1_OUT_B;
    s.sg_progressFlags &= ~PF_AT_FIRE1;
    Game->MissionSetObjectiveRegion(Objective(OBJ_B), 12);
    Game->MissionSetObjectiveValue(Objective(OBJ_B), 3);
}

// The counterpart for fire 2: emitter 2 and object 42, which GunnerLeaves started, and the flare
// emitter 7.
void FireTwoOut() {
    LevelState& s = levelState;
    // Clears fire 1's flare bit here too, as the level always has; fire 2's slots are cleared.
    s.sg_effectFlags &= ~EF_FIRE1_FLARE;
    Disarm(SLOT_FLARE_END);
    Disarm(SLOT_FLARE_STOP);
    Game->EmitterStop(7, 1);
    Game->HLODeactivate(42);
    Game->EmitterStop(2, 1);
    s.sg_progressFlags &= ~PF_AT_FIRE2;
    s.sg_storyFlags |= SF_FIRE2_OUT;
}

// Extinguish calls this repeatedly while the action runs; the bit lets just the first call start
// the emitter and arm the slots. The 2500 ms of SLOT_FLARE_END match the length of the timed
// action.
void Flare(int32_t emitter, uint32_t bit) {
    LevelState& s = levelState;
    if (s.sg_effectFlags & bit) return;
    Arm(SLOT_FLARE_STOP, 100.0f);
    Arm(SLOT_FLARE_END, 2500.0f);
    Game->EmitterRestart(emitter);
    s.sg_effectFlags |= bit;
}

// Works in two stages over repeated uses of action 35. With SF_EXTINGUISHING clear it starts a
// 2500 ms timed action; after that each call asks whether it is done, and until then keeps the
// flare going. The finish goes by the PF_AT_FIRE flag recorded at the start, not by which fire is
// nearer now.
void Extinguish() {
    LevelState& s = levelState;
    const bool atOne = NearWaypoint(1);
    if (!atOne && !NearWaypoint(3)) return;
    if (!(s.sg_storyFlags & SF_EXTINGUISHING)) {
        // A refused action leaves the flags as they were, so the next use begins afresh.
        if (Game->UnitRequestAction(kPlayer, 217) == 0) return;
        if (atOne) {
            Game->GruntStepToWaypoint(kPlayer, 1);
            s.sg_progressFlags |= PF_AT_FIRE1;
        } else {
            Game->GruntStepToWaypoint(kPlayer, 3);
            s.sg_progressFlags |= PF_AT_FIRE2;
        }
        Game->PlayerStartTimedAction(kPlayer, 10, banks.level, 993, 218, 231, 2500.0f);
        s.sg_storyFlags |= SF_EXTINGUISHING;
        s.sg_progressFlags |= PF_EXTINGUISHING_STARTED;
        return;
    }
    if (Game->PlayerTimedActionDone() == 1) {
        s.sg_storyFlags &= ~SF_EXTINGUISHING;
        Game->UnitRequestAction(kPlayer, 219);
        Game->PlayerSetOptionWord(1);
        if (s.sg_progressFlags & PF_AT_FIRE1) {
            FireOneOut();
        } else if (s.sg_progressFlags & PF_AT_FIRE2) {
            FireTwoOut();
        }
        // If fire 2 goes out first, the two fire 1 bits are still missing, and objective B waits
        // for the other fire.
        const uint32_t allOut = SF_FIRE1_OUT | SF_FIRE1_OUT_B | SF_FIRE2_OUT;
        if ((s.sg_storyFlags & allOut) == allOut) {
            Complete(OBJ_B);
            // Stops the 45-second limit and the reminder that FireCountdown armed.
            Disarm(SLOT_FIRE_LIMIT);
            Disarm(SLOT_FIRE_REMINDER);
            Game->HudStartTimer(0);
            Arm(SLOT_JETTISON, 500.0f);
            s.sg_storyFlags |= SF_FIRES_OUT;
        }
        Game->HudSetValue(0);
        return;
    }
    if (s.sg_progressFlags & PF_AT_FIRE1) {
        Flare(9, EF_FIRE1_FLARE);
    } else if (s.sg_progressFlags & PF_AT_FIRE2) {
        Flare(7, EF_FIRE2_FLARE);
    }
}

void ActionPerformed(int32_t action) {
    switch (action) {
    case 17: TalkToCrew(); break;
    case 19: UseLighter(); break;
    case 35: Extinguish(); break;
    default: break;
    }
}

// Undoes an extinguishing that was broken off: the flare stops, the fire's own emitter starts
// again and the flags are cleared. ContextAction can then offer the same fire once more, and it
// takes the full 2500 ms again.
void ActionCancelled() {
    LevelState& s = levelState;
    if (!(s.sg_storyFlags & SF_EXTINGUISHING)) return;
    if (s.sg_progressFlags & PF_AT_FIRE1) {
        Game->EmitterStop(9, 1);
        Disarm(SLOT_FLARE_STOP);
        Game->EmitterRestart(0);
        s.sg_progressFlags &= ~PF_AT_FIRE1;
    } else if (s.sg_progressFlags & PF_AT_FIRE2) {
        Game->EmitterStop(7, 1);
        Disarm(SLOT_FLARE_STOP);
        Game->EmitterRestart(2);
        s.sg_progressFlags &= ~PF_AT_FIRE2;
    }
    s.sg_effectFlags &= ~EF_FIRE1_FLARE;
    Disarm(SLOT_FLARE_END);
    // The hint is shown the first time and not after the mission has failed.
    if (!(s.sg_progressFlags & PF_HINT_CANCELLED) && !(s.sg_storyFlags & SF_FAILED)) {
        Game->HudShowMessageFormatted(0xCEE14FC1u, 0, Game->LocaleGetCodeString(5));
        s.sg_progressFlags |= PF_HINT_CANCELLED;
    }
    s.sg_storyFlags &= ~SF_EXTINGUISHING;
    Game->UnitRequestAction(kPlayer, 219);
    Game->PlayerSetOptionWord(1);
    Game->HudSetValue(0);
}

// ---- Items, animations, speech ------------------------------------------------------------------------

void ItemTaken(int32_t item) {
    LevelState& s = levelState;
    if (item == kJumpItem) {
        Complete(OBJ_E);
        Show(OBJ_F);
        s.sg_storyFlags |= SF_ITEM32_TAKEN;
    } else if (item == kExtinguisher) {
        Complete(OBJ_A);
        Arm(SLOT_EXTINGUISHER_HINT, 4000.0f);
        // ContextAction offers action 35 for an extinguisher that is held, so it is selected as
        // soon as it is taken.
        Game->GruntSelectItemByKey(kPlayer, kExtinguisher);
        s.sg_storyFlags |= SF_EXTINGUISHER_TAKEN;
    }
    s.sg_effectFlags |= EF_HIDE_PANEL_D;
}

// Items 14 and 15 cannot be picked up, and item 32 not before item 14 is burnt; other items may be
// taken.
int32_t TakeAnswer(int32_t item) {
    if (item == kBurnItem || item == kBurntItem) return 0;
    if (item == kJumpItem) return (levelState.sg_storyFlags & SF_ITEM14_BURNT) ? 1 : 0;
    return 1;
}

// LevelRestored runs this again when EF_CONTROL_GIVEN is set, so whatever is added here must bear
// repeating.
void GiveControl() {
    Game->PlayerSetScriptMode(1);
    Game->PlayerSetControl(1);
    Game->PlayerSetScriptWord(1);
    Game->PlayerLockViewToggle(0);
    Game->HLOActivate(72);
}

// Tells which animation ended by the unit's movement state: 228 hands control to the player, 127
// finishes the burning of item 14. Other states change nothing beyond the script mode.
void AnimationFinished(int32_t unit) {
    LevelState& s = levelState;
    Game->PlayerSetScriptMode(1);
    const int32_t state = Game->UnitGetMovementState(unit);
    if (state == 228) {
        GiveControl();
        s.sg_effectFlags |= EF_CONTROL_GIVEN;
    } else if (state == 127) {
        Game->PlayerLockViewToggle(0);
        Game->GruntRemoveItemById(kPlayer, kLighter);
        Game->HLODeactivate(kBurnItem);
        Game->HLOActivate(kBurntItem);
        Game->ItemSetVisible(kJumpItem, 1);
        Game->SoundPlay(banks.lighter, 1957);
        SayLine(kPlayer, 775);
        Complete(OBJ_D);
        // One write trades SF_LIGHTER for SF_ITEM14_BURNT, which is what TakeAnswer needs before
        // it allows item 32.
        s.sg_storyFlags = (s.sg_storyFlags & ~SF_LIGHTER) | SF_ITEM14_BURNT;
        s.sg_progressFlags |= PF_SHOW_E_AFTER_775;
    }
}

// Sends the gunner off toward waypoint 63 and starts fire 2. SF_GUNNER_LEFT keeps this to one
// time, while the line is cleared in any case. A later arrival at waypoint 64 leads to KillGunner
// through LevelOnEvent.
void GunnerLeaves() {
    LevelState& s = levelState;
    if (!(s.sg_storyFlags & SF_GUNNER_LEFT)) {
        Game->UnitRequestAction(kGunner, 0);
        Game->UnitStartDistracted(kGunner, 65);
        Game->UnitSetWaypoint(kGunner, 63);
        Game->UnitSetAIState(kGunner, 0);
        Game->UnitSetDistractedMode3(kGunner);
        Game->EmitterRestart(2);
        Game->HLOActivate(42);
        s.sg_storyFlags |= SF_GUNNER_LEFT;
    }
    ClearLine();
}

void FireCountdown() {
    LevelState& s = levelState;
    ClearLine();
    if (!(s.sg_storyFlags & SF_GUNNER_DEAD)) return;
    Arm(SLOT_FIRE_LIMIT, 45000.0f);
    Arm(SLOT_FIRE_REMINDER, 30000.0f);
    Game->HudStartTimer(45000);
    Show(OBJ_A);
    Show(OBJ_B);
    Game->UnitRequestAction(kCrewman, 313);
    SayLine(kCrewman, 856);
    s.sg_storyFlags &= ~SF_GUNNER_DEAD;
}

// Chains the story's single lines, the end of one starting the next: 850 leads to the gunner's 854
// and that to GunnerLeaves, while 855 leads to the countdown with 856 and that to the player's
// 851.
void SpeechFinished(int32_t unit) {
    LevelState& s = levelState;
    // Conversations end through ConversationEnded, so speech inside one must not move this chain
    // on.
    if (s.sg_conversation != 0 || s.sg_gameOrMovieStatus == 0) return;
    const int32_t line = LastLine();
    if (unit == kCrewman) {
        switch (line) {
        case 857:
        case 800:
        case 801:
        case 806:
        case 816:
        case 817:
            Game->UnitRequestAction(kCrewman, 0);
            ClearLine();
            break;
        case 856:
            Game->UnitRequestAction(kCrewman, 0);
            // The old line is cleared before the next is said; the other way round would clear the
            // new one.
            ClearLine();
            SayLine(kPlayer, 851);
            break;
        default: break;
        }
    } else if (unit == kPlayer) {
        switch (line) {
        case 850:
            if (!(s.sg_storyFlags & SF_LEAD_HIT)) break;
            Game->UnitRequestAction(kGunner, 315);
            ClearLine();
            SayLine(kGunner, 854);
            break;
        case 851: ClearLine(); break;
        case 855: FireCountdown(); break;
        case 775:
            if (s.sg_progressFlags & PF_SHOW_E_AFTER_775) {
                Show(OBJ_E);
                s.sg_progressFlags &= ~PF_SHOW_E_AFTER_775;
            }
            ClearLine();
            break;
        default: break;
        }
    } else if (unit == kGunner && line == 854) {
        GunnerLeaves();
    }
}

// Requests a fighter from each pool and raises PF_SEQUENCE_UPDATE, so FlightUpdate serves both on
// its next pass. Slots 6 to 9 run from here until EndFighterBattle disarms them.
void BattleBegins() {
    LevelState& s = levelState;
    s.sg_effectFlags &= ~(EF_UNUSED_10000 | EF_FLAK_HITS);
    Disarm(SLOT_FLAK_HIT);
    Show(OBJ_C);
    s.sg_progressFlags |= PF_LAUNCH_POOL1 | PF_LAUNCH_POOL2 | PF_SEQUENCE_UPDATE;
    Arm(6, 5000.0f);
    Arm(7, 10000.0f);
    Arm(8, 20000.0f);
    Arm(9, 30000.0f);
}

// Conversations 1 and 2 push the story on; the others just end. Zeroing the number lets
// SpeechFinished react to single lines again.
void ConversationEnded() {
    LevelState& s = levelState;
    switch (s.sg_conversation) {
    case 1: HitLeadBomber(); break;
    case 2: BattleBegins(); break;
    default: break;
    }
    s.sg_conversation = 0;
}

// ---- Cut-scenes -------------------------------------------------------------------------------------------

void CutSceneEnded() {
    // Goes back to status 2 and sets up what follows the finished cut-scene: 1 leads to the first
    // conversation after 3 seconds, 2 to the air battle by way of conversation 2, and 3 to the
    // bail-out.
    LevelState& s = levelState;
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.music, 24, 0);
    s.sg_effectFlags |= EF_HIDE_PANEL_D;
    Disarm(SLOT_CUTSCENE_FLAK);
    switch (s.sg_lastMovie) {
    case 1:
        Arm(SLOT_CONVERSATION1, 3000.0f);
        Game->ScreenFadeIn(3000.0f, 0, 0, 0);
        break;
    case 2:
        static const int32_t kRemoved[] = {107, 106, 105, 108, 109, 13};
        for (const int32_t id : kRemoved) Game->HLODeactivate(id);
        Game->GruntExitVehicle(37);
        Game->GruntExitVehicle(37);
        Game->HLODeactivate(37);
        Game->HLOActivate(16);
        Game->UnitSetFlagH(kTalkObject, 1);
        StartConversation(2);
        RestartBobbing();
        break;
    case 3:
        Game->UnitRequestAction(kCrewman, 156);
        // The event for unit 143 leaving its vehicle makes LevelOnEvent deactivate it.
        Game->GruntExitVehicle(143);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 172);
        s.sg_flakBursts = 1;
        Complete(OBJ_C);
        Show(OBJ_D);
        Game->BlastAtWaypointOnModel(25, kPlayer, 500.0f, 0.0f, 0x4000);
        Game->BlastAtWaypointOnModel(84, kPlayer, 500.0f, 0.0f, 0x4000);
        Game->ItemSetVisible(kBurnItem, 1);
        Game->MusicSetIntensity(2.5f);
        Game->CameraSetEffectValue(5.0f, 0);
        StartConversation(7);
        Arm(SLOT_BURN_REMINDER, 36000.0f);
        // The slot holds the limit and the HUD timer shows it, so the two values must agree.
        Arm(SLOT_BAIL_LIMIT, 35000.0f);
        Game->HudStartTimer(35000);
        s.sg_effectFlags |= EF_FLAK_HITS;
        // A random delay of 2 to 6 seconds, turned into the milliseconds that Arm expects.
        Arm(SLOT_FLAK_HIT, Game->RandomFloat(2.0f, 6.0f) * 1000.0f);
        RestartBobbing();
        break;
    default: break;  // 0 and 4: nothing more; any other number is not the level's
    }
}

// ---- After a load -----------------------------------------------------------------------------------------

void LevelRestored() {
    // Puts back what the flags in the block describe but do not themselves restore: speech, hats,
    // the burning gunner's look, and the player's camera and view.
    LevelState& s = levelState;
    if (s.sg_lastSpeaker == -1) {
        ClearLine();
    } else {
        SayLine(s.sg_lastSpeaker, LastLine());
    }
    // Conversations 1 and 2 start over, since their ends lead to HitLeadBomber and BattleBegins.
    // The others have no such consequence and are dropped.
    if (s.sg_conversation == 1 || s.sg_conversation == 2) {
        StartConversation(s.sg_conversation);
    } else {
        s.sg_conversation = 0;
    }
    static const int32_t kHatWearers[] = {kPlayer, kGunner, kBurningGunner, kCrewman, kCrewman6, 37};
    for (const int32_t unit : kHatWearers) {
        Game->UnitSetHat(unit, "PILOT_HELMET_AND_FACEMASK");
    }
    Game->ScreenFadeIn(0.0f, 0, 0, 0);
    if (s.sg_effectFlags & EF_CAMERA_MOVED) Game->PlayerCameraLeaveMode4();
    if (s.sg_effectFlags & EF_CONTROL_GIVEN) GiveControl();
    if (!(s.sg_storyFlags & SF_FIRE1_OUT)) Game->GruntSetBlend(kBurningGunner, 1.0f);
    if (s.sg_storyFlags & (SF_GUNNER_DEAD | SF_REMINDERS_ON)) Game->GruntSetMovementState(kBurningGunner, 84);
    // Repeats the view steps of BoardGun; EF_GUN_PHASE and the hint flag are kept in the block and
    // need no repeating.
    if (Game->GruntIsInVehicle(kPlayer) == 1) {
        Game->HudShowPanelB(0);
        Game->PlayerAttachToUnit(kPlayer);
        Game->PlayerLockViewToggle(1);
    }
    if (s.sg_storyFlags & SF_LIGHTER) Game->PlayerLockViewToggle(1);
    s.sg_effectFlags |= EF_HIDE_PANEL_D;
}

}  // namespace

// Routes each game event to its handler and answers 1 if the level knows the event, 0 if not. For
// queries the reply is written back into args, at the index named answer.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code:
        if (args[EvUnitKilled::unit] == kPlayer) {
            Disarm(SLOT_BAIL_LIMIT);
            Game->HudStartTimer(0);
            s.sg_storyFlags |= SF_PLAYER_KILLED;
        }
        return 1;
    case EvItemPickedUp::code: ItemTaken(args[EvItemPickedUp::item]); return 1;
    case EvVehicleDestroyed::code: FighterDestroyed(args[EvVehicleDestroyed::vehicle]); return 1;
    case EvWaypointReached::code: {
        const int32_t waypoint = args[EvWaypointReached::waypoint];
        if (waypoint == 64) {
            KillGunner();
        } else if (waypoint == 68 || waypoint == 70 || waypoint == 72 || waypoint == 74) {
            Game->SoundPlay(banks.level, 769);
        } else {
            // The waypoints caught above do not get here, so none of them can serve as an
            // endWaypoint in kFighters.
            FighterReachedWaypoint(args[EvWaypointReached::unit], waypoint);
        }
        return 1;
    }
    case EvUnitArrived::code:
    case EvLevelTimerExpired::code:
    case EvAlarmNoise::code:
    case EvIdCheckJudged::code: return 1;
    case EvCompleteLevel::code: WinMission(); return 1;
    case EvMovieEnded::code: CutSceneEnded(); return 1;
    case EvContextActionUsed::code: ActionPerformed(args[EvContextActionUsed::kind]); return 1;
    case EvVehicleBoarded::code:
        if (args[EvVehicleBoarded::unit] == kPlayer) BoardGun();
        return 1;
    case EvVehicleLeft::code:
        if (args[EvVehicleLeft::unit] == kPlayer) {
            Game->HudShowPanelB(1);
            Game->PlayerLockViewToggle(0);
            Game->GruntSelectItemAt(kPlayer, 0);
            // Once cut-scene 3 has been played, leaving the gun puts the player at waypoint 29.
            if (s.sg_lastMovie == 3) Game->UnitPlaceAtWaypointAndForget(kPlayer, 29);
        } else if (args[EvVehicleLeft::unit] == 143) {
            Game->HLODeactivate(143);
        }
        return 1;
    case EvVehicleCollided::code:
        BomberDamaged(args[EvVehicleCollided::vehicle], args[EvVehicleCollided::other]);
        return 1;
    case EvSpeechEnded::code: SpeechFinished(args[EvSpeechEnded::unit]); return 1;
    case EvSighting::code: args[EvSighting::answer] = 0; return 1;
    case EvSightingSecond::code: args[EvSightingSecond::answer] = 0; return 1;
    case EvContextActionQuery::code:
        // The incoming answer doubles as the preset, so it stands if no action of the level fits.
        args[EvContextActionQuery::answer] = ContextAction(args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: args[EvPickUpQuery::answer] = TakeAnswer(args[EvPickUpQuery::item]); return 1;
    case EvLeaveVehicleQuery::code:
        // For the player in object 11 the answer is sg_boardPermit, which EndFighterBattle sets to
        // 1; other units and vehicles get 1 at once.
        args[EvLeaveVehicleQuery::answer] =
            (args[EvLeaveVehicleQuery::unit] == kPlayer && args[EvLeaveVehicleQuery::vehicle] == kTalkObject)
                ? static_cast<int>(s.sg_boardPermit)
                : 1;
        return 1;
    case EvSpeechQueueEnded::code: ConversationEnded(); return 1;
    case EvSurrenderQuery::code: args[EvSurrenderQuery::answer] = 0; return 1;
    case EvUnitSurrendered::code:
        // Surrender is a failure, so the bail-out limit and its timer are stopped as they are when
        // the player is killed.
        Disarm(SLOT_BAIL_LIMIT);
        Game->HudStartTimer(0);
        s.sg_storyFlags |= SF_FAILED;
        return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvTimedActionCancelled::code: ActionCancelled(); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = static_cast<int>(s.sg_event65Answer); return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    default: return 0;
    }
}
