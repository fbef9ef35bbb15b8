/*
 * Turns a compiled shader file into a handle on the device, binds it and feeds its constants.
 * CreateFromFile has to have made a handle before Set does anything. The graphics device is asked
 * for anew on each call, and without one the device work is skipped.
 */
#include "render/VertexShader.h"

#include <vector>

#include "Core/DebugMessage.h"
#include "Core/Files.h"
#include "render/RenderDevice.h"
#include "render/ShaderFile.h"

CVertexShader::CVertexShader(CRenderDevice* device) : m_device(device) {}

CVertexShader::~CVertexShader() {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (m_handle != 0 && gfx) gfx->DeleteVertexShader(m_handle);
}

int CVertexShader::CreateFromFile(const char* fileName, const uint32_t* declaration, uint32_t declarationWords) {
    const char* path = FindFile(fileName, 0);
    if (!path) {
        DebugMessage("Unable to load vertex shader source");
        return 0;
    }
    std::vector<uint32_t> words;
    // A file that is found but cannot be read still gives 1, with the handle left at 0, so its
    // shader keeps a place in the manager's list.
    if (!ReadShaderFile(path, words)) return 1;
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (gfx && m_device->HasVertexShaders(1, 0, 28)) {
        uint32_t handle = 0;
        if (gfx->CreateVertexShader(declaration, declarationWords, words.data(), static_cast<uint32_t>(words.size()),
                                    handle, 0) == plat::GFX_OK) {
            m_handle = handle;
        } else {
            DebugMessage("The device refused vertex shader %s", fileName);
        }
    }
    return 1;
}

// Through the render device, so that its record of the current shader stays true.
void CVertexShader::Set() const {
    if (m_handle != 0 && m_device && m_device->GetGfxDevice()) m_device->SetVertexShader(m_handle);
}

void CVertexShader::Unset() const {
    // Needs no handle, so the mesh format comes back even after a Set that bound nothing.
    if (m_device && m_device->GetGfxDevice()) m_device->SetVertexShader(CRenderDevice::kMeshFvf);
}

void CVertexShader::SetConstant(uint32_t firstRegister, const void* data, uint32_t registerCount) const {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (gfx) gfx->SetVertexShaderConstant(firstRegister, data, registerCount);
}
