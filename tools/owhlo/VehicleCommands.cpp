/*
 * Carries out a scenario's vehicle commands against the live game objects and describes a
 * vehicle's state as text. VehicleCommandForm gives the word counts for a verb; RunVehicleCommand
 * indexes its words on the strength of those counts, so they have to be checked before it is
 * called. A new vehicle is built from a definition record, while the other verbs find a named
 * vehicle, change it and end by printing its state line. Refusals travel back as false with a
 * reason. The state text is mostly read straight from the vehicle, but its pace is measured
 * against a record kept between calls.
 */
#include "tools/owhlo/VehicleCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "ai/DetectionMonitor.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "dynamics/DynamicDataManager.h"
#include "media/anim/AnimInstance.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOVehicle.h"
#include "objects/HLOWeapon.h"
#include "objects/StatNames.h"
#include "objects/Stats.h"
#include "player/LocalPlayer.h"
#include "tools/owhlo/ObjectText.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/WaypointManager.h"

namespace owhlo {

namespace vehiclecommands {

// The counts leave out the verb but include the vehicle's name: "seat NAME UNIT SEAT" is 3 and 3,
// and its words are w[0] to w[3].
struct Form {
    const char* name;
    size_t least;
    size_t most;
};
// A new verb needs a row here and a branch in RunVehicleCommand; with the row alone it would just
// print the state line. The 14 of "vehicle" is NAME STAT X Y Z (5), four options with a value (8)
// and one lone word.
const Form kForms[] = {
    {"vehicle", 5, 14}, {"seat", 3, 3},    {"sticks", 3, 5},     {"letgo", 1, 1},   {"waypoints", 2, 2},
    {"route", 4, 4},    {"convoy", 3, 3},  {"place", 5, 7},      {"throttle", 2, 2}, {"engine", 2, 2},
    {"silence", 2, 2},  {"board", 2, 3},    {"changeseat", 3, 3}, {"leave", 2, 2},   {"aim", 4, 4},
    {"zonehit", 3, 3},  {"burn", 1, 1},     {"ram", 2, 2},        {"action", 2, 2},  {"guns", 2, 2},
    {"target", 2, 2},   {"throwoff", 1, 1},
};

// The cast gives null for a null pointer as well as for another kind of object, so callers cover a
// missing name and a wrong kind with one test.
CHLOVehicle* AsVehicle(CHLO* hlo) { return dynamic_cast<CHLOVehicle*>(hlo); }

// Returns false in every case, so a refusal can be written as a single return statement; a caller
// that wants no reason may pass null.
bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// The result holds at most 511 characters, and longer text is cut at that point. Parts that may
// grow are better joined as strings outside one call.
std::string Format(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Stops at the last word given, so optional words left off the end do not count as bad values.
bool Finite(const std::vector<std::string>& w, size_t from, size_t count) {
    for (size_t i = from; i < from + count && i < w.size(); ++i)
        if (!std::isfinite(Num(w, i))) return false;
    return true;
}

// A word that is a number to its last character is taken as an index and is not tried as a name;
// "12b" stops the parse early and is looked up by its hash. Gives -1 for an index outside 0 to
// count - 1 or when there is no waypoint manager.
int32_t FindWaypoint(const std::string& word) {
    if (g_pWaypointManager == nullptr) return -1;
    char* end = nullptr;
    const long index = std::strtol(word.c_str(), &end, 10);
    if (!word.empty() && end != nullptr && *end == '\0')
        return index >= 0 && index < g_pWaypointManager->GetCount() ? static_cast<int32_t>(index) : -1;
    return g_pWaypointManager->FindWaypoint(CalcHashNoCase(word.c_str()));
}

// Builds the same kind of record a level's object is made from and hands it to the manager. Null
// means no manager, an unknown stat, a failed creation or an object that is not a vehicle. The
// words up to the point (w[5]) must be there; options are looked for from w[6] on, so a name or
// stat that equals an option word is not mistaken for one.
CHLOVehicle* Place(const std::vector<std::string>& w) {
    if (g_pHLOManager == nullptr) return nullptr;
    const VehicleStat* stat = FindVehicleStat(w[2].c_str());
    if (stat == nullptr) return nullptr;
    HLODefLease def;
    _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, stat->modelName, "model name");
    _HLODEF::CopyName(def->ScriptName, sizeof def->ScriptName, w[1].c_str(), "script name");
    def->ScriptNameHash = CalcHashNoCase(w[1].c_str());
    _HLODEF::CopyName(def->StatName, sizeof def->StatName, w[2].c_str(), "stat name");
    def->StatType = STAT_MACHINE;
    def->Position = FVEC3{Num(w, 3), Num(w, 4), Num(w, 5)};
    def->Rotation = FVEC3{0.0f, std::strtof(After(w, 6, "yaw").c_str(), nullptr), 0.0f};
    const std::string side = After(w, 6, "side"), id = After(w, 6, "id"), physics = After(w, 6, "physics");
    def->Player = static_cast<uint8_t>(side.empty() ? 0 : std::atoi(side.c_str()));
    // Without an "id" the record carries -1, which is replaced by a free identifier once the
    // object exists.
    def->ID = id.empty() ? -1 : std::atoi(id.c_str());
    // Only the exact word "0" clears the flag; another value, or no "physics" at all, leaves it
    // set.
    def->InstanceFlags = physics == "0" ? 0u : 0x200000u;
    def->StartWaypoint = -1;
    def->InstanceKind = -1;  // the model's own kind, as a level's record gives it
    def->Flags = HLOF_ACTIVE;
    for (size_t i = 6; i < w.size(); ++i)
        if (w[i] == "inactive") def->Flags = 0;
    def->VehicleVectors[0] = FVEC3{};
    def->VehicleVectors[1] = FVEC3{};
    // The ".dyn" cache lives while the vehicle is made, as while a level's objects are read.
    std::unique_ptr<CDynamicDataManager> data;
    // A manager that is already there is used and left in place; only one made here is taken down
    // again.
    if (g_pDynamicDataManager == nullptr) {
        data = std::make_unique<CDynamicDataManager>();
        g_pDynamicDataManager = data.get();
    }
    CHLO* made = g_pHLOManager->CreateHLO(*def);
    // The global is cleared while the local pointer still owns the cache, which is destroyed on
    // return; otherwise the global would point at freed memory.
    if (data != nullptr) g_pDynamicDataManager = nullptr;
    // The identifier must be unique: MotionText keeps its pace records by it, and two vehicles
    // sharing -1 would be measured against each other.
    if (made != nullptr && made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
    // "slice": made active after the level start placed the AI's cursors, the vehicle is handed to
    // the AI's vehicle slice, as a level's vehicle that switches on is (its ram damage, leaving
    // the level); without it the scenario drives the vehicle alone.
    if (made != nullptr && (made->Flags & HLOF_ACTIVE) != 0 && std::find(w.begin() + 6, w.end(), "slice") != w.end())
        DetectionMonitorOnActivate(made, 1);
    return AsVehicle(made);
}

// The table is indexed by the action's value, so its order has to follow the VA_ values; a value
// outside 0 to 3 prints "?".
const char* ActionName(int32_t action) {
    static const char* const names[] = {"hold", "waypoints", "targetting", "route"};
    return action >= 0 && action < 4 ? names[action] : "?";
}

}  // namespace vehiclecommands

// For an unknown verb the two counts are left as they were, so read them only after true.
bool VehicleCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const vehiclecommands::Form& f : vehiclecommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

// "vehicle" is handled first because its object does not exist yet. Each other verb has a branch
// that either returns through Fail or falls to the common state line at the end, which therefore
// shows the vehicle after the command.
bool RunVehicleCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using namespace vehiclecommands;
    const std::string& verb = w[0];
    if (verb == "vehicle") {
        if (!Finite(w, 3, 3)) return Fail(why, "the place is not finite");
        CHLOVehicle* made = Place(w);
        if (made == nullptr) return Fail(why, "the vehicle \"" + w[1] + "\" was not made");
        std::printf("frame %d vehicle %s: %s\n", frame, w[1].c_str(), ListLine(made).c_str());
        return true;
    }
    CHLOVehicle* v = AsVehicle(FindObject(w[1]));
    if (v == nullptr) return Fail(why, "no vehicle \"" + w[1] + "\"");
    if (verb == "seat") {
        CHLO* unit = FindObject(w[2]);
        if (unit == nullptr || !unit->IsUnit()) return Fail(why, "no unit \"" + w[2] + "\"");
        // The cast to a unit rests on the IsUnit test just above.
        if (v->TakeSeat(static_cast<CHLOUnit*>(unit), std::atoi(w[3].c_str())) == 0)
            return Fail(why, "seat " + w[3] + " of " + w[1] + " is not free");
    } else if (verb == "sticks") {
        // Checks just the stick values given: with TURN and FORWARD alone there are 4 words, so 2
        // are checked; with the aim pair there are 6, so 4.
        if (!Finite(w, 2, w.size() - 2)) return Fail(why, "a stick value is not finite");
        CHLOUnit* driver = v->GetDriver();
        if (driver == nullptr) return Fail(why, w[1] + " has no driver");
        CLocalPlayer& player = g_localPlayers[0];
        player.controlledUnit = driver;
        player.active = 0;  // the scenario holds the sticks: no input from the devices
        // The local side follows the driver, so taking a driver of another side switches the side
        // the local player is on.
        g_localSide = driver->Player;
        player.turn = Num(w, 2);
        player.forward = Num(w, 3);
        player.aimYaw = Num(w, 4);
        player.aimPitch = Num(w, 5);
    } else if (verb == "letgo") {
        CLocalPlayer& player = g_localPlayers[0];
        // The unit is released only if it is this vehicle's driver, but the sticks are centred
        // either way.
        if (player.controlledUnit == v->GetDriver()) player.controlledUnit = nullptr;
        player.turn = player.forward = player.aimYaw = player.aimPitch = 0.0f;
    } else if (verb == "waypoints") {
        const int32_t start = FindWaypoint(w[2]);
        // An index of 0 or more also proves that the waypoint manager exists, which the position
        // lookup below depends on.
        if (start < 0) return Fail(why, "no waypoint \"" + w[2] + "\"");
        v->SetWaypoint(start);
        v->StartMoveTo(g_pWaypointManager->GetPosition(start));
        v->DestinationKind = 1;
        v->VehicleAction = VA_FOLLOW_WAYPOINTS;
    } else if (verb == "route") {
        if (!Finite(w, 2, 3)) return Fail(why, "the point is not finite");
        const FVEC3 to{Num(w, 2), Num(w, 3), Num(w, 4)};
        // The route is asked for first; the destination, its kind and the action are set here only
        // once it has been accepted.
        if (v->MoveTo(&to, 0xFFFF, 1) == 0) return Fail(why, "the route to the point was refused");
        v->Destination = to;
        v->DestinationKind = 2;
        v->VehicleAction = VA_FOLLOW_ROUTE;
    } else if (verb == "convoy") {
        CHLOVehicle* ahead = AsVehicle(FindObject(w[2]));
        if (ahead == nullptr) return Fail(why, "no vehicle \"" + w[2] + "\"");
        if (!Finite(w, 3, 1) || Num(w, 3) < 0.0f) return Fail(why, "the gap is not a distance");
        // The vehicle's own follower is passed back in, so joining a convoy keeps whoever already
        // drives behind it. The link runs both ways, hence the second assignment on the vehicle
        // ahead.
        v->SetConvoy(ahead, v->ConvoyBehind, Num(w, 3));
        ahead->ConvoyBehind = v;
        // Only a holding vehicle is switched over; one that already follows a route or has another
        // action keeps it.
        if (v->VehicleAction == VA_HOLD_POSITION) v->VehicleAction = VA_FOLLOW_WAYPOINTS;
    } else if (verb == "place") {
        bool snap = false, start = false;
        // The two option words may come in either order after the yaw, which is w[5].
        for (size_t i = 6; i < w.size(); ++i) snap = snap || w[i] == "snap", start = start || w[i] == "start";
        if (!v->SetPlacement(FVEC3{Num(w, 2), Num(w, 3), Num(w, 4)}, FVEC3{0.0f, Num(w, 5), 0.0f}, start ? 1 : 0,
                             snap ? 1 : 0))
            return Fail(why, "the place is not finite");
    } else if (verb == "throwoff") {
        // What a crash does to the vehicle's riders: each is hurt a little and put down beside it.
        v->ThrowRiders(0);
    } else if (verb == "throttle") {
        if (!Finite(w, 2, 1)) return Fail(why, "the throttle is not finite");
        v->SetThrottle(Num(w, 2), 1);
    } else if (verb == "engine") {
        // Anything other than "on" counts as off, here and for "silence" and "guns".
        v->SetEngineEnabled(w[2] == "on" ? 1 : 0);
    } else if (verb == "silence") {
        v->SilenceEngine(w[2] == "on" ? 1 : 0);
    } else if (verb == "board" || verb == "changeseat" || verb == "leave") {
        CHLOGrunt* soldier = AsGrunt(FindObject(w[2]));
        if (soldier == nullptr) return Fail(why, "no soldier \"" + w[2] + "\"");
        if (verb == "board") {
            // With a seat number the role is derived from the seat; without one CanEmbark chooses
            // both. Either way BoardVehicle gets a matching pair.
            int32_t role = kCrewRoleNotAboard, seat = -1;
            if (w.size() > 3) {
                seat = std::atoi(w[3].c_str());
                role = v->RoleOfSeat(seat);
                // The role is tested first, so the crew is asked only about a seat that has a
                // role.
                if (role == kCrewRoleNotAboard || v->GetCrew(seat) != nullptr)
                    return Fail(why, "seat " + w[3] + " of " + w[1] + " is not free");
            } else if (v->CanEmbark(soldier, &role, &seat) == 0) {
                return Fail(why, w[2] + " may not board " + w[1]);
            }
            if (soldier->BoardVehicle(seat, v, role) == 0) return Fail(why, w[2] + " did not board " + w[1]);
        } else if (verb == "changeseat") {
            const int32_t seat = std::atoi(w[3].c_str());
            // The message spells out the highest seat, so it has to change along with
            // kVehicleMaxCrew.
            if (seat < 0 || seat >= kVehicleMaxCrew) return Fail(why, "seat " + w[3] + " is beyond 7");
            if (v->ChangeSeat(soldier, seat) == 0) return Fail(why, w[2] + " could not move to seat " + w[3]);
        } else if (soldier->Vehicle != v) {
            return Fail(why, w[2] + " is not aboard " + w[1]);
        } else {
            // ExitVehicle is not told which vehicle to leave, so the test above first makes sure
            // the soldier is in this one.
            soldier->ExitVehicle();
        }
    } else if (verb == "aim") {
        if (!Finite(w, 3, 2)) return Fail(why, "the aim is not finite");
        const int32_t weapon = std::atoi(w[2].c_str());
        if (weapon < 0 || weapon >= std::min(v->GetWeaponCount(), kVehicleMaxMounts))
            return Fail(why, "no turret " + w[2] + " on " + w[1]);
        // The two values go into x and z, the components the state line prints for each turret.
        v->SetWeaponAim(weapon, FVEC3{Num(w, 3), 0.0f, Num(w, 4)}, nullptr, 10000.0f);
    } else if (verb == "zonehit") {
        const long amount = std::strtol(w[3].c_str(), nullptr, 10);
        // Tested while still a long: narrowed first, 65536 would become 0 and pass as no damage.
        if (amount < 0 || amount > 65535) return Fail(why, "the damage is not 0..65535");
        v->HitZone(std::atoi(w[2].c_str()), static_cast<uint16_t>(amount), nullptr);
    } else if (verb == "burn") {
        // Asks for one point more than the life left: at life 250 the damage is 251.
        v->ApplyDamage(v->Life + 1.0f, nullptr, 1, 1.0f, 0);
    } else if (verb == "ram") {
        if (!Finite(w, 2, 1)) return Fail(why, "the force is not finite");
        v->CollisionDamage(Num(w, 2), nullptr);
    } else if (verb == "action") {
        const int got = v->RequestAction(std::atoi(w[2].c_str()));
        // A refused action is a result, not a failed command: it is printed and the state line
        // still follows.
        std::printf("frame %d action %s %s: %s\n", frame, w[1].c_str(), w[2].c_str(), got != 0 ? "taken" : "refused");
    } else if (verb == "guns") {
        v->GunsFiring = w[2] == "on" ? 1 : 0;
    } else if (verb == "target") {
        // The crewed guns turn on to the target and fire once they bear; "none" stops them.
        CHLO* target = w[2] == "none" ? nullptr : FindObject(w[2]);
        // A null target is meant only for "none"; a misspelt name must not silently stop the guns.
        if (target == nullptr && w[2] != "none") return Fail(why, "no object \"" + w[2] + "\"");
        v->SetPrimaryTarget(target);
    }
    std::printf("frame %d %s %s: %s\n", frame, verb.c_str(), w[1].c_str(), StateLine(v).c_str());
    return true;
}

namespace vehiclecommands {

// The rounds each gun holds (all its magazines).
std::string RoundsText(const CHLOVehicle* v)
{
    std::string rounds;
    // A mount without a gun prints "-" to keep the places aligned: " rounds 120 - 4" gives the
    // first and third mounts' rounds.
    for (int32_t w = 0; w < v->GetWeaponCount(); ++w) {
        const CHLOWeapon* gun = AsWeapon(v->GetWeapon(w));
        rounds += gun != nullptr ? Format(" %u", gun->quantity) : std::string(" -");
    }
    return rounds.empty() ? std::string() : " rounds" + rounds;
}

// The wreck in the vehicle's place (its model's name) and its smoke and fire while they run.
std::string WreckText(const CHLOVehicle* v) {
    const VehicleStat* stat = v->GetVehicleStat();
    if (v->WreckShown == 0 || stat == nullptr) return {};
    // An emitter may be missing or present but no longer active; both count as not running.
    const auto running = [](const _EMITTER* e) { return e != nullptr && (e->flags & EMITF_ACTIVE) != 0; };
    return Format(" wreck %s%s%s", stat->altModelName, running(v->Smoke) ? " smoke" : "",
                  running(v->WreckFire) ? " fire" : "");
}

// An animated model's layer 0 (the movement state's slot, the frame of its frame count) and the
// pace: the ground the vehicle covered per second of game time since its last state line (a
// goat's walk). Lines printed in the same frame repeat the last pace.
std::string MotionText(const CHLOVehicle* v)
{
    // The animated flag is what makes the static cast below valid, so the test must stay ahead of
    // it.
    if (v->Instance == nullptr || (v->Instance->stateFlags & INSTS_ANIMATED) == 0) return {};
    const auto* anim = static_cast<const CAnimInstance*>(v->Instance);
    if (anim->GetLayerAnim(0) == nullptr) return {};
    struct Last {
        FVEC3 at;
        uint32_t ms = 0;
        float pace = 0.0f;
    };
    // Lasts for the whole process and is updated by printing: an extra state line in a later frame
    // starts a new measuring span and so changes the next pace shown.
    static std::map<int32_t, Last> last;
    FVEC3 at;
    v->GetPosition(&at);
    const uint32_t now = GameMilliseconds();
    const auto found = last.find(v->ID);
    Last next{at, now, 0.0f};
    // Covers a second line at the same time, where the span would be 0 and the division
    // meaningless, and a clock that has gone back, where the unsigned difference would wrap. The
    // old record is kept whole, so its starting point stays too.
    if (found != last.end() && now <= found->second.ms) {
        next = found->second;
    } else if (found != last.end()) {
        const Last& before = found->second;
        // Height is left out, so climbing or falling adds nothing to the pace.
        const FVEC3 moved{at.x - before.at.x, 0.0f, at.z - before.at.z};
        // Moving 3 along x and 4 along z in 500 ms is a length of 5, so 5 * 1000 / 500 = 10 per
        // second. A vehicle's first line has no earlier record and shows 0.
        next.pace = Vec3Length(moved) * 1000.0f / static_cast<float>(now - before.ms);
    }
    last[v->ID] = next;
    const VehicleMovementState* row = CHLOVehicle::GetStateRow(v->MovementState);
    return Format(" anim slot %d frame %.1f of %d%s pace %.2f/s", row != nullptr ? row->animSlot : -1,
                  anim->GetLayerFrame(0), static_cast<int>(anim->GetLayerFrameCount(0)),
                  anim->IsLayerPlaying(0) != 0 ? "" : " ended", next.pace);
}

}  // namespace vehiclecommands

// Gives an empty text for null or for an object that is not a vehicle.
std::string VehicleStateText(const CHLO* hlo) {
    using namespace vehiclecommands;
    const auto* v = dynamic_cast<const CHLOVehicle*>(hlo);
    if (v == nullptr) return {};
    std::string crew;
    for (int32_t seat = 0; seat < v->GetCrewSize(); ++seat) crew += Format(" %d", CHLO::IdOf(v->GetCrew(seat)));
    // Means that the vehicle has no seats at all; empty seats still get an entry each.
    if (crew.empty()) crew = " none";
    std::string guns;
    // Each mount owns two entries of TurretAngles: mount 1 reads x from entry 2 and z from entry
    // 3. The limit keeps the index below twice kVehicleMaxMounts.
    for (int32_t w = 0; w < std::min(v->GetWeaponCount(), kVehicleMaxMounts); ++w)
        guns += Format(" %.1f/%.1f", v->TurretAngles[2 * w].x, v->TurretAngles[2 * w + 1].z);
    if (guns.empty()) guns = " none";
    // "player" takes the place of the action's name while a player drives, so the action is not
    // visible then. The shots, wreck, motion and rounds follow only when there is something to
    // tell, and are joined outside Format so that they do not use up its buffer.
    return Format(" speed %.1f throttle %.2f max %.2f gear %d pitch %.3f steering %.2f crew%s drive %s%s%s turrets%s"
                  " damage %d/%d/%d state %d life %.0f%s%s",
                  v->GetSpeed(), v->Throttle, v->MaxThrottle, v->LastEngineReading.gear, v->LastEngineReading.pitch,
                  v->GetSteering(), crew.c_str(), v->IsPlayerDriven() ? "player" : ActionName(v->VehicleAction),
                  v->DynamicsActive != 0 ? " physics" : "", v->SkippedFrames != 0 ? " dormant" : "", guns.c_str(),
                  v->DamageLevels[0], v->DamageLevels[1], v->DamageLevels[3], v->MovementState, v->Life,
                  v->IsBurning() != 0 ? " burning" : "", v->Destroyed != 0 ? " destroyed" : "") +
           (v->GunShotsFired != 0 ? Format(" shots %u", v->GunShotsFired) : std::string()) + WreckText(v) +
           MotionText(v) + RoundsText(v);
}

}  // namespace owhlo
