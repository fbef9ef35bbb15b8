// The null graphics backend: a device that draws nothing and writes every call it receives to a
// trace, one line per call ("SetRenderState 7 1", "DrawPrimitiveUP 6 2 28", ...), so that
// tests of drawing code can check exactly what reached the device. Its adapters, display modes
// and capabilities come from a small text file, and it can simulate a lost device.
//
// Configuration text, one directive a line, '#' starts a comment; numbers are decimal or 0x hex,
// formats are numbers or names without the prefix (X8R8G8B8, R5G6B5, DXT1, D24S8, ...):
//   adapter <vendor id> <device id> <description ...>   starts an adapter (the defaults below)
//   driver <name>
//   desktop <width> <height> <format>
//   mode <width> <height> <refresh> <format>           a full-screen mode, in listing order
//   nomodes                                            forgets the modes listed so far
//   caps <field> <value>                                one field of the capability record
//                                                       (names as in GfxCaps, e.g. rasterCaps)
//   display-formats <format> ...                        replaces the list; also
//   texture-formats, cube-formats, depth-formats
//   windowed <0|1>                                      whether the adapter renders windowed
//   lose <after presents> <lost checks>                 the device is lost after that many
//                                                       presents, for that many checks
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceCommon.h"
#include "platform/gfx/GfxObjectCommon.h"

namespace plat {

struct NullGfxConfig {
    std::vector<GfxAdapter> adapters;
    int loseAfterPresents = -1;  // -1: never
    int lostChecks = 0;
};

// One adapter with 640x480, 800x600 and 1024x768 in 16 and 32 bits, the capabilities of a
// capable fixed-function card of the time (four simultaneous textures, no shaders).
GfxAdapter DefaultNullAdapter();
NullGfxConfig DefaultNullGfxConfig();
// Reads configuration text; false with a message naming the line for anything it cannot read.
bool ParseNullGfxConfig(const std::string& text, NullGfxConfig& config, std::string& error);

class NullGfxDevice : public GfxDeviceCommon, private GfxTraceSink {
public:
    NullGfxDevice(const GfxAdapter& adapter, const PresentParameters& parameters, std::FILE* traceFile,
                  int loseAfterPresents, int lostChecks);
    ~NullGfxDevice() override;

    GfxResult TestCooperativeLevel() override;

    // The trace kept in memory (the most recent million lines at most).
    const std::vector<std::string>& TraceLines() const { return m_lines; }
    void ClearTrace() { m_lines.clear(); }
    // Lines of the trace that begin with the text.
    std::vector<std::string> TraceLinesStartingWith(const std::string& prefix) const;

    // The device is lost now: TestCooperativeLevel reports GFXERR_DEVICELOST for the next
    // lostChecks calls (at least one), then GFXERR_DEVICENOTRESET until Reset is called.
    void SimulateLost(int lostChecks);
    bool IsLost() const { return m_lostChecksLeft > 0 || m_needsReset; }
    int ResetCount() const { return m_resetCount; }
    int PresentCount() const { return m_presentCount; }

protected:
    GfxResult DoCooperativeLevel() override;
    GfxResult DoReset(const PresentParameters& parameters) override;
    GfxResult DoPresent() override;

private:
    void TraceLine(const char* line) override;

    std::FILE* m_traceFile;
    std::vector<std::string> m_lines;
    int m_loseAfterPresents;
    int m_lostChecksOnLoss;
    int m_lostChecksLeft = 0;
    bool m_needsReset = false;
    int m_resetCount = 0;
    int m_presentCount = 0;
};

class NullGfxObject : public GfxObjectCommon {
public:
    // The trace file (or null) is shared by the devices and closed with the object.
    NullGfxObject(const NullGfxConfig& config, std::FILE* traceFile);
    ~NullGfxObject() override;

    GfxResult CreateDevice(uint32_t adapter, uint32_t deviceType, WindowHandle focusWindow, uint32_t behaviourFlags,
                           PresentParameters& parameters, GfxDevice** device) override;

    // The device made last (null when none was made or it was released).
    NullGfxDevice* LastDevice() const;

private:
    NullGfxConfig m_config;
    std::FILE* m_traceFile;
};

// The run's null object: configuration from OSTWICK_GFX_CONFIG (reported on stderr and replaced
// by the defaults when it cannot be read), trace file from OSTWICK_TRACE.
NullGfxObject* CreateNullGfxObject();

}  // namespace plat
