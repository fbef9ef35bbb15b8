/*
 * Builds a vehicle from its level record and statistics, takes it down again, and answers the
 * small questions other code asks about its kind, crew, keys and motion. The constructor settles
 * the propulsion kind first, because nearly everything after it branches on that value: movement
 * state, crew seats, probe mode, throttle. Weapons come before the creation crew, since gunner
 * seats are counted from the weapons made. The readings at the end switch on the same kind to cast
 * the one physics object to its class, and fall back on the unit's own speed fields while physics
 * is off.
 */
#include "objects/HLOVehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Core/DebugMessage.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "ai/brain/BikeBehaviours.h"
#include "Core/MemTrack.h"
#include "dynamics/BikeDynObject.h"
#include "dynamics/DrivablePlaneDynObject.h"
#include "dynamics/DynamicsManager.h"
#include "dynamics/HalfTrackDynObject.h"
#include "dynamics/HeliDynObject.h"
#include "dynamics/PlaneDynObject.h"
#include "dynamics/TankDynObject.h"
#include "dynamics/TrainDynObject.h"
#include "dynamics/WheeledDynObject.h"
#include "media/anim/AnimInstance.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/EnvObject.h"

namespace hlovehicle {

constexpr uint32_t kAnimatedModelFlag = 0x800;
// Raised in the environment's flags for the length of the vehicle's constructor only.
constexpr uint32_t kEnvVehicleConstruction = 0x10;
// The movement probe's one sphere, raised off the ground.
constexpr FVEC3 kProbeOffset{0.0f, 45.0f, 0.0f};
constexpr float kProbeRadius = 30.0f;

// The round count a magazine count gives, held to what the weapon's count word keeps.
int32_t MagazineRounds(int32_t magazines, int32_t perMagazine)
{
    // Multiplied in 64 bits so that a large statistic cannot overflow before the limit is applied.
    // 5 magazines of 30 give 150; 10 of 30 give 300, held to 254.
    const int64_t rounds = static_cast<int64_t>(magazines) * perMagazine;
    return static_cast<int32_t>(std::min<int64_t>(rounds, 254));
}

// A node's flag that marks it hierarchical: the turret turns it as a whole.
constexpr uint32_t kHierarchicalNode = 0x2;

// The first node of the model whose parent is the given node; null when there is none.
CEnvObject* ChildNodeOf(CEnvObject* model, const CEnvObject* parent)
{
    if (parent == nullptr) return nullptr;
    // Walks the model's flat node list and compares parents, so only a direct child matches, not a
    // grandchild; with several children the first in list order wins.
    for (CEnvObject* node = model; node != nullptr; node = node->nextNode)
        if (node->parentNode == parent) return node;
    return nullptr;
}

}  // namespace hlovehicle

// ---- Construction ----

CHLOVehicle::CHLOVehicle(const _HLODEF& def, const StatHead* stat) : CHLOUnit(def, stat)
{
    using namespace hlovehicle;
    if (Instance == nullptr) return;  // the factory refuses the object
    // The only early return lies above this line, so once the construction flag is raised the
    // constructor always reaches its end, where the flag is lowered.
    const uint32_t envFlags = g_pEnvironment != nullptr ? g_pEnvironment->GetFlags() : 0;
    if (g_pEnvironment != nullptr) g_pEnvironment->SetFlags(envFlags | kEnvVehicleConstruction);
    const VehicleStat* vstat = GetVehicleStat();
    const BaseVehicleStat* base = GetBaseStat();
    // Without a propulsion record the kind stays PROP_NONE, which counts as unmanned: such a
    // vehicle has no driver and its probe does not collide by the normal mode.
    if (base != nullptr && base->propulsion != nullptr) Propulsion = base->propulsion->kind;

    // Defaults.
    UnitStateFlags |= UNITF_CANMOVE | UNITF_FLEEALLOWED | UNITF_ENGINEENABLED;
    MoveRadius = 2.5f;
    if (base != nullptr) Speed = base->maxSpeed;
    // The statistic is scaled by 100 to the game's distance units: a sound range of 50 becomes
    // 5000.
    if (vstat != nullptr) SoundRange = vstat->soundRange * 100.0f;
    VehicleAction = Waypoint != -1 ? VA_FOLLOW_WAYPOINTS : VA_HOLD_POSITION;
    StateStartTime = GameMilliseconds();
    if (vstat != nullptr) {
        SettingA = vstat->column25;
        SettingB = vstat->column26;
    }

    // Movement state by kind.
    switch (Propulsion) {
    case PROP_AIRPLANE: MovementState = 0; break;
    case PROP_CHINOOK:
    case PROP_APACHE: MovementState = 3; break;
    case PROP_GOAT:
        MovementState = 7;
        Flags |= HLOF_TURNED;
        break;
    case PROP_INFANTRY:
    case PROP_SKI: break;
    default: MovementState = 12; break;
    }

    // Crew seats.
    const int32_t crewSize = base != nullptr ? std::min<int32_t>(base->crewSize, kVehicleMaxCrew) : 0;
    if (crewSize != 0) {
        if (IsFlying()) {
            DebugMessage("CHLOVehicle():Cannot have crew for flying vehicle %s", vstat != nullptr ? vstat->name : "");
        } else {
            MEM_OWNER("hloVehicle", "CHLOVehicle::CHLOVehicle");
            // The trailing parentheses zero the array. Seats are tested against null to see
            // whether they are taken, so they must start empty.
            Crew = new CHLOUnit*[static_cast<size_t>(crewSize)]();
            CrewSize = crewSize;
            UnitStateFlags |= UNITF_VEHICLEBOARDABLE;
        }
    }

    // Turret nodes: ten entries, all free.
    TurretNodes.Clear();
    // The entries must exist before MakeWeapons runs, which writes to them by index, two for each
    // weapon, and does not add any itself.
    for (int i = 0; i < CNodeOverrideList::kMaxEntries; ++i) TurretNodes.Add();
    MakeWeapons(def);

    // Movement probe: one sphere of radius 30 at (0, 45, 0).
    Probe.sphereCount = 1;
    Probe.SetSphere(0, hlovehicle::kProbeOffset, hlovehicle::kProbeRadius);
    if (IsUnmanned()) Probe.SetCollisionMode(0);
    MakeWreckModel();

    // Sound bank and the engine sound at construction.
    if (base != nullptr && base->propulsion != nullptr && base->propulsion->soundBank[0] != '\0' &&
        g_pSoundManager != nullptr) {
        SoundBank = g_pSoundManager->LoadSoundBank(base->propulsion->soundBank, 1);
    }

    BindPhysics();
    // Needs the crew array and the finished weapons. It also runs before the activity test below,
    // so the crew is aboard when an inactive vehicle's physics is switched off.
    if (Crew != nullptr) SeatCreationCrew(def);
    if ((Flags & HLOF_ACTIVE) == 0) EnableDynamics(0);
    if (SoundBank != nullptr && (Flags & HLOF_ACTIVE) != 0) StartConstructionSound();
    ClearThreats();

    // Camera record: all-zero floats take the base statistic's.
    FVEC3 offset = def.VehicleVectors[0];
    FVEC3 target = def.VehicleVectors[1];
    // One value other than zero among the six keeps the whole record of the definition, its zeros
    // included; the two sources are never mixed.
    const bool allZero = offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f && target.x == 0.0f &&
                         target.y == 0.0f && target.z == 0.0f;
    if (allZero && base != nullptr) {
        offset = FVEC3{base->cameraOffset[0], base->cameraOffset[1], base->cameraOffset[2]};
        target = FVEC3{base->cameraTarget[0], base->cameraTarget[1], base->cameraTarget[2]};
    }
    SetCameraRecord(offset, target, def.VehicleValue);
    TankTurnMode = 0;
    Instance->SetCollidable(1, 0);
    // Collisions the physics reports on the vehicle's own instance become ram damage, applied by
    // the vehicle's next AI slice.
    Instance->SetDamageCallback(&CHLOVehicle::OnInstanceCollision);

    // Key items: the two flags and the list of inventory statistics named.
    if (def.TriggerValues[0] != 0) VehicleFlags |= 0x20;
    if (def.TriggerValues[1] != 0) VehicleFlags |= 0x40;
    // Names found in neither table are skipped without leaving a gap, so KeyItemCount is always
    // the number of valid hashes. The hash is taken of the statistic's own name, not of the name
    // in the definition, because ListsItem hashes the name in the item's statistic.
    for (int32_t i = 0; i < def.TriggerNameCount && KeyItemCount < 10; ++i) {
        const StatHead* item = FindItemStat(def.TriggerNames[i]);
        if (item == nullptr) item = FindWeaponStat(def.TriggerNames[i]);
        if (item == nullptr) continue;
        KeyItems[KeyItemCount++] = CalcHash(item->name);
    }

    // A kind given no state above keeps its earlier value, so the table is asked for a row before
    // the state is entered.
    if (GetStateRow(MovementState) != nullptr) SetMovementState(MovementState);
    SetMaxThrottle(1.0f);
    // An airplane starts at full throttle and every other kind at rest, both within the limit just
    // set. A vehicle that starts out backing up gets the limit negated instead.
    Throttle = std::min(Propulsion == PROP_AIRPLANE ? 1.0f : 0.0f, MaxThrottle);
    if (Action == BACKING_UP) Throttle = -MaxThrottle;
    FVEC3 rotation;
    GetRotation(&rotation);
    // Seeded with the present heading, so that a vehicle placed at 90 degrees does not start with
    // a stored heading of 0.
    LastHeading = rotation.y;
    HeadingChange = 0.0f;
    // Reads the flags afresh and clears just the one bit, so changes made to other flags during
    // construction survive.
    if (g_pEnvironment != nullptr) g_pEnvironment->SetFlags(g_pEnvironment->GetFlags() & ~kEnvVehicleConstruction);
}

// Makes one weapon object per statistic slot and, on an animated model, hangs it on the connector
// its statistic names. Each of the first five also gets a yaw and a pitch entry in TurretNodes.
// Slot numbers are kept throughout: weapon i, mount i and entries 2i and 2i+1 belong together.
void CHLOVehicle::MakeWeapons(const _HLODEF& def)
{
    using namespace hlovehicle;
    const VehicleStat* vstat = GetVehicleStat();
    if (vstat == nullptr || vstat->weaponSlots == 0) return;
    WeaponCount = std::min<int32_t>(vstat->weaponSlots, kStatItemSlots);
    MEM_OWNER("hloVehicle", "CHLOVehicle::MakeWeapons");
    Weapons = new CHLO*[static_cast<size_t>(WeaponCount)]();
    const bool animated = (Instance->stateFlags & INSTS_ANIMATED) != 0;
    if (!animated) DebugMessage("Not anim - vehicle %s", vstat->name);
    if (WeaponCount > kVehicleMaxMounts)
        DebugMessage("Maximum of %d weapons can be controlled for vehicle %s", kVehicleMaxMounts, vstat->name);
    for (int32_t i = 0; i < WeaponCount; ++i) {
        const WeaponStat* weapon = vstat->weapons[i];
        // An unused slot stays null in Weapons instead of closing up, so the index still matches
        // the statistic's slot. Users of the array must expect null entries.
        if (weapon == nullptr || g_pHLOManager == nullptr) continue;
        HLODefLease record;
        record->ID = -1;
        _HLODEF::CopyName(record->StatName, sizeof record->StatName, weapon->name, "stat name");
        record->StatType = weapon->type;
        record->Type = HLOT_WEAPON;
        record->Player = def.Player;
        record->Position = def.Position;
        _HLODEF::CopyName(record->ObjectName, sizeof record->ObjectName, weapon->modelName, "model name");
        if (g_pEnvironment == nullptr || g_pEnvironment->FindOrLoadModel(-1, weapon->modelName) == nullptr)
            DebugMessage("Unable to find model %s", weapon->modelName);
        Weapons[i] = g_pHLOManager->CreateHLO(*record);
        // The gun holds all its magazines: the statistic's count of them, held to 254 rounds.
        if (vstat->weaponCounts[i] > 0) {
            // The count can only be given to an object that really is a weapon; creation may have
            // failed or made something else.
            if (CHLOWeapon* gun = AsWeapon(Weapons[i]))
                gun->quantity = static_cast<uint32_t>(MagazineRounds(vstat->weaponCounts[i], weapon->roundsPerMagazine));
        }
        // On an animated model the gun hangs on its connector; a node under the connector is the
        // gun's mount, and a hierarchical mount is the node the turret turns.
        uint32_t yawNode = weapon->holdNodeHash;
        if (animated) {
            auto* anim = static_cast<CAnimInstance*>(Instance);
            const int connector = anim->FindConnector(weapon->holdNodeHash);
            if (connector >= 0 && Weapons[i] != nullptr && Weapons[i]->Instance != nullptr)
                anim->AttachToConnector(connector, Weapons[i]->Instance->object);
            // Both lookups depend on the connector: a model without it gives no mount, and the yaw
            // entry then keeps the weapon's connector name.
            CEnvObject* const mount = connector >= 0 ? ChildNodeOf(anim->object, anim->GetConnectorNode(connector)) : nullptr;
            if (mount != nullptr && i < kVehicleMaxMounts) {
                WeaponMounts[i] = mount;
                if ((mount->objectFlags & kHierarchicalNode) != 0) yawNode = mount->nameHash;
            }
        }
        // Weapons past the fifth are created and attached but get no turret entries. Weapon 4 uses
        // entries 8 and 9, the last two of the ten; weapon 5 would need 10 and 11.
        if (i >= kVehicleMaxMounts) continue;
        // The yaw entry names the mount (or the connector), the pitch entry the weapon's connector.
        CNodeOverride& yaw = TurretNodes.entries[2 * i];
        CNodeOverride& pitch = TurretNodes.entries[2 * i + 1];
        yaw.nodeHash = yawNode;
        pitch.nodeHash = weapon->holdNodeHash;
        yaw.active = pitch.active = 1;
        yaw.matrix.Identity();
        pitch.matrix.Identity();
    }
    // Compares each pair of controllable weapons once. Empty mounts are left out, or two guns
    // without a mount would count as sharing one.
    for (int32_t i = 0; i + 1 < std::min(WeaponCount, kVehicleMaxMounts); ++i)
        for (int32_t j = i + 1; j < std::min(WeaponCount, kVehicleMaxMounts); ++j)
            if (WeaponMounts[i] != nullptr && WeaponMounts[i] == WeaponMounts[j]) SharedMount = 1;
}

// Seats the units the level names as crew. Each entry is handled alone: one that names no unit, or
// whose seat is taken, is reported and skipped, and the rest still board.
void CHLOVehicle::SeatCreationCrew(const _HLODEF& def)
{
    for (int32_t i = 0; i < def.ItemCount; ++i) {
        if (def.ItemNames[i][0] == '\0') continue;
        CHLO* hlo = g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(def.ItemValues[i]) : nullptr;
        if (hlo == nullptr || !hlo->IsUnit() || hlo == this) {
            DebugMessage("CHLOVehicle(): crew \"%s\" (id %d) names no unit", def.ItemNames[i], def.ItemValues[i]);
            continue;
        }
        auto* unit = static_cast<CHLOUnit*>(hlo);
        int32_t role = kCrewRoleNotAboard;
        int32_t seat = -1;
        // The order matters: SeatForCrewEntry fills role and seat from the requested number, and
        // TakeSeat runs only if that succeeded. Until then they hold "not aboard" and -1.
        if (SeatForCrewEntry(def.ItemValues2[i], &role, &seat) == 0 || TakeSeat(unit, role, seat) == 0) {
            DebugMessage("CHLOVehicle(): seat %d for \"%s\" is not free", def.ItemValues2[i], def.ItemNames[i]);
            continue;
        }
        // The crew boards as any soldier boards: his remount remembers the vehicle he rode, and he
        // sits in his role's seat state, from which the leaving rules take him out again.
        NoteVehicleBoarded(unit, this);
        if (auto* grunt = dynamic_cast<CHLOGrunt*>(unit)) grunt->TakeSeatState(role, seat);
        // A crew member must not stay active in a vehicle that starts inactive, so he is switched
        // off along with it.
        if ((Flags & HLOF_ACTIVE) == 0) unit->Activate(0);
    }
}

// Prepares the destroyed model in advance, with the vehicle's scale and rotation, so that
// destruction only has to swap instances. A vehicle whose statistics name no wreck, or whose wreck
// cannot be made, keeps a null WreckModel.
void CHLOVehicle::MakeWreckModel()
{
    const VehicleStat* vstat = GetVehicleStat();
    if (vstat == nullptr || vstat->altModelName[0] == '\0' || g_pEnvironment == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    // Made out of the world, hidden: destruction brings it to the vehicle's place.
    const FVEC3 outside = Vec3Scale(g_pEnvironment->GetWorldMax(), 2.0f);
    WreckModel = CreateOwnInstance(vstat->altModelName, vstat->altModel, -1, &Instance->scale, outside, rotation);
    if (WreckModel == nullptr) {
        DebugMessage("CHLOVehicle: the wreck model %s of %s cannot be made; the vehicle will have no wreck",
                     vstat->altModelName, vstat->name);
        return;
    }
    WreckModel->SetVisible(0, 1);
    WreckModel->SetCollidable(0, 1);
    WreckModel->Disable();
    WreckModel->owner = this;
    WreckModel->flags |= INSTF_RUNTIME | (Instance->flags & 0x20000u);
    if (Propulsion == PROP_AAGUN) {
        Instance->renderFlags |= 0x1;
        WreckModel->renderFlags |= 0x1;
    }
}

// Hands back emitters first, then frees the two pointer arrays and the physics object. The units
// and weapons those arrays point to are not deleted here.
CHLOVehicle::~CHLOVehicle()
{
    ReleaseAllEmitters();
    ReleaseSmoke();
    ReleaseWreckFire();
    // The instance is not deleted here, so its link back is cut to keep it from pointing at a
    // freed vehicle. An owner set by someone else in the meantime is left alone.
    if (WreckModel != nullptr && WreckModel->owner == this) WreckModel->owner = nullptr;
    // The crew and the convoy partners may be gone already (a purge deletes in any order, and a
    // level may link a vehicle to one that never links back): neither is read.
    delete[] Crew;
    Crew = nullptr;
    delete[] Weapons;
    Weapons = nullptr;
    if (Dynamics != nullptr) {
        // Taken off the manager's list before it is deleted; otherwise the manager would be left
        // holding a freed object.
        if (g_pDynamicsManager != nullptr) g_pDynamicsManager->RemoveObject(Dynamics);
        delete Dynamics;
        Dynamics = nullptr;
    }
    ConvoyAhead = nullptr;
    ConvoyBehind = nullptr;
}

// ---- Kind and small queries ----

const VehicleStat* CHLOVehicle::GetVehicleStat() const
{
    // The type test is what makes the cast valid. Any other statistic gives null, which callers
    // have to allow for.
    return Stat != nullptr && Stat->type == STAT_MACHINE ? static_cast<const VehicleStat*>(Stat) : nullptr;
}

const BaseVehicleStat* CHLOVehicle::GetBaseStat() const
{
    const VehicleStat* vstat = GetVehicleStat();
    return vstat != nullptr ? vstat->baseStat : nullptr;
}

int CHLOVehicle::IsUnmannedKind(int32_t kind)
{
    return kind == PROP_NONE || kind == PROP_SEARCHLIGHT || kind == PROP_AAGUN ? 1 : 0;
}

int CHLOVehicle::IsFlyingKind(int32_t kind)
{
    return kind == PROP_AIRPLANE || kind == PROP_CHINOOK || kind == PROP_APACHE ? 1 : 0;
}

int32_t CHLOVehicle::GetWeaponIndex(const CHLO* weapon) const
{
    for (int32_t i = 0; i < WeaponCount; ++i)
        if (Weapons != nullptr && Weapons[i] == weapon) return i;
    return -1;
}

// On an unmanned kind seat 0 belongs to a gunner, so whoever sits there is not reported as the
// driver.
CHLOUnit* CHLOVehicle::GetDriver() const { return IsUnmanned() ? nullptr : GetCrew(0); }

CHLOUnit* CHLOVehicle::GetActiveDriver() const
{
    CHLOUnit* driver = GetDriver();
    return driver != nullptr && (driver->Flags & HLOF_ACTIVE) != 0 ? driver : nullptr;
}

CLocalPlayer* CHLOVehicle::GetDriverPlayer() const
{
    const CHLOUnit* driver = GetDriver();
    if (driver == nullptr) return nullptr;
    for (CLocalPlayer& player : g_localPlayers)
        if (player.controlledUnit == driver) return &player;
    return nullptr;
}

// Empties a seat from both sides. The soldier's own link is cleared only if it still names this
// vehicle, so one who has already boarded another keeps the new link. His update runs last, when
// neither side shows him aboard any more.
void CHLOVehicle::ClearSeat(int32_t seat)
{
    if (seat < 0 || seat >= GetCrewSize()) return;
    auto* grunt = dynamic_cast<CHLOGrunt*>(Crew[seat]);
    if (grunt != nullptr && grunt->Vehicle == this) grunt->Vehicle = nullptr;
    Crew[seat] = nullptr;
    SeatedUnits[seat] = nullptr;
    if (grunt != nullptr) grunt->UpdateStruckByVehicles();
}

// Searches the crew arrays of the vehicles rather than trusting a link kept by the unit, so it
// works for any kind of unit, at the cost of a walk over the objects.
CHLOVehicle* CHLOVehicle::GetUnitVehicle(const CHLO* unit)
{
    if (unit == nullptr || g_pHLOManager == nullptr) return nullptr;
    CHLOVehicle* found = nullptr;
    g_pHLOManager->ForEach(-1, [&](CHLO* hlo) {
        if (hlo->Type != HLOT_VEHICLE || !hlo->IsUnit()) return 0;
        auto* vehicle = dynamic_cast<CHLOVehicle*>(hlo);
        if (vehicle == nullptr) return 0;
        for (int32_t seat = 0; seat < vehicle->GetCrewSize(); ++seat)
            if (vehicle->Crew[seat] == unit) {
                found = vehicle;
                return 1;
            }
        return 0;
    }, 1);
    return found;
}

namespace hlovehicle {
bool ListsItem(const uint32_t* keys, uint32_t count, const CHLO* item)
{
    if (item == nullptr || item->Stat == nullptr || item->Stat->name == nullptr) return false;
    const uint32_t hash = CalcHash(item->Stat->name);
    return std::find(keys, keys + count, hash) != keys + count;
}
}  // namespace hlovehicle

int CHLOVehicle::IsKeyItem(const CHLO* item) const
{
    // The mask joins 0x20 and 0x40: either flag makes the answer 0. IsKeyItemWhenFlagged looks at
    // 0x20 alone, so the two never both answer 1 for one item.
    if ((VehicleFlags & 0x60) != 0 || KeyItemCount == 0) return 0;
    return hlovehicle::ListsItem(KeyItems, KeyItemCount, item) ? 1 : 0;
}

int CHLOVehicle::IsKeyItemWhenFlagged(const CHLO* item) const
{
    return (VehicleFlags & 0x20) != 0 && hlovehicle::ListsItem(KeyItems, KeyItemCount, item) ? 1 : 0;
}

// Sets this vehicle's links only. The neighbours are not told, so a two-way link takes a call on
// each vehicle.
void CHLOVehicle::SetConvoy(CHLOVehicle* ahead, CHLOVehicle* behind, float gap)
{
    ConvoyAhead = ahead;
    ConvoyBehind = behind;
    ConvoyGap = gap;
}

void CHLOVehicle::SetCameraRecord(const FVEC3& offset, const FVEC3& target, int32_t mode)
{
    CameraOffset = offset;
    CameraTarget = target;
    CameraMode = mode;
}

void CHLOVehicle::SetFreeThrottle(float v)
{
    if (!std::isfinite(v)) {
        DebugMessage("CHLOVehicle::SetFreeThrottle: a value that is not finite is ignored");
        return;
    }
    // An airplane with a physics object takes the value as its speed at once and FreeThrottle
    // stays as it was; in all other cases it is only stored.
    if (Propulsion == PROP_AIRPLANE && Dynamics != nullptr) static_cast<CPlaneDynObject*>(Dynamics)->SetSpeed(v, 0);
    else FreeThrottle = v;
}

void CHLOVehicle::SetBikeCorrection(int which, float value)
{
    if (!std::isfinite(value)) {
        DebugMessage("CHLOVehicle::SetBikeCorrection: a value that is not finite is ignored");
        return;
    }
    if (which == 0) BikeCorrectionDivisorA = value;
    else if (which == 1) BikeCorrectionDivisorB = value;
    else if (which == 2) BikeCorrectionDeadZone = value;
}

// Reads down the third column, one value from each of the first three rows, not along the third
// row.
void CHLOVehicle::GetMatrixColumnZ(const _MATRIX* m, FVEC3* out)
{
    if (m == nullptr || out == nullptr) return;
    *out = FVEC3{m->_13, m->_23, m->_33};
}

// No joint is looked up: every number gives the same point, 150 above the instance's position. The
// answer is 0 either way, so it does not tell whether the point was written.
int CHLOVehicle::GetJointPosition(int32_t /*joint*/, FVEC3* out) const
{
    if (out == nullptr || Instance == nullptr) return 0;
    Instance->GetPosition(*out);
    out->y += 150.0f;
    return 0;
}

void CHLOVehicle::MarkShapeChanged()
{
    if (Dynamics == nullptr) return;
    // The casts here and in the readings below rely on the physics object having the class that
    // belongs to the propulsion kind. A new kind needs its own case in each switch.
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<CWheeledDynObject*>(Dynamics)->Wake(); break;
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_TRAIN:
    case PROP_TROLLY:
    case PROP_DRIVABLEPLANE: static_cast<CBodyVehicleDynObject*>(Dynamics)->Wake(); break;
    case PROP_BIKE: static_cast<CBikeDynObject*>(Dynamics)->KickProbe(); break;
    default: break;
    }
}

// ---- Physics readings ----

float CHLOVehicle::GetKindTopSpeed() const
{
    if (DynamicsActive == 0 || Dynamics == nullptr) return 0.0f;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: return static_cast<const CWheeledDynObject*>(Dynamics)->driveTorque;
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_TRAIN:
    case PROP_TROLLY:
    case PROP_DRIVABLEPLANE: return static_cast<const CBodyVehicleDynObject*>(Dynamics)->GetSpeedFactor();
    case PROP_BIKE: return static_cast<const CBikeDynObject*>(Dynamics)->GetTopSpeed();
    default: return 0.0f;
    }
}

float CHLOVehicle::GetSpeed() const
{
    if (DynamicsActive == 0 || Dynamics == nullptr) return CurrentSpeed;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: {
        const auto* car = static_cast<const CWheeledDynObject*>(Dynamics);
        // Drive is a share of the top figure and 100 turns physics units into game units: 0.5 of
        // 20 gives 1000.
        return car->drive * car->driveTorque * 100.0f;
    }
    case PROP_TRACKS: {
        const auto* tank = static_cast<const CTankDynObject*>(Dynamics);
        // The mean of the two tracks: 6 and 4 give 500, while 6 and -6, a turn on the spot, give
        // 0.
        return (tank->GetTrackSpeed(0) + tank->GetTrackSpeed(1)) * 0.5f * 100.0f;
    }
    case PROP_HALFTRACKS: return static_cast<const CHalfTrackDynObject*>(Dynamics)->GetSpeed() * 100.0f;
    case PROP_BIKE: return static_cast<const CBikeDynObject*>(Dynamics)->GetSpeed() * 100.0f;
    case PROP_TRAIN:
    case PROP_TROLLY: return static_cast<const CTrainDynObject*>(Dynamics)->GetSpeed() * 100.0f;
    case PROP_DRIVABLEPLANE: {
        const auto* plane = static_cast<const CDrivablePlaneDynObject*>(Dynamics);
        return plane->GetTaxiSpeed() * plane->GetSpeedFactor() * 100.0f;
    }
    default: return CurrentSpeed;
    }
}

float CHLOVehicle::GetMaxSpeed() const
{
    return DynamicsActive != 0 && Dynamics != nullptr ? GetKindTopSpeed() * 100.0f : Speed;
}

// Unlike the speed readings this does not ask whether physics is active, only whether there is an
// object. Kinds steered by other means, such as tanks, read 0.
float CHLOVehicle::GetSteering() const
{
    if (Dynamics == nullptr) return 0.0f;
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: return static_cast<const CWheeledDynObject*>(Dynamics)->GetSteeringPosition();
    case PROP_HALFTRACKS: return static_cast<const CHalfTrackDynObject*>(Dynamics)->GetSteering();
    case PROP_BIKE: return static_cast<const CBikeDynObject*>(Dynamics)->GetSteerCurrent();
    default: return 0.0f;
    }
}

float CHLOVehicle::GetCameraSlewTarget() const
{
    constexpr float kFullSlew = 0.5235988f;  // the camera's own stop, 30 degrees
    const float steering = GetSteering();
    // Tested first because clamping does not remove a NaN, which would then reach the camera.
    if (!std::isfinite(steering)) return 0.0f;
    // The wheeled kinds read their steering the other way round from the motorbike: a turn to the
    // right is a negative reading on a car and a positive one on a bike. A positive slew swings
    // the chase camera round to the outside of a right-hand turn, from where it looks into it.
    const float rightward = Propulsion == PROP_BIKE ? steering : -steering;
    // A car reading -0.5 is half lock to the right: it becomes 0.5 and gives about 0.262 radians,
    // or 15 degrees. Readings past full lock are held to 30 degrees.
    return std::clamp(rightward, -1.0f, 1.0f) * kFullSlew;
}

float CHLOVehicle::GetBikeLean() const
{
    if (Propulsion != PROP_BIKE || DynamicsActive == 0 || Dynamics == nullptr) return 0.0f;
    return static_cast<const CBikeDynObject*>(Dynamics)->leanValue;
}

// With physics running, the body's own velocity is handed over without the factor of 100 that
// GetSpeed applies; otherwise it is built from the probe's facing and speed. A kind without a case
// leaves the output as the caller had it.
void CHLOVehicle::GetVelocity(FVEC3* out) const
{
    if (out == nullptr) return;
    if (DynamicsActive == 0 || Dynamics == nullptr) {
        *out = Vec3Scale(Probe.facing, Probe.speed);
        return;
    }
    switch (Propulsion) {
    case PROP_WHEELS:
    case PROP_TRUCK: static_cast<const CWheeledDynObject*>(Dynamics)->GetLinearVelocity(*out); break;
    case PROP_TRACKS:
    case PROP_HALFTRACKS:
    case PROP_TRAIN:
    case PROP_TROLLY:
    case PROP_DRIVABLEPLANE: static_cast<const CBodyVehicleDynObject*>(Dynamics)->GetLinearVelocity(*out); break;
    case PROP_BIKE: {
        FVEC3 angular;
        float speed = 0.0f;
        // The bike reports all its motion in one call; the angular part and the speed are dropped
        // here.
        static_cast<const CBikeDynObject*>(Dynamics)->GetMotion(*out, angular, speed);
        break;
    }
    case PROP_AIRPLANE: static_cast<const CPlaneDynObject*>(Dynamics)->GetVelocity(*out); break;
    default: break;
    }
}
