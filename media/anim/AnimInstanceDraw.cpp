// The drawing side of animated instances: level-of-detail selection, the breathing and
// colourise-skin records and the skin context.
#include "media/anim/AnimInstance.h"

#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/ColourizeSkin.h"
#include "render/Lights.h"
#include "render/ShadowVolume.h"
#include "render/SkinObject.h"
#include "world/EnvObject.h"

int g_AnimLodSwitch = 1;

void CAnimBreathing::Step(float frameTime) {
    phase += frameTime * rate;
    if (phase >= 180.0f + rest) phase -= 180.0f + rest;
    if (callback != nullptr) callback(user, phase);
}

void CAnimInstance::SetLodSwitching(int on) {
    if (on != 0) stateFlags |= INSTS_LODSWITCHING;
    else stateFlags &= ~INSTS_LODSWITCHING;
}

void CAnimInstance::SelectLod(int allow) {
    if (lodObjects[0] == nullptr) return;
    if (allow != 0 && (stateFlags & INSTS_LODSWITCHING) != 0 && g_AnimLodSwitch != 0) {
        int candidate = 0;
        for (int i = 0; i < 2 && lodObjects[i] != nullptr; ++i) {
            if (apparentSize < lodSizes[i]) candidate = i;
        }
        CEnvObject* chosen = lodObjects[candidate];
        if (chosen == nullptr || chosen == object) return;
        if (skinContext == nullptr) skinContext = FindSkinContext();
        SetEnvObject(chosen);
        stateFlags |= INSTS_SHOWINGLOD;
        return;
    }
    if ((stateFlags & INSTS_SHOWINGLOD) != 0) {
        SetEnvObject(creationObject);
        stateFlags &= ~INSTS_SHOWINGLOD;
    }
}

void CAnimInstance::SelectLodForSize() { SelectLod(apparentSize < lodSizes[0] ? 1 : 0); }

void* CAnimInstance::FindSkinContext() const {
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->geometryKind == GEOM_SKIN) return node->skin != nullptr ? node->skin->context : nullptr;
    }
    return nullptr;
}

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

CColourizeSkin* CAnimInstance::AllocateColourizeSkin(int count) {
    FreeDrawRecords(0, 1);
    MEM_OWNER("AnimInstanceDraw", "CAnimInstance::AllocateColourizeSkin");
    colourize = new CColourizeSkin(count);
    return colourize;
}

CColourizeSkin* CAnimInstance::ResetColourizeSkin() {
    if (colourize != nullptr) colourize->used = 0;
    return colourize;
}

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

int CAnimInstance::FindShadowLightPlace(const CLights& lights) const {
    // Places 5, 4, 3 and 2 (weakest first); the weakest place never casts the shadow.
    for (int place = kStrongestLights - 1; place >= 1; --place) {
        const uint8_t slot = strongestLights[place];
        if (slot == kNoLight) continue;
        const LightRecord* record = lights.GetLight(slot);
        if (record == nullptr || (record->flags & (LIGHT_NEGATIVE_AMBIENT | LIGHT_NEGATIVE_DIFFUSE)) != 0) continue;
        if (record->light.type == plat::LIGHT_DIRECTIONAL || record->light.position.y > position.y + 100.0f) {
            return place;
        }
    }
    return -1;
}

int CAnimInstance::ChooseShadowLight(const CLights& lights, int stencilShadows, FVEC3& lightVector) const {
    // Only the first place taken is considered, whether or not it then casts.
    const int place = FindShadowLightPlace(lights);
    if (place < 0 || (flags & INSTF_SHADOW) == 0 || stencilShadows == 0) return 0;
    if (!(lightStrengths[place] > 0.1f) || !(apparentSize > 0.1f)) return 0;
    _MATRIX inverseWorld;
    if (!MatrixInverse(inverseWorld, nullptr, worldMatrix)) return 0;
    if (!CalcShadowLightVector(strongestLights[place], lightVector, inverseWorld)) return 0;
    SetShadowLightPosition(lightVector);
    return 1;
}
