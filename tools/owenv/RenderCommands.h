// owenv's world-drawing commands (argv as main received it).
#pragma once

// owenv render DIR NAME --frames N [--eye x y z] [--angles p y r]: the world pass run headless
// on the null device; per frame the instances drawn, zones and portals passed, glows and shrubs.
int RenderCommand(int argc, char** argv);

// owenv shot DIR NAME --eye x y z --angles p y r [--time H] [--weather rain|snow I] [--frames N]
// (-o OUT.png | --null): the world drawn through the graphics backend from the viewpoint into a
// PNG, or on the null device with what it was given printed.
int ShotCommand(int argc, char** argv);
