// The program's vertex shaders: a fixed-size list in registration order, so that a shader's
// index is its place in the list. LoadShaders registers the seven named shaders (indices 0 to 6
// on an empty manager) and then the 105 light-combination shaders of the per-pixel lighting.
#pragma once

#include <cstdint>

class CRenderDevice;
class CVertexShader;

class CVertexShaderManager {
public:
    // The named shaders in registration order.
    enum NamedShader : int {
        SHADER_SKY = 0,
        SHADER_TEST = 1,
        SHADER_DOT3 = 2,
        SHADER_DOT3_REFLECT_D = 3,
        SHADER_PERTERB = 4,
        SHADER_PERTERB_FADE = 5,
        SHADER_PERTERB_FADE_D = 6,
    };
    static constexpr int kLightShaderCount = 105;

    CVertexShaderManager(CRenderDevice* device, int capacity);
    ~CVertexShaderManager();
    CVertexShaderManager(const CVertexShaderManager&) = delete;
    CVertexShaderManager& operator=(const CVertexShaderManager&) = delete;

    // Creates a shader from the file in the next slot: its index, or -1 when the file is not
    // found or every slot is taken (the count does not grow).
    int AddShader(const char* fileName, const uint32_t* declaration, uint32_t declarationWords);
    // The shader at the index modulo the count; null while the manager is empty or for a
    // negative index.
    CVertexShader* GetShader(int index) const;
    // 1 when every file registered, else 0 (the rest of the list is not tried).
    int LoadShaders();
    int RegisterLightShaders();

    int GetCount() const { return m_count; }
    int GetCapacity() const { return m_capacity; }
    // The index of the first light-combination shader, -1 until they are registered.
    int GetFirstLightShader() const { return m_firstLightShader; }
    // The light-combination shader of the letters (one per register group: 'p', 's' or 'd'),
    // or null when it is not registered.
    CVertexShader* GetLightShader(const char* letters) const;

    // The place of a light combination in the registration order (0 to 104), or -1.
    static int LightShaderPlace(const char* letters);
    // The letters of the combination at the place ("" outside 0 to 104).
    static const char* LightShaderLetters(int place);

private:
    CRenderDevice* m_device;
    int m_capacity;
    int m_count = 0;
    CVertexShader** m_slots = nullptr;
    int m_firstLightShader = -1;
};

// The declarations the game's vertex shaders are created with (words up to the end word).
struct ShaderDeclaration {
    const uint32_t* words;
    uint32_t count;
};
ShaderDeclaration SkyShaderDeclaration();
ShaderDeclaration StandardShaderDeclaration();
ShaderDeclaration BumpShaderDeclaration();

// Made by the engine root; null before and after.
extern CVertexShaderManager* g_pVertexShaderManager;
