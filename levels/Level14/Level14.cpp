// Level14: the set-up, the first frame, the per-frame checks, the carriages and their passengers,
// the companion and the end jump.
#include "levels/Level14/Level14.h"

#include "levels/frame/LevelSpeech.h"

// The level's progress is kept in this one block: flags, timers, carriage, listed passengers and
// the two inspections' stops. ResetLevelState gives it its starting values, and
// ValidateLoadedState range-checks the words used as indexes. Module variables outside it, such as
// the banks, objectiveKeys and cameraShakeStarted, have to be set again by the set-up code.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 720)

Level14Banks banks;
// Filled by SetUpObjectives with the key the game returns for each row, cut to one byte. Mission
// calls need this key, not the OBJ_ number itself.
uint8_t objectiveKeys[OBJ_COUNT];

// The position in this list is an identity: idleTimerOn[i] and idleTimerLeft[i] belong to
// listedUnits[i], and searches limited to kIdleCount see only the front of the list. Reordering
// it, or moving a unit across that limit, changes who gets an idle timer. Unit 186 stands at index
// 4 and 185 at index 5.
const int32_t kInitialListedUnits[kListedCount] = {187, 188, 184, 183, 186, 185, 229, 164, 105, 104, 103, 128, 39, 72, 134};

namespace {

// Default lengths in seconds, entry n for timer n, handed to the shared timer code through
// Timers(). Timer 20, the companion hint, has 10 and timer 21 has 2. Timers 12, 13, 14 and 22 are
// also started with random lengths through StartTimerFor.
const float timerLengths[kTimerCount] = {4.0f, 4.0f,  2.0f,  2.0f,  1.0f,  2.0f,  10.0f, 1.0f,
                                         0.5f, 15.0f, 3.0f,  6.0f,  5.0f,  14.0f, 14.0f, 3.0f,
                                         30.0f, 30.0f, 2.5f, 8.0f, 10.0f, 2.0f,  1.0f,  3.0f};

const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"TRAIN_DEATH", "Train_Death.prs"},
    {"PELLAM_JUMP", "Pellam_Jump.prs"},
    {"KESSARY_JUMP", "Kessary_Jump.prs"},
    {"PELLAM_JUMP_HOLD_POSE", "Pellam_Jump_Hold_Pose.prs"},
    {"SIT_SHOW_TICKET", "Sat_Show_Ticket.prs"},
    {"JUMP_ACTION", "Jump.prs"},
    {"STANDING_GIVE_STOP_SIGNAL", "upright_signal_stop.prs"},
    {"SAT_TALKING00", "sat_talking00.prs"},
    {"SAT_TALKING01", "sat_talking01.prs"},
    {"LOOK_AT_NOTICE_START", "Look_at_Notice_start.prs"},
    {"LOOK_AT_NOTICE_MID", "Look_at_Notice_mid.prs"},
    {"LOOK_AT_NOTICE_END", "Look_at_Notice_end.prs"},
    {"SURRENDER", "Surrender_Kessary.prs"},
    {"SURRENDER_2", "Upright_Surrender.prs"},
};

// The game writes each line's key animation into the table, so it is not const.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// The first-class guard's papers check: the game keeps the set's address for the level.
IdCheckLines firstClassLines = {nullptr, {849, 849, 769, 851}};

OwAnim* pistonsAnim = nullptr;
OwAnim* wheelAnim = nullptr;
// Lives outside levelState and is cleared by ResetLevelState, so the first UpdateLevel after a
// level load starts the shake effect before later updates adjust its strength.
int32_t cameraShakeStarted = 0;

struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;   // -1: a value instead
    int32_t value;
};
// Indexed by the OBJ_ constants, so the row order must follow them. A row has either a unit or a
// value: the first row has unit -1 and passes the value 55, the second has unit 69 and its value 0
// is not used.
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA52Eu, 51, 0xE94DB9DCu, -1, 55}, {0x969DA5F5u, 50, 0x5D1C5E4Cu, 69, 0},
    {0x969DA575u, 51, 0x5E7133F0u, 86, 0},  {0x969DA52Eu, 51, 0xE94DB9DCu, -1, 55},
    {0x969DA598u, 51, 0x8734AD84u, 46, 0},
};

void SetActive(const int32_t* units, int32_t count, bool on) {
    for (int32_t i = 0; i < count; ++i) {
        if (on) {
            Game->HLOActivate(units[i]);
        } else {
            Game->HLODeactivate(units[i]);
        }
    }
}

bool In(int32_t region) { return Game->UnitInRegion(kPlayer, region) == 1; }
bool Follows() { return Game->UnitGetCurrentBehaviour(kCompanion) == 6; }

// Runs in LevelInit before anything else reads the state. The value -1 means "nobody" for the
// speakers and the current passenger, where 0 would be a valid index or unit, so those fields
// cannot simply be zeroed with the rest.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) {
        s.timerOn[i] = 0;
        s.timerLeft[i] = 0.0f;
    }
    s.progressFlags = 0;
    s.sceneFlags = 0;
    s.trackedLine = 0;
    s.hideWaypoint = 0;
    s.hideRegion = 0;
    s.companionHeld = 0;
    s.trackedLineBank = 0;
    s.reserved512 = 0;
    s.cutScene = 0;
    s.gestapoLosses = 0;
    firstFrameDone = 0;
    cameraShakeStarted = 0;
    // The mask clears the low 21 bits and then sets the four starting flags; bits above the mask
    // keep their old value.
    s.trainFlags = (s.trainFlags & ~0x1FFFFFu) | TF_INSIDE | TF_HITS_CHECKED | TF_PLAYER_ARMED | TF_GESTAPO_ABSENT;
    s.carriage = 3;
    s.trackedSpeaker = -1;
    s.currentPassenger = -1;
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
    s.scriptRunning = 2;
    for (int32_t& word : s.reserved460) word = 0;
    ResetHitTimes();
    for (int32_t i = 0; i < kListedCount; ++i) s.listedUnits[i] = kInitialListedUnits[i];
    for (int32_t& stop : s.stopOccupied) stop = 0;
}

// Each objective is added first, because the note and the unit or value are attached through the
// key that MissionAddObjective returns. Objective A is shown here at once; FirstHalf shows B and
// SecondHalf shows D as the level moves on.
void SetUpObjectives() {
    Game->MissionSetMapView(49, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 49, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
    Game->MissionShowObjective(Objective(OBJ_A), 0);
}

// Groups the spawn points and the units into kinds 1 to 5, the numbers that EnableSpawnKind and
// DisableSpawnKind take. A kind may own several points: kind 4 has 145, 146, 149 and 151. The
// points of kinds 1 to 3 get no follow-up target, while those of kinds 4 and 5 are given the
// player.
void RegisterSpawnPoints() {
    const struct {
        int32_t point;
        int32_t kind;
    } points[] = {{129, 1}, {134, 2}, {133, 3}, {145, 4}, {146, 4}, {149, 4},
                  {151, 4}, {144, 5}, {147, 5}, {148, 5}, {150, 5}};
    for (const auto& p : points) Game->SpawnPointAdd(p.point, p.kind);
    const struct {
        int32_t unit;
        int32_t kind;
    } units[] = {{170, 1}, {172, 2}, {173, 3}, {175, 4}, {50, 5}};
    for (const auto& u : units) Game->SpawnPointAddUnit(u.unit, u.kind);
    static const int32_t kGuardPoints[] = {129, 134, 133};
    for (const int32_t point : kGuardPoints) Game->SpawnPointSetFollowUp(point, 0, 0);
    static const int32_t kAlarmPoints[] = {145, 146, 149, 151, 144, 147, 148, 150};
    for (const int32_t point : kAlarmPoints) Game->SpawnPointSetFollowUp(point, 1, kPlayer);
}

// The ranges give the wheel animation to 34 models: 190 to 193, 196 to 215, 216 to 224 and 227.
// Models 194, 195 and 225 fall in the gaps and are left alone, and 226 takes the pistons instead.
// Both animations must have been loaded by LevelInit.
void SetUpTrainAnims() {
    Game->HLOPlayModelAnim(226, pistonsAnim, -99999);
    const auto wheel = [](int32_t model) { Game->HLOPlayModelAnim(model, wheelAnim, -99999); };
    for (int32_t model = 193; model >= 190; --model) wheel(model);
    for (int32_t model = 196; model <= 215; ++model) wheel(model);
    wheel(227);
    for (int32_t model = 216; model <= 224; ++model) wheel(model);
}

// Registers the seats with the game. Each seat number used by StartMission, PopulateCarriage and
// SeatRearCarriage is in this list, so a passenger moved to a new seat needs that seat added here
// too.
void SetUpChairs() {
    const int32_t seats[] = {101, 96, 98, 100, 99, 97, 86, 95, 94, 85, 93, 92, 91, 90, 89, 88, 87, 159, 158, 160, 183, 60, 59};
    for (const int32_t seat : seats) Game->SeatAdd(seat);
}

// The first and last lists hold the same ten units in a different order. Unit 164 and the four who
// stand in the rear carriages (128, 39, 72 and 134) are listed passengers too, but are left out of
// both.
void SetUpRentaMob() {
    static const int32_t kDistracted[] = {187, 188, 184, 183, 186, 185, 229, 105, 104, 103};
    for (const int32_t unit : kDistracted) Game->UnitStartDistracted(unit, 200);
    static const int32_t kFlaggedF[] = {184, 183, 229};
    for (const int32_t unit : kFlaggedF) Game->UnitSetFlagF(unit, 1);
    static const int32_t kSeatedState[] = {187, 188, 184, 183, 229, 185, 186, 105, 104, 103};
    for (const int32_t unit : kSeatedState) Game->UnitSetAIState(unit, 13);
}

void SetUpFirstClassCheckpoint() {
    Game->RegionSetKindOff(3, 2);
    Game->RegionSetKindOn(4, 2);
    // The bank exists only once LevelInit has loaded it, so it cannot be in the static
    // initialiser. It is filled in before the address of the set goes to the game for both
    // regions.
    firstClassLines.bank = banks.level;
    Game->UnitCheckIdInRegion(128, 3, &firstClassLines);
    Game->UnitCheckIdInRegion(128, 4, &firstClassLines);
}

// ---- Passengers ---------------------------------------------------------------------------------

// The listed position of a unit among the first n entries, -1 when it is not listed.
int32_t ListedIndex(int32_t unit, int32_t n) {
    // Removed passengers leave -1 in the list, so a search for -1 would otherwise find an emptied
    // slot and report it as a listed unit.
    if (unit == -1) return -1;
    for (int32_t i = 0; i < n; ++i) {
        if (levelState.listedUnits[i] == unit) return i;
    }
    return -1;
}

// r out of 0..9 (a game answering outside its range) reads as the nearest end.
int32_t TableRoll(int32_t r) { return r < 0 ? 0 : (r > 9 ? 9 : r); }

// Fright or a weapon in the player's hands overrides the tables and gives 165, which
// PlayIdleAction handles differently from the other results. Otherwise each table entry stands for
// one chance in ten: units 183, 184 and 229 get 163 in four rolls of ten, 164 in four and 291 in
// two.
int32_t ChooseIdleAction(int32_t unit) {
    if ((levelState.sceneFlags & SF_PASSENGERS_FRIGHTENED) || PlayerHoldsWeapon()) return 165;
    const int32_t r = TableRoll(Game->RandomInt(0, 9));
    if (unit == 183 || unit == 184 || unit == 229) {
        static const int32_t kTable[10] = {163, 163, 163, 163, 164, 164, 164, 164, 291, 291};
        return kTable[r];
    }
    if (unit == 185) {
        static const int32_t kTable[10] = {167, 156, 160, 160, 160, 160, 226, 226, 227, 159};
        return kTable[r];
    }
    // Unit 186 uses this table only while 185 is in movement state 176, so the two act as a pair.
    // At other times 186 falls through to the general table below.
    if (unit == 186 && Game->UnitGetMovementState(185) == 176) {
        static const int32_t kTable[10] = {167, 167, 161, 161, 161, 162, 162, 162, 159, 159};
        return kTable[r];
    }
    static const int32_t kTable[10] = {159, 159, 159, 159, 227, 227, 226, 226, 156, 167};
    return kTable[r];
}

// Brings a listed passenger back whatever state he was left in: a dead one is respawned, then he
// is activated, placed at the seat and seated before his first idle action starts. A unit taken
// out by RemoveListed is refused at the top and so stays away when carriages are filled again. If
// the seat is one of the inspection stops, that stop is marked occupied.
void SeatPassenger(int32_t unit, int32_t seat) {
    if (ListedIndex(unit, kListedCount) < 0) return;
    if (Game->UnitIsDead(unit) == 1) Game->UnitRespawn(unit, -1);
    Game->HLOActivate(unit);
    Game->UnitPlaceAtWaypointAndForget(unit, seat);
    Game->SeatSitDown(seat, unit, 1);
    PlayIdleAction(unit);
    const int32_t stop = StopOfSeat(seat);
    if (stop >= 0) levelState.stopOccupied[stop] = 1;
}

// The guards and the passenger of the rear carriages, standing rather than seated.
bool PrepareStanding(int32_t unit) {
    if (ListedIndex(unit, kListedCount) < 0) return false;
    if (Game->UnitIsDead(unit) == 1) Game->UnitRespawn(unit, -1);
    Game->HLOActivate(unit);
    return true;
}

// The unit is placed on the waypoint and also given it as its current one, so its route begins
// where it stands. Nothing happens to a unit that is no longer listed.
void StandOnRoute(int32_t unit, int32_t waypoint) {
    if (!PrepareStanding(unit)) return;
    Game->UnitPlaceAtWaypointAndForget(unit, waypoint);
    Game->UnitSetWaypoint(unit, waypoint);
    Game->UnitSetAIState(unit, 0);
}

void SeatRearCarriage() {
    LevelState& s = levelState;
    SeatPassenger(184, 160);
    SeatPassenger(185, 159);
    SeatPassenger(186, 158);
    // Once item 69 is taken only the three seated passengers return. The four standing units were
    // deactivated by PopulateCarriage just before and remain so.
    if (s.progressFlags & PF_ITEM69_TAKEN) return;
    if (PrepareStanding(128)) {
        // Waypoint 143 is also the home waypoint FirstHalf gives the guard when the checkpoint is
        // cleared, so filling the carriage again does not put him back at his checking post at
        // 142.
        Game->UnitPlaceAtWaypointAndForget(128, (s.progressFlags & PF_CHECKPOINT_CLEARED) ? 143 : 142);
    }
    StandOnRoute(39, 63);
    if (PrepareStanding(72)) Game->UnitRequestAction(72, 288);
    StandOnRoute(134, 81);
}

// ---- Passengers' lines ----------------------------------------------------------------------------

struct CommentRow {
    int32_t carriage;
    // While the player stands in one of these regions the passengers of that carriage keep quiet.
    // Both PassengerComment and AmbientChat, through PlayerInCarriageRegions, use them; -1 marks
    // an unused place.
    int32_t skipRegions[2];
    // Speakers by roll: the roll's upper bound (inclusive), speaker, line.
    struct {
        int32_t upTo;
        int32_t speaker;
        int32_t line;
    } speakers[4];
};
const CommentRow kComments[] = {
    {1, {37, -1}, {{3, 188, 772}, {6, 187, 772}, {9, 184, 771}, {-1, 0, 0}}},
    {2, {37, 36}, {{2, 183, 773}, {5, 188, 772}, {7, 187, 772}, {9, 184, 771}}},
    {3, {36, 35}, {{2, 183, 773}, {5, 186, 772}, {7, 185, 772}, {9, 184, 771}}},
    {4, {35, 34}, {{4, 188, 772}, {9, 183, 773}, {-1, 0, 0}, {-1, 0, 0}}},
    {6, {31, 30}, {{3, 185, 772}, {6, 186, 772}, {9, 184, 771}, {-1, 0, 0}}},
};

// Handler of timer 12. It arms the timer again before any of the early returns, so the comments
// keep being tried every 5 to 10 seconds even when this attempt stays silent.
void PassengerComment() {
    LevelState& s = levelState;
    StartTimerFor(12, Game->RandomFloat(5.0f, 10.0f));
    if (!(s.sceneFlags & SF_PASSENGERS_FRIGHTENED) && !PlayerHoldsWeapon()) return;
    const int32_t r = TableRoll(Game->RandomInt(0, 9));
    for (const CommentRow& row : kComments) {
        if (row.carriage != s.carriage) continue;
        for (const int32_t region : row.skipRegions) {
            if (region >= 0 && Game->PlayerInRegion(region) == 1) return;
        }
        for (const auto& pick : row.speakers) {
            if (pick.upTo < r) continue;
            // The roll settles on one speaker. If he is not within 400 of the player nobody speaks
            // this time, and no other passenger is tried.
            if (Game->UnitsWithinRange(kPlayer, pick.speaker, 400.0f, 1) == 1) {
                StopAmbientLine();
                Game->UnitStopSpeech(pick.speaker);
                Game->UnitSayDefault(pick.speaker, pick.line, banks.speech, 600.0f);
            }
            return;
        }
    }
}

bool PlayerInCarriageRegions() {
    for (const CommentRow& row : kComments) {
        if (row.carriage != levelState.carriage) continue;
        for (const int32_t region : row.skipRegions) {
            if (region >= 0 && Game->PlayerInRegion(region) == 1) return true;
        }
    }
    return false;
}

// Handler of timer 22, in which the nearest suitable passenger says a quiet line. Once the
// passengers are frightened it returns without arming the timer again, which ends the chat. In the
// other cases where nobody may speak it still tries again after 1 to 4 seconds.
void AmbientChat() {
    LevelState& s = levelState;
    if (s.sceneFlags & SF_PASSENGERS_FRIGHTENED) return;
    const int32_t current = s.currentPassenger;
    // A check counts as under way when the current stop is a real one, not -1, the player or the
    // companion, and neither timer 2 nor timer 3 is running.
    const bool passengerChecked = current != -1 && current != kPlayer && current != kCompanion && !TimerOn(2) && !TimerOn(3);
    if (!PlayerHoldsWeapon() && !passengerChecked && TrackedLine() == 0 && s.ambientSpeaker == -1 &&
        !PlayerInCarriageRegions()) {
        static const int32_t kWide[4] = {185, 186, 184, 229};
        // Units 184 and 229 are considered only in carriage 3; elsewhere the first two entries,
        // 185 and 186, are the candidates. The random start decides between candidates at equal
        // distance, since a later one must be strictly nearer to win.
        const int32_t n = s.carriage == 3 ? 4 : 2;
        int32_t start = Game->RandomInt(0, n - 1);
        if (start < 0 || start >= n) start = 0;
        float best = 400.0f;
        int32_t winner = -1;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t candidate = kWide[(start + k) % n];
            if (Game->HLOIsActive(candidate) != 1) continue;
            // A candidate the game cannot measure keeps this distance and is never chosen.
            float distance = best;
            if (Game->UnitsDistance(kPlayer, candidate, &distance, 1) != 1) continue;
            if (distance < best && candidate != s.lastAmbientSpeaker) {
                best = distance;
                winner = candidate;
            }
        }
        // Stored even when nobody was chosen. The last speaker is passed over once, and the -1
        // from that round makes him eligible again, so a lone passenger in reach can speak at
        // every second attempt but not twice running.
        s.lastAmbientSpeaker = winner;
        if (winner != -1) {
            Game->UnitSayDefault(winner, (winner == 184 || winner == 229) ? 2725 : 1797, banks.speech, 200.0f);
            s.ambientSpeaker = winner;
        }
    }
    StartTimerFor(22, Game->RandomFloat(1.0f, 4.0f));
}

// ---- The carriages ----------------------------------------------------------------------------------

struct AutoClose {
    // While this flag is set in trainFlags the door is not closed automatically again, so a door
    // the player reopens stays open.
    uint32_t bit;
    int32_t region;
    int32_t door;
};
struct CarriageMove {
    int32_t in;
    // Keeps the carriage from flipping back and forth where two regions overlap. Going from 1 to 2
    // needs region 39 without 40, and going back needs 40 without 39, so a player standing in both
    // changes nothing.
    int32_t notIn;  // -1: no condition
    int32_t to;
    int32_t doors[2];  // -1: none
};
struct CarriageRow {
    AutoClose closes[2];
    CarriageMove moves[2];
};
constexpr AutoClose kNoClose = {0, -1, -1};
constexpr CarriageMove kNoMove = {-1, -1, 0, {-1, -1}};
// Row n describes carriage n + 1. From carriage 2, for example, being in region 42 but not in 39
// leads to carriage 3 and closes doors 96 and 97 behind the player.
const CarriageRow kCarriages[7] = {
    {{{TF_DOOR94_CLOSED, 57, 94}, kNoClose}, {{39, 40, 2, {94, 95}}, kNoMove}},
    {{{TF_DOOR95_CLOSED, 56, 95}, {TF_DOOR96_CLOSED, 55, 96}}, {{40, 39, 1, {94, 95}}, {42, 39, 3, {96, 97}}}},
    {{{TF_DOOR97_CLOSED, 54, 97}, {TF_DOOR91_CLOSED, 59, 91}}, {{41, 42, 2, {96, 97}}, {43, 44, 4, {91, 92}}}},
    {{{TF_DOOR92_CLOSED, 58, 92}, {TF_DOOR98_CLOSED, 60, 98}}, {{28, -1, 5, {98, -1}}, {44, 43, 3, {91, 92}}}},
    {{kNoClose, kNoClose}, {{45, -1, 4, {98, -1}}, {46, -1, 6, {-1, -1}}}},
    {{kNoClose, kNoClose}, {{48, 47, 7, {-1, -1}}, {10, -1, 5, {-1, -1}}}},
    {{kNoClose, kNoClose}, {{47, 48, 6, {-1, -1}}, kNoMove}},
};

uint32_t DoorBit(int32_t door) {
    switch (door) {
    case 94: return TF_DOOR94_CLOSED;
    case 95: return TF_DOOR95_CLOSED;
    case 96: return TF_DOOR96_CLOSED;
    case 97: return TF_DOOR97_CLOSED;
    case 91: return TF_DOOR91_CLOSED;
    case 92: return TF_DOOR92_CLOSED;
    case 98: return TF_DOOR98_CLOSED;
    default: return 0;
    }
}

// Tracks which carriage the player is in. It first closes doors he has walked away from, then
// makes at most one move per update, which shuts the connecting doors and fills the new carriage.
// Since people are placed only on such a move, a carriage change made elsewhere has to call
// PopulateCarriage itself. The range test at the top protects the table index.
void UpdateCarriage() {
    LevelState& s = levelState;
    if (s.carriage < 1 || s.carriage > 7) return;
    const CarriageRow& row = kCarriages[s.carriage - 1];
    for (const AutoClose& close : row.closes) {
        if (close.region < 0 || (s.trainFlags & close.bit)) continue;
        if (Game->PlayerInRegion(close.region) == 1 && Game->DoorIsOpen(close.door) == 1) {
            Game->DoorClose(close.door, 0);
            s.trainFlags |= close.bit;
        }
    }
    for (const CarriageMove& move : row.moves) {
        if (move.in < 0 || !In(move.in)) continue;
        if (move.notIn >= 0 && In(move.notIn)) continue;
        // Tested before s.carriage is overwritten, as it depends on the carriage being left. Two
        // seconds after the player goes from 5 to 6, timer 21 makes unit 134 speak, provided he is
        // alive now.
        if (s.carriage == 5 && move.to == 6 && Game->UnitIsDead(134) == 0) StartTimer(21);
        s.carriage = move.to;
        for (const int32_t door : move.doors) {
            if (door < 0) continue;
            Game->DoorClose(door, 0);
            s.trainFlags |= DoorBit(door);
        }
        PopulateCarriage(move.to);
        return;
    }
}

// ---- The per-frame checks -------------------------------------------------------------------------

void TriggerSS() {
    // Units 238 and 236 are taken away again by PopulateCarriage when the player enters carriage 1
    // after the alarm.
    static const int32_t kRoofSoldiers[] = {238, 236, 174};
    for (const int32_t unit : kRoofSoldiers) {
        Game->HLOActivate(unit);
        Game->UnitStartDistracted(unit, 65);
        Game->UnitSetDistractedMode1(unit);
    }
    EnableSpawnKind(2);
    EnableSpawnKind(3);
}

void SetAssaultPoint(int32_t unit, int32_t waypoint) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, waypoint);
    Game->UnitSetAssaultPoint(unit, 0, position);
}

void TriggerChaseTroops() {
    Game->HLOActivate(166);
    Game->HLOActivate(165);
    SetAssaultPoint(166, 124);
    SetAssaultPoint(165, 125);
    Game->UnitStartDistracted(166, 25);
    Game->UnitStartDistracted(165, 25);
    Game->UnitSetDistractedMode1(166);
    Game->UnitSetDistractedMode1(165);
}

void TriggerCarriageCAttack() {
    EnableSpawnKind(1);
    Game->HLOActivate(239);
    Game->UnitStartDistracted(239, 26);
    Game->UnitSetDistractedMode1(239);
    Game->UnitSetTarget(239, kPlayer);
    Game->UnitSetAIState(239, 2);
}

void SendSquad() {
    // Unit 165 belongs to the chase troops and may already be active, as the two triggers depend
    // on different regions and can come in either order.
    Game->HLODeactivate(165);
    Game->HLOActivate(140);
    Game->HLOActivate(141);
    Game->UnitStartDistracted(140, 25);
    Game->UnitStartDistracted(141, 25);
    Game->UnitSetDistractedMode3(140);
    Game->UnitSetDistractedMode3(141);
    MoveToWaypoint(140, 55);
    MoveToWaypoint(141, 55);
    Game->HLOSetFlag8(140);
    Game->HLOSetFlag8(141);
    Game->SetAlarmLevel(0, 1);
}

// Runs once item 69 is taken. Region 0 raises the alarm, and only after that do regions 7, 17 and
// 20 release their attackers, each guarded by its own progress flag so it happens once. The
// else-if chain lets at most one of these start per update; if two regions apply together, the
// second follows on the next update.
void SecondHalf() {
    LevelState& s = levelState;
    if (s.progressFlags & PF_ALARM) {
        if (!(s.progressFlags & PF_SQUAD_SENT) && In(7)) {
            SendSquad();
            s.progressFlags |= PF_SQUAD_SENT;
        } else if (!(s.progressFlags & PF_CHASE_RELEASED) && In(17)) {
            TriggerChaseTroops();
            s.progressFlags |= PF_CHASE_RELEASED;
        } else if (!(s.progressFlags & PF_CARRIAGE_C_ATTACK) && In(20)) {
            TriggerCarriageCAttack();
            s.progressFlags |= PF_CARRIAGE_C_ATTACK;
        }
    } else if (In(0)) {
        TriggerSS();
        StartTimer(12);
        // Makes the seated passengers choose an action now instead of waiting for their idle
        // timers to run out.
        AllPassengersReact();
        s.progressFlags |= PF_ALARM;
    }
    // Objective C completes on the first update after item 69, whatever the companion does.
    if (!(s.progressFlags & PF_OBJECTIVE_C_DONE)) {
        Game->MissionCompleteObjective(Objective(OBJ_C));
        Game->MissionShowObjective(Objective(OBJ_D), 1);
        s.progressFlags |= PF_OBJECTIVE_C_DONE;
    }
}

// Runs until item 69 is taken. The blocks are independent one-shot steps, each tested against its
// own flag, so the player may reach the regions in any order.
void FirstHalf() {
    LevelState& s = levelState;
    if (!(s.progressFlags & PF_OBJECTIVE_B) && In(19)) {
        Game->HudShowHint(0x6EFEBDCBu);
        Game->MissionCompleteObjective(Objective(OBJ_A));
        Game->MissionShowObjective(Objective(OBJ_B), 1);
        s.progressFlags |= PF_OBJECTIVE_B;
    }
    if (!(s.progressFlags & PF_CHECKPOINT_CLEARED)) {
        // Leaving the checkpoint takes two things: papers already passed and the player in region
        // 4. Only then are both check regions removed and the guard sent to his new post. Until
        // the papers are passed, standing in region 3 makes the guard target the player on every
        // update.
        if ((s.progressFlags & PF_PAPERS_PASSED) && In(4)) {
            Game->UnitClearTarget(128);
            Game->UnitSetHomeWaypoint(128, 143);
            Game->RegionSetKindOff(3, 0);
            Game->RegionSetKindOn(4, 0);
            Game->UnitRemoveCheckIdRegion(128, 3);
            Game->UnitRemoveCheckIdRegion(128, 4);
            s.progressFlags |= PF_CHECKPOINT_CLEARED;
        } else if (!(s.progressFlags & PF_PAPERS_PASSED) && In(3)) {
            Game->UnitSetTarget(128, kPlayer);
        }
    }
    if (!(s.progressFlags & PF_ARRIVAL_STARTED) && In(25) && Game->DetectionMonitorIsEnabled() == 0) {
        float collector[3] = {0.0f, 0.0f, 0.0f};
        float player[3] = {0.0f, 0.0f, 0.0f};
        // The collector takes part in the arrival only if he is alive, not captured, at a greater
        // third coordinate than the player and out of the player's sight. If any of these fails
        // the arrival starts with argument 1, meaning without him. The positions are read only
        // when the first two tests hold.
        bool withCollector = Game->UnitIsDead(kCollector) == 0 && Game->GruntIsCaptured(kCollector) == 0;
        if (withCollector) {
            Game->HLOGetPosition(collector, kCollector);
            Game->HLOGetPosition(player, kPlayer);
            withCollector = collector[2] > player[2] && Game->UnitCanSee(kPlayer, kCollector, 1, 0) == 0;
        }
        Game->UnitClearTarget(kCollector);
        // Stops UpdateLevel from running the collector's check any further. PF_ARRIVAL_STARTED,
        // set just below, also shuts off the other way to start the arrival, the TF_ARRIVAL_DUE
        // test in UpdateLevel.
        s.progressFlags &= ~PF_COLLECTOR_INSPECTING;
        StartGestapoArrival(withCollector ? 0 : 1);
        s.progressFlags |= PF_ARRIVAL_STARTED;
    }
    if (!(s.progressFlags & PF_HINT_REGION_18) && In(18)) {
        Game->HudShowHint(0x5F09C274u);
        s.progressFlags |= PF_HINT_REGION_18;
    }
    if (!(s.sceneFlags & SF_MESSAGE_REGION_31) && In(31)) {
        Game->HudShowMessage(0x09E5C329u);
        s.sceneFlags |= SF_MESSAGE_REGION_31;
    }
}

// Quist's and Ormesby's comments when the player comes near with nobody inspecting close by.
void PrisonerComment(int32_t unit, uint32_t coolingBit, int32_t line, int32_t timer) {
    LevelState& s = levelState;
    if ((s.sceneFlags & (coolingBit | SF_WEAPON_TAKEN)) || Game->UnitsWithinRange(kPlayer, unit, 200.0f, 1) != 1 ||
        Game->UnitsWithinRange(kInspector, unit, 500.0f, 1) != 0 || Game->UnitsWithinRange(kCollector, unit, 500.0f, 1) != 0) {
        return;
    }
    Game->UnitFaceUnit(unit, kPlayer, 20);
    // Unit 103 speaks through the tracked line, which TrackedLine() reports and which holds back
    // ambient chat. The other prisoner's line is not tracked.
    if (unit == 103) {
        SayBlockingLine(unit, line);
    } else {
        StopAmbientLine();
        Game->UnitStopSpeech(unit);
        Game->UnitSayDefault(unit, line, banks.speech, 600.0f);
    }
    // The timer and the cooling flag must be a matching pair, because only that timer's case in
    // LevelTimerExpired clears the flag: 13 for unit 103 and 14 for unit 105. With a wrong pair
    // the prisoner would not comment again.
    StartTimerFor(timer, Game->RandomFloat(14.0f, 30.0f));
    s.sceneFlags |= coolingBit;
}

void ReleaseCompanion() {
    Game->UnitEndDistracted(kCompanion);
    Game->UnitSetBehaviourPriority(kCompanion, 5, 0);
    levelState.companionHeld = 0;
}

// Uses s.hideWaypoint as it stands, so Companion must have stored the waypoint of the player's
// hide region first. The companion stays held until ReleaseCompanion ends the distraction and
// gives back his behaviour priority.
void SendCompanionToHide() {
    LevelState& s = levelState;
    s.companionHeld = 1;
    Game->UnitStartDistracted(kCompanion, 200);
    Game->UnitSetWaypoint(kCompanion, s.hideWaypoint);
    Game->UnitSetAIState(kCompanion, 0);
    Game->UnitResumeWaypoints(kCompanion);
}

const int32_t kHideRegions[8] = {12, 21, 23, 13, 22, 14, 24, 15};
// Runs parallel to kHideRegions: a player hiding in region 21, at index 1, sends the companion to
// waypoint 112. If regions overlap, the one listed first wins.
const int32_t kHideWaypoints[8] = {138, 112, 140, 113, 139, 114, 141, 115};

bool CompanionInHideRegion() {
    for (const int32_t region : kHideRegions) {
        if (Game->UnitInRegion(kCompanion, region) == 1) return true;
    }
    return false;
}

// Makes the companion hide when the player does, over several updates. A following companion
// within 500 is first told to stop and marked as waiting; on a later update, when he no longer
// follows, he is sent to the waypoint and marked as held. Once he is in a hide region himself, or
// the player has left his, the part at the bottom releases him unless the roof rule keeps him.
void Companion(bool onRoof) {
    LevelState& s = levelState;
    // The waiting flag is tested too because a companion who has just been told to stop may show
    // neither behaviour 6 nor 5, and the step that sends him to hide would then not be reached.
    if (!Follows() && Game->UnitGetCurrentBehaviour(kCompanion) != 5 && !(s.sceneFlags & SF_COMPANION_WAITS)) return;
    const int32_t previous = s.hideRegion;
    int32_t found = -1;
    for (int32_t i = 0; i < 8 && found < 0; ++i) {
        if (In(kHideRegions[i])) found = i;
    }
    if (found >= 0) {
        s.hideRegion = kHideRegions[found];
        s.hideWaypoint = kHideWaypoints[found];
    } else {
        s.hideRegion = -1;
    }
    if (found >= 0 && !CompanionInHideRegion()) {
        if (s.sceneFlags & SF_COMPANION_WAITS) {
            if (!Follows()) {
                SendCompanionToHide();
                s.sceneFlags &= ~SF_COMPANION_WAITS;
            }
        } else if (s.companionHeld == 1 && Game->UnitGetAIState(kCompanion) != 3) {
            ReleaseCompanion();
        }
        if (Follows() && Game->UnitsWithinRange(kCompanion, kPlayer, 500.0f, 1) == 1) {
            if (s.companionHeld == 0 && !(s.sceneFlags & SF_COMPANION_WAITS)) {
                Game->UnitStopFollow(kCompanion);
                s.sceneFlags |= SF_COMPANION_WAITS;
            } else if (s.hideRegion != previous && s.hideRegion != -1 && Game->UnitGetAIState(kCompanion) == 3) {
                Game->UnitSetWaypoint(kCompanion, s.hideWaypoint);
            }
        }
        return;
    }
    // On the roof a companion within 1500 is held where he is. As soon as the player leaves the
    // roof or gets farther away, the same companionHeld flag lets the other branch release him.
    if (onRoof && Game->UnitsWithinRange(kPlayer, kCompanion, 1500.0f, 1) == 1) {
        if (s.companionHeld == 0) {
            s.companionHeld = 1;
            Game->UnitStartDistracted(kCompanion, 200);
        }
    } else if (s.companionHeld == 1) {
        ReleaseCompanion();
    }
}

// One update of normal play. Inspections come before the halves so that an arrival already due is
// started, and its flag set, before FirstHalf looks for its own reason to start one. Item 69
// decides which half runs, and the roof test further down feeds Companion.
void UpdateLevel() {
    LevelState& s = levelState;
    // 1. The companion stands up to follow: the hint is no longer needed.
    if (Game->UnitIsSeated(kCompanion) == 1 && Follows()) {
        s.sceneFlags |= SF_COMPANION_HINT_DONE;
        StopTimer(20);
        Game->SeatStandUp(kCompanion, 0);
    }
    if (s.progressFlags & PF_COLLECTOR_INSPECTING) UpdateCollectorCheck();
    if (!(s.progressFlags & PF_ARRIVAL_STARTED) && (s.trainFlags & TF_ARRIVAL_DUE) &&
        Game->DetectionMonitorIsEnabled() == 0) {
        s.progressFlags |= PF_ARRIVAL_STARTED;
        StartGestapoArrival((s.trainFlags & TF_ARRIVAL_WITHOUT_COLLECTOR) ? 1 : 0);
    }
    UpdateGestapoCheck();
    InspectionResumptions();
    PrisonerComment(103, SF_ORMESBY_COOLING, 776, 13);
    PrisonerComment(105, SF_QUIST_COOLING, 777, 14);
    if (s.progressFlags & PF_ITEM69_TAKEN) {
        SecondHalf();
    } else {
        FirstHalf();
    }
    // 9. Inside or outside the train, and the camera's shake there.
    float shake = 1.0f;
    bool onRoof = false;
    // Regions 5 and 6 both count as outside. Only 6 counts as the roof and raises the shake from 1
    // to 5; if the player is in both, region 5 wins.
    if (In(5)) {
        s.trainFlags &= ~TF_INSIDE;
    } else if (In(6)) {
        s.trainFlags &= ~TF_INSIDE;
        shake = 5.0f;
        onRoof = true;
    } else {
        s.trainFlags |= TF_INSIDE;
    }
    if (!cameraShakeStarted) {
        cameraShakeStarted = 1;
        Game->CameraStopShake(0);
        Game->CameraStartShakeC(shake, 0.0f, 0);
    } else {
        Game->CameraSetEffectValue(shake, 0);
    }
    if (!(s.sceneFlags & SF_239_ATTACKS) && (s.progressFlags & PF_CARRIAGE_C_ATTACK) &&
        Game->UnitsWithinRange(239, kPlayer, 300.0f, 1) == 1) {
        Game->UnitSetDistractedMode2(239);
        Game->UnitAttackFor(239, kPlayer, 21);
        s.sceneFlags |= SF_239_ATTACKS;
    }
    if (!(s.progressFlags & PF_HINT_REGIONS_26_27) && (In(26) || In(27))) {
        Game->HudShowHint(0x358ACD81u);
        s.progressFlags |= PF_HINT_REGIONS_26_27;
    }
    if (!(s.progressFlags & PF_HINT_REGION_28) && Follows() &&
        Game->UnitsWithinRange(kPlayer, kCompanion, 1500.0f, 1) == 1 && In(28)) {
        Game->HudShowHint(0x137FE5A7u);
        s.progressFlags |= PF_HINT_REGION_28;
    }
    Companion(onRoof);
    // 13. The AI alert opens and closes the alarm-response spawns.
    const int32_t monitor = Game->DetectionMonitorIsEnabled();
    // TF_ALERT remembers the last state, so the spawns open and close only when the alert changes.
    // Kinds 4 and 5 open only while the Gestapo is absent but are closed in either case. The
    // passengers become frightened only if the alarm is already raised when an alert begins; an
    // alert that started earlier does not frighten them until a new one begins.
    if (monitor == 1 && !(s.trainFlags & TF_ALERT)) {
        s.trainFlags |= TF_ALERT;
        if (s.trainFlags & TF_GESTAPO_ABSENT) {
            EnableSpawnKind(4);
            EnableSpawnKind(5);
        }
        if (!(s.sceneFlags & SF_PASSENGERS_FRIGHTENED) && (s.progressFlags & PF_ALARM)) {
            s.sceneFlags |= SF_PASSENGERS_FRIGHTENED;
        }
    } else if (monitor == 0 && (s.trainFlags & TF_ALERT)) {
        DisableSpawnKind(4);
        DisableSpawnKind(5);
        s.trainFlags &= ~TF_ALERT;
    }
}

// Counts down both sets of timers with the same elapsed time, so it must read the clock only once
// per call. A timer with 0.01 left and a step of 0.02 fires now, and the overshoot is dropped.
void UpdateTimers() {
    LevelState& s = levelState;
    const float dt = Game->TimeSince(&s.lastTickTime);
    for (int32_t i = 0; i < kIdleCount; ++i) {
        if (!s.idleTimerOn[i]) continue;
        s.idleTimerLeft[i] -= dt;
        if (s.idleTimerLeft[i] > 0.0f) continue;
        // Switched off before the action is played, because PlayIdleAction arms the same timer
        // again. If the passenger has been taken off the list the entry is -1, PlayIdleAction does
        // nothing and the timer stays off.
        s.idleTimerOn[i] = 0;
        PlayIdleAction(s.listedUnits[i]);
    }
    for (int32_t i = 0; i < kTimerCount; ++i) {
        if (!s.timerOn[i]) continue;
        s.timerLeft[i] -= dt;
        if (s.timerLeft[i] > 0.0f) continue;
        // Cleared before the handler runs, since handlers may restart their own timer, as
        // PassengerComment does with 12. Clearing it afterwards would wipe out that restart.
        s.timerOn[i] = 0;
        LevelTimerExpired(i);
    }
}

// Starts the closing cut-scene when item 69 is taken, the player is in region 1 and the companion
// is either following or there too. The end state is tested again although LevelUpdate has just
// done so, because UpdateLevel or a timer may have ended the mission in between. As the step can
// be repeated, anything added before StartCutScene must bear running more than once.
void CheckEndJump() {
    LevelState& s = levelState;
    if (Game->MissionGetEndState() != 0 || !(s.progressFlags & PF_ITEM69_TAKEN) || Game->PlayerInRegion(1) != 1) return;
    if (!Follows() && Game->UnitInRegion(kCompanion, 1) != 1) return;
    StopTimer(12);
    StopAmbientLine();
    Game->PlayerRequestMovementMode(2);
    static const int32_t kJumpRemoved[] = {140, 141, 175, 50, 239, 172, 173, 166};
    for (const int32_t unit : kJumpRemoved) Game->HLODeactivate(unit);
    Game->UnitStopFollowInMission(kCompanion);
    Game->UnitSetAIState(kCompanion, 2);
    Game->UnitSetFlagG(kCompanion, 0);
    Game->UnitStartDistracted(kCompanion, 200);
    Game->UnitClearTarget(kCompanion);
    Game->UnitPlaceAtWaypointAndForget(kCompanion, 152);
    s.sceneFlags |= SF_END_JUMP;
    // Refused, the whole step runs again on the next update.
    StartCutScene("CutSceneJump", 4, s.scriptRunning, s.cutScene);
}

// Called when timer 20 runs out. The flag is also set in UpdateLevel when the companion stands up
// to follow, so a player who has already managed that does not get the hint.
void ShowCompanionHint() {
    LevelState& s = levelState;
    if (s.sceneFlags & SF_COMPANION_HINT_DONE) return;
    Game->HudShowMessageFormatted(0x48CDBC44u, 1, Game->LocaleGetCodeString(15));
    s.sceneFlags |= SF_COMPANION_HINT_DONE;
}

}  // namespace

// ---- Shared utilities -------------------------------------------------------------------------------

LevelTimers Timers() {
    // Gives the shared timer functions pointers into levelState. The returned view is a temporary,
    // but starting or stopping a timer through it changes the level's own state.
    return LevelTimers{levelState.timerOn, levelState.timerLeft, kTimerCount, &levelState.lastTickTime, timerLengths};
}
void StartTimer(int32_t timer) { TimerStart(Timers(), timer); }
void StartTimerFor(int32_t timer, float seconds) { TimerStartFor(Timers(), timer, seconds); }
void StopTimer(int32_t timer) { TimerStop(Timers(), timer); }
bool TimerOn(int32_t timer) { return TimerRunning(Timers(), timer); }

// Only the low 16 bits hold the line, read as a signed number; the upper half is dropped. A stored
// 0x00010308 gives 776. A result of 0 means no tracked line.
int32_t TrackedLine() { return static_cast<int16_t>(static_cast<uint32_t>(levelState.trackedLine) & 0xFFFFu); }

void SayBlockingLine(int32_t unit, int32_t line) {
    StopAmbientLine();
    SayBlockingLine(levelState.trackedLine, levelState.trackedSpeaker, unit, line, banks.speech);
    // Records which bank the tracked line came from: 0 for the speech bank, 1 for the level bank
    // set by SayTrackedLevelLine. It has to change together with the line.
    levelState.trackedLineBank = 0;
}

void SayTrackedLevelLine(int32_t unit, int32_t line) {
    StopAmbientLine();
    SayBlockingLine(levelState.trackedLine, levelState.trackedSpeaker, unit, line, banks.level);
    levelState.trackedLineBank = 1;
}

void ClearBlockingLine() {
    ClearBlockingLine(levelState.trackedLine, levelState.trackedSpeaker);
    levelState.trackedLineBank = 0;
}

void StopAmbientLine() {
    if (levelState.ambientSpeaker == -1) return;
    Game->UnitStopSpeech(levelState.ambientSpeaker);
    levelState.ambientSpeaker = -1;
}

bool MissionOver() { return Game->MissionGetEndState() != 0; }

void FailMission() { MissionFail(banks.music); }

void MoveToWaypoint(int32_t unit, int32_t waypoint) {
    float position[3] = {0.0f, 0.0f, 0.0f};
    Game->WaypointGetPosition(position, waypoint);
    Game->UnitMoveTo(unit, position[0], position[1], position[2]);
}

bool PlayerHoldsWeapon() { return Game->GruntIsHolding(kPlayer, 135) == 1 || Game->GruntIsHolding(kPlayer, 136) == 1; }

// Gives a passenger his next action and starts the timer that leads back here 5 to 15 seconds
// later, so one call keeps him moving until StopIdleTimer or his removal from the list. Action 165
// is not requested as an action but set as movement state 182. Units outside the first kIdleCount
// entries are ignored.
void PlayIdleAction(int32_t unit) {
    LevelState& s = levelState;
    const int32_t index = ListedIndex(unit, kIdleCount);
    if (index < 0) return;
    const int32_t action = ChooseIdleAction(unit);
    if (action == 165) {
        Game->GruntSetMovementState(unit, 182);
    } else {
        Game->UnitRequestAction(unit, action);
    }
    float length = Game->RandomFloat(5.0f, 15.0f);
    const int32_t other = ListedIndex(186, kIdleCount);
    // When 185 draws action 160, unit 186 has his running timer cut to one second, so he chooses
    // again almost at once and may draw from the table kept for 185's state 176. Meanwhile 185
    // waits the full 15 seconds. If 186 has no running timer, both are left as they were.
    if (unit == 185 && action == 160 && other >= 0 && s.idleTimerOn[other]) {
        s.idleTimerLeft[other] = 1.0f;
        length = 15.0f;
    }
    s.idleTimerOn[index] = 1;
    s.idleTimerLeft[index] = length;
}

void StopIdleTimer(int32_t unit) {
    const int32_t index = ListedIndex(unit, kIdleCount);
    if (index >= 0) levelState.idleTimerOn[index] = 0;
}

void AllPassengersReact() {
    for (int32_t i = 0; i < kIdleCount; ++i) {
        const int32_t unit = levelState.listedUnits[i];
        if (unit != -1 && Game->HLOIsActive(unit) == 1) PlayIdleAction(unit);
    }
}

// Blanks the entry rather than closing the gap, because the position ties a passenger to his idle
// timer. The unit will not be seated or stood in a carriage again until ResetLevelState restores
// the list.
void RemoveListed(int32_t unit) {
    for (int32_t& entry : levelState.listedUnits) {
        if (entry == unit && unit != -1) entry = -1;
    }
}

// Empties the train of listed units and then fills only the given carriage, so the same few people
// serve as passengers everywhere: 184, for example, sits in seat 89 in carriage 1 and in seat 90
// in carriage 2. Carriage 5 has no case and stays empty. Carriages 6 and 7 share one arrangement.
void PopulateCarriage(int32_t carriage) {
    const SectionTimer timer(2, "re-seating");
    LevelState& s = levelState;
    StopAmbientLine();
    for (int32_t i = 0; i < kListedCount; ++i) {
        const int32_t unit = s.listedUnits[i];
        if (unit == -1) continue;
        if (Game->UnitIsSeated(unit) == 1) Game->SeatStandUp(unit, 1);
        Game->HLODeactivate(unit);
        // The listed index compared with the stop held in the same word: kept as the level has it.
        if (i == s.currentPassenger) {
            if ((s.progressFlags & PF_COLLECTOR_INSPECTING) && !TimerOn(2)) {
                StartTimer(2);
            } else if ((s.progressFlags & PF_GESTAPO_INSPECTING) && !TimerOn(3)) {
                StartTimer(3);
            }
        }
    }
    // Must come before the seating below, because SeatPassenger marks the stops that are filled in
    // the new carriage.
    for (int32_t& stop : s.stopOccupied) stop = 0;
    switch (carriage) {
    case 1:
        // Needs the alarm, since TriggerSS activates these two soldiers when it is raised. The
        // scene flag makes the removal happen once.
        if (!(s.sceneFlags & SF_ROOF_SOLDIERS_REMOVED) && (s.progressFlags & PF_ALARM)) {
            Game->HLODeactivate(238);
            Game->HLODeactivate(236);
            s.sceneFlags |= SF_ROOF_SOLDIERS_REMOVED;
        }
        SeatPassenger(184, 89);
        SeatPassenger(187, 88);
        SeatPassenger(188, 87);
        break;
    case 2:
        SeatPassenger(184, 90);
        SeatPassenger(188, 92);
        SeatPassenger(183, 91);
        SeatPassenger(187, 93);
        break;
    case 3:
        SeatPassenger(184, 85);
        SeatPassenger(183, 86);
        SeatPassenger(185, 95);
        SeatPassenger(186, 94);
        SeatPassenger(229, 183);
        break;
    case 4:
        SeatPassenger(188, 101);
        SeatPassenger(183, 96);
        SeatPassenger(104, 100);
        SeatPassenger(105, 98);
        SeatPassenger(103, 99);
        SeatPassenger(164, 97);
        break;
    case 6:
    case 7: SeatRearCarriage(); break;
    default: break;
    }
}

// Kinds count from 1, so kind 4 reads index 3: point 145 with mode 3. Only one point per kind is
// set up here, although RegisterSpawnPoints gives kinds 4 and 5 four each. Any other kind is
// ignored.
void EnableSpawnKind(int32_t kind) {
    static const int32_t kPoints[5] = {129, 134, 133, 145, 144};
    static const int32_t kModes[5] = {0, 0, 0, 3, 3};
    if (kind < 1 || kind > 5) return;
    Game->SpawnPointSetup(kPoints[kind - 1], 1, kModes[kind - 1], kind);
}

void DisableSpawnKind(int32_t kind) {
    // Must stay the same as the table in EnableSpawnKind, or a different point would be reset from
    // the one that was set up.
    static const int32_t kPoints[5] = {129, 134, 133, 145, 144};
    if (kind < 1 || kind > 5) return;
    Game->SpawnPointReset(kPoints[kind - 1], 0);
}

void ReleaseOffDutyGuards() {
    Game->HLOActivate(228);
    Game->UnitStartDistracted(228, 25);
    Game->UnitSetWaypoint(228, 171);
    Game->UnitSetAIState(228, 0);
    Game->UnitResumeWaypoints(228);
    Game->HLOActivate(133);
    Game->UnitStartDistracted(133, 25);
    Game->HLOSetFlag8(133);
}

void StartMission() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kTimerCount; ++i) s.timerOn[i] = 0;
    // Sets the starting point for the elapsed time in UpdateTimers, so time spent before the
    // mission starts is not taken off the timers.
    s.lastTickTime = Game->GetGameTime();
    s.trainFlags |= TF_INSIDE;
    s.carriage = 3;
    s.progressFlags = 0;
    s.sceneFlags = 0;
    SetUpChairs();
    // The chairs are registered for a restored game as well, but seating the companion and the
    // first two passengers is done only in a fresh one.
    if (restoredFromSave) return;
    Game->UnitRequestAction(kCompanion, 0);
    Game->SeatSitDown(60, kCompanion, 1);
    Game->HLOActivate(184);
    Game->HLOActivate(229);
    Game->UnitRequestAction(184, 0);
    Game->UnitRequestAction(229, 0);
    Game->SeatSitDown(85, 184, 1);
    Game->SeatSitDown(183, 229, 1);
}

// Timer numbers are shared by the whole level. The landscape and inspection handlers are asked
// first, and a true answer ends the matter, so a number they claim would not reach a case added
// here.
void LevelTimerExpired(int32_t timer) {
    if (LandscapeTimerExpired(timer) || InspectionTimerExpired(timer)) return;
    LevelState& s = levelState;
    switch (timer) {
    case 12: PassengerComment(); break;
    case 13: s.sceneFlags &= ~SF_ORMESBY_COOLING; break;
    case 14: s.sceneFlags &= ~SF_QUIST_COOLING; break;
    case 20: ShowCompanionHint(); break;
    case 21: Game->UnitSay(134, 3173, banks.guard, 1200.0f, nullptr); break;
    case 22: AmbientChat(); break;
    default: break;
    }
}

// Loads what the later set-up depends on: FirstFrameInit hands out the music and level banks and
// plays the two train animations, so all of them must be loaded here first.
void LevelInit() {
    pistonsAnim = Game->AnimLoad("OW_NL14_Pistons.prs");
    wheelAnim = Game->AnimLoad("OW_NL14_Wheel.prs");
    ResetLevelState();
    banks.music = LoadMusicBank("14");
    banks.level = LoadLevelBank("14");
    banks.guard = Game->SoundLoadBank("GermanGuard.sbk");
    banks.speech = LoadSpeechBank("14");
    Game->AnimLoadStandardSet();
    Game->AnimLoadPickpocketSet();
    Game->AnimLoadShowPassSet();
    Game->AnimLoadLadderSet();
    Game->AnimLoadSittingSet();
    Game->AnimLoadSleepingSet();
    BindLevelAnimations(kSlots, static_cast<int32_t>(sizeof kSlots / sizeof kSlots[0]), IDLE_LOOKABOUT);
    Game->FaceTalkSetTable(faceTalkTable);
    LoadLevelData("OW_Level14.env", "OW_Level14.loc", "MAPS_14.img");
    FinishLevelInit();
}

// Objectives, spawn points, the checkpoint, the passengers' modes and the train animations are set
// up in both fresh and restored games. Whatever would overwrite saved progress is kept under the
// fresh test: the carriage, the items handed out, the spawn counts, the seating, timers 12 and 20
// and the collector's start.
void FirstFrameInit() {
    LevelState& s = levelState;
    const bool fresh = restoredFromSave == 0;
    Game->EmitterFreeze(0);
    Game->EmitterFreeze(1);
    s.scriptRunning = 2;
    Game->HLODeactivate(47);
    Game->SoundPlayMusic(banks.music, 24, 1);
    Game->SetDisguiseThreshold(2);
    Game->SidesSetEnemies(0, 2);
    Game->SidesSetEnemies(0, 3);
    Game->SidesSetEnemies(2, 3);
    Game->SidesSetEnemies(1, 2);
    SetUpObjectives();
    RegisterSpawnPoints();
    if (fresh) {
        // Gives each spawn counter two to begin with. A restored game keeps the counts it was
        // saved with.
        for (int32_t& left : s.spawnsLeft) left = 2;
    }
    LandscapeInit();
    Game->MissionSetState(1);
    Game->EnvSetFogRange(20000.0f, 30000.0f);
    if (fresh) {
        s.carriage = 3;
        Game->GruntGiveItem(kPlayer, kTicketItem);
        Game->HLOActivate(kCollector);
        Game->GruntGiveItem(72, 106);
        Game->GruntSetCurrentItem(72, 106);
    }
    SetUpFirstClassCheckpoint();
    SetUpRentaMob();
    if (fresh) {
        PopulateCarriage(s.carriage);
        StartTimer(12);
        StartTimer(20);
        Game->HLODeactivate(kInspector);
        Game->HLODeactivate(kEscort);
        s.trainFlags = (s.trainFlags & ~TF_ALERT) | TF_GESTAPO_ABSENT;
        const int32_t weapons[] = {135, 138, 136, 137};
        SetActive(weapons, 4, true);
        Game->DoorSetFlags(167, 16, 0);
    }
    SetUpTrainAnims();
    if (fresh) TriggerTicketCollector();
    Game->HLOSetFlag8(kCompanion);
    StartTimer(22);
    s.ambientSpeaker = -1;
    s.lastAmbientSpeaker = -1;
}

// The landscape and the carriage are updated even while a cut-scene holds the script. Level logic,
// timers and the end jump run only while scriptRunning is 2 and the mission has not ended, so the
// level's timers stand still at other times. Timers come after UpdateLevel, so one started there
// already loses this update's elapsed time.
void LevelUpdate() {
    SectionUpdateBegins();
    RunFirstFrameOnce();
    if (Game->TimeIsStopped() == 0) UpdateLandscape();
    UpdateCarriage();
    if (levelState.scriptRunning == 2 && Game->MissionGetEndState() == 0) {
        UpdateLevel();
        UpdateTimers();
        CheckEndJump();
    }
    Game->HLODeactivate(47);
}

namespace {

// Returns false so that each check can log the field and reject the block in a single statement.
bool Refuse(const char* field) {
    Game->ScriptDebugPrintf("Level14: saved block refused: %s out of range", field);
    return false;
}

}  // namespace

// Every word used as an index or compared against a table is checked; the accesses stay guarded
// besides.
bool ValidateLoadedState() {
    const LevelState& s = levelState;
    if (s.carriage < 1 || s.carriage > 7) return Refuse("carriage");
    // The collector finishes at -1, the inspector at 16; a shown ticket puts the collector one
    // past the stop he was heading for until the next update.
    if (s.collectorStop < -1 || s.collectorStop > kStopCount) return Refuse("collectorStop");
    if (s.gestapoStop < -1 || s.gestapoStop > kStopCount) return Refuse("gestapoStop");
    const int32_t p = s.currentPassenger;
    // The current passenger is either one of the special values for the player, the companion or
    // nobody, or a stop from 0 to kStopCount - 1. Unlike the two stop fields above, kStopCount
    // itself is refused here.
    if (!(p == kPlayer || p == kCompanion || p == -1 || (p >= 0 && p < kStopCount))) return Refuse("currentPassenger");
    for (const SectionSlot& slot : s.sectionSlots) {
        // Only active slots are checked; the landscape number in an inactive one may be anything
        // and does not cause a refusal.
        if (slot.active && (slot.landscape < 0 || slot.landscape >= kLandscapeCount)) return Refuse("sectionSlots");
    }
    return true;
}
