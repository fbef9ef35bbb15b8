// Sections of the object files (".evo"): each section reader the world's object reader calls,
// picked by the input's first byte, reading from the file handle positioned at the section
// (world trees, vertex buffers and their objects, skinned and vertex-animated objects, vertex
// animations, the material and texture lists); and the ".pi2" section brackets over the text.
#include "FuzzScene.h"
#include "FuzzSupport.h"

#include "Core/FBSPTree.h"
#include "Core/Files.h"
#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/OrderTable.h"
#include "render/OrderTableHeap.h"
#include "render/Pi2Sections.h"
#include "render/RenderContext.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "render/VertexAnim.h"
#include "render/VertexBuffer.h"
#include "render/WorldTree.h"

#include <string>

namespace {

// Feeds the same bytes to two kinds of reader: first as a binary file to the one section reader
// that the leading byte picks, then as text to the section brackets. The readers that need a
// render context share a single one, built on first use and kept for the whole process, while the
// objects they fill are made for one input and destroyed with it. The file handle is opened and
// closed by the entry point, so a section reader only borrows it.
struct FuzzRenderObjects {
    CTextureManager textures;
    CMaterialManager materials;
    COrderTableHeap heap{64};
    COrderTable* table = nullptr;
    CRenderContext* context = nullptr;
};

FuzzRenderObjects& SharedRenderObjects()
{
    // The initialiser runs once, and the result is held by a pointer that is not deleted, so no
    // destructor runs at exit. The context is handed addresses inside this heap object, which
    // therefore must stay where it is. The heap's pool and the table's buckets are allocated
    // before the context receives them.
    static FuzzRenderObjects* made = [] {
        fuzz::Scene& scene = fuzz::SharedScene();
        auto* objects = new FuzzRenderObjects;
        objects->heap.AllocPool(nullptr);
        objects->table = new COrderTable(1000, &scene.device, nullptr, nullptr);
        objects->table->AllocBuckets(nullptr);
        RenderObjects list;
        list.device = &scene.device;
        list.camera = &scene.camera;
        list.textures = &objects->textures;
        list.materials = &objects->materials;
        list.orderHeap = &objects->heap;
        list.orderTable = objects->table;
        objects->context = new CRenderContext(list);
        return objects;
    }();
    return *made;
}

void ReadSection(uint8_t kind, CFileCache2* handle)
{
    FuzzRenderObjects& objects = SharedRenderObjects();
    MEM_OWNER("Fuzz", "ReadSection");
    switch (kind % 10) {
    case 0: {
        // The tree returned belongs to the caller; a null result is harmless to the delete below.
        CFBSPTree* tree = ReadFBSPTree(handle);
        MEM_OWNER("Fuzz", "ReadSection");
        delete tree;
        break;
    }
    case 1: SkipFBSPTree(handle); break;
    // Two kinds share the reader and differ only in its second argument: byte 12 gives 2 and
    // passes 1, byte 13 gives 3 and passes 2.
    case 2: case 3: {
        CVBufferObject object;
        object.Read(handle, kind % 10 == 2 ? 1 : 2);
        break;
    }
    case 4: {
        CSkinObject skin(objects.context);
        skin.Read(handle);
        break;
    }
    case 5: {
        CVAnimObject animated(objects.context);
        animated.Read(handle);
        break;
    }
    case 6: {
        CVertexAnim animation(objects.context);
        animation.Read(handle);
        break;
    }
    case 7: {
        CVertexBuffer buffer(objects.context);
        buffer.Read(handle);
        break;
    }
    case 8: {
        // A local manager rather than the shared one, so materials read from one input are not
        // there for the next.
        CMaterialManager materials;
        materials.ReadMaterialList(handle);
        break;
    }
    // Only remainder 9 arrives here.
    default: {
        CTextureManager textures;
        textures.ReadTextureList(handle);
        break;
    }
    }
}

void ReadBrackets(const std::string& text)
{
    const char* cursor = text.c_str();
    char label[32];
    // The calls rotate by step: 0 reads any start, 1 a start named MESH, 2 an end numbered 2, and
    // the next end is numbered 5.
    for (int steps = 0; *cursor && steps < 1024; ++steps) {
        const char* before = cursor;
        if (steps % 3 == 0) ReadSectionStart(&cursor, label, sizeof label);
        else if (steps % 3 == 1) ReadNamedSectionStart(&cursor, "MESH");
        else ReadSectionEnd(&cursor, static_cast<uint32_t>(steps));
        // A call that consumed nothing still moves on one character, so the loop cannot stall on
        // text no reader accepts.
        if (cursor == before) ++cursor;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint8_t kind = input.Byte();
    fuzz::WriteFile("Fuzz.evo", input.Rest(), input.RestSize());
    if (CFileCache2* handle = FileOpen("Fuzz.evo", 0)) {
        ReadSection(kind, handle);
        FileClose(handle);
    }
    CVertexBuffer::ClearStaging();
    ReadBrackets(fuzz::Text(input.Rest(), input.RestSize()));
    return 0;
}
