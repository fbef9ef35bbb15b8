// Save names as the player types them or a localised text gives them: the input's pairs of
// bytes are the UTF-16 units (ended at the first 0), turned into a save's base name.
#include "FuzzSupport.h"

#include "player/SaveLoadPrompt.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2) text[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::string base;
    MakeSaveBaseName(text.data(), &base);
    return 0;
}
