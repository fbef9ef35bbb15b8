// Two behaviours steered from outside: the distracted unit, kept busy while a level or its group
// marks it so, and the follower (the companion), who walks after its target, calls out when left
// behind, mirrors its engaged state and boards or leaves vehicles with it.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CHLO;

class CBehaviourDistracted : public CBehaviour {
public:
    explicit CBehaviourDistracted(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override {}
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_DISTRACTED; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_DISTRACTED); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t GetMode() const { return m_mode; }

private:
    int32_t m_mode = 2;
};

class CBehaviourFollowTarget : public CBehaviour {
public:
    explicit CBehaviourFollowTarget(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override { return m_following; }
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_FOLLOW_TARGET; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_FOLLOW_TARGET); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // Null stops the following and cancels the unit's current move.
    void SetTarget(CHLO* target);
    CHLO* GetTarget() const { return m_target; }
    int32_t IsFollowing() const { return m_following; }
    int32_t HasCalledOut() const { return m_calledOut; }

private:
    void FollowVehicles(CHLOUnit& unit, CHLOUnit& target);

    CHLO* m_target = nullptr;
    int32_t m_following = 0;
    uint32_t m_lastOrder = 0;
    int32_t m_boardingWalk = 0;
    int32_t m_calledOut = 0;
};

// The companion's operations for the HUD's order list: the unit that follows the player (the unit
// of AI type 11), its follow behaviour's target, its wait-here movement mode, leaving a vehicle,
// and a unit's speech bank.
class CSoundBank;
CHLO* CallCompanion();
void CompanionSetFollowTarget(CHLO* companion, CHLO* target);
int32_t CompanionGetMovementMode(const CHLO* companion);
void CompanionSetMovementMode(CHLO* companion, int32_t mode);
void CompanionExitVehicle(CHLO* companion);
CSoundBank* UnitSpeechBank(const CHLO* unit);

// Screen tests that drive the order list with objects of their own install answers here; each
// empty entry leaves the game's own answer.
struct CompanionHooks {
    CHLO* (*getCompanion)() = nullptr;
    void (*setFollowTarget)(CHLO* companion, CHLO* target) = nullptr;
    int32_t (*getMovementMode)(const CHLO* companion) = nullptr;
    void (*setMovementMode)(CHLO* companion, int32_t mode) = nullptr;
    void (*exitVehicle)(CHLO* companion) = nullptr;
    CSoundBank* (*getSpeechBank)(const CHLO* unit) = nullptr;
};
extern CompanionHooks g_companionHooks;
