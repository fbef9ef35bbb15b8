// LevelA: the set-up, the first frame, the per-frame update with its deadline slots, and the
// story's operations that both the update and the event handler use.
#include "levels/LevelA/LevelA.h"

#include "levels/frame/LevelSpeech.h"

// Shared state for the whole level: the functions below set and test its story, progress and
// effect flags, and keep one deadline per slot. A deadline is a float in absolute game
// milliseconds, with 0 for unarmed. Code that wants something to happen later arms a slot, and
// TimerUpdate calls SlotAction once game time reaches it.
LevelState levelState;
LEVEL_STATE_BLOCK(levelState, 672)

LevelABanks banks;
// Filled by SetupObjectives in the row order of kObjectives, so a row's index also finds the key
// the game returned for it. The keys are kept outside levelState.
uint8_t objectiveKeys[OBJ_COUNT];

namespace {

constexpr float kPi = 3.14159265358979f;

bool flakPointsSet = false;  // the flak points are set on the first update after each load

// LevelInit loads these pairs in this order. SIT_SLEEPING and SIT_FORWARD name the same file, so a
// file name does not identify a slot.
const LevelAnimSlot kSlots[] = {
    {"STANDING_PATROL_STANCE_WITH_RIFLE", "upright_stance_with_rifle.prs"},
    {"GUARD_PATROL_WITH_RIFLE", "guard_patrol_with_rifle.prs"},
    {"STANDING_STANCE_WITH_RIFLE", "upright_relaxed_with_rifle.prs"},
    {"STANDING_WALK_WITH_RIFLE", "upright_walk_with_rifle.prs"},
    {"PILOT_PLANE", "Pilot_Plane.prs"},
    {"GET_OUT_SEAT", "Get_Out_Seat.prs"},
    {"BURNING_TO_DEATH", "Burning_2_Death.prs"},
    {"FIRE_EXTINGUISHER_START", "Fire_Extinguisher_Start.prs"},
    {"FIRE_EXTINGUISHER_MID", "Fire_Extinguisher_Mid.prs"},
    {"FIRE_EXTINGUISHER_END", "Fire_Extinguisher_End.prs"},
    {"UPRIGHT_USE_LIGHTER", "Upright_Use_Lighter.prs"},
    {"SIT_TALK_PLANE", "Sat_Talking_in_plane.prs"},
    {"STAND_PILOT_PLANE", "Pilot_Plane_Standing.prs"},
    {"STAND_TALK_PLANE", "Pilot_Talking_in_plane.prs"},
    {"SIT", "Sat_Down.prs"},
    {"STAND", "Sat2Stand.prs"},
    {"SIT_SLEEPING", "Sat_Tuning_Radio.prs"},
    {"SIT_FORWARD", "Sat_Tuning_Radio.prs"},
    {"SIT_FORWARD_TALKING", "Sat_forward_talking.prs"},
    {"SIT_NOD_YES", "Sat_Nod_Yes.prs"},
    {"SIT_NOD_NO", "Sat_Nod_No.prs"},
    {"SIT_LOOK_LEFT", "Sat_Looking_Left.prs"},
    {"SIT_LOOK_RIGHT", "Sat_Looking_Right.prs"},
    {"SIT_COWER", "Sat_Cower.prs"},
    {"SIT_COUGH", "Sat_Desk_Paper_Work.prs"},
};

// Only the end entry: the game writes nothing into it, but keeps its address.
FaceTalkEntry faceTalkTable[] = {FACE_TALK_END};

// The bombers and further aircraft the level starts flying.
const int32_t kFormation[] = {1, 2, 4, 91, 92, 93, 94, 95, 96};

// Either unit or value is used, never both: SetupObjectives ignores value when unit is 0 or more.
// Unit 0 is a real choice, made by the last row, so only a negative number selects the value.
struct ObjectiveRow {
    uint32_t textId;
    int32_t secondRegion;
    uint32_t noteId;
    int32_t unit;   // -1: the value is set instead
    int32_t value;
};
const ObjectiveRow kObjectives[OBJ_COUNT] = {
    {0x969DA598u, 11, 0x8734AD84u, 33, 0},  {0x969DA52Eu, 11, 0xE94DB9DCu, -1, 1},
    {0x969DA575u, 12, 0x5E7133F0u, -1, 172}, {0x969DA5AEu, 11, 0xEA20D460u, 14, 0},
    {0x969DA518u, 12, 0x8459C038u, 32, 0},  {0x969DA5C3u, 12, 0x300827A8u, 0, 0},
};

// A conversation's line: the unit, the sound and its bank (0 speech, 1 level, 2 lighter).
struct ConversationLine {
    int32_t unit;
    int32_t sound;
    int32_t bank;
};
// Found by its number, not by its place in the table. The count is needed because unused lines are
// zero-filled, and a zero line would otherwise look like unit 0 with sound 0 from the speech bank.
struct Conversation {
    int32_t number;
    ConversationLine lines[4];
    int32_t count;
};
const Conversation kConversations[] = {
    {1, {{5, 823, 0}, {8, 849, 0}, {5, 824, 0}}, 3},
    {2, {{5, 804, 0}, {6, 790, 0}, {8, 774, 0}}, 3},
    {3, {{kTalkObject, 769, 1}, {5, 776, 0}, {6, 819, 0}}, 3},
    {4, {{kTalkObject, 769, 1}, {6, 786, 0}}, 2},
    {5, {{5, 776, 0}, {6, 819, 0}}, 2},
    {6, {{kTalkObject, 769, 1}, {5, 777, 0}}, 2},
    {7, {{8, 826, 1}, {5, 816, 0}, {8, 853, 0}, {5, 809, 0}}, 4},
    {8, {{36, 3909, 2}, {36, 3909, 2}, {36, 2446, 2}}, 3},
    {9, {{5, 805, 0}, {6, 773, 0}}, 2},
};

// Turns the table's small bank number into the pointer when a conversation starts, since the banks
// are loaded only in LevelInit, after the constant table exists. A number other than 1 or 2 gives
// the speech bank.
OwSoundBank* ConversationBank(int32_t which) {
    switch (which) {
    case 1: return banks.level;
    case 2: return banks.lighter;
    default: return banks.speech;
    }
}

// The panels swapped after fire 1, old to new, one per deadline slot 21 to 33.
struct PanelSwap {
    int32_t from;
    int32_t to;
};
// The row number is the slot's distance from SLOT_PANEL_FIRST: slot 23 is step 2, which takes away
// object 112 and shows 136. Reordering the rows changes which panel goes at which time.
const PanelSwap kPanelSwaps[] = {{110, 135}, {111, 134}, {112, 136}, {113, 137}, {114, 138}, {115, 139}, {116, 140},
                                 {117, 141}, {119, 130}, {120, 142}, {121, 131}, {122, 132}, {123, 133}};
// SlotAction subtracts SLOT_PANEL_FIRST and PanelStep indexes the table without a range check, so
// the table must have exactly one row for each slot in the range.
static_assert(sizeof kPanelSwaps / sizeof kPanelSwaps[0] == SLOT_PANEL_LAST - SLOT_PANEL_FIRST + 1);

// The order in which the per-frame pass checks the armed slots.
const int32_t kSlotOrder[] = {0,  1,  14, 15, 3,  4,  5,  6,  12, 17, 41, 18, 19, 20, 21, 22, 23, 24, 25,
                              26, 27, 28, 29, 30, 31, 32, 33, 35, 36, 38, 39, 40, 42, 43, 44};

// Puts the block back to a fresh start and must run before the rest of LevelInit.
// sg_gameOrMovieStatus is left alone here; FirstFrameInit sets it to 0 or 2, depending on the
// intro movie.
void ResetLevelState() {
    LevelState& s = levelState;
    for (int32_t i = 0; i < kDeadlineCount; ++i) {
        s.sg_timerRunning[i] = 0;
        s.sg_deadline[i] = 0.0f;
    }
    s.sg_event65Answer = 1;
    s.sg_storyFlags = 0;
    s.sg_progressFlags = 0;
    s.sg_effectFlags = 0;
    s.sg_conversation = 0;
    // Stands until StartConversation stores what SpeechQueueCreate returned. StopForFailure passes
    // this word to SpeechQueueStop even when no conversation has begun.
    s.sg_speechQueue = 100;
    s.reserved180 = 100;
    s.sg_fighterHits = 0;
    s.sg_fightersDestroyed = 0;
    s.sg_lastFrameTime = Game->GetGameTime();
    s.sg_lastMovie = 0;
    s.sg_bobPhase = 1;
    // Starting rolls in radians, one per bomber in index order: -90, 180, 90, -45 and -90 degrees.
    const float rolls[kBomberCount] = {-kPi / 2.0f, kPi, kPi / 2.0f, -kPi / 4.0f, -kPi / 2.0f};
    for (int32_t i = 0; i < kBomberCount; ++i) {
        s.sg_bomberDown[i] = 0;
        s.sg_bomberRoll[i] = rolls[i];
    }
    s.sg_leadPartBroken = 0;
    for (uint32_t& word : s.reserved1C8) word = 0;
    s.sg_flakBursts = 1;
    for (int32_t i = 0; i < kFighterCount; ++i) s.sg_fighters[i] = FighterWord{static_cast<uint32_t>(kFighterIds[i]), 1};
    s.sg_lastLine = 0;
    s.sg_lastSpeaker = -1;
    s.sg_boardPermit = 0;
    firstFrameDone = 0;
    // Makes the next LevelUpdate call SetFlakPoints again; the flag is not part of levelState.
    flakPointsSet = false;
}

void SetupObjectives() {
    Game->MissionSetMapView(6, 0, 0.0f);
    for (int32_t i = 0; i < OBJ_COUNT; ++i) {
        const ObjectiveRow& row = kObjectives[i];
        objectiveKeys[i] = static_cast<uint8_t>(Game->MissionAddObjective(row.textId, 6, row.secondRegion, -1, 0, 0.0f));
        Game->MissionAddObjectiveNote(objectiveKeys[i], row.noteId);
        if (row.unit >= 0) {
            Game->MissionSetObjectiveUnit(objectiveKeys[i], row.unit);
        } else {
            Game->MissionSetObjectiveValue(objectiveKeys[i], row.value);
        }
    }
}

// Ends the mission at most once, since a non-zero end state returns early. Completion is tested
// before failure, so with both kinds of flag set the mission is won.
void EndCheck() {
    const uint32_t story = levelState.sg_storyFlags;
    if (Game->MissionGetEndState() != 0) return;
    if (story & SF_COMPLETED) {
        WinMission();
    } else if (story & (SF_PLAYER_KILLED | SF_FAILED)) {
        MissionFail(banks.music);
    }
}

// While a cut-scene runs: a flak blast once a second.
void CutSceneRoutine() {
    // TimerUpdate does not run during a cut-scene, so this slot is checked here by itself. The
    // other deadlines are absolute, so those that pass meanwhile are due in the first TimerUpdate
    // afterwards.
    float& slot = levelState.sg_deadline[SLOT_CUTSCENE_FLAK];
    if (slot == 0.0f || NowMs() < slot) return;
    FlakBlast();
    // Counted from now and not from the old deadline, so a long frame gives one late blast instead
    // of several in a row.
    Arm(SLOT_CUTSCENE_FLAK, 1000.0f);
}

// Shown once: the progress flag is set only after the message, so the check repeats each frame
// until the player first stands in region 10.
void RegionTenHint() {
    LevelState& s = levelState;
    if ((s.sg_progressFlags & PF_HINT_REGION10) || !Game->UnitInRegion(kPlayer, 10)) return;
    const int32_t mode = Game->GetLanguageMode();
    // The message's last argument is 1 for language modes 1 to 4 and 0 for the others: mode 3
    // gives 1, mode 5 gives 0.
    const int32_t p = (mode >= 1 && mode <= 4) ? 1 : 0;
    Game->HudShowMessageFormatted(0xF2E53E98u, 0, Game->LocaleGetCodeString(5), 5, p);
    s.sg_progressFlags |= PF_HINT_REGION10;
}

void StartJettisonCutScene() {
    LevelState& s = levelState;
    Game->VehicleSetOptionA(13, 1);
    Game->VehicleSetOptionB(13, 250.0f);
    Arm(SLOT_CUTSCENE_FLAK, 1000.0f);
    // The status word goes to 0 whatever the game answers, as the level has always done.
    Game->TriggerEMovie("Jettison_Fuel", 6);
    // With status 0, LevelUpdate runs CutSceneRoutine in place of FlightUpdate and TimerUpdate,
    // which is why the flak slot was armed above.
    s.sg_gameOrMovieStatus = 0;
    // Tells the movies apart: 1 is the intro, 2 this one and 3 the abandoned aircraft.
    s.sg_lastMovie = 2;
    static const int32_t kStopped[] = {1, 2, 4, 91};
    for (const int32_t bomber : kStopped) Game->VehicleSetSpeed(bomber, 0.0f);
}

void PanelStep(int32_t step) {
    const PanelSwap& swap = kPanelSwaps[step];
    Game->HLODeactivate(swap.from);
    Game->HLOActivate(swap.to);
    float position[3] = {0.0f, 0.0f, 0.0f};
    // The sound is placed at object 135 in every step, whichever panel is being swapped.
    Game->HLOGetPosition(position, 135);
    Game->SoundPlayDesc(banks.metal, 1701, position[0], position[1], position[2], 1000.0f);
}

// The middle of the bail-out. StartBailOut arms this for 2000 ms later, and the success slot armed
// here adds 3000 ms, so JumpSucceeded comes about five seconds after the bail-out starts.
void BailOutExplosion() {
    LevelState& s = levelState;
    Game->SoundPlay(banks.level, 772);
    Game->MusicSetIntensity(3.5f);
    Game->HLODeactivate(0);
    Game->HLODeactivate(22);
    Game->HLOActivate(38);
    Game->EmitterRestart(4);
    Game->BlastAtWaypointByUnit(77, 38, 500.0f, 0.0f, 1);
    Game->BlastAtWaypointByUnit(75, 38, 500.0f, 0.0f, 1);
    Arm(SLOT_SUCCESS, 3000.0f);
    s.sg_progressFlags |= PF_BAIL_BLAST;
}

// Takes away object 58, which StartBailOut had shown. EndCheck runs before TimerUpdate in a frame,
// so the completed flag set here wins the mission on the next update.
void JumpSucceeded() {
    LevelState& s = levelState;
    Game->HLODeactivate(58);
    Game->MissionCompleteObjective(Objective(OBJ_E));
    Game->PlayerSetControl(0);
    s.sg_progressFlags |= PF_JUMPED;
    s.sg_storyFlags |= SF_COMPLETED;
}

// One slot's action when it is due; every action clears its slot unless it re-arms or keeps it.
void SlotAction(int32_t slot) {
    LevelState& s = levelState;
    // The panel slots share one action and are taken out before the switch, which has no cases for
    // them.
    if (slot >= SLOT_PANEL_FIRST && slot <= SLOT_PANEL_LAST) {
        Disarm(slot);
        PanelStep(slot - SLOT_PANEL_FIRST);
        return;
    }
    switch (slot) {
    case SLOT_CONVERSATION1:
        Disarm(slot);
        StartConversation(1);
        break;
    case SLOT_FLAK_HIT:
        // The hits are a chain: each one arms the next 2 to 6 seconds ahead, so a draw of 3.5
        // gives 3500 ms. With the flag cleared the slot disarms itself, and setting the flag alone
        // does not restart it; the slot must be armed again too.
        if (s.sg_effectFlags & EF_FLAK_HITS) {
            FlakHit();
            Arm(slot, Game->RandomFloat(2.0f, 6.0f) * 1000.0f);
        } else {
            Disarm(slot);
        }
        break;
    case SLOT_BOB1:
    case SLOT_BOB2: Disarm(slot); break;
    case SLOT_FIRE_LIMIT:
        Disarm(slot);
        FormationLost();
        break;
    case SLOT_FIRE_REMINDER:
        Disarm(slot);
        // Only marks the line as due. CrewReminders says it later, when the crew is quiet and the
        // fires still burn.
        s.sg_storyFlags |= SF_REMINDER801_DUE;
        break;
    case SLOT_JETTISON:
        Disarm(slot);
        StartJettisonCutScene();
        break;
    case SLOT_BATTLE_LINE:
        Disarm(slot);
        // A single attempt: if someone is speaking or the player's unit is in a vehicle, the line
        // is dropped, not postponed.
        if (CrewQuiet() && Game->GruntIsInVehicle(kPlayer) == 0) {
            Game->UnitRequestAction(kCrewman, 313);
            SayLine(kCrewman, 806);
        }
        break;
    case SLOT_EXTINGUISHER_HINT:
        Disarm(slot);
        if (!(s.sg_progressFlags & (PF_HINT_EXTINGUISHER | PF_EXTINGUISHING_STARTED))) {
            Game->HudShowMessageFormatted(0x84032C1Du, 0, Game->LocaleGetCodeString(5));
            s.sg_progressFlags |= PF_HINT_EXTINGUISHER;
        }
        break;
    case SLOT_BURN_REMINDER:
        // Repeats every 36 seconds until item 14 is burnt. A busy crew skips only that round,
        // because the slot is armed again either way.
        if (s.sg_storyFlags & SF_ITEM14_BURNT) {
            Disarm(slot);
            break;
        }
        if (CrewQuiet()) {
            Game->UnitRequestAction(kCrewman, 313);
            SayLine(kCrewman, 816);
        }
        Arm(slot, 36000.0f);
        break;
    case SLOT_JUMP_LINE:
        Disarm(slot);
        Game->UnitSayFlatDefault(kPlayer, 786, banks.speech);
        break;
    case SLOT_BAIL_BLAST:
        Disarm(slot);
        BailOutExplosion();
        break;
    case SLOT_SUCCESS:
        Disarm(slot);
        JumpSucceeded();
        break;
    case SLOT_ABANDON:
        // Stays armed until the abandon cut-scene starts, the next frame.
        Game->GruntVehicleUpdate(kPlayer);
        Game->ScreenFadeOut(0.0f, 1, 1, 1);
        // AbandonRequest acts on this flag: it starts the movie, clears the flag and disarms the
        // slot. Until then the fade and the request are repeated on each timer pass.
        s.sg_effectFlags |= EF_ABANDON_REQUEST;
        break;
    case SLOT_CREW_REMINDERS:
        Disarm(slot);
        s.sg_storyFlags |= SF_REMINDERS_ON;
        break;
    case SLOT_SHAKE_END:
        Disarm(slot);
        s.sg_effectFlags &= ~EF_SHAKE;
        break;
    case SLOT_BAIL_LIMIT:
        Disarm(slot);
        FormationLost();
        break;
    case SLOT_DAMAGE_LINE:
        Disarm(slot);
        s.sg_effectFlags |= EF_DAMAGE_LINE;
        break;
    case SLOT_PART_SOUND:
        Disarm(slot);
        Game->SoundPlay(banks.level, 852);
        break;
    case SLOT_FLARE_END:
        Disarm(slot);
        if (s.sg_effectFlags & EF_FIRE1_FLARE) {
            Game->EmitterRestart(0);
            s.sg_effectFlags &= ~EF_FIRE1_FLARE;
            // The pending stop goes together with the flag. Left armed, it would no longer find
            // fire 1's flag and could stop emitter 2 if fire 2 was flaring by then.
            Disarm(SLOT_FLARE_STOP);
        } else if (s.sg_effectFlags & EF_FIRE2_FLARE) {
            Game->EmitterRestart(2);
            s.sg_effectFlags &= ~EF_FIRE2_FLARE;
            Disarm(SLOT_FLARE_STOP);
        }
        break;
    case SLOT_FLARE_STOP:
        Disarm(slot);
        // Stops the emitter but keeps the flare flag, because SLOT_FLARE_END needs it to know
        // which emitter to restart.
        if (s.sg_effectFlags & EF_FIRE1_FLARE) {
            Game->EmitterStop(0, 0);
        } else if (s.sg_effectFlags & EF_FIRE2_FLARE) {
            Game->EmitterStop(2, 0);
        }
        break;
    case SLOT_GUNNER_DEAD:
        Disarm(slot);
        Game->UnitPlaceAtWaypointAndForget(kPlayer, 85);
        Game->UnitSetRotationFromWaypoint(kPlayer, 85);
        Game->PlayerCameraLeaveMode4();
        Game->CameraSetActive(0);
        Game->UnitRequestAction(kPlayer, 214);
        Game->HudShowMessage(0xE48C81AAu);
        s.sg_effectFlags |= EF_CAMERA_MOVED;
        break;
    default: Disarm(slot); break;
    }
}

}  // namespace

// ---- Deadline slots --------------------------------------------------------------------------------

float NowMs() { return static_cast<float>(Game->GetGameTime()); }

// Replaces any earlier deadline in the slot: at game time 12000, a delay of 1500 stores 13500. The
// slot must be below kDeadlineCount. A float holds whole milliseconds exactly up to 16777216,
// about four hours and forty minutes.
void Arm(int32_t slot, float milliseconds) { levelState.sg_deadline[slot] = NowMs() + milliseconds; }

// Works because TimerUpdate and CutSceneRoutine both take exactly 0 as unarmed. The slot's running
// word is not touched.
void Disarm(int32_t slot) { levelState.sg_deadline[slot] = 0.0f; }

void TimerUpdate() {
    LevelState& s = levelState;
    // The running words take the elapsed seconds off their slots as if they held times left (the
    // level has always done so; only the bobbing slots are ever marked running).
    const float elapsed = Game->TimeSince(&s.sg_lastFrameTime);
    for (int32_t i = 0; i < kDeadlineCount; ++i) {
        if (!s.sg_timerRunning[i]) continue;
        s.sg_deadline[i] -= elapsed;
        // A deadline taken below zero is no longer running but is still not 0, so the pass below
        // finds it due at once if the slot is in kSlotOrder.
        if (s.sg_deadline[i] <= 0.0f) s.sg_timerRunning[i] = 0;
    }
    const float now = NowMs();
    // Slots due in the same frame act in this order, and a slot missing from the list, such as 2
    // or 34, is never acted on here.
    for (const int32_t slot : kSlotOrder) {
        // Read afresh for each slot because an action may change later ones. FormationLost, for
        // example, zeroes every deadline, so nothing more fires in that pass.
        const float due = s.sg_deadline[slot];
        // A NaN from a damaged save is never due.
        if (due != 0.0f && now >= due) SlotAction(slot);
    }
}

// ---- Story operations --------------------------------------------------------------------------------

int32_t LastLine() { return static_cast<int32_t>(static_cast<uint32_t>(levelState.sg_lastLine) & 0xFFFFu); }

// Quiet means no conversation, no blocking line and none of the three units speaking. A
// conversation number left set keeps this false even in silence, so it must return to 0 before
// reminders can be heard.
bool CrewQuiet() {
    const LevelState& s = levelState;
    if (s.sg_conversation != 0 || LastLine() != 0) return false;
    return Game->UnitIsSpeaking(kCrewman) == 0 && Game->UnitIsSpeaking(kPlayer) == 0 &&
           Game->UnitIsSpeaking(kCrewman6) == 0;
}

// Goes through sg_lastLine, the word that CrewQuiet tests. Lines said directly with
// UnitSayFlatDefault, such as 786, do not pass through it.
void SayLine(int32_t unit, int32_t line) {
    SayBlockingLineFlat(levelState.sg_lastLine, levelState.sg_lastSpeaker, unit, line, banks.speech);
}

void ClearLine() { ClearBlockingLine(levelState.sg_lastLine, levelState.sg_lastSpeaker); }

// Queues all the lines, plays them and records the number. A number that is not in the table does
// nothing: no queue is made and the state stays as it was.
void StartConversation(int32_t number) {
    LevelState& s = levelState;
    for (const Conversation& c : kConversations) {
        if (c.number != number) continue;
        // A full queue answers -1, which the speech rows ignore like any index outside their table.
        const int32_t queue = Game->SpeechQueueCreate();
        // Kept so that StopForFailure can stop the queue.
        s.sg_speechQueue = queue;
        for (int32_t i = 0; i < c.count; ++i) {
            const ConversationLine& line = c.lines[i];
            Game->SpeechQueueAddUnitLine(queue, line.unit, line.sound, ConversationBank(line.bank), 600.0f, 0, 0);
        }
        Game->SpeechQueuePlay(queue);
        s.sg_conversation = number;
        return;
    }
}

namespace {

// What a failure stops, the lost formation's extra steps included when asked.
void StopForFailure(bool formationLost) {
    LevelState& s = levelState;
    // Clears every slot, so that no line, blast or jump success still pending can go off after the
    // failure.
    for (int32_t i = 0; i < kDeadlineCount; ++i) {
        s.sg_timerRunning[i] = 0;
        s.sg_deadline[i] = 0.0f;
    }
    Game->HudStartTimer(0);
    Game->PlayerSetOptionWord(1);
    Game->HudCloseMessage();
    if (formationLost) Game->PlayerSetControl(0);
    Game->PlayerSetScriptWord(0);
    Game->HudSetValue(0);
    Game->HudShowPanelB(0);
    Game->HudShowPanelD(0);
    Game->HudShowPanelC(0);
    if (formationLost && Game->PlayerCameraIsMode4() == 1) Game->PlayerCameraLeaveMode4();
    ClearLine();
    s.sg_conversation = 0;
    Game->SpeechQueueStop(s.sg_speechQueue);
    static const int32_t kSpeakers[] = {kPlayer, kCrewman, kGunner, kBurningGunner};
    for (const int32_t unit : kSpeakers) Game->UnitStopSpeech(unit);
    if (formationLost) {
        HideFighters();
        Game->HLOActivate(30);
        Game->HLOActivate(146);
        Game->HLOActivate(145);
        BomberHit(BOMBER_E);
        static const int32_t kCrashWaypoints[] = {160, 161, 162};
        for (const int32_t waypoint : kCrashWaypoints) Game->BlastAtWaypointByUnit(waypoint, kPlayer, 500.0f, 0.0f, 7);
        Game->UnitSayFlatDefault(kPlayer, 786, banks.speech);
        Game->CameraSetActive(2);
    }
    s.sg_effectFlags &= ~EF_FLAK_HITS;
    s.sg_progressFlags &= ~PF_SEQUENCE_UPDATE;
    s.sg_storyFlags |= SF_FAILED;
}

}  // namespace

// Fails without the crash scene, and leaves the player's control and the camera as they are.
// FormationLost does the same clean-up but also takes control away, hides the fighters, sets off
// the blasts and changes the camera.
void AbortToFailure() { StopForFailure(false); }
void FormationLost() { StopForFailure(true); }

void WinMission() { MissionSucceed(banks.music); }

void HitLeadBomber() {
    LevelState& s = levelState;
    Game->BlastAtWaypointByUnit(79, kPlayer, 1000.0f, 0.0f, 7);
    Game->BlastAtWaypointByUnit(81, kPlayer, 500.0f, 0.0f, 7);
    Game->BlastAtWaypointByUnit(80, kPlayer, 1000.0f, 0.0f, 7);
    Game->BlastAtWaypointByUnit(78, kPlayer, 500.0f, 0.0f, 7);
    Game->SoundPlay(banks.level, 825);
    Game->CameraStopShake(0);
    Game->CameraStartShake(10.0f, 0.0f, 2000.0f, 0);
    // The same 2000 ms as the shake started above, so that EF_SHAKE is dropped when the shake
    // ends. Change the two together.
    Arm(SLOT_SHAKE_END, 2000.0f);
    StartBomberDown(BOMBER_A);
    SayLine(kPlayer, 850);
    s.sg_storyFlags |= SF_LEAD_HIT;
}

// Swaps the gunner for the burning one and kills that unit. Two slots carry on from here: after
// 1.5 seconds the player's unit is moved out to waypoint 85, and after 4 seconds the crew's
// reminders may begin.
void KillGunner() {
    Game->HLODeactivate(kGunner);
    Game->HLOActivate(kBurningGunner);
    Game->EmitterRestart(0);
    Game->HLOActivate(40);
    Game->UnitRequestAction(kBurningGunner, 196);
    Game->GruntSetBlend(kBurningGunner, 1.0f);
    Game->UnitPlaceAtWaypointAndForget(kBurningGunner, 6);
    // FirstFrameInit disabled damage for this unit, so it is enabled again before the kill.
    Game->UnitEnableDamage(kBurningGunner);
    Game->UnitKill(kBurningGunner);
    SayLine(kPlayer, 855);
    Arm(SLOT_CREW_REMINDERS, 4000.0f);
    Arm(SLOT_GUNNER_DEAD, 1500.0f);
    levelState.sg_storyFlags |= SF_GUNNER_DEAD;
}

void StartBailOut() {
    LevelState& s = levelState;
    Game->HLOActivate(58);
    Game->GruntSetMovementState(kPlayer, 223);
    Game->PlayerSetControl(0);
    s.sg_effectFlags &= ~EF_FLAK_HITS;
    Disarm(SLOT_FLAK_HIT);
    Game->CameraStopShake(0);
    Game->CameraStartShake(25.0f, 0.0f, 6000.0f, 0);
    Arm(SLOT_SHAKE_END, 6000.0f);
    Game->BlastAtWaypointByUnit(77, 22, 500.0f, 0.0f, 1);
    Game->SoundPlay(banks.level, 825);
    Arm(SLOT_JUMP_LINE, 1000.0f);
    Arm(SLOT_BAIL_BLAST, 2000.0f);
    // The time limit ends in FormationLost, which would fail the mission in the middle of the jump
    // if it ran out during the chain.
    Disarm(SLOT_BAIL_LIMIT);
    Game->HudStartTimer(0);
}

// Silent until SLOT_CREW_REMINDERS has fired. After that the first quiet moment is only noted, so
// a line can come on the next call at the earliest, and one call says at most one line.
void CrewReminders() {
    LevelState& s = levelState;
    if (!(s.sg_storyFlags & SF_REMINDERS_ON)) return;
    if (!(s.sg_storyFlags & SF_CREW_QUIET_ONCE)) {
        if (CrewQuiet()) s.sg_storyFlags |= SF_CREW_QUIET_ONCE;
        return;
    }
    const uint32_t story = s.sg_storyFlags;
    if (!(story & SF_LINE800_SAID) && (story & SF_EXTINGUISHER_TAKEN) && !(story & SF_FIRES_OUT) && CrewQuiet()) {
        Game->UnitRequestAction(kCrewman, 313);
        SayLine(kCrewman, 800);
        s.sg_storyFlags |= SF_LINE800_SAID;
        return;
    }
    if ((story & SF_REMINDER801_DUE) && !(story & SF_FIRES_OUT) && CrewQuiet()) {
        Game->UnitRequestAction(kCrewman, 313);
        SayLine(kCrewman, 801);
        // Cleared only when the line has been said, so a reminder that falls due while the crew is
        // talking waits for them.
        s.sg_storyFlags &= ~SF_REMINDER801_DUE;
    }
}

// Each check is latched by a progress flag, so it acts once. With item 32 taken, region 5 starts
// the timed bail-out, while region 4 completes the mission at once, without the blast.
void StoryChecks() {
    LevelState& s = levelState;
    if (!(s.sg_progressFlags & PF_EXTINGUISHER_HELD) && (s.sg_storyFlags & SF_EXTINGUISHER_TAKEN) &&
        Game->GruntIsHolding(kPlayer, 33) == 1) {
        s.sg_progressFlags |= PF_EXTINGUISHER_HELD;
    }
    if (!(s.sg_progressFlags & PF_BAIL_OUT) && (s.sg_storyFlags & SF_ITEM32_TAKEN) && Game->PlayerInRegion(5) == 1) {
        s.sg_progressFlags |= PF_BAIL_OUT;
        StartBailOut();
    }
    if (!(s.sg_progressFlags & PF_JUMPED) && (s.sg_storyFlags & SF_ITEM32_TAKEN) && Game->PlayerInRegion(4) != 0) {
        Game->MissionCompleteObjective(Objective(OBJ_E));
        Game->PlayerSetControl(0);
        s.sg_progressFlags |= PF_JUMPED;
        s.sg_storyFlags |= SF_COMPLETED;
    }
}

// Carries out what SLOT_ABANDON asked for in an earlier step, and returns at once when nothing was
// asked.
void AbandonRequest() {
    LevelState& s = levelState;
    if (!(s.sg_effectFlags & EF_ABANDON_REQUEST)) return;
    Game->ScreenFadeOut(0.0f, 0, 0, 0);
    Game->UnitSetFlagH(kTalkObject, 0);
    Arm(SLOT_CUTSCENE_FLAK, 1000.0f);
    HideFighters();
    Game->TriggerEMovie("LevelA_abandon_aircraft", 6);
    s.sg_gameOrMovieStatus = 0;
    s.sg_lastMovie = 3;
    static const int32_t kStopped[] = {1, 2, 4, 91};
    for (const int32_t bomber : kStopped) Game->VehicleSetSpeed(bomber, 0.0f);
    s.sg_storyFlags |= SF_ABANDON;
    s.sg_effectFlags &= ~(EF_ABANDON_REQUEST | EF_GUN_PHASE);
    // SLOT_ABANDON does not disarm itself, so without this it would fade the screen and ask for
    // the movie again when TimerUpdate next ran.
    Disarm(SLOT_ABANDON);
}

// ---- The frame's hooks ----------------------------------------------------------------------------------

void LevelInit() {
    ResetLevelState();
    banks.music = Game->SoundLoadMusicBank("Level0AMusic.sbk");
    banks.level = Game->SoundLoadBank("Level0A.sbk");
    banks.lighter = Game->SoundLoadBank("Lighter.sbk");
    banks.speech = Game->SoundLoadBank("Level0ASpeech.sbk");
    // Needs the speech bank loaded on the line before.
    Game->SetGameWord(banks.speech);
    banks.gun = Game->SoundLoadBank("Vickers.sbk");
    banks.metal = Game->SoundLoadBank("SurfaceMetal.sbk");
    Game->AnimLoadStandardSet();
    Game->AnimLoadAAGunSet();
    // The idle table before the slots, in this level.
    if (Game->LevelAnimsKept() == 0) {
        Game->AnimLoadTable(IdleAnimTable(IDLE_BARTER));
        for (const LevelAnimSlot& slot : kSlots) Game->AnimLoadToSlot(slot.slotName, slot.fileName);
    }
    Game->LoadEnvironment("OW_LevelA.env");
    for (const int32_t id : kFormation) Game->VehicleCommand(id, 1);
    Game->LocaleSetLevelFile("OW_LevelA.loc");
    Game->FaceTalkSetTable(faceTalkTable);
    Game->MissionLoadMapImages("MAPS_a.img");
    FinishLevelInit();
    BattleLevelInit();
}

void FirstFrameInit() {
    LevelState& s = levelState;
    Game->SoundPlayMusic(banks.music, 24, 0);
    Game->MusicSetIntensity(1.0f);
    Game->MusicHoldIntensity(1);
    Game->SetDisguiseThreshold(3);
    Game->SidesSetEnemies(0, 2);

    static const int32_t kUndamaged[] = {kPlayer, kGunner, kCrewman, kCrewman6, 37, kBurningGunner};
    for (const int32_t unit : kUndamaged) Game->UnitDisableDamage(unit);
    static const int32_t kFlagAOff[] = {kGunner, kCrewman, kCrewman6, 37, kBurningGunner};
    for (const int32_t unit : kFlagAOff) Game->UnitSetFlagA(unit, 0);
    Game->GruntGiveItem(kPlayer, 52);
    Game->UnitSetFlagG(kGunner, 0);
    Game->UnitSetFlagG(kBurningGunner, 0);

    Game->UnitPlaceAtWaypointAndForget(kGunner, 66);
    Game->UnitRequestAction(kGunner, 314);
    Game->UnitPlaceAtWaypointAndForget(kPlayer, 29);
    Game->UnitSetRotationFromWaypoint(kPlayer, 29);
    Game->UnitRequestAction(kPlayer, 199);
    Game->HudSetValue(0);
    Game->UnitSetFlagH(kTalkObject, 0);

    SetupObjectives();

    Game->HudShowTimer(0);
    Game->ItemSetVisible(32, 0);
    Game->ItemSetVisible(14, 0);
    Game->ItemSetVisible(15, 0);

    BattleFirstFrame();

    // The flag and the deadline below are both needed: without the flag, the first firing would
    // only disarm the slot.
    s.sg_effectFlags |= EF_FLAK_HITS;
    // The first hit: the random seconds scaled by -1000, truncated, and taken off the game time.
    const int32_t negative = static_cast<int32_t>(Game->RandomFloat(2.0f, 6.0f) * -1000.0f);
    // Subtracting the negative number adds the delay through unsigned wrap-around: a draw of 3.5
    // gives -3500, and at game time 10000 the deadline becomes 13500.
    s.sg_deadline[SLOT_FLAK_HIT] = static_cast<float>(Game->GetGameTime() - static_cast<uint32_t>(negative));
    s.sg_effectFlags |= EF_DAMAGE_LINE;

    Game->PlayerAttachToUnit(kPlayer);
    Game->PlayerLockViewToggle(1);
    Game->PlayerSetScriptWord(0);
    s.sg_boardPermit = 0;

    // While the intro plays, status 0 keeps the timers from running. Otherwise play begins here,
    // with a three-second fade and conversation 1 at its end.
    if (Game->LevelIntroMoviePlaying() != 0) {
        s.sg_gameOrMovieStatus = 0;
        s.sg_lastMovie = 1;
    } else {
        Arm(SLOT_CONVERSATION1, 3000.0f);
        Game->ScreenFadeIn(3000.0f, 0, 0, 0);
        s.sg_gameOrMovieStatus = 2;
    }
}

// The first-frame set-up comes before everything that relies on it. EndCheck runs whatever the
// status, ahead of the flight and timers, so flags they raise count from the next update. Any
// status other than 0 or 2 runs neither branch.
void LevelUpdate() {
    LevelState& s = levelState;
    RunFirstFrameOnce();
    if (!flakPointsSet) {
        SetFlakPoints();
        flakPointsSet = true;
    }
    EndCheck();
    if (Game->TimeIsStopped() == 0) {
        ScrollLayers();
        if (s.sg_flakBursts == 1) FlakBursts();
    }
    if (s.sg_gameOrMovieStatus == 0) {
        CutSceneRoutine();
    } else if (s.sg_gameOrMovieStatus == 2) {
        FlightUpdate();
        TimerUpdate();
        RegionTenHint();
    }
}

// No index is taken from the block: the conversation and cut-scene numbers are only compared, the
// fighters' ids come from the module's table, and a NaN or negative deadline is merely never or
// at once due.
bool ValidateLoadedState() { return true; }
