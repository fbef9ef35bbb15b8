// The bitmap resources that dialog pictures show, drawn at the picture's size.
#pragma once

#include <cairo.h>

namespace plat {

// False (nothing drawn) for a bitmap the program does not have.
bool DrawDialogBitmap(int bitmap, cairo_t* cr, int width, int height);

}  // namespace plat
