// "Switches.txt" and a switch section: the text up to the first '#' is the kinds table, the rest
// the section at the version the first byte picks; then the switches are operated and updated.
#include "FuzzSupport.h"

#include "world/RegionManager.h"
#include "world/SwitchManager.h"
#include "world/SwitchStats.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int version = input.Byte() % 100;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());
    const size_t split = text.find('#');
    const std::string kinds = text.substr(0, split);
    const std::string section = split == std::string::npos ? std::string() : text.substr(split + 1);
    loadSwitchStats(kinds.c_str(), kinds.c_str() + kinds.size(), 19);
    for (int32_t i = 0; i < GetSwitchStatsCount(); ++i) findSwitchStats(GetSwitchStats(i)->kindName.c_str());

    CRegionManager regions;
    const std::string regionText = "1 REGION \"Box\" 0 0 0 0 0 0 0 -50 -50 -50 50 50 50 ENDREGIONS";
    const char* cursor = regionText.c_str();
    regions.Read(&cursor, regionText.c_str() + regionText.size(), 99);
    CRegionManager* savedRegions = g_pRegionManager;
    g_pRegionManager = &regions;
    CSwitchManager switches;
    cursor = section.c_str();
    switches.Read(&cursor, section.c_str() + section.size(), version);
    switches.OperateSwitchAt(FVEC3{0.0f, -100.0f, 0.0f}, nullptr);
    switches.Update();
    switches.Update();
    for (int32_t i = -1; i <= switches.GetCount(); ++i) switches.GetSwitch(i);
    g_pRegionManager = savedRegions;
    FreeSwitchStats();
    return 0;
}
