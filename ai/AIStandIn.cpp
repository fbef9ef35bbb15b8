#include "ai/AIStandIn.h"

#include "Core/ServiceTrace.h"

AIStandInAnswers g_aiStandIn;

void CreateCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Create"); }
void DeleteCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Delete"); }
void ResetCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Reset"); }
void UpdateCollectives() { TraceStandInCall("ai", "CCollectiveManager::Update"); }
void CreateDetectionMonitorForLevel() { TraceStandInCall("ai", "CDetectionMonitor::Create"); }
void StartDetectionMonitor() { TraceStandInCall("ai", "CDetectionMonitor::Start"); }
void UpdateDetectionMonitor() { TraceStandInCall("ai", "CDetectionMonitor::Update"); }
int32_t DetectionAlarmUp() { return g_aiStandIn.alarmUp; }
int32_t DetectionAlarmHasTarget() { return g_aiStandIn.alarmHasTarget; }
int32_t CountPlayerChasers() { return g_aiStandIn.chasers; }

void LoadLevelRouting(int32_t noRouting) {
    TraceStandInCall("ai", "CRouter::Load %d", noRouting);
}

void FreeRouting() { TraceStandInCall("ai", "CRouter::Free"); }

void SetMarkerTextRenderer(CTextDisplayDevice* renderer) {
    TraceStandInCall("ai", "CMarkerManager::SetTextRenderer %s", renderer != nullptr ? "set" : "none");
}

void DrawRouteMarkers(int32_t viewport) { TraceStandInCall("ai", "CMarkerManager::Draw %d", viewport); }

namespace aistandin {
RouteLinkFilter s_routeLinkFilter = nullptr;
}  // namespace aistandin

void SetRouteLinkFilter(RouteLinkFilter filter) {
    TraceStandInCall("ai", "CRouter::SetLinkFilter %s", filter != nullptr ? "set" : "none");
    aistandin::s_routeLinkFilter = filter;
}

RouteLinkFilter GetRouteLinkFilter() { return aistandin::s_routeLinkFilter; }

void SetRouterPlayerInstance(int32_t viewport, CEnvInstance* instance) {
    TraceStandInCall("ai", "CRouter::SetPlayerInstance %d %s", viewport, instance != nullptr ? "instance" : "none");
}
void StandUpSeatedOccupants() { TraceStandInCall("ai", "CSeatTable::StandUp"); }
void UpdateRouteMarkers() { TraceStandInCall("ai", "CRouteMarkerManager::Update"); }
void StepTwoPlayerLayout() { TraceStandInCall("ai", "TwoPlayerLayout::Step"); }
