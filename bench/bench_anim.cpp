// Skeletal animation: 100 animated instances of a 44-node figure evaluated per frame (layer 0
// blending from the kept pose, layer 1 playing on the upper body) against a plain loop doing
// the same key interpolations and matrix products over flat arrays; and reading the walk
// animation from its binary cache against parsing its text.
#include <benchmark/benchmark.h>

#include "Core/Hash.h"
#include "Core/MatrixMaths.h"
#include "Core/PRSKey.h"
#include "media/anim/AnimInstance.h"
#include "media/anim/AnimPRS.h"
#include "media/anim/JointTable.h"
#include "tools/animwriter/AnimWriter.h"
#include "world/EnvObject.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Poses one skeleton through CAnimInstance and through flat arrays, then times ParseText and
// ParseCache on one clip. Figure feeds all four benchmarks: its linked nodes go to the instances,
// its parent indices to the plain loop, and Description turns its bones into a clip, which Parsed
// makes into a CAnim. Instances are given plain pointers to the figure and the clips, so both must
// outlive them, and the joint tables are purged only once the instances are gone. Both posing
// loops advance half a frame per pass and count figures as items, so their rates compare directly.
constexpr int kNodes = 44;
constexpr int kInstances = 100;
constexpr int kFrames = 30;

// A figure of 44 bones: a spine of 8 above the pelvis, two arms and two legs of 8, and 10 more
// on the head and hands.
struct Figure {
    // The vectors get their full size before the body runs, because the body stores addresses of
    // elements, even of nodes[i + 1] ahead of its turn. A later resize could leave those pointers
    // dangling.
    Figure() : nodes(kNodes), keys(kNodes), matrices(kNodes) {
        for (int i = 0; i < kNodes; ++i) {
            CEnvObject& node = nodes[static_cast<size_t>(i)];
            names.push_back(i == 2 ? std::string("BIP01 SPINE") : "BONE " + std::to_string(i));
            node.nodeHash = CalcHash(names.back().c_str());
            node.nodeIndex = i;
            node.geometryKind = GEOM_MESH3;
            node.objectFlags = 0;
            // A parent always has a lower index than its child, which lets one forward pass pose
            // the figure. Nodes 0 to 11 form a single chain; from 12 on, each multiple of 4 starts
            // a new chain at node 1, so 13 hangs from 12 but 16 from 1.
            parents.push_back(i == 0 ? -1 : (i < 10 ? i - 1 : (i % 4 == 0 ? 1 : i - 1)));
            node.parentNode = i == 0 ? nullptr : &nodes[static_cast<size_t>(parents.back())];
            node.nextNode = i + 1 < kNodes ? &nodes[static_cast<size_t>(i) + 1] : nullptr;
            keys[static_cast<size_t>(i)].position = FVEC3{i < 10 ? 0.0f : 4.0f, i < 10 ? 10.0f : -3.0f, 0.0f};
            MatrixFromPRS(keys[static_cast<size_t>(i)], matrices[static_cast<size_t>(i)]);
        }
        // record only borrows the buffers of keys and matrices, and the root in turn points at
        // record, so a copied Figure would still refer to the first one's data.
        record.count = kNodes;
        record.keys = keys.data();
        record.matrices = matrices.data();
        nodes[0].transformData = &record;
    }
    // record is a member, not a heap object, and being declared last it is destroyed before nodes,
    // so the root drops its pointer first.
    ~Figure() { nodes[0].transformData = nullptr; }

    animwriter::Anim Description(float swing) const {
        animwriter::Anim anim;
        animwriter::Bounds b;
        b.maximum[1] = 180.0f;
        anim.bounds.assign(kFrames, b);
        for (int i = 0; i < kNodes; ++i) {
            animwriter::Track track;
            track.name = names[static_cast<size_t>(i)];
            for (int f = 0; f < kFrames; ++f) {
                animwriter::Key key;
                key.position[0] = keys[static_cast<size_t>(i)].position.x;
                key.position[1] = keys[static_cast<size_t>(i)].position.y;
                // The closing 0.5 makes this the half angle a unit quaternion takes, here about x:
                // with swing 0.6 and f + i = 8, sin(1.6) is about 1, angle about 0.3, and the bone
                // turns about 0.6 radians. Adding i shifts the wave from bone to bone.
                const float angle = swing * std::sin(0.2f * static_cast<float>(f + i)) * 0.5f;
                key.rotation[0] = std::sin(angle);
                key.rotation[3] = std::cos(angle);
                track.keys.push_back(key);
            }
            anim.tracks.push_back(track);
        }
        anim.events = {{1, 0.0f, {1, 0, 0}}, {1, 0.5f, {-1, 0, 0}}};
        return anim;
    }

    std::vector<CEnvObject> nodes;
    std::vector<std::string> names;
    std::vector<int> parents;
    std::vector<PRSKey> keys;
    std::vector<_MATRIX> matrices;
    TransformData record;
};

// Goes through the text form, so the clips come from the same reader that BM_ReadWalkText times.
// The caller owns the result and must keep it alive while an instance plays it.
std::unique_ptr<CAnim> Parsed(const animwriter::Anim& description) {
    auto anim = std::make_unique<CAnim>();
    anim->ParseText(animwriter::PrsText(description).c_str());
    return anim;
}

void BM_AnimInstancesEvaluate(benchmark::State& state) {
    SetJointNames(kJointBoneNames, kJointCount);
    Figure figure;
    auto walk = Parsed(figure.Description(0.6f));
    auto idle = Parsed(figure.Description(0.1f));
    auto wave = Parsed(figure.Description(1.0f));
    std::vector<CAnimInstance*> instances;
    for (int n = 0; n < kInstances; ++n) {
        CAnimInstance* instance = NewAnimInstance(nullptr, 0);
        instance->Create(0, figure.nodes.data(), walk.get(), nullptr, FVEC3{static_cast<float>(n), 0, 0}, FVEC3{},
                         "Figure");
        instance->PlayAnim(0, idle.get(), kAnimLoopForever, 1, 0.0f);  // a blend that stays half way
        // The timed loop sets only layer 1's frame; 0.5 here is the same fraction the plain loop
        // passes to PRSInterpolate for its first three nodes.
        instance->SetLayerFrame(0, 0.5f);
        instance->PlayAnim(1, wave.get(), kAnimLoopForever, 0, 3.0f);
        instances.push_back(instance);
    }
    float frame = 0.0f;
    for (auto _ : state) {
        // Steps of 0.5 are exact in a float, so the sequence 0.5, 1.0 up to 29.5, then 0, repeats
        // without drift. Every second pass falls between two keys.
        frame = std::fmod(frame + 0.5f, static_cast<float>(kFrames));
        for (CAnimInstance* instance : instances) {
            instance->layers[1].frame = frame;
            // The frame was written straight into the layer, so the instance is invalidated before
            // EvaluateSkeleton is asked for the new pose.
            instance->Invalidate();
            instance->EvaluateSkeleton(0);
        }
        benchmark::DoNotOptimize(instances.back()->worldMatrices[kNodes - 1]);
    }
    // The loop takes references because DeleteAnimInstance wants the address of the pointer
    // itself.
    for (CAnimInstance*& instance : instances) DeleteAnimInstance(&instance);
    g_JointTableList.Purge();
    g_JointTypeTableList.Purge();
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_AnimInstancesEvaluate);

// The same work over flat arrays: per node a key interpolation (from the kept pose for the lower
// body, between two keys for the upper body), the parent product, the world product and its
// inverse.
void BM_PlainLoopEvaluate(benchmark::State& state) {
    Figure figure;
    auto idle = Parsed(figure.Description(0.1f));
    auto wave = Parsed(figure.Description(1.0f));
    std::vector<PRSKey> kept(static_cast<size_t>(kNodes) * kInstances);
    std::vector<PRSKey> current(kept.size());
    std::vector<_MATRIX> model(kept.size()), world(kept.size()), inverse(kept.size());
    std::vector<_MATRIX> placement(kInstances);
    for (int n = 0; n < kInstances; ++n) {
        placement[static_cast<size_t>(n)].Identity();
        placement[static_cast<size_t>(n)].SetTranslationXYZ(static_cast<float>(n), 0, 0);
    }
    float frame = 0.0f;
    for (auto _ : state) {
        frame = std::fmod(frame + 0.5f, static_cast<float>(kFrames));
        const int i = static_cast<int>(frame);
        // Wraps so that the last key leads back to the first: frame 29.5 gives i = 29, k = 0 and t
        // = 0.5.
        const int k = (i + 1) % kFrames;
        const float t = frame - static_cast<float>(i);
        for (int n = 0; n < kInstances; ++n) {
            const size_t base = static_cast<size_t>(n) * kNodes;
            for (int j = 0; j < kNodes; ++j) {
                _MATRIX m;
                const size_t at = base + static_cast<size_t>(j);
                if (j < 3) {
                    PRSInterpolate(kept[at], idle->tracks[static_cast<size_t>(j)].keys[0], 0.5f, m, &current[at]);
                } else {
                    const std::vector<PRSKey>& keys = wave->tracks[static_cast<size_t>(j)].keys;
                    PRSInterpolate(keys[static_cast<size_t>(i)], keys[static_cast<size_t>(k)], t, m, &current[at]);
                }
                const int parent = figure.parents[static_cast<size_t>(j)];
                // The parent's model matrix is already filled in for this figure, since parents
                // come first. The product overwrites its own left operand, so MatrixMultiply has
                // to allow that.
                if (parent >= 0) MatrixMultiply(m, m, model[base + static_cast<size_t>(parent)]);
                model[at] = m;
                MatrixMultiply(world[at], m, placement[static_cast<size_t>(n)]);
                MatrixInverse(inverse[at], nullptr, world[at]);
            }
        }
        benchmark::DoNotOptimize(world.back());
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_PlainLoopEvaluate);

void BM_ReadWalkText(benchmark::State& state) {
    Figure figure;
    const std::string text = animwriter::PrsText(figure.Description(0.6f));
    for (auto _ : state) {
        CAnim anim;
        benchmark::DoNotOptimize(anim.ParseText(text.c_str()));
    }
    // Bytes are counted in the text's own size, and the cache benchmark counts its own, so compare
    // the two readers by time per iteration, not by bytes per second.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadWalkText);

void BM_ReadWalkCache(benchmark::State& state) {
    Figure figure;
    const std::vector<uint8_t> bytes = animwriter::PrbBytes(figure.Description(0.6f));
    for (auto _ : state) {
        // A fresh CAnim per pass means construction and destruction are timed along with the read,
        // as in the text benchmark.
        CAnim anim;
        benchmark::DoNotOptimize(anim.ParseCache(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadWalkCache);

}  // namespace

BENCHMARK_MAIN();
