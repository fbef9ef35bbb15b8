// The contacts a model placed in a loaded world gets from the world's triangles, found by one
// physics step of the manager's world: a probe body with a sphere or a box of its own material
// whose per-contact callback against the world material records every contact and drops it.
#pragma once

#include <vector>

#include "dynamics/DynModelOwner.h"
#include "dynamics/DynamicsManager.h"
#include "platform/physics/Physics.h"
#include "world/EnvInstance.h"

namespace worldcontacts {

struct Contact {
    plat::PhysVec3 position;
    plat::PhysVec3 normal;
    float penetration = 0.0f;
    CEnvInstance* instance = nullptr;  // the touched triangle's instance
};

class ContactProbe {
public:
    enum Shape { SPHERE, BOX };

    // The probe's instance is a child of the zone root, as a placed object's is.
    ContactProbe(CDynamicsManager& manager, CEnvInstance* zone) : m_manager(manager) {
        plat::PhysWorld* world = manager.GetWorld();
        m_material = plat::PhysMaterialNew(world);
        plat::PhysMaterialSetContactCallback(world, m_material, CDynamicsManager::kWorldMaterial, &Record);
        m_body = plat::PhysBodyCreate(world);
        if (zone != nullptr) zone->AddChild(&m_instance);
        m_owner = CDynModelOwner{&m_instance, nullptr, m_body, 0};
    }
    ~ContactProbe() {
        m_instance.Detach();
        if (m_model != nullptr) plat::PhysModelDestroy(m_model);
        plat::PhysBodyDestroy(m_body);
    }
    ContactProbe(const ContactProbe&) = delete;
    ContactProbe& operator=(const ContactProbe&) = delete;

    CEnvInstance& Instance() { return m_instance; }

    // The world contacts of the shape (size: the sphere's radius or the box's side, metres) at the
    // position (metres) turned by q.
    std::vector<Contact> Contacts(Shape shape, float size, const plat::PhysVec3& at,
                                  const plat::PhysQuat& q = plat::PhysQuat{}) {
        if (m_model != nullptr) plat::PhysModelDestroy(m_model);
        plat::PhysWorld* world = m_manager.GetWorld();
        m_model = shape == SPHERE ? plat::PhysModelCreateSphere(world, m_body, m_material, size)
                                  : plat::PhysModelCreateBox(world, m_body, m_material, plat::PhysVec3{size, size, size});
        plat::PhysModelSetUserData(m_model, &m_owner);
        plat::PhysSpaceInsert(m_model);
        m_instance.SetPosition(FVEC3{at.x * 100.0f, at.y * 100.0f, at.z * 100.0f}, 0);
        plat::PhysBodySetPosition(m_body, at);
        plat::PhysBodySetQuaternion(m_body, q);
        plat::PhysBodySetLinearVelocity(m_body, plat::PhysVec3{});
        plat::PhysBodySetAngularVelocity(m_body, plat::PhysVec3{});
        plat::PhysBodyEnable(m_body);
        // A body in its first awake step meets no world triangles: one step away first.
        s_recording = nullptr;
        plat::PhysWorldStep(world, 0.001f);
        plat::PhysBodySetPosition(m_body, at);
        plat::PhysBodySetQuaternion(m_body, q);
        plat::PhysBodyEnable(m_body);
        std::vector<Contact> contacts;
        s_recording = &contacts;
        plat::PhysWorldStep(world, 0.001f);
        s_recording = nullptr;
        return contacts;
    }

private:
    static int Record(const plat::PhysModelPair&, plat::PhysContact& contact) {
        if (s_recording != nullptr) {
            const auto* owner = static_cast<const CDynamicsManager::OwnerEntry*>(contact.elementData);
            s_recording->push_back(
                Contact{contact.position, contact.normal, contact.penetration, owner != nullptr ? owner->instance : nullptr});
        }
        return 0;
    }
    static inline std::vector<Contact>* s_recording = nullptr;

    CDynamicsManager& m_manager;
    int m_material = -1;
    plat::PhysBody* m_body = nullptr;
    plat::PhysModel* m_model = nullptr;
    CEnvInstance m_instance;
    CDynModelOwner m_owner;
};

}  // namespace worldcontacts
