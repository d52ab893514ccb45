#pragma once
// The viewer's window inside a test program: opened once on a private Xvfb, lit as StartViewer lights it, so a
// test can call ReshapeView and DrawPortrait itself and read back the frame it drew.
#include <cstddef>
#include <vector>

#include "view/viewer.h"

// What the toolkit has called in the test window: its repaints (the display handler only counts them) and its
// reshape calls, with the size of the first one and the repaints shown before it.
struct ToolkitCalls {
    int frames = 0;
    int reshapes = 0;
    int firstWidth = -1, firstHeight = -1;
    int framesBeforeFirstReshape = -1;
};

// What the toolkit hands to the test window's handlers: a viewer for the tests that draw, the record of those
// calls, and the key and mouse handlers a test sets (nullptr: the event is ignored). Its console drops everything
// until a test points it elsewhere.
struct TestWindow : Viewer {
    ToolkitCalls calls;
    ToolkitState toolkit;
    EventReply (*key)(TestWindow &window, int code);
    EventReply (*mouse)(TestWindow &window, MouseEvent event);
};

// Opens the window (700 x 700) on first use and waits until it is shown; the same window for every later call of
// the test program, or nullptr when there is no display or no window.
TestWindow *OpenTestWindow();

// The frame drawn last, 8-bit RGB, rows bottom-up as OpenGL counts them.
struct Frame {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *At(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    bool Lit(int x, int y) const { return At(x, y)[0] + At(x, y)[1] + At(x, y)[2] > 0; }
    // Whether any pixel within one pixel of (x, y) is lit.
    bool LitNear(int x, int y) const;
};
Frame ReadFrame();

// The box of a frame's pixels whose brightest channel has at least that level, every lit pixel by default: columns
// minX to maxX, rows minY to maxY (minX > maxX when there is none).
struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};
Box LitBox(const Frame &frame, int level = 1);
