// A guard searches the pockets of a soldier whose conduct gives cause: he walks up, goes through
// the carried items one a second, and raises the alarm at a forbidden one or when the soldier
// runs. While local player 0's soldier is searched, that player loses control and the camera
// shows the guard.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

class CHLO;

constexpr int32_t BEHAVIOUR_SEARCH_INVENTORY = 26;

namespace brain {
// A weapon other than the fist, or an item whose suspicion value is above 0.
bool IsForbiddenItem(const CHLO* item);
// An item's suspicion value: its statistics' item value (column 12 of the item table); 0 for a
// weapon or no item.
float SuspicionValue(const CHLO* item);
}  // namespace brain

class CBehaviourSearchInventory : public CBehaviour {
public:
    explicit CBehaviourSearchInventory(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_SEARCH_INVENTORY; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_SEARCH_INVENTORY); }
    // The search keeps nothing across a save.
    void Save(ByteWriter& /*out*/) const override {}
    void Load(ByteReader& /*in*/) override {}

    int32_t GetPhase() const { return m_phase; }
    CHLO* GetTarget() const { return m_target; }

private:
    CHLO* m_target = nullptr;
    int32_t m_phase = 0;
    int32_t m_firstItem = 0;
    uint32_t m_lastItemTime = 0;
    uint32_t m_stopTime = 0;
    uint32_t m_startTime = 0;
};
