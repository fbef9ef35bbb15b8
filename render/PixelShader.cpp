/*
 * Loads one compiled shader and binds it through the graphics device, which is looked up again on
 * each call. A zero m_handle stands for "nothing created" and turns Set and the destructor's
 * delete into no-ops.
 */
#include "render/PixelShader.h"

#include <cstdio>
#include <vector>

#include "Core/DebugMessage.h"
#include "render/RenderDevice.h"
#include "render/ShaderFile.h"

CPixelShader::CPixelShader(CRenderDevice* device) : m_device(device) {}

CPixelShader::~CPixelShader() {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (m_handle != 0 && gfx) gfx->DeletePixelShader(m_handle);
}

int CPixelShader::CreateFromFile(const char* fileName) {
    char path[260];
    std::snprintf(path, sizeof path, "shaders\\%s", fileName ? fileName : "");
    std::vector<uint32_t> words;
    // An unreadable file still returns 1, so the caller keeps an object whose handle is 0.
    if (!ReadShaderFile(path, words)) return 1;
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (gfx && m_device->HasPixelShaders(1, 0)) {
        uint32_t handle = 0;
        // The result goes through a local, so m_handle is assigned only when creation succeeds.
        if (gfx->CreatePixelShader(words.data(), static_cast<uint32_t>(words.size()), handle) == plat::GFX_OK) {
            m_handle = handle;
        } else {
            DebugMessage("The device refused pixel shader %s", fileName);
        }
    }
    return 1;
}

void CPixelShader::Set() const {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    // With no handle this leaves the previously bound shader in place; it does not unbind it.
    if (m_handle != 0 && gfx) gfx->SetPixelShader(m_handle);
}

void CPixelShader::Unset() const {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    if (gfx) gfx->SetPixelShader(0);
}

void CPixelShader::SetConstant(uint32_t firstRegister, const void* data, uint32_t registerCount) const {
    plat::GfxDevice* gfx = m_device ? m_device->GetGfxDevice() : nullptr;
    // Constants go to device registers, not to this shader, so they are sent even when m_handle is
    // 0.
    if (gfx) gfx->SetPixelShaderConstant(firstRegister, data, registerCount);
}
