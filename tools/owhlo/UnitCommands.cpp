#include "tools/owhlo/UnitCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Core/Hash.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/CorpseAndDoorBehaviours.h"
#include "objects/HLODoor.h"
#include "objects/TraceMarks.h"
#include "objects/HLODef.h"
#include "world/RegionManager.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "tests/support/TestUnit.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "player/script/ScriptRows.h"
#include "shell/LevelStart.h"
#include "tools/owhlo/ObjectText.h"
#include "world/NoiseEventManager.h"
#include "world/RepellerManager.h"
#include "world/WaypointManager.h"

namespace owhlo {

namespace unitcommands {

struct Form {
    const char* name;
    size_t least;
    size_t most;
};
// How long a noise made at a point lasts.
constexpr uint32_t kPointNoiseMs = 3000;

const Form kForms[] = {
    {"unit", 5, 15},   {"order", 3, 5},   {"regions", 2, 8},  {"aistate", 2, 2}, {"canmove", 2, 2}, {"leap", 3, 3},   {"follow", 2, 2},    {"face", 4, 4},     {"step", 6, 6},
    {"damage", 2, 4},  {"heal", 2, 2},    {"seize", 2, 2},     {"release", 1, 1},  {"raise", 1, 1},
    {"lower", 1, 1},   {"alertness", 2, 3}, {"noise", 3, 10},   {"repeller", 2, 2}, {"crowd", 3, 3},
    {"player", 1, 1},  {"sees", 2, 2}, {"hears", 1, 1}, {"blind", 1, 1}, {"addbehaviour", 2, 3},
    {"assault", 5, 5}, {"trace", 6, 6}, {"untargetable", 1, 1}, {"bumps", 2, 2}, {"engage", 2, 2},
    {"loop", 10, 25},
};

FVEC3 Point(const std::vector<std::string>& w, size_t i) { return FVEC3{Num(w, i), Num(w, i + 1), Num(w, i + 2)}; }

bool IsNumber(const std::string& word) {
    char* end = nullptr;
    std::strtol(word.c_str(), &end, 10);
    return !word.empty() && end != nullptr && *end == '\0';
}

// A waypoint by name or index; -1 when the level has none such.
int32_t FindWaypoint(const std::string& word) {
    if (g_pWaypointManager == nullptr) return -1;
    if (IsNumber(word)) {
        const int32_t index = std::atoi(word.c_str());
        return index >= 0 && index < g_pWaypointManager->GetCount() ? index : -1;
    }
    return g_pWaypointManager->FindWaypoint(CalcHashNoCase(word.c_str()));
}

CHLOUnit* AsUnit(CHLO* hlo) { return hlo != nullptr && hlo->IsUnit() ? static_cast<CHLOUnit*>(hlo) : nullptr; }

CHLOUnit* Place(const std::string& name, const std::string& stat, const FVEC3& at, uint8_t side, int32_t id,
                int32_t startWaypoint, int32_t aiType = -1, const std::string& model = "Crate") {
    if (g_pHLOManager == nullptr) return nullptr;
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, model.c_str(), "model name");
    _HLODEF::CopyName(def->ScriptName, sizeof def->ScriptName, name.c_str(), "script name");
    def->ScriptNameHash = CalcHashNoCase(name.c_str());
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat.c_str(), "stat name");
    def->StatType = STAT_HUMAN;
    def->Position = at;
    def->Player = side;
    def->ID = id;
    def->StartWaypoint = startWaypoint;
    def->KindParam(HLOKP_AITYPE).i = aiType;
    def->Flags = HLOF_ACTIVE;
    CHLOUnit* unit = AsUnit(g_pHLOManager->CreateHLO(*def));
    if (unit == nullptr) return nullptr;
    if (unit->ID == -1) unit->ID = g_pHLOManager->GetNextFreeID();
    unit->SetCanMove(1);
    return unit;
}

void StartPatrol(CHLOUnit* unit, int32_t waypoint) {
    unit->SetWaypoint(waypoint);
    unit->SetAction(0, FOLLOW_WAYPOINTS);
}

bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// How long a unit waits at each waypoint of a scenario's own loop, as at the level's loop.
constexpr int32_t kLoopWaitMs = 1000;

// Appends the points from word 2 on as waypoints, each linked to the next and the last to the
// first, each facing the next; returns the first's index, or -1 (with the reason) when the level
// has no room for them all.
int32_t AddLoop(const std::vector<std::string>& w, std::string* why) {
    const int32_t points = static_cast<int32_t>((w.size() - 2) / 3);
    if ((w.size() - 2) % 3 != 0) {
        Fail(why, "\"loop NAME\" takes whole points (X Y Z each)");
        return -1;
    }
    if (g_pWaypointManager == nullptr || g_pWaypointManager->GetCount() + points > g_pWaypointManager->GetCapacity()) {
        Fail(why, "the level has no room for " + std::to_string(points) + " more waypoints");
        return -1;
    }
    const int32_t first = g_pWaypointManager->GetCount();
    for (int32_t k = 0; k < points; ++k) {
        const FVEC3 at = Point(w, 2 + 3 * static_cast<size_t>(k));
        const FVEC3 next = Point(w, 2 + 3 * static_cast<size_t>((k + 1) % points));
        // Yaw in degrees, as the level's waypoints give it: 0 faces +z, 90 faces +x.
        const float yaw = std::atan2(next.x - at.x, next.z - at.z) * 57.29578f;
        const int32_t index = g_pWaypointManager->AddWaypoint(at, FVEC3{0.0f, yaw, 0.0f});
        if (index != first + k) {
            Fail(why, "the level took no waypoint " + std::to_string(k + 1));
            return -1;
        }
        g_pWaypointManager->SetWaitTime(index, kLoopWaitMs);
        g_pWaypointManager->SetLinks(index, first + (k + 1) % points, -1, 0);
    }
    return first;
}

}  // namespace unitcommands

void UseUnitKind() { SetExtraHLOKinds(&CHLOTestUnit::RegisterAsSoldierKind); }

bool UnitCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const unitcommands::Form& f : unitcommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

bool RunUnitCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using namespace unitcommands;
    const std::string& verb = w[0];
    if (verb == "unit") {
        const std::string side = After(w, 6, "side"), waypoint = After(w, 6, "waypoint");
        const std::string alertness = After(w, 6, "alertness"), id = After(w, 6, "id");
        const int sideNumber = side.empty() ? 1 : std::atoi(side.c_str());
        if (sideNumber < 0 || sideNumber >= kSideCount) return Fail(why, "side " + side + " is not 0 to 7");
        const int32_t start = waypoint.empty() ? -1 : FindWaypoint(waypoint);
        if (!waypoint.empty() && start < 0) return Fail(why, "no waypoint \"" + waypoint + "\"");
        // A row of the AI types by name ("Chase_Guard" for "Chase Guard") in place of the stat's.
        std::string rowName = After(w, 6, "ai");
        std::replace(rowName.begin(), rowName.end(), '_', ' ');
        const int32_t row = rowName.empty() ? -1 : getUnitAITypeFromName(rowName.c_str());
        if (!rowName.empty() && row < 0) return Fail(why, "no AI type \"" + rowName + "\"");
        // "model NAME": the soldiers of a "soldiers" run walk by their model's animations.
        const std::string model = After(w, 6, "model");
        CHLOUnit* unit = Place(w[1], w[2], Point(w, 3), static_cast<uint8_t>(sideNumber), id.empty() ? -1 : std::atoi(id.c_str()), start, row,
                               model.empty() ? "Crate" : model);
        if (unit == nullptr) return Fail(why, "the unit \"" + w[1] + "\" was not made");
        if (!alertness.empty()) unit->SetAlertness(std::atoi(alertness.c_str()), 1);
        if (start >= 0) StartPatrol(unit, start);
        std::printf("frame %d unit %s: %s\n", frame, w[1].c_str(), ListLine(unit).c_str());
        return true;
    }
    CHLOUnit* unit = AsUnit(FindObject(w[1]));
    if (unit == nullptr) return Fail(why, "no unit \"" + w[1] + "\"");
    const std::string otherName = verb == "damage" ? After(w, 3, "by") : (verb == "follow" || verb == "seize") ? w[2] : "";
    CHLOUnit* other = otherName.empty() ? nullptr : AsUnit(FindObject(otherName));
    if (!otherName.empty() && other == nullptr) return Fail(why, "no unit \"" + otherName + "\"");
    if (verb == "order" && w[2] == "waypoint") {
        const int32_t index = FindWaypoint(w[3]);
        if (index < 0) return Fail(why, "no waypoint \"" + w[3] + "\"");
        StartPatrol(unit, index);
    } else if (verb == "loop") {
        // "loop NAME X Y Z X Y Z X Y Z ...": a patrol loop of the scenario's own that the unit is sent
        // round from its first point, for runs whose paths the level's own waypoints do not suit.
        const int32_t first = AddLoop(w, why);
        if (first < 0) return false;
        StartPatrol(unit, first);
        std::printf("frame %d loop %s: waypoints %d to %d\n", frame, w[1].c_str(), first,
                    first + static_cast<int32_t>((w.size() - 2) / 3) - 1);
    } else if (verb == "regions") {
        // The unit's search regions by name, in place of any it had.
        unit->SearchRegionCount = 0;
        for (size_t i = 2; i < w.size(); ++i) {
            const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->FindRegion(CalcHash(w[i].c_str())) : nullptr;
            if (region == nullptr) return Fail(why, "no region \"" + w[i] + "\"");
            unit->AddSearchRegion(static_cast<int32_t>(region->nameHash));
        }
        std::printf("frame %d regions %s: %d\n", frame, w[1].c_str(), unit->SearchRegionCount);
    } else if (verb == "leap") {
        unit->Leap(static_cast<float>(std::atof(w[2].c_str())), static_cast<float>(std::atof(w[3].c_str())));
    } else if (verb == "canmove") {
        unit->SetCanMove(std::atoi(w[2].c_str()));
    } else if (verb == "aistate") {
        const int32_t state = std::atoi(w[2].c_str());
        if (state < 0 || state >= kUnitActionCount) return Fail(why, "AI state " + w[2] + " is not 0 to 23");
        unit->SetAction(1, state);
    } else if (verb == "order" && w[2] == "moveto") {
        // The movement order as behaviours give it: not forced, its answer printed.
        if (w.size() != 6) return Fail(why, "\"order NAME moveto\" takes a point");
        const FVEC3 to = Point(w, 3);
        std::printf("frame %d order %s moveto: %d\n", frame, w[1].c_str(), unit->MoveTo(&to, 0xFFFF, 0));
    } else if (verb == "order") {
        if (w.size() != 5) return Fail(why, "\"order\" takes a point or \"waypoint\" and a waypoint");
        const FVEC3 to = Point(w, 2);
        std::printf("frame %d order %s: %s\n", frame, w[1].c_str(), unit->MoveTo(&to, 0xFFFF, 1) ? "taken" : "refused");
    } else if (verb == "follow") {
        unit->FollowUnit(other, 0);
    } else if (verb == "face") {
        const FVEC3 at = Point(w, 2);
        unit->TurnToFacePosition(&at, 0);
    } else if (verb == "step") {
        const FVEC3 at = Point(w, 2);
        static_cast<void>(unit->StepTowards(&at, Num(w, 5), Num(w, 6), 150.0f, unit->GetTurnRate()));
    } else if (verb == "damage") {
        unit->TakeDamage(Num(w, 2), other, 1);
    } else if (verb == "heal") {
        unit->Heal(Num(w, 2));
    } else if (verb == "seize") {
        unit->Seize(other);
    } else if (verb == "release") {
        unit->ReleaseSeized(1);
    } else if (verb == "raise" || verb == "lower") {
        verb == "raise" ? unit->RaiseAlertness() : unit->LowerAlertness();
    } else if (verb == "alertness") {
        unit->SetAlertness(std::atoi(w[2].c_str()), w.size() > 3 && w[3] == "force" ? 1 : 0);
    } else if (verb == "noise" && w.size() == 11) {
        // A noise the unit makes at a point, with its flags and value words (kind 1, 3 s).
        if (w[5] != "radius" || w[7] != "flags" || w[9] != "value")
            return Fail(why, "\"noise NAME X Y Z\" goes on with radius R flags F value V");
        NoiseEventRequest request;
        request.x = Num(w, 2);
        request.y = Num(w, 3);
        request.z = Num(w, 4);
        request.radius = Num(w, 6);
        request.duration = kPointNoiseMs;
        request.source = unit;
        request.kind = 1;
        request.forced = static_cast<int32_t>(std::strtol(w[8].c_str(), nullptr, 0));
        request.valueA = static_cast<uint32_t>(std::strtoul(w[10].c_str(), nullptr, 0));
        // Posted as the unit's, past the unit's own test of who is near enough to hear it.
        if (g_pNoiseEventManager == nullptr || g_pNoiseEventManager->AddEvent(request) == 0)
            return Fail(why, "the level's noise ring took no noise");
        std::printf("frame %d noise %s: flags %d value %u\n", frame, w[1].c_str(), static_cast<int>(request.forced),
                    static_cast<unsigned>(request.valueA));
    } else if (verb == "sees") {
        // What the perception step does when the unit sees the other: a seen-target record and the
        // primary target.
        CHLOUnit* seen = AsUnit(FindObject(w[2]));
        if (seen == nullptr) return Fail(why, "no unit \"" + w[2] + "\"");
        unit->AddSeenTarget(seen, 0);
        unit->SetPrimaryTarget(seen);
    } else if (verb == "engage") {
        // The level's order to engage a target (UnitEngage): the target becomes the unit's primary
        // target and the unit is engaged, alarm or none.
        CHLO* target = FindObject(w[2]);
        if (target == nullptr) return Fail(why, "no object \"" + w[2] + "\"");
        script::UnitEngage(unit->ID, target->ID);
    } else if (verb == "blind") {
        // The unit's own perception step is switched off (the level scripts' perception-off word),
        // so only the scenario's sees gives it a target.
        unit->PerceptionOff = 1;
    } else if (verb == "bumps") {
        // What the soldier's movement step does at a shut door on its route: it asks the door to
        // open; a door that something in its swing keeps shut goes to the soldier's brain.
        CHLODoor* door = CHLODoor::AsDoor(FindObject(w[2]));
        if (door == nullptr) return Fail(why, "no door \"" + w[2] + "\"");
        const int opened = door->Operate(0, unit, 1, CHLODoor::kDefaultSound, 0);
        if (opened == 0) brain::HandDoorToBrain(*unit, door);
        std::printf("frame %d bumps %s: %s\n", frame, w[1].c_str(), opened != 0 ? "opened" : door->Blocked != 0 ? "blocked" : "refused");
    } else if (verb == "hears") {
        // The unit listens once, as the perception step of a unit that hears does each frame.
        if (g_pNoiseEventManager != nullptr) g_pNoiseEventManager->NotifyListener(unit);
    } else if (verb == "noise") {
        NoiseEventRequest request;
        FVEC3 at;
        unit->GetPosition(&at);
        request.x = at.x;
        request.y = at.y;
        request.z = at.z;
        request.radius = Num(w, 2);
        request.duration = static_cast<uint32_t>(Num(w, 3));
        request.source = unit;
        request.kind = 1;
        request.forced = w.size() > 4 && w[4] == "forced" ? 1 : 0;
        unit->MakeNoise(request);
    } else if (verb == "repeller") {
        FVEC3 at;
        unit->GetPosition(&at);
        if (g_pRepellerManager == nullptr || !g_pRepellerManager->AddRepeller(at, Num(w, 2)))
            return Fail(why, "the level has no room for a repeller");
    } else if (verb == "crowd") {
        const int count = std::atoi(w[2].c_str());
        if (count < 1 || count > 32) return Fail(why, "a crowd is 1 to 32 units");
        FVEC3 centre;
        unit->GetPosition(&centre);
        for (int k = 0; k < count; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
            const FVEC3 at{centre.x + std::sin(a) * Num(w, 3), centre.y, centre.z + std::cos(a) * Num(w, 3)};
            const std::string name = w[1] + "." + std::to_string(k + 1);
            CHLOUnit* member = Place(name, unit->Stat != nullptr && unit->Stat->name != nullptr ? unit->Stat->name : "NONE", at, unit->Player, -1, -1);
            if (member == nullptr) return Fail(why, "the unit \"" + name + "\" was not made");
            if (unit->Waypoint >= 0) StartPatrol(member, unit->Waypoint);
            std::printf("frame %d unit %s: %s\n", frame, name.c_str(), ListLine(member).c_str());
        }
    } else if (verb == "untargetable") {
        // Out of every unit's sight: no one takes the unit as a target.
        unit->UnitStateFlags |= UNITF_NOTTARGETABLE;
    } else if (verb == "addbehaviour") {
        // A behaviour of the game's own class added to the unit's brain (priority -1: its type's).
        const int32_t type = std::atoi(w[2].c_str());
        const int32_t priority = w.size() > 3 ? std::atoi(w[3].c_str()) : -1;
        if (unit->Brain == nullptr || type < 0 || type >= kBehaviourTypes) return Fail(why, "no behaviour type " + w[2]);
        unit->Brain->DelBehaviour(type);
        if (unit->Brain->AddBehaviour(type, priority) < 0) return Fail(why, "the brain took no behaviour " + w[2]);
    } else if (verb == "assault") {
        // The script's assault point INDEX of the unit's assault behaviour.
        auto* assault = unit->Brain != nullptr ? dynamic_cast<CBehaviourAssault*>(unit->Brain->GetBehaviour(BEHAVIOUR_ASSAULT)) : nullptr;
        if (assault == nullptr) return Fail(why, "the unit has no assault behaviour");
        if (assault->SetPoint(std::atoi(w[2].c_str()), Point(w, 3)) == 0) return Fail(why, "assault points are 0 and 1");
    } else if (verb == "trace") {
        // A trace mark the unit leaves at a point: "trace MAKER X Y Z kind K" (kinds 1 to 3).
        if (w[5] != "kind") return Fail(why, "\"trace MAKER X Y Z\" goes on with kind K");
        const int32_t kind = std::atoi(w[6].c_str());
        if (kind < TRACE_FOOTPRINT || kind > TRACE_SURFACE) return Fail(why, "trace kinds are 1 to 3");
        const FVEC3 at = Point(w, 2);
        // Laid at the point, chained to the maker's previous mark of the kind when near enough.
        TraceMark* previous = nullptr;
        FindTraceSlot(g_pTraceMarks, unit, kind, nullptr, &previous);
        TraceMark* mark = AddTraceMark(g_pTraceMarks, unit, 0, kind, kind == TRACE_FOOTPRINT ? 30000 : 60000);
        if (mark != nullptr) {
            mark->Position = at;
            if (previous != nullptr && previous != mark) {
                const bool near = Vec3Length(Vec3Sub(at, previous->Position)) <= TraceChainDistance(kind);
                previous->NextMark = near ? mark : nullptr;
                previous->NextGeneration = mark->Generation;
            }
        }
        if (mark == nullptr) return Fail(why, "the level has no trace table");
        std::printf("frame %d trace %s: mark %d\n", frame, w[1].c_str(), static_cast<int>(mark - g_pTraceMarks->marks));
    } else if (verb == "player") {
        g_localPlayers[0].controlledUnit = unit;
        g_localPlayers[0].active = 0;  // the scenario drives the unit, not the devices
        g_localSide = unit->Player;
    }
    std::printf("frame %d %s %s: %s\n", frame, verb.c_str(), w[1].c_str(), StateLine(unit).c_str());
    return true;
}

}  // namespace owhlo
