// The walk through the game's stages: the legal screen, the logos, the front end, the chapter
// videos and briefings, the levels and the dedication are rows of one built-in table. The
// sequencer only decides which row is current and whether it must be (re)started; starting a row
// is the stage transition's work, which it asks for through `request`.
#pragma once

#include <cstdint>

enum StageType : int32_t {
    STAGE_FRONTEND = 0,
    STAGE_ATTRACT = 1,
    STAGE_GUI = 2,
    STAGE_LEVEL = 3,
    STAGE_SCREEN = 4,
    STAGE_MULTIPART = 5,
    STAGE_LANGPAGE = 6,
    STAGE_LANGSELECT = 7,
    STAGE_DEDICATION = 8,
    STAGE_END = 9,
};

// Per-stage switches, named after what consults them.
enum StageFlag : int32_t {
    SF_LASTLEVEL = 0x0001,        // no next level; ending it completes the campaign
    SF_NOAMBIENT = 0x0002,        // the in-game frame spawns no ambient particles
    SF_CONTROLCHECK = 0x0004,     // local-player control skips one of its checks
    SF_SHORTRANGE = 0x0008,       // units, soldiers and the HUD use their short-range rules
    SF_LANGUAGE = 0x0010,         // carried, consulted by nobody
    SF_RESULTS = 0x0020,          // a results screen's variant
    SF_NOBACKDROP = 0x0040,       // the loading screen leaves out its backdrop
    SF_TRAINING = 0x0080,         // the training level's vehicle, weapon and HUD rules
    SF_NOALARMTIME = 0x0100,      // the detection monitor does not accumulate alarm time
    SF_SHORTWAIT = 0x0200,        // press-a-key waits give up after 5000 ms, or are skipped
    SF_WEAPONANIM = 0x0400,       // a soldier's weapon animation choice
    SF_NOAUTOADVANCE = 0x0800,    // a screens stage does not advance when its video ends
    SF_NOSKIP = 0x1000,           // the screens stage starts its video with skipping off
};

enum StageRequest : int32_t {
    SR_NONE = 0,
    SR_QUIT = 1,      // the program is to end
    SR_RESTART = 2,   // the current stage is to be (re)started
};

struct StageRecord {
    int32_t group;           // consecutive rows with one number form a sequence; -1 ends the table
    const char* name;        // module, video or screen name; the stem of a multi-part stage
    int32_t type;            // StageType
    uint32_t screenId;       // name hash of the GUI screen opened for the stage, 0 = none
    int32_t picture;         // sprite frame of the level's picture in the level list
    uint32_t displayNameId;  // localised display name of a level
    int32_t availability;    // bit 0: the row may be entered and is listed
    int32_t flags;           // StageFlag bits
    uint32_t timeLimit;      // seconds allowed in a timed run
    float tuning;
};

constexpr int kStageTableRows = 57;  // 56 stages and the end row
// The table as built into the program, kStageTableRows rows.
extern const StageRecord* const kStageTableDefaults;
// The live table: availability bits are set at run time (and never saved).
extern StageRecord* const g_stageTable;
// Puts the built-in values back into a table of kStageTableRows rows.
inline void ResetStageTable(StageRecord* table) {
    for (int i = 0; i < kStageTableRows; ++i) table[i] = kStageTableDefaults[i];
}

class CStageSequencer {
public:
    static constexpr int kNameSize = 256;
    static constexpr int kFirstScreenRow = 2;
    static constexpr int kFrontEndRow = 4;
    static constexpr int kAttractRow = 5;
    static constexpr int kAttractStageRow = 6;
    static constexpr int kCampaignRow = 7;
    static constexpr uint32_t kLastLevelNextNameId = 0xD4196827u;
    static constexpr float kAttractIdleSeconds = 60.0f;

    // Walks the given table (the program's own by default), which must outlive the sequencer.
    explicit CStageSequencer(StageRecord* table = g_stageTable);
    virtual ~CStageSequencer() = default;
    CStageSequencer(const CStageSequencer&) = delete;
    CStageSequencer& operator=(const CStageSequencer&) = delete;

    // ---- Flow ----
    // Makes a row current (the next playable one from index; -1 = none) and asks for its start.
    void SetStage(int32_t index, bool toGroupStart = false);
    void NextStage();
    void SkipStage();
    void RestartStage(bool toGroupStart);
    void GoToFrontEnd();
    void GoToStart();
    void StartCampaign() { SetStage(kCampaignRow, false); }
    void ClearStage() { SetStage(-1, false); }
    void PlayScreensOnly();
    // A stage chosen outside the table (the start-level chooser); used while no row is current.
    void SetCustomName(const char* name);
    bool FindStageByName(const char* name, bool toGroupStart);
    bool FindStageByHash(uint32_t nameHash, bool toGroupStart);

    // ---- Idle sequence of the front end ----
    int32_t CheckAttract();
    void StartAttract();
    void EndAttract();

    // ---- Queries ----
    const char* GetStageName() const;
    const char* GetLevelModuleName() const;
    static const char* GetDefaultName() { return "default"; }
    const StageRecord* GetCurrentRow() const;
    const StageRecord* GetRow(int32_t index) const;
    int32_t GetCurrentIndex() const { return m_current; }
    int32_t GetCurrentType() const;
    int32_t GetCurrentGroup() const {
        const StageRecord* row = GetCurrentRow();
        return row ? row->group : -1;
    }
    uint32_t GetCurrentNameHash() const;
    int16_t GetLevelNumber() const { return m_levelNumber; }
    void RecountLevelNumber();
    bool IsFrontEnd() const;
    bool IsStageAvailable(int32_t index) const;
    int32_t FindStageIndexByHash(uint32_t nameHash) const;
    uint32_t GetDisplayNameId(uint32_t nameHash) const;
    int32_t GetNextStageHash() const;
    int32_t GetNextLevelHash(uint32_t nameHash) const;
    bool IsAfterLastLevel(uint32_t nameHash) const {
        const int32_t index = FindStageIndexByHash(nameHash);
        if (index < 2) return false;
        return (m_table[index - 1].flags & SF_LASTLEVEL) != 0;
    }
    int32_t CountAvailableLevels();
    int32_t CountAvailableScreens();
    const StageRecord* GetAvailableLevel(int32_t n) const;
    const StageRecord* GetAvailableEntry(int32_t n) const {
        for (int32_t i = 0; i < m_rowCount; ++i) {
            const bool listed = m_table[i].type == STAGE_LEVEL || m_table[i].type == STAGE_SCREEN;
            if (listed && (m_table[i].availability & 1) && n-- == 0) return &m_table[i];
        }
        return nullptr;
    }
    // 1 when the current row has the flag, 0 otherwise (and with no row current).
    int32_t HasFlag(int32_t flag) const;
    // The inverted getters of the flags that are asked for both ways.
    int32_t LacksFlag(int32_t flag) const { return HasFlag(flag) ? 0 : 1; }

    // ---- Stage timer of a timed run (game clock) ----
    void ResetStageTimer();
    void UpdateStageTimer();
    void SetTimerPaused(int32_t on) { m_timerPaused = on; }
    uint32_t GetTimeLimit() const;
    uint32_t GetTimeUsed() const { return GetTimeLimit() - m_timerRemaining; }
    void SetTimedMode(int32_t on) { m_timedMode = on; }
    bool IsTimedRun() const { return m_campaignComplete == 1 && m_timedMode == 1; }
    void MarkCampaignComplete() { m_campaignComplete = 1; }
    void SetCampaignComplete(int32_t value) { m_campaignComplete = value; }

    // ---- Multi-part stages ----
    void StartParts();
    void NextPart();
    void RebuildPartName();
    void EndParts() { m_multiPartActive = 0; }

    void SetRequest(int32_t value) { m_request = value; }
    int32_t GetRequest() const { return m_request; }

    // ---- State ----
    int32_t RowCount() const { return m_rowCount; }
    int32_t IsAttractActive() const { return m_attractActive; }
    uint32_t GetAttractStart() const { return m_attractStart; }
    int32_t IsMultiPartActive() const { return m_multiPartActive; }
    int32_t GetPartNumber() const { return m_partNumber; }
    int32_t IsScreensOnly() const { return m_screensOnly; }
    int32_t IsUsingCustomName() const { return m_useCustomName; }
    int32_t IsCampaignComplete() const { return m_campaignComplete; }
    int32_t IsTimerPaused() const { return m_timerPaused; }
    int32_t IsTimedMode() const { return m_timedMode; }
    int32_t GetTimerState() const { return m_timerState; }
    uint32_t GetTimerRemaining() const { return m_timerRemaining; }
    uint32_t GetTimerMinutes() const { return m_timerMinutes; }
    uint32_t GetTimerSeconds() const { return m_timerSeconds; }
    uint32_t GetTimerElapsedMs() const { return m_timerElapsedMs; }

private:
    // The acceptance test of one row, with the screens-only mode given.
    bool IsPlayable(int32_t index, int32_t screensOnly) const;
    // From index on, the first playable row; reaching the end turns screens-only mode off in the
    // given flag and goes on from the front end. -1 when there is none.
    int32_t SearchPlayable(int32_t index, bool toGroupStart, int32_t& screensOnly) const;
    int32_t FindPlayableStage(int32_t index, bool toGroupStart);
    int32_t FindGroupStart(int32_t group) const;
    bool IsRowType(int32_t index, int32_t type) const;

    StageRecord* m_table;
    int32_t m_rowCount = 0;
    int16_t m_levelNumber = 0;
    int32_t m_current = -1;
    int32_t m_request = SR_NONE;
    int32_t m_availableLevels = 0;
    int32_t m_availableScreens = 0;
    char m_customName[kNameSize] = {};
    int32_t m_useCustomName = 0;
    int32_t m_attractActive = 0;
    uint32_t m_attractStart = 0;
    char m_partName[kNameSize] = {};
    int32_t m_partNumber = 0;
    int32_t m_multiPartActive = 0;
    int32_t m_screensOnly = 0;
    int32_t m_campaignComplete = 0;
    int32_t m_timerPaused = 0;
    int32_t m_timedMode = 0;
    uint32_t m_timerLastTick = 0;
    uint32_t m_timerElapsedMs = 0;
    uint32_t m_timerRemaining = 0;
    uint32_t m_timerMinutes = 0;
    uint32_t m_timerSeconds = 0;
    int32_t m_timerState = 2;
};

// The program's one sequencer, built before the program entry runs.
extern CStageSequencer g_stageSequencer;
