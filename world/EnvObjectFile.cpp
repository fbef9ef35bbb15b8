/*
 * Builds a model from a ".evo" file, one record per node, into a linked list of pool nodes.
 * LoadEnvObject opens the file and creates the first node; LoadEnvObjectNodes then reads records
 * until one carries the end mark, appending a node for each and folding bounds-only nodes into
 * their parents. Each record is read strictly in file order, with texture lists, meshes, skins and
 * trees taking their parts from the same file position, so no step can be moved or left out. Once
 * the list is complete, the node indices are checked and skins are posed.
 */
#include "world/EnvObjectFile.h"

#include "Core/DebugMessage.h"
#include "Core/FileHandle.h"
#include "Core/Files.h"
#include "Core/Fpu.h"
#include "Core/Hash.h"
#include "Core/MemTrack.h"
#include "Core/StrUtil.h"
#include "render/EvoStream.h"
#include "render/MaterialManager.h"
#include "render/RenderContext.h"
#include "render/SkinObject.h"
#include "render/TextureManager.h"
#include "render/VAnimObject.h"
#include "render/VBufferObject.h"
#include "render/WorldTree.h"
#include "shell/Kelm.h"
#include "world/EnvObject.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <cstring>
#include <string>

namespace evofile {

constexpr uint32_t kVersion = 52;
constexpr int kNameBytes = 64;
constexpr int kLongNameBytes = 128;
constexpr int kNameRecordBytes = 132;
// One leading word, two corners and six planes of four floats: 4 + 24 + 96 = 124 bytes. This has
// to match what ReadBound consumes.
constexpr int kBoundBytes = 124;
constexpr int kSphereBytes = 20;
// Position, 12 skipped bytes, scale and a four-float rotation: 12 + 12 + 12 + 16 = 52.
constexpr int kKeyBytes = 52;
// Option values handed to the tree reader: landscape trees and the others.
constexpr int kLandscapeTreeOption = 0x10000;
constexpr int kStandardTreeOption = 0x8000;
// The most connectors, name records, trees and keys one node may declare; the bytes left are
// checked as well.
constexpr uint32_t kMaxCount = 1u << 20;

// A fixed text field, NUL-terminated even when the file gives none.
template <size_t N>
struct FixedText {
    // The extra byte holds the terminator when the field fills all N bytes.
    char text[N + 1] = {};
};

template <size_t N>
FixedText<N> ReadText(CEvoStream& in) {
    FixedText<N> out;
    in.Bytes(out.text, N);
    out.text[N] = '\0';
    return out;
}

// Compares four raw bytes without a terminator; a short read counts as no match.
bool Tag(CEvoStream& in, const char* expected) {
    char tag[4] = {};
    in.Bytes(tag, 4);
    return in.Ok() && std::memcmp(tag, expected, 4) == 0;
}

void ReadBound(CEvoStream& in, BoundRecord& b) {
    in.U32();
    // Braces make the three reads run from left to right. Passing them as ordinary function
    // arguments would leave their order open and could swap the coordinates.
    b.minimum = FVEC3{in.F32(), in.F32(), in.F32()};
    b.maximum = FVEC3{in.F32(), in.F32(), in.F32()};
    for (FPLANE& p : b.planes) {
        p.normal = FVEC3{in.F32(), in.F32(), in.F32()};
        p.d = in.F32();
    }
    // Half extents and centre are not in the file, so they are worked out once the corners are
    // known.
    b.Derive();
}

void ReadSphere(CEvoStream& in, BSPHERE& s) {
    in.U32();
    s.centre = FVEC3{in.F32(), in.F32(), in.F32()};
    s.radius = in.F32();
}

bool EqualNoCaseText(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    }
    // At least one text has ended here, so the characters are equal only if both have; "(null)"
    // matches "(NULL)" but "(NUL" does not.
    return *a == *b;
}

// Logs the particular reason and gives back the code to return; the general message for
// EVO_INVALID follows from LoadEnvObjectNodes.
int Invalid(CEnvObject* first, const char* why) {
    DebugMessage("%s.evo: %s", first->GetName().c_str(), why);
    return EVO_INVALID;
}

// For key data not yet attached to a node. The matrices go back to their pool with the count they
// were taken with, so count must not change in between.
void FreeTransformData(TransformData* data) {
    if (data == nullptr) return;
    if (data->matrices != nullptr) g_MatrixPool.DeleteArray(&data->matrices, data->count);
    MEM_OWNER("EnvObjectFile", "FreeTransformData");
    delete[] data->keys;
    delete data;
}

}  // namespace evofile

TransformData* ReadTransformData(CFileCache2* file) {
    CEvoStream in(file);
    in.U32();
    const uint32_t count = in.U32();
    // The count is checked before anything is allocated, so a damaged value cannot cause a huge
    // allocation.
    if (in.Failed() || count > evofile::kMaxCount || !in.Expect(count, evofile::kKeyBytes)) return nullptr;
    MEM_OWNER("EnvObjectFile", "ReadTransformData");
    auto* data = new TransformData;
    data->count = static_cast<int32_t>(count);
    // A count of zero still returns a block, with both arrays null; a null result is kept for
    // damaged data.
    if (count > 0) {
        MEM_OWNER("EnvObjectFile", "ReadTransformData");
        data->keys = new PRSKey[count];
        data->matrices = g_MatrixPool.NewArray(static_cast<int>(count));
    }
    for (uint32_t i = 0; i < count; ++i) {
        PRSKey& key = data->keys[i];
        key.position = FVEC3{in.F32(), in.F32(), in.F32()};
        in.Skip(12);
        key.scale = FVEC3{in.F32(), in.F32(), in.F32()};
        key.rotation.x = in.F32();
        key.rotation.y = in.F32();
        key.rotation.z = in.F32();
        key.rotation.w = in.F32();
        // Matrices are built once at load time, so BuildNodeMatrices can use them without going
        // back to the keys.
        MatrixFromPRS(key, data->matrices[i]);
    }
    // Read errors are looked for once after the loop; keys filled from a failed read are thrown
    // away here with the whole block.
    if (in.Failed()) {
        evofile::FreeTransformData(data);
        return nullptr;
    }
    return data;
}

// Reads one record into current, which is already linked into the list that starts at first. The
// result tells whether another record follows, or gives an error code. On an error current may be
// partly filled, and what it has received so far stays attached to it.
int ReadInEnvObjectLevel(CFileCache2* file, CEnvObject* first, CEnvObject* current, int32_t expectedType) {
    CEvoStream in(file);
    if (!evofile::Tag(in, "EOBJ")) return EVO_INVALID;
    const uint32_t version = in.U32();
    if (in.Failed()) return EVO_INVALID;
    // The low half has to be 52 and the high half 0 or 2, so 0x00000034 and 0x00020034 pass. The
    // full value goes on to the mesh reader later.
    if ((version & 0xFFFF) != evofile::kVersion || ((version >> 16) != 0 && (version >> 16) != 2)) {
        return EVO_BAD_VERSION;
    }

    const auto recordName = evofile::ReadText<evofile::kNameBytes>(in);
    current->SetName(recordName.text);
    const auto nodeName = evofile::ReadText<evofile::kNameBytes>(in);
    current->nodeHash = in.U32();
    current->objectType = in.I32();
    if (in.Failed()) return EVO_INVALID;
    switch (expectedType) {
    case OTYPE_LANDSCAPE:
        if (current->objectType != OTYPE_LANDSCAPE) return EVO_NOT_LANDSCAPE;
        break;
    case OTYPE_ENV:
        if (current->objectType != OTYPE_ENV) return EVO_NOT_ENV;
        break;
    case OTYPE_TRANSFORMANIM:
        if (current->objectType != OTYPE_TRANSFORMANIM) return EVO_NOT_TRANSFORMANIM;
        break;
    case OTYPE_VERTEXANIM:
        if (current->objectType != OTYPE_VERTEXANIM) return EVO_NOT_VERTEXANIM;
        break;
    default:
        break;
    }

    current->objectFlags = in.U32();
    current->geometryKind = in.I32();
    in.U32();  // the two vertex-animation values: the vertex-animation block keeps its own
    in.U32();
    const int32_t fileValue = in.I32();
    // Values from -1000 to 1000 are kept and anything outside becomes 1: 1000 stays, 1001 turns
    // into 1.
    current->fileValue = (fileValue > 1000 || fileValue < -1000) ? 1 : fileValue;
    current->collisionKind = in.I32();
    current->secondCollisionValue = in.I32();
    // Has to follow the reading of objectFlags, because it replaces the connector bit from the
    // file with the one derived from the node name.
    current->ExamineNodeName(nodeName.text);

    const auto parentName = evofile::ReadText<evofile::kNameBytes>(in);
    if (in.Failed()) return EVO_INVALID;
    current->parentNode = nullptr;
    if (std::strcmp(parentName.text, "ROOT") == 0) {
        // In a landscape the later "ROOT" nodes hang from the first node; in other objects they
        // have no parent.
        if (first->objectType == OTYPE_LANDSCAPE && current != first) current->parentNode = first;
    } else {
        const uint32_t parentHash = CalcHash(parentName.text);
        // The search covers only nodes read before this one, so parents precede children in the
        // list, which BuildNodeMatrices relies on. If hashes repeat, the earliest node wins.
        for (CEnvObject* node = first; node != nullptr && node != current; node = node->nextNode) {
            if (node->nodeHash == parentHash) {
                current->parentNode = node;
                break;
            }
        }
        // A missing parent is logged but does not fail the load; the node goes on without one.
        if (current->parentNode == nullptr) {
            DebugMessage("Failed to find parent for EVO node\nObject %s\nNode %s\n,Parent %s\n",
                         first->GetName().c_str(), nodeName.text, parentName.text);
        }
    }

    // The range cannot be checked yet, as the number of nodes is known only after the last record.
    current->nodeIndex = in.I32();
    const uint32_t nameRecords = in.U32();
    if (in.Failed() || nameRecords > evofile::kMaxCount || !in.Expect(nameRecords, evofile::kNameRecordBytes)) {
        return evofile::Invalid(first, "name records run past the end of the file");
    }
    current->transformCount = static_cast<int32_t>(nameRecords);
    // Only the number of these records is kept; their contents are passed over to reach the next
    // field.
    in.Skip(static_cast<size_t>(nameRecords) * evofile::kNameRecordBytes);
    const uint32_t transformFlag = in.U32();
    in.Skip(evofile::kLongNameBytes);
    const auto shadowName = evofile::ReadText<evofile::kLongNameBytes>(in);
    if (in.Failed()) return EVO_INVALID;
    // Both texts mean that there is no shadow name, and the pointer then stays null.
    if (std::strcmp(shadowName.text, "NOSHADOW") != 0 && !evofile::EqualNoCaseText(shadowName.text, "(NULL)")) {
        MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
        current->shadowName = new char[evofile::kLongNameBytes + 1];
        std::memcpy(current->shadowName, shadowName.text, evofile::kLongNameBytes + 1);
    }

    const uint32_t treeCount = in.U32();
    const uint32_t connectorCount = in.U32();
    // Each tree entry starts with two words, so a count that needs more than 8 bytes apiece from
    // the rest of the file cannot be right.
    if (in.Failed() || treeCount > evofile::kMaxCount || !in.Expect(treeCount, 8)) {
        return evofile::Invalid(first, "collision-tree count runs past the end of the file");
    }
    current->treeCount = static_cast<int32_t>(treeCount);
    if (connectorCount > 0) {
        // The second test adds the 20 bytes of the five-slot table that follows the points.
        if (connectorCount > evofile::kMaxCount || !in.Expect(connectorCount, 12) ||
            !in.Expect(static_cast<uint64_t>(connectorCount) * 12 + 20, 1)) {
            return evofile::Invalid(first, "connectors run past the end of the file");
        }
        current->connectorCount = static_cast<int32_t>(connectorCount);
        MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
        current->connectorPoints = new FVEC3[connectorCount];
        for (uint32_t i = 0; i < connectorCount; ++i) {
            current->connectorPoints[i] = FVEC3{in.F32(), in.F32(), in.F32()};
        }
        MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
        current->connectorTable = new int32_t[kConnectorTableSize];
        for (int i = 0; i < kConnectorTableSize; ++i) {
            const int32_t entry = in.I32();
            current->connectorTable[i] = entry;
            // -1 marks a slot without a point, so with three connectors the accepted entries are
            // -1 to 2.
            if (entry < -1 || entry >= static_cast<int32_t>(connectorCount)) return EVO_INVALID;
        }
    }
    if (in.Failed()) return EVO_INVALID;

    const CRenderContext* context = ContextOrWorld(current->renderContext);
    if (context == nullptr || context->textures == nullptr || context->materials == nullptr) {
        return evofile::Invalid(first, "no texture or material manager to read the lists into");
    }
    // These readers and the stream advance the same file, so the lists have to be read exactly
    // here for the following fields to line up.
    if (!context->textures->ReadTextureList(file)) return EVO_INVALID;
    if (!context->materials->ReadMaterialList(file)) return EVO_INVALID;

    if (!in.Expect(2 * (evofile::kBoundBytes + evofile::kSphereBytes), 1)) return EVO_INVALID;
    evofile::ReadBound(in, current->nodeBounds);
    evofile::ReadSphere(in, current->nodeBounds.sphere);
    evofile::ReadBound(in, current->objectBounds);
    evofile::ReadSphere(in, current->objectBounds.sphere);
    if (in.Failed()) return EVO_INVALID;

    CRenderContext* meshContext = current->renderContext;
    // Each geometry object is stored in the node before its data is read, so after a failed read
    // it is still reachable through the node.
    switch (current->geometryKind) {
    case GEOM_VERTEXANIM:
        MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
        current->vertexAnim = new CVAnimObject(meshContext);
        if (!current->vertexAnim->Read(file)) return EVO_INVALID;
        break;
    case GEOM_SKIN:
        MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
        current->skin = new CSkinObject(meshContext);
        if (!current->skin->Read(file)) return EVO_INVALID;
        break;
    case GEOM_MESH:
    case GEOM_MESH3:
        current->mesh = g_VBufferObjectPool.New();
        current->mesh->Init(meshContext);
        if (!current->mesh->Read(file, version)) return EVO_INVALID;
        break;
    default:
        return evofile::Invalid(first, "unknown geometry kind");
    }

    const bool connector = (current->objectFlags & OBJF_CONNECTOR) != 0;
    for (uint32_t t = 0; t < treeCount; ++t) {
        const uint32_t present = in.U32();
        const uint32_t secondTree = in.U32();
        if (in.Failed()) return EVO_INVALID;
        // An absent tree consists of the two words alone, with no data to pass over.
        if (present == 0) continue;
        // Second trees and trees of vertex-animated nodes are dropped unless the record is named
        // "BIRD_STATIC"; connector nodes never keep one.
        const bool skip = ((secondTree != 0 || current->geometryKind == GEOM_VERTEXANIM) &&
                           std::strcmp(recordName.text, "BIRD_STATIC") != 0) ||
                          connector;
        if (skip) {
            // The unwanted tree still has to be read past, or the next field would start in the
            // middle of it.
            if (!SkipFBSPTree(file)) return EVO_INVALID;
            continue;
        }
        CFBSPTree* tree = ReadFBSPTree(file, "UNKNOWN-Release?",
                                       current->objectType == OTYPE_LANDSCAPE ? evofile::kLandscapeTreeOption
                                                                              : evofile::kStandardTreeOption);
        if (tree == nullptr) return EVO_INVALID;
        // When several trees are kept, the last one wins. Replacing is possible here because
        // secondTree is set only after the loop and so does not yet share this pointer.
        if (current->collisionTree != nullptr) {
            MEM_OWNER("EnvObjectFile", "ReadInEnvObjectLevel");
            delete current->collisionTree;
        }
        current->collisionTree = tree;
    }
    // From here on both pointers may own the same tree, which the release code in CEnvObject
    // allows for.
    if (current->secondTree == nullptr) current->secondTree = current->collisionTree;

    if (transformFlag != 0) {
        current->transformData = ReadTransformData(file);
        if (current->transformData == nullptr) return evofile::Invalid(first, "transform keys are damaged");
    }

    if ((current->objectFlags & OBJF_SHADOWMESH) != 0) {
        // Only objects of type OTYPE_ENV remember their shadow node; if several nodes carry the
        // flag, the last one read is kept.
        if (first->objectType == OTYPE_ENV) {
            first->shadowNode = current;
            first->objectFlags |= OBJF_HASSHADOWNODE;
        }
        // A shadow mesh casts through its faces' neighbours, worked out once here.
        if (current->mesh != nullptr) current->mesh->GenerateObjectFaceConnectivity(1);
    }

    char end[4] = {};
    in.Bytes(end, 4);
    if (in.Failed()) return EVO_INVALID;
    // Any four bytes other than "DONE" mean that another record follows.
    return std::memcmp(end, "DONE", 4) == 0 ? EVO_LAST_NODE : EVO_MORE_NODES;
}

namespace evofile {

// Widens the direct parent only, not its ancestors. A parent spanning x 0 to 4 and a node spanning
// -1 to 3 give -1 to 4, and Derive then sets the centre to 1.5 and the half extent to 2.5.
void MergeIntoParent(CEnvObject* node) {
    CEnvObject* parent = node->parentNode;
    if (parent == nullptr) return;
    BoundRecord& into = parent->nodeBounds;
    const BoundRecord& from = node->nodeBounds;
    into.minimum = FVEC3{std::min(into.minimum.x, from.minimum.x), std::min(into.minimum.y, from.minimum.y),
                         std::min(into.minimum.z, from.minimum.z)};
    into.maximum = FVEC3{std::max(into.maximum.x, from.maximum.x), std::max(into.maximum.y, from.maximum.y),
                         std::max(into.maximum.z, from.maximum.z)};
    into.Derive();
    into.sphere.Merge(from.sphere);
}

// With three nodes the indices -1, 0, 1 and 2 pass. This also keeps the matrix array in
// FinishNodes no longer than the node list.
bool NodeIndicesValid(const CEnvObject* first) {
    int count = 0;
    for (const CEnvObject* n = first; n != nullptr; n = n->nextNode) ++count;
    for (const CEnvObject* n = first; n != nullptr; n = n->nextNode) {
        if (n->nodeIndex < -1 || n->nodeIndex >= count) return false;
    }
    return true;
}

void FinishNodes(CEnvObject* first) {
    for (CEnvObject* node = first; node != nullptr; node = node->nextNode) {
        if ((node->objectFlags & OBJF_IGNORELIGHTLIST) != 0 && node->mesh != nullptr) node->mesh->MarkAlphaTested();
        if (node->transformData != nullptr) {
            DebugMessage("%s : %08x Has %d transforms", first->GetName().c_str(), node->nodeHash,
                         node->transformData->count);
        }
    }
    // Skinned nodes are deformed once at their rest pose; the scratch matrices are sized from
    // the nodes.
    bool skinned = false;
    for (CEnvObject* node = first; node != nullptr; node = node->nextNode) skinned |= node->skin != nullptr;
    if (!skinned) return;
    // The result is 0 when no node has an index, and there is then nothing to pose the skins with.
    const int entries = first->NodeMatrixCount();
    if (entries < 1) return;
    MEM_OWNER("EnvObjectFile", "FinishNodes");
    std::unique_ptr<_MATRIX[]> matrices(new _MATRIX[static_cast<size_t>(entries)]);
    // BuildNodeMatrices leaves some entries unwritten, such as those of nodes before the first
    // transform data, yet parent lookups and Deform may read them.
    for (int i = 0; i < entries; ++i) matrices[static_cast<size_t>(i)].Identity();
    CEnvObject::BuildNodeMatrices(matrices.get(), entries, first);
    for (CEnvObject* node = first; node != nullptr; node = node->nextNode) {
        if (node->skin != nullptr) node->skin->Deform(matrices.get(), static_cast<uint32_t>(entries), nullptr, 0);
    }
}

}  // namespace evofile

// Returns 1 for a complete list and 0 on failure. A failed list stays linked to first, which the
// caller has to release. Each new node is linked before its record is read, so a partly read node
// is part of that list too.
int LoadEnvObjectNodes(CEnvObject* first, CFileCache2* file, int32_t expectedType) {
    CEnvObject* current = first;
    CEnvObject* previous = nullptr;
    for (;;) {
        const int code = ReadInEnvObjectLevel(file, first, current, expectedType);
        if (code < 0) {
            switch (code) {
            case EVO_INVALID:
                DebugMessage("%s.evo has invalid data", first->GetName().c_str());
                break;
            case EVO_NOT_LANDSCAPE:
                DebugMessage("%s.evo is not expected type, expected OTYPE_LANDSCAPE", first->GetName().c_str());
                break;
            case EVO_NOT_ENV:
                DebugMessage("%s.evo is not expected type, expected OTYPE_ENV", first->GetName().c_str());
                break;
            case EVO_NOT_TRANSFORMANIM:
                DebugMessage("%s.evo is not expected type, expected OTYPE_TRANSFORMANIM", first->GetName().c_str());
                break;
            case EVO_NOT_VERTEXANIM:
                DebugMessage("%s.evo is not expected type, expected OTYPE_VERTEXANIM", first->GetName().c_str());
                break;
            default:
                break;
            }
            return 0;
        }
        if ((current->objectFlags & OBJF_BOUNDSONLY) != 0) {
            if (current == first) {
                DebugMessage("Oh No! it's a root object and a bsp mesh, what do I do??");
            } else {
                // Has to come before the node is deleted, since the parent takes over its box and
                // sphere.
                evofile::MergeIntoParent(current);
                // Nodes named as parents by later records keep the node they named; a bounds-only
                // node is never a parent of a drawn node.
                for (CEnvObject* n = first; n != nullptr; n = n->nextNode) {
                    if (n->parentNode == current) n->parentNode = current->parentNode;
                }
                // The dropped node is the tail, so clearing this link takes it out of the list
                // completely.
                previous->nextNode = nullptr;
                g_EnvObjectPool.Delete(&current);
                current = previous;
                previous = nullptr;
                // The list has no backward links, so the node before the new tail is searched from
                // the start. After dropping C from A, B, C, current is B and previous becomes A.
                for (CEnvObject* n = first; n != nullptr && n != current; n = n->nextNode) {
                    if (n->nextNode == current) previous = n;
                }
            }
        }
        // Checked after the bounds-only step, so that a final node of that kind is merged and
        // dropped as well.
        if (code == EVO_LAST_NODE) break;
        CEnvObject* next = g_EnvObjectPool.New();
        next->Init(first->renderContext);
        current->nextNode = next;
        previous = current;
        current = next;
    }
    if (!evofile::NodeIndicesValid(first)) {
        DebugMessage("%s.evo has invalid data", first->GetName().c_str());
        return 0;
    }
    evofile::FinishNodes(first);
    return 1;
}

CEnvObject* LoadEnvObject(int32_t expectedType, const char* fileName, CRenderContext* context,
                          CEnvObject* /*templateObject*/, int /*loadMode*/) {
    const uint32_t savedWord = FpuGetControlWord();
    FpuRestoreControlWord();

    char evoName[512];
    std::snprintf(evoName, sizeof evoName, "%s", fileName != nullptr ? fileName : "");
    char sourceName[512];
    std::snprintf(sourceName, sizeof sourceName, "%s", evoName);
    ChangeExtension(sourceName, sizeof sourceName, ".pi2");  // the source model; never opened
    if (!ChangeExtension(evoName, sizeof evoName, ".evo")) {
        DebugMessage("Failed to load EVO file \"%s\"", evoName);
        return nullptr;
    }
    CFileCache2* file = FileOpen(evoName, 0);
    if (file == nullptr) {
        DebugMessage("Failed to load EVO file \"%s\"", evoName);
        DebugMessage("Attempting to re-compile EVO file for \"%s\" in release build", evoName);
        return nullptr;
    }

    CEnvObject* first = g_EnvObjectPool.New();
    first->Init(context);
    const std::string baseName = SplitPathName(evoName);
    first->SetName(baseName.c_str());
    // Reading with -1 turns off the type check on each record; only the type of the first node is
    // compared with the expected one, on the next line.
    int ok = LoadEnvObjectNodes(first, file, -1);
    if (ok && expectedType != -1 && first->objectType != expectedType) ok = 0;
    // Closed before the result is looked at, so success and failure both release the file.
    FileClose(file);
    if (!ok) {
        g_EnvObjectPool.Delete(&first);
        DebugMessage("Attempting to re-compile EVO file for \"%s\" in release build", evoName);
        return nullptr;
    }
    // The object is known by its file name.
    first->SetName(baseName.c_str());
    // Needs the finished list, because the regions are gathered from the flagged nodes in it.
    if (first->objectType == OTYPE_TRANSFORMANIM) first->SetHitRegions();
    FpuSetControlWord(savedWord);
    return first;
}
