// owdyn run's soldiers: animated instances on a soldier skeleton (the code-made one, or a model
// the level's environment loads, such as the demo figure) that take pooled rag-dolls, fall and hand
// their pose back, driven by timed commands in the soldier's own order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "RagDollSoldier.h"
#include "Core/Vector.h"

class CAnimInstance;
class CEnvInstance;
class CEnvObject;
class CRagDollDynObject;

namespace owdyn_ragdoll {

class SoldierSet {
public:
    SoldierSet();
    ~SoldierSet();
    SoldierSet(const SoldierSet&) = delete;
    SoldierSet& operator=(const SoldierSet&) = delete;

    // "figure MODEL": later soldiers stand on this model's skeleton (the environment owns it)
    // instead of the code-made one; false, with nothing changed, when it is null.
    bool UseModel(CEnvObject* model);
    // Later soldiers are linked under this zone root, so that their world queries start there.
    void SetZone(CEnvInstance* zone) { m_zone = zone; }
    // "soldier NAME X Y Z": a soldier standing at the place (world units); false when the name
    // is taken.
    bool Place(const std::string& name, const FVEC3& at);
    // The scenario is read: as at the end of a level's load, no new skeleton lookups are made.
    void FinishLoading();
    bool Has(const std::string& name) const;
    // A timed command for the named soldier; false when the command is not one of the soldiers'.
    bool Command(const std::string& what, const std::string& name, const FVEC3& a);
    // One state line per soldier.
    void Print(int now) const;
    // Every soldier goes (before the dynamics manager does).
    void Clear();

private:
    struct Soldier {
        std::string name;
        CAnimInstance* instance = nullptr;
        CRagDollDynObject* ragDoll = nullptr;
        int slot = -1;
    };
    Soldier* Find(const std::string& name);
    void Take(Soldier& soldier, bool evict, const FVEC3& velocity);
    void Drop(Soldier& soldier, bool withPose, bool handBack);

    owdyn_soldier::SkeletonObject m_skeleton;
    CEnvObject* m_model = nullptr;
    CEnvInstance* m_zone = nullptr;
    std::vector<std::unique_ptr<Soldier>> m_soldiers;
};

}  // namespace owdyn_ragdoll
