// The demo shapes of the object tool as object models: boxes (crates, pillars, the biped boxes),
// rooms with door and window openings, ladders with their foot and head connectors, stairs,
// landscape tiles from a height grid, flat panels, grass tufts and vertex-animated flags. Each face carries
// the surface number its collision polygon keeps.
#pragma once

#include "tools/evowriter/EvoModel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace evo {

inline uint16_t AddVertex(ModelNode& n, float x, float y, float z, float u = 0.0f, float v = 0.0f,
                          FVEC3 normal = FVEC3{0, 1, 0}) {
    Vertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.nx = normal.x;
    vertex.ny = normal.y;
    vertex.nz = normal.z;
    vertex.u = u;
    vertex.v = v;
    n.vertices.push_back(vertex);
    return static_cast<uint16_t>(n.vertices.size() - 1);
}

// A quad a b c d (counter-clockwise seen from the side it faces) as two triangles.
inline void AddQuad(ModelNode& n, const FVEC3& a, const FVEC3& b, const FVEC3& c, const FVEC3& d, uint16_t surface) {
    const FVEC3 normal = Vec3Normalize(Vec3Cross(Vec3Sub(b, a), Vec3Sub(c, a)));
    const uint16_t i0 = AddVertex(n, a.x, a.y, a.z, 0, 0, normal);
    const uint16_t i1 = AddVertex(n, b.x, b.y, b.z, 1, 0, normal);
    const uint16_t i2 = AddVertex(n, c.x, c.y, c.z, 1, 1, normal);
    const uint16_t i3 = AddVertex(n, d.x, d.y, d.z, 0, 1, normal);
    n.faces.push_back(Face{i0, i1, i2, surface});
    n.faces.push_back(Face{i0, i2, i3, surface});
}

// An axis-aligned box between two corners, faces pointing out (or in, for a room's shell).
inline void AddBoxFaces(ModelNode& n, const FVEC3& lo, const FVEC3& hi, uint16_t surface, bool inward = false) {
    const FVEC3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}};
    for (const auto& q : quads) {
        if (inward) {
            AddQuad(n, p[q[3]], p[q[2]], p[q[1]], p[q[0]], surface);
        } else {
            AddQuad(n, p[q[0]], p[q[1]], p[q[2]], p[q[3]], surface);
        }
    }
}

inline ModelNode NamedNode(const std::string& name, int32_t type = 0) {
    ModelNode n;
    n.recordName = name;
    n.nodeName = name;
    n.type = type;
    return n;
}

// A closed box standing on y = 0, centred on x and z. A hinged box (a door's leaf) runs from its
// origin along +x instead, so that it turns about its edge.
inline Model BoxShape(const std::string& name, float width, float height, float depth, uint16_t surface,
                      bool hinged = false) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    const float x0 = hinged ? 0.0f : -width / 2;
    AddBoxFaces(m.nodes[0], FVEC3{x0, 0, -depth / 2}, FVEC3{x0 + width, height, depth / 2}, surface);
    return m;
}

// A wall in the plane z = zWall from x0 to x1, with an optional opening (x from ox0 to ox1, y
// from oy0 to oy1) left out; facing +z when facingPlusZ. The wall above the opening takes
// lintelSurface when it is given (a doorway's lintel need not be the walls' surface).
inline void AddWallWithOpening(ModelNode& n, float zWall, float x0, float x1, float height, bool facingPlusZ,
                               bool opening, float ox0, float ox1, float oy0, float oy1, uint16_t surface,
                               int lintelSurface = -1) {
    auto quad = [&](float ax, float ay, float bx, float by, uint16_t face = 0xFFFF) {
        if (bx <= ax || by <= ay) return;
        const uint16_t used = face != 0xFFFF ? face : surface;
        const FVEC3 a{ax, ay, zWall}, b{bx, ay, zWall}, c{bx, by, zWall}, d{ax, by, zWall};
        if (facingPlusZ) {
            AddQuad(n, a, b, c, d, used);
        } else {
            AddQuad(n, b, a, d, c, used);
        }
    };
    if (!opening) {
        quad(x0, 0, x1, height);
        return;
    }
    quad(x0, 0, ox0, height);
    quad(ox1, 0, x1, height);
    quad(ox0, 0, ox1, oy0);
    quad(ox0, oy1, ox1, height, lintelSurface >= 0 ? static_cast<uint16_t>(lintelSurface) : surface);
}

// A room shell seen from inside: floor, ceiling and four walls; a door in the -z wall and a
// window in the +z wall when asked for. A back door (a door-sized opening in the +z wall, in
// place of the window) makes a corridor that joins two rooms. A side door is a second door-sized
// opening in the -z wall centred at x sideDoorX (0: none); it must clear the middle door and the
// side walls, else it is left out.
inline Model RoomShape(const std::string& name, float width, float height, float depth, bool door, bool window,
                       uint16_t wallSurface, uint16_t floorSurface, bool backDoor = false, float sideDoorX = 0.0f) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    ModelNode& n = m.nodes[0];
    const float x0 = -width / 2, x1 = width / 2, z0 = -depth / 2, z1 = depth / 2;
    AddQuad(n, FVEC3{x0, 0, z0}, FVEC3{x0, 0, z1}, FVEC3{x1, 0, z1}, FVEC3{x1, 0, z0}, floorSurface);
    // The ceiling takes the floor's surface: a column through the room then meets walls only at
    // its sides.
    AddQuad(n, FVEC3{x0, height, z0}, FVEC3{x1, height, z0}, FVEC3{x1, height, z1}, FVEC3{x0, height, z1}, floorSurface);
    // The doorways' lintels take the floor's surface, so that a column through a doorway meets
    // no wall.
    const float sideLeft = sideDoorX - 60, sideRight = sideDoorX + 60;
    const bool sideDoor = sideDoorX != 0.0f && sideLeft > x0 && sideRight < x1 && (sideRight < -60 || sideLeft > 60);
    if (!sideDoor) {
        AddWallWithOpening(n, z0, x0, x1, height, true, door, -60, 60, 0, 220, wallSurface, floorSurface);
    } else {
        // The wall in two pieces, split between the two openings, each piece with its own.
        const float split = sideDoorX < 0 ? (sideRight - 60) / 2 : (sideLeft + 60) / 2;
        const bool sideFirst = sideDoorX < 0;
        AddWallWithOpening(n, z0, x0, split, height, true, sideFirst || door, sideFirst ? sideLeft : -60,
                           sideFirst ? sideRight : 60, 0, 220, wallSurface, floorSurface);
        AddWallWithOpening(n, z0, split, x1, height, true, !sideFirst || door, sideFirst ? -60 : sideLeft,
                           sideFirst ? 60 : sideRight, 0, 220, wallSurface, floorSurface);
    }
    if (backDoor) {
        AddWallWithOpening(n, z1, x0, x1, height, false, true, -60, 60, 0, 220, wallSurface, floorSurface);
    } else {
        AddWallWithOpening(n, z1, x0, x1, height, false, window, -80, 80, 100, 200, wallSurface);
    }
    // Side walls (planes x = x0 facing +x and x = x1 facing -x).
    AddQuad(n, FVEC3{x0, 0, z1}, FVEC3{x0, 0, z0}, FVEC3{x0, height, z0}, FVEC3{x0, height, z1}, wallSurface);
    AddQuad(n, FVEC3{x1, 0, z0}, FVEC3{x1, 0, z1}, FVEC3{x1, height, z1}, FVEC3{x1, height, z0}, wallSurface);
    return m;
}

// A ladder: two rails and rungs; connector points at the foot (table entry 3), where a climber
// stands before it, and the head (entry 4) on the rungs 161.5 below the top: a climber's feet are
// at the head when the top dismount lifts him that far onto what the ladder leans on, and the
// foot-to-head direction is the heading he climbs it facing.
inline Model LadderShape(const std::string& name, float height, uint16_t surface) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    ModelNode& n = m.nodes[0];
    AddBoxFaces(n, FVEC3{-25, 0, -3}, FVEC3{-20, height, 3}, surface);
    AddBoxFaces(n, FVEC3{20, 0, -3}, FVEC3{25, height, 3}, surface);
    for (float y = 30; y < height; y += 30) AddBoxFaces(n, FVEC3{-20, y - 2, -2}, FVEC3{20, y + 2, 2}, surface);
    n.connectors = {FVEC3{0, 0, -40}, FVEC3{0, height - 161.5f, 0}};
    n.connectorTable = {-1, -1, -1, 0, 1};
    return m;
}

// Stairs of `steps` steps up to a ledge `length` long at `height`.
inline Model StairsShape(const std::string& name, int steps, float height, float length, uint16_t surface) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    ModelNode& n = m.nodes[0];
    const float rise = height / static_cast<float>(steps);
    const float run = 30.0f;
    for (int i = 0; i < steps; ++i) {
        AddBoxFaces(n, FVEC3{-50, 0, run * static_cast<float>(i)}, FVEC3{50, rise * static_cast<float>(i + 1),
                                                                         run * static_cast<float>(i + 1)},
                    surface);
    }
    const float start = run * static_cast<float>(steps);
    AddBoxFaces(n, FVEC3{-50, 0, start}, FVEC3{50, height, start + length}, surface);
    return m;
}

// A landscape tile (type 5) from a height grid of cells x cells, `size` units wide. With
// `levelEast` its east edge (+x) lies at height 0, level with flat ground laid beside it.
inline Model TerrainShape(const std::string& name, int cells, float size, float amplitude, uint16_t surface,
                          bool levelEast = false) {
    Model m;
    m.nodes.push_back(NamedNode(name, 5));
    ModelNode& n = m.nodes[0];
    const float step = size / static_cast<float>(cells);
    auto heightAt = [&](int i, int j) {
        if (levelEast && i == cells) return 0.0f;
        return amplitude * std::sin(static_cast<float>(i) * 0.7f) * std::cos(static_cast<float>(j) * 0.5f);
    };
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            AddVertex(n, -size / 2 + step * static_cast<float>(i), heightAt(i, j), -size / 2 + step * static_cast<float>(j),
                      static_cast<float>(i) / static_cast<float>(cells), static_cast<float>(j) / static_cast<float>(cells));
        }
    }
    const int row = cells + 1;
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            const auto a = static_cast<uint16_t>(j * row + i);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + row);
            const auto d = static_cast<uint16_t>(c + 1);
            n.faces.push_back(Face{a, c, d, surface});
            n.faces.push_back(Face{a, d, b, surface});
        }
    }
    return m;
}

// A flat panel in the plane z = 0 (the crawl surface, a shard, a window frame's pane).
inline Model PanelShape(const std::string& name, float width, float height, uint16_t surface) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    AddQuad(m.nodes[0], FVEC3{-width / 2, 0, 0}, FVEC3{width / 2, 0, 0}, FVEC3{width / 2, height, 0},
            FVEC3{-width / 2, height, 0}, surface);
    return m;
}

// A strip of passing landscape `length` long along z and `width` wide, its ground a grid of
// 500-unit tiles at y = 2 (just over a level's own ground, so the textured tiles read as moving
// when the strip slides), with a row of posts `height` tall either side at x = +-postX, one every
// `postEvery` units from the strip's start, each with an arm along its top reaching `armReach`
// toward the middle: the signal posts that pass a train's windows and knock off whoever leans
// out into their arms' path.
inline Model StripShape(const std::string& name, float length, float width, float postEvery, float postX, float height,
                        float armReach, uint16_t surface) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    ModelNode& n = m.nodes[0];
    const float tile = 500.0f;
    for (float z = -length / 2; z < length / 2; z += tile) {
        const float z1 = std::min(z + tile, length / 2);
        for (float x = -width / 2; x < width / 2; x += tile) {
            const float x1 = std::min(x + tile, width / 2);
            AddQuad(n, FVEC3{x, 2, z}, FVEC3{x, 2, z1}, FVEC3{x1, 2, z1}, FVEC3{x1, 2, z}, surface);
        }
    }
    if (postEvery <= 0) return m;
    for (float z = -length / 2 + postEvery / 2; z < length / 2; z += postEvery) {
        for (const float side : {-1.0f, 1.0f}) {
            const float x = side * postX;
            AddBoxFaces(n, FVEC3{x - 20, 0, z - 20}, FVEC3{x + 20, height, z + 20}, surface);
            if (armReach <= 0) continue;
            const float inner = x - side * armReach;
            AddBoxFaces(n, FVEC3{std::min(x, inner), height - 70, z - 20}, FVEC3{std::max(x, inner), height, z + 20},
                        surface);
        }
    }
    return m;
}

// A tuft of `blades` grass blades (a bush with wide ones): each a triangle from a base near the
// middle to a tip leaning out, faces on both sides, so the tuft looks the same from every side.
// Plants stop nothing: the tuft has no collision tree.
inline Model TuftShape(const std::string& name, float width, float height, int blades, uint16_t surface) {
    Model m;
    m.nodes.push_back(NamedNode(name));
    ModelNode& n = m.nodes[0];
    n.treeEntries = 0;
    const float baseHalf = width * 0.12f;
    for (int k = 0; k < blades; ++k) {
        const float a = 6.2831853f * (static_cast<float>(k) + 0.37f * static_cast<float>(k % 3)) / static_cast<float>(blades);
        const FVEC3 out{std::cos(a), 0.0f, std::sin(a)};
        const FVEC3 across{-out.z, 0.0f, out.x};
        const float tall = height * (0.7f + 0.3f * static_cast<float>((k * 7) % 5) / 4.0f);
        const FVEC3 centre = Vec3Scale(out, width * 0.1f);
        const FVEC3 corners[3] = {Vec3Add(centre, Vec3Scale(across, baseHalf)), Vec3Sub(centre, Vec3Scale(across, baseHalf)),
                                  Vec3Add(Vec3Scale(out, width * 0.5f), FVEC3{0.0f, tall, 0.0f})};
        const float us[3] = {0.0f, 1.0f, 0.5f};
        const float vs[3] = {1.0f, 1.0f, 0.0f};
        const FVEC3 normal = Vec3Normalize(Vec3Cross(Vec3Sub(corners[1], corners[0]), Vec3Sub(corners[2], corners[0])));
        for (int side = 0; side < 2; ++side) {
            const FVEC3 facing = side == 0 ? normal : Vec3Scale(normal, -1.0f);
            uint16_t index[3];
            for (int c = 0; c < 3; ++c) index[c] = AddVertex(n, corners[c].x, corners[c].y, corners[c].z, us[c], vs[c], facing);
            n.faces.push_back(side == 0 ? Face{index[0], index[1], index[2], surface} : Face{index[0], index[2], index[1], surface});
        }
    }
    return m;
}

// A flag of `frames` vertex-animation frames (type 3) waving along x.
inline Model FlagShape(const std::string& name, int frames, float width, float height) {
    Model m;
    m.nodes.push_back(NamedNode(name, 3));
    ModelNode& n = m.nodes[0];
    n.geometryKind = 1;
    n.treeEntries = 0;
    const int columns = 4;
    for (int row = 0; row <= 1; ++row) {
        for (int c = 0; c <= columns; ++c) {
            AddVertex(n, width * static_cast<float>(c) / columns, height * static_cast<float>(row), 0,
                      static_cast<float>(c) / columns, static_cast<float>(row));
        }
    }
    for (int c = 0; c < columns; ++c) {
        const auto a = static_cast<uint16_t>(c), b = static_cast<uint16_t>(c + 1);
        const auto d = static_cast<uint16_t>(c + columns + 1), e = static_cast<uint16_t>(c + columns + 2);
        n.faces.push_back(Face{a, b, e, 0});
        n.faces.push_back(Face{a, e, d, 0});
    }
    for (int f = 1; f < frames; ++f) {
        std::vector<FramePosition> frame;
        for (const Vertex& v : n.vertices) {
            FramePosition p;
            p.x = v.x;
            p.y = v.y;
            p.z = 10.0f * std::sin(v.x / width * 3.14159f + static_cast<float>(f) * 1.5708f) * (v.x / width);
            frame.push_back(p);
        }
        n.laterFrames.push_back(frame);
    }
    return m;
}

}  // namespace evo
