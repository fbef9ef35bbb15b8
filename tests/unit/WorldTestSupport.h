// A fixture for the world's file tests: the null render context without an order table, made the
// world's render context, so that ".evo" files written by the object writer library can be loaded.
#pragma once

#include <gtest/gtest.h>

#include "RenderContextTestSupport.h"

#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/TextureManager.h"
#include "render/VertexBuffer.h"
#include "tools/evowriter/EvoModel.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace worldtest {

// A box of 12 triangles on surface 3, half size `size` around `at`.
inline void AddBox(evo::ModelNode& node, float size, FVEC3 at = FVEC3{}) {
    // Taken before the corners are appended, so the faces index this box even when the node
    // already holds others. A second box gets base 8, and its first quad 0, 2, 3, 1 becomes 8, 10,
    // 11, 9. Indices are 16-bit, which limits how many boxes fit in one node.
    const uint16_t base = static_cast<uint16_t>(node.vertices.size());
    for (int i = 0; i < 8; ++i) {
        evo::Vertex v;
        // Bits 0, 1 and 2 of i pick the sign on x, y and z: corner 5 is (+, -, +).
        v.x = at.x + ((i & 1) ? size : -size);
        v.y = at.y + ((i & 2) ? size : -size);
        v.z = at.z + ((i & 4) ? size : -size);
        node.vertices.push_back(v);
    }
    // Corners are wound so that the cross product MakeBspPolygon takes points out of the box;
    // reordering a row would flip its collision plane.
    const uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        node.faces.push_back(evo::Face{static_cast<uint16_t>(base + q[0]), static_cast<uint16_t>(base + q[1]),
                                       static_cast<uint16_t>(base + q[2]), 3});
        node.faces.push_back(evo::Face{static_cast<uint16_t>(base + q[0]), static_cast<uint16_t>(base + q[2]),
                                       static_cast<uint16_t>(base + q[3]), 3});
    }
}

// One name fills both name fields; RestPlacements matches a child's parentName against nodeName.
inline evo::ModelNode BoxNode(const std::string& name, int32_t type = 0, const std::string& parent = "ROOT",
                              float size = 10.0f) {
    evo::ModelNode n;
    n.recordName = name;
    n.nodeName = name;
    n.type = type;
    n.parentName = parent;
    AddBox(n, size);
    return n;
}

inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the file can be read back on
    // return.
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class WorldFileTest : public rendercontexttest::NullRenderContextTest {
protected:
    WorldFileTest() : NullRenderContextTest(false) {}

    void SetUp() override {
        NullRenderContextTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it must be checked
        // here before context_ is used.
        if (HasFatalFailure()) return;
        savedContext_ = GetWorldRenderContext();
        SetWorldRenderContext(context_.get());
    }
    void TearDown() override {
        // Runs before the base teardown, so the world stops pointing at the fixture's context
        // first.
        SetWorldRenderContext(savedContext_);
        NullRenderContextTest::TearDown();
    }

    CRenderContext* savedContext_ = nullptr;
};

}  // namespace worldtest
