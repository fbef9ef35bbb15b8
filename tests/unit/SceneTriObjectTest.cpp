// A scene's triangle objects: CleanUp gives back every array, the part table, the tables of
// arrays, the index block and the physique data, and returns the matrix block to its pool; a
// scene deletes its objects and buffers with itself.
#include <gtest/gtest.h>

#include <vector>

#include "Core/FastAllocator.h"
#include "Core/MemTrack.h"
#include "render/Scene.h"
#include "render/TriObject.h"

namespace {

// Fills the object with parts of every flag combination, tables, indices, physique data and a
// block of matrices from the pool.
void FillTriObject(CTriObject& object, CFastAllocator<_MATRIX>& pool, int matrices)
{
    MEM_OWNER("SceneTriObjectTest", "FillTriObject");
    for (uint32_t flags : {0u, 0x01u, 0x80u, 0x81u}) {
        CTriObject::Part part;
        part.flags = flags;
        part.arrays[0].resize(36);
        part.arrays[1].resize(12);
        if (flags & CTriObject::PART_SUB_PARTS) part.subParts.resize(20);
        if (flags & CTriObject::PART_PAIRED_ARRAYS) {
            part.pairedArrays[0].resize(8);
            part.pairedArrays[1].resize(8);
        }
        object.parts.push_back(std::move(part));
    }
    for (auto& table : object.tables) table.assign(3, std::vector<uint8_t>(16));
    object.indices.assign(30, 0);
    object.physique.assign(10, std::vector<uint8_t>(24));
    ASSERT_EQ(object.TakeMatrices(&pool, matrices), 1);
}

// The blocks the object holds in tracked memory (the matrices apart).
std::vector<const void*> HeldBlocks(const CTriObject& object)
{
    std::vector<const void*> blocks{object.parts.data(), object.indices.data(), object.physique.data()};
    for (const CTriObject::Part& part : object.parts) {
        for (const std::vector<uint8_t>* array : {&part.arrays[0], &part.arrays[1], &part.subParts,
                                                  &part.pairedArrays[0], &part.pairedArrays[1]}) {
            if (!array->empty()) blocks.push_back(array->data());
        }
    }
    for (const auto& table : object.tables) {
        blocks.push_back(table.data());
        for (const auto& array : table) blocks.push_back(array.data());
    }
    for (const auto& array : object.physique) blocks.push_back(array.data());
    return blocks;
}

int LiveBlocks(const std::vector<const void*>& blocks)
{
    int live = 0;
    for (const void* block : blocks) live += MemFindUnit(block).has_value() ? 1 : 0;
    return live;
}

TEST(SceneTriObjectTest, CleanUpGivesEverythingBackAndEmptiesTheObject)
{
    CFastAllocator<_MATRIX> pool;
    ASSERT_EQ(pool.AllocateHeap("Matrix", 4, 0, nullptr, 16), 1);
    CTriObject object;
    FillTriObject(object, pool, 2);
    const _MATRIX* pooled = object.GetMatrices();
    ASSERT_NE(pooled, nullptr);
    const std::vector<const void*> blocks = HeldBlocks(object);
    ASSERT_EQ(LiveBlocks(blocks), static_cast<int>(blocks.size()));

    std::vector<const void*> physique(blocks.end() - 10, blocks.end());
    physique.push_back(object.physique.data());
    object.DeletePhysiqueData();
    EXPECT_TRUE(object.physique.empty());
    EXPECT_EQ(LiveBlocks(physique), 0);
    EXPECT_EQ(object.parts.size(), 4u);

    object.CleanUp();
    EXPECT_EQ(LiveBlocks(blocks), 0);
    EXPECT_TRUE(object.parts.empty());
    for (const auto& table : object.tables) EXPECT_TRUE(table.empty());
    EXPECT_TRUE(object.indices.empty());
    EXPECT_EQ(object.GetMatrices(), nullptr);
    EXPECT_EQ(object.GetMatrixCount(), 0);
    object.CleanUp();  // a second clean-up finds nothing to free

    // A block beyond the pool's room is a tracked block of its own, freed by the clean-up.
    FillTriObject(object, pool, 8);
    const void* outside = object.GetMatrices();
    EXPECT_TRUE(outside < static_cast<const void*>(pooled) || outside > static_cast<const void*>(pooled + 4));
    object.CleanUp();
    EXPECT_EQ(object.GetMatrixCount(), 0);
}

TEST(SceneTriObjectTest, SceneDeletesItsObjectsAndBuffers)
{
    CFastAllocator<_MATRIX> pool;
    ASSERT_EQ(pool.AllocateHeap("Matrix", 16, 0, nullptr, 16), 1);
    MEM_OWNER("SceneTriObjectTest", "Scene");
    auto* scene = new CScene;
    std::vector<const void*> blocks;
    for (int i = 0; i < 3; ++i) {
        MEM_OWNER("SceneTriObjectTest", "Scene");
        auto* object = new CTriObject;
        FillTriObject(*object, pool, 3);
        const std::vector<const void*> held = HeldBlocks(*object);
        blocks.insert(blocks.end(), held.begin(), held.end());
        blocks.push_back(object);
        scene->AddTriObject(object);
    }
    scene->AddTriObject(nullptr);
    blocks.push_back(scene->AddBuffer(64));
    blocks.push_back(scene->AddBuffer(128));
    EXPECT_EQ(scene->GetTriObjectCount(), 3);
    EXPECT_EQ(scene->GetBufferCount(), 2);
    EXPECT_EQ(scene->GetTriObject(3), nullptr);
    EXPECT_EQ(scene->GetTriObject(-1), nullptr);
    ASSERT_EQ(LiveBlocks(blocks), static_cast<int>(blocks.size()));
    delete scene;
    EXPECT_EQ(LiveBlocks(blocks), 0);
}

}  // namespace
