/*
 * Carries out scenario commands on a soldier found by name, or on the effect table for an impact
 * run, and prints one line of results for each. ItemCommandForm gives the word counts a verb
 * allows; RunItemCommand then reads words by index and relies on those counts having been checked.
 * What shots, impacts and damage do afterwards shows in the game's running logs, which
 * PrintShotChanges compares with copies kept here from the previous call. ForgetShotChanges moves
 * those copies forward without printing.
 */
#include "tools/owhlo/ItemCommands.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Core/Clock.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "objects/ImpactRuns.h"
#include "objects/ShotHit.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "shell/EffectTable.h"
#include "tools/owhlo/ObjectText.h"
#include "world/EnvInstance.h"
#include "world/ProjectileManager.h"

namespace owhlo {

namespace itemcommands {

// The counts leave out the verb itself: give has 2 and 2, so its words are w[0] to w[2].
struct Form {
    const char* name;
    size_t least;
    size_t most;
};
// A new verb needs an entry here and a branch in RunItemCommand. With an entry alone it would fall
// through all the branches and print just the soldier's state.
const Form kForms[] = {{"give", 2, 2},     {"pickup", 1, 1},   {"select", 2, 2},   {"trigger", 2, 2},
                       {"firemode", 2, 2}, {"reload", 1, 1},   {"throw", 1, 1},    {"plant", 3, 3},
                       {"detonate", 1, 1}, {"dropitem", 2, 2}, {"wear", 2, 2},     {"hurt", 2, 9},
                       {"knockout", 1, 1}, {"strangle", 2, 2}, {"squeeze", 1, 1},  {"unhold", 1, 1},
                       {"break", 1, 1},    {"scope", 2, 4},      {"impactrun", 4, 4}};

// The logs as they stood at the last PrintShotChanges or ForgetShotChanges. The game's counters
// keep running, so the news of a frame is the difference from these copies.
ShotLog g_lastShots;
ImpactRunLog g_lastRuns;
DamageLog g_lastDamage;

// Returns false so that a refusal can be stored and returned in one statement. The caller may pass
// null when it does not want the reason.
bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// Takes null, because an empty hand and an AddItem that hands back no item are both printed
// through it. Items that are not weapons stop after the quantity.
std::string ItemText(const CHLOInventory* item) {
    if (item == nullptr) return "nothing";
    std::string text = std::string(item->StatName()) + " quantity " + std::to_string(item->quantity);
    if (const CHLOWeapon* weapon = AsWeapon(item)) {
        char more[160];
        std::snprintf(more, sizeof more, " shots %u loose %u mode %d%s", weapon->shotsFired, weapon->looseRounds,
                      weapon->fireMode, weapon->usedFlag != 0 ? " used" : "");
        text += more;
    }
    return text;
}

// The joined strings inside the call are temporaries that live until snprintf returns, so their
// c_str() pointers hold just long enough. Moving one into a pointer variable first would leave it
// dangling. Text beyond 255 characters is cut off.
std::string SoldierText(const CHLOGrunt* s) {
    char text[256];
    std::snprintf(text, sizeof text, "life %.1f holding %s recoil %.2f %s%s%s", s->Life,
                  s->CurrentItem != nullptr ? s->CurrentItem->StatName() : "nothing", Vec3Length(s->Recoil),
                  s->HeldProp != nullptr ? "rag doll" : "no rag doll",
                  s->StrangleVictim != nullptr ? (" strangling " + s->StrangleVictim->ScriptName).c_str() : "",
                  s->Strangler != nullptr ? (" held by " + s->Strangler->ScriptName).c_str() : "");
    return text;
}

}  // namespace itemcommands

// The outputs are written on a match and left as they were for an unknown verb, so the caller must
// look at the result before using them. Neither pointer may be null.
bool ItemCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const itemcommands::Form& f : itemcommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

// Each refusal goes through Fail before the command changes the soldier or the item and before
// anything is printed, so a false return comes with a reason and no "frame" line. The words must
// already fit the verb's form, since w[1] and w[2] are read without a check.
bool RunItemCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using namespace itemcommands;
    const std::string& verb = w[0];
    // Handled before the soldier lookup because its first word is a number and not a soldier's
    // name. A refused run is still a command carried out: it prints "refused" and returns true.
    if (verb == "impactrun") {
        const int added = ImpactRunAdd(g_pEffectTable, std::atoi(w[1].c_str()), std::atoi(w[2].c_str()),
                                       static_cast<uint32_t>(std::atoi(w[3].c_str())),
                                       static_cast<uint32_t>(std::atoi(w[4].c_str())), GameMilliseconds());
        std::printf("frame %d impactrun %s to %s: %s\n", frame, w[1].c_str(), w[2].c_str(),
                    added ? ("slot " + std::to_string(g_pEffectTable->current) + " surface " + std::to_string(g_pEffectTable->lines[g_pEffectTable->current].surface)).c_str() : "refused");
        return true;
    }
    CHLOGrunt* soldier = AsGrunt(FindObject(w[1]));
    if (soldier == nullptr) return Fail(why, "no soldier \"" + w[1] + "\"");
    CHLOInventory* named = nullptr;
    // The word "none" skips the lookup and leaves the pointer null, which is how select asks for
    // no item. Any other name must belong to an item object.
    if ((verb == "give" || verb == "select" || verb == "plant" || verb == "dropitem" || verb == "wear") && w[2] != "none") {
        named = AsInventory(FindObject(w[2]));
        if (named == nullptr) return Fail(why, "no item \"" + w[2] + "\"");
    }
    // Taken before the command runs, so it is the weapon that was in hand at the start. It is null
    // for an empty hand or an item that is no weapon, and every verb that uses it checks that
    // first.
    CHLOWeapon* held = AsWeapon(soldier->CurrentItem);
    std::string result;
    if (verb == "give") {
        result = "carries " + ItemText(soldier->AddItem(named, soldier, 1));
    } else if (verb == "pickup") {
        // The item is kept in a variable so that it can still be named after the soldier has taken
        // it.
        CHLOInventory* item = soldier->FindNearestPickup();
        const int took = item != nullptr ? soldier->PickUpItem(item) : 0;
        result = took ? "took " + ItemText(item) : "nothing to take";
    } else if (verb == "select") {
        soldier->SelectItem(named, 0);
        result = "holds " + ItemText(soldier->CurrentItem);
    } else if (verb == "trigger") {
        if (held == nullptr) return Fail(why, w[1] + " holds no weapon");
        // A soldier a local player controls fires by the player's FIRE control, as in play.
        const int32_t player = LocalPlayerOf(soldier);
        // Any index outside the local players' range means the soldier is not player controlled,
        // and the weapon is then worked directly. For a player just the control is set here, so
        // the weapon counts printed by this command are still those from before the game reads it.
        if (player >= 0 && player < kMaxLocalPlayers) {
            g_localPlayers[player].controlState[CONTROL_FIRE] =
                w[2] == "on" ? (CONTROL_PRESSED | CONTROL_HELD) : (CONTROL_RELEASED | CONTROL_IDLE);
        } else if (w[2] == "on") {
            held->PullTrigger();
        } else {
            // Both marks are cleared together; ItemText prints "used" for as long as usedFlag is
            // set.
            held->triggerPressed = 0;
            held->usedFlag = 0;
        }
        result = ItemText(held);
    } else if (verb == "firemode") {
        if (held == nullptr) return Fail(why, w[1] + " holds no weapon");
        const int mode = std::atoi(w[2].c_str());
        const WeaponStat* stat = held->GetWeaponStat();
        // Modes are bits. With fireModes 33 (32 and 1), mode 32 is accepted and mode 4 refused. A
        // word that is no number reads as 0, shares no bit and is refused too.
        if (stat == nullptr || (stat->fireModes & mode) == 0) return Fail(why, "the weapon has no mode " + w[2]);
        held->fireMode = mode;
        result = ItemText(held);
    } else if (verb == "reload") {
        if (held == nullptr) return Fail(why, w[1] + " holds no weapon");
        // Asked before Reload, because afterwards the answer would be about the weapon as the
        // reload left it.
        result = CHLOWeapon::CanReload(held) ? "reloaded" : "nothing to reload";
        CHLOWeapon::Reload(held);
        result += ": " + ItemText(held);
    } else if (verb == "throw") {
        if (held == nullptr) return Fail(why, w[1] + " holds no weapon");
        result = CHLOWeapon::Throw(held, soldier) ? "thrown: " + ItemText(held) : "not a thrown weapon";
    } else if (verb == "plant") {
        CHLOWeapon* charge = AsWeapon(named);
        // This also catches "none" and items that are no weapon, for which the charge pointer is
        // null.
        if (charge == nullptr || CHLOInventory::WeaponClassOf(charge) != WEAPON_C4_CHARGE)
            return Fail(why, w[2] + " is no charge");
        const int mode = std::atoi(w[3].c_str());
        if (mode != FIRE_TIMED && mode != FIRE_MODE_128) return Fail(why, "a charge is planted in mode 32 or 128");
        // The charge leaves the soldier's slots before it is put down, so that it is not carried
        // and lying on the ground at once. It is then placed at the soldier's own position, given
        // its mode, marked used and stamped with the current game time.
        soldier->RemoveItem(charge, 1);
        FVEC3 at;
        soldier->GetPosition(&at);
        charge->SetPosition(&at, 1);
        charge->fireMode = mode;
        charge->usedFlag = 1;
        charge->lastUseTime = GameMilliseconds();
        result = ItemText(charge);
    } else if (verb == "detonate") {
        CHLOInventory* detonator = nullptr;
        // Stops at the first detonator, in slot order, and steps over empty slots.
        for (int i = 0; i < kGruntItemSlots && detonator == nullptr; ++i)
            if (soldier->Items[i] != nullptr && soldier->Items[i]->StatType() == STAT_C4_DETONATOR) detonator = soldier->Items[i];
        if (detonator == nullptr) return Fail(why, w[1] + " carries no detonator");
        // Success is read from the effects counter: if it moved during UseItem, a charge went off.
        // The last detonated identifier is read only then, as otherwise it would be left over from
        // an earlier charge.
        const int32_t before = g_itemEffects.chargesDetonated;
        CHLOInventory::UseItem(soldier, soldier, detonator);
        result = g_itemEffects.chargesDetonated != before ? "set off charge " + std::to_string(g_itemEffects.lastDetonatedId)
                                                          : "no charge set for it";
    } else if (verb == "dropitem") {
        result = soldier->DropItem(named, soldier, 0) ? "dropped" : "kept";
    } else if (verb == "wear") {
        result = soldier->WearUniform(named) ? "wears " + ItemText(named) : "not a uniform";
    } else if (verb == "hurt") {
        // Without a "dir" part the hit points along +Z, and without a "by" part it has no author.
        FVEC3 direction{0.0f, 0.0f, 1.0f};
        CHLO* by = nullptr;
        // The optional parts may come in either order. In "hurt A 20 dir 1 0 0 by B" there are 9
        // words: "dir" at 3 takes words 4 to 6 and "by" at 7 takes word 8. A part with too few
        // words after it is passed over, and an unknown name after "by" leaves the hit without an
        // author.
        for (size_t i = 3; i < w.size(); ++i) {
            if (w[i] == "dir" && i + 3 < w.size()) direction = FVEC3{Num(w, i + 1), Num(w, i + 2), Num(w, i + 3)};
            if (w[i] == "by" && i + 1 < w.size()) by = FindObject(w[i + 1]);
        }
        soldier->Hit(&direction, Num(w, 2), by);
    } else if (verb == "knockout") {
        soldier->KnockOut(0);
    } else if (verb == "strangle") {
        CHLOGrunt* victim = AsGrunt(FindObject(w[2]));
        if (victim == nullptr) return Fail(why, "no soldier \"" + w[2] + "\"");
        // The hold is recorded on both soldiers, since each side's state line reads its own
        // pointer.
        soldier->SetStrangleVictim(victim);
        victim->SetStrangler(soldier);
        // The cap must be taken before the life is cut. A victim with life 100 gets cap 50 and
        // life 25; in the other order the cap would be 12.5.
        victim->StrangleCap = victim->Life * 0.5f;
        victim->Life *= 0.25f;
        soldier->SetMovementState(142);
    } else if (verb == "squeeze") {
        // Kept in a local so that the text below can read the victim whatever the squeeze does to
        // the soldier's hold.
        CHLOGrunt* victim = soldier->StrangleVictim;
        if (victim == nullptr) return Fail(why, w[1] + " holds nobody");
        soldier->SqueezeStrangleHold();
        char text[128];
        std::snprintf(text, sizeof text, "squeeze %.2f, victim life %.2f%s", g_damageLog.lastSqueeze, victim->Life,
                      (victim->GruntFlags & GRUNTF_STRANGLED) != 0 ? " helpless" : "");
        result = text;
    } else if (verb == "unhold") {
        if (soldier->StrangleVictim == nullptr) return Fail(why, w[1] + " holds nobody");
        soldier->ReleaseStrangleHold(soldier->StrangleVictim, 1);
        // The outcome is read back from the damage log after the call: release rule 130 prints as
        // lifeless, any other as breaking away. A victim pointer that is still set means the hold
        // was not released, and the line adds "refused".
        result = std::string(g_damageLog.lastReleaseRule == 130 ? "let go lifeless" : "breaks away") + " (rule " +
                 std::to_string(g_damageLog.lastReleaseRule) + (soldier->StrangleVictim != nullptr ? ", refused)" : ")");
    } else if (verb == "scope") {
        // The local player's scope: shots go to the aim point until "scope NAME off".
        if (w[2] == "off") {
            // This view is one global and not part of the soldier. The name is still needed,
            // because the lookup above and the printed line use it.
            g_weaponPlayerView.zoomState = 0;
            g_weaponPlayerView.aimPoint = FVEC3{kNoAimPoint, 0.0f, 0.0f};
        } else {
            // The form lets 2 to 4 words through to cover both shapes, so the three coordinates
            // are counted here, verb included: "scope A 1 2" has 4 words and is refused.
            if (w.size() < 5) return Fail(why, "scope NAME X Y Z, or scope NAME off");
            g_weaponPlayerView.zoomState = 1;
            g_weaponPlayerView.aimPoint = FVEC3{Num(w, 2), Num(w, 3), Num(w, 4)};
        }
    } else if (verb == "break") {
        soldier->BreakStrangleHoldNow();
    }
    // Verbs that set no result, such as hurt and knockout, print the soldier's state alone,
    // without the separator.
    std::printf("frame %d %s %s: %s%s%s\n", frame, verb.c_str(), w[1].c_str(), result.c_str(), result.empty() ? "" : "; ",
                SoldierText(soldier).c_str());
    return true;
}

// Counts are printed as differences: 12 projectiles now against 9 in the copy gives "3 launched".
// The "last" fields hold one value each, so when several things happen between two calls they
// describe the latest.
void PrintShotChanges(int frame) {
    using namespace itemcommands;
    const ShotLog& s = g_shotLog;
    const ShotLog& was = g_lastShots;
    if (s.projectiles != was.projectiles)
        std::printf("frame %d shots: %d launched, kind %d flags 0x%X spread %.2f, %u in flight\n", frame,
                    s.projectiles - was.projectiles, s.lastKind, s.lastFlags, s.lastSpread,
                    g_pProjectileManager != nullptr ? g_pProjectileManager->GetActiveCount() : 0u);
    // A four-barrelled gun's shot: the barrel it left and where, and the tracers beside its bullets.
    if (s.projectiles != was.projectiles && s.lastBarrel >= 0)
        std::printf("frame %d barrel %d from %.0f %.0f %.0f, %d tracers\n", frame, s.lastBarrel, s.lastStart.x,
                    s.lastStart.y, s.lastStart.z, s.tracers - was.tracers);
    // A change in any of the four counts prints them all. When just glass was hit, the line shows
    // 0 solid, and the position beside it comes from an earlier impact.
    if (s.impacts != was.impacts || s.objectHits != was.objectHits || s.glass != was.glass ||
        s.passThroughs != was.passThroughs)
        std::printf("frame %d impacts: %d solid at %.0f %.0f %.0f, %d on objects (last %d, damage %.1f), %d glass, %d "
                    "through\n",
                    frame, s.impacts - was.impacts, s.lastImpact.x, s.lastImpact.y, s.lastImpact.z,
                    s.objectHits - was.objectHits, s.lastObjectId, s.lastDamage, s.glass - was.glass,
                    s.passThroughs - was.passThroughs);
    if (s.rests != was.rests) std::printf("frame %d grenade rests: %d soldiers warned\n", frame, s.warned - was.warned);
    if (s.explosions != was.explosions) std::printf("frame %d explosions: %d\n", frame, s.explosions - was.explosions);
    if (s.oilDrums != was.oilDrums) std::printf("frame %d oil drum blows up\n", frame);
    const DamageLog& d = g_damageLog;
    const DamageLog& dwas = g_lastDamage;
    if (d.damageTaken != dwas.damageTaken)
        std::printf("frame %d damage: %.1f taken, %d deaths\n", frame, d.lastAmount, d.deaths - dwas.deaths);
    if (d.pushes != dwas.pushes)
        std::printf("frame %d rag doll pushed by %.1f %.1f %.1f\n", frame, d.lastPush.x, d.lastPush.y, d.lastPush.z);
    if (d.ragDollsStarted != dwas.ragDollsStarted || d.ragDollsRefused != dwas.ragDollsRefused)
        std::printf("frame %d rag dolls: %d started, %d refused\n", frame, d.ragDollsStarted - dwas.ragDollsStarted,
                    d.ragDollsRefused - dwas.ragDollsRefused);
    // Dust and sounds are shown as details of the line; it takes a new impact or a finished run to
    // print it.
    const ImpactRunLog& r = g_impactRunLog;
    if (r.impacts != g_lastRuns.impacts || r.finished != g_lastRuns.finished)
        std::printf("frame %d impact runs: %d impacts (%d dust, %d sounds), %d finished\n", frame,
                    r.impacts - g_lastRuns.impacts, r.dust - g_lastRuns.dust, r.sounds - g_lastRuns.sounds,
                    r.finished - g_lastRuns.finished);
    // The copies are renewed last, because the references used above point straight at them.
    // Renewing them earlier would turn every difference into 0.
    g_lastRuns = r;
    g_lastShots = s;
    g_lastDamage = d;
}

// Covers the same three logs as the end of PrintShotChanges. A log left out here would have its
// old counts reported at the next print.
void ForgetShotChanges() {
    itemcommands::g_lastShots = g_shotLog;
    itemcommands::g_lastDamage = g_damageLog;
    itemcommands::g_lastRuns = g_impactRunLog;
}

}  // namespace owhlo
