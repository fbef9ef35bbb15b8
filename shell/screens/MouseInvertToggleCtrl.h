// The mouse options' toggle that inverts the vertical look, kept as "MouseInvert".
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CMouseInvertToggleCtrl : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0x295C5013u;

    CMouseInvertToggleCtrl() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
