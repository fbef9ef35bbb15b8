// The HUD's list of the distractions the level script has switched on. Selecting the list shows
// the first distraction through its camera (when it has one); leaving it brings camera 0 back.
#pragma once

#include <cstdint>

#include "shell/gui/GUIListCtrl.h"

struct MissionDistraction;

class CDistractionListCtrl : public CGUIListCtrl {
public:
    static constexpr int32_t kMaxRecords = 5;
    static constexpr uint32_t kIconChildId = 0xE7BD3A92u;
    static constexpr int kSelectedSound = 404;

    void DrawContent(float x, float y, float width, float height, int32_t state) override;
    int OnEvent(int32_t eventId, CGUIObject* sender) override;
    int OnNotify(int32_t eventId, CGUIObject* sender) override;
    void DrawItem(int32_t item) override;

    // Takes the mission's switched-on distractions that have a waypoint, in table order.
    void Fill();

    int32_t GetRecordCount() const { return m_recordCount; }
    int32_t IsCameraSwitched() const { return m_cameraSwitched; }

private:
    const MissionDistraction* m_records[kMaxRecords] = {};
    int32_t m_recordCount = 0;
    int32_t m_cameraSwitched = 0;
};
