/*
 * Hands shots, blows, holds and thefts to units through the game's own methods and prints what
 * came of them. PerceptionCommandForm gives the word counts for a verb, and RunPerceptionCommand
 * reads its words by index on the strength of them. The shoot verb works between any two units;
 * the others need the first to be a soldier. Most results are read back from the units' fields
 * after the call.
 */
#include "tools/owhlo/PerceptionCommands.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Core/Angles.h"
#include "ai/DetectionMonitor.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/WeaponStats.h"
#include "tools/owhlo/ObjectText.h"

namespace owhlo {

namespace perceptioncommands {

// Counts of words after the verb: shoot allows 4 or 5, and the fifth, its amount, is w[5].
struct Form {
    const char* name;
    size_t least;
    size_t most;
};
const Form kForms[] = {{"shoot", 4, 5},  {"strike", 1, 1},   {"contact", 1, 1},  {"takehold", 2, 2},
                       {"pocket", 2, 2}, {"pickpocket", 1, 1}, {"plantheld", 1, 1}};

// Gives false back so that a refusal is a single return statement; a null pointer drops the
// reason.
bool Fail(std::string* why, const std::string& text)
{
    if (why != nullptr) *why = text;
    return false;
}

}  // namespace perceptioncommands

// For an unknown verb the two outputs stay untouched, so they mean something only after a true
// result.
bool PerceptionCommandForm(const std::string& verb, size_t* least, size_t* most)
{
    for (const perceptioncommands::Form& f : perceptioncommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

bool RunPerceptionCommand(int frame, const std::vector<std::string>& w, std::string* why)
{
    using namespace perceptioncommands;
    const std::string& verb = w[0];
    CHLO* first = FindObject(w[1]);
    if (first == nullptr || !first->IsUnit()) return Fail(why, "no unit \"" + w[1] + "\"");
    CHLOUnit* unit = static_cast<CHLOUnit*>(first);
    // Null when the unit is no soldier. That is allowed for shoot, which then has no held weapon
    // to take an amount from.
    CHLOGrunt* soldier = AsGrunt(first);
    char text[160] = {};
    if (verb == "shoot") {
        // shoot SHOOTER VICTIM JOINT CLASS [AMOUNT]: the hit as the shot-impact code hands it on,
        // along the line from the shooter to the victim.
        CHLO* second = FindObject(w[2]);
        if (second == nullptr || !second->IsUnit()) return Fail(why, "no unit \"" + w[2] + "\"");
        auto* victim = static_cast<CHLOUnit*>(second);
        const WeaponStat* stat = soldier != nullptr ? soldier->GetHeldWeaponStat() : nullptr;
        // The amount comes from the scenario if given, otherwise from the shooter's held weapon,
        // and is 10 when there is neither.
        const long amount = w.size() > 5 ? std::strtol(w[5].c_str(), nullptr, 10) : (stat != nullptr ? stat->damage : 10);
        FVEC3 from, to;
        unit->GetPosition(&from);
        victim->GetPosition(&to);
        // The x difference comes first, so the angle is measured from the +Z axis: a victim
        // straight along +Z gives 0, and one straight along +X gives 90 degrees.
        const float yaw = WrapAngle(std::atan2(to.x - from.x, to.z - from.z) * kRadiansToDegrees);
        // Saved first, because the hit changes the victim's life in place.
        const float before = victim->Life;
        // The amount is held within 16 bits before the cast: -5 becomes 0 and 70000 becomes 65535,
        // where a bare cast would turn 70000 into 4464.
        CHLOUnit::OnHit(static_cast<uint16_t>(amount < 0 ? 0 : (amount > 65535 ? 65535 : amount)), victim, yaw,
                        std::atoi(w[3].c_str()), std::atoi(w[4].c_str()), unit, nullptr, 0);
        std::snprintf(text, sizeof text, "life %.2f to %.2f, alarm %d", static_cast<double>(before),
                      static_cast<double>(victim->Life), g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->alarmOn : 0);
    } else if (soldier == nullptr) {
        // Stands after shoot and before the remaining verbs, so all the branches below may use the
        // soldier without a check.
        return Fail(why, "no soldier \"" + w[1] + "\"");
    } else if (verb == "strike") {
        soldier->StrikeCloseContact();
        std::snprintf(text, sizeof text, "contact %d kind %d", static_cast<int>(CHLO::IdOf(soldier->ContactUnit)),
                      static_cast<int>(soldier->ContactKind));
    } else if (verb == "contact") {
        int32_t kind = 0;
        // Prints both what the search returned and the contact the soldier keeps, so that a
        // difference between them shows.
        const CHLOGrunt* seen = soldier->UpdateCloseContact(&kind);
        std::snprintf(text, sizeof text, "looked at %d kind %d, record %d kind %d", static_cast<int>(CHLO::IdOf(seen)),
                      static_cast<int>(kind), static_cast<int>(CHLO::IdOf(soldier->ContactUnit)),
                      static_cast<int>(soldier->ContactKind));
    } else if (verb == "takehold") {
        CHLOGrunt* victim = AsGrunt(FindObject(w[2]));
        if (victim == nullptr) return Fail(why, "no soldier \"" + w[2] + "\"");
        soldier->StartStrangle(victim);
        // The outcome is judged by whether the soldier's victim pointer now names this victim.
        std::snprintf(text, sizeof text, "%s, victim life %.2f", soldier->StrangleVictim == victim ? "holds" : "refused",
                      static_cast<double>(victim->Life));
    } else if (verb == "pocket") {
        CHLOInventory* item = AsInventory(FindObject(w[2]));
        // Null is accepted for the word "none" alone, which empties the pocket; any other name
        // without an item is refused.
        if (item == nullptr && w[2] != "none") return Fail(why, "no item \"" + w[2] + "\"");
        soldier->PocketItem = item;
        std::snprintf(text, sizeof text, "pocket %d", static_cast<int>(CHLO::IdOf(item)));
    } else if (verb == "pickpocket") {
        CHLOGrunt* victim = soldier->FindPickpocketVictim();
        // Read before the theft, which may change what the victim's pocket holds. Without a victim
        // it stays -1.
        const int32_t item = victim != nullptr ? CHLO::IdOf(victim->PocketItem) : -1;
        if (victim != nullptr) soldier->StealItem(victim);
        std::snprintf(text, sizeof text, "victim %d item %d", static_cast<int>(CHLO::IdOf(victim)), static_cast<int>(item));
    } else if (verb == "plantheld") {
        soldier->UpdatePlantExplosive();
        std::snprintf(text, sizeof text, "%s", (soldier->UnitStateFlags & 0x40u) != 0 ? "planting" : "planted or idle");
    }
    // Refusals have returned by now, so a printed line means the command was carried out.
    std::printf("frame %d %s %s: %s\n", frame, verb.c_str(), w[1].c_str(), text);
    return true;
}

}  // namespace owhlo
