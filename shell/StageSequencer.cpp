/*
 * Keeps one row of the stage table current and moves it on when a stage ends, is skipped, is
 * restarted or is looked up by name or hash. The current row changes only in SetStage, which
 * searches for a playable row, sets the interface mode, starts the parts of a multi-part stage,
 * recounts the level number and raises the restart request for outside code to act on. Multi-part
 * stages and the idle sequence are modes laid over the current row, and NextStage tests them
 * before it moves. The stage timer runs apart from this on the game clock, and ResetStageTimer has
 * to come before UpdateStageTimer.
 */
#include "shell/StageSequencer.h"

#include <cstdio>
#include <cstring>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/Input.h"
#include "Core/ServiceTrace.h"
#include "Core/StrUtil.h"
#include "shell/InterfaceMode.h"
#include "shell/Mission.h"

CStageSequencer g_stageSequencer;

namespace {

// A nameless row hashes to 0, so a search by hash must test the name too, or 0 would match such a
// row.
uint32_t RowHash(const StageRecord& row) { return row.name ? CalcHashNoCase(row.name) : 0; }

}  // namespace

CStageSequencer::CStageSequencer(StageRecord* table) : m_table(table) {
    // Runs while m_rowCount is still 0, which works because -1 searches no rows. It raises
    // SR_RESTART, so the request is cleared after it.
    SetStage(-1, false);
    m_request = SR_NONE;
    m_timerState = 2;
    // The table always ends with its end row; the walk is bounded all the same.
    m_rowCount = 0;
    while (m_rowCount < kStageTableRows - 1 && m_table[m_rowCount].group != -1) ++m_rowCount;
}

// ---- Row tests -------------------------------------------------------------------------------

const StageRecord* CStageSequencer::GetRow(int32_t index) const {
    if (index < 0 || index >= m_rowCount) return nullptr;
    return &m_table[index];
}

const StageRecord* CStageSequencer::GetCurrentRow() const { return GetRow(m_current); }

bool CStageSequencer::IsRowType(int32_t index, int32_t type) const {
    const StageRecord* row = GetRow(index);
    return row && row->type == type;
}

bool CStageSequencer::IsStageAvailable(int32_t index) const {
    const StageRecord* row = GetRow(index);
    return row && (row->availability & 1) != 0;
}

// The answer depends on the current row too: SetStage assigns m_current only after its search, so
// the idle row passes while the front end is the row being left.
bool CStageSequencer::IsPlayable(int32_t index, int32_t screensOnly) const {
    if (!IsStageAvailable(index)) return false;
    // The idle sequence is only entered from the front end.
    if (index == kAttractRow && !IsFrontEnd()) return false;
    if (screensOnly && m_table[index].type != STAGE_SCREEN) return false;
    return true;
}

int32_t CStageSequencer::SearchPlayable(int32_t index, bool toGroupStart, int32_t& screensOnly) const {
    if (index == -1) return -1;
    if (index < 0) index = 0;
    // Past the end the walk goes on from the front end once; a table without any playable row
    // gives -1 instead of searching for ever.
    bool wrapped = false;
    int32_t found = -1;
    for (;;) {
        if (index >= m_rowCount) {
            if (wrapped) return -1;
            wrapped = true;
            // FindPlayableStage hands in m_screensOnly itself, so reaching the end really switches
            // the mode off; the const queries hand in a copy and only look ahead.
            screensOnly = 0;
            index = kFrontEndRow;
            continue;
        }
        if (IsPlayable(index, screensOnly)) {
            found = index;
            break;
        }
        ++index;
    }
    // The group's first row is tested for its availability bit alone, not with IsPlayable. The row
    // found has that bit itself, so this cannot give -1.
    if (toGroupStart) found = FindGroupStart(m_table[found].group);
    return found;
}

int32_t CStageSequencer::FindPlayableStage(int32_t index, bool toGroupStart) {
    return SearchPlayable(index, toGroupStart, m_screensOnly);
}

int32_t CStageSequencer::FindGroupStart(int32_t group) const {
    for (int32_t i = 0; i < m_rowCount; ++i) {
        if (m_table[i].group == group && (m_table[i].availability & 1)) return i;
    }
    return -1;
}

// ---- Flow ------------------------------------------------------------------------------------

void CStageSequencer::SetStage(int32_t index, bool toGroupStart) {
    // Because the custom name is dropped here, SetCustomName has to follow SetStage or ClearStage.
    // m_multiPartActive is left as it is, so code leaving a multi-part stage clears it first;
    // otherwise NextStage would ask for another part.
    m_request = SR_RESTART;
    m_useCustomName = 0;
    if (index == -1) {
        m_current = -1;
    } else {
        m_current = FindPlayableStage(index, toGroupStart);
        if (const StageRecord* row = GetCurrentRow()) {
            SetInterfaceMode(row->type == STAGE_FRONTEND ? IM_FRONTEND : IM_PLAY);
        }
    }
    // Has to follow the change of m_current, since the part name is built from the current row.
    if (GetCurrentType() == STAGE_MULTIPART) StartParts();
    RecountLevelNumber();
}

// Counts the level rows before the current one, available or not. With levels in rows 8 and 10 and
// row 10 current, the number is 1; with no row current it is 0.
void CStageSequencer::RecountLevelNumber() {
    int16_t count = 0;
    for (int32_t i = 0; i < m_current && i < m_rowCount; ++i) {
        if (m_table[i].type == STAGE_LEVEL) ++count;
    }
    m_levelNumber = count;
}

void CStageSequencer::NextStage() {
    if (m_multiPartActive) {
        NextPart();
        return;
    }
    if (m_attractActive) {
        // EndAttract returns early when the idle row is not available, so the front end is asked
        // for again here.
        EndAttract();
        GoToFrontEnd();
        return;
    }
    if (IsFrontEnd()) {
        GoToFrontEnd();
        return;
    }
    SetStage(m_current + 1, false);
    // GetCurrentType also reports STAGE_END when no row is current, so a search that found nothing
    // ends up here.
    if (GetCurrentType() == STAGE_END) GoToFrontEnd();
}

void CStageSequencer::SkipStage() {
    // Cleared first so that NextStage leaves the whole stage instead of going to its next part.
    m_multiPartActive = 0;
    if (m_attractActive) {
        SetStage(kAttractStageRow, false);
    } else {
        NextStage();
    }
}

void CStageSequencer::RestartStage(bool toGroupStart) {
    ServiceTrace("StageSequencer::RestartStage %d", toGroupStart ? 1 : 0);
    const int32_t before = m_current;
    SetStage(m_current, toGroupStart);
    // Only a restart that lands on the same level row is reported to the mission; a jump back to
    // the group's start is not.
    if (m_current == before && GetCurrentType() == STAGE_LEVEL && g_pMission) g_pMission->levelRestarted = 1;
    m_request = SR_RESTART;
}

void CStageSequencer::GoToFrontEnd() {
    SetStage(IsRowType(kFrontEndRow, STAGE_FRONTEND) ? kFrontEndRow : 0, false);
}

void CStageSequencer::GoToStart() {
    if (IsRowType(kFirstScreenRow, STAGE_SCREEN)) {
        SetStage(kFirstScreenRow, false);
    } else {
        GoToFrontEnd();
    }
}

void CStageSequencer::PlayScreensOnly() {
    if (m_screensOnly) return;
    // Set before SetStage, whose search then accepts screen rows only.
    m_screensOnly = 1;
    SetStage(kFirstScreenRow, false);
}

void CStageSequencer::SetCustomName(const char* name) {
    std::snprintf(m_customName, sizeof m_customName, "%s", name ? name : "");
    m_useCustomName = 1;
}

bool CStageSequencer::FindStageByName(const char* name, bool toGroupStart) {
    if (name) {
        for (int32_t i = 0; i < m_rowCount; ++i) {
            if (m_table[i].name && StrEqualNoCase(m_table[i].name, name)) {
                // Asking for a stage by name unlocks it in the live table, since the search in
                // SetStage would otherwise pass it over.
                m_table[i].availability |= 1;
                SetStage(i, toGroupStart);
                return true;
            }
        }
    }
    // An unknown name leaves no row current, whereas FindStageByHash keeps the current row when it
    // finds nothing.
    SetStage(-1, false);
    return false;
}

bool CStageSequencer::FindStageByHash(uint32_t nameHash, bool toGroupStart) {
    const int32_t index = FindStageIndexByHash(nameHash);
    if (index < 0) return false;
    m_table[index].availability |= 1;
    SetStage(index, toGroupStart);
    return true;
}

// ---- Idle sequence ---------------------------------------------------------------------------

int32_t CStageSequencer::CheckAttract() {
    const float idle = InputGetIdleTime();
    if (!m_attractActive) {
        // Exactly 60 seconds does not start the sequence, yet ends one that is running.
        if (idle > kAttractIdleSeconds) StartAttract();
    } else if (idle <= kAttractIdleSeconds && IsStageAvailable(kAttractRow)) {
        m_attractActive = 0;
        m_multiPartActive = 0;
        GoToFrontEnd();
    }
    return m_attractActive;
}

void CStageSequencer::StartAttract() {
    // These tests match those of IsPlayable, so SetStage lands on the idle row itself and not on a
    // later one.
    if (m_rowCount <= kAttractRow || !IsStageAvailable(kAttractRow) || !IsFrontEnd()) return;
    if (m_screensOnly && m_table[kAttractRow].type != STAGE_SCREEN) return;
    m_attractStart = GameMilliseconds();
    SetStage(kAttractRow, false);
    m_attractActive = 1;
}

void CStageSequencer::EndAttract() {
    if (!IsStageAvailable(kAttractRow)) return;
    m_attractActive = 0;
    m_multiPartActive = 0;
    GoToFrontEnd();
}

// ---- Queries ---------------------------------------------------------------------------------

const char* CStageSequencer::GetStageName() const {
    const StageRecord* row = GetCurrentRow();
    if (!row) return m_customName;
    if (row->type == STAGE_MULTIPART) return m_partName;
    return row->name;
}

// Null unless the current row is a level or, with no row current, a custom name is in use.
const char* CStageSequencer::GetLevelModuleName() const {
    const StageRecord* row = GetCurrentRow();
    if (row) return row->type == STAGE_LEVEL ? row->name : nullptr;
    return m_useCustomName ? m_customName : nullptr;
}

int32_t CStageSequencer::GetCurrentType() const {
    const StageRecord* row = GetCurrentRow();
    return row ? row->type : STAGE_END;
}

uint32_t CStageSequencer::GetCurrentNameHash() const {
    const StageRecord* row = GetCurrentRow();
    return row ? RowHash(*row) : 0;
}

bool CStageSequencer::IsFrontEnd() const { return GetCurrentType() == STAGE_FRONTEND; }

int32_t CStageSequencer::FindStageIndexByHash(uint32_t nameHash) const {
    for (int32_t i = 0; i < m_rowCount; ++i) {
        if (m_table[i].name && RowHash(m_table[i]) == nameHash) return i;
    }
    return -1;
}

uint32_t CStageSequencer::GetDisplayNameId(uint32_t nameHash) const {
    // 0xFFFFFFFF is the -1 of GetNextLevelHash as an unsigned value. On the last level it gives a
    // fixed name id instead of 0.
    if (nameHash == 0xFFFFFFFFu && HasFlag(SF_LASTLEVEL)) return kLastLevelNextNameId;
    const StageRecord* row = GetRow(FindStageIndexByHash(nameHash));
    return row ? row->displayNameId : 0;
}

int32_t CStageSequencer::GetNextStageHash() const {
    int32_t screensOnly = m_screensOnly;
    const StageRecord* row = GetRow(SearchPlayable(m_current + 1, false, screensOnly));
    return row ? static_cast<int32_t>(RowHash(*row)) : -1;
}

// Starts from the row with the given hash, not from the current row, and passes over playable rows
// that are not levels.
int32_t CStageSequencer::GetNextLevelHash(uint32_t nameHash) const {
    int32_t index = FindStageIndexByHash(nameHash);
    if (index < 0 || (m_table[index].flags & SF_LASTLEVEL)) return -1;
    int32_t screensOnly = m_screensOnly;
    for (;;) {
        const int32_t next = SearchPlayable(index + 1, false, screensOnly);
        // A search that went round past the end has found no later level.
        if (next <= index) return -1;
        if (m_table[next].type == STAGE_LEVEL) return static_cast<int32_t>(RowHash(m_table[next]));
        index = next;
    }
}

int32_t CStageSequencer::CountAvailableLevels() {
    m_availableLevels = 0;
    for (int32_t i = 0; i < m_rowCount; ++i) {
        if (m_table[i].type == STAGE_LEVEL && (m_table[i].availability & 1)) ++m_availableLevels;
    }
    return m_availableLevels;
}

int32_t CStageSequencer::CountAvailableScreens() {
    m_availableScreens = 0;
    for (int32_t i = 0; i < m_rowCount; ++i) {
        if (m_table[i].type == STAGE_SCREEN && (m_table[i].availability & 1)) ++m_availableScreens;
    }
    return m_availableScreens;
}

// n counts from 0 and drops only at available levels: with n = 1 the first one lowers it to 0 and
// the second is returned. A negative or too large n gives null.
const StageRecord* CStageSequencer::GetAvailableLevel(int32_t n) const {
    for (int32_t i = 0; i < m_rowCount; ++i) {
        if (m_table[i].type == STAGE_LEVEL && (m_table[i].availability & 1) && n-- == 0) return &m_table[i];
    }
    return nullptr;
}

int32_t CStageSequencer::HasFlag(int32_t flag) const {
    const StageRecord* row = GetCurrentRow();
    return row && (row->flags & flag) ? 1 : 0;
}

// ---- Stage timer -----------------------------------------------------------------------------

uint32_t CStageSequencer::GetTimeLimit() const {
    const StageRecord* row = GetCurrentRow();
    return row ? row->timeLimit : 600;
}

// Shows the full limit until the first update, so 90 seconds reads 1:30. State 1 means running;
// UpdateStageTimer sets 0 once time is up.
void CStageSequencer::ResetStageTimer() {
    m_timerLastTick = 0;
    m_timerElapsedMs = 0;
    m_timerRemaining = 0;
    m_timerPaused = 0;
    m_timerMinutes = GetTimeLimit() / 60;
    m_timerSeconds = GetTimeLimit() % 60;
    m_timerState = 1;
}

void CStageSequencer::UpdateStageTimer() {
    if (m_timerPaused == 1) {
        m_timerLastTick = 0;
        return;
    }
    const uint32_t now = GameMilliseconds();
    // The first frame after a start or a pause only takes the time, so that paused time is
    // never counted.
    if (m_timerLastTick == 0) {
        m_timerLastTick = now;
        return;
    }
    // Once the mission has an outcome, the displayed time stays frozen.
    if (g_pMission && g_pMission->GetOutcome() != 0) return;
    // Whole milliseconds are summed so that parts of a second are not lost between frames. The
    // unsigned difference stays right when the clock wraps round.
    m_timerElapsedMs += now - m_timerLastTick;
    m_timerLastTick = now;
    const uint32_t elapsedSeconds = m_timerElapsedMs / 1000;
    const uint32_t limit = GetTimeLimit();
    // At exactly the limit the display reads 0:00 but the state stays 1; time is up one full
    // second later. With a limit of 600, 75400 ms gives 75 seconds used, 525 left, shown as 8:45.
    if (elapsedSeconds > limit) {
        m_timerRemaining = 0;
        m_timerMinutes = 0;
        m_timerSeconds = 0;
        m_timerState = 0;
    } else {
        m_timerRemaining = limit - elapsedSeconds;
        m_timerMinutes = m_timerRemaining / 60;
        m_timerSeconds = m_timerRemaining % 60;
    }
}

// ---- Multi-part stages -----------------------------------------------------------------------

void CStageSequencer::StartParts() {
    m_multiPartActive = 1;
    m_partNumber = 1;
    RebuildPartName();
}

void CStageSequencer::NextPart() {
    // There is no upper bound here: parts go on until EndParts, SkipStage or EndAttract clears
    // m_multiPartActive.
    ++m_partNumber;
    RebuildPartName();
    m_request = SR_RESTART;
}

void CStageSequencer::RebuildPartName() {
    const StageRecord* row = GetCurrentRow();
    // The number follows the stem directly, so stem "part" gives "part1" and later "part10". A
    // name too long for the buffer is cut, losing the number first.
    std::snprintf(m_partName, sizeof m_partName, "%s%01d", row && row->name ? row->name : "", m_partNumber);
}
