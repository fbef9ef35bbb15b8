// Reading of the world's polygon trees from object files: the FBSP section is a word that is not
// used, the block size and the block. The block's links stay offsets (Core/FBSPTree.h); the tree
// is checked whole before use and refused with a report when anything in it is out of place.
#pragma once

#include <cstdint>

#include "Core/FBSPTree.h"

class CFileCache2;

// The tree of the section at the handle, or null (reported) for a missing or corrupt tree. The
// surfaces of its polygons are marked as used by a loaded tree. The name and flag value the
// caller passes are not used.
CFBSPTree* ReadFBSPTree(CFileCache2* handle, const char* name = nullptr, int flagValue = 0);
// Reads past one tree section; 1, or 0 when the file ends first.
int SkipFBSPTree(CFileCache2* handle);
