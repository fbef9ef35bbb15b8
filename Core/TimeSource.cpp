/*
 * Answers each clock query straight from the platform layer and hands out one shared source, a
 * function-local static built on the first call, so other static initialisers may already use it.
 */
#include "Core/TimeSource.h"

#include "platform/os/Os.h"

namespace {

class CSystemTimeSource final : public CTimeSource {
public:
    int64_t ReadCounter() override { return plat::QueryPerformanceCounter(); }
    int64_t Frequency() override { return plat::QueryPerformanceFrequency(); }
    uint32_t ReadMilliseconds() override { return plat::GetTickCount(); }
    void Yield() override { plat::Sleep(0); }
    bool IsStepped() override { return plat::FixedStepTime(); }
};

}  // namespace

CTimeSource& SystemTimeSource()
{
    static CSystemTimeSource source;
    return source;
}
