/*
 * Makes flocks of birds inside a region, steers and animates them, and frees the flocks at
 * shutdown. putBoidsIntoRegion links a finished flock into one global list and gives each bird a
 * pointer to it and an index into its attraction points. updateBoids then reads places from the
 * birds' instances, computes new velocities and writes both back, while updateNextBoidBox does the
 * slower work for one flock per call. A flock's State decides whether updateBoids shows and moves
 * its birds or hides them. Flocks live until boidManagerShutDown, and times are compared by signed
 * difference so that they survive the wrap of the millisecond clock.
 */
#include "objects/Boid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Core/Angles.h"
#include "Core/Clock.h"
#include "Core/CrtRandom.h"
#include "Core/DebugMessage.h"
#include "Core/EventLog.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "objects/Unit.h"
#include "player/LocalPlayer.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/NoiseEventManager.h"
#include "world/RegionManager.h"

BoidCounters g_boidCounters;

namespace boid {

constexpr int32_t kFeatureTypeBird = 8;
constexpr uint32_t kLeastBirds = 10;
// Integer division: 23 birds get 4 points, and the least flock of 10 gets 2.
constexpr uint32_t kBirdsPerPoint = 5;
// The three weights are added to the velocity once per updateBoids call and are not multiplied by
// the frame time: a bird 200 units from its group's mean place gains 1 unit a second from cohesion
// in that call.
constexpr float kCohesion = 0.005f;
constexpr float kAlignment = 0.005f;
constexpr float kAttraction = 0.003f;
// Compared with a squared distance, which spares a square root for each pair of birds.
constexpr float kSeparationSquared = 3600.0f;  // 60 units
constexpr float kGravity = 981.0f;
constexpr float kTumbleRate = 540.0f;  // degrees a second
constexpr uint32_t kStartleTime = 1299;
constexpr float kGlideRate = 0.5f;
constexpr float kFlapRate = 25.0f;
constexpr float kGlideFrame = 1.5f;

// Head of the list that owns the flocks; the newest comes first.
CBoidBox* s_list = nullptr;
// The flock the next slow update takes; null means start again at the head.
CBoidBox* s_slowCursor = nullptr;

// A whole number from the runtime's generator, and a fraction in -1..1.
uint32_t RandomWord() { return static_cast<uint32_t>(CrtRand()); }
// A draw of 0 gives -1 and the largest draw gives 1, so both ends can occur.
float RandomSigned() { return static_cast<float>(CrtRand()) / static_cast<float>(CRT_RAND_MAX) * 2.0f - 1.0f; }

FVEC3 RandomInBox(const FVEC3& centre, const FVEC3& half)
{
    return FVEC3{centre.x + RandomSigned() * half.x, centre.y + RandomSigned() * half.y,
                 centre.z + RandomSigned() * half.z};
}

// The region's centre and half extents (a sphere's radius on every axis); false for no region.
bool RegionShape(int32_t regionId, FVEC3* centre, FVEC3* half)
{
    const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->GetRegion(regionId) : nullptr;
    if (region == nullptr) return false;
    // Any kind other than a sphere is read through the box member.
    if (region->kind == REGION_SPHERE) {
        *centre = region->sphere.centre;
        *half = FVEC3{region->sphere.radius, region->sphere.radius, region->sphere.radius};
    } else {
        *centre = region->box.centre;
        *half = region->box.halfExtents;
    }
    return true;
}

const FeatureStat* BirdStat()
{
    for (const FeatureStat& stat : g_featureStats)
        if (stat.featureType == kFeatureTypeBird) return &stat;
    return nullptr;
}

// The Type tag is what makes the static_cast valid; null and objects of other types come back as
// null.
CBoid* AsBoid(CHLO* hlo) { return hlo != nullptr && hlo->Type == HLOT_BIRD ? static_cast<CBoid*>(hlo) : nullptr; }

// The frame's working arrays, one entry a bird in list order: the bird, its group as others see
// it (its flock, null for a bird of another player, and the point it chases), its place and speed.
struct Group {
    const CBoidBox* box;
    int32_t point;
};
// The four arrays share one index, so they must be filled and cleared together. Being static, they
// keep their capacity from call to call.
std::vector<CBoid*> s_birds;
std::vector<Group> s_groups;
std::vector<FVEC3> s_positions;
std::vector<FVEC3> s_velocities;

}  // namespace boid

// ---- Flocks ----

CBoidBox::~CBoidBox()
{
    MEM_OWNER("CBoidBox", "~CBoidBox");
    // The flock owns its points but not its birds, which only point back at it.
    delete[] Attractors;
}

void CBoidBox::Retarget(BoidAttractor& point) const
{
    point.Position = boid::RandomInBox(Centre, HalfExtents);
    // The next move falls 5000 to 14999 ms from now.
    point.RetargetTime = GameMilliseconds() + 5000 + boid::RandomWord() % 10000;
}

// The caller passes a squared distance, so 500 units is 250000. Without a controlled unit the
// answer is 0.
int CBoidBox::IsPlayerNear(float distanceSquared) const
{
    const CHLO* unit = g_localPlayers[0].controlledUnit;
    if (unit == nullptr) return 0;
    FVEC3 at;
    unit->GetPosition(&at);
    const FVEC3 d = Vec3Sub(at, Centre);
    return Vec3Dot(d, d) < distanceSquared ? 1 : 0;
}

// The region, the bird record and the object manager are checked before anything is allocated, so
// a null return leaves nothing behind. The result stays owned by the list and must not be deleted
// by the caller.
CBoidBox* putBoidsIntoRegion(int32_t regionId, uint32_t count)
{
    using namespace boid;
    FVEC3 centre, half;
    if (!RegionShape(regionId, &centre, &half)) {
        DebugMessage("Birds: no region %d, no flock made", regionId);
        return nullptr;
    }
    const FeatureStat* stat = BirdStat();
    if (stat == nullptr || g_pHLOManager == nullptr) {
        DebugMessage("Birds: the feature statistics hold no BIRD record, no flock made");
        return nullptr;
    }
    count = std::max(count, kLeastBirds);
    const uint32_t now = GameMilliseconds();
    MEM_OWNER("CBoidBox", "putBoidsIntoRegion");
    auto* box = new CBoidBox;
    box->State = 1;
    box->Centre = centre;
    box->HalfExtents = half;
    box->NextShuffleTime = 0;
    box->BoidCount = count;
    box->AttractorCount = std::max(count / kBirdsPerPoint, 1u);
    box->RegionId = regionId;
    box->Attractors = new BoidAttractor[box->AttractorCount];
    for (uint32_t i = 0; i < box->AttractorCount; ++i) {
        box->Retarget(box->Attractors[i]);
        box->Attractors[i].CreateTime = now;
    }
    // An already loaded model is preferred, and loading is the second try. If both fail, a message
    // is written and the birds are still created with a null model.
    CEnvObject* model = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject(stat->modelName) : nullptr;
    if (model == nullptr && g_pEnvironment != nullptr) model = g_pEnvironment->FindOrLoadModel(-1, stat->modelName);
    if (model == nullptr) DebugMessage("Unable to find model %s", stat->modelName);
    CEnvInstance* root = g_pEnvironment != nullptr ? g_pEnvironment->GetRootInstance() : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        // The record is borrowed from the manager and must be given back once CreateHLO has read
        // it, whether or not a bird came out.
        _HLODEF* def = g_pHLOManager->TakeRecord();
        _HLODEF::CopyName(def->ObjectName, sizeof def->ObjectName, stat->modelName, "model name");
        _HLODEF::CopyName(def->StatName, sizeof def->StatName, stat->name, "stat name");
        def->StatType = STAT_FEATURE;
        def->EnvObject = model;
        def->InstanceKind = -1;
        def->ID = -1;
        def->Position = RandomInBox(centre, half);
        CHLO* made = g_pHLOManager->CreateHLO(*def);
        g_pHLOManager->GiveRecord(def);
        CBoid* bird = AsBoid(made);
        // A failed creation is skipped, while BoidCount keeps the number asked for.
        if (bird == nullptr) continue;
        bird->Box = box;
        bird->AttractorIndex = static_cast<int32_t>(RandomWord() % box->AttractorCount);
        // The definition asks for ID -1, so a number is drawn here only if creation has not given
        // one.
        if (made->ID == -1) made->ID = g_pHLOManager->GetNextFreeID();
        bird->Activate(1);
        if (bird->Instance != nullptr) bird->Instance->Enable();
        if (root != nullptr) {
            // The bird hangs under the ground below it, as every object does: a mover hung on
            // the world's root itself would be rehomed into the root's own between-zones list.
            bird->SetLightSource(root);
            bird->CopyLights();
        }
    }
    // Linked in only after the birds exist, so a search of the list finds a flock with its points
    // and birds in place.
    box->Next = s_list;
    s_list = box;
    return box;
}

CBoidBox* findBoidBox(int32_t regionId)
{
    // With several flocks in one region, the one made last is found, because new flocks go in at
    // the head.
    for (CBoidBox* box = boid::s_list; box != nullptr; box = box->Next)
        if (box->RegionId == regionId) return box;
    return nullptr;
}

CBoidBox* getBoidBoxList() { return boid::s_list; }

void startleBoidBox(CBoidBox* box, const FVEC3* point)
{
    if (box == nullptr || point == nullptr || g_pHLOManager == nullptr) return;
    FVEC3 d = Vec3Sub(box->Centre, *point);
    const float length = std::sqrt(Vec3Dot(d, d));
    // At distance zero there is no direction to normalise; d stays zero and the birds below get
    // zero velocity.
    if (length > 0.0f) d = Vec3Scale(d, 1.0f / length);
    int startled = 0;
    for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_BIRD); hlo != nullptr; hlo = hlo->Next) {
        CBoid* bird = boid::AsBoid(hlo);
        if (bird == nullptr || bird->Box != box) continue;
        ++startled;
        // Each bird starts up to 50 units from the point on each axis, so the flock does not start
        // from a single spot.
        const FVEC3 at = Vec3Add(*point, FVEC3{boid::RandomSigned() * 50.0f, boid::RandomSigned() * 50.0f,
                                               boid::RandomSigned() * 50.0f});
        if (bird->Instance != nullptr) bird->Instance->SetPosition(at, 1);
        // Birds leave at half their own top speed. Startled is not set, so the normal steering
        // takes over at the next update instead of the fall.
        bird->Velocity = length > 0.0f ? Vec3Scale(d, bird->MaxSpeed * 0.5f) : FVEC3{};
    }
    // A resting flock is woken: the next updateBoids enables its hidden birds.
    box->State = 1;
    EventLogLine("object", "birds startled: %d of the flock round %.0f %.0f %.0f by a shot at %.0f %.0f %.0f", startled,
                 box->Centre.x, box->Centre.y, box->Centre.z, point->x, point->y, point->z);
}

void updateBoids(CHLO* first)
{
    using namespace boid;
    const uint32_t now = GameMilliseconds();
    const float dt = GameFrameTime();
    // The frame's birds in list order with their places and speeds, updated as each bird moves:
    // a bird sees the birds before it where they have just gone, as one pass over the list does.
    s_birds.clear();
    s_groups.clear();
    s_positions.clear();
    s_velocities.clear();
    for (CHLO* hlo = first; hlo != nullptr; hlo = hlo->Next) {
        CBoid* bird = AsBoid(hlo);
        // Skipped birds enter none of the arrays, which keeps the indices aligned.
        if (bird == nullptr || bird->Instance == nullptr) continue;
        FVEC3 at;
        bird->Instance->GetPosition(at);
        s_birds.push_back(bird);
        // The null box keeps a bird of another player from counting as anyone's neighbour; it
        // still steers itself by its own Box.
        s_groups.push_back(Group{bird->Player == 0 ? bird->Box : nullptr, bird->AttractorIndex});
        s_positions.push_back(at);
        s_velocities.push_back(bird->Velocity);
    }
    const size_t count = s_birds.size();
    const Group* groups = s_groups.data();
    FVEC3* positions = s_positions.data();
    FVEC3* velocities = s_velocities.data();
    for (size_t i = 0; i < count; ++i) {
        CBoid* bird = s_birds[i];
        const FVEC3 here = positions[i];
        CBoidBox* box = bird->Box;
        CEnvInstance* instance = bird->Instance;
        if (box == nullptr || box->State != 1) {
            // The flag is tested first so that Disable runs only on the change, not on every frame
            // of rest.
            if ((instance->flags & INSTF_DISABLED) == 0) instance->Disable();
            continue;
        }
        if ((instance->flags & INSTF_DISABLED) != 0) instance->Enable();
        // A negative index becomes 0 and one too large becomes the last point. The subtraction is
        // unsigned, so a flying flock must have at least one point.
        const uint32_t pointIndex = std::min(static_cast<uint32_t>(std::max(bird->AttractorIndex, 0)),
                                             box->AttractorCount - 1);
        BoidAttractor& point = box->Attractors[pointIndex];
        // The signed difference works across the clock's wrap: now = 5 against a time of
        // 0xFFFFFFF0 gives 21, which counts as due.
        if (static_cast<int32_t>(now - point.RetargetTime) >= 0) box->Retarget(point);
        ++g_boidCounters.processed;

        FVEC3 v = velocities[i];
        if (bird->Startled == 0) {
            // Cohesion, alignment and separation over the other birds chasing the same point.
            FVEC3 sumPosition{}, sumVelocity{}, push{};
            int neighbours = 0;
            const int32_t ownPoint = bird->AttractorIndex;
            for (size_t j = 0; j < count; ++j) {
                // Without the last test a bird would count itself, drawing both averages towards
                // its own place and speed.
                if (groups[j].box != box || groups[j].point != ownPoint || j == i) continue;
                ++neighbours;
                sumPosition = Vec3Add(sumPosition, positions[j]);
                sumVelocity = Vec3Add(sumVelocity, velocities[j]);
                const FVEC3 away = Vec3Sub(here, positions[j]);
                // Separation carries no weight: a neighbour 30 units away adds 30 to the velocity,
                // where cohesion over the same gap takes away only 0.15.
                if (Vec3Dot(away, away) < kSeparationSquared) push = Vec3Add(push, away);
            }
            // A bird alone at its point skips the averages, which would divide by zero, and feels
            // only the point's pull.
            if (neighbours > 0) {
                const float share = 1.0f / static_cast<float>(neighbours);
                const FVEC3 cohesion = Vec3Sub(Vec3Scale(sumPosition, share), here);
                const FVEC3 alignment = Vec3Sub(Vec3Scale(sumVelocity, share), v);
                v = Vec3Add(v, Vec3Add(Vec3Scale(cohesion, kCohesion), Vec3Add(Vec3Scale(alignment, kAlignment), push)));
            }
            v = Vec3Add(v, Vec3Scale(Vec3Sub(point.Position, here), kAttraction));
        } else if (static_cast<int32_t>(now - bird->StartleEndTime) >= 0) {
            // In this pass the bird keeps its velocity unsteered; steering resumes with the next
            // one.
            bird->Startled = 0;
        } else {
            v.y -= kGravity * dt;
        }
        const float speed = std::sqrt(Vec3Dot(v, v));
        // The limit also holds for a falling bird, so gravity cannot carry it beyond its MaxSpeed.
        if (speed > bird->MaxSpeed && speed > 0.0f) v = Vec3Scale(v, bird->MaxSpeed / speed);
        const float shown = std::min(speed, bird->MaxSpeed);
        // A descending bird near the start of its animation is slowed almost to a stop and so
        // seems to glide. A climbing bird, or one past frame 1.5, flaps at the full rate.
        const float rate = v.y < 0.0f && instance->animFrame <= kGlideFrame ? kGlideRate : kFlapRate;
        // The rate follows the speed: a bird flying at 400 with a maximum of 800 flaps at 12.5.
        instance->SetAnimSpeed(bird->MaxSpeed > 0.0f ? shown / bird->MaxSpeed * rate : 0.0f);
        const FVEC3 next = Vec3Add(here, Vec3Scale(v, dt));
        // A flying bird faces where it goes, a startled one tumbles: moved and turned at once.
        FVEC3 angles;
        bool turns = true;
        if (bird->Startled != 0) {
            bird->GetRotation(&angles);
            // A frame of 0.02 s turns the bird by 10.8 degrees.
            angles.y = WrapAngle(angles.y + kTumbleRate * dt);
        } else if (next.x != here.x || next.y != here.y || next.z != here.z) {
            AnglesBetweenPoints(next, here, angles);
        } else {
            // With no movement there is no direction to face, as when the frame time is zero, so
            // the old angles are kept.
            turns = false;
        }
        if (turns) instance->SetPlacement(next, angles, (bird->Flags & HLOF_TURNED) != 0 ? 1 : 0);
        else instance->SetPosition(next, 1);
        bird->Velocity = v;
        // Birds later in this pass read these entries, while the next call starts from the
        // instance's position and the bird's Velocity.
        velocities[i] = v;
        positions[i] = next;
    }
}

void updateBoidBox(CBoidBox* box)
{
    if (box == nullptr || box->State == 0 || box->Attractors == nullptr) return;
    const uint32_t now = GameMilliseconds();
    for (uint32_t i = 0; i < box->AttractorCount; ++i) {
        // updateBoids renews only points that a bird is chasing; this loop also reaches those
        // without one.
        if (static_cast<int32_t>(now - box->Attractors[i].RetargetTime) >= 0) box->Retarget(box->Attractors[i]);
    }
    // Moving a bird to another point makes sense only with two or more of them.
    if (box->AttractorCount <= 1 || static_cast<int32_t>(now - box->NextShuffleTime) < 0 || box->BoidCount == 0) return;
    if (g_pHLOManager != nullptr) {
        // Picks the k-th bird of this flock in list order. If fewer birds are found, none is moved
        // and the next shuffle is still scheduled.
        const uint32_t k = boid::RandomWord() % box->BoidCount;
        uint32_t n = 0;
        for (CHLO* hlo = g_pHLOManager->GetActiveList(0, HLOT_BIRD); hlo != nullptr; hlo = hlo->Next) {
            CBoid* bird = boid::AsBoid(hlo);
            if (bird == nullptr || bird->Box != box) continue;
            if (n++ == k) {
                // The draw may give the bird the point it already has.
                bird->AttractorIndex = static_cast<int32_t>(boid::RandomWord() % box->AttractorCount);
                break;
            }
        }
    }
    // The next shuffle comes 1000 to 1999 ms from now.
    box->NextShuffleTime = now + 1000 + boid::RandomWord() % 1000;
}

void updateNextBoidBox()
{
    using namespace boid;
    if (s_slowCursor == nullptr) s_slowCursor = s_list;
    if (s_slowCursor == nullptr) return;
    CBoidBox* box = s_slowCursor;
    // Advanced before the update; after the last flock it becomes null and the next call starts at
    // the head. A flock added during a round waits for the next one.
    s_slowCursor = box->Next;
    updateBoidBox(box);
}

void toggleBoidsVisible()
{
    if (g_pHLOManager == nullptr) return;
    for (int player = 0; player < kHLOPlayers; ++player) {
        for (CHLO* hlo = g_pHLOManager->GetActiveList(player, HLOT_BIRD); hlo != nullptr; hlo = hlo->Next) {
            if (hlo->Instance == nullptr) continue;
            // Each bird is flipped by its own flag, so a mixed set stays mixed. The next
            // updateBoids over these birds sets them by their flock's State again.
            if ((hlo->Instance->flags & INSTF_DISABLED) != 0) hlo->Instance->Enable();
            else hlo->Instance->Disable();
        }
    }
}

// The birds' Box pointers are not cleared, so updateBoids must not run on the remaining birds
// afterwards.
void boidManagerShutDown()
{
    using namespace boid;
    while (s_list != nullptr) {
        // Next has to be read before the delete frees the flock that holds it.
        CBoidBox* next = s_list->Next;
        MEM_OWNER("CBoidBox", "boidManagerShutDown");
        delete s_list;
        s_list = next;
    }
    // Left alone, the cursor would point at a freed flock on the next slow update.
    s_slowCursor = nullptr;
    s_birds.clear();
    s_groups.clear();
    s_positions.clear();
    s_velocities.clear();
}

// ---- Birds ----

CBoid::CBoid(const _HLODEF& def, const StatHead* stat) : CHLO(def, stat)
{
    Velocity = FVEC3{boid::RandomSigned(), boid::RandomSigned(), boid::RandomSigned()};
    // Gives each bird its own top speed, from 800 to 1100.
    MaxSpeed = 800.0f + static_cast<float>(boid::RandomWord() % 301);
    if (Instance != nullptr) {
        Instance->SetAnimSpeed(16.0f);
        Instance->SetVisible(1, 0);
    }
    if (g_pSoundManager != nullptr) SoundBank = g_pSoundManager->LoadSoundBank("Boid.sbk", 1);
    ++g_boidCounters.created;
}

CBoid::CBoid(int32_t id, CEnvInstance* instance, CBoidBox* box) : CHLO(HLOT_BIRD, 0, id)
{
    Instance = instance;
    Box = box;
    MaxSpeed = 1000.0f;
    Flags |= HLOF_ACTIVE;
}

void CBoid::Process()
{
    // Only the animation advances here, at the speed updateBoids has set; the movement itself
    // happens there.
    if (Instance != nullptr) Instance->StepAnim(GameFrameTime());
}

void CBoid::Startle()
{
    // A second hit during the fall does not prolong it.
    if (Startled != 0) return;
    Startled = 1;
    // The fall starts without vertical speed, while the horizontal speed is kept.
    Velocity.y = 0.0f;
    StartleEndTime = GameMilliseconds() + boid::kStartleTime;
}

const HLOKindEntry& CBoid::KindEntry()
{
    // Built on the first call and shared afterwards. updateBoids is registered here to run on the
    // whole list of birds, since steering needs them all together.
    static const HLOKindEntry entry{
        "CBoid", [](const _HLODEF& def, const StatHead* stat) -> CHLO* { return new CBoid(def, stat); }, nullptr,
        nullptr, nullptr, &updateBoids};
    return entry;
}

