/*
 * Carries out the scenario commands for guard dogs and critter groups and puts their state into
 * text. AnimalCommandForm tells how many words a verb takes; RunAnimalCommand then indexes the
 * words without counting them again, so a verb's limits and its branch have to change together.
 * Group commands go to the critterscript functions, while the others look up a dog by name and act
 * on it directly. PrintCritterGroups and AnimalStateText read the live objects and change nothing.
 */
#include "tools/owhlo/AnimalCommands.h"

#include <cstdio>
#include <cstdlib>

#include "objects/HLOAnimal.h"
#include "objects/HLOCritter.h"
#include "objects/HLOManager.h"
#include "tools/owhlo/ObjectText.h"
#include "world/EnvInstance.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"
#include "Core/Hash.h"

namespace owhlo {

namespace animalcommands {

// The limits count the words after the verb: "critters 0 5 Yard" has 3, and a range makes it 4.
struct Form {
    const char* name;
    size_t least;
    size_t most;
};
const Form kForms[] = {{"guard", 2, 2},    {"calloff", 1, 2}, {"shootpast", 2, 2}, {"critters", 3, 4},
                       {"alarm", 2, 2},    {"fleeto", 2, 2},  {"alarmrange", 2, 2}};
// Indexed by a critter's Species, so the order has to follow the species numbers.
const char* const kSpecies[kCritterSpecies] = {"rabbit", "chicken", "goat", "sheep", "horse", "rat"};

// Returns false so that a caller can store the reason and leave in one statement. A null why drops
// the reason.
bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

}  // namespace animalcommands

// An unknown verb leaves least and most untouched, so a caller can offer the same pair to several
// command tables in turn.
bool AnimalCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const animalcommands::Form& f : animalcommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

bool RunAnimalCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using animalcommands::Fail;
    const std::string& verb = w[0];
    // The critter verbs are handled before the dog lookup because their first word is a number,
    // not an object's name.
    if (verb == "critters") {
        // The region is -1 without a region manager, and the range is -1 when the fourth word is
        // absent.
        const int32_t region = g_pRegionManager != nullptr ? g_pRegionManager->IndexOf(CalcHash(w[3].c_str())) : -1;
        const float range = w.size() > 4 ? std::strtof(w[4].c_str(), nullptr) : -1.0f;
        const int32_t group = critterscript::CritterCreateGroup(std::atoi(w[1].c_str()), std::atoi(w[2].c_str()),
                                                                region, range);
        std::printf("frame %d critters %s: group %d\n", frame, w[3].c_str(), group);
        return true;
    }
    if (verb == "alarm" || verb == "fleeto" || verb == "alarmrange") {
        const int32_t group = std::atoi(w[1].c_str());
        int done = 0;
        if (verb == "alarm") done = critterscript::CritterGroupSetA(group, std::atoi(w[2].c_str()));
        else if (verb == "fleeto") done = critterscript::CritterGroupSetB(group, std::atoi(w[2].c_str()));
        else done = critterscript::CritterGroupSetRange(group, std::strtof(w[2].c_str(), nullptr));
        // A refusal is printed and the command still counts as run. False is kept for a missing
        // object or manager, and it ends the scenario.
        std::printf("frame %d %s %d %s: %s\n", frame, verb.c_str(), group, w[2].c_str(), done ? "done" : "refused");
        return true;
    }
    CHLOAnimal* dog = CHLOAnimal::AsAnimal(FindObject(w[1]));
    if (dog == nullptr) return Fail(why, "no guard dog \"" + w[1] + "\"");
    if (verb == "guard") {
        // Any word other than "on" clears the flag.
        if (w[2] == "on") dog->UnitStateFlags |= UNITF_GUARDPATTERN;
        else dog->UnitStateFlags &= ~UNITF_GUARDPATTERN;
    } else if (verb == "calloff") {
        dog->CallOff(w.size() > 2 && w[2] == "pause" ? 1 : 0);
    } else if (verb == "shootpast") {
        CHLO* shooter = FindObject(w[2]);
        if (shooter == nullptr) return Fail(why, "no object \"" + w[2] + "\"");
        if (g_pProjectileManager == nullptr) return Fail(why, "no projectiles");
        FVEC3 head;
        dog->GetJointPosition(kUnitHeadJoint, &head);
        _PROJECTILEINFO shot;
        // The path is level and 800 long with the head's x in its middle: a head at x 1000, y 150
        // gives a shot from x 1400 to x 600 at height 210.
        shot.start = FVEC3{head.x + 400.0f, head.y + 60.0f, head.z};
        shot.target = FVEC3{head.x - 400.0f, head.y + 60.0f, head.z};
        shot.speed = 3000.0f;
        shot.heading = 270.0f;
        shot.kind = CProjectile::KIND_DIRECT;
        shot.flags = CProjectile::FLAG_COLLIDES;
        shot.shooter = shooter;
        shot.owner = shooter->Instance;
        const bool fired = g_pProjectileManager->Fire(shot) != nullptr;
        std::printf("frame %d shootpast %s: %s\n", frame, w[1].c_str(), fired ? "fired" : "no slot");
        // Leaves here because the shot has its own line in place of the dog's state line below.
        return true;
    }
    std::printf("frame %d %s %s: %s\n", frame, verb.c_str(), w[1].c_str(), StateLine(dog).c_str());
    return true;
}

void PrintCritterGroups(int frame) {
    if (g_pCritterManager == nullptr) return;
    for (int32_t g = 0; g < kCritterGroups; ++g) {
        const CCritterGroup* group = g_pCritterManager->GetGroup(g);
        if (group == nullptr || group->Count == 0) continue;
        int active = 0, running = 0;
        std::string states;
        for (uint32_t i = 0; i < group->Count; ++i) {
            // A slot below Count can be empty. If the first one is, the group's species prints as
            // "none".
            const CHLOCritter* c = group->Critters[i];
            if (c == nullptr) continue;
            if ((c->Flags & HLOF_ACTIVE) != 0) ++active;
            running += c->Running;
            // A dead critter shows the fixed dead state whatever its State field holds.
            states += " " + std::to_string(c->Alive != 0 ? c->State : kCritterDeadState);
        }
        const CHLOCritter* first = group->Critters[0];
        std::printf("frame %d critters %d: %s alarmed %d flee %d active %d running %d states%s\n", frame, g,
                    first != nullptr ? animalcommands::kSpecies[first->Species] : "none", group->Alarmed,
                    group->FleeWaypoint, active, running, states.c_str());
    }
}

// Gives an empty string for anything but a dog, and otherwise text that opens with a space, so the
// result can be appended to a state line as it is. The pointer must have been a CHLO pointer when
// it became void, since the cast back makes no adjustment.
std::string AnimalStateText(const void* hlo) {
    const auto* dog = CHLOAnimal::AsAnimal(static_cast<const CHLO*>(hlo));
    if (dog == nullptr) return {};
    char text[160];
    std::snprintf(text, sizeof text, " dog state %d speed %.0f guard %.0f holds %d", dog->AnimalState,
                  dog->CurrentSpeed, dog->BaseRotation.y, CHLO::IdOf(dog->SeizedUnit));
    return text;
}

}  // namespace owhlo
