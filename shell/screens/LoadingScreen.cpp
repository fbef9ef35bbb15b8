/*
 * Shows the stage picture once per showing: m_drawn makes further Draw calls return at once until
 * PrepareLoading clears it. The bitmap is loaded, presented and unloaded within a single Draw.
 */
#include "shell/screens/LoadingScreen.h"

#include "Core/MemBuffers.h"
#include "render/RenderDevice.h"
#include "shell/StageSequencer.h"
#include "shell/gui/GUIBitmap.h"

void CLoadingScreen::PrepareLoading() { m_drawn = 0; }

void CLoadingScreen::ReportProgress(int32_t, int32_t) {}

void CLoadingScreen::Draw() {
    if (m_drawn) return;
    // Everything read for the picture is dropped again at the end.
    const int mark = g_pGlobalHeap ? g_pGlobalHeap->PushMark() : -1;
    const bool blank = g_stageSequencer.HasFlag(SF_NOBACKDROP);
    CGUIBitmap* bitmap = blank ? nullptr : GetBitmap();
    if (bitmap) bitmap->LoadBitmapA();
    if (CRenderDevice* device = ReadyRenderDevice()) {
        device->SetFogEnable(0);
        // The previous filtering setting is kept so that it can be put back after the last
        // Present.
        const int bilinear = device->SetBilinearFiltering(0);
        device->SetClearColour(0xFF000000);
        // Twice: both buffers of the swap chain hold the picture.
        for (int frame = 0; frame < 2; ++frame) {
            device->BeginScene();
            device->Clear(1);
            device->SetAlphaBlend(0);
            device->SetAlphaBlend(1);
            if (!blank) CGUIScreen::Draw();
            device->EndScene();
            device->Present();
        }
        device->Present();
        device->SetBilinearFiltering(bilinear);
    }
    if (bitmap) bitmap->UnloadBitmap();
    // Comes after the unload, because the mark was taken before the bitmap was loaded.
    if (g_pGlobalHeap && mark >= 0) g_pGlobalHeap->PopToMark(mark);
    // Set even when no device was ready, so the picture is not tried again in this showing.
    m_drawn = 1;
}
