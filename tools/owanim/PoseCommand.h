// owanim's pose command: draws a pose of a figure to a PNG through the OpenGL backend, or, with
// --null, prints the pose's node matrices and the draw calls the recording device was given.
#pragma once

#include <string>
#include <vector>

extern const char kPoseUsage[];
// The arguments after "pose"; the process's exit code.
int PoseCommand(const std::vector<std::string>& args);
