// The animation subsystem's answers to what the world asks of animated instances: hierarchical
// objects placed from a level become animated instances from the animation pool, and connector
// links, bounds and node matrices come from their evaluated skeletons, and the world's drawing
// step draws them through CAnimInstance::Render.
#pragma once

#include "world/AnimatedInstanceLink.h"

class CAnimInstance;

class CAnimInstanceLink : public CAnimatedInstanceLink {
public:
    bool IsInstalled() const override { return true; }
    CEnvInstance* Create(const char* name, CEnvObject* object, const FVEC3* scale, const FVEC3& position,
                         const FVEC3& rotation, int32_t kind, uint32_t flags) override;
    void Release(CEnvInstance* instance) override;
    const _MATRIX* GetConnectorMatrix(CEnvInstance* instance, int32_t connector) override;
    void SetConnectorActive(CEnvInstance* instance, int32_t connector) override;
    void ReleaseConnector(CEnvInstance* instance, int32_t connector) override;
    void Animate(CEnvInstance* instance) override;
    int PlayNamedAnim(CEnvInstance* instance, const char* name, int flags) override;
    const BoundRecord* GetCurrentBounds(const CEnvInstance* instance) const override;
    const _MATRIX* GetNodeMatrix(const CEnvInstance* instance, const CEnvObject* node) const override;
    const _MATRIX* GetNodeInverseMatrix(const CEnvInstance* instance, const CEnvObject* node) const override;
    // The world has culled the instance already; its override texture is the skin context.
    void Render(CEnvInstance* instance, CTexturePage* overrideTexture) override;

    int AllocatePool(const char* name, int defaultSize, uint32_t heapTag, const char** cursor,
                     uint32_t alignment) override;
    void ResetPool(uint32_t alignment) override;
    void FreePool() override;
    int DescribePool(char* out, size_t outSize) const override;

    // The animated instance behind an environment instance, or null for a plain one.
    static CAnimInstance* AsAnimated(const CEnvInstance* instance);
};

// Installs the link in the world (the engine root calls it once).
void InstallAnimInstanceLink();
