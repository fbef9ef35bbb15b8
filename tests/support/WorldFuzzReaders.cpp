/*
 * Feeds raw bytes to the world's file loaders and answers a small number that a test can check.
 * The object and level loaders open files by name, so their bytes go through a scratch file that
 * is deleted again; the octree records are parsed straight from memory. Loaded things live in
 * global pools, and the level reader also swaps the global environment and root, which it puts
 * back before returning.
 */
#include "tests/support/WorldFuzzReaders.h"

#include <cstdio>
#include <vector>

#include "Core/ByteStream.h"
#include "Core/MemTrack.h"
#include "platform/os/Os.h"
#include "render/VertexBuffer.h"
#include "shell/Kelm.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"
#include "world/Environment.h"
#include "world/OcTree.h"
#include "world/Zone.h"

int FuzzEvoReader(const uint8_t* data, size_t size) {
    const char* name = "FuzzObject.evo";
    if (FILE* out = std::fopen(name, "wb")) {
        // Empty input still leaves an empty file to load, and fwrite is not handed a data pointer
        // that may be null.
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        return 0;
    }
    CEnvObject* object = LoadEnvObject(-1, name, nullptr, nullptr, 7);
    std::remove(name);
    if (object == nullptr) return 0;
    g_EnvObjectPool.Delete(&object);
    return 1;
}

int FuzzFasReader(const uint8_t* data, size_t size) {
    if (std::FILE* out = plat::OpenFile("FuzzLevel.FAS", "wb")) {
        if (size > 0) std::fwrite(data, 1, size, out);
        std::fclose(out);
    } else {
        return -1;
    }
    CEnvironment* saved = g_pEnvironment;
    MEM_OWNER("Environment", "FuzzFasReader");
    auto* environment = new CEnvironment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    g_pEnvironment = environment;
    environment->SetLevelName("FuzzLevel");
    environment->ReadAllocatorSizes(0);
    const int total = environment->GetLoadingBarTotal();
    // Every pool must still hand out an element, from its block or from the heap.
    CEnvInstance* instance = environment->CreateInstance("fuzz", nullptr, nullptr, FVEC3{}, FVEC3{}, 0, 0);
    (void)instance;
    CEnvObject* object = g_EnvObjectPool.New();
    object->Init(nullptr);
    environment->AddEnvObject(object);
    _MATRIX* matrices = g_MatrixPool.NewArray(2);
    g_MatrixPool.DeleteArray(&matrices, 2);
    MEM_OWNER("Environment", "FuzzFasReader");
    // Deleted while g_pEnvironment still names it, so destructor code that goes through the global
    // reaches this environment and not the saved one.
    delete environment;
    g_pEnvironment = saved;
    // The scratch environment's root replaced the globals of the one in use.
    g_pRootInstance = saved != nullptr ? saved->GetRootInstance() : nullptr;
    // Taken from the root restored just above, so the order matters; with no saved environment
    // both become null.
    g_pRootZone = g_pRootInstance != nullptr ? g_pRootInstance->zone : nullptr;
    plat::DeleteFile("FuzzLevel.FAS");
    return total;
}

namespace {

// Drops the octree of each zone on the way out, including one whose record was refused, since a
// zone joins the vector before it is read.
struct FuzzScratchZones {
    std::vector<CZone> zones;
    ~FuzzScratchZones() {
        for (CZone& z : zones) z.RemoveOcTree();
    }
};

}  // namespace

int FuzzOcTreeReader(const uint8_t* data, size_t size) {
    ByteReader reader(data, size);
    reader.U32();
    FuzzScratchZones scratch;
    // The loop stops at 16 zones, so the vector never reallocates and a zone keeps its address
    // once read.
    scratch.zones.reserve(16);
    int read = 0;
    while (reader.Ok() && reader.Remaining() > 0 && scratch.zones.size() < 16) {
        scratch.zones.emplace_back();
        // A refused record ends the loop uncounted: three good records and a bad fourth answer 3.
        if (ReadZoneOcTree(scratch.zones.back(), reader, "fuzz") == 0) break;
        COcTree* root = scratch.zones.back().octree;
        root->LinkLeafInstances();
        ++read;
    }
    return read;
}
