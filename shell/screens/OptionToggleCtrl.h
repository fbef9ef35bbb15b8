// A toggle bound to one game setting: the refresh event at each stage start reads the setting,
// each change writes it, and the caption child shows "On" or "Off" for the toggle's value.
#pragma once

#include <cstdint>

#include "shell/gui/GUIToggleCtrl.h"

class COptionToggleCtrl : public CGUIToggleCtrl {
public:
    static constexpr uint32_t kOnString = 75845;
    static constexpr uint32_t kOffString = 19422851;

    explicit COptionToggleCtrl(uint32_t captionId) : m_captionId(captionId) {}

    int OnEvent(int32_t eventId, CGUIObject* sender) override;

    uint32_t GetCaptionId() const { return m_captionId; }
    // Shows a value (and its caption) without writing the setting.
    void ShowValue(uint8_t value);

protected:
    // 1 when the setting shows as On.
    virtual int ReadSetting() const = 0;
    // The toggle's value changed to value (0 or 1).
    virtual void WriteSetting(uint8_t value) = 0;

private:
    void UpdateCaption();

    uint32_t m_captionId;
};
