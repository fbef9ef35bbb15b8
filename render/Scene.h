// A scene of the engine root's scene list: triangle objects and work buffers, all owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Core/MemTrack.h"

class CTriObject;

class CScene {
public:
    CScene() = default;
    // Deletes the triangle objects, the last first, then frees the buffers.
    ~CScene();
    CScene(const CScene&) = delete;
    CScene& operator=(const CScene&) = delete;

    // The scene owns the object from here on.
    void AddTriObject(CTriObject* object) {
        if (object != nullptr) m_triObjects.push_back(object);
    }
    int GetTriObjectCount() const { return static_cast<int>(m_triObjects.size()); }
    CTriObject* GetTriObject(int index) const {
        return index >= 0 && index < GetTriObjectCount() ? m_triObjects[static_cast<size_t>(index)] : nullptr;
    }

    // A zeroed buffer of the given size, owned by the scene.
    uint8_t* AddBuffer(size_t bytes) {
        MEM_OWNER("Scene", "CScene::AddBuffer");
        m_buffers.push_back(std::make_unique<uint8_t[]>(bytes));
        return m_buffers.back().get();
    }
    int GetBufferCount() const { return static_cast<int>(m_buffers.size()); }

private:
    std::vector<CTriObject*> m_triObjects;
    std::vector<std::unique_ptr<uint8_t[]>> m_buffers;
};
