/*
 * Builds the common part of a game object and keeps it tied to the world. The constructor copies
 * the definition record, creates an environment instance from it, finds the ground below with a
 * downward ray and hangs the instance there. SetPosition, FindGround and RefreshGround repeat that
 * path: ray, parent, light source, and in two of them the light copy, which must come last because
 * it reads LightSource. Membership of the active and player lists is left to the HLO manager, to
 * which Activate and SetPlayer forward. An object without an Instance still answers reads, with
 * LastPosition, zero angles or 0.
 */
#include "objects/HLO.h"

#include <cstdio>
#include <cstring>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/Hash.h"
#include "Core/StrUtil.h"
#include "ai/DetectionMonitor.h"
#include "dynamics/PropPool.h"
#include "media/sound/Sound.h"
#include "objects/HLODef.h"
#include "objects/HLOManager.h"
#include "objects/Stats.h"
#include "platform/os/Os.h"
#include "render/TextureManager.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/Environment.h"
#include "world/HitInfo.h"

uint8_t g_localSide = 255;

namespace hlo {

constexpr uint32_t kInstanceHasEffect = 0x800000;
constexpr int32_t kHierarchicalKind = 4;
constexpr int32_t kInstanceMode = 3;
constexpr uint32_t kHiddenAndDisabled = INSTF_DISABLED | INSTF_HIDDEN;  // 12
// The two masks share their low 28 bits but neither contains the other: this one adds bit 30, the
// next one bits 28 and 29.
constexpr uint32_t kPieceMaskWide = 0x4FFFFFFF;
constexpr uint32_t kPieceMask = 0x3FFFFFFF;
constexpr float kOutsideMargin = 100.0f;

// Indexed directly by the HLOType value, so the order must follow that enum: 9 gives "guard dog".
// A new type needs its name here, since a missing entry would be a null pointer that HLOTypeName
// hands out.
const char* const kTypeNames[kHLOTypes] = {"vehicle", "soldier", "feature", "building", "bird", "inventory item",
                                           "weapon", "door", "target", "guard dog", "rabbit", "chicken",
                                           "goat", "sheep", "horse", "rat"};

// The first character is read without a null test, so the name must be a valid string.
bool NamesTexture(const char* name) { return name[0] != '\0' && !StrEqualNoCase(name, "NOTEXTURE"); }

// Hides the instance for the time of a ray and puts its visibility back.
class HiddenForRay {
public:
    // A null instance is accepted and makes both ends do nothing, so callers need not test for
    // objects without a model.
    explicit HiddenForRay(CEnvInstance* instance) : m_instance(instance) {
        if (m_instance != nullptr) m_wasVisible = m_instance->SetVisible(0, 0);
    }
    // Restores the state found at the start instead of simply showing the instance, so one that
    // was already hidden stays hidden after the ray.
    ~HiddenForRay() {
        if (m_instance != nullptr) m_instance->SetVisible(m_wasVisible, 0);
    }
    // A copy would put the visibility back a second time, possibly after someone else had changed
    // it.
    HiddenForRay(const HiddenForRay&) = delete;
    HiddenForRay& operator=(const HiddenForRay&) = delete;

private:
    CEnvInstance* m_instance;
    int m_wasVisible = 1;
};

}  // namespace hlo

const char* HLOTypeName(int32_t type) { return type >= 0 && type < kHLOTypes ? hlo::kTypeNames[type] : "unknown"; }

// Identity fields are filled before the instance is made, because CreateOwnInstance builds the
// instance name from ID. The ground ray in turn needs Instance set, so that it can leave the
// object's own model out.
CHLO::CHLO(const _HLODEF& def, const StatHead* stat)
{
    ScriptNameHash = def.ScriptNameHash;
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // copied correctly.
    ScriptName.assign(def.ScriptName, strnlen(def.ScriptName, sizeof def.ScriptName));
    if (def.CopyLights != 0) Flags2 |= HLOF2_COPYLIGHTS;
    Stat = stat;
    Flags = def.Flags;
    SoundKey = g_pSoundManager != nullptr ? g_pSoundManager->NewSoundKey() : 0;
    Player = def.Player;
    ID = def.ID;
    Type = def.Type;
    Priority = def.Priority;

    const FVEC3 one{1.0f, 1.0f, 1.0f};
    // Set before the early return below, so that GetPosition has an answer even when no instance
    // could be made.
    LastPosition = def.Position;
    Instance = CreateOwnInstance(def.ObjectName, def.EnvObject, def.InstanceKind, &one, def.Position, def.Rotation);
    if (Instance == nullptr) return;  // the factory refuses an object without its instance

    if (hlo::NamesTexture(def.TextureName) && g_pWorldTextureManager != nullptr)
        Instance->overrideTexture = g_pWorldTextureManager->AddTexture(def.TextureName, 0);

    if (def.HasRenderBlock != 0) Instance->InitRenderInfo(def.RenderBlock);
    if ((def.InstanceFlags & hlo::kInstanceHasEffect) != 0) {
        Instance->renderInfo.mode = 24;
        Instance->renderInfo.effectIndex = static_cast<uint32_t>(def.RenderBlock.effectIndex);
    } else {
        Instance->renderInfo.effectIndex = static_cast<uint32_t>(-1);
    }
    // This back link is how code that gets hold of an instance, such as a damage callback or a ray
    // hit, finds its game object.
    Instance->owner = this;
    // INSTF_RAYWHENDISABLED is masked out of the copied bits because it has to go through its own
    // setter on the next line.
    Instance->flags |= (def.InstanceFlags & ~INSTF_RAYWHENDISABLED) | INSTF_RUNTIME;
    if ((def.InstanceFlags & INSTF_RAYWHENDISABLED) != 0) Instance->SetRayWhenDisabled(true);
    Instance->renderFlags |= def.InstanceFlags2;
    // Bit 0x1 wins over 0x4: with both set only sort flag 0x2 is added.
    if ((Instance->renderFlags & 0x1) != 0) {
        Instance->renderInfo.sortFlags |= 0x2;
    } else if ((Instance->renderFlags & 0x4) != 0) {
        Instance->renderInfo.sortFlags |= 0x4;
    }

    // A ground named by the record saves the ray. Otherwise the ray is tried, and after that the
    // first landscape instance in the environment's list serves as the default.
    CEnvInstance* ground = def.GroundInstance;
    if (ground == nullptr) {
        FVEC3 point;
        ground = CastGroundRay(def.Position, &point);
    }
    if (ground == nullptr && g_pEnvironment != nullptr) {
        // Only objects that start active are reported; for the others the default is taken
        // silently.
        if ((def.Flags & HLOF_ACTIVE) != 0) {
            char name[kHLOLongName];
            std::snprintf(name, sizeof name, "%s", def.ObjectName);
            DebugMessage("Failed to find HLO ground point \"%s %d\"\nSetting to default", name, def.ID);
        }
        for (CEnvInstance* i = g_pEnvironment->GetFirstInstance(); i != nullptr; i = i->nextInstance) {
            if (i->object != nullptr && i->object->objectType == OTYPE_LANDSCAPE) {
                ground = i;
                break;
            }
        }
    }
    HangOnGround(ground);

    // Either the lights come from the light source just set by HangOnGround or they come from the
    // record, never from both.
    if ((Flags2 & HLOF2_COPYLIGHTS) != 0) {
        CopyLights();
    } else {
        const int count = def.LightCount < kHLOMaxLights ? def.LightCount : kHLOMaxLights;
        for (int i = 0; i < count; ++i) {
            // Entries below zero or from kNoLight upwards are unused places. They are skipped
            // before the cast, which would otherwise turn -1 into light 255.
            if (def.Lights[i] >= 0 && def.Lights[i] < kNoLight) Instance->AddActiveLight(static_cast<uint8_t>(def.Lights[i]));
        }
    }

    StatNameHash = stat != nullptr && stat->name != nullptr ? CalcHash(stat->name) : 0;
    // Both branches write the bit, so the Collidable field overrides whatever the record's
    // InstanceFlags put there above.
    if (def.Collidable != 0) {
        Instance->flags &= ~INSTF_SHADOW;
    } else {
        Instance->flags |= INSTF_SHADOW;
    }
    Instance->flags &= ~INSTF_FIXEDLIGHT;
    if (def.Damageable != 0) Flags2 |= HLOF2_DAMAGEABLE;
}

// Leaves Instance null, so objects made this way run through the null branches of the placement
// methods.
CHLO::CHLO(int32_t type, uint8_t player, int32_t id) : Type(type), ID(id), Player(player) {}

CHLO::~CHLO()
{
    // The environment's pools take the instance back at level end; it no longer points here.
    if (Instance != nullptr && Instance->owner == this) Instance->owner = nullptr;
    // Runs while the base fields are still valid. The derived part is already destroyed here, so
    // virtual calls on this object would reach the base versions.
    if (g_pHLOManager != nullptr) g_pHLOManager->Forget(this);
    DetectionMonitorForget(this);
}

CEnvInstance* CHLO::CreateOwnInstance(const char* modelName, CEnvObject* object, int32_t kind, const FVEC3* scale,
                                      const FVEC3& position, const FVEC3& rotation)
{
    if (g_pEnvironment == nullptr) return nullptr;
    // In zone mode 0 the instance starts hidden and disabled and has to be shown later; in other
    // modes it starts without these flags.
    const uint32_t creation = g_pEnvironment->GetZoneMode() == 0 ? hlo::kHiddenAndDisabled : 0u;
    // An object passed in wins over the model name, which is then used only for naming the
    // instance.
    if (object == nullptr) object = g_pEnvironment->FindOrLoadEnvObject(-1, modelName, 1, nullptr);
    if (object == nullptr) {
        plat::MessageBox(modelName != nullptr ? modelName : "", "Failed to open...", plat::MB_OKCANCEL);
        return nullptr;
    }
    char name[kHLOLongName + 16];
    // The identifier keeps instances of one model apart: model "crate" with ID 12 becomes
    // "crate12". Without a model name the object's own name is used.
    std::snprintf(name, sizeof name, "%s%d", modelName != nullptr && modelName[0] != '\0' ? modelName
                                                                                           : object->GetName().c_str(),
                  ID);
    // -1 means that the record leaves the choice to the loaded object.
    if (kind == -1) kind = object->objectType;
    CEnvInstance* instance = nullptr;
    if (kind == hlo::kHierarchicalKind) {
        instance = g_pEnvironment->CreateAnimInstance(name, object, scale, position, rotation, hlo::kInstanceMode,
                                                      creation);
        if (instance != nullptr) instance->flags |= INSTF_BETWEENZONES;
    } else {
        instance = g_pEnvironment->CreateInstance(name, object, scale, position, rotation, hlo::kInstanceMode, creation);
    }
    return instance;
}

void CHLO::HangOnGround(CEnvInstance* ground)
{
    SetParentInstance(ground);
    SetLightSource(ground);
}

// ---- Slots ----

void CHLO::Activate(int on)
{
    if (g_pHLOManager == nullptr) return;
    // Asking for the state the object is already in does nothing, so repeated calls neither enter
    // it in the manager twice nor restart ActivationTime.
    const bool active = (Flags & HLOF_ACTIVE) != 0;
    if (!active && on != 0) {
        g_pHLOManager->Activate(this);
        ActivationTime = GameMilliseconds();
    } else if (active && on == 0) {
        g_pHLOManager->Deactivate(this);
    }
}

void CHLO::Hit(const FVEC3* /*point*/, float /*amount*/, CHLO* /*attacker*/) {}

int CHLO::DefaultQuery(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/, int32_t /*d*/) { return 0; }

void CHLO::OnAnimEvent(AnimEvent* /*event*/) {}

int CHLO::AcceptsNoise(const NoiseEvent* /*noise*/) { return 0; }

void CHLO::TakeNoise(const NoiseEvent* /*noise*/) {}

void CHLO::SetPosition(const FVEC3* position, int exact)
{
    if (position == nullptr || Instance == nullptr) return;
    FVEC3 point;
    CEnvInstance* ground = CastGroundRay(*position, &point);
    // Without ground below the target the object stays where it was, with its old parent and
    // lights.
    if (ground == nullptr) return;
    // With exact set the given height is kept, as for something in the air; otherwise the object
    // is put on the surface the ray found.
    Instance->SetPosition(exact != 0 ? *position : point, 1);
    SetParentInstance(ground);
    SetLightSource(ground);
    CopyLights();
}

// ---- Placement ----

CEnvInstance* CHLO::CastGroundRay(const FVEC3& at, FVEC3* worldPoint)
{
    if (g_pEnvironment == nullptr) return nullptr;
    const float top = g_pEnvironment->GetWorldMax().y;
    const float bottom = g_pEnvironment->GetWorldMin().y;
    // Written as a negated comparison so that NaN bounds are refused too. It also keeps the
    // division below from dividing by zero.
    if (!(top > bottom)) return nullptr;
    // The height as a fraction of the ray, counted from the top: with a world from 0 to 1000, a
    // height of 250 gives 0.75. Points above or below the world are clamped to the ray's ends.
    float target = (top - at.y) / (top - bottom);
    target = target < 0.0f ? 0.0f : (target > 1.0f ? 1.0f : target);
    const FVEC3 from{at.x, top, at.z};
    const FVEC3 to{at.x, bottom, at.z};
    _HITINFO hit;
    int found = 0;
    {
        hlo::HiddenForRay hidden(Instance);
        // Before the zones exist (while the level loads) every instance is tried.
        found = g_pEnvironment->GetZoneCount() > 0 ? g_pEnvironment->CastRayNearbyZones(from, to, target, hit, 0)
                                                   : g_pEnvironment->CastRayAllInstancesNearest(from, to, target, hit, 0);
    }
    if (found == 0 || hit.instance == nullptr) return nullptr;
    if (worldPoint != nullptr) *worldPoint = hit.GetWorldPoint();
    return hit.instance;
}

int CHLO::IsLineBlocked(const FVEC3& from, const FVEC3& to, CHLO* other)
{
    if (g_pEnvironment == nullptr) return 0;
    _HITINFO hit;
    hlo::HiddenForRay hidden(Instance);
    // Passing the object itself as the other one is harmless: its instance is already hidden by
    // the line above.
    hlo::HiddenForRay hiddenOther(other != nullptr && other != this ? other->Instance : nullptr);
    const int found = g_pEnvironment->GetZoneCount() > 0 ? g_pEnvironment->CastRayAllZones(from, to, hit, 0)
                                                         : g_pEnvironment->CastRayAllInstances(from, to, hit, 0);
    return found != 0 ? 1 : 0;
}

void CHLO::GetPosition(FVEC3* out) const
{
    if (out == nullptr) return;
    if (Instance == nullptr) {
        *out = LastPosition;
        return;
    }
    Instance->GetPosition(*out);
}

void CHLO::GetRotation(FVEC3* out) const
{
    if (out == nullptr) return;
    if (Instance == nullptr) {
        *out = FVEC3{};
        return;
    }
    // m_facing carries the arc tangents from one read to the next, which is why it is mutable in a
    // const method.
    Instance->GetRotation(*out, m_facing);
}

void CHLO::SetRotation(const FVEC3* degrees)
{
    if (degrees == nullptr || Instance == nullptr) return;
    if ((Flags & HLOF_TURNED) != 0) {
        Instance->SetRotationTurned(*degrees);
    } else {
        Instance->SetRotation(*degrees);
    }
}

void CHLO::AttachToInstance(CEnvInstance* parent)
{
    // A null parent means the remembered one, so this can also hang the instance back after
    // DetachFromParent, which leaves ParentInstance as it was.
    if (parent != nullptr) ParentInstance = parent;
    if (ParentInstance == nullptr || Instance == nullptr) return;
    ParentInstance->AddChild(Instance);
}

void CHLO::SetParentInstance(CEnvInstance* parent)
{
    if (parent == nullptr) {
        ParentInstance = nullptr;
        return;
    }
    // The same parent again changes nothing, unless the instance was taken off it meanwhile (a
    // soldier lifted out of a vehicle's seat still names the ground he boarded from): hung nowhere,
    // it belongs to no zone, and a camera following it would draw no world.
    if (parent == ParentInstance && (Instance == nullptr || Instance->parent != nullptr)) return;
    // Instances made for game objects are passed over, so an object standing on another one hangs
    // under the world and not under its neighbour. ParentInstance then holds the root of the
    // chain, not the instance passed in.
    CEnvInstance* unowned = parent->FindUnownedAncestor();
    if (unowned == nullptr) return;  // the whole chain was made for game objects
    AttachToInstance(unowned->GetRoot());
}

void CHLO::SetLightSource(CEnvInstance* source)
{
    if (source == nullptr) {
        LightSource = nullptr;
        return;
    }
    if (source == LightSource) return;
    // The object must not be its own light source, or CopyLights would copy its lights onto
    // themselves.
    LightSource = source == Instance ? Instance->FindUnownedAncestor() : source;
}

void CHLO::CopyLights()
{
    if ((Flags2 & HLOF2_COPYLIGHTS) == 0 || LightSource == nullptr || Instance == nullptr) return;
    Instance->CopyActiveLights(*LightSource);
}

void CHLO::DetachFromParent()
{
    if (Instance != nullptr) Instance->Detach();
}

void CHLO::FindGround()
{
    if (Instance == nullptr) return;
    FVEC3 position;
    Instance->GetPosition(position);
    FVEC3 point;
    CEnvInstance* ground = CastGroundRay(position, &point);
    if (ground == nullptr) return;
    // Only the links are renewed: the object is not moved and its lights are not copied again.
    SetParentInstance(ground);
    SetLightSource(ground);
}

void CHLO::RefreshGround(float maxDistance)
{
    if (Instance == nullptr) return;
    FVEC3 position;
    Instance->GetPosition(position);
    FVEC3 point;
    CEnvInstance* ground = CastGroundRay(position, &point);
    if (ground == nullptr) return;
    // Zero lifts the limit. With a limit of 50, ground 49 away is taken and ground exactly 50 away
    // is not.
    if (maxDistance != 0.0f && Vec3Length(Vec3Sub(point, position)) >= maxDistance) return;
    // Compares roots because SetParentInstance stores the root. Ground in the same chain leaves
    // position and lights untouched.
    if (ground->GetRoot() == ParentInstance) return;
    Instance->SetPosition(point, 1);
    SetParentInstance(ground);
    SetLightSource(ground);
    CopyLights();
}

int CHLO::IsOutsideLevel() const
{
    if (Instance == nullptr || g_pEnvironment == nullptr) return 0;
    FVEC3 p;
    Instance->GetPosition(p);
    const FVEC3& low = g_pEnvironment->GetWorldMin();
    const FVEC3& high = g_pEnvironment->GetWorldMax();
    const float m = hlo::kOutsideMargin;
    // The margin of 100 applies on each side: with a highest x of 5000, the object is outside only
    // beyond 5100.
    return (p.x < low.x - m || p.y < low.y - m || p.z < low.z - m || p.x > high.x + m || p.y > high.y + m ||
            p.z > high.z + m)
               ? 1
               : 0;
}

int CHLO::HasMoved() const
{
    if ((Flags & HLOF_MOVED) != 0) return 1;
    FVEC3 position;
    GetPosition(&position);
    // A radius of zero or less counts as 1. LastPosition is only read here, so the answer stays 1
    // until other code updates it or the object returns.
    const float radius = MoveRadius > 0.0f ? MoveRadius : 1.0f;
    return Vec3Length(Vec3Sub(position, LastPosition)) > radius ? 1 : 0;
}

void CHLO::SetPlayer(int player)
{
    if (player == Player) return;
    // The manager makes the change, not this method; without a manager Player keeps its old value.
    if (g_pHLOManager != nullptr) g_pHLOManager->SetPlayer(this, player);
}

int CHLO::HasBeenDrawn() const { return Instance != nullptr ? Instance->HasBeenRendered() : 0; }

// 0 is also the answer for an object without an instance, so it does not by itself prove a recent
// draw.
int CHLO::FramesSinceDrawn() const { return Instance != nullptr ? Instance->FramesSinceRendered() : 0; }

uint32_t CHLO::GetLastDrawTime() const { return Instance != nullptr ? Instance->GetLastRenderTime() : 0; }

int CHLO::DetachPieces(int32_t count, int blast, float speed, int smoking)
{
    if (g_pPropPool == nullptr || Instance == nullptr) return 0;
    CEnvObject* debris = Instance->damage != nullptr ? Instance->damage->debrisObject : nullptr;
    const uint32_t mask = (Flags & HLOF_WIDEPIECES) != 0 ? hlo::kPieceMaskWide : hlo::kPieceMask;
    return g_pPropPool->DetachPieces(Instance, debris, count, static_cast<int32_t>(mask), blast, speed, smoking);
}
