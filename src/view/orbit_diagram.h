#pragma once
// The orbit diagram of a scan: the scanned constant along x, the maxima of each value's run along y, one dot per
// maximum in the colour of its run's class (following, of its chain), a cross for a value whose run failed, axes
// with numbers, and in the window the cursor on one value. Built as a drawing list in window pixels, its sizes in
// proportion to the picture's as the legend's are: drawn with OpenGL in the window and offscreen, written as SVG.
#include <vector>

#include "app/console.h"
#include "app/scan_table.h"
#include "view/drawing_list.h"
#include "view/legend.h"
#include "view/offscreen.h"
#include "view/picture_notes.h"

struct OrbitDiagram {
    ScanTableNames names;
    std::vector<OrbitColumn> columns; // every value of the scan, in its order; following, each chain's in turn
    std::vector<char> done;           // 1: the column's run has ended and it is drawn
    double low, high;                 // the x axis's range: the scan's first and last value
    bool logValues;                   // the values are even in their logarithm: a log x axis
    bool logMaxima;                   // --log: the maxima on a log y axis
    int cursor = 0;                   // the column the window's cursor is on
    bool cursorShown = false;         // the window shows the cursor; a picture does not
    PictureNotes notes;               // what the pictures say of how they were made
};

// A diagram of the table's columns, all done; its x axis logarithmic when their values are even in their
// logarithm.
OrbitDiagram DiagramOfTable(const ScanTable &table, bool logMaxima);

// The column of the cursor's chain whose value stands nearest to window column x (from the left) of a diagram of
// width x height pixels.
int ColumnNearest(const OrbitDiagram &diagram, int width, int height, int x);
// The cursor's column moved by step along its chain, where the chain goes on that far; else where it is.
int StepCursor(const OrbitDiagram &diagram, int step);
// The column of the other chain whose value is nearest the cursor's; the cursor's own when there is none.
int OtherChainCursor(const OrbitDiagram &diagram);

// The diagram as a drawing list of width x height pixels, its texts placed and measured with font (none when font
// is not open).
void AddOrbitDiagram(DrawingList &list, TextFont &font, const OrbitDiagram &diagram, int width, int height);

// Draws the diagram over the whole viewport of width x height pixels, its text set with font (opened on the first
// call; without it the diagram is drawn without text). Leaves lighting and the depth test off and the projection
// on window pixels.
void DrawOrbitDiagram(const OrbitDiagram &diagram, int width, int height, LegendFont &font, const Console &console);

// The diagram drawn offscreen into size x size pixels and written to path as a PNG image (--png).
OffscreenOutcome RenderDiagramOffscreen(const OrbitDiagram &diagram, LegendFont &font, const Console &console,
                                        const char *path, int size);
// The same diagram written to path as an SVG image (--svg), as WriteSvgPicture does; returns 0 or the error.
int WriteDiagramSvg(const OrbitDiagram &diagram, LegendFont &font, const Console &console, const char *path,
                    int size);
