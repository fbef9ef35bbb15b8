// The detection monitor: the level's AI director. Once a frame it hands one soldier, one vehicle
// and one dog (and one feature, target and building for their blast checks) their turn, in
// rotation through the four sides' active lists; it keeps the level's alarm (raised, escalated
// after a minute of being hunted, timed out through the level's answer to event 61) and the AI
// switches of both sides. One exists while a level runs; it is saved with the game as 29 words.
#pragma once

#include <cstdint>

class ByteReader;
class ByteWriter;
class CHLO;
class CHLOUnit;

class CDetectionMonitor {
public:
    // The kinds that get turns, in the order of the side and cursor fields.
    enum Kind : int { SOLDIERS = 0, VEHICLES, DOGS, FEATURES, TARGETS, BUILDINGS, KIND_COUNT };
    static constexpr int kSaveWords = 29;
    static constexpr uint32_t kEscalationTime = 60000;
    static constexpr uint32_t kNumberingInterval = 1000;

    CDetectionMonitor();

    // The HLO type of a kind's objects.
    static int32_t KindType(int kind);

    void InitCursors();
    // Puts every soldier and dog on its nearest route marker (level start).
    void PlaceUnitsOnMarkers();
    void Update();
    void RunAISlices();
    void UpdateSoldiers();
    void UpdateVehicles();
    void UpdateDogs();
    void UpdateSlowObjects(int kind);
    // Moves a kind's cursor to the next object of its kind through the four sides' lists.
    void NextUnit(int kind);
    void OnActivate(CHLO* hlo, int on);
    // An object being deleted: no cursor keeps it.
    void Forget(const CHLO* hlo);
    // The alarm's time-out and the time left of it, in ms.
    void GetAlarmTimes(uint32_t* timeout, int32_t* left) const;
    // When the time-out started: the last hostile sighting, or the alarm's start when that is later.
    uint32_t TimeOutFrom() const;
    // Raises the alarm (stamping its start time when it was off).
    void RaiseAlarm(int32_t level);

    // The 29 little-endian words; the load checks every id and side (see the source).
    void Save(ByteWriter& out) const;
    void Load(ByteReader& in);
    // The name of save word i, for dumps.
    static const char* SaveWordName(int word);

    // ---- Fields, in the monitor's order ----
    int32_t debugWords[3] = {};
    int32_t otherSideAIOn = 1;
    int32_t playerSideAIOn = 1;
    int32_t side[KIND_COUNT] = {};
    CHLO* cursor[KIND_COUNT] = {};
    CHLO* unusedCursor = nullptr;
    static constexpr uint32_t kTurnsPerFrame = 1;
    uint32_t perFrame[KIND_COUNT] = {kTurnsPerFrame, kTurnsPerFrame, kTurnsPerFrame,
                                     kTurnsPerFrame, kTurnsPerFrame, kTurnsPerFrame};
    uint32_t passWords[4] = {0, 0, 0, 500};
    int32_t alarmLevel = 0;
    int32_t alarmOn = 0;
    uint32_t lastHostileSightingTime = 0;
    int32_t sightingWord = 0;
    uint32_t timeTargeted = 0;
    int32_t disguiseThreshold = 0;
    uint32_t alarmStartTime = 0;
    uint32_t nextNumberingTime = 0;

private:
    void PlaceCursor(int kind);
    void CheckCursor(int kind);
    void Escalate();
    void RollCountsOver();
    void CheckTimeOut();
    void NumberSoldiers();
    // Serves a unit kind's slice; serve answers whether the unit counted as served.
    template <typename Serve> void RunUnitSlice(int kind, Serve serve);
};

// Exists while a level runs; null between levels.
extern CDetectionMonitor* g_pDetectionMonitor;

// The level start and the frame.
void CreateDetectionMonitorForLevel();
void DeleteDetectionMonitor();
// Places the units on their markers and switches the AI of both sides on.
void StartDetectionMonitor();
void UpdateDetectionMonitor();
// Features, soldiers, vehicles and dogs tell the monitor when they switch on or off.
void DetectionMonitorOnActivate(CHLO* hlo, int on);
void DetectionMonitorForget(const CHLO* hlo);

// What the HUD and the music read.
int32_t DetectionAlarmUp();
int32_t DetectionAlarmLevel();
// The alarm has a target: some soldier or dog has the player's unit as its primary target.
int32_t DetectionAlarmHasTarget();
// Remaining and total alarm time in seconds.
void DetectionAlarmTimes(float* remaining, float* total);
// Units whose current behaviour chases the player's unit (investigate aimed at it, suspicion
// while their target is it).
int32_t CountPlayerChasers();
// 1 when the soldier's uniform class is below the monitor's disguise threshold.
int32_t DetectionUndisguised(const CHLO* soldier);

// One line of the AI's story: the event log's "ai" kind, and the debugger output.
void AILogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
