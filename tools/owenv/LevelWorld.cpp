#include "tools/owenv/LevelWorld.h"

#include <cstdio>

int LoadLevelWorld(const char* folder, const char* name, CEnvironment& /*environment*/) {
    std::fprintf(stderr, "owenv: cannot load level %s of %s: this build has no environment-file reader yet\n",
                 name != nullptr ? name : "", folder != nullptr ? folder : "");
    return 0;
}
