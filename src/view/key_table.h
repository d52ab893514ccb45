#pragma once
// The window's keys and mouse bindings in one table: each key, what it runs, and how the help text names it. The
// window's handlers, the key list of --help and the window's first line on the diagnostics all read it.
#include <span>
#include <variant>

#include "app/console.h"
#include "app/point_set.h"
#include "view/exploration.h"
#include "view/point_source.h"
#include "view/portrait.h"
#include "view/toolkit.h"
#include "view/view_state.h"

// What a key runs, each given only what it changes or reads:
using ViewChange = void (*)(ViewState &view);                           // turns, moves, zooms, restyles
using PointsOutput = void (*)(const PointSet &points, const Console &console); // writes a file of the points
// Draws what is shown as view says (which folds a draw mode beyond 2) and writes the picture.
using PictureOutput = void (*)(const Portrait &shown, const Exploration &exploration, ViewState &view,
                               LegendFont &font, const Console &console);
// Shows the same values another way: on another scale, without the ghost, with frozen ranges.
using ShownChange = void (*)(Portrait &shown, Exploration &exploration, const Console &console);
using SourceRequest = void (*)(PointSource &source); // asks the window's source for new points
struct LeaveWindow {};                              // ends the window
// A ValueRequest goes to the window's source as it is (the nudge keys).
using KeyAction = std::variant<ViewChange, PointsOutput, PictureOutput, ShownChange, SourceRequest, ValueRequest,
                               LeaveWindow>;

struct KeyBinding {
    int code;         // the toolkit's key code
    const char *name; // the key as the help text names it
    KeyAction action;
    const char *help;  // the text of the help line this key begins; nullptr: the key joins the line before
    const char *joint; // what stands before its name on a line it joins: ", " or "; "
    const char *brief; // what it does, for the window's first line (only keys the old usage text leaves out)
};

// What a mouse event runs: the end of a drag, or a step of it.
using DragEnd = void (*)(DragState &drag);
using DragStep = void (*)(DragState &drag, ViewState &view, MouseEvent event);
using MouseAction = std::variant<DragEnd, DragStep>;

struct MouseBinding {
    int button, kind;
    MouseAction action;
    const char *name; // the help line's first column, on the first binding of a gesture; nullptr on the others
    const char *help;
};

// The window's keys, in the order of the help text.
std::span<const KeyBinding> KeyTable();
std::span<const MouseBinding> MouseTable();

// The help text's lines for the keys and the mouse, after a line "Keys in the window:".
void WriteKeyHelp(const Console &console);
// The window's first line on the diagnostics: the keys the old usage text leaves out, with what they do.
void WarnWindowKeys(const Console &console);
