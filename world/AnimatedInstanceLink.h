// What the world asks of an animated (hierarchical) instance beyond the eight virtual operations
// of CEnvInstance: creating one, its connector matrices, switching a connector on and releasing
// it, its animation step and named animations, its current bounds and node inverse matrices for
// the query stages, and its drawing. The animation subsystem installs the real answers. Until it
// does, the defaults below answer "no animation": a hierarchical object is placed as a plain
// instance (with a report once per object and load) and connector links give no matrix.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Matrix.h"
#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
class CTexturePage;
struct BoundRecord;

class CAnimatedInstanceLink {
public:
    virtual ~CAnimatedInstanceLink() = default;

    // False for the defaults, so that callers can tell the stand-in from the real thing.
    virtual bool IsInstalled() const { return false; }
    // A new animated instance from the animation pool, created for the object (null: none).
    virtual CEnvInstance* Create(const char* /*name*/, CEnvObject* /*object*/, const FVEC3* /*scale*/,
                                 const FVEC3& /*position*/, const FVEC3& /*rotation*/, int32_t /*kind*/,
                                 uint32_t /*flags*/) { return nullptr; }
    // Returns an animated instance to its pool.
    virtual void Release(CEnvInstance* /*instance*/) {}
    // The world matrix of connector number on the instance; null when it has none.
    virtual const _MATRIX* GetConnectorMatrix(CEnvInstance* /*instance*/, int32_t /*connector*/) { return nullptr; }
    virtual void SetConnectorActive(CEnvInstance* /*instance*/, int32_t /*connector*/) {}
    virtual void ReleaseConnector(CEnvInstance* /*instance*/, int32_t /*connector*/) {}
    virtual void Animate(CEnvInstance* /*instance*/) {}
    virtual int PlayNamedAnim(CEnvInstance* /*instance*/, const char* /*name*/, int /*flags*/) { return 0; }
    // The instance's current bounds (null: use the object's).
    virtual const BoundRecord* GetCurrentBounds(const CEnvInstance* /*instance*/) const { return nullptr; }
    // A node's world and inverse world matrices (null: use the instance's).
    virtual const _MATRIX* GetNodeMatrix(const CEnvInstance* /*instance*/, const CEnvObject* /*node*/) const
    {
        return nullptr;
    }
    virtual const _MATRIX* GetNodeInverseMatrix(const CEnvInstance* /*instance*/, const CEnvObject* /*node*/) const
    {
        return nullptr;
    }
    virtual void Render(CEnvInstance* /*instance*/, CTexturePage* /*overrideTexture*/) {}

    // The "AnimInstances" pool, sized from the level's ".FAS" line like the other pools. Without
    // animation the line is read and its size kept, and no pool is made.
    virtual int AllocatePool(const char* name, int defaultSize, uint32_t heapTag, const char** cursor,
                             uint32_t alignment);
    virtual void ResetPool(uint32_t /*alignment*/) {}
    virtual void FreePool() {}
    // The pool's ".FAS" line (as CFastAllocator::Describe writes it).
    virtual int DescribePool(char* out, size_t outSize) const;
};

// The installed link, or the defaults; never null.
CAnimatedInstanceLink& AnimatedInstanceLink();
// Null goes back to the defaults.
void SetAnimatedInstanceLink(CAnimatedInstanceLink* link);
// Forgets which objects were already reported, so the next load reports again.
void ResetAnimatedInstanceReports();
// Reports once per object and load that a hierarchical object was placed without animation.
void ReportPlacedWithoutAnimation(const CEnvObject* object);
