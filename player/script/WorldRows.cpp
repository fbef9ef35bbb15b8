// The level's hands on the world outside the units' minds: switches and model instances, bird
// flocks, blasts, the level's lights, particle emitters and single particles, the physics bodies
// of props and vehicles, a few effects on one unit or prop, the shared random tables and the
// world-rendering switch. Each row is a thin entry into its manager; an index or id that names
// nothing of the row's kind does nothing.
#include "player/script/ScriptRows.h"

#include <algorithm>

#include "Core/Clock.h"
#include "Core/RandomTables.h"
#include "ai/ImpactEffects.h"
#include "dynamics/SimpleDynObject.h"
#include "media/sound/Sound.h"
#include "objects/Boid.h"
#include "objects/Feature.h"
#include "objects/HLO.h"
#include "objects/HLOManager.h"
#include "objects/HLOVehicle.h"
#include "objects/Unit.h"
#include "player/GameScriptOperations.h"
#include "player/script/ScriptHandles.h"
#include "render/Colour.h"
#include "render/Lights.h"
#include "render/RenderDevice.h"
#include "shell/FrameRender.h"
#include "shell/StageSequencer.h"
#include "world/BlastManager.h"
#include "world/EmitterManager.h"
#include "world/EnvInstance.h"
#include "world/Environment.h"
#include "world/HitInfo.h"
#include "world/NoiseEventManager.h"
#include "world/Particle.h"
#include "world/ParticleManager.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"
#include "world/SwarmManager.h"
#include "world/SwitchManager.h"
#include "world/Trail.h"
#include "world/WaypointManager.h"

namespace worldrows {

CLights* Lights() { return g_pRenderDevice != nullptr ? g_pRenderDevice->GetLights() : nullptr; }

}  // namespace worldrows

void script::SetEffectParams(float red, float green, float blue, float alpha) {
    g_scriptGameWords.effectParams[0] = red;
    g_scriptGameWords.effectParams[1] = green;
    g_scriptGameWords.effectParams[2] = blue;
    g_scriptGameWords.effectParams[3] = alpha;
}

int32_t script::EnvInstanceEnable(OwEnvInstance* instance) {
    if (!instance) return 0;
    return ToGame(instance)->Enable();
}

// The name lives in one buffer that every call shares, valid until the next call.
const char* script::EnvInstanceDisable(OwEnvInstance* instance) {
    static NameText s_name;
    if (!instance) return nullptr;
    ToGame(instance)->Disable();
    s_name = ToGame(instance)->GetName();
    return s_name.c_str();
}

void script::LightSwitchOn(int32_t light) {
    if (CLights* lights = worldrows::Lights()) lights->SetSwitchedOn(light, 1);
}

void script::LightSwitchOff(int32_t light) {
    if (CLights* lights = worldrows::Lights()) lights->SetSwitchedOn(light, 0);
}

// ---------------------------------------------------------------------------------------------
// Switches, models, flocks and blasts.

namespace worldrows {

// The blast flags word of a script's blast kind; any kind not listed is the first.
uint32_t BlastFlags(int32_t kind) {
    switch (kind) {
    case 1: return 0x25b1a;
    case 2: return 0x4080;
    case 3: return 0x61b02;
    case 4: return 0x170a;
    case 5: return 0x42;
    case 6: return 0x202;
    case 7: return 0x82908;
    default: return 0x25b0a;
    }
}
constexpr int32_t kBlastKindSparing = 5;
constexpr int32_t kBlastKindTrail = 7;

CHLO* ObjectById(int32_t id) { return g_pHLOManager != nullptr ? g_pHLOManager->GetHLO(id) : nullptr; }
CHLOFeature* Feature(int32_t id) { return dynamic_cast<CHLOFeature*>(ObjectById(id)); }
CHLOUnit* Unit(int32_t id) {
    CHLO* object = ObjectById(id);
    return object != nullptr && object->IsUnit() ? static_cast<CHLOUnit*>(object) : nullptr;
}
// A prop's physics body, when it has one.
CSimpleDynObject* PropBody(int32_t id) {
    CHLOFeature* feature = Feature(id);
    return feature != nullptr && feature->Type == HLOT_FEATURE ? feature->Dynamics : nullptr;
}

const FVEC3* WaypointPosition(int32_t waypoint) {
    if (g_pWaypointManager == nullptr || waypoint < 0 || waypoint >= g_pWaypointManager->GetCount()) return nullptr;
    return g_pWaypointManager->GetPosition(waypoint);
}

int32_t AddBlast(const FVEC3& at, CEnvInstance* source, float radius, float strength, uint32_t flags, CHLO* spared,
                 int32_t failure) {
    if (g_pBlastManager == nullptr) return failure;
    return g_pBlastManager->AddBlast(at, source, radius, strength, nullptr, 0, flags, spared, 0.0f, 0.0f, nullptr);
}

}  // namespace worldrows

int32_t script::SwitchSetState(int32_t switchIndex, int32_t on) {
    _SWITCH* record = g_pSwitchManager != nullptr ? g_pSwitchManager->GetSwitch(switchIndex) : nullptr;
    if (record == nullptr) return 0;
    return record->SetState(on);
}

// A count below 1 would divide the lifetime by zero; the particles' region effect refuses a
// lifetime below 200 ms itself.
void script::RegionAddEffect(int32_t region, uint32_t lifetime, int32_t count, int32_t kind) {
    if (count < 1 || g_pParticleManager == nullptr) return;
    g_pParticleManager->SpawnInRegion(region, lifetime, static_cast<uint32_t>(count), static_cast<uint32_t>(kind), true,
                                      0);
}

int32_t script::HLOEnableModel(int32_t hlo) {
    CHLO* object = worldrows::ObjectById(hlo);
    if (object == nullptr || object->Instance == nullptr) return 0;
    return object->Instance->Enable();
}

void script::HLODisableModel(int32_t hlo) {
    CHLO* object = worldrows::ObjectById(hlo);
    if (object != nullptr && object->Instance != nullptr) object->Instance->Disable();
}

void script::BoidsPutInRegion(int32_t region, int32_t birdCount, int32_t state) {
    if (g_pRegionManager == nullptr || g_pRegionManager->GetRegion(region) == nullptr) return;
    putBoidsIntoRegion(region, static_cast<unsigned>(std::max(birdCount, 0)));
    if (CBoidBox* flock = findBoidBox(region)) flock->State = state;
}

void script::BoidsStartle(int32_t region, const float* position, int32_t unit, float radius) {
    CBoidBox* flock = findBoidBox(region);
    if (flock == nullptr || position == nullptr) return;
    const FVEC3 from{position[0], position[1], position[2]};
    startleBoidBox(flock, &from);
    flock->State = 1;
    if (radius <= 0.0f) return;
    if (CHLOUnit* noisy = worldrows::Unit(unit)) {
        NoiseEventRequest noise;
        noise.x = from.x;
        noise.y = from.y;
        noise.z = from.z;
        noise.duration = 4000;
        noise.radius = radius;
        noise.source = noisy;
        noise.kind = 1;
        noisy->MakeNoise(noise);
    }
}

int32_t script::BlastAtWaypoint(int32_t waypoint, float radius, float strength, int32_t kind) {
    const FVEC3* at = worldrows::WaypointPosition(waypoint);
    if (at == nullptr) return -1;
    return worldrows::AddBlast(*at, nullptr, radius, strength, worldrows::BlastFlags(kind), nullptr, -1);
}

int32_t script::BlastAtPosition(const float* position, float radius, float strength, int32_t kind) {
    if (position == nullptr) return -1;
    return worldrows::AddBlast(FVEC3{position[0], position[1], position[2]}, nullptr, radius, strength,
                               worldrows::BlastFlags(kind), nullptr, -1);
}

// On the training stage a kind-7 blast is only a trail of explosion particles.
int32_t script::BlastAtWaypointByUnit(int32_t waypoint, int32_t hlo, float radius, float strength, int32_t kind) {
    CHLO* object = worldrows::ObjectById(hlo);
    const FVEC3* at = worldrows::WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return 0;
    if (kind == worldrows::kBlastKindTrail && g_stageSequencer.HasFlag(SF_TRAINING)) {
        scheduleDelayedParticle(*at, radius);
        return 0;
    }
    return worldrows::AddBlast(*at, object->ParentInstance, radius, strength, worldrows::BlastFlags(kind),
                               kind == worldrows::kBlastKindSparing ? object : nullptr, 0);
}

int32_t script::BlastAtWaypointOnModel(int32_t waypoint, int32_t hlo, float radius, float strength, uint32_t flags) {
    CHLO* object = worldrows::ObjectById(hlo);
    const FVEC3* at = worldrows::WaypointPosition(waypoint);
    if (object == nullptr || at == nullptr) return 0;
    return worldrows::AddBlast(*at, object->ParentInstance, radius, strength, flags, nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// Lights: a script names a light by the low byte of its argument.

namespace worldrows {

// The light's slot, or -1 when the set has no such light.
int LightSlot(int32_t light) {
    CLights* lights = Lights();
    const int slot = light & 0xFF;
    return lights != nullptr && slot < lights->GetCapacity() ? slot : -1;
}

CColour Packed(uint32_t argb) {
    return CColour(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                   static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
}

}  // namespace worldrows

void script::LightsAllocateEffects(int32_t light) {
    const int slot = worldrows::LightSlot(light);
    if (slot >= 0) worldrows::Lights()->AllocateEffects(slot);
}

void script::LightSetSwitchedOn(int32_t light, int32_t on) {
    const int slot = worldrows::LightSlot(light);
    if (slot >= 0) worldrows::Lights()->SetSwitchedOn(slot, on);
}

// The light's base colours (the ones row 189 gives back) stay as they are: the lights' setters
// also keep the colour as the base, which a level's own colour must not become.
void script::LightSetColour(int32_t light, float red, float green, float blue, int32_t /*unused*/) {
    const int slot = worldrows::LightSlot(light);
    if (slot < 0) return;
    CLights* lights = worldrows::Lights();
    LightRecord* record = lights->GetLight(slot);
    const CColour base = record->currentAmbient;
    lights->SetAmbient(slot, CColour(red, green, blue, record->givenAmbient.alpha));
    record->currentAmbient = base;
}

void script::LightSetDiffuse(int32_t light, float red, float green, float blue, float time) {
    const int slot = worldrows::LightSlot(light);
    if (slot < 0) return;
    CLights* lights = worldrows::Lights();
    LightRecord* record = lights->GetLight(slot);
    const CColour base = record->currentDiffuse;
    lights->SetDiffuse(slot, CColour(red, green, blue, record->givenDiffuse.alpha), time);
    record->currentDiffuse = base;
}

void script::LightAddEffect(int32_t light, float a, float b, float c, int32_t keepColours, uint32_t firstColour,
                            uint32_t secondColour) {
    const int slot = worldrows::LightSlot(light);
    if (slot < 0) return;
    const CColour first = worldrows::Packed(firstColour);
    const CColour second = worldrows::Packed(secondColour);
    worldrows::Lights()->StartPulse(slot, a, b, c, keepColours == 0 ? &first : nullptr,
                                    keepColours == 0 ? &second : nullptr);
}

void script::LightStopEffect(int32_t light) {
    const int slot = worldrows::LightSlot(light);
    if (slot >= 0) worldrows::Lights()->StopPulse(slot);
}

int32_t script::LightRestoreColours(int32_t light) {
    const int slot = worldrows::LightSlot(light);
    if (slot < 0) return 0;
    return worldrows::Lights()->RestoreColours(slot);
}

// The second switch is the light's glow: its flag, its size and its four levels.
void script::LightSetSecondSwitch(int32_t light, int32_t mode, int32_t value) {
    const int slot = worldrows::LightSlot(light);
    if (slot < 0) return;
    LightRecord* record = worldrows::Lights()->GetLight(slot);
    if (mode == 1) {
        record->flags |= LIGHT_GLOW;
    } else {
        record->flags &= ~static_cast<uint32_t>(LIGHT_GLOW);
    }
    record->glowSize = static_cast<float>(value);
    if (mode != 0)
        for (float& level : record->glowLevel) level = 0.0f;
}

int32_t script::LightSwapSecondSwitch(int32_t light, int32_t on) {
    const int slot = worldrows::LightSlot(light);
    return slot >= 0 ? worldrows::Lights()->EnableGlow(slot, on) : 0;
}

// ---------------------------------------------------------------------------------------------
// Emitters, particles and swarms.

namespace worldrows {

_EMITTER* Emitter(int32_t emitter) {
    const int32_t index = emitter & 0xFF;
    return g_pEmitterManager != nullptr && index < g_pEmitterManager->GetCount() ? g_pEmitterManager->GetEmitter(index)
                                                                                 : nullptr;
}

}  // namespace worldrows

int32_t script::EmitterRestart(int32_t emitter) {
    _EMITTER* record = worldrows::Emitter(emitter);
    if (record == nullptr) return 0;
    g_pEmitterManager->Start(emitter & 0xFF);
    record->attached = nullptr;
    return 1;
}

void script::EmitterStop(int32_t emitter, int32_t removeParticles) {
    _EMITTER* record = worldrows::Emitter(emitter);
    if (record == nullptr) return;
    g_pEmitterManager->Stop(emitter & 0xFF, removeParticles != 0 ? 1 : 0);
    record->attached = nullptr;
}

void script::EmitterKeepRunning(int32_t emitter) {
    if (worldrows::Emitter(emitter) != nullptr) g_pEmitterManager->SetAlwaysRun(emitter & 0xFF);
}

uint32_t script::ParticleSpawnAt(const float* position, const float* velocity, int32_t kind, float energy,
                                 uint32_t colour, float size, float endSize, uint32_t lifetime) {
    if (position == nullptr || g_pParticleManager == nullptr) return 0;
    CParticle* particle =
        g_pParticleManager->AddParticle(FVEC3{position[0], position[1], position[2]}, static_cast<uint32_t>(kind));
    if (particle == nullptr) return 0;
    if (velocity != nullptr) particle->direction = FVEC3{velocity[0], velocity[1], velocity[2]};
    particle->speed = energy;
    particle->SetPackedColour(colour);
    particle->SetSize(size);
    particle->SetEndSize(endSize);
    particle->SetLifetime(lifetime);
    particle->flags |= CParticle::FLAG_MOVING;
    return lifetime;
}

void script::SwarmsDeactivateAll() {
    if (g_pSwarmManager == nullptr) return;
    for (int swarm = 0; swarm < CSwarmManager::kSlots; ++swarm) g_pSwarmManager->SetActive(swarm, 0);
}

// ---------------------------------------------------------------------------------------------
// Props and their physics bodies, vehicles' physics, the random tables and the world's drawing.

void script::FeatureSetSlide(int32_t feature, const float* start, const float* end, float radius, float word,
                             OwSoundBank* bank, int32_t soundEvent, int32_t mode, int32_t placeAtStart) {
    CHLOFeature* prop = worldrows::Feature(feature);
    if (prop == nullptr || start == nullptr || end == nullptr) return;
    prop->PushFlag = mode;
    const FVEC3 a{start[0], start[1], start[2]};
    const FVEC3 b{end[0], end[1], end[2]};
    prop->SetTrack(&b, &a, radius, placeAtStart);
    prop->PushValue = static_cast<int32_t>(word);
    prop->ScrapeBank = ToGame(bank);
    prop->ScrapeSound = static_cast<uint16_t>(soundEvent);
}

void script::FeatureSetMode(int32_t feature, int32_t mode) {
    if (CHLOFeature* prop = worldrows::Feature(feature)) prop->PushFlag = mode;
}

void script::FeatureTurnToWaypoint(int32_t feature, int32_t waypoint, uint32_t duration) {
    CHLOFeature* prop = worldrows::Feature(feature);
    if (prop == nullptr || worldrows::WaypointPosition(waypoint) == nullptr) return;
    const FVEC3* angles = g_pWaypointManager->GetDirection(waypoint);
    if (angles != nullptr) prop->RotateTo(angles, static_cast<int>(duration));
}

int32_t script::RandomInt(int32_t lo, int32_t hi) { return RandIntRange(lo, hi); }
float script::RandomFloat(float lo, float hi) { return RandFloatRange(lo, hi); }
// The frame draws no viewport while the switch is 0.
void script::SetWorldRendering(int32_t value) { g_renderOn = value; }

void script::FeatureDynamicsPush(int32_t feature, const float* force, const float* offset) {
    CSimpleDynObject* body = worldrows::PropBody(feature);
    if (body == nullptr || force == nullptr || offset == nullptr) return;
    body->Push(FVEC3{force[0], force[1], force[2]}, FVEC3{offset[0], offset[1], offset[2]});
}

void script::FeatureDynamicsEnable(int32_t feature) {
    if (CSimpleDynObject* body = worldrows::PropBody(feature)) body->MakeDynamic();
}

void script::FeatureDynamicsDisable(int32_t feature) {
    CSimpleDynObject* body = worldrows::PropBody(feature);
    if (body == nullptr || (body->GetFlags() & CSimpleDynObject::kFlagStatic) != 0) return;
    body->MakeStatic();
    body->MarkSteadyTime();
}

int32_t script::FeatureDynamicsGetState(int32_t feature) {
    const CSimpleDynObject* body = worldrows::PropBody(feature);
    return body != nullptr ? body->GetState() : 0;
}

void script::VehicleDynamicsEnable(int32_t vehicle) {
    if (auto* truck = dynamic_cast<CHLOVehicle*>(worldrows::ObjectById(vehicle))) truck->EnableDynamics(1);
}

void script::VehicleDynamicsDisable(int32_t vehicle) {
    if (auto* truck = dynamic_cast<CHLOVehicle*>(worldrows::ObjectById(vehicle))) truck->EnableDynamics(0);
}

// ---------------------------------------------------------------------------------------------
// Effects on one unit or object.

namespace worldrows {
constexpr uint32_t kUnitThrownFlag = 0x80000000u;
constexpr float kKnockBack = -5000.0f;
constexpr uint32_t kFlaggedInstanceQuery = 0x800;
constexpr uint32_t kFlaggedInstanceBit = 0x40;
constexpr int32_t kMuzzleFlashKind = 15;
const CColour kFlashLight(0.4f, 0.4f, 0.1f, 1.0f);

// Whether a game object other than a feature owns the instance.
bool OwnedByAnythingButAFeature(const CEnvInstance* instance) {
    return instance->owner != nullptr && instance->owner->Type != HLOT_FEATURE;
}

// A switched-on point light at the position, for as long as a dynamic light lives.
void AddFlashLight(const FVEC3& at, float range) {
    CLights* lights = Lights();
    if (lights == nullptr) return;
    const int slot = lights->AddDynamicLight(1, 2);
    if (slot == CLights::kNone) return;
    lights->SetSwitchedOn(slot, 1);
    lights->SetPosition(slot, at);
    lights->SetRange(slot, range);
    lights->SetDiffuse(slot, kFlashLight, 0.0f);
}
}  // namespace worldrows

void script::UnitKnockSideways(int32_t unit, int32_t side, float force) {
    CHLOUnit* target = worldrows::Unit(unit);
    if (target == nullptr) return;
    float x = 0.0f;
    switch (side & 0xFF) {
    case 1: x = -force; break;
    case 2: x = force; break;
    case 3: x = (RandInt() & 1) != 0 ? -force : force; break;
    default: break;
    }
    target->Probe.SetVelocity(FVEC3{x, 0.0f, worldrows::kKnockBack});
    target->UnitStateFlags |= worldrows::kUnitThrownFlag;
    target->ThrowTime = GameMilliseconds();
}

int32_t script::UnitRayHitsFlaggedInstance(int32_t unit, float distance) {
    const CHLOUnit* walker = worldrows::Unit(unit);
    if (walker == nullptr || walker->Type != HLOT_SOLDIER || walker->Instance == nullptr || g_pEnvironment == nullptr)
        return 0;
    if (walker->MoveMode != 2 && walker->MoveMode != 3) return 0;
    FVEC3 start;
    walker->Instance->GetPosition(start);
    start.y += 180.0f;
    start.z += 35.0f;
    const FVEC3 end{start.x, start.y, start.z + distance};
    CEnvInstance* zone = walker->ParentInstance;
    while (zone != nullptr && zone->parent != nullptr) zone = zone->parent;
    const auto cast = [&] {
        _HITINFO hit;
        if (g_pEnvironment->CastRayThroughZones(zone, start, end, hit, worldrows::kFlaggedInstanceQuery, nullptr) ==
                0 ||
            hit.instance == nullptr)
            return 0;
        const CHLO* owner = hit.instance->owner;
        if (owner != nullptr && owner->Type != HLOT_FEATURE) return 0;
        return (hit.instance->flags & worldrows::kFlaggedInstanceBit) != 0 ? 1 : 0;
    };
    // A hit on what a game object other than a feature owns answers 0: the walker's own body,
    // which the ray starts inside, and the other riders in front of it. So the cast is first
    // made without those: a 0 then stays 0 whatever they would have met (only a nearer hit of
    // theirs could change the answer, to 0 again), and their per-node tests (with skeletons
    // evaluated for them) are spared on almost every call. Only when that cast finds a flagged
    // instance are they needed: the full cast then decides, as it always did.
    g_pEnvironment->SetRayPassOver(&worldrows::OwnedByAnythingButAFeature);
    const int32_t withoutThem = cast();
    g_pEnvironment->SetRayPassOver(nullptr);
    if (withoutThem == 0) return 0;
    return cast();
}

void script::HLOGetModel(int32_t hlo, OwEnvInstance** outInstance) {
    const CHLO* object = worldrows::ObjectById(hlo);
    if (object != nullptr && outInstance != nullptr) *outInstance = ToScript(object->Instance);
}

// A gunshot at a position: the muzzle flash and its light, a second light, a tracer and the shot's
// sound. The level's position is raised by 100, as levels expect.
int32_t script::EffectFireAt(int32_t hlo, float yaw, float pitch, float* position, OwSoundBank* bank,
                             int32_t soundEvent) {
    const CHLO* object = worldrows::ObjectById(hlo);
    if (object == nullptr || position == nullptr) return 0;
    const FVEC3 at{position[0], position[1], position[2]};
    if (g_pParticleManager != nullptr) {
        CEnvObject* flashModel = g_pEnvironment != nullptr ? g_pEnvironment->FindEnvObject("MuzzleFlash") : nullptr;
        if (CParticle* flash = g_pParticleManager->AddParticle(at, worldrows::kMuzzleFlashKind, flashModel)) {
            flash->matrix.Identity();
            flash->matrix.RotateX(pitch - 90.0f);
            flash->matrix.RotateY(-yaw);
            flash->matrix.SetTranslation(at);
            worldrows::AddFlashLight(at, 500.0f);
            flash->flags |= CParticle::FLAG_FIXED_MATRIX | CParticle::FLAG_TIMED;
            const float s = RandFloatRange(0.6f, 0.8f);
            flash->SetColour(s, s, s * 0.5f, 1.0f);
            if (CParticle* glare = g_pParticleManager->AddFlash(at, 250.0f, 100)) {
                glare->flags |= CParticle::FLAG_NIGHT_ONLY;
                const float t = RandFloatRange(0.0f, 0.8f);
                glare->SetColour(t, t, t * 0.5f, 1.0f);
            }
        }
    }
    worldrows::AddFlashLight(at, 200.0f);
    if (g_pProjectileManager != nullptr) {
        _PROJECTILEINFO tracer;
        tracer.Clear();
        tracer.owner = object->ParentInstance;
        tracer.start = at;
        tracer.speed = 10000.0f;
        tracer.heading = yaw;
        tracer.elevation = pitch;
        tracer.kind = CProjectile::KIND_STRAIGHT;
        tracer.flags = 2;
        tracer.trailRed = 1.0f;
        tracer.trailGreen = 0.694f;
        tracer.trailBlue = 0.208f;
        tracer.trailAlpha = 1.0f;
        if (CProjectile* shot = g_pProjectileManager->Fire(tracer)) {
            shot->flags |= 1u;
            shot->SetLifetime(1000);
            if (shot->trail != nullptr) {
                shot->trail->width = 10.0f;
                shot->trail->flags = static_cast<uint8_t>((shot->trail->flags | 0x20) & ~0x40);
            }
        }
    }
    position[1] += 100.0f;
    if (g_pSoundManager == nullptr) return 0;
    const FVEC3 raised{position[0], position[1], position[2]};
    return g_pSoundManager->PlaySound3D(ToGame(bank), soundEvent, &raised, 1000.0f, 0, 7);
}
