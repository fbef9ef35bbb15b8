// One GUI frame (UpdateGUIFrame and RenderGUIFrame) of the demo layouts' title and HUD screens on
// the null device (keeping no record of its calls, as the game runs it), against drawing the
// same sprites and texts straight through the sprite and text renderers in the same run: the
// GUI's renderer is wrapped so that one frame's sprite, text and state calls are recorded, and
// the baseline replays them on the real renderers. The last lines give the ratio for each
// screen; the goal is at most 1.5. Needs the demo data (bin/data beside the program).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "Core/Catalogue.h"
#include "Core/Files.h"
#include "Core/Locale.h"
#include "platform/os/Os.h"
#include "render/RenderCamera.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "shell/GameSystem.h"
#include "shell/gui/GUI.h"
#include "shell/gui/GUIDeviceRenderer.h"
#include "shell/gui/GUIHooks.h"
#include "shell/gui/GUIRenderer.h"
#include "shell/gui/GUIScreen.h"
#include "shell/gui/GUISpriteSheet.h"
#include "shell/gui/GUITextRenderer.h"
#include "shell/screens/GameControlFactory.h"
#include "shell/screens/GuiSetup.h"
#include "shell/screens/ScreenIds.h"

namespace {

using Calls = std::vector<std::function<void()>>;
// While set, the wrapped renderers record each drawing call of the frame.
Calls* g_recording = nullptr;

// Stands in for a real sheet: size and offset queries are only passed on, while scale, colour and
// drawing calls are also recorded, because a later draw depends on the scale and colour set before
// it. The recorded closures hold this wrapper's address, so the sheet must stay alive for as long
// as they are replayed.
class RecordingSheet : public CGUISpriteSheet {
public:
    // Takes ownership of the real sheet, which the destructor deletes, so nobody else may delete
    // it.
    explicit RecordingSheet(CGUISpriteSheet* real) : m_real(real) {}
    ~RecordingSheet() override { delete m_real; }
    int GetSpriteCount() const override { return m_real->GetSpriteCount(); }
    int GetWidth(int s) const override { return m_real->GetWidth(s); }
    int GetHeight(int s) const override { return m_real->GetHeight(s); }
    int GetXOffset(int s) const override { return m_real->GetXOffset(s); }
    int GetYOffset(int s) const override { return m_real->GetYOffset(s); }
    uint32_t GetNameHash(int s) const override { return m_real->GetNameHash(s); }
    void SetScale(float percent) override {
        // The arguments are captured by value because the closure runs long after this call has
        // returned. It calls m_real and not the wrapper, so a replay carries no forwarding cost
        // and cannot record itself again.
        Record([=, this] { m_real->SetScale(percent); });
        m_real->SetScale(percent);
    }
    void SetScaleXY(float x, float y, int mode) override {
        Record([=, this] { m_real->SetScaleXY(x, y, mode); });
        m_real->SetScaleXY(x, y, mode);
    }
    float GetSpriteWidth(int s) const override { return m_real->GetSpriteWidth(s); }
    float GetSpriteHeight(int s) const override { return m_real->GetSpriteHeight(s); }
    void SetColour(uint32_t argb) override {
        Record([=, this] { m_real->SetColour(argb); });
        m_real->SetColour(argb);
    }
    void DrawRotatedAt(int s, int x, int y, float angle) override {
        Record([=, this] { m_real->DrawRotatedAt(s, x, y, angle); });
        m_real->DrawRotatedAt(s, x, y, angle);
    }
    void DrawRotated(int s, int l, int t, int r, int b, float u0, float v0, float u1, float v1, float angle) override {
        Record([=, this] { m_real->DrawRotated(s, l, t, r, b, u0, v0, u1, v1, angle); });
        m_real->DrawRotated(s, l, t, r, b, u0, v0, u1, v1, angle);
    }

private:
    // Only a recorded frame keeps the call: the timed frames pay for no copy of it.
    template <class Call>
    static void Record(Call&& call) {
        // The closure turns into a std::function only inside this test. With g_recording null, a
        // timed frame pays for the pointer test and a few captured values.
        if (g_recording) g_recording->push_back(std::forward<Call>(call));
    }
    CGUISpriteSheet* m_real;
};

// Does for a font what RecordingSheet does for a sheet, and owns the real renderer in the same
// way. Line heights and measured widths are answered but not recorded, so their cost counts on the
// GUI's side of the ratio alone.
class RecordingText : public CGUITextRenderer {
public:
    explicit RecordingText(CGUITextRenderer* real) : m_real(real) {}
    ~RecordingText() override { delete m_real; }
    void SetScale(float percent) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetScale(percent); });
        m_real->SetScale(percent);
    }
    void SetColour(uint32_t argb) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetColour(argb); });
        m_real->SetColour(argb);
    }
    int GetLineHeight() const override { return m_real->GetLineHeight(); }
    int MeasureLine(const char16_t* text) override { return m_real->MeasureLine(text); }
    int PrintFormatted(const char16_t* text, const GUIRect* rect, uint32_t alignment, uint32_t style, int filtered,
                       GUIRect* outRect, int fitLines, const char16_t** continuation, int cursor) override {
        // Only drawing calls are replayed; a measurement draws nothing.
        if (g_recording && !outRect && text && rect) {
            // The text and the rectangle belong to the caller and may change or vanish after the
            // frame, so the closure keeps its own copies of both.
            const std::u16string copy(text);
            const GUIRect where = *rect;
            // The replay passes null for outRect and continuation: the first is null here anyway,
            // and the second would point at a variable of a caller that has long returned. The
            // closure drops the return value too.
            g_recording->push_back([=, this] {
                m_real->PrintFormatted(copy.c_str(), &where, alignment, style, filtered, nullptr, fitLines, nullptr,
                                       cursor);
            });
        }
        // The real call gets the caller's own pointers, so the GUI sees the same results and
        // continuation as without the wrapper.
        return m_real->PrintFormatted(text, rect, alignment, style, filtered, outRect, fitLines, continuation, cursor);
    }

private:
    CGUITextRenderer* m_real;
};

// The renderer given to the GUI. It records state changes and direct drawing itself, and wraps
// each sheet and font it loads so that their calls join the same list in the order they were made.
// It does not own m_real, which Demo keeps in deviceRenderer.
class RecordingRenderer : public CGUIRenderer {
public:
    explicit RecordingRenderer(CGUIRenderer* real) : m_real(real) {}
    void GetRenderSize(int32_t& w, int32_t& h) override { m_real->GetRenderSize(w, h); }
    void GetViewport(int32_t& x, int32_t& y, int32_t& w, int32_t& h) override { m_real->GetViewport(x, y, w, h); }
    // The caller gets the real renderer's return value, but the replay ignores it. A later call
    // that puts an earlier mode back is recorded with that mode as its argument, so the replay
    // passes through the same states.
    int SetShaderMode(int mode) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetShaderMode(mode); });
        return m_real->SetShaderMode(mode);
    }
    int SetFiltering(int on) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetFiltering(on); });
        return m_real->SetFiltering(on);
    }
    int SetAlphaBlend(int on) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetAlphaBlend(on); });
        return m_real->SetAlphaBlend(on);
    }
    int SetDepthTest(int on) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->SetDepthTest(on); });
        return m_real->SetDepthTest(on);
    }
    void DrawLine(float x0, float y0, float x1, float y1, uint32_t argb) override {
        if (g_recording) g_recording->push_back([=, this] { m_real->DrawLine(x0, y0, x1, y1, argb); });
        m_real->DrawLine(x0, y0, x1, y1, argb);
    }
    // Only the page's address is captured, so the page must still exist when the call is replayed.
    void DrawTiledTexture(CTexturePage* page, float x, float y, float w, float h, uint32_t argb, float ox, float oy,
                          float px, float py, float angle, float sx, float sy) override {
        if (g_recording) {
            g_recording->push_back(
                [=, this] { m_real->DrawTiledTexture(page, x, y, w, h, argb, ox, oy, px, py, angle, sx, sy); });
        }
        m_real->DrawTiledTexture(page, x, y, w, h, argb, ox, oy, px, py, angle, sx, sy);
    }
    // A failed load stays null, so the GUI sees the failure as it would without the wrapper.
    // Otherwise the wrapper takes over the real sheet, and deleting the wrapper deletes both.
    CGUISpriteSheet* LoadSpriteSheet(const char* fileName) override {
        CGUISpriteSheet* real = m_real->LoadSpriteSheet(fileName);
        return real ? new RecordingSheet(real) : nullptr;
    }
    CGUITextRenderer* LoadFont(const char* name) override {
        CGUITextRenderer* real = m_real->LoadFont(name);
        return real ? new RecordingText(real) : nullptr;
    }
    // Pictures and texture pages are handed out unwrapped. Only calls made on this renderer, its
    // sheets and its fonts reach the recording.
    CGUIPicture* LoadPicture(const char* fileName) override { return m_real->LoadPicture(fileName); }
    CTexturePage* AddTexture(const char* fileName) override { return m_real->AddTexture(fileName); }
    bool GetTextureSize(const CTexturePage* page, uint32_t& w, uint32_t& h) override {
        return m_real->GetTextureSize(page, w, h);
    }

private:
    CGUIRenderer* m_real;
};

// Everything a GUI frame needs, in one heap object that must not move: global pointers, the device
// renderer and the recorded closures all hold addresses inside it or of things it owns.
struct Demo {
    CRenderDevice device;
    CRenderCamera camera;
    CTextureManager interfaceTextures;
    CTextureManager worldTextures;
    // The device renderer is given the address of this pointer, not its value.
    CTextureManager* currentWorldTextures = &worldTextures;
    std::unique_ptr<CGUIDeviceRenderer> deviceRenderer;
    std::unique_ptr<RecordingRenderer> renderer;
    CLocale locale;
    CGUI gui;
    std::string error;
};

// Never returns null. On failure it stops early with error set and the rest not set up, so callers
// must look at error before they use the GUI.
Demo* MakeDemo() {
    auto* demo = new Demo;
    const std::string data = plat::ProgramDirectory() + "/data";
    if (!std::filesystem::exists(data + "/catalog.dat")) {
        demo->error = "the demo data are not built (" + data + ")";
        return demo;
    }
    // Changes the directory for the whole process, before the loads below, which name their files
    // without a path.
    std::filesystem::current_path(data);
    plat::FlushPathCache();
    SetWorkDirectory();
    if (!GetFileCache()) InitialiseFileCaches();
    SetFilingFlags(FILING_FROM_CATALOG);
    OpenCatalog(0, nullptr, 0, 0);
    // Must come before Create. The last argument overwrites a value already in the environment, so
    // the run uses the null device whatever the shell had set.
    setenv("OSTWICK_GFX", "null", 1);
    if (!demo->device.Create(nullptr, nullptr, nullptr, 1)) {
        demo->error = "the null render device could not be created";
        return demo;
    }
    g_pRenderDevice = &demo->device;
    demo->locale.SetLocaleFile("GenStrs.loc", 0);
    g_pLocale = &demo->locale;
    demo->deviceRenderer = std::make_unique<CGUIDeviceRenderer>(&demo->device, &demo->camera, &demo->interfaceTextures,
                                                                &demo->currentWorldTextures);
    demo->renderer = std::make_unique<RecordingRenderer>(demo->deviceRenderer.get());
    // The GUI gets the wrapper, not the device renderer, and gets it before the layouts load. A
    // sheet or font loaded through the bare renderer would never show up in the recording.
    g_pGUIRenderer = demo->renderer.get();
    g_pGUI = &demo->gui;
    g_GUIScreenFactoryHook = CreateScreenCallback;
    g_GUIControlFactoryHook = CreateCtrlCallback;
    demo->gui.ResetScreenSizeAndScreen();
    for (const char* name : {"OW_FrontEnd.gui", "Notebook.gui", "OW_Ingame.gui", "OW_Loading.gui", "OW_PC.gui"}) {
        demo->gui.Load(name);
    }
    // Runs once after all five layouts are loaded, and before the sizes are refreshed from the
    // textures.
    demo->interfaceTextures.LoadTextures(nullptr);
    demo->gui.RefreshTextureSizes();
    return demo;
}

// Built on first use and shared by both benchmarks. It is never deleted, so the globals that point
// into it stay valid until the process ends.
Demo& TheDemo() {
    static Demo* demo = MakeDemo();
    return *demo;
}

// Makes the screen current and lets a frame pass, so that it acts and draws as in play.
CGUIScreen* Enter(Demo& demo, uint32_t id) {
    // An unknown identifier gives null, which goes back to the caller to be reported as a missing
    // screen.
    CGUIScreen* screen = demo.gui.Screens().FindScreen(id);
    demo.gui.SetCurrentScreen(screen);
    UpdateGUIFrame();
    return screen;
}

// Seconds of processor time used by the calling thread, so time spent waiting while other programs
// run is not counted. Only differences between two readings mean anything.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Blocks of GUI frames and of replays of one frame's recorded calls take turns, each timed on the
// thread's own processor clock, so that the machine's load falls on both alike.
void CompareWithStraightDrawing(benchmark::State& state, uint32_t id) {
    Demo& demo = TheDemo();
    // The error is tested first, so Enter never touches a demo that was only partly set up. An
    // empty error inside the branch therefore means that the screen was not found.
    if (!demo.error.empty() || !Enter(demo, id)) {
        state.SkipWithError(demo.error.empty() ? "the screen is not in the layouts" : demo.error.c_str());
        return;
    }
    Calls calls;
    // Records the drawing of one frame without its update. The pointer must be null again before
    // the timed loop, or each timed frame would add its calls to the list and lengthen the replay.
    g_recording = &calls;
    RenderGUIFrame();
    g_recording = nullptr;
    constexpr int kBlock = 50;
    double gui = 0.0, straight = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        for (int f = 0; f < kBlock; ++f) {
            // Both halves open and close a scene for each frame, so that cost falls on both sides.
            demo.device.BeginScene();
            UpdateGUIFrame();
            RenderGUIFrame();
            demo.device.EndScene();
        }
        const double middle = ThreadSeconds();
        for (int f = 0; f < kBlock; ++f) {
            demo.device.BeginScene();
            // The calls run in recorded order, because each draw relies on the state calls before
            // it.
            for (const auto& call : calls) call();
            demo.device.EndScene();
        }
        // The middle reading ends one half and starts the other. With readings of 1.000, 1.006 and
        // 1.010 s, the GUI gets 6 ms and the replay 4 ms, a ratio of 1.5.
        straight += ThreadSeconds() - middle;
        gui += middle - start;
    }
    // Frames in each half, not in both: 20 iterations make 1000, so 0.03 s of GUI time is 30 us
    // per frame.
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["calls"] = static_cast<double>(calls.size());
    state.counters["gui_us"] = gui * 1e6 / frames;
    state.counters["straight_us"] = straight * 1e6 / frames;
    state.counters["ratio"] = straight > 0.0 ? gui / straight : 0.0;
}

void BM_TitleFrame(benchmark::State& state) { CompareWithStraightDrawing(state, screen_id::kTitle); }
void BM_HudFrame(benchmark::State& state) { CompareWithStraightDrawing(state, screen_id::kHUD); }
BENCHMARK(BM_TitleFrame)->MinTime(1.0);
BENCHMARK(BM_HudFrame)->MinTime(1.0);

// Prints each screen's ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the ratios while the base class prints its table. A run without the counter, such as
    // one skipped with an error, adds no line at the end.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            if (ratio != run.counters.end()) m_ratios.emplace_back(run.run_name.function_name, ratio->second.value);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, ratio] : m_ratios) {
            std::printf("%s: GUI frame / straight drawing = %.2f (goal: at most 1.5)\n", name.c_str(), ratio);
        }
    }

private:
    std::vector<std::pair<std::string, double>> m_ratios;
};

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the run can be given its own reporter.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
