/*
 * Makes the behaviour objects a unit's brain chooses among and answers for each type number its
 * name, default priority and saved size. One table indexed by type holds those three values.
 * Creation checks the range, then goes to an installed factory if there is one, and otherwise to
 * the game's own classes, with an inert object for a type that has no class or a call without an
 * owner. The installed factory is the only state that changes here, and it affects only the
 * objects made after it is set.
 */
#include "ai/Behaviour.h"

#include <new>

#include "Core/ByteStream.h"
#include "ai/brain/AlarmBehaviours.h"
#include "ai/brain/AnimalAttackBehaviour.h"
#include "ai/brain/ArrestBehaviour.h"
#include "ai/brain/AlarmedHearingBehaviours.h"
#include "ai/brain/AssaultBehaviour.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/AvoidBehaviours.h"
#include "ai/brain/BikeBehaviours.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "ai/brain/CorpseAndDoorBehaviours.h"
#include "ai/brain/DefenceBehaviours.h"
#include "ai/brain/FollowBehaviours.h"
#include "ai/brain/HearingBehaviours.h"
#include "ai/brain/IdleBehaviours.h"
#include "ai/brain/IntruderSpotBehaviours.h"
#include "ai/brain/SearchBehaviour.h"
#include "ai/brain/SearchInventoryBehaviour.h"
#include "ai/brain/SpotBehaviours.h"
#include "ai/brain/WatchBehaviours.h"

namespace behaviour {

// A row's place in the table is its type number, so moving or dropping a row shifts the values of
// those after it. The table has one row more than there are types, for the no-behaviour number 35.
struct TypeRow {
    const char* name;
    int32_t priority;
    // The inert behaviour writes and skips exactly this many bytes, so a changed number shifts
    // whatever follows it in a save block.
    int32_t saveSize;
};

// The behaviour-name table keeps the system's own spellings of types 9 and 10.
constexpr TypeRow kTypes[kBehaviourTypes + 1] = {
    {"BEHAVIOUR_IDLE", 0, 48},
    {"BEHAVIOUR_WAIT_HERE", 0, 4},
    {"BEHAVIOUR_DUCK_AND_COVER", 10, 4},
    {"BEHAVIOUR_AVOID_GRENADE", 150, 4},
    {"BEHAVIOUR_AVOID_VEHICLE", 145, 4},
    {"BEHAVIOUR_DISTRACTED", 65, 4},
    {"BEHAVIOUR_FOLLOW_TARGET", 20, 16},
    {"BEHAVIOUR_HEARING", 30, 32},
    {"BEHAVIOUR_HEARING_FERRET", 30, 44},
    {"BEHAVOIUR_HEARING_AGGRESSIVE", 55, 16},
    {"BEHAVOIUR_HEARING_WATCHTOWER", 55, 12},
    {"BEHAVIOUR_SPOT_TARGET", 27, 4},
    {"BEHAVIOUR_SPOT_PLAYER", 35, 0},
    {"BEHAVIOUR_SPOT_PLAYER_PASSIVE", 35, 0},
    {"BEHAVIOUR_SPOT_UNDER_HUT", 95, 12},
    {"BEHAVIOUR_SPOT_OPEN_DOOR", 33, 12},
    {"BEHAVIOUR_SPOT_CORPSE", 120, 0},
    {"BEHAVIOUR_BLOCKED_BY_DOOR", 115, 44},
    {"BEHAVIOUR_ALARM_RESPOND", 50, 20},
    {"BEHAVIOUR_ALARM_RAISE", 50, 4},
    {"BEHAVIOUR_PASSIVE_DEFENCE", 100, 0},
    {"BEHAVIOUR_DEFENCE", 105, 0},
    {"BEHAVIOUR_CHECK_KILL_ZONE", 110, 4},
    {"BEHAVIOUR_SEARCH", 25, 16},
    {"BEHAVIOUR_CHECKID", 40, 76},
    {"BEHAVIOUR_CHECKID_SUSPICIOUS", 40, 20},
    {"BEHAVIOUR_SEARCH_INVENTORY", 45, 0},
    {"BEHAVIOUR_INVESTIGATE", 45, 24},
    {"BEHAVIOUR_SUSPICION", 37, 12},
    {"BEHAVIOUR_REMOUNT_VEHICLE", 95, 12},
    {"BEHAVIOUR_ARREST", 80, 16},
    {"BEHAVIOUR_ATTACK", 85, 16},
    {"BEHAVIOUR_ASSAULT", 90, 64},
    {"BEHAVIOUR_BIKE_ATTACK", 86, 12},
    {"BEHAVIOUR_ANIMAL_ATTACK", 85, 16},
    {"BEHAVIOUR_NONE", -1, 0},
};

// Leaves out 35 although the table has a row for it: 34 passes, 35 and -1 fail. No object may be
// made for the no-behaviour number.
bool InRange(int32_t type) { return type >= 0 && type < kBehaviourTypes; }

// A behaviour that never wants the unit (tests and tools that drive units by hand): it keeps its
// type's priority and the size of its saved state (written as zeros, skipped on load) so that save
// blocks keep their layout.
class CBehaviourInert : public CBehaviour {
public:
    // The type is not checked here, yet the methods below index the table with it, so it must lie
    // in 0..34. Both functions that construct this class test the range first. The owner may be
    // null, since no method here uses it.
    CBehaviourInert(int32_t type, CHLOUnit* owner) : CBehaviour(owner), m_type(type) {}
    int CanStart() override { return 0; }
    // Reports itself finished at once, so even if it were started it would end at its first step.
    int Update() override { return 0; }
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return m_type; }
    int32_t GetDefaultPriority() const override { return kTypes[m_type].priority; }
    void Save(ByteWriter& out) const override { out.Zeros(static_cast<size_t>(kTypes[m_type].saveSize)); }
    // Has to move on by the same count that Save writes, or the next reader of the stream would
    // start in the wrong place. For type 24 that is 76 bytes.
    void Load(ByteReader& in) override { in.Skip(static_cast<size_t>(kTypes[m_type].saveSize)); }

private:
    int32_t m_type;
};

}  // namespace behaviour

// Accepts 35 as well, unlike the two lookups after it, so that having no behaviour has a printable
// name. The text is a literal: it is never null and must not be freed.
const char* BehaviourName(int32_t type)
{
    return type >= 0 && type <= kBehaviourNone ? behaviour::kTypes[type].name : "?";
}

// The -1 for a number out of range equals the priority in the row for 35 and lies below every real
// type's, the lowest of which is 0.
int32_t BehaviourDefaultPriority(int32_t type) { return behaviour::InRange(type) ? behaviour::kTypes[type].priority : -1; }

// Zero is also a real size, as for types 12 and 21, so the result cannot tell whether a number is
// valid.
int32_t BehaviourSaveSize(int32_t type) { return behaviour::InRange(type) ? behaviour::kTypes[type].saveSize : 0; }

namespace behaviour {
// The types whose classes are built; the rest keep their placeholder.
bool IsBuilt(int32_t type)
{
    // This list and the switch in CreateBuilt must name the same types. One listed only here would
    // make creation return null, and one listed only there would get the inert object instead of
    // its class.
    switch (type) {
    case BEHAVIOUR_IDLE:
    case BEHAVIOUR_WAIT_HERE:
    case BEHAVIOUR_DUCK_AND_COVER:
    case BEHAVIOUR_AVOID_GRENADE:
    case BEHAVIOUR_AVOID_VEHICLE:
    case BEHAVIOUR_DISTRACTED:
    case BEHAVIOUR_FOLLOW_TARGET:
    case BEHAVIOUR_HEARING:
    case BEHAVIOUR_SPOT_TARGET:
    case BEHAVIOUR_SPOT_PLAYER:
    case BEHAVIOUR_SPOT_PLAYER_PASSIVE:
    case BEHAVIOUR_ALARM_RESPOND:
    case BEHAVIOUR_ALARM_RAISE:
    case BEHAVIOUR_PASSIVE_DEFENCE:
    case BEHAVIOUR_DEFENCE:
    case BEHAVIOUR_CHECK_KILL_ZONE:
    case BEHAVIOUR_SEARCH:
    case BEHAVIOUR_ATTACK:
    case BEHAVIOUR_ASSAULT:
    case BEHAVIOUR_CHECKID:
    case BEHAVIOUR_CHECKID_SUSPICIOUS:
    case BEHAVIOUR_INVESTIGATE:
    case BEHAVIOUR_SUSPICION:
    case BEHAVIOUR_SEARCH_INVENTORY:
    case BEHAVIOUR_ARREST:
    case BEHAVIOUR_ANIMAL_ATTACK:
    case BEHAVIOUR_REMOUNT_VEHICLE:
    case BEHAVIOUR_BIKE_ATTACK:
    case BEHAVIOUR_HEARING_FERRET:
    case BEHAVIOUR_HEARING_AGGRESSIVE:
    case BEHAVIOUR_HEARING_WATCHTOWER:
    case BEHAVIOUR_SPOT_UNDER_HUT:
    case BEHAVIOUR_SPOT_OPEN_DOOR:
    case BEHAVIOUR_SPOT_CORPSE:
    case BEHAVIOUR_BLOCKED_BY_DOOR:
        return true;
    default:
        return false;
    }
}

// Relies on CreateGameBehaviour having checked that the type has a class and that the owner is not
// null. The nothrow form turns a failed allocation into null instead of an exception, so callers
// have to test the result.
CBehaviour* CreateBuilt(int32_t type, CHLOUnit* owner)
{
    switch (type) {
    case BEHAVIOUR_IDLE: return new (std::nothrow) CBehaviourIdle(owner);
    case BEHAVIOUR_WAIT_HERE: return new (std::nothrow) CBehaviourWaitHere(owner);
    case BEHAVIOUR_DUCK_AND_COVER: return new (std::nothrow) CBehaviourDuckAndCover(owner);
    case BEHAVIOUR_AVOID_GRENADE: return new (std::nothrow) CBehaviourAvoidGrenade(owner);
    case BEHAVIOUR_AVOID_VEHICLE: return new (std::nothrow) CBehaviourAvoidVehicle(owner);
    case BEHAVIOUR_DISTRACTED: return new (std::nothrow) CBehaviourDistracted(owner);
    case BEHAVIOUR_FOLLOW_TARGET: return new (std::nothrow) CBehaviourFollowTarget(owner);
    case BEHAVIOUR_HEARING: return new (std::nothrow) CBehaviourHearing(owner);
    case BEHAVIOUR_SPOT_TARGET: return new (std::nothrow) CBehaviourSpotTarget(owner);
    // Two types share this class, and only the flag passed to it differs.
    case BEHAVIOUR_SPOT_PLAYER: return new (std::nothrow) CBehaviourSpotPlayer(owner, false);
    case BEHAVIOUR_SPOT_PLAYER_PASSIVE: return new (std::nothrow) CBehaviourSpotPlayer(owner, true);
    case BEHAVIOUR_ALARM_RESPOND: return new (std::nothrow) CBehaviourAlarmRespond(owner);
    case BEHAVIOUR_ALARM_RAISE: return new (std::nothrow) CBehaviourAlarmRaise(owner);
    case BEHAVIOUR_PASSIVE_DEFENCE: return new (std::nothrow) CBehaviourPassiveDefence(owner);
    case BEHAVIOUR_DEFENCE: return new (std::nothrow) CBehaviourDefence(owner);
    case BEHAVIOUR_CHECK_KILL_ZONE: return new (std::nothrow) CBehaviourCheckKillZone(owner);
    case BEHAVIOUR_SEARCH: return new (std::nothrow) CBehaviourSearch(owner);
    case BEHAVIOUR_ATTACK: return new (std::nothrow) CBehaviourAttack(owner);
    case BEHAVIOUR_ASSAULT: return new (std::nothrow) CBehaviourAssault(owner);
    case BEHAVIOUR_CHECKID: return new (std::nothrow) CBehaviourCheckId(owner);
    case BEHAVIOUR_CHECKID_SUSPICIOUS: return new (std::nothrow) CBehaviourCheckIdSuspicious(owner);
    case BEHAVIOUR_INVESTIGATE: return new (std::nothrow) CBehaviourInvestigate(owner);
    case BEHAVIOUR_SUSPICION: return new (std::nothrow) CBehaviourSuspicion(owner);
    case BEHAVIOUR_SEARCH_INVENTORY: return new (std::nothrow) CBehaviourSearchInventory(owner);
    case BEHAVIOUR_ARREST: return new (std::nothrow) CBehaviourArrest(owner);
    case BEHAVIOUR_ANIMAL_ATTACK: return new (std::nothrow) CBehaviourAnimalAttack(owner);
    case BEHAVIOUR_REMOUNT_VEHICLE: return new (std::nothrow) CBehaviourRemountVehicle(owner);
    case BEHAVIOUR_BIKE_ATTACK: return new (std::nothrow) CBehaviourBikeAttack(owner);
    case BEHAVIOUR_HEARING_FERRET: return new (std::nothrow) CBehaviourHearingFerret(owner);
    case BEHAVIOUR_HEARING_AGGRESSIVE: return new (std::nothrow) CBehaviourHearingAggressive(owner);
    case BEHAVIOUR_HEARING_WATCHTOWER: return new (std::nothrow) CBehaviourHearingWatchtower(owner);
    case BEHAVIOUR_SPOT_UNDER_HUT: return new (std::nothrow) CBehaviourSpotUnderHut(owner);
    case BEHAVIOUR_SPOT_OPEN_DOOR: return new (std::nothrow) CBehaviourSpotOpenDoor(owner);
    case BEHAVIOUR_SPOT_CORPSE: return new (std::nothrow) CBehaviourSpotCorpse(owner);
    case BEHAVIOUR_BLOCKED_BY_DOOR: return new (std::nothrow) CBehaviourBlockedByDoor(owner);
    default: return nullptr;
    }
}
}  // namespace behaviour

// Also false for a number out of range, so false alone does not prove that a type has a class.
bool BehaviourIsPlaceholder(int32_t type) { return behaviour::InRange(type) && !behaviour::IsBuilt(type); }

namespace behaviour {
// One setting for the whole program, changed without a lock.
BehaviourFactory s_factory = nullptr;
}

// Objects already made are left as they are, and the factory being replaced is not handed back.
void SetBehaviourFactory(BehaviourFactory factory) { behaviour::s_factory = factory; }

CBehaviour* CreateInertBehaviour(int32_t type, CHLOUnit* owner)
{
    if (!behaviour::InRange(type)) return nullptr;
    return new (std::nothrow) behaviour::CBehaviourInert(type, owner);
}

CBehaviour* CreateBehaviour(int32_t type, CHLOUnit* owner)
{
    if (!behaviour::InRange(type)) return nullptr;
    // The range test above means a factory sees only 0..34, but the owner is passed on as it came,
    // null included.
    if (behaviour::s_factory != nullptr) return behaviour::s_factory(type, owner);
    return CreateGameBehaviour(type, owner);
}

CBehaviour* CreateGameBehaviour(int32_t type, CHLOUnit* owner)
{
    if (!behaviour::InRange(type)) return nullptr;
    // Without an owner even a type that has a class gets the inert object, so no constructor in
    // CreateBuilt receives null. The factory is not consulted, so a factory can call this function
    // for the types it does not replace without recursing.
    if (owner != nullptr && behaviour::IsBuilt(type)) return behaviour::CreateBuilt(type, owner);
    return new (std::nothrow) behaviour::CBehaviourInert(type, owner);
}
