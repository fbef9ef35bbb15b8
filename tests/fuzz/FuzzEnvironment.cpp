// A level's ".env" text read whole by the environment, as the level start reads it: a light set,
// the waypoint, region, switch, emitter and gun managers and a glass manager in place. The first
// byte picks a restart.
#include "FuzzSupport.h"

#include "objects/HLOFactory.h"
#include "objects/HLOManager.h"
#include "render/Lights.h"
#include "world/Environment.h"
#include "world/ScratchWorldManagers.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const int restart = input.Byte() & 1;
    const std::string text = fuzz::Text(input.Rest(), input.RestSize());

    CLights lights(32, 0);
    CScratchWorldManagers managers;
    // The game's factory behind the reader: with no statistics loaded every record is checked and
    // refused, and nothing is kept.
    CHLOManager objects(4, 16);
    objects.SetFactory(&NewHLO_callback);
    CHLOManager* savedObjects = g_pHLOManager;
    g_pHLOManager = &objects;
    {
        CEnvironment environment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &lights, nullptr, nullptr);
        CEnvironment* saved = g_pEnvironment;
        g_pEnvironment = &environment;
        environment.InitialiseGlassManager(16);
        const char* cursor = text.c_str();
        environment.Read(&cursor, text.c_str() + text.size(), &CreateHLOFromEnvironment, nullptr, nullptr, restart);
        managers.regions.ArrayFromList(0);
        managers.switches.Update();
        objects.PurgeHLOs();
        g_pEnvironment = saved;
    }
    g_pHLOManager = savedObjects;
    return 0;
}
