#include "platform/strips/Strips.h"

#include <meshoptimizer.h>

#include <cstddef>

namespace plat {

bool BuildStrip(const uint16_t* indices, uint32_t indexCount, uint32_t vertexCount, uint32_t cacheSize,
                StripResult& out)
{
    out.strip.clear();
    out.remap.clear();
    if (indexCount % 3 != 0 || vertexCount == 0 || vertexCount > 65536 || (indexCount != 0 && indices == nullptr)) {
        return false;
    }
    std::vector<unsigned int> list(indices, indices + indexCount);
    for (unsigned int index : list) {
        if (index >= vertexCount) return false;
    }
    // The strip follows the triangle order, so the list is first ordered for a cache of the
    // device's size.
    std::vector<unsigned int> ordered(indexCount);
    if (indexCount != 0) {
        meshopt_optimizeVertexCacheFifo(ordered.data(), list.data(), indexCount, vertexCount,
                                        cacheSize < 3 ? 3 : cacheSize);
    }

    std::vector<unsigned int> remap(vertexCount);
    const size_t used = meshopt_optimizeVertexFetchRemap(remap.data(), ordered.data(), indexCount, vertexCount);
    // Unused vertices are marked ~0; they follow the used ones so that the remap stays whole.
    unsigned int next = static_cast<unsigned int>(used);
    out.remap.resize(vertexCount);
    for (uint32_t v = 0; v < vertexCount; ++v) {
        if (remap[v] == ~0u) remap[v] = next++;
        out.remap[v] = static_cast<uint16_t>(remap[v]);
    }
    for (unsigned int& index : ordered) index = remap[index];

    std::vector<unsigned int> strip(meshopt_stripifyBound(indexCount));
    // Restart index 0 asks for degenerate joins instead of restart markers.
    const size_t length =
        indexCount == 0 ? 0 : meshopt_stripify(strip.data(), ordered.data(), indexCount, vertexCount, 0u);
    out.strip.assign(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
}

}  // namespace plat
