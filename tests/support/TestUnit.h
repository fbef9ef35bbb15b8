// A unit of the base kind for tests and the object tool: it gives the operations every real kind
// must give (its velocity and move speed) and the least movement that shows the base's orders
// working: it walks straight at its destination (kept apart from other units by the separation),
// takes placed steps, runs the waypoint following every frame, hears noises (waking alarmed and
// turning to face them) and turns on the spot to a face position. It records the movement rules asked of it and its blood sprays.
#pragma once

#include <vector>

#include "objects/Unit.h"

class CHLOTestUnit : public CHLOUnit {
public:
    CHLOTestUnit(const _HLODEF& def, const StatHead* stat);
    // A unit with no model or stat record, of the soldier type, with the given life.
    CHLOTestUnit(uint8_t player, int32_t id, float life);

    void Process() override;
    void GetVelocity(FVEC3* out) const override;
    float GetMoveSpeed() const override { return CurrentSpeed; }
    float GetTurnRate() const override { return 180.0f; }
    int RequestAction(int32_t rule) override;
    void SprayBlood() override { ++bloodSprays; }
    float GetLifeFraction() const override;

    // Registers the kind as the soldier type's (the tool and tests only; the game's soldiers come
    // with their own kind).
    static void RegisterAsSoldierKind();

    std::vector<int32_t> rules;
    // What RequestAction answers (0: refused).
    int actionAnswer = 0;
    int bloodSprays = 0;
    // Walking speed in units a second (running doubles it).
    float walkSpeed = 150.0f;

private:
    void HearNoises();
    void Queue();
    static constexpr float kQueueRadius = 350.0f;
    void TurnToFace();
    void Walk();
    uint32_t m_handledNoiseTime = 0;
};
