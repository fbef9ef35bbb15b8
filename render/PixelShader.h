// One pixel shader of the program: a compiled ".pso" file from the shaders folder, created on
// the device. The handle stays 0 when the device has no pixel shaders, the file cannot be read
// or the device refused the program; such a shader is never bound.
#pragma once

#include <cstdint>

class CRenderDevice;

class CPixelShader {
public:
    explicit CPixelShader(CRenderDevice* device);
    ~CPixelShader();
    CPixelShader(const CPixelShader&) = delete;
    CPixelShader& operator=(const CPixelShader&) = delete;

    // Reads "shaders\<name>" and creates the shader; always 1.
    int CreateFromFile(const char* fileName);

    void Set() const;
    // Back to the fixed texture stages.
    void Unset() const;
    void SetConstant(uint32_t firstRegister, const void* data, uint32_t registerCount) const;

    uint32_t GetHandle() const { return m_handle; }

private:
    CRenderDevice* m_device;
    uint32_t m_handle = 0;
};
