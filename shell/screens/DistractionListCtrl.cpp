/*
 * Keeps up to five pointers into the mission's distraction table and draws each as an icon. Fill
 * gathers them afresh before every draw and on selection, so the pointers follow the table's
 * current state. Selecting the list switches to the first record's camera and deselecting it
 * restores camera 0; m_cameraSwitched links the two.
 */
#include "shell/screens/DistractionListCtrl.h"

#include "media/camera/CameraManager.h"
#include "player/GameScriptOperations.h"
#include "shell/Mission.h"
#include "shell/gui/GUIPictureCtrl.h"
#include "shell/screens/ScreenCtrls.h"

namespace distraction_list {

// A distraction's camera: its flag word 1 says it has one, its second word is the camera.
bool HasCamera(const MissionDistraction* record) { return record && record->flags == 1 && record->spare >= 0; }

void ShowCamera(int32_t camera) {
    if (g_pCameraManager) g_pCameraManager->SetActiveCamera(0, camera);
    g_scriptGameWords.cameraOverride = 0;
}

}  // namespace distraction_list

void CDistractionListCtrl::Fill() {
    m_recordCount = 0;
    if (g_pMission) {
        const int32_t count = g_pMission->distractionCount;
        // Three limits apply: the mission's own count, the size of its table and the room in
        // m_records.
        for (int32_t i = 0; i < count && i < CMission::kMaxDistractions && m_recordCount < kMaxRecords; ++i) {
            const MissionDistraction& record = g_pMission->distractions[i];
            if (record.active && record.waypointKey != -1) m_records[m_recordCount++] = &record;
        }
    }
    // The unused tail is nulled, so m_records[0] is null when nothing qualified, which the
    // selection handler relies on.
    for (int32_t i = m_recordCount; i < kMaxRecords; ++i) m_records[i] = nullptr;
    SetItemCount(m_recordCount);
}

void CDistractionListCtrl::DrawContent(float x, float y, float width, float height, int32_t state) {
    Fill();
    CGUIListCtrl::DrawContent(x, y, width, height, state);
}

void CDistractionListCtrl::DrawItem(int32_t row) {
    // Rows beyond the filled count have no record to take an icon from.
    if (row < 0 || row >= m_recordCount || !m_records[row]) return;
    if (auto* icon = dynamic_cast<CGUIPictureCtrl*>(FindChild(kIconChildId))) icon->SetSprite(m_records[row]->id);
}

int CDistractionListCtrl::OnEvent(int32_t eventId, CGUIObject*) {
    if (eventId == GUI_EVENT_CTRL_SELECTED) {
        // The records are taken afresh: the list may be selected before it was first drawn.
        Fill();
        SetItemState(GUI_STATE_NORMAL);
        Select(0);
        // Set even when the first record has no camera, so leaving the list then goes back to
        // camera 0 as well.
        m_cameraSwitched = 1;
        if (distraction_list::HasCamera(m_records[0])) distraction_list::ShowCamera(m_records[0]->spare);
        return 1;
    }
    if (eventId == GUI_EVENT_CTRL_DESELECTED) {
        SetItemState(GUI_STATE_NORMAL);
        Select(-1);
        if (m_cameraSwitched) {
            distraction_list::ShowCamera(0);
            m_cameraSwitched = 0;
        }
        return 1;
    }
    return 0;
}

int CDistractionListCtrl::OnNotify(int32_t eventId, CGUIObject* sender) {
    if (eventId == GUI_EVENT_CTRL_SELECTED) {
        PlayScreenSound(kSelectedSound, 0);
        return 1;
    }
    return CGUIListCtrl::OnNotify(eventId, sender);
}
