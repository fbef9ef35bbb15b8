/*
 * Cuts an item count read from a movie script down to what the remaining text could hold, so that
 * a damaged number cannot drive a long loop.
 */
#include "media/cutscene/EMovieReadLimits.h"

#include "Core/DebugMessage.h"

int32_t BoundMovieCount(int32_t count, const char* cursor, const char* end, size_t shortest, const char* what,
                        const char* owner) {
    const size_t left = cursor != nullptr && end != nullptr && cursor < end ? static_cast<size_t>(end - cursor) : 0;
    // The extra one lets the bound err high: 13 characters left at 6 an item allow 3, and no text
    // left still allows 1.
    const size_t most = left / shortest + 1;
    if (count < 0 || static_cast<size_t>(count) > most) {
        const int32_t bounded = count < 0 ? 0 : static_cast<int32_t>(most);
        DebugMessage("Movie \"%s\": %d %s cannot fit in the text left; %d read at most", owner ? owner : "", count, what,
                     bounded);
        return bounded;
    }
    return count;
}
