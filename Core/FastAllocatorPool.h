// The game's per-level pools: the name each goes by in a level's ".FAS" file, its size when the
// file does not give one, the memory category its blocks are recorded under, and its alignment.
// The order is the order of the pool lines in a ".FAS" file, so the level start sizes the pools
// (CFastAllocator<T>::AllocateHeap) and writes their lines (CFastAllocator<T>::Describe) by
// walking this table.
#pragma once

#include <cstdint>

struct FastAllocatorPool {
    const char* name;
    int defaultCapacity;
    uint32_t heapTag;
    uint32_t alignment;  // 0: the tracked operators' own alignment
};

// Index of each pool in kFastAllocatorPools.
enum FastAllocatorPoolIndex : int {
    kPoolEnvInstances = 0,
    kPoolAnimInstances,
    kPoolEnvObjects,
    kPoolVertexBuffer,
    kPoolVBufferObject,
    kPoolMatrices,
    kPoolInstanceMatrices,
    kFastAllocatorPoolCount
};

inline constexpr FastAllocatorPool kFastAllocatorPools[kFastAllocatorPoolCount] = {
    {"EnvInstances", 2000, 17, 16},      // CEnvInstance
    {"AnimInstances", 10, 17, 16},       // CAnimInstance
    {"EnvObjects", 2000, 17, 0},         // CEnvObject
    {"VertexBuffer", 2000, 11, 0},       // CVertexBuffer
    {"VBufferObject", 2000, 11, 0},      // CVBufferObject
    {"Matrices", 5000, 60, 16},          // _MATRIX: node matrices of objects and animated instances
    {"InstanceMatrices", 5000, 60, 16},  // _MATRIX: per-instance matrices
};
