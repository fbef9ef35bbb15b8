/*
 * Wraps one physics-layer model so that its owner can create, place and destroy it without testing
 * for null first. A create call fetches the current world, makes the shape and hands it to Adopt,
 * which releases the previous model and stamps the new one with the world's generation. Release
 * checks that stamp before destroying. A new model has no user data and is not in the space, so
 * SetUserData, SetTransform and AddToSpace come after creation.
 */
#include "dynamics/DynCollisionModel.h"

#include "dynamics/DynamicsManager.h"

namespace {
plat::PhysWorld* DynCollisionModelWorld() {
    return CDynamicsManager::CurrentWorld();
}
}  // namespace

// The new model already exists when the old one is released. On null the wrapper ends up empty,
// with kind KIND_NONE. The stored m_transform is not sent to the new model, so SetTransform is
// needed again after a re-creation.
void CDynCollisionModel::Adopt(plat::PhysModel* model, int kind) {
    Release();
    if (model == nullptr) {
        return;
    }
    m_model = model;
    m_generation = CDynamicsManager::WorldGeneration();
    m_kind = kind;
    plat::PhysModelSetUserData(m_model, nullptr);
}

void CDynCollisionModel::CreateSphere(plat::PhysBody* body, int material, float radius) {
    plat::PhysWorld* world = DynCollisionModelWorld();
    if (world != nullptr) {
        Adopt(plat::PhysModelCreateSphere(world, body, material, radius), KIND_SPHERE);
        m_size = FVEC3{radius, 0.0f, 0.0f};
    }
}

void CDynCollisionModel::CreateBox(plat::PhysBody* body, int material, const FVEC3& size) {
    plat::PhysWorld* world = DynCollisionModelWorld();
    if (world != nullptr) {
        Adopt(plat::PhysModelCreateBox(world, body, material, plat::PhysVec3{size.x, size.y, size.z}), KIND_BOX);
        m_size = size;
    }
}

void CDynCollisionModel::CreateCapsule(plat::PhysBody* body, int material, float radius, float length) {
    plat::PhysWorld* world = DynCollisionModelWorld();
    if (world != nullptr) {
        Adopt(plat::PhysModelCreateCapsule(world, body, material, radius, length), KIND_CAPSULE);
        m_size = FVEC3{radius, length, 0.0f};
    }
}

// The body is not passed on: the list is made in the world alone, and m_size keeps its former
// value.
void CDynCollisionModel::CreateTriangleList(plat::PhysBody* /*body*/, int material, float extent, int maxCount,
                                            plat::PhysTriangleGenerator generator) {
    plat::PhysWorld* world = DynCollisionModelWorld();
    if (world != nullptr) {
        Adopt(plat::PhysModelCreateTriangleList(world, material, extent, maxCount, generator), KIND_TRIANGLE_LIST);
    }
}

// The kind is not tested here, so the caller must know that the model is a box.
void CDynCollisionModel::SetBoxSize(const FVEC3& size) {
    if (m_model != nullptr) {
        plat::PhysModelSetBoxSize(m_model, plat::PhysVec3{size.x, size.y, size.z});
        m_size = size;
    }
}

void CDynCollisionModel::SetTransform(const FVEC3& position) {
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal. A position of (1, 2, 3) then makes the last
        // four elements 1, 2, 3, 1.
        m_transform[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    m_transform[12] = position.x;
    m_transform[13] = position.y;
    m_transform[14] = position.z;
    if (m_model != nullptr) {
        plat::PhysModelSetRelativeTransform(m_model, m_transform);
    }
}

void CDynCollisionModel::SetUserData(CDynModelOwner* owner) {
    if (m_model != nullptr) {
        plat::PhysModelSetUserData(m_model, owner);
    }
}

void CDynCollisionModel::AddToSpace() {
    if (m_model != nullptr) {
        plat::PhysSpaceInsert(m_model);
        m_inSpace = 1;
    }
}

void CDynCollisionModel::RemoveFromSpace() {
    if (m_model != nullptr) {
        plat::PhysSpaceRemove(m_model);
    }
    m_inSpace = 0;
}

void CDynCollisionModel::UpdateInSpace() {
    if (m_model != nullptr) {
        plat::PhysSpaceUpdateModel(m_model);
    }
}

void CDynCollisionModel::Freeze() {
    if (m_model != nullptr) {
        plat::PhysSpaceFreeze(m_model);
    }
}

void CDynCollisionModel::IgnoreCollisionWith(CDynCollisionModel* other) {
    if (m_model != nullptr && other != nullptr && other->m_model != nullptr) {
        plat::PhysSpaceDisablePair(m_model, other->m_model);
    }
}

// A repeated call finds a null pointer and only resets the flags, which lets Adopt and the
// destructor call it in any state. Transform and size are left as they were.
void CDynCollisionModel::Release() {
    if (m_model != nullptr) {
        // A model left over from a world that is gone went with it.
        if (m_generation == CDynamicsManager::WorldGeneration() && DynCollisionModelWorld() != nullptr) {
            plat::PhysModelDestroy(m_model);
        }
        m_model = nullptr;
    }
    m_inSpace = 0;
    m_kind = KIND_NONE;
}
