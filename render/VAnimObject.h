// A vertex-animated object: a chain of animated parts sharing one frame count.
#pragma once

#include <cstdint>

class CFileCache2;
class CRenderContext;
class CRenderDevice;
class CTexturePage;
class CVertexAnim;

class CVAnimObject {
public:
    static constexpr uint32_t kMaxAnimations = 1024;

    explicit CVAnimObject(CRenderContext* context = nullptr);
    ~CVAnimObject();
    CVAnimObject(const CVAnimObject&) = delete;
    CVAnimObject& operator=(const CVAnimObject&) = delete;

    // 1, or 0 (reported) when a part is damaged; the parts read before stay.
    int Read(CFileCache2* handle);
    // Files each part in the order table when it must be blended, else draws it at once.
    void Draw(float frameTime, CRenderDevice* device, CTexturePage* overrideTexture);

    CVertexAnim* First() const { return m_first; }
    uint32_t FrameCount() const { return m_frameCount; }

private:
    CRenderContext* m_context = nullptr;
    uint32_t m_count = 0;
    uint32_t m_frameCount = 0;
    CVertexAnim* m_first = nullptr;
};
