#pragma once
// A drawing list as an SVG image: the same pixels' places, colours and order as the window, the points as
// squares on the pixel grid, lines as polylines, colour bars as gradients and text as text in the legend's font.
#include <string>

#include "app/console.h"
#include "view/drawing_list.h"
#include "view/picture_notes.h"

// The SVG text of list, its notes in the image's <desc>.
std::string SvgOf(const DrawingList &list, const PictureNotes &notes);

// Writes the SVG of list to path, replacing an earlier file only once the new one is complete, with the lines
// "Creating SVG file PATH" and "Creating SVG file PATH - all done", or the error line, on console. Returns 0 or
// the error.
int WriteSvgPicture(const DrawingList &list, const PictureNotes &notes, const char *path, const Console &console);

struct Portrait;
struct ViewState;
struct LegendFont;
struct Exploration;
// The picture of shown as view shows it, over the ghost of exploration when given, the legend included when
// view.legend is 1, written as the SVG image path (WriteSvgPicture), with shown's notes.
int ExportSvg(const Portrait &shown, const ViewState &view, LegendFont &font, const Console &console,
              const char *path, const Exploration *exploration = nullptr);
