// A level's needs list (levels/<Name>/needs.txt) read by owlevel and the level tests' check.
#include "FuzzSupport.h"

#include "tools/owlevel/LevelNeeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const levelneeds::Needs needs = levelneeds::ReadNeeds(text, "needs.txt");
    for (const levelneeds::Need& need : needs.entries) {
        levelneeds::FormatNeed(need);
        levelneeds::FindNeed(needs, need.kind, need.id, need.name);
    }
    return 0;
}
