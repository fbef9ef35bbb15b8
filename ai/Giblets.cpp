/*
 * Turns a killed animal into flying debris. A piece is a projectile that does the moving, with a
 * particle attached that does the showing; on contact GibletHit either bounces the projectile or
 * detaches the particle and leaves it lying with a lifetime of its own. The bursts take their
 * models from g_gibletModels, so LoadGiblets has to run first, and with null entries only the
 * blood appears. Both bursts end by switching the animal off.
 */
#include "ai/Giblets.h"

#include "Core/RandomTables.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "player/camera/KeyMap.h"
#include "shell/ProjectileHookCodes.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"

CEnvObject* g_gibletModels[kGibletModels] = {};

namespace giblets {

// The order counts, because the bursts pick models by index: the first kMeatPieces names must stay
// the meat ones.
const char* const kNames[kGibletModels] = {"giblet_meat_01", "giblet_meat_02", "giblet_meat_03",
                                           "giblet_meat_04", "giblet_ribs_01", "giblet_hand_01",
                                           "giblet_limb_01", "giblet_foot_01", "giblet_foot_02"};
constexpr int kDogPieces = 9;
constexpr int kCritterPieces = 4;
constexpr int kMeatPieces = 4;
constexpr float kRaise = 50.0f;
constexpr int32_t kPieceProjectileKind = 102;
constexpr uint32_t kPieceProjectileFlags = 0x1014;
constexpr uint32_t kPieceLife = 1000;
constexpr uint32_t kPieceParticleKind = 17;
constexpr uint32_t kBloodKind = 7;
constexpr uint32_t kFeatherKind = 21;
constexpr float kCritterPieceSize = 50.0f;
constexpr float kBounceSpeed = 0.5f;
constexpr float kBounceFactor = 0.8f;

// The range a blood puff's end size is drawn from. Both ranges lie above the 20 to 50 used for the
// start size, so a puff's growth is positive.
struct PuffSizes {
    float endLow, endHigh;
};
constexpr PuffSizes kDogPuff{300.0f, 500.0f};
constexpr PuffSizes kCritterPuff{150.0f, 300.0f};

// Shared by pieces, blood and feathers, so that they all burst from one point 50 units above the
// object's position.
FVEC3 LaunchPoint(const CHLO* object)
{
    FVEC3 at{};
    object->GetPosition(&at);
    at.y += kRaise;
    return at;
}

// One piece on a projectile with its spinning particle; null when the pool had no projectile.
CParticle* LaunchPiece(const CHLO* object, CEnvObject* model)
{
    if (g_pProjectileManager == nullptr) return nullptr;
    _PROJECTILEINFO info;
    info.owner = object->Instance;
    info.start = LaunchPoint(object);
    // The speed falls between 50 and 200, the heading anywhere on the full circle and the
    // elevation between 0 and 45 degrees.
    info.speed = 100.0f * RandFloatRange(0.5f, 2.0f);
    info.heading = RandFloat(1.0f) * 360.0f;
    info.elevation = RandFloat(1.0f) * 45.0f;
    info.kind = kPieceProjectileKind;
    info.flags = kPieceProjectileFlags;
    info.hitHook = &GibletHit;
    info.updateHook = &KeyMapPositionCopy;
    CProjectile* projectile = g_pProjectileManager->Fire(info);
    if (projectile == nullptr) return nullptr;
    // The projectile is already in flight here, so a null return further down means only that
    // there is no particle to adjust.
    projectile->SetLifetime(kPieceLife);
    // A missing model keeps the piece out; its blood puff is still made.
    if (model == nullptr || g_pParticleManager == nullptr) return nullptr;
    CParticle* particle = g_pParticleManager->AddParticle(info.start, kPieceParticleKind, model);
    if (particle == nullptr) return nullptr;
    // Each axis gets its own rate, so the pieces tumble differently; FLAG_TURNING is what
    // GibletHit clears to stop them.
    particle->orientationRate = FVEC3{RandFloatRange(0.0f, 100.0f), RandFloatRange(0.0f, 100.0f), RandFloatRange(0.0f, 100.0f)};
    particle->flags |= CParticle::FLAG_TURNING | CParticle::FLAG_LIT;
    // This link is how GibletHit later finds the particle through the projectile.
    projectile->AttachParticle(particle);
    return particle;
}

// Makes one puff at the launch point; it needs no projectile, so blood appears even when
// LaunchPiece fails.
void AddBloodPuff(const CHLO* object, const PuffSizes& sizes)
{
    if (g_pParticleManager == nullptr) return;
    CParticle* puff = g_pParticleManager->AddParticle(LaunchPoint(object), kBloodKind);
    if (puff == nullptr) return;
    puff->direction = FVEC3{0.0f, -1.0f, 0.0f};
    const float start = RandFloatRange(20.0f, 50.0f);
    const float end = RandFloatRange(sizes.endLow, sizes.endHigh);
    puff->SetSize(start);
    puff->SetEndSize(end);
    // A kind without a lifetime of its own does not grow (no division by its zero).
    const uint32_t templateLife = puff->lifetime;
    // The rate uses the lifetime the particle came with, read before SetLifetime replaces it
    // below. Growing from 30 to 430 with a lifetime of 800 gives 400 * 1000 / 800 = 500.
    puff->growthRate = templateLife > 0 ? (end - start) * 1000.0f / static_cast<float>(templateLife) : 0.0f;
    // Gives 1250 to 2000 ms, drawn separately from the growth rate above.
    const uint32_t life = static_cast<uint32_t>(1000.0f * RandFloatRange(1.25f, 2.0f));
    puff->SetLifetime(life);
    puff->flags |= CParticle::FLAG_GROWING | CParticle::FLAG_MOVING;
    if (life > 0) puff->flags |= CParticle::FLAG_TIMED;
}

// Makes two feathers a call; the critter burst calls it once per piece, so a chicken sheds up to
// eight.
void AddFeathers(const CHLO* object)
{
    if (g_pParticleManager == nullptr) return;
    for (int i = 0; i < 2; ++i) {
        CParticle* feather = g_pParticleManager->AddParticle(LaunchPoint(object), kFeatherKind);
        if (feather == nullptr) continue;
        const float a = RandFloatRange(0.0f, 1.0f);
        const float b = RandFloatRange(0.5f, 1.5f);
        const float c = RandFloatRange(0.0f, 1.0f);
        // The x and z parts lie within 50 of zero and y between -150 and -50, so the vector is
        // never zero when it is normalised.
        feather->direction = Vec3Normalize(FVEC3{(a - 0.5f) * 100.0f, -b * 100.0f, (c - 0.5f) * 100.0f});
    }
}

}  // namespace giblets

void LoadGiblets()
{
    // Without an environment the entries are set to null, so no pointer from an earlier level
    // stays in the table.
    for (int i = 0; i < kGibletModels; ++i)
        g_gibletModels[i] = g_pEnvironment != nullptr ? g_pEnvironment->FindOrLoadEnvObject(0, giblets::kNames[i], 1, nullptr) : nullptr;
}

void GibletsBurstDog(CHLO* dog)
{
    using namespace giblets;
    if (dog == nullptr) return;
    for (int k = 0; k < kDogPieces; ++k) {
        // Pieces 0 to 3 take the model of their own number and the later ones take model 0: k = 2
        // gives model 2, k = 6 gives model 0.
        LaunchPiece(dog, g_gibletModels[k < kMeatPieces ? k : 0]);
        AddBloodPuff(dog, kDogPuff);
    }
    // Comes after the loop because the launches read the dog's position and instance.
    dog->Activate(0);
}

void GibletsBurstCritter(CHLO* critter, int32_t species)
{
    using namespace giblets;
    if (critter == nullptr) return;
    for (int k = 0; k < kCritterPieces; ++k) {
        if (species == kChickenSpecies) {
            AddFeathers(critter);
            continue;
        }
        // Only critter pieces are resized; a dog's pieces keep the size their particle kind gives
        // them. The result may be null, hence the test.
        if (CParticle* piece = LaunchPiece(critter, g_gibletModels[k])) piece->SetSize(kCritterPieceSize);
        AddBloodPuff(critter, kCritterPuff);
    }
    critter->Activate(0);
}

int32_t GibletHit(CProjectile* projectile, _HITINFO* hit)
{
    using namespace giblets;
    if (projectile == nullptr) return 0;
    if (hit != nullptr && hit->instance != nullptr && hit->object != nullptr) {
        // The owner can be null when the thing hit belongs to no object, such as plain scenery.
        const bool hitSoldier = hit->owner != nullptr && hit->owner->Type == HLOT_SOLDIER;
        FVEC3 world;
        hit->instance->LocalToWorldPoint(hit->object, hit->hitPoint, world);
        // Without the bounce flag the piece settles at once, whatever it hit. With it, a piece at
        // speed 0.4 settles on the ground but still bounces off a soldier, so it does not come to
        // rest on one.
        if ((projectile->flags & CProjectile::FLAG_MAY_BOUNCE) != 0 && (projectile->speed > kBounceSpeed || hitSoldier)) {
            float heading = 0.0f, elevation = 0.0f;
            ComputeBounceDirection(*hit, projectile->previousPosition, heading, elevation);
            projectile->Bounce(world, kBounceFactor, heading, elevation);
            return 0;
        }
    }
    // The piece comes to rest for a few seconds.
    if (CParticle* particle = projectile->particle) {
        particle->flags &= ~static_cast<uint32_t>(CParticle::FLAG_TURNING);
        particle->direction.x = 0.0f;
        particle->direction.z = 0.0f;
        particle->position.y += 2.0f;
        // Replaces the particle's lifetime with 5000 to 8000 ms, counted from the landing.
        particle->SetLifetime(static_cast<uint32_t>(1000.0f * RandFloatRange(5.0f, 8.0f)));
        particle->flags |= 0x8800u;
        // Detached last, once the particle is set up to rest, so that it no longer depends on the
        // projectile.
        projectile->AttachParticle(nullptr);
    }
    return 0;
}

void InstallGibletHookEntries() { SetProjectileHookEntry(kGibletHitEntry, &GibletHit, nullptr); }
