// The detours' face order round a box about its y axis (faces 0 -z, 1 +z, 2 -x, 3 +x): way 0
// runs -z, -x, +z, +x; way 1 runs -z, +x, +z, -x. Faces outside 0..3 come back unchanged.
#pragma once

int DetourNextFace(int way, int face);
