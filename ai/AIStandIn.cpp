#include "ai/AIStandIn.h"

#include "Core/ServiceTrace.h"

AIStandInAnswers g_aiStandIn;

namespace {

void traceAICall(const char* operation) {
    RegisterStandIn("ai");
    ServiceTrace("%s", operation);
}

}  // namespace

void CreateCollectiveManager() { traceAICall("CCollectiveManager::Create"); }
void DeleteCollectiveManager() { traceAICall("CCollectiveManager::Delete"); }
void ResetCollectiveManager() { traceAICall("CCollectiveManager::Reset"); }
void UpdateCollectives() { traceAICall("CCollectiveManager::Update"); }
void CreateDetectionMonitorForLevel() { traceAICall("CDetectionMonitor::Create"); }
void StartDetectionMonitor() { traceAICall("CDetectionMonitor::Start"); }
void UpdateDetectionMonitor() { traceAICall("CDetectionMonitor::Update"); }
int32_t DetectionAlarmUp() { return g_aiStandIn.alarmUp; }
int32_t DetectionAlarmHasTarget() { return g_aiStandIn.alarmHasTarget; }
int32_t CountPlayerChasers() { return g_aiStandIn.chasers; }

void LoadLevelRouting(int32_t noRouting) {
    RegisterStandIn("ai");
    ServiceTrace("CRouter::Load %d", noRouting);
}

void FreeRouting() { traceAICall("CRouter::Free"); }
void StandUpSeatedOccupants() { traceAICall("CSeatTable::StandUp"); }
void UpdateRouteMarkers() { traceAICall("CRouteMarkerManager::Update"); }
void StepTwoPlayerLayout() { traceAICall("TwoPlayerLayout::Step"); }
