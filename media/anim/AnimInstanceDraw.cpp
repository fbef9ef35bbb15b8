// The drawing side of animated instances: level-of-detail selection, the breathing and
// colourise-skin records and the skin context.
#include "media/anim/AnimInstance.h"

#include "Core/BSphere.h"
#include "Core/Clock.h"
#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/ColourizeSkin.h"
#include "render/Frustum.h"
#include "render/Lights.h"
#include "render/RenderContext.h"
#include "render/RenderDevice.h"
#include "render/ShadowVolume.h"
#include "render/SkinObject.h"
#include "render/TextureDevice.h"
#include "render/TexturePage.h"
#include "render/VBufferObject.h"
#include "world/EnvObject.h"

#include <vector>

namespace animinstancedraw {

// Below this apparent size rigid nodes cast no shadow and no light is taken for a shadow.
constexpr float kShadowMinimumSize = 0.1f;
// The device mode in which skins are drawn without colourising or a texture factor.
constexpr int kPlainColourMode = 1;
// The root node's flag that keeps the caller's skin context off the rigid pass.
constexpr uint32_t kRootOwnTextures = 0x400;

// Forces solid fill while it lives and puts the previous fill back.
class SolidFillScope {
public:
    // SetFillMode hands back the mode it replaced, which is what the destructor restores. With on
    // false the device is left untouched in both places, so callers can declare the scope
    // unconditionally and pass their flag.
    SolidFillScope(CRenderDevice& device, bool on) : m_device(device), m_on(on) {
        if (m_on) m_previous = m_device.SetFillMode(1);
    }
    ~SolidFillScope() {
        // A saved value of 0 doubles as "nothing to restore", so it is not written back to the
        // device.
        if (m_on && m_previous != 0) m_device.SetState(plat::RS_FILLMODE, m_previous);
    }
    // A copy would restore the fill mode a second time, at the end of its own life, so copying is
    // ruled out.
    SolidFillScope(const SolidFillScope&) = delete;
    SolidFillScope& operator=(const SolidFillScope&) = delete;

private:
    CRenderDevice& m_device;
    bool m_on;
    uint32_t m_previous = 0;
};

// A light vector in the instance's space brought into the space of a matrix placed in the world.
FVEC3 LightIntoSpace(const FVEC3& instanceLight, const _MATRIX& instanceWorld, const _MATRIX& inverseTarget) {
    // The vector goes from instance to world space first, then through the target's inverse. Both
    // steps use TransformNormal because this is a direction, not a point.
    FVEC3 world, local;
    instanceWorld.TransformNormal(instanceLight, world);
    inverseTarget.TransformNormal(world, local);
    // A zero vector has no direction and normalising it would divide by zero, so it is returned as
    // it is.
    return Vec3LengthSq(local) > 0.0f ? Vec3Normalize(local) : local;
}

}  // namespace animinstancedraw

// Zero turns level-of-detail switching off for all instances. One already showing a reduced object
// goes back to its creation object at its next SelectLod.
int g_AnimLodSwitch = 1;

// Advances the phase and wraps it at 180 plus the rest. Subtracting the cycle length instead of
// zeroing keeps the overshoot: with rest 20, a phase that reaches 208 continues at 8. The callback
// runs after the wrap, so it receives the wrapped phase.
void CAnimBreathing::Step(float frameTime) {
    phase += frameTime * rate;
    if (phase >= 180.0f + rest) phase -= 180.0f + rest;
    if (callback != nullptr) callback(user, phase);
}

// Changes the flag alone. The object on show is not swapped until SelectLod next runs.
void CAnimInstance::SetLodSwitching(int on) {
    if (on != 0) stateFlags |= INSTS_LODSWITCHING;
    else stateFlags &= ~INSTS_LODSWITCHING;
}

// Picks the object to show from apparentSize, or goes back to creationObject when switching is not
// allowed. Instances without a first reduced object are left alone entirely.
void CAnimInstance::SelectLod(int allow) {
    if (lodObjects[0] == nullptr) return;
    if (allow != 0 && (stateFlags & INSTS_LODSWITCHING) != 0 && g_AnimLodSwitch != 0) {
        int candidate = 0;
        for (int i = 0; i < 2 && lodObjects[i] != nullptr; ++i) {
            // The last threshold that the size falls below wins, so lodSizes should fall from
            // first to second. With 0.5 and 0.2, a size of 0.3 gives candidate 0 and a size of 0.1
            // gives candidate 1.
            if (apparentSize < lodSizes[i]) candidate = i;
        }
        CEnvObject* chosen = lodObjects[candidate];
        if (chosen == nullptr || chosen == object) return;
        // FindSkinContext walks the current object, so it has to run before SetEnvObject swaps
        // that object. The reduced object is then drawn with the texture of the object it
        // replaces.
        if (skinContext == nullptr) skinContext = FindSkinContext();
        SetEnvObject(chosen);
        stateFlags |= INSTS_SHOWINGLOD;
        return;
    }
    // The flag limits the swap back to instances that SelectLod itself switched, and clearing it
    // keeps the swap from being repeated on each call.
    if ((stateFlags & INSTS_SHOWINGLOD) != 0) {
        SetEnvObject(creationObject);
        stateFlags &= ~INSTS_SHOWINGLOD;
    }
}

// The first threshold decides whether a reduced object is wanted at all. At or above it SelectLod
// gets 0 and restores the creation object.
void CAnimInstance::SelectLodForSize() { SelectLod(apparentSize < lodSizes[0] ? 1 : 0); }

// The first skin node settles the answer. If it has no skin object the result is null, and later
// nodes are not tried.
void* CAnimInstance::FindSkinContext() const {
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind == GEOM_SKIN) return node->skin != nullptr ? node->skin->GetTexture() : nullptr;
    }
    return nullptr;
}

// Starts a fresh record, so rate, rest and callback set earlier are lost and SetBreathing and
// SetBreathingCallback must come after this call. The walk does not stop at a match, so the last
// node with the hash is kept.
int CAnimInstance::FindBreathingBone() {
    FreeDrawRecords(1, 0);
    MEM_OWNER("AnimInstanceDraw", "CAnimInstance::FindBreathingBone");
    breathing = new CAnimBreathing;
    const uint32_t hash = CalcHash("BIP01 RIBCAGE CONNECTOR");
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->nodeHash == hash) breathing->node = node;
    }
    return 1;
}

// Has no effect until FindBreathingBone has made the record. The depth is accepted but not used.
void CAnimInstance::SetBreathing(float rate, float /*depth*/, float rest) {
    if (breathing == nullptr) return;
    breathing->rate = rate;
    breathing->rest = rest;
}

void CAnimInstance::SetBreathingCallback(AnimBreathingCallback callback, uint32_t user) {
    if (breathing == nullptr) return;
    breathing->callback = callback;
    breathing->user = user;
}

// The instance owns the record and the caller only borrows it. A second call deletes the earlier
// record, so pointers to that one must be dropped.
CColourizeSkin* CAnimInstance::AllocateColourizeSkin(int count) {
    FreeDrawRecords(0, 1);
    MEM_OWNER("AnimInstanceDraw", "CAnimInstance::AllocateColourizeSkin");
    colourize = new CColourizeSkin(count);
    return colourize;
}

// Empties the record but keeps its allocation for refilling. The result is null if
// AllocateColourizeSkin has not been called.
CColourizeSkin* CAnimInstance::ResetColourizeSkin() {
    if (colourize != nullptr) colourize->used = 0;
    return colourize;
}

// Each pointer is nulled after its delete, so repeated calls do no harm and the null tests
// elsewhere in the class keep working.
void CAnimInstance::FreeDrawRecords(int freeBreathing, int freeColourize) {
    MEM_OWNER("AnimInstanceDraw", "CAnimInstance::FreeDrawRecords");
    if (freeBreathing != 0) {
        delete breathing;
        breathing = nullptr;
    }
    if (freeColourize != 0) {
        delete colourize;
        colourize = nullptr;
    }
}

// Walks down from the last place and returns the first usable one, or -1. Empty places and lights
// with a negative ambient or diffuse flag are passed over, and index 0 is not examined.
int CAnimInstance::FindShadowLightPlace(const CLights& lights) const {
    // Places 5, 4, 3 and 2 (weakest first); the weakest place never casts the shadow.
    for (int place = kStrongestLights - 1; place >= 1; --place) {
        const uint8_t slot = strongestLights[place];
        if (slot == kNoLight) continue;
        const LightRecord* record = lights.GetLight(slot);
        if (record == nullptr || (record->flags & (LIGHT_NEGATIVE_AMBIENT | LIGHT_NEGATIVE_DIFFUSE)) != 0) continue;
        // A directional light qualifies at any position. Another light must stand more than 100
        // units above the instance: for an instance at height 20, a light at 125 qualifies and one
        // at 120 does not.
        if (record->light.type == plat::LIGHT_DIRECTIONAL || record->light.position.y > position.y + 100.0f) {
            return place;
        }
    }
    return -1;
}

// Returns 1 and fills lightVector only when every condition holds. On 0 the vector must not be
// used, which is why Render passes it on only together with the result.
int CAnimInstance::ChooseShadowLight(const CLights& lights, int stencilShadows, FVEC3& lightVector) const {
    // Only the first place taken is considered, whether or not it then casts.
    const int place = FindShadowLightPlace(lights);
    if (place < 0 || (flags & INSTF_SHADOW) == 0 || stencilShadows == 0) return 0;
    // Written as negated "greater than" tests so that a NaN strength or size is refused as well.
    if (!(lightStrengths[place] > 0.1f) || !(apparentSize > 0.1f)) return 0;
    _MATRIX inverseWorld;
    if (!MatrixInverse(inverseWorld, nullptr, worldMatrix)) return 0;
    if (!CalcShadowLightVector(strongestLights[place], lightVector, inverseWorld)) return 0;
    SetShadowLightPosition(lightVector);
    return 1;
}

// The one place where a node's index is checked against the bone count. A null result tells the
// drawing loops to skip the node. The pointer refers to the instance's own array and must not be
// freed.
const _MATRIX* CAnimInstance::DrawnNodeMatrix(const CEnvObject* node) const {
    if (node == nullptr || worldMatrices == nullptr || node->nodeIndex < 0 || node->nodeIndex >= boneCount) {
        return nullptr;
    }
    return &worldMatrices[node->nodeIndex];
}

// Selects the level of detail, culls, evaluates the skeleton, picks one shadow light and then runs
// the passes that animFlags asks for. The level is chosen before the cull, so it also changes for
// instances out of view. A null frustum skips the cull.
void CAnimInstance::Render(const CFrustum* frustum, void* skinContextValue) {
    const FVEC4& sphere4 = GetWorldSphere();
    SelectLodForSize();
    if (frustum != nullptr) {
        BSPHERE sphere;
        sphere.centre = FVEC3{sphere4.x, sphere4.y, sphere4.z};
        sphere.radius = sphere4.w;
        if (!frustum->TestSphere(sphere)) return;
    }
    // Evaluated after the cull, so instances out of view cost no skeleton work. A frozen instance
    // is drawn with the matrices it already has.
    if ((animFlags & ANIMF_FROZEN) == 0) EvaluateSkeleton(0);

    CRenderContext* context = ContextOrWorld(renderContext);
    CRenderDevice* device = context != nullptr ? context->device : nullptr;
    if (device == nullptr || object == nullptr) return;
    CLights* lights = context->lights != nullptr ? context->lights : device->GetLights();

    FVEC3 lightVector{};
    const int stencil = (device->GetEffectMask() & EFFECT_SHADOWS) != 0 ? 1 : 0;
    const bool shadowTaken = lights != nullptr && ChooseShadowLight(*lights, stencil, lightVector) != 0;
    // The caller's context wins over the one SelectLod saved. Either pointer is cast straight to
    // CTexturePage, so nothing else may be passed in.
    CTexturePage* texture = static_cast<CTexturePage*>(skinContextValue != nullptr ? skinContextValue : skinContext);
    // A page whose picture failed to load (its file is missing) would draw the skins blank: the
    // skins' own texture stands instead.
    if (texture != nullptr && texture->texture == nullptr && (texture->flags & TEXFLAG_CATALOGUE_FAILED) != 0)
        texture = nullptr;

    if ((animFlags & ANIMF_DRAWSKINS) != 0) RenderSkins(*device, shadowTaken ? &lightVector : nullptr, texture);
    if ((animFlags & ANIMF_DRAWRIGID) != 0 && (animFlags & ANIMF_NORIGID) == 0) {
        if (shadowTaken) RenderRigidShadows(*device, lightVector);
        const bool ownTextures = (object->objectFlags & animinstancedraw::kRootOwnTextures) != 0;
        RenderRigid(*device, ownTextures ? nullptr : texture);
    }
    if ((animFlags & ANIMF_DRAWBONES) != 0) RenderBones(*device);
}

void CAnimInstance::RenderSkins(CRenderDevice& device, const FVEC3* shadowLight, CTexturePage* texture) {
    const animinstancedraw::SolidFillScope solid(device, (animFlags & ANIMF_SOLIDSKINS) != 0);
    // Stepped once ahead of the node walk, not once per skin, so an object with several skins does
    // not breathe faster.
    if (breathing != nullptr) breathing->Step(GameFrameTime());
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_SKIN || node->skin == nullptr) continue;
        CSkinObject& skin = *node->skin;
        // Without model matrices or bones, the pointer and the count passed to Deform both become
        // zero. The test for a positive count also keeps a negative one from turning into a huge
        // unsigned number.
        const uint32_t bones = modelMatrices != nullptr && boneCount > 0 ? static_cast<uint32_t>(boneCount) : 0;
        skin.Deform(bones != 0 ? modelMatrices : nullptr, bones, shadowLight, shadowLight != nullptr ? 1 : 0);
        device.SetWorldMatrix(worldMatrix);
        if (shadowLight != nullptr) skin.RenderShadowVolume();
        if (device.GetGlowMode() != animinstancedraw::kPlainColourMode) {
            // Entries address vertices by number, and a reduced object has skins of its own, so
            // the colours are applied only while the creation object is on show.
            if (colourize != nullptr && object == creationObject && colourize->AppliedCount() > 0) {
                std::vector<SkinVertexColour> colours;
                colours.reserve(static_cast<size_t>(colourize->AppliedCount()));
                for (int i = 0; i < colourize->AppliedCount(); ++i) {
                    const CColourizeSkin::Entry& entry = colourize->entries[static_cast<size_t>(i)];
                    colours.push_back(SkinVertexColour{entry.vertex, entry.colour});
                }
                skin.SetVertexColours(colours.data(), static_cast<uint32_t>(colours.size()));
            }
            // Render effects that tint are resolved by the world's effect table; plain instances
            // draw untinted.
            device.SetTextureFactor(0xFFFFFFFFu);
        }
        skin.Draw(texture);
    }
}

void CAnimInstance::RenderRigidShadows(CRenderDevice& device, const FVEC3& shadowLight) {
    if (apparentSize < animinstancedraw::kShadowMinimumSize) return;
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        // Takes only the nodes flagged as shadow meshes. RenderRigid skips the same nodes, so a
        // node's mesh either files shadows or is drawn.
        if (node->geometryKind != GEOM_MESH || (node->objectFlags & OBJF_SHADOWMESH) == 0 || node->mesh == nullptr) {
            continue;
        }
        const _MATRIX* nodeWorld = DrawnNodeMatrix(node);
        if (nodeWorld == nullptr || inverseMatrices == nullptr) continue;
        // Comes before the inverse is read below, and inside the loop so that it is reached only
        // when there is a shadow mesh to file.
        SettleInverses();
        SetShadowLightPosition(animinstancedraw::LightIntoSpace(shadowLight, worldMatrix,
                                                                inverseMatrices[node->nodeIndex]));
        device.SetWorldMatrix(*nodeWorld);
        node->mesh->FileShadows();
    }
    // Attachments follow the bone of their connector, and the inverse of its matrix is worked out
    // on the spot. An attachment whose matrix cannot be inverted files no shadow.
    for (const AnimConnector& connector : connectors) {
        if ((connector.flags & CONNF_ON) == 0 || connector.attachment == nullptr) continue;
        const CEnvObject* shadow = connector.attachment->shadowNode;
        const _MATRIX* at = DrawnNodeMatrix(connector.node);
        if (shadow == nullptr || shadow->mesh == nullptr || at == nullptr) continue;
        _MATRIX inverse;
        if (!MatrixInverse(inverse, nullptr, *at)) continue;
        SetShadowLightPosition(animinstancedraw::LightIntoSpace(shadowLight, worldMatrix, inverse));
        device.SetWorldMatrix(*at);
        shadow->mesh->FileShadows();
    }
}

void CAnimInstance::RenderRigid(CRenderDevice& device, CTexturePage* texture) {
    device.SetLighting(1);
    device.SetWorldMatrix(worldMatrix);
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_MESH) continue;
        // Attachments are handled ahead of the node's own tests, so they are still drawn when the
        // node is a shadow mesh, has no mesh or is too small to show. They do not receive the
        // instance's texture.
        for (const AnimConnector& connector : connectors) {
            if (connector.node != node || (connector.flags & CONNF_ON) == 0 || connector.attachment == nullptr) continue;
            const _MATRIX* at = DrawnNodeMatrix(node);
            if (at == nullptr || connector.attachment->mesh == nullptr) continue;
            device.SetWorldMatrix(*at);
            connector.attachment->mesh->Draw(nullptr, nullptr, nullptr);
        }
        if ((node->objectFlags & OBJF_SHADOWMESH) != 0 || node->mesh == nullptr) continue;
        // Drops small detail on distant instances: a node with a minimum of 0.3 is left out at an
        // apparent size of 0.2.
        if (node->minimumApparentSize > apparentSize) continue;
        const _MATRIX* at = DrawnNodeMatrix(node);
        if (at == nullptr) continue;
        device.SetWorldMatrix(*at);
        node->mesh->Draw(texture, nullptr, nullptr);
    }
}

// Draws the GEOM_MESH3 nodes at their bone matrices, without a texture and without the size test
// that RenderRigid applies.
void CAnimInstance::RenderBones(CRenderDevice& device) {
    const animinstancedraw::SolidFillScope solid(device, (animFlags & ANIMF_SOLIDBONES) != 0);
    for (CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind != GEOM_MESH3 || node->mesh == nullptr) continue;
        const _MATRIX* at = DrawnNodeMatrix(node);
        if (at == nullptr) continue;
        device.SetWorldMatrix(*at);
        node->mesh->Draw(nullptr, nullptr, nullptr);
    }
}
