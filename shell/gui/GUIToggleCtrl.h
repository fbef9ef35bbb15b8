// A value control that steps through the values 0 to count - 1 (an option's choices).
#pragma once

#include <cstdint>

#include "shell/gui/GUIValueCtrl.h"

class CGUIToggleCtrl : public CGUIValueCtrl {
public:
    CGUIToggleCtrl();

    CGUIEvent* ProcessEvent(CGUIEvent* record) override;
    void Reset() override;
    bool Load(ByteReader& reader, const CGUILoadContext& context) override;
    int CanStep(int32_t direction) const override;

    void SetValue(uint8_t value);
    uint8_t GetValue() const { return m_value; }
    // Values 0 to count - 1 (at least one value).
    void SetCount(uint32_t count);
    uint32_t GetCount() const { return m_highest + 1u; }

private:
    void ResetToggleFields();

    uint8_t m_value = 0;
    uint8_t m_highest = 4;
};
