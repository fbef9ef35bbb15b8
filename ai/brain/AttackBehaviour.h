// The soldier's fight: keeps the unit at its place in the target's group until the target is in
// reach, turns it to face the target, then fires, strikes or punches; a lost target is walked to
// and faced before the search takes over. The fight steps here (facing test, strike, back-off,
// trigger gate) are shared with the assault behaviour.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "ai/Behaviour.h"

class ByteReader;
class CHLO;
class CHLOGrunt;
class CHLOInventory;

namespace brain {

// A bearing off the unit's heading brought into [0, 360): a negative x becomes 360 - (-x mod 360).
float ReduceFacing(float x);
// Ahead: within 40 degrees either way; with the aimed-move flag only the 320..360 side counts.
bool FacingAhead(float r, bool aimedMove);
// The facing test of the target's position from the unit.
bool TargetAhead(const CHLOUnit& unit, const FVEC3& target);
// Frozen units (HLO flag 0x10) neither move nor count as away from where they stand.
bool IsFrozen(const CHLO& object);
bool IsStunned(const CHLOUnit& unit);
// The reach of a unit without a weapon.
float UnarmedReach(const CHLOUnit& unit);
// The weapon-hold kind of the held weapon: 1 one-handed, 2 rifles, 3 automatic guns, 4 anti-tank,
// 0 fists, thrown projectiles or nothing.
int32_t WeaponHoldKind(const CHLOGrunt& soldier);
// A soldier that is down: lying in a prone movement state.
bool IsDown(const CHLO* target);
// Lets go of the item's trigger (trigger and fired flags 0).
void ReleaseTrigger(CHLOInventory* item);
void ReleaseHeldTrigger(CHLOUnit& unit);
// Turns on the spot: the action sub-state reset, the action set unless stuck or already in it.
void TurnOnSpot(CHLOUnit& unit, int32_t action);
// A melee blow by the weapon-hold kind (kinds 1 to 3 fill the soldier's strike record, any other
// kind asks the upper-body rule 23). Answers whether the blow was started.
bool Strike(CHLOGrunt& soldier, CHLO* target);
// Steps 200 back from the target, clipped to the world and the first blocked leaf. Answers
// whether the unit ends near (under 50 units) where it stands or the order failed.
bool BackOff(CHLOUnit& unit, const FVEC3& target);
// The trigger decision of one turn; thrownTest refuses a thrown weapon whose trigger is held.
void FiringGate(CHLOGrunt& soldier, bool thrownTest);
// A saved object that must be a unit: anything else (or nothing) loads as null.
CHLO* LoadUnit(ByteReader& in);
bool IsFinitePoint(const FVEC3& p);
// Whether a vehicle carries a crew member a local player controls.
bool CarriesPlayer(const CHLO* vehicle);

}  // namespace brain

class CBehaviourAttack : public CBehaviour {
public:
    explicit CBehaviourAttack(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_ATTACK; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_ATTACK); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetTarget() const { return m_target; }
    uint32_t GetNextStrikeTime() const { return m_nextStrike; }

private:
    int UpdateLost();
    int UpdateArmed(CHLOGrunt& soldier, CHLO* target, float distance);

    CHLO* m_target = nullptr;
    int32_t m_lost = 0;
    uint32_t m_nextStrike = 0;
    uint32_t m_lastReposition = 0;
};
