// The level's hold on the mission: its end, its objectives with their notes, the map with its
// images, overlays, markers and general view, the distractions, the level timers that come back
// as event 24, and the regions' script words; with them a few object helpers of the same family
// (an object's model animation, a soldier's take-item task). Everything but the timers is a field
// of the mission, of a region or of an object.
#include "player/script/ScriptRows.h"

#include <cstdio>

#include "ai/DetectionMonitor.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimInstanceLink.h"
#include "objects/HLO.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "player/LevelEvents.h"
#include "player/script/ScriptHandles.h"
#include "shell/Mission.h"
#include "shell/TimerPool.h"
#include "shell/screens/HUDMessages.h"
#include "world/Region.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/RegionManager.h"

namespace mission_rows {

constexpr uint32_t kNewObjectiveString = 0x3DE89A5Au;
// A level timer is saved with the game (its callback has a save code): a load brings it back
// once, at its saved phase, in place of the one the level's own start arms again.
constexpr uint32_t kLevelTimerOnce = TF_PROTECTED | TF_ONESHOT | TF_KEYED;
constexpr uint32_t kLevelTimerRepeating = TF_PROTECTED | TF_KEYED | TF_EXPIRING;
constexpr uint32_t kScriptTimerFlags = TF_PROTECTED | TF_ONESHOT | TF_KEYED;
// The index of the level timers' callback in the timer pool's table of saveable callbacks.
constexpr int kLevelTimerCallbackIndex = 14;
// The regions' script words: the clearance class, the second clearance value, the check flag.
constexpr int kRegionClass = 0;
constexpr int kRegionValue = 1;
constexpr int kRegionCheck = 2;
// A soldier's task of taking an item from another unit.
constexpr int32_t kTakeItemTask = 2;
// The blend rate of a model animation a level starts.
constexpr float kModelAnimBlendRate = 3.0f;

CHLO* ObjectById(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }

CEnvInstance* ModelOf(int32_t id) {
    CHLO* hlo = ObjectById(id);
    return hlo != nullptr ? hlo->Instance : nullptr;
}

CRegion* RegionAt(int32_t index) {
    if (index < 0 || g_pRegionManager == nullptr) return nullptr;
    return static_cast<CRegion*>(g_pRegionManager->GetRegion(index));
}

MissionObjective* Objective(int32_t key) { return g_pMission != nullptr ? g_pMission->FindObjective(key) : nullptr; }

MissionDistraction* Distraction(int32_t index) {
    if (g_pMission == nullptr || index < 0 || index >= g_pMission->distractionCount ||
        index >= CMission::kMaxDistractions) {
        return nullptr;
    }
    return &g_pMission->distractions[index];
}

void SendLevelEventFromTimer(TimerRecord* timer) { script::TimerSendLevelEvent(reinterpret_cast<OwTimerItem*>(timer)); }

void SetRegionWords(int32_t index, int word, int32_t value, uint32_t check) {
    CRegion* region = RegionAt(index);
    if (region == nullptr) return;
    region->scriptWords[word] = static_cast<uint32_t>(value);
    region->scriptWords[kRegionCheck] = check;
}

}  // namespace mission_rows

namespace script {

void RegisterScriptTimerCallbacks() {
    SetTimerCallbackEntry(mission_rows::kLevelTimerCallbackIndex, &mission_rows::SendLevelEventFromTimer);
}

// Kept by the levels in a list that no part of the game reads.
void MissionAddPair(int32_t, int32_t) {}
void MissionAddTriple(int32_t, int32_t, int32_t) {}

void HLOSetModelValue(int32_t hlo, float value) {
    if (CEnvInstance* model = mission_rows::ModelOf(hlo)) model->SetAnimSpeed(value);
}

void HLOSetModelFlag(int32_t hlo) {
    if (CEnvInstance* model = mission_rows::ModelOf(hlo)) model->flags |= INSTF_ANIMSTOPATEND;
}

// Only a hierarchical model has animation layers; the frame is the layer's loop word (the levels
// pass the loop-forever value). No animation clears the layer (a movie's actor stops so).
void HLOPlayModelAnim(int32_t hlo, OwAnim* anim, int32_t frame) {
    CEnvInstance* model = mission_rows::ModelOf(hlo);
    if (model == nullptr || model->object == nullptr || model->object->objectType != OTYPE_TRANSFORMANIM) return;
    CAnimInstance* animated = CAnimInstanceLink::AsAnimated(model);
    if (animated != nullptr) animated->PlayAnim(0, ToGame(anim), frame, 0, mission_rows::kModelAnimBlendRate);
}

int32_t MissionGetEndState() { return g_pMission != nullptr ? g_pMission->GetOutcome() : MO_RUNNING; }

void MissionEnd(int32_t result, int32_t delayed) {
    if (g_pMission != nullptr && (result == MO_FAILED || result == MO_COMPLETED)) g_pMission->SetOutcome(result, delayed);
}

void MissionSetNameId(uint32_t nameId) {
    if (g_pMission != nullptr) g_pMission->titleId = nameId;
}

int32_t MissionAddMapOverlay(const char* overlay) {
    if (g_pMission == nullptr || overlay == nullptr) return -1;
    return g_pMission->AddMapOverlay(overlay, -1);
}

int32_t MissionAddObjective(uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t value,
                            float secondValue) {
    if (g_pMission == nullptr) return CMission::kNoKey;
    return g_pMission->AddObjective(textId, mission_rows::RegionAt(region), mission_rows::RegionAt(secondRegion),
                                    g_pMission->MapOverlayAt(overlay), value, secondValue);
}

void MissionAddObjectiveNote(int32_t key, uint32_t textId) {
    MissionObjective* objective = mission_rows::Objective(key);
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

void MissionHideObjective(int32_t key) {
    if (g_pMission != nullptr) g_pMission->ShowObjective(key, false);
}

void MissionCompleteObjective(int32_t key) {
    if (g_pMission != nullptr) g_pMission->CompleteObjective(key, true);
}

void MissionUncompleteObjective(int32_t key) {
    if (g_pMission != nullptr) g_pMission->CompleteObjective(key, false);
}

int32_t MissionCheckObjective(int32_t key, int32_t shown, int32_t completed) {
    const MissionObjective* objective = mission_rows::Objective(key);
    if (objective == nullptr) return 0;
    const int32_t isShown = (objective->flags & OBJ_SHOWN) ? 1 : 0;
    const int32_t isCompleted = (objective->flags & OBJ_COMPLETED) ? 1 : 0;
    return isShown == shown && isCompleted == completed ? 1 : 0;
}

// The objective's value word is the waypoint its arrow points at (-1 none).
void MissionSetObjectiveValue(int32_t key, int32_t value) {
    if (MissionObjective* objective = mission_rows::Objective(key)) objective->targetWaypoint = value;
}

OwHLO* MissionSetObjectiveUnit(int32_t key, int32_t unit) {
    CHLO* hlo = mission_rows::ObjectById(unit);
    if (hlo == nullptr) return nullptr;
    if (MissionObjective* objective = mission_rows::Objective(key)) objective->targetUnit = hlo;
    return ToScript(hlo);
}

OwRegion* MissionSetObjectiveRegion(int32_t key, int32_t region) {
    MissionObjective* objective = mission_rows::Objective(key);
    CRegion* found = mission_rows::RegionAt(region);
    if (objective != nullptr) objective->firstRegion = found;
    return ToScript(found);
}

void MissionLoadMapImages(const char* fileName) {
    if (g_pMission != nullptr && fileName != nullptr) g_pMission->LoadMapImages(fileName);
}

// The map's general view: the current map image, the region it shows, the sprite within the
// image and the angle by which it is turned. The view shown before is kept as the previous one.
int32_t MissionSetExitRegion(int32_t region, int32_t object, float value) {
    CRegion* found = mission_rows::RegionAt(region);
    if (g_pMission == nullptr || found == nullptr) return 0;
    g_pMission->previousMapImage = g_pMission->mapView.image;
    g_pMission->mapView = MissionMapView{g_pMission->mapImage, found, object, value};
    return object;
}

int32_t MissionAddMapMarker(int32_t waypoint, int32_t value) {
    return g_pMission != nullptr ? g_pMission->AddMapMarker(waypoint, value) : -1;
}

int32_t MissionAddDistraction(int32_t id, const char* label, int32_t waypoint, int32_t flag) {
    return g_pMission != nullptr ? g_pMission->AddDistraction(id, label, waypoint, flag) : -1;
}

void MissionAddDistractionUnit(int32_t distraction, int32_t unit) {
    MissionDistraction* record = mission_rows::Distraction(distraction);
    CHLO* hlo = mission_rows::ObjectById(unit);
    if (record == nullptr || hlo == nullptr || record->unitCount < 0 ||
        record->unitCount >= MissionDistraction::kMaxUnits) {
        return;
    }
    record->units[record->unitCount++] = hlo;
}

void MissionSetDistractionActive(int32_t distraction, int32_t on) {
    if (MissionDistraction* record = mission_rows::Distraction(distraction)) record->active = on;
}

OwTimerItem* TimerAddWithObject(OwTimerCallback callback, int32_t word0, int32_t word1, float delay) {
    if (callback == nullptr || g_pTimerManager == nullptr) return nullptr;
    TimerRequest request;
    request.callback = reinterpret_cast<TimerCallback>(callback);
    request.parameters[0] = static_cast<uint32_t>(word0);
    request.parameters[1] = static_cast<uint32_t>(word1);
    request.delay = Milliseconds(delay);
    request.flags = mission_rows::kScriptTimerFlags;
    return reinterpret_cast<OwTimerItem*>(g_pTimerManager->AddTimer(request));
}

void TimerSendLevelEvent(OwTimerItem* item) {
    if (item != nullptr) TellLevel(EvLevelTimerExpired::code, {static_cast<int32_t>(item->userWords[0])});
}

// First fires delay + interval after now; with a duration it fires every interval until delay +
// duration have passed.
OwTimerItem* LevelTimerStart(int32_t timerId, float delay, uint32_t interval, uint32_t duration) {
    if (g_pTimerManager == nullptr) return nullptr;
    TimerRequest request;
    request.callback = &mission_rows::SendLevelEventFromTimer;
    request.parameters[0] = static_cast<uint32_t>(timerId);
    request.delay = Milliseconds(delay);
    request.interval = interval;
    request.duration = duration;
    request.flags = duration == 0 ? mission_rows::kLevelTimerOnce : mission_rows::kLevelTimerRepeating;
    return reinterpret_cast<OwTimerItem*>(g_pTimerManager->AddTimer(request));
}

void TimerRemoveFor(int32_t value) {
    if (g_pTimerManager == nullptr) return;
    for (uint32_t i = 0; i < g_pTimerManager->Capacity(); ++i) {
        TimerRecord* timer = g_pTimerManager->Slot(i);
        if (timer != nullptr && timer->state == TIMER_ACTIVE && timer->parameters[0] == static_cast<uint32_t>(value)) {
            g_pTimerManager->ReleaseTimer(timer);
            return;
        }
    }
}

void RegionSetKindOff(int32_t region, int32_t kind) {
    mission_rows::SetRegionWords(region, mission_rows::kRegionClass, kind, 0);
}

void RegionSetKindOn(int32_t region, int32_t kind) {
    mission_rows::SetRegionWords(region, mission_rows::kRegionClass, kind, 1);
}

void RegionSetValueOn(int32_t region, int32_t value) {
    mission_rows::SetRegionWords(region, mission_rows::kRegionValue, value, 1);
}

// The second unit takes the item (its task); the third one's identity check ends and its patrol
// goes on. Nothing happens unless all three exist and the item is an inventory item.
void UnitTakeItemTask(int32_t item, int32_t taker, int32_t checked) {
    CHLO* itemObject = mission_rows::ObjectById(item);
    CHLO* takerObject = mission_rows::ObjectById(taker);
    CHLO* checkedObject = mission_rows::ObjectById(checked);
    if (itemObject == nullptr || itemObject->Type != HLOT_INVENTORY || takerObject == nullptr ||
        checkedObject == nullptr) {
        return;
    }
    CHLOGrunt::SetTask(takerObject, mission_rows::kTakeItemTask, itemObject);
    AIBrainEndCheckId(checkedObject);
}

// A soldier spotted in a uniform of a class below the threshold counts as undisguised in the
// level's spotting events (37 and 38).
void SetDisguiseThreshold(int32_t uniformClass) {
    if (g_pDetectionMonitor != nullptr) g_pDetectionMonitor->disguiseThreshold = uniformClass;
}

int32_t GetDisguiseThreshold() {
    return g_pDetectionMonitor != nullptr ? g_pDetectionMonitor->disguiseThreshold : 0;
}

void MissionSetState(int32_t state) {
    if (g_pMission != nullptr) g_pMission->state = state;
}

}  // namespace script
