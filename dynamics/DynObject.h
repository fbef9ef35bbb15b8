// The base of every object the physics layer moves: a four-character kind tag, a flags word, and
// the operations through which the dynamics manager steps it, impacts are shared out and owners
// switch it on and off.
#pragma once

#include <cstdint>

class CEnvInstance;
class CDynCollisionModel;

class CDynObject {
public:
    CDynObject();
    // An object that goes leaves the dynamics manager's list: an entry left behind would step
    // freed memory, or, when a new object is made where it lay, step that one twice.
    virtual ~CDynObject();

    // Exactly 4 characters are copied and compared: "RAGDOLL" matches a rag-doll's "RAGD".
    void SetTag(const char* name);
    int IsTag(const char* name) const;
    uint32_t GetFlags() const { return m_flags; }

    virtual void Update(float dt);
    virtual void PostStep(float dt);
    virtual CEnvInstance* GetInstance();
    virtual void Enable(int on);
    virtual float LimitTimeStep(float dt);
    virtual float GetImpactDamage(float speed);
    virtual void OnImpact();
    virtual float GetImpactMass();
    virtual int IgnoreCollisionWith(CDynCollisionModel* model) = 0;
    virtual void SetFlags(uint32_t flags);

    // Flags bits every switchable kind shares.
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr uint32_t kFlagDisabled = 0x2;

protected:
    // Bit 0 set and bit 1 cleared when on, the reverse when off.
    void SetEnabledFlags(int on);

    char m_tag[4];
    uint32_t m_flags = 0;
};
