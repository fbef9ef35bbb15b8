// The launch dialog's picture: a moonlit town on a hill under the game's name, drawn rather
// than stored so that it stays sharp at any dialog scale.
#include "platform/dialog/DialogBitmaps.h"

#include <cmath>

#include "platform/dialog/DialogTemplate.h"

namespace plat {

namespace {

// Paints back to front: the gradient covers the whole area first, then come the stars, the moon's
// glow and the moon's disc, so each step may paint over the one before. Anything already on the
// context within w by h is lost, which is why this has to run before the land and the title.
void DrawSky(cairo_t* cr, double w, double h) {
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(sky, 0.0, 0.03, 0.05, 0.14);
    cairo_pattern_add_color_stop_rgb(sky, 0.7, 0.16, 0.20, 0.36);
    cairo_pattern_add_color_stop_rgb(sky, 1.0, 0.42, 0.33, 0.30);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this only gives up ours. Each pattern
    // created here needs one such call.
    cairo_pattern_destroy(sky);

    // A few fixed stars, placed by a small integer hash so the picture never changes.
    cairo_set_source_rgba(cr, 1, 1, 0.9, 0.8);
    // The product wraps modulo 2^32, which is well defined for unsigned. For i = 1 the hash is
    // 2654435761: its last three digits give x = 0.761 w, the next three, 435, give y = 0.2175 h,
    // and the remainder 1 by three gives a radius of 0.9. Starting at 0 would put a star in the
    // corner.
    for (unsigned i = 1; i <= 40; ++i) {
        const unsigned hash = i * 2654435761u;
        const double x = (hash % 1000) / 1000.0 * w;
        const double y = ((hash / 1000) % 1000) / 1000.0 * h * 0.5;
        cairo_arc(cr, x, y, 0.6 + (hash % 3) * 0.3, 0, 2 * M_PI);
        cairo_fill(cr);
    }

    const double moonX = w * 0.78, moonY = h * 0.2, moonR = h * 0.07;
    // The inner circle is the moon's own edge, so the glow is strongest there and fades to nothing
    // at four radii, exactly where the filled arc ends; no rim shows. With h = 200 the disc has
    // radius 14 and the glow reaches 56.
    cairo_pattern_t* glow = cairo_pattern_create_radial(moonX, moonY, moonR, moonX, moonY, moonR * 4);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.8, 0.35);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.95, 0.8, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, moonX, moonY, moonR * 4, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    cairo_set_source_rgb(cr, 0.98, 0.95, 0.82);
    cairo_arc(cr, moonX, moonY, moonR, 0, 2 * M_PI);
    cairo_fill(cr);
}

void DrawLand(cairo_t* cr, double w, double h) {
    // Far hills, then the town's hill with its roofs and a church tower.
    cairo_set_source_rgb(cr, 0.10, 0.12, 0.20);
    cairo_move_to(cr, 0, h * 0.72);
    cairo_curve_to(cr, w * 0.25, h * 0.62, w * 0.45, h * 0.70, w * 0.6, h * 0.66);
    cairo_curve_to(cr, w * 0.75, h * 0.62, w * 0.9, h * 0.68, w, h * 0.64);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);

    // This colour stays set through the near hill, the houses and the tower, so they merge into
    // one silhouette until the windows change it.
    cairo_set_source_rgb(cr, 0.04, 0.05, 0.09);
    cairo_move_to(cr, 0, h * 0.86);
    cairo_curve_to(cr, w * 0.2, h * 0.78, w * 0.35, h * 0.74, w * 0.5, h * 0.75);
    cairo_curve_to(cr, w * 0.7, h * 0.77, w * 0.85, h * 0.84, w, h * 0.88);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);

    // Sizes of buildings, heights included, are counted in fortieths of the width, while their
    // foot follows the picture's height. At w = 400 a unit is 10, so the first house starts at x =
    // 130, is 24 wide and has walls 20 high.
    const double base = h * 0.76, unit = w / 40.0;
    const double roofs[][3] = {{13, 2.4, 2.0}, {15.6, 2.0, 2.6}, {18, 2.8, 1.8}, {24, 2.2, 2.2}, {26.6, 2.6, 1.6}};
    for (const auto& roof : roofs) {
        const double x = roof[0] * unit, width = roof[1] * unit, height = roof[2] * unit;
        // Walls run one unit below base so that they sink into the slope. Walls, gables and tower
        // only add to the current path here; the single fill after the tower paints them all.
        cairo_rectangle(cr, x, base - height, width, height + unit);
        cairo_move_to(cr, x - unit * 0.2, base - height);
        cairo_line_to(cr, x + width / 2, base - height - unit * 1.2);
        cairo_line_to(cr, x + width + unit * 0.2, base - height);
        cairo_close_path(cr);
    }
    const double towerX = 20.8 * unit;
    cairo_rectangle(cr, towerX, base - 7 * unit, 2 * unit, 8 * unit);
    cairo_move_to(cr, towerX - unit * 0.2, base - 7 * unit);
    cairo_line_to(cr, towerX + unit, base - 10.5 * unit);
    cairo_line_to(cr, towerX + 2.2 * unit, base - 7 * unit);
    cairo_close_path(cr);
    cairo_fill(cr);

    // Lit windows.
    cairo_set_source_rgb(cr, 0.95, 0.75, 0.35);
    // Each pair is the left edge and the height of the top edge above base, in units. The first,
    // 13.8 and 1.2, falls inside the house spanning 13 to 15.4; the last sits high in the tower.
    // Moving a building means moving its window too.
    const double windows[][2] = {{13.8, 1.2}, {16.4, 1.6}, {19.0, 1.0}, {24.8, 1.4}, {27.6, 1.0}, {21.6, 5.0}};
    for (const auto& lit : windows) {
        cairo_rectangle(cr, lit[0] * unit, base - lit[1] * unit, unit * 0.45, unit * 0.6);
    }
    cairo_fill(cr);
}

void DrawTitle(cairo_t* cr, double w, double h) {
    cairo_select_font_face(cr, "serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h * 0.14);
    const char* title = "OSTWICK";
    cairo_text_extents_t extents;
    cairo_text_extents(cr, title, &extents);
    // The ink starts x_bearing to the right of the pen, so that is taken off to centre the visible
    // letters. With w = 400, a width of 300 and a bearing of 4, the pen starts at 46 and the ink
    // runs from 50 to 350.
    const double x = (w - extents.width) / 2 - extents.x_bearing;
    const double y = h * 0.42;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
    cairo_move_to(cr, x + 2, y + 2);
    cairo_show_text(cr, title);
    cairo_set_source_rgb(cr, 0.93, 0.86, 0.62);
    // Showing the shadow has moved the current point to its end, so the pen must be set again.
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, title);
}

}  // namespace

// An empty size is refused like an unknown bitmap, before the context is touched. The picture
// starts at the context's current origin, so a caller places it by translating first.
bool DrawDialogBitmap(int bitmap, cairo_t* cr, int width, int height) {
    if (bitmap != kLaunchBitmap || width <= 0 || height <= 0) return false;
    // Restoring takes back the clip, the colour and the font chosen below, so none of them leaks
    // into the caller's later drawing.
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    DrawSky(cr, width, height);
    DrawLand(cr, width, height);
    DrawTitle(cr, width, height);
    cairo_restore(cr);
    return true;
}

}  // namespace plat
