// Two watches for an intruder in the buildings: the guard that finds its target hiding under a
// hut on stilts (the level names the region it hides in) raises the alarm, walks to the hut's
// side, calls out every three seconds and shoots; and the ferret guard that notices a door an
// enemy left open walks to it, challenges whoever it finds there and closes it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;
class CHLODoor;
struct OBBOX;

class CBehaviourSpotUnderHut : public CBehaviour {
public:
    explicit CBehaviourSpotUnderHut(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_SPOT_UNDER_HUT; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SPOT_UNDER_HUT); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetTarget() const { return m_target; }
    int32_t GetRegion() const { return m_region; }
    uint32_t GetArrivalTime() const { return m_arrivalTime; }

private:
    CHLO* m_target = nullptr;
    uint32_t m_arrivalTime = 0;
    uint32_t m_nextCallTime = 0;
    int32_t m_region = 0;
};

class CBehaviourSpotOpenDoor : public CBehaviour {
public:
    explicit CBehaviourSpotOpenDoor(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_SPOT_OPEN_DOOR; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SPOT_OPEN_DOOR); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLODoor* GetDoor() const { return m_door; }
    int32_t GetPhase() const { return m_phase; }

private:
    CHLODoor* m_door = nullptr;
    uint32_t m_challengeEnd = 0;
    int32_t m_phase = 0;  // 0 walking to the doorway, 1 closing the door
};

namespace brain {
// The outward direction of a face of the box (the segment tests' numbering: 0 -x, 1 +x, 2 -y,
// 3 +y, 4 -z, 5 +z): the first axis for its two faces, else the third, reversed on the negative
// side.
FVEC3 HutFaceDirection(const OBBOX& box, int face);
}  // namespace brain
