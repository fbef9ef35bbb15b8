/*
 * Creates the null graphics object from the environment and lets it hand out null devices.
 * CreateNullGfxObject settles the configuration and opens the trace file, the object keeps both,
 * and CreateDevice passes the file and the loss settings to each device. The object closes the
 * file, so its devices have to be gone before it. The newest device is remembered in one pointer
 * for the whole process.
 */
#include "platform/gfx/NullGfxObject.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os/Os.h"

namespace plat {

namespace {
// Does not own the device; the constructor and destructor of NullGfxDevice keep it up to date.
NullGfxDevice* g_lastDevice = nullptr;
}  // namespace

void SetLastNullDevice(NullGfxDevice* device) { g_lastDevice = device; }
NullGfxDevice* LastNullDevice() { return g_lastDevice; }

NullGfxObject::NullGfxObject(const NullGfxConfig& config, std::FILE* traceFile)
    : m_config(config), m_traceFile(traceFile) {
    m_adapters = config.adapters;
}

NullGfxObject::~NullGfxObject() {
    // Devices flush this file in their destructors, so none may outlive the object.
    if (m_traceFile) std::fclose(m_traceFile);
}

GfxResult NullGfxObject::CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle, uint32_t behaviourFlags,
                                      PresentParameters& parameters, GfxDevice** device) {
    if (!device) return GFXERR_INVALIDCALL;
    *device = nullptr;
    const GfxAdapter* info = CheckCreation(adapter, deviceType, parameters);
    if (!info) return GFXERR_INVALIDCALL;
    // Written straight to the file because no device exists yet to trace it; the line therefore
    // does not appear in TraceLines().
    if (m_traceFile) {
        std::fprintf(m_traceFile, "CreateDevice %u %u behaviour %u %ux%u format %u windowed %d depth %u\n", adapter,
                     deviceType, behaviourFlags, parameters.backBufferWidth, parameters.backBufferHeight,
                     parameters.backBufferFormat, parameters.windowed, parameters.autoDepthStencilFormat);
    }
    *device = new NullGfxDevice(*info, parameters, m_traceFile, m_config.loseAfterPresents, m_config.lostChecks);
    return GFX_OK;
}

NullGfxDevice* NullGfxObject::LastDevice() const { return LastNullDevice(); }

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
            // Parsing into a separate object keeps the defaults intact. An empty file parses
            // without error but has no adapter, which is why the message below has to handle an
            // empty error text.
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
        // The run goes on without a trace file; the object accepts a null one.
        if (!trace) std::fprintf(stderr, "Ostwick: cannot write the graphics trace %s\n", tracePath.c_str());
    }
    return new NullGfxObject(config, trace);
}

}  // namespace plat
