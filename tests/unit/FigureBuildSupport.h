// What the tests of the demo's built figures share: the build's own tools run from the program's
// folder, and a node of a loaded object found by name.
#pragma once

#include <cstdlib>
#include <string>

#include "Core/Hash.h"
#include "platform/os/Os.h"
#include "world/EnvObject.h"

namespace figurebuild {

inline std::string Tool(const char* name) { return plat::ProgramDirectory() + "/" + name; }

// Runs the command with its output thrown away; true when it succeeds.
inline bool RunCommand(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// The node of the object's node list whose name hashes as the name, or null.
inline const CEnvObject* FindNode(const CEnvObject* object, const char* name) {
    const uint32_t hash = CalcHash(name);
    for (const CEnvObject* node = object; node != nullptr; node = node->nextNode) {
        if (node->nodeHash == hash) return node;
    }
    return nullptr;
}

}  // namespace figurebuild
