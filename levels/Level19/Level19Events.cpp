// Level19's event handling: deaths, pick-ups, the buildings' falls, waypoints, cut-scene ends, the
// context actions, the plunger, spawn set-ups and the restore after a load.
#include "levels/Level19/Level19.h"

namespace {

// Each timer slot is switched off and zeroed before timerClock takes the current game time, so the
// level begins with no timer counting and with its clock based on now.
void MissionStart() {
    LevelState& s = levelState;
    Game->ScriptDebugPrint("InitialiseMission()");
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    s.timerClock = Game->GetGameTime();
    Game->SetDisguiseThreshold(3);
    // Sides 1 and 2 begin as enemies. ArliseAt106 and kArlise's arrival at waypoint 109 ally them
    // for a while; Building235Damaged and kArlise's death make them enemies again.
    const int32_t enemies[5][2] = {{0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}};
    for (const auto& pair : enemies) Game->SidesSetEnemies(pair[0], pair[1]);
    Game->AllUnitsSetFlag(0);
    Game->UnitSetFlagH(99, 1);
    // Building 235 can't be damaged at first; ArliseAt106 lifts this when kArlise gets to waypoint
    // 106 while the building still stands.
    Game->HLOSetDamageable(235, 0);
    for (const int32_t u : Ids({295, 294, 293, 200, 205})) Game->UnitSetWordIfUnit(u, 1);
}

// Works in two passes: the switch runs the reaction tied to this unit, then the loop below charges
// the death to a spawn point. The cases break instead of returning, so that the second pass still
// runs.
void UnitKilled(int32_t unit) {
    LevelState& s = levelState;
    switch (unit) {
    case kGuard:
        // The flag keeps the objective change and the prisoners' release to one run, while the
        // speech stop, the line reset and the timer stop after it run on each report of the
        // guard's death.
        if (!(s.flagsA & A_GUARD_DEAD)) {
            Game->MissionCompleteObjective(Objective(O2));
            // Brings back O1, which SpeechEnded hides when it shows O2 in its place.
            Game->MissionShowObjective(Objective(O1), 1);
            Game->UnitRequestActionOrIdle(kPrisoner, 0, 125);
            Game->UnitRequestActionOrIdle(kPrisoner2, 0, 125);
            Game->UnitEnableBehaviour(kPrisoner, 7);
            Game->UnitStartDistracted(kPrisoner, 110);
            s.flagsA |= A_GUARD_DEAD;
        }
        Game->UnitStopSpeech(kGuard);
        s.lastLine = 0;
        // A running timer 5 is the condition for EvUnitHurt to call GuardTurnsOnPlayer and for
        // Restored to repeat the guard's attack, so stopping it ends both reactions.
        StopTimer(5);
        break;
    // Losing the first prisoner does not end the mission at this point. The guard is turned on
    // kPrisoner2, who is made vulnerable, and it is that unit's death, in the next case, that ends
    // it.
    case kPrisoner:
        Game->UnitSetTarget(kGuard, kPrisoner2);
        Game->UnitAttack(kGuard, kPrisoner2);
        Game->UnitEnableDamage(kPrisoner2);
        Game->UnitRequestAction(kPrisoner2, 77);
        break;
    case kPrisoner2:
        // As the level was written, this ending does not look at the end state first.
        Game->GruntResetItemState(kGuard);
        Game->HudShowMessage(0x020e987fu);
        Game->SoundPlayMusic(banks.music, 25, 1);
        Game->MissionSetFlag(0);
        Game->MissionEnd(1, 1);
        break;
    case 132: s.flagsC |= C_GUARD132; break;
    case 133: s.flagsB |= B_GUARD133; break;
    case 167: s.flagsB |= B_GUARD167; break;
    case 168: s.flagsB |= B_GUARD168; break;
    case 169: s.flagsB |= B_GUARD169; break;
    case 154:
        // Shares B_REAR_HALTED with truck 58's arrival at waypoint 4, so whichever of the two
        // comes first halts the truck and the other does nothing.
        if (!(s.flagsB & B_REAR_HALTED)) {
            HaltRearTruck();
            s.flagsB |= B_REAR_HALTED;
        }
        break;
    case 155:
    case 156:
        // A_CONVOY_HALTED is tested and set around each StopConvoy call in these handlers: here,
        // at the loss of vehicle 55, at truck 55's waypoint 15 and at the fall of building 236.
        // The convoy is therefore stopped once, whatever the cause.
        if (!(s.flagsA & A_CONVOY_HALTED)) {
            StopConvoy();
            s.flagsA |= A_CONVOY_HALTED;
        }
        break;
    case 157:
        // Unit 157 dying fails the mission while he has not yet left his vehicle, which is when
        // EvVehicleLeft sets A_OFFICER_OUT. The end state test keeps a mission that is already
        // decided from being failed again.
        if (!(s.flagsA & A_OFFICER_OUT) && Game->MissionGetEndState() == 0) {
            Game->ScriptDebugPrint("Destroyed Dossier!!");
            FailMission(0x900ce06cu);
        }
        break;
    // Ends unit 200's business with kArlise and undoes the alliance of sides 1 and 2 that waypoint
    // 106 or 109 may have set up.
    case kArlise:
        Game->UnitSetScriptValueA(200, 0);
        Game->UnitClearThreats(200);
        Game->SidesSetEnemies(1, 2);
        Game->SidesSetEnemies(2, 1);
        break;
    default:
        if (IsWaveSoldier(unit)) {
            // waveCount goes up in UnitSpawned and down here or in EvUnitRetired. The count must
            // be lowered before CheckAreaCleared is called, so that the check sees this soldier as
            // gone.
            s.waveCount -= 1;
            CheckAreaCleared();
        }
        break;
    }
    // Starts at 1 because index 0 is unused, and leaves at the first match, so one death costs one
    // life of one point. With spawnLives at 2, the first death leaves 1 and the point carries on;
    // the second leaves 0 and stops it.
    for (int32_t i = 1; i < kSpawnPointCount; ++i) {
        if (kSpawnSoldiers[i] != unit) continue;
        s.spawnLives[i] -= 1;
        if (s.spawnLives[i] <= 0) StopSpawnPoint(i);
        break;
    }
}

void ItemPickedUp(int32_t item) {
    LevelState& s = levelState;
    if (item == 221) {
        Game->MissionCompleteObjective(Objective(O3));
        Game->MissionShowObjective(Objective(O4), 1);
        s.flagsB |= B_ITEM221;
    } else if (item == 166 || item == 242) {
        s.flagsA |= A_PICKUP_166;
    } else if (item == 227) {
        // Taking item 227 releases units 156 and 157: both are unfrozen and allowed to move again
        // before the objective passes from O8 to O9.
        Game->HLOSetFrozen(156, 0);
        Game->HLOSetFrozen(157, 0);
        Game->UnitSetCanMove(156, 1);
        Game->UnitSetCanMove(157, 1);
        Game->MissionCompleteObjective(Objective(O8));
        Game->MissionShowObjective(Objective(O9), 1);
        s.flagsA |= A_DOSSIER;
    }
}

// BuildingDestroyed lets this run once, guarded by the flag set on the last line. Whatever is in
// region 48 at this moment counts as caught by the fall, so the convoy's position decides who dies
// and whether the dossier is lost.
void Building236Falls() {
    LevelState& s = levelState;
    Game->EmitterRestart(1);
    // If truck 59 has already passed waypoint 172, or the convoy has already halted, StopConvoy is
    // skipped and vehicle 55 just has its value set. Otherwise the fall itself is what stops the
    // convoy.
    if (s.flagsA & (A_TRUCK59_AT_172 | A_CONVOY_HALTED)) {
        Game->VehicleSetValue(55, 1.0f);
    } else {
        StopConvoy();
        s.flagsA |= A_CONVOY_HALTED;
    }
    for (const int32_t u : Ids({157, 156, 155, 152, 154})) {
        if (!UnitIn(u, 48)) continue;
        // Covers unit 157 still aboard his vehicle. The case where he is already out is left to
        // the test after the trucks, so the two conditions on A_OFFICER_OUT complement each other.
        if (u == 157 && !(s.flagsA & A_OFFICER_OUT) && Game->MissionGetEndState() == 0) {
            Game->ScriptDebugPrint("Destroyed Dossier! Mission Failed");
            FailMission(0x900ce06cu);
        }
        // Damage is switched on before the kill, the same order as for vehicle 55 below and for
        // kArlise at waypoint 110.
        Game->HLOSetDamageable(u, 1);
        Game->UnitKill(u);
    }
    if (UnitIn(55, 48)) {
        Game->HLOSetDamageable(55, 1);
        Game->VehicleDestroy(55);
    }
    if (UnitIn(59, 48)) Game->VehicleDestroy(59);
    if (UnitIn(58, 48)) Game->VehicleDestroy(58);
    // Here unit 157 has left his vehicle but is still inside region 48, the case that the loop
    // above does not count as a lost dossier.
    if ((s.flagsA & A_OFFICER_OUT) && Game->MissionGetEndState() == 0 && UnitIn(157, 48)) {
        Game->ScriptDebugPrint("Destroyed Dossier! Mission Failed");
        FailMission(0x900ce06cu);
    }
    // Restored calls this again after a load when C_ROUTES_CUT is set, so the cut has to be
    // repeatable.
    CutRoutes();
    Game->UnitSetDistractedMode3(kPrisoner);
    Game->UnitStartDistracted(kPrisoner, 65);
    for (const int32_t i : Ids({15, 16, 17, 18})) ArmSpawnPoint(i);
    s.flagsC |= C_BUILDING236_DOWN;
}

void BuildingDestroyed(int32_t building) {
    LevelState& s = levelState;
    // The first fall of 235 starts timer 4. The flag also steers ArliseAt106, which then sends
    // kArlise on to waypoint 108 instead of ordering an attack.
    if (building == 235 && !(s.flagsA & A_BUILDING235_DOWN)) {
        StartTimer(4);
        s.flagsA |= A_BUILDING235_DOWN;
    } else if (building == 236 && !(s.flagsC & C_BUILDING236_DOWN)) {
        Building236Falls();
    }
}

void VehicleDestroyed(int32_t vehicle) {
    LevelState& s = levelState;
    if (vehicle == 55) {
        if (!(s.flagsA & A_CONVOY_HALTED)) {
            StopConvoy();
            s.flagsA |= A_CONVOY_HALTED;
        }
        Game->EmitterStop(3, 1);
    } else if (vehicle == 59) {
        // Truck 59 takes the dossier with it as long as unit 157 has not got out. Once
        // A_OFFICER_OUT is set, losing the truck no longer fails the mission here.
        if (!(s.flagsA & A_OFFICER_OUT) && Game->MissionGetEndState() == 0) {
            Game->HLOSetDamageable(157, 1);
            Game->HLOSetDamageable(156, 1);
            Game->ScriptDebugPrint("Destroyed Docs - Mission Failed");
            FailMission(0x900ce06cu);
        }
    }
}

// Starts six timers, 6 to 11, in one go, so any spacing between their effects has to come from the
// length of each timer.
void StartBuilding235Chain() {
    for (int32_t i = 6; i <= 11; ++i) StartTimer(i);
    Game->UnitClearThreats(kArlise);
}

// Two attackers can set off the chain: kArlise, once at waypoint 106, and the player while holding
// item 184 or 183. Damage from anyone else, or from the player with other items, has no effect
// here.
void Building235Damaged(int32_t attacker) {
    LevelState& s = levelState;
    if (attacker == kArlise && (s.flagsA & A_ARLISE_AT_106)) {
        // Ends the alliance that ArliseAt106 made before ordering the attack.
        Game->SidesSetEnemies(1, 2);
        Game->SidesSetEnemies(2, 1);
        StartBuilding235Chain();
    } else if (attacker == kPlayer &&
               (Game->GruntIsHolding(kPlayer, 184) == 1 || Game->GruntIsHolding(kPlayer, 183) == 1)) {
        StartBuilding235Chain();
        Game->UnitStartDistracted(kArlise, 200);
        Game->UnitSetDistractedMode3(kArlise);
    }
}

void DistractFor(int32_t unit, int32_t priority) {
    Game->UnitSetAIState(unit, 2);
    Game->UnitSetDistractedMode1(unit);
    Game->UnitStartDistracted(unit, priority);
}

void PrisonerStep(int32_t waypoint) {
    Game->UnitSetDistractedMode1(kPrisoner);
    Game->GruntStepToWaypoint(kPrisoner, waypoint);
}

// The closing flag is set in both branches, so this runs once. It also lets Building235Damaged
// accept kArlise as an attacker and stops UnitSpawned from giving unit 207 its special start.
void ArliseAt106() {
    LevelState& s = levelState;
    if (s.flagsA & A_ARLISE_AT_106) return;
    if (s.flagsA & A_BUILDING235_DOWN) {
        Game->UnitSetWaypoint(kArlise, 108);
        Game->UnitSetDistractedMode3(kArlise);
    } else {
        Game->UnitEndDistracted(kArlise);
        // The sides are allied and the building made damageable before the attack is ordered, so
        // both are in place by the time a hit reports back through Building235Damaged.
        Game->SidesSetAllied(1, 2);
        Game->SidesSetAllied(2, 1);
        Game->HLOSetDamageable(235, 1);
        Game->UnitClearThreats(kArlise);
        Game->UnitAttack(kArlise, 202);
        Game->UnitSetScriptValueA(kArlise, 1);
    }
    s.flagsA |= A_ARLISE_AT_106;
}

// One long else-if chain, so at most one branch runs for each arrival. Add a pair with care: an
// earlier match hides a later one.
void WaypointReached(int32_t unit, int32_t waypoint) {
    LevelState& s = levelState;
    const auto at = [&](int32_t u, int32_t w) { return unit == u && waypoint == w; };
    // Tests the unit alone, so any waypoint that unit 132 reaches starts timer 0.
    if (unit == 132) {
        StartTimer(0);
    } else if (at(55, 15)) {
        // Truck 55 is halted at waypoint 15 if the plunger has been used by then; otherwise it
        // drives on and no flag changes.
        if (!(s.flagsA & A_CONVOY_HALTED) && (s.flagsA & A_PLUNGER_USED)) {
            StopConvoy();
            s.flagsA |= A_CONVOY_HALTED;
        }
    } else if (at(58, 4)) {
        if (!(s.flagsB & B_REAR_HALTED)) {
            HaltRearTruck();
            s.flagsB |= B_REAR_HALTED;
        }
    } else if (at(59, 172)) {
        // Read by Building236Falls: after this point the fall no longer stops the convoy.
        s.flagsA |= A_TRUCK59_AT_172;
    } else if (at(kPrisoner, 44)) {
        // Waypoints 44 and 45 are talking places. The flags set in these two branches let
        // TalkOffered offer a further talk once the first one has taken place.
        PrisonerStep(44);
        s.flagsC |= C_AT_44;
    } else if (at(kPrisoner, 45)) {
        PrisonerStep(45);
        s.flagsB |= B_AT_45;
    } else if (at(kPrisoner, 144)) {
        PrisonerStep(144);
        s.flagsB |= B_AT_144;
    } else if (at(kPrisoner, 145) || at(kPrisoner, 149)) {
        Game->UnitSetAIState(kPrisoner, 0);
    } else if (at(kPrisoner, 148)) {
        Game->UnitResumeWaypoints(kPrisoner);
    } else if (at(kPrisoner, 270)) {
        Game->GruntStepToWaypoint(kPrisoner, 270);
    } else if (at(135, 103)) {
        DistractFor(135, 25);
    } else if (at(149, 66)) {
        Game->UnitEndDistracted(149);
    } else if (at(190, 87)) {
        Game->GruntBoardVehicle(190, 99);
        Game->UnitEndDistracted(190);
    } else if (at(192, 57) || at(200, 57)) {
        // Unit 200 at waypoint 57 ends 192's distraction, as the level was written.
        Game->UnitEndDistracted(192);
    } else if (at(193, 73) || at(205, 93) || at(294, 81)) {
        Game->UnitSetAIState(unit, 2);
    } else if (at(195, 80)) {
        DistractFor(195, 25);
    } else if (at(200, 47)) {
        Game->UnitSetAIState(200, 2);
        Game->UnitSetDistractedMode1(200);
    } else if (at(207, 288)) {
        // Unit 207's arrival sets up the next stage: kArlise is sent to waypoint 106, where
        // ArliseAt106 takes over, while 207 is ordered to attack kArlise.
        Game->UnitSetDistractedMode3(kArlise);
        Game->UnitSetWaypoint(kArlise, 106);
        Game->GruntStepToWaypoint(207, 288);
        Game->UnitClearThreats(207);
        Game->UnitAttack(207, kArlise);
        Game->UnitSetScriptValueA(207, 1);
    } else if (at(213, 105)) {
        DistractFor(213, 25);
    } else if (at(kArlise, 106)) {
        ArliseAt106();
    } else if (at(kArlise, 109)) {
        Game->UnitEndDistracted(200);
        Game->UnitClearThreats(200);
        Game->SidesSetAllied(1, 2);
        Game->SidesSetAllied(2, 1);
        Game->UnitAttack(200, kArlise);
        Game->UnitSetScriptValueA(200, 1);
    } else if (at(kArlise, 110)) {
        // kArlise dies here if unit 200 is still alive. If the player has removed 200 by then,
        // nothing happens and kArlise survives this waypoint.
        if (Game->UnitIsDead(200) == 0) {
            Game->GruntPutAwayItem(200);
            Game->HLOSetDamageable(kArlise, 1);
            Game->UnitKill(kArlise);
        }
    } else if (at(kArlise, 280)) {
        Game->GruntStepToWaypoint(kArlise, 280);
        Game->UnitSetDistractedMode1(kArlise);
    }
}

// The first talk needs the guard dead. Later ones need the prisoner to have reached waypoint 44 or
// 45. The view cone test applies to all three cases, because the brackets group them before it.
bool TalkOffered() {
    const uint32_t a = levelState.flagsA;
    const uint32_t b = levelState.flagsB;
    const uint32_t c = levelState.flagsC;
    const bool talked = (a & A_FIRST_TALK) != 0;
    return ((!talked && (a & A_GUARD_DEAD)) || ((c & C_AT_44) && talked) || ((b & B_AT_45) && talked)) &&
           Game->UnitInViewCone(kPlayer, kPrisoner, 1, 200.0f, 0, 1) == 1;
}

// The order of the tests is the priority: talking (17), then planting or placing (19), then the
// plunger (5). ContextAction receives these same numbers as its kind. If none applies the player
// keeps the preset answer, and any other unit gets 0.
int32_t ContextQuery(int32_t unit, int32_t preset) {
    const LevelState& s = levelState;
    if (unit != kPlayer) return 0;
    if (TalkOffered()) return 17;
    // Answer 19 serves two jobs, this one with item 165 and the next with item 221. ContextAction
    // tells them apart by looking at what is held, 165 first.
    if ((s.flagsB & B_PLANT_OFFERED) && Game->GruntIsHolding(kPlayer, 165) == 1 && UnitIn(kPlayer, 6)) return 19;
    if (!(s.flagsA & A_ITEM221_PLACED) && Game->GruntIsHolding(kPlayer, 221) == 1 && (s.flagsA & A_CHARGE_PLANTED) &&
        UnitIn(kPlayer, 25)) {
        return 19;
    }
    // The plunger comes last in the sequence: charge planted, item 221 placed, not yet used, and
    // the player able to take action 104, the one ContextAction will request.
    if (!(s.flagsA & A_PLUNGER_USED) && (s.flagsA & A_CHARGE_PLANTED) && (s.flagsA & A_ITEM221_PLACED) &&
        UnitIn(kPlayer, 25) && Game->UnitCanTakeAction(kPlayer, 104) == 1) {
        return 5;
    }
    return preset;
}

void ContextAction(int32_t unit, int32_t kind) {
    LevelState& s = levelState;
    if (kind == 5) {
        Game->GruntStepToWaypoint(kPlayer, 177);
        Game->UnitRequestAction(kPlayer, 104);
        // Set when the action is requested, not when the animation ends, so truck 55 reaching
        // waypoint 15 during the animation is already halted.
        s.flagsA |= A_PLUNGER_USED;
    } else if (kind == 17) {
        // Just one talk, with the guard dead and no earlier talk, plays the cut scene; the others
        // get a spoken line.
        if ((s.flagsA & A_FIRST_TALK) || !(s.flagsA & A_GUARD_DEAD)) {
            Game->UnitSayDefault(kPrisoner, (s.flagsB & B_ITEM221) ? 851 : 852, banks.speech, 600.0f);
        } else {
            Game->UnitDisableDamage(kPrisoner);
            // Set before the scene starts, so TalkOffered stops offering the first talk at once
            // instead of waiting for the scene to end.
            s.flagsA |= A_FIRST_TALK;
            PlayCutScene("Level19_Talk_to_Resistance_Rescue", 2);
        }
    } else if (kind == 19) {
        if (Game->GruntIsHolding(unit, 165) == 1) {
            Game->PlayerUpdateAI();
            // Marks the planting as begun. EvExplosivePlanted finishes it: it clears this flag,
            // sets A_CHARGE_PLANTED and moves the objectives on.
            s.flagsB |= B_PLANTING;
        } else if (Game->GruntIsHolding(unit, 221) == 1) {
            Game->GruntStepToWaypoint(kPlayer, 177);
            Game->UnitTakePose(kPlayer);
            // Item 221 leaves the player and the world, and object 209 is activated in its stead.
            // AnimationFinished later swaps 209 for 210 in the same way.
            Game->GruntRemoveItemById(kPlayer, 221);
            Game->HLODeactivate(221);
            Game->HLOActivate(209);
            Game->MissionCompleteObjective(Objective(O6));
            Game->MissionShowObjective(Objective(O7), 1);
            if (!(s.flagsB & B_POINT13)) {
                ArmSpawnPoint(13);
                s.flagsB |= B_POINT13;
            }
            s.flagsA |= A_ITEM221_PLACED;
        }
    }
}

// A second plunger animation restarts the chain, as the level was written.
void AnimationFinished(int32_t unit) {
    // Movement state 115 is what marks the plunger animation here; a unit that finishes in any
    // other state is ignored.
    if (Game->UnitGetMovementState(unit) != 115) return;
    Game->HLODeactivate(165);
    Game->HLODeactivate(209);
    // Hidden before it is activated, so that 210 does not show in between.
    Game->ItemSetVisible(210, 0);
    Game->HLOActivate(210);
    // Eleven timers, 12 to 22, start together and drive the chain from here.
    for (int32_t i = 12; i <= 22; ++i) StartTimer(i);
}

void SpeechEnded(int32_t unit, int32_t ended) {
    LevelState& s = levelState;
    if (s.conversation != 0 || s.sg_gameOrMovieStatus == 0 || unit != kGuard || s.lastLine != kLine849) return;
    if (ended == 0) {
        Game->UnitLookAt(kGuard, kPrisoner);
        Game->UnitAttack(kGuard, kPrisoner);
        // guardStruck records that the attack has been ordered, which Restored needs in order to
        // repeat it after a load. The objective swap has its own flag, so it happens once even if
        // guardStruck is reset.
        if (s.guardStruck == 0) {
            if (!(s.flagsC & C_OBJECTIVE_SWAP)) {
                Game->MissionHideObjective(Objective(O1));
                Game->MissionShowObjective(Objective(O2), 1);
                s.flagsC |= C_OBJECTIVE_SWAP;
            }
            s.guardStruck = 1;
        }
    }
    ClearBlocking();
}

void ConversationEnded() {
    LevelState& s = levelState;
    if (s.conversation == 1) {
        Game->GruntPutAwayItem(kGuard);
        StartTimer(25);
        Game->UnitEnableDamage(kPrisoner);
        Game->UnitRequestAction(kPrisoner, 77);
    } else if (Game->IsDebugOutputOn()) {
        Game->ScriptDebugPrint("Gamecode finished this conversation");
    }
    // Must go back to 0 for each conversation, since SpeechEnded ignores lines while this is
    // nonzero and Restored would replay conversation 1.
    s.conversation = 0;
    Game->ScriptDebugPrint("Conversation Finished");
}

void PlayerFirstSeen(int32_t unit) {
    LevelState& s = levelState;
    switch (unit) {
    case 152: HaltRearTruck(); break;
    case 193: case 196: case 198: case 293: case 295:
        // The five units share one flag, so the first of them to be reported arms points 1, 2 and
        // 5 and the rest add nothing.
        if (!(s.flagsB & B_SIGHTED)) {
            for (const int32_t i : Ids({1, 2, 5})) ArmSpawnPoint(i);
            s.flagsB |= B_SIGHTED;
        }
        break;
    case 200:
        // While kArlise lives, unit 200's threats are cleared on this event.
        if (Game->UnitIsDead(kArlise) == 0) Game->UnitClearThreats(200);
        break;
    case 205: s.flagsB |= B_SEEN_205; break;
    default: break;
    }
}

// Points a unit at waypoint 240 as its assault point and raises its minimum alertness to 4.
// UnitSpawned applies it to units 204 and 206 once C_SQUAD_DONE is set.
void AssaultSetUp(int32_t unit) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, 240);
    Game->UnitSetAssaultPoint(unit, 0, position);
    Game->UnitSetMinAlertness(unit, 4);
    Game->UnitStartDistracted(unit, 5);
    Game->UnitSetDistractedMode3(unit);
}

// The switch gives a unit its starting behaviour. Two steps after it apply whether or not a case
// matched: the wave count and the extra set-up for units 135, 195 and 213.
void UnitSpawned(int32_t unit) {
    LevelState& s = levelState;
    float waypoint178[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(waypoint178, 178);
    switch (unit) {
    case 135: case 149: case 192:
        Game->UnitStartDistracted(unit, 25);
        Game->UnitSetAIState(unit, 0);
        Game->UnitSetDistractedMode3(unit);
        break;
    case 193: case 202:
        Game->UnitStartDistracted(unit, 25);
        Game->UnitSetAIState(unit, 0);
        break;
    case 198:
        Game->UnitStartDistracted(198, 25);
        Game->UnitSetAIState(198, 2);
        Game->UnitSetDistractedMode1(198);
        break;
    case 293:
        Game->UnitStartDistracted(293, 25);
        Game->UnitSetAIState(293, 2);
        break;
    case 294:
        // Restarts unit 198's distraction, not its own, as the level was written.
        Game->UnitStartDistracted(198, 25);
        break;
    case 200:
        Game->UnitStartDistracted(200, 25);
        Game->UnitSetAIState(200, 0);
        break;
    case 190:
        Game->UnitStartDistracted(190, 120);
        Game->UnitSetDistractedMode3(190);
        Game->UnitSetAIState(190, 0);
        break;
    case 224: case 225: case 226:
        Game->UnitStartDistracted(unit, 25);
        Game->UnitSetDistractedMode3(unit);
        break;
    case 237:
        Game->UnitSetBehaviourPriority(237, 7, 25);
        Game->UnitSetAssaultPoint(237, 0, waypoint178);
        Game->UnitStartDistracted(237, 85);
        Game->UnitSetDistractedMode3(237);
        break;
    case 204:
        // Unit 204 also sets up 206, which gets the same set-up again if it spawns later itself.
        if (s.flagsC & C_SQUAD_DONE) {
            AssaultSetUp(204);
            AssaultSetUp(206);
        }
        break;
    case 206:
        if (s.flagsC & C_SQUAD_DONE) AssaultSetUp(206);
        break;
    case 207:
        // The special start at waypoint 287 leads to waypoint 288, where 207 sends kArlise to 106.
        // Once kArlise has been there it would serve no purpose, so later spawns skip it.
        if (!(s.flagsA & A_ARLISE_AT_106)) {
            Game->SpawnPointSetFollowUp(s.spawnKeys[14], 2, 95);
            Game->UnitSetWaypoint(207, 287);
            Game->UnitPlaceAtWaypointAndForget(207, 287);
            Game->UnitStartDistracted(207, 25);
            Game->UnitSetAIState(207, 0);
        }
        break;
    default: break;
    }
    if (IsWaveSoldier(unit)) s.waveCount += 1;
    // Unit 135 has already been through the switch with a priority of 25; this later call gives it
    // 80. Units 195 and 213 have no case above and get their set-up here.
    if (unit == 135 || unit == 195 || unit == 213) {
        Game->UnitStartDistracted(unit, 80);
        Game->UnitSetAIState(unit, 0);
        Game->UnitSetDistractedMode3(unit);
    }
}

// Rebuilds what the saved flags imply: cut routes, the blocking line, the guard's conversation and
// his attack.
void Restored() {
    LevelState& s = levelState;
    if (restoredFromSave == 1 && (s.flagsC & C_ROUTES_CUT)) CutRoutes();
    // A lastSpeaker of -1 means that nobody was speaking; otherwise the interrupted line is said
    // again from the saved speaker and line.
    if (s.lastSpeaker == -1) {
        ClearBlocking();
    } else {
        SayBlocking(s.lastSpeaker, s.lastLine);
    }
    // Conversation 1 is not resumed midway. Timer 5 and the blocking line are cleared first, then
    // the guard's queue starts over. Any other conversation number is dropped.
    if (s.conversation == 1) {
        StopTimer(5);
        ClearBlocking();
        StartGuardQueue();
    } else {
        s.conversation = 0;
    }
    // Repeats the attack order that SpeechEnded gave, provided the guard is alive, timer 5 is
    // running and the attack had begun before the save.
    if (!(s.flagsA & A_GUARD_DEAD) && TimerRunning(Timers(), 5) && s.guardStruck == 1) {
        Game->UnitSetTarget(kGuard, kPrisoner);
        Game->UnitAttack(kGuard, kPrisoner);
    }
}

}  // namespace

void CutSceneEnded(int32_t number) {
    LevelState& s = levelState;
    // Set for each scene, whatever its number. SpeechEnded does nothing while this status is 0.
    s.sg_gameOrMovieStatus = 2;
    Game->SoundPlayMusic(banks.music, 24, 1);
    switch (number) {
    case 1: EndBriefing(); break;
    case 2:
        Game->UnitSetWaypoint(kPrisoner, 44);
        Game->UnitResumeWaypoints(kPrisoner);
        Game->UnitSetDistractedMode3(kPrisoner);
        s.lastLine = 0;
        Game->MissionCompleteObjective(Objective(O1));
        Game->MissionShowObjective(Objective(O3), 1);
        break;
    case 3:
        Game->HLOActivate(kArlise);
        Game->UnitSetWaypoint(kArlise, -1);
        Game->UnitPlaceAtWaypointAndForget(kArlise, 223);
        Game->UnitSetDistractedMode1(kArlise);
        Game->UnitSetRotationFromWaypoint(kArlise, 223);
        Game->HLOActivate(kPrisoner);
        Game->UnitPlaceAtWaypointAndForget(kPrisoner, 144);
        Game->UnitSetWaypoint(kPrisoner, 144);
        Game->MissionCompleteObjective(Objective(O1));
        // With the first talk marked done and both waypoint flags cleared, every case in
        // TalkOffered is false, so talking stops being offered. B_PLANT_OFFERED opens the planting
        // action in ContextQuery instead.
        s.flagsA |= A_FIRST_TALK;
        s.flagsC &= ~C_AT_44;
        s.flagsB = (s.flagsB & ~B_AT_45) | B_PLANT_OFFERED;
        break;
    case 5:
        Game->MissionCompleteObjective(Objective(O9));
        MissionSucceed(banks.music);
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        break;
    default: break;
    }
}

// Returns 1 for a code that is handled and 0 for any other. Queries reply by writing into their
// answer slot in args, so the return value does not carry the answer.
int LevelOnEvent(int code, int* args) {
    LevelState& s = levelState;
    switch (code) {
    case EvMissionStart::code: MissionStart(); return 1;
    case EvUnitKilled::code: UnitKilled(args[EvUnitKilled::unit]); return 1;
    case EvItemPickedUp::code: ItemPickedUp(args[EvItemPickedUp::item]); return 1;
    case EvBuildingDestroyed::code: BuildingDestroyed(args[EvBuildingDestroyed::building]); return 1;
    case EvVehicleDestroyed::code: VehicleDestroyed(args[EvVehicleDestroyed::vehicle]); return 1;
    case EvWaypointReached::code:
        WaypointReached(args[EvWaypointReached::unit], args[EvWaypointReached::waypoint]);
        return 1;
    case EvUnitArrived::code:
        if (args[EvUnitArrived::unit] == kPrisoner) {
            // Both tests run, so if the prisoner is within 50 of both waypoints the second call
            // comes last and 45 is the one set.
            if (Game->UnitNearWaypoint(kPrisoner, 44, 50.0f) == 1) Game->UnitSetWaypoint(kPrisoner, 44);
            if (Game->UnitNearWaypoint(kPrisoner, 45, 50.0f) == 1) Game->UnitSetWaypoint(kPrisoner, 45);
        }
        return 1;
    case EvCompleteLevel::code:
        if (Game->MissionGetEndState() == 0) MissionSucceed(banks.music);
        return 1;
    // The scene number comes from the level state, not from the event's arguments.
    case EvMovieEnded::code: CutSceneEnded(s.cutScene); return 1;
    case EvContextActionUsed::code:
        ContextAction(args[EvContextActionUsed::unit], args[EvContextActionUsed::kind]);
        return 1;
    // These codes count as handled but change nothing.
    case 24: case 52: case 53: case 54: case 55: case 58: return 1;
    case EvExplosivePlanted::code:
        if (args[EvExplosivePlanted::item] == 165) {
            Game->ItemSetVisible(165, 0);
            Game->MissionCompleteObjective(Objective(O5));
            Game->MissionShowObjective(Objective(O6), 1);
            s.flagsB &= ~B_PLANTING;
            s.flagsA |= A_CHARGE_PLANTED;
        }
        return 1;
    case EvVehicleBoarded::code:
        if (args[EvVehicleBoarded::unit] == kPlayer && args[EvVehicleBoarded::vehicle] == 99) {
            // Points 24 and 25 are tied to the player's time in vehicle 99: armed on boarding and
            // disabled on leaving.
            ArmSpawnPoint(24);
            ArmSpawnPoint(25);
        }
        return 1;
    case EvVehicleLeft::code: {
        const int32_t unit = args[EvVehicleLeft::unit];
        if (unit == kPlayer && args[EvVehicleLeft::vehicle] == 99) {
            DisableSpawnPoint(24);
            DisableSpawnPoint(25);
        } else if (unit == 155) {
            Game->HLOSetDamageable(155, 1);
            Game->HLOSetDamageable(55, 1);
        } else if (unit == 156) {
            Game->HLOSetDamageable(156, 1);
        } else if (unit == 157) {
            // From here on, losing truck 59 no longer costs the dossier; what matters now is
            // whether unit 157 is in region 48 when building 236 falls.
            s.flagsA |= A_OFFICER_OUT;
        }
        return 1;
    }
    case EvVehicleCollided::code:
        if (args[EvVehicleCollided::vehicle] == 55 && args[EvVehicleCollided::other] == kPlayer) Game->EmitterRestart(3);
        return 1;
    case EvSpeechEnded::code: SpeechEnded(args[EvSpeechEnded::unit], args[EvSpeechEnded::ended]); return 1;
    case EvSighting::code: {
        const int32_t seen = args[EvSighting::seen];
        // Stays 0 unless a case below applies: 10 for the player when the disguise argument is 1,
        // and 1 for either prisoner once the guard is dead.
        int32_t answer = 0;
        if (seen == kPlayer) {
            answer = args[EvSighting::disguise] == 1 ? 10 : 0;
        } else if ((seen == kPrisoner || seen == kPrisoner2) && (s.flagsA & A_GUARD_DEAD)) {
            answer = 1;
        }
        args[EvSighting::answer] = answer;
        return 1;
    }
    case EvSightingSecond::code:
        args[EvSightingSecond::answer] =
            (args[EvSightingSecond::seen] == kPlayer && (s.flagsB & B_ALARM_WAVE)) ? 1 : 0;
        return 1;
    case EvContextActionQuery::code:
        // The slot holds the preset on the way in. It is read as an argument before the result
        // overwrites it, so an unmatched query from the player leaves it unchanged.
        args[EvContextActionQuery::answer] =
            ContextQuery(args[EvContextActionQuery::unit], args[EvContextActionQuery::answer]);
        return 1;
    case EvDropQuery::code: args[EvDropQuery::answer] = 1; return 1;
    case EvPickUpQuery::code: {
        const int32_t item = args[EvPickUpQuery::item];
        int32_t answer = 1;
        // Items that have been used stay where they are: 165 after planting and 221 after placing.
        // Objects 209 and 210 can't be picked up at all, and other items are allowed.
        if (item == 165) answer = (s.flagsA & A_CHARGE_PLANTED) ? 0 : 1;
        if (item == 221) answer = (s.flagsA & A_ITEM221_PLACED) ? 0 : 1;
        if (item == 209 || item == 210) answer = 0;
        args[EvPickUpQuery::answer] = answer;
        return 1;
    }
    case EvSpeechQueueEnded::code: ConversationEnded(); return 1;
    case EvSurrenderQuery::code:
        args[EvSurrenderQuery::answer] =
            (args[EvSurrenderQuery::unit] == kPlayer && Game->GetAlarmLevel() != 1) ? 1 : 0;
        return 1;
    case EvUnitSurrendered::code:
        if (args[EvUnitSurrendered::unit] == kPlayer && Game->MissionGetEndState() == 0) MissionFail(banks.music);
        return 1;
    case EvPlayerFirstSeen::code: PlayerFirstSeen(args[EvPlayerFirstSeen::unit]); return 1;
    case EvAnimationFinished::code: AnimationFinished(args[EvAnimationFinished::unit]); return 1;
    case EvDisguiseQuery::code: args[EvDisguiseQuery::answer] = 0; return 1;
    case EvUnitSpawned::code: UnitSpawned(args[EvUnitSpawned::unit]); return 1;
    case EvUnitRetired::code:
        // A soldier who is retired instead of killed must also leave the count, or the area would
        // never count as cleared.
        if (IsWaveSoldier(args[EvUnitRetired::unit])) {
            s.waveCount -= 1;
            CheckAreaCleared();
        }
        return 1;
    case EvUnitHurt::code:
        // Hurting the guard turns him on the player just while timer 5 runs.
        if (args[EvUnitHurt::unit] == kGuard && TimerRunning(Timers(), 5)) GuardTurnsOnPlayer();
        return 1;
    case EvLevelRestored::code: Restored(); return 1;
    case EvBuildingDamaged::code:
        if (args[EvBuildingDamaged::building] == 235) Building235Damaged(args[EvBuildingDamaged::attacker]);
        return 1;
    case EvDistractionQuery::code:
        // Besides answering 1, any distraction query calls GuardTurnsOnPlayer, without the timer
        // test used for EvUnitHurt.
        args[EvDistractionQuery::answer] = 1;
        GuardTurnsOnPlayer();
        return 1;
    default: return 0;
    }
}
