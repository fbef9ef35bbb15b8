// Shows and sets cheat flag C.
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CCheatToggleCtrlC : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0x94AC2347;

    CCheatToggleCtrlC() : COptionToggleCtrl(kCaptionId) {}

protected:
    // Reads the global flag on each call and keeps no copy in this class, so changes made
    // elsewhere are seen.
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
