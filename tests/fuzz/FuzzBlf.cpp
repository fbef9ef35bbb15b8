// Compiled string tables (".blf"): loaded for a language as the start-up does, then looked up.
#include "FuzzSupport.h"

#include "Core/Locale.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int language = input.Byte() % 9;
    fuzz::WriteFile("Fuzz.BLF", input.Rest(), input.RestSize());

    CLocale locale;
    locale.SetCurrentLanguage(language);
    if (locale.LoadCompiledBinary("Fuzz.loc", 0)) {
        for (uint32_t id : {0u, 5u, 900u, 0xF0000000u, 0xFFFFFFFFu}) locale.GetString(id);
        for (uint32_t i = 0; i < 10; ++i) locale.GetLanguageName(i);
        for (uint32_t i = 0; i < 10; ++i) locale.GetSourceName(i);
    }
    return 0;
}
