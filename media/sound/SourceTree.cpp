#include "media/sound/SourceTree.h"

#include "media/sound/WaveDataSource.h"

inline void CSourceTree::UpdateHeight(int32_t node) {
    Node& n = m_nodes[static_cast<size_t>(node)];
    const int l = Height(n.left);
    const int r = Height(n.right);
    n.height = static_cast<int16_t>(1 + (l > r ? l : r));
}

void CSourceTree::MarkChanged(int32_t node) {
    uint8_t& mark = m_changedMark[static_cast<size_t>(node)];
    if (mark) return;
    mark = 1;
    m_changed.push_back(node);
}

// Turns the node's child on the `raised` side above it (a right turn raises the left child).
// A rotation changes the subtrees of the two nodes it turns; their heights follow at once, as
// the pass compares true heights further up.
void CSourceTree::Rotate(int32_t& link, int32_t Node::*raised, int32_t Node::*lowered) {
    const int32_t node = link;
    Node& n = m_nodes[static_cast<size_t>(node)];
    const int32_t top = n.*raised;
    Node& t = m_nodes[static_cast<size_t>(top)];
    n.*raised = t.*lowered;
    t.*lowered = node;
    n.settledHeight = 0;
    t.settledHeight = 0;
    UpdateHeight(node);
    UpdateHeight(top);
    MarkChanged(node);
    MarkChanged(top);
    link = top;
}

// Rebalances the subtree bottom-up and answers its height: the children first; a node whose
// children differ in height by two or more turns towards the shorter side (the taller child
// first turned the other way when its inner subtree is the taller); the heights are then
// taken as moved by one.
//
// A pass over a subtree depends on nothing but the subtree's shape, so a subtree in which the
// last pass turned nothing, and which nothing has changed since, would come out of this pass
// the same: it is skipped and answers the height it answered then. Only the path of a new
// source and the places of the last pass's rotations are walked again, which keeps the whole
// pass after each insertion to a few paths' length while the tree comes out exactly as the
// full walk makes it. `turned` is set when the subtree changed in this pass.
int CSourceTree::Rebalance(int32_t& link, bool& turned) {
    if (link < 0) return 0;
    // The nodes are not moved during a pass, so the reference stays good through the calls.
    Node& n = m_nodes[static_cast<size_t>(link)];
    if (n.settledHeight > 0) return n.settledHeight;
    bool below = false;
    int leftHeight = Rebalance(n.left, below);
    int rightHeight = Rebalance(n.right, below);
    if (below) MarkChanged(link);  // a child may have been turned into another node
    bool rotated = false;
    if (leftHeight - rightHeight >= 2) {
        const Node& l = m_nodes[static_cast<size_t>(n.left)];
        if (Height(l.right) > Height(l.left)) Rotate(n.left, &Node::right, &Node::left);
        Rotate(link, &Node::left, &Node::right);
        --leftHeight;
        ++rightHeight;
        rotated = true;
    } else if (rightHeight - leftHeight >= 2) {
        const Node& r = m_nodes[static_cast<size_t>(n.right)];
        if (Height(r.left) > Height(r.right)) Rotate(n.right, &Node::left, &Node::right);
        Rotate(link, &Node::right, &Node::left);
        ++leftHeight;
        --rightHeight;
        rotated = true;
    }
    const int height = 1 + (leftHeight > rightHeight ? leftHeight : rightHeight);
    if (!rotated) UpdateHeight(link);
    if (!rotated && !below) n.settledHeight = static_cast<int16_t>(height);
    turned = turned || below || rotated;
    return height;
}

void CSourceTree::Insert(CWaveDataSource* source) {
    if (!source) return;
    const int32_t added = static_cast<int32_t>(m_nodes.size());
    Node node;
    node.sampleId = source->sampleId;
    m_nodes.push_back(node);
    m_sources.push_back(source);
    m_changedMark.push_back(0);
    MarkChanged(added);
    // The nodes on the way down get a new subtree: their heights are made good on the way back.
    m_path.clear();
    int32_t* link = &m_root;
    while (*link >= 0) {
        m_path.push_back(*link);
        Node& n = m_nodes[static_cast<size_t>(*link)];
        link = node.sampleId < n.sampleId ? &n.left : &n.right;
    }
    *link = added;
    if (!m_path.empty()) MarkChanged(m_path.back());
    for (auto n = m_path.rbegin(); n != m_path.rend(); ++n) {
        m_nodes[static_cast<size_t>(*n)].settledHeight = 0;
        UpdateHeight(*n);
    }
    bool turned = false;
    Rebalance(m_root, turned);
}

CWaveDataSource* CSourceTree::Link() {
    auto source = [this](int32_t node) { return node < 0 ? nullptr : m_sources[static_cast<size_t>(node)]; };
    for (const int32_t changed : m_changed) {
        const Node& n = m_nodes[static_cast<size_t>(changed)];
        CWaveDataSource* s = m_sources[static_cast<size_t>(changed)];
        s->left = source(n.left);
        s->right = source(n.right);
        m_changedMark[static_cast<size_t>(changed)] = 0;
    }
    m_changed.clear();
    return source(m_root);
}

CWaveDataSource* CSourceTree::Find(uint32_t sampleId) const {
    int32_t node = m_root;
    while (node >= 0) {
        const Node& n = m_nodes[static_cast<size_t>(node)];
        if (n.sampleId == sampleId) return m_sources[static_cast<size_t>(node)];
        node = sampleId < n.sampleId ? n.left : n.right;
    }
    return nullptr;
}

void CSourceTree::DeleteSources() {
    for (CWaveDataSource* source : m_sources) {
        // A source frees its children; here each one goes by itself.
        source->left = source->right = nullptr;
        delete source;
    }
    m_nodes.clear();
    m_sources.clear();
    m_changedMark.clear();
    m_changed.clear();
    m_root = -1;
}
