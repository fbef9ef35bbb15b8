// owenv's octree, ray and sweep commands (argv as main received it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLevelWorld;

int OctCommand(int argc, char** argv);
int RayCommand(int argc, char** argv);
int SweepCommand(int argc, char** argv);

// Helpers the other world commands share.
namespace octcommands {
bool ReadBytes(const char* path, std::vector<uint8_t>& out);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// count numbers from argv; false when one is not a number.
bool Numbers(char** argv, int count, float* out);
// The level's world with its zones (octrees loaded when asked), loaded as the level start does;
// null with a message when it cannot be.
std::unique_ptr<CLevelWorld> LoadWorld(const char* folder, const char* name, bool octrees);
}  // namespace octcommands
