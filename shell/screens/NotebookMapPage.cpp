/*
 * Points the map control at the mission's map or, on a detail page, at a view put together from
 * the objective's own fields.
 */
#include "shell/screens/NotebookMapPage.h"

#include "shell/Mission.h"
#include "shell/screens/MapCtrl.h"
#include "shell/screens/NotebookPage.h"

void CNotebookMapPage::ShowPage(CNotebookPage* page) {
    auto* map = dynamic_cast<CMapCtrl*>(FindCtrl(kMapId));
    if (!map) return;
    map->FindMarkers(this);
    if (!page || !g_pMission) {
        // Without a page or a mission, an empty source replaces whatever the map showed before.
        map->SetSource(CMapCtrl::Source{});
        return;
    }
    if (page->kind == CNotebookPage::kDetailPage && page->objective) {
        const MissionObjective& objective = *page->objective;
        const MissionMapView view{objective.mapImage, objective.firstRegion, objective.valueA, objective.valueB};
        map->SetMissionMap(view, objective.targetRegion);
        return;
    }
    map->SetMissionMap(g_pMission->mapView, nullptr);
}
