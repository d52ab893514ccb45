#pragma once
// The window toolkit as the viewer sees it: a thin adapter over freeglut. Every freeglut call of the program is in
// toolkit.cpp. It provides exactly this:
// - one window at a given position and client size with an OpenGL context in RGBA, double-buffered, with depth and
//   accumulation buffers and no alpha or stencil planes asked for (freeglut's display mode names no bit counts:
//   it asks for at least one bit of each buffer and gets the deepest the display offers, on Xvfb with Mesa a
//   32-bit depth buffer and 16 bits per accumulation channel);
//   OpenWindow reports a missing display, a missing visual or a failed creation by its result and prints nothing;
// - key handlers per key code: digits and letters by character code (case-sensitive), Space 32, Return 13 and the
//   arrows as Left 37, Up 38, Right 39, Down 40; no other key reaches a handler; auto-repeat delivers every repeat;
// - mouse handlers per button (1 left, 2 right, 4 middle) and kind (16 down, 32 up, 64 motion while that button
//   is held); a motion event carries the held button;
// - one repaint after every key or mouse event that ran at least one handler, and none after an event that ran none;
// - the reshape handler with the client size before the first repaint and after every resize, each followed by a
//   repaint; a window resized beyond what OpenGL can serve (GL_MAX_VIEWPORT_DIMS, or more than MaxWindowPixels)
//   is sized back within it, and is neither reshaped nor painted until it is;
// - a tick handler called every so many milliseconds while the event loop runs, and a repaint after a tick whose
//   handler says the picture changed;
// - Escape, bound here and not by the viewer: the end handler runs, then the window goes and the process ends at
//   once with exit code 0;
// - closing the window, or the window destroyed by another client: RunEventLoop returns;
// - the connection to the X server lost: one line on the diagnostics and the process ends with code 2.

#include <csetjmp>

#include "app/console.h"

struct Viewer;

// What a mouse handler is given. Positions are client-area pixels, origin top-left, y downwards.
struct MouseEvent {
    int kind;   // MouseDown, MouseUp or MouseMotion
    int x, y;
    int button; // ButtonLeft, ButtonRight or ButtonMiddle
};

enum ViewKey : int { KeyReturn = 13, KeyEscape = 27, KeySpace = 32, KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40 };
enum MouseButton : int { ButtonLeft = 1, ButtonRight = 2, ButtonMiddle = 4 };
enum MouseKind : int { MouseDown = 16, MouseUp = 32, MouseMotion = 64 };

// The most pixels a window may have: the software rasteriser's buffers for more (a few gigabytes) overflow its
// sizes and crash it. 2^25 holds an 8K screen (7680 x 4320).
inline constexpr long long MaxWindowPixels = 1ll << 25;

// Every handler is given the viewer whose window the toolkit runs.
using KeyHandler = void (*)(Viewer &viewer);
using MouseHandler = int (*)(Viewer &viewer, MouseEvent event); // the result is ignored
using ReshapeHandler = void (*)(Viewer &viewer, int width, int height);
using DisplayHandler = void (*)(Viewer &viewer);
using TickHandler = int (*)(Viewer &viewer); // nonzero: the picture changed, repaint
using EndHandler = void (*)(Viewer &viewer);

// The adapter's state: the handler tables and what it tracks between events. Its owner (the viewer) keeps it for
// as long as the window is open. Fixed sizes: the viewer registers a few dozen handlers; a registration beyond a
// table's room is dropped.
struct ToolkitState {
    struct KeyRegistration {
        int code;
        KeyHandler handler;
    } keys[64];
    int keyCount;
    struct MouseRegistration {
        int button;
        int kind;
        MouseHandler handler;
    } mice[16];
    int mouseCount;
    ReshapeHandler reshape;
    DisplayHandler display;
    TickHandler tick;
    int tickMilliseconds;
    EndHandler end;
    Viewer *viewer;  // given to every handler
    int heldButtons; // ButtonLeft | ButtonRight | ButtonMiddle of the buttons now down
    int reshapeSeen; // the reshape handler has been called at least once
    int oversized;   // the window is larger than maxWidth x maxHeight or MaxWindowPixels, and is being sized back
    int maxWidth, maxHeight; // GL_MAX_VIEWPORT_DIMS of the window's context
    int opening;     // inside OpenWindow: a fatal toolkit error jumps back to it
    int openErrors;  // X errors while the window and its context were made
    std::jmp_buf openFailed;
    const Console *console; // where its failures are told: a lost X connection, freeglut's fatal errors
};

// Creates the window and makes its context current; from then on freeglut's callbacks reach toolkit's handlers,
// which are given viewer. Returns 0, or 1 when there is no display, no visual with the buffers above, or the
// toolkit cannot create the window or its context (an X error meanwhile counts as that). Call once per process.
int OpenWindow(ToolkitState &toolkit, Viewer &viewer, const char *title, int x, int y, int width, int height);

// Handlers: register before RunEventLoop. Handlers of one key code, button and kind run in registration order.
void OnReshape(ToolkitState &toolkit, ReshapeHandler handler);
void OnDisplay(ToolkitState &toolkit, DisplayHandler handler);
void OnKey(ToolkitState &toolkit, int code, KeyHandler handler);
void OnMouse(ToolkitState &toolkit, int button, int kind, MouseHandler handler);
// The tick handler, first called milliseconds after this call; register after OpenWindow.
void OnTick(ToolkitState &toolkit, int milliseconds, TickHandler handler);
// The handler Escape runs before the process ends.
void OnEnd(ToolkitState &toolkit, EndHandler handler);

// Sets the title of the open window.
void SetWindowTitle(const char *title);

// Presents the frame the display handler has drawn (swaps the buffers).
void PresentFrame();

// Runs until the window is closed.
void RunEventLoop();

// Handles the window events already queued and the repaint they ask for, then returns; for programs that drive
// the window themselves (the tests and the drawing benchmark) instead of RunEventLoop.
void HandlePendingEvents();

// The key code of a toolkit key: character (special 0) or special key (special 1); -1 for keys without a code.
int KeyCodeOf(int key, int special);
