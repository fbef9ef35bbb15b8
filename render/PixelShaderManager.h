// The program's pixel shaders in registration order: LoadShaders registers "psDot3.pso"
// (index 0, the per-pixel lighting) and "psDot3Reflect.pso" (index 1).
#pragma once

class CRenderDevice;
class CPixelShader;

class CPixelShaderManager {
public:
    enum NamedShader : int { SHADER_DOT3 = 0, SHADER_DOT3_REFLECT = 1 };

    CPixelShaderManager(CRenderDevice* device, int capacity);
    ~CPixelShaderManager();
    CPixelShaderManager(const CPixelShaderManager&) = delete;
    CPixelShaderManager& operator=(const CPixelShaderManager&) = delete;

    // Creates a shader from "shaders\<name>" in the next slot: its index, or -1 when every
    // slot is taken.
    int AddShader(const char* fileName);
    // The shader at the index; null outside the registered ones.
    CPixelShader* GetShader(int index) const;
    // 1 when both files registered, else 0.
    int LoadShaders();

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }

private:
    CRenderDevice* m_device;
    int m_capacity;
    int m_count = 0;
    CPixelShader** m_slots = nullptr;
};

// Made by the engine root; null before and after.
extern CPixelShaderManager* g_pPixelShaderManager;
