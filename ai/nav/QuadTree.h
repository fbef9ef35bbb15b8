// The navigation quad tree: the level's ground (x, z) cut into square cells, each leaf walkable
// or blocked and serving one route marker. Read from the level's ".qtd" file or built from the
// world's collision geometry; one tree at a time (g_pQuadTree). Nodes live in one pool and name
// their first child by index, blocks of four children in the order (-x,-z) (+x,-z) (-x,+z) (+x,+z).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Core/Vector.h"
#include "ai/nav/QuadLeafHint.h"

class CEnvironment;
class CMarkerManager;

constexpr uint16_t QTF_WALKABLE = 0x0001;
constexpr uint16_t QTF_OWNSMARKER = 0x0002;
constexpr uint32_t kNoQuadChild = 0xFFFFFFFFu;
// Walks across the tree stop after this many leaf steps.
constexpr int kQuadWalkSteps = 1000;
// A build never makes more nodes than this: past it, mixed cells become blocked leaves.
constexpr size_t kQuadBuildNodeCap = 1000000;
constexpr float kDefaultUnitSize = 75.0f;

struct QuadNode {
    uint16_t flags = 0;
    uint16_t marker = 0;
    uint32_t firstChild = kNoQuadChild;
    float centreX = 0.0f;
    float centreZ = 0.0f;
    float half = 0.0f;
    bool IsLeaf() const { return firstChild == kNoQuadChild; }
    bool IsWalkable() const { return (flags & QTF_WALKABLE) != 0; }
};

struct QuadPoint {
    float x = 0.0f;
    float z = 0.0f;
};

class CQuadTree {
public:
    const QuadNode* Root() const { return m_nodes.empty() ? nullptr : &m_nodes[0]; }
    const std::vector<QuadNode>& Nodes() const { return m_nodes; }
    const QuadNode* Child(const QuadNode& node, int k) const { return &m_nodes[node.firstChild + static_cast<uint32_t>(k)]; }

    // The leaf holding (x, z), bounds inclusive, a point on a centre line in the lower child;
    // null outside the tree or for a NaN coordinate.
    const QuadNode* GetLeaf(const QuadPoint& point) const;
    const QuadNode* GetLeafAt(const FVEC3& position) const { return GetLeaf(QuadPoint{position.x, position.z}); }
    // GetLeaf, answered from the hint when the point lies in the cell of the leaf it holds for
    // this tree; the hint then holds the point's leaf and cell.
    const QuadNode* GetLeafAt(const FVEC3& position, QuadLeafHint& hint) const;
    int IsWalkable(const FVEC3& position) const;
    // Without a bounds check, a point on a centre line in the upper child: a point outside lands
    // in an edge leaf (NaN: 0).
    int IsWalkableFast(const FVEC3& position) const;
    int IsInBounds(const FVEC3& position) const;
    int IsClearLine(const FVEC3& from, const FVEC3& to) const;
    int FindBlockedPoint(const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const;
    void ClipToBounds(const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const;
    void GetLeafExit(const QuadNode& leaf, const QuadPoint& from, const QuadPoint& to, QuadPoint* out) const;
    void SnapToMarker(FVEC3* position, const CMarkerManager& markers) const;
    const QuadNode* GetWestNeighbour(const QuadNode& leaf) const;
    const QuadNode* GetEastNeighbour(const QuadNode& leaf) const;
    const QuadNode* GetSouthNeighbour(const QuadNode& leaf) const;
    const QuadNode* GetNorthNeighbour(const QuadNode& leaf) const;

    void CreateLeafMarkers(CMarkerManager& markers) const;
    void AssignNearestMarkers(const CMarkerManager& markers);

    uint32_t markerCount = 0;
    uint32_t nextMarker = 0;
    uint32_t blockedLeaves = 0;
    int loadedFromFile = 0;
    float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
    float unitSize = kDefaultUnitSize;
    int coarse = 0;

    // Building and reading fill the pool directly.
    std::vector<QuadNode>& MutableNodes() { return m_nodes; }
    void SetBoundsFromRoot();
    // The build of one node, recursively (see buildQuadTree).
    void Build(uint32_t node, CEnvironment& environment);

private:
    const QuadNode* Neighbour(const QuadNode& leaf, float dx1, float dz1, float dx2, float dz2) const;
    // How a walk from leaf to leaf along a line ended, and the probe point where it stopped.
    enum class WalkEnd { Reached, Blocked, Lost, TooLong };
    WalkEnd WalkLeaves(const QuadPoint& from, const QuadPoint& to, const QuadNode* start, const QuadNode* end,
                       QuadPoint* stop) const;
    std::vector<QuadNode> m_nodes;
    int m_capReported = 0;
    // Names this tree in leaf hints (no two trees of a run share one).
    uint64_t m_serial = NextSerial();
    static uint64_t NextSerial();
};

// The tree of the running level; null while none runs.
extern CQuadTree* g_pQuadTree;

// Reads a ".qtd" image into a tree (not installed), or null with the reason. markerLimit: node
// markers at or beyond it are refused (0: not checked).
std::unique_ptr<CQuadTree> ParseQuadTree(const uint8_t* data, size_t size, std::string* reason);
// Reads the file through the file layer into g_pQuadTree (any previous tree removed): 1, or 0
// with nothing changed.
int loadQuadTree(const char* path, std::string* reason);
// Builds g_pQuadTree from the world (any previous tree removed); the marker count.
uint32_t buildQuadTree(CEnvironment& environment);
void RemoveQuadTree(CQuadTree* tree);
// The cell test of the build: 1 unless the cell's contacts are mixed; free when no face of
// surface group 8 touches the column; value the smallest half size the cell may be split to.
int QuadTreeCellValue(float x, float z, float half, CEnvironment& environment, int* outFree, float* outValue);
// Root half size for a world box: the unit size doubled until it covers the larger half extent.
float QuadTreeRootHalf(float unitSize, float halfExtent);

// The running level's answers for callers that may run with no level: without a tree every
// point is walkable and every line clear, as in a level without routing. The walkable test
// goes through the asker's hint (see CQuadTree::GetLeafAt).
int NavIsWalkable(const FVEC3& position, QuadLeafHint& hint);
int NavIsClearLine(const FVEC3& from, const FVEC3& to);
// The leaf under the point; null outside the tree or with no tree (with a hint: as above).
const QuadNode* NavLeafAt(const FVEC3& position);
const QuadNode* NavLeafAt(const FVEC3& position, QuadLeafHint& hint);
