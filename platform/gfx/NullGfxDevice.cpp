#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/gfx/NullGfx.h"
#include "platform/os/Os.h"

namespace plat {

namespace {
constexpr size_t kMaxTraceLines = 1000000;
NullGfxDevice* g_lastDevice = nullptr;
}  // namespace

NullGfxDevice::NullGfxDevice(const GfxAdapter& adapter, const PresentParameters& parameters, std::FILE* traceFile,
                             int loseAfterPresents, int lostChecks)
    : GfxDeviceCommon(adapter, parameters),
      m_traceFile(traceFile),
      m_loseAfterPresents(loseAfterPresents),
      m_lostChecksOnLoss(lostChecks) {
    SetTraceSink(this);
    g_lastDevice = this;
}

NullGfxDevice::~NullGfxDevice() {
    if (g_lastDevice == this) g_lastDevice = nullptr;
    if (m_traceFile) std::fflush(m_traceFile);
}

void NullGfxDevice::TraceLine(const char* line) {
    if (m_lines.size() >= kMaxTraceLines) m_lines.erase(m_lines.begin(), m_lines.begin() + kMaxTraceLines / 2);
    m_lines.emplace_back(line);
    if (m_traceFile) {
        std::fputs(line, m_traceFile);
        std::fputc('\n', m_traceFile);
    }
}

std::vector<std::string> NullGfxDevice::TraceLinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : m_lines) {
        if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    }
    return found;
}

void NullGfxDevice::SimulateLost(int lostChecks) {
    m_lostChecksLeft = lostChecks < 1 ? 1 : lostChecks;
    m_needsReset = true;
}

GfxResult NullGfxDevice::DoCooperativeLevel() {
    if (m_lostChecksLeft > 0) return GFXERR_DEVICELOST;
    if (m_needsReset) return GFXERR_DEVICENOTRESET;
    return GFX_OK;
}

GfxResult NullGfxDevice::TestCooperativeLevel() {
    const GfxResult result = GfxDeviceCommon::TestCooperativeLevel();
    if (m_lostChecksLeft > 0) --m_lostChecksLeft;
    return result;
}

GfxResult NullGfxDevice::DoReset(const PresentParameters&) {
    if (m_lostChecksLeft > 0) return GFXERR_DEVICELOST;
    m_needsReset = false;
    ++m_resetCount;
    return GFX_OK;
}

GfxResult NullGfxDevice::DoPresent() {
    ++m_presentCount;
    if (m_loseAfterPresents >= 0 && m_presentCount == m_loseAfterPresents) SimulateLost(m_lostChecksOnLoss);
    if (m_traceFile) std::fflush(m_traceFile);
    return GFX_OK;
}

// ---- Object ---------------------------------------------------------------------------------

NullGfxObject::NullGfxObject(const NullGfxConfig& config, std::FILE* traceFile)
    : m_config(config), m_traceFile(traceFile) {
    m_adapters = config.adapters;
}

NullGfxObject::~NullGfxObject() {
    if (m_traceFile) std::fclose(m_traceFile);
}

GfxResult NullGfxObject::CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle, uint32_t behaviourFlags,
                                      PresentParameters& parameters, GfxDevice** device) {
    if (!device) return GFXERR_INVALIDCALL;
    *device = nullptr;
    const GfxAdapter* info = CheckCreation(adapter, deviceType, parameters);
    if (!info) return GFXERR_INVALIDCALL;
    if (m_traceFile) {
        std::fprintf(m_traceFile, "CreateDevice %u %u behaviour %u %ux%u format %u windowed %d depth %u\n", adapter,
                     deviceType, behaviourFlags, parameters.backBufferWidth, parameters.backBufferHeight,
                     parameters.backBufferFormat, parameters.windowed, parameters.autoDepthStencilFormat);
    }
    *device = new NullGfxDevice(*info, parameters, m_traceFile, m_config.loseAfterPresents, m_config.lostChecks);
    return GFX_OK;
}

NullGfxDevice* NullGfxObject::LastDevice() const { return g_lastDevice; }

NullGfxObject* CreateNullGfxObject() {
    NullGfxConfig config = DefaultNullGfxConfig();
    const std::string configPath = EnvText("OSTWICK_GFX_CONFIG");
    if (!configPath.empty()) {
        std::ifstream file(configPath);
        std::stringstream text;
        std::string error;
        if (!file) {
            std::fprintf(stderr, "Ostwick: cannot read the graphics configuration %s; using the defaults\n",
                         configPath.c_str());
        } else {
            text << file.rdbuf();
            NullGfxConfig read;
            if (ParseNullGfxConfig(text.str(), read, error) && !read.adapters.empty()) {
                config = read;
            } else {
                std::fprintf(stderr, "Ostwick: %s (%s); using the default null device\n",
                             error.empty() ? "no adapter in the graphics configuration" : error.c_str(),
                             configPath.c_str());
            }
        }
    }
    std::FILE* trace = nullptr;
    const std::string tracePath = EnvText("OSTWICK_TRACE");
    if (!tracePath.empty()) {
        trace = std::fopen(tracePath.c_str(), "w");
        if (!trace) std::fprintf(stderr, "Ostwick: cannot write the graphics trace %s\n", tracePath.c_str());
    }
    return new NullGfxObject(config, trace);
}

}  // namespace plat
