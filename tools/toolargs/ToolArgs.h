// The tools' number arguments, checked where they are read: a value that is no number, or lies
// outside its limits, is refused with a message on standard error that names the tool, the
// option, the value and the limits, and the tool ends with status 1.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolargs {

// A whole number (decimal, or hexadecimal after 0x) from low to high.
inline bool WholeArg(const char* tool, const char* option, const char* text, long long low, long long high,
                     long long& out)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text || *end != 0 || errno == ERANGE || value < low || value > high) {
        std::fprintf(stderr, "%s: %s %s: a whole number from %lld to %lld is needed\n", tool, option, text, low, high);
        return false;
    }
    out = value;
    return true;
}

// A number from low to high; above low only, when lowOpen.
inline bool NumberArg(const char* tool, const char* option, const char* text, double low, double high, bool lowOpen,
                      double& out)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != 0 || !std::isfinite(value) || (lowOpen ? value <= low : value < low) || value > high) {
        std::fprintf(stderr, lowOpen ? "%s: %s %s: a number above %g and at most %g is needed\n"
                                     : "%s: %s %s: a number from %g to %g is needed\n",
                     tool, option, text, low, high);
        return false;
    }
    out = value;
    return true;
}

}  // namespace toolargs
