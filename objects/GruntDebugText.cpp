// The developer display of a soldier: its state as lines of text below its position on screen.
// Every line is formatted into a bounded buffer, so no value can run past it.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "ai/AIBrain.h"
#include "ai/Behaviour.h"
#include "ai/nav/MovementObserver.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOWeapon.h"
#include "Core/Input.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "platform/os/Os.h"
#include "render/RenderDevice.h"
#include "render/ScreenEffects.h"
#include "world/EnvInstance.h"

namespace gruntdebugtext {

// Turns a soldier's state into rows of text and paints them at the screen point his position
// projects to. UpdateSoldierDebugKey flips the shown flag in the shared g_soldierDebugText, and
// DrawSoldierDebugText does nothing until that flag is set. It then picks the soldier nearest the
// screen centre, whose DrawDebugText has FormatDebugText fill a local array and hands the rows one
// by one to the caller's print function. Active vehicles print their own information afterwards.
// TraceStateChange stands apart from this path and sends state changes of a locally controlled
// soldier to the debug messages.
constexpr int kLineSpacing = 13;
// With every optional line present a soldier needs 76 rows, plus two for each seen target, so ten
// targets just fill the array. Rows beyond that are dropped, the last ones first to go.
constexpr int kMostLines = 96;
// Must stay equal to the literal 128 in FormatDebugText's parameter, or the array no longer
// converts to what Lines takes.
constexpr int kLineBytes = 128;
constexpr int32_t kDestinationWaypoint = 1;

// The table is indexed by joint number, so its order is fixed: 21 gives HEAD. Keep it in step with
// kGruntJoints, because the range check relies on that count and not on the names present.
const char* JointName(int32_t joint)
{
    static const char* const kNames[kGruntJoints] = {
        "NONE",        "PELVIS",     "L THIGH",     "L CALF",     "L FOOT",   "R THIGH",  "R CALF",   "R FOOT",
        "SPINE",       "SPINE1",     "L UPPERARM", "L FOREARM",  "L HAND",   "R UPPERARM", "R FOREARM", "R HAND",
        "NECK",        "SPINE2",     "L CLAVICLE", "R CLAVICLE", "HEAD TOP", "HEAD"};
    return joint >= 0 && joint < kGruntJoints ? kNames[joint] : "?";
}

// Gives null for a level outside the four known ones. Callers must test for it before printing
// with %s, and FormatDebugText does so to write its own text for odd values.
const char* AlertnessWord(int32_t level)
{
    switch (level) {
    case SLEEPING: return "SLEEPING";
    case PASSIVE: return "PASSIVE";
    case ALERT: return "ALERT";
    case ALARMED: return "ALARMED";
    default: return nullptr;
    }
}

// Unlike AlertnessWord this never returns null, so the result can go straight to %s.
const char* MoveModeWord(int32_t mode)
{
    switch (mode) {
    case MOVE_WALK: return "Movement mode walk";
    case MOVE_RUN: return "Movement mode run";
    case MOVE_CRAWL: return "Movement mode crawl";
    case MOVE_KNEEL: return "Movement mode kneel";
    case 5: return "Movement mode sit";
    default: return "Movement mode is weird!";
    }
}

// Collects formatted lines up to the caller's bound.
class Lines {
public:
    // Keeps only a pointer to the caller's rows, so the array must outlive this object. The bound
    // counts rows, not bytes.
    Lines(char (*lines)[kLineBytes], int most) : m_lines(lines), m_most(most) {}
    // The attribute lets the compiler check arguments against the format. The positions are 2 and
    // 3 because the hidden this pointer counts as the first argument.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // A full array drops the line silently, and a bound of zero or less stores nothing. The
        // count therefore never passes the bound, and a caller can loop up to it.
        if (m_count >= m_most) return;
        va_list args;
        va_start(args, format);
        // Cuts longer text to 127 characters and still ends it with a terminator, so each counted
        // row is a complete string.
        std::vsnprintf(m_lines[m_count], kLineBytes, format, args);
        va_end(args);
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    char (*m_lines)[kLineBytes];
    int m_most;
    int m_count = 0;
};

}  // namespace gruntdebugtext

// Returns the number of rows filled; rows past it are left untouched, so the caller must not read
// them. The order of the calls here is the order from top to bottom on screen.
int CHLOGrunt::FormatDebugText(char lines[][128], int most) const
{
    using namespace gruntdebugtext;
    Lines out(lines, most);
    const uint32_t now = GameMilliseconds();
    FVEC3 position, rotation;
    GetPosition(&position);
    GetRotation(&rotation);
    out.Add("Player num: %d", static_cast<int>(Player));
    out.Add("Unique ID : %d", static_cast<int>(ID));
    out.Add("Pos : %2.6f,%2.6f,%2.6f", position.x, position.y, position.z);
    out.Add("Rot: %.2f,%.2f,%.2f", rotation.x, rotation.y, rotation.z);
    out.Add("Visibility: %.2f   In Shadows: %s", Visibility, Visibility < 0.5f ? "YES" : "NO");
    if (Instance != nullptr) {
        // The count bounds the reads of activeLights below, so a value out of range is pulled back
        // first and a negative one becomes 0.
        const int32_t count = std::clamp(Instance->activeLightCount, 0, kMaxActiveLights);
        out.Add("Lights: %d", static_cast<int>(count));
        char list[kLineBytes] = {};
        size_t used = 0;
        // snprintf returns the length the text would have needed, so a cut entry pushes used past
        // the end: at 126, adding "12, " gives 130. The loop test must stop there, as the unsigned
        // size left would otherwise wrap to a huge number.
        for (int32_t i = 0; i < count && used < sizeof list; ++i)
            used += static_cast<size_t>(std::snprintf(list + used, sizeof list - used, "%d, ", Instance->activeLights[i]));
        if (count > 0) out.Add("%s", list);
    }
    // The cast drops the fraction, so a soldier with 0.6 life left shows 0 while still alive.
    out.Add("Life : %d", static_cast<int>(Life));
    // Printed whether or not he is dead, so for a living soldier it is simply the last attacker on
    // record.
    out.Add("Killed by : %d", CHLO::IdOf(LastAttacker));
    if (Instance != nullptr && (Instance->flags & INSTF_SHADOW) == 0) out.Add("Shadow is disabled");
    if (Brain != nullptr) out.Add("Unit Type: %s", Brain->GetTypeName());
    out.Add("AI Active : %s", IsAIActive() ? "YES" : "NO");
    const int32_t behaviour = GetCurrentBehaviourType();
    out.Add("Behaviour Thread : %s", BehaviourName(behaviour));
    out.Add("Action : %s", UnitActionName(Action));
    out.Add("Borged : %s", RemoteControl != 0 ? "YES" : "NO");
    out.Add("Dest : %2.2f,%2.2f,%2.2f", Destination.x, Destination.y, Destination.z);
    out.Add("Waypoint : %d", static_cast<int>(Waypoint));
    if (DestinationKind == kDestinationWaypoint) out.Add("Destination IS waypoint");
    // The route state of the move information; 0xFFFF is no marker.
    out.Add("Current Index %d", static_cast<int>(MoveInfo.GetCurrentMarker()));
    out.Add("Last visited Index %d", static_cast<int>(MoveInfo.GetLastVisited()));
    out.Add("Nearest (Dyn) Index %d (%.2f)", static_cast<int>(MoveInfo.GetNearestDynamicIndex()),
            MoveInfo.GetNearestDistance());
    out.Add("Scan index : Source = %i  -  Dest = %i", static_cast<int>(MoveInfo.GetScan(0).nearest),
            static_cast<int>(MoveInfo.GetScan(1).nearest));
    out.Add("Routing Status: %s", RouteStatusName(MoveInfo.GetStatus()));
    out.Add("Destination Index: %d", static_cast<int>(MoveInfo.GetGoalMarker()));
    out.Add("Destination Type: %s", DestinationTypeName(DestinationKind));
    int followers = 0;
    // Slots can be empty, so the filled ones are counted.
    for (const CHLOGrunt* follower : Followers) followers += follower != nullptr ? 1 : 0;
    out.Add("Leader's hlo ID: %d", CHLO::IdOf(Leader));
    out.Add("Has %d followers", followers);
    if (const char* word = AlertnessWord(Alertness))
        out.Add("Alertness : %s", word);
    else
        out.Add("Alertness: WEIRD VALUE!");
    if (const char* word = AlertnessWord(MinAlertness))
        out.Add("Min alertness : %s", word);
    else
        out.Add("Min alertness: WEIRD VALUE!");
    out.Add("Time : %u", now);
    out.Add("Time last stepped down alertness : %u", AlertnessFallTime);
    out.Add("Time last saw an enemy : %u", LastSawEnemyTime);
    out.Add("Distance TO nearest enemy %.2f", NearestEnemyDistance);
    out.Add((UnitStateFlags & 0x80) != 0 ? "IGNORING DISTRACTIONS!" : "NOT ignoring distractions");
    out.Add((UnitStateFlags & UNITF_NOTTARGETABLE) != 0 ? "Cannot be targetted" : "Can be targetted");
    // Counted in a pass of its own so that the total stands above the details of each target.
    int seen = 0;
    for (const SeenTarget& record : SeenTargets) seen += record.target != nullptr ? 1 : 0;
    out.Add("Can see %d targets", seen);
    for (const SeenTarget& record : SeenTargets) {
        if (record.target == nullptr) continue;
        out.Add("Target %d - Concern %.2f", CHLO::IdOf(record.target), record.recognition);
        out.Add("Time became a threat %u", record.timeRecognised);
    }
    out.Add("Primary Target: %d", CHLO::IdOf(PrimaryTarget));
    out.Add("Being attacked by %d enemies (was %d a frame ago)", static_cast<int>(AttackedByCount),
            static_cast<int>(AttackedByCountLast));
    out.Add("Being viewed by %d enemies", static_cast<int>(ViewedByCount));
    out.Add("Target Joint : %s", JointName(TargetJoint));
    out.Add("Search Joint : %s", JointName(SearchJoint));
    out.Add("Preferred Joint : %s", JointName(PreferredJoint));
    if (HoldFireWord != 0) out.Add("Holding fire");
    out.Add("%s", MoveModeWord(MoveMode));
    out.Add("Movement State : %d", static_cast<int>(MovementState));
    out.Add("Upper Body State : %d", static_cast<int>(UpperBodyState));
    FVEC3 velocity;
    GetVelocity(&velocity);
    out.Add("Current velocity : %.2f %.2f %.2f", velocity.x, velocity.y, velocity.z);
    out.Add("Speed : %f (%f)", Speed, CurrentSpeed);
    if (Instance != nullptr) {
        out.Add("Can be hit by ray : %d", (Instance->flags & INSTF_HIDDEN) == 0 ? 1 : 0);
        // Either flag alone is enough to show 0 here, while the ray line above depends on the
        // hidden flag only.
        out.Add("Can be hit by sphere : %d", (Instance->flags & (INSTF_NOCOLLIDE | INSTF_NOTSOLID)) == 0 ? 1 : 0);
    }
    out.Add("Fall velocity : %2.2f", Probe.verticalSpeed);
    out.Add("Start Height : %2.2f", Probe.fallStartHeight);
    out.Add("Height Above Ground : %2.2f", Probe.heightAboveGround);
    out.Add("Jump Distance : %2.2f", Probe.fallHeight);
    out.Add("Fall Time : %f", Probe.landingTime);
    out.Add("On Ground : %d", static_cast<int>(Probe.onGround));
    out.Add(HasMoved() ? "MOVING" : "STILL");
    out.Add("Recoil: %.2f,%.2f,%.2f", Recoil.x, Recoil.y, Recoil.z);
    // The length over all three axes: a recoil of 3, 4, 0 shows as 5.00.
    out.Add("Recoil Magnitude: %.2f", std::sqrt(Recoil.x * Recoil.x + Recoil.y * Recoil.y + Recoil.z * Recoil.z));
    out.Add("Time last aimed weapon : %u", AimTime);
    out.Add("Time to reload : %u", ReloadTime);
    if (const CHLOWeapon* weapon = AsWeapon(CurrentItem)) {
        out.Add("Weapon status : %s", weapon->triggerPressed != 0 ? "trigger pulled" : "trigger NOT pulled");
        out.Add("%s", weapon->usedFlag != 0 ? "weapon fired" : "weapon NOT fired");
        if (weapon->quantity == 0) out.Add("magazine empty");
        if (CHLOWeapon::IsBurstDone(weapon) != 0) out.Add("in burst fire pause");
        out.Add("Ammo : %u", static_cast<unsigned>(weapon->quantity));
        if (weapon->burstRemaining > 0) out.Add("Shots left in burst : %u", static_cast<unsigned>(weapon->burstRemaining));
    }
    out.Add("Grenade throw velocity : %f", GrenadeThrowVelocity);
    out.Add("LastPos : %2.6f,%2.6f,%2.6f", LastPosition.x, LastPosition.y, LastPosition.z);
    out.Add("Base Pos : %2.2f,%2.2f,%2.2f", BasePosition.x, BasePosition.y, BasePosition.z);
    out.Add("Base Rot: %.2f,%.2f,%.2f", BaseRotation.x, BaseRotation.y, BaseRotation.z);
    out.Add("TorsoRot: %.2f,%.2f,%.2f", TorsoRotation.x, TorsoRotation.y, TorsoRotation.z);
    out.Add("Desired torso rot: %.2f,%.2f,%.2f", DesiredTorsoRotation.x, DesiredTorsoRotation.y, DesiredTorsoRotation.z);
    out.Add("HeadRot: %.2f,%.2f,%.2f", HeadRotation.x, HeadRotation.y, HeadRotation.z);
    out.Add("Desired head rot: %.2f,%.2f,%.2f", DesiredHeadRotation.x, DesiredHeadRotation.y, DesiredHeadRotation.z);
    if (Probe.zone != nullptr) out.Add("Current zone: %s", Probe.zone->GetName().c_str());
    return out.Count();
}

// The x and y arguments are pixel offsets from the projected position. The same wide buffer is
// reused for each row, so the print function must not keep the pointer after it returns.
void CHLOGrunt::DrawDebugText(DebugLinePrinter print, int32_t x, int32_t y)
{
    using namespace gruntdebugtext;
    if (print == nullptr) return;
    FVEC3 position;
    GetPosition(&position);
    float sx = 0.0f, sy = 0.0f;
    // Without a screen position there is nowhere to put the text, so the formatting is skipped
    // too.
    if (!CScreenEffects::ProjectToScreen(position, &sx, &sy)) return;
    // Takes 96 times 128, or 12288 bytes, of stack for the call.
    char lines[kMostLines][kLineBytes];
    const int count = FormatDebugText(lines, kMostLines);
    char16_t wide[kLineBytes];
    for (int i = 0; i < count; ++i) {
        int n = 0;
        // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
        // 0x00E9, not 0xFFE9. The limit leaves one place for the terminator.
        for (; n < kLineBytes - 1 && lines[i][n] != '\0'; ++n) wide[n] = static_cast<unsigned char>(lines[i][n]);
        wide[n] = u'\0';
        // Row 10 lands 130 pixels below row 0.
        print(wide, static_cast<int>(sx) + x, static_cast<int>(sy) + y + i * kLineSpacing);
    }
    ++g_soldierDebugText.linesDrawn;
}

void CHLOGrunt::TraceStateChange(const char* kind, int32_t state) const
{
    // Read once, at the first call, so a later change of the variable has no effect here.
    // UpdateSoldierDebugKey reads it anew on each call.
    static const bool debug = plat::EnvInteger("OSTWICK_DEBUG", 0) == 1;
    if (debug && IsLocallyControlled() != 0) DebugMessage("soldier %d: %s state %d", static_cast<int>(ID), kind, state);
}

// ---- The developer display in the game ----

SoldierDebugText g_soldierDebugText;

void UpdateSoldierDebugKey()
{
    // The variable guards only the key. A display already switched on stays on if the variable
    // changes.
    const bool allowed = plat::EnvInteger("OSTWICK_DEBUG", 0) == 1;
    if (allowed && InputIsKeyPressed(kSoldierDebugKey)) g_soldierDebugText.shown = !g_soldierDebugText.shown;
}

// Returns null when the manager or render device is absent, or when no active soldier projects to
// the screen.
CHLOGrunt* SoldierNearestScreenCentre()
{
    if (g_pHLOManager == nullptr || g_pRenderDevice == nullptr) return nullptr;
    const plat::Viewport& screen = g_pRenderDevice->GetFullScreenViewport();
    // The viewport's own origin is added, so the centre is right even when it does not start at 0,
    // 0.
    const float cx = static_cast<float>(screen.x) + static_cast<float>(screen.width) * 0.5f;
    const float cy = static_cast<float>(screen.y) + static_cast<float>(screen.height) * 0.5f;
    CHLOGrunt* best = nullptr;
    float bestDistance = 0.0f;
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_SOLDIER); hlo != nullptr; hlo = hlo->Next) {
            CHLOGrunt* soldier = AsGrunt(hlo);
            if (soldier == nullptr) continue;
            FVEC3 position;
            soldier->GetPosition(&position);
            float x = 0.0f, y = 0.0f;
            if (!CScreenEffects::ProjectToScreen(position, &x, &y)) continue;
            // Squared distances rank the same as real ones, so no root is needed: an offset of 30,
            // 40 gives 2500 and beats 0, 60 with 3600.
            const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            // The null test lets the first candidate in, since bestDistance starts at 0 and
            // nothing could be below it. On a tie the earlier soldier stays.
            if (best == nullptr || d < bestDistance) {
                best = soldier;
                bestDistance = d;
            }
        }
    }
    return best;
}

void DrawSoldierDebugText(DebugLinePrinter print)
{
    if (!g_soldierDebugText.shown) return;
    CHLOGrunt* soldier = SoldierNearestScreenCentre();
    // Recorded before the print function is tested, so the choice is known even when nothing is
    // drawn; -1 means no soldier was found.
    g_soldierDebugText.soldier = soldier != nullptr ? soldier->ID : -1;
    if (soldier != nullptr && print != nullptr) soldier->DrawDebugText(print, 0, 0);
    // Reached even when no soldier was found, so vehicles still show their information. This
    // covers the active vehicles of all four sides, not just the nearest.
    if (g_pHLOManager == nullptr || print == nullptr) return;
    for (int side = 0; side < 4; ++side) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(side, HLOT_VEHICLE); hlo != nullptr; hlo = hlo->Next) {
            // An entry that is not a CHLOVehicle gives null and is passed over.
            if (const auto* vehicle = dynamic_cast<const CHLOVehicle*>(hlo))
                g_soldierDebugText.vehicleLinesDrawn += vehicle->DrawDebugInfo(print);
        }
    }
}
