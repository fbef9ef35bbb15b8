// Pools that live in a level's heap build their records in place in memory taken from it.
#pragma once

#include <cstddef>
#include <new>

#include "Core/MemBuffers.h"

// count objects built in place in memory taken from the arena; null when there is no arena or
// it lacks room.
template <class T>
T* CarveObjects(CLinearBuffer* arena, size_t count)
{
    void* memory = arena != nullptr ? arena->Allocate(sizeof(T) * count, alignof(T)) : nullptr;
    if (memory == nullptr) return nullptr;
    T* objects = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i) new (&objects[i]) T;
    return objects;
}
