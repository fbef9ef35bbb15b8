// Shows On while cheat flag D is not 1; any change sets it to 1 (one way only from here).
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CCheatToggleCtrlD : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0x2B583FDE;

    CCheatToggleCtrlD() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
