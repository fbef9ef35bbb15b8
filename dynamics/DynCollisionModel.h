// One collision model of the physics layer, embedded by value in the physics object that owns it:
// its shape, its place in the collision space and the transforms it is placed by.
#pragma once

#include <cstdint>

#include "Core/Vector.h"
#include "platform/physics/Physics.h"

struct CDynModelOwner;

class CDynCollisionModel {
public:
    enum Kind : int { KIND_NONE = 0, KIND_SPHERE = 1, KIND_BOX = 2, KIND_CAPSULE = 4, KIND_TRIANGLE_LIST = 5 };

    CDynCollisionModel() = default;
    ~CDynCollisionModel() { Release(); }
    CDynCollisionModel(const CDynCollisionModel&) = delete;
    CDynCollisionModel& operator=(const CDynCollisionModel&) = delete;

    // Sizes in metres. A created model is not yet in the space.
    void CreateSphere(plat::PhysBody* body, int material, float radius);
    void CreateBox(plat::PhysBody* body, int material, const FVEC3& size);
    void CreateCapsule(plat::PhysBody* body, int material, float radius, float length);
    void CreateTriangleList(plat::PhysBody* body, int material, float extent, int maxCount,
                            plat::PhysTriangleGenerator generator);
    void SetBoxSize(const FVEC3& size);
    // Identity rotation at the position: the offset in the body's frame, or the world place.
    void SetTransform(const FVEC3& position);
    void SetUserData(CDynModelOwner* owner);
    void AddToSpace();
    void RemoveFromSpace();
    void UpdateInSpace();
    void Freeze();
    void IgnoreCollisionWith(CDynCollisionModel* other);
    // Takes the model out of the space and destroys it; allowed in every state.
    void Release();

    int GetKind() const { return m_kind; }
    int IsInSpace() const { return m_inSpace; }
    plat::PhysModel* GetModel() const { return m_model; }
    const float* GetTransform() const { return m_transform; }
    // The shape's size in metres as made: a sphere's radius in x; a box's three sides; a capsule's
    // radius in x and length in y.
    const FVEC3& GetSize() const { return m_size; }

private:
    void Adopt(plat::PhysModel* model, int kind);

    int m_kind = KIND_NONE;
    int m_inSpace = 0;
    plat::PhysModel* m_model = nullptr;
    uint32_t m_generation = 0;  // the world the model was made in
    float m_transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    FVEC3 m_size;
};
