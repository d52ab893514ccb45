#pragma once
// The orbit diagram's window: the diagram, its columns coming in as the scan's runs end and the share done in the
// title; Left and Right move a cursor over the values, Return or a click on a column runs that value in the
// background and shows its phase portrait with every key of the portrait window; b goes back to the diagram.
#include "app/console.h"
#include "view/orbit_diagram.h"
#include "view/point_source.h"
#include "view/toolkit.h"
#include "view/viewer.h"

// Where the window's diagram gets its columns and its values' runs: the program's top, which owns the scan.
// Called on the event loop's thread.
struct OrbitSource {
    // Every tick: takes the columns done since the last call into diagram (returns how many), and sets percent to
    // the share of the scan done.
    int (*collect)(void *context, OrbitDiagram &diagram, int *percent);
    // Runs the value of column k in the background, its portrait to come through the portrait's own source;
    // false when that column cannot be run yet.
    bool (*runValue)(void *context, int k);
    void *context; // nullptr: a diagram without a scan behind it (--orbit), whose values cannot be run
};

// The window's record, which the toolkit hands back to its handlers. The program's top builds it and keeps it while
// the window is open.
struct OrbitViewer {
    OrbitDiagram Diagram;
    Viewer Portrait;    // the portrait of the value run last; its Source gives the value's runs
    OrbitSource Source;
    bool ShowingPortrait = false;
    bool AwaitingPortrait = false; // a value's run was asked for: its portrait is shown once it comes
    int Width = 0, Height = 0;     // the client area's size at the last reshape
    char Title[96] = "";           // the title last set
};

// Opens the window and runs the event loop until the window is closed or Escape ends it (as StartViewer does).
ViewerOutcome StartOrbitViewer(OrbitViewer &viewer, const WindowEnding &ending);
// What the window does for a key code and a mouse event.
EventReply PressOrbitKey(OrbitViewer &viewer, int code);
EventReply HandleOrbitMouse(OrbitViewer &viewer, MouseEvent event);
