// The vehicle's crew: the seat layout (driver, one gunner seat per weapon made, passengers), the
// queries soldiers, the AI, the player and the scripts ask of it, the boarding tests, and the
// operations that seat, swap, unseat and throw out crew members.
#include <algorithm>
#include <cmath>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/BodyVehicleDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "shell/LevelStart.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

namespace hlovehiclecrew {

// Sent by ChangeSeat with the unit's ID, the vehicle's ID and the new role, in that order.
constexpr int kEventSeatChanged = 30;
// The exit-point probe reach and the placement radius of the bail-out spiral's points.
constexpr float kExitProbeReach = 500.0f;
constexpr float kSpiralStep = 300.0f;

bool IsLocalPlayerUnit(const CHLO* unit)
{
    // Turned away first, because a player who controls nothing may hold a null pointer, which
    // would otherwise match a null unit.
    if (unit == nullptr) return false;
    for (const CLocalPlayer& player : g_localPlayers)
        if (player.controlledUnit == unit) return true;
    return false;
}

bool Hostile(int32_t a, int32_t b)
{
    // The range test guards the table index; a side outside 0 to kSideCount - 1 is hostile to
    // nobody. The table is read from a towards b only, so the order of the arguments matters
    // wherever the two directions differ.
    if (a < 0 || b < 0 || a >= kSideCount || b >= kSideCount) return false;
    return g_sideRelation[a][b] == 1;
}

}  // namespace hlovehiclecrew

using namespace hlovehiclecrew;

// Counts weapon objects that exist, not slots. With three slots of which the middle one is null
// the answer is 2, so the gunner seats stay packed together and seat numbers do not line up with
// weapon slots.
int32_t CHLOVehicle::GunnerSeatCount() const
{
    int32_t count = 0;
    for (int32_t i = 0; i < WeaponCount; ++i)
        if (Weapons != nullptr && Weapons[i] != nullptr) ++count;
    return count;
}

// The seats run driver, gunners, passengers without gaps. With a crew size of 6, first gunner seat
// 1 and two weapons made, seat 0 is the driver, 1 and 2 are gunners and 3 to 5 are passengers.
// This is the rule for units already aboard; RoleForSeatNumber can differ from it when a weapon in
// the statistics has no object.
int32_t CHLOVehicle::RoleOfSeat(int32_t seat) const
{
    if (seat < 0 || seat >= GetCrewSize()) return kCrewRoleNotAboard;
    if (!IsUnmanned() && seat == 0) return kCrewRoleDriver;
    const int32_t first = FirstGunnerSeat();
    if (seat >= first && seat < first + GunnerSeatCount()) return kCrewRoleGunner;
    return kCrewRolePassenger;
}

// Makes no range check, so the caller must have tested the seat, as ChangeSeat does. On a manned
// vehicle with weaponSlots 2, seats 1 and 2 give gunner and seat 3 gives passenger.
int32_t CHLOVehicle::RoleForSeatNumber(int32_t seat) const
{
    // The short rule counts the statistics' weapons, not the weapon objects made.
    if (seat == 0 && !IsUnmanned()) return kCrewRoleDriver;
    const VehicleStat* vstat = GetVehicleStat();
    const int32_t weapons = vstat != nullptr ? vstat->weaponSlots : 0;
    return seat <= weapons ? kCrewRoleGunner : kCrewRolePassenger;
}

int CHLOVehicle::HasCrew() const
{
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat)
        if (Crew[seat] != nullptr) return 1;
    return 0;
}

int32_t CHLOVehicle::GetCrewIndex(const CHLOUnit* unit) const
{
    // A null unit would compare equal to the first empty seat, so it has to be refused before the
    // search.
    if (unit == nullptr) return -1;
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat)
        if (Crew[seat] == unit) return seat;
    return -1;
}

int32_t CHLOVehicle::GetCrewRole(const CHLOUnit* unit, int32_t* seat) const
{
    // Set to 0 before anything can fail, so a unit that is not aboard also reports seat 0. Callers
    // must test the returned role, not the seat.
    if (seat != nullptr) *seat = 0;
    if (GetVehicleStat() == nullptr) return kCrewRoleNotAboard;
    const int32_t index = GetCrewIndex(unit);
    if (index < 0) return kCrewRoleNotAboard;
    if (seat != nullptr) *seat = index;
    return RoleOfSeat(index);
}

// The first occupied seat decides for the whole vehicle, since the loop returns at the first
// member it meets. A side that is merely not hostile counts as a friend, and an empty vehicle
// answers 0.
int CHLOVehicle::IsCrewedByFriendOf(int32_t side) const
{
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        if (Crew[seat] == nullptr) continue;
        if (Crew[seat]->Player == side) return 1;
        return Hostile(side, Crew[seat]->Player) ? 0 : 1;
    }
    return 0;
}

// Tests two things of each member. One who is not friendly to the unit is returned at once; one
// who passes that test but whose side the unit's own side regards as hostile is only remembered,
// and the last such member is returned if nobody failed the first test.
CHLOUnit* CHLOVehicle::GetHostileCrewMember(const CHLOUnit* unit) const
{
    if (unit == nullptr) return nullptr;
    CHLOUnit* lastFriendHostileFromUnit = nullptr;
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat) {
        CHLOUnit* member = Crew[seat];
        if (member == nullptr) continue;
        if (CHLOUnit::IsFriendlyTo(member, unit) == 0) return member;
        if (Hostile(unit->Player, member->Player)) lastFriendHostileFromUnit = member;
    }
    return lastFriendHostileFromUnit;
}

// Rebuilt from the Crew array each time, so it must be called after Crew has been changed, not
// before.
void CHLOVehicle::UpdateForceTarget()
{
    ForceTarget = 0;
    for (int32_t seat = 0; seat < GetCrewSize(); ++seat)
        if (Crew[seat] != nullptr && IsLocalPlayerUnit(Crew[seat])) ForceTarget = 1;
}

// Offers the first free seat in the order driver, gunner, passenger, and refuses a wreck or a
// vehicle with a hostile member aboard. For example, with first gunner seat 1 and two weapons,
// crew in seats 0 and 1 leads to gunner seat 2. The role and seat outputs are written only on
// success.
int CHLOVehicle::CanEmbark(const CHLOUnit* unit, int32_t* role, int32_t* seat) const
{
    if (Life <= 0.0f || GetCrewSize() == 0 || unit == nullptr) return 0;
    for (int32_t s = 0; s < GetCrewSize(); ++s)
        if (Crew[s] != nullptr && Hostile(Crew[s]->Player, unit->Player)) return 0;
    auto answer = [&](int32_t r, int32_t s) {
        if (role != nullptr) *role = r;
        if (seat != nullptr) *seat = s;
        return 1;
    };
    if (!IsUnmanned() && Crew[0] == nullptr) return answer(kCrewRoleDriver, 0);
    const int32_t first = FirstGunnerSeat();
    const int32_t gunners = GunnerSeatCount();
    for (int32_t i = 0; i < gunners; ++i) {
        const int32_t s = first + i;
        // More weapons than seats can push the gunner range past the crew size; no passenger seats
        // would remain after it either, so the search ends here.
        if (s >= GetCrewSize()) return 0;
        if (Crew[s] == nullptr) return answer(kCrewRoleGunner, s);
    }
    for (int32_t s = first + gunners; s < GetCrewSize(); ++s)
        if (Crew[s] == nullptr) return answer(kCrewRolePassenger, s);
    return 0;
}

// Stricter than CanEmbark: everyone aboard must have the same Player value as the unit, not merely
// be non-hostile. A wish for the driver's seat falls back to a passenger seat when seat 0 is
// taken, while a gunner wish is met by gunner seats alone. Only the seat is reported, so the
// caller must work out whether it got the role it asked for.
int CHLOVehicle::CanTakeSeat(const CHLOUnit* unit, int32_t wantedRole, int32_t* seat) const
{
    if (Life <= 0.0f || GetCrewSize() == 0 || unit == nullptr) return 0;
    for (int32_t s = 0; s < GetCrewSize(); ++s)
        if (Crew[s] != nullptr && Crew[s]->Player != unit->Player) return 0;
    int32_t from = FirstGunnerSeat();
    if (wantedRole == kCrewRoleDriver) {
        if (IsUnmanned()) return 0;
        if (Crew[0] == nullptr) {
            if (seat != nullptr) *seat = 0;
            return 1;
        }
        from = 0;
    }
    const int32_t end = std::min(GetCrewSize(), FirstGunnerSeat() + GunnerSeatCount());
    // Declared outside the loop on purpose: for a driver or passenger wish the first loop returns
    // nothing and just walks past the gunner seats, leaving s at the first passenger seat for the
    // second loop.
    int32_t s = from;
    for (; s < end; ++s) {
        if (Crew[s] == nullptr && wantedRole == kCrewRoleGunner) {
            if (seat != nullptr) *seat = s;
            return 1;
        }
    }
    if (wantedRole != kCrewRoleGunner) {
        for (; s < GetCrewSize(); ++s)
            if (Crew[s] == nullptr) {
                if (seat != nullptr) *seat = s;
                return 1;
            }
    }
    return 0;
}

// Searches round the vehicle from the seat passed in, which is both input and output. Kind 1 tries
// that seat first; other kinds try it last. With *seat 2, kind 0 and a crew size of 5, the order
// is 3, 4, 0, 1, 2.
int CHLOVehicle::FindFreeSeat(int32_t* seat, int32_t kind, int32_t* role) const
{
    if (seat == nullptr || GetCrewSize() == 0) return 0;
    // The clamp may yield the crew size itself: from the last seat, 4 of 5, the start is 5, the
    // first loop does nothing and the second covers seats 0 to 4. A *seat of -1 starts at 0.
    const int32_t start = std::clamp(kind == 1 ? *seat : *seat + 1, 0, GetCrewSize());
    int32_t found = -1;
    for (int32_t s = start; s < GetCrewSize() && found < 0; ++s)
        if (Crew[s] == nullptr) found = s;
    for (int32_t s = 0; s < start && found < 0; ++s)
        if (Crew[s] == nullptr) found = s;
    if (found < 0) return 0;
    *seat = found;
    if (role != nullptr) {
        const VehicleStat* vstat = GetVehicleStat();
        const int32_t weapons = vstat != nullptr ? vstat->weaponSlots : 0;
        *role = found == 0 ? kCrewRoleDriver : found < weapons ? kCrewRoleGunner : kCrewRolePassenger;
    }
    return 1;
}

// Turns a requested crew entry into a role and a real seat, and fails if that seat is taken. On a
// manned vehicle the number is the seat.
int CHLOVehicle::SeatForCrewEntry(int32_t requested, int32_t* role, int32_t* seat) const
{
    int32_t r = kCrewRoleNotAboard;
    int32_t s = -1;
    const int32_t gunners = GunnerSeatCount();
    if (requested < 0) return 0;
    if (requested == 0 && !IsUnmanned()) {
        r = kCrewRoleDriver;
        s = 0;
    } else if (IsUnmanned() && gunners > 0 && requested <= gunners) {
        r = kCrewRoleGunner;
        // With no driver's seat the gunners begin at seat 0, so entries 0 and 1 both mean seat 0,
        // and entry 2 means seat 1.
        s = requested == 0 ? 0 : requested - 1;
    } else if (requested >= 1 && requested <= gunners) {
        r = kCrewRoleGunner;
        s = requested;
    } else if (requested < kVehicleMaxCrew) {
        r = kCrewRolePassenger;
        s = requested;
    } else {
        return 0;
    }
    // The one check on whether the seat exists and is free; the branches above only limit the
    // request by kVehicleMaxCrew and the weapon count, which can exceed this vehicle's crew size.
    if (s < 0 || s >= GetCrewSize() || Crew[s] != nullptr) return 0;
    if (role != nullptr) *role = r;
    if (seat != nullptr) *seat = s;
    return 1;
}

// Takes the unit out of any seat it holds in SeatedUnits, then puts it in the new one, with the
// engine sounds and model attachment that go with it. kCrewRoleNotAboard does only the first half
// and ignores the seat. It never writes Crew, which the callers keep in step themselves.
int CHLOVehicle::SeatCrewMember(CHLOUnit* unit, int32_t role, int32_t seat, int withSound)
{
    if (unit == nullptr || role < 0 || role > 3) return 0;
    if (role != kCrewRoleNotAboard && (seat < 0 || seat >= GetCrewSize())) return 0;
    int32_t oldSeat = -1;
    // The old seat comes from SeatedUnits, not Crew, because TakeSeat writes Crew before calling
    // here; a search of Crew would take the new seat for the old one.
    for (int32_t s = 0; s < kVehicleMaxCrew; ++s)
        if (SeatedUnits[s] == unit) oldSeat = s;
    const int32_t oldRole = oldSeat >= 0 ? RoleOfSeat(oldSeat) : kCrewRoleNotAboard;
    const bool plane = Propulsion == PROP_DRIVABLEPLANE;
    const bool playerUnit = IsLocalPlayerUnit(unit);
    // A unit that no local player controls counts as having its engine on; for a player's unit the
    // vehicle's state flag decides.
    const bool engineOn = !playerUnit || (UnitStateFlags & UNITF_ENGINEENABLED) != 0;

    // Runs whenever a driver leaves seat duty, including a move to another seat of the same
    // vehicle. The loops are released even if the engine is off; only the stop sound depends on
    // it.
    if (oldRole == kCrewRoleDriver && SoundRange != 0.0f && !plane) {
        ReleaseLoop(&EngineEmitter);
        ReleaseLoop(&IdleEmitter);
        if (engineOn && EngineSilenced == 0) {
            PlayOneShot(kVehicleEngineStop);
            ++EngineStopsPlayed;
        }
    }
    if (oldSeat >= 0) {
        SeatedUnits[oldSeat] = nullptr;
        // Only a unit still hung under this vehicle's model is detached, so one that has since
        // been given another parent is left alone.
        if (unit->Instance != nullptr && unit->Instance->parent == Instance) {
            unit->Instance->SetParentLink(TRANSFORMMODE_ABSOLUTE, -1);
            unit->Instance->Detach();
        }
    }
    if (role == kCrewRoleNotAboard) return 1;

    if (role == kCrewRoleDriver && !plane && SoundRange != 0.0f) {
        ReleaseLoop(&EngineEmitter);
        if ((Flags & HLOF_ACTIVE) != 0 && engineOn) {
            if (EngineSilenced == 0) ReleaseLoop(&IdleEmitter);
            if (withSound != 0) {
                const bool constructing =
                    g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & 0x10) != 0;
                // The environment flag mutes the start sound only; the idle loop below still
                // begins.
                if (!constructing) PlayOneShot(kVehicleEngineStart);
                if (EngineSilenced == 0) StartLoop(&IdleEmitter, kVehicleIdleLoop, SoundRange);
            }
        }
    }
    // A player starts from zero throttle instead of inheriting what the previous driver left;
    // other units keep the value.
    if (role == kCrewRoleDriver && playerUnit) Throttle = 0.0f;

    const VehicleStat* vstat = GetVehicleStat();
    const uint32_t hash = vstat != nullptr ? vstat->seatNodeHashes[seat] : 0;
    // Recorded before the model is looked at, so the early returns below still leave the unit
    // seated. It overwrites whoever was there, so the caller must have dealt with an occupant.
    SeatedUnits[seat] = unit;
    // A model without seat connectors keeps its crew in the seat, not hung under a node.
    if (hash == 0 || Instance == nullptr || (Instance->stateFlags & INSTS_ANIMATED) == 0) return 1;
    auto* anim = static_cast<CAnimInstance*>(Instance);
    const int connector = anim->FindConnector(hash);
    if (connector < 0) {
        // Kept in the seat, unhung: a model made without its seat nodes must not leave the
        // crew standing beside the vehicle.
        DebugMessage("CHLOVehicle::SeatCrewMember: the model has no node for seat %d", seat);
        return 1;
    }
    if (unit->Instance != nullptr) {
        // The unit's model becomes a child first, then is tied to the connector. Position and
        // rotation are then offsets from that node, so zeros place the unit exactly on it.
        Instance->AddChild(unit->Instance);
        unit->Instance->SetParentLink(TRANSFORMMODE_CONNECTORRELATIVE, connector);
        unit->Instance->SetPosition(FVEC3{}, 1);
        unit->Instance->SetRotation(FVEC3{});
    }
    return 1;
}

// Seats a unit in an empty seat, or seats it again in one that Crew already gives to it. The
// second case skips the vehicle test below, since such a unit may already belong to this vehicle.
int CHLOVehicle::TakeSeat(CHLOUnit* unit, int32_t role, int32_t seat)
{
    if (unit == nullptr || seat < 0 || seat >= GetCrewSize() || (Crew[seat] != nullptr && Crew[seat] != unit))
        return 0;
    if (Crew[seat] == nullptr && GetUnitVehicle(unit) != nullptr) return 0;
    // Entered before the seating and taken back if that fails, for instance on a role outside 0 to
    // 3.
    Crew[seat] = unit;
    if (SeatCrewMember(unit, role, seat, 1) == 0) {
        Crew[seat] = nullptr;
        return 0;
    }
    unit->FollowTarget = nullptr;
    if (auto* grunt = dynamic_cast<CHLOGrunt*>(unit)) {
        grunt->Vehicle = this;
        grunt->UpdateStruckByVehicles();
    }
    UpdateForceTarget();
    return 1;
}

// Moves a unit within the vehicle and swaps it with whoever holds the target seat. The mover's new
// role follows the statistics through RoleForSeatNumber, while the occupant inherits the role the
// mover had.
int CHLOVehicle::ChangeSeat(CHLOUnit* unit, int32_t seat)
{
    if (unit == nullptr || GetCrewSize() <= 1 || seat < 0 || seat >= GetCrewSize()) return 0;
    const int32_t newRole = RoleForSeatNumber(seat);
    int32_t oldSeat = 0;
    const int32_t oldRole = GetCrewRole(unit, &oldSeat);
    if (oldRole == kCrewRoleNotAboard || oldSeat == seat) return 0;
    CHLOUnit* occupant = Crew[seat];
    // With this entry gone, SeatCrewMember finds no old seat for the occupant and treats it as a
    // newcomer, so a displaced driver sets off no engine stop of its own.
    if (occupant != nullptr && SeatedUnits[seat] == occupant) SeatedUnits[seat] = nullptr;
    SeatCrewMember(unit, newRole, seat, 1);
    if (occupant != nullptr) SeatCrewMember(occupant, oldRole, oldSeat, 1);
    // For an empty target the occupant is null, so this same line vacates the old seat.
    Crew[oldSeat] = occupant;
    Crew[seat] = unit;
    if (occupant != nullptr)
        if (auto* grunt = dynamic_cast<CHLOGrunt*>(occupant)) grunt->SetCrewState(oldRole, oldSeat);
    if (auto* grunt = dynamic_cast<CHLOGrunt*>(unit)) grunt->SetCrewState(newRole, seat);
    TellLevel(kEventSeatChanged, {unit->ID, ID, newRole});
    UpdateForceTarget();
    return 1;
}

// Gives the world position of a node tied to a seat: the exit node when useSeatNode is nonzero,
// otherwise the hold node of the weapon belonging to that seat. The output is zeroed before most
// tests, so on failure it holds the origin and the return value must be checked.
int CHLOVehicle::GetCrewSeatPosition(int32_t seat, int useSeatNode, FVEC3* out) const
{
    if (out == nullptr) return 0;
    *out = FVEC3{};
    if (seat < 0 || seat >= kVehicleMaxCrew) return 0;
    const VehicleStat* vstat = GetVehicleStat();
    if (vstat == nullptr || Instance == nullptr) return 0;
    uint32_t hash = 0;
    if (useSeatNode != 0) {
        hash = vstat->exitNodeHashes[seat];
    } else {
        // On a manned vehicle weapon 0 belongs to seat 1, so the driver gets -1 and has no hold
        // node.
        const int32_t w = IsUnmanned() ? seat : seat - 1;
        if (w >= 0 && w < kStatItemSlots && vstat->weapons[w] != nullptr) hash = vstat->weapons[w]->holdNodeHash;
    }
    if (hash == 0 || (Instance->stateFlags & INSTS_ANIMATED) == 0) return 0;
    auto* anim = static_cast<CAnimInstance*>(Instance);
    const int connector = anim->FindConnector(hash);
    if (connector < 0) return 0;
    const _MATRIX* m = anim->CalcConnectorMatrix(connector);
    if (m == nullptr) return 0;
    m->GetTranslation(*out);
    return 1;
}

// Takes the forward axis of the seat's exit node, else that of the vehicle, else the world's Z
// axis. Missing nodes are therefore not a failure; only a bad seat or a null output is.
int CHLOVehicle::GetExitFacing(int32_t seat, FVEC3* angles) const
{
    if (seat < 0 || seat >= kVehicleMaxCrew || angles == nullptr) return 0;
    const VehicleStat* vstat = GetVehicleStat();
    FVEC3 forward{0.0f, 0.0f, 1.0f};
    bool found = false;
    if (vstat != nullptr && Instance != nullptr && (Instance->stateFlags & INSTS_ANIMATED) != 0) {
        auto* anim = static_cast<CAnimInstance*>(Instance);
        const int connector = anim->FindConnector(vstat->exitNodeHashes[seat]);
        if (connector >= 0)
            if (const _MATRIX* m = anim->CalcConnectorMatrix(connector)) {
                GetMatrixColumnZ(m, &forward);
                found = true;
            }
    }
    if (!found && Instance != nullptr) GetMatrixColumnZ(&Instance->worldMatrix, &forward);
    FVEC3 a;
    DirectionToAngles(forward, a);
    *angles = FVEC3{0.0f, -a.y, 0.0f};
    return 1;
}

// Drops the wanted place onto the ground and checks that a unit fits there and can be reached from
// the vehicle. The exit output is written once ground is found, so it may be filled even when the
// answer is 0.
int CHLOVehicle::TestExitPoint(const FVEC3& start, const FVEC3& wanted, FVEC3* exit) const
{
    if (g_pEnvironment == nullptr) return 0;
    _HITINFO hit;
    // The vehicle's own instance does not count as ground while probing.
    const uint32_t skip = Instance != nullptr ? (Instance->stateFlags & INSTS_SKIPRAY40000) : 0;
    if (Instance != nullptr) Instance->stateFlags |= INSTS_SKIPRAY40000;
    const int ground = g_pEnvironment->ProbeVertical(wanted, kExitProbeReach, hit, 1);
    if (Instance != nullptr) Instance->stateFlags = (Instance->stateFlags & ~INSTS_SKIPRAY40000) | skip;
    if (ground == 0) return 0;
    const FVEC3 point = hit.hitPoint;
    if (exit != nullptr) *exit = point;
    // For unmanned vehicles and trollies, ground under the point is enough.
    if (IsUnmanned() || Propulsion == PROP_TROLLY) return 1;
    // Two spheres above the ground point must touch nothing, and the line from the vehicle to the
    // point must be clear.
    for (float height : {65.0f, 125.0f}) {
        // The counter is global and filled through the callback, so it must be zeroed before each
        // sphere. With a radius of 35 the two spheres span 30 to 100 and 90 to 160 above the
        // ground, which leaves low bumps out of the test.
        g_SphereTriangleCount = 0;
        g_pEnvironment->CollideSphere(nullptr, FVEC3{point.x, point.y + height, point.z}, 35.0f,
                                      &SphereTriangleCountCallback, nullptr, 0.0f);
        if (g_SphereTriangleCount != 0) return 0;
    }
    _HITINFO* line = nullptr;
    const FVEC3 to{point.x, point.y + 65.0f, point.z};
    // Uses the target's height, not the vehicle's, so the line runs level 65 above the exit
    // ground.
    const FVEC3 from{start.x, to.y, start.z};
    if (Instance != nullptr) Instance->stateFlags |= INSTS_SKIPRAY40000;
    // CastRay answers 1 when the line is clear.
    const int clear = g_pEnvironment->CastRay(nullptr, from, to, 0x2800, nullptr, &line, nullptr);
    if (Instance != nullptr) Instance->stateFlags = (Instance->stateFlags & ~INSTS_SKIPRAY40000) | skip;
    if (clear != 0) return 1;
    // The vehicle's own parts (wheels, doors) do not block its exits.
    for (const CEnvInstance* i = line != nullptr ? line->instance : nullptr; i != nullptr; i = i->parent)
        if (i == Instance) return 1;
    return 0;
}

namespace hlovehiclecrew {
// The world place of exit node `seat`, or beside the vehicle when the model has no such node.
FVEC3 ExitPlace(const CHLOVehicle& v, int32_t seat)
{
    FVEC3 at;
    if (v.GetCrewSeatPosition(seat, 1, &at) != 0) return at;
    v.GetPosition(&at);
    const float side = (seat % 2) == 0 ? -1.0f : 1.0f;
    FVEC3 right{1.0f, 0.0f, 0.0f};
    if (v.Instance != nullptr) v.Instance->worldMatrix.TransformNormal(FVEC3{1.0f, 0.0f, 0.0f}, right);
    // Even seats go to one side and odd seats to the other, each pair further out: seats 0 and 1
    // at 150, seats 2 and 3 at 210. The height stays the vehicle's, as TestExitPoint finds the
    // ground itself.
    const float reach = 150.0f + 60.0f * static_cast<float>(seat / 2);
    return FVEC3{at.x + right.x * side * reach, at.y, at.z + right.z * side * reach};
}
}  // namespace hlovehiclecrew

// Tests this seat's own exit alone; FindExitPoint and Disembark go on to the others.
int CHLOVehicle::ExitPointClear(int32_t seat) const
{
    if (seat < 0 || seat >= kVehicleMaxCrew) return 0;
    FVEC3 position;
    GetPosition(&position);
    return TestExitPoint(position, ExitPlace(*this, seat), nullptr);
}

// Answers 0 when the unit's own exit is clear, 1 when only another one is, and 2 when none is or
// the unit is not aboard. It tries the exits in the same order as Disembark, so the two must be
// changed together.
int CHLOVehicle::FindExitPoint(const CHLOUnit* unit) const
{
    const int32_t seat = GetCrewIndex(unit);
    if (seat < 0) return 2;
    FVEC3 position;
    GetPosition(&position);
    for (int32_t k = 0; k < kVehicleMaxCrew; ++k)
        if (TestExitPoint(position, ExitPlace(*this, (seat + k) % kVehicleMaxCrew), nullptr) != 0) return k == 0 ? 0 : 1;
    return 2;
}

namespace hlovehiclecrew {
// Puts a unit that has left its seat down at a place with a facing, under the vehicle's parent.
void PutDown(CHLOVehicle& v, CHLOUnit* unit, const FVEC3& at, const FVEC3& facing)
{
    // Detached before being placed, because the position that follows is a world position and not
    // an offset from the seat node.
    if (unit->Instance != nullptr) {
        unit->Instance->SetParentLink(TRANSFORMMODE_ABSOLUTE, -1);
        unit->Instance->Detach();
    }
    unit->SetPosition(&at, 1);
    unit->SetRotation(&facing);
    if (v.Instance != nullptr && v.Instance->parent != nullptr) unit->SetParentInstance(v.Instance->parent);
    if (auto* grunt = dynamic_cast<CHLOGrunt*>(unit)) {
        grunt->Vehicle = nullptr;
        grunt->UpdateStruckByVehicles();
    }
}

// Tells the physics object that nobody rides it. The cast relies on Propulsion matching the class
// of Dynamics, so a new propulsion kind needs its own case here; kinds not listed are left
// untouched.
void TellNoDriver(CHLOVehicle& v)
{
    if (v.Dynamics == nullptr) return;
    switch (v.Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(v.Dynamics)->SetRidden(0); break;
    case PROP_BIKE: static_cast<CBikeDynObject*>(v.Dynamics)->SetRidden(0); break;
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_TRAIN:
    case PROP_TROLLY:
    case PROP_DRIVABLEPLANE: static_cast<CBodyVehicleDynObject*>(v.Dynamics)->SetRidden(0); break;
    default: break;
    }
}
}  // namespace hlovehiclecrew

// Tries the unit's own exit, then the others in turn, wrapping round: from seat 2 the order is 2,
// 3 and so on up to the last, then 0 and 1. With no clear exit the unit stays aboard and the
// answer is 0.
int CHLOVehicle::Disembark(CHLOUnit* unit)
{
    const int32_t seat = GetCrewIndex(unit);
    if (seat < 0) return 0;
    FVEC3 position;
    GetPosition(&position);
    FVEC3 exit;
    FVEC3 facing;
    bool found = false;
    for (int32_t k = 0; k < kVehicleMaxCrew && !found; ++k) {
        const int32_t node = (seat + k) % kVehicleMaxCrew;
        if (TestExitPoint(position, ExitPlace(*this, node), &exit) != 0) {
            GetExitFacing(node, &facing);
            found = true;
        }
    }
    if (!found) {
        // A bike does not hold its rider back: the unit is put down at its own exit place even
        // though the test failed.
        if (Propulsion != PROP_BIKE) return 0;
        exit = ExitPlace(*this, seat);
        GetExitFacing(seat, &facing);
    }
    // A destroyed vehicle skips this call and with it the engine stop sound. That is why
    // SeatedUnits is cleared by hand below and PutDown detaches the model itself.
    if (Life > 0.0f) SeatCrewMember(unit, kCrewRoleNotAboard, 0, 1);
    SeatedUnits[seat] = nullptr;
    Crew[seat] = nullptr;
    PutDown(*this, unit, exit, facing);
    if (seat == 0) TellNoDriver(*this);
    UpdateForceTarget();
    return 1;
}

// Tries one point of a widening spiral round the vehicle per call. The caller owns the three
// numbers: distance factor, angle in radians and turn per step.
int CHLOVehicle::ThrowOutCrewMember(float* spiral, CHLOUnit* unit)
{
    const int32_t seat = GetCrewIndex(unit);
    if (spiral == nullptr || seat < 0) return 0;
    FVEC3 position;
    GetPosition(&position);
    const FVEC3 wanted{position.x + std::sin(spiral[1]) * spiral[0] * kSpiralStep, position.y,
                       position.z + std::cos(spiral[1]) * spiral[0] * kSpiralStep};
    // The spiral advances before the point is tested, so a failed call leaves the next point ready
    // for a retry. From {1, 0, 0.5} the point tried is 300 along Z; the numbers become {1.06,
    // 0.48, 0.48}, and the next point lies 318 away.
    spiral[2] *= 0.96f;
    spiral[0] *= 1.06f;
    spiral[1] += spiral[2];
    FVEC3 at;
    if (TestExitPoint(position, wanted, &at) == 0) return 0;
    if (Life > 0.0f) SeatCrewMember(unit, kCrewRoleNotAboard, 0, 1);
    SeatedUnits[seat] = nullptr;
    PutDown(*this, unit, at, FVEC3{});
    return 1;
}

// Makes no exit test, so a blocked surrounding cannot stop it: the rider is put down 30 above the
// vehicle's own position, facing as its seat's exit does.
int CHLOVehicle::ThrowOffRider(CHLOUnit* unit)
{
    const int32_t seat = GetCrewIndex(unit);
    if (seat < 0) return 0;
    FVEC3 at;
    GetPosition(&at);
    at.y += 30.0f;
    FVEC3 facing;
    GetExitFacing(seat, &facing);
    if (Life > 0.0f) SeatCrewMember(unit, kCrewRoleNotAboard, 0, 1);
    SeatedUnits[seat] = nullptr;
    Crew[seat] = nullptr;
    PutDown(*this, unit, at, facing);
    // Done whichever seat was left, unlike Disembark, which reports only for seat 0.
    if (Propulsion == PROP_BIKE && Dynamics != nullptr) static_cast<CBikeDynObject*>(Dynamics)->SetRidden(0);
    UpdateForceTarget();
    return 1;
}

// Answers 0 without active dynamics, so a door number below this count also proves that Dynamics
// is not null. The door methods rely on that before their casts.
int32_t CHLOVehicle::DoorCount() const
{
    if (Dynamics == nullptr || DynamicsActive == 0) return 0;
    if (Propulsion == PROP_WHEELS || Propulsion == PROP_TRUCK)
        return static_cast<const CWheeledDynObject*>(Dynamics)->PartCount();
    if (Propulsion == PROP_DRIVABLEPLANE) return static_cast<const CDrivablePlaneDynObject*>(Dynamics)->PartCount();
    return 0;
}

int32_t CHLOVehicle::DoorNearestSeat(int32_t seat) const
{
    // A car's or lorry's doors only (a plane's are snapped open and shut by the boarding).
    if ((Propulsion != PROP_WHEELS && Propulsion != PROP_TRUCK) || DoorCount() <= 0) return -1;
    FVEC3 at;
    // The place searched from is the seat's weapon hold node; a seat without one, such as the
    // driver's, uses the vehicle's position.
    if (GetCrewSeatPosition(seat, 0, &at) == 0) GetPosition(&at);
    const uint8_t door = static_cast<const CWheeledDynObject*>(Dynamics)->FindNearestPart(at.x, at.y, at.z);
    // The part search answers 255 for no part, which callers here see as -1.
    return door == 255 ? -1 : door;
}

void CHLOVehicle::OpenDoor(int32_t door)
{
    // The propulsion test is needed besides the count, since DoorCount also counts a plane's parts
    // and the cast below is only right for wheeled dynamics.
    if ((Propulsion != PROP_WHEELS && Propulsion != PROP_TRUCK) || door < 0 || door >= DoorCount()) return;
    static_cast<CWheeledDynObject*>(Dynamics)->OpenPart(static_cast<int8_t>(door));
}

void CHLOVehicle::CloseDoor(int32_t door)
{
    if ((Propulsion != PROP_WHEELS && Propulsion != PROP_TRUCK) || door < 0 || door >= DoorCount()) return;
    static_cast<CWheeledDynObject*>(Dynamics)->ClosePart(static_cast<int8_t>(door));
}

int32_t CHLOVehicle::OpenDoorNearestSeat(int32_t seat)
{
    if (DoorCount() <= 0) return -1;
    FVEC3 at;
    if (GetCrewSeatPosition(seat, 0, &at) == 0) GetPosition(&at);
    if (Propulsion == PROP_DRIVABLEPLANE) {
        // A plane's door does not swing open during the boarding: it stands open at once.
        const uint8_t door = static_cast<CDrivablePlaneDynObject*>(Dynamics)->SnapNearestPartOpen(at.x, at.y, at.z);
        return door == CDrivablePlaneDynObject::kNoPart ? -1 : door;
    }
    // A positive DoorCount means wheels, truck or plane, and the plane has returned above, so the
    // wheeled cast holds here.
    auto* car = static_cast<CWheeledDynObject*>(Dynamics);
    return car->OpenNearestPart(at.x, at.y, at.z);
}
