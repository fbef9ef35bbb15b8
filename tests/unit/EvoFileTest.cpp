// The ".evo" object reader on files written by the object writer library from the format's
// tables: node chains, the version table, expected types, landscapes, collision trees, connector
// tables, transform keys, and files cut short at every byte.
#include <gtest/gtest.h>

#include "EvoWriter.h"
#include "FileTestSupport.h"
#include "RenderDeviceTestSupport.h"
#include "WorldTestSupport.h"

#include "Core/FBSPTree.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/TextureManager.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "render/VertexBuffer.h"
#include "tools/evowriter/EvoModel.h"
#include "tests/support/WorldFuzzReaders.h"
#include "world/EnvObject.h"
#include "world/EnvObjectFile.h"
#include "platform/os/Os.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using worldtest::AddBox;

// The tests below count on what this box gives: it reaches 10 units from the origin on each axis,
// and has 8 vertices and 12 polygons. With the default parent "ROOT" a node ends up with no
// parentNode.
evo::ModelNode EvoNode(const std::string& name, int32_t type = 0, const std::string& parent = "ROOT") {
    return worldtest::BoxNode(name, type, parent);
}

class EvoFileTest : public worldtest::WorldFileTest {
protected:
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // reader opens the file. Opening it also empties an old file of that name, which lets the cut
    // tests rewrite one name with a different length.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Owns the head of a loaded chain and gives it back to the pool. A copy would delete the same
    // head twice, so Load hands it out through a unique_ptr.
    struct Loaded {
        CEnvObject* object = nullptr;
        ~Loaded() {
            if (object != nullptr) g_EnvObjectPool.Delete(&object);
        }
        // Follows nextNode from the head, so the result is in chain order with the head at index
        // 0, and is empty after a refused load. The pointers last only as long as this Loaded.
        std::vector<CEnvObject*> Nodes() const {
            std::vector<CEnvObject*> out;
            for (CEnvObject* n = object; n != nullptr; n = n->nextNode) out.push_back(n);
            return out;
        }
    };
    // Writes a ".evo" file but asks for the same name with ".pi2", so each load also needs the
    // reader to change the extension. The returned pointer is never null; a refused file shows as
    // a null object inside it. An expected type of -1 takes a file of any type.
    std::unique_ptr<Loaded> Load(const evo::Model& model, int32_t expected = -1, const std::string& name = "Model") {
        Write(name + ".evo", evo::WriteModel(model));
        MEM_OWNER("EvoFileTest", "Load");
        auto loaded = std::make_unique<Loaded>();
        loaded->object = LoadEnvObject(expected, (name + ".pi2").c_str(), nullptr, nullptr, 7);
        return loaded;
    }
    // The code of the first record of the model's file.
    int FirstRecordCode(const evo::Model& model, int32_t expected) {
        Write("Code.evo", evo::WriteModel(model));
        CFileCache2* file = FileOpen("Code.evo", 0);
        EXPECT_NE(file, nullptr);
        // Only one record is read, so the same object serves as both object arguments. It comes
        // from the pool and goes back there whatever the code was.
        CEnvObject* first = g_EnvObjectPool.New();
        first->Init(nullptr);
        const int code = ReadInEnvObjectLevel(file, first, first, expected);
        FileClose(file);
        g_EnvObjectPool.Delete(&first);
        return code;
    }

};

TEST_F(EvoFileTest, NodeChainsEndWithDoneAndFindTheirParentsByHash) {
    evo::Model one;
    one.nodes.push_back(EvoNode("Crate"));
    auto single = Load(one, -1, "Crate");
    ASSERT_NE(single->object, nullptr);
    EXPECT_EQ(single->Nodes().size(), 1u);
    // The node was named "Crate" and is looked up as "crate": the stored name hash ignores case.
    EXPECT_EQ(single->object->nameHash, CalcHashNoCase("crate"));
    EXPECT_EQ(single->object->objectType, OTYPE_ENV);
    ASSERT_NE(single->object->mesh, nullptr);
    ASSERT_NE(single->object->collisionTree, nullptr);
    // Both pointers name one tree here, not two equal ones.
    EXPECT_EQ(single->object->secondTree, single->object->collisionTree);
    EXPECT_FLOAT_EQ(single->object->nodeBounds.maximum.x, 10.0f);
    EXPECT_FLOAT_EQ(single->object->nodeBounds.centre.y, 0.0f);
    EXPECT_FLOAT_EQ(single->object->nodeBounds.halfExtents.z, 10.0f);
    FBSPTreeStats stats;
    single->object->collisionTree->GetStats(stats);
    // Six box faces of two triangles each.
    EXPECT_EQ(stats.polygonCount, 12u);

    evo::Model chain;
    chain.nodes.push_back(EvoNode("Body"));
    chain.nodes.push_back(EvoNode("Door_CONNECTOR_1", 0, "Body"));
    chain.nodes.push_back(EvoNode("Handle", 0, "Door_CONNECTOR_1"));
    chain.nodes.push_back(EvoNode("Lost", 0, "Nowhere"));
    // The table holds indices into connectors, with -1 for an unused entry. Entry 3 holds 0 and so
    // gives (1, 2, 3); entry 4 holds 1 and gives (4, 5, 6). Entry 0 holds -1, so asking for it
    // returns 0.
    chain.nodes[1].connectors = {FVEC3{1, 2, 3}, FVEC3{4, 5, 6}};
    chain.nodes[1].connectorTable = {-1, -1, -1, 0, 1};
    for (int i = 0; i < 4; ++i) chain.nodes[static_cast<size_t>(i)].nodeIndex = i;
    // Made before the load, so that the report about the missing parent is caught.
    filetest::ReportCatcher reports;
    auto loaded = Load(chain);
    ASSERT_NE(loaded->object, nullptr);
    const auto nodes = loaded->Nodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0]->parentNode, nullptr);
    EXPECT_EQ(nodes[1]->parentNode, nodes[0]);
    EXPECT_EQ(nodes[2]->parentNode, nodes[1]);
    // "Nowhere" names no node of the file. The node still stays in the chain, without a parent,
    // and the load succeeds with a report.
    EXPECT_EQ(nodes[3]->parentNode, nullptr);
    EXPECT_TRUE(reports.Contains("Failed to find parent for EVO node"));
    // A connector node reads no tree.
    EXPECT_NE(nodes[1]->objectFlags & OBJF_CONNECTOR, 0u);
    EXPECT_EQ(nodes[1]->collisionTree, nullptr);
    FVEC3 p;
    EXPECT_EQ(nodes[1]->GetConnectorPoint(3, p), 1);
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_EQ(nodes[1]->GetConnectorPoint(4, p), 1);
    EXPECT_FLOAT_EQ(p.z, 6.0f);
    EXPECT_EQ(nodes[1]->GetConnectorPoint(0, p), 0);
    // The body was given no connector table at all, which answers the same way as an unused entry.
    EXPECT_EQ(nodes[0]->GetConnectorPoint(3, p), 0);
}

// The codes are checked on a single record first, then the same type mismatch is followed up
// through LoadEnvObjectNodes and LoadEnvObject.
TEST_F(EvoFileTest, VersionsAndExpectedTypesGiveTheirCodes) {
    struct VersionCase {
        uint32_t version;
        int code;
    };
    // The upper 16 bits count as well as the lower ones: 52 passes with 0 or 2 above it (0x34 and
    // 0x20034) but not with 1 (0x10034). 53 fails with nothing above it.
    for (const VersionCase& c : {VersionCase{52, EVO_LAST_NODE}, VersionCase{52 | (2u << 16), EVO_LAST_NODE},
                                 VersionCase{53, EVO_BAD_VERSION}, VersionCase{52 | (1u << 16), EVO_BAD_VERSION}}) {
        evo::Model m;
        m.nodes.push_back(EvoNode("V"));
        m.nodes[0].version = c.version;
        EXPECT_EQ(FirstRecordCode(m, -1), c.code) << std::hex << c.version;
    }
    struct TypeCase {
        int32_t expected;
        int32_t type;
        int code;
    };
    // A mismatch gives the code of the type that was asked for, not of the type found: asking for
    // 5 and finding 0 gives EVO_NOT_LANDSCAPE. Equal types pass, and -1 passes type 2 without a
    // check.
    for (const TypeCase& c : {TypeCase{5, 0, EVO_NOT_LANDSCAPE}, TypeCase{0, 5, EVO_NOT_ENV},
                              TypeCase{4, 0, EVO_NOT_TRANSFORMANIM}, TypeCase{3, 0, EVO_NOT_VERTEXANIM},
                              TypeCase{5, 5, EVO_LAST_NODE}, TypeCase{-1, 2, EVO_LAST_NODE}}) {
        evo::Model m;
        m.nodes.push_back(EvoNode("T", c.type));
        EXPECT_EQ(FirstRecordCode(m, c.expected), c.code) << c.expected << " " << c.type;
    }
    evo::Model wrong;
    wrong.nodes.push_back(EvoNode("Typed", 0));
    filetest::ReportCatcher reports;
    Write("Typed.evo", evo::WriteModel(wrong));
    CEnvObject* first = g_EnvObjectPool.New();
    first->Init(nullptr);
    CFileCache2* file = FileOpen("Typed.evo", 0);
    // One level up, the refusal becomes a plain 0 and a report that names the expected type. The
    // file and the first object remain the caller's to close and delete.
    EXPECT_EQ(LoadEnvObjectNodes(first, file, OTYPE_VERTEXANIM), 0);
    FileClose(file);
    g_EnvObjectPool.Delete(&first);
    EXPECT_TRUE(reports.Contains(".evo is not expected type, expected OTYPE_VERTEXANIM"));
    // LoadEnvObject refuses a file of another type than the one asked for.
    EXPECT_EQ(Load(wrong, OTYPE_TRANSFORMANIM, "Typed")->object, nullptr);
}

TEST_F(EvoFileTest, LandscapesParentEveryLaterNodeToTheFirst) {
    evo::Model land;
    // All three keep the default parent name "ROOT", so the links checked below cannot come from a
    // name. TileC hangs from Tile and not from TileB: the result is one level deep, not a chain.
    for (const char* name : {"Tile", "TileB", "TileC"}) land.nodes.push_back(EvoNode(name, OTYPE_LANDSCAPE));
    auto loaded = Load(land);
    ASSERT_NE(loaded->object, nullptr);
    const auto nodes = loaded->Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0]->parentNode, nullptr);
    EXPECT_EQ(nodes[1]->parentNode, nodes[0]);
    EXPECT_EQ(nodes[2]->parentNode, nodes[0]);
}

TEST_F(EvoFileTest, TreesOfVertexAnimatedAndSecondEntriesAreSkippedUnlessBirdStatic) {
    // The name field is the node's name, second sets secondTreeFlag, and kept tells whether the
    // loaded node has a collision tree.
    struct Case {
        const char* name;
        int32_t kind;
        bool second;
        bool kept;
    };
    // Either vertex animation or the second flag is enough to lose the tree, and the name
    // BIRD_STATIC overrides both. The last case is the plain mesh, which keeps its tree under an
    // ordinary name.
    for (const Case& c : {Case{"Flag", GEOM_VERTEXANIM, false, false}, Case{"BIRD_STATIC", GEOM_VERTEXANIM, false, true},
                          Case{"Wall", GEOM_MESH, true, false}, Case{"BIRD_STATIC", GEOM_MESH, true, true},
                          Case{"Wall", GEOM_MESH, false, true}}) {
        evo::Model m;
        m.nodes.push_back(EvoNode(c.name, c.kind == GEOM_VERTEXANIM ? OTYPE_VERTEXANIM : OTYPE_ENV));
        m.nodes[0].geometryKind = c.kind;
        m.nodes[0].secondTreeFlag = c.second;
        // Each later frame holds a position for each of the box's 8 vertices. Three of them plus
        // the node's own vertices as the first frame make the 4 frames checked below.
        if (c.kind == GEOM_VERTEXANIM) m.nodes[0].laterFrames.assign(3, std::vector<evo::FramePosition>(8));
        auto loaded = Load(m);
        ASSERT_NE(loaded->object, nullptr) << c.name;
        EXPECT_EQ(loaded->object->collisionTree != nullptr, c.kept) << c.name << " " << c.kind;
        if (c.kind == GEOM_VERTEXANIM) {
            ASSERT_NE(loaded->object->vertexAnim, nullptr);
            EXPECT_EQ(loaded->object->vertexAnim->FrameCount(), 4u);
        }
    }
}

// Three nodes are written and two come back, because the bounds-only one is folded into its parent
// while loading.
TEST_F(EvoFileTest, NameRecordsTransformKeysAndBoundsOnlyNodes) {
    evo::Model m;
    m.nodes.push_back(EvoNode("Rig", OTYPE_TRANSFORMANIM));
    m.nodes.push_back(EvoNode("Arm", OTYPE_TRANSFORMANIM, "Rig"));
    m.nodes.push_back(EvoNode("Extent", OTYPE_TRANSFORMANIM, "Arm"));
    // Nothing below reads these records back. They make the reader get past them correctly, or the
    // keys that are checked later would come out wrong.
    m.nodes[0].nameRecords = {{"first", 1}, {"second", 2}};
    m.nodes[0].transform = true;
    m.nodes[0].keys.resize(2);
    m.nodes[0].keys[0].position = FVEC3{0, 100, 0};
    m.nodes[0].keys[1].position = FVEC3{5, 0, 0};
    // The node index selects the key: Rig keeps index 0 and its key (0, 100, 0), Arm takes index 1
    // and its key (5, 0, 0).
    m.nodes[1].nodeIndex = 1;
    // The default box has to go first; otherwise the node would hold both boxes.
    m.nodes[2].vertices.clear();
    m.nodes[2].faces.clear();
    // The box spans 45 to 55 in y. Joined with Arm's own -10 to 10, this gives the merged range of
    // -10 to 55 checked below.
    AddBox(m.nodes[2], 5.0f, FVEC3{0, 50, 0});
    m.nodes[2].flags = OBJF_BOUNDSONLY;
    m.nodes[2].nodeIndex = 1;
    auto loaded = Load(m);
    ASSERT_NE(loaded->object, nullptr);
    const auto nodes = loaded->Nodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->transformCount, 2);
    ASSERT_NE(nodes[0]->transformData, nullptr);
    EXPECT_EQ(nodes[0]->transformData->count, 2);
    EXPECT_FLOAT_EQ(nodes[0]->transformData->matrices[0]._42, 100.0f);
    // The bounds-only node was merged into its parent's box and dropped.
    EXPECT_FLOAT_EQ(nodes[1]->nodeBounds.maximum.y, 55.0f);
    EXPECT_FLOAT_EQ(nodes[1]->nodeBounds.minimum.y, -10.0f);

    // Node matrices: parents first, each child times its parent.
    _MATRIX matrices[2];
    // Arm's own key has no height, so its y of 100 can only come from Rig, while its x of 5 is its
    // own.
    CEnvObject::BuildNodeMatrices(matrices, 2, loaded->object);
    EXPECT_FLOAT_EQ(matrices[0]._42, 100.0f);
    EXPECT_FLOAT_EQ(matrices[1]._41, 5.0f);
    EXPECT_FLOAT_EQ(matrices[1]._42, 100.0f);

    // A first node that is bounds-only stays, with its report.
    evo::Model root;
    root.nodes.push_back(EvoNode("Alone"));
    root.nodes[0].flags = OBJF_BOUNDSONLY;
    filetest::ReportCatcher reports;
    auto kept = Load(root);
    ASSERT_NE(kept->object, nullptr);
    EXPECT_TRUE(reports.Contains("Oh No! it's a root object and a bsp mesh, what do I do??"));
}

TEST_F(EvoFileTest, OutOfRangeConnectorEntriesAndNodeIndicesFailTheFile) {
    evo::Model badConnector;
    badConnector.nodes.push_back(EvoNode("Ladder"));
    // One connector means 0 is the only valid index. The last table entry below asks for 1, just
    // past the end.
    badConnector.nodes[0].connectors = {FVEC3{0, 0, 0}};
    badConnector.nodes[0].connectorTable = {-1, -1, -1, 0, 1};
    filetest::ReportCatcher reports;
    EXPECT_EQ(Load(badConnector)->object, nullptr);
    EXPECT_TRUE(reports.Contains(".evo has invalid data"));

    evo::Model badIndex;
    badIndex.nodes.push_back(EvoNode("A"));
    badIndex.nodes.push_back(EvoNode("B", 0, "A"));
    // With two nodes in the file, 2 is the first index refused. The same model with -1 in its
    // place loads, so a negative index is not an error here.
    badIndex.nodes[1].nodeIndex = 2;
    EXPECT_EQ(Load(badIndex)->object, nullptr);
    badIndex.nodes[1].nodeIndex = -1;
    // The temporary from Load lives until the comparison is done and then deletes the loaded
    // object.
    EXPECT_NE(Load(badIndex)->object, nullptr);
}

// The model uses name records, transform keys, connectors and later frames together, so that cuts
// fall inside each of these sections.
TEST_F(EvoFileTest, FilesCutAtEveryByteAreRefusedWithoutLeaks) {
    evo::Model m;
    m.nodes.push_back(EvoNode("Rig", OTYPE_TRANSFORMANIM));
    m.nodes.push_back(EvoNode("Arm_CONNECTOR", OTYPE_TRANSFORMANIM, "Rig"));
    m.nodes.push_back(EvoNode("Flap", OTYPE_TRANSFORMANIM, "Rig"));
    m.nodes[0].nameRecords = {{"x", 1}};
    m.nodes[0].transform = true;
    m.nodes[0].keys.resize(3);
    m.nodes[1].connectors = {FVEC3{1, 1, 1}};
    m.nodes[1].connectorTable = {0, -1, -1, -1, -1};
    m.nodes[1].nodeIndex = 1;
    m.nodes[2].nodeIndex = 2;
    m.nodes[2].geometryKind = GEOM_VERTEXANIM;
    m.nodes[2].laterFrames.assign(2, std::vector<evo::FramePosition>(8));
    const std::vector<uint8_t> whole = evo::WriteModel(m);
    {
        // Proves that the uncut model loads, so a refusal in the loop is due to the cut. It also
        // lets one-time allocations happen before memory is counted; the scope deletes the object
        // again.
        auto warm = Load(m);
        ASSERT_NE(warm->object, nullptr);
    }
    // The file layer keeps what it learns of a name; one refused load first settles it.
    Write("Cut.evo", {});
    EXPECT_EQ(LoadEnvObject(-1, "Cut", nullptr, nullptr, 7), nullptr);
    // Staging data belongs to the class and not to one object, so deleting an object does not
    // release it. It is cleared before each count, or it would look like a leak.
    CVertexBuffer::ClearStaging();
    // The null device keeps a line of its trace per call; only the reader's memory is counted.
    device_.ClearTrace();
    SetDebugMessageSink([](const char*, void*) {}, nullptr);
    // Taken only after the warm load, the refused load and the clearing, so that the loop starts
    // from a settled count.
    const uint32_t before = MemLiveUnitCount();
    // A cut of 0 leaves an empty file, and the last one drops a single byte. The whole length is
    // left out because it loads.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        Write("Cut.evo", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        CEnvObject* object = LoadEnvObject(-1, "Cut", nullptr, nullptr, 7);
        EXPECT_EQ(object, nullptr) << cut;
        // Keeps a wrongly accepted file from also failing the leak check below.
        if (object != nullptr) g_EnvObjectPool.Delete(&object);
        CVertexBuffer::ClearStaging();
        device_.ClearTrace();
        // Stops at the first leak, since it would shift the count for each later cut as well.
        ASSERT_EQ(MemLiveUnitCount(), before) << "cut at " << cut;
    }
    SetDebugMessageSink(nullptr, nullptr);
    // The fuzz entry point takes the bytes from memory and returns 1 for a loaded file and 0 for a
    // refused one.
    EXPECT_EQ(FuzzEvoReader(whole.data(), whole.size()), 1);
    EXPECT_EQ(FuzzEvoReader(whole.data(), 100), 0);
}

TEST_F(EvoFileTest, DemoModelsLoadAndRefuseEveryCutWithoutLeaks) {
    const std::string folder = plat::ProgramDirectory() + "/data/Models";
    // Without the built models the test is skipped, not failed.
    if (!std::filesystem::exists(folder + "/Crate.evo")) GTEST_SKIP() << "the demo models are not built";
    for (const char* name : {"Crate", "Flag", "RoomSmall", "Shard_wood_01", "BipedStandDynBox"}) {
        std::ifstream in(folder + "/" + name + ".evo", std::ios::binary);
        const std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened reads as an empty vector, so it is named here instead of
        // showing up as a refused load.
        ASSERT_FALSE(whole.empty()) << name;
        // Also serves as the warm load for this model; the count below is taken anew for each one.
        ASSERT_EQ(FuzzEvoReader(whole.data(), whole.size()), 1) << name;
        CVertexBuffer::ClearStaging();
        device_.ClearTrace();
        SetDebugMessageSink([](const char*, void*) {}, nullptr);
        const uint32_t before = MemLiveUnitCount();
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            EXPECT_EQ(FuzzEvoReader(whole.data(), cut), 0) << name << " " << cut;
            CVertexBuffer::ClearStaging();
            device_.ClearTrace();
            ASSERT_EQ(MemLiveUnitCount(), before) << name << " cut at " << cut;
        }
        SetDebugMessageSink(nullptr, nullptr);
    }
}

// The three names differ in case or in region. The flag makes a node a hit region, and the hash of
// its name decides which region it is.
TEST_F(EvoFileTest, HitRegionsMatchTheirNamesByCaseSensitiveHash) {
    evo::Model m;
    m.nodes.push_back(EvoNode("Truck", OTYPE_TRANSFORMANIM));
    for (const char* name : {"#HR_WEAPONLEFT", "#hr_bodyfront", "#HR_BODYFRONT"}) {
        m.nodes.push_back(EvoNode(name, OTYPE_TRANSFORMANIM, "Truck"));
        m.nodes.back().flags = OBJF_HITREGION;
    }
    auto loaded = Load(m);
    ASSERT_NE(loaded->object, nullptr);
    // The lower-case name matches no region but still takes a slot, with a null node. Slots follow
    // the order in the file, so slot 2 belongs to nodes[3] and code that walks the slots must
    // expect null nodes.
    ASSERT_EQ(loaded->object->hitRegionCount, 3);
    const auto nodes = loaded->Nodes();
    EXPECT_EQ(loaded->object->hitRegions[0].node, nodes[1]);
    EXPECT_EQ(loaded->object->hitRegions[0].region, 10);
    EXPECT_EQ(loaded->object->hitRegions[1].node, nullptr);
    EXPECT_EQ(loaded->object->hitRegions[2].node, nodes[3]);
    EXPECT_EQ(loaded->object->hitRegions[2].region, 0);
}

}  // namespace
