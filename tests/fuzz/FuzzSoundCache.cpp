// Sound caches (".sch") read as a level start reads them, then every source of the tree opened
// and decoded for a few seconds as a voice would, interactive music at an intensity the input
// picks. Input: the intensity byte, the cache's length (4 bytes), the cache, then the bytes
// that stand as the streamed file "Fuzz.str" and the music file "Fuzz.mus" it may name.
#include "FuzzSupport.h"

#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "media/sound/WaveDataSource.h"

#include <algorithm>
#include <vector>

namespace fuzz_sound_cache {

// Opens and reads at most a few pieces of every source, as a voice's refills and rewinds do.
void ReadSources(CWaveDataSource* source, std::vector<uint8_t>& piece, int depth)
{
    if (!source || depth > 64) return;
    for (int open = 0; open < 3; ++open) {
        CReadCursor cursor;
        if (!source->Open(cursor)) break;
        for (int read = 0; read < 4; ++read) {
            const int64_t left = source->GetRemaining(cursor);
            if (left <= 0) break;
            const int64_t bytes = std::min<int64_t>(left, static_cast<int64_t>(piece.size())) & ~int64_t{1};
            if (bytes == 0 || !source->Read(cursor, piece.data(), bytes)) break;
        }
        source->Close(cursor);
    }
    ReadSources(source->left, piece, depth + 1);
    ReadSources(source->right, piece, depth + 1);
}

}  // namespace fuzz_sound_cache

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const float intensity = 1.0f + static_cast<float>(input.Byte() % 50) / 10.0f;
    const size_t cacheBytes = std::min<size_t>(input.U32(), input.RestSize());
    fuzz::WriteFile("Fuzz.sch", input.Rest(), cacheBytes);
    fuzz::WriteFile("Fuzz.str", input.Rest() + cacheBytes, input.RestSize() - cacheBytes);
    fuzz::WriteFile("Fuzz.mus", input.Rest() + cacheBytes, input.RestSize() - cacheBytes);

    CSoundManager manager;
    g_pSoundManager = &manager;
    manager.SetSoundCache("Fuzz.sch");
    manager.GetMusicIntensity().Set(intensity);
    std::vector<uint8_t> piece(176400);
    fuzz_sound_cache::ReadSources(manager.GetSourceRoot(), piece, 0);
    for (CSoundBank* bank = manager.GetBankList(); bank; bank = bank->next) manager.FindBank(bank->key);
    g_pSoundManager = nullptr;
    return 0;
}
