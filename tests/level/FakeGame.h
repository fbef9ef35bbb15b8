// The scripted game a level module is tested against: the recording script-function table (every
// row records its typed arguments) with a small world behind the rows a level's story turns on.
// The world is plain data a test sets (which units stand in which regions, who sees whom, what the
// random rows answer, ...); the rows answer from it and change it as the game would (activation,
// seats, objectives, the mission's end, speech). Rows that send events from inside themselves do
// so synchronously, as the game does, unless a test switches that off. Every other row records
// and answers the row list's failure value.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "player/script/GameFuncRows.h"
#include "tests/support/RecordingGameFuncs.h"

struct FakeObjective {
    uint32_t textId = 0;
    uint32_t noteId = 0;
    int32_t unit = -1;
    int32_t region = -1;
    int32_t value = 0;
    bool shown = false;
    bool completed = false;
};

struct FakeSpeechQueue {
    bool used = false;
    bool started = false;
    std::vector<std::pair<int32_t, int32_t>> lines;  // (unit, speech id)
};

// A level timer of the game's timer pool (LevelTimerStart): event 24 when the clock passes it.
struct FakeLevelTimer {
    int32_t id = 0;
    uint32_t due = 0;
    uint32_t interval = 0;
    uint32_t endsAt = 0;  // 0: fires once
};

struct FakeWorld {
    // Clocks: game milliseconds; the frame clock's seconds per frame; whether the clock stands.
    uint32_t gameTime = 100000;
    float frameSeconds = 0.05f;
    bool clockStopped = false;

    // RandomInt and RandomFloat answer these in turn, then the low bound.
    std::deque<int32_t> randomInts;
    std::deque<float> randomFloats;

    // The mission.
    std::vector<FakeObjective> objectives;  // index = key
    int32_t endState = 0;                   // 0 running, 1 failed, 2 completed (or pending)
    bool endDelayed = false;
    uint32_t nameId = 0;

    // Where things are: (unit, region) pairs, the regions the player's side stands in, positions.
    std::set<std::pair<int32_t, int32_t>> unitInRegion;
    std::set<int32_t> playerRegions;
    std::map<int32_t, std::vector<float>> unitPositions;
    std::map<int32_t, std::vector<float>> waypointPositions;
    // Answers of the distance, view-cone and sight queries, by (first unit, second unit).
    std::map<std::pair<int32_t, int32_t>, float> distances;
    std::set<std::pair<int32_t, int32_t>> inViewCone;
    std::set<std::pair<int32_t, int32_t>> canSee;
    // (unit, waypoint) pairs within any radius.
    std::set<std::pair<int32_t, int32_t>> nearWaypoint;

    // Objects.
    std::set<int32_t> active;
    std::set<int32_t> dead;
    std::map<int32_t, std::set<int32_t>> inventory;  // unit -> items
    std::set<int32_t> seats;                         // added seats
    std::map<int32_t, int32_t> seated;               // seat -> unit
    std::set<int32_t> openDoors;
    std::set<int32_t> lockedDoors;
    std::map<int32_t, int32_t> spawnLiveCounts;
    std::set<std::pair<int32_t, int32_t>> routeLinks;
    std::map<int32_t, std::pair<int32_t, int32_t>> clockHands;
    std::map<int32_t, int32_t> lightFlags;  // LightSetEffectFlag's answers by light

    // Speech: the units speaking now, the ten queues.
    std::set<int32_t> speaking;
    FakeSpeechQueue queues[10];

    // Cut-scenes the level's data has (names without regard to case), the intro movie.
    std::set<std::string> movies;
    bool introMoviePlaying = false;

    // The game's flags.
    int32_t restoreFlag = 0;
    int32_t animsKept = 0;
    int32_t detectionMonitor = 0;
    int32_t playerSide = 0;
    int32_t playerControl = 1;
    int32_t playerNotBusy = 1;
    std::set<int32_t> controlsPressed;

    // Units.
    std::map<int32_t, int32_t> movementMode;  // UnitIsMovementMode0/1
    std::map<int32_t, int32_t> movementState;
    std::map<int32_t, int32_t> aiState;
    std::map<int32_t, int32_t> alertness;
    std::set<int32_t> pushing;
    std::set<int32_t> held;
    std::set<int32_t> canTakeAction;     // UnitCanTakeAction answers 1
    std::map<int32_t, int32_t> timedAction;  // PlayerTimedActionDone's answer
    int32_t activeUnitsOverride = -1;    // CountActiveUnits; -1: the size of the active set

    std::vector<FakeLevelTimer> levelTimers;

    // ---- LevelA ----
    std::set<std::pair<int32_t, int32_t>> acceptedRequests;  // UnitRequestAction answers 1 for (unit, request)
    bool grantEveryRequest = false;                          // UnitRequestAction answers 1 for any
    std::map<int32_t, float> health;                          // UnitGetHealth
    std::set<std::pair<int32_t, int32_t>> holding;            // GruntIsHolding: (unit, item) in hand
    std::set<int32_t> inVehicle;                              // GruntIsInVehicle
    bool realSine = false;                                    // ScriptFastSin answers sinf
    // Level05: UnitsWithinRange's (unit, unit) pairs answering 1, vehicle drivers, the alarm level,
    // captured units, the next critter group (units in a vehicle, items held and granted requests
    // are LevelA's fields above).
    std::set<std::pair<int32_t, int32_t>> withinRange;
    bool everyoneWithinRange = false;  // UnitsWithinRange answers 1 for any pair
    std::map<int32_t, int32_t> vehicleDrivers;
    int32_t alarmLevel = 0;
    std::set<int32_t> captured;
    int32_t nextCritterGroup = 1;

    // Level07: UnitDistanceToWaypoint's answers by (unit, waypoint) (none: the row fails), the
    // time units have stood in their state (ms), the mission's distraction labels (handle = index),
    // the live sound emitters and the next emitter handle.
    std::map<std::pair<int32_t, int32_t>, float> waypointDistances;
    std::map<int32_t, uint32_t> timeInState;
    std::vector<std::string> distractions;
    int32_t distractionAnswer = -1;  // when set, MissionAddDistraction answers it, not the index
    std::set<uint32_t> emitters;
    uint32_t nextEmitter = 1;

    // Level08: (unit, other) pairs for which UnitHasSeenTarget answers 1.
    std::set<std::pair<int32_t, int32_t>> hasSeen;
    // Level10 (with LevelA's holding, which GruntWearsItem also answers from, and Level07's
    // timeInState): the player's distance to units (PlayerNearUnit) and the environment sounds that are on.
    // UnitsWithinRange also answers 1 where distances (either order) holds a pair within range.
    std::map<int32_t, float> playerDistances;
    std::set<int32_t> envSoundsOn;
    // Objects HLODeactivate leaves active (a game that does not take the order).
    std::set<int32_t> keepActive;
    // ---- Level14 ----
    // (What units hold, their time in state, the captured ones and UnitsWithinRange answer from the
    // fields above.) The units' current behaviour, those the passing landscape hits
    // (UnitLowStanceCheck), rotations and who faces whom.
    // HLOModelSetTransform moves an object's position; UnitRespawn brings a dead unit back.
    std::map<int32_t, int32_t> currentBehaviour;
    std::set<int32_t> lowStanceHits;
    std::map<int32_t, std::vector<float>> rotations;
    std::set<std::pair<int32_t, int32_t>> facing;
    // ---- Level21 ----
    // The vehicle each unit sits in (GruntGetVehicle; GruntIsDriving answers 1 for the unit's own
    // vehicle when the unit is listed as driving), vehicles with an active driver, units on screen,
    // the world's walkable square (|x| and |z| at most worldHalfSize), the one point every world ray
    // hits (none when rayHit is empty: x, y, z), and the bodies GruntRagDollPush has made rag dolls.
    std::map<int32_t, int32_t> unitVehicle;
    std::set<int32_t> driving;
    std::set<int32_t> activeDrivers;
    std::set<int32_t> onScreen;
    float worldHalfSize = 1.0e9f;
    std::vector<float> rayHit;
    std::set<int32_t> ragDolls;
};

// One entry of the call log: a row call, or an event the harness or a row sent.
struct FakeLogEntry {
    bool event = false;
    int32_t row = -1;
    std::string text;  // "HLOActivate(object 243)", "event 21 (187, 17) -> 1"
};

// An id or name a row was handed, by the argument's kind: a file's name, a sound's id with the
// bank it was said from ("" when the row named none the fake knows), a text's hash. The files and
// speech ids of the idle and face-talk tables a level handed over count as anim, kan and sound.
struct FakeNamedId {
    RowArgKind kind = RAK_NONE;
    int64_t id = 0;
    std::string name;  // a file's or movie's name; a sound's bank
    std::string row;   // the first row that was handed it, for messages
    bool operator<(const FakeNamedId& other) const {
        return kind != other.kind ? kind < other.kind : id != other.id ? id < other.id : name < other.name;
    }
};

class CFakeGame {
public:
    CFakeGame();
    ~CFakeGame();
    CFakeGame(const CFakeGame&) = delete;
    CFakeGame& operator=(const CFakeGame&) = delete;

    GameFuncs& Table() { return m_recording.Table(); }
    CRecordingGameFuncs& Recording() { return m_recording; }
    FakeWorld world;

    // Rows that send events do so from inside themselves while this is on.
    bool sendEventsFromRows = true;

    // The sound bank a bank row returned for a file name (null when none was loaded).
    OwSoundBank* Bank(const std::string& fileName) const;
    std::string BankName(const void* bank) const;

    // Sends an event to the running level (through the game's door, SendLevelEvent) and logs it.
    int SendEvent(int code, int* block);
    // Advances the game clock, firing the level timers it passes (event 24).
    void AdvanceClock(uint32_t milliseconds);
    // A unit's line ends: it stops speaking and event 35 is sent.
    void EndSpeech(int32_t unit, int32_t stopped = 0);
    // A speech queue ends: event 50.
    void EndSpeechQueue(int32_t queue, int32_t stopped = 0);

    // The call log, row calls and events in order, formatted with each argument's kind.
    std::vector<FakeLogEntry> Log() const;
    // The same log, kept: valid until the next row call, event or ClearLog.
    const std::vector<FakeLogEntry>& Entries() const;
    void ClearLog();
    // Forgets the mission's objectives and end, as the game's mission start does before a level
    // start (a restore then puts the saved states back).
    void StartMission();

    static CFakeGame* Current();

    // Every id and name a row has been handed since the game was made (the calls since the last
    // look are read now, so look while the module that made them is still loaded).
    const std::set<FakeNamedId>& NamedIds();

    // Used by the rows.
    GameFuncs& Recorders() { return m_recorders; }
    void NoteEvent(const std::string& text);
    OwSoundBank* LoadBank(const char* fileName);

private:
    CRecordingGameFuncs m_recording;
    GameFuncs m_recorders{};
    std::vector<std::string> m_bankNames;
    std::vector<std::pair<size_t, std::string>> m_events;  // (row calls before it, text)
    CFakeGame* m_previous = nullptr;
    std::set<FakeNamedId> m_named;
    size_t m_namedUpTo = 0;  // calls of the log already read into m_named
    // The log formatted so far: the calls and events it covers, and the bank names it saw.
    mutable std::vector<FakeLogEntry> m_entries;
    mutable size_t m_entriesCalls = 0;
    mutable size_t m_entriesEvents = 0;
    mutable size_t m_entriesBanks = 0;
};

// "243", "unit 187", "bank Level01Speech.sbk", "file \"OW_Level01.env\"", "3.5".
std::string FormatFakeArgument(const CFakeGame& game, RowArgKind kind, const RowValue& value);
