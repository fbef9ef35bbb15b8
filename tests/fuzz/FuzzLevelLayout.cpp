// A level's layout (data/levels/<Name>/layout.txt) read against a small needs list, and the least
// world owlevel world makes from it.
#include "FuzzSupport.h"

#include "tools/owlevel/LeastWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const levelneeds::Needs needs = levelneeds::ReadNeeds(
        "unit 187 player\nunit 5 soldier\nitem 3\nobject 4\nladder 6\ndoor 7\nwaypoint 2\nseat 9\nspawn 8\n"
        "region 1\nregion 12\nlight 48\ntext 0x969DA598\nroute 4 9\npart 4 PROP\nfile MAPS_1.img\nvehicle 10 truck\n",
        "needs.txt");
    const std::string text(reinterpret_cast<const char*>(data), size);
    const leastworld::Layout layout = leastworld::ReadLayout(text, "layout.txt", needs);
    leastworld::MakeWorld("Fuzz", needs, layout);
    return 0;
}
