/*
 * Keeps the state of the running mission: its outcome, objectives, map overlays and markers,
 * distractions and the count of saves. SetOutcome either settles the outcome at once or leaves it
 * in pendingOutcome with a due time in outcomeTime, which UpdateMission has to carry out.
 * Objectives and overlays are lists that the mission owns and frees, appended at the tail so that
 * their order matches the keys handed out. Markers have to be added before the distractions that
 * use them, and objectives before RestoreObjectiveStates can put their saved flags back.
 */
#include "shell/Mission.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LevelEvents.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "player/LevelTable.h"
#include "shell/GameLinks.h"
#include "shell/InterfaceMode.h"
#include "shell/StageSequencer.h"

CMission* g_pMission = nullptr;

namespace {

constexpr uint32_t kOutcomeWarningMs = 3000;
constexpr int32_t kMaxDifficulty = 3;


void ResetDistraction(MissionDistraction& record) {
    record = MissionDistraction{};
}

}  // namespace

CMission::CMission() {
    // Difficulty 3 had no allowance of its own; it gets the hardest one rather than a byte that
    // nothing set.
    saveAllowance[0] = 4;
    saveAllowance[1] = 3;
    saveAllowance[2] = 2;
    saveAllowance[3] = 2;
    // Init frees the lists and the map image before it resets the rest, so those pointers need
    // start values from their declarations. The allowances, levelRestarted and missionWords lie
    // outside Init and survive a later call.
    Init();
    levelRestarted = 0;
    for (int32_t& word : missionWords) word = 0;
}

CMission::~CMission() {
    ClearOutObjectives();
    ClearOutMapOverlays();
    FreeMapImage();
}

void CMission::Init() {
    outcome = MO_RUNNING;
    pendingOutcome = MO_RUNNING;
    outcomeTime = 0;
    ClearOutObjectives();
    objectiveCount = 0;
    currentObjective = nullptr;
    ClearOutMapOverlays();
    overlayCount = 0;
    FreeMapImage();
    mapView = MissionMapView{};
    previousMapImage = nullptr;
    exitRegion = nullptr;
    exitObject = nullptr;
    exitSpare = 0;
    exitValue = 0;
    ranges[0] = 20.0f;
    ranges[1] = 30.0f;
    ranges[2] = 60.0f;
    ranges[3] = 100.0f;
    for (MissionDistraction& record : distractions) ResetDistraction(record);
    scriptFlag = 1;
    markers = MapMarkerTable{};
    distractionCount = 0;
    state = 0;
    saveCount = 0;
    spareWords[0] = -2;
    spareWords[1] = -2;
    titleId = kDefaultTitleId;
}

void CMission::StartMission(const char* missionName) {
    // The name is stored before the event goes out, so whatever answers the event can already read
    // it. A null name is stored as empty.
    std::snprintf(name, sizeof name, "%s", missionName ? missionName : "");
    TellLevel(EvMissionStart::code);
}

void CMission::UpdateMission() {
    const uint32_t now = GameMilliseconds();
    // The flag is set in each update while more than 3000 ms remain, and cleared when the outcome
    // falls due.
    if (outcomeTime != 0 && static_cast<int32_t>(outcomeTime - now) > static_cast<int32_t>(kOutcomeWarningMs)) {
        GameLinks().SetOutcomeViewFlag();
    }
    // The signed difference works across a wrap of the millisecond counter: with outcomeTime 5 and
    // now 0xFFFFFFF0 it is -21, so the outcome still waits, where a plain comparison would end it
    // early.
    if (outcomeTime != 0 && static_cast<int32_t>(now - outcomeTime) >= 0) {
        GameLinks().ClearOutcomeViewFlags();
        outcome = pendingOutcome;
        GameLinks().ShowMissionEndScreen();
        outcomeTime = 0;
    }
    // Tested in each update, so an interface mode set by something else after the end gives way to
    // the outcome mode again.
    if (outcome != MO_RUNNING && g_interfaceMode != IM_OUTCOME) SetInterfaceMode(IM_OUTCOME);
}

namespace {

// The guards of the other side (soldiers, then dogs) drop what they do and turn on the player's
// unit for the closing moments.
void ConvergeOnPlayer(CHLO* player) {
    if (g_pHLOManager == nullptr) return;
    for (const int32_t type : {HLOT_SOLDIER, HLOT_ANIMAL}) {
        for (CHLO* object = g_pHLOManager->GetActiveList(1, type); object != nullptr; object = object->Next) {
            if (!object->IsUnit()) continue;
            CHLOUnit* unit = static_cast<CHLOUnit*>(object);
            unit->DistractedWord = 1;
            if (unit->Brain != nullptr && unit->Brain->FindBehaviour(BEHAVIOUR_DISTRACTED) >= 0) {
                unit->Brain->SetBehaviourPriority(BEHAVIOUR_DISTRACTED, CMission::kConvergePriority);
            }
            unit->AddSeenTarget(player, 1);
            unit->SetPrimaryTarget(player);
            unit->IgnoreTargetsWord = 1;
            unit->EnterAIState(TURN_ON_SPOT_TO_FACE_TARGET);
        }
    }
}

}  // namespace

// The camera and guard steps come before the tests, so they take effect even when the outcome is
// already in force or a delayed end is refused. With delayed set, only pendingOutcome and
// outcomeTime are filled in, and UpdateMission makes it the outcome later.
void CMission::SetOutcome(int32_t newOutcome, int32_t delayed) {
    CPlayerCamera* const camera = g_localPlayers[0].camera;
    const bool ends = newOutcome == MO_FAILED || newOutcome == MO_COMPLETED;
    if (newOutcome != MO_RUNNING && camera != nullptr) camera->SetPeek(PEEK_NONE);
    if (ends && scriptFlag == 1 && g_localPlayers[0].controlledUnit != nullptr) {
        ConvergeOnPlayer(g_localPlayers[0].controlledUnit);
    }
    if (ends && camera != nullptr) camera->SetPeekEnabled(0);
    // MO_RUNNING asked for in a running mission stops here, so it does not cancel a delayed end
    // that is waiting.
    if (newOutcome == outcome) return;
    if (delayed != 0) {
        // A mission already over stays over: a late delayed end (a guard's arrest reported after
        // the ending cut-scene completed it) would otherwise replace the shown result 6 s later.
        if (outcomeTime != 0 || IsMissionOver()) return;
        const uint32_t now = GameMilliseconds();
        // A timed run whose timer state is 0 gets no delay: the outcome is due now and the next
        // UpdateMission applies it.
        const bool timeUp = g_stageSequencer.IsTimedRun() && g_stageSequencer.GetTimerState() == 0;
        pendingOutcome = newOutcome;
        outcomeTime = timeUp ? now : now + kOutcomeDelayMs;
        // 0 means that nothing is pending, so an outcome due at exactly 0 is due a moment later.
        if (outcomeTime == 0) outcomeTime = 1;
        return;
    }
    outcome = newOutcome;
    // An end given at once settles the mission: a delayed one still waiting is dropped, so that
    // it neither replaces this outcome when its time comes nor answers for it meanwhile.
    if (outcomeTime != 0) {
        outcomeTime = 0;
        pendingOutcome = MO_RUNNING;
        GameLinks().ClearOutcomeViewFlags();
    }
    GameLinks().ShowMissionEndScreen();
}

// ---- Objectives ------------------------------------------------------------------------------

uint8_t CMission::AddObjective(uint32_t textId, CRegion* firstRegion, CRegion* targetRegion,
                               MapOverlay* mapOverlay, int32_t valueA, float valueB) {
    // The count is the next key; 0xFF is the failure answer and so never a key.
    if (objectiveCount == kNoKey) {
        DebugMessage("Add Mission Objective:Too many objectives");
        return kNoKey;
    }
    MEM_OWNER("Mission", "CMission::AddObjective");
    MissionObjective* objective = new (std::nothrow) MissionObjective;
    if (!objective) {
        DebugMessage("Add Mission Objective:Out of memory");
        return kNoKey;
    }
    // The objective keeps the map image loaded at this moment, so LoadMapImages has to run before
    // the objectives are added.
    objective->mapImage = mapImage;
    objective->firstRegion = firstRegion;
    objective->valueA = valueA;
    objective->targetRegion = targetRegion;
    objective->valueB = valueB;
    objective->mapOverlay = mapOverlay;
    objective->key = objectiveCount;
    objective->textId = textId;
    objective->flags = OBJ_EXISTS;

    // Appending keeps the list in key order. The choice of the current objective depends on that,
    // and so do the saved flags, which are stored by position.
    MissionObjective** tail = &objectives;
    while (*tail) tail = &(*tail)->next;
    *tail = objective;
    ++objectiveCount;
    // The first objective becomes current although it is not shown yet; once
    // SelectCurrentObjective has run, only a shown one counts.
    if (!currentObjective) currentObjective = objective;
    return objective->key;
}

// objectiveCount is left alone, so unless the caller resets it, as Init does, later keys go on
// from the old count. currentObjective points into the list and has to be cleared with it.
void CMission::ClearOutObjectives() {
    while (objectives) {
        MissionObjective* next = objectives->next;
        MEM_OWNER("Mission", "CMission::ClearOutObjectives");
        delete objectives;
        objectives = next;
    }
    currentObjective = nullptr;
}

MissionObjective* CMission::FindObjective(int32_t key) const {
    // Keys with bit 0x80 set, such as the failure answer 0xFF, are refused along with negative
    // ones, so a failed AddObjective result can be passed on without effect.
    if (key < 0 || (key & 0x80)) return nullptr;
    for (MissionObjective* objective = objectives; objective; objective = objective->next) {
        if (objective->key == key) return objective;
    }
    return nullptr;
}

void CMission::ShowObjective(int32_t key, bool shown) {
    MissionObjective* objective = FindObjective(key);
    if (!objective) return;
    if (shown) {
        objective->flags |= OBJ_SHOWN;
    } else {
        objective->flags &= static_cast<uint8_t>(~OBJ_SHOWN);
    }
    SelectCurrentObjective();
}

void CMission::CompleteObjective(int32_t key, bool completed) {
    MissionObjective* objective = FindObjective(key);
    if (!objective) return;
    if (completed) {
        objective->flags |= OBJ_COMPLETED;
    } else {
        objective->flags &= static_cast<uint8_t>(~OBJ_COMPLETED);
    }
    SelectCurrentObjective();
}

// Takes the first shown and uncompleted objective in key order: with 0 and 1 shown, completing 0
// makes 1 current, and reopening 0 brings it back. Without a match the pointer stays null.
void CMission::SelectCurrentObjective() {
    currentObjective = nullptr;
    for (MissionObjective* objective = objectives; objective; objective = objective->next) {
        if ((objective->flags & OBJ_SHOWN) && !(objective->flags & OBJ_COMPLETED)) {
            currentObjective = objective;
            return;
        }
    }
}

// A target unit wins over a target waypoint, and -1 means no waypoint. When neither gives a
// position, a default vector is returned and not whatever the failed lookup may have written.
FVEC3 CMission::GetObjectivePosition(const MissionObjective* objective) const {
    FVEC3 position;
    if (!objective) return position;
    if (objective->targetUnit) return GameLinks().GetHLOPosition(objective->targetUnit);
    if (objective->targetWaypoint != -1 && GameLinks().GetWaypointPosition(objective->targetWaypoint, position)) {
        return position;
    }
    return FVEC3{};
}

// ---- Map -------------------------------------------------------------------------------------

void CMission::FreeMapImage() {
    // The general map view must not keep the freed image.
    if (mapView.image == mapImage) mapView.image = nullptr;
    if (mapImage) GameLinks().FreeSpriteSheet(mapImage);
    // With the pointer null a further call frees nothing, so Init, the destructor and
    // LoadMapImages can call this whether or not an image is loaded.
    mapImage = nullptr;
}

void CMission::LoadMapImages(const char* fileName) {
    FreeMapImage();
    if (fileName) mapImage = GameLinks().LoadSpriteSheet(fileName);
}

int32_t CMission::AddMapOverlay(const char* overlayName, int32_t waypointKey) {
    if (overlayCount == kNoKey) return kNoKey;
    MEM_OWNER("Mission", "CMission::AddMapOverlay");
    MapOverlay* overlay = new (std::nothrow) MapOverlay;
    if (!overlay) {
        DebugMessage("Add Map Overlay:Out of memory");
        return kNoKey;
    }
    std::snprintf(overlay->name, sizeof overlay->name, "%s", overlayName ? overlayName : "");
    overlay->waypointKey = waypointKey;
    GameLinks().GetWaypointPosition(waypointKey, overlay->position);
    MapOverlay** tail = &overlays;
    while (*tail) tail = &(*tail)->next;
    *tail = overlay;
    // The returned number is the overlay's place in the list, by which MapOverlayAt finds it
    // again.
    return overlayCount++;
}

MapOverlay* CMission::MapOverlayAt(int32_t index) const {
    if (index < 0 || (index & 0x80) != 0) return nullptr;
    MapOverlay* overlay = overlays;
    for (int32_t i = 0; overlay != nullptr && i < index; ++i) overlay = overlay->next;
    return overlay;
}

void CMission::ClearOutMapOverlays() {
    while (overlays) {
        MapOverlay* next = overlays->next;
        MEM_OWNER("Mission", "CMission::ClearOutMapOverlays");
        delete overlays;
        overlays = next;
    }
}

// A full table answers -1, unlike the kNoKey of the overlays. The used entry stays 0 until a
// distraction takes the marker.
int32_t CMission::AddMapMarker(int32_t waypointKey, int32_t value) {
    if (markers.count >= MapMarkerTable::kCapacity) return -1;
    const int32_t index = markers.count;
    markers.key[index] = waypointKey;
    markers.position[index] = FVEC3{};
    GameLinks().GetWaypointPosition(waypointKey, markers.position[index]);
    markers.used[index] = 0;
    markers.value[index] = value;
    ++markers.count;
    return index;
}

int32_t CMission::FindMarker(int32_t waypointKey) const {
    for (int32_t i = 0; i < markers.count; ++i) {
        if (markers.key[i] == waypointKey) return i;
    }
    return -1;
}

// ---- Distractions ----------------------------------------------------------------------------

int32_t CMission::AddDistraction(int32_t id, const char* label, int32_t waypointKey, int32_t flag) {
    if (distractionCount < 0 || distractionCount >= kMaxDistractions) return -1;
    const int32_t index = distractionCount;
    MissionDistraction& record = distractions[index];
    record.id = id;
    std::snprintf(record.label, sizeof record.label, "%s", label ? label : "");
    record.flags = flag;
    record.markers = &markers;
    SetDistractionWaypoint(record, waypointKey);
    ++distractionCount;
    return index;
}

// Releases the marker held so far before taking the new waypoint's. The marker is looked up once,
// so one added later is not linked until this is called again. For -1 the record keeps its last
// position and heading.
void CMission::SetDistractionWaypoint(MissionDistraction& record, int32_t waypointKey) {
    if (record.markerIndex >= 0 && record.markerIndex < markers.count) markers.used[record.markerIndex] = 0;
    record.waypointKey = waypointKey;
    record.markerIndex = FindMarker(waypointKey);
    if (waypointKey == -1) return;
    if (record.markerIndex >= 0) markers.used[record.markerIndex] = 1;
    FVEC3 direction;
    GameLinks().GetWaypointPosition(waypointKey, record.position);
    if (GameLinks().GetWaypointDirection(waypointKey, direction)) record.heading = direction.y;
}

// ---- Saves -----------------------------------------------------------------------------------

int32_t CMission::GetSavesLeft() const {
    // Without a level table one save is offered; a difficulty outside 0 to 3 gives none.
    // Difficulty 1 allows 3, so two saves leave 1, and a count past the allowance gives 0 rather
    // than a negative number.
    if (!g_pLevelTable) return 1;
    const int32_t difficulty = GameLinks().GetDifficulty();
    if (difficulty < 0 || difficulty > kMaxDifficulty) return 0;
    const int32_t left = static_cast<int32_t>(saveAllowance[difficulty]) - saveCount;
    return left > 0 ? left : 0;
}

bool CMission::SaveMissionBlock(ByteWriter& out) const {
    const size_t start = out.Position();
    out.U32(g_stageSequencer.GetCurrentNameHash());
    // A save made while completion is pending holds no level state (its header names the next
    // stage), so it must load as completed too, or the next stage would take an empty restore.
    out.I32(GetOutcome() == MO_COMPLETED ? MO_COMPLETED : outcome);
    // The stored count already includes the save being written, while the live saveCount is left
    // as it is.
    out.U8(static_cast<uint8_t>(saveCount + 1));
    // At most 34 characters, always followed by a terminator.
    char saved[kSavedNameLength + 1] = {};
    for (int i = 0; i < kSavedNameLength && name[i] != 0; ++i) saved[i] = name[i];
    out.Bytes(saved, sizeof saved);
    int32_t written = 0;
    for (const MissionObjective* objective = objectives; objective && written < kSavedObjectives;
         objective = objective->next, ++written) {
        out.U8(objective->flags);
    }
    // Zeros fill the unused flag bytes so that the block keeps one fixed size; objectives past
    // kSavedObjectives are not saved.
    out.Zeros(kSavedObjectives - written);
    return out.Ok() && out.Position() == start + kSaveBlockSize;
}

void CMission::RestoreObjectiveStates(ByteReader& in) {
    const size_t start = in.Position();
    // Skips the fields in front of the flags: 4 bytes of hash, 4 of outcome, 1 of save count and
    // 35 of name make 44.
    in.Seek(start + 44);
    int32_t restored = 0;
    for (MissionObjective* objective = objectives; objective && restored < kSavedObjectives;
         objective = objective->next, ++restored) {
        objective->flags = in.U8();
    }
    // Moves to the end of the block however many flags were read, so that the next reader starts
    // in the right place.
    in.Seek(start + kSaveBlockSize);
    SelectCurrentObjective();
}
