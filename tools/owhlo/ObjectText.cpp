/*
 * Turns game objects into single lines of text and reads the words of scenario lines. ListLine
 * gives the same fields for every object, while StateLine starts with a common part and adds what
 * the object's type keeps, going by the Type field before it casts. FindObject, Num and After are
 * the lookups that the command files share. Missing objects, words and numbers come back as null,
 * empty or 0, so the callers decide what counts as an error.
 */
#include "tools/owhlo/ObjectText.h"
#include "tools/owhlo/AnimalCommands.h"
#include "tools/owhlo/VehicleCommands.h"

#include <cstdlib>

#include <cstdarg>
#include <cstdio>

#include "Core/Hash.h"
#include "dynamics/SimpleDynObject.h"
#include "objects/Building.h"
#include "objects/DoorTables.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLODoor.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/Target.h"
#include "objects/Unit.h"
#include "world/EnvInstance.h"
#include "world/Portal.h"

namespace owhlo {

namespace objecttext {

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    // Longer text is cut at 511 characters and still ends properly, so a very long script name
    // shortens the line and does not overrun the buffer.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Returns a string by value; callers pass its c_str() within the same call, while the temporary is
// still alive.
std::string Vector(const FVEC3& v) { return Format("%.2f %.2f %.2f", v.x, v.y, v.z); }

// A type without an entry in the kind table gets a fixed text, so the result is never that of a
// null entry.
const char* ClassName(const CHLO* hlo) {
    const HLOKindEntry* kind = GetHLOKind(hlo->Type);
    return kind != nullptr ? kind->className : "plain: kind not built";
}

}  // namespace objecttext

std::string ListLine(const CHLO* hlo) {
    using objecttext::Format;
    FVEC3 position;
    hlo->GetPosition(&position);
    // Both the stat record and its name may be null, and either case prints "none".
    return Format("%d %s %s stat %s hash 0x%08X at %s flags 0x%X", hlo->ID, HLOTypeName(hlo->Type),
                  objecttext::ClassName(hlo), hlo->Stat != nullptr && hlo->Stat->name != nullptr ? hlo->Stat->name : "none",
                  hlo->ScriptNameHash, objecttext::Vector(position).c_str(), hlo->Flags);
}

std::string StateLine(const CHLO* hlo) {
    using objecttext::Format;
    FVEC3 position, rotation;
    hlo->GetPosition(&position);
    hlo->GetRotation(&rotation);
    std::string line = Format("%s %s at %s turn %s%s", hlo->ScriptName.empty() ? "(unnamed)" : hlo->ScriptName.c_str(),
                              (hlo->Flags & HLOF_ACTIVE) != 0 ? "active" : "inactive",
                              objecttext::Vector(position).c_str(), objecttext::Vector(rotation).c_str(),
                              (hlo->Flags & HLOF_MOVED) != 0 ? " moved" : "");
    // Without a kind entry the object is listed as plain, so the line ends here, before the casts
    // below that count on the type's own class.
    if (GetHLOKind(hlo->Type) == nullptr) return line;
    if (hlo->Type == HLOT_FEATURE) {
        const auto* feature = static_cast<const CHLOFeature*>(hlo);
        line += Format(" life %.1f", feature->Life);
        // A feature may have no body, and its line then ends with the life.
        if (feature->Dynamics != nullptr) {
            FVEC3 linear, angular;
            // The call fills both velocities; the linear one alone is printed.
            feature->Dynamics->GetVelocityState(linear, angular);
            line += Format(" body %s velocity %s", feature->Dynamics->IsAwake() ? "awake" : "asleep",
                           objecttext::Vector(linear).c_str());
        }
    } else if (hlo->Type == HLOT_BUILDING) {
        const auto* building = static_cast<const CHLOBuilding*>(hlo);
        line += Format(" life %.1f%s%s", building->Life, (hlo->Flags & HLOF_FALLING) != 0 ? " falling" : "",
                       building->ShowsDestroyedModel() ? " destroyed model" : "");
    } else if (hlo->Type == HLOT_DOOR) {
        // The door's flags, the doorway's portals (shut or open), its blocked units and its lock.
        const auto* door = static_cast<const CHLODoor*>(hlo);
        // The two flags together give four words: moving and closed is "closing", moving alone
        // "opening", closed alone "shut" and neither "open".
        const bool moving = (door->DoorFlags & CHLODoor::kMoving) != 0;
        const bool closed = (door->DoorFlags & CHLODoor::kClosed) != 0;
        // The entries have no stored count here, so they are asked for by index until one answers
        // 0. With entries 0 and 1 present, the loop ends at 2.
        int blocked = 0;
        while (GetBlockedEntry(door, blocked, nullptr) != 0) ++blocked;
        line += Format(" door %s flags 0x%X portals %s blocked %d%s", moving ? (closed ? "closing" : "opening") : (closed ? "shut" : "open"),
                       door->DoorFlags,
                       door->Portals[0] == nullptr ? "none" : door->Portals[0]->closed != 0 ? "closed" : "open", blocked,
                       (door->DoorFlags & CHLODoor::kLocked) != 0 ? " locked" : "");
    } else if (hlo->Type == HLOT_TARGET) {
        const auto* target = static_cast<const CHLOTarget*>(hlo);
        line += Format(" target flags 0x%X", target->TargetFlags);
    } else if (hlo->IsUnit()) {
        // Action, destination, waypoint, life, alertness, look angles, nearest enemy and the
        // handle of the noise held (0 none).
        const auto* unit = static_cast<const CHLOUnit*>(hlo);
        FVEC3 look;
        unit->GetViewAngles(&look);
        // HeardNoise counts from 0, so 1 is added to keep 0 free for no noise: index 4 prints as
        // 5.
        line += Format(" action %s destination %s waypoint %d life %.1f alertness %s look %s enemy %d noise %d",
                       UnitActionName(unit->Action), objecttext::Vector(unit->Destination).c_str(), unit->Waypoint,
                       unit->Life, UnitAlertnessName(unit->Alertness), objecttext::Vector(look).c_str(),
                       CHLO::IdOf(unit->NearestEnemy), unit->GetHeardNoise() != nullptr ? unit->HeardNoise + 1 : 0);
        // Vehicles and animals are units too, so their own text follows the common unit part.
        if (hlo->Type == HLOT_VEHICLE) line += VehicleStateText(hlo);
        if (hlo->Type == HLOT_ANIMAL) line += AnimalStateText(hlo);
    }
    return line;
}

// The lookup goes by a hash that ignores case, so "Guard" and "GUARD" find the same object. Before
// the object manager exists every name gives null.
CHLO* FindObject(const std::string& name) {
    return g_pHLOManager != nullptr ? g_pHLOManager->FindByScriptName(CalcHashNoCase(name.c_str())) : nullptr;
}

// A word that is no number also reads as 0, so a caller that must tell it from a real 0 has to
// check the word itself.
float Num(const std::vector<std::string>& w, size_t i) { return i < w.size() ? std::strtof(w[i].c_str(), nullptr) : 0.0f; }

// The first match wins: from "by A by B" the answer for "by" is A. A keyword that is the last word
// has nothing after it and gives an empty string.
std::string After(const std::vector<std::string>& w, size_t from, const char* keyword) {
    for (size_t i = from; i + 1 < w.size(); ++i)
        if (w[i] == keyword) return w[i + 1];
    return {};
}

}  // namespace owhlo
