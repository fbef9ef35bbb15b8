/*
 * Carries out a scenario's text commands on soldiers, local players, ladders and placed objects,
 * and reports what changed in watched soldiers. SoldierCommandForm gives the word counts a verb
 * takes; RunSoldierCommand reads its words by index, so that check has to come first. The axes,
 * key, ladder and place verbs are handled before the soldier lookup, because their second word
 * need not name a soldier; the verbs after it share the one soldier found there.
 * PrintSoldierChanges compares each watched soldier with the values kept in g_seen and then
 * overwrites them, until ForgetSoldierChanges empties the map.
 */
#include "tools/owhlo/SoldierCommands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Core/Input.h"
#include "objects/HLOGrunt.h"
#include "objects/StanceAnims.h"
#include "objects/StatNames.h"
#include "platform/window/Window.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/ControlMapper.h"
#include "player/KeyFile.h"
#include "player/LocalPlayer.h"
#include "tools/owhlo/HLOScenario.h"
#include "tools/owhlo/ObjectText.h"
#include "world/LadderList.h"

namespace owhlo {

namespace soldiercommands {

// The counts leave out the verb itself: axes with 3 to 5 means a word list of 4 to 6 entries, w[0]
// being the verb.
struct Form {
    const char* name;
    size_t least;
    size_t most;
};
// A verb needs both a row here and a branch in RunSoldierCommand. The least count must cover the
// highest index the branch reads without testing the size, such as w[5] for place.
const Form kForms[] = {{"rule", 2, 2},   {"state", 2, 2}, {"control", 1, 2}, {"axes", 3, 5},  {"asleep", 1, 1},
                       {"place", 5, 5},  {"mode", 2, 2},  {"ladder", 5, 5},  {"mount", 3, 3}, {"climb", 2, 2},
                       {"carry", 2, 2},  {"drop", 1, 1},  {"drag", 2, 2},    {"lead", 2, 2},
                       {"skill", 2, 2},  {"key", 2, 2}};

// State and starts begin at -1 so that a first look differs even from a soldier in state 0; the
// other fields begin at values that mean there is nothing to tell. The pointers are only compared,
// not followed.
struct Seen {
    int32_t state = -1;
    int32_t starts = -1;
    float landing = 0.0f;
    const CHLO* saluteTarget = nullptr;
    int32_t salutes = 0;
    const CHLO* partner = nullptr;
};
// Keyed by the watched name, not by the object, so a name that finds a soldier again later is
// compared with its old values.
std::map<std::string, Seen> g_seen;

// Returns false so that a caller can set the reason and leave in one statement; a null why drops
// the text.
bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// The slot a started animation came from, by name; the source's word for the others.
std::string AnimName(const CHLOGrunt& s) {
    if (s.LastAnim == nullptr) return "none";
    int32_t slot = -1;
    // Source 1 holds the slot itself, while source 0 holds an index that becomes a slot only
    // together with the soldier's stance and posture. Other sources leave the slot at -1.
    if (s.LastAnimSource == 1) slot = s.LastAnimIndex;
    if (s.LastAnimSource == 0) slot = StanceAnimSlot(s.WeaponStance, s.PostureClass, s.LastAnimIndex);
    const char* name = AnimSlotName(slot);
    if (name != nullptr) return name;
    return s.LastAnimSource == 2 ? "weapon animation" : "own animation";
}

// Works from the state's table row alone. With no soldier at hand there is no stance to apply, so
// unlike AnimName it looks up the row's index directly for source 0 too.
std::string StateName(int32_t state) {
    const MovementStateInfo& row = MovementStateRow(state);
    if (row.AnimSource == 1 || row.AnimSource == 0) {
        const char* name = AnimSlotName(row.AnimIndex);
        if (name != nullptr) return name;
    }
    return row.AnimIndex == kNoAnimSlot ? "no animation" : "weapon or own animation";
}

}  // namespace soldiercommands

// Leaves least and most untouched when the verb is not listed, so they may be read only after a
// true result.
bool SoldierCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const soldiercommands::Form& f : soldiercommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

// A false result comes with a reason in why. There is no branch that rejects an unknown verb, so
// callers should pass only verbs that SoldierCommandForm knows.
bool RunSoldierCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using namespace soldiercommands;
    const std::string& verb = w[0];
    if (verb == "axes") {
        const int player = std::atoi(w[1].c_str());
        if (player < 0 || player >= kControlAxesPlayers) return Fail(why, "player " + w[1] + " is not 0 to 3");
        // The scenario holds the sticks itself: the player takes no input from the devices.
        CLocalPlayer& p = g_localPlayers[player];
        p.active = 0;
        // The player's field has the opposite sign to the command: a forward of 1 is stored as -1.
        p.forward = -static_cast<float>(std::atof(w[2].c_str()));
        p.turn = static_cast<float>(std::atof(w[3].c_str()));
        // The fifth word is either the sideways value or freelook. "axes 0 1 0 freelook" gives
        // strafe 0 with free look on; "axes 0 1 0 0.5 freelook" gives strafe 0.5 with it on.
        p.strafe = w.size() > 4 && w[4] != "freelook" ? static_cast<float>(std::atof(w[4].c_str())) : 0.0f;
        p.freeLook = w.back() == "freelook" ? 1 : 0;
        // Read back through GetControlAxis, so the printed line shows the axes it returns rather
        // than the words given.
        const LocalPlayerAxes axes = GetControlAxis(player);
        std::printf("frame %d axes %d: forward %.2f turn %.2f side %.2f%s\n", frame, player, axes.stickForward,
                    axes.stickX, axes.stickSide, axes.freeLook ? " free look" : "");
        return true;
    }
    if (verb == "key") {
        // The control's key goes in through the input layer, as a keyboard's would: the active
        // local players read it in the next frame.
        const int32_t control = controlIdFromName(w[1].c_str());
        if (control < 0) return Fail(why, "no control \"" + w[1] + "\"");
        if (w[2] != "down" && w[2] != "up") return Fail(why, "a key goes down or up, not \"" + w[2] + "\"");
        // A missing control mapper counts as an unbound control and ends in the same failure.
        const int32_t binding =
            g_pControlMapper != nullptr ? g_pControlMapper->FindBindingOfClass(BINDING_KEY, 0, control) : kBindingUnbound;
        if (binding == kBindingUnbound) return Fail(why, "control " + w[1] + " has no key");
        const int32_t key = BindingCodeOf(binding);
        // Laid out as the window message expects: key code from bit 16 up, repeat count 1 in the
        // low word. A code of 30 gives 0x1E0001.
        const plat::LPARAM lParam = static_cast<plat::LPARAM>(key) << 16 | 1;
        InputHandleMessage(w[2] == "down" ? plat::WM_KEYDOWN : plat::WM_KEYUP, 0, lParam);
        std::printf("frame %d key %s %s: %s\n", frame, w[1].c_str(), w[2].c_str(), keyNameFromCode(key));
        return true;
    }
    if (verb == "ladder") {
        // A ladder of the scenario's own, beside the ones the world's objects register.
        if (g_pLadderList == nullptr) return Fail(why, "no ladder list");
        Ladder ladder;
        ladder.foot = FVEC3{static_cast<float>(std::atof(w[1].c_str())), static_cast<float>(std::atof(w[2].c_str())),
                            static_cast<float>(std::atof(w[3].c_str()))};
        // The head takes x and z from the foot, so these ladders stand upright and only the top
        // height is given.
        ladder.head = FVEC3{ladder.foot.x, static_cast<float>(std::atof(w[4].c_str())), ladder.foot.z};
        ladder.heading = static_cast<float>(std::atof(w[5].c_str()));
        if (g_pLadderList->Add(ladder) == 0) return Fail(why, "the ladder list is full");
        std::printf("frame %d ladder %d: foot %.2f %.2f %.2f head %.2f heading %.2f\n", frame,
                    g_pLadderList->GetCount() - 1, ladder.foot.x, ladder.foot.y, ladder.foot.z, ladder.head.y,
                    ladder.heading);
        return true;
    }
    auto number = [&w](size_t i) { return static_cast<float>(std::atof(w[i].c_str())); };
    if (verb == "place") {
        CHLO* object = FindObject(w[1]);
        if (object == nullptr) return Fail(why, "no object \"" + w[1] + "\"");
        const FVEC3 at{number(2), number(3), number(4)};
        const FVEC3 turn{0.0f, number(5), 0.0f};
        object->SetPosition(&at, 1);
        object->SetRotation(&turn);
        return true;
    }
    // From here on w[1] must name a soldier; a verb meant for other objects has to be handled
    // above this line.
    CHLOGrunt* soldier = AsGrunt(FindObject(w[1]));
    if (soldier == nullptr) return Fail(why, "no soldier \"" + w[1] + "\"");
    if (verb == "mode") {
        soldier->SetMovementMode(std::atoi(w[2].c_str()));
        return true;
    }
    if (verb == "mount") {
        const int got = soldier->MountLadder(std::atoi(w[2].c_str()), std::atoi(w[3].c_str()));
        std::printf("frame %d mount %s ladder %s end %s: %s\n", frame, w[1].c_str(), w[2].c_str(), w[3].c_str(),
                    got ? "on" : "refused");
        return true;
    }
    if (verb == "climb") {
        // Only "down" climbs down; whatever else the word says climbs up.
        soldier->SetAction(1, w[2] == "down" ? CLIMB_DOWN_LADDER : CLIMB_UP_LADDER);
        return true;
    }
    if (verb == "carry" || verb == "drag" || verb == "lead") {
        CHLO* other = FindObject(w[2]);
        if (other == nullptr) return Fail(why, "no object \"" + w[2] + "\"");
        if (verb == "carry") {
            soldier->StartCarrying(other);
            std::printf("frame %d carry %s: %s, lean %.2f\n", frame, w[1].c_str(), w[2].c_str(), soldier->CarryLean);
        } else if (verb == "drag") {
            CHLOGrunt* victim = AsGrunt(other);
            if (victim == nullptr) return Fail(why, "\"" + w[2] + "\" is no soldier");
            // The tie is set on both soldiers and both are marked as dragging, but only the one
            // doing the dragging is put into state 15.
            soldier->SetStrangleVictim(victim);
            victim->SetStrangler(soldier);
            soldier->SetDragging(1);
            victim->SetDragging(1);
            soldier->SetMovementState(15);
        } else {
            CHLOGrunt* leader = AsGrunt(other);
            if (leader == nullptr) return Fail(why, "\"" + w[2] + "\" is no soldier");
            // SetLeader takes the leader first, the reverse of the command's word order, where the
            // follower is w[1].
            std::printf("frame %d lead %s by %s: %s\n", frame, w[1].c_str(), w[2].c_str(),
                        CHLOGrunt::SetLeader(leader, soldier) ? "linked" : "unchanged");
        }
        return true;
    }
    if (verb == "drop") {
        // Dropping with nothing carried does nothing and still counts as success.
        if (soldier->CarriedObject != nullptr) soldier->StopCarrying(soldier->CarriedObject);
        return true;
    }
    if (verb == "rule") {
        // The soldier may refuse a rule, and a refusal is printed, not returned as a failure; the
        // state verb below sets its state without asking.
        const int taken = soldier->RequestAction(std::atoi(w[2].c_str()));
        std::printf("frame %d rule %s %s: %s\n", frame, w[1].c_str(), w[2].c_str(), taken ? "taken" : "refused");
    } else if (verb == "state") {
        soldier->SetMovementState(std::atoi(w[2].c_str()));
    } else if (verb == "control") {
        // Without a player word the player is 0, which passes the range test, so the failure text
        // reads w[2] only when it exists.
        const int player = w.size() > 2 ? std::atoi(w[2].c_str()) : 0;
        if (player < 0 || player >= kMaxLocalPlayers) return Fail(why, "player " + w[2] + " is not 0 to 3");
        // The scenario holds the sticks (the axes verb): the player takes no input from the devices.
        g_localPlayers[player].controlledUnit = soldier;
        g_localPlayers[player].active = 0;
        std::printf("frame %d control %s: local player %d\n", frame, w[1].c_str(), player);
    } else if (verb == "skill") {
        const int32_t skill = getSkillFromName(w[2].c_str());
        if (skill == kSkillUnlisted) return Fail(why, "no skill \"" + w[2] + "\"");
        // Adds to the skills the soldier already has; no command here takes one away.
        soldier->Skills |= static_cast<uint32_t>(skill);
        std::printf("frame %d skill %s %s: skills 0x%x\n", frame, w[1].c_str(), w[2].c_str(), soldier->Skills);
    } else if (verb == "asleep") {
        soldier->SetAlertness(SLEEPING, 1);
    }
    return true;
}

// Differences are found between calls, not as they happen: a state entered and left again between
// two calls is not printed.
void PrintSoldierChanges(int frame, const std::vector<std::string>& watched) {
    using namespace soldiercommands;
    for (const std::string& name : watched) {
        const CHLOGrunt* s = AsGrunt(FindObject(name));
        // A name that finds no soldier at the moment is skipped, and any values remembered for it
        // stay.
        if (s == nullptr) continue;
        Seen& seen = g_seen[name];
        if (s->MovementState != seen.state)
            std::printf("frame %d %s state %d (%s)\n", frame, name.c_str(), s->MovementState,
                        StateName(s->MovementState).c_str());
        // Several starts since the last call give one line, drawn from the LastAnim fields. The
        // test against 0 keeps a soldier that has started none quiet on the first call.
        if (s->AnimStarts != seen.starts && s->AnimStarts > 0)
            std::printf("frame %d %s plays %s\n", frame, name.c_str(), AnimName(*s).c_str());
        if (s->LastLanding != seen.landing && s->LastLanding > 0.0f)
            std::printf("frame %d %s lands: fall %.2f life %.1f\n", frame, name.c_str(), s->LastLanding, s->Life);
        // Salutes and talks go to the run's log as well, for the scenarios' expected lines.
        std::vector<std::string> told;
        // Losing the target prints nothing but is still remembered below, so choosing the same
        // target again after a call that saw none is told again.
        if (s->SaluteTarget != seen.saluteTarget && s->SaluteTarget != nullptr)
            told.push_back(name + " salute chosen: " + s->SaluteTarget->ScriptName);
        if (s->Salutes != seen.salutes) told.push_back(name + " salutes (" + std::to_string(s->Salutes) + " so far)");
        if (s->ConversationPartner != seen.partner && s->ConversationPartner != nullptr)
            told.push_back(name + " talks with " + s->ConversationPartner->ScriptName);
        for (const std::string& line : told) {
            std::printf("frame %d %s\n", frame, line.c_str());
            LogSoldierLine(line);
        }
        // Stored only after all the comparisons above, which need the old values.
        seen.saluteTarget = s->SaluteTarget;
        seen.salutes = s->Salutes;
        seen.partner = s->ConversationPartner;
        seen.state = s->MovementState;
        seen.starts = s->AnimStarts;
        seen.landing = s->LastLanding;
    }
}

// The next PrintSoldierChanges then meets each watched soldier as if for the first time and prints
// its state again.
void ForgetSoldierChanges() { soldiercommands::g_seen.clear(); }

}  // namespace owhlo
