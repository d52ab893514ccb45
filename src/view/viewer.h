#pragma once
// The phase-portrait window: what it shows, how it shows it, lights, projection and the drawing of the stretched
// points.
#include "app/console.h"
#include "view/point_source.h"
#include "view/portrait.h"
#include "view/toolkit.h"
#include "view/view_state.h"

// The window's record, which the toolkit hands back to its handlers. The program's top builds it, hands it the
// stretched points, and keeps it while the window is open. It holds no pointer into itself.
struct Viewer {
    Portrait Shown;     // what the window shows
    PortraitView Look;  // how it shows it
    LegendFont Font;    // what the legend's text is set with
    Console console;    // where the viewer's lines go
    PointSource Source; // new points while the window is open
    int TitlePercent = -1; // the share of a run the title shows, -1 for none
};

enum class [[nodiscard]] ViewerOutcome {
    Closed,   // the window was closed, or destroyed by another client
    Escaped,  // Escape ended it
    NotSetUp, // there is no display, or the window or its OpenGL context cannot be made (the caller reports it)
};

// Opens the window and runs the event loop until the window is closed or Escape ends it. A window that cannot go
// on (the X connection lost, the toolkit failed) runs ending, which does not return.
ViewerOutcome StartViewer(Viewer &viewer, const WindowEnding &ending);
// What the window does for a key code and for a mouse event, by the key table (view/key_table.h): the handlers
// of the event, with what each changes, and the toolkit's answer.
EventReply PressKey(Viewer &viewer, int code);
EventReply HandleMouse(Viewer &viewer, MouseEvent event);

void InitLighting(const ViewState &view);
// Sets the viewport and the projection for a window of that size: on every reshape of the window, after the keys
// that change the scale or the projection, and for the offscreen picture.
void ReshapeView(ViewState &view, int width, int height);
// Draws points's counted records as view says (a drawMode beyond 2 is reset to 0); presents nothing.
void DrawPortrait(ViewState &view, const PointSet &points);
// The whole picture: the portrait, and over it the legend when view.legend is 1. Presents nothing: the window
// presents it, the image key and the offscreen picture read it back.
void DrawPicture(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console);
// The same picture as a drawing list in the pixels of view's last reshape (view/drawing_list.h), for the SVG.
void ListPicture(DrawingList &list, const Portrait &shown, const ViewState &view, LegendFont &font,
                 const Console &console);
// What the legend shows of the points: the ranges in use, the log axes and the number of points.
LegendScales ScalesOf(const Portrait &shown);
