// The drawing side of animated instances: level-of-detail selection, the breathing and
// colourise-skin records and the skin context.
#include "media/anim/AnimInstance.h"

#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "media/anim/AnimBreathing.h"
#include "media/anim/ColourizeSkin.h"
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
