// A zone of the world: the part that one zone root (the world's root instance or a free-standing
// static instance such as a building) owns. Its static instances live in an octree, its moving
// instances in a list linked through the instances' next-mover links, and its portals lead to
// neighbouring zones. The moving list of the world root's zone is also the between-zones list:
// movers that touch a portal of their own root's zone wait there with state flag 0x4000.
#pragma once

#include <cstdint>
#include <vector>

#include "Core/Vector.h"
#include "world/ZoneDrawTree.h"

class CEnvInstance;
class CPortal;
class COcTree;
struct ZoneFrustum;

class CZone {
public:
    // Pushes the instance and its moving descendants on the moving list, ORing bits into their
    // state flags.
    void AddMoving(CEnvInstance* instance, uint32_t bits);
    // Unlinks the instance and its moving descendants, clearing bits from their state flags.
    void RemoveMoving(CEnvInstance* instance, uint32_t bits);
    // The first portal (list order) that the instance's bounding sphere touches, or null.
    CPortal* FindPortalContaining(const CEnvInstance* instance) const;
    // Sends each listed mover whose static parent's zone no longer holds it in a portal back
    // under that parent.
    void RehomeMovingInstances();
    // The listed movers that took queries when last gathered (switched on, or switched off but
    // taking rays), in list order: the sweeps and the rays walk these rather than the whole list,
    // most of which is switched off. A mover switched off since is still here and turned away by
    // the queries' own flag tests. Linking and unlinking keep it up to date in place (the calls
    // below); anything that may switch a mover back on or let a switched-off one take rays calls
    // MoversChanged, and each zone's next call gathers again.
    const std::vector<CEnvInstance*>& QueryMovers();
    static void MoversChanged() { ++s_moverEpoch; }
    // The moving list gained the instance at its head or its end, or lost it.
    void MoverLinkedFirst(CEnvInstance* instance);
    void MoverLinkedLast(CEnvInstance* instance);
    void MoverUnlinked(const CEnvInstance* instance);
    // Draws the moving instances (a linked one after its parent), each once per render frame.
    void DrawMovingInstances(const ZoneFrustum& frustum);
    FVEC3& GetCentre(FVEC3& out) const;
    float GetHalfWidth() const;
    // Makes a block of nodeCount empty octree nodes, root first (replacing any octree); the
    // octree stays null without memory.
    void MakeOcTree(uint32_t nodeCount);
    // Frees the nodes with their leaf records; the octree becomes null.
    void RemoveOcTree();
    // Frees the portals and the octree.
    void Free();
    // The octree laid out for the zone's draw, made again first when any octree changed since.
    ZoneDrawTree& DrawTree() {
        m_drawTree.Update(octree);
        return m_drawTree;
    }

    COcTree* octree = nullptr;
    uint32_t octreeNodeCount = 0;
    FVEC3 boxMinimum{};
    FVEC3 boxMaximum{};
    CPortal* portalList = nullptr;
    uint32_t reserved = 0;
    CEnvInstance* movingList = nullptr;
    int32_t portalCount = 0;

private:
    bool QueryMoversCurrent() const { return m_queryMoversEpoch == s_moverEpoch; }

    static inline uint64_t s_moverEpoch = 1;
    std::vector<CEnvInstance*> m_queryMovers;
    uint64_t m_queryMoversEpoch = 0;
    ZoneDrawTree m_drawTree;
};

// The world root and its zone, set whenever the environment makes a root.
extern CEnvInstance* g_pRootInstance;
extern CZone* g_pRootZone;
