// The manager's tree of wave data sources keyed by sample id. A source goes in at the leaf its
// id leads to (an equal id goes right), and every insertion is followed by a bottom-up
// rebalancing pass over the whole tree; the shape that makes decides which of two sources with
// the same id a lookup finds.
//
// The tree is worked on as small nodes held side by side (16 bytes, numbered in the order the
// sources came), so that inserting into a large cache's tree walks a few kilobytes of nodes and
// not the sources themselves, which lie scattered among their sample data. The sources' own
// left and right links follow when Link is called: after each insertion they would cost a
// visit to every source the pass turned, so a cache's load links once at its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CWaveDataSource;

class CSourceTree {
public:
    // Inserts the source and rebalances; its links and its neighbours' wait for Link.
    void Insert(CWaveDataSource* source);
    // Sets the left and right links of every source whose children changed since the last
    // call; answers the root.
    CWaveDataSource* Link();
    // The first source met on the way down whose id is the sample id, or null.
    CWaveDataSource* Find(uint32_t sampleId) const;
    int Count() const { return static_cast<int>(m_nodes.size()); }
    // Frees every source in the order they came (which is mostly the order of their memory, and
    // leaves the heap's free lists in an order the next cache's load uses well) and forgets them.
    void DeleteSources();

private:
    struct Node {
        int32_t left = -1;
        int32_t right = -1;
        uint32_t sampleId = 0;
        // The height of the subtree below the node.
        int16_t height = 1;
        // Above 0 when a rebalancing pass over the subtree would change nothing: the height it
        // answers then.
        int16_t settledHeight = 0;
    };

    int Height(int32_t node) const { return node < 0 ? 0 : m_nodes[static_cast<size_t>(node)].height; }
    void UpdateHeight(int32_t node);
    void Rotate(int32_t& link, int32_t Node::*raised, int32_t Node::*lowered);
    int Rebalance(int32_t& link, bool& turned);
    void MarkChanged(int32_t node);

    std::vector<Node> m_nodes;
    std::vector<CWaveDataSource*> m_sources;  // by node number
    std::vector<uint8_t> m_changedMark;       // by node number: listed in m_changed
    std::vector<int32_t> m_changed;           // nodes whose links the sources do not show yet
    std::vector<int32_t> m_path;              // an insertion's way down, kept to spare allocations
    int32_t m_root = -1;
};
