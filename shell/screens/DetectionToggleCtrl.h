// Shows On while the level's detection monitor is off; turning it On switches the monitor off
// and makes every unit of the four sides forget its targets, Off switches the monitor on.
// Outside a level there is no monitor and it shows Off.
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CDetectionToggleCtrl : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0xEAF437D7;

    CDetectionToggleCtrl() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
