#include "world/ZoneDrawTree.h"

#include <algorithm>
#include <unordered_map>

#include "world/FourLanes.h"
#include "world/OcTree.h"
#include "world/ZoneFrustum.h"

using fourlanes::Four;
using fourlanes::FourMask;
using fourlanes::Load;
using fourlanes::Splat;

namespace zonedrawtree {

// A node's bounding radius: half its edge times this (the frustum walk's own factor).
constexpr float kRadiusFactor = 1.7320508f;

bool Walked(const COcTree& node) { return node.children != nullptr || node.leaf != nullptr; }

}  // namespace zonedrawtree

void ZoneDrawTree::Clear() {
    m_root = nullptr;
    m_epoch = 0;
    m_x.clear();
    m_y.clear();
    m_z.clear();
    m_radius.clear();
    m_seen.clear();
    m_skip.clear();
    m_first.clear();
    m_end.clear();
    m_entries.clear();
    m_instances.clear();
    m_met.clear();
    m_walk = 0;
}

void ZoneDrawTree::Update(const COcTree* root) {
    if (root == m_root && m_epoch == COcTree::Epoch()) return;
    Clear();
    Build(root);
    m_root = root;
    m_epoch = COcTree::Epoch();
}

// The walk's nodes in its order: a node with children or a leaf record, its children 0 to 7 after
// it. A subtree that lists no instance is left out (the walk would find nothing there), as are
// the empty entries of a leaf (an index that named no instance). Without recursion: a tree read
// from a file may be deep.
void ZoneDrawTree::Build(const COcTree* root) {
    if (root == nullptr || !zonedrawtree::Walked(*root)) return;
    std::unordered_map<const CEnvInstance*, uint32_t> numbers;
    struct Open {
        const COcTree* node;
        uint32_t index;
        uint32_t entriesBefore;
        int nextChild;
    };
    std::vector<Open> open;
    auto enter = [&](const COcTree& node) {
        open.push_back(Open{&node, static_cast<uint32_t>(m_skip.size()), static_cast<uint32_t>(m_entries.size()), 0});
        m_x.push_back(node.centre.x);
        m_y.push_back(node.centre.y);
        m_z.push_back(node.centre.z);
        m_radius.push_back(node.halfSize * zonedrawtree::kRadiusFactor);
        m_skip.push_back(0);
        m_first.push_back(static_cast<uint32_t>(m_entries.size()));
        // A node with children is walked through them; its own leaf record is never listed.
        if (node.children == nullptr && node.leaf != nullptr && node.leaf->instances != nullptr) {
            for (uint32_t i = 0; i < node.leaf->count; ++i) {
                CEnvInstance* instance = node.leaf->instances[i];
                if (instance == nullptr) continue;
                const auto [at, added] = numbers.try_emplace(instance, static_cast<uint32_t>(m_instances.size()));
                if (added) m_instances.push_back(instance);
                m_entries.push_back(at->second);
            }
        }
        m_end.push_back(static_cast<uint32_t>(m_entries.size()));
    };
    enter(*root);
    while (!open.empty()) {
        Open& top = open.back();
        if (top.node->children != nullptr && top.nextChild < 8) {
            const COcTree& child = top.node->children[top.nextChild++];
            if (zonedrawtree::Walked(child)) enter(child);
            continue;
        }
        const Open done = top;
        open.pop_back();
        if (m_entries.size() == done.entriesBefore) {
            m_x.resize(done.index);
            m_y.resize(done.index);
            m_z.resize(done.index);
            m_radius.resize(done.index);
            m_skip.resize(done.index);
            m_first.resize(done.index);
            m_end.resize(done.index);
        } else {
            m_skip[done.index] = static_cast<uint32_t>(m_skip.size());
        }
    }
    // Whole groups of four for the tests; the padding nodes are never looked at.
    const size_t padded = (m_skip.size() + 3) / 4 * 4;
    m_x.resize(padded, 0.0f);
    m_y.resize(padded, 0.0f);
    m_z.resize(padded, 0.0f);
    m_radius.resize(padded, 0.0f);
    m_seen.assign(padded, 0);
    m_met.assign(m_instances.size(), 0u);
}

// Four nodes against each plane in turn, with the walk's sums in its order (a x + b y + c z + d),
// so the answers are the walk's bit for bit. Every node is tested, also those below a node that
// is turned away (the list never looks at their answers): no branch on the answers.
void ZoneDrawTree::TestNodes(const ZoneFrustumSpheres& volume) {
    const size_t padded = m_x.size();
    for (size_t at = 0; at < padded; at += 4) {
        const Four cx = Load(m_x.data() + at), cy = Load(m_y.data() + at), cz = Load(m_z.data() + at);
        const Four radius = Load(m_radius.data() + at);
        const Four below = -radius;
        FourMask out = {0, 0, 0, 0};
        FourMask cut = {0, 0, 0, 0};
        for (int i = 0; i < volume.count; ++i) {
            const Four distance =
                Splat(volume.x[i]) * cx + Splat(volume.y[i]) * cy + Splat(volume.z[i]) * cz + Splat(volume.d[i]);
            out |= distance < below;
            cut |= distance < radius;
        }
        for (int k = 0; k < 4; ++k) {
            m_seen[at + static_cast<size_t>(k)] =
                static_cast<uint8_t>((out[k] != 0 ? kOut : 0) | (cut[k] != 0 ? kStraddles : 0));
        }
    }
}

// Each entry is written and then kept or not, so that whether its instance was met before (which
// follows no pattern) is not guessed at.
size_t ZoneDrawTree::List(const ZoneFrustumSpheres& volume, std::vector<CEnvInstance*>& listed,
                          std::vector<uint8_t>& straddles) {
    const uint32_t nodes = static_cast<uint32_t>(m_skip.size());
    if (nodes == 0) return 0;
    // Each instance is listed once; the entry after the last one kept is written too.
    if (listed.size() < m_instances.size() + 1) {
        listed.resize(m_instances.size() + 1);
        straddles.resize(listed.size());
    }
    if (++m_walk == 0) {
        // After four thousand million walks the numbers come round: old marks must not match.
        std::fill(m_met.begin(), m_met.end(), 0u);
        m_walk = 1;
    }
    TestNodes(volume);
    // Local copies: the stores through the byte pointer could otherwise be taken to change them.
    const uint32_t walk = m_walk;
    const uint8_t* const seen = m_seen.data();
    const uint32_t* const skip = m_skip.data();
    const uint32_t* const first = m_first.data();
    const uint32_t* const end = m_end.data();
    const uint32_t* const entries = m_entries.data();
    uint32_t* const met = m_met.data();
    CEnvInstance* const* const instances = m_instances.data();
    CEnvInstance** const to = listed.data();
    uint8_t* const across = straddles.data();
    size_t count = 0;
    for (uint32_t node = 0; node < nodes;) {
        if ((seen[node] & kOut) != 0) {
            node = skip[node];
            continue;
        }
        const uint8_t crossing = (seen[node] & kStraddles) != 0 ? 1 : 0;
        for (uint32_t e = first[node], last = end[node]; e < last; ++e) {
            const uint32_t k = entries[e];
            const bool fresh = met[k] != walk;
            met[k] = walk;
            to[count] = instances[k];
            across[count] = crossing;
            count += fresh ? 1 : 0;
        }
        ++node;
    }
    return count;
}
