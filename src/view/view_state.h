#pragma once
// How the window shows the portrait: how it is turned, scaled, moved and drawn, and the drag that turns it.

// Fields start at their initial values, so `= {}` gives the view of a new window.
struct ViewState {
    float rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // OpenGL column-major; only the
                                                                        // upper-left 3 x 3 block changes
    double pointSize = 1.0; // point size and line width in pixels
    double viewScale = 1.0; // half-extent of the orthographic view
    int perspective;       // 0 orthographic, 1 perspective
    int drawMode;          // 0 points, 1 line strip, 2 separate segments
    float offsetX, offsetY, offsetZ;
    int windowWidth, windowHeight; // last size passed to ReshapeView
    int legend;            // 1: the legend is drawn over the portrait
    int flat;              // 1: the points unlit, each in the colour the colour bar shows for it
};

// The left-button drag that turns the portrait.
struct DragState {
    int dragging; // 1 once a drag has recorded a pointer position
    int lastX, lastY;
};

// Everything of how the portrait is shown that the keys and the mouse change.
struct PortraitView {
    ViewState View;
    DragState Drag;
};
