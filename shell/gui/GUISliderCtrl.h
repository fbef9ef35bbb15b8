// A value control over a float between a minimum and a maximum, moved in steps.
#pragma once

#include <cstdint>

#include "shell/gui/GUIValueCtrl.h"

class CGUISliderCtrl : public CGUIValueCtrl {
public:
    CGUISliderCtrl();

    CGUIEvent* ProcessEvent(CGUIEvent* record) override;
    void Reset() override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;
    int CanStep(int32_t direction) const override;

    // 1 when the value moved.
    int Increment();
    int Decrement();

    float GetValue() const { return *m_valuePointer; }
    void SetValue(float value) { *m_valuePointer = value; Refresh(); }
    // Makes the slider change the game's float instead of its own (null: its own again).
    void SetValuePointer(float* value) { m_valuePointer = value ? value : &m_value; }
    uint32_t GetKind() const { return m_kind; }
    float GetInitial() const { return m_initial; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    float GetStep() const { return m_step; }
    void SetRange(float minimum, float maximum, float step);

private:
    void ResetSliderFields();

    uint32_t m_kind = 0;
    float m_value = 0.0f;
    float* m_valuePointer = &m_value;
    float m_initial = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 100.0f;
    float m_step = 1.0f;
};
