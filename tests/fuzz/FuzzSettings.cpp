// The settings store (registry.ini): the text parsed, written out and parsed again (which must
// give the same text), and the file read by the game's registry keys, with a value written back.
#include "FuzzSupport.h"

#include "Core/RegistryKey.h"
#include "platform/os/Os.h"
#include "platform/os/SettingsStore.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    const std::string text = fuzz::Text(data, size);

    plat::SettingsStore store;
    std::string error;
    if (store.Parse(text, error)) {
        const std::string written = store.Serialize();
        plat::SettingsStore again;
        // Everything the store writes, it reads back the same.
        if (!again.Parse(written, error) || again.Serialize() != written) std::abort();
    }

    const std::string file = plat::ConfigDirectory() + "/registry.ini";
    fuzz::WriteFile(file.substr(fuzz::Folder().size() + 1), text);
    plat::RegReload();
    CRegistryKey key;
    if (key.Open(plat::RegRoot::LocalMachine, "SOFTWARE\\Quenby Games\\Ostwick\\Device Settings")) {
        uint32_t value = 0;
        char buffer[64];
        key.QueryDWORD("AdapterIndex", &value);
        key.QueryDWORD("ResolutionIndex", &value);
        key.QueryString("MusicVol", buffer, sizeof buffer);
        key.SetDWORD("AdapterIndex", value + 1);
        key.Close();
    }
    plat::RegReload();
    return 0;
}
