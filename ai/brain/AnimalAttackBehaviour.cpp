#include "ai/brain/AnimalAttackBehaviour.h"

#include <cmath>

#include "Core/Angles.h"
#include "Core/ByteStream.h"
#include "Core/RandomTables.h"
#include "ai/CollectiveManager.h"
#include "ai/brain/AttackBehaviour.h"
#include "ai/brain/BehaviourCommon.h"
#include "ai/nav/QuadTree.h"
#include "ai/perception/PerceptionSupport.h"
#include "media/sound/Sound.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOGrunt.h"
#include "objects/Unit.h"
#include "objects/ViewTests.h"
#include "player/LevelEvents.h"

namespace animalattack {

constexpr float kRecognised = 1.0f;
constexpr float kCloseRange = 200.0f;
constexpr float kLeapRange = 300.0f;
constexpr float kLeapHeight = 140.0f;
constexpr uint32_t kMoveGapMs = 500;
constexpr float kFacingCone = 10.0f;
constexpr int32_t kHolding = 15;
constexpr int32_t kSavaged = 160;  // SAVAGED_BY_DOGGIE
constexpr int32_t kSavageRule = 147;
constexpr int32_t kDogLeapRule = 8;
constexpr int32_t kBarkRule = 13;
constexpr int32_t kBarkSound = 2215;
constexpr float kBarkRange = 800.0f;
constexpr int kSoundPriority = 7;
constexpr int32_t kHeadJoint = 21;
constexpr uint32_t kHeadFlag = 1u << 17;
constexpr float kBite = 0.25f;

uint32_t NextBark() { return brain::Now() + static_cast<uint32_t>(RandIntRange(500, 1500)); }

bool Recognises(const CHLOUnit& dog, const CHLO* target)
{
    for (const auto& record : dog.SeenTargets)
        if (record.target == target && record.recognition >= kRecognised) return true;
    return false;
}

// The line from the dog, raised to the height of the target's head, to the head: clear, or
// stopped by the target soldier itself.
bool CanReachTarget(CHLOAnimal& dog, CHLO* target)
{
    FVEC3 head;
    if (!target->IsUnit() || static_cast<CHLOUnit*>(target)->GetJointPosition(kHeadJoint, &head) == 0) head = brain::PositionOf(*target);
    FVEC3 from = brain::PositionOf(dog);
    from.y = head.y;
    return HasClearLineTo(from, head, &dog, target) != 0;
}

}  // namespace animalattack

bool brain::DogFaces(const CHLOAnimal& dog, const FVEC3& point, float* r)
{
    FVEC3 angles, rotation;
    DirectionToAngles(Vec3Sub(point, PositionOf(dog)), angles);
    dog.GetRotation(&rotation);
    const float bearing = ReduceFacing(angles.y - rotation.y);
    if (r != nullptr) *r = bearing;
    if (bearing >= 310.0f) return true;
    return bearing <= 50.0f && dog.MoveInfo.IsReversed() == 0;
}

int CBehaviourAnimalAttack::CanStart()
{
    const CHLOUnit& dog = *GetOwner();
    CHLO* t = dog.PrimaryTarget;
    // A dead target is not attacked again: the update would end at once, every think.
    if (t != nullptr && t->IsUnit() && static_cast<const CHLOUnit*>(t)->Life <= 0.0f) return 0;
    return t != nullptr && animalattack::Recognises(dog, t) && brain::AlarmOn() ? 1 : 0;
}

void CBehaviourAnimalAttack::Start()
{
    CHLOUnit& dog = *GetOwner();
    m_target = dog.PrimaryTarget;
    m_nextBark = animalattack::NextBark();
    if (m_target != nullptr) CHLOUnit::MoveToHLO(m_target, &dog);
    brain::Log(dog, "dog", "attack %d", static_cast<int>(brain::IdOf(m_target)));
}

int CBehaviourAnimalAttack::UpdateLost()
{
    CHLOUnit& dog = *GetOwner();
    const bool frozen = brain::IsFrozen(dog);
    if (m_lost == 0) {
        m_lost = 1;
        if (!frozen && m_target != nullptr) CHLOUnit::MoveToHLO(m_target, &dog);
    }
    if (dog.StartFollowingRoute() == 0 && !frozen) return 1;
    if (m_target == nullptr) return 0;
    const FVEC3 there = brain::PositionOf(*m_target);
    if (dog.Action != TURN_ON_SPOT_TO_FACE_POSITION) dog.TurnToFacePosition(&there, 1);
    const FVEC3 here = brain::PositionOf(dog);
    FVEC3 rotation;
    dog.GetRotation(&rotation);
    if (isInFieldOfView(&here, rotation.y, &there, animalattack::kFacingCone) == 0) return 1;
    brain::Log(dog, "dog", "lost %d", static_cast<int>(brain::IdOf(m_target)));
    return 0;
}

void CBehaviourAnimalAttack::Leap(CHLOAnimal& dog, CHLO* target, float dy)
{
    using namespace animalattack;
    CHLOGrunt* victim = AsGrunt(target);
    if (victim == nullptr) return;
    if (victim->MovementState == kSavaged) {
        brain::TurnOnSpot(dog, TURN_ON_SPOT_TO_FACE_TARGET);
        return;
    }
    if (dy >= kLeapHeight || !CanReachTarget(dog, target)) return;
    if (victim->IsStrangling() != 0) {
        // The hold is broken instead: the strangled soldier goes free, the dog leaps next time.
        brain::Log(dog, "dog", "break hold %d", static_cast<int>(victim->ID));
        victim->ReleaseStrangleHold(victim->StrangleVictim, 1);
        return;
    }
    if (victim->RequestAction(kSavageRule) == 0) return;
    victim->SavePlacement();
    // The pair meets where the dog reaches the soldier: he stays where he stands and the dog
    // lands on him. Moving him to the dog carried him up to the leap's 300 units in one frame
    // (into a level's exit region, or onto the ledge the dog stood on).
    FVEC3 victimAt;
    victim->GetPosition(&victimAt);
    dog.SetPosition(&victimAt, 1);
    FVEC3 rotation;
    dog.GetRotation(&rotation);
    victim->SetRotation(&rotation);
    dog.RequestAction(kDogLeapRule);
    dog.LandingTarget = 1;
    victim->StartMovementStateAnim(victim->MovementState, 0);
    dog.EnterState(dog.AnimalState);
    const FVEC3 level{};
    dog.SetDesiredHeadRotation(&level);
    victim->SetDesiredHeadRotation(&level);
    dog.Flags &= ~kHeadFlag;
    victim->Flags &= ~kHeadFlag;
    // The HUD's hold bar and the victim measure the bite against his life now.
    victim->SeizedLife = perception::SetHUDHoldReference(victim->Life);
    dog.Seize(victim);
    victim->TakeDamage(victim->Life * kBite, nullptr, 1);
    if (victim->MoveMode == MOVE_CRAWL || victim->MoveMode == MOVE_KNEEL) victim->SetMovementMode(MOVE_WALK, 1);
    brain::Log(dog, "dog", "seize %d", static_cast<int>(victim->ID));
    TellLevel(EvDogSeized::code, {victim->ID, dog.ID});
}

int CBehaviourAnimalAttack::Update()
{
    using namespace animalattack;
    CHLOUnit& unit = *GetOwner();
    CHLOAnimal* dog = CHLOAnimal::AsAnimal(&unit);
    CHLO* t = unit.PrimaryTarget;
    if (t == nullptr) return UpdateLost();
    if (t->IsUnit() && static_cast<CHLOUnit*>(t)->Life <= 0.0f) {
        // The dog lets go of a dead victim it holds: in its holding state, or while the seizure
        // still names him (the demo's bite ends its holding state at once).
        if (dog != nullptr && (dog->AnimalState == kHolding || dog->SeizedUnit == t)) {
            brain::Log(unit, "dog", "call off %d", static_cast<int>(t->ID));
            dog->CallOff(0);
        }
        return 0;
    }
    if (m_lost == 1) {
        m_lost = 0;
        m_target = t;
        brain::CancelMove(unit);
    }
    const uint32_t now = brain::Now();
    const FVEC3 d = brain::PositionOf(unit);
    const FVEC3 p = brain::PositionOf(*t);
    const float dist = std::sqrt(brain::DistanceSq(p, d));
    const float dy = std::fabs(p.y - d.y);
    if (brain::IsFrozen(unit) || dist < kCloseRange) {
        brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
        brain::CancelMove(unit);
    } else if (m_lastMove == 0 || now - m_lastMove > kMoveGapMs) {
        FVEC3 q = p;
        int ordered = 0;
        if (g_pCollectiveManager != nullptr && g_pCollectiveManager->GetAssignedPosition(&unit, &q) != 0 && g_pQuadTree != nullptr &&
            g_pQuadTree->IsWalkableFast(q) == 1)
            ordered = unit.MoveTo(&q, 0xFFFF, 0);
        else
            ordered = CHLOUnit::MoveToHLO(t, &unit);
        m_lastMove = now;
        if (ordered == 0) brain::TurnOnSpot(unit, TURN_ON_SPOT_TO_FACE_TARGET);
    }
    if (dog != nullptr && brain::DogFaces(*dog, p, nullptr) && dist <= kLeapRange) Leap(*dog, t, dy);
    if (now >= m_nextBark) {
        if (dog != nullptr && dog->AnimalState == kHolding) {
            if (g_pSoundManager != nullptr) g_pSoundManager->PlaySound3D(unit.SoundBank, kBarkSound, &d, kBarkRange, unit.SoundKey, kSoundPriority);
        } else {
            if (dist <= kCloseRange) unit.RequestAction(kBarkRule);
            unit.ReactToUnit(t, 0xFFFF);
        }
        m_nextBark = NextBark();
    }
    return 1;
}

void CBehaviourAnimalAttack::Save(ByteWriter& out) const
{
    brain::SaveObject(out, m_target);
    out.I32(m_lost);
    out.U32(m_nextBark);
    out.U32(m_lastMove);
}

void CBehaviourAnimalAttack::Load(ByteReader& in)
{
    m_target = brain::LoadObject(in);
    m_lost = in.I32() != 0 ? 1 : 0;
    m_nextBark = in.U32();
    m_lastMove = in.U32();
}
