// The mouse options' toggle for pointer acceleration, kept as "MouseAccel".
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CMouseAccelToggleCtrl : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0xEE95B842u;

    CMouseAccelToggleCtrl() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
