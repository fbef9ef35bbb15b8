/*
 * Loads or steps over an FBSP tree section, which is one word that goes unused, a byte size and
 * then that many bytes. The bytes are read into one block that CFBSPTree::Adopt turns into the
 * tree or refuses with a reason. Surfaces named by the tree's polygons are then flagged as used.
 */
#include "render/WorldTree.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/EvoStream.h"
#include "render/SurfaceManager.h"

#include <string>

CFBSPTree* ReadFBSPTree(CFileCache2* handle, const char* /*name*/, int /*flagValue*/)
{
    CEvoStream in(handle);
    in.U32();
    const uint32_t size = in.U32();
    if (in.Failed()) {
        DebugMessage("FBSP tree section ends before its size");
        return nullptr;
    }
    // Tested before the allocation, so that a damaged size does not ask for a huge block.
    if (!in.Expect(size, 1)) {
        DebugMessage("FBSP tree of %u bytes is longer than the file", size);
        return nullptr;
    }
    MEM_OWNER("WorldTree", "ReadFBSPTree");
    auto* block = new uint8_t[size ? size : 1];
    if (!in.Bytes(block, size)) {
        MEM_OWNER("WorldTree", "ReadFBSPTree");
        delete[] block;
        DebugMessage("FBSP tree section is truncated");
        return nullptr;
    }
    std::string error;
    CFBSPTree* tree = CFBSPTree::Adopt(block, size, error);
    if (tree == nullptr) {
        DebugMessage("FBSP tree refused: %s", error.c_str());
        return nullptr;
    }
    if (CSurfaceManager* surfaces = GetSurfaceManager()) {
        tree->ForEachPolygon([&](const FBSPNode&, const FBSPPolygon& polygon) {
            // Polygons whose surface is not found are passed over.
            if (_SURFACEPROP* s = surfaces->GetSurface(polygon.Surface())) s->flags |= _SURFACEPROP::FLAG_USED_BY_TREE;
        });
    }
    return tree;
}

int SkipFBSPTree(CFileCache2* handle)
{
    CEvoStream in(handle);
    in.U32();
    const uint32_t size = in.U32();
    return in.Skip(size) ? 1 : 0;
}
