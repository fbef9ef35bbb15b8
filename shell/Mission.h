// The running mission: its outcome and the delayed switch to it, the objectives the level script
// adds and ticks off, the map image with its overlays, the map markers, the distraction points,
// and the count of saves made. The level scripts drive it, the screens read it, the in-game frame
// updates it and the save files carry part of it.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class ByteReader;
class ByteWriter;
class CHLO;
class CRegion;
class CSpriteRender;

enum MissionOutcome : int32_t {
    MO_RUNNING = 0,
    MO_FAILED = 1,
    MO_COMPLETED = 2,
};

enum ObjectiveFlags : uint8_t {
    OBJ_EXISTS = 0x01,
    OBJ_SHOWN = 0x02,
    OBJ_COMPLETED = 0x04,
};

struct MapOverlay {
    static constexpr int kNameSize = 12;  // 11 characters and the terminator
    char name[kNameSize] = {};
    int32_t waypointKey = -1;
    FVEC3 position;
    uint8_t shown = 1;
    MapOverlay* next = nullptr;
};

struct MissionObjective {
    CSpriteRender* mapImage = nullptr;   // the map image current when it was added
    CRegion* firstRegion = nullptr;
    int32_t valueA = 0;
    CRegion* targetRegion = nullptr;
    float valueB = 0.0f;
    MapOverlay* mapOverlay = nullptr;    // the overlay the map shows with it, none allowed
    CHLO* targetUnit = nullptr;
    int32_t targetWaypoint = -1;
    uint8_t key = 0;
    uint32_t textId = 0;
    uint32_t notes[4] = {};              // note text ids, 0 = empty slot
    uint8_t flags = OBJ_EXISTS;
    MissionObjective* next = nullptr;
};

// A map as the map control shows it: the image set, the world region the whole image shows, the
// image's sprite and its rotation in degrees. The level script sets the mission's general view.
struct MissionMapView {
    CSpriteRender* image = nullptr;
    CRegion* region = nullptr;
    int32_t sprite = 0;
    float angle = 0.0f;
};

struct MapMarkerTable {
    static constexpr int kCapacity = 15;
    int32_t key[kCapacity] = {};
    FVEC3 position[kCapacity];
    int32_t used[kCapacity] = {};
    int32_t value[kCapacity] = {};
    int32_t count = 0;
};

struct MissionDistraction {
    static constexpr int kMaxUnits = 3;
    int32_t id = 0;
    static constexpr int kLabelSize = 64;
    char label[kLabelSize] = {};         // a copy: the level's own text goes with its module
    int32_t waypointKey = -1;
    FVEC3 position;
    float heading = 0.0f;                // from the waypoint's second vector
    int32_t flags = 0;
    int32_t spare = 0;
    MapMarkerTable* markers = nullptr;
    CHLO* units[kMaxUnits] = {};
    int32_t unitCount = 0;
    int32_t markerIndex = -1;
    int32_t active = 1;
};

class CMission {
public:
    static constexpr int kNameSize = 256;
    static constexpr int kMaxDistractions = 2;
    static constexpr uint32_t kOutcomeDelayMs = 6000;
    // The distracted behaviour's priority for the guards that turn on the player at the end.
    static constexpr int32_t kConvergePriority = 2147483647;
    static constexpr uint32_t kDefaultTitleId = 0x48B0B805;
    static constexpr size_t kSaveBlockSize = 64;
    static constexpr int kSavedObjectives = 20;
    static constexpr int kSavedNameLength = 34;
    static constexpr uint8_t kNoKey = 0xFF;

    CMission();
    ~CMission();
    CMission(const CMission&) = delete;
    CMission& operator=(const CMission&) = delete;

    // At start-up, at every level start that does not restore a save, and before a save's mission
    // block is taken over.
    void Init();
    // At each level start: records the name and tells the level module that the mission starts.
    void StartMission(const char* name);
    // The per-frame step: makes a pending outcome final when its time has come.
    void UpdateMission();

    // ---- Outcome ----
    // The script's end call. The player's peek ends; with the converge flag (scriptFlag) 1 the
    // other side's soldiers and dogs turn on the player's unit. Delayed, the first outcome waits
    // 6 s (none in a timed run whose time is up) for UpdateMission, and later delayed calls
    // change nothing; else it is shown at once and drops a delayed one still waiting. A mission
    // that is over takes no delayed end.
    void SetOutcome(int32_t outcome, int32_t delayed);
    // The outcome, pending or final.
    int32_t GetOutcome() const { return outcomeTime != 0 ? pendingOutcome : outcome; }
    bool IsOutcomePending() const { return outcomeTime != 0; }
    bool IsMissionOver() const { return outcome == MO_FAILED || outcome == MO_COMPLETED; }

    // ---- Objectives ----
    // The new objective's key, or 0xFF when it cannot be made.
    uint8_t AddObjective(uint32_t textId, CRegion* firstRegion, CRegion* targetRegion, MapOverlay* mapOverlay,
                         int32_t valueA, float valueB);
    void ClearOutObjectives();
    // Null for a key with its top bit set and for a key that no objective has.
    MissionObjective* FindObjective(int32_t key) const;
    // Each changes nothing for an unknown key and then re-selects the current objective.
    void ShowObjective(int32_t key, bool shown);
    void CompleteObjective(int32_t key, bool completed);
    // The first objective in list order that is shown and not completed.
    void SelectCurrentObjective();
    FVEC3 GetObjectivePosition(const MissionObjective* objective) const;

    // ---- Map ----
    void LoadMapImages(const char* fileName);
    // The overlay's index, or 0xFF when the list is full.
    int32_t AddMapOverlay(const char* name, int32_t waypointKey);
    // The overlay at that index of the list; null for a negative index, one with bit 7 set or one past the end.
    MapOverlay* MapOverlayAt(int32_t index) const;
    void ClearOutMapOverlays();
    // The marker's index, or -1 when the table is full.
    int32_t AddMapMarker(int32_t waypointKey, int32_t value);
    int32_t NextFreeMarker(int32_t waypointKey) const { return FindFreeMarker(waypointKey, 1); }
    int32_t PreviousFreeMarker(int32_t waypointKey) const { return FindFreeMarker(waypointKey, -1); }

    // ---- Distractions ----
    // The distraction's index, or -1 when both records are taken.
    int32_t AddDistraction(int32_t id, const char* label, int32_t waypointKey, int32_t flag);
    void SetDistractionWaypoint(MissionDistraction& record, int32_t waypointKey);

    // ---- Saves ----
    int32_t GetSavesLeft() const;
    bool SaveMissionBlock(ByteWriter& out) const;
    // Sets back the flags of the first 20 objectives from a 64-byte mission block.
    void RestoreObjectiveStates(ByteReader& in);

    // The record's values, read and written by the script functions and the screens.
    int32_t state = 0;
    CSpriteRender* mapImage = nullptr;
    CSpriteRender* previousMapImage = nullptr;
    CRegion* exitRegion = nullptr;
    CHLO* exitObject = nullptr;
    int32_t exitSpare = 0;
    int32_t exitValue = 0;
    int32_t outcome = MO_RUNNING;
    int32_t pendingOutcome = MO_RUNNING;
    uint32_t outcomeTime = 0;            // game-clock ms at which the pending outcome is final; 0 none
    char name[kNameSize] = {};
    MissionObjective* objectives = nullptr;
    uint8_t objectiveCount = 0;
    MissionObjective* currentObjective = nullptr;
    MapOverlay* overlays = nullptr;
    uint8_t overlayCount = 0;
    MissionMapView mapView;
    float ranges[4] = {};                // read by the soldier code and the AI
    MissionDistraction distractions[kMaxDistractions];
    int32_t distractionCount = 0;
    MapMarkerTable markers;
    int32_t spareWords[2] = {};
    uint32_t titleId = kDefaultTitleId;
    int32_t levelRestarted = 0;
    int32_t savedAtCompletion = 0;
    int32_t scriptFlag = 1;
    uint8_t saveCount = 0;
    uint8_t saveAllowance[4] = {};
    int32_t missionWords[3] = {};

private:
    int32_t FindMarker(int32_t waypointKey) const;
    int32_t FindFreeMarker(int32_t waypointKey, int step) const {
        if (markers.count == 0) return -1;
        if (waypointKey < 0) return markers.key[0];
        const int32_t start = FindMarker(waypointKey);
        if (start < 0) return -1;
        for (int32_t n = 1; n <= markers.count; ++n) {
            const int32_t index = ((start + step * n) % markers.count + markers.count) % markers.count;
            if (!markers.used[index]) return markers.key[index];
        }
        return -1;
    }
    void FreeMapImage();
};

extern CMission* g_pMission;
