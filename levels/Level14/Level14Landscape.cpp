// Level14: the landscape that scrolls past the standing train, and what it does to whoever rides
// the train: a unit in the way of a passing section is knocked off, a unit below the train's floor
// has fallen off, and the player in either case loses the mission a moment later.
#include "levels/Level14/Level14.h"

// Keeps a chain of landscape sections moving toward negative values on the third axis and applies
// the effects on the train's riders. LandscapeInit lays three sections end to end; on each call
// UpdateLandscape tests for hits, moves the sections, removes those that left the window, extends
// the chain at its far end and then handles sounds and falls. Slots, in-use marks and flags are
// shared through levelState, while the riders' hit times are kept here. Losing the player goes
// through timers 8 and 7, whose ends LandscapeTimerExpired must be told of.
const SectionRow kSections[kLandscapeCount] = {
    {107, 13568.8f}, {108, 13568.8f}, {109, 13568.8f}, {110, 4000.0f},  {111, 4000.0f},
    {112, 4000.0f},  {113, 13568.8f}, {114, 13568.8f}, {115, 13568.8f}, {117, 13568.8f},
    {168, 4000.0f},  {180, 13568.8f}, {181, 13568.8f}, {179, 13568.8f}, {178, 13568.8f},
};

namespace {

// Only the first count entries of next are tried. The table forms two groups: landscape 2 is the
// only way into 3, 4, 5, 6 and 9, and 6 is the only way back out, apart from the fallback in
// ChooseNextSection. In landscape 10's list a starting index of 5, 6 or 7 tries landscape 0 first.
struct Successors {
    int32_t count;
    int32_t next[kSuccessorMost];
};
// Landscape 10 lists eight successors of which only five are set: the last three read as
// landscape 0.
const Successors kSuccessors[kLandscapeCount] = {
    {8, {1, 7, 8, 2, 10, 12, 13, 14}},   {8, {0, 7, 8, 2, 10, 11, 13, 14}}, {4, {3, 5, 6, 4}},
    {4, {5, 6, 4, 9}},                   {4, {3, 5, 6, 9}},                 {4, {3, 6, 4, 9}},
    {10, {0, 1, 7, 8, 2, 10, 11, 12, 13, 14}}, {8, {0, 1, 8, 2, 10, 11, 12, 14}}, {8, {0, 1, 7, 2, 10, 11, 12, 13}},
    {4, {3, 4, 5, 6}},                   {8, {11, 12, 13, 14, 2, 0, 0, 0}}, {8, {1, 7, 8, 2, 10, 12, 13, 14}},
    {8, {0, 7, 8, 2, 10, 11, 13, 14}},   {8, {0, 1, 8, 2, 10, 11, 12, 14}}, {8, {0, 1, 7, 2, 10, 11, 12, 13}},
};

constexpr float kSpeed = 5000.0f;
constexpr float kEndJumpSpeed = 500.0f;
// Slightly above 108 and compared with a strict less-than, so a unit at exactly 108.0 already
// counts as below the floor.
constexpr float kFloorHeight = 108.00001f;

constexpr int32_t kRiderCount = 27;
const int32_t kRiders[kRiderCount] = {85,  86,  166, 165, 164, 238, 236, 141, 140, 139, 134, 133, 132, 228,
                                      130, 128, 48,  39,  46,  72,  50,  175, 173, 172, 170, 239, 174};
// Game milliseconds of each rider's landscape hit, -1 when not hit (the player's entry unused).
int64_t hitTimes[kRiderCount];

bool LandscapeValid(int32_t landscape) { return landscape >= 0 && landscape < kLandscapeCount; }

// The model is switched separately from the object itself, so each caller here pairs this with
// HLOActivate or HLODeactivate on the same hlo.
void EnableModel(int32_t hlo, bool on) {
    OwEnvInstance* model = nullptr;
    Game->HLOGetModel(hlo, &model);
    if (on) {
        Game->EnvInstanceEnable(model);
    } else {
        Game->EnvInstanceDisable(model);
    }
}

// An unknown landscape counts as having no length, so its slot acts as a single point at its
// position and no table is read out of range.
float Length(const SectionSlot& slot) { return LandscapeValid(slot.landscape) ? kSections[slot.landscape].length : 0.0f; }

void PlayerCry() {
    Game->UnitStopSpeech(kPlayer);
    Game->UnitSay(kPlayer, 3417, banks.guard, 800.0f, nullptr);
}

// Knocked aside by the side of the train the unit stands on; a fall from near the middle is the
// harder one. Whether it was the harder one.
bool KnockOff(int32_t unit) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, unit);
    const float x = p[0];
    // The sign of x picks the direction and the distance from the middle picks the force. For
    // example, x = 100 gives direction 2 at 5000 and true, while x = 250 gives direction 2 at 500
    // and false.
    if (x > 0.0f && x < 250.0f) {
        Game->UnitKnockSideways(unit, 2, 5000.0f);
        return true;
    }
    if (x >= 250.0f) {
        Game->UnitKnockSideways(unit, 2, 500.0f);
    } else if (x < 0.0f && x > -250.0f) {
        Game->UnitKnockSideways(unit, 1, 5000.0f);
        return true;
    } else if (x <= -250.0f) {
        Game->UnitKnockSideways(unit, 1, 500.0f);
    } else {
        // Reached when x is exactly 0, where neither side is nearer.
        Game->UnitKnockSideways(unit, 3, 500.0f);
    }
    return false;
}

// Starts timer 7, whose end kills the player and fails the mission. Clearing TF_PLAYER_ARMED keeps
// Falls from running this again on the following calls.
void PlayerFell() {
    LevelState& s = levelState;
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, kPlayer);
    Game->PlayerCameraReset(p[0], p[1] + 50.0f, p[2] + 200.0f, 0.0f, 180.0f, 0.0f);
    if (KnockOff(kPlayer)) {
        PlayerCry();
        Game->HLODeactivate(kPlayer);
    }
    // After the harder knock the player has just been deactivated, so this branch serves the
    // weaker one and the cry is not given twice.
    if (Game->HLOIsActive(kPlayer) == 1) {
        Game->UnitRequestAction(kPlayer, 148);
        PlayerCry();
    }
    StartTimer(7);
    s.trainFlags &= ~TF_PLAYER_ARMED;
}

// Works in two stages per rider: the hit knocks the unit and records the time, and a later call
// deactivates it. Entry 0 is skipped because UpdateLandscape tests the player itself.
void RidersHit(float step) {
    const SectionTimer timer(1, "riders' tests");
    const int64_t now = Game->GetGameTime();
    for (int32_t i = 1; i < kRiderCount; ++i) {
        const int32_t unit = kRiders[i];
        if (Game->HLOIsActive(unit) != 1 || Game->UnitIsDead(unit) != 0) continue;
        if (hitTimes[i] == -1) {
            if (Game->UnitTimeInState(unit) <= 1000 && Game->UnitLowStanceCheck(unit, step) == 1) {
                Game->UnitKnockSideways(unit, 3, 500.0f);
                Game->UnitStopSpeech(unit);
                Game->UnitSay(unit, 2164, banks.level, 2000.0f, nullptr);
                hitTimes[i] = Game->GetGameTime();
            }
        } else if (now - hitTimes[i] > 2000) {
            Game->HLODeactivate(unit);
        }
    }
}

void RemovePassedSections() {
    LevelState& s = levelState;
    for (SectionSlot& slot : s.sectionSlots) {
        // Position is the centre, so a section goes only once its far end has left the window: one
        // 13568.8 long must have its centre more than 6784.4 beyond the back edge.
        if (!slot.active || slot.position + Length(slot) / 2.0f >= -kHalfWindow) continue;
        // Clearing the flag lets the sound play again the next time this landscape is placed.
        if (slot.landscape == 4) s.trainFlags &= ~TF_SOUND_LANDSCAPE4;
        if (slot.landscape == 10) s.trainFlags &= ~TF_SOUND_LANDSCAPE10;
        if (LandscapeValid(slot.landscape)) {
            Game->HLODeactivate(kSections[slot.landscape].hlo);
            EnableModel(kSections[slot.landscape].hlo, false);
            // Gives the landscape back to ChooseNextSection, which passes over landscapes in use.
            s.sectionInUse[slot.landscape] = 0;
        }
        slot.active = 0;
    }
}

// Plays the sound once per placing of landscape 4 or 10, while the player is in one of the listed
// regions. The flags are checked first, so the region tests are skipped when nothing is due.
void ApproachSounds() {
    LevelState& s = levelState;
    const bool due4 = s.sectionInUse[4] && !(s.trainFlags & TF_SOUND_LANDSCAPE4);
    const bool due10 = s.sectionInUse[10] && !(s.trainFlags & TF_SOUND_LANDSCAPE10);
    if (!due4 && !due10) return;
    bool inside = false;
    static const int32_t kSoundRegions[] = {29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 1};
    for (const int32_t region : kSoundRegions) {
        if (Game->UnitInRegion(kPlayer, region) == 1) {
            inside = true;
            break;
        }
    }
    if (!inside) return;
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, kPlayer);
    if (due4 && SectionBehindPlayer(4, p) == 1) {
        Game->SoundPlay(banks.level, 2361);
        s.trainFlags |= TF_SOUND_LANDSCAPE4;
    }
    if (due10 && SectionBehindPlayer(10, p) == 1) {
        Game->SoundPlay(banks.level, 2361);
        s.trainFlags |= TF_SOUND_LANDSCAPE10;
    }
}

// CheckFallenOff also acts on the player itself, so it has to be called for the player even when
// PlayerFell will not follow.
void Falls() {
    for (const int32_t unit : kRiders) {
        if (CheckFallenOff(unit) != 1) continue;
        if (unit == kPlayer) {
            if (levelState.trainFlags & TF_PLAYER_ARMED) PlayerFell();
        } else if (Game->UnitIsDead(unit) == 0 && Game->GruntIsCaptured(unit) == 0) {
            // Killing the unit makes the UnitIsDead test above skip it from then on, so it is
            // knocked off only once.
            Game->UnitKill(unit);
            KnockOff(unit);
            Game->UnitRequestAction(unit, 148);
        }
    }
}

}  // namespace

// Must run before the first RidersHit: the array starts as zeros, and 0 would read as a hit at
// time 0 and get riders deactivated.
void ResetHitTimes() {
    for (int64_t& time : hitTimes) time = -1;
}

void LandscapeInit() {
    LevelState& s = levelState;
    for (SectionSlot& slot : s.sectionSlots) slot = SectionSlot{0, 0.0f, 0};
    for (int32_t landscape = 0; landscape < kLandscapeCount; ++landscape) {
        s.sectionInUse[landscape] = 0;
        Game->HLODeactivate(kSections[landscape].hlo);
        EnableModel(kSections[landscape].hlo, false);
    }
    // With all three 13568.8 long, centres that far apart touch exactly and cover -20353.2 to
    // 20353.2. The order also follows the successor lists: 1 may follow 0, and 7 may follow 1.
    const SectionSlot start[3] = {{0, -13568.8f, 1}, {1, 0.0f, 1}, {7, 13568.8f, 1}};
    for (int32_t i = 0; i < 3; ++i) {
        s.sectionSlots[i] = start[i];
        s.sectionInUse[start[i].landscape] = 1;
    }
    for (const SectionSlot& slot : start) Game->HLOActivate(kSections[slot.landscape].hlo);
    for (const SectionSlot& slot : start) EnableModel(kSections[slot.landscape].hlo, true);
}

// Writes only the landscape number into the slot; the caller marks it in use and places it. A
// landscape has a single object and so cannot stand in two places, which is why those in use are
// passed over.
void ChooseNextSection(int32_t slot, int32_t previousSlot) {
    LevelState& s = levelState;
    if (slot < 0 || slot >= kSlotCount || previousSlot < 0 || previousSlot >= kSlotCount) return;
    const int32_t previous = s.sectionSlots[previousSlot].landscape;
    int32_t chosen = -1;
    if (LandscapeValid(previous)) {
        const Successors& list = kSuccessors[previous];
        const int32_t n = list.count;
        int32_t k = Game->RandomInt(0, n - 1);
        if (k < 0 || k >= n) k = 0;
        // Walks the list from a random start and wraps round. After landscape 2 with k = 3 it
        // tries 4, then 3, 5 and 6, and takes the first one free.
        for (int32_t tried = 0; tried < n && chosen < 0; ++tried) {
            const int32_t candidate = list.next[(k + tried) % n];
            if (!s.sectionInUse[candidate]) chosen = candidate;
        }
    }
    // Every successor in use (possible with 6, 2, 3, 4, 5 and 9 in the window at once): the
    // lowest-numbered landscape not in use, of which there is always one (ten slots, fifteen
    // landscapes).
    for (int32_t landscape = 0; landscape < kLandscapeCount && chosen < 0; ++landscape) {
        if (!s.sectionInUse[landscape]) chosen = landscape;
    }
    s.sectionSlots[slot].landscape = chosen < 0 ? 0 : chosen;
}

// Finds the active section reaching furthest ahead and, if it ends short of the window's front,
// chains new ones onto it until a centre lies at or past that edge or no slot is free.
void ExtendLandscape() {
    LevelState& s = levelState;
    int32_t front = -1;
    float best = -kHalfWindow;
    for (int32_t i = 0; i < kSlotCount; ++i) {
        const SectionSlot& slot = s.sectionSlots[i];
        if (!slot.active) continue;
        const float farEnd = slot.position + Length(slot) / 2.0f;
        if (farEnd > best) {
            best = farEnd;
            front = i;
        }
    }
    // Nothing placed ahead of the window's back end: nothing to extend from.
    if (front < 0 || best >= kHalfWindow) return;
    for (;;) {
        int32_t slot = -1;
        for (int32_t i = 0; i < kSlotCount && slot < 0; ++i) {
            if (!s.sectionSlots[i].active) slot = i;
        }
        if (slot < 0) return;
        ChooseNextSection(slot, front);
        SectionSlot& placed = s.sectionSlots[slot];
        // Marked before the next round, so the same landscape cannot be chosen twice in one call.
        s.sectionInUse[placed.landscape] = 1;
        placed.active = 1;
        Game->HLOActivate(kSections[placed.landscape].hlo);
        EnableModel(kSections[placed.landscape].hlo, true);
        const SectionSlot& previous = s.sectionSlots[front];
        // Half of each length makes the two edges meet. Landscape 10 (4000) after landscape 0
        // (13568.8) centred at 0 gets 6784.4 + 2000 = 8784.4.
        placed.position = previous.position + Length(previous) / 2.0f + Length(placed) / 2.0f;
        if (placed.position >= kHalfWindow) return;
        front = slot;
    }
}

void UpdateLandscape() {
    const SectionTimer timer(0, "scroller");
    LevelState& s = levelState;
    const float frameTime = Game->GetFrameTime();
    const float step = frameTime * kSpeed;
    // 1. The player in the way of the passing landscape: carried off, then killed.
    if ((s.trainFlags & TF_HITS_CHECKED) && (s.trainFlags & TF_PLAYER_ARMED) &&
        Game->UnitLowStanceCheck(kPlayer, step) == 1 && !TimerOn(8)) {
        StartTimer(8);
        float p[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(p, kPlayer);
        Game->PlayerCameraReset(p[0], p[1] + 150.0f, p[2] - 200.0f, 0.0f, 0.0f, 0.0f);
        Game->UnitRequestAction(kPlayer, 148);
        PlayerCry();
        Game->SoundPlay(banks.level, 2164);
        // Also keeps PlayerFell and the region test in CheckFallenOff from starting a second loss
        // while the player is carried off.
        s.trainFlags &= ~TF_PLAYER_ARMED;
    }
    if (TimerOn(8)) {
        float p[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(p, kPlayer);
        // The player and the camera move back by the same step, so the view keeps its distance; a
        // frame time of 0.02 moves both by 100.
        Game->HLOModelSetTransform(kPlayer, p[0], p[1], p[2] - step);
        Game->CameraMoveBy(0.0f, 0.0f, -step);
    }
    RidersHit(step);
    // Only the sections slow down for the end jump; step above stays at kSpeed.
    const float speed = (s.sceneFlags & SF_END_JUMP) ? kEndJumpSpeed : kSpeed;
    for (SectionSlot& slot : s.sectionSlots) {
        if (slot.active) slot.position -= frameTime * speed;
    }
    // Removal comes before extension so that the freed slots and landscapes can be used in the
    // same call.
    RemovePassedSections();
    ExtendLandscape();
    for (const SectionSlot& slot : s.sectionSlots) {
        if (slot.active && LandscapeValid(slot.landscape)) {
            Game->HLOModelSetTransform(kSections[slot.landscape].hlo, 0.0f, 0.0f, slot.position);
        }
    }
    // Comes after the transforms because SectionBehindPlayer reads the section's position from its
    // object, not from its slot.
    ApproachSounds();
    Falls();
}

// Gives 1 when the section's centre is more than 500 past the player. A removed slot keeps its
// landscape number and still matches, so the caller must know that the landscape is in use, as
// ApproachSounds does.
int32_t SectionBehindPlayer(int32_t landscape, const float* playerPosition) {
    if (!LandscapeValid(landscape)) return 0;
    bool placed = false;
    for (const SectionSlot& slot : levelState.sectionSlots) placed = placed || slot.landscape == landscape;
    if (!placed) return 0;
    float section[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(section, kSections[landscape].hlo);
    return playerPosition[2] - section[2] > 500.0f ? 1 : 0;
}

// Returns 1 only for a drop below the floor. The player leaving through region 2 is dealt with
// here and gives 0, so Falls does not start PlayerFell as well.
int32_t CheckFallenOff(int32_t unit) {
    LevelState& s = levelState;
    if (Game->HLOIsActive(unit) == 0) return 0;
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, unit);
    if (p[1] < kFloorHeight) return 1;
    // Off the train without having dropped below its floor.
    if ((s.trainFlags & TF_PLAYER_ARMED) && unit == kPlayer && Game->PlayerInRegion(2) == 1) {
        Game->UnitRequestAction(kPlayer, 148);
        PlayerCry();
        Game->HLODeactivate(kPlayer);
        StartTimer(7);
        s.trainFlags &= ~TF_PLAYER_ARMED;
    }
    return 0;
}

// True means the timer belonged to the landscape. Timer 8 ends the carrying off and starts 7, so a
// hit takes both timers before the mission fails, while a fall starts at 7.
bool LandscapeTimerExpired(int32_t timer) {
    if (timer == 8) {
        Game->PlayerCameraMode8();
        Game->UnitKnockSideways(kPlayer, 3, 500.0f);
        StartTimer(7);
        return true;
    }
    if (timer == 7) {
        Game->UnitKill(kPlayer);
        Game->HLODeactivate(kPlayer);
        // The kill's own event may already have ended the mission.
        if (!MissionOver()) FailMission();
        return true;
    }
    return false;
}
