#include "ai/AIStandIn.h"
#include "ai/DetectionMonitor.h"

#include "Core/ServiceTrace.h"
#include "objects/Boid.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"

AIStandInAnswers g_aiStandIn;

void CreateCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Create"); }
void DeleteCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Delete"); }
void ResetCollectiveManager() { TraceStandInCall("ai", "CCollectiveManager::Reset"); }
void UpdateCollectives() { TraceStandInCall("ai", "CCollectiveManager::Update"); }
void CreateDetectionMonitorForLevel() { TraceStandInCall("ai", "CDetectionMonitor::Create"); }
void StartDetectionMonitor() { TraceStandInCall("ai", "CDetectionMonitor::Start"); }
void UpdateDetectionMonitor() {
    TraceStandInCall("ai", "CDetectionMonitor::Update");
    RunSlowObjectSlices();
    // One flock's slow work a call, the flocks in turn.
    updateNextBoidBox();
}

namespace aistandin {

// One kind of slow object: its cursor and the player list the cursor is in.
struct SlowSlice {
    int32_t type;
    CHLO* cursor;
    int32_t side;
};
// The guard dogs' slice visits one dog a frame as well.
SlowSlice s_slowSlices[] = {{HLOT_FEATURE, nullptr, 0}, {HLOT_TARGET, nullptr, 0}, {HLOT_BUILDING, nullptr, 0},
                            {HLOT_ANIMAL, nullptr, 0}};
constexpr int kSlowObjectsPerFrame = 1;

CHLO* FirstOfKind(int32_t type, int32_t& side) {
    for (int32_t player = 0; player < kHLOPlayers; ++player) {
        if (CHLO* head = g_pHLOManager->GetActiveList(player, type)) {
            side = player;
            return head;
        }
    }
    return nullptr;
}

// The next active object of the kind after the cursor, through the following players' lists;
// null once the walk comes back round to the cursor.
CHLO* NextOfKind(const CHLO* cursor, int32_t type, int32_t& side) {
    if (cursor->Next != nullptr) return cursor->Next;
    for (int tries = 0; tries < kHLOPlayers; ++tries) {
        side = (side + 1) % kHLOPlayers;
        if (CHLO* head = g_pHLOManager->GetActiveList(side, type)) return head == cursor ? nullptr : head;
    }
    return nullptr;
}

}  // namespace aistandin

void RunSlowObjectSlices() {
    if (g_pHLOManager == nullptr) return;
    for (aistandin::SlowSlice& slice : aistandin::s_slowSlices) {
        // A cursor left on an object that went out of the active lists starts the walk again.
        if (slice.cursor != nullptr && ((slice.cursor->Flags & HLOF_ACTIVE) == 0 || slice.cursor->Type != slice.type))
            slice.cursor = nullptr;
        if (slice.cursor == nullptr) slice.cursor = aistandin::FirstOfKind(slice.type, slice.side);
        for (int served = 0; served < aistandin::kSlowObjectsPerFrame && slice.cursor != nullptr; ++served) {
            CHLO* object = slice.cursor;
            slice.cursor = aistandin::NextOfKind(object, slice.type, slice.side);
            object->SliceUpdate();
        }
    }
}

void DetectionMonitorOnActivate(CHLO* hlo, int on) {
    if (hlo != nullptr && g_pDetectionMonitor != nullptr) ++g_pDetectionMonitor->activations;
    if (hlo == nullptr || on != 0 || g_pHLOManager == nullptr) return;
    for (aistandin::SlowSlice& slice : aistandin::s_slowSlices) {
        if (slice.cursor == hlo) slice.cursor = aistandin::NextOfKind(hlo, slice.type, slice.side);
    }
}

void AIBrainEndCheckId(CHLO* unit) {
    TraceStandInCall("ai", "CAIBrain::EndCheckId %d", CHLO::IdOf(unit));
}

void DetectionMonitorForget(const CHLO* hlo) {
    for (aistandin::SlowSlice& slice : aistandin::s_slowSlices) {
        if (slice.cursor == hlo) slice.cursor = nullptr;
    }
}
int32_t DetectionAlarmUp() { return g_aiStandIn.alarmUp; }
int32_t DetectionAlarmHasTarget() { return g_aiStandIn.alarmHasTarget; }
int32_t CountPlayerChasers() { return g_aiStandIn.chasers; }

void StandUpSeatedOccupants() { TraceStandInCall("ai", "CSeatTable::StandUp"); }
void LoadGibletModels() { TraceStandInCall("ai", "LoadGibletModels"); }
void LoadHitEffects() { TraceStandInCall("ai", "LoadHitEffects"); }
void StepTwoPlayerLayout() { TraceStandInCall("ai", "TwoPlayerLayout::Step"); }
