// LevelA's air battle: the formation's bobbing, banking, propellers, descents and crashes, the
// formation's automatic gunners, the two pools of fighters, the flak and the two scrolling layers
// of scenery that make the formation appear to fly.
#include "levels/LevelA/LevelA.h"

#include "levels/frame/LevelUtility.h"

namespace {

// While a bomber flies, its sg_bomberRoll is a phase in radians that grows by kQuarterPi a second,
// so one full sway lasts kTwoPi / kQuarterPi = 8 seconds.
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kBankLimit = 80.0f;
constexpr float kBankEasing = kBankLimit - 10.0f;
constexpr float kLayerSpacing = 14400.0f;
// Four spacings behind the origin, -57600. An entry that passes it goes to the far end of its
// ring.
constexpr float kLayerWrap = -kLayerSpacing * 4.0f;
constexpr int32_t kLayerEntries = 8;
constexpr int32_t kGunnerSlots = 8;
constexpr int32_t kFlakPointCount = 4;

struct Bomber {
    int32_t id;
    int32_t left;
    int32_t right;
};
// Indexed by BomberIndex, like sg_bomberDown, sg_bomberRoll and the other per-bomber arrays, so
// the row order must follow the enumeration.
const Bomber kBombers[kBomberCount] = {{1, 61, 62}, {2, 69, 70}, {4, 66, 65}, {91, 85, 84}, {30, 146, 145}};
// Propeller offsets from the bomber's position at zero bank, mirrored in x. Propellers turns them
// by the shown bank before adding them.
const float kLeftOffset[3] = {304.0f, 144.0f, 562.0f};
const float kRightOffset[3] = {-304.0f, 144.0f, 562.0f};

// Which flag word holds a fighter's airborne bit.
enum FlagWord : int32_t { STORY, PROGRESS, EFFECT };
// One fighter's fixed data. Its changing state lives in the block: the airborne bit in the word
// named here, and the alive mark in sg_fighters at the index of its row.
struct Fighter {
    int32_t id;
    int32_t pool;
    FlagWord word;
    uint32_t bit;
    // A launch puts the fighter at placedAt and then sets routeFrom as its waypoint. The two are
    // equal except for F, which is placed at 71 and sent to 49.
    int32_t placedAt;
    int32_t routeFrom;
    // Reaching this waypoint counts as one hit on the formation and frees the fighter for another
    // launch.
    int32_t endWaypoint;
    int32_t launchLine;  // said by unit 5 when the crew is quiet; 0 none, -1 conversation 9
    const char* name;
};
// The row order is a contract: sg_fighters shares its indexes, and pool 1 must fill rows 0 to 7
// and pool 2 rows 8 to 17, as kPoolFirst and kPoolCount state.
const Fighter kFighters[kFighterCount] = {
    {43, 1, STORY, SF_FIGHTER_A, 73, 73, 41, 792, "A"},
    {44, 1, STORY, SF_FIGHTER_B, 71, 71, 42, 821, "B"},
    {45, 1, STORY, SF_FIGHTER_C, 69, 69, 43, 0, "C"},
    {46, 1, STORY, SF_FIGHTER_D, 67, 67, 44, 0, "D"},
    {73, 1, PROGRESS, PF_FIGHTER_A2, 73, 73, 41, 0, "A2"},
    {74, 1, PROGRESS, PF_FIGHTER_B2, 71, 71, 42, 0, "B2"},
    {75, 1, PROGRESS, PF_FIGHTER_C2, 69, 69, 43, 0, "C2"},
    {76, 1, PROGRESS, PF_FIGHTER_D2, 67, 67, 44, 0, "D2"},
    {47, 2, PROGRESS, PF_FIGHTER_E, 45, 45, 48, 0, "E"},
    {48, 2, PROGRESS, PF_FIGHTER_F, 71, 49, 51, 822, "F"},
    {49, 2, PROGRESS, PF_FIGHTER_G, 52, 52, 54, -1, "G"},
    {50, 2, PROGRESS, PF_FIGHTER_H, 55, 55, 59, 807, "H"},
    {71, 2, PROGRESS, PF_FIGHTER_I, 130, 130, 132, 793, "I"},
    {77, 2, PROGRESS, PF_FIGHTER_E2, 45, 45, 48, 0, "E2"},
    {78, 2, EFFECT, EF_FIGHTER_F2, 49, 49, 51, 0, "F2"},
    {79, 2, EFFECT, EF_FIGHTER_G2, 52, 52, 54, 0, "G2"},
    {80, 2, EFFECT, EF_FIGHTER_H2, 55, 55, 59, 0, "H2"},
    {81, 2, EFFECT, EF_FIGHTER_I2, 130, 130, 132, 0, "I2"},
};
// Indexed by pool number, which starts at 1, so entry 0 is a filler.
constexpr int32_t kPoolFirst[3] = {0, 0, 8};
constexpr int32_t kPoolCount[3] = {0, 8, 10};

const int32_t kFlakWaypoints[11] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Firing state of one automatic gunner, at index 2 * bomber + turret. Bombers A to D with two
// turrets each fill the eight slots; gunners on bomber E would need more.
struct GunnerSlot {
    float next;  // ms to the next shot
    int32_t bursting;
    float left;  // ms of the burst left
    // The aim in degrees, drawn when a burst starts and kept for all its shots.
    float yaw;
    float pitch;
};
struct FlakPoint {
    float position[3];
    uint32_t last;
};
struct LayerEntry {
    int32_t id;
    float z;
};
// One ring of scenery at a fixed height. The entries start 14400 apart along z, and ScrollLayers
// keeps that spacing.
struct Layer {
    float y;
    LayerEntry entries[kLayerEntries];
};

// Module globals outside the block: every load starts them afresh.
GunnerSlot gunners[kGunnerSlots];
FlakPoint flakPoints[kFlakPointCount];
// Seconds until the engines of falling bombers may smoke again, shared by all of them.
float smokeTimer = 0.0f;
float halfHealth = 0.0f;
Layer layers[2] = {
    {-2000.0f,
     {{124, -43200.0f}, {125, -28800.0f}, {19, -14400.0f}, {18, 0.0f}, {17, 14400.0f}, {21, 28800.0f},
      {20, 43200.0f}, {126, 57600.0f}}},
    {900.0f,
     {{129, -43200.0f}, {128, -28800.0f}, {57, -14400.0f}, {56, 0.0f}, {55, 14400.0f}, {54, 28800.0f},
      {53, 43200.0f}, {127, 57600.0f}}},
};

// Answers a reference into the block, so SetAirborne changes the stored flags themselves.
uint32_t& Word(FlagWord word) {
    LevelState& s = levelState;
    switch (word) {
    case STORY: return s.sg_storyFlags;
    case PROGRESS: return s.sg_progressFlags;
    default: return s.sg_effectFlags;
    }
}
bool Airborne(const Fighter& f) { return (Word(f.word) & f.bit) != 0; }
void SetAirborne(const Fighter& f, bool on) {
    if (on) {
        Word(f.word) |= f.bit;
    } else {
        Word(f.word) &= ~f.bit;
    }
}
// Answers the row in kFighters, or -1 for an object that is not a fighter; callers must test for
// that before indexing.
int32_t FighterIndex(int32_t id) {
    for (int32_t i = 0; i < kFighterCount; ++i) {
        if (kFighters[i].id == id) return i;
    }
    return -1;
}
bool Abandoned() { return (levelState.sg_storyFlags & SF_ABANDON) != 0; }
bool ClockRuns() { return Game->TimeIsStopped() == 0; }
bool Down(int32_t bomber) { return levelState.sg_bomberDown[bomber] != 0; }

// Just raises a flag that FighterSequenceUpdate serves later, so two requests for one pool before
// then launch one fighter.
void RequestLaunch(int32_t pool) {
    levelState.sg_progressFlags |= pool == 1 ? PF_LAUNCH_POOL1 : PF_LAUNCH_POOL2;
}

// Brings a fighter into play and marks it airborne. The launch line comes last: if the crew is
// busy it is skipped, but the launch still stands.
void LaunchFighter(const Fighter& f) {
    if (f.id == 47) Game->UnitApplyValue(47, 1000.0f);
    Game->HLOActivate(f.id);
    Game->VehiclePlaceAtWaypoint(f.id, f.placedAt, 0);
    Game->UnitSetWaypoint(f.id, f.routeFrom);
    Game->VehicleSetValue(f.id, 1.0f);
    Game->VehicleSetThrottle(f.id, 60.0f);
    SetAirborne(f, true);
    if (f.launchLine == 0 || !CrewQuiet()) return;
    if (f.launchLine < 0) {
        StartConversation(9);
    } else {
        Game->UnitSayFlatDefault(kCrewman, f.launchLine, banks.speech);
    }
}

// A pool's request: one alive, inactive fighter picked with the module's sequence, launched unless
// it is already airborne. The request is spent either way.
void ServeLaunchRequest(int32_t pool) {
    const uint32_t bit = pool == 1 ? PF_LAUNCH_POOL1 : PF_LAUNCH_POOL2;
    if (!(levelState.sg_progressFlags & bit)) return;
    int32_t candidates[kFighterCount];
    uint32_t count = 0;
    for (int32_t i = kPoolFirst[pool]; i < kPoolFirst[pool] + kPoolCount[pool]; ++i) {
        // A fighter that reached its end waypoint is inactive but alive, so it can be picked
        // again; a destroyed one cannot.
        if (levelState.sg_fighters[i].alive && Game->HLOIsActive(kFighters[i].id) == 0) candidates[count++] = i;
    }
    // Guards the modulo below against a zero count when the whole pool is flying or destroyed.
    if (count > 0) {
        // The cast to unsigned keeps the remainder, and so the index, from being negative.
        const Fighter& f = kFighters[candidates[static_cast<uint32_t>(LevelRand()) % count]];
        // HideFighters deactivates fighters without clearing their airborne bits, so an inactive
        // candidate can still be marked airborne.
        if (!Airborne(f)) LaunchFighter(f);
    }
    levelState.sg_progressFlags &= ~bit;
}

// Ends the battle in one of two ways. Kills are tested first, so when both limits are reached the
// abandon path wins over FormationLost. Either way sg_boardPermit becomes 1, which is the answer
// LevelOnEvent gives when the player asks to leave object 11.
void EndFighterBattle() {
    LevelState& s = levelState;
    // These are the slots BattleBegins arms at 5, 10, 20 and 30 seconds.
    for (int32_t slot = 6; slot <= 9; ++slot) Disarm(slot);
    if (s.sg_fightersDestroyed > 5) {
        s.sg_progressFlags &= ~PF_SEQUENCE_UPDATE;
        // A further kill before SF_ABANDON is set comes through here again and starts the two
        // seconds anew.
        Arm(SLOT_ABANDON, 2000.0f);
        s.sg_boardPermit = 1;
    } else if (s.sg_fighterHits > 24) {
        FormationLost();
        s.sg_boardPermit = 1;
    }
}

// Lines a to g of the update: the first that applies.
void HitConsequences() {
    // One branch runs per call. Conversations 4 to 6 test for a count above a threshold and set
    // their flag on starting, so one that finds the crew busy waits for a later call. The bombers
    // fall on exact counts: D at 3 hits, B at 11, C at 19.
    LevelState& s = levelState;
    const uint32_t hits = s.sg_fighterHits;
    if (!(s.sg_storyFlags & SF_CONVERSATION3) && hits == 1 && CrewQuiet()) {
        StartConversation(3);
        s.sg_storyFlags |= SF_CONVERSATION3;
    } else if (!(s.sg_effectFlags & EF_BOMBER_D_HALF) && hits == 3) {
        Game->UnitDisableDamage(91);
        BomberHit(BOMBER_D);
        s.sg_effectFlags |= EF_BOMBER_D_HALF;
    } else if (!(s.sg_storyFlags & SF_CONVERSATION4) && hits > 3 && CrewQuiet()) {
        StartConversation(4);
        s.sg_storyFlags |= SF_CONVERSATION4;
    } else if (!(s.sg_storyFlags & SF_CONVERSATION5) && hits > 7 && CrewQuiet()) {
        Game->SoundPlay(banks.level, 769);
        StartConversation(5);
        s.sg_storyFlags |= SF_CONVERSATION5;
    } else if (!(s.sg_effectFlags & EF_BOMBER_B_HALF) && hits == 11) {
        Game->UnitDisableDamage(2);
        BomberHit(BOMBER_B);
        s.sg_effectFlags |= EF_BOMBER_B_HALF;
    } else if (!(s.sg_storyFlags & SF_CONVERSATION6) && hits > 11 && CrewQuiet()) {
        StartConversation(6);
        s.sg_storyFlags |= SF_CONVERSATION6;
    } else if (!(s.sg_effectFlags & EF_BOMBER_C_HALF) && hits == 19) {
        Game->UnitDisableDamage(4);
        BomberHit(BOMBER_C);
        s.sg_effectFlags |= EF_BOMBER_C_HALF;
    }
}

// Does not reload smokeTimer itself. FlightUpdate does that at the end of the frame, so both
// propellers of every falling bomber smoke in the same frame, not just the first one reached.
void EngineSmoke(const float* position) {
    if (smokeTimer > 0.0f) return;
    const float velocity[3] = {0.0f, 0.0f, -1.0f};
    Game->ParticleSpawnAt(position, velocity, 6, 3000.0f, 0x80808080u, 500.0f, 1000.0f, 1000);
    Game->ParticleSpawnAt(position, velocity, 12, 0.0f, 0x80808080u, 500.0f, 1000.0f, 500);
}

// Runs one turret's cycle of waiting and firing. The field next counts down to the coming shot and
// left to the end of the burst. A burst of 500 ms fires at about 0, 200 and 400 ms, then pauses
// for one to five seconds.
void Gunner(int32_t bomber, int32_t turret, float frameSeconds) {
    const int32_t id = kBombers[bomber].id;
    // A crash clears the down flag and deactivates the bomber, so both tests are needed to silence
    // its gunners during and after the fall.
    if (Down(bomber) || Game->HLOIsActive(id) == 0) return;
    GunnerSlot& g = gunners[2 * bomber + turret];
    g.next -= frameSeconds * 1000.0f;
    if (g.bursting) {
        g.left -= frameSeconds * 1000.0f;
        if (g.left <= 0.0f) {
            // Replaces the 200 ms gap between shots, so the test below returns and the finished
            // burst fires no extra shot.
            g.next = Game->RandomFloat(1000.0f, 5000.0f);
            g.bursting = 0;
        }
    }
    if (g.next > 0.0f) return;
    if (!g.bursting) {
        g.bursting = 1;
        g.left = Game->RandomFloat(500.0f, 2000.0f);
        g.yaw = Game->RandomFloat(-30.0f, 30.0f);
        if (turret == 1) {
            // Turret 1 faces the other way: -30 to 30 becomes -210 to -150, and adding 360 gives
            // 150 to 210.
            g.yaw -= 180.0f;
            if (g.yaw < 0.0f) g.yaw += 360.0f;
        }
        g.pitch = Game->RandomFloat(-10.0f, 30.0f);
    }
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, id);
    p[1] += turret == 0 ? 100.0f : 150.0f;
    p[2] += turret == 0 ? 950.0f : -950.0f;
    Game->EffectFireAt(id, g.yaw, g.pitch, p, banks.gun, 0);
    g.next = 200.0f;
}

// A falling bomber's speed belongs to the descent code, and bobbing must not overwrite it.
void SetSpeedUnlessDown(int32_t bomber, float speed) {
    if (!Down(bomber)) Game->VehicleSetSpeed(kBombers[bomber].id, speed);
}

// Makes the formation rise and sink by reversing its speeds. A deadline of 0 means the group is
// due: A, C and 92 to 94 each second, B, D, 95 and 96 each 1.5 seconds. Both groups flip the same
// sg_bobPhase, so when both are due in one frame the second works with the phase the first has
// just flipped.
void Bobbing() {
    LevelState& s = levelState;
    if (s.sg_deadline[SLOT_BOB1] == 0.0f) {
        const float sign = s.sg_bobPhase == 1 ? 1.0f : -1.0f;
        SetSpeedUnlessDown(BOMBER_A, 110.0f * sign);
        SetSpeedUnlessDown(BOMBER_C, -110.0f * sign);
        // Vehicles 92 to 96 are not in kBombers and have no down flag to test.
        Game->VehicleSetSpeed(92, 110.0f * sign);
        Game->VehicleSetSpeed(93, -110.0f * sign);
        Game->VehicleSetSpeed(94, 110.0f * sign);
        s.sg_timerRunning[SLOT_BOB1] = 1;
        Arm(SLOT_BOB1, 1000.0f);
        s.sg_bobPhase = 1 - s.sg_bobPhase;
    }
    if (s.sg_deadline[SLOT_BOB2] == 0.0f) {
        const float sign = s.sg_bobPhase == 1 ? 1.0f : -1.0f;
        SetSpeedUnlessDown(BOMBER_B, 110.0f * sign);
        SetSpeedUnlessDown(BOMBER_D, -110.0f * sign);
        Game->VehicleSetSpeed(95, -110.0f * sign);
        Game->VehicleSetSpeed(96, 110.0f * sign);
        s.sg_timerRunning[SLOT_BOB2] = 1;
        Arm(SLOT_BOB2, 1500.0f);
        s.sg_bobPhase = 1 - s.sg_bobPhase;
    }
}

// sg_bomberRoll has two meanings. For a flying bomber it is the phase of the sway in radians; for
// a falling one it is the bank in degrees, which grows by 30 a second up to 80. StartBomberDown
// converts the one into the other.
void Bank(float frameSeconds) {
    LevelState& s = levelState;
    for (int32_t b = 0; b < kBomberCount; ++b) {
        float& roll = s.sg_bomberRoll[b];
        if (Down(b)) {
            if (roll < kBankLimit) {
                const bool easing = b >= BOMBER_B && b <= BOMBER_D && roll > kBankEasing;
                // Bombers B to D ease in from 70 to 80 degrees: at 75 the rate is 5 * 30 / 10 = 15
                // a second, and it nears zero at the limit.
                const float rate = easing ? (kBankLimit - roll) * 30.0f / (kBankLimit - kBankEasing) : 30.0f;
                roll = LevelMin(roll + frameSeconds * rate, kBankLimit);
            }
        } else {
            roll += frameSeconds * kQuarterPi;
            if (roll > kTwoPi) roll -= kTwoPi;
        }
    }
}

// The propellers are separate objects, so their offsets are turned by the bank and added to the
// bomber's position each frame. Without the turn they would come away from the bomber as it rolls.
void Propellers(const float* shown) {
    for (int32_t b = 0; b < kBomberCount; ++b) {
        float base[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(base, kBombers[b].id);
        const struct {
            int32_t id;
            const float* offset;
        } props[2] = {{kBombers[b].left, kLeftOffset}, {kBombers[b].right, kRightOffset}};
        for (const auto& prop : props) {
            float rotated[3] = {0.0f, 0.0f, 0.0f};
            Game->VecRotate(prop.offset, shown[b], rotated);
            const float at[3] = {base[0] + rotated[0], base[1] + rotated[1], base[2] + rotated[2]};
            Game->HLOModelSetTransform(prop.id, at[0], at[1], at[2]);
            if (Down(b)) EngineSmoke(at);
        }
    }
}

void Attitude(const float* shown) {
    for (int32_t b = 0; b < kBomberCount; ++b) {
        const float rotation[3] = {0.0f, 0.0f, shown[b]};
        Game->HLOModelApply(kBombers[b].id, rotation);
        Game->HLOModelApply(kBombers[b].left, rotation);
        Game->HLOModelApply(kBombers[b].right, rotation);
    }
}

// Corrects by one turn at most, which is enough as long as a frame adds less than 360 degrees.
float WrapDegrees(float angle) {
    if (angle > 360.0f) return angle - 360.0f;
    if (angle < 0.0f) return angle + 360.0f;
    return angle;
}

// Flies bomber A's fall for one frame of ft seconds. It slides along -x at 500 a second while its
// vertical speed, 100 at the start, drops by 110 a second. Once that is below -100, after about
// 1.8 seconds, the growing gain makes it plunge faster and faster.
void LeadBomberFall(float ft) {
    LevelState& s = levelState;
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, 1);
    if (p[1] <= 0.0f) {
        static const int32_t kLeadParts[] = {1, 61, 62, 82};
        for (const int32_t id : kLeadParts) Game->HLODeactivate(id);
        Game->BlastAtPosition(p, 500.0f, 0.0f, 1);
        // Ends the fall: with the flag clear, FlightUpdate no longer calls this function.
        s.sg_bomberDown[BOMBER_A] = 0;
        return;
    }
    p[0] -= 500.0f * ft;
    Game->HLOModelSetTransform(1, p[0], p[1], p[2]);
    if (p[0] <= 0.0f && !s.sg_leadPartBroken) {
        // This latch lets the blast, the part and its sound slot start once, although x stays
        // below zero from here on.
        s.sg_leadPartBroken = 1;
        Game->BlastAtPosition(p, 500.0f, 0.0f, 1);
        Game->HLOActivate(82);
        Arm(SLOT_PART_SOUND, 400.0f);
    }
    float& climb = s.sg_bomberClimb[BOMBER_A];
    float& gain = s.sg_bomberSinkGain[BOMBER_A];
    if (climb >= -100.0f) {
        climb -= 110.0f * ft;
    } else {
        gain += 300.0f * ft;
        climb -= (gain + 110.0f) * ft;
    }
    Game->VehicleSetSpeed(1, climb);
    if (!s.sg_leadPartBroken) return;
    float part[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(part, 82);
    // Object 82 now moves on its own, up at 400 and back along z at 3000 a second, while it
    // tumbles.
    Game->HLOModelSetTransform(82, part[0], part[1] + 400.0f * ft, part[2] - 3000.0f * ft);
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetRotation(rotation, 82);
    rotation[1] = WrapDegrees(rotation[1] + 30.0f * ft);
    rotation[2] = WrapDegrees(rotation[2] + 360.0f * ft);
    rotation[0] = WrapDegrees(rotation[0]);
    Game->HLOModelApply(82, rotation);
}

// The fall of bombers B to E, with no part breaking off. E plunges with a gain of 1000 a second
// once its first climb of 100 is spent, after about 0.9 seconds. B to D also drop back along z,
// and their sinking levels out at 300, reached after (100 + 300) / 110, about 3.6 seconds.
void BomberDescent(int32_t b, float ft) {
    LevelState& s = levelState;
    const Bomber& bomber = kBombers[b];
    float p[3] = {0.0f, 0.0f, 0.0f};
    Game->HLOGetPosition(p, bomber.id);
    if (p[1] <= 0.0f) {
        Game->HLODeactivate(bomber.id);
        Game->HLODeactivate(bomber.left);
        Game->HLODeactivate(bomber.right);
        s.sg_bomberDown[b] = 0;
        Game->BlastAtPosition(p, 500.0f, 0.0f, 1);
        return;
    }
    float& climb = s.sg_bomberClimb[b];
    float& gain = s.sg_bomberSinkGain[b];
    p[0] -= 500.0f * ft;
    if (b == BOMBER_E) {
        Game->HLOModelSetTransform(bomber.id, p[0], p[1], p[2]);
        if (climb >= 0.0f) {
            climb -= 110.0f * ft;
        } else {
            gain += 1000.0f * ft;
            climb -= (gain + 110.0f) * ft;
        }
    } else {
        p[2] -= 1000.0f * ft;
        Game->HLOModelSetTransform(bomber.id, p[0], p[1], p[2]);
        if (climb > -300.0f) climb = LevelMax(climb - 110.0f * ft, -300.0f);
    }
    Game->VehicleSetSpeed(bomber.id, climb);
}

}  // namespace

// Repeats the ids of kFighters in the same order for the other sources; a change to that table
// must be made here too.
const int32_t kFighterIds[kFighterCount] = {43, 44, 45, 46, 73, 74, 75, 76, 47, 48, 49, 50, 71, 77, 78, 79, 80, 81};

void BattleLevelInit() {
    smokeTimer = 0.0f;
    static const float kPropellerSpin[6] = {0.0f, 0.0f, 200.0f, 0.0f, 0.0f, 200.0f};
    const struct {
        int32_t feature;
        const char* part;
    } propellers[] = {{61, "PROP"}, {62, "PROP"}, {69, "PROP"}, {70, "PROP"}, {66, "PROP"}, {65, "PROP"},
                      {85, "PROP"}, {84, "PROP"}, {67, "WELLINGTON_PROPL"}, {68, "WELLINGTON_PROPR"},
                      {146, "PROP"}, {145, "PROP"}};
    for (const auto& p : propellers) Game->FeatureSetPartRotation(p.feature, kPropellerSpin, p.part);
    // Random first shots keep the gunners from firing in unison. The field left needs no start
    // value, as Gunner sets it when a burst begins.
    for (GunnerSlot& g : gunners) {
        g.next = Game->RandomFloat(0.0f, 5000.0f);
        g.bursting = 0;
    }
}

void BattleFirstFrame() {
    for (const Fighter& f : kFighters) Game->VehicleSetOptionB(f.id, 500.0f);
    for (const Fighter& f : kFighters) Game->VehicleSetOptionC(f.id, 0);
    Game->CameraSetEffectValue(1.0f, 0);
    // One threshold, half of unit 1's health at this moment, serves bombers B, C and D in
    // BomberDamaged.
    halfHealth = Game->UnitGetHealth(1) * 0.5f;
    Game->EnvSetFogRange(25000.0f, 35000.0f);
}

void SetFlakPoints() {
    static const float kPoints[kFlakPointCount][3] = {
        {5000.0f, -1000.0f, -16000.0f}, {-4000.0f, -1000.0f, -17000.0f},
        {3500.0f, -1000.0f, -22000.0f}, {-5500.0f, -1000.0f, -24000.0f}};
    for (int32_t i = 0; i < kFlakPointCount; ++i) {
        for (int32_t k = 0; k < 3; ++k) flakPoints[i].position[k] = kPoints[i][k];
        flakPoints[i].last = static_cast<uint32_t>(static_cast<int32_t>(Game->RandomFloat(0.0f, 300.0f)));
    }
}

void FlakBursts() {
    for (FlakPoint& point : flakPoints) {
        if (Game->GetGameTime() <= point.last + 300u) continue;
        Game->EffectBurstAt(point.position);
        point.last = Game->GetGameTime();
    }
}

// Moves both rings toward -z and recycles what falls behind. At the first wrap, entry 124 passes
// -57600 as 126 passes 43200, so 124 goes to 57600 and the gap stays 14400.
void ScrollLayers() {
    for (Layer& layer : layers) {
        const float step = Game->GetFrameTime() * 300.0f;
        // All entries step before the wrap test, so that farthest is taken from positions of the
        // same frame.
        for (LayerEntry& entry : layer.entries) entry.z -= step;
        for (LayerEntry& entry : layer.entries) {
            if (entry.z >= kLayerWrap) continue;
            float farthest = kLayerWrap;
            for (const LayerEntry& other : layer.entries) farthest = LevelMax(farthest, other.z);
            // Building on the farthest entry instead of a fixed z keeps the gaps even at any frame
            // length, also when two entries wrap at once.
            entry.z = farthest + kLayerSpacing;
        }
        for (const LayerEntry& entry : layer.entries) {
            Game->HLOModelSetTransform(entry.id, 0.0f, layer.y, entry.z);
            Game->HLOActivate(entry.id);
            OwEnvInstance* instance = nullptr;
            Game->HLOGetModel(entry.id, &instance);
            Game->EnvInstanceEnable(instance);
        }
    }
}

// The battle's frame, in an order that matters: Bank advances the rolls, shown turns them into
// degrees, and Propellers and Attitude both use that array so the parts agree. While the game
// clock is stopped, the gunners, the smoke timer and the descents stand still.
void FlightUpdate() {
    LevelState& s = levelState;
    const float ft = Game->GetFrameTimeSeconds();
    CrewReminders();
    // Code that wants panel D hidden raises this flag, and it is spent here.
    if (s.sg_effectFlags & EF_HIDE_PANEL_D) {
        Game->HudShowPanelD(0);
        s.sg_effectFlags &= ~EF_HIDE_PANEL_D;
    }
    if (ClockRuns()) {
        smokeTimer -= ft;
        if (s.sg_effectFlags & EF_GUN_PHASE) {
            for (int32_t b = BOMBER_A; b <= BOMBER_D; ++b) {
                Gunner(b, 0, ft);
                Gunner(b, 1, ft);
            }
        }
    }
    Bobbing();
    Bank(ft);
    float shown[kBomberCount];
    for (int32_t b = 0; b < kBomberCount; ++b) {
        // A flying bomber sways by 5 degrees either way; a falling one's roll is in degrees
        // already.
        shown[b] = Down(b) ? s.sg_bomberRoll[b] : Game->ScriptFastSin(s.sg_bomberRoll[b]) * 5.0f;
    }
    Propellers(shown);
    Attitude(shown);
    if (s.sg_progressFlags & PF_SEQUENCE_UPDATE) {
        FighterSequenceUpdate();
        s.sg_progressFlags &= ~PF_SEQUENCE_UPDATE;
    }
    // Clearing EF_SHAKE makes the steady shake start again here, at strength 5 once SF_ABANDON is
    // set and 1 before.
    if (!(s.sg_effectFlags & EF_SHAKE)) {
        Game->CameraStopShake(0);
        Game->CameraStartShakeC((s.sg_storyFlags & SF_ABANDON) ? 5.0f : 1.0f, 0.0f, 0);
        s.sg_effectFlags |= EF_SHAKE;
    }
    StoryChecks();
    if (ClockRuns()) {
        if (Down(BOMBER_A)) LeadBomberFall(ft);
        for (int32_t b = BOMBER_B; b <= BOMBER_E; ++b) {
            if (Down(b)) BomberDescent(b, ft);
        }
        // Reloaded after Propellers has run, which gives smoke about four times a second.
        if (smokeTimer <= 0.0f) smokeTimer = 0.25f;
    }
    AbandonRequest();
}

// The battle's decision point, run when a fighter is destroyed or completes its pass, and when
// PF_SEQUENCE_UPDATE is raised. Six kills or 25 hits end the battle before any launch; otherwise
// the consequences of the hits come first, then at most one launch per pool.
void FighterSequenceUpdate() {
    LevelState& s = levelState;
    if (Abandoned()) return;
    if (s.sg_fightersDestroyed >= 6 || s.sg_fighterHits >= 25) {
        EndFighterBattle();
        return;
    }
    HitConsequences();
    ServeLaunchRequest(1);
    ServeLaunchRequest(2);
}

// Sets the speeds again after cut-scenes 2 and 3 without flipping the phase or arming a slot, so
// Bobbing's next reversals keep their times.
void RestartBobbing() {
    const float sign = levelState.sg_bobPhase == 1 ? 1.0f : -1.0f;
    SetSpeedUnlessDown(BOMBER_A, 110.0f * sign);
    SetSpeedUnlessDown(BOMBER_B, -110.0f * sign);
    SetSpeedUnlessDown(BOMBER_C, 110.0f * sign);
    SetSpeedUnlessDown(BOMBER_D, -110.0f * sign);
}

// Switches a bomber from swaying to falling. The roll is converted while it still holds the phase:
// a phase of pi/2 becomes 5 degrees, the bank already on screen, so the model does not jump. The
// climb starts at 100, so the bomber lifts briefly before it sinks.
void StartBomberDown(BomberIndex bomber) {
    LevelState& s = levelState;
    s.sg_bomberClimb[bomber] = 100.0f;
    s.sg_bomberSinkGain[bomber] = 0.0f;
    Game->VehicleSetSpeed(kBombers[bomber].id, 100.0f);
    s.sg_bomberRoll[bomber] = Game->ScriptFastSin(s.sg_bomberRoll[bomber]) * 5.0f;
    s.sg_bomberDown[bomber] = 1;
}

void BomberHit(BomberIndex bomber) {
    static const int32_t kBlasts[kBomberCount][4] = {
        {0, 0, 0, 0}, {177, 178, 179, 180}, {184, 184, 184, 184}, {176, 176, 176, 176}, {0, 0, 0, 0}};
    // Bombers A and E get no blasts, and their rows of zeros are not read. A row that repeats one
    // waypoint sets off four blasts in the same place.
    if (bomber >= BOMBER_B && bomber <= BOMBER_D) {
        for (const int32_t waypoint : kBlasts[bomber]) Game->BlastAtWaypointByUnit(waypoint, kPlayer, 500.0f, 0.0f, 7);
    }
    StartBomberDown(bomber);
}

void FlakBlast() {
    const int32_t waypoint = kFlakWaypoints[static_cast<uint32_t>(LevelRand()) % 11u];
    Game->BlastAtWaypointByUnit(waypoint, kPlayer, 500.0f, 0.0f, 7);
}

void FlakHit() {
    FlakBlast();
    Game->SoundPlay(banks.level, 825);
    Game->CameraStopShake(0);
    Game->CameraStartShake(10.0f, 0.0f, 2000.0f, 0);
    Arm(SLOT_SHAKE_END, 2000.0f);
}

// Puts the player on the gun. EF_GUN_PHASE lets FlightUpdate run the automatic gunners, and
// PF_HINT_GUN keeps the hint to the first boarding.
void BoardGun() {
    LevelState& s = levelState;
    s.sg_effectFlags |= EF_HIDE_PANEL_D;
    if (!(s.sg_progressFlags & PF_HINT_GUN)) {
        const int32_t p = Game->GetLanguageMode() == 4 ? 1 : 0;
        Game->HudShowMessageFormatted(0x97DC5D42u, 0, Game->LocaleGetCodeString(7), 7, p);
        s.sg_progressFlags |= PF_HINT_GUN;
    }
    Game->HudShowPanelB(0);
    Game->PlayerAttachToUnit(kPlayer);
    Game->PlayerLockViewToggle(1);
    for (const Fighter& f : kFighters) Game->VehicleSetOptionA(f.id, 1);
    s.sg_effectFlags |= EF_GUN_PHASE;
}

// A fighter that completes its pass scores one hit and is replaced from its own pool. It is
// cleared and deactivated before the request, so it may itself be picked again. After SF_ABANDON
// it just disappears, with no hit and no launch.
void FighterReachedWaypoint(int32_t unit, int32_t waypoint) {
    const int32_t index = FighterIndex(unit);
    if (index < 0 || kFighters[index].endWaypoint != waypoint) return;
    const Fighter& f = kFighters[index];
    SetAirborne(f, false);
    Game->HLODeactivate(f.id);
    if (Abandoned()) return;
    levelState.sg_fighterHits += 1;
    RequestLaunch(f.pool);
    FighterSequenceUpdate();
}

void FighterDestroyed(int32_t object) {
    LevelState& s = levelState;
    const int32_t index = FighterIndex(object);
    if (index >= 0) {
        const Fighter& f = kFighters[index];
        float p[3] = {0.0f, 0.0f, 0.0f};
        Game->HLOGetPosition(p, f.id);
        Game->SoundPlayDesc(banks.level, 2158, p[0], p[1], p[2], 5000.0f);
        SetAirborne(f, false);
        // Cleared before FighterSequenceUpdate runs, so that the destroyed fighter cannot be
        // chosen as its own replacement.
        s.sg_fighters[index].alive = 0;
        if (!Abandoned()) {
            RequestLaunch(f.pool);
            s.sg_fightersDestroyed += 1;
            FighterSequenceUpdate();
        }
    }
    const uint32_t destroyed = s.sg_fightersDestroyed;
    if ((destroyed == 1 || destroyed == 3 || destroyed == 7 || destroyed == 11) && CrewQuiet()) {
        Game->UnitSayFlatDefault(kCrewman, 789, banks.speech);
    }
}

// Bombers B, C and D fall below half health, and if the player did it the mission is aborted to
// failure. The half flags are shared with HitConsequences, so a bomber brought down by the hit
// count is not brought down again here.
void BomberDamaged(int32_t bomber, int32_t attacker) {
    LevelState& s = levelState;
    const struct {
        int32_t id;
        BomberIndex index;
        uint32_t bit;
    } friendly[] = {{2, BOMBER_B, EF_BOMBER_B_HALF}, {4, BOMBER_C, EF_BOMBER_C_HALF}, {91, BOMBER_D, EF_BOMBER_D_HALF}};
    for (const auto& b : friendly) {
        if (b.id != bomber || (s.sg_effectFlags & b.bit)) continue;
        if (Game->UnitGetHealth(bomber) < halfHealth) {
            Game->UnitDisableDamage(bomber);
            BomberHit(b.index);
            if (attacker == kPlayer) AbortToFailure();
            s.sg_effectFlags |= b.bit;
        } else if ((s.sg_effectFlags & EF_DAMAGE_LINE) && CrewQuiet()) {
            Game->UnitSayFlatDefault(kCrewman, 996, banks.speech);
            // Clearing the flag and arming a ten-second slot keeps the line from being repeated at
            // each hit.
            s.sg_effectFlags &= ~EF_DAMAGE_LINE;
            Arm(SLOT_DAMAGE_LINE, 10000.0f);
        }
    }
}

void HideFighters() {
    for (const Fighter& f : kFighters) Game->HLODeactivate(f.id);
}
