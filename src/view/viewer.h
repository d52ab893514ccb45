#pragma once
// The phase-portrait window: lights, projection and the drawing of the stretched points.
#include "app/console.h"
#include "app/point_set.h"
#include "view/legend.h"
#include "view/toolkit.h"
#include "view/view_state.h"

// Where the open window gets new points from: the program's top computes its input again behind the window. Every
// function is given context and is called on the event loop's thread.
struct PointSource {
    void (*again)(void *context); // the `r` key: compute the points anew (a run in progress starts over)
    // Every tick: swaps points with newly computed ones when a run has ended with them and gives labels theirs
    // (returns 1 then, else 0), and sets percent to the share done of the run in progress, -1 when none runs.
    int (*collect)(void *context, PointSet &points, LegendLabels &labels, int *percent);
    void (*end)(void *context); // the window ends: a run in progress stops
    void *context;              // nullptr: the window has no source and `r` does nothing
};

// Everything the window shows and works with. The program's top builds it, hands it the stretched points, and
// keeps it while the window is open.
struct Viewer {
    PointSet Points;    // the stretched records that are drawn and plotted
    ViewState View;     // how they are turned, scaled, moved and drawn
    DragState Drag;     // the left-button drag in progress
    SampleRanges Ranges; // each coordinate's range before the stretching, in log10 units on a log axis
    LogAxes Log;         // the coordinates shown on a log scale
    LegendLabels Labels; // what the legend names
    LegendFont Font;     // what the legend's text is set with
    Console console;    // where the viewer's lines go
    PointSource Source; // new points while the window is open
    int TitlePercent = -1; // the share of a run the title shows, -1 for none
    ToolkitState toolkit;
};

enum class [[nodiscard]] ViewerOutcome {
    Closed,   // the window was closed
    NotSetUp, // there is no display, or the window or its OpenGL context cannot be made (the caller reports it)
};

// Opens the window and runs the event loop until the window is closed.
ViewerOutcome StartViewer(Viewer &viewer);
void InitLighting(const ViewState &view);
// Sets the viewport and the projection for a window of that size: on every reshape of the window, after the keys
// that change the scale or the projection, and for the offscreen picture.
void ReshapeView(ViewState &view, int width, int height);
// Draws points's counted records as view says (a drawMode beyond 2 is reset to 0); presents nothing.
void DrawPortrait(ViewState &view, const PointSet &points);
// The whole picture of the viewer: the portrait, and over it the legend when view.legend is 1. Presents nothing:
// the window presents it, the image key and the offscreen picture read it back.
void DrawPicture(Viewer &viewer);
// What the legend shows of the viewer's points: the ranges in use, the log axes and the number of points.
LegendScales ScalesOf(const Viewer &viewer);
