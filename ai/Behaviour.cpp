#include "ai/Behaviour.h"

#include <new>

#include "Core/ByteStream.h"
#include "Core/ServiceTrace.h"

namespace behaviour {

struct TypeRow {
    const char* name;
    int32_t priority;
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

bool InRange(int32_t type) { return type >= 0 && type < kBehaviourTypes; }

// A behaviour whose class is built later: it keeps its type's priority and the size of its saved
// state (written as zeros, skipped on load) so that save blocks have their final layout, and it
// never wants the unit.
class CBehaviourPlaceholder : public CBehaviour {
public:
    CBehaviourPlaceholder(int32_t type, CHLOUnit* owner) : CBehaviour(owner), m_type(type) {}
    int CanStart() override
    {
        TraceStandInCall("ai", "behaviour %s", kTypes[m_type].name);
        return 0;
    }
    int Update() override { return 0; }
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return m_type; }
    int32_t GetDefaultPriority() const override { return kTypes[m_type].priority; }
    void Save(ByteWriter& out) const override { out.Zeros(static_cast<size_t>(kTypes[m_type].saveSize)); }
    void Load(ByteReader& in) override { in.Skip(static_cast<size_t>(kTypes[m_type].saveSize)); }

private:
    int32_t m_type;
};

}  // namespace behaviour

const char* BehaviourName(int32_t type)
{
    return type >= 0 && type <= kBehaviourNone ? behaviour::kTypes[type].name : "?";
}

int32_t BehaviourDefaultPriority(int32_t type) { return behaviour::InRange(type) ? behaviour::kTypes[type].priority : -1; }

int32_t BehaviourSaveSize(int32_t type) { return behaviour::InRange(type) ? behaviour::kTypes[type].saveSize : 0; }

bool BehaviourIsPlaceholder(int32_t type) { return behaviour::InRange(type); }

namespace behaviour {
BehaviourFactory s_factory = nullptr;
}

void SetBehaviourFactory(BehaviourFactory factory) { behaviour::s_factory = factory; }

CBehaviour* CreateBehaviour(int32_t type, CHLOUnit* owner)
{
    if (!behaviour::InRange(type)) return nullptr;
    if (behaviour::s_factory != nullptr) return behaviour::s_factory(type, owner);
    return new (std::nothrow) behaviour::CBehaviourPlaceholder(type, owner);
}
