/*
 * Walks the chunk tag by tag with a test that consumes a tag only when it matches, so a missing
 * tag ends its loop and leaves the same bytes for the next test.
 */
#include "MovieChunk.h"

#include "Core/ByteStream.h"
#include "Core/Hash.h"
#include "media/cutscene/EMovieTrigger.h"

size_t MovieSaveChunkSize(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    const auto next = [&in](uint32_t tag) {
        if (in.Remaining() < 4) return false;
        const size_t at = in.Position();
        if (in.U32() == tag) return true;
        in.Seek(at);
        return false;
    };
    if (!next(CalcHash("EM_MANAGER_SAVE"))) return 0;
    // Per movie: its triggers, its state (five words), then each scene with its tracks.
    while (next(CalcHash("EM_TRIGGER_SAVE"))) {
        while (next(CalcHash("TRIGGER_SAVE"))) in.Skip(CEMovieTrigger::kSaveSize - 4);
        if (!next(CalcHash("EM_SAVE"))) return 0;
        in.Skip(5 * 4);
        while (next(CalcHash("EM_SCENE_SAVE"))) {
            in.Skip(4);
            while (next(CalcHash("EM_TRACK_SAVE"))) in.Skip(2 * 4);
        }
        if (in.Failed()) return 0;
    }
    return in.Position();
}
