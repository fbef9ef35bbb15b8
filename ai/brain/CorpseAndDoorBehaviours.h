// Two reactions other code prepares for the brain: a guard whose perception picked a dead comrade
// turns, in one brain turn, on the killer (targets it, shouts, raises the alarm and goes for it);
// and a soldier whose walk a door could not open for (something stands in its swing) looks for
// another way, backs off to give the door room, waits, and after five seconds forces it open.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLODoor;

class CBehaviourSpotCorpse : public CBehaviour {
public:
    explicit CBehaviourSpotCorpse(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_SPOT_CORPSE; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SPOT_CORPSE); }
    void Save(ByteWriter&) const override {}
    void Load(ByteReader&) override {}
};

class CBehaviourBlockedByDoor : public CBehaviour {
public:
    explicit CBehaviourBlockedByDoor(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override { return m_door != nullptr ? 1 : 0; }
    int Update() override;
    void Start() override;
    void Stop() override { m_door = nullptr; }
    int32_t GetType() const override { return BEHAVIOUR_BLOCKED_BY_DOOR; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_BLOCKED_BY_DOOR); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // The soldier's movement code hands over the door that would not open.
    void SetDoor(CHLODoor* door) { m_door = door; }
    CHLODoor* GetDoor() const { return m_door; }
    const FVEC3& GetFrontPoint() const { return m_frontPoint; }
    int32_t GetRouteAnswer() const { return m_routeAnswer; }
    int32_t IsDone() const { return m_done; }
    uint32_t GetGiveUpTime() const { return m_giveUpTime; }
    uint32_t GetLastBackOffTime() const { return m_lastBackOffTime; }

private:
    // The route search of Update's step 4 (1 to go on, 0 to return 1 now).
    int LookForRoute();
    int ForceOpenForThePlayer(CHLOUnit* player);
    int MakeRoom();

    CHLODoor* m_door = nullptr;
    FVEC3 m_savedDestination{};
    FVEC3 m_frontPoint{};
    int32_t m_routeAnswer = 3;
    int32_t m_done = 0;
    uint32_t m_lastBackOffTime = 0;
    uint32_t m_giveUpTime = 0;
};

namespace brain {
// What the soldier's movement code does when a door on its route would not open because something
// stands in its swing: the soldier stops turning (rule 27) and its blocked-by-door behaviour gets
// the door; a soldier without one asks for its route again. Nothing for a door that is not blocked.
void HandDoorToBrain(CHLOUnit& soldier, CHLODoor* door);
}  // namespace brain
