// A render-effects file, read by an environment with one placed object; the file may include
// itself or the second file that the input's second half becomes (split at the first '|').
#include "FuzzSupport.h"

#include "world/Environment.h"
#include "world/EnvObject.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    const std::string text = fuzz::Text(data, size);
    const size_t split = text.find('|');
    fuzz::WriteFile("Fuzz.rfx", text.substr(0, split));
    fuzz::WriteFile("Other.rfx", split == std::string::npos ? std::string() : text.substr(split + 1));
    CEnvironment environment(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    CEnvironment* saved = g_pEnvironment;
    g_pEnvironment = &environment;
    environment.InitialiseGlassManager(4);
    CEnvObject* object = g_EnvObjectPool.New();
    object->Init(nullptr);
    object->SetName("Tuft");
    environment.AddEnvObject(object);
    const FVEC3 one{1.0f, 1.0f, 1.0f};
    environment.CreateInstance("Tuft1", object, &one, FVEC3{}, FVEC3{}, 0, 0);
    environment.LoadRenderEffects("Fuzz.rfx", nullptr);
    environment.LoadRenderEffects("Fuzz.rfx", object);
    g_pEnvironment = saved;
    return 0;
}
