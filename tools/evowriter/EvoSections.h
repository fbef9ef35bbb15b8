// Writers of ".evo" object-file sections, written from the section tables of the format (texture
// and material lists, vertex buffers of versions 1 to 5, skins, vertex animations and polygon
// trees). Shared by the object tool and the tests; independent of the game's readers.
#pragma once

#include "Core/ByteStream.h"
#include "Core/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace evo {

inline void Tag(ByteWriter& w, const char* tag) { w.Bytes(tag, 4); }

inline void WriteTextureList(ByteWriter& w, const std::vector<std::string>& names, const char* tag = "TEXL") {
    Tag(w, tag);
    w.U32(static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        w.U32(static_cast<uint32_t>(i));
        w.FixedString(names[i], 64);
    }
}

struct MaterialSpec {
    float colour[4] = {1, 1, 1, 1};
    float specular[4] = {0, 0, 0, 0};
    float power = 0.0f;
    float emissive[4] = {0, 0, 0, 0};
};

inline void WriteMaterialList(ByteWriter& w, const std::vector<MaterialSpec>& materials) {
    Tag(w, "MATL");
    w.U32(static_cast<uint32_t>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i) {
        const MaterialSpec& m = materials[i];
        w.U32(static_cast<uint32_t>(i));
        for (float c : m.colour) w.F32(c);
        for (float c : m.specular) w.F32(c);
        w.F32(m.power);
        for (float c : m.emissive) w.F32(c);
    }
}

struct Vertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 1;
    uint32_t colour = 0xFFFFFFFF;
    float u = 0, v = 0;
};

inline void WriteVertex(ByteWriter& w, const Vertex& v) {
    w.F32(v.x);
    w.F32(v.y);
    w.F32(v.z);
    w.F32(v.nx);
    w.F32(v.ny);
    w.F32(v.nz);
    w.U32(v.colour);
    w.F32(v.u);
    w.F32(v.v);
}

// One vertex-buffer section (the mesh part of an object).
struct VertexBufferSpec {
    uint32_t version = 5;
    uint32_t sharedVertices = 0;
    uint32_t flags = 0;
    uint32_t materialKey = 0;
    uint32_t textureHash = 0;
    bool strip = false;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> stripIndices;
    std::vector<uint16_t> listIndices;
    uint32_t clampU = 0, clampV = 0;
};

inline void WriteVertexBuffer(ByteWriter& w, const VertexBufferSpec& s) {
    Tag(w, "VBUF");
    w.U32(s.version);
    if (s.version >= 2) w.U32(s.sharedVertices);
    w.U32(s.flags);
    w.U32(s.materialKey);
    w.U32(s.textureHash);
    w.U32(s.strip ? 1 : 0);
    w.U32(static_cast<uint32_t>(s.vertices.size()));
    w.U32(static_cast<uint32_t>(s.stripIndices.size()));
    w.U32(static_cast<uint32_t>(s.listIndices.size()));
    w.U32(0);  // not used
    if (s.sharedVertices == 0) {
        for (const Vertex& v : s.vertices) WriteVertex(w, v);
        if (s.strip) {
            for (uint16_t i : s.stripIndices) w.U16(i);
        }
        for (uint16_t i : s.listIndices) w.U16(i);
    }
    // Block A: tag, count, bytes.
    Tag(w, "BLKA");
    w.U32(3);
    w.Zeros(3);
    if (s.version == 5) {  // block B: 16-bit words
        Tag(w, "BLKB");
        w.U32(2);
        w.Zeros(4);
    }
    if (s.version >= 5) {  // block C: 12-byte records
        Tag(w, "BLKC");
        w.U32(1);
        w.Zeros(12);
    }
    Tag(w, "BLKD");  // block D: 16-bit words before version 4, 32-bit from it
    w.U32(2);
    w.Zeros(s.version < 4 ? 4 : 8);
    if (s.version > 2) {
        w.U32(s.clampU);
        w.U32(s.clampV);
    }
}

inline void WriteVBufferObject(ByteWriter& w, const std::vector<VertexBufferSpec>& buffers) {
    Tag(w, "VBOB");
    w.U32(static_cast<uint32_t>(buffers.size()));
    for (const VertexBufferSpec& b : buffers) WriteVertexBuffer(w, b);
}

struct Influence {
    float px = 0, py = 0, pz = 0;
    float nx = 0, ny = 0, nz = 1;
    uint32_t colour = 0xFFFFFFFF;
    float u = 0, v = 0;
    uint16_t bone = 0;
    float weight = 1.0f;
};

// A skin face record: three vertices, the faces across the edges (A, B), (B, C), (C, A) (0xFFFF
// for none), the face normal, a word and the lit flag (the low byte of the last word).
struct SkinFaceRecord {
    uint16_t vertices[3] = {};
    uint16_t neighbours[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    float normal[3] = {};
    uint32_t word = 0;
    uint8_t lit = 0;
};

struct SkinSpec {
    bool strip = false;
    uint32_t textureHash = 0;
    uint32_t materialKey = 0;
    std::vector<std::vector<Influence>> vertices;
    std::vector<uint16_t> stripIndices;
    std::vector<uint16_t> listIndices;
    uint32_t extraCount = 0;
    uint32_t faceCount = 0;  // zero-filled records, when no faces are given
    std::vector<SkinFaceRecord> faces;
};

// The face records of a skin's triangle list: each face's vertices, the faces across its edges
// (found by the same two vertices in the other order) and its normal from the first influence of
// each vertex, so that a closed skin casts a stencil shadow.
inline std::vector<SkinFaceRecord> SkinFacesOf(const SkinSpec& s) {
    const std::vector<uint16_t>& list = s.listIndices;
    const size_t count = list.size() / 3;
    std::vector<SkinFaceRecord> faces(count);
    auto at = [&](uint16_t v) {
        if (v >= s.vertices.size() || s.vertices[v].empty()) return FVEC3{};
        const Influence& i = s.vertices[v].front();
        return FVEC3{i.px, i.py, i.pz};
    };
    for (size_t j = 0; j < count; ++j) {
        SkinFaceRecord& face = faces[j];
        for (size_t e = 0; e < 3; ++e) {
            face.vertices[e] = list[j * 3 + e];
            const uint16_t a = list[j * 3 + e], b = list[j * 3 + (e + 1) % 3];
            for (size_t k = 0; k < count && face.neighbours[e] == 0xFFFF; ++k) {
                for (size_t f = 0; f < 3 && k != j; ++f) {
                    if (list[k * 3 + f] == b && list[k * 3 + (f + 1) % 3] == a) face.neighbours[e] = static_cast<uint16_t>(k);
                }
            }
        }
        const FVEC3 normal = Vec3Cross(Vec3Sub(at(face.vertices[1]), at(face.vertices[0])),
                                       Vec3Sub(at(face.vertices[2]), at(face.vertices[0])));
        const FVEC3 unit = Vec3LengthSq(normal) > 0.0f ? Vec3Normalize(normal) : normal;
        face.normal[0] = unit.x, face.normal[1] = unit.y, face.normal[2] = unit.z;
    }
    return faces;
}

inline void WriteSkin(ByteWriter& w, const SkinSpec& s) {
    Tag(w, "SKIN");
    w.U32(s.strip ? 1 : 0);
    w.U32(static_cast<uint32_t>(s.vertices.size()));
    w.U32(static_cast<uint32_t>(s.stripIndices.size()));
    w.U32(static_cast<uint32_t>(s.listIndices.size()));
    w.U32(s.textureHash);
    w.U32(s.materialKey);
    for (const auto& influences : s.vertices) {
        w.U32(static_cast<uint32_t>(influences.size()));
        for (const Influence& i : influences) {
            w.F32(i.px);
            w.F32(i.py);
            w.F32(i.pz);
            w.F32(i.nx);
            w.F32(i.ny);
            w.F32(i.nz);
            w.U32(i.colour);
            w.F32(i.u);
            w.F32(i.v);
            w.U16(i.bone);
            w.U16(0);
            w.F32(i.weight);
        }
    }
    if (s.strip) {
        for (uint16_t i : s.stripIndices) w.U16(i);
    }
    for (uint16_t i : s.listIndices) w.U16(i);
    Tag(w, "SHDX");
    w.U32(s.extraCount);
    Tag(w, "FACE");
    if (!s.faces.empty()) {
        w.U32(static_cast<uint32_t>(s.faces.size()));
        for (const SkinFaceRecord& f : s.faces) {
            for (uint16_t v : f.vertices) w.U16(v);
            for (uint16_t n : f.neighbours) w.U16(n);
            for (float c : f.normal) w.F32(c);
            w.U32(f.word);
            w.U32(f.lit);
        }
        return;
    }
    w.U32(s.faceCount);
    for (uint32_t f = 0; f < s.faceCount; ++f) w.Zeros(32);
}

struct FramePosition {
    float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 1;
};

struct VertexAnimSpec {
    uint32_t version = 3;
    uint32_t shared = 0;
    uint32_t flags = 0;
    uint32_t materialKey = 0;
    uint32_t textureHash = 0;
    bool strip = false;
    std::vector<Vertex> frame0;
    std::vector<std::vector<FramePosition>> laterFrames;  // frames 1 .. count - 1
    std::vector<uint16_t> stripIndices;
    std::vector<uint16_t> listIndices;
};

inline void WriteVertexAnim(ByteWriter& w, const VertexAnimSpec& s) {
    Tag(w, "VANM");
    w.U32(s.version);
    if (s.version >= 2) w.U32(s.shared);
    w.U32(s.flags);
    w.U32(s.materialKey);
    w.U32(s.textureHash);
    w.U32(s.strip ? 1 : 0);
    w.U32(static_cast<uint32_t>(s.frame0.size()));
    w.U32(static_cast<uint32_t>(s.stripIndices.size()));
    w.U32(static_cast<uint32_t>(s.listIndices.size()));
    w.U32(static_cast<uint32_t>(1 + s.laterFrames.size()));
    for (const Vertex& v : s.frame0) WriteVertex(w, v);
    for (const auto& frame : s.laterFrames) {
        for (const FramePosition& p : frame) {
            w.F32(p.x);
            w.F32(p.y);
            w.F32(p.z);
            w.F32(p.nx);
            w.F32(p.ny);
            w.F32(p.nz);
        }
    }
    if (s.strip) {
        for (uint16_t i : s.stripIndices) w.U16(i);
    }
    for (uint16_t i : s.listIndices) w.U16(i);
    if (s.version > 2) {
        Tag(w, "XTRA");
        w.U32(2);
        w.Zeros(2);
    }
}

inline void WriteVAnimObject(ByteWriter& w, const std::vector<VertexAnimSpec>& anims, uint32_t frameCount) {
    Tag(w, "VAOB");
    w.U32(static_cast<uint32_t>(anims.size()));
    w.U32(frameCount);
    for (const VertexAnimSpec& a : anims) WriteVertexAnim(w, a);
}

// A polygon of a tree list: surface number and vertices.
struct TreePolygon {
    uint16_t surface = 0;
    std::vector<FVEC3> vertices;
};

struct TreeNode {
    float a = 0, b = 0, c = 0, d = 0;
    std::vector<TreePolygon> same;
    std::vector<TreePolygon> opposite;
    bool oppositeList = false;  // write an (empty) opposite list even without polygons
    int back = -1;              // index into the node table, -1 none
    int front = -1;
};

// The polygon's bound value as our writer fills it: three times the squared distance from the
// bounding centre to the farthest vertex, so that the queries' pre-test (r^2 + bound >= d^2)
// keeps every polygon a sphere of up to the polygon's own radius can touch.
inline void WriteTreePolygon(ByteWriter& w, const TreePolygon& p) {
    FVEC3 centre{};
    for (const FVEC3& v : p.vertices) centre = Vec3Add(centre, v);
    if (!p.vertices.empty()) centre = Vec3Scale(centre, 1.0f / static_cast<float>(p.vertices.size()));
    float farthest = 0.0f;
    for (const FVEC3& v : p.vertices) farthest = std::max(farthest, Vec3LengthSq(Vec3Sub(v, centre)));
    w.U16(static_cast<uint16_t>(p.vertices.size()));
    w.U16(p.surface);
    w.F32(centre.x);
    w.F32(centre.y);
    w.F32(centre.z);
    w.F32(3.0f * farthest);
    for (const FVEC3& v : p.vertices) {
        w.F32(v.x);
        w.F32(v.y);
        w.F32(v.z);
    }
}

// The tree block: the nodes in table order (node 0 is the root at offset 0), then the lists.
inline std::vector<uint8_t> TreeBlock(const std::vector<TreeNode>& nodes) {
    ByteWriter w;
    const uint32_t listsStart = static_cast<uint32_t>(nodes.size() * 32);
    ByteWriter lists;
    std::vector<uint32_t> sameLink(nodes.size(), 0), oppositeLink(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!nodes[i].same.empty()) {
            sameLink[i] = listsStart + static_cast<uint32_t>(lists.Position());
            for (const TreePolygon& p : nodes[i].same) WriteTreePolygon(lists, p);
            lists.U32(0);
        }
        if (!nodes[i].opposite.empty() || nodes[i].oppositeList) {
            oppositeLink[i] = listsStart + static_cast<uint32_t>(lists.Position());
            for (const TreePolygon& p : nodes[i].opposite) WriteTreePolygon(lists, p);
            lists.U32(0);
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TreeNode& n = nodes[i];
        w.F32(n.a);
        w.F32(n.b);
        w.F32(n.c);
        w.F32(n.d);
        w.U32(sameLink[i]);
        w.U32(oppositeLink[i]);
        w.U32(n.back >= 0 ? static_cast<uint32_t>(n.back * 32) : 0);
        w.U32(n.front >= 0 ? static_cast<uint32_t>(n.front * 32) : 0);
    }
    w.Bytes(lists.Buffer().data(), lists.Buffer().size());
    return w.Buffer();
}

inline void WriteTreeSection(ByteWriter& w, const std::vector<uint8_t>& block) {
    w.U32(0);
    w.U32(static_cast<uint32_t>(block.size()));
    w.Bytes(block.data(), block.size());
}

}  // namespace evo
