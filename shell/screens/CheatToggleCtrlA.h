// Shows cheat flag A; any change clears it (the flag only moves one way from here).
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CCheatToggleCtrlA : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0xBA6B1EEA;

    CCheatToggleCtrlA() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
