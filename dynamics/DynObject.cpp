/*
 * Gives physics objects neutral defaults: steps that do nothing, no instance, no impact damage or
 * mass, and an unchanged time step, which derived kinds override as needed. Destruction removes
 * the object from the dynamics manager while that manager exists.
 */
#include "dynamics/DynObject.h"

#include <cstring>

#include "dynamics/DynamicsManager.h"

CDynObject::CDynObject() { std::memcpy(m_tag, "DEFD", 4); }

CDynObject::~CDynObject() {
    if (g_pDynamicsManager != nullptr) {
        g_pDynamicsManager->RemoveObject(this);
    }
}

// A shorter name is padded with zeros, never read past its end.
void CDynObject::SetTag(const char* name) {
    size_t i = 0;
    for (; i < 4 && name[i] != '\0'; ++i) {
        m_tag[i] = name[i];
    }
    for (; i < 4; ++i) {
        m_tag[i] = '\0';
    }
}

// The tag has no terminator, so the comparison is bounded to 4.
int CDynObject::IsTag(const char* name) const { return std::strncmp(m_tag, name, 4) == 0 ? 1 : 0; }

void CDynObject::Update(float /*dt*/) {}
void CDynObject::PostStep(float /*dt*/) {}
CEnvInstance* CDynObject::GetInstance() { return nullptr; }
void CDynObject::Enable(int /*on*/) {}
float CDynObject::LimitTimeStep(float dt) { return dt; }
float CDynObject::GetImpactDamage(float /*speed*/) { return 0.0f; }
void CDynObject::OnImpact() {}
float CDynObject::GetImpactMass() { return 0.0f; }
void CDynObject::SetFlags(uint32_t flags) { m_flags = flags; }

void CDynObject::SetEnabledFlags(int on) {
    if (on != 0) {
        // Other bits survive: switching on turns 0x12 into 0x11.
        m_flags = (m_flags | kFlagEnabled) & ~kFlagDisabled;
    } else {
        m_flags = (m_flags & ~kFlagEnabled) | kFlagDisabled;
    }
}
