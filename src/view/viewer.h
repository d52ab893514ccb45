#pragma once
// The phase-portrait window: what it shows, how it shows it, lights, projection and the drawing of the stretched
// points.
#include "app/console.h"
#include "view/exploration.h"
#include "view/point_source.h"
#include "view/portrait.h"
#include "view/toolkit.h"
#include "view/view_state.h"

// The window's record, which the toolkit hands back to its handlers. The program's top builds it, hands it the
// stretched points, and keeps it while the window is open. It holds no pointer into itself.
struct Viewer {
    Portrait Shown;      // what the window shows
    Exploration Explore; // what it shows beside it: the last run's ghost, frozen ranges, the chosen value
    PortraitView Look;   // how it shows it
    LegendFont Font;     // what the legend's text is set with
    Console console;     // where the viewer's lines go
    PointSource Source;  // new points while the window is open
    SourceStatus Latest; // the source's run in progress and chosen value, as the last tick or key left them
    char Title[192] = "Kinovex"; // the window's title as last set
};

enum class [[nodiscard]] ViewerOutcome {
    Closed,   // the window was closed, or destroyed by another client
    Escaped,  // Escape ended it
    NotSetUp, // there is no display, or the window or its OpenGL context cannot be made (the caller reports it)
};

// Opens the window and runs the event loop until the window is closed or Escape ends it. A window that cannot go
// on (the X connection lost, the toolkit failed) runs ending, which does not return.
ViewerOutcome StartViewer(Viewer &viewer, const WindowEnding &ending);
// Takes in the portrait of a run of viewer's source that has ended (the shown one becomes the ghost) and brings
// viewer.Latest up to date; returns 1 when it took one. The window's tick calls it, and a window that shows the
// viewer's portrait in a view of its own.
int CollectNewRun(Viewer &viewer);
// What the window does for a key code and for a mouse event, by the key table (view/key_table.h): the handlers
// of the event, with what each changes, and the toolkit's answer.
EventReply PressKey(Viewer &viewer, int code);
EventReply HandleMouse(Viewer &viewer, MouseEvent event);

void InitLighting(const ViewState &view);
// Sets the viewport and the projection for a window of that size: on every reshape of the window, after the keys
// that change the scale or the projection, and for the offscreen picture.
void ReshapeView(ViewState &view, int width, int height);
// Draws points's counted records as view says (a drawMode beyond 2 is reset to 0), over those of ghost, when given,
// at GhostBrightness; presents nothing.
void DrawPortrait(ViewState &view, const PointSet &points, const PointSet *ghost = nullptr);
// The whole picture: the portrait over the ghost of exploration, when given, and over them the legend when
// view.legend is 1, its status line with exploration's note. Presents nothing: the window presents it, the image
// key and the offscreen picture read it back.
void DrawPicture(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console,
                 const Exploration *exploration = nullptr);
// The same picture as a drawing list in the pixels of view's last reshape (view/drawing_list.h), for the SVG.
void ListPicture(DrawingList &list, const Portrait &shown, const ViewState &view, LegendFont &font,
                 const Console &console, const Exploration *exploration = nullptr);
// What the legend shows of the points: the ranges in use, the log axes and the number of points.
LegendScales ScalesOf(const Portrait &shown);
