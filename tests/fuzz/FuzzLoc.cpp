// String files (".loc"): taken in for a language as the start-up does, one replacing and one
// added, then every language loaded and the strings looked up and copied for display.
#include "FuzzSupport.h"

#include "Core/Locale.h"
#include "Core/MemTrack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int language = input.Byte() % 9;
    fuzz::WriteFile("Fuzz.loc", input.Rest(), input.RestSize());
    fuzz::WriteFile("Second.loc", input.Rest(), input.RestSize() / 2);

    CLocale locale;
    locale.SetCurrentLanguage(language);
    locale.SetLocaleFile("Fuzz.loc", 0);
    locale.SetLocaleFile("Second.loc", 1);
    for (int l = 0; l < CLocale::kMaxLanguages; ++l) locale.LoadLanguage(l);
    for (uint32_t i = 0; i < 10; ++i) locale.GetLanguageName(i);
    for (const char* name : {"IDS_TITLE", "IDS_OK", "A"}) {
        const char16_t* text = locale.GetString(CLocale::HashString(name));
        char16_t* copy = nullptr;
        char* ascii = nullptr;
        CLocale::CopyUnicodeString(text, &copy);
        CLocale::CopyUnicodeStringToAscii(text, &ascii);
        MEM_OWNER("Fuzz", "Loc");
        delete[] copy;
        delete[] ascii;
    }
    locale.SortStrings();
    return 0;
}
