/*
 * Keeps a fixed-capacity table of shaders that it owns and deletes. AddShader fills slots in order
 * and nothing removes one, so an index stays valid for the manager's lifetime.
 */
#include "render/PixelShaderManager.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "render/PixelShader.h"

CPixelShaderManager* g_pPixelShaderManager = nullptr;

namespace {
// The order must match NamedShader, whose values are used as slot indices.
constexpr const char* kNamedShaders[] = {"psDot3.pso", "psDot3Reflect.pso"};
}  // namespace

CPixelShaderManager::CPixelShaderManager(CRenderDevice* device, int capacity)
    : m_device(device), m_capacity(capacity > 0 ? capacity : 0) {
    MEM_OWNER("PixelShaderManager", "CPixelShaderManager::CPixelShaderManager");
    // The extra slot keeps the array non-empty at capacity 0; AddShader stops at m_capacity and
    // never fills it.
    m_slots = new CPixelShader*[static_cast<size_t>(m_capacity) + 1]();
}

CPixelShaderManager::~CPixelShaderManager() {
    for (int i = 0; i < m_count; ++i) {
        MEM_OWNER("PixelShaderManager", "CPixelShaderManager::~CPixelShaderManager");
        delete m_slots[i];
    }
    MEM_OWNER("PixelShaderManager", "CPixelShaderManager::~CPixelShaderManager");
    delete[] m_slots;
}

int CPixelShaderManager::AddShader(const char* fileName) {
    if (m_count >= m_capacity) {
        DebugMessage("No room for pixel shader \"%s\" (%d slots)", fileName ? fileName : "", m_capacity);
        return -1;
    }
    MEM_OWNER("PixelShaderManager", "CPixelShaderManager::AddShader");
    CPixelShader* shader = new CPixelShader(m_device);
    // CreateFromFile returns 1 even when no device shader was made, so a registered slot may hold
    // a shader with handle 0.
    if (!shader->CreateFromFile(fileName)) {
        MEM_OWNER("PixelShaderManager", "CPixelShaderManager::AddShader");
        delete shader;
        return -1;
    }
    m_slots[m_count] = shader;
    return m_count++;
}

CPixelShader* CPixelShaderManager::GetShader(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    return m_slots[index];
}

int CPixelShaderManager::LoadShaders() {
    // The files land on indices 0 and 1 only if the manager is still empty. With capacity 1 the
    // first registers, the second gets -1, and the result is 0 with the first shader kept.
    for (const char* file : kNamedShaders) {
        if (AddShader(file) < 0) {
            DebugMessage("Failed to load pixel shader \"%s\"", file);
            return 0;
        }
    }
    return 1;
}
