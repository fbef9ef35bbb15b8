#include "Core/FBSPTree.h"

#include "Core/MemTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

uint32_t Read32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint16_t Read16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

FVEC3 ReadVec(const uint8_t* p) { return FVEC3{ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8)}; }

constexpr float kEndless = std::numeric_limits<float>::infinity();

bool Finite(const FVEC3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
FVEC3 Lower(const FVEC3& a, const FVEC3& b) { return FVEC3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
FVEC3 Upper(const FVEC3& a, const FVEC3& b) { return FVEC3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Grows the run's boxes by one polygon. The sphere box takes the bounding sphere (centre and the
// root of the bound value) grown by a unit and a little more for large values; the vertex box
// takes the vertices as they are.
void AddToRun(FBSPPolygonRun& run, const FBSPPolygon& polygon)
{
    const FVEC3 endless{kEndless, kEndless, kEndless};
    const FVEC3 centre = polygon.Centre();
    const float bound = polygon.Bound();
    if (Finite(centre) && std::isfinite(bound)) {
        const float reach = std::sqrt(std::max(bound, 0.0f));
        const float largest = std::max({std::fabs(centre.x), std::fabs(centre.y), std::fabs(centre.z), reach});
        const float grown = reach + 1.0f + largest * 1e-5f;
        run.sphereMin = Lower(run.sphereMin, Vec3Sub(centre, FVEC3{grown, grown, grown}));
        run.sphereMax = Upper(run.sphereMax, Vec3Add(centre, FVEC3{grown, grown, grown}));
    } else {
        run.sphereMin = Vec3Scale(endless, -1.0f);
        run.sphereMax = endless;
    }
    for (int i = 0; i < polygon.VertexCount(); ++i) {
        const FVEC3 v = polygon.Vertex(i);
        run.vertexMin = Lower(run.vertexMin, v);
        run.vertexMax = Upper(run.vertexMax, v);
    }
}

}  // namespace

uint16_t FBSPPolygon::VertexCount() const { return Read16(m_record); }
uint16_t FBSPPolygon::Surface() const { return Read16(m_record + 2); }
FVEC3 FBSPPolygon::Centre() const { return ReadVec(m_record + 4); }
float FBSPPolygon::Bound() const { return ReadFloat(m_record + 16); }
FVEC3 FBSPPolygon::Vertex(int index) const
{
    return ReadVec(m_record + kHeaderBytes + kVertexBytes * static_cast<size_t>(index));
}

FBSPPolygon NextPolygon(const FBSPPolygon& polygon)
{
    if (!polygon) return FBSPPolygon();
    const FBSPPolygon next(polygon.Record() + polygon.Bytes());
    return next.VertexCount() != 0 ? next : FBSPPolygon();
}

FPLANE FBSPNode::Plane() const
{
    const uint8_t* p = m_tree->Block() + m_offset;
    FPLANE plane;
    plane.normal = ReadVec(p);
    plane.d = ReadFloat(p + 12);
    return plane;
}

uint32_t FBSPNode::Link(uint32_t field) const { return Read32(m_tree->Block() + m_offset + field); }

FBSPPolygon FBSPNode::List(uint32_t field) const
{
    const uint32_t link = Link(field);
    if (link == 0) return FBSPPolygon();
    const FBSPPolygon first(m_tree->Block() + link);
    return first.VertexCount() != 0 ? first : FBSPPolygon();
}

FBSPNode FBSPNode::Child(uint32_t field) const
{
    const uint32_t link = Link(field);
    return link != 0 ? FBSPNode(m_tree, link) : FBSPNode();
}

CFBSPTree::~CFBSPTree()
{
    MEM_OWNER("FBSPTree", "CFBSPTree::~CFBSPTree");
    delete[] m_block;
}

CFBSPTree* CFBSPTree::Adopt(uint8_t* block, uint32_t size, std::string& error)
{
    MEM_OWNER("FBSPTree", "CFBSPTree::Adopt");
    auto* tree = new CFBSPTree(block, size);
    if (block == nullptr || !tree->Check(error)) {
        if (block == nullptr) error = "no tree block";
        MEM_OWNER("FBSPTree", "CFBSPTree::Adopt");
        delete tree;
        return nullptr;
    }
    tree->BuildRuns(tree->Root());
    return tree;
}

void CFBSPTree::AddRuns(uint32_t link, uint32_t& first, uint32_t& count)
{
    first = static_cast<uint32_t>(m_runs.size());
    count = 0;
    if (link == 0) return;
    uint32_t length = 0;
    for (FBSPPolygon p(m_block + link); p; p = NextPolygon(p)) {
        if (p.VertexCount() == 0) break;
        ++length;
    }
    if (length <= kRunLength) return;
    const FVEC3 endless{kEndless, kEndless, kEndless};
    const FBSPPolygonRun empty{endless, Vec3Scale(endless, -1.0f), endless, Vec3Scale(endless, -1.0f), 0, 0};
    for (FBSPPolygon p(m_block + link); p; p = NextPolygon(p)) {
        if (p.VertexCount() == 0) break;
        if (count == 0 || m_runs.back().count == kRunLength) {
            MEM_OWNER("FBSPTree", "CFBSPTree::AddRuns");
            m_runs.push_back(empty);
            m_runs.back().first = static_cast<uint32_t>(p.Record() - m_block);
            ++count;
        }
        AddToRun(m_runs.back(), p);
        ++m_runs.back().count;
    }
}

void CFBSPTree::BuildRuns(const FBSPNode& node)
{
    const size_t index = m_nodeRuns.size();
    MEM_OWNER("FBSPTree", "CFBSPTree::BuildRuns");
    m_nodeRuns.emplace_back();
    FBSPNodeRuns runs;
    AddRuns(Read32(m_block + node.Offset() + 16), runs.sameFirst, runs.sameCount);
    AddRuns(Read32(m_block + node.Offset() + 20), runs.oppositeFirst, runs.oppositeCount);
    if (node.Front()) BuildRuns(node.Front());
    if (node.Back()) BuildRuns(node.Back());
    runs.subtreeNodes = static_cast<uint32_t>(m_nodeRuns.size() - index);
    m_nodeRuns[index] = runs;
}

// Walks every node once from the root: each node and each list record must lie wholly inside
// the block, links must be multiples of 4, a node may be reached only once (a second way to it
// would be a loop or a shared subtree, which no tree writer makes), and the depth is bounded.
bool CFBSPTree::Check(std::string& error) const
{
    if (m_size < FBSPNode::kBytes) {
        error = "tree block of " + std::to_string(m_size) + " bytes holds no root node";
        return false;
    }
    MEM_OWNER("FBSPTree", "CFBSPTree::Check");
    std::vector<bool> seen(m_size / 4 + 1, false);
    struct Pending {
        uint32_t offset;
        int depth;
    };
    MEM_OWNER("FBSPTree", "CFBSPTree::Check");
    std::vector<Pending> stack{{0, 0}};
    while (!stack.empty()) {
        const Pending item = stack.back();
        stack.pop_back();
        const uint32_t offset = item.offset;
        if (offset % 4 != 0 || offset > m_size - FBSPNode::kBytes) {
            error = "node link " + std::to_string(offset) + " lies outside the tree block";
            return false;
        }
        if (seen[offset / 4]) {
            error = "node at " + std::to_string(offset) + " is reached twice";
            return false;
        }
        if (item.depth > kMaxDepth) {
            error = "tree is deeper than " + std::to_string(kMaxDepth) + " nodes";
            return false;
        }
        seen[offset / 4] = true;
        const uint8_t* node = m_block + offset;
        for (uint32_t field : {16u, 20u}) {
            uint32_t link = Read32(node + field);
            if (link == 0) continue;
            for (;;) {
                if (link % 4 != 0 || link > m_size || m_size - link < FBSPPolygon::kTerminatorBytes) {
                    error = "polygon list of node " + std::to_string(offset) + " runs outside the tree block";
                    return false;
                }
                const uint16_t count = Read16(m_block + link);
                if (count == 0) break;
                const uint64_t bytes = FBSPPolygon::kHeaderBytes + FBSPPolygon::kVertexBytes * count;
                if (bytes > m_size - link) {
                    error = "polygon at " + std::to_string(link) + " of " + std::to_string(count) +
                            " vertices runs outside the tree block";
                    return false;
                }
                link += static_cast<uint32_t>(bytes);
            }
        }
        for (uint32_t field : {24u, 28u}) {
            const uint32_t child = Read32(node + field);
            if (child != 0) stack.push_back({child, item.depth + 1});
        }
    }
    return true;
}

void CFBSPTree::GetStats(FBSPTreeStats& stats) const
{
    stats = FBSPTreeStats{};
    ForEachNode([&](const FBSPNode& node) {
        ++stats.nodeCount;
        stats.size += FBSPNode::kBytes;
        for (int list = 0; list < 2; ++list) {
            const uint32_t link = Read32(m_block + node.Offset() + (list == 0 ? 16 : 20));
            if (link == 0) continue;
            uint32_t bytes = 0;
            for (FBSPPolygon p = list == 0 ? node.SameFacing() : node.OppositeFacing(); p; p = NextPolygon(p)) {
                ++stats.polygonCount;
                stats.vertexTotal += p.VertexCount();
                bytes += static_cast<uint32_t>(p.Bytes());
            }
            stats.size += (bytes + 4 + 15u) & ~15u;  // each list is padded to 16 bytes
        }
    });
}
