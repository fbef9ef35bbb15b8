// owenv's world-drawing commands (argv as main received it).
#pragma once

// owenv render DIR NAME --frames N [--eye x y z] [--angles p y r]: the world pass run headless
// on the null device; per frame the instances drawn, zones and portals passed, glows and shrubs.
int RenderCommand(int argc, char** argv);
