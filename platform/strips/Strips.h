// The triangle-strip builder the mesh code hands its welded triangle lists to: one strip for the
// whole list, joined across gaps by repeated indices, and a new order of the vertices so that
// they are read in the order the strip first uses them.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct StripResult {
    // The one stitched strip, in the new vertex numbers. Triangle i of the strip is the window
    // (i, i + 1, i + 2), its first two indices swapped for odd i; windows with two equal
    // indices are the joins and draw nothing.
    std::vector<uint16_t> strip;
    // remap[old vertex] = new vertex; vertices no triangle uses keep a place at the end.
    std::vector<uint16_t> remap;
};

// Builds the strip from a triangle list of vertexCount vertices (16-bit indices, so at most
// 65536). cacheSize is the vertex-cache size the strip is ordered for. False when the list is
// not whole triangles or names a vertex beyond the count.
bool BuildStrip(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount, uint32_t cacheSize,
                StripResult& out);

}  // namespace plat
