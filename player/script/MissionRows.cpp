// The level's rows for the mission's objectives: adding one (shown flag clear; current when there
// is none; its two regions by index, -1 none; the overlay has no place in the objective record
// yet), its notes (the first free of four slots) and showing it (with notify 1 the HUD says a new
// objective was given), after which the current objective is chosen again.
#include "player/script/ScriptRows.h"

#include "shell/Mission.h"
#include "shell/screens/HUDMessages.h"
#include "world/Region.h"
#include "world/RegionManager.h"

namespace mission_rows {

constexpr uint32_t kNewObjectiveString = 0x3DE89A5Au;

CRegion* RegionAt(int32_t index) {
    if (index < 0 || g_pRegionManager == nullptr) return nullptr;
    return static_cast<CRegion*>(g_pRegionManager->GetRegion(index));
}

}  // namespace mission_rows

namespace script {

int32_t MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t /*overlay*/, int32_t value,
                            float secondValue) {
    if (g_pMission == nullptr) return CMission::kNoKey;
    return g_pMission->AddObjective(textId, mission_rows::RegionAt(region), mission_rows::RegionAt(secondRegion),
                                    nullptr, value, secondValue);
}

void MissionAddObjectiveNote(int32_t key, uint32_t textId) {
    MissionObjective* objective = g_pMission != nullptr ? g_pMission->FindObjective(key) : nullptr;
    if (objective == nullptr) return;
    for (uint32_t& note : objective->notes) {
        if (note == 0) {
            note = textId;
            return;
        }
    }
}

void MissionShowObjective(int32_t key, int32_t notify) {
    if (g_pMission == nullptr) return;
    g_pMission->ShowObjective(key, true);
    if (notify == 1) ShowHUDMessage(mission_rows::kNewObjectiveString, 0.0f);
}

}  // namespace script
