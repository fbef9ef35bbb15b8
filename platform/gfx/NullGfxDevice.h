// The null graphics device: draws nothing and writes every call it receives to a trace, one
// line per call ("SetRenderState 7 1", "DrawPrimitiveUP 6 2 28", ...), so that tests of
// drawing code can check exactly what reached the device. It can simulate a lost device.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/GfxDeviceCommon.h"

namespace plat {

class NullGfxDevice : public GfxDeviceCommon, private GfxTraceSink {
public:
    NullGfxDevice(const GfxAdapter& adapter, const PresentParameters& parameters, std::FILE* traceFile,
                  int loseAfterPresents, int lostChecks);
    ~NullGfxDevice() override;

    GfxResult TestCooperativeLevel() override;

    // The trace kept in memory (the most recent million lines at most; none when the process
    // keeps no trace in memory, see KeepNullTraceInMemory).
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
    bool m_keepLines;
    std::vector<std::string> m_lines;
    int m_loseAfterPresents;
    int m_lostChecksOnLoss;
    int m_lostChecksLeft = 0;
    bool m_needsReset = false;
    int m_resetCount = 0;
    int m_presentCount = 0;
};

// Whether null devices made from now on keep their trace in memory. Only tests read that trace
// and ask for it; otherwise a device with no trace file (OSTWICK_TRACE) formats no line at all,
// so that a long headless run does not grow with every call.
void KeepNullTraceInMemory(bool keep);
bool NullTraceKeptInMemory();

// The null device made last, for tests that reach it through the object (null when none
// lives).
void SetLastNullDevice(NullGfxDevice* device);
NullGfxDevice* LastNullDevice();

}  // namespace plat
