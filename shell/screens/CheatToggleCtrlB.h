// Shows On while cheat flag B is clear; any change sets it, and turning the toggle On also asks
// local player 0's unit for action 127.
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CCheatToggleCtrlB : public COptionToggleCtrl {
public:
    static constexpr int32_t kCheatUnitAction = 127;

    static constexpr uint32_t kCaptionId = 0x888666DB;

    CCheatToggleCtrlB() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
