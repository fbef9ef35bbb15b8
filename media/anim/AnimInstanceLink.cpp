/*
 * Forwards the world's requests about environment instances to the animation code. Each request on
 * an instance first goes through AsAnimated, which yields null for a plain instance; the request
 * then does nothing or returns null or 0. Creation and release go through NewAnimInstance and
 * DeleteAnimInstance, while the pool calls go straight to g_AnimInstancePool. The link object
 * holds no state of its own, and InstallAnimInstanceLink must run before the world can reach it.
 */
#include "media/anim/AnimInstanceLink.h"

#include "media/anim/AnimInstance.h"
#include "world/EnvObject.h"

namespace animinstancelink {

// Static storage keeps the pointer given to SetAnimatedInstanceLink valid while the program runs.
CAnimInstanceLink s_link;

}  // namespace animinstancelink

// The INSTS_ANIMATED flag is the only evidence for the downcast, so it must be set on
// CAnimInstance objects alone. Constness is cast away so that the const queries can reach methods
// that are not const.
CAnimInstance* CAnimInstanceLink::AsAnimated(const CEnvInstance* instance) {
    if (instance == nullptr || (instance->stateFlags & INSTS_ANIMATED) == 0) return nullptr;
    return static_cast<CAnimInstance*>(const_cast<CEnvInstance*>(instance));
}

CEnvInstance* CAnimInstanceLink::Create(const char* name, CEnvObject* object, const FVEC3* scale,
                                        const FVEC3& position, const FVEC3& rotation, int32_t kind, uint32_t flags) {
    CAnimInstance* instance = NewAnimInstance(nullptr, flags);
    instance->Create(kind, object, nullptr, scale, position, rotation, name);
    return instance;
}

void CAnimInstanceLink::Release(CEnvInstance* instance) {
    CAnimInstance* animated = AsAnimated(instance);
    // The address passed is that of a local copy, so the caller's own pointer is not changed and
    // must not be used afterwards.
    if (animated != nullptr) DeleteAnimInstance(&animated);
}

const _MATRIX* CAnimInstanceLink::GetConnectorMatrix(CEnvInstance* instance, int32_t connector) {
    CAnimInstance* animated = AsAnimated(instance);
    return animated != nullptr ? animated->GetConnectorMatrix(connector) : nullptr;
}

void CAnimInstanceLink::SetConnectorActive(CEnvInstance* instance, int32_t connector) {
    if (CAnimInstance* animated = AsAnimated(instance)) animated->SetConnectorActive(connector, 1);
}

void CAnimInstanceLink::ReleaseConnector(CEnvInstance* instance, int32_t connector) {
    if (CAnimInstance* animated = AsAnimated(instance)) animated->SetConnectorActive(connector, 0);
}

void CAnimInstanceLink::Animate(CEnvInstance* instance) {
    if (CAnimInstance* animated = AsAnimated(instance)) animated->Animate();
}

int CAnimInstanceLink::PlayNamedAnim(CEnvInstance* instance, const char* name, int /*flags*/) {
    CAnimInstance* animated = AsAnimated(instance);
    return animated != nullptr ? animated->PlayNamedAnim(name) : 0;
}

const BoundRecord* CAnimInstanceLink::GetCurrentBounds(const CEnvInstance* instance) const {
    const CAnimInstance* animated = AsAnimated(instance);
    return animated != nullptr ? animated->GetCurrentBounds() : nullptr;
}

const _MATRIX* CAnimInstanceLink::GetNodeMatrix(const CEnvInstance* instance, const CEnvObject* node) const {
    CAnimInstance* animated = AsAnimated(instance);
    // The node serves only to supply its index; it is not checked to belong to this instance's
    // object.
    return animated != nullptr && node != nullptr ? animated->GetNodeWorldMatrix(node->nodeIndex) : nullptr;
}

const _MATRIX* CAnimInstanceLink::GetNodeInverseMatrix(const CEnvInstance* instance, const CEnvObject* node) const {
    CAnimInstance* animated = AsAnimated(instance);
    return animated != nullptr && node != nullptr ? animated->GetNodeInverseMatrix(node->nodeIndex) : nullptr;
}

void CAnimInstanceLink::Render(CEnvInstance* instance, CTexturePage* overrideTexture) {
    // The null frustum makes CAnimInstance::Render skip its sphere test, though it still selects
    // the level of detail.
    if (CAnimInstance* animated = AsAnimated(instance)) animated->Render(nullptr, overrideTexture);
}

int CAnimInstanceLink::AllocatePool(const char* name, int defaultSize, uint32_t heapTag, const char** cursor,
                                    uint32_t alignment) {
    return g_AnimInstancePool.AllocateHeap(name, defaultSize, heapTag, cursor, alignment);
}

void CAnimInstanceLink::ResetPool(uint32_t alignment) { g_AnimInstancePool.Reset(alignment); }

void CAnimInstanceLink::FreePool() { g_AnimInstancePool.FreeHeap(); }

int CAnimInstanceLink::DescribePool(char* out, size_t outSize) const { return g_AnimInstancePool.Describe(out, outSize); }

void InstallAnimInstanceLink() { SetAnimatedInstanceLink(&animinstancelink::s_link); }
