#pragma once
// Where a point of the portrait's cube lands in the window: the modelview and projection that ReshapeView and
// DrawPortrait give OpenGL, applied on the processor, for what is drawn in window pixels beside the portrait (the
// box's ticks) and for a picture not drawn by OpenGL (the SVG).
#include "view/view_state.h"

// A place in window pixels, origin at the bottom left, x right and y up, as glViewport maps the frame.
struct WindowPoint {
    double x, y;
    bool visible; // in front of the eye (perspective); always true in the orthographic projection
};

// Where the cube's point (x, y, z), before the view's offsets, lands in the window of view's last reshape.
WindowPoint ProjectToWindow(const ViewState &view, double x, double y, double z);
