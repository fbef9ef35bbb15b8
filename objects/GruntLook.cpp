// The soldier's look: three code-driven track players turn its head, spine and eyes; the head and
// torso rotations follow their desired values at rates that depend on who controls the soldier;
// an idle soldier looks around; facial key animations play on the face tracks of a model that has
// them, and the lips move while the soldier's speech sound plays.
#include <cmath>

#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/TmController.h"
#include "media/anim/TmKeyAnim.h"
#include "media/anim/TmKeyAnimManager.h"
#include "media/anim/TmTrackPlayer.h"
#include "media/sound/Sound.h"
#include "objects/HLOGrunt.h"
#include "player/ControlAxes.h"
#include "player/LevelEvents.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/PlayerCamera.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

namespace gruntlook {

// Degrees the torso may turn to either side of straight ahead; it is also the full-scale value
// that IsTorsoNearLimit divides by.
constexpr float kTorsoLimit = 40.0f;
constexpr float kHalfTurnRadians = 3.14159265f;
constexpr int32_t kLipsStoppedEvent = 35;
constexpr float kFaceFadeSeconds = 0.5f;
constexpr uint32_t kMovieFlag = 0x1;
// Order matters: a name's position here is its entry in the override list, and
// SetupLookControllers passes the same numbers 0 to 3 to SetInfluence.
const char* const kOverrideNodes[4] = {"BIP01 HEAD", "BIP01 SPINE1", "EYELEFT", "EYERIGHT"};
// AddFaceTracks makes one player for each name and stores it without a bounds check, so FaceTracks
// needs room for all of them.
const char* const kFaceTracks[4] = {"HEAD", "JAW", "EYES", "EYELIDS"};

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The model has face tracks when it has a face node for them to move: a jaw or an eyelid.
bool ModelHasFaceTracks(const CAnimInstance* anim)
{
    if (anim == nullptr) return false;
    const uint32_t faceNodes[3] = {CalcHash("JAW"), CalcHash("BIP01 L EYELID"), CalcHash("BIP01 R EYELID")};
    for (const CEnvObject* node = anim->object; node != nullptr; node = node->nextNode)
        for (uint32_t hash : faceNodes)
            if (node->nodeHash == hash) return true;
    return false;
}

// Lands exactly on the target once it is within one step: from 10 towards 30 with step 5 gives 15,
// towards 13 gives 13. There is no wrap at 360, so going from 350 to 10 runs down through the
// whole circle.
float ApproachAngle(float current, float target, float step)
{
    const float d = target - current;
    if (std::fabs(d) <= step) return target;
    return current + (d > 0.0f ? step : -step);
}

}  // namespace gruntlook

// ---- Controllers ----

void CHLOGrunt::BuildLookOverrides()
{
    using namespace gruntlook;
    if (FaceController == nullptr) return;
    CNodeOverrideList& list = FaceController->overrides;
    // PlayFaceAnim rebuilds this list for every face, so it is emptied first; otherwise the names
    // would pile up and no longer sit at entries 0 to 3.
    list.Clear();
    for (const char* name : kOverrideNodes) {
        const int index = list.Add();
        if (index >= 0) list.entries[index].SetName(name);
    }
}

// The override list is filled before the tracks are given its address. The list lives inside the
// controller, so the tracks' pointer to it holds only while the controller does. Head and torso
// drive one entry each, the eyes track drives two.
void CHLOGrunt::SetupLookControllers()
{
    using namespace gruntlook;
    if (FaceController == nullptr) {
        MEM_OWNER("CHLOGrunt", "SetupLookControllers");
        FaceController = new CTmController;
    }
    CAnimInstance* anim = GetAnimInstance();
    FaceController->instance = anim;
    BuildLookOverrides();
    CNodeOverrideList* list = &FaceController->overrides;
    HeadControl = FaceController->AddControlTrack("HEAD_CONTROL");
    HeadControl->SetTarget(anim, list);
    HeadControl->SetInfluenceCount(1);
    HeadControl->SetInfluence(0, 0, CalcHash(kOverrideNodes[0]));
    TorsoControl = FaceController->AddControlTrack("TORSO_CONTROL");
    TorsoControl->SetTarget(anim, list);
    TorsoControl->SetInfluenceCount(1);
    TorsoControl->SetInfluence(0, 1, CalcHash(kOverrideNodes[1]));
    EyesControl = FaceController->AddControlTrack("EYES_CONTROL");
    EyesControl->SetTarget(anim, list);
    EyesControl->SetInfluenceCount(2);
    EyesControl->SetInfluence(0, 2, CalcHash(kOverrideNodes[2]));
    EyesControl->SetInfluence(1, 3, CalcHash(kOverrideNodes[3]));
    if (ModelHasFaceTracks(anim)) AddFaceTracks();
}

void CHLOGrunt::AddFaceTracks()
{
    using namespace gruntlook;
    // A second call does nothing, which keeps the tracks from being added twice and the count from
    // passing the number of names.
    if (FaceController == nullptr || FaceTrackCount != 0) return;
    for (const char* name : kFaceTracks) {
        CTmTrackPlayer* player = FaceController->AddTrack(name);
        player->SetTarget(FaceController->instance, &FaceController->overrides);
        FaceTracks[FaceTrackCount++] = player;
    }
    // PlayFaceAnim does nothing until this flag is set, so a model without a jaw or eyelid node
    // ignores every face request.
    GruntFlags2 |= GRUNTF2_FACETRACKS;
}

// Hands over the current rotations, not the desired ones, so UpdateLookRotations has to run
// earlier in the frame for its result to show in the same update.
void CHLOGrunt::UpdateLookControllers()
{
    if (FaceController == nullptr) return;
    if (HeadControl != nullptr) HeadControl->SetRotation(HeadRotation, 1);
    if (TorsoControl != nullptr) TorsoControl->SetRotation(TorsoRotation, 1);
    FaceController->Update(GameMilliseconds());
}

// ---- Faces ----

void CHLOGrunt::PlayFaceAnim(CTmKeyAnim* anim)
{
    if ((GruntFlags2 & GRUNTF2_FACETRACKS) == 0 || FaceController == nullptr) return;
    const uint32_t now = GameMilliseconds();
    // Null means stop: the players are reset with the fade time and both face flags are dropped,
    // which lets UpdateFaceForState start a face again.
    if (anim == nullptr) {
        GruntFlags2 &= ~(GRUNTF2_FACEPLAYING | GRUNTF2_FACEACTIVE);
        for (int i = 0; i < FaceTrackCount; ++i) FaceTracks[i]->Reset(now, gruntlook::kFaceFadeSeconds);
        FaceAnim = nullptr;
        return;
    }
    GruntFlags2 |= GRUNTF2_FACEPLAYING;
    BuildLookOverrides();
    int next = 0;
    // Key tracks are matched to players by order, not by name. An animation with two tracks fills
    // the first two players and the loop below clears the others; tracks beyond the last player
    // are ignored.
    for (CTmKeyTrack* track = anim->firstTrack; track != nullptr && next < FaceTrackCount; track = track->next) {
        CTmTrackPlayer* player = FaceTracks[next++];
        player->SetTarget(FaceController->instance, &FaceController->overrides);
        player->SetKeyTrack(track);
    }
    // The face players the animation leaves without a track hold nothing of an earlier face.
    for (int i = next; i < FaceTrackCount; ++i) FaceTracks[i]->SetKeyTrack(nullptr);
    FaceController->Start(now);
    FaceAnim = anim;
    GruntFlags2 |= GRUNTF2_FACEACTIVE;
}

void CHLOGrunt::PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier)
{
    if (CHLOGrunt* grunt = AsGrunt(soldier)) grunt->PlayFaceAnim(anim);
}

void CHLOGrunt::StartDefaultFaceAnim()
{
    PlayFaceAnim(nullptr);
    if (g_pTmKeyAnimManager != nullptr) PlayFaceAnim(g_pTmKeyAnimManager->GetAnim(0));
    // Runs even when PlayFaceAnim returned early, so a controller that has only the head, torso
    // and eye tracks is started too.
    if (FaceController != nullptr) FaceController->Start(GameMilliseconds());
}

void CHLOGrunt::UpdateFaceForState()
{
    // Sampled once so that a face is started only when none is playing; one already running is
    // left alone rather than restarted on every call.
    const bool playing = (GruntFlags2 & GRUNTF2_FACEPLAYING) != 0;
    if (Alertness == SLEEPING) {
        if (!playing && g_pTmKeyAnimManager != nullptr) {
            PlayFaceAnim(g_pTmKeyAnimManager->GetAnim(2));
            if (FaceController != nullptr) FaceController->Start(GameMilliseconds());
        }
    } else if (Action == 2) {
        if (!playing && g_pTmKeyAnimManager != nullptr) PlayFaceAnim(g_pTmKeyAnimManager->GetAnim(0));
    } else if ((GruntFlags & GRUNTF_LIPSMOVING) == 0 && playing) {
        PlayFaceAnim(nullptr);
    }
}

// Acts only on a change: the lips flag remembers the last answer, so the tracks restart once when
// speech begins, and the event goes out once when it ends.
void CHLOGrunt::UpdateLipSync()
{
    const int speaking = g_pSoundManager != nullptr && SoundKey != 0 && g_pSoundManager->IsSoundPlaying(SoundKey) == 1;
    const bool moving = (GruntFlags & GRUNTF_LIPSMOVING) != 0;
    if (speaking && !moving) {
        const uint32_t now = GameMilliseconds();
        for (int i = 0; i < FaceTrackCount; ++i) FaceTracks[i]->Restart(now);
        GruntFlags2 &= ~GRUNTF2_FACEACTIVE;
        GruntFlags |= GRUNTF_LIPSMOVING;
    } else if (!speaking && moving) {
        int block[2] = {ID, 0};
        SendLevelEvent(gruntlook::kLipsStoppedEvent, block);
        GruntFlags &= ~GRUNTF_LIPSMOVING;
        PlayFaceAnim(nullptr);
    }
}

// ---- Rotations ----

void CHLOGrunt::SetDesiredTorsoRotation(const FVEC3& rotation)
{
    DesiredTorsoRotation = rotation;
    ClampTurnStep(&DesiredTorsoRotation.x, 1.0f);
    // A requested 55 is stored as 40, so the torso is never sent past its limit from here.
    DesiredTorsoRotation.y = gruntlook::Clamp(DesiredTorsoRotation.y, -gruntlook::kTorsoLimit, gruntlook::kTorsoLimit);
}

void CHLOGrunt::SetTorsoRotation(const FVEC3& rotation)
{
    TorsoRotation = rotation;
    ClampTurnStep(&TorsoRotation.x, 1.0f);
    TorsoRotation.y = gruntlook::Clamp(TorsoRotation.y, -gruntlook::kTorsoLimit, gruntlook::kTorsoLimit);
    TorsoRotation.z = gruntlook::Clamp(TorsoRotation.z, -gruntlook::kTorsoLimit, gruntlook::kTorsoLimit);
}

int CHLOGrunt::IsTorsoNearLimit(float* fraction) const
{
    // Measures the desired angle, not the current one, so the answer comes before the torso has
    // got there: 38 gives 0.95 and returns 1, while 36 gives 0.9 and returns 0.
    const float f = std::fabs(DesiredTorsoRotation.y) / gruntlook::kTorsoLimit;
    if (fraction != nullptr) *fraction = f;
    return f > 0.9f ? 1 : 0;
}

void CHLOGrunt::GetViewDirection(FVEC3* out) const
{
    if (out == nullptr) return;
    FVEC3 rotation;
    GetRotation(&rotation);
    *out = FVEC3{rotation.x + TorsoRotation.x + HeadRotation.x, rotation.y + TorsoRotation.y + HeadRotation.y,
                 rotation.z + TorsoRotation.z + HeadRotation.z};
    // fmod keeps the sign, hence the extra turn below: 380 becomes 20 and -30 becomes 330. The
    // other two angles are left as plain sums.
    out->y = std::fmod(out->y, 360.0f);
    if (out->y < 0.0f) out->y += 360.0f;
}

// Returns the degrees allowed this frame; length is the distance still to go, and below 8 it slows
// some of the rates.
float CHLOGrunt::TorsoTurnStep(float length) const
{
    const float dt = GameFrameTime();
    if (IsInState(1)) {
        const int32_t player = LocalPlayerOf(this);
        const LocalPlayerAxes axes = GetControlAxis(player);
        // Not scaled by frame time, so the torso reaches its desired rotation at once.
        if (axes.freeLook != 0 || (axes.preciseAim == 0 && axes.fineTurn != 0)) return 360.0f;
        if (axes.stickX == 0.0f && axes.stickForward == 0.0f && axes.stickSide == 0.0f)
            return (PrimaryTarget != nullptr ? 200.0f : 100.0f) * dt;
        if (axes.controlMode == 1) return 140.0f * dt;
        // With 4 degrees left the rate is 4 * 0.0625 * 40 = 10 a second; from 8 degrees on it is
        // the full 40.
        return (length < 8.0f ? length * 0.0625f * 40.0f : 40.0f) * dt;
    }
    if (IsOtherSide()) return (length < 8.0f ? length * 0.0625f * 100.0f : 100.0f) * dt;
    return 1.0f * dt;
}

void CHLOGrunt::UpdateLookRotations()
{
    using namespace gruntlook;
    // In a vehicle the torso keeps its rotation; the head below still turns.
    if (Vehicle == nullptr) {
        const FVEC3 d{DesiredTorsoRotation.x - TorsoRotation.x, DesiredTorsoRotation.y - TorsoRotation.y,
                      DesiredTorsoRotation.z - TorsoRotation.z};
        if (d.x != 0.0f || d.y != 0.0f || d.z != 0.0f) {
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            float step = TorsoTurnStep(length);
            if (length < step) step = length;
            float angle = std::atan2(d.y, d.x);
            if (angle < 0.0f) angle += 2.0f * kHalfTurnRadians;
            const float planar = std::sqrt(d.x * d.x + d.y * d.y);
            // Pitch and yaw move together, never past their desired values.
            const float move = step < planar ? step : planar;
            // The step is split along the straight line to the goal: with 3 and 4 degrees to go
            // and a step of 2.5, x gains 1.5 and y gains 2.
            TorsoRotation.x += std::cos(angle) * move;
            TorsoRotation.y += std::sin(angle) * move;
            // Copying the goal removes the rounding of cos and sin, so the difference becomes
            // exactly zero and the test above can skip the work.
            if (move >= planar) {
                TorsoRotation.x = DesiredTorsoRotation.x;
                TorsoRotation.y = DesiredTorsoRotation.y;
            }
            TorsoRotation.z = ApproachAngle(TorsoRotation.z, DesiredTorsoRotation.z, step);
        }
    }
    // With this flag set the head is put straight at once, whatever was desired; the torso has
    // already moved.
    if (g_pEnvironment != nullptr && (g_pEnvironment->GetFlags() & kMovieFlag) != 0) {
        HeadRotation = FVEC3{};
        return;
    }
    const FVEC3 d{DesiredHeadRotation.x - HeadRotation.x, DesiredHeadRotation.y - HeadRotation.y,
                  DesiredHeadRotation.z - HeadRotation.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f) return;
    // Slows near the goal: 4 degrees left gives 125 a second. At 8 both forms give 250, so the
    // rate does not jump.
    float v = (length < 8.0f ? length * 0.125f * 250.0f : 250.0f) * GameFrameTime();
    // Ten seconds after the last sight of an enemy the head turns at a quarter of the rate.
    if (GameMilliseconds() > LastSawEnemyTime + 10000) v *= 0.25f;
    // Again without frame time, so the player's view is followed without lag.
    if (IsInState(1) && (PlayerFreeLook() != 0 || IsInState(18) != 0)) v = 360.0f;
    HeadRotation.x = ApproachAngle(HeadRotation.x, DesiredHeadRotation.x, v);
    HeadRotation.y = ApproachAngle(HeadRotation.y, DesiredHeadRotation.y, v);
    HeadRotation.z = 0.0f;
}

// ---- Idle looks ----

void CHLOGrunt::IdleLook()
{
    if (Life <= 0.0f || IsBeingStrangled()) return;
    if ((GruntFlags2 & GRUNTF2_FACEPLAYING) != 0) {
        // Cleared first so that the head returns to straight ahead if IdleLookAround leaves early;
        // otherwise that call sets its own target over this.
        DesiredHeadRotation = FVEC3{};
        IdleLookAround();
        return;
    }
    const uint32_t now = GameMilliseconds();
    if (now <= NextIdleLookTime) return;
    // IdleLookAround shares this time, so a look picked by either method delays the next pick of
    // both.
    NextIdleLookTime = now + 2000 + static_cast<uint32_t>(RandInt() % 3000);
    const FVEC3 rotation{RandFloatRange(-13.0f, 13.0f), RandFloatRange(-20.0f, 20.0f), 0.0f};
    SetDesiredHeadRotation(&rotation);
}

void CHLOGrunt::IdleLookAround()
{
    if (Life <= 0.0f || IdleLookEnabled != 1 || !IsStandingStill()) return;
    const uint32_t now = GameMilliseconds();
    if (now > NextIdleLookTime) {
        // The signs are drawn apart from the sizes, so a look always goes clearly to one side (at
        // least 13.33 and 20 degrees) and never near the middle.
        const float first = RandFloat(1.0f) > 0.5f ? 1.0f : -1.0f;
        const float second = RandFloat(1.0f) > 0.5f ? 1.0f : -1.0f;
        IdleLookTarget = FVEC3{first * RandFloatRange(13.33f, 20.0f), second * RandFloatRange(20.0f, 40.0f), 0.0f};
        NextIdleLookTime = now + 1000 + static_cast<uint32_t>(RandFloatRange(0.0f, 2000.0f));
    }
    // Repeated on every call, not just on a new pick, because IdleLook has just zeroed the desired
    // head rotation.
    SetDesiredHeadRotation(&IdleLookTarget);
    // The torso takes 30 percent of the head's x, so 20 asks for 6, and its y is brought back to
    // the middle.
    SetDesiredTorsoRotation(FVEC3{0.3f * IdleLookTarget.x, 0.0f, 0.3f * IdleLookTarget.z});
}
