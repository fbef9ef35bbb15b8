// The guard dog's attack: once the alarm is on and the dog knows its target, it runs to its place
// in the target's group (or straight at the target), faces it close by, barks, and leaps on a
// soldier it faces within 300 units on about its own level with nothing between them. A lost
// target is run to once more and faced before the dog gives up.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class CHLO;
class CHLOAnimal;

namespace brain {
// The dog's facing test of a point: the bearing off its heading within 50 degrees either way
// (only the 310..360 side while its aimed-move flag is set). The bearing comes back in r.
bool DogFaces(const CHLOAnimal& dog, const FVEC3& point, float* r);
}  // namespace brain

class CBehaviourAnimalAttack : public CBehaviour {
public:
    explicit CBehaviourAnimalAttack(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_ANIMAL_ATTACK; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ANIMAL_ATTACK); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetTarget() const { return m_target; }
    int32_t IsLost() const { return m_lost; }
    uint32_t GetNextBarkTime() const { return m_nextBark; }

private:
    int UpdateLost();
    void Leap(CHLOAnimal& dog, CHLO* target, float dy);

    CHLO* m_target = nullptr;
    int32_t m_lost = 0;
    uint32_t m_nextBark = 0;
    uint32_t m_lastMove = 0;
};
