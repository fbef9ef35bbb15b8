// A zone's octree laid out for the zone's draw. The draw visits the leaves the view volume may see
// in the octree's pre-order and lists their instances, each at the first leaf it is met in. Here
// the nodes that lead to listed instances are kept in that pre-order, with their centres and
// bounding radii in arrays of their own (so that four nodes are tested against a plane at once) and
// the place where each node's subtree ends (so that a node the volume cannot see is passed over
// whole); a leaf's instances are numbers in the zone's own table of instances, which keeps the
// marks of the instances met in a small array of its own.
// It is made again from the octree the first time the zone is drawn after any octree was made,
// read, linked or removed (COcTree::Changed), and keeps nothing of the instances but which leaves
// list them: whatever an instance's flags, place or sphere, they are read at its draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CEnvInstance;
class COcTree;
struct ZoneFrustumSpheres;

class ZoneDrawTree {
public:
    // Made again from the octree (its root node; null for none) when it may have changed since.
    void Update(const COcTree* root);
    // Forgets the octree and frees what was made of it.
    void Clear();

    // Lists, in the walk's order, the instances of the leaves that the volume may see, each once
    // (at its first leaf), with whether that leaf crosses the volume's edge (1) or lies inside it
    // (0). A node is seen unless it lies wholly behind a plane (its centre's distance below minus
    // its radius, half its edge times 1.7320508); a leaf crosses the edge when some plane's
    // distance is below the radius. Answers the count; listed and straddles are made large enough.
    size_t List(const ZoneFrustumSpheres& volume, std::vector<CEnvInstance*>& listed,
                std::vector<uint8_t>& straddles);

    size_t NodeCount() const { return m_skip.size(); }
    size_t InstanceCount() const { return m_instances.size(); }

private:
    void Build(const COcTree* root);
    // Marks in m_seen each node that the volume cannot see (kOut) or whose edge it crosses.
    void TestNodes(const ZoneFrustumSpheres& volume);

    static constexpr uint8_t kOut = 1;
    static constexpr uint8_t kStraddles = 2;

    const COcTree* m_root = nullptr;
    uint64_t m_epoch = 0;
    // Per node, padded to a multiple of four with nodes that no plane turns away.
    std::vector<float> m_x, m_y, m_z, m_radius;
    std::vector<uint8_t> m_seen;
    // Per node: the index after its subtree, and its leaf's entries (none for a node with children).
    std::vector<uint32_t> m_skip, m_first, m_end;
    std::vector<uint32_t> m_entries;
    // The zone's instances, in the order first listed by a walk of every leaf; the walk number
    // that last met each.
    std::vector<CEnvInstance*> m_instances;
    std::vector<uint32_t> m_met;
    uint32_t m_walk = 0;
};
