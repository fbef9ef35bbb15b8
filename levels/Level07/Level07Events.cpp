// Level07: the event handler, the talks and their lines, the distraction box and what follows
// each cut-scene.
#include "levels/Level07/Level07.h"

namespace {

// The talkable units' selectors, computed by the context query (outside the block).
struct Selectors {
    // 0 means the unit has nothing to say; any other value picks the line in TalkTo. TalkTo reads
    // the stored value and does not compute it again, so the talk that starts is the one the last
    // context query found, even if progress has changed since.
    int32_t forger = 0;
    int32_t carrier148 = 0;
    int32_t singer = 0;
    int32_t giver159 = 0;
    int32_t adviser = 0;
    int32_t tunneller = 0;
};
Selectors selectors;

// Null for a unit without a selector. ContextQuery writes through the result without a test, so
// every unit added to its talk list needs a case here first.
int32_t* SelectorOf(int32_t unit) {
    switch (unit) {
    case kForger: return &selectors.forger;
    case kCarrier148: return &selectors.carrier148;
    case kSinger: return &selectors.singer;
    case kGiver159: return &selectors.giver159;
    case kAdviser: return &selectors.adviser;
    case kTunneller: return &selectors.tunneller;
    default: return nullptr;
    }
}

// True only when all the given bits are set, not just one of them. For PF_ITEM5 | PF_ITEM20 (0x2 |
// 0x4 = 0x6) a progress of 0x2 gives false, while 0x6 and 0xE give true.
bool Has(uint32_t bits) { return (levelState.progress & bits) == bits; }

// Derives a selector from progress and the distraction state and changes nothing; ContextQuery
// stores the result. A new number returned here also needs a line in TalkTo, or the talk is
// offered and nothing is said.
int32_t ComputeSelector(int32_t unit) {
    const LevelState& s = levelState;
    switch (unit) {
    case kCarrier148: return Has(PF_ITEM5) ? 0 : 4;
    case kSinger:
        if (s.distractionState != DS_IDLE || !(s.flags2 & F2_DISTRACTION_OFFERED)) return 0;
        return Game->UnitIsDead(kGuard164) ? 8 : 6;
    case kForger:
        if (Has(PF_FORGER_TOOK)) return Has(PF_ITEM122 | PF_FORGER_ASKED) ? 31 : 25;
        return Has(PF_ITEM5 | PF_ITEM20) ? 2 : 28;
    case kGiver159: return (Has(PF_COLLAPSE) && !Has(PF_ITEM165)) ? 21 : 20;
    // Items 5 and 20 decide: neither gives 33, only item 5 gives 34, both give 35 or, after the
    // forger's introduction, 36. With item 20 alone he has nothing to say.
    case kAdviser: {
        const bool five = Has(PF_ITEM5);
        const bool twenty = Has(PF_ITEM20);
        if (!five && !twenty) return 33;
        if (!five) return 0;
        if (!twenty) return 34;
        return Has(PF_FORGER_INTRO) ? 36 : 35;
    }
    // 30 before the papers, 19 from the papers to the collapse, 14 after it. The range test
    // against the cover comes first, so a player close to the cover is offered no talk at any of
    // these stages.
    case kTunneller:
        if (Has(PF_END)) return 0;
        if (Game->UnitsWithinRange(kPlayer, kCover, 140.0f, 1) == 1) return 0;
        if (!Has(PF_PAPERS)) return 30;
        return Has(PF_COLLAPSE) ? 14 : 19;
    default: return 0;
    }
}

// Event 42 for the player: 19 for the end action, 17 for a talk, 0 for nothing.
int32_t ContextQuery() {
    LevelState& s = levelState;
    // While the cover is being pushed neither the end action nor a talk is offered.
    if (s.flags2 & F2_PUSHING) return 0;
    // Tested before the blocking line, so a line still being spoken does not hold back the end of
    // the level. PF_END, set as soon as the action is used, keeps it from being offered twice.
    if (!Has(PF_END) && Game->UnitIsMovementMode0(kPlayer) == 1 && Game->PlayerUnitInRegion(18) == 1 &&
        Game->GruntIsHolding(kPlayer, 165) == 1) {
        return 19;
    }
    // One blocking line at a time: until it is cleared no talk is offered and the stored selectors
    // stay as they are. A talk that ended without ClearLine or a following SayLine would therefore
    // shut off all later talks.
    if (s.speakerLine != 0) return 0;
    int32_t answer = 0;
    static const int32_t kTalkList[] = {kForger, kCarrier148, kSinger, kGiver159, kAdviser};
    // There is no break, so the last unit that passes the tests becomes the partner: with the
    // forger and the adviser both in view it is the adviser. Each selector is stored before the
    // tests, so units out of view are refreshed too.
    for (const int32_t unit : kTalkList) {
        const int32_t selector = ComputeSelector(unit);
        *SelectorOf(unit) = selector;
        if (selector == 0) continue;
        if (unit == kCarrier148 && !Game->UnitInRegion(kPlayer, 22)) continue;
        if (unit == kForger && (s.flags2 & F2_FORGING)) continue;
        const int32_t mutual = (unit == kCarrier148 || unit == kSinger) ? 1 : 0;
        if (!Game->UnitInViewCone(unit, kPlayer, 0, 200.0f, 0, mutual)) continue;
        s.talkPartner = unit;
        answer = 17;
    }
    // Handled apart from the list because his view test depends on the collapse: before it the
    // cone is his towards the player at 200, after it the player's towards him at 300. Coming
    // last, he wins over any partner found in the loop.
    selectors.tunneller = ComputeSelector(kTunneller);
    if (selectors.tunneller != 0) {
        const bool seen = Has(PF_COLLAPSE) ? Game->UnitInViewCone(kPlayer, kTunneller, 0, 300.0f, 0, 0) != 0
                                           : Game->UnitInViewCone(kTunneller, kPlayer, 1, 200.0f, 0, 1) != 0;
        if (seen) {
            s.talkPartner = kTunneller;
            answer = 17;
        }
    }
    return answer;
}

// Takes a slot number, not the game's key: Objective looks the key up in the saved block. The same
// holds for Show.
void Complete(int32_t slot) { Game->MissionCompleteObjective(Objective(slot)); }
void Show(int32_t slot) { Game->MissionShowObjective(Objective(slot), 1); }

// Starts the line that the stored selector calls for. What a talk brings about mostly waits for
// SpeechEnded, which goes on when the line is over; carrier 148 is the exception and hands over
// his item at once.
void TalkTo(int32_t partner) {
    LevelState& s = levelState;
    switch (partner) {
    case kSinger:
        Game->UnitSetTarget(kSinger, kPlayer);
        if (selectors.singer == 6) {
            Game->PlayerSetControl(0);
            SayLine(kSinger, 854);
        } else if (selectors.singer == 8) {
            SayLine(kSinger, 856);
        }
        break;
    case kCarrier148:
        Game->UnitSetTarget(kCarrier148, kPlayer);
        SayLine(kCarrier148, 852);
        Game->PlayerGiveItem(5);
        Complete(1);
        // PF_ITEM5 turns his selector to 0, so the item is given once. The bit has to be set
        // before the test below, which then needs to look only at the other two items.
        s.progress = (s.progress | PF_ITEM5) & ~PF_FIRST_FRAME;
        if (Has(PF_ITEM20 | PF_ITEM112)) Show(4);
        break;
    case kForger: {
        Game->UnitSetAIState(kForger, 13);
        Game->UnitRequestAction(kForger, 160);
        Game->UnitSetTarget(kForger, kPlayer);
        // At the first meeting the selector found is put aside and the introduction played
        // instead. With 28: deferredSelector becomes 28 and selector 1 plays 849; its end sets
        // PF_FORGER_INTRO and lets the player say 800; the end of 800 calls TalkTo again with 28,
        // which plays 825.
        if (!Has(PF_FORGER_INTRO)) {
            s.deferredSelector = selectors.forger;
            selectors.forger = 1;
        }
        // Pairs of selector and line. 1, 3 and 24 never come from ComputeSelector: 1 is set just
        // above, 3 and 24 by TalkToForgerWith. A selector without a row starts no line.
        static const int32_t kLines[][2] = {{1, 849}, {2, 850}, {3, 851}, {24, 821}, {25, 822}, {28, 825}, {31, 769}};
        for (const auto& entry : kLines) {
            if (entry[0] == selectors.forger) SayLine(kForger, entry[1]);
        }
        break;
    }
    case kTunneller:
        Game->UnitStopSpeech(kTunneller);
        if (selectors.tunneller == 14) {
            SayLine(kTunneller, 804);
        } else if (selectors.tunneller == 19) {
            Game->UnitSetTarget(kTunneller, kPlayer);
            SayLine(kTunneller, 809);
        } else if (selectors.tunneller == 30) {
            Game->UnitSetTarget(kTunneller, kPlayer);
            SayLine(kTunneller, 768);
        }
        break;
    case kGiver159:
        Game->UnitSetAIState(kGiver159, 13);
        Game->UnitRequestAction(kGiver159, 160);
        Game->UnitSetTarget(kGiver159, kPlayer);
        if (selectors.giver159 == 20) SayLine(kGiver159, 816);
        if (selectors.giver159 == 21) SayLine(kGiver159, 817);
        break;
    case kAdviser:
        Game->UnitRequestAction(kAdviser, 160);
        Game->UnitSetTarget(kAdviser, kPlayer);
        if (selectors.adviser >= 33 && selectors.adviser <= 36) SayLine(kAdviser, 771 + (selectors.adviser - 33));
        break;
    default: break;
    }
}

// Chains one of the forger's lines to another without a new context query. It goes through TalkTo,
// so his AI state, target and introduction check apply as in a talk the player began.
void TalkToForgerWith(int32_t selector) {
    selectors.forger = selector;
    TalkTo(kForger);
}

void HandOverPapers() {
    Game->PlayerGiveItem(156);
    Complete(5);
    Show(6);
    Game->UnitSetCombatMode(kCover, 1);
    levelState.flags2 |= F2_COVER_ENABLED;
    Game->GruntSelectItemAt(kTunneller, 0);
    Game->GruntRemoveItemById(kTunneller, 204);
    Game->UnitRequestAction(kTunneller, 0);
}

void SendTunnellerCrawling() {
    Game->UnitStartDistracted(kTunneller, 25);
    Game->UnitSetWaypoint(kTunneller, 134);
    Game->UnitResumeWaypoints(kTunneller);
    levelState.flags2 |= F2_158_CRAWLING;
}

// Opens what ForgerFinished closes: flag B, object 200, the sound emitter and F2_FORGING. While
// that flag is set ContextQuery does not offer the forger, so no talk can break into the work.
void StartForging() {
    LevelState& s = levelState;
    Game->UnitSetFlagB(kForger, 0);
    Game->UnitRequestAction(kForger, 168);
    forgingEmitter = Game->SoundStartEmitter(banks.level, 2083, nullptr, 400.0f);
    Game->HLOActivate(200);
    s.flags2 |= F2_FORGING;
}

void ForgerLineEnded(int32_t line) {
    LevelState& s = levelState;
    Game->UnitClearTarget(kForger);
    Game->UnitSetAIState(kForger, 2);
    switch (line) {
    case 849:
        s.progress |= PF_FORGER_INTRO;
        SayLine(kPlayer, 800);
        break;
    case 850:
        Game->GruntRemoveItemById(kPlayer, 5);
        Game->GruntRemoveItemById(kPlayer, 20);
        s.progress |= PF_FORGER_TOOK;
        Complete(4);
        if (Has(PF_ITEM122)) {
            StartForging();
            ClearLine();
        } else {
            TalkToForgerWith(24);
            OfferDistraction();
            Show(3);
            s.progress |= PF_FORGER_ASKED;
        }
        break;
    case 769: SayLine(kPlayer, 824); break;
    case 821:
    case 822:
    case 825:
    case 851: ClearLine(); break;
    default: break;
    }
}

// Goes by the unit that has stopped speaking and the blocking line on record. The number is copied
// first because the cases replace or clear the record. Units that also speak outside talks are
// filtered by line number, so such speech sets off no step of a talk.
void SpeechEnded(int32_t unit) {
    LevelState& s = levelState;
    const int32_t line = s.speakerLine;
    switch (unit) {
    case kSinger:
        if (s.distractionState == DS_IDLE || s.distractionState == DS_BOX_OPEN || s.distractionState == DS_OVER) {
            Game->UnitClearTarget(kSinger);
            if (line == 854) {
                ClearLine();
                // Leaving DS_IDLE turns his selector to 0, so he cannot be spoken to again while
                // the box is open. A no in DistractionBought sets the state back.
                s.distractionState = DS_BOX_OPEN;
                Game->HudOpenBox();
            } else if (line == 856) {
                ClearLine();
            }
        } else {
            // He sings on while the distraction runs.
            Game->UnitStopSpeech(kSinger);
            Game->UnitSayDefault(kSinger, 855, banks.speech, 600.0f);
        }
        break;
    case kCarrier148:
        if (line != 852) break;
        Game->UnitClearTarget(kCarrier148);
        Game->UnitSetAIState(kCarrier148, 2);
        ClearLine();
        break;
    case kForger: ForgerLineEnded(line); break;
    case kPlayer:
        if (line == 824) {
            s.progress &= ~PF_FORGER_ASKED;
            TalkToForgerWith(3);
            HandOverPapers();
            s.progress |= PF_PAPERS;
        } else if (line == 800) {
            if (s.deferredSelector != 0) {
                const int32_t selector = s.deferredSelector;
                s.deferredSelector = 0;
                TalkToForgerWith(selector);
            } else {
                ClearLine();
            }
        }
        break;
    case kTunneller:
        if (line == 768 || line == 804) {
            Game->UnitClearTarget(kTunneller);
            ClearLine();
        } else if (line == 809) {
            Game->UnitClearTarget(kTunneller);
            if (!(s.flags2 & F2_158_SENT)) {
                SendTunnellerCrawling();
                s.flags2 |= F2_158_SENT;
            }
            ClearLine();
        }
        break;
    case kGiver159:
        if (line != 816 && line != 817) break;
        Game->UnitClearTarget(kGiver159);
        Game->UnitSetAIState(kGiver159, 2);
        if (line == 817) {
            Game->PlayerGiveItem(165);
            Game->HLODeactivate(165);
            Game->MissionSetObjectiveUnit(Objective(7), kTunneller);
            s.progress |= PF_ITEM165;
        }
        ClearLine();
        break;
    case kAdviser:
        if (line < 771 || line > 774) break;
        Game->UnitClearTarget(kAdviser);
        Game->UnitSetAIState(kAdviser, 2);
        ClearLine();
        break;
    default: break;
    }
}

// Closes what StartForging opened. Endings of other units' animations, or of the forger's in a
// movement state other than 185, are ignored and leave the event's value untouched.
void ForgerFinished(int* args) {
    LevelState& s = levelState;
    if (args[EvAnimationFinished::unit] != kForger || Game->UnitGetMovementState(kForger) != 185) return;
    s.flags2 &= ~F2_FORGING;
    Game->UnitSetFlagB(kForger, 1);
    TalkToForgerWith(3);
    args[EvAnimationFinished::value] = 1;
    Game->SoundReleaseEmitter(&forgingEmitter);
    Game->HLODeactivate(200);
    HandOverPapers();
    s.progress |= PF_PAPERS;
}

void DistractionBought(bool yes) {
    LevelState& s = levelState;
    Game->UnitStopSpeech(kPlayer);
    if (yes) {
        SayLine(kPlayer, 800);
        Game->MissionSetDistractionActive(s.distraction, 0);
        s.flags2 &= ~F2_DISTRACTION_OFFERED;
        TimerStart(Timers(), 10);
    } else {
        Game->UnitSayDefault(kPlayer, 823, banks.speech, 600.0f);
        s.distractionState = DS_IDLE;
    }
    Game->PlayerSetControl(1);
}

// Acts on unit and waypoint together, and for the singer on the distraction state as well; any
// other pair passes without effect.
void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    const LevelTimers timers = Timers();
    if (unit == kSinger && waypoint == 17 && s.distractionState != DS_IDLE) {
        Game->GruntStepToWaypoint(kSinger, 17);
        Game->UnitSetAIState(kSinger, 2);
        Game->UnitSetTarget(kSinger, kGuard164);
        Game->UnitRequestAction(kSinger, 309);
        TimerStart(timers, 4);
        TimerStart(timers, 6);
        Game->HudStartTimer(30000);
    } else if (unit == kSinger && waypoint == 70 && s.distractionState == DS_OVER) {
        Game->UnitEndDistracted(kSinger);
        s.distractionState = DS_IDLE;
        Game->UnitSetDistractedMode2(kSinger);
        // Back from the distraction, he can be asked for another as long as item 122 has not been
        // found. Picking the item up withdraws the offer in ItemPickedUp, and this test keeps it
        // from being renewed.
        if (!Has(PF_ITEM122)) {
            Game->MissionSetDistractionActive(s.distraction, 1);
            s.flags2 |= F2_DISTRACTION_OFFERED;
            s.progress &= ~PF_SINGING;
        }
    } else if (unit == kGuard150 && waypoint == 75) {
        Game->UnitSetAIState(kGuard150, 2);
        TimerStartFor(timers, 2, 0.0f);
    } else if (unit == kGuard150 && waypoint == 99) {
        Game->UnitSetTarget(kGuard150, kPlayer);
        TimerStart(timers, 14);
    } else if (unit == kTunneller && waypoint == 92) {
        Game->UnitSetDistractedMode2(kTunneller);
        Game->UnitSetTarget(kTunneller, kPlayer);
        s.progress |= PF_158_LEFT;
    } else if (unit == kTunneller && waypoint == 134) {
        Game->UnitSetAIState(kTunneller, 2);
        // This 134 is an action number; that it equals the waypoint's number means nothing.
        Game->UnitRequestAction(kTunneller, 134);
    } else if (unit == kGuard164 && waypoint == 71) {
        Game->GruntStepToWaypoint(kGuard164, 71);
        Game->UnitSetTarget(kGuard164, kSinger);
        TimerStartFor(timers, 5, 3.0f);
    } else if (unit == kGuard164 && waypoint == 18) {
        Game->UnitSetAIState(kGuard164, 2);
        Game->UnitSetWaypoint(kGuard164, -1);
        Game->UnitStopSpeech(kGuard164);
        Game->UnitSay(kGuard164, 3, guardBank, 600.0f, nullptr);
    }
}

// The timer number indexes the array unchecked and must lie between 0 and kTimerCount - 1, that is
// 14.
void StopTimerCleared(int32_t timer) {
    TimerStop(Timers(), timer);
    levelState.timerRemaining[timer] = 0.0f;
}

// An open box (1) and a distraction already over (6) do not count, so an alarm noise or a hurt
// guard in those states does not end anything.
bool DistractionRunning() {
    const int32_t state = levelState.distractionState;
    return state == DS_INIT || state == DS_WALKING || state == DS_GUARD_DRAWN;
}

void UnitKilled(int32_t unit) {
    switch (unit) {
    case kSinger:
    case kCarrier148:
    case kForger:
    case kTunneller:
        Game->ScreenNoiseOn();
        Game->PlayerSetControl(0);
        MissionFail(banks.music);
        break;
    case kPlayer:
        // A player who dies after the mission has been decided must not change its outcome.
        if (Game->MissionGetEndState() == 0) MissionFail(banks.music);
        break;
    case kGuard164:
        Game->UnitStopSpeech(kGuard164);
        StopTimerCleared(3);
        StopTimerCleared(5);
        EndDistraction();
        break;
    default: break;
    }
}

// Only the player's pick-ups count. Items 5 and 165 do not come this way: they are handed over in
// talks, which set their progress bits themselves.
void ItemPickedUp(int32_t unit, int32_t item) {
    LevelState& s = levelState;
    if (unit != kPlayer) return;
    if (item == 20) {
        Complete(2);
        s.progress |= PF_ITEM20;
        if (Has(PF_ITEM5 | PF_ITEM112)) Show(4);
    } else if (item == 112) {
        Complete(0);
        s.progress |= PF_ITEM112;
    } else if (item == 122) {
        Complete(3);
        if (Has(PF_FORGER_TOOK)) Show(5);
        s.progress |= PF_ITEM122;
        s.flags2 &= ~F2_DISTRACTION_OFFERED;
    }
}

// Sets up again what the saved block records only as flags: the tunneller's item and action before
// the papers, the forging sound, whose emitter handle is not saved, and the line being spoken.
void LevelRestored() {
    LevelState& s = levelState;
    if (!Has(PF_PAPERS)) {
        Game->GruntGiveItem(kTunneller, 204);
        Game->GruntSelectItemByKey(kTunneller, 204);
        Game->UnitRequestAction(kTunneller, 296);
    }
    UpdateTunnelState();
    if (s.flags2 & F2_FORGING) forgingEmitter = Game->SoundStartEmitter(banks.level, 2083, nullptr, 400.0f);
    if (s.speakerUnit != -1) {
        SayLine(s.speakerUnit, s.speakerLine);
    } else {
        ClearLine();
    }
}

}  // namespace

// A value other than 2 or 3, such as 0 when no level cut-scene was pending, skips both branches.
// The pending value is cleared last, so a later cut-scene's end does not run the same steps again.
void CutSceneOver(int32_t pending) {
    LevelState& s = levelState;
    if (pending == 2) {
        Game->HLOActivate(193);
        Game->HLOActivate(201);
        Game->UnitClearTarget(kTunneller);
        Game->UnitPlaceAtWaypointAndForget(kTunneller, 72);
        Game->UnitRequestAction(kTunneller, 0);
        Game->UnitStartDistracted(kTunneller, 25);
        Game->UnitSetAIState(kTunneller, 2);
        Game->UnitSetDistractedMode0(kTunneller);
        Game->GruntSetMovementState(kTunneller, 79);
        Game->HLOActivate(165);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 131);
        Game->MissionHideObjective(Objective(6));
        Show(7);
        // The collapse can come with the player still holding the cover, and he has just been
        // placed at another waypoint; only then is there a push to end.
        if (s.flags2 & F2_PUSHING) Game->GruntStopPushing(kPlayer, kCover);
        Game->HLOActivate(kGuard150);
        Game->UnitSetWaypoint(kGuard150, -1);
        Game->UnitSetAIState(kGuard150, 2);
        Game->UnitSayDefault(kGuard150, 785, banks.speech, 450.0f);
        TimerStart(Timers(), 13);
        UpdateTunnelState();
    } else if (pending == 3) {
        const int32_t kEmitters[] = {1, 3, 2, 4};
        for (const int32_t emitter : kEmitters) Game->EmitterStop(emitter, 0);
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        MissionSucceed(banks.music);
    }
    s.pendingCutScene = 0;
}

// Returns 1 for every code listed, including those with nothing to do, and 0 for the rest. Queries
// are answered by writing into args, so the index used must be the one that event defines.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: InitialiseMission(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case 3:
    case EvItemDropped::code:
    case EvUnitAlarmed::code:
    case EvBuildingDestroyed::code:
    case EvVehicleDestroyed::code:
    case EvVehicleDriveEnded::code:
    case EvUnitArrived::code:
    case EvUnitHealed::code:
    case 14:
    case EvExplosiveWentOff::code:
    case EvVehicleBoarded::code:
    case EvVehicleLeft::code:
    case EvVehicleSeatTaken::code:
    case EvVehicleCollided::code:
    case EvSpeechQueueEnded::code:
    case EvSearchOver::code:
    case EvIdleAtPost::code:
    case EvTimedActionCancelled::code: return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::unit], args[EvItemPickedUp::item]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvSwitchChanged::code:
        Game->ScriptDebugPrintf("switch %d changed to %f", args[EvSwitchChanged::switchId],
                                static_cast<double>(LevelBlockFloat(args, EvSwitchChanged::value)));
        return 1;
    case EvCompleteLevel::code:
        Game->UnitSetFlagE(kSinger, 0);
        MissionSucceed(banks.music);
        return 1;
    case EvMovieEnded::code:
        s.sg_gameOrMovieStatus = 2;
        // The cut-scene's time does not run the timers down.
        Game->TimeSince(&s.timerClock);
        UpdateTunnelState();
        Game->SoundPlayMusic(banks.music, 24, 1);
        CutSceneOver(s.pendingCutScene);
        return 1;
    case EvContextActionUsed::code:
        // 17 and 19 are the answers ContextQuery gave. The partner is the one it stored, so a
        // query must have come before the action.
        if (args[EvContextActionUsed::kind] == 17) {
            TalkTo(s.talkPartner);
        } else if (args[EvContextActionUsed::kind] == 19) {
            s.progress |= PF_END;
            StartLevelCutScene("Level07_End_New", 3);
        }
        return 1;
    case EvDoorChanged::code:
        if (args[EvDoorChanged::door] == 199 && args[EvDoorChanged::state] == 0) Game->UnitSetTarget(kCarrier148, kPlayer);
        return 1;
    case EvSpeechEnded::code: SpeechEnded(args[EvSpeechEnded::unit]); return 1;
    case EvApproachReached::code:
    case EvSightingSecond::code:
    case 46:
        // Code 46 is never sent with words; a block that holds none is left alone.
        if (args) args[2] = 0;
        return 1;
    case EvSighting::code:
        // For the player F2_IN_COMPOUND decides first: without it the answer is 10, pushing or
        // not; with it 8 while he pushes the cover and 0 otherwise.
        if (args[EvSighting::seen] != kPlayer) {
            args[EvSighting::answer] = 0;
        } else if (!(s.flags2 & F2_IN_COMPOUND)) {
            args[EvSighting::answer] = 10;
        } else {
            args[EvSighting::answer] = (s.flags2 & F2_PUSHING) ? 8 : 0;
        }
        return 1;
    case EvContextActionQuery::code:
        if (args[EvContextActionQuery::unit] == kPlayer) {
            const int32_t answer = ContextQuery();
            // Written only when there is something to offer; otherwise the value already in the
            // block stands.
            if (answer != 0) args[EvContextActionQuery::answer] = answer;
        }
        return 1;
    case EvC4UseQuery::code: args[EvC4UseQuery::answer] = 1; return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        // Item 165 comes only from prisoner 159's talk, and 200 is the object switched on while
        // the forger works, so neither can be picked up.
        args[EvPickUpQuery::answer] = (item == 165 || item == 200) ? 0 : 1;
        return 1;
    }
    case EvAlarmNoise::code: {
        const int32_t unit = args[EvAlarmNoise::unit];
        if ((unit == kGuard164 || unit == kGuard144) && DistractionRunning()) {
            TimerStop(Timers(), 4);
            EndDistraction();
            s.timerRemaining[7] = 0.0f;  // runs out at the next update
            Game->UnitSetDistractedMode3(kSinger);
        }
        return 1;
    }
    case EvSurrenderQuery::code:
        args[EvSurrenderQuery::answer] = args[EvSurrenderQuery::unit] == kPlayer ? 1 : 0;
        return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer && Game->MissionGetEndState() == 0) {
            if (s.flags2 & F2_PUSHING) Game->GruntStopPushing(kPlayer, kCover);
            Game->ScriptDebugPrint("GAME OVER - PLAYER SURRENDERED!");
            MissionFail(banks.music);
        }
        return 1;
    case EvAnimationFinished::code: ForgerFinished(args); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = (s.flags2 & F2_IN_COMPOUND) ? 1 : 0; return 1;
    case EvScreenOpened::code: DistractionBought(args[EvScreenOpened::open] == 1); return 1;
    case EvBigObjectTaken::code:
        s.flags2 |= F2_PUSHING;
        UpdateObject205();
        if (!(s.flags2 & F2_158_SENT)) {
            SendTunnellerCrawling();
            s.flags2 |= F2_158_SENT;
        }
        return 1;
    case EvBigObjectReleased::code:
        s.flags2 &= ~F2_PUSHING;
        UpdateTunnelState();
        UpdateObject205();
        return 1;
    case EvUnitHurt::code:
        // Ends the distraction as the guard's death does, but only while one is running, and guard
        // 144 then attacks the player.
        if (args[EvUnitHurt::unit] == kGuard164 && DistractionRunning()) {
            Game->UnitStopSpeech(kGuard164);
            StopTimerCleared(3);
            StopTimerCleared(5);
            EndDistraction();
            Game->UnitAttack(kGuard144, kPlayer);
        }
        return 1;
    case EvLevelRestored::code: LevelRestored(); return 1;
    default: return 0;
    }
}
