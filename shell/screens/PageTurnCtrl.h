// Drives the page-turn animation of the notebook's paper model: the current animation frame runs
// from 0 up to 0.9 of the model's frames at 30 frames a second; the direction tells the notebook's
// drawing which way the page turns.
#pragma once

#include <cstdint>

#include "shell/gui/GUICustomCtrl.h"

class CPageTurnCtrl : public CGUICustomCtrl {
public:
    static constexpr float kSpeed = 30.0f;

    void Update() override;
    void DrawContent(float x, float y, float width, float height, int32_t state) override;

    void TurnForward() { StartTurn(0); }
    void TurnBack() { StartTurn(1); }

    // The frame count of the paper model's vertex animation; the notebook sets it when it loads
    // the model (without one a turn ends at once).
    void SetModelFrameCount(int32_t frames) { m_modelFrames = frames > 0 ? frames : 0; }

    float GetPosition() const { return m_position; }
    float GetSpeed() const { return m_speed; }
    int32_t IsMoving() const { return m_moving; }
    int32_t GetDirection() const { return m_direction; }

private:
    void StartTurn(int32_t direction);

    float m_position = 0.0f;
    float m_speed = kSpeed;
    int32_t m_moving = 0;
    int32_t m_direction = 0;
    int32_t m_modelFrames = 0;
};
