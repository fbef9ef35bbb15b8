// Shows and sets whether the campaign counts as complete.
#pragma once

#include <cstdint>

#include "shell/screens/OptionToggleCtrl.h"

class CCampaignCompleteToggleCtrl : public COptionToggleCtrl {
public:
    static constexpr uint32_t kCaptionId = 0xE93381DC;

    CCampaignCompleteToggleCtrl() : COptionToggleCtrl(kCaptionId) {}

protected:
    int ReadSetting() const override;
    void WriteSetting(uint8_t value) override;
};
