// Sound banks: a ".sbk" file as the manager loads it (entry size, sample names, events), or with
// a first byte of 1 the body of a cache's "BANK" chunk; then the lookups a play call makes.
#include "FuzzSupport.h"

#include "Core/ByteStream.h"
#include "media/sound/InformationBank.h"
#include "media/sound/SoundBank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const bool chunk = input.Byte() == 1;
    ByteReader reader(input.Rest(), input.RestSize());
    CSoundBank bank;
    bool loaded = false;
    if (chunk) {
        loaded = bank.ReadFromSoundCache(reader);
    } else {
        CInformationBank information;
        loaded = bank.Load(reader, information);
    }
    if (!loaded) return 0;
    for (int i = 0; i < bank.GetEventCount(); ++i) bank.FindEntry(bank.GetEventId(i));
    for (uint16_t id : {uint16_t{0}, uint16_t{1}, uint16_t{677}, uint16_t{65535}}) {
        bank.FindEntry(id);
        bank.FindEvent(id);
    }
    return 0;
}
