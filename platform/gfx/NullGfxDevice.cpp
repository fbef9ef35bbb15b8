/*
 * Simulates a graphics device that draws nothing: it receives trace lines as the sink of its own
 * base class, and plays through the loss and recovery of a device. A loss is held in two members,
 * a count of checks still to fail and a flag that a reset is due; DoPresent or SimulateLost starts
 * it, TestCooperativeLevel counts it down and DoReset ends it.
 */
#include <cstdio>

#include "platform/gfx/NullGfxDevice.h"

namespace plat {

namespace {
constexpr size_t kMaxTraceLines = 1000000;
bool g_keepNullTrace = false;
}  // namespace

void KeepNullTraceInMemory(bool keep) { g_keepNullTrace = keep; }
bool NullTraceKeptInMemory() { return g_keepNullTrace; }

// Whether lines are kept is decided here for the device's whole life; a later
// KeepNullTraceInMemory affects only devices made afterwards.
NullGfxDevice::NullGfxDevice(const GfxAdapter& adapter, const PresentParameters& parameters, std::FILE* traceFile,
                             int loseAfterPresents, int lostChecks)
    : GfxDeviceCommon(adapter, parameters),
      m_traceFile(traceFile),
      m_keepLines(g_keepNullTrace),
      m_loseAfterPresents(loseAfterPresents),
      m_lostChecksOnLoss(lostChecks) {
    // With nowhere to write the trace, the device formats none of it.
    if (m_traceFile || m_keepLines) SetTraceSink(this);
    SetLastNullDevice(this);
}

NullGfxDevice::~NullGfxDevice() {
    // A newer device may have taken the place already, and clearing it then would lose a device
    // that still lives.
    if (LastNullDevice() == this) SetLastNullDevice(nullptr);
    if (m_traceFile) std::fflush(m_traceFile);
}

void NullGfxDevice::TraceLine(const char* line) {
    if (m_keepLines) {
        // A full trace drops its older half at once, so the remaining lines are moved once in
        // 500000 calls and not on each one.
        if (m_lines.size() >= kMaxTraceLines) m_lines.erase(m_lines.begin(), m_lines.begin() + kMaxTraceLines / 2);
        m_lines.emplace_back(line);
    }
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
    // The count comes before the flag because both are set during a loss: SimulateLost(2) gives
    // lost, lost, then not reset.
    if (m_lostChecksLeft > 0) return GFXERR_DEVICELOST;
    if (m_needsReset) return GFXERR_DEVICENOTRESET;
    return GFX_OK;
}

GfxResult NullGfxDevice::TestCooperativeLevel() {
    const GfxResult result = GfxDeviceCommon::TestCooperativeLevel();
    // Lowered after the result is taken, so that a loss of one check is still reported once.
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
    // Equality, with a count that a reset does not clear, makes the loss happen once per device.
    if (m_loseAfterPresents >= 0 && m_presentCount == m_loseAfterPresents) SimulateLost(m_lostChecksOnLoss);
    if (m_traceFile) std::fflush(m_traceFile);
    return GFX_OK;
}

}  // namespace plat
