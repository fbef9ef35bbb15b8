// One vertex shader of the program: a compiled ".vso" file created on the device with a vertex
// declaration. The handle stays 0 when the device has no vertex shaders or refused the program;
// such a shader is never bound.
#pragma once

#include <cstdint>

#include "platform/gfx/GfxResources.h"

class CRenderDevice;

class CVertexShader {
public:
    explicit CVertexShader(CRenderDevice* device);
    ~CVertexShader();
    CVertexShader(const CVertexShader&) = delete;
    CVertexShader& operator=(const CVertexShader&) = delete;

    // Finds the file on the search paths and creates the shader with the declaration (words up
    // to and including the end word). 0 when the file is not found; 1 otherwise, even when the
    // device makes no shader of it.
    int CreateFromFile(const char* fileName, const uint32_t* declaration, uint32_t declarationWords);

    void Set() const;
    // Back to the mesh vertex format (XYZ | NORMAL | DIFFUSE | TEX1).
    void Unset() const;
    void SetConstant(uint32_t firstRegister, const void* data, uint32_t registerCount) const;

    uint32_t GetHandle() const { return m_handle; }

private:
    CRenderDevice* m_device;
    uint32_t m_handle = 0;
};

// Fills one four-float constant register.
inline void SetShaderVector(float out[4], float x, float y, float z, float w) {
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}
